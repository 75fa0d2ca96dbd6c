// The smoothed family: the true range, TRIX and its momentum, and the ease of movement, worked out by hand; and the
// smoothing that every member shares.
#include <gtest/gtest.h>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/smooth_calc_indicator.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;
using enum RuvAverageType;

TTestBar Bar(std::size_t i, double high, double low, double close, double volume = 0) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i),
          .dOpen = close,
          .dHigh = high,
          .dLow = low,
          .dClose = close,
          .dVolume = volume};
}

// (high, low, close): (10, 8, 9), (12, 10, 11), a gap down to (8, 7, 7.5), then (9, 8, 8.5). The true ranges are
// 3 (the high from the close before), 4 (the low from the close before) and 1.5.
std::vector<TTestBar> GapBars() { return {Bar(0, 10, 8, 9), Bar(1, 12, 10, 11), Bar(2, 8, 7, 7.5), Bar(3, 9, 8, 8.5)}; }

struct TTrueRangeCase {
  std::int64_t nSmoothPeriod;
  RuvAverageType kind;
  std::vector<double> expected;
};

TEST(TrueRange, CountsGapsAndSmoothsFromTheSecondBar) {
  const TTrueRangeCase cases[] = {
      {0, kaArithmetic, {3, 4, 1.5}},
      {1, kaWeighted, {3, 4, 1.5}},
      {2, kaArithmetic, {3.5, 2.75}},
      {2, kaWeighted, {(3 + 2 * 4) / 3.0, (4 + 2 * 1.5) / 3.0}},
      {3, kaArithmetic, {8.5 / 3}},
      {2, kaExponential, {3.5, 3.5 + (1.5 - 3.5) * 2 / 3}},
      {2, kaMirto, {3.5, 3.5 + (1.5 - 3.5) * 2 / 3}},
      {4, kaArithmetic, {}},  // no more bars than the period
  };
  for (const TTrueRangeCase& c : cases) {
    TBarCalcSerie serie(GapBars(), TSerieLevel::lvMinute);
    auto tr = Calculator(itTR, serie, Smooth(c.nSmoothPeriod, c.kind));
    ExpectLines(tr->Values(), {c.expected}, std::to_string(c.nSmoothPeriod) + " " + EnumName(c.kind));
  }
}

TEST(TrueRange, TheUnsmoothedValueUnderTheCursor) {
  TBarCalcSerie serie(GapBars(), TSerieLevel::lvMinute);
  auto tr = Calculator(itTR, serie, Smooth(2, kaArithmetic));
  auto& calc = dynamic_cast<TTRCalcSGDB&>(*tr);
  double value = -1;
  serie.GoToIndex(0);
  EXPECT_FALSE(calc.GetOriginalValue(value));
  EXPECT_EQ(value, -1);
  serie.GoToIndex(2);
  ASSERT_TRUE(calc.GetOriginalValue(value));
  EXPECT_EQ(value, 4);
  EXPECT_EQ(serie.GetActualIndex(), 2);
  ASSERT_TRUE(tr->GetValue(nullptr, value));  // the smoothed value of bar 2
  EXPECT_DOUBLE_EQ(value, 3.5);
}

// Period 0, the default, and 1 give the raw line in both paths; the first bar has none.
TEST(TrueRange, APeriodBelowTwoGrowsOneValueABar) {
  for (const std::int64_t n : {0, 1}) {
    TBarCalcSerie serie({Bar(0, 10, 8, 9)}, TSerieLevel::lvMinute);
    auto tr = Calculator(itTR, serie, Smooth(n, kaArithmetic));
    EXPECT_TRUE(tr->Values()[0].empty());
    for (std::size_t i = 1; i < 4; ++i) serie.AddBar(GapBars()[i]);
    ExpectLines(tr->Values(), {{3, 4, 1.5}}, std::to_string(n));
  }
}

std::vector<TTestBar> Closes(std::initializer_list<double> closes) {
  std::vector<TTestBar> bars;
  for (const double close : closes) bars.push_back(TBarCalcSerie::BarAt(bars.size(), close));
  return bars;
}

// Period 2 over 1 .. 8: the stages are 1.5 .. 7.5, 2 .. 7 and 2.5 .. 6.5.
TEST(Trix, OneBarChangeOfTheTripleAverage) {
  TBarCalcSerie serie(Closes({1, 2, 3, 4, 5, 6, 7, 8}), TSerieLevel::lvMinute);
  auto trix = Calculator(itTRIX, serie, Smooth(2, kaArithmetic));
  ExpectLines(trix->Values(), {{100 / 2.5, 100 / 3.5, 100 / 4.5, 100 / 5.5}}, "TRIX");
  const auto& calc = dynamic_cast<TTRIXCalcSGDB&>(*trix);
  EXPECT_EQ(calc.PrevExp(), (std::array<double, 3>{6.5, 6, 5.5}));
  EXPECT_EQ(calc.AfterExp(), (std::array<double, 3>{7.5, 7, 6.5}));
  EXPECT_EQ(calc.LastIndex(), 7);

  auto momentum = Calculator(itTrixM, serie, Smooth(2, kaArithmetic));
  ExpectLines(momentum->Values(),
              {{100 / 3.5 - 100 / 2.5, 100 / 4.5 - 100 / 3.5, 100 / 5.5 - 100 / 4.5},
               {100 / 2.5, 100 / 3.5, 100 / 4.5, 100 / 5.5}},
              "TRIXM");
}

TEST(Trix, FlatZeroAndShortSeries) {
  TBarCalcSerie flat(Closes({5, 5, 5, 5, 5, 5, 5, 5}), TSerieLevel::lvMinute);
  ExpectLines(Calculator(itTRIX, flat, Smooth(2, kaExponential))->Values(), {{0, 0, 0, 0}}, "flat");
  TBarCalcSerie zero(Closes({0, 0, 0, 0, 0, 0, 0, 0}), TSerieLevel::lvMinute);
  ExpectLines(Calculator(itTRIX, zero, Smooth(2, kaArithmetic))->Values(), {{0, 0, 0, 0}}, "zero");
  TBarCalcSerie shorter(Closes({1, 2, 3, 4, 5, 6, 7}), TSerieLevel::lvMinute);  // 3n + 1 bars
  auto none = Calculator(itTRIX, shorter, Smooth(2, kaArithmetic));
  EXPECT_TRUE(none->Values()[0].empty());
  shorter.AddBar(8);
  ExpectLines(none->Values(), {{100 / 2.5, 100 / 3.5, 100 / 4.5, 100 / 5.5}}, "grown");
}

// TRIX over another calculator reads only the bars where that one has a value.
TEST(Trix, OverAnAverageStartsAtItsFirstValue) {
  TBarCalcSerie serie(Closes({1, 2, 3, 4, 5, 6, 7, 8, 9}), TSerieLevel::lvMinute);
  auto average =
      Calculator(itAverage, serie, {IntParam("nDays", 2), IntParam("kaType", static_cast<std::int64_t>(kaArithmetic))});
  auto trix = Calculator(itTRIX, *average, Smooth(2, kaArithmetic));
  ExpectLines(trix->Values(), {{100 / 3.0, 100 / 4.0, 100 / 5.0, 100 / 6.0}}, "over the average");
}

// Volumes 50, 5000, 200000 on one day and 300 on the next: the scale is 100 from the second bar on, and 10 on the
// new day (a year holds it on daily bars).
std::vector<TTestBar> VolumeBars(TDateTime dtNextDay) {
  std::vector<TTestBar> bars{Bar(0, 10, 8, 9, 50),    Bar(1, 12, 10, 11, 5'000), Bar(2, 13, 11, 12, 200'000),
                             Bar(3, 14, 12, 13, 300), Bar(4, 14, 14, 14, 300),   Bar(5, 16, 14, 15, 0)};
  for (std::size_t i = 3; i < bars.size(); ++i) bars[i].dtDate = dtNextDay + static_cast<double>(i) / 1440;
  return bars;
}

TEST(ArmsEase, TheVolumeScaleHoldsForADayOrAYear) {
  const TDateTime dtDay = TBarCalcSerie::MinuteDate(0);
  // (11 - 9) / (50 / 2), (12 - 11) / (2000 / 2), then (13 - 12) / (30 / 2); a flat bar and one without volume give 0.
  TBarCalcSerie intraday(VolumeBars(dtDay + 1), TSerieLevel::lvMinute);
  auto ease = Calculator(itArmsEase, intraday, {});
  ExpectLines(ease->Values(), {{0.08, 0.001, 1 / 15.0, 0, 0}}, "intraday");
  EXPECT_EQ(dynamic_cast<TArmsEaseCalcSGDB&>(*ease).Multiplier(), 10);
  // On daily bars the fourth keeps the scale 100: (13 - 12) / (3 / 2).
  TBarCalcSerie daily(VolumeBars(dtDay + 1), TSerieLevel::lvDay);
  ExpectLines(Calculator(itArmsEase, daily, {})->Values(), {{0.08, 0.001, 2 / 3.0, 0, 0}}, "daily");
  TBarCalcSerie nextYear(VolumeBars(dtDay + 365), TSerieLevel::lvDay);
  ExpectLines(Calculator(itArmsEase, nextYear, {})->Values(), {{0.08, 0.001, 1 / 15.0, 0, 0}}, "next year");

  ParamArray smoothed = Smooth(2, kaArithmetic);
  TBarCalcSerie again(VolumeBars(dtDay + 1), TSerieLevel::lvMinute);
  ExpectLines(Calculator(itArmsEase, again, smoothed)->Values(), {{0.0405, (0.001 + 1 / 15.0) / 2, 1 / 30.0, 0}},
              "smoothed");
}

// The scale of the day's first bar follows its ticks.
TEST(ArmsEase, ATickOnTheFirstBarOfADayChoosesItsScaleAgain) {
  std::vector<TTestBar> bars = VolumeBars(TBarCalcSerie::MinuteDate(0) + 1);
  bars.resize(4);
  TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
  auto ease = Calculator(itArmsEase, serie, {});
  bars[3].dVolume = 3'000;
  serie.ChangeBar(3, bars[3]);
  EXPECT_EQ(dynamic_cast<TArmsEaseCalcSGDB&>(*ease).Multiplier(), 100);
  ExpectLines(ease->Values(), {{0.08, 0.001, 1 / 15.0}}, "scale 100 for 3000");
}

TEST(Smoothing, AnUpdateOfTheRawValuesGivesTheWholeListsAverage) {
  const std::vector<double> raw{4, 1, NoValue, 3, 8, 2, 6, 5};
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    std::vector<double> whole = raw;
    TAverageCalcSGDB::CalcAverageList(whole, 3, kind, nullptr);
    for (std::int32_t k = 0; k < std::ssize(raw); ++k) {
      std::vector<double> line = raw;
      TAverageCalcSGDB::CalcAverageList(line, 3, kind, nullptr);
      // Spoil everything that an update from raw index k must compute again.
      for (std::int32_t j = std::max(k - 2, 0); j < std::ssize(line); ++j) line[static_cast<std::size_t>(j)] = -7;
      const std::int32_t first = TSmoothCalcIndicator::SmoothInto(raw, k, 3, kind, line);
      ExpectLines({line}, {whole}, EnumName(kind) + " from " + std::to_string(k));
      EXPECT_EQ(first, std::max(k - 2, 0)) << EnumName(kind) << " from " << k;
    }
  }
}

TEST(Smoothing, TheLineFollowsTheRawLength) {
  std::vector<double> line{2, 3};
  EXPECT_EQ(TSmoothCalcIndicator::SmoothInto({1, 2, 3, 4, 5}, 4, 3, kaArithmetic, line), 2);  // a new value
  EXPECT_EQ(line, (std::vector<double>{2, 3, 4}));
  EXPECT_EQ(TSmoothCalcIndicator::SmoothInto({1, 2, 3, 4, 5}, 4, 3, kaArithmetic, line), -1);  // nothing new
  EXPECT_EQ(TSmoothCalcIndicator::SmoothInto({1, 2}, 0, 3, kaArithmetic, line), -1);
  EXPECT_TRUE(line.empty());
  std::vector<double> plain{7};
  EXPECT_EQ(TSmoothCalcIndicator::SmoothInto({7, 0}, 1, 0, kaWeighted, plain), 1);  // a 0 that is new still counts
  EXPECT_EQ(plain, (std::vector<double>{7, 0}));
}

TEST(Smoothing, MirtoStepsExponentially) {
  const std::vector<double> list{1, 2, 3, 4, 5};
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, kaMirto, 3), 4);  // 5 · 0.5 + 3 · 0.5
}

}  // namespace
}  // namespace velmar::test
