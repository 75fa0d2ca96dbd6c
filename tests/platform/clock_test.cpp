#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(Clock, StandsStillUntilDrivenAndNeverGoesBack) {
  std::int64_t end = 0;
  {
    TTestClock clock;
    clock.SetUtc(EncodeDateTime(2024, 2, 28, 23, 59, 59, 999));
    const TStopwatch stopwatch;
    EXPECT_EQ(stopwatch.ElapsedNanos(), 0);

    clock.Advance(24h + 2ms);
    EXPECT_EQ(stopwatch.ElapsedMillis(), 86'400'002);
    EXPECT_TRUE(SameDateTime(NowUtc(), EncodeDateTime(2024, 3, 1, 0, 0, 0, 1)));
    end = GetNanoTickCount();
  }
  EXPECT_GE(GetNanoTickCount(), end);
  EXPECT_NEAR(static_cast<double>(DateTimeToUnix(NowUtc())), static_cast<double>(time(nullptr)), 60);
}

// The coarse reading is driven with the other, and runs a few milliseconds behind it at most.
TEST(Clock, TheCoarseReadingIsOfTheSameTimeAndNeverAhead) {
  {
    TTestClock clock;
    EXPECT_EQ(GetCoarseNanoTickCount(), GetNanoTickCount());
    clock.Advance(250ms);
    EXPECT_EQ(GetCoarseNanoTickCount(), GetNanoTickCount());
  }
  for (int round = 0; round < 1000; ++round) {
    const std::int64_t before = GetNanoTickCount();
    const std::int64_t coarse = GetCoarseNanoTickCount();
    const std::int64_t after = GetNanoTickCount();
    ASSERT_LE(coarse, after);
    ASSERT_GT(coarse, before - std::chrono::nanoseconds(50ms).count());
  }
}

TEST(Clock, LocalTimeFollowsTheZoneAtThatDate) {
  {
    const TScopedEnvironment zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
    tzset();
    // In 2024 the clocks went from 02:00 to 03:00 on 10 March, which was 07:00 UTC.
    EXPECT_EQ(UtcOffsetMinutesAtUtc(EncodeDateTime(2024, 3, 10, 6, 59, 0, 0)), -300);
    EXPECT_EQ(UtcOffsetMinutesAtUtc(EncodeDateTime(2024, 3, 10, 7, 0, 0, 0)), -240);
    EXPECT_EQ(UtcOffsetMinutesAtLocal(EncodeDateTime(2024, 3, 10, 1, 59, 0, 0)), -300);
    EXPECT_EQ(UtcOffsetMinutesAtLocal(EncodeDateTime(2024, 3, 10, 3, 0, 0, 0)), -240);

    const TTestClock clock(EncodeDateTime(2024, 7, 1, 22, 30, 0, 0));
    EXPECT_TRUE(SameDateTime(NowUtc(), EncodeDateTime(2024, 7, 2, 2, 30, 0, 0)));
    EXPECT_EQ(Today(), EncodeDate(2024, 7, 1));
  }
  tzset();
}

// The same second asked again shows the same local time, one zone read anew within it shows that zone's, and the next
// second shows the offset that starts with it.
TEST(Clock, TheLocalTimeOfEachSecondFollowsTheZoneOfThen) {
  {
    const TScopedEnvironment zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
    TTestClock clock;
    // Half a second before the clocks went from 02:00 to 03:00 on 10 March 2024, at 07:00 UTC.
    clock.SetUtc(EncodeDateTime(2024, 3, 10, 6, 59, 59, 500));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 3, 10, 1, 59, 59, 500))) << i;
    clock.Advance(500ms);
    EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 3, 10, 3, 0, 0, 0)));
    {
      const TScopedEnvironment utc("TZ", "UTC0");
      EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 3, 10, 7, 0, 0, 0)));
    }
    EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 3, 10, 3, 0, 0, 0)));
    clock.SetUtc(EncodeDateTime(2024, 3, 10, 6, 59, 59, 0));
    EXPECT_TRUE(SameDateTime(Now(), EncodeDateTime(2024, 3, 10, 1, 59, 59, 0)));
  }
  tzset();
}

// A thread that reads the clock second after second keeps the offset that it found across those seconds, and the
// local time, as a date and in milliseconds, still changes at the very millisecond at which the zone's offset does,
// whether the kept span reached the change or not, forward or back, and for a clock set back before it.
TEST(Clock, TheLocalTimeChangesAtTheMillisecondOfTheZonesChange) {
  struct TStep {
    std::chrono::milliseconds nAdvance;
    TDateTime dtLocal;
  };
  struct TCase {
    const char* pName;
    TDateTime dtStartUtc;
    TDateTime dtStartLocal;
    std::vector<TStep> lstSteps;
  };
  // In 2024 the clocks went from 02:00 to 03:00 on 10 March at 07:00 UTC, and from 02:00 back to 01:00 on 3 November
  // at 06:00 UTC.
  const TCase cases[] = {
      {"a span that ends past the change",
       EncodeDateTime(2024, 3, 10, 6, 59, 30, 0),
       EncodeDateTime(2024, 3, 10, 1, 59, 30, 0),
       {{29'999ms, EncodeDateTime(2024, 3, 10, 1, 59, 59, 999)},
        {1ms, EncodeDateTime(2024, 3, 10, 3, 0, 0, 0)},
        {59'000ms, EncodeDateTime(2024, 3, 10, 3, 0, 59, 0)},
        {1'000ms, EncodeDateTime(2024, 3, 10, 3, 1, 0, 0)}}},
      {"spans that follow each other up to the change",
       EncodeDateTime(2024, 3, 10, 6, 58, 10, 0),
       EncodeDateTime(2024, 3, 10, 1, 58, 10, 0),
       {{45'000ms, EncodeDateTime(2024, 3, 10, 1, 58, 55, 0)},
        {64'999ms, EncodeDateTime(2024, 3, 10, 1, 59, 59, 999)},
        {1ms, EncodeDateTime(2024, 3, 10, 3, 0, 0, 0)}}},
      {"back to standard time",
       EncodeDateTime(2024, 11, 3, 5, 59, 20, 0),
       EncodeDateTime(2024, 11, 3, 1, 59, 20, 0),
       {{39'999ms, EncodeDateTime(2024, 11, 3, 1, 59, 59, 999)},
        {1ms, EncodeDateTime(2024, 11, 3, 1, 0, 0, 0)},
        {-1ms, EncodeDateTime(2024, 11, 3, 1, 59, 59, 999)},
        {-40'000ms, EncodeDateTime(2024, 11, 3, 1, 59, 19, 999)},
        {40'001ms, EncodeDateTime(2024, 11, 3, 1, 0, 0, 0)}}},
  };
  const TScopedEnvironment zone("TZ", "EST5EDT,M3.2.0,M11.1.0");
  TTestClock clock;
  for (const TCase& test : cases) {
    // Another thread's first reading, since each thread keeps its own.
    std::thread([&] {
      clock.SetUtc(test.dtStartUtc);
      TDateTime utc = test.dtStartUtc;
      EXPECT_TRUE(SameDateTime(Now(), test.dtStartLocal)) << test.pName;
      EXPECT_EQ(ReadClocksTogether().LocalMilliseconds(), DateTimeToMilliseconds(test.dtStartLocal)) << test.pName;
      for (const TStep& step : test.lstSteps) {
        clock.SetUtc(utc = IncMilliSecond(utc, step.nAdvance.count()));
        EXPECT_TRUE(SameDateTime(Now(), step.dtLocal)) << test.pName << " at " << DateTimeToStr(utc);
        EXPECT_TRUE(SameDateTime(UtcToLocal(utc), step.dtLocal)) << test.pName << " at " << DateTimeToStr(utc);
        EXPECT_EQ(ReadClocksTogether().LocalMilliseconds(), DateTimeToMilliseconds(step.dtLocal))
            << test.pName << " at " << DateTimeToStr(utc);
      }
    }).join();
  }
}

// A reading of both clocks while another thread moves them sees both moved or neither: every move shifts both by the
// same whole milliseconds, so that the two stay the same distance apart in every reading. Read one after the other,
// the monotonic time before the wall clock's, they are a move apart now and then.
TEST(Clock, BothClocksReadTogetherAreOfOneMoment) {
  constexpr int c_nMoves = 20'000;
  TTestClock clock;
  const TClockReading first = ReadClocksTogether();
  std::atomic<bool> moved = false;
  std::thread mover([&] {
    for (int k = 0; k < c_nMoves; ++k) clock.Advance(1ms);
    moved = true;
  });
  int readings = 0;
  int apart = 0;
  while (!moved) {
    const TClockReading now = ReadClocksTogether();
    ++readings;
    if ((now.nUnixMillis - first.nUnixMillis) * NanosPerMilli != now.nNanoTicks - first.nNanoTicks) ++apart;
  }
  mover.join();
  EXPECT_EQ(apart, 0) << "of " << readings << " readings";
  const TClockReading last = ReadClocksTogether();
  EXPECT_EQ(last.nNanoTicks - first.nNanoTicks, c_nMoves * NanosPerMilli);
  EXPECT_EQ(last.nUnixMillis - first.nUnixMillis, c_nMoves);
  EXPECT_TRUE(SameDateTime(last.Utc(), NowUtc()));
  EXPECT_TRUE(SameDateTime(last.Local(), Now()));
  EXPECT_EQ(last.TickCount64(), GetTickCount64());
}

}  // namespace
}  // namespace velmar
