// The wait of DLLFinalize for the routing server's answers to the requests that the host sent just before. Host thread,
// inside DLLFinalize; the steps it is given reach the engine.
#pragma once

#include <cstdint>
#include <functional>

namespace velmar {

// A count of the requests that nothing answered yet, and how long it walked the orders of the day under the engine
// lock, the wait for that lock left out.
struct TUnansweredCount {
  std::int64_t nLeft = 0;
  std::int64_t nWalkNanos = 0;
};

struct TUnansweredWaitSteps {
  std::function<TUnansweredCount()> Count;
  // Blocks until an order changes or the milliseconds pass, whichever comes first.
  std::function<void(std::int64_t nMilliseconds)> WaitForChange;
  // Blocks for the milliseconds, whatever changes: the connector, whose every order change would wake a thread that
  // waited for changes, then wakes none.
  std::function<void(std::int64_t nMilliseconds)> Pause;
};

struct TUnansweredWaitResult {
  std::int64_t nFirst = 0;  // unanswered when the wait began
  std::int64_t nLeft = 0;   // when it ended
  std::int64_t nCounts = 0;
};

// The connector needs the engine lock to work the answers off, and after a burst of orders a count is dear: so a count
// follows an order change, but begins no sooner after the last one began than
// c_nCountSpacing times what that one walked, and the counts hold the lock for at most that share of the wait.
inline constexpr std::int64_t c_nCountSpacing = 20;

// Counts, and waits while some are left, for at most nLimitMs from its call; the last count comes at the limit.
TUnansweredWaitResult WaitForUnansweredRequests(const TUnansweredWaitSteps& Steps, std::int64_t nLimitMs);

}  // namespace velmar
