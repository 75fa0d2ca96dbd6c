/*
 * Drives two watchdogs by calling CheckOnce by hand. The feed watchdog compares the ages of the
 * last producer and dispatch activity on a clock that the test advances; the engine watchdog
 * counts polls in which a value read through a callback stays the same. Both tell their handler
 * only of changes of state.
 */
#include "api/watchdogs.h"

#include <gmock/gmock.h>

#include "platform/exceptions.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(FeedWatchdog, StallsAndRecoversOnlyWhileDataArrives) {
  TTestClock clock;
  TLogCapture log;
  std::vector<bool> changes;
  TConnectorFeedWatchdog watchdog([&](bool stalled) { changes.push_back(stalled); }, 30);
  const auto stalledAfter = [&](std::chrono::seconds time) {
    clock.Advance(time);
    watchdog.CheckOnce();
    return watchdog.Stalled();
  };
  // Before any activity is noted, no length of silence counts as a stall.
  EXPECT_FALSE(stalledAfter(100s));

  watchdog.NotifyDispatchActivity();
  clock.Advance(20s);
  watchdog.NotifyProducerActivity();
  EXPECT_FALSE(stalledAfter(9s));
  // Dispatch is now exactly 30 s old, which is enough, while the producer's data is 10 s old.
  EXPECT_TRUE(stalledAfter(1s));
  EXPECT_TRUE(log.Contains("STALLED detected | ProducerAge=10000ms DispatchAge=30000ms")) << log.Text();

  clock.Advance(20s);
  watchdog.NotifyDispatchActivity();
  // Fresh dispatch alone does not end the stall: the producer has been silent for 30 s by now.
  EXPECT_TRUE(stalledAfter(0s));
  watchdog.NotifyProducerActivity();
  EXPECT_FALSE(stalledAfter(0s));
  EXPECT_THAT(changes, ElementsAre(true, false));
}

TEST(EngineWatchdog, FreezesAtTheSixthPollWithoutProgressOfAThreadThatShouldMove) {
  TLogCapture log;
  std::vector<bool> changes;
  std::optional<std::int32_t> main;
  std::optional<std::int32_t> calc;
  const auto failingHandler = [&](bool frozen) {
    changes.push_back(frozen);
    throw Exception("handler failure");
  };
  TEngineHealthWatchdog watchdog(
      failingHandler, [&] { return main; }, [&] { return calc; }, 5, 26);
  const auto frozenAfter = [&](int polls) {
    while (polls-- > 0) watchdog.CheckOnce();
    return watchdog.IsFrozen();
  };
  EXPECT_FALSE(frozenAfter(20));

  calc = 1;
  // The first poll only takes the value. Five without progress make 25 s, short of 26; the sixth
  // makes 30.
  EXPECT_FALSE(frozenAfter(1 + 5));
  EXPECT_TRUE(frozenAfter(1));
  main = 1;
  EXPECT_TRUE(frozenAfter(1 + 6));
  calc = 2;
  // The calc value moves again, but main is still frozen and holds the state until its value is
  // gone.
  EXPECT_TRUE(frozenAfter(1));
  main.reset();
  EXPECT_FALSE(frozenAfter(1));

  // Two components froze, yet the overall state changed only twice.
  EXPECT_THAT(changes, ElementsAre(true, false));
  EXPECT_EQ(log.Count("CheckComponent: FROZEN detected | Component="), 2);
  EXPECT_EQ(log.Count("#Silent#TEngineHealthWatchdog.FireStateChange: handler failure"), 2);
}

// Neither watchdog polls faster than it can: a feed threshold below its 5 s poll is raised to it, and an engine poll of
// 0 s to 1 s, whose threshold of 3 s is then three polls.
TEST(Watchdogs, ThresholdsAndPollsBelowTheirFloorsAreRaised) {
  TTestClock clock;
  TConnectorFeedWatchdog feed({}, 3);
  feed.NotifyDispatchActivity();
  clock.Advance(4s);
  feed.NotifyProducerActivity();
  feed.CheckOnce();
  EXPECT_FALSE(feed.Stalled());
  clock.Advance(1s);
  feed.CheckOnce();
  EXPECT_TRUE(feed.Stalled());

  const std::optional<std::int32_t> still = 7;
  TEngineHealthWatchdog engine(
      {}, [&] { return still; }, {}, 0, 3);
  // The first poll takes the value, and the three after it complete the threshold.
  for (const bool expected : {false, false, false, true}) {
    engine.CheckOnce();
    EXPECT_EQ(engine.IsFrozen(), expected);
  }
}

}  // namespace
}  // namespace velmar::test
