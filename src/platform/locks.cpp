#include "platform/locks.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include "platform/clock.h"

namespace velmar {
namespace {

// Rounds of the spin for a lock that is held, a pause each: about 10 µs here.
constexpr unsigned c_nLockSpins = 400;

void Pause() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void TBriefLock::LockContended() {
  for (unsigned round = 0; round < c_nLockSpins; ++round) {
    Pause();
    if (m_State.load(std::memory_order_relaxed) == Free && try_lock()) return;
  }
  // From here on the state says that a thread may sleep, so that whoever lets go wakes one; a thread that takes the
  // lock so leaves that mark for those that may still sleep, which costs at most one needless wake-up.
  while (m_State.exchange(Sleepers, std::memory_order_acquire) != Free) {
    syscall(SYS_futex, reinterpret_cast<int*>(&m_State), FUTEX_WAIT_PRIVATE, Sleepers, nullptr, nullptr, 0);
  }
}

void TBriefLock::WakeOne() {
  syscall(SYS_futex, reinterpret_cast<int*>(&m_State), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWaitFor(std::atomic<std::uint32_t>& word, std::uint32_t value, std::int64_t nanoseconds) {
  if (nanoseconds <= 0) return;
  const timespec timeout{.tv_sec = static_cast<time_t>(nanoseconds / NanosPerSecond),
                         .tv_nsec = static_cast<long>(nanoseconds % NanosPerSecond)};
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, &timeout, nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void TUseGate::Close() {
  for (auto state = m_State.fetch_or(Closed, std::memory_order_acquire) | Closed; state != Closed;
       state = m_State.load(std::memory_order_acquire)) {
    FutexWait(m_State, state);
  }
}

void TEvent::Set() {
  // Notified under the lock, because a waiter may destroy the event as soon as it gets through.
  const std::lock_guard lock(m_Lock);
  m_bSet = true;
  m_Changed.notify_all();
}

void TEvent::Reset() {
  const std::lock_guard lock(m_Lock);
  m_bSet = false;
}

bool TEvent::IsSet() const {
  const std::lock_guard lock(m_Lock);
  return m_bSet;
}

void TEvent::Wait() {
  std::unique_lock lock(m_Lock);
  m_Changed.wait(lock, [this] { return m_bSet; });
  Consume();
}

bool TEvent::WaitFor(std::int64_t milliseconds) {
  const std::int64_t deadline = GetNanoTickCount() + milliseconds * NanosPerMilli;
  const TClockJumpListener onJump([this] {
    const std::lock_guard lock(m_Lock);
    m_Changed.notify_all();
  });
  std::unique_lock lock(m_Lock);
  while (!m_bSet) {
    const auto left = RealTimeUntil(deadline);
    if (left.count() == 0) return false;
    m_Changed.wait_for(lock, left);
  }
  Consume();
  return true;
}

void TEvent::Consume() {
  if (m_Reset == TEventReset::Auto) m_bSet = false;
}

}  // namespace velmar
