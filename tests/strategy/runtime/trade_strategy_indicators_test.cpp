// A backtest of a program that trades on an indicator enters and leaves on the bars where the indicator's calculator
// crosses its levels, with the fills and results that follow.
#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "support/bar_calc_serie.h"
#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using test::TOHLC;

// Closes that swing around 50 over a period of 24 bars, which drives the RSI of 14 bars below 30 and above 70.
std::vector<TOHLC> SwingDays() {
  std::vector<TOHLC> bars;
  for (int i = 0; i < 120; ++i) {
    const double c = std::round(100 * (50 + 15 * std::sin(2 * std::numbers::pi * i / 24))) / 100;
    bars.push_back({c, c + 0.5, c - 0.5, c});
  }
  return bars;
}

// Line 0 of the calculator that the framework makes directly over the same bars, with the sub-calculators it asks
// for; 0 before its first value.
std::vector<double> LineOf(const std::vector<TOHLC>& bars, IndicatorType type, ParamArray params) {
  std::vector<test::TTestBar> items;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    items.push_back({.dtDate = static_cast<double>(i),
                     .dOpen = bars[i].o,
                     .dHigh = bars[i].h,
                     .dLow = bars[i].l,
                     .dClose = bars[i].c});
  }
  test::TBarCalcSerie serie(std::move(items), TSerieLevel::lvDay);
  TCalcIndicatorManager manager;
  TCalcIndicatorData* calculator = manager.RequestIndicatorDataSerie(-1, serie, type, std::move(params), nullptr);
  std::vector<double> line;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(bars.size()); ++i) {
    double value = 0;
    line.push_back(calculator && calculator->GetBasicItem(i, value, 0) && value != NoValue ? value : 0);
  }
  return line;
}

std::vector<double> RsiOf(const std::vector<TOHLC>& bars) {
  return LineOf(bars, IndicatorType::itRSI, {test::IntParam("Periodo", 14), test::IntParam("Tipo", 0)});
}

// The bars where a line crosses above dEntry from a value at or below it, and each next bar where it then crosses
// below dExit from at or above it: a trade from each entry to its exit. An entry left open at the end is dropped.
struct TCross {
  std::size_t nEntry, nExit;
};
std::vector<TCross> CrossesOf(const std::vector<double>& line, double dEntry, double dExit) {
  std::vector<TCross> crosses;
  bool bLong = false;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const bool bUp = line[i - 1] > 0 && line[i - 1] <= dEntry && line[i] > dEntry;
    const bool bDown = line[i - 1] >= dExit && line[i] < dExit;
    EXPECT_FALSE(bUp && bLong) << "the line crosses its entry twice before its exit at bar " << i;
    if (bUp && !bLong) crosses.push_back({i, 0});
    if (bUp) bLong = true;
    if (bDown && bLong) crosses.back().nExit = i;
    if (bDown) bLong = false;
  }
  if (bLong) crosses.pop_back();
  return crosses;
}

class TradeStrategyIndicators : public test::TTradeStrategyTest {
 protected:
  TradeStrategyIndicators() { RegisterClassicCalculators(); }

  // A daily program's orders at market fill at the close of their bar: one trade of 100 for each cross, from its
  // entry's close to its exit's.
  void ExpectTradesAt(const std::vector<TOHLC>& bars, const std::vector<TCross>& crosses) {
    strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
    ASSERT_EQ(strategy->ClosedTrades().size(), crosses.size());
    for (std::size_t k = 0; k < crosses.size(); ++k) {
      const TradeStgRec& trade = *strategy->ClosedTrades()[k];
      EXPECT_EQ(trade.nQtd, 100) << k;
      EXPECT_EQ(trade.dStartPrice, bars[crosses[k].nEntry].c) << k;
      EXPECT_EQ(trade.dEndPrice, bars[crosses[k].nExit].c) << k;
    }
  }
};

TEST_F(TradeStrategyIndicators, ABacktestEntersAndLeavesWhereTheRsiCrossesItsLevels) {
  const std::vector<TOHLC> bars = SwingDays();
  Dailies(bars);
  Make(
      "BEGIN\n"
      "  IF (RSI(14, 0)[1] > 0) AND (RSI(14, 0)[1] <= 30) AND (RSI(14, 0) > 30) THEN BuyAtMarket(100);\n"
      "  IF (RSI(14, 0)[1] >= 70) AND (RSI(14, 0) < 70) THEN SellToCoverAtMarket(100);\n"
      "END");
  ASSERT_NE(strategy->VirtualMachine(), nullptr);
  EXPECT_EQ(strategy->VirtualMachine()->Indicators().size(), 1u);

  // Where the calculator crosses: above 30 from a value, then below 70, in turn.
  const std::vector<TCross> crosses = CrossesOf(RsiOf(bars), 30, 70);
  ASSERT_GE(crosses.size(), 2u);
  ExpectTradesAt(bars, crosses);
  const std::size_t last = crosses.back().nExit;
  const auto nLast = static_cast<int>(last);
  EXPECT_DOUBLE_EQ(strategy->LastTradeResult(Q(nLast), nLast), 100 * (bars[last].c - bars[crosses.back().nEntry].c));
}

// Closes that trend up and down in turn, each leg steadier than a swing, so that the trend strength rises and falls.
std::vector<TOHLC> TrendDays() {
  std::vector<TOHLC> bars;
  double c = 50;
  for (int i = 0; i < 160; ++i) {
    const int leg = (i / 20) % 4;
    c += leg == 0 ? 0.8 : leg == 2 ? -0.8 : ((i % 2) != 0 ? 0.6 : -0.6);
    c = std::round(100 * c) / 100;
    bars.push_back({c - 0.2, c + 0.5, c - 0.5, c});
  }
  return bars;
}

TEST_F(TradeStrategyIndicators, ABacktestOfTheTrendStrengthTradesWhereItsCalculatorCrosses) {
  const std::vector<TOHLC> bars = TrendDays();
  Dailies(bars);
  Make(
      "BEGIN\n"
      "  IF (ADX(9, 9)[1] > 0) AND (ADX(9, 9)[1] <= 30) AND (ADX(9, 9) > 30) THEN BuyAtMarket(100);\n"
      "  IF (ADX(9, 9)[1] >= 25) AND (ADX(9, 9) < 25) THEN SellToCoverAtMarket(100);\n"
      "END");
  ASSERT_NE(strategy->VirtualMachine(), nullptr);
  ASSERT_NE(strategy->VirtualMachine()->Indicators().at(0).Calculator, nullptr);

  const std::vector<TCross> crosses = CrossesOf(
      LineOf(bars, IndicatorType::itADX, {test::IntParam("nPeriod", 9), test::IntParam("nSmoothPeriod", 9)}), 30, 25);
  ASSERT_GE(crosses.size(), 2u);
  ExpectTradesAt(bars, crosses);
}

TEST_F(TradeStrategyIndicators, ALiveStrategyReadsTheRsiOfTheBarBeingFormedAfterEachTick) {
  std::vector<TOHLC> bars = SwingDays();
  bars.resize(40);
  Dailies(bars);
  const std::string text = "VAR R: FLOAT; BEGIN R := RSI(14, 0); END";
  Make(text);
  const auto probe = test::CompileStrix(text);
  const std::int32_t offset = probe.Parser->SymbolTable()->FindName("R")->nOffset;
  const auto read = [&] {
    const TLanguageVirtualMachine& vm = *strategy->VirtualMachine();
    return std::bit_cast<double>(vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + offset)));
  };
  strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_DOUBLE_EQ(read(), RsiOf(bars).back());
  // Trades of the last day move its close; the series tells the strategy, which runs that bar again.
  for (const double tick : {60.0, 35.5, 47.25}) {
    bars.back() = {bars.back().o, std::max(bars.back().h, tick), std::min(bars.back().l, tick), tick};
    DeliverItems(Daily(), 39,
                 std::vector<DailyQuoteRec>{
                     test::TSerieFixture::Day(Day(40), bars.back().o, bars.back().h, bars.back().l, tick, 1000)});
    ASSERT_EQ(view->Count(), 40);
    strategy->OnNewData(nullptr, 39, TBasicStrategy::c_atOwnRun);
    EXPECT_DOUBLE_EQ(read(), RsiOf(bars).back()) << tick;
  }
}

}  // namespace
}  // namespace velmar
