/*
 * Runs a named event repeatedly on a thread's message loop and measures what it costs. A setter
 * changes the shared state under its lock, and UpdateSchedule then starts or stops the loop timer.
 * Each tick enters TState::Invoke, which fetches the event, runs it and hands the duration to the
 * center of the current thread, if it has one. About every ten seconds that center reports timers
 * that took a noticeable share and starts its sums afresh. The tick holds the state by shared
 * pointer and never touches the TVelmarTimer itself.
 */
#include "core/timer.h"

#include <map>
#include <mutex>
#include <optional>

#include "core/guarded.h"
#include "core/statistics.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/statistic_types.h"
#include "platform/number_text.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constexpr std::int64_t SlowEvent = 50 * NanosPerMilli;
constexpr std::int64_t ReportPeriod = 10 * NanosPerSecond;
constexpr double NoticeableShare = 0.05;

// Adds up the time that one thread spends in its timers, and reports those that take a noticeable share. Its own tick
// never stops: on an idle thread it is the heartbeat that the engine watchdog counts.
class TVelmarTimerCenter {
 public:
  TVelmarTimerCenter() { m_ReportTimer.Start(ReportPeriod / NanosPerMilli); }

  void Record(const std::string& timerName, std::int64_t duration) {
    m_dictDelayStatistics.try_emplace(timerName, timerName).first->second.Update(static_cast<double>(duration));
  }

 private:
  void OnReportTimer() {
    Guarded(
        [this] { LogAggregatePerfStatistics(); },
        [this](const std::string& error) { ReportSilentError(this, "TVelmarTimerCenter.WndProc : Error=" + error); });
  }

  void LogAggregatePerfStatistics() {
    // An idle stretch leaves the start time alone, so the next report measures its shares over
    // that stretch as well.
    if (m_dictDelayStatistics.empty()) return;
    const std::int64_t now = GetNanoTickCount();
    const std::int64_t elapsed = now - m_nTimeLastPerfLog;
    // A tick that comes after 9,990 ms is sent back for the remaining 10 ms; the full period is
    // set again once the report is out.
    if (elapsed < ReportPeriod) return m_ReportTimer.Start((ReportPeriod - elapsed) / NanosPerMilli);

    ReportBusyTimers(static_cast<double>(elapsed));
    m_dictDelayStatistics.clear();
    m_nTimeLastPerfLog = now;
    m_ReportTimer.Start(ReportPeriod / NanosPerMilli);
  }

  // Needs at least one entry, since the search for the heaviest starts from the first.
  void ReportBusyTimers(double elapsed) const {
    double total = 0;
    std::int64_t count = 0;
    std::string details;
    const auto* heaviest = &*m_dictDelayStatistics.begin();
    for (const auto& entry : m_dictDelayStatistics) {
      const TPerfStatistics& delays = entry.second;
      total += delays.Sum();
      count += delays.Count();
      if (delays.Sum() > heaviest->second.Sum()) heaviest = &entry;
      // Over 10 s the limit is 0.5 s. Two timers of 0.3 s each get no details here, yet their
      // total of 0.6 s still brings the summary out.
      if (delays.Sum() > NoticeableShare * elapsed) details += delays.GetShortPerfLogString(elapsed);
    }
    if (total <= NoticeableShare * elapsed) return;

    const std::string summary =
        Format("TVelmarTimerCenter.LogAggregatePerfStatistics: TreadId=%d Elapsed=%.0n Total=%.0n (%d) Frac=%.2f%%",
               GetCurrentThreadID(), elapsed / NanosPerMicro, total / NanosPerMicro, count, total / elapsed * 100);
    AppendLogComponentsPerformance(summary + details, 0);
    const auto& [name, delays] = *heaviest;
    SendPerfStatistic(Ord(TVelmarStatisticType::stVelmarTimer), name, Format("%.3f", delays.Mean() / NanosPerMilli),
                      Format("%.0f", delays.Sum() / elapsed * 100));
  }

  std::map<std::string, TPerfStatistics> m_dictDelayStatistics;
  std::int64_t m_nTimeLastPerfLog = GetNanoTickCount();
  // Declared last, so it is destroyed first, before the map that its callback reads.
  TLoopTimer m_ReportTimer{[this] { OnReportTimer(); }};
};

// Null on a thread that has no loop of its own, such as a host's.
TVelmarTimerCenter* GetThreadTimerCenter() {
  thread_local TVelmarTimerCenter* center = nullptr;
  if (!center && TMessageLoop::IsOwnLoopCurrent()) {
    thread_local TVelmarTimerCenter instance;
    center = &instance;
  }
  return center;
}

}  // namespace

struct TVelmarTimer::TState {
  TState(std::string name, const TVelmarTimer* owner)
      : strName(std::move(name)), nAddress(reinterpret_cast<std::uintptr_t>(owner)) {}

  // Call with Lock held, because OnTimer is a plain pointer that SetOnTimer may be swapping.
  bool CanSchedule() const { return bEnabled && nInterval != 0 && OnTimer; }

  std::string ToString() const {
    return fmt::format("TVelmarTimer(Name='{}' Interval={} Addr=${:08X})", strName, nInterval.load(), nAddress);
  }

  // Hands out a share of the event and lets go of the lock, so the event can call the setters
  // without deadlock and may even replace itself while it runs. A tick already on its way when the
  // timer is disabled gets null.
  std::shared_ptr<const TTimerEvent> DueEvent() {
    const std::lock_guard lock(Lock);
    return CanSchedule() ? OnTimer : nullptr;
  }

  void Invoke() {
    const auto event = DueEvent();
    if (!event) return;
    const TStopwatch stopwatch;
    Guarded(*event, [this](const std::string& error) {
      ReportSilentError(this, "TVelmarTimer.Invoke : OnTimer | " + ToString() + " | Error=" + error);
    });
    Guarded([&] { RecordDuration(stopwatch.ElapsedNanos()); },
            [this](const std::string& error) {
              ReportSilentError(this, "TVelmarTimer.Invoke : Self | " + ToString() + " Error=" + error);
            });
  }

  void RecordDuration(std::int64_t duration) {
    if (duration >= SlowEvent) AppendLogComponentsPerformance("TVelmarTimer.Invoke : Delay | " + ToString(), duration);
    if (auto* center = GetThreadTimerCenter()) center->Record(strName, duration);
    // Set only in the constructor, before an event can start a tick, so the pointer is read
    // without the lock; the lock is for the figures.
    if (psDelayStatistics) {
      const std::lock_guard lock(Lock);
      psDelayStatistics->Update(static_cast<double>(duration));
    }
  }

  const std::string strName;
  const std::uintptr_t nAddress;
  std::mutex Lock;  // held to change any of the fields below
  std::atomic<bool> bEnabled = true;
  std::atomic<std::uint32_t> nInterval = 1000;
  std::shared_ptr<const TTimerEvent> OnTimer;
  std::unique_ptr<TPerfStatistics> psDelayStatistics;
};

TVelmarTimer::TVelmarTimer(std::string name, bool bLogPerfStatistics)
    : m_State(std::make_shared<TState>(std::move(name), this)), m_Timer([state = m_State] { state->Invoke(); }) {
  if (bLogPerfStatistics) m_State->psDelayStatistics = std::make_unique<TPerfStatistics>(Name());
}

TVelmarTimer::TVelmarTimer(std::string name, std::uint32_t milliseconds, TTimerEvent event)
    : TVelmarTimer(std::move(name)) {
  // The delegated constructor leaves the timer enabled; without this first step, SetOnTimer would
  // start it.
  SetEnabled(false);
  SetInterval(milliseconds);
  SetOnTimer(std::move(event));
}

TVelmarTimer TVelmarTimer::Disabled(std::string name, std::uint32_t milliseconds, TTimerEvent event) {
  return TVelmarTimer(std::move(name), milliseconds, std::move(event));
}

void TVelmarTimer::SetEnabled(bool enabled) {
  const std::lock_guard lock(m_State->Lock);
  if (m_State->bEnabled.exchange(enabled) != enabled || RunsOnAnotherThread()) UpdateSchedule();
}

void TVelmarTimer::SetInterval(std::uint32_t milliseconds) {
  const std::lock_guard lock(m_State->Lock);
  if (m_State->nInterval.exchange(milliseconds) != milliseconds || RunsOnAnotherThread()) UpdateSchedule();
}

void TVelmarTimer::SetOnTimer(TTimerEvent event) {
  // Declared before the lock, so after the swap the old event is destroyed only once the lock is
  // released, and whatever its captures do then cannot block on it.
  auto replacement = event ? std::make_shared<const TTimerEvent>(std::move(event)) : nullptr;
  const std::lock_guard lock(m_State->Lock);
  m_State->OnTimer.swap(replacement);
  UpdateSchedule();
}

void TVelmarTimer::Restart() { Restart(Interval()); }

void TVelmarTimer::Restart(std::uint32_t milliseconds) {
  const std::lock_guard lock(m_State->Lock);
  m_State->bEnabled = true;
  m_State->nInterval = milliseconds;
  UpdateSchedule();
}

void TVelmarTimer::DisableAndWait() {
  // Takes no lock: StopAndWait waits for a running tick, which itself needs the lock in DueEvent
  // and RecordDuration, so holding it could wait for ever. Clearing the flag first makes a tick
  // that has not yet fetched its event do nothing.
  m_State->bEnabled = false;
  m_Timer.StopAndWait();
}

bool TVelmarTimer::Enabled() const { return m_State->bEnabled; }
std::uint32_t TVelmarTimer::Interval() const { return m_State->nInterval; }
const std::string& TVelmarTimer::Name() const { return m_State->strName; }
std::string TVelmarTimer::ToString() const { return m_State->ToString(); }

bool TVelmarTimer::RunsOnAnotherThread() const {
  return IsScheduled() && m_Timer.ThreadID() != TMessageLoop::Current().ThreadID();
}

// Called with the state's lock held, which CanSchedule needs.
void TVelmarTimer::UpdateSchedule() {
  if (m_State->CanSchedule()) {
    m_Timer.Start(m_State->nInterval);
  } else {
    m_Timer.Stop();
  }
  // Even a timer that stays idle gives its thread the heartbeat.
  GetThreadTimerCenter();
}

}  // namespace velmar
