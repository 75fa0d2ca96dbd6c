// Logins, tokens, logouts and password requests of a client.

#include <fmt/format.h>

#include "model/ports/data_feed_manager.h"
#include "net/connection_rules.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "net/custom_client_processor.h"
#include "net/socket_thread.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TClientConnectionPhase;
using enum TLoginTokenType;

bool SameCredentials(const TLoginRec& a, const TLoginRec& b) {
  return a.str2FAPin == b.str2FAPin && a.strLogin == b.strLogin && a.SAMLToken == b.SAMLToken &&
         a.strTokenSSO == b.strTokenSSO && a.HashedPassword == b.HashedPassword && a.TokenEquals(b);
}

bool IsAnotherUser(const TLoginRec& a, const TLoginRec& b) {
  return !a.strLogin.IsEmpty() && !b.strLogin.IsEmpty() && a.strLogin != b.strLogin;
}

std::string DescribeCredentials(const TLoginRec& login) {
  return fmt::format("LoginType={} LoginEmpty={} HasPassword={} TokenSSOEmpty={} TokenEmpty={}",
                     LoginTypeToStr(login.LoginType), BoolToStr(login.strLogin.IsEmpty()),
                     BoolToStr(!login.HashedPassword.IsEmpty()), BoolToStr(login.strTokenSSO.IsEmpty()),
                     BoolToStr(!login.HasToken(lttSocialToken)));
}

// An e-mail or document login is of the type that its text shows, whatever the record says.
TLoginType EffectiveLoginType(const TLoginRec& login) {
  if (!IsOneOf(login.LoginType, TLoginType::nltEmail, TLoginType::nltDocument)) return login.LoginType;
  return TLoginRec::GetLoginType(login.strLogin.GetText());
}

}  // namespace

void TCustomClient::Login(const TLoginRec& login) { PostToClient(WM_LOGIN, login); }

void TCustomClient::RequestToReconnect(const TLoginRec& login) {
  PostToClient(WM_RECONNECT, login);
  m_Log("TCustomClient.RequestToReconnect");
}

void TCustomClient::DoHardLogin(bool bForceReconnect) {
  PostToClient(WM_HARD_LOGIN, bForceReconnect);
  m_Log("TCustomClient.DoHardLogin: bForceReconnect={}", BoolToStr(bForceReconnect));
}

void TCustomClient::SetHardLogin() { PostToClient(WM_SET_HARD_LOGIN); }

void TCustomClient::NewToken(std::string_view token, TLoginTokenType kind) {
  PostToClient(WM_NEW_TOKEN, TEncryptedString(token), kind);
}

void TCustomClient::SendLogout(bool bCloseSocket) {
  PostToClient(WM_LOGOUT, bCloseSocket);
  m_Log("TCustomClient.SendLogout: CloseSocket={}", BoolToStr(bCloseSocket));
}

void TCustomClient::ClearLogin() {
  RunOnClientThread([this] { m_Processor->Login().ClearPasswords(); });
}

void TCustomClient::ChangePassword(TChangePasswordRequest request) {
  PostToClient(WM_CHANGE_PASS_REQUEST, std::move(request));
}

void TCustomClient::RecoverPassword(TRecoverPasswordRequest request) {
  PostToClient(WM_RECOVER_PASS_REQUEST, std::move(request));
}

bool TCustomClient::HasTokenSupport() const {
  return TConnectionBusinessRules::SupportsToken(m_nstService, lttJWTToken) &&
         m_Processor->Login().LoginType == TLoginType::nltJWTToken;
}

// True when the login has to wait for a token, which has then been asked for.
bool TCustomClient::VerifyRequestToken() {
  const auto& login = m_Processor->Login();
  const bool needsToken = TConnectionBusinessRules::SupportsToken(m_nstService, lttJWTToken) &&
                          IsOneOf(login.LoginType, TLoginType::nltSAMLToken, TLoginType::nltJWTToken) &&
                          !login.HasToken(lttJWTToken);
  if (auto* hub = g_DataFeeder.load(); hub && needsToken) hub->RequestNewToken(lttJWTToken);
  return needsToken;
}

void TCustomClient::BeginLogin() {
  SetPhase(ccpOpening);
  m_LoginTimer.Restart();
  m_Log("TCustomClient.BeginLogin: LoginTimer habilitado | Interval={}", m_LoginTimer.Interval());
  m_Processor->StartLogin("TCustomClient.BeginLogin");
}

void TCustomClient::HandleLogin(const TLoginRec& login) { DoLogin(login); }

void TCustomClient::DoLogin(const TLoginRec& login) {
  const bool isInfo = m_nstService == BrivantoServiceType::nstInfo;
  const bool loginChange = !SameCredentials(login, m_Processor->Login());
  const bool userChange = isInfo && IsAnotherUser(login, m_Processor->Login());
  m_Log("TCustomClient.DoLogin: {} HasTokenSupport={} LoginChange={} UserChange={} Logged={} Logging={}",
        DescribeCredentials(login), BoolToStr(HasTokenSupport()), BoolToStr(loginChange), BoolToStr(userChange),
        BoolToStr(Logged()), BoolToStr(m_Processor->Logging()));

  AdoptLogin(login);
  m_Processor->MarkHardLogout(false);
  m_bDoLogIn = isInfo;
  m_nConAttempts = 0;

  if (!IsSocketConnected()) {
    PostToClient(WM_CONNECT);
  } else if (userChange) {
    m_Log("TCustomClient.DoLogin: [UserChange] Reconnecting");
    m_bDoingLogout = false;
    Reconnect();
  } else if (VerifyRequestToken()) {
    m_Log("TCustomClient.DoLogin: [TokenRequested]");
  } else {
    ContinueLogin(loginChange);
  }
  EnsureAliveTimer();
}

void TCustomClient::AdoptLogin(const TLoginRec& login) {
  const auto type = EffectiveLoginType(login);
  if (type == login.LoginType) return m_Processor->SetLoginRec(login);
  m_Log("TCustomClient.DoLogin: [LoginTypeChange] | Old={} New={}", LoginTypeToStr(login.LoginType),
        LoginTypeToStr(type));
  auto corrected = login;
  corrected.SetLoginType(type);
  m_Processor->SetLoginRec(corrected);
}

// For a login that finds the socket already connected.
void TCustomClient::ContinueLogin(bool bLoginChange) {
  // Should a login that is under way fail, it is repeated with the new data.
  if (m_Phase == ccpOpening && HasTokenSupport()) m_Processor->SetHasNewToken(true);
  // In the earlier phases TransportReady is still to come and logs in itself; a login now would go out twice.
  if (IsOneOf(m_Phase, ccpTransportReady, ccpReady) && (bLoginChange || !Logged())) BeginLogin();
}

void TCustomClient::HandleNewToken(const std::string& token, TLoginTokenType kind) {
  auto& processor = *m_Processor;
  m_Log("TCustomClient.HandleNewToken: [NewToken] | LoginTokenType={} HasNewToken={} Logged={} Logging={} HardLogin={}",
        TokenTypeToStr(kind), BoolToStr(processor.HasNewToken()), BoolToStr(processor.Logged()),
        BoolToStr(processor.Logging()), BoolToStr(processor.HardLogin()));
  processor.Login().SetToken(kind, token);
  if (processor.Logged() || processor.Logging()) return processor.SetHasNewToken(processor.Logging());
  DoLogin(processor.Login());
}

void TCustomClient::HandleSetHardLogin() {
  m_Processor->SetHardLogin();
  m_Processor->Login().ClearToken(lttSocialToken);
  m_Log("TCustomClient.HandleSetHardLogin: Set HardLogin and Cleared Token | UseToken={}",
        BoolToStr(HasTokenSupport()));
}

void TCustomClient::HandleHardLogin(bool bForceReconnect) {
  m_Log("TCustomClient.HandleHardLogin: bForceReconnect={}", BoolToStr(bForceReconnect));
  if (bForceReconnect || !IsSocketConnected()) {
    m_Processor->SetHardLogin();
    AfterSetHardLogin();
    Reconnect();
  } else if (!Logged()) {
    m_Processor->DoHardLogin();
  } else {
    TConnectionUtils::SendConnectionState(TConnectionState::csConnectedLogged, "TCustomClient.HandleHardLogin", *this);
    m_Log("TCustomClient.HandleHardLogin : Already connected and logged ");
  }
}

void TCustomClient::HandleReconnect(const TLoginRec& login) {
  m_Log("TCustomClient.HandleReconnect: {}", DescribeCredentials(login));
  m_Processor->SetLoginRec(login);
  m_Processor->MarkHardLogout(false);
  Reconnect();
}

void TCustomClient::HandleLogout(bool bCloseSocket) {
  m_bDoingLogout = true;
  m_Processor->SendCloseReason(TCloseReasonType::crExecute, "");
  if (bCloseSocket) {
    m_SocketThread->EnqueueCommand(TSocketCommand::CreateDisconnect());
  } else {
    m_Processor->Disconnect();
  }
  m_Log("TCustomClient.HandleLogout: CloseSocket={}", BoolToStr(bCloseSocket));
}

// A request that cannot go out now waits in the processor, whose protocol sends it once it can.
void TCustomClient::HandleChangePassword(TChangePasswordRequest request) {
  m_Processor->SetWaitingPasswordRequest(std::make_unique<TChangePasswordRequest>(request));
  if (IsSocketConnected() && (Logged() || m_Processor->QuasiLogged())) return m_Processor->SendChangePassword(request);
  m_Processor->MarkHardLogout(false);
  PostToClient(WM_CONNECT);
  EnsureAliveTimer();
}

void TCustomClient::HandleRecoverPassword(TRecoverPasswordRequest request) {
  m_Processor->SetWaitingPasswordRequest(std::make_unique<TRecoverPasswordRequest>(request));
  if (IsSocketConnected()) return m_Processor->SendRecoverPassword(request);
  PostToClient(WM_CONNECT);
  EnsureAliveTimer();
}

}  // namespace velmar
