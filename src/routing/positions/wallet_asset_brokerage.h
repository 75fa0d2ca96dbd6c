// The brokerage of a wallet's orders in a wallet asset: today's from the orders of the wallet's account, the open
// brokerage from the open operations, the open operations refreshed from their orders or rebuilt from the custody and
// the day's orders, and which orders count. The figures stay in the asset's trades. Connector thread only; a view that
// the wallet asset builds on use, holding nothing but the asset.
#pragma once

namespace velmar {

class TAsset;
class TOrderList;
class TRoteamentoAccount;
class TRoteamentoOrder;
class TRoteamentoWalletAsset;
struct TAssetIdentifier;

class TWalletAssetBrokerage {
 public:
  explicit TWalletAssetBrokerage(TRoteamentoWalletAsset& WalletAsset) : m_WalletAsset(WalletAsset) {}

  void CalculateTodayBrokerage();
  void CalculateOpenBrokerage();
  // Every open operation takes the current brokerage of its order.
  void RefreshOpenBrokerage();
  // The open operations again from the custody and the day's orders, and both brokerages from them.
  void RecalcOpenBrokerage();

 private:
  // An order of this wallet in this asset; a crypto order counts by the coin whose balance it moves.
  bool OrderMatches(const TRoteamentoOrder& Order, TAsset*& LastBalanceAsset, TAssetIdentifier& LastBalanceID) const;
  // The account of the wallet; null without it or its broker.
  TRoteamentoAccount* WalletAccount() const;
  // Today's orders of the wallet's account, or its replay orders for a replay asset; null without the account.
  const TOrderList* DayOrders() const;

  TRoteamentoWalletAsset& m_WalletAsset;  // the asset it is built on
};

}  // namespace velmar
