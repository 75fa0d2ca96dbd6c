/*
 * Checks how a server's reported time, tied to a local tick, is carried to other ticks, and how
 * times convert to and from date values. A marker adds the distance between two ticks to the
 * reported time, so ticks before the report lead backwards. The later tests set a simulated clock,
 * which makes local time, message delay and uptime exact numbers.
 */
#include "core/time_markers.h"

#include <gtest/gtest.h>

#include <bit>
#include <ctime>

#include "platform/numbers.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

TEST(TimeMarkers, AReportIsProjectedBothWaysAcrossTheCalendar) {
  // The third field is the day of the week, with Sunday as 0, so it has to roll over along with
  // the date: from Sunday 31 December to Monday 1 January. Tick 11'500 is 1,500 ms after the
  // report and takes 23:59:59.000 to 00:00:00.500.
  const TServerTime reported{2023, 12, 0, 31, 23, 59, 59, 0};
  const auto marker = TServerTimeMarker::Create(reported, {.m_nTicks = 10'000});
  EXPECT_TRUE(marker.IsSynchronized());
  EXPECT_EQ(marker.ProjectToTick(10'000), reported);
  EXPECT_EQ(marker.ProjectToTick(11'500), (TServerTime{2024, 1, 1, 1, 0, 0, 0, 500}));
  EXPECT_EQ(marker.ProjectToTick(9'999), (TServerTime{2023, 12, 0, 31, 23, 59, 58, 999}));
}

TEST(TimeMarkers, AProjectionStraightToADateTimeHasTheBitsOfTheOneThroughTheFields) {
  struct TCase {
    TServerTime reported;
    TWindowsTick ticks;
  };
  const TCase cases[] = {
      {{2024, 1, 1, 1, 0, 0, 0, 0}, 11'500},
      {{2023, 12, 0, 31, 23, 59, 59, 999}, 10'001},  // over midnight into a new year
      {{2023, 12, 0, 31, 23, 59, 59, 0}, 9'999},     // back
      {{1899, 12, 6, 30, 0, 0, 0, 0}, 9'999},        // into the days before the epoch, which count down
      {{1850, 6, 0, 2, 13, 14, 15, 16}, 10'000 + 86'400'123},
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 9'999},          // before the calendar: zero
      {{9999, 12, 5, 31, 23, 59, 59, 999}, 10'001},  // after it
      {{2023, 2, 0, 30, 0, 0, 0, 0}, 10'500},        // fields that are no date start the calendar
  };
  for (const auto& [reported, ticks] : cases) {
    const auto marker = TServerTimeMarker::Create(reported, {.m_nTicks = 10'000});
    // The bits are compared because == would accept -0.0 for 0.0 and would reject two equal NaNs.
    const TDateTime direct = marker.ProjectToDateTime(ticks);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(direct),
              std::bit_cast<std::uint64_t>(marker.ProjectToTick(ticks).ToDateTime()))
        << reported.wYear << "-" << reported.wMonth << "-" << reported.wDay << " " << ticks;
    EXPECT_EQ(marker.ProjectToMilliseconds(ticks), DateTimeToMilliseconds(direct));
  }
  // A marker that was given no report must agree on both paths too, here a whole day of ticks on.
  const TServerTimeMarker none;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(none.ProjectToDateTime(86'400'000)),
            std::bit_cast<std::uint64_t>(none.ProjectToTick(86'400'000).ToDateTime()));
  const auto marker = TServerTimeMarker::Create({2024, 1, 1, 1, 0, 0, 0, 0}, {.m_nTicks = 10'000});
  EXPECT_EQ(marker.ProjectToDateTime(11'500), EncodeDateTime(2024, 1, 1, 0, 0, 1, 500));
  EXPECT_EQ(marker.ProjectToDateTime(9'999), EncodeDateTime(2023, 12, 31, 23, 59, 59, 999));
  // Days since 30 December 1899, in milliseconds.
  EXPECT_EQ(marker.ProjectToMilliseconds(11'500), std::int64_t{45'292} * MSecsPerDay + 1'500);
}

TEST(TimeMarkers, ConversionsAreExactAndNeverThrow) {
  const TServerTime leapDay{2024, 2, 4, 29, 23, 59, 59, 999};
  // 45352 is 1 March 2024, so the last millisecond of the leap day lies just below it. The way
  // back through FromDateTime also has to find the weekday again, Thursday as 4.
  EXPECT_NEAR(leapDay.ToDateTime(), 45352 - OneMillisecond, OneMillisecond / 100);
  EXPECT_EQ(TServerTime::FromDateTime(leapDay.ToDateTime()), leapDay);

  // Input that gives no date, such as NaN, a huge number, 30 February or a sum beyond the range,
  // ends in an empty time or zero instead of an exception.
  EXPECT_EQ(TServerTime::FromDateTime(NaN), TServerTime{});
  EXPECT_EQ(TServerTime::FromDateTime(1e300), TServerTime{});
  EXPECT_EQ((TServerTime{2023, 2, 0, 30}).ToDateTime(), 0);
  EXPECT_EQ(leapDay + INT64_MAX, TServerTime{});
  EXPECT_EQ(leapDay + INT64_MIN, TServerTime{});
}

TEST(TimeMarkers, StandInsUseLocalTimeOrAnOffsetFromUtc) {
  // In a POSIX zone the sign counts westwards, so JST-9 is nine hours ahead of UTC and noon
  // becomes 21:00. The C library takes up the changed variable at tzset.
  std::optional<TScopedEnvironment> zone(std::in_place, "TZ", "JST-9");
  tzset();
  test::TTestClock clock;
  clock.SetUtc(EncodeDateTime(2024, 3, 9, 12, 0, 0, 0));
  EXPECT_EQ(TServerTimeMarker::Default().ReportedServerTime().wHour, 21);
  // The offset is a fraction of a day that is taken off UTC: 0.125 is three hours, so 12:00
  // becomes 9:00.
  EXPECT_EQ(TServerTimeMarker::FromOffset(0.125).ReportedServerTime().wHour, 9);
  EXPECT_FALSE(TServerTimeMarker::FromOffset(0.125).IsSynchronized());
  EXPECT_EQ(TimeAtTick(GetTickCount64() - 1'000), (TLocalTime{2024, 3, 6, 9, 20, 59, 59, 0}));
  // The variable has to be restored before tzset runs again, or the test zone would stay in force
  // for later tests.
  zone.reset();
  tzset();
}

TEST(TimeMarkers, AMessagesTimeLeavesOutItsWaitInTheQueue) {
  test::TTestClock clock(EncodeDate(2024, 3, 9));
  const TTimeMarker posted = TTimeMarker::Create();
  Post(TMessageLoop::Current().ThreadID(), 1);
  clock.Advance(495ms);

  TMessageTimeMarker seen;
  // The marker is taken inside the handler, 495 ms after posting, yet it has to equal the one made
  // just before the post.
  test::PumpMessages([&](TMessage&) { seen = TTimeMarker::AtMessageTime(); });
  EXPECT_EQ(seen.nDelay, 495);
  EXPECT_EQ(seen.Marker.m_nTicks, posted.m_nTicks);
  EXPECT_EQ(seen.Marker.m_stLocalTime, posted.m_stLocalTime);
}

TEST(TimeMarkers, UptimeCountsFromTheFirstStart) {
  test::TTestClock clock;
  RecordStartMarker();
  // Uptime is compared as a difference, since an earlier test in the process may have set the
  // start already. The second RecordStartMarker must leave that start alone, and a tick as early
  // as 1 gives zero, not a negative time.
  const TMillisecond before = TicksSinceStart(GetTickCount64());
  clock.Advance(7ms);
  RecordStartMarker();
  EXPECT_EQ(TicksSinceStart(GetTickCount64()), before + 7);
  EXPECT_EQ(TicksSinceStart(1), 0);
}

}  // namespace
}  // namespace velmar
