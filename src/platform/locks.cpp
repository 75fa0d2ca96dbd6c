#include "platform/locks.h"

#include "platform/clock.h"

namespace velmar {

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
