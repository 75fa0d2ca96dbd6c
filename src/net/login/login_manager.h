// Acts on the login and connection events of all server connections and spreads them to its listeners. It lives on
// the connector thread; other threads post to g_LoginManagerHandle, with these payloads:
//
//   WM_CONNECTION_STATE          ConnectionStateRec (through TConnectionUtils)
//   WM_LOGIN_RESULT              LoginInfoType, TLoginRec
//   WM_LOGIN_FAIL                TLoginResultState
//   WM_HARD_LOGOUT               THardLogoutRec
//   WM_CHANGE_PASS_RESULT        TPasswordResult
//   WM_RECOVER_PASS_RESULT       LoginInfoType
//   WM_NEW_TOKEN                 std::string, TLoginTokenType
//   WM_PASSWORD_RULES_RESPONSE   TPasswordRules, or nothing
#pragma once

#include <cstdint>

#include "core/mailboxes.h"
#include "core/subscriber_list.h"
#include "net/login/login_listeners.h"

namespace velmar {

class TLoginManager {
 public:
  TLoginManager();

  TWindowHandle Handle() const { return m_Window.Handle(); }

  // Listeners are not owned, and are added once. These hear in the order in which they were added.
  void AddServerConnectionSubscriber(IServerConnectionNotifiable* listener);
  void RemoveServerConnectionSubscriber(const IServerConnectionNotifiable* listener);
  // Of these, the one added last hears first.
  void AddLoginSubscriber(ILoginNotifiable* listener);
  void RemoveLoginSubscriber(const ILoginNotifiable* listener);

 private:
  void ProcessMessage(TMessage& message);
  void Dispatch(TMessage& message);
  void ProcessConnectionState(const ConnectionStateRec& state);
  void TrackRoutingConnection(TConnectionState previous, TConnectionState current);
  void ProcessLoginResult(const LoginInfoType& info, const TLoginRec& login);
  void ProcessLoginFail(const TLoginResultState& state);
  void ProcessHardLogout(const THardLogoutRec& logout);

  void NotifyServerConnection(const ConnectionStateRec& state);
  void NotifyChangePasswordResult(const TPasswordResult& result);
  void NotifyRecoverPasswordResult(const LoginInfoType& result);
  void NotifyNewLoginToken(const std::string& token, TLoginTokenType kind);
  void NotifyPasswordRules(const TPasswordRules* rules);

  TListSubscriber<IServerConnectionNotifiable> m_lstConnectionNotifiables;
  TListSubscriber<ILoginNotifiable> m_lstLoginSubscribers;
  // The library has no screens for passwords and tokens, so nothing subscribes to these three.
  TListSubscriber<IPasswordNotifiable> m_lstPasswordSubscribers;
  TListSubscriber<ITokenNotifiable> m_lstTokenSubscribers;
  TListSubscriber<IPasswordRulesNotifiable> m_lstPasswordRulesSubscribers;

  // True at first, so that the routing manager also hears of a connection that never came up.
  bool m_bWasKrovanConnected = true;
  std::int32_t m_nFailLoginCount = 0;
  TDateTime m_dtPasswordExpirationDate = 0;

  TPublishedWindow m_Window;
};

// Null except between the two calls below, which the start-up sequence makes.
inline constinit TLoginManager* g_LoginManager = nullptr;

// Does nothing when it exists. A failure is reported and leaves none.
void CreateLoginManager();
void DestroyLoginManager();

}  // namespace velmar
