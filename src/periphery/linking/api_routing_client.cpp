#include "periphery/linking/api_routing_client.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/messages.h"
#include "hub/data_feed_manager.h"
#include "info/shop_services_data_types.h"
#include "logging/log.h"
#include "periphery/linking/account_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 100'000'000;
// The shop's answers carry a status of their own, which no one has defined; a delivered answer counts as a success.
constexpr std::int32_t c_nAnswerCode = 200;

bool IsLinkingRequest(TMessageID id) {
  return id >= WM_API_ROUTING_GET_BROKER_LIST && id <= WM_API_ROUTING_GET_ACCOUNT_STATUS;
}

// The line that a refused request of these kinds also writes.
std::string_view RefusedLine(TMessageID id) {
  switch (id) {
    case WM_API_ROUTING_GET_BROKER_LIST: return "TApiRoutingClient.WMApiGetBrokerList: CanProcess=False";
    case WM_API_ROUTING_GET_ACCOUNT_LIST: return "TApiRoutingClient.WMApiGetAccountList: CanProcess=False";
    case WM_API_ROUTING_ADD_ACCOUNT: return "TApiRoutingClient.WMApiAddAccount: CanProcess=False";
    case WM_API_ROUTING_CANCEL_REQUEST: return "TApiRoutingClient.WMApiCancelRequest: CanProcess=False";
    case WM_API_ROUTING_DELETE_REQUEST: return "TApiRoutingClient.WMApiDeleteRequest: CanProcess=False";
    case WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT: return "TApiRoutingClient.WMApiCancelActiveAccount: CanProcess=False";
    default: return {};
  }
}

TApiBrokerInfo ToBrokerInfo(const TBrokerListRec& entry) {
  TApiBrokerInfo broker{.strValue = entry.strValue,
                        .strRegExp = entry.strRegExp,
                        .strInstructionMsg = entry.strInstuctionMsg,
                        .nKey = entry.nKey,
                        .nAlgorithmId = 0,
                        .nCriptoAlgorithmID = entry.nCriptoAlgorithmID};
  if (entry.nCriptoAlgorithmID >= 1) {
    broker.pCriptoAlgorithm = TApiCriptoAlgorithm{entry.nCriptoAlgorithmID, entry.strPublicKey, entry.strAlgo};
  }
  auto& rules = broker.dctRequestRules.emplace();
  for (const TRules& rule : entry.lstRules) {
    rules[TApiRuleField{rule.nRuleField}] = {.bRequired = rule.bRequired, .itIdentType = TApiIdentType{rule.nType}};
  }
  return broker;
}

TApiAcountInfo ToAccountInfo(const TAccountListRec& entry) {
  return {.strBroker = entry.strBrokerName,
          .nBrokerID = entry.nBrokerID,
          .strAccount = entry.strAccountID,
          .strName = entry.strAccountName,
          .asStatus = entry.asStatus,
          .dtLastUpdate = entry.dtLastUpdate,
          .bSimulator = entry.bSimulator,
          .strApiID = entry.strApiID,
          .nRotBrokerID = entry.nRotBrokerID,
          .nEnvironmentID = entry.nEnvironmentID,
          .nInstanciaID = entry.nInstanceID,
          .nRequestId = entry.nRequestID,
          .strDescription = entry.strDescription,
          .nBackOffStatus = entry.nBackOffStatus,
          .strBackOffDescription = entry.strBackOffDescription};
}

TAddAccountRequest ToAddAccountRequest(const TApiAddAcount& request) {
  return {.nAccountType = request.atAccountType,
          .nBroker = request.nBroker,
          .strAccount = request.strAccount,
          .strDocument = request.strDocument,
          .strName = request.strName,
          .strEmail = request.strEmail,
          .nAlgorithmID = request.nAlgorithmID,
          .strKey = request.strKey,
          .strSecret = request.strSecret,
          .strPassphrase = request.strPassphrase,
          .strDescription = request.strDescription,
          .strUserName = request.strUserName,
          .nKeyType = request.akKeyType};
}

}  // namespace

bool IsAccountRequestDecided(const TApiAccountRequest& request) {
  if (request.asrStatus == TApiAccountStatusReq::BackOffice) {
    return request.bsBackOfficeStatus != TApiBackOfficeStatus::AwaitingProcess;
  }
  return request.asrStatus != TApiAccountStatusReq::Requested;
}

bool IsAccountAwaitingDecision(const TApiAcountInfo& account) {
  return (account.asStatus == TApiAccountStatus::asApproving || account.asStatus == TApiAccountStatus::asProcessing) &&
         account.nRequestId != -1;
}

TApiRoutingClient::TApiRoutingClient(bool bUsingKrovan) : m_bUsingKrovan(bUsingKrovan) {
  if (TAccountManager* accounts = g_AccountManager) accounts->SetUsingKrovan(m_bUsingKrovan);
}

TApiRoutingRestClient::TApiRoutingRestClient() : TApiRoutingClient(false) {}

void TApiRoutingRestClient::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  Dispatch(message);
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance("TApiRoutingClient.ProcessMessage : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

bool TApiRoutingRestClient::CanProcess(TMessage& message) {
  if (m_nProcessingMessage == -1) return true;
  AppendLogApi("TApiRoutingClient.CanProcess: FALSE ProcessingMessage={}",
               GetWindowMessageName(static_cast<TMessageID>(m_nProcessingMessage)));
  EnqueueRequest(message);
  if (const auto line = RefusedLine(message.ID()); !line.empty()) AppendLogApi(line);
  return false;
}

void TApiRoutingRestClient::EnqueueRequest(TMessage& message) {
  AppendLogApi("TApiRoutingClient.EnqueueRequest: Message={}", GetWindowMessageName(message.ID()));
  m_lstRequests.push_back({std::move(message)});
}

void TApiRoutingRestClient::ProcessQueue() {
  PendingRequestRec queued = std::move(m_lstRequests.front());
  m_lstRequests.pop_front();
  AppendLogApi("TApiRoutingRestClient.ProcessQueue : {}", GetWindowMessageName(queued.MsgRec.ID()));
  ProcessMessage(queued.MsgRec);
}

void TApiRoutingRestClient::Dispatch(TMessage& message) {
  const TMessageID id = message.ID();
  if (IsLinkingRequest(id) && !CanProcess(message)) return;
  TDataFeedManager* hub = DataFeedManager();
  switch (id) {
    case WM_API_ROUTING_GET_BROKER_LIST: return hub ? hub->RequestShopServiceBrokerList() : void();
    case WM_API_ROUTING_GET_ACCOUNT_LIST: return hub ? hub->RequestShopServiceAccountList() : void();
    case WM_API_ROUTING_ADD_ACCOUNT: {
      const auto& request = std::get<0>(message.Get<TApiAddAcount, bool>());
      return hub ? hub->RequestShopServiceAddAccount(ToAddAccountRequest(request)) : void();
    }
    case WM_API_ROUTING_CANCEL_REQUEST: {
      const auto& request = message.Get<TApiCancelAccount>();
      if (hub) {
        hub->RequestShopServiceCancelRequestAccount({.nBrokerID = request.nBrokerID,
                                                     .strAccountID = request.strAccount,
                                                     .nSolicitacaoRoteamentoID = request.nRequestID});
      }
      return;
    }
    case WM_API_ROUTING_DELETE_REQUEST:
      return hub ? hub->RequestShopServiceDeleteRequestAccount({message.Get<TApiCancelAccount>().nRequestID}) : void();
    case WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT: {
      const auto& request = message.Get<TApiCancelAccount>();
      return hub ? hub->RequestShopServiceCancelActiveAccount({request.nEnvironmentID, request.strAccount}) : void();
    }
    case WM_API_ROUTING_GET_ACCOUNT_STATUS:
      return hub ? hub->RequestShopServiceAccountStatus({message.Get<std::int32_t>()}) : void();
    case WM_API_SET_LOGIN_INFO: return m_lstRequests.empty() ? void() : ProcessQueue();
    case WM_SHOP_SERVICES_BROKER_LIST_RESPONSE: return ShopServiceBrokerListResponse(message);
    case WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE: return ShopServiceAccountListResponse(message, false);
    case WM_SHOP_SERVICES_ACCOUNT_PENDING_LIST_RESPONSE: return ShopServiceAccountListResponse(message, true);
    case WM_SHOP_SERVICES_ADD_ACCOUNT_RESPONSE: return ShopServiceAddAccountResponse(message);
    case WM_SHOP_SERVICES_CANCEL_ACTIVE_ACCOUNT_RESPONSE: {
      const auto answer = message.Take<TCancelActiveAccountResponse>();
      AppendLogApi(
          "TApiRoutingRestClient.ShopServiceCancelActiveAccountResponse: [CancelActiveRequest] BrokerID={} "
          "AccountID={}",
          answer.nRotBrokerID, answer.strAccountID);
      return TAccountManager::ApiRoutingCancelActiveAccountReturn(c_nAnswerCode, {});
    }
    case WM_SHOP_SERVICES_CANCEL_REQUEST_ACCOUNT_RESPONSE: {
      const auto answer = message.Take<TCancelRequestAccountResponse>();
      AppendLogApi(
          "TApiRoutingClient.ShopServiceCancelRequestAccountResponse: [CANCEL_REQUEST] BrokerID={} AccountID={} "
          "SolicitaçãoRoteamentoID={}",
          answer.nBrokerID, answer.strAccountID, answer.nSolicitacaoRoteamentoID);
      return TAccountManager::ApiRoutingCancelRequestReturn(c_nAnswerCode, {});
    }
    case WM_SHOP_SERVICES_DELETE_REQUEST_ACCOUNT_RESPONSE: {
      const auto answer = message.Take<TDeleteRequestAccountResponse>();
      AppendLogApi(
          "TApiRoutingClient.ShopServiceCancelRequestAccountResponse: [DELETE_REQUEST] SolicitaçãoRoteamentoID={}",
          answer.nRequestID);
      return TAccountManager::ApiRoutingDeleteRequestReturn(c_nAnswerCode, {});
    }
    case WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE: return ShopServiceAccountStatusResponse(message);
    default: return;
  }
}

void TApiRoutingRestClient::ShopServiceBrokerListResponse(TMessage& message) {
  const auto answer = message.Take<std::vector<TBrokerListRec>>();
  std::vector<TApiBrokerInfo> brokers;
  std::ranges::transform(answer, std::back_inserter(brokers), ToBrokerInfo);
  TAccountManager::ApiRoutingBrokerListReturn(std::move(brokers), {});
  AppendLogApi("TApiRoutingRestClient.ShopServiceBrokerListResponse: GET_BROKER_LIST Size List= {}", answer.size());
}

void TApiRoutingRestClient::ShopServiceAccountListResponse(TMessage& message, bool bPending) {
  const auto answer = message.Take<std::vector<TAccountListRec>>();
  std::vector<TApiAcountInfo> accounts;
  std::ranges::transform(answer, std::back_inserter(accounts), ToAccountInfo);
  if (bPending) return TAccountManager::ApiRoutingPendingAccountListReturn(std::move(accounts), {});

  m_lstAccountRequests.clear();
  for (const TApiAcountInfo& account : accounts) {
    if (!IsAccountAwaitingDecision(account)) continue;
    m_lstAccountRequests.push_back(
        {.strBroker = account.strBroker, .strAccount = account.strAccount, .nRequestID = account.nRequestId});
  }
  TAccountManager::ApiRoutingAccountListReturn(std::move(accounts), {});
}

void TApiRoutingRestClient::ShopServiceAddAccountResponse(TMessage& message) {
  const auto answer = message.Take<TAddAccountResponse>();
  m_ReqAccount.nRequestID = static_cast<std::int32_t>(answer.nSolicitacaoRoteamentoID);
  const std::string broker = std::to_string(answer.nBroker);
  // The shop answers with an account status; a link request keeps its own kind of status, of the same number.
  m_lstAccountRequests.push_back({.strBroker = broker,
                                  .strAccount = answer.strAccount,
                                  .nRequestID = m_ReqAccount.nRequestID,
                                  .asrStatus = static_cast<TApiAccountStatusReq>(Ord(answer.asStatus))});
  AppendLogApi("TApiRoutingRestClient.ShopServiceAddAccountResponse: [AddAccount] Broker={} Account={} AccountID={}",
               broker, answer.strAccount, m_ReqAccount.nRequestID);
  TAccountManager::ApiRoutingAccountAddReturn(c_nAnswerCode, {});
}

void TApiRoutingRestClient::ShopServiceAccountStatusResponse(TMessage& message) {
  const auto answer = message.Take<TAccountStatusResponse>();
  m_ReqAccount.nRequestID = answer.nRequestID;
  m_ReqAccount.asrStatus = answer.asrStatus;
  m_ReqAccount.bsBackOfficeStatus = answer.bsBackOfficeStatus;
  m_ReqAccount.strBackOfficeDescription = answer.strBackOfficeDescription;
  m_ReqAccount.dtRequestedAt = answer.dtRequestedAt;
  m_ReqAccount.dtUpdatedAt = answer.dtUpdatedAt;
  m_ReqAccount.dtValidatedAt = answer.dtValidatedAt;
  m_ReqAccount.strAccountID = answer.strAccountID;
  m_ReqAccount.nInstanciaSoftwareID = answer.nInstanciaSoftwareID;
  if (!IsAccountRequestDecided(m_ReqAccount)) return;
  const auto waiting = std::ranges::find(m_lstAccountRequests.rbegin(), m_lstAccountRequests.rend(),
                                         m_ReqAccount.nRequestID, &TApiAccountRequest::nRequestID);
  if (waiting == m_lstAccountRequests.rend()) return;
  TAccountManager::NotifyAccountStatus(m_ReqAccount);
  m_ReqAccount.nRequestID = -1;
  m_lstAccountRequests.erase(std::next(waiting).base());
}

}  // namespace velmar
