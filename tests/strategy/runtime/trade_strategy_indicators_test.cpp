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

class TradeStrategyIndicators : public test::TTradeStrategyTest {
 protected:
  TradeStrategyIndicators() { RegisterClassicCalculators(); }
};

// Closes that swing around 50 over a period of 24 bars, which drives the RSI of 14 bars below 30 and above 70.
std::vector<TOHLC> SwingDays() {
  std::vector<TOHLC> bars;
  for (int i = 0; i < 120; ++i) {
    const double c = std::round(100 * (50 + 15 * std::sin(2 * std::numbers::pi * i / 24))) / 100;
    bars.push_back({c, c + 0.5, c - 0.5, c});
  }
  return bars;
}

// The RSI of the calculator made directly over the same closes; 0 before its first value.
std::vector<double> RsiOf(const std::vector<TOHLC>& bars) {
  std::vector<test::TTestBar> items;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    items.push_back({.dtDate = static_cast<double>(i),
                     .dOpen = bars[i].o,
                     .dHigh = bars[i].h,
                     .dLow = bars[i].l,
                     .dClose = bars[i].c});
  }
  test::TBarCalcSerie serie(std::move(items), TSerieLevel::lvDay);
  TCalcIndicatorPtr rsi = TCalcIndicatorManager::CreateIndicatorByType(
      TCalcIndicatorManager::NewIndicatorID(), &serie, IndicatorType::itRSI,
      {test::IntParam("Periodo", 14), test::IntParam("Tipo", 0)}, TBaseSerieReference::bsrNone);
  std::vector<double> line;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(bars.size()); ++i) {
    double value = 0;
    line.push_back(rsi->GetBasicItem(i, value, 0) && value != NoValue ? value : 0);
  }
  return line;
}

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
  const std::vector<double> rsi = RsiOf(bars);
  struct TCross {
    std::size_t nEntry, nExit;
  };
  std::vector<TCross> crosses;
  bool bLong = false;
  for (std::size_t i = 1; i < rsi.size(); ++i) {
    const bool bUp = rsi[i - 1] > 0 && rsi[i - 1] <= 30 && rsi[i] > 30;
    const bool bDown = rsi[i - 1] >= 70 && rsi[i] < 70;
    ASSERT_FALSE(bUp && bLong) << "the closes cross 30 twice before 70 at bar " << i;
    if (bUp) crosses.push_back({i, 0});
    if (bUp) bLong = true;
    if (bDown && bLong) crosses.back().nExit = i;
    if (bDown) bLong = false;
  }
  ASSERT_GE(crosses.size(), 3u);
  if (bLong) crosses.pop_back();

  strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  // A daily program's orders at market fill at the close of their bar.
  ASSERT_EQ(strategy->ClosedTrades().size(), crosses.size());
  double total = 0;
  for (std::size_t k = 0; k < crosses.size(); ++k) {
    const TradeStgRec& trade = *strategy->ClosedTrades()[k];
    EXPECT_EQ(trade.nQtd, 100) << k;
    EXPECT_EQ(trade.dStartPrice, bars[crosses[k].nEntry].c) << k;
    EXPECT_EQ(trade.dEndPrice, bars[crosses[k].nExit].c) << k;
    total += 100 * (bars[crosses[k].nExit].c - bars[crosses[k].nEntry].c);
  }
  const std::size_t last = crosses.back().nExit;
  const auto nLast = static_cast<int>(last);
  EXPECT_DOUBLE_EQ(strategy->LastTradeResult(Q(nLast), nLast), 100 * (bars[last].c - bars[crosses.back().nEntry].c));
  EXPECT_GT(std::abs(total), 0);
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
