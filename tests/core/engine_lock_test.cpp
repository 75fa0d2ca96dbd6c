#include "core/engine_lock.h"

#include <gmock/gmock.h>

#include "core/mailboxes.h"
#include "core/timer.h"
#include "platform/exceptions.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace test;

TEST(EngineLock, AThreadThatRetakesItAtOnceDoesNotStarveTheExports) {
  constexpr int Exports = 200;
  int finished = 0;
  std::jthread connector([&] {
    while (true) {
      const TEngineLock lock;
      const TEngineLock nested;
      if (finished == 2 * Exports) return;
    }
  });
  const auto callExports = [&] {
    for (int i = 0; i < Exports; ++i) {
      const TExportScope scope;
      const int before = finished;
      std::this_thread::yield();
      finished = before + 1;
    }
  };
  const std::jthread first(callExports);
  const std::jthread second(callExports);
}

// Threads that queue for it while it is held sleep, and each is woken in turn: none takes it beside another, and none
// is left asleep when it is let go.
TEST(EngineLock, ThreadsThatWaitForItTakeItOneAtATimeAndAllGetIt) {
  constexpr int Threads = 6, Turns = 2000;
  int holders = 0, most = 0;
  long long turns = 0;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < Threads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < Turns; ++i) {
          const TEngineLock lock;
          most = std::max(most, ++holders);
          // Held across a yield, so that the others queue and fall asleep on it.
          if (i % 10 == 0) std::this_thread::yield();
          ++turns;
          --holders;
        }
      });
    }
  }
  EXPECT_EQ(turns, Threads * Turns);
  EXPECT_EQ(most, 1);
}

// Host threads queue for exports while the connector thread holds the lock: one of them waits among the lock's own
// turns, the others in front of it, so that the connector thread, back from a host call, waits behind that one and
// not behind all of them. All get in once it lets go.
TEST(EngineLock, ExportsWaitForTheLockOneAtATimeBehindTheConnectorThread) {
  constexpr std::uint32_t Exports = 12;
  std::atomic<std::uint32_t> entered = 0;
  std::vector<std::jthread> hosts;
  {
    const TEngineLock lock;
    for (std::uint32_t host = 0; host < Exports; ++host) {
      hosts.emplace_back([&] {
        const TExportScope scope;
        ++entered;
      });
    }
    // The connector thread and the first export hold the lock's turns; every export holds one of the exports' queue.
    EXPECT_TRUE(WaitUntil([] { return TEngineLock::TurnsForTests().nExports == Exports; }));
    EXPECT_EQ(TEngineLock::TurnsForTests().nLock, 2u);
    EXPECT_TRUE(CallHost("Test", [] {}));
    EXPECT_TRUE(TEngineLock::IsHeldByCurrentThread());
    EXPECT_LE(TEngineLock::TurnsForTests().nLock, 2u);
  }
  for (std::jthread& host : hosts) host.join();
  EXPECT_EQ(entered, Exports);
  EXPECT_EQ(TEngineLock::TurnsForTests().nLock, 0u);
  EXPECT_EQ(TEngineLock::TurnsForTests().nExports, 0u);
}

// While the connector thread is behind, the export at the head of the exports' queue waits at the door in front of
// the lock's queue, through the connector's host calls, until the connector has handled RecordsPerExport reports; the
// next waits for as many again, and the end of the backlog lets the rest in. The connector's own export, from a host
// call, passes the door. The longest wait is out of reach here.
TEST(EngineLock, ABehindConnectorLetsOneExportJoinTheQueueForEveryFewReports) {
  constexpr std::int64_t Hour = 3'600'000'000'000;
  std::atomic<int> entered = 0;
  std::vector<std::jthread> hosts;
  {
    const TEngineLock lock;
    TConnectorBacklog backlog(Hour);
    backlog.Behind(true);
    for (int host = 0; host < 2; ++host) {
      hosts.emplace_back([&] {
        const TExportScope scope;
        ++entered;
      });
    }
    // One export waits at the door, the other, if any, behind it in the exports' queue; only the connector holds a
    // turn of the lock.
    const auto heldAtDoor = [](std::uint32_t exports) {
      const TEngineLock::TTurns turns = TEngineLock::TurnsForTests();
      return turns.nHeldBack == 1 && turns.nExports == exports && turns.nLock == 1;
    };
    ASSERT_TRUE(WaitUntil([&] { return heldAtDoor(2); }));
    for (std::uint32_t report = 1; report < TConnectorBacklog::RecordsPerExport; ++report) {
      backlog.Handled();
      EXPECT_TRUE(CallHost("Test", [] { const TExportScope own; }));
    }
    EXPECT_TRUE(heldAtDoor(2));
    EXPECT_EQ(entered, 0);

    // The last of the reports lets the first export join the lock's queue; the second waits at the door in its place.
    backlog.Handled();
    EXPECT_TRUE(WaitUntil([] { return TEngineLock::TurnsForTests().nLock == 2; }));
    EXPECT_TRUE(CallHost("Test", [] {}));
    EXPECT_TRUE(WaitUntil([&] { return heldAtDoor(1); }));
    EXPECT_EQ(entered, 1);

    backlog.Behind(false);
    EXPECT_TRUE(WaitUntil([] { return TEngineLock::TurnsForTests().nHeldBack == 0; }));
  }
  for (std::jthread& host : hosts) host.join();
  EXPECT_EQ(entered, 2);
  EXPECT_EQ(TEngineLock::TurnsForTests().nExports, 0u);
}

// A host call of a behind connector that waits for an export of another host thread, which no report can let in
// meanwhile, waits for the longest wait and no more: the export gets in.
TEST(EngineLock, AnExportHeldBackByABehindConnectorGetsInAfterTheLongestWait) {
  const TEngineLock lock;
  TConnectorBacklog backlog(1'000'000);
  backlog.Behind(true);
  bool entered = false;
  EXPECT_TRUE(CallHost("Test", [&] {
    std::jthread([&] {
      const TExportScope scope;
      entered = true;
    }).join();
  }));
  EXPECT_TRUE(entered);
  EXPECT_EQ(TEngineLock::TurnsForTests().nHeldBack, 0u);
}

TEST(EngineLock, ACallbackMayCallAnExportOrWaitForAHostThreadInsideOne) {
  const TEngineLock lock;
  {
    const TEngineLock nested;
    EXPECT_TRUE(CallHost("Test", [] {
      EXPECT_TRUE(InHostCallback());
      std::jthread([] { const TExportScope scope; }).join();

      const TExportScope scope;
      CallHost("Nested", [] { EXPECT_TRUE(TEngineLock::IsHeldByCurrentThread()); });
    }));
  }
  EXPECT_TRUE(TEngineLock::IsHeldByCurrentThread());
  EXPECT_FALSE(InHostCallback());
}

TEST(EngineLock, AThrowingCallbackIsLoggedAndTheLockTakenBack) {
  const TLogCapture log;
  const TEngineLock lock;
  EXPECT_FALSE(CallHost("TManager.InvokeState", [] { throw Exception("boom"); }));
  EXPECT_TRUE(log.Contains("TManager.InvokeState: boom"));
  EXPECT_TRUE(TEngineLock::IsHeldByCurrentThread());
}

TEST(EngineLock, ATimerArmedInsideAnExportFiresOnTheConnectorThread) {
  TTestClock clock;
  std::atomic<TThreadID> firedOn = 0;
  TVelmarTimer timer = TVelmarTimer::Disabled("T", 100, [&] { firedOn = GetCurrentThreadID(); });
  const TLoopThread connector;
  g_nConnectorThreadID = connector.ThreadID();
  std::jthread([&] {
    const TExportScope scope;
    timer.SetEnabled(true);
    EXPECT_EQ(TMessageLoop::Find(GetCurrentThreadID()), nullptr);
  }).join();
  g_nConnectorThreadID = 0;

  clock.Advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(WaitUntil([&] { return firedOn == connector.ThreadID(); }));
}

}  // namespace
}  // namespace velmar
