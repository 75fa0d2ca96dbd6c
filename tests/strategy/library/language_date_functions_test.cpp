/*
 * Runs one-line scripts through the script engine and compares the slot they leave behind with
 * dates and counts worked out by hand. Dates travel as integers of the form (year - 1900) * 10000
 * + month * 100 + day, so 1240231 reads as 31 February 2024, and times as hour * 100 + minute. Two
 * sources of "now" are kept apart: the bar's own date, which starts at 2 January 2023, and a test
 * clock that must be in place before the script runs. The parameterised suite repeats its checks
 * for two formats of market hours and adds a holiday partway through.
 */
#include "strategy/library/language_date_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "model/calendar/holiday_manager.h"
#include "model/calendar/working_days.h"
#include "platform/date_time.h"
#include "support/log_capture.h"
#include "support/strix_fixture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

using test::TStrixRun;

// X := <expression> over the daily bars from Monday 2 January 2023, on the bar given.
std::int64_t Evaluate(const std::string& strExpression, std::int32_t nBar = 0, const char* strType = "INTEGER") {
  // Six prices give six daily bars, so nBar runs from 0 to 5 and bar 5 falls on Saturday 7 January
  // 2023. A failed parse or run is reported with the expression, but the slot is still read
  // afterwards.
  TStrixRun run(std::string("VAR X: ") + strType + "; BEGIN X := " + strExpression + "; END", {10, 11, 12, 13, 14, 15});
  EXPECT_TRUE(run.compiled.bParsed) << strExpression;
  EXPECT_TRUE(run.RunBar(nBar)) << strExpression;
  return run.Slot("X");
}

bool EvaluateBool(const std::string& strExpression, std::int32_t nBar = 0) {
  // Only the low byte of the slot is taken as the Boolean; the bits above it are ignored.
  return (Evaluate(strExpression, nBar, "BOOLEAN") & 0xFF) != 0;
}

TEST(StrixDateFunctions, CalendarArithmetic) {
  // Taking a date apart is looser than using it. Year, Month and DayOfMonth accept 1240231 and
  // even day 0, while DayOfWeek needs a real date and gives -1; month 13 is refused throughout.
  // Times wrap at midnight in both directions: 12:00 is minute 720, 720 - 3000 = -2280, and two
  // days of 1440 added make 600, which is 10:00. Weekdays count from Sunday as 0, so
  // MinutesIntoWeek(1, 930) is 1440 + 570 = 2010. A shift of 0 working days returns even Saturday
  // 1240120 unchanged.
  const struct {
    const char* expression;
    std::int64_t expected;
  } cases[] = {
      {"Monday + Tuesday * 10 + Wednesday * 100 + Thursday * 1000 + Friday * 10000", 54321},
      {"Saturday * 10 + Sunday", 60},
      {"Year(1240231)", 2024},
      {"Month(1240231)", 2},
      {"DayOfMonth(1240231)", 31},
      {"DayOfWeek(1240231)", -1},
      {"Year(0)", -1},
      {"Year(1241301)", -1},
      {"Year(1240100)", 2024},
      {"ELDate(2024, 2, 31)", 1240231},
      {"ELDate(2024, 13, 1)", -1},
      {"ELDate_Consol(20240115)", 1240115},
      {"DayOfWeek(1240114)", 0},
      {"DayOfWeek(1240120)", 6},
      {"DayOfWeek(1240115)", 1},
      {"CalcDate(1240131, 1)", 1240201},
      {"CalcDate(1240301, -1)", 1240229},
      {"CalcDate(101, 1)", -1},
      {"CalcTime(10, -20)", 2350},
      {"CalcTime(2350, 20)", 10},
      {"CalcTime(960, 0)", -1},
      {"CalcTime(1200, -3000)", 1000},
      {"TimeToMinutes(2400)", -1},
      {"TimeToMinutes(930)", 570},
      {"MinutesIntoWeek(1, 930)", 2010},
      {"MinutesIntoWeek(7, 0)", -1},
      {"QuarterStart(1240815)", 1240701},
      {"QuarterEnd(1240815)", 1240930},
      {"QuarterEnd(1241105)", 1241231},
      {"QuarterEnd(1240205)", 1240331},
      {"LastDayOfMonth(13)", -1},
      {"CalcWorkingDate(1240120, 0)", 1240120},
  };
  for (const auto& c : cases) EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

TEST(StrixDateFunctions, Decoders) {
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  // The year comes back as stored, 999, without 1900 added. Unlike the script's Year, this decoder
  // checks the day against the month, so 29 February passes for 2024 and fails for 2023.
  EXPECT_TRUE(DecodeNDate(day, month, year, 9991231));
  EXPECT_EQ(year, 999);
  EXPECT_FALSE(DecodeNDate(day, month, year, 10000101));
  EXPECT_FALSE(DecodeNDate(day, month, year, 1230229));
  EXPECT_TRUE(DecodeNDate(day, month, year, 1240229));
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  // Digits above the fourth are dropped: 12345 is read as 2345, or 23:45.
  EXPECT_TRUE(DecodeNTime(hour, minute, 12345));
  EXPECT_EQ(hour, 23);
  EXPECT_EQ(minute, 45);
  EXPECT_FALSE(DecodeNTime(hour, minute, -5));
  EXPECT_FALSE(DecodeNTime(hour, minute, 2400));
}

// The bars are daily from 2 January 2023 at midnight.
TEST(StrixDateFunctions, BarDates) {
  EXPECT_EQ(Evaluate("Date"), 1230102);
  EXPECT_EQ(Evaluate("Date", 3), 1230105);
  // The first bar has no bar before it, hence -1; bar 2 reports the date of bar 1.
  EXPECT_EQ(Evaluate("LastCalcDate"), -1);
  EXPECT_EQ(Evaluate("LastCalcTime"), -1);
  EXPECT_EQ(Evaluate("LastCalcDate", 2), 1230103);
  EXPECT_EQ(Evaluate("Time", 1), 0);
  // Third Friday of January 2023 is the 20th: 14 weekdays from Monday 2 January as counted between them.
  EXPECT_EQ(Evaluate("DaysToExpiration(1, 123)"), WorkingDaysBetween(EncodeDate(2023, 1, 2), EncodeDate(2023, 1, 20)));
  // The year argument also counts from 1900, so 122 is 2022. An expiration before the bar gives a
  // negative count.
  EXPECT_EQ(Evaluate("DaysToExpiration(12, 122)"),
            -WorkingDaysBetween(EncodeDate(2023, 1, 2), EncodeDate(2022, 12, 16)));
}

// From Monday 2 January 2023: the third Friday of January is the 20th (18 days, 14 weekdays), of February the 17th
// (46 days, 34 weekdays). The sign follows the local clock. A count of months that leaves the years 1 to 9999 gives
// 0, and the run goes on: December 9999 is 95,723 months after January 2023.
TEST(StrixDateFunctions, Next3rdFriday) {
  {
    // The sign compares the clock with the Friday found, not with the bar. Seen from March 2024
    // the Fridays of early 2023 are past and count negative, while the one in December 9999 is
    // still ahead. The block ends this clock's life before the next one is set.
    const test::TTestClock clock(EncodeDateTime(2024, 3, 1, 9, 45, 0, 0));
    EXPECT_EQ(Evaluate("Next3rdFriday(0)"), -14);
    EXPECT_EQ(Evaluate("Next3rdFriday(1)"), -34);
    EXPECT_GT(Evaluate("Next3rdFriday(95723)"), 0);
    // The last value is 2^32 + 1; cut to 32 bits it would become 1 and give -34 instead of 0.
    for (const char* huge : {"Next3rdFriday(95724)", "Next3rdFriday(-24277)", "Next3rdFriday(200000)",
                             "Next3rdFriday(-200000)", "Next3rdFriday(4294967297)"}) {
      EXPECT_EQ(Evaluate(huge), 0) << huge;
    }
  }
  const test::TTestClock clock(EncodeDateTime(2022, 6, 1, 9, 45, 0, 0));
  EXPECT_EQ(Evaluate("Next3rdFriday(0)"), 14);
  EXPECT_EQ(Evaluate("Next3rdFriday(-1)"), 11);  // Friday 16 December 2022: 17 days, 11 weekdays
}

TEST(StrixDateFunctions, ServerClock) {
  const test::TTestClock clock(EncodeDateTime(2024, 3, 1, 9, 45, 0, 0));
  EXPECT_EQ(Evaluate("CurrentDate"), 1240301);
  EXPECT_EQ(Evaluate("Today"), 1240301);
  EXPECT_EQ(Evaluate("Yesterday"), 1240229);
  EXPECT_EQ(Evaluate("CurrentTime"), 945);
  // The year is taken from the clock, a leap year, and not from the bar in 2023, where February
  // has 28 days.
  EXPECT_EQ(Evaluate("LastDayOfMonth(2)"), 29);
}

// Working days follow the calendar of the main series' exchange, under either generation of market hours.
class StrixWorkingDays : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    TCustomAfterDateManager& hours = market->AfterManager();
    if (GetParam()) {
      // Each weekday from Monday (1) to Friday (5) with one regular span.
      std::string line = "0,0,*";
      // Appends one group of fields for each weekday to the same line, so the whole week is a
      // single record.
      for (int day = 1; day <= 5; ++day) line += "," + std::to_string(day) + ",1,2,10:00,17:00";
      hours.ParseMarketHoursFileV2('B', "header\n" + line);
    } else {
      hours.ParseMarketHoursFile('B', "header\n01/01/2000,31,10:00,17:00,0,17:30,30,0,B,*");
    }
  }
  static void AddHoliday(const std::string& strDay) {
    (*g_HolidayManager).ParseHolidayFile("//\n66:" + strDay + "0000000::");
  }

  // Members are built in this order and destroyed in reverse, so the folder, clock and log exist
  // for the whole life of the loader.
  TTempDataFolder folder;
  test::TTestClock clock{EncodeDateTime(2024, 1, 10, 12, 0, 0, 0)};
  TLogCapture log;
  test::TTestLoader market;
};

TEST_P(StrixWorkingDays, CalcWorkingDateSkipsWeekendsAndHolidays) {
  // 12 January 2024 is a Friday: one working day on is Monday the 15th, and three are Wednesday
  // the 17th.
  EXPECT_EQ(Evaluate("CalcWorkingDate(1240112, 1)"), 1240115);
  EXPECT_EQ(Evaluate("CalcWorkingDate(1240115, -1)"), 1240112);
  EXPECT_EQ(Evaluate("CalcWorkingDate(1240112, 3)"), 1240117);
  EXPECT_FALSE(EvaluateBool("IsWorkingDay(1240113)"));
  EXPECT_TRUE(EvaluateBool("IsWorkingDay(1240115)"));
  // 1 June 2024 is a Saturday, so the month's first working day is Monday the 3rd.
  EXPECT_EQ(Evaluate("FirstWorkingDayOfMonth(1240615)"), 1240603);
  EXPECT_EQ(Evaluate("LastWorkingDayOfMonth(1240815)"), 1240830);
  EXPECT_EQ(Evaluate("LastWorkingDayOfWeek(1240110)"), 1240112);
  // 1 January 2024 is a Monday and counts as a working day here, since the test has added no
  // holiday yet.
  EXPECT_EQ(Evaluate("FirstWorkingDayOfYear(1240615)"), 1240101);
  // From here on Monday the 15th is closed, so the same steps as above must jump over it in both
  // directions.
  AddHoliday("20240115");
  EXPECT_EQ(Evaluate("CalcWorkingDate(1240112, 1)"), 1240116);
  EXPECT_EQ(Evaluate("CalcWorkingDate(1240116, -1)"), 1240112);
  EXPECT_FALSE(EvaluateBool("IsWorkingDay(1240115)"));
  EXPECT_EQ(Evaluate("FirstWorkingDayOfWeek(1240117)"), 1240116);
  // The bar's own day (Monday 2 January 2023) for the default and for 0.
  EXPECT_TRUE(EvaluateBool("IsWorkingDay()"));
  EXPECT_TRUE(EvaluateBool("IsWorkingDay(0)"));
  EXPECT_FALSE(EvaluateBool("IsWorkingDay", 5));
}

// False loads the single-line hours and true the per-weekday ones; the suffix shows in the test
// name which of them failed.
INSTANTIATE_TEST_SUITE_P(Hours, StrixWorkingDays, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "V2" : "V1"; });

}  // namespace
}  // namespace velmar
