// The calculators that follow the range of the bars: the HiLo activator, the parabolic stop, the commodity channel
// index, the break lines, the window extremes, Williams %R and RAVI, and the SafeZone stops.
#include <gtest/gtest.h>

#include "indicators/classic/extremes_calc_sgdb.h"
#include "indicators/classic/hilo_calc_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// Bars one minute apart with these highs, lows and closes; each opens at its close.
TBarCalcSerie Ranges(const std::vector<double>& highs, const std::vector<double>& lows,
                     const std::vector<double>& closes) {
  std::vector<TTestBar> bars;
  for (std::size_t i = 0; i < highs.size(); ++i) {
    bars.push_back({.dtDate = TBarCalcSerie::MinuteDate(i),
                    .dOpen = closes[i],
                    .dHigh = highs[i],
                    .dLow = lows[i],
                    .dClose = closes[i]});
  }
  return TBarCalcSerie(std::move(bars), TSerieLevel::lvMinute);
}

ParamArray Period(const char* key, std::int64_t n) { return {IntParam(key, n)}; }

TEST(HiLo, FollowsTheAverageOfTheHighsUntilACloseCrossesIt) {
  // Averages of the three bars before: highs 11 and 12, lows 9 and 10.
  const std::vector<double> highs{10, 11, 12, 13, 20};
  const std::vector<double> lows{8, 9, 10, 11, 12};
  struct TCase {
    const char* name;
    double dLastClose;
    std::vector<double> activator;
    std::vector<double> mode;
  };
  const TCase cases[] = {
      {"a close above the highs' average buys", 19, {11, 10}, {0, 1}},
      {"a close at the highs' average keeps selling", 12, {11, 12}, {0, 0}},
  };
  for (const TCase& c : cases) {
    TBarCalcSerie serie = Ranges(highs, lows, {9, 10, 10.5, 12, c.dLastClose});
    auto hilo = Calculator(itHiLoActivator, serie, Period("nPeriod", 3));
    ExpectLines(hilo->Values(), {c.activator, c.mode}, c.name);
    double item = -1;
    ASSERT_TRUE(hilo->GetBasicItem(4, item, 1)) << c.name;
    EXPECT_EQ(item, c.mode[1]) << c.name;
    ASSERT_TRUE(hilo->GetBasicItem(4, item, 0)) << c.name;
    EXPECT_EQ(item, c.activator[1]) << c.name;
    EXPECT_FALSE(hilo->GetBasicItem(5, item, 0));
  }
  // The first output's mode comes from the close of its window's last bar: 11 is not below 11.
  TBarCalcSerie buying = Ranges(highs, lows, {9, 10, 11, 12, 12});
  auto hilo = Calculator(itHiLoActivator, buying, Period("nPeriod", 3));
  ExpectLines(hilo->Values(), {{9, 10}, {1, 1}}, "buying from the start");
  buying.NextAll();
  bool bBuy = false;
  ASSERT_TRUE(dynamic_cast<THiLoActivatorCalcSGDB&>(*hilo).GetIsAbove(nullptr, bBuy));
  EXPECT_TRUE(bBuy);
}

TEST(HiLo, TooFewBarsOrNoPeriodGiveNoLines) {
  TBarCalcSerie serie = Ranges({10, 11, 12, 13}, {8, 9, 10, 11}, {9, 10, 11, 12});
  for (const std::int64_t n : {0, 3}) {
    auto hilo = Calculator(itHiLoActivator, serie, Period("nPeriod", n));
    EXPECT_TRUE(hilo->Values()[0].empty()) << n;
    EXPECT_TRUE(hilo->Values()[1].empty()) << n;
    EXPECT_EQ(hilo->Progress(), 100);
  }
}

TEST(Parabolic, AcceleratesAndReverses) {
  // Rising closes start above the bars at the highest high; bar 3 breaks above it and reverses to the lowest low;
  // then each new high adds 0.02 to the factor.
  TBarCalcSerie serie = Ranges({10, 11, 10.5, 12, 13, 14}, {8, 9, 9.5, 10, 11, 12}, {9, 10, 10, 11, 12, 13});
  auto sar = Calculator(itParabolic, serie, {FloatParam("fAccFactor", 0.02), FloatParam("fAccLimit", 0.2)});
  const double after = 8 + (12 - 8) * 0.02;
  ExpectLines(sar->Values(), {{11, 11, 8, after, after + (13 - after) * 0.04}}, "parabolic");
}

TEST(Parabolic, TheFactorStopsAtItsLimit) {
  // Ever higher highs below the stop's side: the factor grows 0.1 a bar up to 0.2.
  TBarCalcSerie serie = Ranges({10, 9, 11, 12, 13, 14}, {8, 7, 9, 10, 11, 12}, {9, 8, 10, 11, 12, 13});
  auto sar = Calculator(itParabolic, serie, {FloatParam("fAccFactor", 0.1), FloatParam("fAccLimit", 0.2)});
  // Falling closes start below at the lowest low 7. The factor goes 0.1, 0.2, then stays at 0.2: the stops 7 +
  // (11 - 7)·0.2 and 7 + (12 - 7)·0.2 are held under the lows of the two bars before, and 8 + (13 - 8)·0.2 is not.
  ExpectLines(sar->Values(), {{7, 7, 7, 8, 9}}, "limit");
}

TEST(Cci, MeanDeviationUnits) {
  TBarCalcSerie serie({5, 10, 11, 12});
  auto cci = Calculator(itCCI, serie, Period("nPeriod", 3));
  ASSERT_EQ(cci->Values()[0].size(), 2u);
  EXPECT_NEAR(cci->Values()[0][1], 100, 1e-9);  // (12 - 11) / (0.015 × 2/3)
  TBarCalcSerie sevens({7, 7, 7, 7});
  auto flat = Calculator(itCCI, sevens, Period("nPeriod", 2));
  ExpectLines(flat->Values(), {{0, 0, 0}}, "flat");
  TBarCalcSerie shorter({10, 11, 12});
  EXPECT_TRUE(Calculator(itCCI, shorter, Period("nPeriod", 3))->Values()[0].empty());
}

TEST(Cci, BothTypesShowTheSameLine) {
  TBarCalcSerie serie({5, 10, 11, 12, 9, 13});
  auto cci = Calculator(itCCI, serie, Period("nPeriod", 3));
  auto cciH = Calculator(itCCIH, serie, Period("nPeriod", 3));
  EXPECT_EQ(cciH->IndType(), itCCIH);
  ExpectLines(cciH->Values(), cci->Values(), "itCCIH");
}

TEST(BreakLines, ARangeBeyondTheBar) {
  TBarCalcSerie serie = Ranges({12, 12}, {10, 10}, {11, 11});
  auto floor = Calculator(itFuraChao, serie, {FloatParam("Coef", 0.5), IntParam("nOffset", 1)});
  auto ceiling = Calculator(itFuraTeto, serie, {FloatParam("Coef", 0.5)});
  ExpectLines(floor->Values(), {{9, 9}}, "floor");
  ExpectLines(ceiling->Values(), {{13, 13}}, "ceiling");
  // Shown one bar later: the first bar has none.
  serie.PriorAll();
  double value = 0;
  EXPECT_FALSE(floor->GetValue(nullptr, value));
  serie.Next();
  EXPECT_TRUE(floor->GetValue(nullptr, value));
  EXPECT_EQ(value, 9);
  TBarCalcSerie one = Ranges({12}, {10}, {11});
  EXPECT_TRUE(Calculator(itFuraTeto, one, {})->Values()[0].empty());
}

TEST(Extremes, TheWindowsOfTheBarsSeenSoFar) {
  TBarCalcSerie serie = Ranges({5, 7, 6, 9, 4}, {3, 1, 2, 4, 3}, {4, 4, 4, 4, 4});
  ExpectLines(Calculator(itHighest, serie, Period("Period", 3))->Values(), {{5, 7, 7, 9, 9}}, "highest");
  ExpectLines(Calculator(itLowest, serie, Period("Period", 3))->Values(), {{3, 1, 1, 1, 2}}, "lowest");
  ExpectLines(Calculator(itLowest, serie, {})->Values(), {{3, 1, 2, 4, 3}}, "period 1");
  ExpectLines(Calculator(itDonchian, serie, Period("nDays", 2))->Values(), {{5, 7, 7, 9, 9}, {3, 1, 1, 2, 3}},
              "channel");
}

TEST(Extremes, PeriodZeroIsTwenty) {
  std::vector<double> closes;
  for (int i = 0; i < 25; ++i) closes.push_back(100 - i);
  TBarCalcSerie serie(closes);
  auto calculator = Calculator(itHighest, serie, Period("Period", 0));
  const std::vector<double>& highest = calculator->Values()[0];
  EXPECT_EQ(highest[19], 100);
  EXPECT_EQ(highest[20], 99);  // bar 0 left the window
  EXPECT_EQ(highest[24], 95);
}

// A cancelled trade takes a bar's high back: the windows that held it are taken again.
TEST(Extremes, AHighThatFellIsGone) {
  TBarCalcSerie serie = Ranges({10, 15}, {8, 9}, {9, 14});
  auto highest = Calculator(itHighest, serie, Period("Period", 2));
  auto channel = Calculator(itDonchian, serie, Period("nDays", 2));
  serie.ChangeBar(1, {.dtDate = TBarCalcSerie::MinuteDate(1), .dOpen = 9, .dHigh = 9.5, .dLow = 9, .dClose = 9.5},
                  TDataChangeAction::caDeleted);
  ExpectLines(highest->Values(), {{10, 10}}, "highest");
  ExpectLines(channel->Values(), {{10, 10}, {8, 8}}, "channel");
}

TEST(Donchian, MidpointForTheStrategies) {
  TBarCalcSerie serie = Ranges({5, 7, 6}, {3, 1, 2}, {4, 4, 4});
  auto channel = Calculator(itDonchian, serie, Period("nDays", 2));
  auto& donchian = dynamic_cast<TDonchianCalcSGDB&>(*channel);
  double value = 0;
  ASSERT_TRUE(donchian.GetBasicItem(2, value, 0));
  EXPECT_EQ(value, 4);  // (7 + 1) / 2
  ASSERT_TRUE(donchian.GetBasicItem(2, value, 0, true));
  EXPECT_EQ(value, 7);
  ASSERT_TRUE(donchian.GetBasicItem(2, value, 2));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(donchian.GetBasicItem(0, value, 1));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(donchian.GetBasicItem(3, value, 1));
  EXPECT_FALSE(donchian.GetBasicItem(-1, value, 1));
}

TEST(WilliamsR, ThePlaceOfTheCloseInTheRange) {
  TBarCalcSerie serie = Ranges({10, 12, 11, 11}, {8, 9, 9, 11}, {9, 12, 9, 11});
  // Windows of 2: 12/8 with the close at the high, 12/9 at the low, 11/9 at the high.
  ExpectLines(Calculator(itWilliamsR, serie, Period("nPeriod", 2))->Values(), {{0, -100, 0}}, "window 2");
  TBarCalcSerie flat = Ranges({5, 5}, {5, 5}, {5, 5});
  ExpectLines(Calculator(itWilliamsR, flat, Period("nPeriod", 1))->Values(), {{100, 100}}, "flat");
  std::vector<double> closes(20, 10);
  TBarCalcSerie twenty(closes);
  EXPECT_EQ(Calculator(itWilliamsR, twenty, Period("nPeriod", 14))->Values()[0].size(), 7u);
  EXPECT_TRUE(Calculator(itWilliamsR, twenty, Period("nPeriod", 0))->Values()[0].empty());
}

TEST(Ravi, FastFromSlowInPercent) {
  TBarCalcSerie serie({2, 4, 6, 8});
  // Slow 3: 4 and 6; fast 1: 6 and 8.
  ExpectLines(Calculator(itRavi, serie, {IntParam("nFast", 1), IntParam("nSlow", 3)})->Values(), {{50, 100.0 / 3}},
              "ravi");
  EXPECT_TRUE(Calculator(itRavi, serie, {IntParam("nFast", 3), IntParam("nSlow", 3)})->Values()[0].empty());
  TBarCalcSerie zero({0, 0, 0, 1});
  ExpectLines(Calculator(itRavi, zero, {IntParam("nFast", 1), IntParam("nSlow", 3)})->Values(),
              {{0, 100 * (1 - 1.0 / 3) / (1.0 / 3)}}, "a zero slow average");
  std::vector<double> closes(100, 10);
  TBarCalcSerie hundred(closes);
  EXPECT_EQ(Calculator(itRavi, hundred, {IntParam("nFast", 7), IntParam("nSlow", 65)})->Values()[0].size(), 36u);
}

TEST(SafeZone, TheTightestOfTheThreeStopsBefore) {
  // Period 1: each stop is the bar's own edge pushed out by its own penetration.
  TBarCalcSerie down = Ranges({10, 12, 11, 13, 12, 14}, {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9});
  // Stops of bars 1 .. 4: 12 + 2, 11, 13 + 2, 12.
  ExpectLines(Calculator(itSafeZoneDown, down, {})->Values(), {{11, 11}}, "down");
  TBarCalcSerie up = Ranges({11, 11, 11, 11, 11, 11}, {10, 8, 9, 7, 8, 6}, {10, 10, 10, 10, 10, 10});
  // Stops of bars 1 .. 4: 8 - 2, 9, 7 - 2, 8.
  ExpectLines(Calculator(itSafeZoneUp, up, {})->Values(), {{9, 9}}, "up");
  // Twice the mean penetration of two bars.
  TBarCalcSerie wide = Ranges({10, 12, 11, 14, 12, 13, 15}, {9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9});
  // Stops of bars 2 .. 5: 11 + 2·2, 14 + 2·3, 12 + 2·3, 13 + 2·1.
  ExpectLines(Calculator(itSafeZoneDown, wide, {FloatParam("Mult", 2), IntParam("Period", 2)})->Values(), {{15, 15}},
              "period 2");
}

TEST(SafeZone, FourteenBarsForPeriodTen) {
  std::vector<double> closes(13, 10);
  TBarCalcSerie serie(closes);
  EXPECT_TRUE(Calculator(itSafeZoneUp, serie, Period("Period", 10))->Values()[0].empty());
  serie.AddBar(10);
  auto stop = Calculator(itSafeZoneUp, serie, Period("Period", 10));
  EXPECT_EQ(stop->Values()[0].size(), 1u);
}

}  // namespace
}  // namespace velmar::test
