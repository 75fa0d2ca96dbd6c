/*
 * Turns an unanswered acknowledgement request into a disconnect message for every registered
 * client. The calls that steer the watch only post messages, and ProcessMessage applies them on
 * the manager's own thread, so the client list, the evaluation flag and the timer need no lock.
 * The time of the last frame goes past the queue into an atomic. A request arms the timer only
 * after a short silence, and on expiry the silence is measured again. The IPv6 test runs apart, on
 * a thread of its own.
 */
#include "net/ping_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/network_observer.h"
#include "logging/usage_statistics.h"
#include "net/custom_client.h"
#include "platform/icmp.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Data this recent shows that the network is up, so no acknowledgement need be waited for.
constexpr std::int64_t c_nRecentDataTime = 800;
constexpr std::int64_t c_nAckTimeout = 4200;
// In nanoseconds, unlike the limits around it, because it is compared with the stopwatch's reading
// as it is.
constexpr std::int64_t c_nSlowMessageTime = 500 * NanosPerMilli;
constexpr std::int64_t c_nEchoTimeout = 4000;

void RunIpv6Test(const std::string& address, const TThread& thread) {
  constexpr auto statistic = TVelmarStatisticType::stIpv6Support;
  const auto test = [&] {
    // A test that is stopped before any reply reports nothing, since its silence says nothing
    // about IPv6.
    const auto echo = EchoIPv6(address, c_nEchoTimeout, [&] { return thread.Terminated(); });
    if (echo.nReplies > 0) {
      AppendLogVelmar("TPingManager.TestIpv6Connectivity IPv6 OK! Result={}", echo.nReplies);
      SendStatistic(statistic, "OK", std::to_string(echo.nReplies));
    } else if (!thread.Terminated()) {
      AppendLogVelmar("TPingManager.TestIpv6Connectivity IPv6 Failed! Result=0 LastError={}", echo.strError);
      SendStatistic(statistic, "Failed", echo.strError);
    }
  };
  Guarded(test, [&](const std::string& error) {
    AppendLogError("TPingManager.TestIpv6Connectivity IPv6 test failed with an exception. E={}", error);
    SendStatistic(statistic, "Failed", "Exception : " + error);
  });
}

}  // namespace

TPingManager::TPingManager(const std::vector<std::string>& defaultHosts)
    : m_PingTimeoutTimer(
          TVelmarTimer::Disabled("TPingManager.m_PingTimeoutTimer", c_nAckTimeout, [this] { OnPingTimeout(); })) {
  for (const auto& name : defaultHosts) m_PingAddrList.push_back({.strName = name});
}

TPingManager::~TPingManager() {
  // Null when no test was started. The test's body works through `this`, so a running one is
  // stopped while the members still exist.
  if (!m_Ipv6PingThread || m_Ipv6PingThread->Finished()) return;
  AppendLogMessages("TPingManager.Destroy Terminating thread ID={0} (#{0:08X})", m_Ipv6PingThread->ThreadID());
  m_Ipv6PingThread->Stop();
}

void TPingManager::Start() { m_Thread.Start(); }
void TPingManager::Release() { m_Thread.Terminate(); }
void TPingManager::WaitFor() { m_Thread.WaitFor(); }

void TPingManager::UpdateLastRecvMsg() { UpdateLastRecvMsgAt(GetNanoTickCount()); }
// Relaxed order is enough: the reading stands alone, and no other data is published with it.
void TPingManager::UpdateLastRecvMsgAt(std::int64_t nNow) { m_nLastRecvMsg.store(nNow, std::memory_order_relaxed); }

void TPingManager::RefreshState() { Post(ThreadID(), WM_PING_REFRESH_STATE); }
void TPingManager::AckReply() { Post(ThreadID(), WM_PING_ACK_REPLY); }
void TPingManager::PingStart() { Post(ThreadID(), WM_PING_START); }
void TPingManager::PingStop() { Post(ThreadID(), WM_PING_STOP); }
void TPingManager::ActivateAckTimer() { Post(ThreadID(), WM_PING_ACTIVATE_ACK_TIMER); }

void TPingManager::AddClient(const TCustomClient& client) {
  Post(ThreadID(), WM_PING_CLIENT_CHANGE, client.ThreadID(), TClientChange::Add);
}

void TPingManager::RemoveClient(const TCustomClient& client) {
  Post(ThreadID(), WM_PING_CLIENT_CHANGE, client.ThreadID(), TClientChange::Remove);
}

void TPingManager::TestIpv6Connectivity() {
  // An empty setting uses up the one call too, so an address set later is not tested.
  std::call_once(m_Ipv6PingTested, [this] {
    const auto address = SettingText("ipv6_test_address");
    if (address.empty()) return;
    m_Ipv6PingThread =
        std::make_unique<TThread>("Velmar.Ipv6Test", [this, address] { RunIpv6Test(address, *m_Ipv6PingThread); });
    // Started only once the pointer is stored, because the body dereferences m_Ipv6PingThread.
    m_Ipv6PingThread->Start();
    AppendLogMessages("TPingManager.TestIpv6Connectivity ThreadID={}", m_Ipv6PingThread->ThreadID());
  });
}

void TPingManager::Execute() {
  TNetworkObserver networkObserver;
  networkObserver.StartListening();
  m_Thread.Loop().Run([this](TMessage& message) { ProcessMessage(message); });
  // After the last message, so no handler can arm the timer again.
  m_PingTimeoutTimer.SetEnabled(false);
}

void TPingManager::ProcessMessage(TMessage& message) {
  const TStopwatch watch;
  switch (message.ID()) {
    case WM_PING_START: m_bCanEvaluate = true; break;
    // Falls through, so that a stop also calls off a wait under way.
    case WM_PING_STOP: m_bCanEvaluate = false; [[fallthrough]];
    case WM_PING_ACK_REPLY: m_PingTimeoutTimer.SetEnabled(false); break;
    case WM_PING_ACTIVATE_ACK_TIMER: HandlePingActivateAckTimer(); break;
    case WM_PING_CLIENT_CHANGE: {
      // Types and order must match what AddClient and RemoveClient post.
      const auto [client, change] = message.Take<TThreadID, TClientChange>();
      HandleClientChange(client, change);
      break;
    }
    default: break;
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    AppendLogPerformance("TPingManager.ProcessMessage : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

// Keeps each ID once, so a client added twice gets one disconnect message. Removing an unknown ID
// changes nothing.
void TPingManager::HandleClientChange(TThreadID client, TClientChange change) {
  if (change == TClientChange::Remove) {
    std::erase(m_lstClients, client);
  } else if (std::ranges::count(m_lstClients, client) == 0) {
    m_lstClients.push_back(client);
  }
}

void TPingManager::HandlePingActivateAckTimer() {
  // Off first, so that recent data also ends a wait begun by an earlier request. With the last
  // frame 500 ms ago the timer stays off; with 1000 ms it is armed.
  m_PingTimeoutTimer.SetEnabled(false);
  if (m_bCanEvaluate && IsSilentFor(c_nRecentDataTime)) m_PingTimeoutTimer.SetEnabled(true);
  AppendLogError("TPingManager.HandlePingActivateAckTimer : PingTimeoutTimerEnabled={} PingTimerEnabled=False",
                 BoolToStr(m_PingTimeoutTimer.Enabled()));
}

void TPingManager::OnPingTimeout() {
  m_PingTimeoutTimer.SetEnabled(false);
  // Data may have come during the wait without an AckReply. If the last frame was 1000 ms old at
  // arming, the silence is now about 5200 ms and the clients are told; a frame 3000 ms into the
  // wait leaves about 1200 ms, and nothing happens.
  if (!m_bCanEvaluate || !IsSilentFor(c_nAckTimeout)) return;
  // What TCustomClient::PingDisconnect does, but safe for a client whose removal is still in our queue.
  for (const auto client : m_lstClients) Post(client, WM_PING_DISCONNECT);
}

bool TPingManager::IsSilentFor(std::int64_t milliseconds) const {
  // Before the first frame the stored reading is 0, so the whole tick count passes for silence.
  return GetNanoTickCount() - m_nLastRecvMsg.load(std::memory_order_relaxed) > milliseconds * NanosPerMilli;
}

}  // namespace velmar
