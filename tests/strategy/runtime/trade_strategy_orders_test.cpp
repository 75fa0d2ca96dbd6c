// Order verbs, fill rules and the end of the bar of the trading runtime, driven bar by bar over bars whose prices
// make each rule show.
#include <gmock/gmock.h>

#include "support/statistic_capture.h"
#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using test::TOHLC;
using testing::ElementsAre;

// An order placed on minute bar i executes on bar i + 1, so a test that expects a fill needs a bar
// after the last one it trades on, and the prices of that next bar decide the fill.
class TradeStrategyOrders : public test::TTradeStrategyTest {
 protected:
  std::vector<double> OpenPrices() const {
    std::vector<double> prices;
    for (const auto& trade : strategy->OpenTrades()) prices.push_back(trade->dStartPrice);
    return prices;
  }
  // What the verb answered in the first run of the bar.
  void First(bool& bAnswer, bool bValue) const {
    // Bar calls the verbs again when the strategy asks for a second run. The verb is an argument,
    // so it has already been called by then; only its second answer is dropped, or it would
    // overwrite the one under test.
    if (!strategy->OnRevaluateCovers()) bAnswer = bValue;
  }
  // Quantities carry no sign: a short of 3 reads 3 here, while PositionQty is negative for a
  // short.
  std::vector<std::int64_t> OpenQuantities() const {
    std::vector<std::int64_t> quantities;
    for (const auto& trade : strategy->OpenTrades()) quantities.push_back(trade->nQtd);
    return quantities;
  }
};

// The limit of 10.0 is above the next open of 9.8, so the verb fills at 9.8 within the call. The
// true answer stands for that immediate fill, and the trade is recorded as a market buy that
// starts on bar 1.
TEST_F(TradeStrategyOrders, AnIntradayBuyLimitAboveTheNextOpenFillsThereAtOnce) {
  Minutes({{10, 10.5, 9.5, 10}, {9.8, 10.3, 9.7, 10}, {10, 10, 10, 10}});
  bool bAnswer = false;
  Bar(0, [&] { First(bAnswer, strategy->BuyLimit(Q(0), 0, 10.0, 1, false, false)); });
  EXPECT_TRUE(bAnswer);
  ASSERT_EQ(strategy->OpenTrades().size(), 1U);
  EXPECT_DOUBLE_EQ(strategy->OpenTrades()[0]->dStartPrice, 9.8);
  EXPECT_EQ(strategy->OpenTrades()[0]->otOrderType, OrderType::otBuyAtMarket);
  EXPECT_EQ(strategy->OpenTrades()[0]->qidStart, Q(1));
}

TEST_F(TradeStrategyOrders, ALimitAtTheNextLowFillsOnlyWhenLimitsExecute) {
  for (const bool bAtLimits : {false, true}) {
    Minutes({{10, 10.5, 9.5, 10}, {10.1, 10.5, 10.0, 10.2}, {10, 10, 10, 10}});
    // Minutes replaces the strategy, so the settings have to be given again after it on each pass.
    strategy->SetConfigs({.bExecuteAtLimits = bAtLimits});
    // Starts as true so that the check for false fails if the verb's answer is not stored.
    bool bAnswer = true;
    Bar(0, [&] { First(bAnswer, strategy->BuyLimit(Q(0), 0, 10.0, 1, false, false)); });
    EXPECT_FALSE(bAnswer) << "a limit filling at its own price is pending";
    if (!bAtLimits) {
      EXPECT_TRUE(strategy->OpenTrades().empty());
      continue;
    }
    EXPECT_THAT(OpenPrices(), ElementsAre(10.0));
    EXPECT_EQ(strategy->OpenTrades()[0]->otOrderType, OrderType::otBuy);
  }
}

// Here bar 0 itself decides the fill: a limit of 12.0 over its high of 10.5 gives 10.5 and a trade
// that starts on bar 0, where a minute bar would look to bar 1.
TEST_F(TradeStrategyOrders, DailyBarsFillOnTheBarBeingRun) {
  Dailies({{10, 10.5, 9.5, 10}, {11, 11, 11, 11}, {12, 12, 12, 12}});
  bool bAnswer = false;
  // Above the high: at the high, at once.
  Bar(0, [&] { First(bAnswer, strategy->BuyLimit(Q(0), 0, 12.0, 1, false, false)); });
  EXPECT_TRUE(bAnswer);
  EXPECT_THAT(OpenPrices(), ElementsAre(10.5));
  EXPECT_EQ(strategy->OpenTrades()[0]->qidStart, Q(0));
  // A market order fills at the bar's own close.
  Bar(1, [&] { strategy->BuyAtMarket(Q(1), 1, 1, false); });
  EXPECT_THAT(OpenPrices(), ElementsAre(10.5, 11.0));
}

// The first buy opens at 10.1, between its stop of 10.0 and limit of 10.2, and fills there. The
// second opens at 9.9, below the stop, and fills at 10.0 as the bar rises to 10.1. The sell opens
// at 9.95, between 10.0 and 9.9, and fills there.
TEST_F(TradeStrategyOrders, StopsFillAtTheOpenBeyondTheStopOrAtTheStop) {
  struct TCase {
    TOHLC next;
    bool bBuy;
    double dStop, dLimit, dFill;
  };
  for (const TCase& c :
       {TCase{{10.1, 10.4, 10.0, 10.2}, true, 10.0, 10.2, 10.1}, TCase{{9.9, 10.1, 9.8, 10.0}, true, 10.0, 10.2, 10.0},
        TCase{{9.95, 10.0, 9.9, 9.95}, false, 10.0, 9.9, 9.95}}) {
    Minutes({{10, 10, 9.5, 9.8}, c.next, {10, 10, 10, 10}});
    // The checks need only the start of the bar. No order is placed, so the end of the bar has
    // nothing to fill.
    strategy->OnBeginLooping(Q(0), 0);
    double price = 0;
    // The checks take the limit before the stop, while the verbs take the stop first. Both are
    // doubles, so a swap would compile.
    const CanExecuteType answer =
        c.bBuy ? strategy->CanExecuteBuyStopLimit(c.dLimit, c.dStop, Q(0), 0, price, false, false, false)
               : strategy->CanExecuteSellShortStopLimit(c.dLimit, c.dStop, Q(0), 0, price, false, false, false);
    EXPECT_EQ(answer, CanExecuteType::ceExecute);
    EXPECT_DOUBLE_EQ(price, c.dFill);
  }
}

// A stop entry is registered pending at its stop, and at the end of the bar its stop is its limit too.
TEST_F(TradeStrategyOrders, AStopEntryNeverAnswersTrueAndFillsAtTheEndOfTheBar) {
  Minutes({{10, 10, 9.5, 9.8}, {10.1, 10.4, 9.9, 10.2}, {10, 10, 10, 10}});
  bool bAnswer = true;
  Bar(0, [&] { First(bAnswer, strategy->BuyStop(Q(0), 0, 10.0, 10.2, 1, false, false)); });
  EXPECT_FALSE(bAnswer);
  // With its own limit of 10.2 the order could fill at the open of 10.1. With the limit lowered to
  // the stop, the open lies beyond it, and the fill waits for the bar to pass 10.0.
  EXPECT_THAT(OpenPrices(), ElementsAre(10.0));
  EXPECT_EQ(strategy->OpenTrades()[0]->otOrderType, OrderType::otBuyStop);
}

TEST_F(TradeStrategyOrders, NoVerbPlacesAnythingOnTheLastBar) {
  Minutes({{10, 10, 10, 10}, {10, 10, 10, 10}});
  Bar(1, [&] {
    // Bar 1 is the last of two, so there is no next bar to execute on. Closing and cancelling
    // answer false as well.
    EXPECT_FALSE(strategy->BuyAtMarket(Q(1), 1, 1, false));
    EXPECT_FALSE(strategy->BuyLimit(Q(1), 1, 11, 1, false, false));
    EXPECT_FALSE(strategy->SellToCoverAtMarket(Q(1), 1, -1, false, false));
    EXPECT_FALSE(strategy->ClosePosition(Q(1), 1));
    EXPECT_FALSE(strategy->CancelPendingOrders(Q(1), 1));
  });
  EXPECT_TRUE(strategy->PendingOrders().empty());
  EXPECT_TRUE(strategy->OpenTrades().empty());
}

TEST_F(TradeStrategyOrders, AnEntryAgainstAShortPositionCoversItFirst) {
  // A limit of 9.5 lies between the low of 9 and the open of 10, so it is still pending when the
  // verb returns and can be inspected.
  const std::vector<TOHLC> bars(5, TOHLC{10, 11, 9, 10});
  Minutes(bars);
  Bar(0, [&] { strategy->SellShortAtMarket(Q(0), 0, 3, false); });
  ASSERT_THAT(OpenQuantities(), ElementsAre(3));
  Bar(1, [&] {
    const bool bQueued = strategy->BuyLimit(Q(1), 1, 9.5, 5, false, false);
    // The bar runs again once the fills turned the position.
    if (strategy->OnRevaluateCovers()) return;
    EXPECT_FALSE(bQueued);
    const auto& pending = strategy->PendingOrders();
    ASSERT_EQ(pending.size(), 2U);
    ASSERT_NE(pending[0]->osOrderCover, nullptr);
    EXPECT_EQ(pending[0]->otOrderType, OrderType::otBuyToCover);
    EXPECT_TRUE(pending[0]->osOrderCover->bFakeCover);
    EXPECT_EQ(pending[0]->nQtd, 3);
    EXPECT_EQ(pending[1]->otOrderType, OrderType::otBuy);
    EXPECT_EQ(pending[1]->osOrderCover, nullptr);
    // Of the 5 bought, 3 went to the cover, which leaves 2 for the new long.
    EXPECT_EQ(pending[1]->nQtd, 2);
  });

  // An exit of the same family already there covers the position: nothing more, and the entry keeps its quantity.
  Minutes(bars);
  Bar(0, [&] { strategy->SellShortAtMarket(Q(0), 0, 3, false); });
  Bar(1, [&] {
    // Verbs called from a test have no program line of their own. Different lines keep the exit
    // and the entry apart as separate orders.
    strategy->SetLine(7);
    const bool bPlaced = strategy->BuyToCoverLimit(Q(1), 1, 9.0, 3, false, false);
    strategy->SetLine(8);
    strategy->BuyLimit(Q(1), 1, 9.5, 5, false, false);
    if (strategy->OnRevaluateCovers()) return;
    // For an exit, true means that it was placed: it still stands among the pending orders,
    // whereas the resting entry limit above answered false.
    EXPECT_TRUE(bPlaced);
    const auto& pending = strategy->PendingOrders();
    ASSERT_EQ(pending.size(), 2U);
    EXPECT_FALSE(pending[0]->osOrderCover->bFakeCover);
    EXPECT_EQ(pending[1]->otOrderType, OrderType::otBuy);
    EXPECT_EQ(pending[1]->nQtd, 5);
  });
}

TEST_F(TradeStrategyOrders, ACryptoEntryMustBeAWholeNumberOfLots) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("BTCX");
  info.AssetID.nBolsa = '!';
  info.nLote = info.nMinOrderQtd = 100;
  TAsset& crypto = market.Add(info);
  Minutes(*market->GetData(crypto.AssetID(), true), std::vector<TOHLC>(3, TOHLC{10, 11, 9, 10}));
  Bar(0, [&] {
    if (strategy->OnRevaluateCovers()) return;
    EXPECT_FALSE(strategy->BuyAtMarket(Q(0), 0, 150, false));
    EXPECT_TRUE(strategy->BuyAtMarket(Q(0), 0, 200, false));
  });
  // 150 is one and a half lots of 100 and is refused; 200 is two lots. The single quantity shows
  // that the refused order left nothing behind.
  EXPECT_THAT(OpenQuantities(), ElementsAre(200));
}

TEST_F(TradeStrategyOrders, AReissuedExitUpdatesItsRecordAndAWaitingCloseCountsOnce) {
  Minutes(std::vector<TOHLC>(5, TOHLC{10, 11, 9, 10}));
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 2, false); });
  Bar(1, [&] {
    strategy->SetLine(4);
    strategy->SellToCoverStop(Q(1), 1, 8.0, 8.0, 2, false, false);
  });
  ASSERT_EQ(strategy->PendingOrders().size(), 1U);
  const TQuoteIdentifier created = strategy->PendingOrders()[0]->osOrderCover->qidCreate;
  Bar(2, [&] {
    // The same line as in bar 1 makes this the same order, moved from 8.0 to 8.5. A second record
    // would raise the count below to 3. Neither stop is reached, as the low is 9.
    strategy->SetLine(4);
    strategy->SellToCoverStop(Q(2), 2, 8.5, 8.5, 2, false, false);
    EXPECT_TRUE(strategy->ClosePosition(Q(2), 2));
    // The exit and the waiting close.
    EXPECT_EQ(strategy->NumberOfPendingOrders(Q(2), 2), 2);
  });
  ASSERT_TRUE(strategy->OpenTrades().empty());
  ASSERT_EQ(strategy->ClosedTrades().size(), 1U);
  // The close came at the next bar's open.
  EXPECT_DOUBLE_EQ(strategy->ClosedTrades()[0]->dEndPrice, 10.0);
  // The exit was placed while bar 1 ran, yet it carries the identifier of bar 2, the first bar it
  // can execute on.
  EXPECT_EQ(created, Q(2));
}

TEST_F(TradeStrategyOrders, AMarketExitOfANegativeQuantityCoversAll) {
  Minutes(std::vector<TOHLC>(4, TOHLC{10, 11, 9, 10}));
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 4, false); });
  Bar(1, [&] { EXPECT_TRUE(strategy->SellToCoverAtMarket(Q(1), 1, -1, false, false)); });
  EXPECT_TRUE(strategy->OpenTrades().empty());
  ASSERT_EQ(strategy->ClosedTrades().size(), 1U);
  EXPECT_EQ(strategy->ClosedTrades()[0]->nQtd, 4);
}

TEST_F(TradeStrategyOrders, ABuyAgainstTwoShortsClosesTheNewerAndSplitsTheOlder) {
  Minutes(std::vector<TOHLC>(5, TOHLC{10, 11, 9, 10}));
  Bar(0, [&] { strategy->SellShortAtMarket(Q(0), 0, 2, false); });
  Bar(1, [&] { strategy->SellShortAtMarket(Q(1), 1, 2, false); });
  ASSERT_THAT(OpenQuantities(), ElementsAre(2, 2));
  // The buy of 3 takes the newer short of 2 whole, then 1 of the older 2, so 1 stays open from bar
  // 1. The part split off keeps the start of the trade it came from.
  Bar(2, [&] { strategy->BuyAtMarket(Q(2), 2, 3, false); });
  ASSERT_EQ(strategy->OpenTrades().size(), 1U);
  EXPECT_EQ(strategy->OpenTrades()[0]->nQtd, 1);
  EXPECT_EQ(strategy->OpenTrades()[0]->Side, TradeSide::Sell);
  EXPECT_EQ(strategy->OpenTrades()[0]->qidStart, Q(1));
  const auto& closed = strategy->ClosedTrades();
  ASSERT_EQ(closed.size(), 2U);
  EXPECT_EQ(closed[0]->nQtd, 2);
  EXPECT_EQ(closed[0]->qidStart, Q(2));
  EXPECT_EQ(closed[1]->nQtd, 1);
  EXPECT_EQ(closed[1]->qidStart, Q(1));
  EXPECT_EQ(closed[1]->qidEnd, Q(3));
}

TEST_F(TradeStrategyOrders, ExitsBeyondThePositionAreDroppedInTheOrderPlaced) {
  Minutes(std::vector<TOHLC>(4, TOHLC{10, 11, 9, 10}));
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 5, false); });
  Bar(1, [&] {
    // All three limits lie above the high of 11, so none fills and quantity alone decides what
    // stays. The first covers 3 of the 5, the second is kept because 2 are still uncovered, and
    // the third finds nothing left to cover.
    strategy->SetLine(1);
    strategy->SellToCoverLimit(Q(1), 1, 12, 3, false, false);
    strategy->SetLine(2);
    strategy->SellToCoverLimit(Q(1), 1, 13, 3, false, false);
    strategy->SetLine(3);
    strategy->SellToCoverLimit(Q(1), 1, 14, 2, false, false);
  });
  std::vector<double> limits;
  for (const auto& record : strategy->PendingOrders()) limits.push_back(record->osOrderCover->dLimit);
  EXPECT_THAT(limits, ElementsAre(12, 13));
}

TEST_F(TradeStrategyOrders, AStopExitThatTheMarketPassedBecomesALimitAndBlocksTheBarsLimits) {
  Minutes({{10, 11, 9, 10}, {10, 11, 9, 10}, {9.8, 11, 9, 10}, {10, 10, 10, 10}});
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 2, false); });
  Bar(1, [&] {
    strategy->SetLine(1);
    strategy->SellToCoverStop(Q(1), 1, 10.0, 10.0, 2, false, false);
    strategy->SetLine(2);
    strategy->SellToCoverLimit(Q(1), 1, 12.0, 2, false, false);
  });
  // The limit of the same bar went; the stop, now a sell limit of 10 over a bar that opens at 9.8 and reaches 11,
  // filled at 10.
  ASSERT_EQ(strategy->ClosedTrades().size(), 1U);
  EXPECT_DOUBLE_EQ(strategy->ClosedTrades()[0]->dEndPrice, 10.0);
  // A sell stop passed by the bar could fill at 10 too, so the price does not tell the two apart;
  // the order type shows that the stop became a limit.
  EXPECT_EQ(strategy->ClosedTrades()[0]->osOrderCover->otOrder, OrderType::otSellToCover);
}

TEST_F(TradeStrategyOrders, ARunOverThePriceActionSeriesCountsAsABacktest) {
  Minutes({{10, 11, 9, 10}, {10, 11, 9, 10}});
  const TStatisticCapture statistics;
  // No bar is run: setting the option is what records the backtest, so the capture has to exist
  // before this call.
  strategy->SetConfigs({.bExecuteonPriceAction = true});
  EXPECT_THAT(statistics.Named("Backtest"), ElementsAre("TickTickBacktest|" + data.AssetID().ToString() + "|"));
  EXPECT_THAT(statistics.Named("VelmarAITools"), testing::IsEmpty());
}

}  // namespace
}  // namespace velmar
