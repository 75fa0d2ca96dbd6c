/*
 * Runs timers and throttlers on a simulated clock and compares the moments of their calls, in
 * milliseconds, with expected lists. RunFor moves the clock on and lets due events run, while an
 * event that advances the clock itself plays a slow one. What a timer reports about failures,
 * delays and its share of a thread's time is read from the captured log.
 */
#include "core/timer.h"

#include <gmock/gmock.h>

#include "core/throttler.h"
#include "logging/statistic_types.h"
#include "platform/exceptions.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;
using testing::ElementsAre;

// The clock is declared before the stopwatch because members are built in order and the stopwatch
// measures simulated time from its construction. The record callback notes how far that time has
// come.
class Timer : public testing::Test {
 protected:
  TTestClock clock;
  TLogCapture log;
  TStopwatch sinceStart;
  std::vector<std::int64_t> calls;
  const std::function<void()> record = [this] { calls.push_back(sinceStart.ElapsedMillis()); };
};

TEST_F(Timer, RunsOnceItHasAnEventAndOnlyAChangeRestartsIt) {
  TVelmarTimer timer("T");
  timer.SetInterval(100);
  EXPECT_FALSE(timer.IsScheduled());
  timer.SetOnTimer(record);
  clock.RunFor(150ms);
  // Enabling an enabled timer and setting the interval it has are no changes, so the call due at
  // 200 ms keeps its time. Restart at 250 ms does begin a new interval, which moves the next call
  // from 300 to 350 ms, and an interval of 0 then stops the timer.
  timer.SetEnabled(true);
  timer.SetInterval(100);
  clock.RunFor(100ms);
  timer.Restart();
  clock.RunFor(100ms);
  timer.SetInterval(0);
  clock.RunFor(300ms);
  EXPECT_THAT(calls, ElementsAre(100, 200, 350));
}

TEST_F(Timer, MovesToTheThreadThatEnablesItAgain) {
  std::vector<TThreadID> firedOn;
  TVelmarTimer timer = TVelmarTimer::Disabled("T", 100, [&] { firedOn.push_back(GetCurrentThreadID()); });
  const TLoopThread other;
  timer.SetEnabled(true);
  // The timer is enabled already, so it is the calling thread that makes the difference here.
  other.Run([&] { timer.SetEnabled(true); });
  clock.Advance(100ms);
  Settle(other.ThreadID());
  // Gives this thread the chance to fire as well, which would show up as a second entry.
  PumpMessages();
  EXPECT_THAT(firedOn, ElementsAre(other.ThreadID()));
}

TEST_F(Timer, AnEventMayDestroyItsTimerAndThrow) {
  auto timer = std::make_unique<TVelmarTimer>("Doomed");
  timer->SetOnTimer([&] {
    // The event destroys the timer that is running it, so the report of the exception cannot rely
    // on the timer still existing. Only the throw follows, as the timer is gone by then. No
    // interval was set: the 1000 in the log line is the default.
    timer.reset();
    throw Exception("boom");
  });
  clock.RunFor(3s, 1s);
  EXPECT_EQ(log.Count("TVelmarTimer.Invoke : OnTimer | TVelmarTimer(Name='Doomed' Interval=1000 Addr=$"), 1);
  EXPECT_TRUE(log.Contains(") | Error=boom")) << log.Text();
}

TEST_F(Timer, AnEventOfFiftyMillisecondsIsLogged) {
  // The limit is inclusive: 49 ms leaves no line, 50 ms leaves one.
  for (const auto& [duration, lines] : {std::pair(49ms, 0), std::pair(50ms, 1)}) {
    TVelmarTimer timer("Slow");
    timer.SetOnTimer([&] { clock.Advance(duration); });
    clock.RunFor(1s, 1s);
    EXPECT_EQ(log.Count("TVelmarTimer.Invoke : Delay | TVelmarTimer(Name='Slow'"), lines);
  }
}

TEST_F(Timer, TimersThatTakeOverFivePercentOfAThreadAreReported) {
  // Static, so that the provider can reach it without a capture. It is cleared for the case that
  // the test is repeated in one process, and it keeps the first report alone.
  static std::string statistic;
  statistic.clear();
  SetGlobalProvider([](int type, const std::string& name, const std::string& mean, const std::string& share) {
    if (statistic.empty()) statistic = fmt::format("{} {} {} {}", type, name, mean, share);
  });
  // On a new thread, whose first period starts now.
  TLoopThread().Run([&] {
    TVelmarTimer heavy = TVelmarTimer::Disabled("Heavy", 4000, [&] { clock.Advance(300ms); });
    TVelmarTimer light = TVelmarTimer::Disabled("Light", 7000, [&] { clock.Advance(100ms); });
    heavy.Restart();
    light.Restart();
    // 9,300 ms of steps and 700 ms spent inside events make up the 10 s period. Heavy runs twice
    // for 300 ms, which is 6 %, and Light once for 100 ms, which is 1 % and too little to be
    // listed.
    clock.RunFor(9300ms, 100ms);
    // The next period starts at the report: the heavy timer's two or three calls are above 5 % of it again.
    clock.RunFor(10s, 100ms);
  });
  // The provider is global and would otherwise stay in place for later tests.
  SetGlobalProvider(nullptr);
  EXPECT_EQ(log.Count("TVelmarTimerCenter.LogAggregatePerfStatistics: TreadId="), 2) << log.Text();
  EXPECT_EQ(log.Count(" Elapsed=10,"), 2) << log.Text();
  EXPECT_TRUE(
      log.Contains(" Elapsed=10,000,000 Total=700,000 (3) Frac=7.00%\r\nHeavy: Total=600,000 (2) Avg=300,000 "
                   "Frac=6.00%"))
      << log.Text();
  EXPECT_FALSE(log.Contains("Light: "));
  EXPECT_EQ(statistic, std::to_string(Ord(TVelmarStatisticType::stVelmarTimer)) + " Heavy 300.000 6");
}

TEST_F(Timer, AnIdleThreadStillSeesAMessageEveryTenSeconds) {
  TLoopThread().Run([&] {
    // The timer is disabled, so the one message pumped in each 10 s is not its event.
    const TVelmarTimer idle = TVelmarTimer::Disabled("Idle", 1, [] {});
    for (int beat = 0; beat < 3; ++beat) {
      clock.Advance(10s);
      EXPECT_EQ(PumpMessages(), 1u);
    }
  });
}

using Throttler = Timer;

TEST_F(Throttler, EarlyRequestsBecomeOneCallAfterTheInterval) {
  TThrottler throttler("T", record);
  // The request at 0 ms runs at once. Those at 30 and 60 ms fall within the default interval of
  // 100 ms and share one call, seen at 110 ms.
  for (int i = 0; i < 3; ++i) {
    throttler.Invoke();
    clock.RunFor(30ms);
  }
  clock.RunFor(500ms);
  EXPECT_THAT(calls, ElementsAre(0, 110));
}

TEST_F(Throttler, ForcingOrShorteningTheIntervalSettlesAPendingCall) {
  TThrottler throttler("T", record);
  throttler.Invoke();
  throttler.Invoke();
  clock.RunFor(20ms);
  // Forcing runs the procedure at 20 ms and drops the pending call. The next request then has to
  // wait, until at 70 ms the shorter interval of 40 ms turns out to have passed already and the
  // call is made at once.
  throttler.Invoke(true);
  EXPECT_FALSE(throttler.IsScheduled());
  throttler.Invoke();
  clock.RunFor(50ms);
  throttler.SetInterval(40);
  clock.RunFor(500ms);
  EXPECT_THAT(calls, ElementsAre(0, 20, 70));
}

TEST_F(Throttler, AWaitOfUnderAMillisecondDoesNotLoseTheCall) {
  TThrottler throttler("T", record);
  throttler.SetInterval(5);
  throttler.Invoke();
  clock.Advance(5ms);
  // The interval is just used up at this point, with no whole millisecond left to wait. The
  // request must still lead to a call, which comes at 6 ms.
  throttler.Invoke();
  clock.RunFor(10ms);
  EXPECT_THAT(calls, ElementsAre(0, 6));
}

TEST_F(Throttler, ReportsAFailingProcedureAndRefusesAMissingOne) {
  // The exception stays inside Invoke and ends up in the log, whereas a missing procedure is
  // refused by the constructor, before any request.
  TThrottler("T", [] { throw Exception("boom"); }).Invoke();
  EXPECT_TRUE(log.Contains("TThrottler.Call : Execution | Name=T Interval=100")) << log.Text();
  EXPECT_THROW(TThrottler("T", nullptr), Exception);
}

}  // namespace
}  // namespace velmar
