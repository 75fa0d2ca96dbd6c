/*
 * Forwards what the accounts ask for to the routing manager, which passes it on to its wallets,
 * order intake, queries, position walks or password holder. The object holds nothing but a
 * reference to that manager, so answers reflect the manager's state at the time of the call, and
 * the manager must outlive it.
 */
#include "routing/manager/routing_account_services.h"

#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils_accounts.h"
#include "routing/manager/wallets/wallet_manager.h"

namespace velmar {

// A const method can hand out a mutable service because const does not reach through the m_Manager
// reference.
IPositionServices& TRoutingAccountServices::PositionServices() const { return m_Manager.PositionServices(); }

TBaseDataLoader* TRoutingAccountServices::DataLoader() const { return m_Manager.DataLoader(); }

// The result is dereferenced unchecked, so GetWalletManager must not return null here. FindWallets
// passes on a pointer instead, which its caller can test.
IAccountWallets& TRoutingAccountServices::Wallets() { return *m_Manager.GetWalletManager(); }

IAccountWallets* TRoutingAccountServices::FindWallets() { return m_Manager.FindWalletManager(); }

IHostOrderListener& TRoutingAccountServices::HostOrders() { return m_Manager.Subscribers(); }

TUnansweredRequests& TRoutingAccountServices::UnansweredRequests() {
  return m_Manager.OrderResults().UnansweredRequests();
}

// Result is moved on into the intake, so the caller should not rely on its contents afterwards.
void TRoutingAccountServices::SafeAddOrderResult(KrovanMessageResultRec&& Result) {
  m_Manager.Intake().SafeAddOrderResult(std::move(Result));
}

void TRoutingAccountServices::AddPendingStrategies(TRoteamentoOrder* Order) {
  m_Manager.OcoStrategies().AddPendingStrategies(Order);
}

void TRoutingAccountServices::RefreshProgress() { m_Manager.RefreshProgress(); }

bool TRoutingAccountServices::IsAccountUsed(const TAccountDescription& Desc) const {
  return m_Manager.Queries().IsAccountUsed(Desc);
}

void TRoutingAccountServices::PositionChange() { m_Manager.PositionWalks().PositionChange(); }

bool TRoutingAccountServices::RequestRiskAllocation(std::int32_t nCorretoraID, const std::string& strAccountID,
                                                    bool bSendHistory) {
  return m_Manager.SubAccounts().RequestRiskAllocation(nCorretoraID, strAccountID, bSendHistory);
}

void TRoutingAccountServices::CheckPendingExposure(TRoteamentoAccount& Account) {
  m_Manager.RealTime().CheckPendingExposure(Account);
}

std::uint8_t TRoutingAccountServices::SupportedValidity(std::uint8_t nBolsa, std::int32_t nCorretoraID,
                                                        std::uint8_t Validity) const {
  return GetSupportedValidity(m_Manager, nBolsa, nCorretoraID, Validity);
}

const std::string& TRoutingAccountServices::RoutingPassword() const { return m_Manager.RoutingPassword().Password(); }

// The status code is reduced to yes or no: any result other than c_nPasswordReady counts as not
// ready, whatever its reason.
bool TRoutingAccountServices::PasswordReady(const TAccountDescription& AccDesc, const std::string& Password,
                                            std::uint8_t Feed) const {
  return m_Manager.RoutingPassword().GetSenhaMD5(nullptr, AccDesc, true, Password, Feed) == c_nPasswordReady;
}

}  // namespace velmar
