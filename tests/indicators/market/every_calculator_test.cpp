// The rule that every market calculator keeps, on the real calculation thread: fed bar by bar with several ticks a
// bar, cancelled trades and edited bars, it shows what a full calculation over the same bars shows.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class EveryCalculator : public TMarketTest {};

struct TFeedCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
};

// A close for bar i and tick k that rises and falls in swings, with flat stretches.
double Close(int i, int k) {
  return 100 + 6 * std::sin(i * 0.35) + 2 * std::sin(i * 1.3) + (i % 5 == 0 ? 0 : k * 0.3) - (i % 7 == 3 ? 2 : 0);
}

// Minute bar i after tick k: opened at its first close, with a range around its closes and volumes that grow by tick.
TTestBar FeedBar(int i, int k) {
  double high = Close(i, 0);
  double low = Close(i, 0);
  for (int t = 0; t <= k; ++t) {
    high = std::max(high, Close(i, t));
    low = std::min(low, Close(i, t));
  }
  const double volume = i % 9 == 4 ? 0 : 1000 + 150 * k + 37 * (i % 4);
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
      {"Darvas box", itDarvasBox, {}},
      {"Linear regression channel", itLinearRegressionChannel, {IntParam("Length", 20)}},
      {"Linear regression channel, two points and excursions",
       itLinearRegressionChannel,
       {IntParam("Length", 12), IntParam("TwoPoints", 1), IntParam("UseUpperDev", 0), IntParam("UseLowerDev", 0)}},
  };
  constexpr int c_nBars = 80;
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
      bool bAnyValue = false;
      for (int i = 0; i < c_nBars; ++i) {
        for (int k = 0; k < c_nTicks; ++k) {
          const std::string where = "bar " + std::to_string(i) + " tick " + std::to_string(k);
          if (k == 0 && i > 0) {
            serie.AddBar(FeedBar(i, k));
          } else if (k > 0) {
            serie.ChangeBar(static_cast<std::size_t>(i), FeedBar(i, k));
          }
          expectFull(where);
          // A cancelled trade takes the last bar's high back; an edited one changes a bar two back.
          if (k == 1 && i % 4 == 2) {
            TTestBar bar = FeedBar(i, k);
            bar.dHigh = std::max(bar.dOpen, bar.dClose);
            bar.dVolume -= 100;
            serie.ChangeBar(static_cast<std::size_t>(i), bar, TDataChangeAction::caDeleted);
            expectFull(where + " cancelled");
          }
          if (k == 2 && i % 5 == 3) {
            TTestBar bar = serie.Bars()[static_cast<std::size_t>(i - 2)];
            bar.dClose += 0.4;
            bar.dLow -= 1;
            bar.dVolume += 500;
            serie.ChangeBar(static_cast<std::size_t>(i - 2), bar);
            expectFull(where + " edited");
          }
          // A cancelled trade of a bar three back takes its low up.
          if (k == 2 && i % 6 == 5) {
            TTestBar bar = serie.Bars()[static_cast<std::size_t>(i - 3)];
            bar.dLow = std::min(bar.dLow + 0.3, std::min(bar.dOpen, bar.dClose));
            bar.dVolume -= 50;
            serie.ChangeBar(static_cast<std::size_t>(i - 3), bar, TDataChangeAction::caDeleted);
            expectFull(where + " low cancelled");
          }
        }
      }
      for (const std::vector<double>& line : live->Values()) {
        for (const double value : line) bAnyValue = bAnyValue || (value != 0 && value != NoValue);
      }
      // The table proves nothing for a calculator that never computed.
      EXPECT_TRUE(bAnyValue);
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
  }
}

}  // namespace
}  // namespace velmar::test
