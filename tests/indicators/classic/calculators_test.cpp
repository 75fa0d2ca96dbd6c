// The classic calculators: their published values, and the rule that every calculator keeps: fed bar by bar with
// several ticks a bar, it shows what a full calculation over the same bars shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "support/bar_calc_serie.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

TCalcIndicatorPtr Calculator(IndicatorType type, TCustomCalcSGDB& serie, ParamArray params) {
  RegisterClassicCalculators();
  return TCalcIndicatorManager::CreateIndicatorByType(TCalcIndicatorManager::NewIndicatorID(), &serie, type,
                                                      std::move(params), TBaseSerieReference::bsrNone);
}

ParamArray Average(std::int64_t nDays, RuvAverageType kind) {
  return {IntParam("nDays", nDays), IntParam("kaType", static_cast<std::int64_t>(kind))};
}

ParamArray Rsi(std::int64_t nPeriod, RuvRSIType kind) {
  return {IntParam("Periodo", nPeriod), IntParam("Tipo", static_cast<std::int64_t>(kind))};
}

void ExpectLines(const TDoubleListArray& actual, const TDoubleListArray& expected, const std::string& where) {
  ASSERT_EQ(actual.size(), expected.size()) << where;
  for (std::size_t line = 0; line < expected.size(); ++line) {
    ASSERT_EQ(actual[line].size(), expected[line].size()) << where << " line " << line;
    for (std::size_t i = 0; i < expected[line].size(); ++i) {
      const double a = actual[line][i];
      const double e = expected[line][i];
      if (e == NoValue || a == NoValue) {
        EXPECT_EQ(a, e) << where << " line " << line << " item " << i;
      } else {
        EXPECT_NEAR(a, e, 1e-9 * std::max(1.0, std::abs(e))) << where << " line " << line << " item " << i;
      }
    }
  }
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
      {"HiLo", itHiLoActivator, [] { return ParamArray{IntParam("nPeriod", 3)}; }},
      {"HiLo exponential", itHiLoActivator,
       [] {
         return ParamArray{IntParam("nPeriod", 4), IntParam("kaType", 1)};
       }},
      {"HiLo weighted", itHiLoActivator,
       [] {
         return ParamArray{IntParam("nPeriod", 3), IntParam("kaType", 3)};
       }},
      {"Parabolic", itParabolic,
       [] {
         return ParamArray{FloatParam("fAccFactor", 0.02), FloatParam("fAccLimit", 0.2)};
       }},
      {"CCI", itCCI, [] { return ParamArray{IntParam("nPeriod", 5)}; }},
      {"FuraTeto", itFuraTeto, [] { return ParamArray{FloatParam("Coef", 0.5)}; }},
      {"FuraChao", itFuraChao,
       [] {
         return ParamArray{FloatParam("Coef", 0.5), IntParam("nOffset", 1)};
       }},
      {"Lowest", itLowest, [] { return ParamArray{IntParam("Period", 4)}; }},
      {"Highest", itHighest, [] { return ParamArray{IntParam("Period", 4)}; }},
      {"Donchian", itDonchian, [] { return ParamArray{IntParam("nDays", 5)}; }},
      {"Williams %R", itWilliamsR, [] { return ParamArray{IntParam("nPeriod", 4)}; }},
      {"RAVI", itRavi,
       [] {
         return ParamArray{IntParam("nFast", 2), IntParam("nSlow", 5)};
       }},
      {"SafeZone up", itSafeZoneUp,
       [] {
         return ParamArray{FloatParam("Mult", 2), IntParam("Period", 3)};
       }},
      {"SafeZone down", itSafeZoneDown,
       [] {
         return ParamArray{FloatParam("Mult", 2), IntParam("Period", 3)};
       }},
      {"AcDist", itAcDist, [] { return ParamArray{}; }},
      {"AcDist by volume", itAcDist, [] { return ParamArray{IntParam("bVolume", 1)}; }},
      {"Price-volume trend", itPriceVolumeTrend, [] { return ParamArray{}; }},
      {"VWMA", itVWMA,
       [] {
         return ParamArray{IntParam("Period", 4), IntParam("vType", 2)};
       }},
  };
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    cases.push_back({EnumName(kind), itAverage, [kind] { return Average(4, kind); }});
  }
  return cases;
}

// Bar i as it stands after tick k: it opens at the close before, rises and falls, with flat stretches and flat
// bars, a range that widens with the ticks and volumes that grow with them.
TTestBar FeedBar(int i, int k) {
  const auto base = [](int j) { return 100 + 3 * std::sin(j * 0.7) - (j % 7 == 3 ? 2 : 0); };
  const double close = base(i) + (i % 5 == 0 ? 0 : k * 0.25);
  TTestBar bar = TBarCalcSerie::BarAt(static_cast<std::size_t>(i), close);
  if (i % 11 != 0) {
    bar.dOpen = i > 0 ? base(i - 1) : close;
    bar.dHigh = std::max(bar.dOpen, close) + 0.25 * (i % 3) + 0.125 * k;
    bar.dLow = std::min(bar.dOpen, close) - (i % 4 == 0 ? 0.75 : 0.25) - 0.0625 * k;
  }
  bar.dVolume = 1000 + 100 * (i % 6) + 50 * k;
  bar.dQuantity = 100 + 10 * (i % 4) + 5 * k;
  return bar;
}

// Every bar arrives, takes two ticks and loses the second to a cancelled trade; every fourth bar, an edited trade
// also changes the bar two places back.
TEST(EveryCalculator, TickByTickEqualsAFullCalculation) {
  constexpr int c_nBars = 30;
  for (const TFeedCase& c : FeedCases()) {
    SCOPED_TRACE(c.name);
    TBarCalcSerie serie(std::vector<TTestBar>{FeedBar(0, 0)}, TSerieLevel::lvMinute);
    auto live = Calculator(c.type, serie, c.params());
    const auto check = [&](const std::string& where) {
      TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvMinute);
      auto full = Calculator(c.type, copy, c.params());
      ExpectLines(live->Values(), full->Values(), where);
    };
    for (int i = 0; i < c_nBars; ++i) {
      const std::string bar = "bar " + std::to_string(i);
      if (i > 0) serie.AddBar(FeedBar(i, 0));
      check(bar);
      for (const int k : {1, 2}) {
        serie.SetBar(static_cast<std::size_t>(i), FeedBar(i, k));
        check(bar + " tick " + std::to_string(k));
      }
      serie.SetBar(static_cast<std::size_t>(i), FeedBar(i, 1));
      check(bar + " cancelled");
      if (i >= 2 && i % 4 == 0) {
        TTestBar edited = serie.Bars()[static_cast<std::size_t>(i - 2)];
        edited.dClose += 0.375;
        edited.dHigh = std::max(edited.dHigh, edited.dClose) + 0.125;
        edited.dLow += 0.0625;
        edited.dQuantity += 7;
        edited.dVolume += 70;
        serie.SetBar(static_cast<std::size_t>(i - 2), edited);
        check(bar + " edited");
      }
    }
  }
}

}  // namespace
}  // namespace velmar::test
