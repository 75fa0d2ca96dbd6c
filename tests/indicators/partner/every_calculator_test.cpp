// The rule that every partner calculator keeps, on the real calculation thread: fed bar by bar with several ticks a
// bar, cancelled trades and edited bars, it shows what a full calculation over the same bars shows, and it gives back
// all that it requested.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/partner/partner_fixture.h"
#include "support/tick_feed.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class EveryCalculator : public TPartnerTest {};

struct TFeedCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
  int nBars = 120;
};

// A close for bar i and tick k that rises and falls in swings, with flat stretches.
double Close(int i, int k) {
  return 100 + 6 * std::sin(i * 0.15) + 2 * std::sin(i * 1.3) + (i % 5 == 0 ? 0 : k * 0.3) - (i % 7 == 3 ? 2 : 0);
}

// Minute bar i after tick k: opened at its first close, with a range around its closes and volumes with fractions that
// grow by tick. Bars 27 to 30 trade nothing and the feed's edits of older bars miss them: a window of four of them
// has no volume.
TTestBar FeedBar(int i, int k) {
  double high = Close(i, 0);
  double low = Close(i, 0);
  for (int t = 0; t <= k; ++t) {
    high = std::max(high, Close(i, t));
    low = std::min(low, Close(i, t));
  }
  const double volume = i % 9 == 4 || (i >= 27 && i <= 30) ? 0 : 1000.1 + 150.35 * k + 37.07 * (i % 4);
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

TEST_F(EveryCalculator, TickByTickEqualsAFullCalculation) {
  const TFeedCase cases[] = {
      {"Nerav", itNerav, {IntParam("nPeriod", 3)}},
      {"Nerav of the highs", itNerav, {IntParam("nPeriod", 2), IntParam("nVType", 2)}},
      {"Nerav series", itNeravSerie, {}},
      {"Nerav oscillator", itNeravRoc, {IntParam("nPeriod", 2)}},
      {"Nerav oscillator series", itNeravRocSerie, {}},
      {"Smoothed Nerav oscillator", itRocNerav, {IntParam("nPeriod", 2)}},
      // The first value of the line is never computed again: with interval 5 it falls on bar 20, whose close no tick
      // changes.
      {"Vessak", itVessak, {IntParam("nPeriod", 5), IntParam("nAvgPeriod", 4)}},
      {"Nerav band", itNeravBand, {}},
      // The oscillator of 72 that the first lines wait for needs 300 bars.
      {"Nerav SAR", itNeravSar, {}, 420},
      // Over the Vessak line of interval 5, whose first value, never computed again, falls on bar 20.
      {"Vessak Nerav SAR", itVessakNeravSar, {IntParam("nFractal", 5)}},
      {"Nerav super SAR", itNeravSuperSar, {}},
      {"Vessak band", itVessakBanda, {IntParam("nFractal", 5), IntParam("nBand1", 2), IntParam("nBand2", 4)}},
      {"Vessak decision", itVessakDecisao, {IntParam("nFractal", 5), IntParam("nBand1", 2), IntParam("nBand2", 4)}},
      {"Skav index", itVolSkavIndex, {}},
      {"Vyk cloud", itVykCloud, {}},
      {"Vyk MACD", itMACDVyk, {IntParam("nFast", 3), IntParam("nSlow", 7), IntParam("nTrigger", 4)}},
      {"Vyk MACD intraday", itMACDVykIntraday, {IntParam("nFast", 2), IntParam("nSlow", 5), IntParam("nTrigger", 1)}},
      {"Vyk volume frequency", itVykVolFrequency, {}},
      {"Sepkin", itSepkin, {}},
      {"Sepkin with its filters",
       itSepkin,
       {IntParam("bCloseATR", 1), IntParam("nSmoothPeriod", 5), IntParam("bUseAvg", 1), IntParam("nAvgPeriod", 5),
        IntParam("bUseHILO", 1), IntParam("nHiLoPeriod", 4), IntParam("bUseMACD", 1), IntParam("nFastMACD", 3),
        IntParam("nSlowMACD", 7), IntParam("nTriggerMACD", 3), IntParam("bUseIFR", 1), IntParam("nPeriodIFR", 5),
        IntParam("rfRisk", 1)}},
  };
  constexpr int c_nTicks = 3;
  std::int32_t nMainID = 1;
  for (const TFeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnCalc([&] {
      TBarCalcSerie& serie = Serie({FeedBar(0, 0)});
      TCalcIndicatorData* live = Request(nMainID, serie, c.type, c.params);
      ASSERT_NE(live, nullptr);
      const auto expectFull = [&](const std::string& where) {
        ExpectLines(live->Values(), FullLines(serie, c.type, c.params), where);
      };
      FeedTickByTick(serie, {.nBars = c.nBars, .nTicks = c_nTicks, .bLowCancels = false}, FeedBar,
                     [&](const std::string& where) { expectFull(std::string(c.name) + " " + where); });
      bool bAnyValue = false;
      for (const std::vector<double>& line : live->Values()) {
        for (const double value : line) bAnyValue = bAnyValue || (value != 0 && value != NoValue && value != -1);
      }
      // The table proves nothing for a calculator that never computed.
      EXPECT_TRUE(bAnyValue) << c.name;
      Manager().UnrequestIndicatorDataSerie(nMainID++);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
      EXPECT_EQ(Manager().SGDBCount(), 0);
    });
  }
}

}  // namespace
}  // namespace velmar::test
