// The Bollinger family, the weighted average, the T3 average and the MACD, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/classic/bollinger_calc_sgdb.h"
#include "indicators/classic/macd_calc_sgdb.h"
#include "indicators/classic/tillson_calc_sgdb.h"
#include "indicators/classic/wma_calc.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

ParamArray Bands(std::vector<ParamRec> extra) {
  ParamArray params{IntParam("nDays", 3), IntParam("kaType", static_cast<std::int64_t>(RuvAverageType::kaArithmetic))};
  params.insert(params.end(), extra.begin(), extra.end());
  return params;
}

// On bar 3 the window 1, 2, 3 has the mean 2 and the deviation √(2/3); on bar 2 the window 0, 1, 2 the mean 1.
TEST(Bollinger, BandsWidthAndPercentOfTheLastWindow) {
  TBarCalcSerie serie({0, 1, 2, 3});
  const double s = std::sqrt(2.0 / 3);
  auto bands = Calculator(itBollingerBands, serie, Bands({FloatParam("sDevs", 2), FloatParam("sDevsLower", 1)}));
  EXPECT_TRUE(bands->DoubleValued());
  serie.GoToIndex(3);
  double upper = 0, lower = 0, average = 0;
  ASSERT_TRUE(bands->GetDoubleValue(nullptr, upper, lower));
  EXPECT_DOUBLE_EQ(upper, 2 + 2 * s);
  EXPECT_DOUBLE_EQ(lower, 2 - s);
  ASSERT_TRUE(dynamic_cast<TBollingerBandsCalcSGDB&>(*bands).GetIndicatorValue(nullptr, upper, lower, average));
  EXPECT_EQ(average, 2);
  ASSERT_TRUE(bands->GetAvgIndicatorValues(nullptr, average));
  EXPECT_DOUBLE_EQ(average, (4 + s) / 2);
  double item = -1;
  ASSERT_TRUE(bands->GetBasicItem(3, item, 1));
  EXPECT_DOUBLE_EQ(item, 2 - s);
  EXPECT_FALSE(bands->GetBasicItem(4, item, 0));  // the valid size
  EXPECT_EQ(item, 0);
  EXPECT_FALSE(bands->GetBasicItem(-1, item, 0));
  EXPECT_FALSE(bands->GetBasicItem(1, item, 0));  // the warm-up

  auto width = Calculator(itBollingerBandWidth, serie, Bands({FloatParam("sDevs", 2), FloatParam("sDevsLower", 1)}));
  ASSERT_TRUE(width->GetBasicItem(3, item, 7));
  EXPECT_DOUBLE_EQ(item, 3 * s * 100 / 2);
  auto raw = Calculator(itBollingerBandWidth, serie,
                        Bands({FloatParam("sDevs", 2), FloatParam("sDevsLower", 1), IntParam("sRawWidth", 1)}));
  ASSERT_TRUE(raw->GetBasicItem(3, item, 0));
  EXPECT_DOUBLE_EQ(item, 3 * s);

  // The close 3 against the bands 2 ± 2s; "sDevsLower" plays no part.
  auto percent = Calculator(itBollingerBPercent, serie, Bands({FloatParam("sDevs", 2), FloatParam("sDevsLower", 9)}));
  ASSERT_TRUE(percent->GetBasicItem(3, item, 0));
  EXPECT_DOUBLE_EQ(item, (3 - (2 - 2 * s)) * 100 / (4 * s));
}

TEST(Bollinger, WithoutDeviationsTheBandsAreTheAverage) {
  TBarCalcSerie serie({-1, 0, 1, 0});  // bar 2 averages 0
  double item = -1;
  auto bands = Calculator(itBollingerBands, serie, Bands({}));
  ASSERT_TRUE(bands->GetBasicItem(3, item, 0));
  EXPECT_DOUBLE_EQ(item, 1.0 / 3);
  auto percent = Calculator(itBollingerBPercent, serie, Bands({}));
  ASSERT_TRUE(percent->GetBasicItem(3, item, 0));
  EXPECT_EQ(item, 100);
  auto width = Calculator(itBollingerBandWidth, serie, Bands({FloatParam("sDevs", 2)}));
  ASSERT_TRUE(width->GetBasicItem(2, item, 0));
  EXPECT_EQ(item, 0);  // over an average of 0
}

TEST(WeightedAverage, GrowsThenSlidesItsWindow) {
  TBarCalcSerie serie({1, 2, 3, 4});
  auto wma = Calculator(itWMA, serie, {IntParam("nWindowSize", 3)});
  ExpectLines(wma->Values(), {{1, 5.0 / 3, 14.0 / 6, 20.0 / 6}}, "window 3");
  EXPECT_EQ(dynamic_cast<TWMACalc&>(*wma).TotalWeight(), 6);
  EXPECT_EQ(wma->CreateIndicatorValuesRT(1), 1);
  ExpectLines(wma->Values(), {{1, 5.0 / 3, 14.0 / 6, 20.0 / 6}}, "from bar 1");
  TBarCalcSerie shorter({1, 2});
  EXPECT_TRUE(Calculator(itWMA, shorter, {IntParam("nWindowSize", 3)})->Values()[0].empty());
  EXPECT_TRUE(Calculator(itWMA, serie, {})->Values()[0].empty());  // no window
  EXPECT_DOUBLE_EQ(TMovingAverageUtils::MovingExponential(10, 9, 0), 2);
  EXPECT_DOUBLE_EQ(TMovingAverageUtils::MovingWelles(8, 4, 4), 5);
}

ParamArray Tillson(std::int64_t n, double factor) { return {IntParam("nPeriod", n), FloatParam("sFactor", factor)}; }

// Period 2 over 1, 1, 2, 4: the line starts at bar 2 from the seed (2 + 4) / 2; with the factor 0 T3 is the third
// average, 73/27 and then 3.
TEST(Tillson, TheThirdAverageWithoutVolumeFactor) {
  TBarCalcSerie serie({1, 1, 2, 4});
  ExpectLines(Calculator(itTillsonMA, serie, Tillson(2, 0))->Values(), {{73.0 / 27, 3}}, "factor 0");
  TBarCalcSerie flat({5, 5, 5, 5, 5, 5});
  ExpectLines(Calculator(itTillsonMA, flat, Tillson(2, 0.7))->Values(), {{5, 5, 5, 5}}, "flat");
  TBarCalcSerie two({1, 2});
  EXPECT_TRUE(Calculator(itTillsonMA, two, Tillson(2, 1))->Values()[0].empty());
  two.AddBar(3);  // one entry, from the seed 3 and the close 3
  ExpectLines(Calculator(itTillsonMA, two, Tillson(2, 1))->Values(), {{3}}, "one entry");
}

// The same closes with a volume factor. The six averages from the seed 3 at k = 2/3: at bar 2 (close 2) 7/3, 23/9,
// 73/27, 227/81, 697/243, 2123/729; at bar 3 (close 4) 31/9, 85/27, 3, 713/243, 2123/729, 2123/729.
TEST(Tillson, TheVolumeFactorWeighsTheSixAverages) {
  TBarCalcSerie serie({1, 1, 2, 4});
  // Factor 1: -e6 + 6 e5 - 12 e4 + 8 e3.
  ExpectLines(Calculator(itTillsonMA, serie, Tillson(2, 1))->Values(), {{1675.0 / 729, 2443.0 / 729}}, "factor 1");
  // Factor 0.5, b = 0.125: -0.125 e6 + 1.125 e5 - 3.375 e4 + 3.375 e3.
  ExpectLines(Calculator(itTillsonMA, serie, Tillson(2, 0.5))->Values(), {{1844.0 / 729, 2285.0 / 729}}, "factor 0.5");
}

ParamArray Macd(std::int64_t fast, std::int64_t slow, std::int64_t trigger) {
  return {IntParam("nFastPeriod", fast), IntParam("nSlowPeriod", slow), IntParam("nTriggerPeriod", trigger)};
}

// Closes 1, 2, 3, 4, 5, 10 with periods 2, 3 and 2: slow 2, 3, 4, 7; fast 1.5, 2.5, 3.5, 4.5, 49/6; MACD 0.5, 0.5,
// 0.5, 7/6; signal 0.5, 0.5, 17/18; histogram 0, 0, 2/9.
TEST(Macd, LinesOfEachVariant) {
  TBarCalcSerie serie({1, 2, 3, 4, 5, 10});
  ExpectLines(Calculator(itMACDHistoAndLine, serie, Macd(2, 3, 2))->Values(),
              {{0.5, 0.5, 0.5, 7.0 / 6}, {0, 0, 2.0 / 9}}, "line and histogram");
  ExpectLines(Calculator(itMACDHisto, serie, Macd(2, 3, 2))->Values(), {{0, 0, 2.0 / 9}}, "histogram");
  ExpectLines(Calculator(itMACDLine, serie, Macd(2, 3, 2))->Values(), {{0.5, 0.5, 0.5, 7.0 / 6}}, "line");
  ParamArray difusor = Macd(2, 3, 2);
  difusor.push_back(IntParam("nDifusorPeriod", 7));
  auto spread = Calculator(itMACDDifusor, serie, difusor);
  ExpectLines(spread->Values(), {{0.5, 0.5, 0.5, 7.0 / 6}}, "difusor");
  const auto& calc = dynamic_cast<TMACDCalcSGDB&>(*spread);
  EXPECT_EQ(calc.SlowLastAverage(), 7);
  EXPECT_EQ(calc.SlowLastButOneAverage(), 4);
  EXPECT_EQ(calc.NumeroDeValoresJaCalculados(), 6);
}

TEST(Macd, LengthsAndEmptyCases) {
  std::vector<double> closes;
  for (int i = 0; i < 100; ++i) closes.push_back(50 + std::sin(i));
  TBarCalcSerie serie(closes);
  auto both = Calculator(itMACDHistoAndLine, serie, Macd(12, 26, 9));
  EXPECT_EQ(both->Values()[0].size(), 75u);
  EXPECT_EQ(both->Values()[1].size(), 67u);
  auto same = Calculator(itMACDLine, serie, Macd(26, 26, 9));
  EXPECT_TRUE(same->Values()[0].empty());
  EXPECT_EQ(same->CreateIndicatorValuesRT(99), 0);
  EXPECT_TRUE(same->Values()[0].empty());
  EXPECT_TRUE(Calculator(itMACDLine, serie, Macd(12, 26, 0))->Values()[0].empty());
  auto line = Calculator(itMACDLine, serie, Macd(12, 26, 9));
  serie.SetLastClose(closes.back());
  EXPECT_EQ(line->CreateIndicatorValuesRT(99), -1);  // the same close again
}

// A MACD calculator reads another one's line or histogram by its graphic.
TEST(Macd, AMacdReaderGetsTheLineOfItsGraphic) {
  TBarCalcSerie serie({1, 2, 3, 4, 5, 10});
  auto both = Calculator(itMACDHistoAndLine, serie, Macd(2, 3, 2));
  auto reader = Calculator(itMACDLine, serie, Macd(2, 3, 2));
  serie.GoToIndex(4);
  double value = -1;
  ASSERT_TRUE(both->GetValue(reader.get(), value));  // the line at 4 + 1 - 3
  EXPECT_EQ(value, 0.5);
  ParamArray histogram = Macd(2, 3, 2);
  histogram.push_back(IntParam("igType", static_cast<std::int64_t>(IndicatorGraphic::igHistogram)));
  auto bars = Calculator(itMACDHistoAndLine, serie, histogram);
  serie.GoToIndex(5);
  ASSERT_TRUE(bars->GetValue(reader.get(), value));  // the histogram at 5 + 2 - 3 - 2
  EXPECT_DOUBLE_EQ(value, 2.0 / 9);
  serie.GoToIndex(2);
  EXPECT_FALSE(bars->GetValue(reader.get(), value));
  EXPECT_EQ(value, 0);
  auto spread = Calculator(itMACDDifusor, serie, histogram);
  serie.GoToIndex(5);
  EXPECT_FALSE(spread->GetValue(reader.get(), value));  // no histogram in one line
}

}  // namespace
}  // namespace velmar::test
