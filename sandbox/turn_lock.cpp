#include "sandbox/turn_lock.h"

namespace velmar::sandbox {

void TTurnLock::lock() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock guard(m_Guard);
  if (m_nDepth > 0 && m_Owner == self) {
    ++m_nDepth;
    return;
  }
  const std::uint64_t ticket = m_nNextTicket++;
  m_TurnChanged.wait(guard, [&] { return m_nServing == ticket; });
  m_Owner = self;
  m_nDepth = 1;
}

void TTurnLock::unlock() {
  {
    const std::lock_guard guard(m_Guard);
    if (--m_nDepth > 0) return;
    m_Owner = {};
    ++m_nServing;
    if (m_nServing == m_nNextTicket) return;  // nobody waits
  }
  m_TurnChanged.notify_all();
}

std::size_t TTurnLock::Waiting() const {
  const std::lock_guard guard(m_Guard);
  // The holder's ticket is among those handed out.
  return static_cast<std::size_t>(m_nNextTicket - m_nServing) - (m_nDepth > 0 ? 1 : 0);
}

}  // namespace velmar::sandbox
