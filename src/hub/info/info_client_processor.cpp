// The Info protocol's dispatch, its heartbeat and the life of its connection.

#include "hub/info/info_client_processor.h"
#include "core/guarded.h"

#include <fmt/format.h>

#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_client.h"
#include "logging/silent_error.h"
#include "model/market/server_files.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "net/ping_manager.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nSendAliveInterval = 60'000;
constexpr std::uint32_t c_nLoginTimeout = 15'000;
constexpr std::int64_t c_nSlowMessageTime = 30 * NanosPerMilli;
constexpr TMillisecond c_nImplausibleQueueTime = TMillisecond{30} * MSecsPerDay;

constexpr bool IsReserved(TInfoMessage id) { return IsOneOf(Ord(id), 4, 23, 44); }

void PostLiraelState(TServiceConnectionState state) {
  for (const TWindowHandle window : {g_QvlDataManagerHandle.load(), g_CalcQvlDataManagerHandle.load()}) {
    if (window != NoWindow) SafePostMessage(window, WM_SERVICE_STATE, state);
  }
}

}  // namespace

TInfoClientProcessor::TInfoClientProcessor(TCustomClient& parent)
    : TCustomClientProcessor(parent, BrivantoServiceType::nstInfo),
      m_ProfileDecoder(std::make_unique<TProfileProtocolDecoder>(*this)),
      m_TradingRoomDecoder(*this, static_cast<TInfoClient&>(parent)),
      m_StrategyStoreDecoder(*this, static_cast<TInfoClient&>(parent)),
      m_VelmarAIProtocolDecoder(*this, static_cast<TInfoClient&>(parent)),
      m_LoginTimeout(TVelmarTimer::Disabled("TInfoClientProcessor.m_LoginTimeout", c_nLoginTimeout,
                                            [this] { OnLoginTimeoutProc(); })),
      m_tmrJWTRefresh(
          TVelmarTimer::Disabled("TInfoClientProcessor.m_tmrJWTRefresh", 0, [this] { OnJWTRefreshTimer(); })) {
  m_nSendAliveInterval = c_nSendAliveInterval;
}

// The files thread posts to the channel manager's window too, and finds it in its mailbox; this thread fills it as
// soon as it runs and at each login, in case the host's chat came later.
void TInfoClientProcessor::ExecuteCreate() {
  TCustomClientProcessor::ExecuteCreate();
  m_TradingRoomDecoder.ExecuteCreate();
  GetChannelManagerHandle();
}

void TInfoClientProcessor::ExecuteDestroy() {
  m_LoginTimeout.SetEnabled(false);
  m_tmrJWTRefresh.SetEnabled(false);
  m_TradingRoomDecoder.ExecuteDestroy();
  m_AlarmDecoder.ExecuteDestroy();
  g_ChatChannelManagerHandle = NoWindow;
  TCustomClientProcessor::ExecuteDestroy();
}

void TInfoClientProcessor::Connected() {
  TCustomClientProcessor::Connected();
  m_ShopDecoder.ClearWaitingResponses();
  m_LiraelDecoder.Connected();
  GetChannelManagerHandle();
  // The assistant reports itself there before its service state arrives.
  m_VelmarAIProtocolDecoder.Connected();
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedWaiting, "TInfoClientProcessor.Connected",
                                        m_Parent);
  m_Parent.PingManager().TestIpv6Connectivity();
  m_Log("TInfoClientProcessor.Connected | BypassRetry={}", BoolToStr(m_BypassRetry));
}

void TInfoClientProcessor::Disconnect() {
  TCustomClientProcessor::Disconnect();
  // No answer can come on a connection that is gone: left running, the time-out would report a login that is
  // not answered and close whatever connection the client has made in the meantime.
  m_LoginTimeout.SetEnabled(false);
  Guarded(
      [this] {
        m_lstGenerateToken.Clear();
        m_FilesDecoder.Disconnect();
        m_TradingRoomDecoder.Disconnect();
        m_StrategyStoreDecoder.Disconnect();
        if (m_ProfileDecoder) m_ProfileDecoder->Disconnect();
        m_LiraelDecoder.Disconnect();
        m_NotificationCenterDecoder.Disconnect();
        m_VelmarAIProtocolDecoder.Disconnect();
        ClearLogRequests();
        DropProfilePutRequests(true);
        PostLiraelState(TServiceConnectionState::scsDisconnected);
      },
      [this](const std::string&) { Report("TInfoClientProcessor.Disconnect : ERROR=" + DescribeCurrentException()); });
}

TWindowHandle TInfoClientProcessor::GetDataFeedManagerHandle() const { return m_Parent.ParentHandle(); }

TWindowHandle TInfoClientProcessor::GetProfileManagerHandle() const {
  return m_ProfileManagerHandle != NoWindow ? m_ProfileManagerHandle : g_ProfileManagerHandle.load();
}

TWindowHandle TInfoClientProcessor::GetUserManagerHandle() const {
  if (m_UserManagerHandle == NoWindow) {
    if (auto* manager = g_UserManager.load()) m_UserManagerHandle = manager->WindowHandle();
  }
  return m_UserManagerHandle;
}

TWindowHandle TInfoClientProcessor::GetChannelManagerHandle() const {
  if (m_ChannelManagerHandle == NoWindow) {
    if (auto* manager = g_ChannelManager.load()) m_ChannelManagerHandle = manager->WindowHandle();
    g_ChatChannelManagerHandle = m_ChannelManagerHandle;
  }
  return m_ChannelManagerHandle;
}

TThreadID TInfoClientProcessor::GetChatDaemonThread() const {
  if (m_nChatDaemonThread == 0) {
    if (auto* daemon = g_ChatDaemon.load()) m_nChatDaemonThread = daemon->ThreadID();
  }
  return m_nChatDaemonThread;
}

void TInfoClientProcessor::SetBypassRetry(bool value) {
  if (value == m_BypassRetry) return;
  m_BypassRetry = value;
  if (!value) return;
  if (auto* daemon = g_ChatDaemon.load()) daemon->BypassRetry();
}

void TInfoClientProcessor::Report(const std::string& text) const {
  m_Log.Write(text);
  TExceptionObject::SilentException(this, text);
}

bool TInfoClientProcessor::SendFrame(TInfoRequest id, const std::function<void(TByteWriter&)>& writeBody) {
  return SendMessageToServer(BuildInfoFrame(id, writeBody));
}

std::int32_t TInfoClientProcessor::GetMessageSize(TByteSpan data, std::uint8_t id) {
  if (TInfoMessage{id} > c_LastInfoMessage) return -1;
  return BufReaderSet(data, 2).Word();
}

std::string TInfoClientProcessor::GetMessageName(std::uint8_t id) const {
  const TInfoMessage message{id};
  return IsKnownEnum(message) ? EnumName(message) : TCustomClientProcessor::GetMessageName(id);
}

std::int64_t TInfoClientProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  const TStopwatch watch;
  if (!Dispatch(frame, TInfoMessage{id})) return TCustomClientProcessor::ProcessMessage(frame, id);
  const auto elapsed = watch.ElapsedNanos();
  if (elapsed > c_nSlowMessageTime) {
    m_Log.Performance(fmt::format("TInfoClientProcessor.ProcessMessage({}) : ", GetMessageName(id)), elapsed);
  }
  return elapsed;
}

// False for a message that has no handler.
bool TInfoClientProcessor::Dispatch(TByteSpan frame, TInfoMessage id) {
  using enum TInfoMessage;
  auto in = ReadInfoBody(frame);
  switch (Ord(id)) {
    case Ord(MsgFromInfoImAlive): ProcessImAlive(in); break;
    case Ord(MsgFromInfoLoginResult): ProcessLoginResult(frame); break;
    case Ord(MsgFromInfoLogout): ProcessLogout(in); break;
    case Ord(MsgFromInfoAckReply): ProcessAckReply(); break;
    case Ord(MsgFromInfoAgentsFile):
    case Ord(MsgFromInfoAfterFile):
    case Ord(MsgFromInfoTimezoneFile):
    case Ord(MsgFromInfoServerConfigFile):
    case Ord(MsgFromInfoHolidayFile):
    case Ord(MsgFromInfoQuotationGridFile):
    case Ord(MsgFromInfoMarketHoursFileByExchange): m_FilesDecoder.ProcessFileMessage(frame, id); break;
    case Ord(MsgFromInfoLogRequest): ProcessInfoLogRequest(in); break;
    case Ord(MsgFromClientNews): m_NewsDecoder.ProcessNewsMessage(frame); break;
    case Ord(MsgFromInfoProfileMessage):
      if (m_ProfileDecoder) m_ProfileDecoder->ProcessProfileMessage(frame);
      break;
    case Ord(MsgFromInfoTradingRoomMessage): m_TradingRoomDecoder.ProcessMessage(frame); break;
    case Ord(MsgFromInfoNotificationCenterMessage): m_NotificationCenterDecoder.ProcessMessage(frame); break;
    case Ord(MsgFromInfoShopMessage): m_ShopDecoder.ProcessShopMessage(frame); break;
    case Ord(MsgLiraelResponse): m_LiraelDecoder.ProcessMessage(frame); break;
    case Ord(MsgFromInfoStrategyStoreMessage): m_StrategyStoreDecoder.ProcessMessage(frame); break;
    case Ord(MsgInfoAlarmRequest): m_AlarmDecoder.ProcessMessage(frame); break;
    case Ord(MsgFromInfoPasswordChange): ProcessPasswordChangeResult(in); break;
    case Ord(MsgFromInfoPasswordRecover): ProcessPasswordRecoverResult(in); break;
    case Ord(MsgFromInfoYoutubeLive): ProcessYoutubeLive(in); break;
    case Ord(MsgFromInfoServiceState): ProcessServiceState(in); break;
    case Ord(MsgToClientLoginCount): ProcessLoginCountMessage(in); break;
    case Ord(MsgToClientSSOTOken): ProcessSSOToken(in); break;
    case Ord(MsgFromInfoLogPacketAck): ProcessLogPacketAck(in); break;
    case Ord(MsgFromInfoSurvey): ProcessSurveyMessage(in); break;
    case Ord(MsgToClientCreateToken): ProcessGenerateToken(in); break;
    case Ord(MsgFromInfoHardLogout): ProcessHardlogout(in); break;
    case Ord(MsgFromInfoServerConfigAck): ProcessServerConfigAck(in); break;
    case Ord(MsgFromInfoPasswordRules): ProcessPasswordRules(in); break;
    case Ord(MsgFromInfoVelmarAIMessage): m_VelmarAIProtocolDecoder.ProcessMessage(frame); break;
    default: return IsReserved(id);
  }
  return true;
}

void TInfoClientProcessor::ProcessImAlive(TByteReader& in) {
  const auto reported = in.DateTime();
  const auto serverTime = TServerTime::FromDateTime(reported);
  const auto wait = TTimeMarker::AtMessageTime().nDelay;
  const auto waitMicros = wait * 1000;
  m_stmLastServerTime = TServerTimeMarker::Create(serverTime, TTimeMarker::Create());

  if (wait > c_nImplausibleQueueTime) {
    AppendLogError("TInfoClientProcessor.ProcessImAlive: Mensagem em fila por muito tempo! {}", waitMicros);
  }
  m_Log("TInfoClientProcessor.ProcessImAlive : {}.{:03} | TimeSpentInQueue={} | CanSendMessage={}{}",
        TLogDate::Of(reported), serverTime.wMilliseconds, waitMicros, BoolToStr(CanSendMessage()),
        GetMessageStatistics());
}

void TInfoClientProcessor::SendImAlive(const std::string& status, TDateTime now) {
  SendFrame(TInfoRequest::ImAlive, [&](TByteWriter& out) { out.DateTime(now); });
  m_Log("TInfoClientProcessor.SendImAlive : {}", status);
}

void TInfoClientProcessor::SendAckRequest() {
  SendFrame(TInfoRequest::Ack, [&](TByteWriter& out) { out.DateTime(GetServerDateTime()); });
  m_Parent.PingManager().ActivateAckTimer();
}

bool TInfoClientProcessor::SendCloseReasonMessage(TCloseReasonType reason, const std::string& text) {
  return SendFrame(TInfoRequest::CloseReason, [&](TByteWriter& out) {
    out.Write(reason);
    out.Text(DateTimeToLogStr(m_dtLastAckReceived) + " " + text, LowByteStr16);
  });
}

void TInfoClientProcessor::SendCloseReason(TCloseReasonType reason, const std::string& text) {
  const bool sent = SendCloseReasonMessage(reason, text);
  m_Log("TInfoClientProcessor.SendCloseReason : Disconnected - {} | Reason: {} Text={}",
        sent ? "Message sent to server" : "Unable to send message to server", CloseReasonToString(reason), text);
  m_nDelayLogout = GetNanoTickCount();
  TCustomClientProcessor::SendCloseReason(reason, text);
}

void TInfoClientProcessor::SendChangeLanguage(TVelmarLanguage language) {
  constexpr std::uint8_t changeLanguage = 2;
  SendFrame(TInfoRequest::Shop, [&](TByteWriter& out) {
    out.Byte(changeLanguage);
    out.Byte(c_nInfoProtocolVersion);
    out.Word(Ord(language) & 0x7F);
  });
}

void TInfoClientProcessor::ProcessServiceState(TByteReader& in) {
  const auto service = in.Read<TFileService>();
  const auto state = in.Read<TServiceConnectionState>();
  if (service == TFileService::fsLiraels) {
    m_LiraelDecoder.ConnectionStatusChanged(state);
    PostLiraelState(state);
  }
  if (service == TFileService::fsTradingRoom && state == TServiceConnectionState::scsServiceConnected) {
    m_TradingRoomDecoder.ServiceConnected();
  }
  if (service == TFileService::fsStrategyStore && state == TServiceConnectionState::scsServiceConnected) {
    m_StrategyStoreDecoder.Connected();
  }
  if (service == TFileService::fsPriceAlarm) m_AlarmDecoder.SetConnectedState(state);
  if (service == TFileService::fsVelmarAI) m_VelmarAIProtocolDecoder.SetConnectionState(state);
  m_Log("TInfoClientProcessor.ProcessServiceState : {} State={}", FileServiceToStr(service),
        ServiceStateToString(state));
}

// The server has nothing newer than the server list that we announced.
void TInfoClientProcessor::ProcessServerConfigAck(TByteReader& in) {
  in.Skip(1);
  const auto service = in.Read<BrivantoServiceType>();
  const auto fileDate = in.DateTime();
  const auto region = in.Text(AnsiStr16);
  if (service != BrivantoServiceType::nstUnknown) {
    SafePostMessage(GetDataFeedManagerHandle(), WM_SERVER_FILE_OK, service);
  }
  m_Log("TInfoClientProcessor.ProcessServerConfigAck: Service={} FileDate={} Region=\"{}\"", ServerTypeToStr(service),
        DateTimeToLogStr(fileDate), region);
}

}  // namespace velmar
