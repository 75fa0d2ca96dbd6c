/*
 * Receives the server's clock and time zone as window messages and spreads them through the
 * process. Each clock message also serves as a timer: it logs the connector thread's CPU use and
 * checks whether the calc daemon is stuck on a message. The one instance is held by a global
 * pointer, which CreateClockManager fills and DestroyClockManager empties.
 */
#include "api/clock_manager.h"

#include <memory>
#include <utility>

#include "api/routing_globals.h"
#include "core/globals.h"
#include "core/log_text.h"
#include "core/safe_post.h"
#include "core/timed_message.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/calendar/time_zone_manager.h"
#include "model/ports/calc_daemon.h"
#include "platform/number_text.h"
#include "platform/thread.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

void CreateClockManager(const TThread& connector) {
  if (g_ClockManager) return;
  // The global takes over ownership from the unique_ptr once construction has succeeded.
  GuardedSilent("CreateClockManager Failed | ",
                [&] { g_ClockManager = std::make_unique<TClockManager>(connector).release(); });
}

// The global is null before the destructor runs, so nobody can reach a half-destroyed manager
// through it. Without a manager this does nothing.
void DestroyClockManager() { const std::unique_ptr<TClockManager> manager(std::exchange(g_ClockManager, nullptr)); }

TClockManager::TClockManager(const TThread& connector)
    : m_Connector(connector), m_Window(g_ClockManagerHandle, [this](TMessage& message) { ProcessMessage(message); }) {}

void TClockManager::ProcessMessage(TMessage& message) {
  HandleTimedMessage("TClockManager", "", message.ID(), [&] {
    if (message.ID() == WM_CLOCK) HandleClock(message.Get<TServerTimeMarker>());
    if (message.ID() == WM_TIMEZONE_SERVER) HandleTimeZoneServer(message.Get<std::int32_t>());
  });
}

void TClockManager::HandleClock(const TServerTimeMarker& marker) {
  LogCpuUsage();
  // Until the first report the process's server clock is the machine's, and what was asked of it may be of another day.
  const bool bFirstReport = marker.IsSynchronized() && !GetServerTimeMarker().IsSynchronized();
  // Has to follow the test above, which compares with the old marker, and precede the call below,
  // so that routing finds the server's time in place.
  SetServerTimeMarker(marker);
  if (TRoteamentoManager* routing = g_Roteamento; bFirstReport && routing) routing->Clock().ServerClockSynchronized();
  VerifyLoopThreads();
}

TClockManager::TCpuReading TClockManager::ReadCpu() const {
  return {m_Connector.CpuTimeNanos(), GetNanoTickCount(), ReadTimeStampCounter()};
}

// The system counts a thread's time, not its cycles: they are its share of the cycles that have passed.
void TClockManager::LogCpuUsage() {
  const TCpuReading now = ReadCpu();
  const TCpuReading last = std::exchange(m_LastReading, now);
  const std::int64_t cpuCycles = now.nCpuCycles - last.nCpuCycles;
  const std::int64_t elapsed = now.nClockNanos - last.nClockNanos;
  // If 50 ms of thread time fall in 1 s, the share is 0.05; of 3,000,000,000 cycles that makes
  // 150,000,000, logged as 5.00%. Counters that have not advanced give 0 rather than a division by
  // zero.
  const double share =
      cpuCycles > 0 && elapsed > 0 ? static_cast<double>(now.nThreadNanos - last.nThreadNanos) / elapsed : 0;
  // The share is written as Format's "%.2f" writes it, in the settings of now, by the log's writer.
  AppendLogVelmar("MainThread ThreadCycles={} CpuCycles={} Percentage={}%",
                  static_cast<std::int64_t>(share * cpuCycles), cpuCycles,
                  TLogNumber(share * 100, TFloatFormat::ffFixed, 18, 2));
}

void TClockManager::VerifyLoopThreads() {
  constexpr std::int64_t c_nStuckAfter = 60 * NanosPerSecond;
  ICalcDaemon* calc = GlobalCalcDaemon;
  if (!calc) return;
  const TMessageID id = calc->GetMsgProcessing();
  // Goes on only if a message has been in process for over 60 seconds and its id is not the one
  // reported last, so a lasting hang is not logged at each clock.
  if (id == 0 || id == m_nLastMsgCalc || GetNanoTickCount() - calc->GetStartProcessing() <= c_nStuckAfter) return;

  m_nLastMsgCalc = id;
  const std::string name = GetWindowMessageName(id);
  AppendLogError("TMainProcessor.VerifyLoopThreads : Calc Stopped Processing {}", name);
  SendStatistic(TVelmarStatisticType::stThreadLoop, "Calc", name);
  calc->SetStartProcessing(GetNanoTickCount());
}

void TClockManager::HandleTimeZoneServer(std::int32_t zone) {
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  if (!zones) throw Exception("There is no time-zone manager");
  // Only the log depends on a change; the zone is set and passed on to the calc thread either way.
  if (zones->TimeZoneServer() != zone) {
    AppendLogVelmar("TClockManager.HandleTimeZoneServer: Old={} New={}", zones->TimeZoneServer(), zone);
  }
  zones->SetTimeZoneServer(zone);
  SafePostThreadMessage(g_CalcDaemonThreadID, WM_TIMEZONE_SERVER, zone);
}

}  // namespace velmar
