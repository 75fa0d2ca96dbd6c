// The volume-weighted average price: its periods, the anchored form, the last-value form and the type it reports.
#include <gtest/gtest.h>

#include "indicators/classic/vwap_calc_sgbd.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// Twelve five-minute bars from 09:00 on 10 June 2026, closing at 10, 20, ..., 120 with quantities 1, 2, ..., 12.
std::vector<TTestBar> FiveMinuteBars(double dFirstOffsetMinutes = 0) {
  // dtDate counts in days, so the minutes are divided by 1440. dVolume is the same for each bar
  // while dQuantity grows, which shows which of the two weighs the average: bars 0 and 1 give
  // 16.67 by quantity but would give 15 by volume.
  std::vector<TTestBar> bars;
  for (int i = 0; i < 12; ++i) {
    const double close = 10.0 * (i + 1);
    bars.push_back({.dtDate = EncodeDateTime(2026, 6, 10, 9, 0, 0, 0) + (5 * i + dFirstOffsetMinutes) / 1440,
                    .dOpen = close,
                    .dHigh = close,
                    .dLow = close,
                    .dClose = close,
                    .dVolume = 1000,
                    .dQuantity = i + 1.0});
  }
  return bars;
}

// A five-minute chart of those bars.
struct TFiveMinutes {
  explicit TFiveMinutes(double dFirstOffsetMinutes = 0)
      : serie(FiveMinuteBars(dFirstOffsetMinutes), TSerieLevel::lvMinute) {
    // The level alone says only that the bars are minutes. The offset makes them five-minute bars,
    // and the period tests depend on it.
    serie.SetOffset(5);
  }
  TBarCalcSerie serie;
};

// The average of bars first .. last of FiveMinutes, weighed by their quantities.
double Weighted(int first, int last) {
  // Both ends are included. Weighted(0, 1) is (10 x 1 + 20 x 2) / 3 = 16.67. The caller keeps
  // first <= last, since an empty range would divide zero by zero.
  double sum = 0;
  double weight = 0;
  for (int i = first; i <= last; ++i) {
    sum += (i + 1.0) * 10 * (i + 1);
    weight += i + 1.0;
  }
  return sum / weight;
}

// IntervalType 1 selects a period within the day, and IntradayPeriod gives its length in minutes.
ParamArray Minutes(std::int64_t n) { return {IntParam("IntervalType", 1), IntParam("IntradayPeriod", n)}; }

TEST(Vwap, ThirtyMinutesRestartAtHalfPast) {
  TFiveMinutes chart;
  TBarCalcSerie& serie = chart.serie;
  auto vwap = Calculator(itVWAP, serie, Minutes(30));
  std::vector<double> expected;
  // Bars 0 to 5 open from 09:00 to 09:25 and bar 6 opens at 09:30, so from bar 6 on the sums start
  // again there: bar 6 gives 70 and bar 7 gives 75.33.
  for (int i = 0; i < 12; ++i) expected.push_back(Weighted(i < 6 ? 0 : 6, i));
  ExpectLines(vwap->Values(), {expected}, "30 minutes");
  EXPECT_TRUE(dynamic_cast<TVWAPCalcSGBD&>(*vwap).IsValidPeriod());
}

TEST(Vwap, HalfAMillisecondBeforeABoundaryCountsInTheNextBlock) {
  // Every bar 0.4 ms early: 09:29:59.9996 starts the second block, 09:54:59.9996 stays in it.
  TFiveMinutes chart(-0.0004 / 60);
  TBarCalcSerie& serie = chart.serie;
  auto vwap = Calculator(itVWAP, serie, Minutes(30));
  EXPECT_NEAR(vwap->Values()[0][5], Weighted(0, 5), 1e-9);
  // 70 is the close of bar 6 alone. Had the bar stayed in the first block, the value would be 1400
  // / 28 = 50.
  EXPECT_NEAR(vwap->Values()[0][6], 70, 1e-9);
}

TEST(Vwap, ByDefaultEveryBarIsItsOwnPeriod) {
  TFiveMinutes chart;
  TBarCalcSerie& serie = chart.serie;
  auto vwap = Calculator(itVWAP, serie, {});
  // With a single bar in each period the weight cancels out, so the line repeats the closes.
  ExpectLines(vwap->Values(), {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}}, "chart interval");
  // The period code follows the chart: minutes report the dated type.
  EXPECT_EQ(vwap->IndType(), itVWAPDate);
}

TEST(Vwap, AnchoredItIsEmptyBeforeTheAnchorAndNeverRestarts) {
  TFiveMinutes chart;
  TBarCalcSerie& serie = chart.serie;
  auto vwap = Calculator(
      itVWAP, serie, {IntParam("FromTime", 1), FloatParam("FromDateTime", EncodeDateTime(2026, 6, 10, 9, 12, 0, 0))});
  // 09:12 lies between bar 2 at 09:10 and bar 3 at 09:15, so bar 3 is the first to count. Bar 6
  // then gives 1260 / 22 = 57.27 and not 70, because an anchored average runs on through 09:30.
  std::vector<double> expected{NoValue, NoValue, NoValue};
  for (int i = 3; i < 12; ++i) expected.push_back(Weighted(3, i));
  ExpectLines(vwap->Values(), {expected}, "from 09:12");
  // An anchor that no bar reaches still leaves one entry for each bar, all NoValue, and not an
  // empty line.
  auto late = Calculator(itVWAP, serie, {IntParam("FromTime", 1), FloatParam("FromDateTime", EncodeDate(2026, 6, 11))});
  ExpectLines(late->Values(), {std::vector<double>(12, NoValue)}, "after the last bar");
}

TEST(Vwap, TheLastValueAloneFromTheFirstBarOfItsPeriod) {
  TFiveMinutes chart;
  TBarCalcSerie& serie = chart.serie;
  // In grid mode the line holds a single value, that of the last bar, but it must still be summed
  // from the start of that bar's period: 5590 / 57 = 98.07 for the half hour and 6500 / 78 = 83.33
  // for the day.
  const ParamRec grid = IntParam("IndicatorMode", static_cast<std::int64_t>(TIndicatorMode::imGrid));
  ParamArray thirty = Minutes(30);
  thirty.push_back(grid);
  ExpectLines(Calculator(itVWAP, serie, thirty)->Values(), {{Weighted(6, 11)}}, "the last half hour");
  ParamArray day{IntParam("IntervalType", 2), grid};
  ExpectLines(Calculator(itVWAP, serie, day)->Values(), {{Weighted(0, 11)}}, "the whole day");
}

TEST(Vwap, TheTypeFollowsThePeriod) {
  TFiveMinutes chart;
  TBarCalcSerie& serie = chart.serie;
  struct TCase {
    std::int64_t nLevel;
    IndicatorType expected;
  };
  // The calculator is asked for as itVWAP each time, and IndType then answers by the interval
  // level. The level is streamed so that a failure tells which case broke.
  for (const TCase& c : {TCase{1, itVWAPDate}, TCase{2, itVWAP}, TCase{3, itVWAPWeekly}, TCase{4, itVWAPMonthly}}) {
    auto vwap = Calculator(itVWAP, serie, {IntParam("IntervalType", c.nLevel)});
    EXPECT_EQ(vwap->IndType(), c.expected) << c.nLevel;
  }
}

TEST(Vwap, APeriodShorterThanTheChartsBarsIsNotShown) {
  TFiveMinutes chart;
  TBarCalcSerie& serie = chart.serie;
  // The offset has to change before the calculator is made. The bars keep their times, but the
  // series now counts as a 30-minute chart, which a 5-minute period cannot divide.
  serie.SetOffset(30);
  auto vwap = Calculator(itVWAP, serie, Minutes(5));
  EXPECT_FALSE(dynamic_cast<TVWAPCalcSGBD&>(*vwap).IsValidPeriod());
  // A period that cannot be shown gives a line with no entries at all, unlike the NoValue entries
  // before an anchor.
  EXPECT_TRUE(vwap->Values()[0].empty());
  TBarCalcSerie daily({10, 11}, TSerieLevel::lvDay);
  // A period as long as the chart's bars is still allowed; only a shorter one, like the 30 minutes
  // below, empties the line.
  EXPECT_TRUE(Calculator(itVWAP, daily, {IntParam("IntervalType", 2)})->Values()[0].size() == 2);  // same level
  EXPECT_TRUE(Calculator(itVWAP, daily, Minutes(30))->Values()[0].empty());
}

TEST(Vwap, AWeekRestartsOnMonday) {
  // Friday 12, Saturday 13 and Monday 15 June 2026.
  std::vector<TTestBar> bars;
  for (const int day : {12, 13, 15}) {
    bars.push_back({.dtDate = EncodeDate(2026, 6, day), .dClose = static_cast<double>(day), .dQuantity = 1});
  }
  TBarCalcSerie serie(std::move(bars), TSerieLevel::lvDay);
  // Saturday joins Friday's week, (12 + 13) / 2 = 12.5, and Monday starts anew at 15. Without the
  // restart the last value would be 40 / 3 = 13.33.
  ExpectLines(Calculator(itVWAP, serie, {IntParam("IntervalType", 3)})->Values(), {{12, 12.5, 15}}, "weekly");
}

}  // namespace
}  // namespace velmar::test
