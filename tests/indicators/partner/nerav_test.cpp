// The Nerav line and the calculators built on it, over series of the test through an asset's manager on the real
// calculation thread: what they request, what they compute, and what they give back.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/partner_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class Nerav : public TPartnerTest {};

// An exponential average as the classic calculators seed it: the mean of the first window, then a step of
// 2 / (n + 1); aligned to the end, one value per input from the n-th on.
std::vector<double> Exponential(const std::vector<double>& values, int n) {
  std::vector<double> out;
  if (std::ssize(values) < n) return out;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i];
  out.push_back(sum / n);
  for (std::size_t i = n; i < values.size(); ++i) out.push_back(out.back() + (values[i] - out.back()) * 2 / (n + 1));
  return out;
}

// Twice the fast average less the slow one, aligned to the end.
std::vector<double> NeravOf(const std::vector<double>& values, int fast, int slow) {
  const std::vector<double> f = Exponential(values, fast);
  const std::vector<double> s = Exponential(values, slow);
  std::vector<double> out;
  for (std::size_t j = 0; j < s.size(); ++j) out.push_back(2 * f[j + f.size() - s.size()] - s[j]);
  return out;
}

std::vector<double> Wave(int count) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(100 + 5 * std::sin(i * 0.2) + 0.01 * i);
  return closes;
}

TEST_F(Nerav, TheIntervalIsStretchedIntoTheTwoAveragesThatItRequests) {
  struct TCase {
    int n;
    int fast;
    int slow;
  };
  // 34 × 2.118 = 72.012 and 34 × 4.236 = 144.024 round down.
  for (const TCase c : {TCase{1, 2, 4}, TCase{17, 36, 72}, TCase{34, 72, 144}}) {
    SCOPED_TRACE(c.n);
    OnCalc([&] {
      const std::vector<double> closes = Wave(200);
      TBarCalcSerie& serie = Serie(closes);
      TCalcIndicatorData* nerav = Request(1, serie, itNerav, {IntParam("nPeriod", c.n)});
      ASSERT_NE(nerav, nullptr);
      EXPECT_EQ(Manager().IndicatorCount(), 3);
      ExpectLines(nerav->Values(), {NeravOf(closes, c.fast, c.slow)}, "full");
      Manager().UnrequestIndicatorDataSerie(1);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
    });
  }
}

TEST_F(Nerav, TheValueTypeChoosesThePriceAndTooFewBarsGiveNoLine) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    std::vector<double> highs;
    for (int i = 0; i < 30; ++i) {
      TTestBar bar = TBarCalcSerie::BarAt(i, 10 + i % 4);
      bar.dHigh = 12 + (i * 7) % 5;
      highs.push_back(bar.dHigh);
      bars.push_back(bar);
    }
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* nerav = Request(1, serie, itNerav, {IntParam("nPeriod", 2), IntParam("nVType", 2)});
    ExpectLines(nerav->Values(), {NeravOf(highs, 4, 8)}, "highs");
    // A series of exactly the slow period's bars gives an empty line.
    TBarCalcSerie& shortSerie = Serie(std::vector<double>{1, 2, 3, 4});
    TCalcIndicatorData* none = Request(2, shortSerie, itNerav, {});
    EXPECT_TRUE(none->Values()[0].empty());
    shortSerie.AddBar(5);
    EXPECT_EQ(none->Values()[0].size(), 2U);  // bars 3 and 4
  });
}

TEST_F(Nerav, ARampGivesTheOscillatorOfItsTrigger) {
  OnCalc([&] {
    // Over a ramp each exponential average lags by (period - 1) / 2, so the Nerav of interval 1 runs 0.5 above the
    // close: 1 to 5 at bars 3 to 7. Its trigger is their first four's mean, 2.5, then 0.4 × 5 + 0.6 × 2.5 = 3.5.
    TBarCalcSerie& serie = Serie(std::vector<double>{-2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 3.5, 4.5});
    TCalcIndicatorData* nerav = Request(1, serie, itNerav, {IntParam("nPeriod", 1)});
    TCalcIndicatorData* roc = Request(2, serie, itNeravRoc, {IntParam("nPeriod", 1)});
    ExpectLines(nerav->Values(), {{1, 2, 3, 4, 5}}, "nerav");
    ExpectLines(roc->Values(), {{1.5, 1.5}}, "oscillator");
    // Ticks on the last bar step its trigger again from the one before.
    serie.SetLastClose(5.5);
    serie.SetLastClose(4.5);
    ExpectLines(roc->Values(), {{1.5, 1.5}}, "after ticks");
    // The next bar continues the ramp: 6, trigger 0.4 × 6 + 0.6 × 3.5 = 4.5.
    serie.AddBar(5.5);
    ExpectLines(roc->Values(), {{1.5, 1.5, 1.5}}, "a new bar");
  });
}

TEST_F(Nerav, TheSeriesShowZeroUpToTheFirstValueOfEachInterval) {
  OnCalc([&] {
    const std::vector<double> closes = Wave(3000);
    TBarCalcSerie& serie = Serie(closes);
    TCalcIndicatorData* series = Request(1, serie, itNeravSerie, {});
    ASSERT_EQ(series->Values().size(), 6U);
    const int slows[] = {72, 144, 305, 610, 1292, 2584};
    const int fasts[] = {36, 72, 152, 305, 646, 1292};
    for (std::size_t k = 0; k < 6; ++k) {
      const std::vector<double>& line = series->Values()[k];
      ASSERT_EQ(line.size(), closes.size());
      const std::vector<double> expected = NeravOf(closes, fasts[k], slows[k]);
      const std::size_t first = closes.size() - expected.size();  // the bar of the first value
      EXPECT_EQ(first, static_cast<std::size_t>(slows[k] - 1));
      EXPECT_EQ(line[first], 0) << k;
      EXPECT_EQ(line[first - 1], 0) << k;
      EXPECT_NEAR(line[first + 1], expected[1], 1e-9) << k;
      EXPECT_NEAR(line.back(), expected.back(), 1e-9) << k;
    }
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(Nerav, TheSmoothedOscillatorStartsEachSmoothingFromTheFirstValue) {
  OnCalc([&] {
    // The interval 1 oscillator of a ramp is 1.5 from bar 6 on; the smoothing of interval 2 starts from 0 there.
    std::vector<double> closes;
    for (int i = 0; i < 12; ++i) closes.push_back(i - 2.5);
    TBarCalcSerie& serie = Serie(closes);
    TCalcIndicatorData* smooth = Request(1, serie, itRocNerav, {IntParam("nPeriod", 1)});
    ASSERT_EQ(smooth->Values().size(), 12U);
    const std::vector<double>& line = smooth->Values()[0];
    // The oscillator's first bar, 6, is shown as 0 as well.
    EXPECT_EQ(line[6], 0);
    EXPECT_EQ(line[7], 1.5);
    const double af = 2 / 5.236;
    const double as = 2 / 9.472;
    EXPECT_NEAR(smooth->Values()[1][7], 2 * (1.5 * af) - 1.5 * as, 1e-12);
    EXPECT_NEAR(smooth->Values()[1][8], 2 * (1.5 * af + (1.5 - 1.5 * af) * af) - (1.5 * as + (1.5 - 1.5 * as) * as),
                1e-12);
    // Without "nPeriod" the oscillator has the interval 72.
    ASSERT_NE(Request(2, serie, itRocNerav, {}), nullptr);
    const std::int32_t nCount = Manager().IndicatorCount();
    ASSERT_NE(Request(3, serie, itNeravRoc, {IntParam("nPeriod", 72)}), nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), nCount);  // the one that it holds
    Manager().UnrequestIndicatorDataSerie(3);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(Nerav, TheVessakLineAddsTheDistancesOfTheCloseFromItsFourAverages) {
  OnCalc([&] {
    // A flat close equals every average: the line stays at 0, and with "nAvgPeriod" 1 the signal is the line.
    TBarCalcSerie& flat = Serie(std::vector<double>(100, 20));
    TCalcIndicatorData* vessak = Request(1, flat, itVessak, {IntParam("nPeriod", 17), IntParam("nAvgPeriod", 1)});
    // 17 and its half, 9: two averages and two Nerav lines with two averages each.
    EXPECT_EQ(Manager().IndicatorCount(), 9);
    ASSERT_EQ(vessak->Values()[0].size(), 100U - 71);
    for (const double value : vessak->Values()[0]) EXPECT_EQ(value, 0);
    EXPECT_EQ(vessak->Values()[1], vessak->Values()[0]);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

}  // namespace
}  // namespace velmar::test
