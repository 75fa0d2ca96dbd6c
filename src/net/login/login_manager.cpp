#include "net/login/login_manager.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/safe_post.h"
#include "logging/silent_error.h"
#include "model/market/currency.h"
#include "model/ports/data_feed_manager.h"
#include "model/ports/roteamento_manager.h"
#include "model/session/password_requests.h"
#include "net/connection_log.h"
#include "net/connection_utils.h"
#include "net/login/login_store.h"
#include "net/login/login_validation.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum TConnectionState;
using enum TLoginResultCode;

constexpr std::int64_t c_nSlowMessageTime = NanosPerMilli;

// How one kind of notification is timed and how a failure of it is told.
struct TNotification {
  std::string_view strName;
  std::int64_t nSlowTime = 200 * NanosPerMilli;
  bool bWritesErrorLog = true;
};

constexpr TNotification c_LoginResult{"TLoginManager.NotifyLoginResult"};
constexpr TNotification c_LoginFailedResult{"TLoginManager.NotifyLoginFailedResult"};
constexpr TNotification c_HardLogout{"TLoginManager.NotifyHardLogout"};
constexpr TNotification c_PasswordResult{"TLoginManager.NotifyChangePasswordResult"};
constexpr TNotification c_NewLoginToken{"TLoginManager.NotifyNewLoginToken", 50 * NanosPerMilli, false};

// Calls the listeners that are a `Wanted`, last to first, and drops those that throw.
template <class Wanted, class Listener, class Call>
void Notify(TListSubscriber<Listener>& listeners, const TNotification& notification, Call call) {
  listeners.ForEachItem(TWalkOrder::Reverse, [&](const TSubscriberItem<Listener>& item) {
    auto* listener = dynamic_cast<Wanted*>(item.pValue);
    if (!listener) return;
    const TStopwatch watch;
    const bool succeeded =
        Guarded([&] { call(*listener); },
                [&](const std::string& error) {
                  TExceptionObject::SilentException(&listeners, fmt::format("{}: {}", notification.strName, error));
                  if (notification.bWritesErrorLog) AppendLogError("{} :{}", notification.strName, error);
                  listeners.Remove(item);
                });
    if (const auto elapsed = watch.ElapsedNanos(); succeeded && elapsed >= notification.nSlowTime) {
      AppendLogPerformance(fmt::format("{}:{}", notification.strName, item.strName), PerformanceLogType::pltVelmar,
                           elapsed);
    }
  });
}

// The files thread makes the API gateway's logins, with a copy of its own.
void ApiSetLoginInfo(const TLoginRec& login) {
  const TThreadID filesThread = g_FilesThreadID;
  if (filesThread == 0) return;
  SafePostThreadMessage(filesThread, WM_API_SET_LOGIN_INFO, login);
  AppendLogApi("TFilesThread.ApiSetLoginInfo: {} ThreadID={}", login.ToString(), filesThread);
}

TLoginRec LoginWithoutSecrets() {
  const auto user = LoginStore::GetUser();
  return {.LoginType = LoginTypeOfText(user.GetText()), .strLogin = user};
}

}  // namespace

TLoginManager::TLoginManager()
    : m_Window(g_LoginManagerHandle, [this](TMessage& message) { ProcessMessage(message); }) {}

void TLoginManager::AddServerConnectionSubscriber(IServerConnectionNotifiable* listener) {
  m_lstConnectionNotifiables.Add(listener);
}

void TLoginManager::RemoveServerConnectionSubscriber(const IServerConnectionNotifiable* listener) {
  m_lstConnectionNotifiables.Remove(listener);
}

void TLoginManager::AddLoginSubscriber(ILoginNotifiable* listener) { m_lstLoginSubscribers.Add(listener); }

void TLoginManager::RemoveLoginSubscriber(const ILoginNotifiable* listener) { m_lstLoginSubscribers.Remove(listener); }

void TLoginManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  const auto context = [&] { return "TLoginManager.ProcessMessage : Message=" + GetWindowMessageName(message.ID()); };
  Guarded([&] { Dispatch(message); },
          [&](const std::string& error) { TExceptionObject::SilentException(this, context() + " ERROR=" + error); });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowMessageTime) {
    AppendLogPerformance(context(), PerformanceLogType::pltVelmar, elapsed);
  }
}

void TLoginManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_CONNECTION_STATE: return ProcessConnectionState(message.Get<ConnectionStateRec>());
    case WM_LOGIN_RESULT: {
      const auto& [info, login] = message.Get<LoginInfoType, TLoginRec>();
      return ProcessLoginResult(info, login);
    }
    case WM_LOGIN_FAIL: return ProcessLoginFail(message.Get<TLoginResultState>());
    case WM_HARD_LOGOUT: return ProcessHardLogout(message.Get<THardLogoutRec>());
    case WM_CHANGE_PASS_RESULT: return NotifyChangePasswordResult(message.Get<TPasswordResult>());
    case WM_RECOVER_PASS_RESULT: return NotifyRecoverPasswordResult(message.Get<LoginInfoType>());
    case WM_NEW_TOKEN: {
      const auto& [token, kind] = message.Get<std::string, TLoginTokenType>();
      return NotifyNewLoginToken(token, kind);
    }
    case WM_PASSWORD_RULES_RESPONSE: return NotifyPasswordRules(message.Find<TPasswordRules>());
    default: return;  // WM_LOGOUT among them: the close that follows it says all there is to say
  }
}

void TLoginManager::ProcessConnectionState(const ConnectionStateRec& state) {
  auto* hub = g_DataFeeder.load();
  const auto previous = hub ? hub->ConnectionStateChanged(state) : csDisconnected;
  NotifyServerConnection(state);
  if (state.nstClient == nstZephel && state.csState == csConnectedLogged) {
    SafePostThreadMessage(g_UpdateThreadID, WM_VERIFY_UPDATE);
  }
  if (state.nstClient == nstKrovan) TrackRoutingConnection(previous, state.csState);
  TConnectionLog(state.nstClient, state.nClientIndex)("TLoginManager.ProcessConnectionState: State={}",
                                                      ConnectionStateToString(state.csState));
}

void TLoginManager::TrackRoutingConnection(TConnectionState previous, TConnectionState current) {
  if (current == csConnectedLogged) m_bWasKrovanConnected = true;
  if (current != csDisconnected || previous == csDisconnected || !m_bWasKrovanConnected) return;
  if (auto* routing = g_IRoteamento.load()) routing->Disconnect();
  m_bWasKrovanConnected = false;
}

void TLoginManager::ProcessLoginResult(const LoginInfoType& info, const TLoginRec& login) {
  AppendLogVelmar(
      "TLoginManager.ProcessLoginResult:  LoginResult={} Bypass={} HardLogout={} HasJWTToken={} Currency={}({})",
      LoginResultToString(info.LoginResult), BoolToStr(info.bBypassRetry), BoolToStr(info.bHardLogout),
      BoolToStr(login.HasToken(TLoginTokenType::lttJWTToken)), CurrencySymbol(info.nCurrency), info.nCurrency);
  if (info.LoginResult == actOK) {
    m_nFailLoginCount = 0;
    if (auto* hub = g_DataFeeder.load()) {
      hub->SetExchanges(info.arExchanges);
      hub->DoFullLogin(login, "TLoginManager.ProcessLoginResult");
    }
    ApiSetLoginInfo(login);
  }
  Notify<ILoginNotifiable>(m_lstLoginSubscribers, c_LoginResult,
                           [&](auto& listener) { listener.LoginResult(login, info); });
  m_dtPasswordExpirationDate = info.dtPassExpiration;
}

void TLoginManager::ProcessLoginFail(const TLoginResultState& state) {
  const TConnectionLog log(state.nstService, state.nClientIndex);
  log("TLoginManager.ProcessLoginFail: Result={} LoginFailCount={}", LoginResultToString(state.actResult),
      m_nFailLoginCount);
  Notify<ILoginNotifiable2>(m_lstLoginSubscribers, c_LoginFailedResult,
                            [&](auto& listener) { listener.OnLoginFailedResult(state); });
  if (IsOneOf(state.actResult, actWrongPass, actExpiredToken, actUnsafeConnection)) ++m_nFailLoginCount;
}

void TLoginManager::ProcessHardLogout(const THardLogoutRec& logout) {
  const TConnectionLog log(logout.nstService, logout.nClientIndex);
  log("TLoginManager.ProcessHardLogout: Result={} Message=\"{}\"", LoginResultToString(logout.actResult),
      logout.strMessage);
  const bool passwordStillValid = GetServerDateTime() <= m_dtPasswordExpirationDate;
  const bool clearLogin = logout.actResult == actLogoutBlocked && !passwordStillValid;
  if (clearLogin) ApiSetLoginInfo(LoginWithoutSecrets());
  if (auto* hub = g_DataFeeder.load()) {
    for (const auto service : {nstZephel, nstKrovan, nstZephelReplay, nstInfo}) {
      hub->DisconnnectService(service, clearLogin);
    }
  }
  TConnectionUtils::SendConnectionState(csDisconnected, nstInfo, "TLoginManager.ProcessHardLogout", c_nAllConnections);
  Notify<ILoginNotifiable2>(m_lstLoginSubscribers, c_HardLogout,
                            [&](auto& listener) { listener.OnHardLogout(logout); });
}

void TLoginManager::NotifyServerConnection(const ConnectionStateRec& state) {
  m_lstConnectionNotifiables.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    Guarded([&] { item.pValue->ServerConnectionChange(state.csState, state.nClientIndex, state.nstClient); },
            [&](const std::string& error) {
              const int index = m_lstConnectionNotifiables.Remove(item);
              const auto text = fmt::format("TLoginManager.NotifyServerConnection: nIndex={} Class={} Exception=\"{}\"",
                                            index, item.strName, error);
              AppendLogError(text);
              TExceptionObject::SilentException(this, text);
            });
  });
}

void TLoginManager::NotifyChangePasswordResult(const TPasswordResult& result) {
  Notify<IPasswordNotifiable>(m_lstPasswordSubscribers, c_PasswordResult, [&](auto& listener) {
    listener.ChangePasswordResult(result.LoginResult, result.strMessage);
  });
}

void TLoginManager::NotifyRecoverPasswordResult(const LoginInfoType& result) {
  Notify<IPasswordNotifiable>(m_lstPasswordSubscribers, c_PasswordResult, [&](auto& listener) {
    listener.RecoverPasswordResult(result.LoginResult, result.strMessage);
  });
}

void TLoginManager::NotifyNewLoginToken(const std::string& token, TLoginTokenType kind) {
  Notify<ITokenNotifiable>(m_lstTokenSubscribers, c_NewLoginToken,
                           [&](auto& listener) { listener.NewLoginToken(token, kind); });
}

void TLoginManager::NotifyPasswordRules(const TPasswordRules* rules) {
  m_lstPasswordRulesSubscribers.ForEachSubscriber("TLoginManager.NotifyPasswordRules", TWalkOrder::Reverse,
                                                  [&](auto& listener) { listener.PasswordRulesResult(rules); });
}

// The global is a plain pointer, so that nothing is destroyed under a host that exits without finalising.
void CreateLoginManager() {
  if (g_LoginManager) return;
  GuardedSilent("CreateLoginManager Failed | ", [] { g_LoginManager = std::make_unique<TLoginManager>().release(); });
}

void DestroyLoginManager() { const std::unique_ptr<TLoginManager> manager(std::exchange(g_LoginManager, nullptr)); }

}  // namespace velmar
