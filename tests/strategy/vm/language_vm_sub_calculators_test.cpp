// The indicator functions whose calculators request sub-calculators read, over a program's own series, what the
// calculation thread's manager computes over the same bars: the machine's own manager makes them, with their
// sub-calculators, on the thread that runs the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "indicators/market/market_fixture.h"
#include "support/bar_calc_serie.h"
#include "support/log_capture.h"
#include "support/strix_calc_bars.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

using test::FloatParam;
using test::IntParam;
using enum IndicatorType;

// 80 closes that swing with a drift: 30 + 6 sin(0.4 i) + 0.05 i + (i mod 5) / 4.
std::vector<double> Swing() {
  std::vector<double> closes;
  for (int i = 0; i < 80; ++i) closes.push_back(30 + 6 * std::sin(0.4 * i) + 0.05 * i + (i % 5) / 4.0);
  return closes;
}

// A call, and the type, parameters under the calculator's own names and line of the calculator made directly.
struct TSubCase {
  std::string call;
  IndicatorType type;
  ParamArray params;
  std::int64_t nLine = 0;
};

class StrixSubCalculators : public test::TMarketTest, private test::TEnglishLanguage {
 protected:
  // Line nLine of the calculator that the calculation thread's manager makes over the same bars; 0 where it has none.
  std::vector<double> ManagersLine(const TSubCase& c, test::TStrixSerie& bars) {
    const std::vector<test::TTestBar> items = test::TestBarsOf(bars);
    std::vector<double> line;
    OnCalc([&] {
      test::TBarCalcSerie serie(items, TSerieLevel::lvDay);
      TCalcIndicatorData* calculator = Request(-1, serie, c.type, c.params);
      ASSERT_NE(calculator, nullptr) << c.call;
      for (std::int32_t bar = 0; bar < serie.GetSize(); ++bar) {
        double value = 0;
        line.push_back(calculator->GetBasicItem(bar, value, c.nLine) && value != NoValue ? value : 0);
      }
      Manager().UnrequestIndicatorDataSerie(calculator);
    });
    return line;
  }
  double ManagersLast(const TSubCase& c, test::TStrixSerie& bars) { return ManagersLine(c, bars).back(); }

  TLogCapture log;
};

TEST_F(StrixSubCalculators, EachFunctionReadsWhatTheManagerComputesOverTheSameBars) {
  const std::vector<TSubCase> cases = {
      {"ADX(9, 7)", itADX, {IntParam("nPeriod", 9), IntParam("nSmoothPeriod", 7)}},
      {"DiPDiM(11)|1|", itDI, {IntParam("nPeriod", 11)}, 1},
      {"KeltnerCh(1.5, 12, 1)|1|",
       itKeltner,
       {FloatParam("sKeltnerMult", 1.5), IntParam("nDays", 12), IntParam("kaType", 1)},
       1},
      {"PriceOsc(12, 1, 21, 0)",
       itPriceOsc,
       {IntParam("Period1", 12), IntParam("kaType1", 1), IntParam("Period2", 21), IntParam("kaType2", 0)}},
      {"BullPower(9, 1, 3)",
       itBullPower,
       {IntParam("nPeriod", 9), IntParam("kaType", 1), IntParam("nSmoothPeriod", 3)}},
      {"BearPower(9, 0, 2)",
       itBearPower,
       {IntParam("nPeriod", 9), IntParam("kaType", 0), IntParam("nSmoothPeriod", 2)}},
      {"ChaikinOsc(10, 3)", itChaikinOsc, {IntParam("nSlow", 10), IntParam("nFast", 3)}},
      {"OnBalanceTR", itOBTR, {}},
      {"VSS(1.5, 6, 1)", itVSS, {FloatParam("sMult", 1.5), IntParam("nPeriod", 6), IntParam("Offset", 1)}},
      {"HullMovingAverage(10)", itHullMovingAvg, {IntParam("Period", 10)}},
      {"AdaptiveMovingAverage(12, 3, 25)",
       itAdaptiveMovingAvg,
       {IntParam("Period", 12), IntParam("nFastSC", 3), IntParam("nSlowSC", 25)}},
      {"AvgSeparation(15, 1)", itAvgSeparation, {IntParam("Period", 15), IntParam("kaType", 1)}},
      {"DTOscillator(10, 4, 1, 3, 0)",
       itDTOscillator,
       {IntParam("nPeriodStoch", 10), IntParam("nKSmooth", 4), IntParam("kaKType", 1), IntParam("nDSmooth", 3),
        IntParam("kaDType", 0)}},
      {"StopATR(2.5, 12, 1)", itATR, {FloatParam("sDevs", 2.5), IntParam("nSmoothPeriod", 12), IntParam("kaType", 1)}},
      {"BrivantoBottomFinder", itBottomFinder, {}},
      {"BrivantoPullBackFinder", itPullbackFinder, {}},
      {"Nerav(8)", itNerav, {IntParam("nPeriod", 8)}},
      {"NeravROC(5)", itNeravRoc, {IntParam("nPeriod", 5)}},
      {"Vessak(8)", itVessak, {IntParam("nPeriod", 8)}},
      {"DivergenceDetector(2, 2, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE)",
       itDivergenceDetector,
       {IntParam("PivotLeft", 2), IntParam("PivotRight", 2), IntParam("MACD", 0), IntParam("MACDH", 0),
        IntParam("RSI", 1), IntParam("Stoch", 0), IntParam("CCI", 0), IntParam("Momentum", 0), IntParam("OBV", 0),
        IntParam("DIOSC", 0), IntParam("VWMACD", 0), IntParam("Chaikin", 0), IntParam("MFI", 0)}},
      {"QuenridATR(1.5, 12, 5)",
       itQuenridATR,
       {FloatParam("sAtrOffSet", 1.5), IntParam("nPeriod", 12), IntParam("nATRPeriod", 5)}},
      {"QuenridVH(1.5, 12, 5)",
       itQuenridVH,
       {FloatParam("sVHMultiplier", 1.5), IntParam("nPeriod", 12), IntParam("nVHPeriod", 5)}},
      {"Mirto", itMirto, {}},
      {"LSVolatilityIndex", itVolSkavIndex, {}},
      {"Kelbrin(1, 2, 10, 1.5, TRUE, TRUE)",
       itSepkin,
       {IntParam("rfRisk", 1), IntParam("kaType", 2), IntParam("nSmoothPeriod", 10), FloatParam("sDevs", 1.5),
        IntParam("bUseVWAP", 1), IntParam("bCloseATR", 1)}},
  };
  test::TStrixSerie bars(Swing());
  for (const TSubCase& c : cases) {
    test::TStrixRun run("BEGIN Plot(" + c.call + "); END", bars);
    ASSERT_TRUE(run.compiled.bParsed) << c.call << ": " << run.FirstError();
    ASSERT_TRUE(run.RunAll()) << c.call;
    ASSERT_NE(run.vm.Indicators().at(0).Calculator, nullptr) << c.call << "\n" << log.Text();
    const std::vector<double> expected = ManagersLine(c, bars);
    EXPECT_TRUE(std::ranges::any_of(expected, [](double v) { return v != 0; })) << c.call << " gives no values";
    const std::vector<double> plotted = run.result.Line(0);
    ASSERT_EQ(plotted.size(), expected.size()) << c.call;
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(plotted[i], expected[i], 1e-9 * std::max(1.0, std::abs(expected[i]))) << c.call << " bar " << i;
  }
}

// The trend strength and the Keltner channel follow the program's series as its run does: ticks on the last bar, a
// new bar and a tick on it, and a bar run again after Restore; and the calculators with their sub-calculators go with
// the machine.
TEST_F(StrixSubCalculators, TheyFollowTheSeriesAndGoWithTheMachine) {
  const std::vector<TSubCase> cases = {
      {"ADX(9, 7)", itADX, {IntParam("nPeriod", 9), IntParam("nSmoothPeriod", 7)}},
      {"KeltnerCh(1.5, 12, 1)|1|",
       itKeltner,
       {FloatParam("sKeltnerMult", 1.5), IntParam("nDays", 12), IntParam("kaType", 1)},
       1},
  };
  for (const TSubCase& c : cases) {
    const std::int64_t nLiveBefore = TCalcIndicatorData::LiveCount();
    test::TStrixSerie bars(Swing());
    auto run = std::make_unique<test::TStrixRun>("BEGIN Plot(" + c.call + "); END", bars);
    ASSERT_TRUE(run->RunAll()) << c.call;
    // The calculator and the sub-calculators it asked for.
    EXPECT_GT(TCalcIndicatorData::LiveCount(), nLiveBefore + 1) << c.call;
    const double before = run->result.Line(0).back();
    for (const double tick : {45.0, 20.0, 33.5}) {
      bars.SetClose(79, tick);
      ASSERT_TRUE(run->RunBar(79));
      EXPECT_NEAR(run->result.Line(0).back(), ManagersLast(c, bars), 1e-9) << c.call << " tick " << tick;
    }
    EXPECT_NE(run->result.Line(0).back(), before) << c.call;
    bars.Add(test::TStrixSerie::c_dtFirst + 80, {.O = 30, .H = 36, .L = 29, .C = 35});
    ASSERT_TRUE(run->RunBar(80));
    EXPECT_NEAR(run->result.Line(0)[80], ManagersLast(c, bars), 1e-9) << c.call;
    // The runtime saves at the start of a bar and restores before it runs the bar again over a tick.
    run->vm.SetCurrentPos(80);
    run->vm.Save();
    bars.SetClose(80, 28);
    run->vm.Restore();
    ASSERT_TRUE(run->RunBar(80));
    EXPECT_NEAR(run->result.Line(0)[80], ManagersLast(c, bars), 1e-9) << c.call;
    run.reset();
    EXPECT_EQ(TCalcIndicatorData::LiveCount(), nLiveBefore) << c.call;
  }
}

// The Qzv robot over four daily candles, each day a run of its own candle. Line 0 counts the setups that entered a
// buy (less those that entered a sell); lines 1 and 2 are the approach code and trigger level of the first setup
// that waits (state 13 under a falling run, 15 over a rising one), the code only within 200 points of the close.
//   bar 1, falling 700 to 9300: every setup waits; the 0800 setup's buy trigger is 9300 - (800 - 700) = 9200, 100
//     under the close: code 2.
//   bar 2, falling 900 to 8400: the 0800 setup enters the buy (count 1); the 1300 one waits at
//     8400 - (1300 - 900) = 8000, 400 under the close: no code.
//   bar 3, rising 700 to 9100: the 0800 setup leaves its buy and waits for a sell at 800 - 700 + 9100 = 9200, 100
//     over the close: code 1.
TEST_F(StrixSubCalculators, TheQzvRobotCountsTheEnteredSetupsAndTheApproachOfTheFirstThatWaits) {
  test::TStrixSerie bars(TSerieLevel::lvDay);
  const test::TStrixBar candles[] = {{.O = 10000, .H = 10000, .L = 10000, .C = 10000},
                                     {.O = 10000, .H = 10000, .L = 9300, .C = 9300},
                                     {.O = 9300, .H = 9300, .L = 8400, .C = 8400},
                                     {.O = 8400, .H = 9100, .L = 8400, .C = 9100}};
  for (std::size_t i = 0; i < std::size(candles); ++i)
    bars.Add(EncodeDate(2024, 1, 2) + static_cast<double>(i), candles[i]);
  test::TStrixRun run("BEGIN Plot(QzvRobot); Plot2(QzvRobot|1|); Plot3(QzvRobot|2|); END", bars);
  ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
  ASSERT_TRUE(run.RunAll());
  ASSERT_EQ(run.vm.Indicators().size(), 1u);
  const std::vector<std::vector<double>> expected = {{0, 0, 1, 0}, {0, 2, 0, 1}, {0, 9200, 8000, 9200}};
  for (std::int32_t line = 0; line < 3; ++line) {
    EXPECT_EQ(run.result.Line(line), expected[static_cast<std::size_t>(line)]) << "line " << line;
    EXPECT_EQ(run.result.Line(line), ManagersLine({"QzvRobot", itQzvRobot, {}, line}, bars)) << "line " << line;
  }
}

}  // namespace
}  // namespace velmar
