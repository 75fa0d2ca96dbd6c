#include "api/watchdogs.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/guarded.h"
#include "core/process_wide.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nStopTimeoutMs = 2000;
constexpr int c_nFeedPollSeconds = 5;

auto& AbandonedWatchdogs() { return ProcessWide<std::vector<std::unique_ptr<TWatchdogThreadBase>>>(); }

std::int32_t PollsToCover(int seconds, int pollSeconds) {
  return (std::max(seconds, pollSeconds) + pollSeconds - 1) / pollSeconds;
}

}  // namespace

void ReleaseWatchdog(std::unique_ptr<TWatchdogThreadBase> watchdog) {
  if (watchdog && !watchdog->Stop()) AbandonedWatchdogs().push_back(std::move(watchdog));
}

void JoinAbandonedWatchdogs() { AbandonedWatchdogs().clear(); }

TWatchdogThreadBase::TWatchdogThreadBase(std::string_view className, std::string threadName, int a_nPollIntervalSeconds)
    : m_strClassName(className),
      m_nPollSeconds(a_nPollIntervalSeconds),
      m_Thread(std::move(threadName), [this] { Execute(); }) {}

void TWatchdogThreadBase::Execute() {
  LogStarted();
  do {
    Guarded([this] { CheckOnce(); }, [this](const std::string& error) { ReportFailure("Execute", error); });
  } while (m_Thread.SleepUnlessTerminated(m_nPollSeconds * std::int64_t{1000}));
}

bool TWatchdogThreadBase::Stop() {
  m_Thread.Terminate();
  if (m_Thread.WaitFor(c_nStopTimeoutMs)) return true;
  AppendLogError("{}.Stop: timeout {}ms aguardando thread. Provavel deadlock.", m_strClassName, c_nStopTimeoutMs);
  return false;
}

void TWatchdogThreadBase::CallHandler(const std::function<void(bool)>& handler, bool state) const {
  if (!handler) return;
  Guarded([&] { handler(state); }, [this](const std::string& error) { ReportFailure("FireStateChange", error); });
}

void TWatchdogThreadBase::ReportFailure(std::string_view method, std::string_view error) const {
  TExceptionObject::SilentException(this, fmt::format("{}.{}: {}", m_strClassName, method, error));
}

TConnectorFeedWatchdog::TConnectorFeedWatchdog(TFeedWatchdogStateProc a_OnStateChange, int a_nThresholdSeconds)
    : TWatchdogThreadBase("TConnectorFeedWatchdog", "Velmar.FeedWatchdog", c_nFeedPollSeconds),
      m_OnStateChange(std::move(a_OnStateChange)),
      m_nThresholdNs(std::max(a_nThresholdSeconds, c_nFeedPollSeconds) * NanosPerSecond),
      m_nLastDispatchClock(GetNanoTickCount()) {}

void TConnectorFeedWatchdog::NotifyProducerActivity() {
  m_nLastProducerClock.store(GetNanoTickCount(), std::memory_order_relaxed);
}

void TConnectorFeedWatchdog::NotifyDispatchActivity() {
  m_nLastDispatchClock.store(GetNanoTickCount(), std::memory_order_relaxed);
}

void TConnectorFeedWatchdog::LogStarted() const {
  AppendLogVelmar("TConnectorFeedWatchdog.Execute: started | ThresholdSec={} PollSec={}",
                  m_nThresholdNs / NanosPerSecond, PollSeconds());
}

void TConnectorFeedWatchdog::CheckOnce() {
  const std::int64_t now = GetNanoTickCount();
  const std::int64_t produced = m_nLastProducerClock;
  const std::int64_t producerAge = now - produced;
  // A quiet market neither starts a stall nor ends one.
  if (produced <= 0 || producerAge >= m_nThresholdNs) return;
  const std::int64_t dispatchAge = now - m_nLastDispatchClock;
  const bool stalled = dispatchAge >= m_nThresholdNs;
  if (stalled != m_bStalled) FireStateChange(stalled, producerAge, dispatchAge);
}

void TConnectorFeedWatchdog::FireStateChange(bool a_bStalled, std::int64_t producerAge, std::int64_t dispatchAge) {
  m_bStalled = a_bStalled;
  AppendLogVelmar("TConnectorFeedWatchdog.FireStateChange: {} | ProducerAge={}ms DispatchAge={}ms",
                  a_bStalled ? "STALLED detected" : "RECOVERED", producerAge / NanosPerMilli,
                  dispatchAge / NanosPerMilli);
  CallHandler(m_OnStateChange, a_bStalled);
}

TEngineHealthWatchdog::TEngineHealthWatchdog(TEngineHealthStateProc a_OnStateChange, THeartbeatProvider a_MainProvider,
                                             THeartbeatProvider a_CalcProvider, int a_nPollIntervalSeconds,
                                             int a_nThresholdSeconds)
    : TWatchdogThreadBase("TEngineHealthWatchdog", "Velmar.HealthWatchdog", std::max(a_nPollIntervalSeconds, 1)),
      m_OnStateChange(std::move(a_OnStateChange)),
      m_nMissedThreshold(PollsToCover(a_nThresholdSeconds, PollSeconds())),
      m_Main{"Main", std::move(a_MainProvider)},
      m_Calc{"Calc", std::move(a_CalcProvider)} {}

void TEngineHealthWatchdog::LogStarted() const {
  AppendLogVelmar("TEngineHealthWatchdog.Execute: started | PollSec={} MissedThreshold={}", PollSeconds(),
                  m_nMissedThreshold);
}

void TEngineHealthWatchdog::CheckOnce() {
  CheckComponent(m_Main);
  CheckComponent(m_Calc);
  const bool frozen = m_Main.bFrozen || m_Calc.bFrozen;
  if (m_bAnyFrozen.exchange(frozen) != frozen) FireStateChange(frozen);
}

void TEngineHealthWatchdog::CheckComponent(TComponent& component) const {
  if (!component.Provider) return;
  const auto heartbeat = component.Provider();
  component.nMissedPolls = heartbeat == component.nLastHeartbeat ? component.nMissedPolls + 1 : 0;
  component.nLastHeartbeat = heartbeat.value_or(component.nLastHeartbeat);

  const bool frozen = component.nMissedPolls >= m_nMissedThreshold;
  if (frozen == component.bFrozen) return;
  component.bFrozen = frozen;
  AppendLogVelmar("TEngineHealthWatchdog.CheckComponent: {} | Component={}", frozen ? "FROZEN detected" : "RECOVERED",
                  component.strName);
}

void TEngineHealthWatchdog::FireStateChange(bool a_bFrozen) {
  AppendLogVelmar("TEngineHealthWatchdog.FireStateChange: {} (agregado)", a_bFrozen ? "FROZEN" : "RECOVERED");
  CallHandler(m_OnStateChange, a_bFrozen);
}

}  // namespace velmar
