// The calculators that read more than their chart over the real series of a test asset on the calculation thread:
// the Kolda zones and the Ostrel levels from the asset's daily bars, the Ostrel colour rule from the day's VWAP, and
// the Ecocardiograma reference line and panel.
#include <gtest/gtest.h>

#include <vector>

#include "indicators/partner/ecocardiograma_calc_sgdb.h"
#include "indicators/partner/partner_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class DailyLevels : public TPartnerSeriesTest {};

void ExpectLevels(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& where) {
  ASSERT_EQ(actual.size(), expected.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << where << " " << i;
}

TEST_F(DailyLevels, KoldaZonesAroundTheDayBefore) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay,
                        {Day(June(8), 98, 104, 96, 100, 101), Day(June(9), 100, 106, 98, 103, 102)});
    Load<QuoteRec>(TSerieLevel::lvMinute,
                   {Minute(June(9, 10, 0), 99, 101, 100), Minute(June(9, 10, 1), 100, 102, 101)});
    TCalcIndicatorData* zones = RequestMinutes(1, itKoldaIndicator, {});
    ASSERT_NE(zones, nullptr);
    const TDoubleListArray& lines = zones->Values();
    ASSERT_EQ(lines.size(), 5U);
    ExpectLevels(lines[0], {98, 99, 101, 102}, "close");
    ExpectLevels(lines[1], {98.98, 99.99, 102.01, 103.02}, "settlement");
    EXPECT_TRUE(lines[2].empty());
    EXPECT_TRUE(lines[3].empty());
    ExpectLevels(lines[4], {101.92, 102.96, 96.96, 97.92, 103.88, 104.94, 98.98, 99.96}, "highs and lows");
    // A bar of the same day changes nothing.
    EXPECT_EQ(zones->CreateIndicatorValuesRT(1), -1);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(DailyLevels, KoldaWithOneDayUsesItTwice) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(June(9), 100, 110, 90, 100, 100)});
    Load<QuoteRec>(TSerieLevel::lvMinute, {Minute(June(9, 10, 0), 99, 101, 100)});
    TCalcIndicatorData* zones =
        RequestMinutes(1, itKoldaIndicator, {IntParam("bImpulse", 1), IntParam("bReversal", 1)});
    ASSERT_NE(zones, nullptr);
    ExpectLevels(zones->Values()[4], {107.8, 108.9, 90.9, 91.8, 107.8, 108.9, 90.9, 91.8}, "one day");
    // No profile of the day before: the impulse zone stays empty, so every update computes again.
    EXPECT_TRUE(zones->Values()[2].empty());
    EXPECT_EQ(zones->CreateIndicatorValuesRT(0 + 1), 0);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(DailyLevels, OstrelLevelsFromTheDailyRanges) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(June(8), 100, 110, 100, 105), Day(June(9), 100, 120, 100, 105)});
    Load<QuoteRec>(TSerieLevel::lvMinute,
                   {Minute(June(8, 10, 0), 100, 104, 102), Minute(June(8, 10, 1), 99, 103, 101),
                    Minute(June(9, 10, 0), 105, 108, 106), Minute(June(9, 10, 1), 104, 109, 107)});
    TCalcIndicatorData* levels = RequestMinutes(1, itOstrelNCNV, {});
    ASSERT_NE(levels, nullptr);
    const TDoubleListArray& lines = levels->Values();
    ASSERT_EQ(lines[1].size(), 4U);
    // The first bars average the ranges seen so far, counted per bar: 10, 10, (10 + 10 + 20) / 3, 60 / 4.
    const double R[] = {10, 10, 40.0 / 3, 15};
    const double L[] = {100, 99, 105, 104};
    const double H[] = {104, 104, 108, 109};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(lines[0][i], L[i] + 0.7 * R[i], 1e-9) << i;
      EXPECT_NEAR(lines[1][i], L[i] + R[i], 1e-9) << i;
      EXPECT_NEAR(lines[2][i], L[i] + 1.3 * R[i], 1e-9) << i;
      EXPECT_NEAR(lines[3][i], H[i] - 0.7 * R[i], 1e-9) << i;
      EXPECT_NEAR(lines[4][i], H[i] - R[i], 1e-9) << i;
      EXPECT_NEAR(lines[5][i], H[i] - 1.3 * R[i], 1e-9) << i;
    }
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

TEST_F(DailyLevels, OstrelColourFollowsTheVwapFromItsExtreme) {
  OnCalc([&] {
    std::vector<QuoteRec> bars;
    for (int i = 0; i < 11; ++i) bars.push_back(Minute(June(9, 10, i), 100, 100, 100));
    for (int i = 11; i < 30; ++i) bars.push_back(Minute(June(9, 10, i), 100 + i - 10, 100 + i - 10, 100 + i - 10));
    Load<QuoteRec>(TSerieLevel::lvMinute, bars);
    TCalcIndicatorData* colour = RequestMinutes(1, itOstrelColorRule, {IntParam("Points", 10)});
    ASSERT_NE(colour, nullptr);
    const std::vector<double>& line = colour->Values()[0];
    ASSERT_EQ(line.size(), 30U);
    // Flat: neutral. Rising: the close leads the VWAP, which leaves its session low of 100; once it has risen ten
    // ticks of 0.01 the value is minus that rise, in ticks, while no 20-bar average stands above the close.
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(line[i], 0.5) << i;  // bar 11: a VWAP of 1201 / 12
    EXPECT_NEAR(line[12], (100 - 1303.0 / 13) / 0.01, 1e-6);
    EXPECT_NEAR(line[29], (100 - 3190.0 / 30) / 0.01, 1e-6);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(DailyLevels, ReferenceLineShowsTheMonthsOpen) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvMonth,
                        {Day(EncodeDate(2026, 5, 1), 50, 60, 40, 55), Day(EncodeDate(2026, 6, 1), 60, 70, 50, 65)});
    const TDateTime may = EncodeDateTime(2026, 5, 29, 10, 0, 0, 0);
    Load<QuoteRec>(TSerieLevel::lvMinute,
                   {Minute(may, 50, 52, 51), Minute(may + 1.0 / 1440, 50, 53, 52), Minute(June(9, 10, 0), 60, 62, 61)});
    const ParamArray opens{IntParam("PriorCoteType", 1), IntParam("PriorCotePriorInterval", 4)};
    TCalcIndicatorData* line = RequestMinutes(1, itEcocardiogramaFreq, opens);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Values()[0], (std::vector<double>{50, 50, 60}));
    // Anchored after the last bar: nothing.
    ParamArray late = opens;
    late.push_back(IntParam("UseCustomDate", 1));
    late.push_back(FloatParam("CustomDate", June(20)));
    TCalcIndicatorData* anchored = RequestMinutes(2, itEcocardiogramaFreq, late);
    EXPECT_EQ(anchored->Values()[0], (std::vector<double>{0, 0, 0}));
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

TEST_F(DailyLevels, PanelOfAnotherAsset) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(June(8), 50, 52, 48, 50), Day(June(9), 50, 56, 49, 55)}, c_Vale);
    Load<QuoteRec>(TSerieLevel::lvMinute, {Minute(June(9, 10, 0), 50, 52, 51), Minute(June(9, 10, 1), 50, 53, 52.5)},
                   c_Vale);
    Load<QuoteRec>(TSerieLevel::lvMinute, {Minute(June(9, 10, 0), 20, 21, 20), Minute(June(9, 10, 1), 20, 21, 21),
                                           Minute(June(9, 10, 2), 20, 21, 21)});
    TCalcIndicatorData* none = RequestMinutes(1, itEcocardiograma, {});
    ASSERT_NE(none, nullptr);
    ASSERT_EQ(none->Values().size(), 2U);
    EXPECT_EQ(none->Values()[0], (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(none->Values()[1], (std::vector<double>{0, 0, 0}));
    TCalcIndicatorData* panel = RequestMinutes(2, itEcocardiograma, {IntParam(c_Vale.ToString(), 0)});
    ASSERT_NE(panel, nullptr);
    auto& eco = dynamic_cast<TEcocardiogramaCalcSGDB&>(*panel);
    EXPECT_EQ(eco.AssetCount(), 1U);
    // From the close of the day before, 50: +2 % and +5 %; the third bar has no bar of the asset and repeats.
    EXPECT_EQ(panel->Values()[0], (std::vector<double>{2, 5, 5}));
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
    EXPECT_EQ(Other().SGDBCount(), 0);
  });
}

TEST(EcocardiogramaWindows, ABarWindowCountsFromTheSessionOpen) {
  const TDateTime open = June(9, 9, 0);
  const TDateTime bar = June(9, 10, 7);
  EXPECT_NEAR(TEcocardiogramaCalcSGDB::GetBarStart(5, bar, open), June(9, 10, 5), 1e-9);
  EXPECT_NEAR(TEcocardiogramaCalcSGDB::GetBarEnd(5, bar, open), June(9, 10, 10), 1e-9);
  EXPECT_TRUE(TEcocardiogramaCalcSGDB::IsInBarWindow(June(9, 10, 5), June(9, 10, 5), June(9, 10, 10)));
  EXPECT_FALSE(TEcocardiogramaCalcSGDB::IsInBarWindow(June(9, 10, 10), June(9, 10, 5), June(9, 10, 10)));
  // A window of one moment is its day.
  EXPECT_TRUE(TEcocardiogramaCalcSGDB::IsInBarWindow(June(9, 15, 0), June(9), June(9)));
  EXPECT_FALSE(TEcocardiogramaCalcSGDB::IsInBarWindow(June(10, 0, 0), June(9), June(9)));
}

}  // namespace
}  // namespace velmar::test
