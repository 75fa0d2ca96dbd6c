// The calculators that give a code or a figure per bar over series of a test asset on the calculation thread: the
// Yarvo candle colours, the Jvx tracker and oscillator and the Kesh volatility panel.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/partner/jvx_calc_sgdb.h"
#include "indicators/partner/kesh_implicit_volatility_calc_sgbd.h"
#include "indicators/partner/partner_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class Colours : public TPartnerTest {};

TTestBar Candle(TDateTime date, double open, double high, double low, double close) {
  return {.dtDate = date, .dOpen = open, .dHigh = high, .dLow = low, .dClose = close};
}

// Minute bars on the 5th of June and the 5th of July: the first day stays inside its first bar's range, the second
// breaks out of its own at its fourth bar, though not out of the first day's.
std::vector<TTestBar> FifthToFifth() {
  std::vector<TTestBar> bars;
  const TDateTime june = EncodeDate(2026, 6, 5) + 10.0 / 24;
  const TDateTime july = EncodeDate(2026, 7, 5) + 10.0 / 24;
  bars.push_back(Candle(june, 100, 110, 90, 105));
  for (int i = 1; i < 12; ++i) bars.push_back(Candle(june + i / 1440.0, 100, 104, 96, i % 2 ? 103 : 97));
  bars.push_back(Candle(july, 100, 102, 98, 101));
  for (int i = 1; i < 12; ++i) {
    const double close = i < 3 ? 99 : 104 + (i % 2);  // above the 5th of July's first bar, inside the 5th of June's
    bars.push_back(Candle(july + i / 1440.0, close - 1, close + 1, close - 2, close));
  }
  return bars;
}

TEST_F(Colours, YarvoColoursACalmDayByDirectionAlone) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(FifthToFifth());
    TCalcIndicatorData* colours = Request(1, serie, itYarvoSossegado, {});
    ASSERT_NE(colours, nullptr);
    const auto check = [&](const std::string& where) {
      const std::vector<double>& codes = colours->Values()[0];
      ASSERT_EQ(codes.size(), 24U) << where;
      for (std::size_t i = 0; i < 12; ++i) EXPECT_TRUE(codes[i] == 1 || codes[i] == 2) << where << " bar " << i;
      EXPECT_EQ(codes[1], 1) << where;
      EXPECT_EQ(codes[2], 2) << where;
      // The 5th of July is calm until its close leaves its first bar's range, and in trend from there.
      EXPECT_EQ(codes[13], 1) << where;
      for (std::size_t i = 15; i < 24; ++i) EXPECT_GE(codes[i], 3) << where << " bar " << i;
      // The average of the close has seven values fewer.
      EXPECT_EQ(colours->Values()[1].size(), 17U) << where;
    };
    check("first calculation");
    serie.Reload(FifthToFifth());
    check("second calculation");
    // A tick of the first day's last bar compares with that day's first bar, not with the bar before.
    serie.ChangeBar(11, Candle(serie.Bars()[11].dtDate, 100, 109, 96, 108));
    EXPECT_EQ(colours->Values()[0][11], 1);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(Colours, YarvoOnDailyBarsIsAlwaysInTrend) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (int i = 0; i < 20; ++i) {
      const double close = 100 + (i % 4);
      bars.push_back(Candle(EncodeDate(2026, 5, 1) + i, close, close + 1, close - 1, close + (i % 2 ? 0.5 : -0.5)));
    }
    TBarCalcSerie& serie = Serie(bars, TSerieLevel::lvDay);
    TCalcIndicatorData* colours = Request(1, serie, itYarvoSossegado, {});
    for (const double code : colours->Values()[0]) EXPECT_TRUE(code == -1 || code >= 3) << code;
    EXPECT_GE(colours->Values()[0].back(), 3);
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(Colours, JvxTrackerLinesAroundTheClose) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(std::vector<double>(150, 100));
    TCalcIndicatorData* tracker = Request(1, serie, itJvxRastreador, {});
    ASSERT_NE(tracker, nullptr);
    // Equal averages: both lines on the close, and a close on the HiLo gives no side.
    EXPECT_EQ(tracker->Values()[1].back(), 100);
    EXPECT_EQ(tracker->Values()[2].back(), 100);
    EXPECT_EQ(tracker->Values()[0].back(), 0);
    EXPECT_EQ(tracker->Values()[0].size(), 150U);
    // An update past the values rewrites nothing and answers the last one.
    EXPECT_EQ(tracker->CreateIndicatorValuesRT(150), 149);
    // An update answers the first value it rewrote.
    EXPECT_EQ(tracker->CreateIndicatorValuesRT(140), 140);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(Colours, JvxOscillatorFiltersTheIndexFuturesByBandWidth) {
  struct TCase {
    const char* name;
    const char* ticker;
    std::int32_t nOffset;
    double dStep;  // of the closes, which with the drop sets the band width
    double dDrop;
    double code;
  };
  // Closes that swing around 100000, fall for twenty bars (an RSI near 0) and drop below the lower band at the
  // end: bands about 120, 900 and 3600 wide.
  const TCase cases[] = {
      {"narrow band of an index future", "WINQ26", 1, 2, 100, 0},
      {"band between 400 and 1500 of an index future", "WINQ26", 1, 10, 800, 1},
      {"wide band of an index future", "INDQ26", 1, 60, 3000, 0},
      {"narrow band of two-minute bars", "WINQ26", 2, 2, 100, 1},
      {"narrow band of a stock", "PETR4", 1, 2, 100, 1},
  };
  for (const TCase& c : cases) {
    OnCalc([&] {
      std::vector<double> closes;
      for (int i = 0; i < 30; ++i) closes.push_back(100'000 + (i % 2 ? c.dStep : -c.dStep));
      for (int k = 1; k <= 20; ++k) closes.push_back(100'000 + c.dStep - c.dStep * k);
      closes.push_back(closes.back() - c.dDrop);
      TBarCalcSerie& serie = Serie(closes);
      serie.SetAssetID({c.ticker, 'B'});
      serie.SetOffset(c.nOffset);
      TCalcIndicatorData* oscillator = Manager().RequestIndicatorDataSerie(1, serie, itJvxOscilador, {}, nullptr);
      ASSERT_NE(oscillator, nullptr) << c.name;
      EXPECT_EQ(dynamic_cast<TJvxOsciladorCalcSGDB&>(*oscillator).BBFilter(), c.ticker[0] != 'P' && c.nOffset == 1)
          << c.name;
      EXPECT_EQ(oscillator->Values()[0].back(), c.code) << c.name;
      EXPECT_EQ(oscillator->Values()[0][3], 0) << c.name;  // the bands warm up
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

TEST_F(Colours, KeshVixFix) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < 30; ++i) bars.push_back(Candle(TBarCalcSerie::MinuteDate(i), 100, 100, 100, 100));
    bars[25].dLow = 90;  // 10 % below the highest close
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* implied = Request(1, serie, itKeshImplicitVolatility,
                                          {IntParam("VixFix", 1), IntParam("VixFixLength", 22),
                                           IntParam("DaysToExpire", 0), IntParam("VolatilityChoice", 0)});
    ASSERT_NE(implied, nullptr);
    const std::vector<double>& line = implied->Values()[0];
    ASSERT_EQ(line.size(), 30U);
    EXPECT_EQ(line[21], 0);  // fewer bars than the look-back
    EXPECT_NEAR(line[25], 1000, 1e-9);
    EXPECT_EQ(line[26], 0);
    // The rank over a window of 4: the 10 of bar 25 is the highest of its window.
    TCalcIndicatorData* rank = Request(2, serie, itKeshImplicitVolatility,
                                       {IntParam("VixFix", 1), IntParam("VixFixLength", 22), IntParam("VixFixRank", 4),
                                        IntParam("DaysToExpire", 0), IntParam("VolatilityChoice", 1)});
    EXPECT_NEAR(rank->Values()[0][25], 100, 1e-9);
    EXPECT_EQ(rank->Values()[0][24], 0);
    // An update answers the first value it rewrote.
    EXPECT_EQ(implied->CreateIndicatorValuesRT(20), 20);
    EXPECT_NEAR(implied->Values()[0][25], 1000, 1e-9);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
  });
}

// Returns of +x and -x over two days of model: 1.6 before the halving of values above 1.
TEST_F(Colours, KeshHalvesAModelValueAboveOne) {
  OnCalc([&] {
    const double x = std::asinh(1.6 * std::sqrt(2.0 / 365)) / std::sqrt(2.0);
    TBarCalcSerie& serie = Serie(std::vector<double>{100, 100 * std::exp(x), 100, 100});
    TCalcIndicatorData* panel =
        Request(1, serie, itKeshImplicitVolatility, {IntParam("DaysToExpire", 2), IntParam("VolatilityChoice", 0)});
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->Values()[0][3], 80, 1e-9);
    EXPECT_EQ(panel->Values()[0][1], 0);
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(Colours, KeshShowsZeroOverAZeroDenominator) {
  struct TCase {
    const char* name;
    std::vector<double> closes;  // flat bars
    ParamArray params;
  };
  const TCase cases[] = {
      // No whole day to expire: the model skew index divides by the root of 0 years.
      {"model skew, hours",
       {100, 101, 99, 102, 100},
       {IntParam("DaysToExpire", 0), IntParam("HoursToExpire", 48), IntParam("VolatilityChoice", 3)}},
      {"model skew, minutes",
       {100, 101, 99, 102, 100},
       {IntParam("DaysToExpire", 0), IntParam("MinutesToExpire", 2880), IntParam("VolatilityChoice", 3)}},
      // One return, so no deviation: the prices pushed up and down are the closes, and bar 2's is 0.
      {"model skew, a pushed price of 0", {10, 10, 0}, {IntParam("DaysToExpire", 1), IntParam("VolatilityChoice", 3)}},
      // A highest close of 0, and highest pushed prices of 0.
      {"VIX-Fix",
       {0, 0, 0, 0},
       {IntParam("VixFix", 1), IntParam("VixFixLength", 2), IntParam("DaysToExpire", 0),
        IntParam("VolatilityChoice", 0)}},
      {"VIX-Fix skew",
       {0, 0, 0, 0},
       {IntParam("VixFix", 1), IntParam("VixFixLength", 2), IntParam("DaysToExpire", 0),
        IntParam("VolatilityChoice", 3)}},
  };
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(c.closes);
      TCalcIndicatorData* panel = Request(1, serie, itKeshImplicitVolatility, c.params);
      ASSERT_NE(panel, nullptr) << c.name;
      EXPECT_EQ(panel->Values()[0], std::vector<double>(c.closes.size(), 0)) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

// The windows' reach from a look-back of the largest Integer stops at the first bar.
TEST_F(Colours, KeshReadsNoBarBeforeTheFirstForTheLongestLookBack) {
  OnCalc([&] {
    const double x = std::asinh(1.6 * std::sqrt(2.0 / 365)) / std::sqrt(2.0);
    TBarCalcSerie& serie = Serie(std::vector<double>{100, 100 * std::exp(x), 100, 100});
    TCalcIndicatorData* panel = Request(
        1, serie, itKeshImplicitVolatility,
        {IntParam("DaysToExpire", 2), IntParam("VolatilityChoice", 0), IntParam("VixFixLength", 2'147'483'647)});
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->Values()[0][3], 80, 1e-9);
    EXPECT_EQ(panel->CreateIndicatorValuesRT(3), 3);
    EXPECT_NEAR(panel->Values()[0][3], 80, 1e-9);
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(Colours, KeshCountsWholeDaysToExpire) {
  struct TCase {
    std::int64_t nMinutes;
    std::int32_t nUsed;
  };
  for (const TCase c : {TCase{1500, 46}, TCase{1439, 45}}) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(std::vector<double>(50, 100));
      TCalcIndicatorData* panel =
          Request(1, serie, itKeshImplicitVolatility, {IntParam("MinutesToExpire", c.nMinutes)});
      ASSERT_NE(panel, nullptr);
      EXPECT_EQ(dynamic_cast<TKeshImplicitVolatilityCalcSGBD&>(*panel).UsedDays(), c.nUsed);
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

}  // namespace
}  // namespace velmar::test
