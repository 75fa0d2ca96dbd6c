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
