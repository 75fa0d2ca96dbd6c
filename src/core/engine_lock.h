// The one lock over everything that lives on the connector thread: assets, books, subscriptions, brokers, accounts,
// orders and positions. It is recursive and is granted in order of arrival, so a busy feed cannot starve an export.
// Exports queue among themselves first and join the lock's own queue one at a time, so that the connector thread,
// which lets the lock go for every host callback, waits behind one export when it takes it back, not behind every host
// thread: each callback still lets an export in, but host threads that call exports without pause cannot keep the
// connector from the reports that they cause. While the connector thread is behind on the reports that it has
// received, it also holds exports at a door between that queue and the lock's, letting one in for every few reports
// that it handles, for a bounded time each (see TConnectorBacklog). Take it before g_csOrderEntry and before any leaf
// lock.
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

  // For tests: the threads that hold or wait for a turn of the lock itself, and of the exports' queue in front of it,
  // the export, if any, that heads that queue and waits until a behind connector lets it join the lock's, and whether
  // the connector is behind, with how often it has let an export through so far.
  struct TTurns {
    std::uint32_t nLock = 0;
    std::uint32_t nExports = 0;
    std::uint32_t nHeldBack = 0;
    bool bConnectorBehind = false;
    std::uint32_t nLetIn = 0;
  };
  static TTurns TurnsForTests();

 private:
  friend class TExportScope;
  struct TForExport {};
  // Taken first in the exports' own queue.
  explicit TEngineLock(TForExport);
};

// The connector thread's hold over exports while it drains a backlog of reports: while more wait for it than it
// handles in a few milliseconds, the export at the head of the exports' queue joins the lock's own queue only once the
// connector has handled RecordsPerExport reports since the last export joined, or once it has waited `longestWait`,
// whichever comes first. Host threads that send orders as fast as they can are so held to the pace at which the
// connector tells them what became of them, where each host call would otherwise let an export in, two or three for
// every order, and the reports would pile up; a host that must cancel waits behind a few reports, not a backlog of
// seconds. The connector's own exports, from its host calls, are never held. Only the connector thread makes one,
// around a drain of reports; its end, or the backlog's, lets exports in at every release again. The market-data feed
// makes none: its trades never hold an export back.
class TConnectorBacklog {
 public:
  static constexpr std::uint32_t RecordsPerExport = 4;
  // Long enough for a few reports, short enough that a host callback that waits for another host thread's export,
  // which no report can pass while the callback runs, waits no longer than that.
  static constexpr std::int64_t DefaultLongestWaitNs = 2'000'000;

  explicit TConnectorBacklog(std::int64_t longestWait = DefaultLongestWaitNs);
  ~TConnectorBacklog();
  TConnectorBacklog(const TConnectorBacklog&) = delete;
  TConnectorBacklog& operator=(const TConnectorBacklog&) = delete;

  // Whether more reports wait than the bound.
  void Behind(bool behind);
  // After each report: while behind, every RecordsPerExport-th lets the waiting export join.
  void Handled() {
    if (m_bBehind && ++m_nSinceExport == RecordsPerExport) LetOneIn();
  }

 private:
  void LetOneIn();

  const std::int64_t m_nLongestWaitNs;
  bool m_bBehind = false;
  std::uint32_t m_nSinceExport = 0;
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
