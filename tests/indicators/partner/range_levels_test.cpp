// The calculators that draw levels from the range of the last bars or from averages, over series of a test asset on
// the calculation thread: the Wendro levels, the Quenrid stops, the Drusk crossing and the Mirto slope.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/partner/partner_fixture.h"
#include "indicators/partner/wendro_calc_sgdb.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class RangeLevels : public TPartnerTest {};

TTestBar Range(std::size_t i, double high, double low, double close) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = close, .dHigh = high, .dLow = low, .dClose = close};
}

TEST_F(RangeLevels, WendroLevelsInsideAWindowFrom100To110) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({Range(0, 104, 100, 102), Range(1, 110, 103, 105), Range(2, 106, 104, 105)});
    TCalcIndicatorData* levels = Request(1, serie, itWendroSerie, {IntParam("nPeriod", 3)});
    ASSERT_NE(levels, nullptr);
    const TDoubleListArray& lines = levels->Values();
    ASSERT_EQ(lines.size(), 7U);
    const double expected[] = {110, 100, 102.14, 103.82, 105, 106.18, 107.86};
    for (std::size_t line = 0; line < 7; ++line) EXPECT_NEAR(lines[line][2], expected[line], 1e-9) << line;
    // The window holds the bars so far from the first bar on: no warm-up gap.
    EXPECT_EQ(lines[0][0], 104);
    EXPECT_EQ(lines[1][0], 100);
    // One bar: the window is the bar itself.
    TCalcIndicatorData* own = Request(2, serie, itWendroSerie, {});
    EXPECT_EQ(own->Values()[4], (std::vector<double>{102, 106.5, 105}));

    // The Wendro line computes nothing while its window is not shorter than the series.
    const ParamArray ratios{IntParam("nPeriod", 3), IntParam("sFirstMultiplier", 786),
                            IntParam("sSecondMultiplier", 214)};
    TCalcIndicatorData* pair = Request(3, serie, itWendroDouble, ratios);
    ASSERT_EQ(pair->Values().size(), 2U);
    EXPECT_TRUE(pair->Values()[0].empty());
    serie.AddBar(Range(3, 106, 104.5, 105));
    EXPECT_NEAR(pair->Values()[0][3], 103 + 0.786 * 7, 1e-9);  // bars 1 to 3: 110 to 103
    EXPECT_NEAR(pair->Values()[1][3], 103 + 0.214 * 7, 1e-9);
    for (const std::int32_t key : {1, 2, 3}) Manager().UnrequestIndicatorDataSerie(key);
  });
}

// The variant is the requested type: a parameter that names the other one neither adds a line nor writes one.
TEST_F(RangeLevels, WendroTakesItsVariantFromTheRequestedType) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({Range(0, 110, 100, 105), Range(1, 108, 102, 105), Range(2, 107, 103, 105)});
    TCalcIndicatorData* single =
        Request(1, serie, itWendro, {IntParam("nPeriod", 2), IntParam("itType", Ord(itWendroDouble))});
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->Values().size(), 1U);
    EXPECT_EQ(single->Values()[0], (std::vector<double>{105, 105, 105}));
    serie.SetLastClose(120);
    EXPECT_EQ(single->Values()[0], (std::vector<double>{105, 105, 111}));
    TCalcIndicatorData* pair =
        Request(2, serie, itWendroDouble, {IntParam("nPeriod", 2), IntParam("itType", Ord(itWendro))});
    ASSERT_EQ(pair->Values().size(), 2U);
    EXPECT_EQ(pair->Values()[1], (std::vector<double>{105, 105, 111}));
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
  });
}

// Every window of the PVPC levels ends at a bar from 100 to 110 and holds bars inside that range: each window's upper
// level is 100 + 0.786 x 10, its lower one 100 + 0.214 x 10, with the eight windows of the full type up to 2584 bars.
TEST_F(RangeLevels, PVPCLevelsOfEveryWindowInsideARangeFrom100To110) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < 2599; ++i) {
      const double mid = 105 + 3 * std::sin(static_cast<double>(i) * 0.05);
      bars.push_back(Range(i, mid + 1.5, mid - 1.5, mid));
    }
    bars.push_back(Range(2599, 110, 100, 105));
    TBarCalcSerie& serie = Serie(bars);
    struct TCase {
      IndicatorType type;
      std::size_t nLines;
    };
    std::int32_t nMainID = 1;
    for (const TCase c : {TCase{itPVPCFull, 16}, TCase{itPVPC, 6}}) {
      // Without "itType" the full type still has its eight windows.
      TCalcIndicatorData* levels = Request(nMainID, serie, c.type, {});
      ASSERT_NE(levels, nullptr);
      const TDoubleListArray& lines = levels->Values();
      ASSERT_EQ(lines.size(), c.nLines);
      for (std::size_t k = 0; k < c.nLines; ++k) {
        ASSERT_EQ(lines[k].size(), bars.size()) << Ord(c.type) << " line " << k;
        EXPECT_NEAR(lines[k].back(), k % 2 == 0 ? 107.86 : 102.14, 1e-9) << Ord(c.type) << " line " << k;
      }
      // A trade that lifts the last bar's high to 112 moves every window's levels.
      serie.ChangeBar(bars.size() - 1, Range(bars.size() - 1, 112, 100, 105));
      for (std::size_t k = 0; k < c.nLines; ++k) {
        EXPECT_NEAR(lines[k].back(), k % 2 == 0 ? 109.432 : 102.568, 1e-9) << Ord(c.type) << " line " << k;
      }
      serie.ChangeBar(bars.size() - 1, bars.back());
      ExpectLines(lines, FullLines(serie, c.type, {}), "after the ticks");
      Manager().UnrequestIndicatorDataSerie(nMainID++);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
    }
  });
}

// Ticks of the last bar before the window is full change that bar's entry only, so the later slides drop the bars
// they should.
TEST_F(RangeLevels, ABarSeenAgainKeepsOneEntryInTheWindow) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({Range(0, 101, 99, 100)});
    const ParamArray params{IntParam("nPeriod", 3)};
    TCalcIndicatorData* live = Request(1, serie, itWendroSerie, params);
    for (const double high : {102.0, 103.0, 104.0}) serie.ChangeBar(0, Range(0, high, 99, 100));
    serie.AddBar(Range(1, 100, 98, 99));
    serie.AddBar(Range(2, 100, 97, 99));
    serie.AddBar(Range(3, 100, 96, 99));  // bar 0 leaves the window
    ExpectLines(live->Values(), FullLines(serie, itWendroSerie, params), "after the slide");
    EXPECT_EQ(live->Values()[0][3], 100);
    // A cancelled trade narrows the last bar again.
    serie.ChangeBar(3, Range(3, 99.5, 97.5, 99), TDataChangeAction::caDeleted);
    ExpectLines(live->Values(), FullLines(serie, itWendroSerie, params), "cancelled");
    // An older bar changed: the window is taken again from the bars before it.
    serie.ChangeBar(1, Range(1, 120, 98, 99));
    ExpectLines(live->Values(), FullLines(serie, itWendroSerie, params), "edited");
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

// A period below 1 has no window, no true range and no average: the lines stay empty and an update changes nothing.
TEST_F(RangeLevels, PeriodsBelowOneLeaveTheLinesEmpty) {
  struct TCase {
    const char* name;
    IndicatorType type;
    ParamArray params;
  };
  const TCase cases[] = {
      {"Quenrid window 0", itQuenridATR, {IntParam("nPeriod", 0), IntParam("nATRPeriod", 2)}},
      {"Quenrid ATR -1", itQuenridATR, {IntParam("nPeriod", 2), IntParam("nATRPeriod", -1)}},
      {"Drusk first 0", itDrusk, {IntParam("nPeriod1", 0), IntParam("nPeriod2", 2), IntParam("nPeriodRef", 3)}},
      {"Drusk reference -2", itDrusk, {IntParam("nPeriod1", 2), IntParam("nPeriod2", 2), IntParam("nPeriodRef", -2)}},
      {"Wendro 0", itWendro, {IntParam("nPeriod", 0)}},
      {"Wendro series -1", itWendroSerie, {IntParam("nPeriod", -1)}},
  };
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12, 13, 12, 11, 12});
      TCalcIndicatorData* calc = Request(1, serie, c.type, c.params);
      ASSERT_NE(calc, nullptr) << c.name;
      EXPECT_EQ(calc->Progress(), 100) << c.name;
      for (const auto& line : calc->Values()) EXPECT_TRUE(line.empty()) << c.name;
      serie.SetLastClose(14);
      EXPECT_LT(calc->CreateIndicatorValuesRT(6), 0) << c.name;
      for (const auto& line : calc->Values()) EXPECT_TRUE(line.empty()) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

TEST_F(RangeLevels, QuenridStopsAroundTheExtremes) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(
        {Range(0, 11, 9, 10), Range(1, 12, 10, 11), Range(2, 14, 11, 13), Range(3, 13, 10, 11), Range(4, 12, 9, 10)});
    // No offset: the highest high and lowest low of the last two bars, the current one included.
    TCalcIndicatorData* plain = Request(1, serie, itQuenridATR, {IntParam("nPeriod", 2)});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Values()[0], (std::vector<double>{14, 14, 13}));
    EXPECT_EQ(plain->Values()[1], (std::vector<double>{10, 10, 9}));
    // An ATR of one bar is the bar's own true range: 2 for bar 1, then 3, 3 and 3 (12 less the close of 9 before).
    TCalcIndicatorData* atr = Request(2, serie, itQuenridATR,
                                      {IntParam("nPeriod", 1), IntParam("nATRPeriod", 1), FloatParam("sAtrOffSet", 1)});
    EXPECT_EQ(atr->Values()[0], (std::vector<double>{12 - 2.0, 14 - 3.0, 13 - 3.0, 12 - 3.0}));
    EXPECT_EQ(atr->Values()[1], (std::vector<double>{10 + 2.0, 11 + 3.0, 10 + 3.0, 9 + 3.0}));
    // The last bar changing twice gives what its second state alone gives.
    serie.ChangeBar(4, Range(4, 12, 7, 10));
    EXPECT_EQ(atr->Values()[0].back(), 12 - 5.0);
    serie.ChangeBar(4, Range(4, 12, 9, 10));
    EXPECT_EQ(atr->Values()[0], (std::vector<double>{12 - 2.0, 14 - 3.0, 13 - 3.0, 12 - 3.0}));
    for (const std::int32_t key : {1, 2}) Manager().UnrequestIndicatorDataSerie(key);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

// True ranges 2, 3, 3 and 3 for bars 1 to 4. An ATR of 3 starts at bar 3 as the mean of its three true ranges, 8/3,
// and goes on by Wilder's smoothing: (2 x 8/3 + 3) / 3 = 25/9 at bar 4. The windows of two bars hold 14 and 10, then
// 13 and 9.
TEST_F(RangeLevels, QuenridSmoothsAnAtrOfThreeAndGoesOnWithANewBar) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(
        {Range(0, 11, 9, 10), Range(1, 12, 10, 11), Range(2, 14, 11, 13), Range(3, 13, 10, 11), Range(4, 12, 9, 10)});
    TCalcIndicatorData* stops = Request(
        1, serie, itQuenridATR, {IntParam("nPeriod", 2), IntParam("nATRPeriod", 3), FloatParam("sAtrOffSet", 1)});
    ASSERT_NE(stops, nullptr);
    ExpectLines(stops->Values(), {{14 - 8.0 / 3, 13 - 25.0 / 9}, {10 + 8.0 / 3, 9 + 25.0 / 9}}, "full");
    // A tick takes bar 4's low to 8, a true range of 4 in place of 3: (2 x 8/3 + 4) / 3 = 28/9; and back.
    serie.ChangeBar(4, Range(4, 12, 8, 10));
    ExpectLines(stops->Values(), {{14 - 8.0 / 3, 13 - 28.0 / 9}, {10 + 8.0 / 3, 8 + 28.0 / 9}}, "a tick");
    serie.ChangeBar(4, Range(4, 12, 9, 10));
    ExpectLines(stops->Values(), {{14 - 8.0 / 3, 13 - 25.0 / 9}, {10 + 8.0 / 3, 9 + 25.0 / 9}}, "the tick back");
    // A new bar with a true range of 5 (15 less the close of 10 before) goes on from 25/9: (2 x 25/9 + 5) / 3 = 95/27,
    // where a new start would have taken (5 + 3 + 3) / 3.
    serie.AddBar(Range(5, 15, 11, 14));
    ExpectLines(stops->Values(),
                {{14 - 8.0 / 3, 13 - 25.0 / 9, 15 - 95.0 / 27}, {10 + 8.0 / 3, 9 + 25.0 / 9, 9 + 95.0 / 27}},
                "a new bar");
    // A tick raises its high to 16: the true range of 6 replaces that of 5, (2 x 25/9 + 6) / 3 = 104/27.
    serie.ChangeBar(5, Range(5, 16, 11, 14));
    ExpectLines(stops->Values(),
                {{14 - 8.0 / 3, 13 - 25.0 / 9, 16 - 104.0 / 27}, {10 + 8.0 / 3, 9 + 25.0 / 9, 9 + 104.0 / 27}},
                "a tick on the new bar");
    // A change of bar 4, no longer the last, starts the ATR again there: (3 + 3 + 3) / 3 = 3, then (2 x 3 + 6) / 3.
    serie.ChangeBar(4, Range(4, 12, 9, 10));
    ExpectLines(stops->Values(), {{14 - 8.0 / 3, 13 - 3.0, 16 - 4.0}, {10 + 8.0 / 3, 9 + 3.0, 9 + 4.0}}, "bar 4 again");
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(RangeLevels, QuenridBandWithoutAWindowStaysAtOne) {
  OnCalc([&] {
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i) closes.push_back(100 + (i % 3));
    TBarCalcSerie& serie = Serie(closes);
    TCalcIndicatorData* band = Request(1, serie, itQuenridVH, {FloatParam("sVHMultiplier", 1)});
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), 2);
    const TDoubleListArray lines = band->Values();
    ASSERT_EQ(lines[0].size(), 40U);
    // The extremes keep their first value of 1; without a volatility yet the lines are 1 themselves.
    EXPECT_EQ(lines[0][0], 1);
    EXPECT_EQ(lines[1][0], 1);
    EXPECT_LT(lines[0][39], 1);
    EXPECT_GT(lines[1][39], 1);
    EXPECT_NEAR(1 - lines[0][39], lines[1][39] - 1, 1e-12);
    // A tick of the last bar leaves the band as it was.
    serie.SetLastClose(150);
    EXPECT_EQ(band->Values(), lines);
    // With a window of three, the extremes are those of the two bars before.
    TCalcIndicatorData* windowed = Request(2, serie, itQuenridVH, {IntParam("nPeriod", 3)});
    EXPECT_EQ(windowed->Values()[0].size(), 37U);
    EXPECT_EQ(windowed->Values()[0].back(), 102);
    EXPECT_EQ(windowed->Values()[1].back(), 101);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(RangeLevels, DruskMeasuresTwoAveragesAgainstTheReference) {
  OnCalc([&] {
    std::vector<double> closes;
    for (int i = 0; i < 25; ++i) closes.push_back(100 + i * i % 7);
    TBarCalcSerie& serie = Serie(closes);
    TCalcIndicatorData* drusk =
        Request(1, serie, itDrusk, {IntParam("nPeriod1", 3), IntParam("nPeriod2", 20), IntParam("nPeriodRef", 8)});
    ASSERT_NE(drusk, nullptr);
    const auto mean = [&](int end, int n) {
      double sum = 0;
      for (int b = end - n + 1; b <= end; ++b) sum += closes[static_cast<std::size_t>(b)];
      return sum / n;
    };
    // The first value belongs to bar 19.
    ASSERT_EQ(drusk->Values()[0].size(), 6U);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(drusk->Values()[0][static_cast<std::size_t>(k)], mean(19 + k, 3) - mean(19 + k, 8), 1e-9);
      EXPECT_NEAR(drusk->Values()[1][static_cast<std::size_t>(k)], mean(19 + k, 20) - mean(19 + k, 8), 1e-9);
    }
    Manager().UnrequestIndicatorDataSerie(1);
    // A series of exactly the largest period has no value.
    TBarCalcSerie& shorter = Serie(std::vector<double>(closes.begin(), closes.begin() + 20));
    EXPECT_TRUE(
        Request(1, shorter, itDrusk, {IntParam("nPeriod1", 3), IntParam("nPeriod2", 20), IntParam("nPeriodRef", 8)})
            ->Values()[0]
            .empty());
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

// Updates of the Welles-like and Mirto kinds step their averages on as a full pass does, tick after tick.
TEST_F(RangeLevels, DruskKeepsEveryKindOfAverageAcrossTicks) {
  for (const RuvAverageType kind : {RuvAverageType::kaADX, RuvAverageType::kaMirto, RuvAverageType::kaWelles,
                                    RuvAverageType::kaExponential, RuvAverageType::kaWeighted}) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12, 11, 13, 14, 12, 11, 12, 13});
      const ParamArray params{IntParam("nPeriod1", 3), IntParam("kaType1", Ord(kind)), IntParam("nPeriod2", 2),
                              IntParam("nPeriodRef", 4), IntParam("kaTypeRef", Ord(kind))};
      TCalcIndicatorData* live = Request(1, serie, itDrusk, params);
      for (int i = 0; i < 6; ++i) {
        serie.AddBar(12.0 + (i % 3));
        serie.SetLastClose(12.5 + (i % 2));
        ExpectLines(live->Values(), FullLines(serie, itDrusk, params), "kind " + std::to_string(Ord(kind)));
      }
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

TEST_F(RangeLevels, MirtoSlopeOfItsIndex) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < 40; ++i) {
      const double base = 100 + 1.5 * static_cast<double>(i) + (i % 3 == 0 ? -1 : 0);
      bars.push_back(Range(i, base + 2, base - 1, base + 1));
    }
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* mirto = Request(1, serie, itMirto, {});
    ASSERT_NE(mirto, nullptr);
    const TDoubleListArray& lines = mirto->Values();
    ASSERT_EQ(lines[0].size(), 40U);
    EXPECT_EQ(lines[0][0], 0);
    // While the index warms up there is no slope and no directional line.
    EXPECT_EQ(lines[0][1], 0);
    EXPECT_EQ(lines[1][1], 0);
    EXPECT_EQ(lines[2][1], 0);
    // A steady rise: DI+ above DI-, lagging one bar.
    EXPECT_GT(lines[1][39], lines[2][39]);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// Over a series of no asset nothing can be requested: no line gets a value, and nothing
// is read of what is missing.
TEST_F(RangeLevels, WithoutSubCalculatorsTheLinesStayEmpty) {
  const IndicatorType types[] = {itQzvRobot,        itUlvaneRobot,       itMorvaneRobot,  itQuenridVH,
                                 itMirto,           itYarvoSossegado,    itJvxRastreador, itJvxOscilador,
                                 itOstrelColorRule, itEcocardiogramaFreq};
  for (const IndicatorType type : types) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(std::vector<double>(40, 100));
      serie.SetAssetID(TAssetIdentifier::Clear());
      TCalcIndicatorData* calc = Request(1, serie, type, {});
      ASSERT_NE(calc, nullptr) << Ord(type);
      EXPECT_EQ(Manager().IndicatorCount(), 1) << Ord(type);
      EXPECT_EQ(calc->Progress(), 100) << Ord(type);
      serie.SetLastClose(101);
      serie.AddBar(102);
      for (const auto& line : calc->Values()) EXPECT_TRUE(line.empty()) << Ord(type);
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

}  // namespace
}  // namespace velmar::test
