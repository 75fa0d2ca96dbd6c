// The routing manager's answers to its brokers (IBrokerServices), for the part of the manager that owns the brokers;
// each one hands the question to the part of the manager that holds it. Connector thread.
#pragma once

#include "routing/brokers/broker_services.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingBrokerServices final : public IBrokerServices {
 public:
  explicit TRoutingBrokerServices(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingBrokerServices(const TRoutingBrokerServices&) = delete;
  TRoutingBrokerServices& operator=(const TRoutingBrokerServices&) = delete;

  TRotConfigManager* Settings() const override;
  TBaseDataLoader* DataLoader() const override;
  TDateTime ServerClock() const override;
  std::string RoutingPassword() const override;
  const TSpecialOrderManager* SpecialOrders() const override;
  TWalletPosition* WalletOfDescription(const TAccountDescription& AccDesc) const override;
  void ProcessPendingWalletHistory() override;
  void RemoveWalletsOfAccount(const std::string& strAccountID, std::int32_t nBrokerID) override;
  bool IsFollowerWalletOrder(const TAccountDescription& AccDesc) const override;
  TRoteamentoBasicAsset* PositionAssetOfDescription(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID,
                                                    std::int32_t nHedgeID) const override;
  void AccountCountChanged(const TCorretora& Broker, std::int32_t nDelta) override;
  void ForgetAccountToRecalc(const TRoteamentoAccount* Account) override;
  void AccountReset(TRoteamentoBasicAccount* Account) override;
  void RequestAccountChallenge(std::int32_t nBrokerID, const std::string& strAccountID, bool bSubscribe) override;
  void MakeAccountDescription(std::int32_t nBrokerID, const std::string& strAccountID,
                              const std::string& strSubAccountID, TAccountDescription& AccDesc) const override;
  std::uint8_t SupportedValidity(std::uint8_t nBolsa, std::int32_t nBrokerID, std::uint8_t Validity) const override;
  bool ValidateTotalValueOrder(std::string& Message, const TAssetIdentifier& AssetID, std::int32_t nBrokerID,
                               double dPrice, std::int64_t nQtd) const override;
  TCorretora* BrokerOfAccount(const TAccountDescription& AccDesc) const override;
  void MakeAlgoritmosManager() override;
  IAccountServices& AccountServices() const override;

 private:
  TRoteamentoManager& m_Manager;  // the owner
};

}  // namespace velmar
