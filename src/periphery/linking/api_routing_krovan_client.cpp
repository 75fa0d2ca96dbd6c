#include "periphery/linking/api_routing_krovan_client.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/messages.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "periphery/files/files_thread.h"
#include "periphery/linking/account_manager.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 100'000'000;
constexpr std::uint32_t c_nFirstPollInterval = 500;
constexpr std::uint32_t c_nPollStep = 500;
constexpr std::uint32_t c_nSlowPollInterval = 20'000;
// New attempts after the first failure of an RSA key.
constexpr std::int32_t c_nMaxRSAKeyRetries = 5;
constexpr std::int32_t c_nSuccessCode = 200;
constexpr std::int32_t c_nFailureCode = 404;

TRegistryKey PendingAccountsKey() { return TRegistryKey(RegistryKeys().strRouting).SubKey("PendingAccounts"); }

void LogIfSlow(const TStopwatch& watch, std::string_view operation, TMessageID id) {
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance(fmt::format("TApiRoutingKrovanClient.{} : {}", operation, GetWindowMessageName(id)),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

template <class Request>
void ToRoutingFeed(void (IRoutingFeed::*call)(Request), Request request) {
  if (IRoutingFeed* feed = g_RoutingFeed) (feed->*call)(std::move(request));
}

void ToRoutingFeed(void (IRoutingFeed::*call)()) {
  if (IRoutingFeed* feed = g_RoutingFeed) (feed->*call)();
}

std::int32_t CodeOf(const TApiAccountResponse& answer) { return answer.bStatus ? c_nSuccessCode : c_nFailureCode; }

std::string ErrorOf(const TApiAccountResponse& answer) { return answer.bStatus ? std::string() : answer.strMessage; }

}  // namespace

TApiRoutingKrovanClient::TApiRoutingKrovanClient()
    : TApiRoutingClient(true),
      m_ReqAccountTimer(TVelmarTimer::Disabled("TApiRoutingKrovanClient.m_ReqAccountTimer", c_nFirstPollInterval,
                                               [this] { OnRequestTimer(); })) {
  if (TApiAuthManager* auth = g_ApiAuthManager) auth->AddTokenReadySubscriber(this);
}

TApiRoutingKrovanClient::~TApiRoutingKrovanClient() {
  if (TApiAuthManager* auth = g_ApiAuthManager) auth->RemoveTokenReadySubscriber(this);
  m_ReqAccountTimer.SetEnabled(false);
}

void TApiRoutingKrovanClient::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  Dispatch(message);
  LogIfSlow(watch, "ProcessMessage", message.ID());
}

void TApiRoutingKrovanClient::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_API_ROUTING_GET_BROKER_LIST:
      AppendLogApi("TApiRoutingKrovanClient.WMApiGetBrokerList");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyGetBrokerList);
    case WM_API_ROUTING_GET_ACCOUNT_LIST:
      AppendLogApi("TApiRoutingKrovanClient.WMApiGetAccountList");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyGetAccountList);
    case WM_API_ROUTING_ADD_ACCOUNT: {
      AppendLogApi("TApiRoutingKrovanClient.WMApiAddAccount");
      auto request = std::get<0>(message.Take<TApiAddAcount, bool>());
      m_ReqAccount.strBroker = request.strBrokerName;
      m_ReqAccount.strAccount = request.strAccount;
      m_ReqAccount.nRequestID = -1;
      return ToRoutingFeed(&IRoutingFeed::ApiKeyAddAccount, std::move(request));
    }
    case WM_API_ROUTING_CANCEL_REQUEST:
      AppendLogApi("TApiRoutingKrovanClient.WMApiCancelRequest");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyCancelRequest, message.Take<TApiCancelAccount>());
    case WM_API_ROUTING_DELETE_REQUEST:
      AppendLogApi("TApiRoutingKrovanClient.WMApiDeleteRequest");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyDeleteRequest, message.Take<TApiCancelAccount>());
    case WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT:
      AppendLogApi("TApiRoutingKrovanClient.WMApiCancelActiveAccount");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyCancelActiveAccount, message.Take<TApiCancelAccount>());
    case WM_API_ROUTING_UPDATE_ACCOUNT_NAME:
      AppendLogApi("TApiRoutingKrovanClient.WMAPiUpdateAccountName");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyUpdateAccountName, message.Take<TApiAddAcount>());
    case WM_API_ROUTING_RSA_REQUEST:
      AppendLogApi("TApiRoutingKrovanClient.VMApiGenerateRSAKey");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyGenerateRSAKey, message.Take<TApiKeyRSARequest>());
    case WM_API_ROUTING_GET_ACCOUNT_STATUS:
      AppendLogApi("TApiRoutingKrovanClient.WMAPiGetAccountStatus: NeedToken");
      return ToRoutingFeed(&IRoutingFeed::ApiKeyGetAccountStatus, message.Get<std::int32_t>());
    case WM_API_VALIDATE_AUTH: AppendLogApi("TApiRoutingClient.WMApiValidateAuth"); return ValidateAuth();
    case WM_API_GET_TOKEN: return GetApiToken(message.Get<TWindowHandle>());
    default: return;
  }
}

void TApiRoutingKrovanClient::ProceProcessMessageReturn(TMessage& message) {
  const TStopwatch watch;
  DispatchReturn(message);
  LogIfSlow(watch, "ProceProcessMessageReturn", message.ID());
}

void TApiRoutingKrovanClient::DispatchReturn(TMessage& message) {
  switch (message.ID()) {
    case WM_API_ROUTING_ACCOUNT_LIST_RETURN: return AccountListReturn(message.Take<std::vector<TApiAcountInfo>>());
    case WM_API_ROUTING_ACCOUNT_ADD_RETURN: return AddAccountReturn(message.Get<TApiAccountResponse>());
    case WM_API_ROUTING_CANCEL_REQUEST_RETURN:
    case WM_API_ROUTING_DELETE_REQUEST_RETURN: {
      const auto& answer = message.Get<TApiAccountResponse>();
      const bool bCancel = message.ID() == WM_API_ROUTING_CANCEL_REQUEST_RETURN;
      AppendLogApi("{}{}",
                   bCancel ? "TApiRoutingKrovanClient.CancelAccountRequestReturn: CANCEL_REQUEST Success="
                           : "TApiRoutingKrovanClient.DeleteAccountRequestReturn: DELETE_REQUEST Success=",
                   answer.bStatus ? "-1" : "0");
      bCancel ? TAccountManager::ApiRoutingCancelRequestReturn(CodeOf(answer), ErrorOf(answer))
              : TAccountManager::ApiRoutingDeleteRequestReturn(CodeOf(answer), ErrorOf(answer));
      return;
    }
    case WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN: return UpdateAccountReturn(message.Get<TApiAccountResponse>());
    case WM_API_ROUTING_STATUS_PEMRYCRIPTO:
      return TAccountManager::StatusPemryCriptoAccount(message.Take<TApiAccountResponse>());
    case WM_API_ROUTING_RSA_REQUEST_RETURN: return GenerateRSAKeyReturn(message.Take<TApiKeyRSAResult>());
    case WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN: return AccountStatusReturn(message.Take<TApiAccountRequest>());
    default: return;
  }
}

void TApiRoutingKrovanClient::AccountListReturn(std::vector<TApiAcountInfo> accounts) {
  for (const TApiAcountInfo& account : accounts) {
    if (!IsAccountAwaitingDecision(account) ||
        std::ranges::find(m_lstAccountRequests, account.nRequestId, &TApiAccountRequest::nRequestID) !=
            m_lstAccountRequests.end()) {
      continue;
    }
    m_lstAccountRequests.push_back(
        {.strBroker = account.strBroker, .strAccount = account.strAccount, .nRequestID = account.nRequestId});
  }
  m_lstAccountRequests.empty() ? ResetTimer() : StartTimerIfStopped();
  TAccountManager::ApiRoutingAccountListReturn(std::move(accounts), {});
}

void TApiRoutingKrovanClient::AddWaitingRequest(std::int32_t nRequestID) {
  m_lstAccountRequests.push_back(
      {.strBroker = m_ReqAccount.strBroker, .strAccount = m_ReqAccount.strAccount, .nRequestID = nRequestID});
  StartTimerIfStopped();
}

void TApiRoutingKrovanClient::AddAccountReturn(const TApiAccountResponse& answer) {
  if (answer.bStatus) AddWaitingRequest(answer.nRequestID);
  AppendLogApi("TApiRoutingClient.RestAddAccountDone: Status = {} RequestID= {}", BoolToStr(answer.bStatus),
               answer.nRequestID);
  TAccountManager::ApiRoutingAccountAddReturn(CodeOf(answer), ErrorOf(answer));
}

void TApiRoutingKrovanClient::UpdateAccountReturn(const TApiAccountResponse& answer) {
  if (answer.bStatus && answer.nRequestID != -1) AddWaitingRequest(answer.nRequestID);
  const std::int32_t code = CodeOf(answer);
  AppendLogApi("TApiRoutingKrovanClient.UpdateAccountReturn: UPDATE_REQUEST RESPONSE = {} , {}", code,
               answer.strMessage);
  TAccountManager::ApiRoutingUpdateAccountNameReturn(code, ErrorOf(answer));
}

void TApiRoutingKrovanClient::GenerateRSAKeyReturn(TApiKeyRSAResult result) {
  if (result.bStatus) {
    m_nAttemptsGenerateRSAKey = 0;
    return TAccountManager::ApiRoutingGenerateRSAKeyReturn(std::move(result));
  }
  if (m_nAttemptsGenerateRSAKey >= c_nMaxRSAKeyRetries) return;
  ++m_nAttemptsGenerateRSAKey;
  ToRoutingFeed(&IRoutingFeed::ApiKeyGenerateRSAKey, std::move(result.akrRequest));
}

void TApiRoutingKrovanClient::AccountStatusReturn(TApiAccountRequest answer) {
  if (!answer.bStatus) {
    return AppendLogApi("TApiRoutingKrovanClient.AccountStatusReturn: GET_ACCOUNT_STATUS : Failed response");
  }
  if (IsAccountRequestDecided(answer)) {
    const auto waiting = std::ranges::find(m_lstAccountRequests.rbegin(), m_lstAccountRequests.rend(),
                                           answer.nRequestID, &TApiAccountRequest::nRequestID);
    if (waiting != m_lstAccountRequests.rend()) {
      TAccountManager::NotifyAccountStatus(answer);
      m_lstAccountRequests.erase(std::next(waiting).base());
      answer.nRequestID = -1;
    }
  }
  if (m_lstAccountRequests.empty()) return ResetTimer();
  const std::uint32_t interval = std::max(m_ReqAccountTimer.Interval() + c_nPollStep, c_nSlowPollInterval);
  m_ReqAccountTimer.SetEnabled(false);
  m_ReqAccountTimer.SetInterval(interval);
  m_ReqAccountTimer.SetEnabled(true);
}

void TApiRoutingKrovanClient::StartTimerIfStopped() {
  if (!m_ReqAccountTimer.Enabled()) m_ReqAccountTimer.SetEnabled(true);
}

void TApiRoutingKrovanClient::ResetTimer() {
  m_ReqAccountTimer.SetEnabled(false);
  m_ReqAccountTimer.SetInterval(c_nFirstPollInterval);
}

void TApiRoutingKrovanClient::OnRequestTimer() {
  if (m_lstAccountRequests.empty()) return ResetTimer();
  for (const TApiAccountRequest& request : m_lstAccountRequests)
    TFilesThread::ApiRoutingStatusAccount(request.nRequestID);
}

void TApiRoutingKrovanClient::ValidateAuth() {
  m_nProcessingMessage = WM_API_VALIDATE_AUTH;
  std::string header;
  const TApiAuthResult result = g_ApiAuthManager ? g_ApiAuthManager->GetToken(header) : TApiAuthResult::aarAuthError;
  TAccountManager::ApiAuthResult(result, {});
}

void TApiRoutingKrovanClient::GetApiToken(TWindowHandle window) {
  m_nProcessingMessage = WM_API_GET_TOKEN;
  m_hApiTokenReturn = window;
  std::string header;
  const TApiAuthResult result = g_ApiAuthManager ? g_ApiAuthManager->GetToken(header) : TApiAuthResult::aarAuthError;
  AppendLogApi("TApiRoutingKrovanClient.WMApiGetToken AuthResult={}", ApiAuthResultToString(result));
  if (result == TApiAuthResult::aarNeedToken) return SafePostMessage(window, WM_API_REQUEST_TOKEN);
  SendTokenResult(result, header);
}

void TApiRoutingKrovanClient::SendTokenResult(TApiAuthResult result, const std::string& header) {
  if (m_hApiTokenReturn == NoWindow) return;
  SafePostMessage(std::exchange(m_hApiTokenReturn, NoWindow), WM_API_GET_TOKEN_RESULT,
                  TGetTokenInfo{.nAuthResult = Ord(result), .strToken = header});
  m_nProcessingMessage = -1;
}

void TApiRoutingKrovanClient::AuthTokenReady(TApiAuthResult result, const std::string& message) {
  AppendLogApi("TApiRoutingKrovanClient.AuthTokenReady: AuthResult={}", ApiAuthResultToString(result));
  if (m_nProcessingMessage == WM_API_VALIDATE_AUTH) {
    TAccountManager::ApiAuthResult(result, message);
  } else if (m_nProcessingMessage == WM_API_GET_TOKEN) {
    std::string header;
    if (g_ApiAuthManager) g_ApiAuthManager->GetToken(header);
    if (result != TApiAuthResult::aarNeedToken) SendTokenResult(result, header);
  } else {
    return;
  }
  m_nProcessingMessage = -1;
}

void TApiRoutingKrovanClient::SaveToReg() {
  const TRegistryKey pending = PendingAccountsKey();
  for (const TApiAccountRequest& request : m_lstAccountRequests) {
    const TRegistryKey key = pending.SubKey(std::to_string(request.nRequestID));
    key.Create();
    key.WriteString("Broker", request.strBroker);
    key.WriteString("Account", request.strAccount);
  }
}

void TApiRoutingKrovanClient::LoadFromReg() {
  m_lstAccountRequests.clear();
  const TRegistryKey pending = PendingAccountsKey();
  for (const std::string& name : pending.SubKeyNames()) {
    const TRegistryKey key = pending.SubKey(name);
    m_lstAccountRequests.push_back({.strBroker = key.ReadString("Broker").value_or(""),
                                    .strAccount = key.ReadString("Account").value_or(""),
                                    .nRequestID = StrToInt(name)});
    key.DeleteTree();
  }
  m_lstAccountRequests.empty() ? ResetTimer() : StartTimerIfStopped();
}

}  // namespace velmar
