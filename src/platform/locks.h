// Locks and events. Take the locks with std::lock_guard, std::unique_lock or std::shared_lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace velmar {

// Recursive. Where no re-entry is possible a plain std::mutex is as good.
using TCriticalSection = std::recursive_mutex;
// Not recursive.
using TReadWriteLock = std::shared_mutex;

enum class TEventReset : std::uint8_t {
  Manual,  // stays set, and lets every waiter through, until Reset
  Auto,    // lets one waiter through
};

// A flag that threads can wait for; not set at first.
class TEvent {
 public:
  explicit TEvent(TEventReset reset = TEventReset::Manual) : m_Reset(reset) {}

  void Set();
  void Reset();
  bool IsSet() const;

  void Wait();
  // False when the time ran out first. The time is that of platform/clock.h, so tests can drive it.
  bool WaitFor(std::int64_t milliseconds);

 private:
  void Consume();

  const TEventReset m_Reset;
  mutable std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_bSet = false;
};

}  // namespace velmar
