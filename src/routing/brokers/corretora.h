// One broker of the user: its definition from the routing server, the states of its services, its permissions and
// order capabilities, and its accounts. Lives on the connector thread under the engine lock; the routing manager owns
// its brokers, and a broker owns its accounts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/list_map.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/account_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/risk_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "model/routing/wallet_enums.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_operator.h"
#include "routing/brokers/broker_account_services.h"
#include "routing/brokers/broker_accounts.h"
#include "routing/brokers/broker_back_office_results.h"
#include "routing/brokers/broker_capabilities.h"
#include "routing/brokers/broker_confirmations.h"
#include "routing/brokers/broker_copy_requests.h"
#include "routing/brokers/broker_data_requests.h"
#include "routing/brokers/broker_definition.h"
#include "routing/brokers/broker_files.h"
#include "routing/brokers/broker_message_results.h"
#include "routing/brokers/broker_oco_strategies.h"
#include "routing/brokers/broker_order_requests.h"
#include "routing/brokers/broker_order_support.h"
#include "routing/brokers/broker_position_actions.h"
#include "routing/brokers/broker_position_subscriptions.h"
#include "routing/brokers/broker_risk_requests.h"
#include "routing/brokers/broker_server_risk.h"
#include "routing/brokers/broker_service_state.h"
#include "routing/brokers/broker_services.h"
#include "routing/brokers/broker_sub_account_plans.h"

namespace velmar {

class IAccountServices;
class TAsset;
class TBaseDataLoader;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRotConfigManager;
class TRoteamentoOrder;
struct CancelOrderRec;
struct CancelOrdersRec;
struct KrovanActionRec;
struct OrderStrategyRecord;
struct StrategyDefinitionRec;
struct StrategyOrderRec;
struct ChangeOrderRec;
struct KrovanDumbarResultRec;
struct KrovanMessageResultRec;
class TDumbarCareOrder;
class TDumbarTask;
struct KrovanNewOrderRec;
struct SendOrderRec;
struct FollowStrategyRequestRec;
struct StrategyPositionRec;
struct StrategyResultRec;
struct TPriceInfo;
struct TSimRiskUpdateToKrovan;
struct TVelmarRiskInner;
struct TVelmarRiskInnerSummary;
struct TesouroInfoRec;
struct TKrovanSimAssetGroupsResponse;

class TCorretora {
 public:
  // The broker id of the local mocked broker.
  static constexpr std::int32_t c_nMockedBrokerID = 9999;

  // Services: what the broker asks of the routing manager; it outlives the broker.
  TCorretora(IBrokerServices& Services, std::int32_t nCorretoraID);
  ~TCorretora();
  TCorretora(const TCorretora&) = delete;
  TCorretora& operator=(const TCorretora&) = delete;
  void AfterCreate();
  // The routing settings of the manager; null while it has none.
  TRotConfigManager* Settings() const;
  // What the broker and its concerns ask of the routing manager.
  IBrokerServices& Services() const { return m_Services; }
  // The data loader of the manager; null while there is none.
  TBaseDataLoader* DataLoader() const;
  // What the manager answers the accounts that this broker makes.
  IAccountServices& AccountServices() const;
  // What the broker answers the accounts that it makes, their sub-accounts and their positions.
  IAccountBroker& AccountBroker() { return m_AccountBroker; }

  // Process-wide: brokers created so far.
  static std::int64_t CreatedCount();

  // Service states: the routing itself, Tesouro, Dumbar, Brenic, wallets, screener and back office.
  TBrokerServiceState& ServiceState() { return m_ServiceState; }
  const TBrokerServiceState& ServiceState() const { return m_ServiceState; }

  // Definition: the broker's identity is taken here, what it offers by Definition().
  bool UpdateBrokerDefinition(const BrokerDesc& Broker);
  TBrokerDefinition& Definition() { return m_Definition; }
  const TBrokerDefinition& Definition() const { return m_Definition; }

  // Accounts and operators.
  TBrokerAccounts& Accounts() { return m_Accounts; }
  const TBrokerAccounts& Accounts() const { return m_Accounts; }

  // Order entry: new orders, changes, cancels and OCO strategies for open positions.
  TBrokerOrderRequests& OrderRequests() { return m_OrderRequests; }
  // The routing password's validation and the answers to the server's questions.
  TBrokerConfirmations& Confirmations() { return m_Confirmations; }
  // Copy trading and wallets: follows, copy starts and pauses, wallet zeros and transfers.
  TBrokerCopyRequests& CopyRequests() { return m_CopyRequests; }
  // The pieces of a sub-account plan: asset classes and their rules, prefixes, allowed assets.
  TBrokerSubAccountPlans& SubAccountPlans() { return m_SubAccountPlans; }
  // Risk limits and rules, and an asset's position configuration.
  TBrokerRiskRequests& RiskRequests() { return m_RiskRequests; }
  // The server's risk control: its rules of an account, and its summary lines, go to the accounts' positions.
  TBrokerServerRisk& ServerRisk() { return m_ServerRisk; }
  // The identifier sources, the prices on the tick grid, OCO support and zero-order pacing that order entry shares.
  TBrokerOrderSupport& OrderSupport() { return m_OrderSupport; }
  const TBrokerOrderSupport& OrderSupport() const { return m_OrderSupport; }

  // Position actions: zero, reverse, cancel the orders of an asset or of the whole account, cancel then zero.
  TBrokerPositionActions& PositionActions() { return m_PositionActions; }
  const TBrokerPositionActions& PositionActions() const { return m_PositionActions; }

  // OCO strategies: the account's copies of the strategies that the server keeps working.
  TBrokerOcoStrategies& OcoStrategies() { return m_OcoStrategies; }

  // Message results, order questions by client order id, and the consistency of the orders.
  TBrokerMessageResults& MessageResults() { return m_MessageResults; }
  const TBrokerMessageResults& MessageResults() const { return m_MessageResults; }

  // Order capabilities and the permission list.
  TBrokerCapabilities& Capabilities() { return m_Capabilities; }
  const TBrokerCapabilities& Capabilities() const { return m_Capabilities; }

  // Position subscriptions and the answers of all the broker's accounts.
  TBrokerPositionSubscriptions& PositionSubscriptions() { return m_PositionSubscriptions; }
  const TBrokerPositionSubscriptions& PositionSubscriptions() const { return m_PositionSubscriptions; }

  // Identity and kind.
  std::int32_t CorretoraID() const { return m_nCorretoraID; }
  const std::string& GetNome() const { return m_strNome; }
  const std::string& Nome() const { return m_strNome; }
  const std::string& NomeCompleto() const { return m_strNomeCompleto; }
  std::int32_t AgentID() const { return m_nAgentID; }
  std::int32_t KrovanAgentID() const { return m_nKrovanAgentID; }
  std::uint8_t ProtocolVersion() const { return m_nProtocolVersion; }
  // The version of the routing connection, which decides how the accounts' order checksums are made.
  void SetProtocolVersion(std::uint8_t Value) { m_nProtocolVersion = Value; }
  std::uint8_t FeedID() const { return m_ftFeedID; }
  TBrokerAccessType BrokerAccessType() const;
  // The access type as the server gave it, whatever the agent.
  TBrokerAccessType AccessType() const { return m_batAccessType; }
  bool IsTest() const;
  bool IsSimulator() const;
  bool IsSimulatorV1() const { return m_batAccessType == TBrokerAccessType::batSimulator; }
  bool HasSimulatorV2AccessType() const { return m_batAccessType == TBrokerAccessType::batSimulatorV2; }
  bool IsSimulatorV2() const { return false; }
  bool IsChallenge() const { return m_batAccessType == TBrokerAccessType::batChallenge; }
  bool IsMocked() const { return m_nCorretoraID == c_nMockedBrokerID; }
  bool IsPending() const { return m_bIsPending; }
  void SetIsPending(bool Value) { m_bIsPending = Value; }
  bool CanEditQtd() const { return m_bCanEditQtd; }
  bool CanSave() const { return m_bCanSave; }
  void SetCanSave(bool Value) { m_bCanSave = Value; }
  std::int64_t LastTransferMessage() const { return m_nLastTransferMessage; }
  // Back-office results: the leverage changes that wait for their answer.
  TBrokerBackOfficeResults& BackOfficeResults() { return m_BackOfficeResults; }
  const TBrokerBackOfficeResults& BackOfficeResults() const { return m_BackOfficeResults; }
  // The identity as the broker file gives it.
  void SetNome(const std::string& Value) { m_strNome = Value; }
  void SetNomeCompleto(const std::string& Value) { m_strNomeCompleto = Value; }
  void SetAgentID(std::int32_t Value) { m_nAgentID = Value; }
  void SetAccessType(TBrokerAccessType Value) { m_batAccessType = Value; }
  void SetKrovanAgentID(std::int32_t Value) { m_nKrovanAgentID = Value; }
  TDateTime CreationDate() const { return m_dtCreate; }

  // Account data requests, back office and day change.
  TBrokerDataRequests& DataRequests() { return m_DataRequests; }
  const TBrokerDataRequests& DataRequests() const { return m_DataRequests; }

  // The broker file and the account file.
  TBrokerFiles& Files() { return m_Files; }
  const TBrokerFiles& Files() const { return m_Files; }

 private:
  void TakeDefinition(const BrokerDesc& Broker);
  void RegisterKrovanAgent() const;

  // Identity.
  IBrokerServices& m_Services;
  std::int32_t m_nCorretoraID = 0;
  std::uint8_t m_ftFeedID = 0;
  std::uint8_t m_nProtocolVersion = 0;
  std::string m_strNome;
  std::string m_strNomeCompleto;
  std::int32_t m_nAgentID = -1;
  TBrokerAccessType m_batAccessType = TBrokerAccessType::batUnknown;
  std::int32_t m_nKrovanAgentID = -1;

  // Requests.
  std::int64_t m_nLastTransferMessage = 0;

  // Flags.
  bool m_bCanEditQtd = true;
  bool m_bCanSave = true;
  bool m_bIsPending = false;

  // Orders, history and the rest.
  TDateTime m_dtCreate = 0;
  TDateTime m_dtLastOrderHistoryRequest = 0;
  TDateTime m_dtLastOrderHistoryStart = 0;
  std::unique_ptr<std::unordered_set<std::string>> m_hsEasyToBorrowAssets;
  std::unordered_map<std::string, std::vector<std::int64_t>> m_dctValidTasks;

  // Concerns.
  TBrokerOrderSupport m_OrderSupport{*this};
  TBrokerOrderRequests m_OrderRequests{*this};
  TBrokerPositionActions m_PositionActions{*this};
  TBrokerMessageResults m_MessageResults{*this};
  TBrokerPositionSubscriptions m_PositionSubscriptions{*this};
  TBrokerRiskRequests m_RiskRequests{*this};
  TBrokerBackOfficeResults m_BackOfficeResults{*this};
  TBrokerOcoStrategies m_OcoStrategies{*this};
  TBrokerCopyRequests m_CopyRequests{*this};
  TBrokerSubAccountPlans m_SubAccountPlans{*this};
  TBrokerCapabilities m_Capabilities{*this};
  TBrokerConfirmations m_Confirmations{*this};
  TBrokerServerRisk m_ServerRisk{*this};
  TBrokerDataRequests m_DataRequests{*this};
  TBrokerServiceState m_ServiceState{*this};
  TBrokerDefinition m_Definition{*this};
  // Before the accounts, which ask it until they go.
  TBrokerAccountServices m_AccountBroker{*this};
  // Late, so that the accounts and operators go before the rest of the broker, which they may still read.
  TBrokerAccounts m_Accounts{*this};
  // Last, so that the accounts loaded from the file go before the broker's own.
  TBrokerFiles m_Files{*this};
};

}  // namespace velmar
