// The wallet manager's share of the accounts' orders and trades: each order or trade goes to the wallet whose id it
// carries, or to the account's general wallet when it carries none; wallet positions are rebuilt from the orders,
// transfers between wallets of one account are checked before they are sent, and zero orders are cleared or warned of.
// Part of the wallet manager that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_records.h"
#include "routing/common/order_listener.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoBasicAsset;
class TRoteamentoOrder;
class TRoutingBrokers;
class TRoutingClock;
class TWalletManager;
class TWalletPosition;

class TWalletOrders final : public IOrderListener {
 public:
  // The brokers are walked for their accounts' orders and the clock gives today for the trade history; both belong to
  // the routing manager that owns the wallet manager.
  TWalletOrders(TWalletManager& Manager, const TRoutingBrokers& Brokers, const TRoutingClock& Clock)
      : m_Manager(Manager), m_Brokers(Brokers), m_Clock(Clock) {}
  TWalletOrders(const TWalletOrders&) = delete;
  TWalletOrders& operator=(const TWalletOrders&) = delete;

  void NewOrderFull(TRoteamentoOrder& Order, double curOldBrokerage, bool bUpdateFull);
  // Each account tells the wallets of each event of its orders; the order goes to the wallet it belongs to.
  void OrderChanged(const TOrderChange& Change) override {
    NewOrderFull(Change.Order, Change.OldBrokerage.ToDouble(), false);
  }
  void OrderNotCreated(TRoteamentoOrder& Order) override { DeleteOrder(Order, true); }
  void DeleteOrder(TRoteamentoOrder& Order, bool bRemoveZeroOrder);
  TWalletPosition* GetWalletByOrder(const TRoteamentoOrder& Order) const;
  bool OrderBelongsToWallet(const TRoteamentoOrder& Order, bool bGeneralWallet, std::int64_t nWalletID) const;
  void ProcessOrder(const TAccountDescription& AccDesc);
  void ReprocessAccountOrders(TRoteamentoAccount* Account, std::int64_t nWalletID);
  void RestoreTradesByAccID(const std::string& strAccountID);
  void ClearHistoryTrades(const TAccountDescription& AccDesc);
  void AddTradesHistory(const TAccountDescription& AccDesc, const std::vector<PositionTradeRec>& lstTrades);
  void RefreshWalletTradeList(const TAccountDescription& AccDesc, const TPositionTradeList& lstTrades);
  bool SendTransferWalletAsset(const TAccountDescription& Origin, const TAccountDescription& Destination,
                               const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                               const std::string& strNote, bool bUseQuotePrice);
  bool ShowWarningWallet(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) const;
  void ClearZeroOrders(bool bPasswordError);
  void ClearZeroOrdersByAccountID(const std::string& strAccountID, bool bPasswordError);
  void AfterZeroWalletPosition(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID);

 private:
  // The check of a transfer: its text, with bFailed, or empty when the origin's wallet or account is missing; Position
  // is the origin's asset position once found.
  std::string TransferError(const TAccountDescription& Origin, const TAccountDescription& Destination,
                            const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                            TRoteamentoBasicAsset*& Position, bool& bFailed) const;

  TWalletManager& m_Manager;  // the owner
  const TRoutingBrokers& m_Brokers;
  const TRoutingClock& m_Clock;
};

}  // namespace velmar
