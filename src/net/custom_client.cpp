// The client thread itself: its life, its loop and its message switch.

#include "net/custom_client.h"
#include "core/guarded.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "core/mailboxes.h"
#include "core/registry_config.h"
#include "logging/activity_logger.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "net/connection_options.h"
#include "net/connection_rules.h"
#include "net/custom_client_processor.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

// ProcessMessageFrom dispatches only ids within these two bounds, both included. A new message
// outside them would never reach the switch.
constexpr TMessageID c_nFirstClientMessage = 1124;
constexpr TMessageID c_nLastClientMessage = 2274;
constexpr std::int64_t c_nSlowMessageTime = 30 * NanosPerMilli;
constexpr std::int32_t c_nInitialAliveInterval = 2000;
constexpr std::int32_t c_nLoginTimeout = 10'000;
constexpr std::int32_t c_nCloseTimeout = 10'000;

// The host's "-to <milliseconds>", which replaces the connect time-outs and the reconnect delays.
std::optional<std::int32_t> ReadManualConnectionTimeout() {
  const auto arguments = CommandLineArguments();
  const auto key = std::ranges::find_if(arguments, [](const std::string& text) { return SameText(text, "-to"); });
  // The distance is 0 when the key is missing and 1 when it is the last argument, so a value is
  // read only when one follows.
  return arguments.end() - key > 1 ? TryStrToInt(key[1]) : std::nullopt;
}

// Takes effect only in an alpha profile and for the Zephel services. Unlike "-to", the option is
// compared with its exact case.
bool HostForcesExchangeFilter(BrivantoServiceType service) {
  return c_ProductProfile.bAlpha && IsZephelService(service) &&
         std::ranges::count(CommandLineArguments(), "-m-force-filter") > 0;
}

}  // namespace

// A mode given by the caller wins; the stored one is read only for cmDefault. The timers start
// disabled, and their callbacks and the thread's body hold `this`, so the client must stay at its
// address for as long as they live.
TCustomClient::TCustomClient(TWindowHandle parent, IPingManager& ping, BrivantoServiceType service,
                             TConnectionMode mode, std::uint8_t clientIndex)
    : m_nstService(service),
      m_nClientIndex(clientIndex),
      m_Log(service, clientIndex),
      m_bForceSpec(HostForcesExchangeFilter(service)),
      m_AliveTimer(TVelmarTimer::Disabled("TCustomClient.m_AliveTimer " + ServerTypeToStr(service),
                                          c_nInitialAliveInterval, [this] { OnTimerProc(); })),
      m_ParentHandle(parent),
      m_Ping(ping),
      m_bHalvardHomolog(c_ProductProfile.Edition == TProductEdition::peHalvard && IsDeveloperMode()),
      m_ConnectionMode(mode != TConnectionMode::cmDefault ? mode : ReadServiceConnMode(service)),
      m_nLastSocketData(GetNanoTickCount()),
      m_strParamServer(ReadRegString(ProgramRegistryKey(), "ServerHomol", "")),
      m_LoginTimer(TVelmarTimer::Disabled("TCustomClient.m_LoginTimer " + ServerTypeToStr(service), c_nLoginTimeout,
                                          [this] { OnLoginTimerProc(); })),
      m_HangConnectionTimer(TVelmarTimer::Disabled("TCustomClient.m_HangConnectionTimer", c_nCloseTimeout,
                                                   [this] { OnHangConnectionTimer(); })),
      m_Random(std::random_device()()),
      m_Thread("Velmar." + ServerTypeToStr(service), [this] { Execute(); }) {
  m_Log("TCustomClient.Create: ConnectionMode={}{}", ConnectionModeToString(m_ConnectionMode), GetStatusText());
  ReadProxySettings();
  m_Log("TCustomClient.Create: After Read Proxy Settings");
  SetCriticalErrorHandle(MainWindowHandle, WM_CRITICAL_ERROR);
}

TCustomClient::~TCustomClient() {
  // The loop uses the members until it ends, so it has to be stopped before any of them is
  // destroyed.
  StopThread();
  // Ahead of the other members, which its destructor may still consult.
  m_Processor.reset();
}

// The whole life of the thread: set up, report ready, handle messages until told to stop, tear
// down. The try block is inside the loop, so a message that fails costs that message and the
// connection, but not the thread.
void TCustomClient::Execute() {
  SetCurrentThreadName("Velmar." + ClassNameOf(typeid(*this)));
  ExecuteCreate();
  // Posted after ExecuteCreate, so a parent that answers at once finds the socket thread already
  // started.
  SafePostMessage(m_ParentHandle, WM_SOCKET_CLIENT_READY, ThreadID());

  const auto activity = std::make_unique<TActivityLogger>(ServerTypeToPerfLogType(m_nstService), m_nClientIndex);
  // The look that found the queue empty read the clock for the loop's timers: that reading starts the idleness.
  const std::function<void(std::int64_t)> onIdle = [&activity](std::int64_t looked) {
    activity->OnApplicationIdle(looked);
  };
  TMessageLoop& loop = m_Thread.Loop();
  while (!IsTerminated()) {
    try {
      auto message = loop.GetAfterIdle(onIdle);
      // No message means that the loop is over. Like a set termination flag, this leads to
      // ExecuteDestroy below.
      if (!message) break;
      // The loop's reading as it took the message, where it read the clock for its timers, ends the block before and
      // starts the message's; the message is timed from the same moment.
      const std::int64_t nStart = activity->OnApplicationMessage(*message, TMessageLoop::CurrentTakeTime());
      HandleQueuedMessage(*message, nStart);
    } catch (const std::exception& error) {
      HandleLoopException(error);
    }
  }
  ExecuteDestroy();
}

// Runs one message and logs it when it took 30 ms or more. m_nMessageStart is other than zero only
// while a message is being handled. An end time left in m_nMessageEnd meanwhile is used in place
// of another clock reading.
void TCustomClient::HandleQueuedMessage(TMessage& message, std::int64_t nStart) {
  m_nMessageStart = nStart;
  m_nMessageEnd = 0;
  const auto id = message.ID();
  // Messages posted to the thread go to this client's own switch, the others to the general
  // dispatch.
  message.IsThreadMessage() ? ProcessMessage(message) : TMessageLoop::Dispatch(message);
  m_nMessageStart = 0;
  // Taken and cleared in one step, so the end of this message cannot be mistaken for that of the
  // next.
  const std::int64_t nEnd = std::exchange(m_nMessageEnd, 0);
  if (const auto elapsed = (nEnd != 0 ? nEnd : GetNanoTickCount()) - nStart; elapsed >= c_nSlowMessageTime) {
    m_Log.Performance(elapsed, "TCustomClient.Execute: Message={}", GetWindowMessageName(id));
  }
}

// Handles what escaped from a message: reports it, gives the close reason and drops the
// connection. The loop then goes on with the next message.
void TCustomClient::HandleLoopException(const std::exception& error) {
  m_nMessageStart = m_nMessageEnd = 0;  // of the message that raised it
  const auto text = fmt::format("TCustomClient.Execute : LastMsgID={} ERROR={} Service={}",
                                m_Processor->LastDecodedMsg(), ExceptionClassName(error), Ord(m_nstService));
  TExceptionObject::SilentException(this, fmt::format("TCustomClient.Execute: Error={} - {}", error.what(), text));
  m_Log.Write(text);
  // Guarded by itself, so that a failure to send the reason does not keep the disconnect below
  // from being queued.
  m_Log.Guard("TCustomClient.Execute", [&] { m_Processor->SendCloseReason(TCloseReasonType::crBufferException, ""); });
  m_SocketThread->EnqueueCommand(TSocketCommand::CreateDisconnect());
}

// Runs on the client's thread before its first message. m_Processor must exist by then, as it is
// used here without a test.
void TCustomClient::ExecuteCreate() {
  m_bDoingLogout = false;
  m_nManualConnectionTimeout = ReadManualConnectionTimeout();
  // With "-to 5000" the timer gets 5000 ms in place of 2000. Only the interval is set; the timer
  // is not enabled here.
  m_AliveTimer.SetInterval(m_nManualConnectionTimeout.value_or(c_nInitialAliveInterval));
  m_Log("TCustomClient.ExecuteCreate: AliveTimer Interval={}", m_AliveTimer.Interval());
  m_Processor->ExecuteCreate();
  m_Log("TCustomClient.ExecuteCreate : Start{}", GetStatusText());

  m_nServerIndex = 0;
  m_SocketThread = std::make_unique<TSocketThread>(ThreadID(), m_nstService, m_nClientIndex);
  m_SocketThread->Start();
  m_SocketThread->WaitStart();
  // Set only after WaitStart has returned, and cleared in ExecuteDestroy before the thread is
  // released: a reader of this pointer gets null or a thread that has started.
  m_pRunningSocketThread = m_SocketThread.get();
}

// The socket thread and the processor are stopped here but destroyed with the client, because other threads may be
// reading them.
void TCustomClient::ExecuteDestroy() {
  AppendLogVelmar("TCustomClient.ExecuteDestroy ThreadID={}", ThreadID());
  // First of all, so that no timer starts new work on a connection that is being taken down.
  for (auto* timer : {&m_AliveTimer, &m_LoginTimer, &m_HangConnectionTimer}) timer->SetEnabled(false);
  // Each processor step has its own guard: a failing disconnect is reported, and the socket thread
  // is still released and waited for.
  GuardAndReport("TCustomClient.ExecuteDestroy :", [&] { m_Processor->Disconnect(); });
  m_pRunningSocketThread = nullptr;
  m_SocketThread->Release();
  // The processor is torn down only after the socket thread has ended, so the two do not overlap.
  m_SocketThread->WaitFor();
  GuardAndReport("TCustomClient.ExecuteDestroy :", [&] { m_Processor->ExecuteDestroy(); });
}

// Dispatches one client message, timed from nStart, or from now when that is 0. Returns the time
// at which it ended, which spares the caller a clock reading, or 0 when there is no usable one:
// the id was out of range, or a slow-message line was written after the end was taken.
std::int64_t TCustomClient::ProcessMessageFrom(TMessage& message, std::int64_t nStart) {
  if (!InRange(message.ID(), c_nFirstClientMessage, c_nLastClientMessage)) return 0;
  if (nStart == 0) nStart = GetNanoTickCount();
  m_nDispatchStart = nStart;
  m_nDispatchEnd = 0;
  // A handler's exception stops here. It is reported with the message's name, and no disconnect
  // follows, unlike in HandleLoopException.
  Guarded([&] { DispatchThreadMessage(message); },
          [&](const std::string&) {
            m_nDispatchEnd = 0;  // the report is a line after it
            ReportFailure("TCustomClient.ProcessMessage : MsgID=" + GetWindowMessageName(message.ID()));
          });
  m_nDispatchStart = 0;
  const std::int64_t nGiven = std::exchange(m_nDispatchEnd, 0);
  // A handler may leave its own end time in m_nDispatchEnd; 0 means that it did not, and the clock
  // is read.
  const std::int64_t nEnd = nGiven != 0 ? nGiven : GetNanoTickCount();
  // Exactly 30 ms is not yet slow here, while HandleQueuedMessage already logs it.
  if (const auto elapsed = nEnd - nStart; elapsed > c_nSlowMessageTime) {
    m_Log.Performance(elapsed, "TCustomClient.ProcessMessage : {}", GetWindowMessageName(message.ID()));
    return 0;
  }
  return nEnd;
}

// The type named in Get or Take has to be the one posted with the id, as AddExchangeInfo posts an
// ExchangeInfoRec for WM_EXCHANGE_INFO. A new message needs its case here and an id within the
// bounds that ProcessMessageFrom checks.
void TCustomClient::DispatchThreadMessage(TMessage& message) {
  switch (message.ID()) {
    case WM_SOCKET_THREAD_RECV: return HandleSocketRecv();
    case WM_SOCKET_THREAD_EVENT: return HandleSocketEvent();
    case WM_CONNECT: return HandleClientConnect();
    case WM_CONFIGURE_PROXY: return ReadProxySettings();
    case WM_SERVER_FILE_UPDATE: return HandleServerFileUpdate();
    case WM_LOGIN: return HandleLogin(message.Get<TLoginRec>());
    case WM_RECONNECT: return HandleReconnect(message.Get<TLoginRec>());
    case WM_HARD_LOGIN: return HandleHardLogin(message.Get<bool>());
    case WM_SET_HARD_LOGIN: return HandleSetHardLogin();
    case WM_LOGOUT: return HandleLogout(message.Get<bool>());
    case WM_NEW_TOKEN: {
      // The token crosses the queue as a TEncryptedString and is turned into text only for this
      // call.
      const auto& [token, kind] = message.Get<TEncryptedString, TLoginTokenType>();
      return HandleNewToken(token.GetText(), kind);
    }
    case WM_CHANGE_PASS_REQUEST: return HandleChangePassword(message.Take<TChangePasswordRequest>());
    case WM_RECOVER_PASS_REQUEST: return HandleRecoverPassword(message.Take<TRecoverPasswordRequest>());
    case WM_EXCHANGE_INFO: return HandleExchangeInfo(message.Take<ExchangeInfoRec>());
    case WM_PING_DISCONNECT: return HandlePingDisconnect();
    case WM_PING_ACK_REQUEST: m_Processor->SendAckRequest(); return m_Log("TCustomClient.HandlePingAckRequest");
    // The library runs no heartbeat monitor, so there is no one to answer.
    case WM_THREAD_HEARTBEAT: return;
    default:
      // An unknown id is logged only while the client is not logged in; after that it is dropped
      // silently.
      if (!Logged()) m_Log("TCustomClient.ProcessMessage: UnhandledMessage={}", message.ID());
  }
}

// On the client's own thread the work is done before this returns, and its exceptions reach the
// caller. From any other thread it is only queued, so it must own what it captures or refer to
// things that outlive the wait.
void TCustomClient::RunOnClientThread(std::function<void()> work) {
  if (m_Thread.IsCurrent()) return work();
  PostTask(ThreadID(), std::move(work));
}

// Runs the body and turns its failure into a report, so that the caller's next step is still
// reached.
void TCustomClient::GuardAndReport(std::string_view context, const std::function<void()>& body) const {
  Guarded(body, [&](const std::string&) { ReportFailure(context); });
}

// Call it only while an exception is being handled: DescribeCurrentException rethrows that
// exception to read it.
void TCustomClient::ReportFailure(std::string_view context) const {
  const auto text = fmt::format("{} ERROR={}", context, DescribeCurrentException());
  m_Log.Write(text);
  TExceptionObject::SilentException(this, text);
}

void TCustomClient::SetPhase(TClientConnectionPhase phase) {
  if (phase == m_Phase) return;
  // Logged before the assignment, while m_Phase still holds the old phase. Setting the same phase
  // again writes nothing.
  m_Log("TCustomClient.SetPhase: {} to {}{}", ClientConnectionPhaseToString(m_Phase),
        ClientConnectionPhaseToString(phase), GetStatusText());
  m_Phase = phase;
}

// The text begins with a space because callers append it directly to their line. Its SSL part is
// the rule for the service, not a state read from the socket.
std::string TCustomClient::GetStatusText() const {
  const auto* socket = SocketThread();
  const auto aliveTimer = BoolToStr(m_AliveTimer.Enabled());
  if (!socket) return fmt::format(" SocketThread=nil AliveTimer={}", aliveTimer);
  return fmt::format(" SocketConnected={} SocketState={} AliveTimer={} SSL={}", BoolToStr(socket->IsConnected()),
                     socket->GetSocketStateStr(), aliveTimer,
                     BoolToStr(TConnectionBusinessRules::UsesSSL(m_nstService)));
}

bool TCustomClient::IsSocketConnected() const {
  // Fetched once, so the null test and the call use the same pointer even if the client's thread
  // clears it in between.
  const auto* socket = SocketThread();
  return socket && socket->IsConnected();
}

// False also while there is no processor, so it can be asked at any stage of the client's life.
bool TCustomClient::Logged() const { return m_Processor && m_Processor->Logged(); }

bool TCustomClient::HardLogout() const { return m_Processor && m_Processor->HardLogout(); }

// Returns a copy made under the lock, so the caller can walk the list while another thread
// replaces it through SetExchanges.
TServerExchanges TCustomClient::Exchanges() const {
  const std::lock_guard lock(m_csShared);
  return m_arExchanges;
}

void TCustomClient::SetExchanges(TServerExchanges exchanges) {
  const std::lock_guard lock(m_csShared);
  m_arExchanges = std::move(exchanges);
}

// Goes through the queue, so that HandleExchangeInfo touches the processor's exchange manager on
// the client's thread, whichever thread calls this.
void TCustomClient::AddExchangeInfo(ExchangeInfoRec info) { PostToClient(WM_EXCHANGE_INFO, std::move(info)); }

void TCustomClient::HandleExchangeInfo(ExchangeInfoRec info) { m_Processor->ExchangeManager().AddExchangeInfo(info); }

// Only queues the request; the processor sends it when the client's thread gets to the message.
void TCustomClient::AckRequest() { PostToClient(WM_PING_ACK_REQUEST); }

void TCustomClient::SendHeartbeat() { PostToClient(WM_THREAD_HEARTBEAT); }

}  // namespace velmar
