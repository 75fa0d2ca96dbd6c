// The calculators that compare the chart with other assets over the assets' real calculation data: closes matched by
// date, the correlation of returns and the long-short pair statistics, with their throttled recalculation.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/market/compare_price_calc.h"
#include "indicators/market/market_fixture.h"
#include "indicators/market/pair_calcs.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// The fixture creates only c_Petr and c_Vale. LoadAsset creates this one on first use and notes
// it, so that the destructor frees its indicators too.
const TAssetIdentifier c_Itub{"ITUB4", 'B'};

class PairCalcs : public TMarketTest {
 protected:
  static TDateTime Minute(std::size_t i) { return TBarCalcSerie::MinuteDate(i); }
  // Minute bars 0 to n - 1 with these closes.
  static std::vector<QuoteRec> Closes(std::size_t n, const std::function<double(std::size_t)>& close) {
    // Open, high, low and close are all the same price, so whichever of them a calculator reads,
    // the expected numbers hold.
    std::vector<QuoteRec> bars;
    for (std::size_t i = 0; i < n; ++i)
      bars.push_back(TSerieFixture::Bar(Minute(i), close(i), close(i), close(i), close(i)));
    return bars;
  }
  // Never below 9, so a return never divides by zero, and uneven from bar to bar, so the returns
  // have a variance to correlate.
  static double Wave(std::size_t i) { return 10 + std::sin(static_cast<double>(i)) + 0.1 * static_cast<double>(i); }
  // The chart closes at 5 on each bar: it supplies the dates to match, while the expected values
  // come from the compared assets. The fixture keeps the series in a deque, so this reference
  // survives later calls.
  TBarCalcSerie& Chart(std::size_t n) {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < n; ++i) bars.push_back(TBarCalcSerie::BarAt(i, 5));
    return Serie(bars);
  }
  // The asset is named by the parameter's key; the value of 0 carries nothing.
  static ParamRec Asset(const TAssetIdentifier& AssetID) { return IntParam(AssetID.ToString(), 0); }
};

TEST_F(PairCalcs, ComparedClosesByDate) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, Closes(3, [](std::size_t i) { return 20.0 + i; }));
    // The second asset lacks minute 1: that bar takes the bar before.
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute,
                        {TSerieFixture::Bar(Minute(0), 30, 30, 30, 30), TSerieFixture::Bar(Minute(2), 32, 32, 32, 32)});
    TBarCalcSerie& chart = Chart(3);
    // The lines come in the order of the asset parameters: c_Vale first, then c_Itub.
    TCalcIndicatorData* calc =
        Request(1, chart, itComparePrice, {Asset(c_Vale), Asset(c_Itub), IntParam("Periodo", 1)});
    ASSERT_NE(calc, nullptr);
    // "Periodo" is not counted as an asset.
    EXPECT_EQ(dynamic_cast<TComparePriceCalc&>(*calc).SerieCount(), 2u);
    ExpectLines(calc->Values(), {{20, 21, 22}, {30, 30, 32}}, "full");
    EXPECT_EQ(calc->Progress(), 100);
    // A parameter without "_" names nothing: one line filled, the other left empty.
    TCalcIndicatorData* one = Request(2, chart, itComparePrice, {Asset(c_Vale), IntParam("Periodo", 1)});
    ASSERT_NE(one, nullptr);
    ExpectLines(one->Values(), {{20, 21, 22}, {}}, "one asset");
    // A tick recomputes from its bar on, though the second line has no asset: what lies before it stays as it was.
    const_cast<std::vector<double>&>(one->Values()[0])[0] = 12'345;
    // A changed copy goes through ChangeBar, which notifies the calculators; editing the bar in
    // place would tell them nothing.
    TTestBar last = chart.Bars().back();
    last.dClose += 0.5;
    chart.ChangeBar(2, last);
    // The planted 12345 survives only if bar 0 is not computed again. Bar 2 stays at 22 although
    // the chart's close moved by 0.5, because the line shows the other asset's close.
    ExpectLines(one->Values(), {{12'345, 21, 22}, {}}, "one asset after a tick");
  });
}

TEST_F(PairCalcs, CorrelationOfReturns) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, Closes(30, Wave));
    // Doubling cancels out of a return and is exact in binary floating point, so both assets have
    // identical returns and the test can compare with exactly 1.
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute, Closes(30, [](std::size_t i) { return 2 * Wave(i); }));
    const TAssetIdentifier flat{"BBAS3", 'B'};
    // Returns that are all 0 have no variance, which leaves the correlation undefined: NaN is
    // expected, not 0.
    LoadAsset<QuoteRec>(flat, TSerieLevel::lvMinute, Closes(30, [](std::size_t) { return 7.0; }));
    struct TCase {
      const char* name;
      std::size_t nBars;
      ParamArray params;
      bool bNaN;
      double dValue;
    };
    const TCase cases[] = {
        {"the same returns", 30, {Asset(c_Vale), Asset(c_Itub), IntParam("bRealTime", 1)}, false, 1},
        {"a constant asset", 30, {Asset(c_Vale), Asset(flat), IntParam("bRealTime", 1)}, true, 0},
        // The last bar's index must reach 21.
        {"21 bars", 21, {Asset(c_Vale), Asset(c_Itub)}, true, 0},
        {"22 bars", 22, {Asset(c_Vale), Asset(c_Itub)}, false, 1},
    };
    std::int32_t nID = 1;
    for (const TCase& c : cases) {
      TCalcIndicatorData* calc = Request(nID++, Chart(c.nBars), itCorrelation, c.params);
      ASSERT_NE(calc, nullptr) << c.name;
      // The line holds a single value for the whole chart, not one for each bar.
      ASSERT_EQ(calc->Values()[0].size(), 1u) << c.name;
      if (c.bNaN) {
        EXPECT_TRUE(std::isnan(calc->Values()[0][0])) << c.name;
      } else {
        EXPECT_EQ(calc->Values()[0][0], c.dValue) << c.name;
      }
      // An equal request would share this calculator, whatever its series.
      Manager().UnrequestIndicatorDataSerie(calc);
    }
  });
}

// Ten ticks after a recalculation go by; the eleventh recalculates. History that comes later always does.
TEST_F(PairCalcs, ThrottledRecalculation) {
  OnCalc([&] {
    // The assets reach minute 39, beyond the chart's last bar in this test, so a NaN never comes
    // from a missing close.
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, Closes(40, Wave));
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute, Closes(40, [](std::size_t i) { return 2 * Wave(i); }));
    const auto value = [](const TCalcIndicatorData* calc) { return calc->Values()[0][0]; };
    TBarCalcSerie& chart = Chart(20);
    TCalcIndicatorData* calc = Request(1, chart, itCorrelation, {Asset(c_Vale), Asset(c_Itub)});
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(std::isnan(value(calc))) << "too few bars yet";
    // Bars 20 to 29 are the ten ticks held back. From bar 21 on the history would suffice, so the
    // NaN there comes from the throttle alone.
    for (std::size_t i = 20; i < 30; ++i) {
      chart.AddBar(TBarCalcSerie::BarAt(i, 5));
      EXPECT_TRUE(std::isnan(value(calc))) << "held back at bar " << i;
    }
    chart.AddBar(TBarCalcSerie::BarAt(30, 5));
    EXPECT_EQ(value(calc), 1) << "the eleventh";

    // The next request has equal parameters and would otherwise get this calculator, with its tick
    // count and its old chart.
    Manager().UnrequestIndicatorDataSerie(calc);
    TBarCalcSerie& later = Chart(20);
    TCalcIndicatorData* other = Request(2, later, itCorrelation, {Asset(c_Vale), Asset(c_Itub)});
    ASSERT_NE(other, nullptr);
    // Two ticks bring the last index to 21, enough for a value, but they are far from the
    // eleventh.
    later.AddBar(TBarCalcSerie::BarAt(20, 5));
    later.AddBar(TBarCalcSerie::BarAt(21, 5));
    EXPECT_TRUE(std::isnan(value(other))) << "held back";
    // The bars are the same as before; only the kind of notification differs, and that alone
    // brings the value.
    later.Reload(later.Bars());
    EXPECT_EQ(value(other), 1) << "a full notification is never held back";
  });
}

TEST_F(PairCalcs, PairOfIdenticalClosesHasNoZScoreAndNoSignal) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, Closes(30, Wave));
    // An asset paired with itself has a ratio of 1 in v[1] and a differential of 0 in v[8]. With
    // no spread to measure, v[2] and v[9] must be NaN.
    TCalcIndicatorData* calc = Request(1, Chart(30), itLSPair, {Asset(c_Vale), Asset(c_Vale), IntParam("nPeriod", 20)});
    ASSERT_NE(calc, nullptr);
    const TDoubleListArray& v = calc->Values();
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0][0], 0);
    EXPECT_EQ(v[1][0], 1);
    EXPECT_TRUE(std::isnan(v[2][0]));
    EXPECT_EQ(v[3][0], 1);
    EXPECT_EQ(v[8][0], 0);
    EXPECT_TRUE(std::isnan(v[9][0]));
  });
}

TEST_F(PairCalcs, PairWithoutHistoryIsNotANumber) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, Closes(30, Wave));
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute, Closes(30, [](std::size_t i) { return 3 + Wave(i) * 0.5; }));
    TCalcIndicatorData* calc = Request(1, Chart(21), itLSPair, {Asset(c_Vale), Asset(c_Itub)});
    ASSERT_NE(calc, nullptr);
    // With 21 bars the last index is 20, one short, and each line must say so with NaN instead of
    // a 0 that could pass for a result.
    for (const std::vector<double>& line : calc->Values()) EXPECT_TRUE(std::isnan(line[0]));
    Manager().UnrequestIndicatorDataSerie(calc);
    // One more bar is enough. The assets run to minute 29 but the chart ends at minute 21, so the
    // closes expected below are those of minute 21.
    calc = Request(2, Chart(22), itLSPair, {Asset(c_Vale), Asset(c_Itub)});
    ASSERT_NE(calc, nullptr);
    EXPECT_FALSE(std::isnan(calc->Values()[2][0]));
    // The differential and the ratio of the last bar.
    EXPECT_DOUBLE_EQ(calc->Values()[1][0], Wave(21) / (3 + Wave(21) * 0.5));
    EXPECT_DOUBLE_EQ(calc->Values()[8][0], Wave(21) - (3 + Wave(21) * 0.5));
  });
}

TEST_F(PairCalcs, ConfidenceByPeriodAndHalfLife) {
  OnCalc([&] {
    TBarCalcSerie& chart = Chart(3);
    struct TCase {
      std::int64_t nPeriod;
      double t;
      double dConfidence;
    };
    // For a period of 30 the cases place the 90 mark between -2.5 and -2.7, the 95 mark between
    // -2.7 and -3.0 and the 99 mark between -3.0 and -3.6. The period matters too: -3.0 gives 95
    // at 30 but only 90 at 20.
    const TCase cases[] = {{30, -3.0, 95}, {30, -3.6, 99}, {30, -2.7, 90}, {30, -2.5, NAN},
                           {20, -3.0, 90}, {20, -4.2, 99}, {80, -2.9, 95}, {150, -2.88, 95}};
    std::int32_t nID = 1;
    for (const TCase& c : cases) {
      // No asset is loaded and three bars are too few for statistics, but ConfidenceOf is asked
      // directly and needs only the calculator's period.
      auto* calc = dynamic_cast<TLSPairCalc*>(Request(nID++, chart, itLSPair, {IntParam("nPeriod", c.nPeriod)}));
      ASSERT_NE(calc, nullptr);
      const double confidence = calc->ConfidenceOf(c.t);
      // NaN is unequal even to itself, so EXPECT_EQ could not check the case without confidence.
      if (std::isnan(c.dConfidence)) {
        EXPECT_TRUE(std::isnan(confidence)) << c.nPeriod << " " << c.t;
      } else {
        EXPECT_EQ(confidence, c.dConfidence) << c.nPeriod << " " << c.t;
      }
    }
    // The expected value is the decimal logarithm of 2 over 0.1: 0.30103 / 0.1 = 3.0103.
    EXPECT_NEAR(TLSPairCalc::HalfLifeOf(-0.1), 3.0103, 1e-4);
    // A coefficient of 0 means no return to the mean, so there is no half-life: NaN, not infinity.
    EXPECT_TRUE(std::isnan(TLSPairCalc::HalfLifeOf(0)));
  });
}

}  // namespace
}  // namespace velmar::test
