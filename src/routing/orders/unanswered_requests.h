// The requests of a run's orders that the routing server has not answered yet: new orders without their first answer,
// and cancels and changes without their report. Each order moves the count as such a request of its own begins and
// ends (TOrderEvents), so that reading it walks no order. The routing manager holds it and outlives its orders, which
// move it on the connector thread and the order-entry threads; DLLFinalize waits on it from the host's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/locks.h"

namespace velmar {

class TUnansweredRequests {
 public:
  TUnansweredRequests() = default;
  TUnansweredRequests(const TUnansweredRequests&) = delete;
  TUnansweredRequests& operator=(const TUnansweredRequests&) = delete;

  std::int64_t Count() const { return m_nCount.load(std::memory_order_acquire); }
  void Add() { m_nCount.fetch_add(1, std::memory_order_acq_rel); }
  // The last one gone wakes a thread that waits for none to be left.
  void Remove() {
    if (m_nCount.fetch_sub(1, std::memory_order_acq_rel) == 1) m_evNoneLeft.Set();
  }
  // Blocks until none is left or the milliseconds of the library's clock have passed; answers how many are left.
  std::int64_t WaitForNone(std::int64_t nMilliseconds) const;

 private:
  std::atomic<std::int64_t> m_nCount = 0;
  // Set each time the count falls to none; a waiter that finds some left again waits on.
  mutable TEvent m_evNoneLeft{TEventReset::Auto};
};

}  // namespace velmar
