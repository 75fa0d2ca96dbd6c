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
#include "support/tick_feed.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// The variant travels as a plain integer, so a value outside the enum can be passed too; the test
// of an unknown variant relies on that by casting 7.
ParamArray Rsi(std::int64_t nPeriod, RuvRSIType kind) {
  return {IntParam("Periodo", nPeriod), IntParam("Tipo", static_cast<std::int64_t>(kind))};
}

// Averages.

struct TAverageCase {
  RuvAverageType kind;
  // One entry for each bar that has a full window: five inputs and period 3 give three values, the
  // first for the third bar.
  std::vector<double> expected;
};

// The inputs 1 to 5 are small enough to check by hand. Weighted gives the newest input the largest
// weight: (1*1 + 2*2 + 3*3) / 6 = 14/6. Exponential moves half of the way to each new input after
// the seed: 2 + (4 - 2) / 2 = 3.
TEST(Averages, OfOneToFiveWithPeriodThree) {
  using enum RuvAverageType;
  // The third value of the Welles line. The seed is the mean of 1, 2, 3; each later value is a
  // third of the new input plus two thirds of the previous result: 4/3 + 2 * 2/3 = 8/3, then 5/3 +
  // 8/3 * 2/3 = 31/9.
  const double welles3 = 5.0 / 3 + (8.0 / 3) * (2.0 / 3);
  const TAverageCase cases[] = {
      {kaArithmetic, {2, 3, 4}},      {kaWeighted, {14.0 / 6, 20.0 / 6, 26.0 / 6}},
      {kaExponential, {2, 3, 4}},     {kaWelles, {2, 8.0 / 3, welles3}},
      {kaADX, {2, 8.0 / 3, welles3}}, {kaMirto, {2, 3, 4}},
  };
  for (const TAverageCase& c : cases) {
    TBarCalcSerie serie({1, 2, 3, 4, 5});
    auto average = Calculator(itAverage, serie, Average(3, c.kind));
    // The kind's name goes along as the label, so a failure tells which row of the table broke.
    ExpectLines(average->Values(), {c.expected}, EnumName(c.kind));
  }
}

TEST(Averages, WarmUpAndShortSeries) {
  // The calculator needs one bar more than the period; the list routine alone does not.
  TBarCalcSerie exact({4, 5, 6});
  // Three bars fill the window of three, yet the line stays empty, as the calculator waits for a
  // fourth bar.
  auto one = Calculator(itAverage, exact, Average(3, RuvAverageType::kaArithmetic));
  EXPECT_TRUE(one->Values()[0].empty());
  std::vector<double> list{4, 5, 6};
  // The routine rewrites the list in place: three inputs shrink to the single mean (4 + 5 + 6) / 3
  // = 5.
  TAverageCalcSGDB::CalcAverageList(list, 3, RuvAverageType::kaArithmetic, nullptr);
  EXPECT_EQ(list, std::vector<double>{5});

  TBarCalcSerie shorter({4, 5});
  auto none = Calculator(itAverage, shorter, Average(3, RuvAverageType::kaArithmetic));
  EXPECT_TRUE(none->Values()[0].empty());
  // Starts at 1 so that the check for 0 shows a failed read still writes its output.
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
  // Seven inputs with period 2 leave six results, and result n covers inputs n and n + 1. The
  // empty input at index 2 therefore spoils results 1 and 2 only, and result 3 is (4 + 5) / 2 =
  // 4.5.
  TAverageCalcSGDB::CalcAverageList(list, 2, RuvAverageType::kaArithmetic, nullptr);
  // An assertion, not an expectation, because the reads by index below need all six elements.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], 1.5);
  EXPECT_EQ(list[1], NoValue);
  EXPECT_EQ(list[2], NoValue);
  EXPECT_EQ(list[3], 4.5);  // the seed of the next clean window
  EXPECT_EQ(list[5], 6.5);
}

TEST(Averages, OneValueRoutines) {
  // The arguments are the new value, the period and the previous average: 2 + (4 - 2) * 2 / (3 +
  // 1) = 3. Swapping value and previous would also give 3 here.
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::MovingExponential(4, 3, 2), 3);
  // This one does tell the order of the arguments: 4/3 + 2 * 2/3 = 8/3, while the swapped call
  // would give 2/3 + 4 * 2/3 = 10/3.
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::MovingWelles(4, 3, 2), 4.0 / 3 + 4.0 / 3);
  const std::vector<double> list{1, 2, 3, 4, 5};
  // Index 4 with period 3 covers the inputs 3, 4 and 5. The last argument is the previous average,
  // which the arithmetic and weighted results here do not depend on.
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, RuvAverageType::kaArithmetic, 0), 4);
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, RuvAverageType::kaWeighted, 0), 26.0 / 6);
  // A window of three ending at index 1 would begin before the list, so the result is 0 and
  // nothing is read out of range.
  EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 1, 3, RuvAverageType::kaArithmetic, 0), 0);  // warm-up
  EXPECT_EQ(TAverageCalcSGDB::CalcAverageAt(list, 5, 3, RuvAverageType::kaArithmetic, 0), 0);  // past the end
  // A recursive kind continues from the previous average passed in, here 3, and takes only the
  // input at the index, 5: (2 * 3 + 5) / 3 = 11/3.
  EXPECT_DOUBLE_EQ(TAverageCalcSGDB::CalcAverageAt(list, 4, 3, RuvAverageType::kaADX, 3), (2 * 3 + 5) / 3.0);
}

// With period 2 the averages are 15 and 25, and ten percent to each side gives 16.5 and 13.5, then
// 27.5 and 22.5. The items are addressed by bar and by line: 0 is the average, 1 the upper band, 2
// the lower.
TEST(Envelope, BandsAroundTheAverage) {
  TBarCalcSerie serie({10, 20, 30});
  ParamArray params = Average(2, RuvAverageType::kaArithmetic);
  params.push_back(FloatParam("fPercent", 10));
  auto envelope = Calculator(itEnvelope, serie, std::move(params));
  EXPECT_TRUE(envelope->DoubleValued());
  // The reads without an explicit bar below expect the last bar, so the series is moved to its end
  // first; the reads by index name their bar themselves.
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
  // Bar 3 lies past the end of a series of three bars, and the read fails instead of returning the
  // last band.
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
  // The plain value is the deviation, and the mean has a getter of its own on the concrete class.
  // The cast to a reference throws if the factory built another class, which fails the test.
  ASSERT_TRUE(dynamic_cast<TStdDevCalcSGDB&>(*deviation).GetMean(value));
  EXPECT_DOUBLE_EQ(value, 16.0 / 3);
}

// Relative strength index.

TEST(Rsi, WildersIndexOfAShortSeries) {
  // The changes are +1, -1 and +2. The first two balance, which gives 50; over all three the gains
  // are 3 and the losses 1, so 100 * 3 / (3 + 1) = 75.
  TBarCalcSerie serie({10, 11, 10, 12});
  auto rsi = Calculator(itRSI, serie, Rsi(3, RuvRSIType::krsiClassic));
  ExpectLines(rsi->Values(), {{50, 75}}, "classic");
  // The first of the two values belongs to bar 2, counted from 0: the classic variant starts at
  // index period - 1.
  EXPECT_EQ(dynamic_cast<TRsiCalcSGDB&>(*rsi).OptIndex(), 2);
}

// In each of these shapes the index is constant, so one number per variant describes the whole
// line.
struct TRsiShapeCase {
  const char* name;
  std::vector<double> closes;
  double classic;
  double simple;
};

TEST(Rsi, FlatRisingAndFallingSeries) {
  // The flat series tells the variants apart: with neither gains nor losses the classic one shows
  // 100 and the simple one 50. On steady rises and falls both agree.
  const TRsiShapeCase cases[] = {
      {"flat", {5, 5, 5, 5, 5, 5}, 100, 50},
      {"rising", {1, 2, 3, 4, 5, 6}, 100, 100},
      {"falling", {6, 5, 4, 3, 2, 1}, 0, 0},
  };
  for (const TRsiShapeCase& c : cases) {
    TBarCalcSerie serie(c.closes);
    auto classic = Calculator(itRSI, serie, Rsi(3, RuvRSIType::krsiClassic));
    auto simple = Calculator(itRSI, serie, Rsi(3, RuvRSIType::krsiSimple));
    // Six bars with period 3 give the classic variant four values, from index 2 on. The simple
    // variant starts one bar later, at index 3, and so has three.
    ExpectLines(classic->Values(), {std::vector<double>(4, c.classic)}, c.name);
    ExpectLines(simple->Values(), {std::vector<double>(3, c.simple)}, c.name);
  }
}

TEST(Rsi, DefaultPeriodPlacesTheFirstValues) {
  TBarCalcSerie serie({1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 8});
  // With no parameters the period is 9, as the positions below show: the classic line starts at
  // index 8 and the simple one at index 9.
  auto classic = Calculator(itRSI, serie, {});
  auto simple = Calculator(itRSI, serie, {IntParam("Tipo", 1)});
  EXPECT_EQ(classic->Values()[0].size(), 12u - 8);  // the first value stands at the ninth bar
  EXPECT_EQ(simple->Values()[0].size(), 12u - 9);   // at the tenth
  TBarCalcSerie shorter({1, 2, 3});
  auto none = Calculator(itRSI, shorter, {});
  EXPECT_TRUE(none->Values()[0].empty());
  // Three bars are too few for the default period, and an update of the last bar reports -1 rather
  // than an index of a computed value.
  EXPECT_EQ(none->CreateIndicatorValuesRT(2), -1);
}

TEST(Rsi, UnknownVariantGivesNoLine) {
  TBarCalcSerie serie({1, 2, 3, 4, 5});
  // An unknown variant is not rejected on creation: the calculator exists and still has its line,
  // which stays empty even though five bars would suffice for period 3.
  auto rsi = Calculator(itRSI, serie, Rsi(3, static_cast<RuvRSIType>(7)));
  EXPECT_TRUE(rsi->Values()[0].empty());
}

// Strength index.

// Jagged runs of 30 bars up and 30 down, so that both setups fire and the levels exist from bar 101 on.
std::vector<TTestBar> SwingBars(int nCount) {
  std::vector<TTestBar> bars;
  double close = 100;
  for (int i = 0; i < nCount; ++i) {
    // Every third bar of a rising run dips by 0.3 and about every fourth bar of a falling run
    // recovers 0.7. A rising run gains 20 * 1.0 - 10 * 0.3 = 17, and a falling one loses 22 * 1.0
    // - 8 * 0.7 = 16.4, so the swings stay near the same prices.
    close += (i / 30) % 2 == 0 ? (i % 3 == 2 ? -0.3 : 1.0) : (i % 4 == 2 ? 0.7 : -1.0);
    bars.push_back(TBarCalcSerie::BarAt(static_cast<std::size_t>(i), close));
  }
  return bars;
}

TEST(Hsi, StaysAtFiftyUntilBothLevelsExist) {
  TBarCalcSerie shortSerie(std::vector<double>(12, 5.0));
  EXPECT_TRUE(Calculator(itHSI, shortSerie, {})->Values()[0].empty());
  TBarCalcSerie flat(std::vector<double>(80, 5.0));
  // The line starts at bar 51, so 80 bars give 29 values, and every one of them is the neutral 50.
  ExpectLines(Calculator(itHSI, flat, {})->Values(), {std::vector<double>(80 - 51, 50.0)}, "flat");
  TBarCalcSerie swings(SwingBars(200), TSerieLevel::lvMinute);
  auto hsi = Calculator(itHSI, swings, {});
  const std::vector<double>& line = hsi->Values()[0];
  ASSERT_EQ(line.size(), 200u - 51);
  // Positions in the line are bar indexes less 51: this is the value of bar 101, which is still
  // neutral. Only the last value is required to have left 50.
  EXPECT_EQ(line[101 - 51], 50);
  EXPECT_NE(line.back(), 50);
}

// The first 100 bars are calculated at once and the other 100 arrive as updates. Each tick of a
// bar has to start from the state before that bar; starting from the state after the previous tick
// would count the bar twice.
TEST(Hsi, TicksStepOnFromTheStateBeforeTheLastBar) {
  const std::vector<TTestBar> all = SwingBars(200);
  TBarCalcSerie serie(std::vector<TTestBar>(all.begin(), all.begin() + 100), TSerieLevel::lvMinute);
  auto live = Calculator(itHSI, serie, {});
  for (std::size_t i = 100; i < all.size(); ++i) {
    TTestBar bar = all[i];
    const double close = bar.dClose;
    // The first tick has no range and lies 0.4 under the final close. The second raises high and
    // close and leaves the low, so both ticks change what the bar contributes.
    bar.dClose = bar.dHigh = bar.dLow = close - 0.4;
    serie.AddBar(bar);
    bar.dClose = bar.dHigh = close;
    serie.ChangeBar(i, bar);
    // At every seventh index an already closed bar, three back, gets the form that SwingBars gave
    // it. Such an edit reaches behind the state kept for the last bar, and the lines must still
    // match.
    if (i % 7 == 0) serie.ChangeBar(i - 3, all[i - 3]);
    // The reference takes the bars as the live series holds them now, edits included, and not
    // those from SwingBars.
    TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvMinute);
    ExpectLines(live->Values(), Calculator(itHSI, copy, {})->Values(), "bar " + std::to_string(i));
  }
  // A second full calculation starts from nothing.
  const TDoubleListArray before = live->Values();
  serie.Reload(serie.Bars());
  ExpectLines(live->Values(), before, "reload");
}

// Any calculator joins this table: fed tick by tick, it keeps the lines of a full calculation.

struct TFeedCase {
  std::string name;
  IndicatorType type;
  // A factory and not a finished array, because the test needs fresh parameters for the live
  // calculator and again for every full calculation it is compared with.
  std::function<ParamArray()> params;
  // The level is given to the live series and to its copies alike. It does not alter the bars:
  // FeedBar dates them by the minute at any level.
  TSerieLevel level = TSerieLevel::lvMinute;
};

// The kind of output is also a parameter here, so each case must pass the same type that it names
// as its calculator.
ParamArray Klinger(IndicatorType type) {
  return {IntParam("nFastPeriod", 3), IntParam("nSlowPeriod", 5), IntParam("nTriggerPeriod", 3),
          IntParam("itType", Ord(type))};
}

// To add a calculator, add a row. Parameter names belong to the calculator and differ: nDays for
// Donchian, Period for Lowest, nPeriod for CCI. Periods must stay well under the 60 bars fed,
// since a line that is still empty at the end fails the test; the longest given here is 8.
std::vector<TFeedCase> FeedCases() {
  using enum RuvAverageType;
  std::vector<TFeedCase> cases{
      {"RSI classic", itRSI, [] { return Rsi(3, RuvRSIType::krsiClassic); }},
      {"RSI simple", itRSI, [] { return Rsi(4, RuvRSIType::krsiSimple); }},
      {"StdDev", itStdDev, [] { return Average(3, kaArithmetic); }},
      {"Envelope", itEnvelope, [] { return Average(3, kaExponential); }},
  };
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    // The kind is captured by value: the factories run after this function has returned, when the
    // loop variable no longer exists.
    cases.push_back({EnumName(kind), itAverage, [kind] { return Average(4, kind); }});
  }
  // A period below 2 gives the inputs themselves in both paths.
  cases.push_back({"Average of period 0", itAverage, [] { return Average(0, RuvAverageType::kaWeighted); }});
  // Heikin-Ashi candles, plain and smoothed over every kind.
  cases.push_back({"Heikin-Ashi", itHeikinAshi, [] { return ParamArray{}; }});
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    cases.push_back({"Heikin-Ashi " + EnumName(kind), itHeikinAshi, [kind] {
                       return ParamArray{IntParam("nPeriod", 3), IntParam("kaType", static_cast<std::int64_t>(kind))};
                     }});
  }
  // Averages built on the average and deviation lines, the weighted and T3 averages, and the MACD variants.
  cases.push_back({"Bollinger bands", itBollingerBands, [] {
                     ParamArray params = Average(4, RuvAverageType::kaExponential);
                     params.push_back(FloatParam("sDevs", 2));
                     return params;
                   }});
  cases.push_back({"Bollinger width", itBollingerBandWidth, [] { return Average(3, RuvAverageType::kaArithmetic); }});
  cases.push_back({"Bollinger %B", itBollingerBPercent, [] { return Average(3, RuvAverageType::kaWeighted); }});
  cases.push_back({"Weighted average", itWMA, [] { return ParamArray{IntParam("nWindowSize", 4)}; }});
  cases.push_back({"T3", itTillsonMA, [] { return ParamArray{IntParam("nPeriod", 3), FloatParam("sFactor", 0.7)}; }});
  for (const IndicatorType type : {itMACDLine, itMACDHisto, itMACDHistoAndLine, itMACDDifusor}) {
    cases.push_back(
        {EnumName(type), type, [] {
           return ParamArray{IntParam("nFastPeriod", 3), IntParam("nSlowPeriod", 5), IntParam("nTriggerPeriod", 3)};
         }});
  }
  // Accumulations over the whole series.
  cases.push_back({"Cumulative percentage", itPercentAcum, [] { return ParamArray{}; }});
  cases.push_back({"Cumulative mean range", itCMR, [] { return ParamArray{}; }});
  // The smoothed family, over every kind and a period below 2.
  for (const RuvAverageType kind : {kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto}) {
    const std::string name = EnumName(kind);
    cases.push_back({"TR " + name, itTR, [kind] { return Smooth(3, kind); }});
    cases.push_back({"TRIX " + name, itTRIX, [kind] { return Smooth(2, kind); }});
    cases.push_back({"TRIXM " + name, itTrixM, [kind] { return Smooth(2, kind); }});
    cases.push_back({"ArmsEase " + name, itArmsEase, [kind] { return Smooth(3, kind); }});
  }
  // Both values lie below 2, the bound under which there is no window to average over, and both
  // update paths have to treat them alike.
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
  const std::vector<TFeedCase> volumes{
      {"Volume", itVolume, [] { return ParamArray{}; }},
      {"Quantity by aggressors", itQuantidade, [] { return ParamArray{IntParam("bAggress", 1)}; }},
      {"Money flow", itMoneyFlow, [] { return ParamArray{IntParam("Volume", 1)}; }},
      {"Money flow in quantities", itMoneyFlow, [] { return ParamArray{}; }},
      {"Money flow index", itMoneyFlowIndex, [] { return ParamArray{IntParam("nPeriod", 4)}; }},
      {"Market facilitation", itMFI, [] { return ParamArray{}; }},
      {"Williams accumulation", itWAD, [] { return ParamArray{}; }},
      {"Klinger line", itKVOLine, [] { return Klinger(itKVOLine); }},
      {"Klinger histogram", itKVOHisto, [] { return Klinger(itKVOHisto); }},
      {"Klinger both", itKVOHistoAndLine, [] { return Klinger(itKVOHistoAndLine); }},
      {"Aroon lines", itAroonOscLine, [] { return ParamArray{IntParam("nPeriod", 5)}; }},
      {"Aroon", itAroonOsc, [] { return ParamArray{IntParam("nPeriod", 4)}; }},
      {"Ultimate", itUltimateOscillator,
       [] {
         return ParamArray{IntParam("nPeriod1", 2), IntParam("nPeriod2", 4), IntParam("nPeriod3", 6)};
       }},
      {"Nine-period setup", itMM9Exp, [] { return ParamArray{IntParam("nShortPeriod", 2)}; }, TSerieLevel::lvDay},
      {"Nine-period setup, arithmetic and weighted", itMM9Exp,
       [] {
         // The kinds are written as ordinals here and in the rows below: 0 is arithmetic, 1
         // exponential and 3 weighted. Reordering the enum would silently change what these rows
         // cover.
         return ParamArray{IntParam("nShortPeriod", 2), IntParam("kaShortType", 0), IntParam("kaLongType", 3)};
       },
       TSerieLevel::lvWeek},
      {"RSI(2) bands", itIFR2,
       [] {
         return ParamArray{IntParam("nIFRPeriod", 2), IntParam("nTrendPeriod", 6), IntParam("nShortTrendPeriod", 3),
                           FloatParam("sIRFbands", 25)};
       }},
      {"RSI(2) crossings", itIFR2,
       [] {
         return ParamArray{IntParam("nIFRPeriod", 2),        IntParam("nTrendPeriod", 6),
                           IntParam("nShortTrendPeriod", 3), IntParam("nIFRAveragePeriod", 3),
                           IntParam("kaIFRAverageType", 1),  IntParam("bFiltred", 1)};
       }},
      {"HLC", itHLC, [] { return ParamArray{}; }},
      {"Renko", itRenkoVTwo,
       [] {
         return ParamArray{IntParam("Period", 3), FloatParam("Canal", 0.5)};
       }},
  };
  cases.insert(cases.end(), volumes.begin(), volumes.end());
  const std::vector<TFeedCase> ranges{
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
  cases.insert(cases.end(), ranges.begin(), ranges.end());
  const std::vector<TFeedCase> more{
      {"Volatility", itVolatility, [] { return ParamArray{IntParam("nPeriod", 4)}; }},
      {"Volatility arithmetic", itVolatility,
       [] {
         return ParamArray{IntParam("nPeriod", 4), IntParam("kaType", 0)};
       }},
      {"Volatility average", itAvgVolatility,
       [] {
         return ParamArray{IntParam("nPeriod", 3), IntParam("nAvgPeriod", 4), IntParam("kaType", 2)};
       }},
      {"Stochastic RSI", itRSIStoch,
       [] {
         return ParamArray{IntParam("PeriodRSI", 4), IntParam("PeriodoStoch", 5)};
       }},
      {"Stochastic RSI smoothed", itRSIStoch,
       [] {
         return ParamArray{IntParam("PeriodRSI", 3), IntParam("PeriodoStoch", 4), IntParam("SmoothK", 3),
                           IntParam("SmoothD", 2), IntParam("ZeroOneScale", 0)};
       }},
      {"Ichimoku", itIchimokuCloud,
       [] {
         return ParamArray{IntParam("Days1", 3), IntParam("Days2", 5), IntParam("Days5", 8)};
       }},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  const std::vector<TFeedCase> flows{
      {"OBV", itOBV, [] { return ParamArray{}; }},
      {"OBV by volume of aggressors", itOBV,
       [] {
         return ParamArray{IntParam("bHideCrossTrades", 1), IntParam("bIndicatorVolume", 1)};
       }},
      {"OBV average", itAvgOBV, [] { return ParamArray{IntParam("nAvgPeriod", 4)}; }},
      {"OBV exponential average", itAvgOBV,
       [] {
         return ParamArray{IntParam("nAvgPeriod", 3), IntParam("kaAvgType", 1)};
       }},
      {"Chaikin money flow", itChaikinMoneyFlow, [] { return ParamArray{IntParam("Period", 5)}; }},
      {"Chaikin money flow by volume", itChaikinMoneyFlow,
       [] {
         return ParamArray{IntParam("Period", 3), IntParam("bVolume", 1)};
       }},
  };
  cases.insert(cases.end(), flows.begin(), flows.end());
  const std::vector<TFeedCase> vwaps{
      {"VWAP of 3 minutes", itVWAP,
       [] {
         return ParamArray{IntParam("IntervalType", 1), IntParam("IntradayPeriod", 3)};
       }},
      {"VWAP of the day by closes", itVWAP,
       [] {
         return ParamArray{IntParam("IntervalType", 2), IntParam("TypeValue", 3)};
       }},
      {"VWAP anchored", itVWAPDate,
       [] {
         // The anchor is the date of bar 5, passed as a floating-point date. The feed starts with
         // bar 0 alone, so the anchor first lies ahead of all bars and is reached during the
         // updates.
         return ParamArray{IntParam("FromTime", 1), FloatParam("FromDateTime", TBarCalcSerie::MinuteDate(5))};
       }},
      {"VWAP per bar", itVWAP, [] { return ParamArray{IntParam("BarMode", 1)}; }},
      {"VWAP last value", itVWAP,
       [] {
         return ParamArray{IntParam("IntervalType", 1), IntParam("IntradayPeriod", 4),
                           IntParam("IndicatorMode", static_cast<std::int64_t>(TIndicatorMode::imGrid))};
       }},
  };
  cases.insert(cases.end(), vwaps.begin(), vwaps.end());
  cases.push_back({"Advance/decline of the chart alone", itLineAdvDec, [] { return ParamArray{}; }});

  const auto smoothed = [](std::int64_t nPeriod, std::int64_t nSmooth, RuvAverageType kind) {
    // Returns a factory that holds copies of the three arguments, as it is called long after they
    // are gone. For example, smoothed(3, 4, kaExponential) stands for period 3 smoothed over 4
    // bars.
    return [=] {
      return ParamArray{IntParam("nPeriod", nPeriod), IntParam("nSmoothPeriod", nSmooth),
                        IntParam("kaType", Ord(kind))};
    };
  };
  const std::vector<TFeedCase> oscillators{
      {"Momentum, smoothing 0", itMomentum, [] { return ParamArray{IntParam("nPeriod", 3)}; }},
      {"Momentum exponential", itMomentum, smoothed(3, 4, kaExponential)},
      {"Rate of change weighted", itROC, smoothed(2, 3, kaWeighted)},
      {"Rate of change arithmetic", itROCH, smoothed(4, 3, kaArithmetic)},
      {"Balance of power Mirto", itBalancePower, smoothed(0, 4, kaMirto)},
      {"Balance of power Welles", itBalancePower, smoothed(0, 3, kaWelles)},
      {"Force index", itForceIndex, smoothed(0, 1, kaArithmetic)},
      {"Force index on volume", itForceIndex,
       [] {
         return ParamArray{IntParam("nSmoothPeriod", 3), IntParam("kaType", 4), IntParam("Volume", 1)};
       }},
      {"Fast stochastic", itFastStochastic, smoothed(5, 0, kaArithmetic)},
      {"Slow stochastic", itSlowStochastic, smoothed(5, 3, kaExponential)},
      {"Full stochastic", itFullStochastic, smoothed(4, 3, kaArithmetic)},
      {"Momentum stochastic", itMomentumStochastic, smoothed(6, 2, kaWeighted)},
  };
  cases.insert(cases.end(), oscillators.begin(), oscillators.end());
  const std::vector<TFeedCase> bars{
      {"Candle duration", itTimeCandle, [] { return ParamArray{}; }},
      {"Candle counter", itContadorCandle, [] { return ParamArray{}; }},
      {"Candle counter, daily", itContadorCandle, [] { return ParamArray{}; }, TSerieLevel::lvDay},
      {"TWAP", itTWAP, [] { return ParamArray{}; }},
      {"All-time high", itAllTimeHigh, [] { return ParamArray{}; }},
      {"All-time low", itAllTimeLow, [] { return ParamArray{}; }, TSerieLevel::lvDay},
      {"Bid and ask", itBidAsk, [] { return ParamArray{}; }},
  };
  cases.insert(cases.end(), bars.begin(), bars.end());

  return cases;
}

// A close for bar i and tick k that rises and falls, with flat stretches.
double Close(int i, int k) { return 100 + 3 * std::sin(i * 0.7) + (i % 5 == 0 ? 0 : k * 0.25) - (i % 7 == 3 ? 2 : 0); }

// Bars 27 to 30 trade nothing and the feed's edits of older bars miss them: a window of four of them has no volume.
bool Silent(int i) { return i % 9 == 4 || (i >= 27 && i <= 30); }

// Bar i after tick k: opened at its first close, with a range around its closes and volumes with fractions that grow
// by tick.
TTestBar FeedBar(int i, int k) {
  double high = Close(i, 0);
  double low = Close(i, 0);
  // The extremes are rebuilt from tick 0 on each call, so a bar depends only on i and k and can be
  // produced again at any time. Closes within a bar never fall, so the low comes from the first
  // tick and the high from the last.
  for (int t = 0; t <= k; ++t) {
    high = std::max(high, Close(i, t));
    low = std::min(low, Close(i, t));
  }
  // Bar 1 after tick 2 has 1000.1 + 300.7 + 37.07 = 1337.87. A silent bar has zero volume at every
  // tick, while its prices and its number of trades go on as usual.
  const double volume = Silent(i) ? 0 : 1000.1 + 150.35 * k + 37.07 * (i % 4);
  // The extra range depends on the index: up to 1 above and 0.25 below. Bars 0 and 30 get none,
  // and their closes do not move either, so high equals low and a division by the range meets
  // zero.
  return {.dtDate = TBarCalcSerie::MinuteDate(static_cast<std::size_t>(i)),
          .dOpen = Close(i, 0),
          .dHigh = high + 0.5 * (i % 3),
          .dLow = low - 0.25 * (i % 2),
          .dClose = Close(i, k),
          .dVolume = volume,
          .dQuantity = volume / 10,
          .dTrades = 5.0 + k,
          .dAggressorVolume = volume * 0.6,
          .dAggressorQuantity = volume / 20};
}

TEST(EveryCalculator, TickByTickEqualsAFullCalculation) {
  constexpr int c_nBars = 60;
  constexpr int c_nTicks = 3;
  for (const TFeedCase& c : FeedCases()) {
    SCOPED_TRACE(c.name);
    // The series starts with a single bar, so practically the whole line has to come from updates
    // and not from the first full calculation.
    TBarCalcSerie serie({FeedBar(0, 0)}, c.level);
    auto live = Calculator(c.type, serie, c.params());
    // Compares the live lines with those of a new calculator over a separate copy of the bars. The
    // copy keeps the reference free of any state that the live calculator gathered on the way.
    const auto expectFull = [&](const std::string& where) {
      TBarCalcSerie copy(serie.Bars(), c.level);
      auto full = Calculator(c.type, copy, c.params());
      ExpectLines(live->Values(), full->Values(), where);
    };
    // The feed changes the series that the live calculator is bound to and calls the comparison
    // with a text that says where it stands, so a failure names the case and the place.
    FeedTickByTick(serie, {.nBars = c_nBars, .nTicks = c_nTicks}, FeedBar, expectFull);
    // The table proves nothing for a calculator that never computed.
    EXPECT_FALSE(live->Values()[0].empty());
  }
}

}  // namespace
}  // namespace velmar::test
