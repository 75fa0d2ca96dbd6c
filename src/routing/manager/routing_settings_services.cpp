/*
 * Hands each question or command of the routing settings to the part of the manager that holds the
 * data, and keeps no state of its own. The bulk refreshes go through ForEachAccount, which walks
 * the brokers and then their accounts, so they reach only the accounts that exist at the time of
 * the call.
 */
#include "routing/manager/routing_settings_services.h"

#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_account_lookups.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {

// Action runs while both containers are being iterated, so it must not add or remove brokers or
// accounts. The account pointers are dereferenced without a check.
void TRoutingSettingsServices::ForEachAccount(const std::function<void(TRoteamentoAccount&)>& Action) const {
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) Action(*account);
  }
}

void TRoutingSettingsServices::RefreshOpenBrokerage() const {
  ForEachAccount([](TRoteamentoAccount& account) {
    account.OpenBrokerage().RefreshOpenBrokerage();
    // Position() may give null. The open brokerage is refreshed all the same; only the check for
    // open positions is skipped.
    if (TRoteamentoAccountPosition* position = account.Position()) position->VerifyHasAnyOpenPosition();
  });
}

void TRoutingSettingsServices::RefreshAccountsBrokerage() const {
  ForEachAccount([](TRoteamentoAccount& account) { account.Positions().RefreshAccountBrokerage(false); });
}

void TRoutingSettingsServices::SubscribePositions() const {
  // Subscriptions are kept per broker, so this walks the brokers and not their accounts.
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values())
    broker->PositionSubscriptions().SubscribePositions();
}

void TRoutingSettingsServices::RequestTradeHistories() const {
  ForEachAccount([](TRoteamentoAccount& account) { account.History().RequestTradeHistory(); });
}

TBaseDataLoader* TRoutingSettingsServices::DataLoader() const { return m_Manager.DataLoader(); }

TAccountDescription TRoutingSettingsServices::AccDescByAccountID(const std::string& strAccountID) const {
  return m_Manager.Queries().TryGetAccDescByAccountID(strAccountID);
}

TAccountDescription TRoutingSettingsServices::AccDescBySubAccountID(const std::string& strAccountID,
                                                                    const std::string& strSubAccountID) const {
  return m_Manager.Queries().TryGetAccDescBySubAccountID(strAccountID, strSubAccountID);
}

TAccountDescription TRoutingSettingsServices::AccDescByWalletID(std::int64_t nWalletID) const {
  return m_Manager.Queries().TryGetAccDescByWalletID(nWalletID);
}

void TRoutingSettingsServices::ResolveAccountDescription(const TAccountDescription& Source,
                                                         TAccountDescription& Target) const {
  // The velmar:: qualifier picks the free function. Without it the name would find this member,
  // which hides the free one, and the call would not compile. The same goes for
  // MakeAccountDescription below.
  velmar::ResolveAccountDescription(m_Manager, Source, Target);
}

void TRoutingSettingsServices::MakeAccountDescription(std::int32_t nBrokerID, const std::string& strAccountID,
                                                      const std::string& strSubAccountID,
                                                      TAccountDescription& AccDesc) const {
  velmar::MakeAccountDescription(m_Manager, nBrokerID, strAccountID, strSubAccountID, AccDesc);
}

std::int32_t TRoutingSettingsServices::DefaultStrategyType(std::int32_t nBrokerID) const {
  return m_Manager.Queries().GetDefaultStrategyType(nBrokerID);
}

void TRoutingSettingsServices::LoadGroupAccounts() { m_Manager.AccountGroups().LoadGroupAccounts(); }

void TRoutingSettingsServices::ChangeCurrency(const std::string& strCurrency) {
  m_Manager.Queries().ChangeCurrency(strCurrency);
}

void TRoutingSettingsServices::ClearRoutingPassword() { m_Manager.RoutingPassword().SetPassword({}); }

void TRoutingSettingsServices::PositionChange() { m_Manager.PositionWalks().PositionChange(); }

}  // namespace velmar
