// The paced counts of the wait for the routing server's answers at finalisation.
#include "api/unanswered_wait.h"

#include <algorithm>

#include "platform/clock.h"

namespace velmar {
namespace {

// Whole milliseconds from now to the moment, rounded up, so that a wait never ends short of it.
std::int64_t MillisecondsUntil(std::int64_t nMoment, std::int64_t nNow) {
  return (nMoment - nNow + NanosPerMilli - 1) / NanosPerMilli;
}

class TPacedCount {
 public:
  explicit TPacedCount(const TUnansweredWaitSteps& Steps) : m_Steps(Steps) {}

  std::int64_t Count() {
    const std::int64_t start = GetNanoTickCount();
    const TUnansweredCount count = m_Steps.Count();
    m_nNext = start + count.nWalkNanos * c_nCountSpacing;
    ++m_nCounts;
    return count.nLeft;
  }
  // Waits out what is left of the spacing, up to the deadline. A spacing shorter than a millisecond is not waited
  // for: such a count is cheap.
  void AwaitTurn(std::int64_t nDeadline) const {
    const std::int64_t until = std::min(m_nNext, nDeadline);
    if (const std::int64_t now = GetNanoTickCount(); until - now >= NanosPerMilli) {
      m_Steps.Pause(MillisecondsUntil(until, now));
    }
  }
  std::int64_t Counts() const { return m_nCounts; }

 private:
  const TUnansweredWaitSteps& m_Steps;
  std::int64_t m_nNext = 0;
  std::int64_t m_nCounts = 0;
};

}  // namespace

TUnansweredWaitResult WaitForUnansweredRequests(const TUnansweredWaitSteps& Steps, std::int64_t nLimitMs) {
  const std::int64_t deadline = GetNanoTickCount() + nLimitMs * NanosPerMilli;
  TPacedCount counter(Steps);
  TUnansweredWaitResult result;
  result.nFirst = result.nLeft = counter.Count();
  while (result.nLeft > 0) {
    const std::int64_t now = GetNanoTickCount();
    if (now >= deadline) break;
    Steps.WaitForChange(MillisecondsUntil(deadline, now));
    counter.AwaitTurn(deadline);
    result.nLeft = counter.Count();
  }
  result.nCounts = counter.Counts();
  return result;
}

}  // namespace velmar
