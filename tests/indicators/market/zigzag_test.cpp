// The swing points: confirmed swings only, equal extremes moving the candidate, and updates that re-walk from the
// later stored candidate.
#include <gtest/gtest.h>

#include "indicators/market/market_fixture.h"
#include "indicators/market/zigzag_calc_sgdb.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class ZigZag : public TMarketTest {
 protected:
  // Highs and lows of a walk with a correction of 10 %: a high of 12 at bar 1, a low of 9 at bar 3, and a last
  // high of 11 at bar 5 that nothing confirms yet.
  static std::vector<TTestBar> Walk() {
    return {HighLow(0, 10, 9.5), HighLow(1, 12, 11),    HighLow(2, 11, 10.5),
            HighLow(3, 10, 9),   HighLow(4, 10.5, 9.5), HighLow(5, 11, 10.8)};
  }
  static ParamArray Params() {
    return {FloatParam("Correction", 0.1), FloatParam("MinRatio", 0.9), FloatParam("MaxRatio", 0.1)};
  }
};

TEST_F(ZigZag, MarksOnlyConfirmedSwings) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Walk());
    auto* zigzag = dynamic_cast<TZigZagCalcSGDB*>(Request(1, serie, itZigZag, Params()));
    ASSERT_NE(zigzag, nullptr);
    ExpectLines(zigzag->Values(), {{0, 12, 0, 9, 0, 0}}, "full");
    EXPECT_DOUBLE_EQ(zigzag->MinCorrection(), 0.1);
    // The ratios are read but change nothing: the defaults give the same line.
    EXPECT_EQ(FullLines(serie, itZigZag, {FloatParam("Correction", 0.1)}), zigzag->Values());
    double value = -1;
    serie.NextAll();
    EXPECT_FALSE(zigzag->GetValue(nullptr, value));  // the last bar has no point
    serie.GoToIndex(1);
    EXPECT_TRUE(zigzag->GetValue(nullptr, value));
    EXPECT_EQ(value, 12);

    // A tick on the forming bar moves nothing.
    TTestBar last = HighLow(5, 11.2, 10.8);
    serie.ChangeBar(5, last);
    ExpectLines(zigzag->Values(), {{0, 12, 0, 9, 0, 0}}, "tick");

    // A new bar that falls 10 % below the candidate confirms it.
    serie.AddBar(HighLow(6, 10, 10));
    ExpectLines(zigzag->Values(), {{0, 12, 0, 9, 0, 11.2, 0}}, "confirmed");
  });
}

TEST_F(ZigZag, EqualExtremesMoveTheCandidateToTheLaterBar) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({HighLow(0, 10, 9.5), HighLow(1, 12, 11.5), HighLow(2, 12, 11.5), HighLow(3, 11, 10.5),
                                  HighLow(4, 10.6, 10), HighLow(5, 10.6, 10), HighLow(6, 12, 11.5)});
    TCalcIndicatorData* zigzag = Request(1, serie, itZigZag, Params());
    ExpectLines(zigzag->Values(), {{0, 0, 12, 0, 0, 10, 0}}, "equal");
  });
}

TEST_F(ZigZag, ShortSeriesAndAnUpdateThatReportsTheChangedSwing) {
  OnCalc([&] {
    TBarCalcSerie& one = Serie({HighLow(0, 10, 9)});
    TCalcIndicatorData* empty = Request(1, one, itZigZag, Params());
    EXPECT_TRUE(empty->Values()[0].empty());
    EXPECT_EQ(empty->CreateIndicatorValuesRT(0), 0);
    Manager().UnrequestIndicatorDataSerie(1);

    // At once at bar 0: its own low confirms its high, and the next bar's rise confirms the low there instead.
    TBarCalcSerie& first = Serie({HighLow(0, 10, 9), HighLow(1, 12, 11)});
    ExpectLines(Request(3, first, itZigZag, Params())->Values(), {{9, 0}}, "bar 0");
    Manager().UnrequestIndicatorDataSerie(3);

    TBarCalcSerie& serie = Serie(Walk());
    TCalcIndicatorData* zigzag = Request(2, serie, itZigZag, Params());
    EXPECT_EQ(zigzag->CreateIndicatorValuesRT(5), -1);  // only the last bar changed
  });
}

}  // namespace
}  // namespace velmar::test
