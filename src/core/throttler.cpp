/*
 * Spaces out the runs of a procedure by an interval and merges calls that come too early into one
 * delayed run. Invoke goes straight to Call when the time has come or the call is forced, and
 * otherwise arms the timer through Schedule unless it is already pending.
 */
#include "core/throttler.h"

#include <algorithm>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"

namespace velmar {

TThrottler::TThrottler(std::string name, std::function<void()> procedure, bool bLogPerfStatistics)
    : m_strName(std::move(name)),
      m_psDelayStatistics(bLogPerfStatistics ? std::make_unique<TPerfStatistics>(m_strName) : nullptr),
      m_prcProcedure(std::move(procedure)),
      m_tmrPendingTimer(
          TVelmarTimer::Disabled("TThrottler.m_tmrPendingTimer -> " + m_strName, 0, [this] { OnPendingTimer(); })) {
  if (!m_prcProcedure) throw Exception("a_prcProcedure cannot be nil");
}

void TThrottler::Invoke(bool bForce) {
  if (!m_bEnabled) return;
  const std::int64_t now = GetNanoTickCount();
  if (bForce || now > m_nEarliestTimeNextCall) {
    Call(now);
  } else if (!IsScheduled()) {
    Schedule(now);
  }
}

void TThrottler::SetInterval(std::int64_t milliseconds) {
  const bool wasPending = IsScheduled();
  const std::int64_t interval = milliseconds * NanosPerMilli;
  m_tmrPendingTimer.SetEnabled(false);
  // Moves the limit by the difference: going from 100 to 40 ms brings it 60 ms forward.
  m_nEarliestTimeNextCall += interval - m_nInterval;
  m_nInterval = interval;
  if (m_psDelayStatistics) m_psDelayStatistics->Clear();
  // Needs the new limit and interval, and either runs the waiting call now or arms the timer
  // again.
  if (wasPending) OnPendingTimer();
}

std::string TThrottler::ToString() const {
  return "Name=" + m_strName + " Interval=" + MicrosecondsToLogText(m_nInterval);
}

void TThrottler::Call(std::int64_t now) {
  m_tmrPendingTimer.SetEnabled(false);
  // Stays in force if the procedure throws, so a failed run imposes no interval.
  m_nEarliestTimeNextCall = now;
  if (!m_bEnabled) return;
  const bool called = Guarded(m_prcProcedure, [this](const std::string& error) {
    ReportSilentError(this, "TThrottler.Call : Execution | " + ToString() + " Error=" + error);
  });
  if (!called) return;
  const std::int64_t end = GetNanoTickCount();
  // Counted from the end of the run, so a slow procedure still gets its full pause.
  m_nEarliestTimeNextCall = end + m_nInterval;
  if (m_psDelayStatistics) m_psDelayStatistics->Update(static_cast<double>(end - now));
}

void TThrottler::Schedule(std::int64_t now) {
  if (!m_bEnabled) return m_tmrPendingTimer.SetEnabled(false);
  // A tenth of the interval as margin. At least 1 ms, because a timer without an interval would lose the call.
  const std::int64_t wait = (m_nEarliestTimeNextCall - now + m_nInterval / 10) / NanosPerMilli;
  // With 30 ms left of a 100 ms interval, the timer gets 30 + 10 = 40 ms.
  m_tmrPendingTimer.Restart(static_cast<std::uint32_t>(std::max<std::int64_t>(wait, 1)));
}

void TThrottler::OnPendingTimer() {
  const std::int64_t now = GetNanoTickCount();
  // A timer that fires too early is armed again for the rest.
  now > m_nEarliestTimeNextCall ? Call(now) : Schedule(now);
}

}  // namespace velmar
