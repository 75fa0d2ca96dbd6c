// A program's calls of the built-in indicator functions read the calculators of the indicator framework.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/market/market_calculators.h"
#include "indicators/partner/partner_calculators.h"
#include "strategy/library/language_indicator_functions.h"
#include "strategy/vm/language_debug_virtual_machine.h"
#include "strategy/vm/language_indicator_calls.h"
#include "support/bar_calc_serie.h"
#include "support/log_capture.h"
#include "support/strix_calc_bars.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

using test::IntParam;
using test::TStrixRun;
using enum IndicatorType;

// 200 closes of 10 + (7 i mod 13): 10, 17, 11, 18, 12, 19, 13, 20, 14, 21, 15, ...
std::vector<double> Closes(std::size_t nCount = 200) {
  std::vector<double> closes;
  for (std::size_t i = 0; i < nCount; ++i) closes.push_back(10.0 + static_cast<double>((7 * i) % 13));
  return closes;
}

// The bars that TStrixSerie makes of closes, one a day from its first day.
std::vector<test::TStrixBar> BarsOfCloses(const std::vector<double>& closes) {
  std::vector<test::TStrixBar> bars;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    const double c = closes[i];
    bars.push_back({.O = c - 1,
                    .H = c + 1,
                    .L = c - 2,
                    .C = c,
                    .dVolume = 1000 + static_cast<double>(i),
                    .dQuantity = 100,
                    .nTrades = 0,
                    .dtDate = test::TStrixSerie::c_dtFirst + static_cast<double>(i)});
  }
  return bars;
}

// Over the closes of Closes(), bars whose open, high and low stand at distances from the close that change from bar
// to bar: the close is above, at and below the open in turn, and the high and low reach out by steps of their own.
std::vector<test::TStrixBar> UnevenBars(std::size_t nCount = 60) {
  std::vector<test::TStrixBar> bars = BarsOfCloses(Closes(nCount));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    test::TStrixBar& bar = bars[i];
    bar.O = bar.C - 1 + static_cast<double>(i % 3);
    bar.H = std::max(bar.O, bar.C) + 1 + 0.5 * static_cast<double>(i % 4);
    bar.L = std::min(bar.O, bar.C) - 1 - 0.25 * static_cast<double>(i % 5);
  }
  return bars;
}

// The series as the calculator made directly sees it: the same bars as the program's.
test::TBarCalcSerie DirectSerie(const std::vector<test::TStrixBar>& bars) {
  return test::TBarCalcSerie(test::TestBarsOf(bars), TSerieLevel::lvDay);
}

// Line `nLine` of a calculator made directly, bar by bar over the whole series; 0 where it has no value.
std::vector<double> DirectLine(IndicatorType type, ParamArray params, const std::vector<test::TStrixBar>& bars,
                               std::int64_t nLine = 0) {
  RegisterClassicCalculators();
  RegisterMarketCalculators();
  RegisterPartnerCalculators();
  test::TBarCalcSerie serie = DirectSerie(bars);
  TCalcIndicatorPtr calculator = TCalcIndicatorManager::CreateIndicatorByType(
      TCalcIndicatorManager::NewIndicatorID(), &serie, type, std::move(params), TBaseSerieReference::bsrNone);
  std::vector<double> line;
  for (std::int32_t bar = 0; bar < static_cast<std::int32_t>(bars.size()); ++bar) {
    double value = 0;
    line.push_back(calculator && calculator->GetBasicItem(bar, value, nLine) && value != NoValue ? value : 0);
  }
  return line;
}

std::vector<double> DirectLine(IndicatorType type, ParamArray params, const std::vector<double>& closes,
                               std::int64_t nLine = 0) {
  return DirectLine(type, std::move(params), BarsOfCloses(closes), nLine);
}

void ExpectSameLine(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::max(1.0, std::abs(expected[i]))) << what << " bar " << i;
}

class StrixIndicators : public ::testing::Test, private test::TEnglishLanguage {
 protected:
  StrixIndicators() {
    RegisterClassicCalculators();
    RegisterFlowCalculators();
    RegisterMarketCalculators();
    RegisterPartnerCalculators();
  }
  TLogCapture log;
};

TEST_F(StrixIndicators, AnAveragePlotsTheMeanOfTheLastNineCloses) {
  TStrixRun run("BEGIN Plot(SMA(9)); END", Closes());
  ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
  ASSERT_TRUE(run.RunAll());
  const std::vector<double> plotted = run.result.Line(0);
  ASSERT_EQ(plotted.size(), 200u);
  // Before the ninth bar there is no mean yet.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(plotted[i], 0) << i;
  // 10 + 17 + 11 + 18 + 12 + 19 + 13 + 20 + 14; then 10 leaves and 21 comes; then 17 leaves and 15 comes.
  EXPECT_DOUBLE_EQ(plotted[8], 134.0 / 9);
  EXPECT_DOUBLE_EQ(plotted[9], 145.0 / 9);
  EXPECT_DOUBLE_EQ(plotted[10], 143.0 / 9);
  ExpectSameLine(plotted, DirectLine(itAverage, {IntParam("nDays", 9)}, Closes()), "SMA(9)");
  EXPECT_EQ(run.vm.Indicators().size(), 1u);
  EXPECT_EQ(run.vm.Indicators()[0].strKey, "Average(9,0,0)__None_-1_-1");
}

TEST_F(StrixIndicators, AnOffsetReadsTheValueThatManyBarsEarlier) {
  TStrixRun run("BEGIN Plot(SMA(9)[3]); END", Closes());
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  const std::vector<double> plotted = run.result.Line(0);
  const std::vector<double> direct = DirectLine(itAverage, {IntParam("nDays", 9)}, Closes());
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(plotted[i], 0) << i;
  for (std::size_t i = 3; i < direct.size(); ++i) EXPECT_DOUBLE_EQ(plotted[i], direct[i - 3]) << i;
  EXPECT_DOUBLE_EQ(plotted[11], 134.0 / 9);
}

TEST_F(StrixIndicators, TheRelativeStrengthIsTheCalculatorsAtEveryBar) {
  TStrixRun run("BEGIN Plot(RSI(14, 0)); END", Closes());
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  const std::vector<double> direct = DirectLine(itRSI, {IntParam("Periodo", 14), IntParam("Tipo", 0)}, Closes());
  ExpectSameLine(run.result.Line(0), direct, "RSI(14, 0)");
  // The calculator gave values: the comparison is not one of zeros.
  EXPECT_GT(direct.back(), 0);
  EXPECT_LT(direct.back(), 100);
}

TEST_F(StrixIndicators, ALineNumberReadsThatLineOfTheCalculator) {
  TStrixRun run("BEGIN Plot(MACD(26, 12, 9)|1|); Plot2(MACD(26, 12, 9)); END", Closes());
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  const ParamArray params = {IntParam("nSlowPeriod", 26), IntParam("nFastPeriod", 12), IntParam("nTriggerPeriod", 9)};
  const std::vector<double> line1 = DirectLine(itMACDHistoAndLine, params, Closes(), 1);
  const std::vector<double> line0 = DirectLine(itMACDHistoAndLine, params, Closes(), 0);
  ExpectSameLine(run.result.Line(0), line1, "MACD line 1");
  ExpectSameLine(run.result.Line(1), line0, "MACD line 0");
  EXPECT_NE(line0.back(), line1.back());
  EXPECT_EQ(run.vm.Indicators().size(), 1u);
}

TEST_F(StrixIndicators, BollingerBandsFollowTheirDeviationArgument) {
  TStrixRun run("BEGIN Plot(BollingerBands(2.5, 20, 0)); Plot2(BollingerBands(2.5, 20, 0)|1|); END", Closes());
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  ParamArray params = {test::FloatParam("sDevs", 2.5), IntParam("nDays", 20), IntParam("kaType", 0)};
  ExpectSameLine(run.result.Line(0), DirectLine(itBollingerBands, params, Closes(), 0), "upper band");
  ExpectSameLine(run.result.Line(1), DirectLine(itBollingerBands, params, Closes(), 1), "lower band");
  const std::vector<double> upper = run.result.Line(0);
  const std::vector<double> lower = run.result.Line(1);
  EXPECT_GT(upper.back(), lower.back());
}

TEST_F(StrixIndicators, EqualCallsShareACalculatorAndDifferentOnesDoNot) {
  TStrixRun same("BEGIN Plot(SMA(9)); Plot2(SMA(9) + 1); END", Closes(20));
  ASSERT_TRUE(same.RunAll()) << same.FirstError();
  EXPECT_EQ(same.vm.Indicators().size(), 1u);
  EXPECT_DOUBLE_EQ(same.result.Line(1).back(), same.result.Line(0).back() + 1);

  TStrixRun two("BEGIN Plot(SMA(9)); Plot2(SMA(10)); END", Closes(20));
  ASSERT_TRUE(two.RunAll()) << two.FirstError();
  ASSERT_EQ(two.vm.Indicators().size(), 2u);
  EXPECT_NE(two.vm.Indicators()[0].Calculator, two.vm.Indicators()[1].Calculator);
  ExpectSameLine(two.result.Line(1), DirectLine(itAverage, {IntParam("nDays", 10)}, Closes(20)), "SMA(10)");
}

TEST_F(StrixIndicators, AnInputAsArgumentMakesTheCalculatorWithItsValue) {
  TStrixRun run("INPUT P(5); BEGIN Plot(SMA(P)); END", Closes(20));
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  // 12 + 19 + 13 + 20 + 14, the closes of bars 4 to 8.
  EXPECT_DOUBLE_EQ(run.result.Line(0)[8], 78.0 / 5);
  EXPECT_EQ(run.vm.Indicators()[0].strKey.substr(0, 14), "Average(5,0,0)");
}

TEST_F(StrixIndicators, ACallWithoutACalculatorReadsZeroAndLogsOnce) {
  // The open of the day needs the asset's daily series, which a program's own series does not have: both calls read
  // 0, and the function is named once.
  TStrixRun run("BEGIN Plot(OpenDaily(0)); Plot2(OpenDaily(1)); Plot3(SMA(3)); END", Closes(20));
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  for (const double value : run.result.Line(0)) EXPECT_EQ(value, 0);
  for (const double value : run.result.Line(1)) EXPECT_EQ(value, 0);
  EXPECT_GT(run.result.Line(2).back(), 0);
  EXPECT_EQ(log.Count("Function=OpenDaily reads 0: the indicator needs the asset's daily series, which only the "
                      "calculation thread has"),
            1)
      << log.Text();
  EXPECT_EQ(log.Count("TLanguageVirtualMachine.CreateIndicator"), 1) << log.Text();
}

// The exponential average of n values worked out step by step: none before the n-th value, the mean of the first n
// at the n-th, then each value moves it by 2 / (n + 1) of its distance from it.
std::vector<double> WorkedEma(const std::vector<double>& values, std::size_t n) {
  std::vector<double> ema(values.size(), 0);
  if (values.size() < n) return ema;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += values[i];
  ema[n - 1] = sum / static_cast<double>(n);
  const double k = 2.0 / (static_cast<double>(n) + 1);
  for (std::size_t i = n; i < values.size(); ++i) ema[i] = (values[i] - ema[i - 1]) * k + ema[i - 1];
  return ema;
}

TEST_F(StrixIndicators, TheExponentialAverageReadsTheAveragesCalculatorOfTheExponentialKind) {
  std::vector<double> closes = Closes(60);
  test::TStrixSerie bars(closes);
  TStrixRun run("BEGIN Plot(EMA(20)); Plot2(EMA(10, 1)); Plot3(EMA(12)[1]); Plot4(SMA(20, 0, 1)); END", bars);
  ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
  ASSERT_TRUE(run.RunAll());
  std::vector<double> opens;
  for (const double c : closes) opens.push_back(c - 1);
  // The first 20 closes add up to 308: 15.4 at bar 19; bar 20 closes at 20, 4.6 above it, and moves it by 2/21 of
  // that. The first 10 opens add up to 145.
  EXPECT_EQ(run.result.Line(0)[18], 0);
  EXPECT_DOUBLE_EQ(run.result.Line(0)[19], 15.4);
  EXPECT_DOUBLE_EQ(run.result.Line(0)[20], 15.4 + 4.6 * 2 / 21);
  EXPECT_EQ(run.result.Line(1)[8], 0);
  EXPECT_DOUBLE_EQ(run.result.Line(1)[9], 14.5);
  ExpectSameLine(run.result.Line(0), WorkedEma(closes, 20), "EMA(20)");
  ExpectSameLine(run.result.Line(1), WorkedEma(opens, 10), "EMA(10, 1)");
  std::vector<double> before = WorkedEma(closes, 12);
  before.insert(before.begin(), 0);
  before.pop_back();
  ExpectSameLine(run.result.Line(2), before, "EMA(12)[1]");
  EXPECT_EQ(run.result.Line(3), run.result.Line(0));
  // As a chart makes the average of the exponential kind.
  ExpectSameLine(run.result.Line(0), DirectLine(itAverage, {IntParam("nDays", 20), IntParam("kaType", 1)}, closes),
                 "EMA(20) against the chart's");

  // Live: ticks on the last bar, then a new bar.
  for (const double tick : {30.0, 4.0}) {
    bars.SetClose(59, tick);
    closes[59] = tick;
    ASSERT_TRUE(run.RunBar(59));
    EXPECT_NEAR(run.result.Line(0)[59], WorkedEma(closes, 20)[59], 1e-9) << tick;
    EXPECT_DOUBLE_EQ(run.result.Line(0)[59], run.result.Line(3)[59]) << tick;
  }
  bars.Add(test::TStrixSerie::c_dtFirst + 60, {.O = 20, .H = 26, .L = 19, .C = 25});
  closes.push_back(25);
  ASSERT_TRUE(run.RunBar(60));
  EXPECT_NEAR(run.result.Line(0)[60], WorkedEma(closes, 20)[60], 1e-9);
  EXPECT_NEAR(run.result.Line(2)[60], WorkedEma(closes, 12)[59], 1e-9);
}

TEST_F(StrixIndicators, AVwapFromADateThatDoesNotExistReadsZeroAndSaysWhy) {
  // 30 February 2023, and 22 January 2023 at 24:10.
  for (const char* call : {"VWAPDate(1230230, 1000)", "VWAPDate(1230122, 2410)"}) {
    TStrixRun run(std::string("BEGIN Plot(") + call + "); END", Closes(40));
    ASSERT_TRUE(run.RunAll()) << call << ": " << run.FirstError();
    EXPECT_EQ(run.vm.Indicators().at(0).Calculator, nullptr) << call;
    for (const double value : run.result.Line(0)) EXPECT_EQ(value, 0) << call;
  }
  EXPECT_EQ(log.Count("Function=VWAPDate reads 0: "), 2) << log.Text();
}

// The RSI that the calculator made directly gives at the last bar of these closes.
double LastRsi(const std::vector<double>& closes) {
  return DirectLine(itRSI, {IntParam("Periodo", 14), IntParam("Tipo", 0)}, closes).back();
}

TEST_F(StrixIndicators, TheBarBeingFormedIsReadAfterEachTick) {
  std::vector<double> closes = Closes(40);
  test::TStrixSerie bars(closes);
  TStrixRun run("BEGIN Plot(RSI(14, 0)); END", bars);
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  const double before = run.result.Line(0).back();
  EXPECT_DOUBLE_EQ(before, LastRsi(closes));

  // Ticks on the last bar, as a live run brings them: the bar is run again after each.
  for (const double tick : {30.0, 5.0, 18.5}) {
    bars.SetClose(39, tick);
    closes[39] = tick;
    ASSERT_TRUE(run.RunBar(39));
    EXPECT_DOUBLE_EQ(run.result.Line(0).back(), LastRsi(closes)) << tick;
  }
  EXPECT_NE(run.result.Line(0).back(), before);

  // A new bar, and a tick on it.
  bars.Add(test::TStrixSerie::c_dtFirst + 40, {.O = 20, .H = 26, .L = 19, .C = 25});
  closes.push_back(25);
  ASSERT_TRUE(run.RunBar(40));
  EXPECT_DOUBLE_EQ(run.result.Line(0)[40], LastRsi(closes));
  bars.SetClose(40, 12);
  closes[40] = 12;
  ASSERT_TRUE(run.RunBar(40));
  EXPECT_DOUBLE_EQ(run.result.Line(0)[40], LastRsi(closes));
  // The bars before keep the values that they had.
  EXPECT_DOUBLE_EQ(run.result.Line(0)[39], LastRsi({closes.begin(), closes.end() - 1}));
}

TEST_F(StrixIndicators, ABarRunAgainAfterRestoreReadsTheSameCalculator) {
  std::vector<double> closes = Closes(30);
  test::TStrixSerie bars(closes);
  TStrixRun run("VAR N: INTEGER; BEGIN N := N + 1; Plot(RSI(14, 0)); END", bars);
  for (std::int32_t bar = 0; bar < 29; ++bar) ASSERT_TRUE(run.RunBar(bar));
  // The strategy runtime saves at the start of the last bar and restores before it runs that bar again.
  run.vm.SetCurrentPos(29);
  run.vm.Save();
  ASSERT_TRUE(run.RunBar(29));
  EXPECT_DOUBLE_EQ(run.result.Line(0)[29], LastRsi(closes));
  const TCalcIndicatorData* calculator = run.vm.Indicators()[0].Calculator;
  bars.SetClose(29, 40);
  closes[29] = 40;
  run.vm.Restore();
  ASSERT_TRUE(run.RunBar(29));
  EXPECT_DOUBLE_EQ(run.result.Line(0)[29], LastRsi(closes));
  EXPECT_EQ(run.vm.Indicators()[0].Calculator, calculator);
  // The restored state counted the bar once.
  EXPECT_EQ(run.Slot("N"), 30);
}

TEST_F(StrixIndicators, TheDebuggerShowsTheValuesThatARunReads) {
  const std::vector<double> closes = Closes(30);
  test::TStrixSerie data(closes);
  test::TStrixSerie result;
  auto compiled = test::CompileStrix("VAR A: FLOAT;\nBEGIN\n  A := SMA(9);\n  Plot(A);\nEND");
  ASSERT_TRUE(compiled.bParsed);
  compiled.Description->SetSourceFileName("Test");
  TLanguageDebugVirtualMachine vm;
  vm.SetDataSerie(&data);
  vm.SetResultSerie(&result);
  vm.AddProgram(compiled.Description.get());
  const std::vector<double> direct = DirectLine(itAverage, {IntParam("nDays", 9)}, closes);
  const PNameRecord a = compiled.Parser->SymbolTable()->FindName("A");
  const auto variable = [&] {
    return std::bit_cast<double>(vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + a->nOffset)));
  };
  vm.AddBreakpoint(4, "Test");
  for (std::int32_t bar = 0; bar < 30; ++bar) {
    result.SetBar(bar);
    vm.SetCurrentPos(bar);
    ASSERT_TRUE(vm.Run());
    ASSERT_TRUE(vm.Stopped()) << bar;
    EXPECT_DOUBLE_EQ(variable(), direct[static_cast<std::size_t>(bar)]) << bar;
    ASSERT_TRUE(vm.Run());
  }
  ExpectSameLine(result.Line(0), direct, "debugged SMA(9)");
  EXPECT_DOUBLE_EQ(result.Line(0)[8], 134.0 / 9);
}

TEST_F(StrixIndicators, ACalculatorThatGoesLeavesTheOthersWhereTheyWere) {
  TStrixRun run("BEGIN Plot(SMA(9)); Plot2(RSI(14, 0)); END", Closes(40));
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  ASSERT_EQ(run.vm.Indicators().size(), 2u);
  // The average's calculator tells the machine that it goes, as its destruction does.
  run.vm.ReleaseVM(*run.vm.Indicators()[0].Calculator);
  EXPECT_EQ(run.vm.Indicators().size(), 2u);
  EXPECT_EQ(run.vm.Indicators()[0].Calculator, nullptr);
  ASSERT_TRUE(run.RunBar(39));
  EXPECT_EQ(run.result.Line(0)[39], 0);
  EXPECT_DOUBLE_EQ(run.result.Line(1)[39], LastRsi(Closes(40)));
}

// Functions whose calculators request sub-calculators of the asset, or read its trades, its daily series, its book
// or other assets, which only the calculation thread has: over a program's own series they read 0 and say why.
TEST_F(StrixIndicators, CalculatorsThatNeedTheCalculationThreadsDataAreNotMadeOverAProgramsSeries) {
  struct TNeedCase {
    std::string call;
    std::string needs;
  };
  const std::vector<TNeedCase> cases = {{"OpenDaily(0)", "the asset's daily series"},
                                        {"PriorCote(3)", "the asset's daily series and its adjustments"},
                                        {"Pivot(TRUE, FALSE)", "the asset's series of a longer period"},
                                        {"BidAsk", "the asset's book"},
                                        {"AgressionVolBuy", "the asset's trades"},
                                        {"TimeAgrTotal(3)", "the asset's trades"},
                                        {"PowerMeter(1, 5)", "the asset's trades"},
                                        {"VolumeAgent(7, 0)", "the asset's trades"},
                                        {"HighestVolumePrice(2)", "the asset's trades"},
                                        {"BTCPrice(0)", "the exchanges' spot prices"}};
  for (const TNeedCase& c : cases) {
    TStrixRun run("BEGIN Plot(" + c.call + "); END", Closes(40));
    ASSERT_TRUE(run.compiled.bParsed) << c.call << ": " << run.FirstError();
    ASSERT_TRUE(run.RunAll()) << c.call;
    EXPECT_EQ(run.vm.Indicators().at(0).Calculator, nullptr) << c.call;
    EXPECT_EQ(run.result.Line(0).back(), 0) << c.call;
    const std::string name = c.call.substr(0, c.call.find('('));
    EXPECT_EQ(log.Count("Function=" + name + " reads 0: the indicator needs " + c.needs +
                        ", which only the calculation thread has"),
              1)
        << log.Text();
  }
}

// A call of each function with arguments unlike the calculator's own defaults, so that an argument handed on under
// a name that the calculator does not read shows, and the calculator made directly with the names that it reads;
// unshown names the arguments that the line read does not show over these closes, or over the case's own bars where
// it has them.
struct TCallCase {
  std::string call;
  IndicatorType type;
  ParamArray params;
  std::int64_t nLine = 0;
  std::set<std::string> unshown = {};
  std::vector<test::TStrixBar> bars = {};
};

TEST_F(StrixIndicators, EachFunctionReadsItsCalculatorWithItsArguments) {
  using test::FloatParam;
  const std::vector<TCallCase> cases = {
      {"SMA(5, 2, 1)", itAverage, {IntParam("nDays", 5), IntParam("vType", 2), IntParam("kaType", 1)}},
      // The exponential average is the average's calculator of that kind.
      {"EMA(7, 2)", itAverage, {IntParam("nDays", 7), IntParam("vType", 2), IntParam("kaType", 1)}},
      {"RSI(10, 1)", itRSI, {IntParam("Periodo", 10), IntParam("Tipo", 1)}},
      {"FastWMA(7)", itWMA, {IntParam("nWindowSize", 7)}},
      {"Tilson(0.7, 5)", itTillsonMA, {FloatParam("sFactor", 0.7), IntParam("nPeriod", 5)}},
      {"VWMA(6)", itVWMA, {IntParam("Period", 6)}},
      {"BollingerBPerc(1.5, 10, 1)",
       itBollingerBPercent,
       {FloatParam("sDevs", 1.5), IntParam("nDays", 10), IntParam("kaType", 1)}},
      {"BollingerBandW(1.5, 10, 1)",
       itBollingerBandWidth,
       {FloatParam("sDevs", 1.5), IntParam("nDays", 10), IntParam("kaType", 1)}},
      {"Envelope(3.0, 10, 1)|1|",
       itEnvelope,
       {FloatParam("fPercent", 3), IntParam("nDays", 10), IntParam("kaType", 1)},
       1},
      {"DonchianCh(7)|1|", itDonchian, {IntParam("nDays", 7)}, 1},
      {"IchimokuCloud(5, 11, 22)|1|",
       itIchimokuCloud,
       {IntParam("Days1", 5), IntParam("Days2", 11), IntParam("Days5", 22)},
       1},
      {"HiloActivator(5)", itHiLoActivator, {IntParam("nPeriod", 5)}},
      {"ParabolicSAR(0.03, 0.25)", itParabolic, {FloatParam("fAccFactor", 0.03), FloatParam("fAccLimit", 0.25)}},
      {"SafeZoneUpTrend(2.5, 7, 1)",
       itSafeZoneUp,
       {FloatParam("Mult", 2.5), IntParam("Period", 7), IntParam("Offset", 1)}},
      {"SafeZoneDownTrend(2.5, 7, 1)",
       itSafeZoneDown,
       {FloatParam("Mult", 2.5), IntParam("Period", 7), IntParam("Offset", 1)}},
      {"RsiStochastic(7)", itRSIStoch, {IntParam("PeriodRSI", 7), IntParam("PeriodoStoch", 7)}},
      {"KVO(20, 10, 5)|1|",
       itKVOHistoAndLine,
       {IntParam("nSlowPeriod", 20), IntParam("nFastPeriod", 10), IntParam("nTriggerPeriod", 5),
        IntParam("itType", 93)},
       1},
      {"CCI(15)", itCCI, {IntParam("nPeriod", 15)}},
      {"FastStochastic(10, 2, 1)",
       itFastStochastic,
       {IntParam("nPeriod", 10), IntParam("nSmoothPeriod", 2), IntParam("kaType", 1)}},
      {"SlowStochastic(10, 4, 1)",
       itSlowStochastic,
       {IntParam("nPeriod", 10), IntParam("nSmoothPeriod", 4), IntParam("kaType", 1)}},
      {"FullStochastic(10, 4, 3)",
       itFullStochastic,
       {IntParam("nPeriod", 10), IntParam("nSmoothPeriod", 4), IntParam("kaType", 3)}},
      {"MomentumStochastic(10)", itMomentumStochastic, {IntParam("nPeriod", 10)}},
      {"Momentum(7, 2, 1)", itMomentum, {IntParam("nPeriod", 7), IntParam("nSmoothPeriod", 2), IntParam("kaType", 1)}},
      {"ROC(7, 2, 1)", itROC, {IntParam("nPeriod", 7), IntParam("nSmoothPeriod", 2), IntParam("kaType", 1)}},
      // Over the closes alone every bar's close stands as far from its open, high and low, and the balance is
      // constant whatever the kind of average: bars of other shapes show it.
      {.call = "BalanceOfPower(5, 2)",
       .type = itBalancePower,
       .params = {IntParam("nSmoothPeriod", 5), IntParam("kaType", 2)},
       .bars = UnevenBars()},
      {"ForceIndex(5, 2)", itForceIndex, {IntParam("nSmoothPeriod", 5), IntParam("kaType", 2)}},
      {"TRIX(5, 2)", itTRIX, {IntParam("nSmoothPeriod", 5), IntParam("kaType", 2)}},
      {"TRIXM(5, 1)|1|", itTrixM, {IntParam("nSmoothPeriod", 5), IntParam("kaType", 1)}, 1},
      {"ArmsEaseOfMov(5, 2)", itArmsEase, {IntParam("nSmoothPeriod", 5), IntParam("kaType", 2)}},
      // Each close lies 7 above or 6 below the one before, so that over the closes alone every true range is 8, and
      // constant whatever the kind of average: bars of other shapes show it.
      {.call = "AvgTrueRange(5, 2)",
       .type = itTR,
       .params = {IntParam("nSmoothPeriod", 5), IntParam("kaType", 2)},
       .bars = UnevenBars()},
      {"Williams(10)", itWilliamsR, {IntParam("nPeriod", 10)}},
      {"Ravi(30, 5)", itRavi, {IntParam("nSlow", 30), IntParam("nFast", 5)}},
      {"AroonOsc(10)", itAroonOsc, {IntParam("nPeriod", 10)}},
      {"AroonLin(10)|1|", itAroonOscLine, {IntParam("nPeriod", 10)}, 1},
      {"UltiOsci(5, 10, 20)",
       itUltimateOscillator,
       {IntParam("nPeriod1", 5), IntParam("nPeriod2", 10), IntParam("nPeriod3", 20)}},
      {"HistVolatility(10, 2)", itVolatility, {IntParam("nPeriod", 10), IntParam("kaType", 2)}},
      {"QuantityVol(FALSE, FALSE)", itQuantidade, {}},
      {"OBV", itOBV, {}},
      {"OBVAvg(5, 1)", itAvgOBV, {IntParam("nAvgPeriod", 5), IntParam("kaAvgType", 1)}},
      {"AccuDistr", itAcDist, {}},
      {"AccuDistrW", itWAD, {}},
      {"MoneyFlow", itMoneyFlow, {}},
      {"MoneyFlowIndex(10)", itMoneyFlowIndex, {IntParam("nPeriod", 10)}},
      {"MFI", itMFI, {}},
      {"ChaikinMoneyFlow(10)", itChaikinMoneyFlow, {IntParam("Period", 10)}},
      {"PriceVolumeTrend", itPriceVolumeTrend, {}},
      {"FinancialVol(FALSE, FALSE)", itVolume, {}},
      {"ContadorDeCandle", itContadorCandle, {}},
      {"FuraTeto(3.5, 4)", itFuraTeto, {FloatParam("Coef", 3.5), IntParam("nOffset", 4)}},
      {"FuraChao(3.5, 4)", itFuraChao, {FloatParam("Coef", 3.5), IntParam("nOffset", 4)}},
      {"RenkoVTwo(12, 1.5, 2)", itRenkoVTwo, {IntParam("Period", 12), FloatParam("Canal", 1.5), IntParam("Offset", 2)}},
      // From 22 January 2023 at 10:30, the twenty-first bar on: the next bar is the anchor. Every bar's range is 3
      // here, so that the period of the average range shows only in the case above.
      {"RenkoVTwo(12, 1.5, 2, TRUE, 1230122, 1030)",
       itRenkoVTwo,
       {IntParam("Period", 12), FloatParam("Canal", 1.5), IntParam("Offset", 2),
        ParamRec{.Name = "UseCustomDate", .ParamType = TLanguageDataType::dtBoolean, .Value = 1},
        FloatParam("CustomDate", test::TStrixSerie::c_dtFirst + 20 + 630.0 / 1440)},
       0,
       {"Period"}},
      {"VWAPWeekly", itVWAPWeekly, {IntParam("IntervalType", 3)}},
      {"VWAPMonthly", itVWAPMonthly, {IntParam("IntervalType", 4)}},
      // From 22 January 2023 at 10:30, after the daily bar of that day: the first value is the next bar's.
      {"VWAPDate(1230122, 1030)",
       itVWAPDate,
       {IntParam("FromTime", 1), FloatParam("FromDateTime", test::TStrixSerie::c_dtFirst + 20 + 630.0 / 1440)}},
      {"TopBottomDetector(3)", itTopBottomDetector, {IntParam("nPeriod", 3)}},
      {"HSI", itHSI, {}},
      {"Wendro(7)", itWendro, {IntParam("nPeriod", 7)}},
      {"LinearRegressionChannel(30, TRUE, 1.5, TRUE, 2.5)|1|",
       itLinearRegressionChannel,
       {IntParam("Length", 30), IntParam("UseUpperDev", 1), FloatParam("UpperMult", 1.5), IntParam("UseLowerDev", 1),
        FloatParam("LowerMult", 2.5)},
       1,
       // The calculator draws both deviations unless told not to, and the lower one on another line.
       {"UseUpperDev", "UseLowerDev", "LowerMult"}},
      {"AutoFibonacci(20, 5)|2|", itAutoFibo, {IntParam("Period", 20), IntParam("Levels", 5)}, 2, {"Levels"}},
      // The one level of the call's own, 61.8 % of the range, in place of the standard ones.
      {"AutoFibonacciCustom(20, 61.8)",
       itAutoFibo,
       {IntParam("Period", 20),
        ParamRec{.Name = "HasCustomLevels", .ParamType = TLanguageDataType::dtBoolean, .Value = 1},
        FloatParam("CustomLevels", 61.8)}},
      {"HeikinAshi(5, 1)", itHeikinAshi, {IntParam("nPeriod", 5), IntParam("kaType", 1)}},
      // Line 0 measures the first average against the reference, line 1 the second: the kind of each average shows
      // on its own line alone.
      {"DruskIndex(6, 1, 4, 2, 15, 1)",
       itDrusk,
       {IntParam("nPeriodRef", 6), IntParam("kaTypeRef", 1), IntParam("nPeriod1", 4), IntParam("kaType1", 2),
        IntParam("nPeriod2", 15), IntParam("kaType2", 1)},
       0,
       {"kaType2"}},
      {"DruskIndex(6, 1, 4, 2, 15, 1)|1|",
       itDrusk,
       {IntParam("nPeriodRef", 6), IntParam("kaTypeRef", 1), IntParam("nPeriod1", 4), IntParam("kaType1", 2),
        IntParam("nPeriod2", 15), IntParam("kaType2", 1)},
       1,
       {"kaType1"}},
  };
  for (const TCallCase& c : cases) {
    const std::vector<test::TStrixBar> bars = c.bars.empty() ? BarsOfCloses(Closes(60)) : c.bars;
    test::TStrixSerie serie = c.bars.empty() ? test::TStrixSerie(Closes(60)) : test::TStrixSerie(TSerieLevel::lvDay);
    for (const test::TStrixBar& bar : c.bars) serie.Add(bar.dtDate, bar);
    TStrixRun run(std::string("BEGIN Plot(") + c.call + "); END", serie);
    ASSERT_TRUE(run.compiled.bParsed) << c.call << ": " << run.FirstError();
    ASSERT_TRUE(run.RunAll()) << c.call;
    ASSERT_NE(run.vm.Indicators().at(0).Calculator, nullptr) << c.call << "\n" << log.Text();
    const std::vector<double> direct = DirectLine(c.type, c.params, bars, c.nLine);
    EXPECT_TRUE(std::ranges::any_of(direct, [](double v) { return v != 0; })) << c.call << " gives no values";
    ExpectSameLine(run.result.Line(0), direct, c.call);
    // Each argument shows: the calculator made without it, with its own default, draws another line.
    for (const ParamRec& param : c.params) {
      if (c.unshown.contains(param.Name)) continue;
      ParamArray without = c.params;
      std::erase_if(without, [&](const ParamRec& p) { return p.Name == param.Name; });
      EXPECT_NE(DirectLine(c.type, without, bars, c.nLine), direct) << c.call << " does not show " << param.Name;
    }
  }
}

// A top is a high that the next bars do not pass, the bottom the lowest low made while it holds, and the box is
// drawn over its bars once a bar breaks out of it. Here a top of 10 at bar 0 and a bottom of 7 made at bar 3 hold
// on bars 4 and 5 and break upwards at bar 6, whose top of 11 then holds over the bottom of 9 made at bar 8 until
// bar 10 breaks downwards; the search from bar 10 on draws nothing yet.
TEST_F(StrixIndicators, TheDarvasBoxReadsEachBoxOnceABarBreaksOutOfIt) {
  test::TStrixSerie bars(TSerieLevel::lvDay);
  const double highs[] = {10, 9, 9.5, 9, 9, 9.5, 11, 10, 10.5, 10, 10.8, 10};
  const double lows[] = {8, 7, 7.5, 7, 7.5, 7.2, 9, 9.5, 9, 9.2, 8.5, 9};
  for (std::size_t i = 0; i < std::size(highs); ++i) {
    const double c = (highs[i] + lows[i]) / 2;
    bars.Add(test::TStrixSerie::c_dtFirst + static_cast<double>(i), {.O = c, .H = highs[i], .L = lows[i], .C = c});
  }
  TStrixRun run("BEGIN Plot(DarvasBox); Plot2(DarvasBox|1|); END", bars);
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{10, 10, 10, 10, 10, 10, 11, 11, 11, 11, 0, 0}));
  EXPECT_EQ(run.result.Line(1), (std::vector<double>{7, 7, 7, 7, 7, 7, 9, 9, 9, 9, 0, 0}));
  EXPECT_EQ(run.vm.Indicators().size(), 1u);
}

// Bar 1's high of 12 is a top; bars 2, 3 and 4 each make a lower low (9.5, 9, 8.5) without passing the low of 8
// before it. Three such bars confirm the top at bar 4, two at bar 3, one at bar 2.
std::vector<test::TStrixBar> TopBars() {
  const double highs[] = {10, 12, 11.5, 11, 10.5, 11};
  const double lows[] = {8, 10, 9.5, 9, 8.5, 9};
  std::vector<test::TStrixBar> bars;
  for (std::size_t i = 0; i < std::size(highs); ++i) {
    const double c = (highs[i] + lows[i]) / 2;
    bars.push_back(
        {.O = c, .H = highs[i], .L = lows[i], .C = c, .dtDate = test::TStrixSerie::c_dtFirst + static_cast<double>(i)});
  }
  return bars;
}

TEST_F(StrixIndicators, TheTopAndBottomFilterConfirmsATopAfterItsNumberOfBars) {
  const std::vector<test::TStrixBar> all = TopBars();
  test::TStrixSerie bars(TSerieLevel::lvDay);
  for (std::size_t i = 0; i < 4; ++i) bars.Add(all[i].dtDate, all[i]);
  // The top of bar 1 read from the bar that confirms it: three bars later with 3, two with 2.
  TStrixRun run("BEGIN Plot(TopBottomDetector(3)[3]); Plot2(TopBottomDetector(2)[2]); END", bars);
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(run.result.Line(1), (std::vector<double>{0, 0, 0, 12}));
  // Bar 4 comes, as in a live run.
  bars.Add(all[4].dtDate, all[4]);
  ASSERT_TRUE(run.RunBar(4));
  EXPECT_EQ(run.result.Line(0)[4], 12);

  // Over all six bars the top stands at its own bar; the bottom of 8.5 after it is not confirmed by bar 5.
  test::TStrixSerie six(TSerieLevel::lvDay);
  for (const test::TStrixBar& bar : all) six.Add(bar.dtDate, bar);
  TStrixRun whole("BEGIN Plot(TopBottomDetector(3)); END", six);
  ASSERT_TRUE(whole.RunAll()) << whole.FirstError();
  EXPECT_EQ(whole.result.Line(0), (std::vector<double>{0, 12, 0, 0, 0, 0}));
  ExpectSameLine(whole.result.Line(0), DirectLine(itTopBottomDetector, {IntParam("nPeriod", 3)}, all), "direct");
}

// Weekday bars whose range is 2 (high and low 1 off the close) and whose closes are 10, 12, 11, then, from the
// anchor on 5 January 2023, 10, 14, 14, 8, 9. With a box of 1 x the range over 2 bars the channel starts at the
// anchor bar's high and low, 11 and 9, 2 apart; 14 is 1.5 boxes above the top: the channel rises by 2 boxes (1.5 to
// even) to 15 and 13; 14 stays inside; 8 is 2.5 boxes below the bottom: down by 2 boxes to 11 and 9; 9 stays.
TEST_F(StrixIndicators, TheRenkoChannelStartsAtItsCustomDate) {
  const double closes[] = {10, 12, 11, 10, 14, 14, 8, 9};
  const TDateTime days[] = {2, 3, 4, 5, 6, 9, 10, 11};
  test::TStrixSerie bars(TSerieLevel::lvDay);
  std::vector<test::TStrixBar> items;
  for (std::size_t i = 0; i < std::size(closes); ++i) {
    const double c = closes[i];
    items.push_back({.O = c, .H = c + 1, .L = c - 1, .C = c, .dtDate = EncodeDate(2023, 1, 1) + days[i] - 1});
    bars.Add(items.back().dtDate, items.back());
  }
  TStrixRun run(
      "BEGIN Plot(RenkoVTwo(2, 1.0, 0, TRUE, 1230105, 0)); Plot2(RenkoVTwo(2, 1.0, 0, TRUE, 1230105, 0)|1|);"
      " Plot3(RenkoVTwo(2, 1.0, 0)); END",
      bars);
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{0, 0, 0, 11, 15, 15, 11, 11}));
  EXPECT_EQ(run.result.Line(1), (std::vector<double>{0, 0, 0, 9, 13, 13, 9, 9}));
  const ParamArray params = {IntParam("Period", 2), test::FloatParam("Canal", 1), IntParam("Offset", 0),
                             ParamRec{.Name = "UseCustomDate", .ParamType = TLanguageDataType::dtBoolean, .Value = 1},
                             test::FloatParam("CustomDate", EncodeDate(2023, 1, 5))};
  ExpectSameLine(run.result.Line(0), DirectLine(itRenkoVTwo, params, items), "top");
  ExpectSameLine(run.result.Line(1), DirectLine(itRenkoVTwo, params, items, 1), "bottom");
  // Without the custom date the channel starts at the first bar: 11 and 9 there.
  EXPECT_EQ(run.result.Line(2)[0], 11);
  EXPECT_EQ(run.vm.Indicators().size(), 2u);

  // A tick of 14 on the last bar widens its range to 6 (14 to 8): the box is the mean range of the last two bars, 4,
  // and 14 lies 0.75 of it above the top: the channel rises by one box to 15 and 11.
  bars.SetClose(7, 14);
  items[7].C = 14;
  items[7].H = 14;
  ASSERT_TRUE(run.RunBar(7));
  EXPECT_EQ(run.result.Line(0)[7], 15);
  EXPECT_EQ(run.result.Line(1)[7], 11);
  EXPECT_EQ(run.result.Line(0)[7], DirectLine(itRenkoVTwo, params, items)[7]);
}

// Over bars 40 to 59 of Closes() the highest high is 23 (bar 50 closes at 22) and the lowest low 8 (bar 52 closes at
// 10): the low is the later, so the level is measured up from it, 61.8 % of the 15 between them.
TEST_F(StrixIndicators, TheCustomFibonacciLevelIsItsShareOfTheRange) {
  TStrixRun run("BEGIN Plot(AutoFibonacciCustom(20, 61.8)); Plot2(AutoFibonacciCustom(20, 61.8)|1|); END", Closes(60));
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  EXPECT_DOUBLE_EQ(run.result.Line(0).back(), 8 + 15 * 0.618);
  // The line after the level is the range's: its lowest low first.
  EXPECT_EQ(run.result.Line(1).back(), 8);
}

TEST_F(StrixIndicators, TradesReadsTheTradesOfEachBar) {
  test::TStrixSerie bars(TSerieLevel::lvDay);
  for (std::int64_t i = 0; i < 5; ++i)
    bars.Add(test::TStrixSerie::c_dtFirst + static_cast<double>(i),
             {.O = 10, .H = 11, .L = 9, .C = 10, .nTrades = 3 * i + 1});
  TStrixRun run("BEGIN Plot(Trades); END", bars);
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{1, 4, 7, 10, 13}));
}

TEST_F(StrixIndicators, TheVwapWeighsEachDaysPricesByTheirQuantities) {
  test::TStrixSerie bars(TSerieLevel::lvMinute);
  const TDateTime day = EncodeDate(2024, 1, 2);
  const auto add = [&](TDateTime date, double close, double quantity) {
    bars.Add(date,
             {.O = close, .H = close, .L = close, .C = close, .dVolume = close * quantity, .dQuantity = quantity});
  };
  add(day + 10.0 / 24, 10, 100);
  add(day + 10.0 / 24 + OneMinute, 12, 300);
  add(day + 10.0 / 24 + 2 * OneMinute, 11, 100);
  add(day + 1 + 10.0 / 24, 20, 200);
  add(day + 1 + 10.0 / 24 + OneMinute, 17, 100);
  TStrixRun run("BEGIN Plot(VWAP(1)); END", bars);
  ASSERT_TRUE(run.RunAll()) << run.FirstError();
  // 10 x 100 + 12 x 300 over 400; then + 11 x 100 over 500; the next day starts again: 20, then 57 x 100 / 300.
  const std::vector<double> plotted = run.result.Line(0);
  ASSERT_EQ(plotted.size(), 5u);
  EXPECT_DOUBLE_EQ(plotted[0], 10);
  EXPECT_DOUBLE_EQ(plotted[1], 4600.0 / 400);
  EXPECT_DOUBLE_EQ(plotted[2], 5700.0 / 500);
  EXPECT_DOUBLE_EQ(plotted[3], 20);
  EXPECT_DOUBLE_EQ(plotted[4], 5700.0 / 300);
}

// Calculators of the calculation thread, whose values a program's series cannot show: the parameters that a call
// hands them.
TEST(StrixIndicatorTable, ArgumentsInAnotherFormReachTheCalculatorAsItReadsThem) {
  const auto named = [](IndicatorType type, std::vector<std::int64_t> slots) {
    const TIndicatorFunctionRow* row = FindIndicatorFunctionRow(type);
    const TIndicatorCallMap* map = FindIndicatorCallMap(type);
    EXPECT_NE(map, nullptr) << EnumName(type);
    if (!row || !map) return std::map<std::string, std::pair<std::int32_t, std::int64_t>>{};
    std::map<std::string, std::pair<std::int32_t, std::int64_t>> params;
    for (const ParamRec& param : TIndicatorArguments(*row, slots).CalculatorParams(*map)) {
      EXPECT_TRUE(params.emplace(param.Name, std::pair{Ord(param.ParamType), param.Value}).second) << param.Name;
      EXPECT_EQ(param.DefaultValue, param.Value) << param.Name;
    }
    return params;
  };
  using P = std::map<std::string, std::pair<std::int32_t, std::int64_t>>;
  constexpr std::int32_t I = 0;
  constexpr std::int32_t F = 1;
  constexpr std::int32_t B = 2;
  const auto f = [](double v) { return std::bit_cast<std::int64_t>(v); };
  // The sellers over the last 5 minutes; then the buyers of the current day, the call's other arguments left out.
  EXPECT_EQ(named(itPowerMeter, {1, 5}), (P{{"itType", {I, 139}},
                                            {"PowerMeterLangStrategy", {I, 1}},
                                            {"PowerMeterSide", {B, 0}},
                                            {"PowerMeterMinutesInterval", {I, 5}},
                                            {"PowerMeterType", {I, 0}},
                                            {"PowerMeterStartDate", {F, 0}},
                                            {"PowerMeterEndDate", {F, 0}}}));
  EXPECT_EQ(named(itPowerMeter, {0}), (P{{"itType", {I, 139}},
                                         {"PowerMeterLangStrategy", {I, 1}},
                                         {"PowerMeterSide", {B, 1}},
                                         {"PowerMeterMinutesInterval", {I, 0}},
                                         {"PowerMeterType", {I, 3}},
                                         {"PowerMeterStartDate", {F, 0}},
                                         {"PowerMeterEndDate", {F, 0}}}));
  // The buyers from 15 March 2024 to the end of 18 March; then from 15 March on. A window of minutes goes over the
  // dates.
  EXPECT_EQ(named(itPowerMeter, {0, 0, 1240315, 1240318}), (P{{"itType", {I, 139}},
                                                              {"PowerMeterLangStrategy", {I, 1}},
                                                              {"PowerMeterSide", {B, 1}},
                                                              {"PowerMeterMinutesInterval", {I, 0}},
                                                              {"PowerMeterType", {I, 1}},
                                                              {"PowerMeterStartDate", {F, f(EncodeDate(2024, 3, 15))}},
                                                              {"PowerMeterEndDate", {F, f(EncodeDate(2024, 3, 19))}}}));
  EXPECT_EQ(named(itPowerMeter, {0, 0, 1240315}), (P{{"itType", {I, 139}},
                                                     {"PowerMeterLangStrategy", {I, 1}},
                                                     {"PowerMeterSide", {B, 1}},
                                                     {"PowerMeterMinutesInterval", {I, 0}},
                                                     {"PowerMeterType", {I, 1}},
                                                     {"PowerMeterStartDate", {F, f(EncodeDate(2024, 3, 15))}},
                                                     {"PowerMeterEndDate", {F, 0}}}));
  EXPECT_EQ(named(itPowerMeter, {1, 30, 1240315, 1240318}).at("PowerMeterType"), (std::pair{I, std::int64_t{0}}));
  EXPECT_EQ(named(itSepkin, {3, 2, 10, f(1.5), 1, 1}), (P{{"itType", {I, 145}},
                                                          {"rfRisk", {I, 3}},
                                                          {"kaType", {I, 2}},
                                                          {"nSmoothPeriod", {I, 10}},
                                                          {"sDevs", {F, f(1.5)}},
                                                          {"bUseVWAP", {B, 1}},
                                                          {"bCloseATR", {B, 1}}}));
  // 15 March 2024 at 14:35, and the time alone is not a parameter.
  EXPECT_EQ(named(itVWAPDate, {1240315, 1435}),
            (P{{"itType", {I, 262}},
               {"FromTime", {I, 1}},
               {"FromDateTime", {F, f(EncodeDateTime(2024, 3, 15, 14, 35, 0, 0))}}}));
}

// Every row names a function of the language and no more arguments than the function takes, and a calculator that
// exists.
TEST(StrixIndicatorTable, RowsMatchTheFunctions) {
  RegisterClassicCalculators();
  RegisterFlowCalculators();
  RegisterMarketCalculators();
  RegisterPartnerCalculators();
  for (const TIndicatorCallMap& map : IndicatorCallMaps()) {
    const TIndicatorFunctionRow* row = FindIndicatorFunctionRow(map.Type);
    ASSERT_NE(row, nullptr) << EnumName(map.Type);
    const auto named = std::ranges::count_if(map.arArguments, [](const auto& a) { return !a.strName.empty(); });
    EXPECT_LE(static_cast<std::size_t>(named), row->Params().size()) << row->strName;
    EXPECT_TRUE(HasIndicatorCalculator(map.Calculator())) << row->strName;
  }
  EXPECT_EQ(FindIndicatorCallMap(itLanguageEMA)->Calculator(), itAverage);
  EXPECT_EQ(FindIndicatorCallMap(itAverage)->Calculator(), itAverage);
}

// Every function's every argument reaches its calculator, by itself or with the argument before it, or its row says
// why the calculator has no key for it; and no function is left without a row.
TEST(StrixIndicatorTable, EveryArgumentReachesItsCalculatorOrSaysWhyNot) {
  for (const TIndicatorFunctionRow& row : IndicatorFunctionRows()) {
    const TIndicatorCallMap* map = FindIndicatorCallMap(row.Type);
    ASSERT_NE(map, nullptr) << row.strName;
    for (std::size_t k = 0; k < row.Params().size(); ++k) {
      const TIndicatorArgumentMap& argument = map->arArguments[k];
      const bool bHanded = map->HandsOn(k);
      EXPECT_NE(bHanded, !argument.strWhyNot.empty())
          << row.strName << " argument " << k << (bHanded ? " is handed on and says why not" : " is not handed on");
    }
  }
  // The argument that no key of the calculator takes, and an argument that the one before it takes in.
  EXPECT_FALSE(FindIndicatorCallMap(itVWAP)->HandsOn(0));
  EXPECT_TRUE(FindIndicatorCallMap(itVWAPDate)->HandsOn(1));
  EXPECT_TRUE(FindIndicatorCallMap(itRenkoVTwo)->HandsOn(5));
  EXPECT_FALSE(FindIndicatorCallMap(itRenkoVTwo)->HandsOn(6));
}

}  // namespace
}  // namespace velmar
