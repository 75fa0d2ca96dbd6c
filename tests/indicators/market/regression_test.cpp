// The least-squares fits over the bars before the forming one: exact fits of each kind, the best choice, values
// without a logarithm, and windows too short to fit.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/market/market_fixture.h"
#include "indicators/market/regression_calc.h"
#include "platform/date_time.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

using Regression = TMarketTest;

ParamArray Fit(std::int64_t nPeriod, RuvRegressionType kind, bool bUseBest = false) {
  return {IntParam("nPeriod", nPeriod), IntParam("Type", static_cast<std::int64_t>(kind)),
          IntParam("bUseBest", bUseBest ? 1 : 0)};
}

struct TFitCase {
  const char* name;
  std::vector<double> closes;  // the last one is the forming bar, never a point
  ParamArray params;
  std::vector<double> curve;
  double dSlope;
  double dCorrelation;
  RuvRegressionType kind;
};

TEST_F(Regression, ExactFitsOfEachKind) {
  using enum RuvRegressionType;
  const double e = 2.718281828;
  const TFitCase cases[] = {
      {"line", {1, 2, 3, 4, 5, 100}, Fit(5, krLinear), {1, 2, 3, 4, 5}, 1, 1, krLinear},
      {"quadratic", {1, 4, 9, 16, 0}, Fit(4, krQuad), {1, 4, 9, 16}, 1, 1, krQuad},
      {"best is the exponential",
       {e, e * e, e * e * e, 1},
       Fit(3, krLinear, true),
       {e, e * e, e * e * e},
       1,
       1,
       krExponential},
      {"best without logarithms", {0, 1, 2, 5}, Fit(3, krPower, true), {0, 1, 2}, 1, 1, krLinear},
  };
  std::int32_t nMainID = 1;
  for (const TFitCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie({});
      for (const double close : c.closes) serie.AddBar(close);
      auto* fit = dynamic_cast<TRegressionCalc*>(Request(nMainID, serie, itRegression, c.params));
      ASSERT_NE(fit, nullptr);
      const TDoubleListArray& lines = fit->Values();
      ExpectLines({lines[0]}, {c.curve}, c.name);
      // An exact fit leaves a band of no width, but for the rounding of the logarithms.
      for (std::size_t k = 0; k < c.curve.size() && lines[1].size() == c.curve.size(); ++k) {
        EXPECT_NEAR(lines[1][k], c.curve[k], 1e-7) << c.name;
        EXPECT_NEAR(lines[2][k], c.curve[k], 1e-7) << c.name;
      }
      ASSERT_EQ(lines[1].size(), c.curve.size()) << c.name;
      ASSERT_EQ(lines[3].size(), 9u);
      EXPECT_NEAR(lines[3][6], c.dSlope, 1e-9) << c.name;
      EXPECT_NEAR(lines[3][7], c.dCorrelation, 1e-9) << c.name;
      EXPECT_EQ(lines[3][8], static_cast<double>(c.kind)) << c.name;
      EXPECT_EQ(fit->Kind(), c.kind) << c.name;
      // The first point's time and the forming bar's.
      const TDateTime start = TBarCalcSerie::MinuteDate(c.closes.size() - 1 - c.curve.size());
      const TDateTime end = TBarCalcSerie::MinuteDate(c.closes.size() - 1);
      EXPECT_EQ(lines[3][0], std::trunc(start)) << c.name;
      EXPECT_NEAR(lines[3][1], start - std::trunc(start), 1e-9) << c.name;
      EXPECT_EQ(lines[3][3], std::trunc(end)) << c.name;
      EXPECT_NEAR(lines[3][4], end - std::trunc(end), 1e-9) << c.name;
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
  }
}

TEST_F(Regression, ABandOfOneRootMeanSquareError) {
  OnCalc([&] {
    // The line through 1, 3, 2, 4 is 0.5 + 0.8x; the residuals -0.3, 0.9, -0.9, 0.3 square to 1.8 in all.
    TBarCalcSerie& serie = Serie({});
    for (const double close : {1.0, 3.0, 2.0, 4.0, 9.0}) serie.AddBar(close);
    const TDoubleListArray& lines = Request(1, serie, itRegression, Fit(4, RuvRegressionType::krLinear))->Values();
    const double rms = std::sqrt(1.8 / 4);
    const std::vector<double> curve{1.3, 2.1, 2.9, 3.7};
    std::vector<double> upper;
    std::vector<double> lower;
    for (const double value : curve) {
      upper.push_back(value + rms);
      lower.push_back(value - rms);
    }
    ExpectLines({lines[0], lines[1], lines[2]}, {curve, upper, lower}, "band");
  });
}

TEST_F(Regression, NoLogarithmOrTooFewBars) {
  using enum RuvRegressionType;
  OnCalc([&] {
    // A value of 0 leaves the exponential without a result: its curve and band are empty.
    TBarCalcSerie& zero = Serie({});
    for (const double close : {0.0, 1.0, 2.0, 5.0}) zero.AddBar(close);
    const TDoubleListArray& empty = Request(1, zero, itRegression, Fit(3, krExponential))->Values();
    const std::vector<double> none(3, NoValue);
    ExpectLines({empty[0], empty[1], empty[2]}, {none, none, none}, "exponential of 0");
    Manager().UnrequestIndicatorDataSerie(1);

    // One point, or as many points as bars, fits nothing.
    TBarCalcSerie& three = Serie({});
    for (const double close : {1.0, 2.0, 3.0}) three.AddBar(close);
    TCalcIndicatorData* one = Request(2, three, itRegression, Fit(1, krLinear));
    ExpectLines({one->Values()[0], one->Values()[3]}, {{0}, std::vector<double>(9, 0)}, "one point");
    EXPECT_EQ(one->CreateIndicatorValuesRT(2), -1);
    Manager().UnrequestIndicatorDataSerie(2);
    ExpectLines({Request(3, three, itRegression, Fit(3, krLinear))->Values()[0]}, {{0, 0, 0}}, "whole series");
  });
}

}  // namespace
}  // namespace velmar::test
