// The rule that the partner calculators keep on the real calculation thread: fed bar by bar with several ticks a bar,
// cancelled trades and edited bars, each shows what a full calculation over the same bars shows, and gives back all
// it requested when it goes.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/partner/partner_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class PartnerTickByTick : public TPartnerTest {};

struct TFeedCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
  double dScale = 1;          // of the prices, so that the Qzv runs reach their thresholds
  bool bEarlierEdits = true;  // false where a bar left unchanged keeps what an earlier bar's old state gave it
};

// A close for bar i and tick k that rises and falls in swings, with flat stretches.
double Close(int i, int k) {
  return 100 + 6 * std::sin(i * 0.35) + 2 * std::sin(i * 1.3) + (i % 5 == 0 ? 0 : k * 0.3) - (i % 7 == 3 ? 2 : 0);
}

// Minute bar i after tick k, thirty bars a day: opened at its first close, with a range around its closes.
TTestBar FeedBar(int i, int k, double scale) {
  double high = Close(i, 0);
  double low = Close(i, 0);
  for (int t = 0; t <= k; ++t) {
    high = std::max(high, Close(i, t));
    low = std::min(low, Close(i, t));
  }
  const double volume = i % 9 == 4 ? 0 : 1000 + 150 * k + 37 * (i % 4);
  return {.dtDate = June(8 + i / 30, 10, i % 30),
          .dOpen = scale * Close(i, 0),
          .dHigh = scale * (high + 0.5 * (i % 3)),
          .dLow = scale * (low - 0.25 * (i % 2)),
          .dClose = scale * Close(i, k),
          .dVolume = volume,
          .dQuantity = volume / 10};
}

ParamArray Kinds(std::int64_t p1, RuvAverageType k1, std::int64_t p2, RuvAverageType k2, std::int64_t pRef,
                 RuvAverageType kRef) {
  return {IntParam("nPeriod1", p1),     IntParam("kaType1", Ord(k1)), IntParam("nPeriod2", p2),
          IntParam("kaType2", Ord(k2)), IntParam("nPeriodRef", pRef), IntParam("kaTypeRef", Ord(kRef))};
}

TEST_F(PartnerTickByTick, EqualsAFullCalculation) {
  using enum RuvAverageType;
  const TFeedCase cases[] = {
      {"Qzv 0800", itQzv0800, {}, 200, false},
      {"Qzv 1300", itQzv1200, {}, 300, false},
      {"Qzv 1800", itQzv1800, {}, 400, false},
      {"Qzv Alaska Square", itQzvAlaskaSquare, {}, 60, false},
      {"Qzv robot", itQzvRobot, {}, 250, false},
      {"Ulvane robot",
       itUlvaneRobot,
       {IntParam("nUlvaneKeltnerPeriod", 6), FloatParam("dUlvaneKeltnerDeviation", 0.8)}},
      {"Ulvane robot on the channel",
       itUlvaneRobot,
       {IntParam("urcmCloseMode", 1), IntParam("nUlvaneKeltnerPeriod", 5), FloatParam("dUlvaneKeltnerDeviation", 0.5),
        IntParam("nUlvaneAveragePeriod", 4)}},
      {"Morvane robot", itMorvaneRobot, {IntParam("nKeltnerInterval", 6), IntParam("nEntryCandle", 2)}},
      {"Drusk arithmetic", itDrusk, Kinds(3, kaArithmetic, 8, kaArithmetic, 5, kaArithmetic)},
      {"Drusk ADX and Mirto", itDrusk, Kinds(3, kaADX, 6, kaMirto, 4, kaWelles)},
      {"Drusk exponential and weighted", itDrusk, Kinds(4, kaExponential, 5, kaWeighted, 7, kaExponential)},
      {"Mirto", itMirto, {}},
      {"Wendro", itWendro, {IntParam("nPeriod", 6), IntParam("sFirstMultiplier", 618)}},
      {"Wendro double",
       itWendroDouble,
       {IntParam("nPeriod", 4), IntParam("sFirstMultiplier", 382), IntParam("sSecondMultiplier", 786)}},
      {"Wendro series", itWendroSerie, {IntParam("nPeriod", 7)}},
      {"Yarvo", itYarvoSossegado, {}},
      {"Kesh VIX-Fix rank",
       itKeshImplicitVolatility,
       {IntParam("VixFix", 1), IntParam("VixFixLength", 10), IntParam("VixFixRank", 12), IntParam("DaysToExpire", 3)}},
      {"Kesh VIX-Fix skew",
       itKeshImplicitVolatility,
       {IntParam("VixFix", 1), IntParam("VixFixLength", 8), IntParam("DaysToExpire", 3),
        IntParam("VolatilityChoice", 3)}},
      {"Kesh model percentile",
       itKeshImplicitVolatility,
       {IntParam("DaysToExpire", 5), IntParam("ModelIVRank", 9), IntParam("VolatilityChoice", 2)}},
      {"Kesh model skew", itKeshImplicitVolatility, {IntParam("DaysToExpire", 4), IntParam("VolatilityChoice", 3)}},
      {"Jvx tracker", itJvxRastreador, {}},
      {"Jvx oscillator", itJvxOscilador, {}},
  };
  constexpr int c_nBars = 80;
  constexpr int c_nTicks = 3;
  std::int32_t nMainID = 1;
  for (const TFeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnCalc([&] {
      TBarCalcSerie& serie = Serie({FeedBar(0, 0, c.dScale)});
      TCalcIndicatorData* live = Request(nMainID, serie, c.type, c.params);
      ASSERT_NE(live, nullptr);
      const auto expectFull = [&](const std::string& where) {
        ExpectLines(live->Values(), FullLines(serie, c.type, c.params), std::string(c.name) + " " + where);
      };
      for (int i = 0; i < c_nBars; ++i) {
        for (int k = 0; k < c_nTicks; ++k) {
          const std::string where = "bar " + std::to_string(i) + " tick " + std::to_string(k);
          if (k == 0 && i > 0) {
            serie.AddBar(FeedBar(i, k, c.dScale));
          } else if (k > 0) {
            serie.ChangeBar(static_cast<std::size_t>(i), FeedBar(i, k, c.dScale));
          }
          expectFull(where);
          // A cancelled trade takes the last bar's high back; an edited one changes a bar two back.
          if (k == 1 && i % 4 == 2) {
            TTestBar bar = FeedBar(i, k, c.dScale);
            bar.dHigh = std::max(bar.dOpen, bar.dClose);
            serie.ChangeBar(static_cast<std::size_t>(i), bar, TDataChangeAction::caDeleted);
            expectFull(where + " cancelled");
          }
          if (c.bEarlierEdits && k == 2 && i % 5 == 3) {
            TTestBar bar = serie.Bars()[static_cast<std::size_t>(i - 2)];
            bar.dClose += 0.4 * c.dScale;
            bar.dLow -= c.dScale;
            serie.ChangeBar(static_cast<std::size_t>(i - 2), bar);
            expectFull(where + " edited");
          }
        }
      }
      bool bAnyValue = false;
      for (const std::vector<double>& line : live->Values()) {
        for (const double value : line) bAnyValue = bAnyValue || (value != 0 && value != NoValue);
      }
      // The table proves nothing for a calculator that never computed.
      EXPECT_TRUE(bAnyValue);
      Manager().UnrequestIndicatorDataSerie(nMainID++);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
    });
  }
}

}  // namespace
}  // namespace velmar::test
