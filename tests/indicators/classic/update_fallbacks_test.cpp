// Updates that cannot go on from what is stored compute everything again, and a full calculation with too few bars
// leaves no line: whatever the order of the bars' arrival, the lines are those of one full calculation.
#include <gtest/gtest.h>

#include <functional>

#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

TTestBar Bar(std::size_t i, double open, double high, double low, double close, double volume) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i),
          .dOpen = open,
          .dHigh = high,
          .dLow = low,
          .dClose = close,
          .dVolume = volume,
          .dQuantity = volume / 10};
}

struct TFallbackCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
  std::vector<TTestBar> bars;                  // at the calculator's creation
  std::function<void(TBarCalcSerie&)> change;  // what follows
};

TEST(UpdateFallbacks, TheLinesOfOneFullCalculation) {
  const std::vector<TTestBar> four{Bar(0, 10, 12, 9, 11, 100), Bar(1, 11, 13, 10, 12, 200), Bar(2, 12, 14, 11, 13, 300),
                                   Bar(3, 13, 15, 12, 12.5, 400)};
  const std::vector<TTestBar> one(four.begin(), four.begin() + 1);
  const std::vector<TTestBar> two(four.begin(), four.begin() + 2);
  const auto add = [&](std::size_t i) { return [&four, i](TBarCalcSerie& serie) { serie.AddBar(four[i]); }; };
  const auto edit = [](std::size_t i) {
    return [i](TBarCalcSerie& serie) {
      TTestBar bar = serie.Bars()[i];
      bar.dClose = bar.dLow;
      bar.dVolume += 50;
      serie.ChangeBar(i, bar);
    };
  };
  const TFallbackCase cases[] = {
      // An empty line has nothing before the new bar to go on from.
      {"break line from one bar", itFuraTeto, {FloatParam("Coef", 1)}, one, add(1)},
      {"price-volume trend from two bars", itPriceVolumeTrend, {}, two, add(2)},
      {"accumulation from one bar", itAcDist, {}, one, add(1)},
      {"VWMA from its period", itVWMA, {IntParam("Period", 2)}, two, add(2)},
      // A change in the first window.
      {"CCI within its period", itCCI, {IntParam("nPeriod", 2)}, four, edit(1)},
      {"money flow in its first window", itChaikinMoneyFlow, {IntParam("Period", 2)}, four, edit(1)},
      {"volatility in its first window", itVolatility, {IntParam("nPeriod", 2), IntParam("kaType", 0)}, four, edit(1)},
  };
  for (const TFallbackCase& c : cases) {
    TBarCalcSerie serie(c.bars, TSerieLevel::lvMinute);
    auto live = Calculator(c.type, serie, c.params);
    c.change(serie);
    TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvMinute);
    auto full = Calculator(c.type, copy, c.params);
    EXPECT_FALSE(full->Values()[0].empty()) << c.name;
    ExpectLines(live->Values(), full->Values(), c.name);
  }
}

// A full calculation over too few bars empties what an earlier one computed.
TEST(UpdateFallbacks, TooFewBarsLeaveNoLine) {
  const auto reload = [](TBarCalcSerie& serie, std::size_t n) {
    std::vector<TTestBar> bars(serie.Bars().begin(), serie.Bars().begin() + static_cast<std::ptrdiff_t>(n));
    serie.Reload(bars);
  };
  struct TCase {
    const char* name;
    IndicatorType type;
    ParamArray params;
    std::size_t nFewer;
  };
  const TCase cases[] = {
      {"VWMA", itVWMA, {IntParam("Period", 3)}, 3},
      {"price-volume trend", itPriceVolumeTrend, {}, 2},
      {"Donchian", itDonchian, {IntParam("nDays", 0)}, 4},
  };
  for (const TCase& c : cases) {
    TBarCalcSerie serie({10, 11, 12, 13, 14});
    auto calculator = Calculator(c.type, serie, c.params);
    reload(serie, c.nFewer);
    for (const auto& line : calculator->Values()) EXPECT_TRUE(line.empty()) << c.name;
  }
}

// The changed bar of a tick is told in the indexes of line 0, so that it reaches those who listen.
TEST(UpdateFallbacks, ATickOnTheCloudIsTold) {
  TBarCalcSerie serie({10, 11, 12, 13, 14, 15, 16, 17});
  auto cloud = Calculator(itIchimokuCloud, serie, {IntParam("Days1", 2), IntParam("Days2", 3), IntParam("Days5", 4)});
  TNewDataListener listener;
  cloud->AddNotifiable(&listener, 0);
  serie.SetLastClose(20);
  EXPECT_EQ(listener.lstNewData,
            (std::vector<std::pair<std::int32_t, TDataChangeAction>>{{7, TDataChangeAction::caEdited}}));
  cloud->RemoveNotifiable(&listener, true);
}

}  // namespace
}  // namespace velmar::test
