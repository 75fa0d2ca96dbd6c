// The routing manager's answers to the routing settings (IRotSettingsServices), for the manager that owns this
// object; each one hands the question to the part of the manager that holds it. Connector thread.
#pragma once

#include <functional>

#include "routing/settings/rot_settings_services.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoManager;

class TRoutingSettingsServices final : public IRotSettingsServices {
 public:
  explicit TRoutingSettingsServices(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingSettingsServices(const TRoutingSettingsServices&) = delete;
  TRoutingSettingsServices& operator=(const TRoutingSettingsServices&) = delete;

  void RefreshOpenBrokerage() const override;
  void RefreshAccountsBrokerage() const override;
  void SubscribePositions() const override;
  void RequestTradeHistories() const override;
  TBaseDataLoader* DataLoader() const override;
  TAccountDescription AccDescByAccountID(const std::string& strAccountID) const override;
  TAccountDescription AccDescBySubAccountID(const std::string& strAccountID,
                                            const std::string& strSubAccountID) const override;
  TAccountDescription AccDescByWalletID(std::int64_t nWalletID) const override;
  void ResolveAccountDescription(const TAccountDescription& Source, TAccountDescription& Target) const override;
  void MakeAccountDescription(std::int32_t nBrokerID, const std::string& strAccountID,
                              const std::string& strSubAccountID, TAccountDescription& AccDesc) const override;
  std::int32_t DefaultStrategyType(std::int32_t nBrokerID) const override;
  void LoadGroupAccounts() override;
  void ChangeCurrency(const std::string& strCurrency) override;
  void ClearRoutingPassword() override;
  void PositionChange() override;

 private:
  void ForEachAccount(const std::function<void(TRoteamentoAccount&)>& Action) const;

  TRoteamentoManager& m_Manager;  // the owner
};

}  // namespace velmar
