// The wait for the last unanswered request.
#include "routing/orders/unanswered_requests.h"

#include "platform/clock.h"

namespace velmar {

std::int64_t TUnansweredRequests::WaitForNone(std::int64_t nMilliseconds) const {
  const std::int64_t deadline = GetNanoTickCount() + nMilliseconds * NanosPerMilli;
  for (std::int64_t left = Count(); left > 0; left = Count()) {
    const std::int64_t now = GetNanoTickCount();
    if (now >= deadline) return left;
    // Rounded up, so that the wait never ends short of the deadline.
    m_evNoneLeft.WaitFor((deadline - now + NanosPerMilli - 1) / NanosPerMilli);
  }
  return 0;
}

}  // namespace velmar
