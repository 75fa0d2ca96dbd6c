// Values of the volume, money-flow, range, setup and smoothed calculators, worked out by hand.
#include <gtest/gtest.h>

#include "indicators/classic/money_flow_calc_sgdb.h"
#include "indicators/classic/setup_calc_sgdb.h"
#include "indicators/classic/smoothed_oscillator_calc_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// The quantity is a tenth of the volume, so one argument feeds both measures: volume 500 gives
// quantity 50, and 20'000 gives 2,000. The other fields keep their defaults until a test sets
// them.
TTestBar Bar(std::size_t i, double open, double high, double low, double close, double volume = 0) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i),
          .dOpen = open,
          .dHigh = high,
          .dLow = low,
          .dClose = close,
          .dVolume = volume,
          .dQuantity = volume / 10};
}

// Bar i gets the i-th minute date, because bars.size() is read before the push. The dates stay a
// minute apart whatever level the series is given; tests that depend on real dates use Dated
// instead.
std::vector<TTestBar> Ohlc(const std::vector<std::array<double, 4>>& prices, double volume = 1'000) {
  std::vector<TTestBar> bars;
  for (const auto& [open, high, low, close] : prices) {
    bars.push_back(Bar(bars.size(), open, high, low, close, volume));
  }
  return bars;
}

TEST(Volumes, TheMeasureFollowsTheTypeAndTheAggressorsAreNotConverted) {
  TTestBar bar = Bar(0, 10, 10, 10, 10, 500);
  // The aggressor figures deliberately break the tenfold ratio of Bar: 300 of volume would convert
  // to 30, so reading 20 below shows that the quantity is taken from its own field.
  bar.dAggressorVolume = 300;
  bar.dAggressorQuantity = 20;
  bar.dTrades = 7;
  TBarCalcSerie serie({bar}, TSerieLevel::lvMinute);
  ExpectLines(Calculator(itVolume, serie, {})->Values(), {{500}}, "volume");
  ExpectLines(Calculator(itVolumeComCor, serie, {})->Values(), {{500}}, "coloured volume");
  ExpectLines(Calculator(itQuantidade, serie, {})->Values(), {{50}}, "quantity");
  ExpectLines(Calculator(itQuantidade, serie, {IntParam("bAggress", 1)})->Values(), {{20}}, "aggressors' quantity");
  ExpectLines(Calculator(itVolume, serie, {IntParam("bAggress", 1)})->Values(), {{300}}, "aggressors' volume");
  auto trades = Calculator(itNegocios, serie, {});
  // The trade count keeps no line of its own. GetBasicItem still answers for bar 0 and refuses
  // index 1, one past the only bar.
  EXPECT_TRUE(trades->Values().empty());
  double value = 0;
  ASSERT_TRUE(trades->GetBasicItem(0, value, 0));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(trades->GetBasicItem(1, value, 0));

  TBarCalcSerie empty;
  auto none = Calculator(itVolume, empty, {});
  // Unlike the trade count, the volume has its line even without bars; it is just empty, so
  // Values()[0] may be indexed here.
  EXPECT_TRUE(none->Values()[0].empty());
  EXPECT_FALSE(none->GetValue(nullptr, value));
}

TEST(MoneyFlow, FlowsIndexFacilitationAndAccumulation) {
  // Mid prices 10, 12, 11 with 2,000 units (1,000 of them per thousand-unit weight... converted quantity / 1000).
  const std::vector<TTestBar> bars = Ohlc({{10, 11, 9, 10}, {12, 13, 11, 12}, {11, 12, 10, 11}}, 20'000);
  TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
  // Both results share the price factors 2 and 1. By quantity the weight is 2,000 / 1,000 = 2,
  // which gives 4 and 2; with "Volume" set it is the volume of 20,000 itself, which gives 40,000
  // and 20,000.
  ExpectLines(Calculator(itMoneyFlow, serie, {})->Values(), {{4, 2}}, "money flow");
  ExpectLines(Calculator(itMoneyFlow, serie, {IntParam("Volume", 1)})->Values(), {{40'000, 20'000}}, "financial");
  TBarCalcSerie one(std::vector<TTestBar>(bars.begin(), bars.begin() + 1), TSerieLevel::lvMinute);
  // An entry needs a previous bar, so three bars give two entries and a single bar gives none.
  EXPECT_TRUE(Calculator(itMoneyFlow, one, {})->Values()[0].empty());

  // Typical prices that never fall: every flow counts as rising.
  TBarCalcSerie rising({1, 2, 3, 3, 4});
  for (std::size_t i = 0; i < rising.Bars().size(); ++i) {
    // ChangeBar takes a whole bar, so the copy carries the date and the prices over and only the
    // volume differs.
    TTestBar bar = rising.Bars()[i];
    bar.dVolume = 100;
    rising.ChangeBar(i, bar);
  }
  // Five bars make four price changes, and windows of two changes make three entries. The
  // unchanged step from 3 to 3 must not count as falling, or the entries whose windows hold it
  // would drop below 100.
  ExpectLines(Calculator(itMoneyFlowIndex, rising, {IntParam("nPeriod", 2)})->Values(), {{100, 100, 100}}, "MFI");
  EXPECT_TRUE(Calculator(itMoneyFlowIndex, rising, {})->Values()[0].empty());  // no period

  // A range of 0.0003 per unit: the scale is 1,000,000, since 0.0003 × 100,000 is still below 100.
  TBarCalcSerie stock(Ohlc({{10, 10.3, 10, 10.1}, {10, 10.3, 10, 10.1}}, 1'000), TSerieLevel::lvMinute);
  auto facilitation = Calculator(itMFI, stock, {});
  // The reference cast throws std::bad_cast if the type were served by another class, which fails
  // the test at this point.
  EXPECT_EQ(dynamic_cast<TMfiCalcSGDB&>(*facilitation).Scale(), 1'000'000);
  // The range 0.3 over the volume 1,000 is 0.0003, and times 1,000,000 it is 300.
  ExpectLines(facilitation->Values(), {{300, 300}}, "facilitation");
  TTestBar idle = stock.Bars().back();
  // Only the volume goes to 0; the quantity stays 100. The entry of 0 below therefore depends on
  // the volume, and a bar without volume yields 0 instead of a division by zero.
  idle.dVolume = 0;
  stock.ChangeBar(1, idle);
  EXPECT_EQ(dynamic_cast<TMfiCalcSGDB&>(*facilitation).Scale(), 1);
  // The change touches the last bar only, yet the first entry goes from 300 back to 0.0003. A new
  // scale means that the whole line is written again, not just its tail.
  ExpectLines(facilitation->Values(), {{0.0003, 0}}, "one scale for the whole line");

  // Williams: 10 - 9.5 first; a rise to 11 from 10 over a low of 9.5 adds 1.5; a flat close adds nothing.
  TBarCalcSerie closes(Ohlc({{10, 10.5, 9.5, 10}, {10, 11, 9.5, 11}, {11, 11.5, 10.5, 11}}), TSerieLevel::lvMinute);
  ExpectLines(Calculator(itWAD, closes, {})->Values(), {{0.5, 2, 2}}, "Williams");
}

TEST(RangeOscillators, AroonCountsTheOlderExtremeAndTheUltimateOscillatorTops) {
  // Highs 5, 9, 7, 9, 6: the older 9 stands 3 bars back; lows rise, so the lowest is the oldest bar.
  TBarCalcSerie serie(Ohlc({{5, 5, 1, 5}, {9, 9, 2, 9}, {7, 7, 3, 7}, {9, 9, 4, 9}, {6, 6, 5, 6}}),
                      TSerieLevel::lvMinute);
  // Period 4 looks at five bars, so this series gives one entry. The upper line is (4 - 3) / 4 =
  // 25 percent, the lower one (4 - 4) / 4 = 0, and the oscillator below is their difference, 25.
  ExpectLines(
      Calculator(itAroonOscLine, serie, {IntParam("nPeriod", 4), IntParam("itType", Ord(itAroonOscLine))})->Values(),
      {{25}, {0}}, "Aroon lines");
  ExpectLines(Calculator(itAroonOsc, serie, {IntParam("nPeriod", 4)})->Values(), {{25}}, "Aroon");
  TBarCalcSerie flat(std::vector<double>(6, 5.0));
  // With equal prices the oldest bar of the window wins on both sides, 4 bars back, which gives 0
  // twice. Six bars leave two entries.
  ExpectLines(Calculator(itAroonOscLine, flat, {IntParam("nPeriod", 4)})->Values(), {{0, 0}, {0, 0}}, "flat");
  EXPECT_TRUE(Calculator(itAroonOsc, flat, {})->Values()[0].empty());  // period -1

  // Closes at the highs with no gaps: the buying pressure is the whole true range.
  std::vector<std::array<double, 4>> climb;
  // Each low equals the close before it, so the true range and the buying pressure are both 1 on
  // every bar after the first.
  for (int i = 0; i < 30; ++i) climb.push_back({10.0 + i, 11.0 + i, 10.0 + i, 11.0 + i});
  TBarCalcSerie climbing(Ohlc(climb), TSerieLevel::lvMinute);
  // The line has 28 entries fewer than the series has bars: 30 bars give two, and the 28 bars
  // further down give none.
  ExpectLines(Calculator(itUltimateOscillator, climbing, {})->Values(), {{100, 100}}, "ultimate");
  TBarCalcSerie shorter(std::vector<TTestBar>(climbing.Bars().begin(), climbing.Bars().begin() + 28),
                        TSerieLevel::lvMinute);
  EXPECT_TRUE(Calculator(itUltimateOscillator, shorter, {})->Values()[0].empty());
}

TEST(Klinger, NeedsItsTypeAndATriggerOfOneGivesAZeroHistogram) {
  std::vector<std::array<double, 4>> swing;
  for (int i = 0; i < 12; ++i) swing.push_back({10, 11.0 + (i % 3), 9.0 - (i % 2), 10.0 + (i % 4)});
  TBarCalcSerie serie(Ohlc(swing), TSerieLevel::lvMinute);
  const ParamArray periods{IntParam("nFastPeriod", 2), IntParam("nSlowPeriod", 4), IntParam("nTriggerPeriod", 0)};
  // The type passed to Calculator is not enough: without the "itType" parameter the lines exist
  // but stay empty.
  EXPECT_TRUE(Calculator(itKVOHistoAndLine, serie, periods)->Values()[0].empty());
  ParamArray both = periods;
  both.push_back(IntParam("itType", Ord(itKVOHistoAndLine)));
  auto klinger = Calculator(itKVOHistoAndLine, serie, both);
  // Twelve bars give 11 steps from one bar to the next, and the slow period 4 uses up 3 of them
  // before its first value, which leaves 8.
  ASSERT_EQ(klinger->Values()[0].size(), 11u - 3);
  // A trigger period of 0 acts as 1: the signal is the line itself, so every difference is 0 and
  // the histogram loses no entry against the line.
  ExpectLines({klinger->Values()[1]}, {std::vector<double>(8, 0.0)}, "histogram");
}

TEST(Renko, MovesByWholeBoxesRoundedToEven) {
  // The return type is deduced by value, so the caller gets a copy of the lines that outlives the
  // calculator and the local series. The first bar sets the channel 10 to 11; the second one
  // closes at the given price.
  const auto channel = [](double close) {
    TBarCalcSerie serie(Ohlc({{10.5, 11, 10, 10.5}, {close - 1, close, close - 1, close}}), TSerieLevel::lvMinute);
    return Calculator(itRenkoVTwo, serie, {})->Values();
  };
  ExpectLines(channel(13.4), {{11, 13}, {10, 12}}, "2.4 boxes");
  // The close is 2.5 boxes above the top 11. Rounding half to even makes that 2 and keeps the top
  // at 13; rounding half up would give 14.
  ExpectLines(channel(13.5), {{11, 13}, {10, 12}}, "2.5 boxes");
  // A distance of exactly one box does not move the channel; the close has to go beyond it.
  ExpectLines(channel(12), {{11, 11}, {10, 10}}, "at the top plus one box");
  // Before a custom anchor the lines hold no value.
  TBarCalcSerie serie(std::vector<double>{10, 11, 12});
  auto anchored = Calculator(itRenkoVTwo, serie,
                             {IntParam("UseCustomDate", 1), FloatParam("CustomDate", TBarCalcSerie::MinuteDate(1))});
  // The line keeps an entry for the bar before the anchor, so that indexes still match bars. The
  // comparison works because NoValue equals itself, which a NaN would not.
  EXPECT_EQ(anchored->Values()[0][0], NoValue);
  EXPECT_EQ(anchored->Values()[0][1], 11);
}

TEST(NinePeriodSetup, TheLongPeriodFollowsTheTimeFrame) {
  TBarCalcSerie fiveMinutes(std::vector<double>(20, 5.0));
  // The bar length is set before the calculator is built, so that its long period is worked out
  // for five minutes.
  fiveMinutes.SetOffset(5);
  auto setup = Calculator(itMM9Exp, fiveMinutes, {});
  EXPECT_EQ(dynamic_cast<TMediaMovel9ExpCalcSGDB&>(*setup).LongPeriod(), 756);
  TBarCalcSerie daily(std::vector<double>(20, 5.0), TSerieLevel::lvDay);
  EXPECT_EQ(dynamic_cast<TMediaMovel9ExpCalcSGDB&>(*Calculator(itMM9Exp, daily, {})).LongPeriod(), 45);
  TBarCalcSerie ticks(std::vector<double>(20, 5.0), TSerieLevel::lvTick);
  auto none = Calculator(itMM9Exp, ticks, {});
  EXPECT_EQ(dynamic_cast<TMediaMovel9ExpCalcSGDB&>(*none).LongPeriod(), 0);
  // A tick series gets the long period 0, and then no line is filled, the short average included.
  for (const auto& line : none->Values()) EXPECT_TRUE(line.empty());
}

TEST(NinePeriodSetup, ATurnUpArmsABuyThatAHigherHighFires) {
  // Short period 2 on daily bars: the average falls, turns up at bar 5, and bar 6 makes a higher high.
  TBarCalcSerie serie(Ohlc({{10, 10, 10, 10},
                            {9, 9, 9, 9},
                            {8, 8, 8, 8},
                            {7, 7, 7, 7},
                            {7.5, 7.5, 7.5, 7.5},
                            {9, 9, 9, 9},
                            {9, 9.5, 9, 9.2},
                            {9, 9.3, 8.9, 9.3},
                            {9, 9.2, 8.8, 9.1},
                            {9, 9.2, 8.8, 9.1},
                            {9, 9.2, 8.8, 9.1},
                            {9, 9.2, 8.8, 9.1}}),
                      TSerieLevel::lvDay);
  auto setup = Calculator(itMM9Exp, serie, {IntParam("nShortPeriod", 2), IntParam("kaShortType", 0)});
  const std::vector<double>& states = setup->Values()[3];
  // Entry j is bar j + 1: bar 5 turns the slope up (1); bar 6 rises above bar 5's high with the slope up (16 + 2).
  EXPECT_EQ(states[3], 0);
  EXPECT_EQ(states[4], 1);
  EXPECT_EQ(states[5], 18);
}

TEST(RsiTwo, StaysAtAHundredWithoutALoss) {
  TBarCalcSerie serie(std::vector<double>{1, 2, 3, 4, 5, 6});
  auto setup = Calculator(itIFR2, serie, {IntParam("nIFRPeriod", 2), IntParam("nTrendPeriod", 3)});
  // Rising closes leave a mean loss of 0, which cannot serve as a divisor; the expected result is
  // 100 for all five entries.
  EXPECT_EQ(dynamic_cast<TIFR2Calc&>(*setup).IFR(), std::vector<double>(5, 100.0));
  // The means of three closes, (1 + 2 + 3) / 3 = 2 up to (4 + 5 + 6) / 3 = 5. The state line
  // checked next has the same four entries.
  ExpectLines({setup->Values()[0]}, {{2, 3, 4, 5}}, "trend average");
  ExpectLines({setup->Values()[3]}, {{0, 0, 0, 0}}, "closes above the trend");
}

TEST(PriceLines, TheSixPricesOfABar) {
  TBarCalcSerie serie(Ohlc({{9, 12, 8, 10}}), TSerieLevel::lvMinute);
  // The last line is the mean of all four prices: (9 + 12 + 8 + 10) / 4 = 9.75.
  ExpectLines(Calculator(itHLC, serie, {})->Values(), {{9}, {12}, {8}, {10}, {10}, {9.75}}, "HLC");
  auto guide = Calculator(itPriceGuide, serie, {});
  double value = 0;
  ASSERT_TRUE(guide->GetValue(nullptr, value));
  EXPECT_EQ(value, 10);
}

TEST(SmoothedOscillators, RawValuesAndShortSeries) {
  TBarCalcSerie twelve(std::vector<double>(12, 3.0));
  // Twelve bars would hold two differences over 10 bars, yet the calculator asks for a longer
  // series and leaves the line empty.
  EXPECT_TRUE(
      Calculator(itMomentum, twelve, {IntParam("nPeriod", 10), IntParam("nSmoothPeriod", 1)})->Values()[0].empty());
  // Smoothing 0 gives the raw line, as 1 does.
  TBarCalcSerie closes(std::vector<double>{1, 2, 4, 7, 11});
  ExpectLines(Calculator(itMomentum, closes, {})->Values(), {{1, 2, 3, 4}}, "momentum");
  ExpectLines(Calculator(itMomentum, closes, {IntParam("nSmoothPeriod", 1)})->Values(), {{1, 2, 3, 4}}, "period 1");
  // Each change is divided by the earlier close: 1 / 1, 2 / 2, 3 / 4 and 4 / 7, in percent.
  ExpectLines(Calculator(itROC, closes, {})->Values(), {{100, 100, 75, 4.0 / 7 * 100}}, "rate of change");
  TBarCalcSerie zero(std::vector<double>{0, 5, 6});
  // A start from 0 has no rate, so the entry is 0; the next one is (6 - 5) / 5 = 20 percent.
  ExpectLines(Calculator(itROC, zero, {})->Values(), {{0, 20}}, "from 0");
  // A rise of 2 on 500 converted units; with smoothing 0 counted as 1, two bars are too few.
  TBarCalcSerie force(Ohlc({{10, 10, 10, 10}, {12, 12, 12, 12}, {12, 12, 12, 12}}, 5'000), TSerieLevel::lvMinute);
  // 2 × 500 / 1,000 = 1, then an unchanged close gives 0.
  ExpectLines(Calculator(itForceIndex, force, {})->Values(), {{1, 0}}, "force");
  TBarCalcSerie power(Ohlc({{10, 12, 8, 11}, {10, 10, 10, 10}}), TSerieLevel::lvMinute);
  // (11 - 10) / (12 - 8) = 0.25. The second bar has no range, and its entry is 0 rather than a
  // division by zero.
  ExpectLines(Calculator(itBalancePower, power, {})->Values(), {{0.25, 0}}, "balance of power");
}

TEST(Stochastics, WhereTheCloseStandsInTheRange) {
  TBarCalcSerie serie(Ohlc({{5, 6, 4, 5}, {5, 8, 5, 8}, {5, 7, 2, 2}, {5, 6, 4, 5}}), TSerieLevel::lvMinute);
  const ParamArray three{IntParam("nPeriod", 3)};
  // Both windows reach from 2 to 8. The close 2 lies at the bottom, 0, and the close 5 in the
  // middle, 50. The momentum form measures the same closes from the middle, over half the range:
  // (2 - 5) / 3 = -100 percent, then 0.
  ExpectLines(Calculator(itFastStochastic, serie, three)->Values(), {{0, 50}}, "fast");
  ExpectLines(Calculator(itMomentumStochastic, serie, three)->Values(), {{-100, 0}}, "momentum");
  TBarCalcSerie top(Ohlc({{5, 6, 4, 5}, {5, 8, 5, 8}}), TSerieLevel::lvMinute);
  ExpectLines(Calculator(itFastStochastic, top, {IntParam("nPeriod", 1)})->Values(), {{50, 100}}, "at the top");
  TBarCalcSerie flat(std::vector<double>(4, 5.0));
  // A window without a range counts as a close at the top, 100, so nothing is divided by 0.
  ExpectLines(Calculator(itMomentumStochastic, flat, three)->Values(), {{100, 100}}, "flat");
  EXPECT_TRUE(Calculator(itSlowStochastic, flat, {})->Values()[0].empty());  // period 0
  TBarCalcSerie fifteen(std::vector<double>(15, 5.0));
  // Fifteen bars hold two windows of 14, one too few for a smoothing over 3.
  EXPECT_TRUE(Calculator(itSlowStochastic, fifteen, {IntParam("nPeriod", 14), IntParam("nSmoothPeriod", 3)})
                  ->Values()[0]
                  .empty());
  const auto owned = Calculator(itFastStochastic, serie, three);
  auto& calc = dynamic_cast<TFullStochasticCalcSGDB&>(*owned);
  // GetOriginalValue works at the cursor of the series. Bar 2 is the first with three bars behind
  // it and gives the 0 of the fast line; at bar 1 the window is incomplete and the call fails.
  serie.GoToIndex(2);
  double value = 0;
  ASSERT_TRUE(calc.GetOriginalValue(value));
  EXPECT_EQ(value, 0);
  serie.GoToIndex(1);
  EXPECT_FALSE(calc.GetOriginalValue(value));
}

// A series without bars has no window for any period, 1 included.
TEST(Stochastics, NoOriginalValueOnAnEmptySeries) {
  TBarCalcSerie empty(std::vector<double>{});
  for (const std::int64_t nPeriod : {1, 3}) {
    const auto owned = Calculator(itFastStochastic, empty, {IntParam("nPeriod", nPeriod)});
    // Starting from 7 shows that a failed call still writes 0 to its output.
    double value = 7;
    EXPECT_FALSE(dynamic_cast<TFullStochasticCalcSGDB&>(*owned).GetOriginalValue(value)) << nPeriod;
    EXPECT_EQ(value, 0) << nPeriod;
  }
}

// All prices are 1, so that only the dates can influence the result.
std::vector<TTestBar> Dated(const std::vector<TDateTime>& dates) {
  std::vector<TTestBar> bars;
  for (const TDateTime date : dates) bars.push_back({.dtDate = date, .dOpen = 1, .dHigh = 1, .dLow = 1, .dClose = 1});
  return bars;
}

TEST(PriceLines, TheAllTimeLowFallsWithANewLowOnTheLastBar) {
  TBarCalcSerie serie(Ohlc({{10, 11, 9, 10}, {10, 12, 8, 10}, {10, 11, 9, 10}}), TSerieLevel::lvDay);
  auto low = Calculator(itAllTimeLow, serie, {});
  auto high = Calculator(itAllTimeHigh, serie, {});
  ExpectLines(low->Values(), {{9, 8, 8}}, "low");
  ExpectLines(high->Values(), {{11, 12, 12}}, "high");
  // The new bar keeps the date of bar 2 and its high of 11, so only the low changes: the minimum
  // so far goes from 8 to 7.
  serie.ChangeBar(2, Bar(2, 10, 11, 7, 10));
  ExpectLines(low->Values(), {{9, 8, 7}}, "a lower low");
  // The same bar again still returns its index, not the -1 with which some other calculators
  // report an unchanged value.
  EXPECT_EQ(low->CreateIndicatorValuesRT(2), 2);
}

TEST(CandleCounter, StartsAgainEachDayOrYear) {
  const TDateTime day = EncodeDate(2026, 6, 10);
  // The whole part of a date is the day and the fraction the time, so the count starts again
  // between day + 0.5 and day + 1.4.
  TBarCalcSerie intraday(Dated({day + 0.4, day + 0.5, day + 1.4, day + 1.5, day + 1.6}), TSerieLevel::lvMinute);
  auto counter = Calculator(itContadorCandle, intraday, {});
  ExpectLines(counter->Values(), {{1, 2, 1, 2, 3}}, "intraday");
  intraday.AddBar({.dtDate = day + 2.4, .dOpen = 1, .dHigh = 1, .dLow = 1, .dClose = 1});
  intraday.AddBar({.dtDate = day + 2.5, .dOpen = 1, .dHigh = 1, .dLow = 1, .dClose = 1});
  ExpectLines(counter->Values(), {{1, 2, 1, 2, 3, 1, 2}}, "new bars");

  TBarCalcSerie daily(
      Dated({EncodeDate(2025, 12, 30), EncodeDate(2025, 12, 31), EncodeDate(2026, 1, 2), EncodeDate(2026, 1, 5)}),
      TSerieLevel::lvDay);
  auto days = Calculator(itContadorCandle, daily, {});
  ExpectLines(days->Values(), {{1, 2, 1, 2}}, "daily");
  // Bar 2 is the first of 2026, so the update has to start again at 1 instead of continuing from
  // the 2 before it.
  EXPECT_EQ(days->CreateIndicatorValuesRT(2), 2);
  ExpectLines(days->Values(), {{1, 2, 1, 2}}, "daily update");

  TBarCalcSerie yearly(Dated({EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1)}),
                       TSerieLevel::lvYear);
  auto years = Calculator(itContadorCandle, yearly, {});
  ExpectLines(years->Values(), {{1, 2, 3}}, "yearly");
  // Yearly bars never start the count again. An update from bar 1 also covers bar 2 and continues
  // from the entry of bar 0.
  EXPECT_EQ(years->CreateIndicatorValuesRT(1), 1);
  ExpectLines(years->Values(), {{1, 2, 3}}, "yearly update");
}

TEST(CandleDuration, SecondsUntilTheNextBarCappedAtTheBarLength) {
  const TDateTime day = EncodeDate(2026, 6, 10);
  // Five-minute bars, the third 12 minutes after the second.
  TBarCalcSerie serie(Dated({day + 10.0 / 24, day + 10.0 / 24 + 5.0 / 1440, day + 10.0 / 24 + 17.0 / 1440}),
                      TSerieLevel::lvMinute);
  serie.SetOffset(5);
  auto duration = Calculator(itTimeCandle, serie, {});
  const std::vector<double>& line = duration->Values()[0];
  ASSERT_EQ(line.size(), 3u);
  // The next bar comes 5 / 1440 of a day later, which is 300 seconds, exactly the length of the
  // bar.
  EXPECT_EQ(line[0], 300);
  EXPECT_EQ(line[1], 300);  // 720 seconds, capped
  // The last bar has no next one to measure against, so only the upper limit is checked for it.
  for (const double seconds : line) EXPECT_LE(seconds, 300);

  TBarCalcSerie one(Dated({day + 10.0 / 24}), TSerieLevel::lvMinute);
  ASSERT_EQ(Calculator(itTimeCandle, one, {})->Values()[0].size(), 1u);
}

}  // namespace
}  // namespace velmar::test
