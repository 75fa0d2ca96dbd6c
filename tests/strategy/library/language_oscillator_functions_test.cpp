#include "strategy/library/language_oscillator_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/strix_fixture.h"

namespace velmar {
namespace {

using test::StrixDays;
using test::TStrixBar;
using test::TStrixRun;
using test::TStrixSerie;

std::vector<double> Plotted(const std::string& strExpression, TStrixSerie& bars) {
  TStrixRun run("BEGIN Plot(" + strExpression + "); END", bars);
  EXPECT_TRUE(run.compiled.bParsed) << strExpression << ": " << run.FirstError();
  EXPECT_TRUE(run.RunAll()) << strExpression;
  return run.result.Line(0);
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& strWhat) {
  ASSERT_EQ(actual.size(), expected.size()) << strWhat;
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << strWhat << " bar " << i;
}

// High, low and close of three bars; each window of three takes its extremes from its own bars.
TStrixSerie Three() {
  return StrixDays({{.H = 10, .L = 5, .C = 7}, {.H = 12, .L = 6, .C = 9}, {.H = 11, .L = 8, .C = 10}});
}

TEST(StrixOscillators, Stochastics) {
  auto bars = Three();
  const double k0 = 100.0 * (7 - 5) / (10 - 5);
  const double k1 = 100.0 * (9 - 5) / (12 - 5);
  const double k2 = 100.0 * (10 - 5) / (12 - 5);
  ExpectNear(Plotted("FastK(3)", bars), {k0, k1, k2}, "FastK(3)");
  // A length of 1 or less: the bar's own range.
  for (const char* call : {"FastK(1)", "FastK(0)"}) ExpectNear(Plotted(call, bars), {40, 50, 100.0 * 2 / 3}, call);
  // The mean of the windows ending at the bar and the two before it, fewer on the first bars.
  for (const char* call : {"FastD(3)", "SlowK(3)"})
    ExpectNear(Plotted(call, bars), {k0, (k0 + k1) / 2, (k0 + k1 + k2) / 3}, call);
  for (const char* call : {"FastD(0)", "SlowK(-1)"}) ExpectNear(Plotted(call, bars), {-1, -1, -1}, call);
}

TEST(StrixOscillators, RangesAndRatios) {
  auto bars = Three();
  ExpectNear(Plotted("PercentR(3)", bars), {100.0 * 3 / 5, 100.0 * 3 / 7, 100.0 * 2 / 7}, "PercentR(3)");
  ExpectNear(Plotted("PercentR(0)", bars), {-1, -1, -1}, "PercentR(0)");
  ExpectNear(Plotted("ExtremePriceRatio(3, TRUE)", bars), {2, 2.4, 2.4}, "ratio");
  ExpectNear(Plotted("ExtremePriceRatio(3, FALSE)", bars), {std::log10(2.0), std::log10(2.4), std::log10(2.4)},
             "logarithm");
  ExpectNear(Plotted("ExtremePriceRatio(0, TRUE)", bars), {-1, -1, -1}, "no length");
}

TEST(StrixOscillators, UltimateOscillator) {
  auto bars = StrixDays({{.H = 10, .L = 8, .C = 9},
                         {.H = 11, .L = 9, .C = 10},
                         {.H = 12, .L = 9, .C = 9.5},
                         {.H = 10, .L = 8, .C = 8.5},
                         {.H = 11, .L = 9, .C = 10.5}});
  // On bar 4, buying pressures 2, 0.5, 0.5 over true ranges 2.5, 2, 3; weights 3, 1.5 and 1.
  const double expected = 100 * (3 * (2 / 2.5) + 1.5 * (2.5 / 4.5) + 1 * (3 / 7.5)) / 5.5;
  ExpectNear(Plotted("UltimateOscillator(1, 2, 3)", bars), {-1, -1, -1, -1, expected}, "(1, 2, 3)");
  ExpectNear(Plotted("UltimateOscillator(0, 2, 3)", bars), {-1, -1, -1, -1, -1}, "(0, 2, 3)");

  // 7, 14 and 28 need 29 bars: on bar 28 no value, on bar 29 one. Rising closes with a range of 2 press 1 in 2.
  TStrixSerie rising(TSerieLevel::lvDay);
  for (int i = 0; i < 30; ++i) rising.Add(EncodeDate(2024, 1, 2) + i, {.H = 11.0 + i, .L = 9.0 + i, .C = 10.0 + i});
  const auto values = Plotted("UltimateOscillator(7, 14, 28)", rising);
  ASSERT_EQ(values.size(), 30u);
  EXPECT_EQ(values[28], -1.0);
  EXPECT_DOUBLE_EQ(values[29], 50.0);
}

TEST(StrixOscillators, Volumes) {
  auto bars = StrixDays({{.C = 10, .dVolume = 100}, {.C = 20, .dVolume = 300}, {.C = 10, .dVolume = 150}});
  ExpectNear(Plotted("VolumeOsc(1, 2)", bars), {-1, 300 - 200, 150 - 225}, "VolumeOsc(1, 2)");
  ExpectNear(Plotted("VolumeOsc(10, 10)", bars), {-1, -1, -1}, "VolumeOsc(10, 10)");
  ExpectNear(Plotted("VolumeROC(2)", bars), {-1, -1, 50}, "VolumeROC(2)");
  auto silent = StrixDays({{.C = 10, .dVolume = 0}, {.C = 20, .dVolume = 300}});
  ExpectNear(Plotted("VolumeROC(1)", silent), {-1, -1}, "after no volume");
}

TEST(StrixOscillators, Volatility) {
  auto bars = StrixDays({{.C = 10}, {.C = 20}, {.C = 10}});
  // Terms (10 + 20) / 20 and (20 + 10) / 10: mean 9/4, sample variance 9/8.
  ExpectNear(Plotted("Volatility(2)", bars), {0, 0, 100 * std::sqrt(252.0) * std::sqrt(1.125)}, "Volatility(2)");
  ExpectNear(Plotted("Volatility(1)", bars), {0, 0, 0}, "Volatility(1)");
}

}  // namespace
}  // namespace velmar
