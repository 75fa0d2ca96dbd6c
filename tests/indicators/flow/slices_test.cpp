// The slice budget of the full walks, and the fixture that the tests of the trade-flow calculators share.
#include <gtest/gtest.h>

#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

TEST(FlowSlice, ChecksTheTimeEveryHundredPagesOrSoManyTrades) {
  const TTestClock clock;
  // With a budget of zero nanoseconds every check of the time finds it spent, so a true result
  // shows exactly when a check takes place.
  SetFlowSliceBudget({.nNanos = 0});
  TFlowSlice pages;
  for (int i = 0; i < 99; ++i) EXPECT_FALSE(pages.PageDone(10)) << i;
  EXPECT_TRUE(pages.PageDone(10));
  TFlowSlice trades;
  // The counts add up over calls: 409,599 trades and one more make 409,600, where the time is
  // checked although only two pages are done.
  EXPECT_FALSE(trades.PageDone(409'599));
  EXPECT_TRUE(trades.PageDone(1));
  TFlowSlice items;
  EXPECT_FALSE(items.ItemsDone(40'959));
  EXPECT_TRUE(items.ItemsDone());
  // Puts the default budget back, since the setting is not tied to this test's slices.
  SetFlowSliceBudget({});
}

TEST(FlowSlice, YieldsOnlyOnceItsTimeIsSpent) {
  TTestClock clock;
  TFlowSlice slice;
  EXPECT_FALSE(slice.ItemsDone(40'960));
  clock.Advance(std::chrono::milliseconds(29));
  // The default budget is spent at 30 ms, not at 29; Spent asks directly, without any item count.
  EXPECT_FALSE(slice.Spent());
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(slice.ItemsDone(40'960));
}

class FlowFixture : public TFlowTest {};

TEST_F(FlowFixture, HoldsTheLoadedAndTheAppendedTrades) {
  const std::vector<IntraSignal> trades = TradeSeries(2'500, June(10, 10));
  OnCalc([&] {
    LoadTrades(trades);
    ASSERT_EQ(Trades().Count(), 2'500);
    AppendTrade(TSerieFixture::Trade(June(10, 11), 2'501, 101.5, 7, TTradeType::ttBuyer));
    ASSERT_EQ(Trades().Count(), 2'501);
    // Indices start at 0, so the appended trade number 2,501 is at index 2,500.
    Trades().SetCurrIndex(2'500);
    EXPECT_EQ(Trades().Close(), 101.5);
    EXPECT_EQ(Trades().Quantidade(), 7);
    Trades().SetCurrIndex(0);
    EXPECT_EQ(Trades().Close(), trades[0].dPrice);
  });
}

}  // namespace
}  // namespace velmar::test
