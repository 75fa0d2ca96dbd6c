// A wallet manager's services for a test that needs only some of them: it finds the one wallet that the test names,
// answers "BRL" as the currency of crypto balances, and writes down the transfers and the report updates that it is
// asked for. The rest answers as a manager without instances, favourites, listeners or accounts would.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/routing/performance_records.h"
#include "routing/orders/order_list.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_services.h"

namespace velmar::test {

class TFakeWalletServices final : public IWalletServices {
 public:
  // The wallet that FindWallet answers for a description of its wallet id; none by default.
  TWalletPosition* pWallet = nullptr;
  // What SendTransfer answers.
  bool bTransferTaken = true;
  // "origin wallet>destination wallet asset qtd side", and "wallet value" for each report update.
  std::vector<std::string> lstTransfers;
  std::vector<std::string> lstReportUpdates;

  std::string AccountCurrencyText() const override { return "BRL"; }
  TWalletPosition* FindWallet(const TAccountDescription& AccDesc) const override {
    return pWallet && pWallet->WalletID() == AccDesc.nWalletID ? pWallet : nullptr;
  }
  TWalletGroup* WalletGroup() const override { return nullptr; }
  bool IsFavorite(std::int32_t, std::int64_t, std::int64_t, std::int64_t) const override { return false; }
  TBrokerConnectionState InstanceConnectionState(std::int64_t) const override {
    return TBrokerConnectionState::hcsDisconnected;
  }
  bool IsValidInstance(std::int64_t) const override { return false; }
  std::string InstanceName(std::int64_t) const override { return {}; }
  bool SendTransfer(const TAccountDescription& Origin, const TAccountDescription& Destination,
                    const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                    bool /*bUseQuotePrice*/) override {
    lstTransfers.push_back(fmt::format("{}>{} {} {} {}", Origin.nWalletID, Destination.nWalletID, AssetID.strTicker,
                                       nQtd, EnumName(Side)));
    return bTransferTaken;
  }
  void UpdateFinancialResult(TWalletPosition*, TRoteamentoWalletAsset*, TFinancialResultChangeType) override {}
  void UpdateStrategyFinancialResult(TWalletStrategy*, TWalletStrategyAsset*, TFinancialResultChangeType) override {}
  void NotifyReportUpdate(TWalletPosition* Wallet, const KrovanReportPerformance& /*Report*/,
                          std::int64_t Value) override {
    lstReportUpdates.push_back(fmt::format("{} {}", Wallet ? Wallet->WalletID() : -1, Value));
  }
  // No broker of the tests that use it knows the wallet's account, so these are never asked.
  TAccountDescription AccountDescription(const TRoteamentoBasicAccount&) const override { return {}; }
  const TOrderList& AccountDayOrders(const TRoteamentoAccount&, bool) const override { return m_lstNoOrders; }
  const TRoteamentoOrder* AccountOrder(const TRoteamentoAccount&, const std::string&) const override { return nullptr; }
  bool HasPendingCancelOrders(const TRoteamentoAccount&, const TAssetIdentifier&, std::int64_t) const override {
    return false;
  }

 private:
  TOrderList m_lstNoOrders;
};

}  // namespace velmar::test
