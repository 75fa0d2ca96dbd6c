#include "core/engine_lock.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/mailboxes.h"
#include "platform/clock.h"
#include "platform/locks.h"

namespace velmar {

// One thread-local block, so that a host call finds all three at one look-up.
struct detail::TThreadDepths {
  int nLock = 0;
  int nExport = 0;
  int nHostCall = 0;
  bool bHoldsExports = false;  // the connector thread, behind on its reports: its own exports pass the door
};

namespace {

// A plain mutex lets the thread that has just released it take it again before a sleeping waiter wakes. Tickets do not.
// A free turn costs one atomic addition each way; a thread whose turn has not come sleeps on the turn's number, and
// letting go makes a system call only while someone sleeps.
class TTicketLock {
 public:
  void Acquire() {
    const std::uint32_t ticket = m_nNextTicket.fetch_add(1, std::memory_order_relaxed);
    for (std::uint32_t serving; (serving = m_nServing.load(std::memory_order_acquire)) != ticket;) {
      // Counted before the futex checks the turn again: whoever moves it on after that count sees it and wakes us.
      m_nSleepers.fetch_add(1, std::memory_order_seq_cst);
      if (m_nServing.load(std::memory_order_seq_cst) == serving) FutexWait(m_nServing, serving);
      m_nSleepers.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  void Release() {
    m_nServing.fetch_add(1, std::memory_order_seq_cst);
    if (m_nSleepers.load(std::memory_order_seq_cst) > 0) FutexWakeAll(m_nServing);
  }

  // The threads that hold a ticket: the holder and those that wait for their turn.
  std::uint32_t Holders() const {
    return m_nNextTicket.load(std::memory_order_acquire) - m_nServing.load(std::memory_order_acquire);
  }

 private:
  // Numbers wrap; only equality is asked of them.
  std::atomic<std::uint32_t> m_nNextTicket = 0;
  std::atomic<std::uint32_t> m_nServing = 0;  // a futex word
  std::atomic<std::uint32_t> m_nSleepers = 0;
};

// Made before any code runs, with nothing to destroy: the connector thread may still run while a host that did not
// finalise is exiting.
constinit TTicketLock g_Tickets;
// The exports' queue in front of it: only its holder waits among the tickets of the lock itself.
constinit TTicketLock g_ExportTickets;
static_assert(std::is_trivially_destructible_v<TTicketLock>);

TTicketLock& Tickets() { return g_Tickets; }

// The door between the head of the exports' queue and the lock's own, shut while the connector is behind. The word
// moves on for every export let in and when the backlog ends; the export at the door sleeps on it.
constinit std::atomic<std::uint32_t> g_nDoorPasses = 0;  // a futex word
constinit std::atomic<std::uint32_t> g_nDoorSleepers = 0;
constinit std::atomic<bool> g_bConnectorBehind = false;
constinit std::atomic<std::int64_t> g_nLongestDoorWaitNs = 0;
constinit std::atomic<std::uint32_t> g_nHeldBack = 0;
// The passes already used: only the head of the exports' queue reads and writes it. One pass lets one export in, and
// passes given while none waits do not add up.
constinit std::uint32_t g_nDoorPassesUsed = 0;

void OpenDoorOnce() {
  g_nDoorPasses.fetch_add(1, std::memory_order_seq_cst);
  if (g_nDoorSleepers.load(std::memory_order_seq_cst) > 0) FutexWakeAll(g_nDoorPasses);
}

// Called by the head of the exports' queue: returns at once unless the connector is behind, and otherwise once it lets
// an export in, its backlog ends, or the longest wait has passed.
void WaitAtDoor() {
  if (!g_bConnectorBehind.load(std::memory_order_acquire)) return;
  std::uint32_t passes = g_nDoorPasses.load(std::memory_order_acquire);
  if (passes == g_nDoorPassesUsed) {
    g_nHeldBack.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t deadline = GetNanoTickCount() + g_nLongestDoorWaitNs.load(std::memory_order_relaxed);
    for (std::int64_t now = GetNanoTickCount(); passes == g_nDoorPassesUsed && now < deadline;
         now = GetNanoTickCount()) {
      // Counted before the futex checks the word again, as a turn of the lock is.
      g_nDoorSleepers.fetch_add(1, std::memory_order_seq_cst);
      if (g_nDoorPasses.load(std::memory_order_seq_cst) == passes) FutexWaitFor(g_nDoorPasses, passes, deadline - now);
      g_nDoorSleepers.fetch_sub(1, std::memory_order_relaxed);
      passes = g_nDoorPasses.load(std::memory_order_acquire);
    }
    g_nHeldBack.fetch_sub(1, std::memory_order_relaxed);
  }
  g_nDoorPassesUsed = passes;
}

thread_local detail::TThreadDepths t_Depths;

}  // namespace

TEngineLock::TEngineLock() {
  if (t_Depths.nLock++ == 0) Tickets().Acquire();
}

TEngineLock::~TEngineLock() {
  if (--t_Depths.nLock == 0) Tickets().Release();
}

TEngineLock::TEngineLock(TForExport) {
  if (t_Depths.nLock++ > 0) return;
  // The connector's own export, from a host call while it is behind, would wait behind the export that waits for it.
  if (t_Depths.bHoldsExports) {
    Tickets().Acquire();
    return;
  }
  g_ExportTickets.Acquire();
  WaitAtDoor();
  Tickets().Acquire();
  g_ExportTickets.Release();
}

bool TEngineLock::IsHeldByCurrentThread() { return t_Depths.nLock > 0; }

TEngineLock::TTurns TEngineLock::TurnsForTests() {
  return {.nLock = Tickets().Holders(),
          .nExports = g_ExportTickets.Holders(),
          .nHeldBack = g_nHeldBack.load(std::memory_order_relaxed),
          .bConnectorBehind = g_bConnectorBehind.load(std::memory_order_relaxed),
          .nLetIn = g_nDoorPasses.load(std::memory_order_relaxed)};
}

TConnectorBacklog::TConnectorBacklog(std::int64_t longestWait) : m_nLongestWaitNs(longestWait) {}

TConnectorBacklog::~TConnectorBacklog() { Behind(false); }

void TConnectorBacklog::Behind(bool behind) {
  if (behind == m_bBehind) return;
  m_bBehind = behind;
  m_nSinceExport = 0;
  t_Depths.bHoldsExports = behind;
  if (behind) {
    g_nLongestDoorWaitNs.store(m_nLongestWaitNs, std::memory_order_relaxed);
    g_bConnectorBehind.store(true, std::memory_order_seq_cst);
    return;
  }
  g_bConnectorBehind.store(false, std::memory_order_seq_cst);
  OpenDoorOnce();
}

void TConnectorBacklog::LetOneIn() {
  m_nSinceExport = 0;
  OpenDoorOnce();
}

TExportScope::TExportScope() : m_ConnectorLoop(g_nConnectorThreadID) { ++t_Depths.nExport; }

TExportScope::~TExportScope() { --t_Depths.nExport; }

bool InHostCallback() { return t_Depths.nHostCall > 0; }

// The depths are looked up once, for both ends: the lock is let go after they are written, and its turn taken before.
// Only this thread reads them, and it does nothing else meanwhile.
detail::THostCallScope::THostCallScope()
    : m_Depths(t_Depths), m_nReleasedDepth(m_Depths.nExport == 0 ? std::exchange(m_Depths.nLock, 0) : 0) {
  ++m_Depths.nHostCall;
  if (m_nReleasedDepth > 0) Tickets().Release();
}

detail::THostCallScope::~THostCallScope() {
  if (m_nReleasedDepth > 0) Tickets().Acquire();
  --m_Depths.nHostCall;
  if (m_nReleasedDepth > 0) m_Depths.nLock = m_nReleasedDepth;
}

}  // namespace velmar
