#include "core/engine_lock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "core/mailboxes.h"

namespace velmar {
namespace {

// A plain mutex lets the thread that has just released it take it again before a sleeping waiter wakes. Tickets do not.
class TTicketLock {
 public:
  void Acquire() {
    std::unique_lock lock(m_Lock);
    const std::uint64_t ticket = m_nNextTicket++;
    m_Turn.wait(lock, [&] { return m_nServing == ticket; });
  }

  void Release() {
    std::unique_lock lock(m_Lock);
    const bool hasWaiters = ++m_nServing != m_nNextTicket;
    lock.unlock();
    if (hasWaiters) m_Turn.notify_all();
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Turn;
  std::uint64_t m_nNextTicket = 0;
  std::uint64_t m_nServing = 0;
};

TTicketLock& Tickets() {
  // Never destroyed: the connector thread may still run while a host that did not finalise is exiting.
  static TTicketLock& tickets = *new TTicketLock;
  return tickets;
}

thread_local int t_nLockDepth = 0;
thread_local int t_nExportDepth = 0;
thread_local int t_nHostCallDepth = 0;

}  // namespace

TEngineLock::TEngineLock() {
  if (t_nLockDepth++ == 0) Tickets().Acquire();
}

TEngineLock::~TEngineLock() {
  if (--t_nLockDepth == 0) Tickets().Release();
}

bool TEngineLock::IsHeldByCurrentThread() { return t_nLockDepth > 0; }

TExportScope::TExportScope() : m_ConnectorLoop(g_nConnectorThreadID) { ++t_nExportDepth; }

TExportScope::~TExportScope() { --t_nExportDepth; }

bool InHostCallback() { return t_nHostCallDepth > 0; }

detail::THostCallScope::THostCallScope() : m_nReleasedDepth(t_nExportDepth == 0 ? std::exchange(t_nLockDepth, 0) : 0) {
  ++t_nHostCallDepth;
  if (m_nReleasedDepth > 0) Tickets().Release();
}

detail::THostCallScope::~THostCallScope() {
  --t_nHostCallDepth;
  if (m_nReleasedDepth == 0) return;
  Tickets().Acquire();
  t_nLockDepth = m_nReleasedDepth;
}

}  // namespace velmar
