// Locks and events. Take the locks with std::lock_guard, std::unique_lock or std::shared_lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace velmar {

// Recursive. Where no re-entry is possible a plain std::mutex is as good.
using TCriticalSection = std::recursive_mutex;
// Not recursive.
using TReadWriteLock = std::shared_mutex;

// Not recursive. For the hand-overs between threads, whose senders hold the lock for the few instructions of a send
// and whose receivers for the moves of a batch: a thread that finds it held spins for a few microseconds, only reading
// it, before it sleeps on it, and the one that lets it go costs one atomic exchange, and a system call only when a
// thread sleeps on it. Blocking at once, the other thread would have to be woken by a system call, on a busy
// hand-over at nearly every send; trying the lock over and over while spinning takes its line of memory away from the
// holder each time.
class TBriefLock {
 public:
  TBriefLock() = default;
  TBriefLock(const TBriefLock&) = delete;
  TBriefLock& operator=(const TBriefLock&) = delete;

  void lock() {
    if (!try_lock()) LockContended();
  }
  bool try_lock() {
    State expected = Free;
    return m_State.compare_exchange_strong(expected, Held, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
    if (m_State.exchange(Free, std::memory_order_release) == Sleepers) WakeOne();
  }

  // Whether a thread sleeps on the lock, or is about to: for tests.
  bool HasSleepers() const { return m_State.load(std::memory_order_relaxed) == Sleepers; }

 private:
  using State = int;  // a futex word
  static constexpr State Free = 0, Held = 1, Sleepers = 2;

  void LockContended();
  void WakeOne();

  std::atomic<State> m_State = Free;
};
static_assert(sizeof(std::atomic<int>) == sizeof(int));

// A word that threads sleep on: FutexWait returns once the word no longer holds `value`, or after a wake-up, or for no
// reason, so its caller checks what it waits for again; FutexWakeAll wakes every thread asleep on the word.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t value);
void FutexWakeAll(std::atomic<std::uint32_t>& word);
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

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
