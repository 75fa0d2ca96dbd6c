// The bars of a second asset over the chart's bars, on the real calculation data of that asset: the three alignments,
// the empty bars where it has none, and the close that a calculator built on the overlay reads.
#include <gtest/gtest.h>

#include "indicators/market/asset_price_overlay_calc.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class AssetPriceOverlay : public TMarketTest {
 protected:
  // Minute bar i of the other asset: open o, high o + 1, low o - 1, close o + 0.5, volume v.
  static QuoteRec Other(TDateTime date, double o, double v) {
    return TSerieFixture::Bar(date, o, o + 1, o - 1, o + 0.5, v);
  }
  static ParamArray Over(std::int64_t adjust) {
    return {TextParam("AssetName", c_Vale.ToString()), IntParam("Adjust", adjust), IntParam("Interval", 1),
            IntParam("Offset", 1), IntParam("Factor", 1)};
  }
  static TDateTime Minute(std::size_t i) { return TBarCalcSerie::MinuteDate(i); }
};

TEST_F(AssetPriceOverlay, FromTheLastBarTheFirstBarsOfALongerChartAreEmpty) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, {Other(Minute(0), 20, 100), Other(Minute(1), 21, 200)});
    TBarCalcSerie& serie = Serie({HighLow(0, 11, 9), HighLow(1, 12, 10), HighLow(2, 13, 11)});
    TCalcIndicatorData* calc = Request(1, serie, itAssetPriceOverlay, Over(0));
    ASSERT_NE(calc, nullptr);
    const TDoubleListArray& v = calc->Values();
    EXPECT_EQ(v[0], (std::vector<double>{NoValue, 20, 21}));
    EXPECT_EQ(v[1], (std::vector<double>{NoValue, 20.5, 21.5}));
    EXPECT_EQ(v[3], (std::vector<double>{NoValue, 19, 20}));
    EXPECT_EQ(v[4], (std::vector<double>{0, 100, 200}));
    EXPECT_EQ(v[9], (std::vector<double>{0, Minute(0), Minute(1)}));
    EXPECT_EQ(calc->Progress(), 100);
    // A calculator built on it reads the close at the chart's cursor, and nothing at an empty bar.
    double value = -1;
    serie.PriorAll();
    EXPECT_FALSE(calc->GetAvgIndicatorValues(nullptr, value));
    EXPECT_EQ(value, 0);
    serie.NextAll();
    ASSERT_TRUE(calc->GetAvgIndicatorValues(nullptr, value));
    EXPECT_EQ(value, 21.5);
  });
}

TEST_F(AssetPriceOverlay, MergedByTimeTheBarsBetweenTwoChartBarsFoldIntoTheEarlier) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(
        c_Vale, TSerieLevel::lvMinute,
        {Other(Minute(0), 20, 100), Other(Minute(1), 25, 200), Other(Minute(2), 18, 300), Other(Minute(3), 22, 400)});
    TBarCalcSerie& serie = Serie({HighLow(0, 11, 9), HighLow(3, 12, 10)});
    TCalcIndicatorData* calc = Request(1, serie, itAssetPriceOverlay, Over(1));
    ASSERT_NE(calc, nullptr);
    // Bars 0 to 2 in the first: the first open, the last close, the highest high, the lowest low, volumes summed.
    ExpectLines(calc->Values(),
                {{20, 22},
                 {18.5, 22.5},
                 {26, 23},
                 {17, 21},
                 {600, 400},
                 {0, 0},
                 {3, 1},
                 {0, 0},
                 {0, 0},
                 {Minute(0), Minute(3)}},
                "merged");
  });
}

TEST_F(AssetPriceOverlay, MergedByTimeDaysOutsideTheOtherSeries) {
  OnCalc([&] {
    // The other asset starts a day later: the chart's first day has empty bars.
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, {Other(Minute(0), 20, 100), Other(Minute(1), 21, 200)});
    TBarCalcSerie& serie = Serie({HighLow(0, 11, 9), HighLow(1, 12, 10), HighLow(2, 12, 10)});
    std::vector<TTestBar> bars = serie.Bars();
    bars[0].dtDate -= 1;
    TBarCalcSerie& earlier = Serie(bars);
    TCalcIndicatorData* calc = Request(1, earlier, itAssetPriceOverlay, Over(1));
    ASSERT_NE(calc, nullptr);
    // The other asset's first bar goes to the chart's first bar of that day, each later one to the next chart bar.
    ExpectLines(calc->Values(),
                {{NoValue, 20, 21},
                 {NoValue, 20.5, 21.5},
                 {NoValue, 21, 22},
                 {NoValue, 19, 20},
                 {0, 100, 200},
                 {0, 0, 0},
                 {0, 1, 1},
                 {0, 0, 0},
                 {0, 0, 0},
                 {0, Minute(0), Minute(1)}},
                "the chart starts earlier");
    Manager().UnrequestIndicatorDataSerie(1);
    // Two days of the other asset before the chart's first day count once, in the first bar.
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute,
                        {Other(Minute(0) - 2, 20, 100), Other(Minute(0) - 1, 21, 200), Other(Minute(0), 22, 300)});
    calc = Request(2, serie, itAssetPriceOverlay, Over(1));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Values()[4][0], 300);
    EXPECT_EQ(calc->Values()[2][0], 22);
  });
}

// Also after the other series' first bar, and before it.
TEST_F(AssetPriceOverlay, AtOrAfterTakesTheLaterBar) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute,
                        {Other(Minute(1), 20, 100), Other(Minute(3), 21, 200), Other(Minute(5), 22, 200)});
    TBarCalcSerie& serie =
        Serie({HighLow(0, 11, 9), HighLow(1, 12, 10), HighLow(2, 12, 10), HighLow(4, 12, 10), HighLow(5, 12, 10)});
    TCalcIndicatorData* calc = Request(1, serie, itAssetPriceOverlay, Over(3));
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Values()[0], (std::vector<double>{20, 20, 21, 22, 22}));
  });
}

TEST_F(AssetPriceOverlay, WithoutASeriesOfTheOtherAssetNothingIsFilled) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({HighLow(0, 11, 9), HighLow(1, 12, 10)});
    const ParamArray cases[] = {
        {TextParam("AssetName", c_Vale.ToString()), IntParam("Interval", 1), IntParam("Factor", 1)},
        {TextParam("AssetName", c_Vale.ToString()), IntParam("Offset", 1), IntParam("Factor", 1)},
        {TextParam("AssetName", c_Vale.ToString()), IntParam("Interval", 1), IntParam("Offset", 1),
         IntParam("Factor", 0)},
    };
    std::int32_t nID = 1;
    for (const ParamArray& params : cases) {
      TCalcIndicatorData* calc = Request(nID, serie, itAssetPriceOverlay, params);
      ASSERT_NE(calc, nullptr);
      EXPECT_EQ(dynamic_cast<TAssetPriceOverlayCalc&>(*calc).AssetSerie(), nullptr);
      EXPECT_TRUE(calc->Values()[0].empty());
      serie.AddBar(HighLow(2, 12, 10));
      EXPECT_TRUE(calc->Values()[0].empty());
      Manager().UnrequestIndicatorDataSerie(nID++);
    }
  });
}

}  // namespace
}  // namespace velmar::test
