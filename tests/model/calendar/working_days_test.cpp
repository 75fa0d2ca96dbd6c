/*
 * Checks the working-day arithmetic behind rate prices: counting days, stepping by them, and
 * turning a yearly rate into a unit price and back. The date cases use January dates, where the
 * 1st is a Monday, with holidays loaded for single exchanges. Counts are remembered between calls,
 * so newly loaded holidays show only after the cache is reset.
 */
#include "calendar_fixture.h"
#include "model/calendar/serie_dates.h"

namespace velmar {
namespace {

using WorkingDays = TCalendarTest;

TEST_F(WorkingDays, CountsBothEnds) {
  LoadHolidays("70:202401010000000::\n78:202401010000000::\n66:202401250000000::");
  const struct {
    std::uint8_t nBolsa;
    int nFirst, nLast, nExpected;
  } cases[] = {{'F', 2, 4, 3},   {'F', 2, 2, 1},  {'F', 6, 7, 0},           {'F', 5, 8, 2},
               {'F', 8, 19, 10}, {'F', 4, 2, -3}, {'F', -3, 2, 2},          {'N', -3, 2, 3},
               {'N', 2, -3, -3}, {'Q', 6, 7, 2},  {c_nReplayOfB, 22, 26, 4}};
  // A range given backwards counts negative (4 to 2 is -3). 'Q' counts the weekend of the 6th and
  // 7th as two days, and the replay of 'B' loses the 25th to the holiday of 'B'.
  for (const auto& c : cases) {
    EXPECT_EQ(CountWorkingDays(c.nBolsa, true, true, Jan(c.nFirst), Jan(c.nLast)), c.nExpected) << &c - cases;
  }
  EXPECT_EQ(CountWorkingDays('B', false, true, Jan(22), Jan(26)), 5);
}

TEST_F(WorkingDays, ACountOutlivesAChangeOfHolidays) {
  EXPECT_EQ(CountWorkingDays('B', true, true, Jan(8), Jan(12)), 5);
  LoadHolidays("66:202401100000000::");
  // The hours differ but the days do not, so the remembered 5 still answers.
  EXPECT_EQ(CountWorkingDays('B', true, true, Jan(8, 9), Jan(12, 18)), 5);
  ResetWorkingDaysCache();
  EXPECT_EQ(CountWorkingDays('B', true, true, Jan(8), Jan(12)), 4);
}

TEST_F(WorkingDays, StepsOverWeekendsAndHolidays) {
  LoadHolidays("66:202401120000000::");
  // A start on a closed day first moves to the next open one, even for zero steps: Saturday the
  // 6th plus 1 goes to Monday the 8th, then to the 9th.
  const int cases[][3] = {{8, -1, 5}, {15, -1, 11}, {5, 1, 8}, {6, 1, 9}, {8, 0, 8}, {6, 0, 8}, {8, 10, 23}};
  for (const auto& [from, steps, to] : cases) {
    EXPECT_EQ(Stamp(IncWorkingDays('B', steps, true, true, Jan(from, 10))), Stamp(Jan(to, 10))) << from << ' ' << steps;
  }
}

TEST_F(WorkingDays, TheCalculationThreadUsesItsOwnManagers) {
  EXPECT_EQ(IncWorkingDays('B', -1, true, false, Jan(15)), Jan(14));
  EXPECT_TRUE(log.Contains("#Silent#RuvUtils.IncWorkingDays Date="));

  TExchangeManager exchanges;
  THolidayManager holidays;
  holidays.ParseHolidayFile("//\n66:202401120000000::");
  g_CalcExchangeManager = &exchanges;
  g_CalcHolidayManager = &holidays;
  EXPECT_EQ(IncWorkingDays('B', -1, true, false, Jan(15)), Jan(11));
  // The globals point at locals of this test, so they are cleared before those are destroyed.
  g_CalcExchangeManager = nullptr;
  g_CalcHolidayManager = nullptr;
}

TEST_F(WorkingDays, ConvertsBetweenRateAndUnitPrice) {
  const TDateTime maturity = Jan(1) + 50 * 7 + 1;  // the Tuesday that ends 252 working days
  // The exponent is 252/252, so 10 percent divides 100,000 by 1.1 exactly once.
  EXPECT_NEAR(CalcDI1PU('F', false, 10, maturity, Jan(1)), 100'000 / 1.1, 1e-8);
  EXPECT_NEAR(CalcDI1PU('F', true, 10, maturity + 1, Jan(1)), 100'000 / 1.1, 1e-8);
  EXPECT_NEAR(CalcDI1PUVolume('F', 100'000 / 1.1, maturity, Jan(1)), 10, 1e-10);
  EXPECT_EQ(CalcDI1PU('F', false, 10, Jan(7), Jan(6)), 100'000);
  // A rate of -100 percent would divide by zero; the price is 1 instead.
  EXPECT_EQ(CalcDI1PU('F', false, -100, maturity, Jan(1)), 1);
  EXPECT_EQ(CalcDI1PUVolume('F', 90'000, Jan(7), Jan(6)), 0);
  EXPECT_EQ(CalcDI1PUVolume('F', 0, maturity, Jan(1)), 0);
}

TEST(RateTickers, AreToldByRootAndLength) {
  for (const char* ticker : {"DI1F25", "DAPK25", "DIIF25F26", "DAFF25F26"})
    EXPECT_TRUE(IsRateQuotedAssetID({ticker, 'F'}));
  for (const char* ticker : {"DI1F255", "DOLF25", "DIIF25", "PETR4", "", "WDOF25", "EI1F25"})
    EXPECT_FALSE(IsRateQuotedAssetID({ticker, 'F'}));
  EXPECT_FALSE(IsRateQuotedAssetID({"DIIF25F26", 'B'}));
}

TEST_F(WorkingDays, SmallDateRoutines) {
  const int weekdays[][3] = {{5, 8, 1}, {6, 7, 0}, {8, 15, 5}, {15, 8, 5}, {8, 13, 4}, {4, 23, 13}};
  // The earlier day is left out and the later one counted, in either order of arguments: 8 to 13
  // gives the 9th to the 12th, 4.
  for (const auto& [a, b, count] : weekdays) EXPECT_EQ(WorkingDaysBetween(Jan(a), Jan(b)), count) << a << ' ' << b;

  const TDateTime almost = Jan(2) + OneMillisecond / 10;
  EXPECT_EQ(LaterDate(almost, Jan(2)), Jan(2));
  EXPECT_EQ(EarlierDate(Jan(2), almost), almost);
  EXPECT_TRUE(DateTimeToLogStrMS(IncMilliSecond(Jan(2, 10), 7)).ends_with(".7"));
  EXPECT_EQ(GetAgressorHistoryWeeks('F', 3), 1);
  EXPECT_EQ(GetAgressorHistoryWeeks('B', 3), 3);
  EXPECT_EQ(GetAgressorHistoryWeeks('B', 4), 1);
}

}  // namespace
}  // namespace velmar
