// The bottom and pullback finders over the oscillators they request: the pullback rule at hand-made RSI and %R
// values, the bottom finder's rule at the values of its stochastic, average and ADX, and what they do without them.
#include <gtest/gtest.h>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/power_calc_sgdb.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/classic/smoothed_oscillator_calc_sgdb.h"
#include "indicators/classic/williams_ravi_calc_sgdb.h"
#include "indicators/market/bottom_pullback_finder_calc_sgdb.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

using OscillatorFinders = TMarketTest;

TTestBar Candle(std::size_t i, double dHigh, double dLow, double dClose) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = dClose, .dHigh = dHigh, .dLow = dLow, .dClose = dClose};
}

struct TPullbackCase {
  const char* name;
  std::vector<TTestBar> bars;
  double dRSI;
  double dWR;
  double dSignal;
  double dTrend;
};

TEST_F(OscillatorFinders, PullbackAtHandMadeValues) {
  // After a flat bar, three bars with an RSI of three: a gain of 3 and a loss of 2 make 60, as 1.5 and 1 do. %R
  // over three bars is (highest - close) / (highest - lowest) x -100.
  const TPullbackCase cases[] = {
      {"oversold in a rising trend",
       {Candle(0, 10, 10, 10), Candle(1, 20, 13, 13), Candle(2, 11, 10.5, 11)},
       60,
       -90,
       20,
       10},
      {"overbought against the trend",
       {Candle(0, 10, 1.5, 10), Candle(1, 11.5, 11.5, 11.5), Candle(2, 11, 10.5, 10.5)},
       60,
       -10,
       0,
       10},
      {"neither", {Candle(0, 10, 2, 10), Candle(1, 20, 13, 13), Candle(2, 11, 10.5, 11)}, 60, -50, 0, 10},
  };
  std::int32_t nMainID = 1;
  for (const TPullbackCase& c : cases) {
    OnCalc([&] {
      std::vector<TTestBar> bars{Candle(0, 10, 10, 10)};
      for (TTestBar bar : c.bars) {
        bar.dtDate = TBarCalcSerie::MinuteDate(bars.size());
        bars.push_back(bar);
      }
      TBarCalcSerie& serie = Serie(bars);
      auto* finder = dynamic_cast<TPullbackFinderCalcSGDB*>(
          Request(nMainID, serie, itPullbackFinder, {IntParam("nPeriod", 3), IntParam("Periodo", 3)}));
      ASSERT_NE(finder, nullptr) << c.name;
      EXPECT_EQ(finder->PeriodWilliams(), 3);
      EXPECT_EQ(finder->PeriodRSI(), 3);
      ASSERT_NE(finder->RSI(), nullptr);
      ASSERT_NE(finder->Williams(), nullptr);
      ASSERT_EQ(finder->RSI()->Values()[0].size(), 2u) << c.name;
      EXPECT_NEAR(finder->RSI()->Values()[0].back(), c.dRSI, 1e-9) << c.name;
      EXPECT_NEAR(finder->Williams()->Values()[0].back(), c.dWR, 1e-9) << c.name;
      // The bar before has an RSI of 100 (only a gain) and a %R between the two zones, or overbought against a
      // rising trend.
      ExpectLines(finder->Values(), {{0, c.dSignal}, {50, c.dTrend}}, c.name);
      EXPECT_TRUE(finder->DoubleValued());
      Manager().UnrequestIndicatorDataSerie(nMainID++);
      EXPECT_EQ(Manager().IndicatorCount(), 0) << c.name;
    });
  }
}

// The value of a calculator's line 0 at bar nBar of a series of nSize bars, its lines aligned to the series' end.
bool ValueAtBar(const TCalcIndicatorData& calc, std::int32_t nSize, std::int32_t nBar, double& dValue) {
  const std::vector<double>& line = calc.Values()[0];
  const std::int32_t k = nBar - (nSize - static_cast<std::int32_t>(line.size()));
  dValue = k >= 0 && k < std::ssize(line) ? line[static_cast<std::size_t>(k)] : 0;
  return k >= 0 && k < std::ssize(line);
}

TEST_F(OscillatorFinders, BottomFinderAtItsOscillatorsValues) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < 60; ++i) {
      const double close = 30 + 5 * std::sin(0.3 * static_cast<double>(i)) + 0.4 * static_cast<double>(i % 3);
      bars.push_back(Candle(i, close + 1 + 0.2 * static_cast<double>(i % 4), close - 1, close));
    }
    TBarCalcSerie& serie = Serie(bars);
    auto* finder = dynamic_cast<TBottomFinderCalcSGDB*>(Request(1, serie, itBottomFinder, {}));
    ASSERT_NE(finder, nullptr);
    ASSERT_NE(finder->Stochastic(), nullptr);
    ASSERT_NE(finder->Trigger(), nullptr);
    ASSERT_NE(finder->ADX(), nullptr);
    EXPECT_TRUE(finder->DoubleValued());
    const auto S = static_cast<std::int32_t>(bars.size());
    const std::vector<double>& trigger = finder->Trigger()->Values()[0];
    ASSERT_FALSE(trigger.empty());
    const TDoubleListArray& lines = finder->Values();
    ASSERT_EQ(lines[0].size(), trigger.size());
    ASSERT_EQ(lines[1].size(), trigger.size());
    int nRising = 0;
    int nFirstADX = 0;
    for (std::int32_t i = 0; i < std::ssize(trigger); ++i) {
      const std::int32_t bar = S - static_cast<std::int32_t>(trigger.size()) + i;
      double STO = 0;
      double TRIG = 0;
      double ADX = 0;
      double PREV = 0;
      ASSERT_TRUE(ValueAtBar(*finder->Stochastic(), S, bar, STO));
      ASSERT_TRUE(ValueAtBar(*finder->Trigger(), S, bar, TRIG));
      EXPECT_NEAR(lines[0][static_cast<std::size_t>(i)], STO - TRIG, 1e-9) << i;
      double expected = 0;
      if (ValueAtBar(*finder->ADX(), S, bar, ADX)) {
        if (!ValueAtBar(*finder->ADX(), S, bar - 1, PREV)) {
          ++nFirstADX;  // the ADX's first bar: nothing to compare with
        } else if (STO >= 25 || PREV >= ADX) {
          expected = PREV + (25 - STO) / 3 - ADX;
        } else {
          ++nRising;
          expected = ADX + (25 - STO) - PREV;
        }
      }
      EXPECT_NEAR(lines[1][static_cast<std::size_t>(i)], expected, 1e-9) << i;
    }
    EXPECT_GT(nRising, 0);
    EXPECT_EQ(nFirstADX, 1);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(OscillatorFinders, WithoutTheirOscillatorsNothingIsDrawn) {
  OnCalc([&] {
    // A series of no valid asset, which the calculation thread cannot have.
    TBarCalcSerie serie({10, 11, 12, 11, 10, 12});
    serie.SetAssetID({"", 'B'});
    for (const IndicatorType type : {itBottomFinder, itPullbackFinder}) {
      TCalcIndicatorPtr finder = TCalcIndicatorManager::CreateIndicatorByType(
          TCalcIndicatorManager::NewIndicatorID(), &serie, type, {}, TBaseSerieReference::bsrNone);
      ASSERT_NE(finder, nullptr);
      ExpectLines(finder->Values(), {{}, {}}, "full");
      EXPECT_EQ(finder->Progress(), 100);
      serie.AddBar(13);
      EXPECT_EQ(finder->CreateIndicatorValuesRT(6), -1);
    }
  });
}

}  // namespace
}  // namespace velmar::test
