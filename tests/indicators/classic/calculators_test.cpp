// The classic calculators: their published values, and the rule that every calculator keeps: fed bar by bar with
// several ticks a bar, it shows what a full calculation over the same bars shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/classic/smooth_calc_indicator.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

ParamArray Average(std::int64_t nDays, RuvAverageType kind) {
  return {IntParam("nDays", nDays), IntParam("kaType", static_cast<std::int64_t>(kind))};
}

ParamArray Smooth(std::int64_t nSmoothPeriod, RuvAverageType kind) {
  return {IntParam("nSmoothPeriod", nSmoothPeriod), IntParam("kaType", static_cast<std::int64_t>(kind))};
}

ParamArray Rsi(std::int64_t nPeriod, RuvRSIType kind) {
  return {IntParam("Periodo", nPeriod), IntParam("Tipo", static_cast<std::int64_t>(kind))};
}

// Averages.

struct TAverageCase {
  RuvAverageType kind;
  std::vector<double> expected;
};

TEST(Averages, OfOneToFiveWithPeriodThree) {
  using enum RuvAverageType;
  const double welles3 = 5.0 / 3 + (8.0 / 3) * (2.0 / 3);
  const TAverageCase cases[] = {
      {kaArithmetic, {2, 3, 4}},      {kaWeighted, {14.0 / 6, 20.0 / 6, 26.0 / 6}},
      {kaExponential, {2, 3, 4}},     {kaWelles, {2, 8.0 / 3, welles3}},
      {kaADX, {2, 8.0 / 3, welles3}}, {kaMirto, {2, 3, 4}},
  };
  for (const TAverageCase& c : cases) {
    TBarCalcSerie serie({1, 2, 3, 4, 5});
    auto average = Calculator(itAverage, serie, Average(3, c.kind));
    ExpectLines(average->Values(), {c.expected}, EnumName(c.kind));
  }
}

TEST(Averages, WarmUpAndShortSeries) {
  // The calculator needs one bar more than the period; the list routine alone does not.
  TBarCalcSerie exact({4, 5, 6});
  auto one = Calculator(itAverage, exact, Average(3, RuvAverageType::kaArithmetic));
  EXPECT_TRUE(one->Values()[0].empty());
  std::vector<double> list{4, 5, 6};
  TAverageCalcSGDB::CalcAverageList(list, 3, RuvAverageType::kaArithmetic, nullptr);
  EXPECT_EQ(list, std::vector<double>{5});

  TBarCalcSerie shorter({4, 5});
  auto none = Calculator(itAverage, shorter, Average(3, RuvAverageType::kaArithmetic));
  EXPECT_TRUE(none->Values()[0].empty());
  double value = 1;
  EXPECT_FALSE(none->GetValue(nullptr, value));
  EXPECT_EQ(value, 0);

  // Period 1, the default: the inputs themselves.
  TBarCalcSerie plain({4, 5, 6});
  auto inputs = Calculator(itAverage, plain, {});
  ExpectLines(inputs->Values(), {{4, 5, 6}}, "period 1");
}

TEST(Averages, AnEmptyInputSpoilsOnlyTheWindowsThatHoldIt) {
  std::vector<double> list{1, 2, NoValue, 4, 5, 6, 7};
  TAverageCalcSGDB::CalcAverageList(list, 2, RuvAverageType::kaArithmetic, nullptr);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], 1.5);
  EXPECT_EQ(list[1], NoValue);
  EXPECT_EQ(list[2], NoValue);
  EXPECT_EQ(list[3], 4.5);  // the seed of the next clean window
  EXPECT_EQ(list[5], 6.5);
}

TEST(Averages, OneValueRoutines) {
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::MovingExponential(4, 3, 2), 3);
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::MovingWelles(4, 3, 2), 4.0 / 3 + 4.0 / 3);
  const std::vector<double> list{1, 2, 3, 4, 5};
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, RuvAverageType::kaArithmetic, 0), 4);
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, RuvAverageType::kaWeighted, 0), 26.0 / 6);
  EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 1, 3, RuvAverageType::kaArithmetic, 0), 0);  // warm-up
  EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 5, 3, RuvAverageType::kaArithmetic, 0), 0);  // past the end
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, RuvAverageType::kaADX, 3), (2 * 3 + 5) / 3.0);
}

TEST(Envelope, BandsAroundTheAverage) {
  TBarCalcSerie serie({10, 20, 30});
  ParamArray params = Average(2, RuvAverageType::kaArithmetic);
  params.push_back(FloatParam("fPercent", 10));
  auto envelope = Calculator(itEnvelope, serie, std::move(params));
  EXPECT_TRUE(envelope->DoubleValued());
  serie.NextAll();
  double upper = 0;
  double lower = 0;
  ASSERT_TRUE(envelope->GetDoubleValue(nullptr, upper, lower));
  EXPECT_DOUBLE_EQ(upper, 27.5);
  EXPECT_DOUBLE_EQ(lower, 22.5);
  double value = 0;
  ASSERT_TRUE(envelope->GetBasicItem(1, value, 0));
  EXPECT_DOUBLE_EQ(value, 15);
  ASSERT_TRUE(envelope->GetBasicItem(1, value, 2));
  EXPECT_DOUBLE_EQ(value, 13.5);
  ASSERT_TRUE(envelope->GetBasicItem(1, value, 1));
  EXPECT_DOUBLE_EQ(value, 16.5);
  EXPECT_FALSE(envelope->GetBasicItem(0, value, 1));  // before the first average
  EXPECT_FALSE(envelope->GetBasicItem(3, value, 1));
}

TEST(StdDev, PopulationDeviationAroundTheMean) {
  TBarCalcSerie serie({1, 2, 3, 4, 9});
  auto deviation = Calculator(itStdDev, serie, Average(3, RuvAverageType::kaArithmetic));
  const double third = std::sqrt(2.0 / 3);
  // The last window 3, 4, 9 has the mean 16/3.
  const double last = std::sqrt(
      ((3 - 16.0 / 3) * (3 - 16.0 / 3) + (4 - 16.0 / 3) * (4 - 16.0 / 3) + (9 - 16.0 / 3) * (9 - 16.0 / 3)) / 3);
  ExpectLines(deviation->Values(), {{2, 3, 16.0 / 3}, {third, third, last}}, "deviation");
  serie.NextAll();
  double value = 0;
  ASSERT_TRUE(deviation->GetValue(nullptr, value));
  EXPECT_DOUBLE_EQ(value, last);
  ASSERT_TRUE(dynamic_cast<TStdDevCalcSGDB&>(*deviation).GetMean(value));
  EXPECT_DOUBLE_EQ(value, 16.0 / 3);
}

// Relative strength index.

TEST(Rsi, WildersIndexOfAShortSeries) {
  TBarCalcSerie serie({10, 11, 10, 12});
  auto rsi = Calculator(itRSI, serie, Rsi(3, RuvRSIType::krsiClassic));
  ExpectLines(rsi->Values(), {{50, 75}}, "classic");
  EXPECT_EQ(dynamic_cast<TRsiCalcSGDB&>(*rsi).OptIndex(), 2);
}

struct TRsiShapeCase {
  const char* name;
  std::vector<double> closes;
  double classic;
  double simple;
};

TEST(Rsi, FlatRisingAndFallingSeries) {
  const TRsiShapeCase cases[] = {
      {"flat", {5, 5, 5, 5, 5, 5}, 100, 50},
      {"rising", {1, 2, 3, 4, 5, 6}, 100, 100},
      {"falling", {6, 5, 4, 3, 2, 1}, 0, 0},
  };
  for (const TRsiShapeCase& c : cases) {
    TBarCalcSerie serie(c.closes);
    auto classic = Calculator(itRSI, serie, Rsi(3, RuvRSIType::krsiClassic));
    auto simple = Calculator(itRSI, serie, Rsi(3, RuvRSIType::krsiSimple));
    ExpectLines(classic->Values(), {std::vector<double>(4, c.classic)}, c.name);
    ExpectLines(simple->Values(), {std::vector<double>(3, c.simple)}, c.name);
  }
}

TEST(Rsi, DefaultPeriodPlacesTheFirstValues) {
  TBarCalcSerie serie({1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 8});
  auto classic = Calculator(itRSI, serie, {});
  auto simple = Calculator(itRSI, serie, {IntParam("Tipo", 1)});
  EXPECT_EQ(classic->Values()[0].size(), 12u - 8);  // the first value stands at the ninth bar
  EXPECT_EQ(simple->Values()[0].size(), 12u - 9);   // at the tenth
  TBarCalcSerie shorter({1, 2, 3});
  auto none = Calculator(itRSI, shorter, {});
  EXPECT_TRUE(none->Values()[0].empty());
  EXPECT_EQ(none->CreateIndicatorValuesRT(2), -1);
}

TEST(Rsi, UnknownVariantGivesNoLine) {
  TBarCalcSerie serie({1, 2, 3, 4, 5});
  auto rsi = Calculator(itRSI, serie, Rsi(3, static_cast<RuvRSIType>(7)));
  EXPECT_TRUE(rsi->Values()[0].empty());
}

// Any calculator joins this table: fed tick by tick, it keeps the lines of a full calculation.

struct TFeedCase {
  std::string name;
  IndicatorType type;
  std::function<ParamArray()> params;
};

std::vector<TFeedCase> FeedCases() {
  using enum RuvAverageType;
  std::vector<TFeedCase> cases{
      {"RSI classic", itRSI, [] { return Rsi(3, RuvRSIType::krsiClassic); }},
      {"RSI simple", itRSI, [] { return Rsi(4, RuvRSIType::krsiSimple); }},
      {"StdDev", itStdDev, [] { return Average(3, kaArithmetic); }},
      {"Envelope", itEnvelope, [] { return Average(3, kaExponential); }},
  };
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    cases.push_back({EnumName(kind), itAverage, [kind] { return Average(4, kind); }});
  }
  // The smoothed family, over every kind and a period below 2.
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    const std::string name = EnumName(kind);
    cases.push_back({"TR " + name, itTR, [kind] { return Smooth(3, kind); }});
    cases.push_back({"TRIX " + name, itTRIX, [kind] { return Smooth(2, kind); }});
    cases.push_back({"TRIXM " + name, itTrixM, [kind] { return Smooth(2, kind); }});
    cases.push_back({"ArmsEase " + name, itArmsEase, [kind] { return Smooth(3, kind); }});
  }
  for (const std::int64_t n : {0, 1}) {
    const std::string name = " period " + std::to_string(n);
    cases.push_back({"TR" + name, itTR, [n] { return Smooth(n, RuvAverageType::kaWeighted); }});
    cases.push_back({"TRIX" + name, itTRIX, [n] { return Smooth(n, RuvAverageType::kaArithmetic); }});
    cases.push_back({"ArmsEase" + name, itArmsEase, [n] { return Smooth(n, RuvAverageType::kaExponential); }});
  }
  cases.push_back({"ArmsEase quantity", itArmsEase, [] {
                     ParamArray params = Smooth(2, RuvAverageType::kaArithmetic);
                     params.push_back(IntParam("bVolume", 0));
                     return params;
                   }});
  return cases;
}

// A close for bar i and tick k that rises and falls, with flat stretches.
double Close(int i, int k) { return 100 + 3 * std::sin(i * 0.7) + (i % 5 == 0 ? 0 : k * 0.25) - (i % 7 == 3 ? 2 : 0); }

// Bar i after tick k: bars three hours apart, so that the feed crosses days, with a range that widens and a volume
// that grows tick by tick.
TTestBar FeedBar(int i, int k) {
  const double open = Close(i, 0) - 0.5 * (i % 3 - 1);
  const double close = Close(i, k);
  return {.dtDate = 46'183.0 + 10.0 / 24 + i * 0.125,
          .dOpen = open,
          .dHigh = std::max(open, close) + 0.3 * (k + i % 4),
          .dLow = std::min(open, close) - 0.2 * (k + i % 3),
          .dClose = close,
          .dVolume = 150.0 * (1 + i % 4) * (k + 1) + (i == 9 ? 9'000 : 0),
          .dQuantity = 10.0 * (1 + i % 5) * (k + 1)};
}

// A trade of bar i was cancelled: its low rises, its close and volume drop.
TTestBar Cancelled(TTestBar bar) {
  bar.dLow = std::min(bar.dLow + 0.15, bar.dOpen);
  bar.dClose = std::max(bar.dClose - 0.1, bar.dLow);
  bar.dVolume *= 0.75;
  bar.dQuantity *= 0.75;
  return bar;
}

TEST(EveryCalculator, TickByTickEqualsAFullCalculation) {
  constexpr int c_nBars = 24;
  constexpr int c_nTicks = 3;
  for (const TFeedCase& c : FeedCases()) {
    SCOPED_TRACE(c.name);
    TBarCalcSerie serie({FeedBar(0, 0)}, TSerieLevel::lvMinute);
    auto live = Calculator(c.type, serie, c.params());
    const auto expectFull = [&](const std::string& where) {
      TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvMinute);
      auto full = Calculator(c.type, copy, c.params());
      ExpectLines(live->Values(), full->Values(), where);
    };
    for (int i = 0; i < c_nBars; ++i) {
      for (int k = 0; k < c_nTicks; ++k) {
        const std::string where = "bar " + std::to_string(i) + " tick " + std::to_string(k);
        if (k == 0 && i > 0) {
          serie.AddBar(FeedBar(i, k));
        } else if (k > 0) {
          serie.EditBar(static_cast<std::size_t>(i), FeedBar(i, k));
        }
        expectFull(where);
        if (k == 1 && i % 6 == 5) {
          serie.EditBar(static_cast<std::size_t>(i - 2), Cancelled(serie.Bars()[static_cast<std::size_t>(i - 2)]));
          expectFull(where + " cancelled at " + std::to_string(i - 2));
        }
      }
      if (i == 11) {
        serie.EditBar(static_cast<std::size_t>(i), Cancelled(serie.Bars()[static_cast<std::size_t>(i)]));
        expectFull("last bar cancelled at " + std::to_string(i));
      }
    }
  }
}

}  // namespace
}  // namespace velmar::test
