// The processor's life, its heartbeat, its send path and its login state. Framing is in the _frames file.

#include "net/custom_client_processor.h"

#include <fmt/format.h>

#include "core/data_protection.h"
#include "core/subscriber_collection.h"
#include "logging/usage_statistics.h"
#include "model/market/exchange_manager.h"
#include "model/ports/data_feed_manager.h"
#include "net/client_version.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/crypto.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nMissingAliveTime = 30 * NanosPerSecond;
constexpr std::int32_t c_nMessagesLoggedAfterMissingAlive = 20;
constexpr std::int32_t c_nMaxWrongTokenAttempts = 5;

}  // namespace

TCustomClientProcessor::TCustomClientProcessor(TCustomClient& parent, BrivantoServiceType service)
    : m_Parent(parent),
      m_nstService(service),
      m_Log(service, parent.GetClientIndex()),
      m_TimerImAlive(TVelmarTimer::Disabled("TCustomClientProcessor.m_TimerImAlive " + ServerTypeToStr(service),
                                            m_nSendAliveInterval, [this] { OnImAliveTimerProc(); })),
      m_Sent(service, m_Log),
      m_sclLogger(std::make_unique<TSubscriberCollectionLogger>(
          "T" + ServerTypeToStr(service) + "ClientProcessor.m_sclLogger", ServerTypeToPerfLogType(service))),
      m_ExchangeManager(std::make_unique<TExchangeManager>(*m_sclLogger)) {}

TCustomClientProcessor::~TCustomClientProcessor() { ClearEncryptionKeys(); }

void TCustomClientProcessor::ExecuteCreate() { m_TimerImAlive.Restart(m_nSendAliveInterval); }

void TCustomClientProcessor::ExecuteDestroy() { m_TimerImAlive.SetEnabled(false); }

void TCustomClientProcessor::Connected() {
  m_nBufSize = 0;
  m_bBufferError = false;
  SendImAliveNow();
  // The Info protocol reports this state itself.
  if (m_nstService != BrivantoServiceType::nstInfo) {
    TConnectionUtils::SendConnectionState(TConnectionState::csConnectedWaiting,
                                          "TCustomClientProcessor.OnTransportReady", m_Parent);
  }
  m_Parent.PingManager().UpdateLastRecvMsg();
  m_nLastDecodedMsg = -1;
  m_nLastDecodedMsgSize = 0;
}

void TCustomClientProcessor::Disconnect() {
  m_TimerImAlive.SetEnabled(false);
  m_bLogged = false;
  m_bQuasiLogged = false;
  m_nBufSize = 0;
  m_nFloodLogControl = 0;
  m_Received.ResetTotals();
  m_Log("TCustomClientProcessor.Disconnect");
}

void TCustomClientProcessor::SendCloseReason(TCloseReasonType reason, const std::string&) {
  if (reason == TCloseReasonType::crExecute) return;
  const auto& servers = m_Parent.ServerManager();
  const int entry = m_Parent.ServerIndex() / 2;
  const auto host = servers.GetServerAddressByIndex(entry);
  const auto balancer = host == servers.GetServerIPByIndex(entry) ? " Load Balancer: " + host : "";
  const auto* socket = SocketThread();
  const auto endpoint = socket ? socket->GetAddr() + " " + socket->GetPort() : " ";
  const auto service = ServerTypeToStr(m_nstService);

  SendStatistic(TVelmarStatisticType::stCloseReason, CloseReasonToString(reason), service, host + " " + endpoint);
  AppendLogError("TCustomClientProcessor.SendCloseReason : {} Servico: {}{} Endereco: {}", CloseReasonToString(reason),
                 service, balancer, endpoint);
}

std::uint8_t TCustomClientProcessor::GetClientIndex() const { return m_Parent.GetServiceID().nClientIndex; }

TSocketThread* TCustomClientProcessor::SocketThread() const { return m_Parent.SocketThread(); }

bool TCustomClientProcessor::IsSocketConnected() const {
  const auto* socket = SocketThread();
  return socket && socket->IsTransportReady();
}

TDateTime TCustomClientProcessor::GetServerDateTime() const {
  return m_stmLastServerTime.ProjectToDateTime(ClockReading() / NanosPerMilli);
}

std::int64_t TCustomClientProcessor::GetServerMilliseconds() const {
  return m_stmLastServerTime.ProjectToMilliseconds(ClockReading() / NanosPerMilli);
}

TLibraryVersion ClientVersionOf(const TProductProfile& profile) {
  if (!profile.bAPIProduct) return c_LibraryVersion;
  const auto parts = Split(SettingText("api.client_version"), '.');
  if (parts.size() != 4) return c_LibraryVersion;
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto value = TryStrToInt(TrimView(parts[i]));
    if (!value || !InRange(*value, 0, 255)) return c_LibraryVersion;
    bytes[i] = static_cast<std::uint8_t>(*value);
  }
  if (bytes == std::array<std::uint8_t, 4>{}) return c_LibraryVersion;
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

TLibraryVersion TCustomClientProcessor::GetClientVersionBytes() { return ClientVersionOf(c_ProductProfile); }

std::string TCustomClientProcessor::GetStatusText() const {
  const auto* socket = SocketThread();
  if (!socket) return fmt::format(" SocketThread=nil Logged={}", BoolToStr(m_bLogged));
  return fmt::format(" Connected={} Logged={}", BoolToStr(socket->IsConnected()), BoolToStr(m_bLogged));
}

bool TCustomClientProcessor::AllowFloodLog() { return ++m_nFloodLogControl < 1000 || m_nFloodLogControl % 100 == 0; }

bool TCustomClientProcessor::SendMessageToServer(TByteSpan frame) {
  const std::int64_t now = ClockReading();
  auto* socket = SocketThread();
  const bool connected = socket && socket->IsConnected();
  if (connected) {
    socket->EnqueueSend(frame, now);
    PutOffImAlive(now);
  } else {
    m_Sent.AddFailure(frame, GetStatusText());
  }
  m_Sent.AddFrame(frame, connected ? frame.size() : 0, now);
  return connected;
}

// Orders go out on this path, so the timer is left to run: when it fires before the new due time, it waits for the
// rest (OnImAliveTimerProc). A timer that is off is started, as for a protocol that keeps it off until a connection.
void TCustomClientProcessor::PutOffImAlive(std::int64_t now) {
  m_nImAliveDue = now + std::int64_t{m_nSendAliveInterval} * NanosPerMilli;
  if (!m_TimerImAlive.Enabled()) m_TimerImAlive.Restart(m_nSendAliveInterval);
}

void TCustomClientProcessor::OnImAliveTimerProc() {
  const std::int64_t left = m_nImAliveDue - GetNanoTickCount();
  if (left <= 0) return SendImAliveNow();
  m_TimerImAlive.Restart(static_cast<std::uint32_t>((left + NanosPerMilli - 1) / NanosPerMilli));
}

void TCustomClientProcessor::SendImAliveNow() {
  OnImAliveTimer();
  m_TimerImAlive.Restart(m_nSendAliveInterval);
}

void TCustomClientProcessor::OnImAliveTimer() {
  const auto now = Now();
  const auto received = m_Received.TakeSinceAliveSent();
  SendImAlive(fmt::format("{}.{:03} CanSendMessage={} ProcessedMessages={} ProcessedBytes={}", DateTimeToStr(now),
                          MilliSecondOf(now), BoolToStr(CanSendMessage()), received.nMessages, received.nBytes),
              now);
  m_nAliveSent = GetNanoTickCount();

  m_nLogNMessages = 0;
  const auto silence = GetNanoTickCount() - m_nLastAliveProcessed;
  if (m_nLastAliveProcessed == 0 || silence < c_nMissingAliveTime) return;
  m_Log(
      "TCustomClientProcessor.OnImAliveTimer: No ProcessImAlive for {} us LastDecodedMsg={} LastDecodedMsgSize={} "
      "Logged={}",
      silence / NanosPerMicro, m_nLastDecodedMsg, m_nLastDecodedMsgSize, BoolToStr(m_bLogged));
  m_nLastAliveProcessed = 0;
  m_nLogNMessages = c_nMessagesLoggedAfterMissingAlive;
}

// A thread that is flooded with data must still be heard by its server.
void TCustomClientProcessor::VerifyLastAliveSent(std::int64_t now) {
  if ((now - m_nAliveSent) / NanosPerMilli <= m_nSendAliveInterval) return;
  SendImAliveNow();
}

TTrafficReport TCustomClientProcessor::GetMessageStatistics() {
  m_nLastAliveProcessed = GetNanoTickCount();
  return m_Received.TakeReport([this](std::uint8_t id) { return GetMessageName(id); });
}

void TCustomClientProcessor::ProcessAckReply() {
  m_Log("TCustomClientProcessor.ProcessAckReply");
  m_dtLastAckReceived = GetServerDateTime();
  m_Parent.PingManager().AckReply();
}

void TCustomClientProcessor::SetLoginRec(const TLoginRec& login) {
  if (&login == &m_LoginRec) return;
  auto oldToken = m_LoginRec.GetToken();
  m_LoginRec = login;
  m_LoginRec.strLogin.SetText(AnsiLowerCase(login.strLogin.GetText()));
  // Only the Info server takes a SAML token; the others go on with the token that it issued.
  if (m_nstService != BrivantoServiceType::nstInfo && login.LoginType == TLoginType::nltSAMLToken) {
    m_LoginRec.SetToken(TLoginTokenType::lttJWTToken, oldToken);
    m_Log("TCustomClientProcessor.SetLoginRec: [SaveOldToken] ");
  }
  SecureWipe(oldToken);
  m_Log("TCustomClientProcessor.SetLoginRec: {}", m_LoginRec.ToString());
}

TLoginResultState TCustomClientProcessor::FillLoginResultState(TLoginResultCode result) const {
  return {.actResult = result,
          .nstService = m_nstService,
          .nClientIndex = GetClientIndex(),
          .bWasLogged = m_bWasLogged,
          .bLogged = m_bLogged,
          .bHardLogout = m_bHardLogout,
          .bHardLogin = m_bHardLogin};
}

void TCustomClientProcessor::StartLogin(std::string_view sender) { DoLogIn(sender); }

void TCustomClientProcessor::SetHardLogin() {
  m_nWrongTokenAttempts = 0;
  m_nEncryptExchangeAttempts = 0;
  m_bHardLogout = false;
  m_bHardLogin = true;
}

void TCustomClientProcessor::DoHardLogin() {
  TCustomClientProcessor::SetHardLogin();
  DoLogIn("TCustomClientProcessor.DoHardLogin");
  m_bHardLogin = false;
}

void TCustomClientProcessor::SetHardLogout(std::string_view sender) {
  constexpr std::string_view context = "TCustomClientProcessor.SetHardLogout";
  m_Log.Guard(context, [&] {
    m_bHardLogout = true;
    TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged, context, m_Parent);
    m_Log("{}: Sender={}", context, sender);
  });
}

void TCustomClientProcessor::HandleLoginResultWrongToken() {
  constexpr std::string_view sender = "TCustomClientProcessor.HandleLoginResultWrongToken";
  m_bLogged = false;
  m_bQuasiLogged = false;
  if (std::exchange(m_bHasNewToken, false)) return DoLogIn(sender);
  if (m_nWrongTokenAttempts >= c_nMaxWrongTokenAttempts) return SetHardLogout(sender);

  // The arrival of the new token lifts the hard logout and repeats the login.
  m_bHardLogout = true;
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedWaiting, sender, m_Parent);
  ++m_nWrongTokenAttempts;
  auto* hub = g_DataFeeder.load();
  if (hub && m_nstService != BrivantoServiceType::nstInfo) hub->RequestNewToken(TLoginTokenType::lttJWTToken);
}

void TCustomClientProcessor::HandleErrorRSAExchange() {
  m_bLogged = false;
  m_bQuasiLogged = false;
  if (m_bEncryptExchangeSuccess && m_nEncryptExchangeAttempts <= 0) return;
  ClearEncryptionKeys();
  SetHardLogout("TCustomClientProcessor.HandleErrorRSAExchange");
}

void TCustomClientProcessor::ClearEncryptionKeys() {
  WipeBytes(m_ClientPrivateKey);
  m_ClientPublicKey.clear();
  m_strServerPublicKey.clear();
}

void TCustomClientProcessor::SetWaitingPasswordRequest(std::unique_ptr<TCustomPasswordRequest> request) {
  m_WaitingPasswordRequest = std::move(request);
}

void TCustomClientProcessor::SendChangePassword(TChangePasswordRequest&) {
  throw ENotSupportedException("Change password not supported on this service");
}

void TCustomClientProcessor::SendRecoverPassword(TRecoverPasswordRequest&) {
  throw ENotSupportedException("Recover password not supported on this service");
}

}  // namespace velmar
