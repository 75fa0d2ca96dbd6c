// Calls a procedure at most once per interval; requests that come too early become one later call. Used from one
// thread, which must run a loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/statistics.h"
#include "core/timer.h"

namespace velmar {

class TThrottler {
 public:
  // Enabled, with an interval of 100 ms. Throws without a procedure.
  TThrottler(std::string name, std::function<void()> procedure, bool bLogPerfStatistics = false);

  // A forced call happens at once and replaces a pending one.
  void Invoke(bool bForce = false);

  // Milliseconds from the end of one call to the start of the next.
  std::int64_t Interval() const { return m_nInterval / NanosPerMilli; }
  void SetInterval(std::int64_t milliseconds);
  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  // Whether a call is pending.
  bool IsScheduled() const { return m_tmrPendingTimer.IsScheduled(); }
  std::string ToString() const;

 private:
  void Call(std::int64_t now);
  void Schedule(std::int64_t now);
  void OnPendingTimer();

  std::int64_t m_nInterval = 100 * NanosPerMilli;
  std::int64_t m_nEarliestTimeNextCall = 0;
  std::string m_strName;
  std::unique_ptr<TPerfStatistics> m_psDelayStatistics;
  std::function<void()> m_prcProcedure;
  bool m_bEnabled = true;
  TVelmarTimer m_tmrPendingTimer;
};

}  // namespace velmar
