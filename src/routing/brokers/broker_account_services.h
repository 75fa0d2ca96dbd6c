// The broker's answers to the accounts that it makes (IAccountBroker), each taken from the concern of the broker that
// holds it. The broker owns the one object, which outlives its accounts. Connector thread, as the broker.
#pragma once

#include "routing/positions/account_broker.h"

namespace velmar {

class IResultDisplaySettings;

class TBrokerAccountServices final : public IAccountBroker {
 public:
  explicit TBrokerAccountServices(TCorretora& Corretora) : m_Corretora(Corretora) {}
  TBrokerAccountServices(const TBrokerAccountServices&) = delete;
  TBrokerAccountServices& operator=(const TBrokerAccountServices&) = delete;
  ~TBrokerAccountServices() = default;

  TCorretora& Corretora() const override { return m_Corretora; }
  TRotConfigManager* Settings() const override;
  const IResultDisplaySettings* ResultDisplay() const override;
  TRotSessionValues* SessionValues() const override;
  bool GraphicTrades() const override;

  std::int32_t CorretoraID() const override;
  std::uint8_t FeedID() const override;
  const std::string& Nome() const override;
  const std::string& NomeCompleto() const override;
  std::int32_t AgentID() const override;
  bool IsTest() const override;
  bool IsSimulator() const override;
  bool IsMocked() const override;
  std::uint8_t ProtocolVersion() const override;
  bool IsNewTestAccount(const std::string& strAccountID) const override;
  TRoteamentoBasicAccount* FindAccount(const std::string& strAccountID,
                                       const std::string& strSubAccountID) const override;
  IPositionAccount* FindPositionAccount(const std::string& strAccountID,
                                        const std::string& strSubAccountID) const override;
  TRoteamentoAccount* LookUpAccount(const std::string& strAccountID, std::string_view strOrigin) override;

  bool HasRealTimeBalance() const override;
  bool HasRealTimeMargin() const override;
  bool HasSwing() const override;
  bool HasOCOSupport() const override;
  TMarginType MarginAllowed() const override;
  TPositionMode PositionAllowed() const override;

  bool CanSendOrder(std::uint8_t nBolsa, TOrderType OrderType) const override;
  std::vector<std::pair<std::string, TOrderType>> OrderTypes(std::uint8_t nBolsa) const override;
  std::vector<std::pair<std::string, TOrderValidity>> Validities(std::uint8_t nBolsa) const override;
  bool HasMarketOrder(std::uint8_t nBolsa) const override;
  bool CanEditStop(std::uint8_t nBolsa) const override;
  bool HasDayTrade(std::uint8_t nBolsa) const override;
  bool IsDayTrade() const override;
  bool CanSendZeroOrderNow(std::int64_t nLastWalletUpdateTime) const override;

  TBrokerConnectionState ConnectionState() const override;
  std::int64_t LastConnectionStateTime() const override;
  TDateTime LastConsistentRequestOrder() const override;

  std::int64_t NewMessageID(const std::string& strAccountID, std::int64_t nWalletID) override;
  void RememberMessageAccount(std::int64_t nMessageID, const std::string& strAccountID) override;
  std::int64_t SendCancel(const std::string& strAccountID, const std::string& strClOrdID,
                          const std::string& strPassword, TOrderOrigin ostOrderSource, const std::string& strOperatorID,
                          std::int64_t nWalletID, std::string& strMessage) override;
  void SendAccountPositionConfigRequest(const std::string& strAccountID, std::uint8_t nBolsa,
                                        const std::string& strTicker) override;
  bool SendVelmarRiskInnerCreate(const TVelmarRiskInner& RiskInfo) override;
  void SendVelmarRiskInnerAction(const TAccountDescription& AccDesc, std::uint8_t Action) override;
  bool RequestPairPosition(const std::string& strAccountID, const std::string& strSubAccountID,
                           const std::string& strTicker, std::uint8_t nBolsa, bool bSubscribe) override;
  bool SendSubAccountPlanPrefix(const std::string& strAccountID, const AssetPrefix& Prefix,
                                std::string& strMessage) override;
  bool SendSubAccountPlanAssetList(const std::string& strAccountID, const SubAccountPlanDesc& Plano,
                                   std::string& strMessage, std::optional<SubAccountPlanListRequest> pRequest) override;
  bool ConfigureAndSendAssetClassPacote(const std::string& strAccountID, const SubAccountPlanDesc& Plano,
                                        const SubAccountAsset& pAssetClass, std::string& strMessage) override;

 private:
  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
