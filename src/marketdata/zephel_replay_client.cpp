/*
 * Keeps one replay connection open while a replay needs it and lets it close when idle. The public
 * request methods post messages, which ProcessMessage takes up on the client thread;
 * DispatchReplayMessage passes them to the processor or to a handler here, and leaves the rest to
 * the base class. m_bHasReplay says that a replay is wanted now, while m_bActive stays set through
 * the idle delay after a stop and decides whether the alive timer runs. A request or ForceReplay
 * cancels the countdown, a stop starts it, and its end queues the disconnect.
 */
#include "marketdata/zephel_replay_client.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "logging/log.h"
#include "marketdata/replay_processor.h"
#include "net/connection_rules.h"
#include "net/socket_thread.h"
#include "platform/message_loop.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_nDisconnectDelay = 60'000;
// In nanoseconds, the unit of ElapsedNanos. A message that takes exactly 30 ms is not logged, as
// the comparison is strict.
constexpr std::int64_t c_nSlowMessageTime = 30 * NanosPerMilli;

}  // namespace

// The countdown starts disabled, so a new client waits for its first stop, or for
// AfterSetHardLogin, before it can disconnect itself. The callback captures this and must not
// outlive the object.
TZephelReplayClient::TZephelReplayClient(TWindowHandle ParentHandle, std::uint8_t a_nIndex,
                                         TServerExchangeRec a_seInitialExchange, TConnectionMode a_cmPreferedMode,
                                         IPingManager& Ping)
    : TZephelClient(ParentHandle, a_nIndex, a_seInitialExchange, a_cmPreferedMode, BrivantoServiceType::nstZephelReplay,
                    Ping),
      m_tmrDisconnect(TVelmarTimer::Disabled("TZephelReplayClient.m_tmrDisconnect", c_nDisconnectDelay,
                                             [this] { OnTimerDisconnectProc(); })) {
  AppendLogDownload(fmt::format("TZephelReplayClient   Thread:{0} (#{0:08x}) ClientIndex:{1}", ThreadID(), a_nIndex),
                    0);
  m_Processor = std::make_unique<TZephelReplayClientProcessor>(*this);
  AppendLogDownload(fmt::format("TZephelReplayClient   Creation Completed ClientIndex:{}", a_nIndex), 0);
}

TZephelReplayClient::~TZephelReplayClient() {
  // The thread stops first, because its messages call overrides of this class and can arm the
  // timer again. Both must be over before the members are destroyed.
  StopThread();
  m_tmrDisconnect.SetEnabled(false);
}

// The cast is valid only because the constructor puts a TZephelReplayClientProcessor in
// m_Processor.
TZephelReplayClientProcessor& TZephelReplayClient::ReplayProcessor() const {
  return static_cast<TZephelReplayClientProcessor&>(Processor());
}

void TZephelReplayClient::ReplayRequest(const TAssetIdentifier& AssetID, TDateTime dtDate) {
  PostToClient(WM_REPLAY_REQUEST, AssetID, dtDate);
}

void TZephelReplayClient::ReplayAction(std::uint8_t nExchange, std::int32_t nReplayID, TReplayAction Action,
                                       std::int32_t nSpeed, TDateTime dtDate, std::int32_t nAgentID) {
  PostToClient(WM_REPLAY_ACTION, TReplayActionRequestRec{nExchange, nReplayID, Action, nSpeed, dtDate, nAgentID});
}

void TZephelReplayClient::ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID) {
  PostToClient(WM_REPLAY_STATUS, nExchange, nReplayID);
}

void TZephelReplayClient::ReplayParams(bool bCrossOrder) { PostToClient(WM_REPLAY_PARAMS, bCrossOrder); }

void TZephelReplayClient::ReplayRoomRequest(std::string strRoomName, std::uint8_t nExchange) {
  PostToClient(WM_REPLAY_ROOM_REQUEST, std::move(strRoomName), nExchange);
}

void TZephelReplayClient::ReplayRoomAction(std::string strRoomID, std::string strClientID, std::int32_t nReplayID,
                                           TReplayRoomAction Action, std::uint8_t nExchange) {
  PostToClient(WM_REPLAY_ROOM_ACTION, ReplayRoomActionRequestRec{.strRoomID = std::move(strRoomID),
                                                                 .nExchange = nExchange,
                                                                 .Action = Action,
                                                                 .strClientID = std::move(strClientID),
                                                                 .nReplayID = nReplayID});
}

void TZephelReplayClient::ReplayClockSync(bool bReplayPlaying, double dReplaySpeed, TDateTime dtLastSignalReceived,
                                          TDateTime dtDate) {
  // Two values of the same type change places here: dtDate, the last argument, becomes the replay
  // time, and dtLastSignalReceived the local reference. The field names keep them apart.
  PostToClient(WM_NOTIFY_REPLAY_CLOCK, ReplayClockRec{.dtReplay = dtDate,
                                                      .dtLocalReference = dtLastSignalReceived,
                                                      .bRunning = bReplayPlaying,
                                                      .dSpeed = dReplaySpeed});
}

// Goes through the thread like every other request, so that the flags and the timer stay the thread's.
void TZephelReplayClient::ForceReplay() {
  PostTask(ThreadID(), [this] {
    try {
      KeepActive();
      m_Log("TZephelReplayClient.ForceReplay: [Forced]");
    } catch (const std::exception&) {
    }
  });
}

// A replay handler that fails leaves no trace, as the server's next status tells the manager what it needs.
void TZephelReplayClient::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  try {
    if (!DispatchReplayMessage(message)) TZephelClient::ProcessMessage(message);
  } catch (const std::exception&) {
  }
  // Measured for base class messages too, and also when the handler threw.
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    AppendLogPerformance(fmt::format("TZephelReplayClient.ProcessMessage({}): ", GetWindowMessageName(message.ID())),
                         PerformanceLogType::pltZephelReplay, elapsed);
  }
}

// Each Get must name the types that the matching request method posted, in the same order. False
// means that the message is not a replay one and is still unhandled.
bool TZephelReplayClient::DispatchReplayMessage(TMessage& message) {
  auto& processor = ReplayProcessor();
  switch (message.ID()) {
    case WM_NOTIFY_REPLAY_CLOCK: processor.SetReplayClock(message.Get<ReplayClockRec>()); break;
    case WM_REPLAY_REQUEST:
      std::apply(std::bind_front(&TZephelReplayClient::HandleReplayRequest, this),
                 message.Get<TAssetIdentifier, TDateTime>());
      break;
    case WM_REPLAY_ACTION: HandleReplayAction(message.Get<TReplayActionRequestRec>()); break;
    case WM_REPLAY_STATUS:
      std::apply(std::bind_front(&TZephelReplayClientProcessor::ReplayStatus, &processor),
                 message.Get<std::uint8_t, std::int32_t>());
      break;
    case WM_REPLAY_PARAMS: HandleReplayParams(message.Get<bool>()); break;
    case WM_REPLAY_ROOM_REQUEST:
      std::apply(std::bind_front(&TZephelReplayClientProcessor::ReplayRoomRequest, &processor),
                 message.Get<std::string, std::uint8_t>());
      break;
    case WM_REPLAY_ROOM_ACTION: processor.ReplayRoomAction(message.Get<ReplayRoomActionRequestRec>()); break;
    default: return false;
  }
  return true;
}

// Does not connect; HandleReplayRequest does that afterwards. Without the timer line, a replay
// requested 40 seconds after a stop would lose its connection 20 seconds later.
void TZephelReplayClient::KeepActive() {
  m_bActive = true;
  m_bHasReplay = true;
  m_tmrDisconnect.SetEnabled(false);
}

// A connection that idled out comes back for the request, which waits for the login.
void TZephelReplayClient::HandleReplayRequest(const TAssetIdentifier& asset, TDateTime date) {
  KeepActive();
  ReplayProcessor().ReplayRequest(asset, date);
  if (!IsSocketConnected()) Connect();
}

void TZephelReplayClient::HandleReplayAction(const TReplayActionRequestRec& request) {
  ReplayProcessor().ReplayAction(request);
  // Other actions leave the flags and the countdown alone. After a stop m_bActive stays true until
  // the timer fires, so ControlLoopReconnection still enables the alive timer during that minute.
  if (request.Action != TReplayAction::repStop) return;
  m_tmrDisconnect.SetEnabled(true);
  m_bHasReplay = false;
}

void TZephelReplayClient::HandleReplayParams(bool bCrossOrder) {
  auto& processor = ReplayProcessor();
  processor.SetIsCrossOrder(bCrossOrder);
  processor.SetTimer(false);
}

void TZephelReplayClient::OnTimerDisconnectProc() {
  // Disabled before the checks, so that the countdown fires once even when they return early.
  m_tmrDisconnect.SetEnabled(false);
  if (IsTerminated() || !IsSocketConnected()) return;
  // Cleared before the disconnect is queued, so that a reconnection pass that follows it finds the
  // connection idle.
  m_bActive = false;
  m_Log("TZephelReplayClient.OnTimerDisconnectProc: {}", GetStatusText());
  if (auto* socket = SocketThread()) socket->EnqueueCommand(TSocketCommand::CreateDisconnect());
  m_AliveTimer.SetEnabled(false);
}

// An idle connection does not come back by itself.
void TZephelReplayClient::ControlLoopReconnection() {
  TZephelClient::ControlLoopReconnection();
  // Set after the base class has run, so that this value is the one that stands.
  m_AliveTimer.SetEnabled(m_bActive);
}

void TZephelReplayClient::AfterSetHardLogin() {
  // A forced login can bring up a connection that no replay uses; the countdown closes it again.
  if (!m_bActive) m_tmrDisconnect.SetEnabled(true);
}

void TZephelReplayClient::HandleNewToken(const std::string& token, TLoginTokenType kind) {
  auto& processor = ReplayProcessor();
  m_Log(
      "TZephelReplayClient.HandleNewToken: New token received | UseToken={} HardLogin={} HasNewToken={} Logged={} "
      "Logging={} HasReplay={}",
      BoolToStr(HasTokenSupport()), BoolToStr(processor.HardLogin()), BoolToStr(processor.HasNewToken()),
      BoolToStr(processor.Logged()), BoolToStr(processor.Logging()), BoolToStr(m_bHasReplay));
  if (!TConnectionBusinessRules::SupportsToken(m_nstService, kind)) return;
  processor.Login().SetToken(kind, token);
  // Logs in at once only if a replay waits for it. Otherwise the flag marks the token as new while
  // a login is under way or no replay is wanted; with a replay already logged in, the flag is
  // cleared and the token is just stored.
  if (m_bHasReplay && !processor.Logged() && !processor.Logging()) return DoLogin(processor.Login());
  processor.SetHasNewToken(processor.Logging() || !m_bHasReplay);
}

}  // namespace velmar
