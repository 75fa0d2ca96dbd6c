// The bars of a Strix test series as the calculators' test series takes them, so that a calculator made directly over
// the same bars can be set beside what a program reads. For the tests' own thread; it copies the bars.
#pragma once

#include <cstdint>
#include <vector>

#include "support/bar_calc_serie.h"
#include "support/strix_fixture.h"

namespace velmar::test {

inline TTestBar TestBarOf(const TStrixBar& Bar) {
  return {.dtDate = Bar.dtDate,
          .dOpen = Bar.O,
          .dHigh = Bar.H,
          .dLow = Bar.L,
          .dClose = Bar.C,
          .dVolume = Bar.dVolume,
          .dQuantity = Bar.dQuantity,
          .dFinancialAverage = Bar.FinancialAverage()};
}

inline std::vector<TTestBar> TestBarsOf(const std::vector<TStrixBar>& Bars) {
  std::vector<TTestBar> bars;
  bars.reserve(Bars.size());
  for (const TStrixBar& bar : Bars) bars.push_back(TestBarOf(bar));
  return bars;
}

inline std::vector<TTestBar> TestBarsOf(TStrixSerie& Serie) {
  std::vector<TTestBar> bars;
  for (std::int32_t i = 0; i < Serie.Count(); ++i) bars.push_back(TestBarOf(Serie.Bar(i)));
  return bars;
}

}  // namespace velmar::test
