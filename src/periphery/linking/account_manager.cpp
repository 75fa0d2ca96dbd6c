/*
 * Turns the answers of the account routing API into messages to the manager's own window handle,
 * and those messages into calls on its subscribers. The methods that receive answers only post and
 * touch no member; the kept lists and the login result change later, when ProcessMessage times
 * Dispatch and Dispatch picks a handler. A handler that keeps a value stores it before it calls
 * Notify, so a subscriber that asks back finds the new one. CreateAccountManager and
 * DestroyAccountManager make and delete the instance behind g_AccountManager.
 */
#include "periphery/linking/account_manager.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

// In nanoseconds, so 100 ms.
constexpr std::int64_t c_nSlowMessage = 100'000'000;
// The outcome kinds that subscribers receive in place of the API's own codes; ClassifyCode maps
// one to the other.
constexpr int c_nSuccess = 0;
constexpr int c_nAuthProblem = 1;
constexpr int c_nError = 2;

// The types and order of the values are a contract with the handlers, which look them up by type:
// a code goes as std::int32_t followed by a std::string, just as HandleRequestOutcome asks for it.
template <class... Values>
void PostToManager(TMessageID id, Values&&... values) {
  SafePostMessage(g_AccountManagerHandle, id, std::forward<Values>(values)...);
}

// A list travels alone; without one the error text travels instead.
template <class List>
void PostList(TMessageID id, std::optional<List> list, std::string error) {
  // An empty list still counts as a success and travels as a list; only nullopt sends the text.
  list ? PostToManager(id, std::move(*list)) : PostToManager(id, std::move(error));
}

// 204 gives success and 403 an authorisation problem, while 400, 404, 500 and 0 all give an error.
int ClassifyCode(std::int32_t code) {
  if (code >= 200 && code <= 299) return c_nSuccess;
  if (code >= 401 && code <= 403) return c_nAuthProblem;
  return c_nError;
}

std::string ErrorOf(TMessage& message) {
  const auto* error = message.Find<std::string>();
  return error ? *error : std::string();
}

}  // namespace

// The handle's callback captures this, so the object must stay at one address for as long as the
// handle lives.
TAccountManager::TAccountManager(TRoteamentoManager* const& Routing)
    : m_Routing(Routing), m_WndHandle(g_AccountManagerHandle, [this](TMessage& message) { ProcessMessage(message); }) {}

void TAccountManager::ApiRoutingBrokerListReturn(std::optional<std::vector<TApiBrokerInfo>> list, std::string error) {
  PostList(WM_API_ROUTING_BROKER_LIST_RETURN, std::move(list), std::move(error));
}

void TAccountManager::ApiRoutingAccountListReturn(std::optional<std::vector<TApiAcountInfo>> list, std::string error) {
  PostList(WM_API_ROUTING_ACCOUNT_LIST_RETURN, std::move(list), std::move(error));
}

void TAccountManager::ApiRoutingPendingAccountListReturn(std::optional<std::vector<TApiAcountInfo>> list,
                                                         std::string error) {
  PostList(WM_API_ROUTING_PENDING_ACCOUNT_LIST_RETURN, std::move(list), std::move(error));
}

// The text goes along even with a code of success; HandleRequestOutcome decides whether it is
// used.
void TAccountManager::ApiRoutingAccountAddReturn(std::int32_t code, std::string error) {
  PostToManager(WM_API_ROUTING_ACCOUNT_ADD_RETURN, code, std::move(error));
}

void TAccountManager::ApiRoutingCancelRequestReturn(std::int32_t code, std::string error) {
  PostToManager(WM_API_ROUTING_CANCEL_REQUEST_RETURN, code, std::move(error));
}

void TAccountManager::ApiRoutingDeleteRequestReturn(std::int32_t code, std::string error) {
  PostToManager(WM_API_ROUTING_DELETE_REQUEST_RETURN, code, std::move(error));
}

void TAccountManager::ApiRoutingCancelActiveAccountReturn(std::int32_t code, std::string error) {
  PostToManager(WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT_RETURN, code, std::move(error));
}

void TAccountManager::ApiRoutingUpdateAccountNameReturn(std::int32_t code, std::string error) {
  PostToManager(WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN, code, std::move(error));
}

// Dispatch only stores this answer; no subscriber is told of it.
void TAccountManager::StatusPemryCriptoAccount(TApiAccountResponse response) {
  PostToManager(WM_API_ROUTING_STATUS_PEMRYCRIPTO, std::move(response));
}

void TAccountManager::ApiRoutingGenerateRSAKeyReturn(TApiKeyRSAResult result) {
  PostToManager(WM_API_ROUTING_RSA_REQUEST_RETURN, std::move(result));
}

void TAccountManager::ApiAuthResult(TApiAuthResult result, std::string error) {
  PostToManager(WM_API_VALIDATE_AUTH_RETURN, result, std::move(error));
}

void TAccountManager::NotifyAccountStatus(const TApiAccountRequest& request) {
  PostToManager(WM_API_ROUTING_STATUS_RETURN, request);
}

void TAccountManager::RefreshAccountList() { SafePostThreadMessage(g_FilesThreadID, WM_API_ROUTING_GET_ACCOUNT_LIST); }

void TAccountManager::ProcessMessage(TMessage& message) {
  // The time includes the subscribers' own work, since Notify calls them inside Dispatch. A
  // message of exactly 100 ms is not logged.
  const TStopwatch watch;
  Dispatch(message);
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance("TAccountManager.ProcessMessage : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TAccountManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_API_ROUTING_BROKER_LIST_RETURN: return HandleBrokerList(message);
    case WM_API_ROUTING_PENDING_ACCOUNT_LIST_RETURN: return HandlePendingAccountList(message);
    case WM_API_ROUTING_ACCOUNT_LIST_RETURN: return;  // no one here takes the full list
    case WM_API_ROUTING_ACCOUNT_ADD_RETURN:
    case WM_API_ROUTING_CANCEL_REQUEST_RETURN:
    case WM_API_ROUTING_DELETE_REQUEST_RETURN:
    case WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT_RETURN:
    case WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN: return HandleRequestOutcome(message);
    case WM_API_ROUTING_STATUS_PEMRYCRIPTO: m_pPemryCriptoStatus = message.Take<TApiAccountResponse>(); return;
    case WM_API_ROUTING_RSA_REQUEST_RETURN: {
      const auto result = message.Take<TApiKeyRSAResult>();
      return Notify("TAccountManager.NotifyRSAKeyReturn: nIndex=",
                    [&](IApiRoteamentoNotifiable& subscriber) { subscriber.OnRSAKeyReturn(result); });
    }
    case WM_API_VALIDATE_AUTH_RETURN: return HandleAuthResult(message);
    default: return;  // WM_API_ROUTING_STATUS_RETURN among them: for a front end that shows a link request's status
  }
}

void TAccountManager::HandleBrokerList(TMessage& message) {
  const std::string error = ErrorOf(message);
  // Cleared before the lookup, so that a failed request leaves no old list behind and the
  // subscribers get null with the error.
  m_lstBrokerInfo.reset();
  if (auto* list = message.Find<std::vector<TApiBrokerInfo>>()) m_lstBrokerInfo = std::move(*list);
  Notify("TAccountManager.NotifyBrokerList: nIndex=", [&](IApiRoteamentoNotifiable& subscriber) {
    // The pointer leads into the manager's own list, which the next answer replaces; a subscriber
    // that needs the brokers later has to copy them.
    m_lstBrokerInfo ? subscriber.OnBrokerList(&*m_lstBrokerInfo, c_nSuccess, {})
                    : subscriber.OnBrokerList(nullptr, c_nError, error);
  });
}

void TAccountManager::HandlePendingAccountList(TMessage& message) {
  const std::string error = ErrorOf(message);
  m_lstAccountInfo.reset();
  if (auto* list = message.Find<std::vector<TApiAcountInfo>>()) m_lstAccountInfo = std::move(*list);
  // The routing manager keeps a pending account for each link being approved, and drops those no longer listed.
  if (TRoteamentoManager* routing = m_Routing)
    routing->Brokers().AddRemovePendingAccount(m_lstAccountInfo ? &*m_lstAccountInfo : nullptr);
  // Comes after the call to the routing manager, which hears of a failure too, as a null list.
  Notify("TAccountManager.NotifyAccountList nIndex=", [&](IApiRoteamentoNotifiable& subscriber) {
    m_lstAccountInfo ? subscriber.OnAccountList(&*m_lstAccountInfo, c_nSuccess, {})
                     : subscriber.OnAccountList(nullptr, c_nError, error);
  });
}

void TAccountManager::HandleRequestOutcome(TMessage& message) {
  std::int32_t code = 0;
  std::string error;
  // The methods above post code and text together; a message with a code alone takes the other
  // branch and leaves the text empty.
  if (auto* outcome = message.Find<std::int32_t, std::string>()) {
    std::tie(code, error) = *outcome;
  } else {
    code = message.Get<std::int32_t>();
  }
  const int kind = ClassifyCode(code);
  std::optional<std::string> text;
  // No text means no notice, which is not the same as an empty text. A cancel answered 200 passes
  // in silence, an account add answered 200 sends the fixed sentence, a rename answered 200 sends
  // the text it came with and kind 0, and a 403 sends its error text with kind 1.
  if (kind != c_nSuccess || message.ID() == WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN) {
    text = error;
  } else if (message.ID() == WM_API_ROUTING_ACCOUNT_ADD_RETURN) {
    text = "Sua solicitação foi cadastrada com sucesso.";
  }
  if (!text) return;
  Notify("TAccountManager.NotifyAccountRequest: nIndex=",
         [&](IApiRoteamentoNotifiable& subscriber) { subscriber.OnAccountRequest(kind, *text); });
}

void TAccountManager::HandleAuthResult(TMessage& message) {
  const auto [result, error] = message.Take<TApiAuthResult, std::string>();
  // Any result but aarAuthOK takes the login back, even after an earlier success.
  m_bLoginSet = result == TApiAuthResult::aarAuthOK;
  m_Auth = result;
  Notify("TAccountManager.NotifyAuthResult: nIndex=",
         [&](IApiRoteamentoNotifiable& subscriber) { subscriber.OnAuthResult(result, error); });
}

template <class Call>
void TAccountManager::Notify(std::string_view prefix, Call&& call) {
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    // Taken before the call, because the removal below would lose the position that the log entry
    // names.
    const int index = m_lstSubscribers.IndexOf(item.pValue);
    try {
      call(*item.pValue);
    } catch (...) {
      // One exception is enough to end a subscription: later notices pass this subscriber by
      // unless it is added again. The exception stops here, so it does not keep the news from the
      // others.
      m_lstSubscribers.Remove(item);
      TExceptionObject::SilentException(
          this, fmt::format("{}{} Class={} Exception=\"{}\"", prefix, index, item.strName, CurrentExceptionMessage()));
    }
  });
}

void CreateAccountManager(TRoteamentoManager* const& Routing) {
  if (g_AccountManager) return;
  // If the constructor throws, the assignment never happens and g_AccountManager stays null.
  // Otherwise the raw pointer owns the manager until DestroyAccountManager.
  GuardedSilent("CreateAccountManager Failed | ",
                [&Routing] { g_AccountManager = std::make_unique<TAccountManager>(Routing).release(); });
}

void DestroyAccountManager() {
  // The global is already null when the destructor starts, so code that runs during the
  // destruction cannot reach the dying object through it. With no manager this deletes nothing.
  const std::unique_ptr<TAccountManager> manager(std::exchange(g_AccountManager, nullptr));
}

}  // namespace velmar
