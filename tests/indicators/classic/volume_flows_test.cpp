// The calculators that weigh prices by volume or follow their returns: on-balance volume, Chaikin's money flow and
// accumulation/distribution, the volume-weighted average, the price-volume trend, the historical volatility, the
// stochastic RSI and the Ichimoku cloud.
#include <gtest/gtest.h>

#include <cmath>

#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

struct TBar {
  double dOpen;
  double dHigh;
  double dLow;
  double dClose;
  double dVolume;
  double dQuantity;
};

// One bar a day from 1 June 2026.
TBarCalcSerie Days(const std::vector<TBar>& bars) {
  std::vector<TTestBar> list;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const TBar& b = bars[i];
    list.push_back({.dtDate = EncodeDate(2026, 6, 1) + static_cast<double>(i),
                    .dOpen = b.dOpen,
                    .dHigh = b.dHigh,
                    .dLow = b.dLow,
                    .dClose = b.dClose,
                    .dVolume = b.dVolume,
                    .dQuantity = b.dQuantity});
  }
  return TBarCalcSerie(std::move(list), TSerieLevel::lvDay);
}

// Flat bars at these closes with these quantities.
TBarCalcSerie Closes(const std::vector<double>& closes, const std::vector<double>& quantities) {
  std::vector<TBar> bars;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    bars.push_back({closes[i], closes[i], closes[i], closes[i], 10 * quantities[i], quantities[i]});
  }
  return Days(bars);
}

TEST(Obv, QuantitiesByTheDirectionOfTheClose) {
  TBarCalcSerie serie = Closes({10, 11, 11, 10}, {100, 200, 300, 400});
  auto obv = Calculator(itOBV, serie, {});
  ExpectLines(obv->Values(), {{0, 0.2, 0.2, -0.2}, {0, 0.2, 0.2, -0.2}}, "quantity / 1000");
  // Exactly one of the two flags counts the financial volume.
  auto financial = Calculator(itOBV, serie, {IntParam("bOverrideCalc", 1)});
  ExpectLines(financial->Values(), {{0, 2000, 2000, -2000}, {0, 2000, 2000, -2000}}, "volume");
  auto both = Calculator(itOBV, serie, {IntParam("bOverrideCalc", 1), IntParam("bIndicatorVolume", 1)});
  ExpectLines(both->Values(), obv->Values(), "both flags");
}

TEST(Obv, ACustomStartHoldsZeroUntilItsBar) {
  TBarCalcSerie serie = Closes({10, 11, 12, 13, 14, 15, 16, 15}, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 2000});
  // 6 June 2026 is bar 5.
  auto obv = Calculator(itOBV, serie, {IntParam("bUseCustomStart", 1), IntParam("dtStart", 1260606)});
  ExpectLines(obv->Values(), {{0, 0, 0, 0, 0, 0, 1, -1}, {0, 0, 0, 0, 0, 0, 1, -1}}, "from bar 5");
  auto nowhere = Calculator(itOBV, serie, {IntParam("bUseCustomStart", 1), IntParam("dtStart", 1261399)});
  EXPECT_EQ(nowhere->Values()[1][1], 1);
}

TEST(Obv, TheAverageIsHiddenUntilItsFirstWindow) {
  std::vector<double> closes;
  for (int i = 0; i < 12; ++i) closes.push_back(10 + i);
  TBarCalcSerie serie = Closes(closes, std::vector<double>(12, 1000));
  // Without "itType" the factory's type decides from the first calculation on.
  auto average = Calculator(itAvgOBV, serie, {});
  EXPECT_EQ(average->IndType(), itAvgOBV);
  const std::vector<double>& shown = average->Values()[0];
  // The weighted average of 10 of the on-balance volumes 0, 1, ..., 9 at bar 9.
  EXPECT_EQ(shown[8], 0);
  EXPECT_NEAR(shown[9], (1 * 0 + 2 * 1 + 3 * 2 + 4 * 3 + 5 * 4 + 6 * 5 + 7 * 6 + 8 * 7 + 9 * 8 + 10 * 9) / 55.0, 1e-12);
  double value = 0;
  serie.GoToIndex(8);
  EXPECT_FALSE(average->GetValue(nullptr, value));
  serie.GoToIndex(9);
  EXPECT_TRUE(average->GetValue(nullptr, value));
  // The recursive kinds step from the shown value before.
  auto exponential = Calculator(itAvgOBV, serie, {IntParam("nAvgPeriod", 3), IntParam("kaAvgType", 1)});
  const std::vector<double>& steps = exponential->Values()[0];
  EXPECT_NEAR(steps[3], 0.5 * 3 + 0.5 * steps[2], 1e-12);
  EXPECT_NEAR(steps[2], 0.5 * 2 + 0.5 * steps[1], 1e-12);
}

TEST(ChaikinMoneyFlow, TheBodyWeighsTheVolume) {
  // Bodies of +1 and -1 in ranges of 2 and 4, a doji, and a bar without range.
  TBarCalcSerie serie =
      Days({{10, 12, 10, 11, 0, 1000}, {11, 13, 9, 10, 0, 2000}, {10, 11, 9, 10, 0, 3000}, {10, 10, 10, 10, 0, 4000}});
  auto flow = Calculator(itChaikinMoneyFlow, serie, {IntParam("Period", 2)});
  // Flows 0.5, -0.5, 0, 0 over weights 1, 2, 3, 4.
  ExpectLines(flow->Values(), {{0, -0.5 / 5, 0}}, "period 2");
  EXPECT_TRUE(Calculator(itChaikinMoneyFlow, serie, {IntParam("Period", 4)})->Values()[0].empty());
  serie.ChangeBar(
      3, {.dtDate = EncodeDate(2026, 6, 4), .dOpen = 10, .dHigh = 12, .dLow = 10, .dClose = 12, .dQuantity = 4000});
  ExpectLines(flow->Values(), {{0, -0.5 / 5, 4.0 / 7}}, "a tick on the last bar");
}

TEST(ChaikinMoneyFlow, AWindowWithoutWeightShowsZeroAfterVolumesWithFractions) {
  // Bodies of half the range on volumes of 0.1 and 0.2, then bars that trade nothing.
  TBarCalcSerie serie =
      Days({{10, 12, 10, 11, 0.1, 0}, {10, 12, 10, 11, 0.2, 0}, {9, 9, 9, 9, 0, 0}, {9, 9, 9, 9, 0, 0}});
  auto flow = Calculator(itChaikinMoneyFlow, serie, {IntParam("Period", 2), IntParam("bVolume", 1)});
  ExpectLines(flow->Values(), {{0.5, 0.5, 0}}, "full");
  serie.ChangeBar(3, {.dtDate = EncodeDate(2026, 6, 4), .dOpen = 9, .dHigh = 10, .dLow = 8, .dClose = 10});
  ExpectLines(flow->Values(), {{0.5, 0.5, 0}}, "a tick without volume");
  serie.AddBar({.dtDate = EncodeDate(2026, 6, 5), .dOpen = 9, .dHigh = 10, .dLow = 9, .dClose = 10, .dVolume = 0.3});
  ExpectLines(flow->Values(), {{0.5, 0.5, 0, 1}}, "volume again");
}

TEST(AcDist, TheCloseInTheRangeWeighsTheQuantity) {
  TBarCalcSerie serie = Days(
      {{10, 12, 10, 12, 50, 1000}, {10, 12, 10, 10, 60, 2000}, {10, 12, 10, 11, 70, 500}, {10, 10, 10, 10, 80, 9000}});
  ExpectLines(Calculator(itAcDist, serie, {})->Values(), {{1, -1, -1, -1}}, "quantity / 1000");
  ExpectLines(Calculator(itAcDist, serie, {IntParam("bVolume", 1)})->Values(), {{50, -10, -10, -10}}, "volume");
}

TEST(Vwma, PricesByTheirVolumes) {
  TBarCalcSerie serie = Days({{1, 12, 8, 10, 100, 0}, {1, 14, 9, 20, 300, 0}, {1, 10, 7, 30, 100, 0}});
  ExpectLines(Calculator(itVWMA, serie, {IntParam("Period", 2)})->Values(), {{17.5, 22.5}}, "closes");
  ExpectLines(Calculator(itVWMA, serie, {IntParam("Period", 2), IntParam("vType", 2)})->Values(), {{13.5, 13}},
              "highs");
  ExpectLines(Calculator(itVWMA, serie, {})->Values(), {{10, 20, 30}}, "period 1");
  TBarCalcSerie silent = Days({{1, 1, 1, 5, 0, 0}, {1, 1, 1, 6, 0, 0}});
  ExpectLines(Calculator(itVWMA, silent, {})->Values(), {{0, 0}}, "no volume");
}

TEST(Vwma, AWindowWithoutVolumeShowsZeroAfterVolumesWithFractions) {
  // Volumes of 0.1 and 0.2 that leave the window: their rolling sums do not come back to 0 exactly.
  TBarCalcSerie serie =
      Days({{1, 1, 1, 10, 0.1, 0}, {1, 1, 1, 9.9, 0.2, 0}, {1, 1, 1, 10.2, 0, 0}, {1, 1, 1, 9, 0, 0}});
  auto vwma = Calculator(itVWMA, serie, {IntParam("Period", 2)});
  const TDoubleListArray expected{{(10 * 0.1 + 9.9 * 0.2) / 0.3, 9.9, 0}};
  ExpectLines(vwma->Values(), expected, "full");
  // A tick on the last bar and a new bar, both without volume, show 0 too.
  serie.ChangeBar(3, {.dtDate = EncodeDate(2026, 6, 4), .dOpen = 1, .dHigh = 1, .dLow = 1, .dClose = 9.5});
  ExpectLines(vwma->Values(), expected, "a tick");
  serie.AddBar({.dtDate = EncodeDate(2026, 6, 5), .dOpen = 1, .dHigh = 1, .dLow = 1, .dClose = 9.7, .dVolume = 0.3});
  ExpectLines(vwma->Values(), {{(10 * 0.1 + 9.9 * 0.2) / 0.3, 9.9, 0, 9.7}}, "volume again");
  TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvDay);
  ExpectLines(Calculator(itVWMA, copy, {IntParam("Period", 2)})->Values(), vwma->Values(), "a full pass after");
}

TEST(PriceVolumeTrend, TheCloseChangeInProportionByVolume) {
  TBarCalcSerie serie = Days({{0, 10, 10, 10, 100, 0}, {0, 11, 11, 11, 200, 0}, {0, 11, 11, 11, 300, 0}});
  ExpectLines(Calculator(itPriceVolumeTrend, serie, {})->Values(), {{0, 20, 20}}, "trend");
  TBarCalcSerie two = Days({{0, 10, 10, 10, 100, 0}, {0, 11, 11, 11, 200, 0}});
  EXPECT_TRUE(Calculator(itPriceVolumeTrend, two, {})->Values()[0].empty());
}

TEST(Volatility, AnnualisedDeviationOfTheReturns) {
  TBarCalcSerie flat(std::vector<double>(30, 10));
  auto constant = Calculator(itVolatility, flat, {});
  ExpectLines(constant->Values(), {std::vector<double>(8, 0), std::vector<double>(8, 0)}, "flat, 22 of 30");
  // Returns ln 2, 0, ln 2 ...: two returns with the raised period 2.
  TBarCalcSerie doubling({1, 2, 2, 4});
  auto sample = Calculator(itVolatility, doubling, {IntParam("nPeriod", 1), IntParam("kaType", 0)});
  const double deviation = std::log(2.0) / std::sqrt(2.0) * std::sqrt(252.0) * 100;
  ExpectLines(sample->Values(), {{deviation, deviation}, {deviation, deviation}}, "period 1 as 2");
  // The exponential step from it: λ = 2/3 with the return ln 2.
  auto weighted = Calculator(itVolatility, doubling, {IntParam("nPeriod", 2)});
  const double sigma = deviation / (std::sqrt(252.0) * 100);
  const double next = std::sqrt(2.0 / 3 * sigma * sigma + 1.0 / 3 * std::log(2.0) * std::log(2.0));
  EXPECT_NEAR(weighted->Values()[1][1], next * std::sqrt(252.0) * 100, 1e-9);
}

TEST(Volatility, TheAverageTypeHidesItsWarmUp) {
  std::vector<double> closes;
  for (int i = 0; i < 60; ++i) closes.push_back(100 + (i % 3));
  TBarCalcSerie serie(closes);
  auto average = Calculator(itAvgVolatility, serie, {});
  ASSERT_EQ(average->Values()[0].size(), 38u);
  double value = 0;
  serie.GoToIndex(22 + 19);
  EXPECT_FALSE(average->GetValue(nullptr, value));
  serie.GoToIndex(22 + 20);
  EXPECT_TRUE(average->GetValue(nullptr, value));
  double sum = 0;
  for (int i = 0; i < 21; ++i) sum += average->Values()[1][i];
  EXPECT_NEAR(value, sum / 21, 1e-9);
}

TEST(StochasticRsi, PlacesAndScales) {
  std::vector<double> rising;
  for (int i = 0; i < 30; ++i) rising.push_back(i);
  TBarCalcSerie serie(rising);
  auto flat = Calculator(itRSIStoch, serie, {IntParam("PeriodRSI", 9)});
  // RSI 100 everywhere: a flat window.
  ExpectLines(flat->Values(), {std::vector<double>(13, 0.5), {}}, "rising");
  std::vector<double> values;
  flat->GetIndicatorValues(nullptr, values);
  EXPECT_EQ(values.size(), 1u);
  auto smoothed = Calculator(
      itRSIStoch, serie,
      {IntParam("PeriodRSI", 9), IntParam("SmoothK", 3), IntParam("SmoothD", 2), IntParam("ZeroOneScale", 0)});
  const std::vector<double>& k = smoothed->Values()[0];
  ASSERT_EQ(k.size(), 13u);
  EXPECT_EQ(k[0], 0);
  EXPECT_EQ(k[1], 0);
  EXPECT_EQ(k[2], 50);
  EXPECT_EQ(smoothed->Values()[1][2], 25);
}

TEST(StochasticRsi, TheWindowOfTheRsi) {
  // RSI of period 2: k = 1/2, seeded with the change into bar 1.
  TBarCalcSerie serie({10, 12, 11, 13});
  auto stoch = Calculator(itRSIStoch, serie, {IntParam("PeriodRSI", 2), IntParam("PeriodoStoch", 2)});
  // G, L: 2, 0 → RSI 100; 1, 0.5 → 100 - 100 / 3; 0.5 + 1, 0.25 → 100 - 100 / 7. The windows (100, 66.7) and
  // (66.7, 85.7) end at their lowest and at their highest.
  ExpectLines(stoch->Values(), {{0, 1}, {}}, "two windows");
}

TEST(Ichimoku, LineLengthsOfTheStandardPeriods) {
  std::vector<double> closes;
  for (int i = 0; i < 100; ++i) closes.push_back(50 + i % 7);
  TBarCalcSerie serie(closes);
  auto cloud = Calculator(itIchimokuCloud, serie, {IntParam("Days1", 9), IntParam("Days2", 26), IntParam("Days5", 52)});
  const TDoubleListArray& lines = cloud->Values();
  EXPECT_EQ(lines[0].size(), 92u);
  EXPECT_EQ(lines[1].size(), 75u);
  EXPECT_EQ(lines[2].size(), 75u);
  EXPECT_EQ(lines[3].size(), 75u);
  EXPECT_EQ(lines[4].size(), 49u);
  double value = 0;
  ASSERT_TRUE(cloud->GetBasicItem(60, value, 2));
  EXPECT_EQ(value, closes[60 + 25]);
  ASSERT_TRUE(cloud->GetBasicItem(60, value, 3));
  EXPECT_EQ(value, lines[3][60 - 26 - 25]);
  EXPECT_FALSE(cloud->GetBasicItem(80, value, 2));  // the close 25 bars later is not there yet
  EXPECT_FALSE(cloud->GetBasicItem(100, value, 0));
}

TEST(Ichimoku, MidpointsOfTheWindows) {
  TBarCalcSerie serie({10, 14, 12, 8});
  auto cloud = Calculator(itIchimokuCloud, serie, {IntParam("Days1", 2), IntParam("Days2", 3), IntParam("Days5", 4)});
  ExpectLines(cloud->Values(), {{12, 13, 10}, {12, 11}, {12, 8}, {12.5, 10.5}, {11}}, "periods 2, 3, 4");
  auto none = Calculator(itIchimokuCloud, serie, {IntParam("Days1", 0), IntParam("Days2", 3), IntParam("Days5", 4)});
  for (const auto& line : none->Values()) EXPECT_TRUE(line.empty());
}

// Highs, lows and closes apart, with a wide bar 1 that holds the extremes of the windows until it leaves them.
TEST(Ichimoku, HighsAndLowsMakeTheMidpointsAndClosesTheLaggingLine) {
  TBarCalcSerie serie = Days({{10, 12, 8, 10, 0, 0},
                              {10, 20, 5, 18, 0, 0},
                              {14, 15, 11, 14, 0, 0},
                              {12, 13, 9, 9.5, 0, 0},
                              {15, 17, 14, 15, 0, 0},
                              {14, 16, 6.5, 7, 0, 0},
                              {11, 15, 10, 12, 0, 0},
                              {10, 11, 9.5, 10.5, 0, 0}});
  auto cloud = Calculator(itIchimokuCloud, serie, {IntParam("Days1", 2), IntParam("Days2", 3), IntParam("Days5", 4)});
  // Line 3 at j is the mean of line 0 at j + 1 and line 1 at j.
  TDoubleListArray expected = {{12.5, 12.5, 12, 13, 11.75, 11.25, 12.25},
                               {12.5, 12.5, 13, 11.75, 11.75, 11.25},
                               {14, 9.5, 15, 7, 12, 10.5},
                               {12.5, 12.25, 13, 11.75, 11.5, 11.75},
                               {12.5, 12.5, 11.75, 11.75, 11.75}};
  ExpectLines(cloud->Values(), expected, "full");
  // A tick takes the last bar to a high of 18 and a close of 17.5: the last value of every line moves, the others
  // stay.
  serie.ChangeBar(7, {.dtDate = EncodeDate(2026, 6, 8), .dOpen = 10, .dHigh = 18, .dLow = 9.5, .dClose = 17.5});
  const double arTick[] = {13.75, 12.25, 17.5, 13, 12.25};
  for (std::size_t line = 0; line < expected.size(); ++line) expected[line].back() = arTick[line];
  ExpectLines(cloud->Values(), expected, "a tick");
  // A new bar gives every line one more value and leaves those of the tick.
  serie.AddBar({.dtDate = EncodeDate(2026, 6, 9), .dOpen = 12, .dHigh = 12, .dLow = 11, .dClose = 11.5});
  const double arNewBar[] = {13.75, 13.75, 11.5, 13.75, 12.25};
  for (std::size_t line = 0; line < expected.size(); ++line) expected[line].push_back(arNewBar[line]);
  ExpectLines(cloud->Values(), expected, "a new bar");
}

}  // namespace
}  // namespace velmar::test
