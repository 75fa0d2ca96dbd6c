// The one lock over everything that lives on the connector thread: assets, books, subscriptions, brokers, accounts,
// orders and positions. It is recursive and is granted in order of arrival, so a busy feed cannot starve an export.
// Exports queue among themselves first and join the lock's own queue one at a time, so that the connector thread,
// which lets the lock go for every host callback, waits behind one export when it takes it back, not behind every host
// thread: each callback still lets an export in, but host threads that call exports without pause cannot keep the
// connector from the reports that they cause. Take it before g_csOrderEntry and before any leaf lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/guarded.h"
#include "logging/log.h"
#include "platform/message_loop.h"

namespace velmar {

// Holds the lock for a scope. The connector thread takes one around each message and timer.
class TEngineLock {
 public:
  TEngineLock();
  ~TEngineLock();
  TEngineLock(const TEngineLock&) = delete;
  TEngineLock& operator=(const TEngineLock&) = delete;

  static bool IsHeldByCurrentThread();

  // For tests: the threads that hold or wait for a turn of the lock itself, and of the exports' queue in front of it.
  struct TTurns {
    std::uint32_t nLock = 0;
    std::uint32_t nExports = 0;
  };
  static TTurns TurnsForTests();

 private:
  friend class TExportScope;
  struct TForExport {};
  // Taken first in the exports' own queue.
  explicit TEngineLock(TForExport);
};

// What an export holds while it touches the engine: the lock, which callbacks made meanwhile do not release, and the
// connector thread's loop for any timer that it arms. The wake-ups of the log writers and of the connector's queues
// that the export asks for are posted together as it returns, after the lock is let go, as a loop thread's are at the
// end of its message.
class TExportScope {
 public:
  TExportScope();
  ~TExportScope();

 private:
  TMessageEndScope m_WakeUps;
  TEngineLock m_Lock{TEngineLock::TForExport{}};
  TBorrowedLoop m_ConnectorLoop;
};

// Whether the calling thread is inside a callback to the host, where finalising would wait for itself.
bool InHostCallback();

namespace detail {
struct TThreadDepths;

class THostCallScope {
 public:
  THostCallScope();
  ~THostCallScope();
  THostCallScope(const THostCallScope&) = delete;
  THostCallScope& operator=(const THostCallScope&) = delete;

 private:
  TThreadDepths& m_Depths;  // this thread's, looked up once for both ends of the call
  int m_nReleasedDepth;
};
}  // namespace detail

// The one way to call the host. Outside an export the lock is let go for the call, so the host may call any export, or
// wait for one of its threads that is inside one. The engine can therefore change across this call: keep no iterator
// and no other lock, and keep alive what you still need. An exception is logged under `where` and gives false.
template <class Call>
bool CallHost(std::string_view where, Call&& call) {
  const detail::THostCallScope scope;
  return Guarded(call, [where](const std::string& error) { AppendLogError("{}: {}", where, error); });
}

}  // namespace velmar
