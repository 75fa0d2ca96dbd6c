/*
 * Answers the questions of wallets and strategies by passing them on to the wallet manager behind
 * m_Manager or to one of its parts, such as favourites, copy queries, orders and performance
 * reports. The object keeps no state besides that reference, so an answer reflects what the
 * manager holds at the moment of the call. The methods that take an account read that account
 * directly and leave the manager aside.
 */
#include "routing/manager/wallets/wallet_manager_services.h"

#include "routing/accounts/roteamento_account.h"
#include "routing/manager/routing_subscribers.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"

namespace velmar {

std::string TWalletManagerServices::AccountCurrencyText() const { return m_Manager.AccCurrencyStr(); }

TWalletPosition* TWalletManagerServices::FindWallet(const TAccountDescription& AccDesc) const {
  return m_Manager.GetWalletByDescription(AccDesc);
}

TWalletGroup* TWalletManagerServices::WalletGroup() const { return m_Manager.WalletGroup(); }

bool TWalletManagerServices::IsFavorite(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                                        std::int64_t nInstanceID) const {
  return m_Manager.Favorites().IsFavorite(nBrokerID, nUserID, nWalletID, nInstanceID);
}

TBrokerConnectionState TWalletManagerServices::InstanceConnectionState(std::int64_t nInstanceID) const {
  return m_Manager.CopyQueries().GetInstanceConnectionState(nInstanceID);
}

bool TWalletManagerServices::IsValidInstance(std::int64_t nInstanceID) const {
  return m_Manager.CopyQueries().GetIsValidInstance(nInstanceID);
}

// An instance that is not found gives an empty name, so a caller cannot tell it from an instance
// whose name is empty; IsValidInstance answers that question.
std::string TWalletManagerServices::InstanceName(std::int64_t nInstanceID) const {
  const TWalletInstance* instance = m_Manager.CopyQueries().GetInstanceInfo(nInstanceID, false);
  return instance ? instance->Name() : std::string();
}

// The note is left empty. The result only tells whether the transfer was sent; the reason for a
// refusal goes to the log in SendTransferWalletAsset and does not come back here.
bool TWalletManagerServices::SendTransfer(const TAccountDescription& Origin, const TAccountDescription& Destination,
                                          const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                                          bool bUseQuotePrice) {
  return m_Manager.Orders().SendTransferWalletAsset(Origin, Destination, AssetID, nQtd, Side, {}, bUseQuotePrice);
}

void TWalletManagerServices::UpdateFinancialResult(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                                   TFinancialResultChangeType frcType) {
  m_Manager.UpdateFinancialResult(Wallet, WalletAsset, frcType);
}

void TWalletManagerServices::UpdateStrategyFinancialResult(TWalletStrategy* Strategy,
                                                           TWalletStrategyAsset* StrategyAsset,
                                                           TFinancialResultChangeType frcType) {
  m_Manager.UpdateStrategyFinancialResult(Strategy, StrategyAsset, frcType);
}

// Goes straight to the shared subscriber loop with the report subscribers' list, while the two
// financial result methods above go through the manager itself.
void TWalletManagerServices::NotifyReportUpdate(TWalletPosition* Wallet, const KrovanReportPerformance& Report,
                                                std::int64_t Value) {
  TRoutingSubscribers::NotifyWalletReportUpdate(m_Manager.PerformanceReports().ReportSubscribers(), Wallet, Report,
                                                Value);
}

TAccountDescription TWalletManagerServices::AccountDescription(const TRoteamentoBasicAccount& Account) const {
  return Account.GetAccountDescription();
}

// The caller gets a reference to one of the account's two order lists, not a copy, so it must not
// be kept longer than the account.
const TOrderList& TWalletManagerServices::AccountDayOrders(const TRoteamentoAccount& Account, bool bReplay) const {
  return bReplay ? Account.OrdersReplay() : Account.OrdersToday();
}

const TRoteamentoOrder* TWalletManagerServices::AccountOrder(const TRoteamentoAccount& Account,
                                                             const std::string& strClOrdID) const {
  return Account.OrderQueries().GetOrder(strClOrdID, -1, -1);
}

bool TWalletManagerServices::HasPendingCancelOrders(const TRoteamentoAccount& Account, const TAssetIdentifier& AssetID,
                                                    std::int64_t nWalletID) const {
  return Account.CancelThenZero().HasPendingCancelOrders(AssetID, nWalletID);
}

}  // namespace velmar
