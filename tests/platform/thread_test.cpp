/*
 * Checks how a thread treats posts, payloads, exceptions, signals and timed sleeps over its life,
 * and how the two kinds of event differ. Each thread test builds a TThread around a lambda, starts
 * it by hand, and joins it before reading most of what the lambda wrote. That join, not a lock,
 * makes the plain captured variables readable.
 */
#include "platform/thread.h"

#include <gmock/gmock.h>
#include <signal.h>

#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(Thread, KeepsPostsUntilStartedAndHandlesThemBeforeItQuits) {
  std::vector<TMessageID> seen;
  TThreadID ranOn = 0;
  TThread thread("Worker", [&] {
    ranOn = GetCurrentThreadID();
    TMessageLoop::Current().Run([&](TMessage& message) { seen.push_back(message.ID()); });
  });
  ASSERT_TRUE(Post(thread.ThreadID(), 1) && Post(thread.ThreadID(), 2));
  // Terminate comes before Start, yet 1 and 2 are still handled because they were queued ahead of
  // it. The post of 3 is accepted too, but the loop ends before reaching it.
  thread.Terminate();
  ASSERT_TRUE(Post(thread.ThreadID(), 3));

  thread.Start();
  thread.WaitFor();
  EXPECT_THAT(seen, testing::ElementsAre(1, 2));
  EXPECT_EQ(ranOn, thread.ThreadID());
  EXPECT_NE(ranOn, GetCurrentThreadID());
}

TEST(Thread, ADeadThreadDestroysItsPayloadsAndRefusesMore) {
  const auto payload = std::make_shared<int>();
  TEvent release;
  TThread thread("Worker", [&] { release.Wait(); });
  thread.Start();
  ASSERT_TRUE(Post(thread.ThreadID(), 1, payload));
  EXPECT_FALSE(thread.WaitFor(1));
  // One reference is the test's own, the other belongs to the message that the running thread
  // never takes.
  EXPECT_EQ(payload.use_count(), 2);

  release.Set();
  ASSERT_TRUE(thread.WaitFor(30'000));
  EXPECT_EQ(payload.use_count(), 1);
  EXPECT_FALSE(Post(thread.ThreadID(), 1, payload));

  // The temporary thread dies at the end of this statement and takes its queued payload with it,
  // so the count is back to 1 on the next line.
  ASSERT_TRUE(Post(TThread("Never started", [] {}).ThreadID(), 1, payload));
  EXPECT_EQ(payload.use_count(), 1);
}

TEST(Thread, AnEscapedExceptionGoesToTheHandler) {
  // Static, so that the handler can reach it without a capture.
  static std::string reported;
  SetThreadExceptionHandler([](const TThread& thread, std::exception_ptr) { reported = thread.Name(); });
  TThread thread("Failing", [] { throw 1; });
  thread.Start();
  thread.WaitFor();
  SetThreadExceptionHandler(nullptr);
  EXPECT_EQ(reported, "Failing");
}

TEST(Thread, IsNotHitByABrokenPipe) {
  // By default SIGPIPE ends the whole process, so a failure here would stop the test program
  // rather than this one test.
  TThread thread("Writer", [] { raise(SIGPIPE); });
  thread.Start();
  EXPECT_TRUE(thread.WaitFor(30'000));
}

TEST(Thread, PeriodicSleepFollowsTheTestClockAndEndsOnTerminate) {
  TTestClock clock;
  std::atomic<int> rounds = 0;
  TThread thread("Watchdog", [&] {
    while (thread.SleepUnlessTerminated(3'600'000)) ++rounds;
  });
  thread.Start();
  EXPECT_TRUE(WaitUntil([&] {
    // The clock moves on at every poll, since one advance could come before the thread has begun
    // its sleep of 3,600,000 ms, which is one hour.
    clock.Advance(1h);
    return rounds >= 2;
  }));
  thread.Stop();
}

TEST(Event, OnlyAManualOneStaysSet) {
  TEvent manual;
  TEvent automatic(TEventReset::Auto);
  for (TEvent* event : {&manual, &automatic}) {
    EXPECT_FALSE(event->WaitFor(1));
    event->Set();
    // This wait uses up the automatic event's signal but leaves the manual one set, which the two
    // checks after the loop tell apart.
    EXPECT_TRUE(event->WaitFor(0));
  }
  EXPECT_TRUE(manual.WaitFor(0));
  EXPECT_FALSE(automatic.WaitFor(0));
}

}  // namespace
}  // namespace velmar
