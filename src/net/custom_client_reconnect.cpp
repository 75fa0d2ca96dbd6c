// When a client connects, and what each of its timers means.
//
// Every failure ends in a socket close or in an expiry of the alive timer. The expiry calls Reconnect, which closes
// what is open or else starts a connect; a close starts the alive timer with the delay before that next expiry.

#include <fmt/format.h>

#include <utility>

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/proxy_settings.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "net/connection_rules.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "net/custom_client_processor.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TClientConnectionPhase;
using enum TCloseReasonType;

constexpr std::int32_t c_nMaxPostedConnects = 10;
constexpr std::int32_t c_nQuickAttempts = 5;
constexpr std::int32_t c_nQuickConnectTimeout = 800;
constexpr std::int32_t c_nSlowConnectTimeout = 2000;
constexpr std::int32_t c_nAttemptsBeforeBuiltInList = 10;
constexpr std::int32_t c_nMinAttemptsPerLevel = 12;
// Closes that follow each other within this time make the delays grow.
constexpr std::int64_t c_nReconnectLoopTime = 70 * NanosPerSecond;
constexpr TLoginResultCode c_NoConnectionResult{254};

std::int32_t ReconnectDelay(std::int32_t quickCloses, bool bConnectionReset) {
  if (quickCloses == 0) return 10;
  if (quickCloses < 10) return 800;
  if (quickCloses < 190 || !bConnectionReset) return 10'000;
  return quickCloses < 250 ? 30'000 : 60'000;
}

}  // namespace

void TCustomClient::Connect() {
  if (IsTerminated() || !Ready()) return;
  m_Log("TCustomClient.Connect{}", GetStatusText());
  const auto directTries = IsSocketConnected() ? std::nullopt : RequestConnect();
  if (directTries) m_Log("TCustomClient.Connect: ConnectionTries={}", *directTries);
  LogConnectRequest("Connect", directTries.has_value());
}

// Posts WM_CONNECT. When too many of those led nowhere it connects directly instead, and gives their count.
std::optional<std::int32_t> TCustomClient::RequestConnect() {
  const auto tries = ++m_nConnectionTries;
  if (tries <= c_nMaxPostedConnects) {
    PostToClient(WM_CONNECT);
    return std::nullopt;
  }
  RunOnClientThread([this] { HandleClientConnect(); });
  m_nConnectionTries = 0;
  return tries;
}

void TCustomClient::LogConnectRequest(std::string_view operation, bool bDirect) const {
  m_Log("TCustomClient.{}: AliveTimer Interval={} Tries={} Direct={}", operation, m_AliveTimer.Interval(),
        m_nConnectionTries.load(), BoolToStr(bDirect));
}

void TCustomClient::Reconnect(bool bPingReconnect) {
  if (Ready()) RunOnClientThread([=, this] { DoReconnect(bPingReconnect); });
}

void TCustomClient::DoReconnect(bool bPingReconnect) {
  if (IsTerminated()) return;
  m_nLastSocketData = GetNanoTickCount();
  auto text = fmt::format("{} PingReconnect={} HardLogout={}", GetStatusText(), BoolToStr(bPingReconnect),
                          BoolToStr(HardLogout()));
  std::optional<std::int32_t> directTries;
  if (HardLogout()) {
    text += " | Keeping connection open on HardLogout";
  } else if (m_SocketThread->IsConnected()) {
    text += " | Disconnecting";
    CloseAndWait(TSocketCommand::CreateDisconnect());
  } else if (m_SocketThread->IsConnecting()) {
    text += fmt::format(" | AbortConnect Tries={}", ++m_nConnectionTries);
    CloseAndWait(TSocketCommand::CreateAbort());
  } else {
    directTries = RequestConnect();
    text += directTries ? fmt::format(" ConnectionTries={}", *directTries) : " | PostConnect";
  }
  m_Log("TCustomClient.Reconnect:{}", text);
  LogConnectRequest("Reconnect", directTries.has_value());
}

void TCustomClient::CloseAndWait(TSocketCommand command) {
  m_SocketThread->EnqueueCommand(std::move(command));
  m_bWaitingClose = true;
  m_HangConnectionTimer.SetEnabled(true);
}

void TCustomClient::Disconnect() {
  m_Processor->MarkHardLogout(true);
  if (auto* socket = SocketThread()) socket->EnqueueCommand(TSocketCommand::CreateDisconnect());
  m_Log("TCustomClient.Disconnect");
}

void TCustomClient::PingDisconnect() { PostToClient(WM_PING_DISCONNECT); }

void TCustomClient::HandlePingDisconnect() {
  m_Processor->SendCloseReason(crReconnectPing, "");
  Reconnect(true);
  m_Log("TCustomClient.HandlePingDisconnect");
}

void TCustomClient::HandleClientConnect() {
  if (IsTerminated()) return m_Log("TCustomClient.HandleClientConnect out{}", GetStatusText());
  if (c_ProductProfile.bAPIProduct) m_bDoingLogout = false;
  if (m_SocketThread->IsConnected()) {
    m_nConAttempts = 0;
    m_bDoLogIn = false;
    m_nConnectionTries = 0;
    return m_Log("TCustomClient.HandleClientConnect connected : {}", GetStatusText());
  }
  if (m_SocketThread->IsConnecting())
    return m_Log("TCustomClient.HandleClientConnect connecting : {}", GetStatusText());
  try {
    StartConnectAttempt();
  } catch (const std::exception& error) {
    HandleConnectFailure(error);
  }
}

void TCustomClient::StartConnectAttempt() {
  m_AliveTimer.SetEnabled(false);
  // The new session makes a close event that is still on its way stale, and the protocol must not miss that close.
  if (IsOneOf(m_Phase, ccpTransportReady, ccpOpening, ccpReady)) m_Processor->Disconnect();
  WidenServerChoice();
  UpdateServerIndex();
  ++m_nConAttempts;

  TConnectionUtils::SendConnectionState(TConnectionState::csConnecting, "TCustomClient.HandleClientConnect", *this);
  SetPhase(ccpConnecting);
  AwaitConnection(m_nConAttempts <= c_nQuickAttempts ? c_nQuickConnectTimeout : c_nSlowConnectTimeout);
  auto command = BuildSocketCommand();
  m_bAwaitsHandshake = command.bSSLEnable;
  m_SocketThread->EnqueueCommand(std::move(command));
  m_nConnectionTries = 0;

  if (m_nConAttempts == c_nQuickAttempts && m_bDoLogIn && g_LoginWindowHandle != NoWindow) {
    SafePostMessage(g_LoginWindowHandle, WM_LOGIN_RESULT,
                    LoginInfoType{.LoginResult = c_NoConnectionResult,
                                  .strMessage = "Não foi possível estabelecer conexão com o servidor",
                                  .bHardLogout = HardLogout()});
  }
  m_Log("TCustomClient.HandleClientConnect: HardLogout={}{}", BoolToStr(HardLogout()), GetStatusText());
}

// The longer connects keep failing, the more servers come into question.
void TCustomClient::WidenServerChoice() {
  if (m_nstService == BrivantoServiceType::nstInfo && m_nConAttempts == c_nAttemptsBeforeBuiltInList &&
      m_ServerManager->HasDefaultServers()) {
    m_ServerManager->ResetToDefault();
    InitializeServerIndex();
  }
  const auto attemptsPerLevel = std::max(m_ServerManager->TotalCount(), c_nMinAttemptsPerLevel);
  if (m_nConAttempts > 0 && m_nConAttempts % attemptsPerLevel == 0 && m_ServerManager->IncreasePriority()) {
    ResizeUsedServers();
  }
}

void TCustomClient::AwaitConnection(std::int32_t timeout) {
  m_AliveTimer.Restart(m_nManualConnectionTimeout.value_or(timeout));
  m_Log("TCustomClient.HandleClientConnect: AliveTimer Interval={}", m_AliveTimer.Interval());
}

void TCustomClient::HandleConnectFailure(const std::exception& error) {
  m_AliveTimer.SetEnabled(false);
  const auto text =
      fmt::format("TCustomClient.HandleClientConnect : ERROR={}{}", DescribeException(error), GetStatusText());
  m_Log.Write(text);
  TExceptionObject::SilentException(this, text);
  if (std::string_view(error.what()) == "Unsupported socks address format") {
    SetProxySelection(TProxySelectionType::psNone);
    AppendLogError("Disabling Socks Error | {}", error.what());
    SafePostMessage(MainWindowHandle, WM_DISABLING_SOCKET_ERROR);
  }
  if (IsSocketConnected()) m_Processor->SendCloseReason(crHandleZephelConnect, "");
  AwaitConnection(c_nQuickConnectTimeout);
}

void TCustomClient::AfterCloseSocket(std::uint16_t errorCode) {
  SetPhase(ccpDisconnected);
  m_crCloseReason = crFWSocketClosed;
  m_AliveTimer.SetEnabled(false);
  m_LoginTimer.SetEnabled(false);
  const bool leaving = IsTerminated() || m_bDoingLogout;
  if (!IsSocketConnected()) m_bWaitingClose = false;
  if (!leaving && !m_bDoLogIn) NoteUnwantedClose(errorCode);
  GuardAndReport("TCustomClient.AfterCloseSocket :", [&] { m_Processor->Disconnect(); });
  if (c_ProductProfile.bAPIProduct ? IsTerminated() : leaving) return;

  TConnectionUtils::SendConnectionState(TConnectionState::csDisconnected, "TCustomClient.AfterCloseSocket", *this);
  if (!leaving && !m_bInfoFirstConnection.exchange(false)) ControlLoopReconnection();
  m_Log("TCustomClient.AfterCloseSocket: AliveTimer Interval={}", m_AliveTimer.Interval());
  m_Log("TCustomClient.AfterCloseSocket : {}", GetStatusText());
}

void TCustomClient::NoteUnwantedClose(std::uint16_t errorCode) {
  m_nErrorSocket = errorCode;
  m_bErrorResetSocket = IsOneOf(errorCode, c_nSocketConnectionReset, c_nSocketConnectionAborted);
  const auto code = std::to_string(errorCode);
  SendStatistic(TVelmarStatisticType::stSocketClosed, ServerTypeToStr(m_nstService), code, code);
  m_Log("TCustomClient.AfterCloseSocket : Error:{} GetLastError:{}", code, code);
  if (!IsSocketConnected() || m_HangConnectionTimer.Enabled()) return;
  m_bWaitingClose = true;
  m_HangConnectionTimer.SetEnabled(true);
  m_Log("TCustomClient.AfterCloseSocket : Enabled HangConnectionTimer");
}

void TCustomClient::ControlLoopReconnection() {
  const bool looping = m_SinceLoopReconnection.ElapsedNanos() < c_nReconnectLoopTime;
  m_SinceLoopReconnection.Restart();
  m_nLoopReconnectCount = looping ? m_nLoopReconnectCount + 1 : 0;
  m_AliveTimer.Restart(m_nManualConnectionTimeout.value_or(ReconnectDelay(m_nLoopReconnectCount, m_bErrorResetSocket)));
  m_Log("TCustomClient.ControlLoopReconnection: LoopReconnection={} AliveInterval={}", m_nLoopReconnectCount,
        m_AliveTimer.Interval());
}

void TCustomClient::EnsureAliveTimer() { m_AliveTimer.SetEnabled(true); }

void TCustomClient::StopHangConnectionTimer() { m_HangConnectionTimer.SetEnabled(false); }

void TCustomClient::OnTimerProc() {
  const auto interval = m_AliveTimer.Interval();
  m_AliveTimer.SetEnabled(false);
  m_Log("TCustomClient.OnTimerProc : AliveTimer:  Interval={} Disconnected by Timeout", interval);
  m_Processor->ClearLogging();
  if (!HardLogout()) {
    auto reason = std::exchange(m_crCloseReason, crUnknown);
    const bool serverWentSilent = std::cmp_equal(interval, m_nRcvAliveInterval);
    if (reason == crUnknown) reason = serverWentSilent ? crDisconnectAlive : crReconnectConnection;
    GuardAndReport("TCustomClient.OnTimerProc :", [&] { m_Processor->SendCloseReason(reason, ""); });
  }
  Reconnect();
}

void TCustomClient::OnLoginTimerProc() {
  m_LoginTimer.SetEnabled(false);
  m_Log("TCustomClient.OnLoginTimerProc: Login timeout | Phase={}{}", ClientConnectionPhaseToString(m_Phase),
        GetStatusText());
  m_Processor->ClearLogging();
  if (!HardLogout()) {
    m_Log.Guard("TCustomClient.OnLoginTimerProc", [&] { m_Processor->SendCloseReason(crReconnectConnection, ""); });
  }
  Reconnect();
}

void TCustomClient::OnHangConnectionTimer() {
  m_HangConnectionTimer.SetEnabled(false);
  if (!m_bWaitingClose) return;
  GuardedLog("TCustomClient.OnHangConnectionTimer: Error=", [&] {
    AppendLogError("TCustomClient.OnHangConnectionTimer: Connection could not be closed");
    m_SocketThread->EnqueueCommand(TSocketCommand::CreateAbort());
    SendStatistic(TVelmarStatisticType::stConnectionTimer, "True", ServerTypeToStr(m_nstService));
    AfterCloseSocket(m_nErrorSocket);
  });
  m_bWaitingClose = false;
}

}  // namespace velmar
