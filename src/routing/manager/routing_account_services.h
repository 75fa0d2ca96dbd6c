// The routing manager's answers to its accounts (IAccountServices), for the manager that owns this object; each one
// hands the question to the part of the manager that holds it. Connector thread, as the accounts ask.
#pragma once

#include "routing/accounts/account_services.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingAccountServices final : public IAccountServices {
 public:
  explicit TRoutingAccountServices(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingAccountServices(const TRoutingAccountServices&) = delete;
  TRoutingAccountServices& operator=(const TRoutingAccountServices&) = delete;

  IPositionServices& PositionServices() const override;
  TBaseDataLoader* DataLoader() const override;
  IAccountWallets& Wallets() override;
  IAccountWallets* FindWallets() override;
  IHostOrderListener& HostOrders() override;
  TUnansweredRequests& UnansweredRequests() override;
  void SafeAddOrderResult(KrovanMessageResultRec&& Result) override;
  void AddPendingStrategies(TRoteamentoOrder* Order) override;
  void RefreshProgress() override;
  bool IsAccountUsed(const TAccountDescription& Desc) const override;
  void PositionChange() override;
  bool RequestRiskAllocation(std::int32_t nCorretoraID, const std::string& strAccountID, bool bSendHistory) override;
  void CheckPendingExposure(TRoteamentoAccount& Account) override;
  std::uint8_t SupportedValidity(std::uint8_t nBolsa, std::int32_t nCorretoraID, std::uint8_t Validity) const override;
  const std::string& RoutingPassword() const override;
  bool PasswordReady(const TAccountDescription& AccDesc, const std::string& Password, std::uint8_t Feed) const override;

 private:
  TRoteamentoManager& m_Manager;  // the owner
};

}  // namespace velmar
