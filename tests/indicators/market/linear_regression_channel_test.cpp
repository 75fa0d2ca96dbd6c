// The linear regression channel: the fit and its lines worked out by hand, the excursion bands, two-point mode, the
// window moving on, and windows too short to fit.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/market/linear_regression_channel_calc_sgdb.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class RegressionChannel : public TMarketTest {
 protected:
  TCalcIndicatorData* Channel(TBarCalcSerie& serie, ParamArray params, std::int32_t nMainID = 1) {
    return Request(nMainID, serie, itLinearRegressionChannel, params);
  }
};

TEST_F(RegressionChannel, AStraightSeriesLiesOnItsLineWithACoefficientOfOne) {
  OnCalc([&] {
    // Closes 1 to 5 over 5 bars: slope -1 going back, the line 1 at the first bar and 5 at the last, drawn in
    // steps of (5 - 1) / 5.
    TBarCalcSerie& serie = Serie({TBarCalcSerie::BarAt(0, 1), TBarCalcSerie::BarAt(1, 2), TBarCalcSerie::BarAt(2, 3),
                                  TBarCalcSerie::BarAt(3, 4), TBarCalcSerie::BarAt(4, 5)});
    TCalcIndicatorData* channel = Channel(serie, {IntParam("Length", 5)});
    ASSERT_NE(channel, nullptr);
    const std::vector<double> line{1, 1.8, 2.6, 3.4, 4.2};
    ExpectLines(channel->Values(), {line, line, line, {1}}, "straight");
    EXPECT_EQ(channel->Progress(), 100);
  });
}

TEST_F(RegressionChannel, DeviationAndExcursionBands) {
  // Closes 1, 3, 2, 4 over 4 bars: slope -0.8, the line 1.3 at the first bar and 3.7 at the last, drawn in steps of
  // 0.6. Around the line of the last three bars (3.7, 2.9, 2.1) the closes stand 0.3, -0.9 and 0.9 off: a standard
  // deviation of sqrt(1.71 / 3), and excursions of 0.9 both ways. Pearson's R: 1.4 / sqrt(2.75 × 1.76).
  const std::vector<double> line{1.3, 1.9, 2.5, 3.1};
  const auto shifted = [&](double d) {
    std::vector<double> out;
    for (const double v : line) out.push_back(v + d);
    return out;
  };
  const double dev = std::sqrt(1.71 / 3);
  struct TCase {
    const char* name;
    ParamArray params;
    double dUp;
    double dDown;
  };
  const TCase cases[] = {
      {"deviations", {IntParam("Length", 4)}, 2 * dev, 2 * dev},
      {"multiples", {IntParam("Length", 4), FloatParam("UpperMult", 1), FloatParam("LowerMult", 3)}, dev, 3 * dev},
      {"excursions", {IntParam("Length", 4), IntParam("UseUpperDev", 0), IntParam("UseLowerDev", 0)}, 0.9, 0.9},
  };
  std::int32_t nMainID = 1;
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie({TBarCalcSerie::BarAt(0, 1), TBarCalcSerie::BarAt(1, 3), TBarCalcSerie::BarAt(2, 2),
                                    TBarCalcSerie::BarAt(3, 4)});
      TCalcIndicatorData* channel = Channel(serie, c.params, nMainID++);
      ASSERT_NE(channel, nullptr);
      ExpectLines(channel->Values(), {line, shifted(c.dUp), shifted(-c.dDown), {1.4 / 2.2}}, c.name);
    });
  }
}

TEST_F(RegressionChannel, AConstantSeriesHasNoCorrelationAndHighsBelowTheLineNoExcursion) {
  OnCalc([&] {
    TBarCalcSerie& flat = Serie({TBarCalcSerie::BarAt(0, 7), TBarCalcSerie::BarAt(1, 7), TBarCalcSerie::BarAt(2, 7)});
    TCalcIndicatorData* channel = Channel(flat, {IntParam("Length", 3), IntParam("UseUpperDev", 0)});
    ExpectLines(channel->Values(), {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {0}}, "flat");
  });
}

TEST_F(RegressionChannel, TheWindowMovesOnAndOnlyTheBarThatLeftItLosesItsValue) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({TBarCalcSerie::BarAt(0, 1), TBarCalcSerie::BarAt(1, 2), TBarCalcSerie::BarAt(2, 3)});
    TCalcIndicatorData* channel = Channel(serie, {IntParam("Length", 3)});
    ExpectLines(channel->Values(), {{1, 5.0 / 3, 7.0 / 3}, {1, 5.0 / 3, 7.0 / 3}, {1, 5.0 / 3, 7.0 / 3}, {1}}, "3");
    // The whole line is the window: the update sends it all.
    EXPECT_EQ(channel->CreateIndicatorValuesRT(2), 0);
    serie.AddBar(4);
    ExpectLines(
        channel->Values(),
        {{NoValue, 2, 8.0 / 3, 10.0 / 3}, {NoValue, 2, 8.0 / 3, 10.0 / 3}, {NoValue, 2, 8.0 / 3, 10.0 / 3}, {1}}, "4");
    EXPECT_EQ(channel->CreateIndicatorValuesRT(3), 0);  // the bar just before the window
    serie.AddBar(5);
    EXPECT_EQ(channel->CreateIndicatorValuesRT(4), 1);
    EXPECT_EQ(channel->Values()[0][0], NoValue);
    EXPECT_EQ(channel->Values()[0][1], NoValue);
  });
}

TEST_F(RegressionChannel, TwoPointModeGivesTheEndsOfTheLines) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({TBarCalcSerie::BarAt(0, 1), TBarCalcSerie::BarAt(1, 2), TBarCalcSerie::BarAt(2, 3)});
    auto* channel = dynamic_cast<TLinearRegressionChannelCalcSGDB*>(
        Channel(serie, {IntParam("Length", 3), IntParam("TwoPoints", 1)}));
    ASSERT_NE(channel, nullptr);
    // Exactly N bars: all six ends are 0.
    ExpectLines(channel->Values(), {{0, 0}, {0, 0}, {0, 0}, {1}}, "exactly N");
    serie.AddBar(4);
    // The drawn values at the window's first and last bar: 2 and 2 + 2 × 2/3.
    ExpectLines(channel->Values(), {{2, 10.0 / 3}, {2, 10.0 / 3}, {2, 10.0 / 3}, {1}}, "moved");
    EXPECT_EQ(channel->RegressionValues().size(), 4U);
    EXPECT_EQ(channel->RegressionValues()[0].dLineSlope1, NoValue);
    EXPECT_EQ(channel->CreateIndicatorValuesRT(3), -1);  // nothing changed
  });
}

TEST_F(RegressionChannel, WindowsTooShortToFitLeaveTheLinesEmpty) {
  // A window of 0 or 1 bar divides 0 by 0: it counts as too few bars.
  const std::int64_t lengths[] = {0, 1, 4};
  std::int32_t nMainID = 1;
  for (const std::int64_t n : lengths) {
    OnCalc([&] {
      TBarCalcSerie& serie =
          Serie({TBarCalcSerie::BarAt(0, 1), TBarCalcSerie::BarAt(1, 2), TBarCalcSerie::BarAt(2, 3)});
      TCalcIndicatorData* channel = Channel(serie, {IntParam("Length", n)}, nMainID++);
      ASSERT_NE(channel, nullptr);
      for (const auto& line : channel->Values()) EXPECT_TRUE(line.empty()) << n;
      EXPECT_EQ(channel->Progress(), 100) << n;
      EXPECT_GE(channel->CreateIndicatorValuesRT(2), 0) << n;
    });
  }
}

}  // namespace
}  // namespace velmar::test
