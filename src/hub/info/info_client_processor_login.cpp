// The Info login, what follows its answer, and the server's orders to log out.

#include <fmt/format.h>

#include <array>

#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_client_processor.h"
#include "hub/info/login_frames.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "net/socket_thread.h"
#include "platform/crypto.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TLoginResultCode;
using enum TLoginTokenType;

constexpr std::string_view c_strResultSender = "TInfoClientProcessor.ProcessLoginResult";

struct TLoginBuffer {
  ~TLoginBuffer() { SecureWipe(Bytes); }

  std::array<std::uint8_t, c_nMaxLoginFrameSize> Bytes;
};

}  // namespace

void TInfoClientProcessor::DoLogIn(std::string_view sender) {
  const bool expired = m_LoginRec.IsTokenExpired();
  if (!expired) SendLoginMessage();
  SendWaitingPasswordRequest();
  m_Log("TInfoClientProcessor.DoLogIn: Sender={} LoginType={} Expired={}", sender, LoginTypeToStr(m_LoginRec.LoginType),
        BoolToStr(expired));
}

// True when the frame was built, even if the connection then could not take it.
bool TInfoClientProcessor::SendLoginMessage() {
  const TInfoLoginFrame frame(m_LoginRec, m_bHardLogin);
  if (const auto size = frame.Size(); size > c_nMaxLoginFrameSize) {
    m_Log("TInfoClientProcessor.SendLoginMessage: Length ({}) > Buffer ({}) |{}", size, c_nMaxLoginFrameSize,
          GetLoginLogText());
    return false;
  }
  if (!frame.HasLogin()) {
    m_Log("TInfoClientProcessor.SendLoginMessage: Login=\"\" |{}", GetLoginLogText());
    return false;
  }

  TLoginBuffer buffer;
  TByteWriter out(buffer.Bytes);
  frame.Write(out);
  m_bLogging = true;
  // The login itself asks for a JWT token.
  m_lstGenerateToken.AddOrSetValue(lttJWTToken, true);
  if (SendMessageToServer(out.Written())) {
    m_Log("TInfoClientProcessor.SendLoginMessage:{} Product={} Family={} AccessType={}", GetLoginLogText(),
          ProductEditionToStr(c_nProductCode), ProductLineToStr(c_nProductFamily),
          ClientPlatformToStr(TClientPlatform::cpDesktop));
  } else {
    m_Log("TInfoClientProcessor.SendLoginMessage: Not Sent | HardLogin: {}", BoolToStr(m_bHardLogin));
  }
  m_LoginTimeout.Restart();
  return true;
}

void TInfoClientProcessor::OnLoginTimeoutProc() {
  m_LoginTimeout.SetEnabled(false);
  auto& socket = Deref(SocketThread());
  m_Log("TInfoClientProcessor.OnLoginTimeoutProc: Not Logged : Server:{} Port={} LoginForm=False", socket.GetAddr(),
        socket.GetPort());
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged,
                                        "TInfoClientProcessor.OnLoginTimeoutProc", m_Parent);
  m_Parent.SetInfoFirstConnection(false);
  socket.EnqueueCommand(TSocketCommand::CreateDisconnect());
  m_Parent.Reconnect();
}

void TInfoClientProcessor::ProcessLoginResult(TByteSpan frame) {
  m_bLogging = false;
  m_LoginTimeout.SetEnabled(false);

  auto [info, carriesJWT, hashType, hashParam] = DecodeLoginResult(frame);
  if (carriesJWT) m_lstGenerateToken.RemoveStable(lttJWTToken);
  ForgetRejectedTokens(info.LoginResult);
  LogLoginResult(info);

  // A login that is repeated with another hash has not failed yet, so nobody hears of this answer.
  if (hashType && m_LoginRec.ChangeHashType(*hashType, hashParam ? &*hashParam : nullptr)) {
    SendLoginMessage();
    return RememberLoginResult(info);
  }
  info.LoginResult == actOK ? AcceptLogin() : RefuseLogin(info);
  RememberLoginResult(info);
  PublishLoginResult(std::move(info));
}

void TInfoClientProcessor::ForgetRejectedTokens(TLoginResultCode result) {
  if (IsOneOf(result, actInvalidToken, actExpiredToken)) {
    // Only a fresh single sign-on can follow.
    m_LoginRec.ClearPasswords();
    m_LoginRec.SetLoginType(TLoginType::nltSSOToken);
    m_LoginRec.dtExpiration = 0;
    m_LoginRec.strLogin.Clear();
    m_LoginRec.strTokenSSO.Clear();
    m_LoginRec.ClearToken(lttSocialToken);
  } else if (result == actWrongToken) {
    m_LoginRec.ClearToken(lttJWTToken);
    m_lstGenerateToken.RemoveStable(lttJWTToken);
  }
}

void TInfoClientProcessor::LogLoginResult(const LoginInfoType& info) const {
  m_Log(
      "TInfoClientProcessor.ProcessLoginResult:\nActivationResult={}\nMensagem=\"{}\"\nExchangeType={}\n"
      "PasswordExpiration={}\nHasSAMLRequestID={}\nHasSAMLRedirectURL={}\nHasJWTToken={}",
      LoginResultToString(info.LoginResult), info.strMessage, ServerExchangesToString(info.arExchanges),
      DateTimeToLogStr(info.dtPassExpiration), BoolToStr(!info.strSAMLRequestID.empty()),
      BoolToStr(!info.strSAMLRedirectURL.empty()), BoolToStr(m_LoginRec.HasToken(lttJWTToken)));
}

void TInfoClientProcessor::AcceptLogin() {
  m_bLogged = true;
  m_bQuasiLogged = true;
  m_bWasLogged = true;
  m_bHardLogout = false;
  m_bHardLogin = false;
  // What was being uploaded belongs to the session before; the profile manager sends it again if it still wants to.
  DropProfilePutRequests(false);
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedLogged, c_strResultSender, m_Parent);
  StartDataRequest();
  m_TradingRoomDecoder.Connected();
  m_NotificationCenterDecoder.Connect();
}

void TInfoClientProcessor::RefuseLogin(const LoginInfoType& info) {
  const auto result = info.LoginResult;
  m_bLogged = false;
  // A user whose password has expired may do nothing but change it.
  m_bQuasiLogged = result == actExpiredPass;
  m_bHardLogout = true;
  if (result == actUnsafeConnection) m_Parent.SetDoInitialLogin(false);

  auto state = FillLoginResultState(result);
  state.strActMsg = info.strMessage;
  SafePostMessage(g_LoginManagerHandle, WM_LOGIN_FAIL, std::move(state));
  m_Log("TInfoClientProcessor.ProcessLoginResult: LoginResult={} Message=\"{}\" HardLogout={}",
        LoginResultToString(result), info.strMessage, BoolToStr(m_bHardLogout));
  m_bWasLogged = false;
  if (m_bQuasiLogged) SendWaitingPasswordRequest();
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged, c_strResultSender, m_Parent);
}

void TInfoClientProcessor::RememberLoginResult(LoginInfoType& info) {
  info.bBypassRetry = m_BypassRetry;
  info.bHardLogout = m_bHardLogout;
  m_LastLoginResult = info;
  m_actLastLoginResult = info.LoginResult;
}

void TInfoClientProcessor::PublishLoginResult(LoginInfoType info) {
  if (info.LoginResult == actOK) {
    if (const TThreadID calcThread = g_CalcDaemonThreadID) SafePostThreadMessage(calcThread, WM_LOGIN_RESULT, info);
    m_BypassRetry = false;
  }
  SafePostMessage(g_LoginManagerHandle, WM_LOGIN_RESULT, std::move(info), m_LoginRec);
}

void TInfoClientProcessor::StartDataRequest() {
  if (!m_bLogged) {
    return m_Log("TInfoClientProcessor.StartDataRequest : Valid={} Logged=False", BoolToStr(IsSocketConnected()));
  }
  SendWaitingPasswordRequest();
  if (m_LoginRec.LoginType == TLoginType::nltSAMLToken) SendGenerateToken(lttJWTToken);
  SendDataFilesVersion();
  SendGetAvailableSurvey(CurrentLanguage());
  ResendNewsBody();
  try {
    m_LiraelDecoder.SendAllPendingMessages();
  } catch (const std::exception& error) {
    throw Exception(
        std::string("TInfoClientProcessor.StartDataRequest : m_LiraelProtocolDecoder.SendAllPendingMessages") +
        error.what());
  }
}

void TInfoClientProcessor::ProcessLogout(TByteReader& in) {
  const auto reason = in.Read<TCloseReasonType>();
  SafePostMessage(g_LoginManagerHandle, WM_LOGOUT);
  m_Log("TInfoClientProcessor.ProcessLogout: CloseReason={} Delay={}ms", CloseReasonToString(reason),
        (GetNanoTickCount() - m_nDelayLogout) / NanosPerMilli);
}

void TInfoClientProcessor::ProcessHardlogout(TByteReader& in) {
  in.Skip(1);
  THardLogoutRec logout = ReadHardLogout(in, m_nstService, GetClientIndex());
  m_Log("TInfoClientProcessor.ProcessHardlogout : HardLogoutResult={} Message={}",
        LoginResultToString(logout.actResult), logout.strMessage);
  if (logout.actResult == actLogoutBlocked && WaitingPasswordChange()) m_WaitingPasswordRequest.reset();
  m_bHardLogout = true;
  SafePostMessage(g_LoginManagerHandle, WM_HARD_LOGOUT, std::move(logout));
}

}  // namespace velmar
