// Automatic Fibonacci levels: the range of the last bars, the direction from the more recent extreme, custom
// percentages, and updates of the last bar that move an extreme or none.
#include <gtest/gtest.h>

#include "indicators/market/auto_fibo_calc_sgdb.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class AutoFibo : public TMarketTest {};

std::vector<double> FirstValues(const TDoubleListArray& lines, std::size_t nCount) {
  std::vector<double> out;
  for (std::size_t i = 0; i < nCount; ++i) out.push_back(lines[i].at(0));
  return out;
}

TEST_F(AutoFibo, TheMoreRecentExtremeDecidesTheDirection) {
  OnCalc([&] {
    // A high of 20 at bar 1, then a low of 10 at bar 3: measured up from the low.
    TBarCalcSerie& up = Serie({HighLow(0, 15, 14), HighLow(1, 20, 16), HighLow(2, 17, 12), HighLow(3, 13, 10)});
    TCalcIndicatorData* fibo = Request(1, up, itAutoFibo, {IntParam("Period", 4), IntParam("Levels", 3)});
    ASSERT_NE(fibo, nullptr);
    ASSERT_EQ(fibo->Values().size(), 4U);
    EXPECT_EQ(FirstValues(fibo->Values(), 3), (std::vector<double>{10, 12.36, 13.82}));
    const std::vector<double>& range = fibo->Values()[3];
    ASSERT_EQ(range.size(), 7U);
    EXPECT_EQ(range[0], 10);
    EXPECT_EQ(range[1], 20);
    EXPECT_EQ(range[2], 1);
    EXPECT_EQ(range[3], TBarCalcSerie::MinuteDate(3));
    EXPECT_EQ(range[5], TBarCalcSerie::MinuteDate(1));
    double item = 0;
    ASSERT_TRUE(fibo->GetBasicItem(0, item, 3));
    EXPECT_EQ(item, 10);  // the range line's first value: the lowest low
    EXPECT_FALSE(fibo->GetBasicItem(0, item, 4));
    EXPECT_FALSE(fibo->GetBasicItem(-1, item, 0));

    // A low at bar 0 and the high last: down from the high, the 1.0 level at the low and 1.618 below it.
    TBarCalcSerie& down = Serie({HighLow(0, 12, 10), HighLow(1, 15, 11), HighLow(2, 20, 14)});
    TCalcIndicatorData* fall = Request(2, down, itAutoFibo, {IntParam("Period", 3)});
    ASSERT_EQ(fall->Values().size(), 9U);
    EXPECT_EQ(fall->Values()[0][0], 20);
    EXPECT_DOUBLE_EQ(fall->Values()[6][0], 10);
    EXPECT_DOUBLE_EQ(fall->Values()[7][0], 20 - 10 * 1.618);
    EXPECT_EQ(fall->Values()[8][2], 0);
  });
}

TEST_F(AutoFibo, TheRangeCoversPeriodMinusOneBarsAndCustomLevelsKeepTheirOrder) {
  OnCalc([&] {
    // "Period" 4 over 3 bars: the range covers them all; over 2 bars there is no output.
    TBarCalcSerie& three = Serie({HighLow(0, 30, 5), HighLow(1, 20, 16), HighLow(2, 17, 12)});
    ParamArray params{IntParam("Period", 4), IntParam("HasCustomLevels", 1), FloatParam("CustomLevels", 23.6),
                      FloatParam("CustomLevels", 50), FloatParam("CustomLevels", 78.6)};
    TCalcIndicatorData* fibo = Request(1, three, itAutoFibo, params);
    ASSERT_EQ(fibo->Values().size(), 4U);
    // Both extremes on bar 0: the high decides, down from 30.
    const std::vector<double> expected{30 - 25 * 0.236, 17.5, 30 - 25 * 0.786};
    const std::vector<double> levels = FirstValues(fibo->Values(), 3);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(levels[i], expected[i], 1e-9) << i;
    TBarCalcSerie& two = Serie({HighLow(0, 30, 5), HighLow(1, 20, 16)});
    params.push_back(IntParam("Levels", 99));  // clamped, and ignored beside the custom levels
    EXPECT_TRUE(Request(2, two, itAutoFibo, params)->Values().empty());
  });
}

TEST_F(AutoFibo, AnUpdateOfTheLastBarMovesAnExtremeOrNothing) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({HighLow(0, 15, 14), HighLow(1, 20, 16), HighLow(2, 17, 12)});
    auto* fibo = Request(1, serie, itAutoFibo, {IntParam("Period", 3), IntParam("Levels", 2)});
    ASSERT_NE(fibo, nullptr);
    const TDoubleListArray before = fibo->Values();
    EXPECT_EQ(fibo->CreateIndicatorValuesRT(2), -1);  // neither extreme moved
    EXPECT_EQ(fibo->Values(), before);
    serie.ChangeBar(2, HighLow(2, 21, 12));
    EXPECT_EQ(fibo->Values()[0][0], 21);  // down from the new high
    EXPECT_EQ(fibo->Values()[2][1], 21);
    EXPECT_EQ(fibo->Values()[2][5], TBarCalcSerie::MinuteDate(2));
    serie.AddBar(HighLow(3, 14, 9));  // a new bar: the range from bar 1 on, up from the low of 9
    EXPECT_EQ(fibo->Values()[2][0], 9);
    EXPECT_EQ(fibo->Values()[2][2], 1);
  });
}

}  // namespace
}  // namespace velmar::test
