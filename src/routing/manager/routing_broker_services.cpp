#include "routing/manager/routing_broker_services.h"

#include "routing/manager/order_asset_validation.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_position_lookups.h"
#include "routing/manager/wallets/wallet_manager.h"

namespace velmar {

TRotConfigManager* TRoutingBrokerServices::Settings() const { return m_Manager.Settings(); }

TBaseDataLoader* TRoutingBrokerServices::DataLoader() const { return m_Manager.DataLoader(); }

TDateTime TRoutingBrokerServices::ServerClock() const { return m_Manager.Clock().ServerClock(); }

std::string TRoutingBrokerServices::RoutingPassword() const { return m_Manager.RoutingPassword().Password(); }

const TSpecialOrderManager* TRoutingBrokerServices::SpecialOrders() const { return m_Manager.SpecialOrderManager(); }

TWalletPosition* TRoutingBrokerServices::WalletOfDescription(const TAccountDescription& AccDesc) const {
  return m_Manager.GetWalletManager()->GetWalletByDescription(AccDesc);
}

void TRoutingBrokerServices::ProcessPendingWalletHistory() {
  m_Manager.GetWalletManager()->Lists().ProcessPendingFullHistory();
}

void TRoutingBrokerServices::RemoveWalletsOfAccount(const std::string& strAccountID, std::int32_t nBrokerID) {
  m_Manager.GetWalletManager()->RemoveWalletsByAccount(strAccountID, nBrokerID);
}

bool TRoutingBrokerServices::IsFollowerWalletOrder(const TAccountDescription& AccDesc) const {
  return velmar::IsFollowerWalletOrder(m_Manager, AccDesc);
}

TRoteamentoBasicAsset* TRoutingBrokerServices::PositionAssetOfDescription(const TAccountDescription& AccDesc,
                                                                          const TAssetIdentifier& AssetID,
                                                                          std::int32_t nHedgeID) const {
  return GetBasicAssetByDesc(m_Manager, AccDesc, AssetID, nHedgeID);
}

void TRoutingBrokerServices::AccountCountChanged(const TCorretora& Broker, std::int32_t nDelta) {
  m_Manager.Brokers().UpdateAccountCountByBrokerID(Broker, nDelta);
}

void TRoutingBrokerServices::ForgetAccountToRecalc(const TRoteamentoAccount* Account) {
  m_Manager.PositionIntake().ForgetAccountToRecalc(Account);
}

void TRoutingBrokerServices::AccountReset(TRoteamentoBasicAccount* Account) {
  m_Manager.PositionWalks().UpdateAccount(Account);
}

void TRoutingBrokerServices::RequestAccountChallenge(std::int32_t nBrokerID, const std::string& strAccountID,
                                                     bool bSubscribe) {
  m_Manager.SubAccounts().RequestAccountChallenge(nBrokerID, strAccountID, bSubscribe);
}

void TRoutingBrokerServices::MakeAccountDescription(std::int32_t nBrokerID, const std::string& strAccountID,
                                                    const std::string& strSubAccountID,
                                                    TAccountDescription& AccDesc) const {
  velmar::MakeAccountDescription(m_Manager, nBrokerID, strAccountID, strSubAccountID, AccDesc);
}

std::uint8_t TRoutingBrokerServices::SupportedValidity(std::uint8_t nBolsa, std::int32_t nBrokerID,
                                                       std::uint8_t Validity) const {
  return GetSupportedValidity(m_Manager, nBolsa, nBrokerID, Validity);
}

bool TRoutingBrokerServices::ValidateTotalValueOrder(std::string& Message, const TAssetIdentifier& AssetID,
                                                     std::int32_t nBrokerID, double dPrice, std::int64_t nQtd) const {
  return velmar::ValidateTotalValueOrder(m_Manager, Message, AssetID, nBrokerID, dPrice, nQtd);
}

TCorretora* TRoutingBrokerServices::BrokerOfAccount(const TAccountDescription& AccDesc) const {
  return GetCorretoraOfAccount(m_Manager, AccDesc);
}

IAccountServices& TRoutingBrokerServices::AccountServices() const { return m_Manager.AccountServices(); }

void TRoutingBrokerServices::MakeAlgoritmosManager() { m_Manager.GetAlgoritmosManager(); }

}  // namespace velmar
