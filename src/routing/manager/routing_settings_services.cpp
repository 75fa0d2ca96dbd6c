#include "routing/manager/routing_settings_services.h"

#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_account_lookups.h"

namespace velmar {

void TRoutingSettingsServices::ForEachBroker(const std::function<void(TCorretora&)>& Action) const {
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values()) Action(*broker);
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

TRoteamentoGroupAccount::TAccountFinder TRoutingSettingsServices::GroupMemberFinder() const {
  return velmar::GroupMemberFinder(&m_Manager);
}

void TRoutingSettingsServices::LoadGroupAccounts() { m_Manager.AccountGroups().LoadGroupAccounts(); }

void TRoutingSettingsServices::ChangeCurrency(const std::string& strCurrency) {
  m_Manager.Queries().ChangeCurrency(strCurrency);
}

void TRoutingSettingsServices::ClearRoutingPassword() { m_Manager.RoutingPassword().SetPassword({}); }

void TRoutingSettingsServices::PositionChange() { m_Manager.PositionWalks().PositionChange(); }

}  // namespace velmar
