// Positions, average prices, results and signals of the trading runtime, the rules that limit trading, and the
// rollback of trades.
#include <gmock/gmock.h>

#include "routing/settings/rot_config_manager.h"
#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using test::TOHLC;
using testing::ElementsAre;

class TradeStrategyResults : public test::TTradeStrategyTest {
 protected:
  // Bars that all open at the price given, so that market orders fill there.
  static std::vector<TOHLC> Opens(std::vector<double> opens) {
    std::vector<TOHLC> bars;
    for (const double o : opens) bars.push_back({o, o + 1, o - 1, o});
    return bars;
  }
};

// Each order fills at the open of the bar after it: 2 at 10 on bar 1, 3 at 12 on bar 2. The
// average is (2 * 10 + 3 * 12) / 5 = 11.2.
TEST_F(TradeStrategyResults, TheAveragePriceWeighsTheOpenTrades) {
  Minutes(Opens({10, 10, 12, 12, 12}));
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 2, false); });
  Bar(1, [&] { strategy->BuyAtMarket(Q(1), 1, 3, false); });
  Bar(2, [&] {
    EXPECT_DOUBLE_EQ(strategy->BuyPrice(Q(2), 2), 11.2);
    EXPECT_EQ(strategy->SellPrice(Q(2), 2), 0);
    EXPECT_DOUBLE_EQ(strategy->Price(Q(2), 2), 11.2);
    EXPECT_EQ(strategy->PositionQty(Q(2), 2), 5);
    EXPECT_EQ(strategy->BuyPositionQty(Q(2), 2), 5);
    EXPECT_EQ(strategy->SellPositionQty(Q(2), 2), 0);
    EXPECT_TRUE(strategy->IsBought(Q(2), 2));
    // Lots of 100.
    EXPECT_EQ(strategy->PositionLote(Q(2), 2), 0);
  });
}

// A position of 300 in lots: a lot below 1 counts as 1, as it does for the orders, so that a routing lot of 0 (a lot of
// 1 in quantities of one tenth) does not hide the position.
TEST_F(TradeStrategyResults, PositionsInLotsCountALotBelowOneAsOne) {
  struct TCase {
    const char* strTicker;
    std::int32_t nQtdDigits;
    std::int64_t nLots;
  };
  for (const TCase& c : {TCase{"BTC/USDT", 0, 3}, TCase{"ETH/USDT", 1, 300}}) {
    SCOPED_TRACE(c.strTicker);
    TNewTickerInfo info = test::TTestLoader::PairInfo(c.strTicker, '$');
    info.nLote = c.nQtdDigits == 0 ? 100 : 1;
    info.nQtdDigits = c.nQtdDigits;
    info.dQtdIncrement = 1;
    info.nMinOrderQtd = 1;
    TAsset& stock = market.Add(info);
    // The premise of the second case: a lot of 1 with one quantity digit gives a routing lot of 0.
    // Counted as 1, it turns 300 into 300 lots, where the lot of 100 gives 3.
    ASSERT_EQ(stock.RotLote(), c.nQtdDigits == 0 ? 100 : 0);
    for (const bool bBuy : {true, false}) {
      // Loads the bars again for each direction, so that the short does not meet the long of the
      // round before.
      Minutes(*market->GetData(stock.AssetID(), true), Opens({10, 10, 10}));
      Bar(0, [&] {
        if (bBuy) {
          strategy->BuyAtMarket(Q(0), 0, 300, false);
        } else {
          strategy->SellShortAtMarket(Q(0), 0, 300, false);
        }
      });
      strategy->OnBeginLooping(Q(1), 1);
      EXPECT_EQ(strategy->PositionLote(Q(1), 1), bBuy ? c.nLots : -c.nLots);
      EXPECT_EQ(strategy->BuyPositionLote(Q(1), 1), bBuy ? c.nLots : 0);
      EXPECT_EQ(strategy->SellPositionLote(Q(1), 1), bBuy ? 0 : c.nLots);
    }
  }
}

// Buys 5 at 10, then sells 2 at 12, the open of bar 2. Without the setting the average stays 10;
// with it the proceeds come off the cost: (5 * 10 - 2 * 12) / 3 = 26 / 3, about 8.67.
TEST_F(TradeStrategyResults, APartialExitMovesTheAverageOnlyWithTheRoutingSetting) {
  for (const bool bUpdate : {false, true}) {
    TRotConfigManager settings;
    settings.Results().SetUpdateAvgPositionPrice(bUpdate);
    routingSettings = &settings;
    Minutes(Opens({10, 10, 12, 12, 12}));
    Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 5, false); });
    Bar(1, [&] { strategy->SellToCoverAtMarket(Q(1), 1, 2, false, false); });
    Bar(2, [&] { EXPECT_DOUBLE_EQ(strategy->BuyPrice(Q(2), 2), bUpdate ? 26.0 / 3 : 10.0) << bUpdate; });
    // The local settings die with this round of the loop, so the fixture must not keep their
    // address.
    routingSettings = nullptr;
  }
}

TEST_F(TradeStrategyResults, SignalsOfOneQuoteMergeAtOnePrice) {
  Minutes(Opens({10, 10, 10}));
  Bar(0, [&] {
    strategy->BuyAtMarket(Q(0), 0, 2, false);
    strategy->BuyAtMarket(Q(0), 0, 3, false);
  });
  std::vector<std::unique_ptr<SignalStgRec>> signals;
  EXPECT_TRUE(strategy->GetSignal(Q(1), signals));
  ASSERT_EQ(signals.size(), 1U);
  EXPECT_EQ(signals[0]->nKind, SignalStgRec::c_nBuy);
  EXPECT_EQ(signals[0]->nQtd, 5);
  EXPECT_EQ(signals[0]->dPrice, 10);
  EXPECT_FALSE(signals[0]->bPending);
  signals.clear();
  // The signal belongs to the quote of the fill, bar 1; bar 0, where the two orders were placed,
  // has none.
  EXPECT_FALSE(strategy->GetSignal(Q(0), signals));
}

// Results by hand: bought 1 at 10 and sold at 13, bought 1 at 12 and sold at 16; the stock's point value is 1.
TEST_F(TradeStrategyResults, ClosedTradesCountInTheTotalsAndTheDay) {
  // On daily bars an order fills at the close of its own bar, so each bar's single price is the
  // fill price of the order placed on it.
  Dailies({{10, 10, 10, 10}, {13, 13, 13, 13}, {12, 12, 12, 12}, {16, 16, 16, 16}, {17, 17, 17, 17}});
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 1, false); });
  Bar(1, [&] { strategy->SellToCoverAtMarket(Q(1), 1, -1, false, false); });
  EXPECT_EQ(strategy->LastTradeResult(Q(1), 1), 3);
  Bar(2, [&] { strategy->BuyAtMarket(Q(2), 2, 1, false); });
  Bar(3, [&] { strategy->SellToCoverAtMarket(Q(3), 3, -1, false, false); });
  EXPECT_EQ(strategy->LastTradeResult(Q(3), 3), 4);
  EXPECT_EQ(strategy->AutomationResult(Q(3), 3, false), 7);
  EXPECT_EQ(strategy->AvgTradesResult(Q(3), 3, false), 3.5);
  // The day of bar 3 has its own trade only.
  EXPECT_EQ(strategy->AvgTradesResultDaily(Q(3), 3, false), 4);
  EXPECT_EQ(strategy->DailyResult(Q(3), 3, false), 4);
}

// Taken-back trades leave the totals: run again, the bars count them once.
TEST_F(TradeStrategyResults, RolledBackTradesDoNotCountTwice) {
  Dailies({{10, 10, 10, 10}, {13, 13, 13, 13}, {12, 12, 12, 12}, {16, 16, 16, 16}, {17, 17, 17, 17}});
  std::vector<TQuoteIdentifier> cleared;
  strategy->SetOnClearTrades([&](TLanguageTradeStrategy&, const TQuoteIdentifier& qid) { cleared.push_back(qid); });
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 1, false); });
  Bar(1, [&] { strategy->SellToCoverAtMarket(Q(1), 1, -1, false, false); });
  Bar(2, [&] { strategy->BuyAtMarket(Q(2), 2, 1, false); });
  Bar(3, [&] { strategy->SellToCoverAtMarket(Q(3), 3, -1, false, false); });

  // The cut falls on the bar of the second entry. The first trade, closed on bar 1, stays in the
  // totals with its 3; the second loses its exit on bar 3 but keeps its entry.
  strategy->ClearTradesFrom(Q(2), 2);
  EXPECT_THAT(cleared, ElementsAre(Q(2)));
  ASSERT_EQ(strategy->OpenTrades().size(), 1U) << "entered at the quote: reopened";
  EXPECT_EQ(strategy->ClosedTradesInfo().nCountHistoryClosedTrades, 1);
  EXPECT_EQ(strategy->ClosedTradesInfo().dHistoryClosedTradesResult, 3);
  EXPECT_EQ(strategy->ClosedTradesInfo().nCountDailyClosedTrades, 0);

  // Repeats the exit alone, as the entry survived. A total that had kept the taken-back 4 would
  // now read 11 instead of 7.
  Bar(3, [&] { strategy->SellToCoverAtMarket(Q(3), 3, -1, false, false); });
  EXPECT_EQ(strategy->AutomationResult(Q(3), 3, false), 7);
  EXPECT_EQ(strategy->AvgTradesResult(Q(3), 3, false), 3.5);
  EXPECT_EQ(strategy->ClosedTradesInfo().nCountDailyClosedTrades, 1);
  EXPECT_EQ(strategy->ClosedTradesInfo().dDailyClosedTradesResult, 4);

  // Before every trade: both lists empty, trading enabled.
  strategy->ClearTradesFrom({Q(0).dtDate - 1, 0}, 0);
  EXPECT_TRUE(strategy->OpenTrades().empty());
  EXPECT_TRUE(strategy->ClosedTrades().empty());
  EXPECT_TRUE(strategy->Enabled());
  EXPECT_EQ(strategy->ClosedTradesInfo().nCountHistoryClosedTrades, 0);
  EXPECT_EQ(strategy->ClosedTradesInfo().dHistoryClosedTradesResult, 0);
}

TEST_F(TradeStrategyResults, TheWindowAllowsItsLastMillisecondOnly) {
  const auto at = [](int day, int hour, int minute, int second, int ms) {
    return EncodeDateTime(2024, 5, day, hour, minute, second, ms);
  };
  Minutes(Opens({10, 10, 10, 10, 10}),
          {at(2, 10, 30, 0, 0), at(2, 10, 59, 59, 999), at(2, 11, 0, 0, 0), at(4, 10, 30, 0, 0), at(4, 10, 31, 0, 0)});
  // The end is 3 May 11:00, yet 11:00 on 2 May is refused: the time of day is a bound of its own,
  // with the end left out, and so is the date. 4 May 10:30 lies within the hours and is refused by
  // its date.
  strategy->SetConfigs({.bUseConfigPos = true,
                        .bUseInterval = true,
                        .dtStart = at(2, 10, 0, 0, 0),
                        .dtEnd = at(3, 11, 0, 0, 0),
                        .bUseLastDate = true,
                        .nMaxQtd = 100});
  std::vector<bool> allowed;
  for (int i = 0; i < 3; ++i) {
    strategy->OnBeginLooping(Q(i), i);
    // An order asked for on bar i is judged by the time of bar i + 1, which is why bar 1, itself
    // inside the window, is refused.
    allowed.push_back(strategy->CanSendOrder(strategy.get(), 0, Q(i), i, 1, OrderType::otUnknown));
  }
  // Executing at 10:59:59.999, at 11:00:00.000 and on 4 May.
  EXPECT_THAT(allowed, ElementsAre(true, false, false));
}

TEST_F(TradeStrategyResults, TheDirectionGatesEntriesButNotExitsOrReversals) {
  Minutes(Opens({10, 10, 10, 10}));
  // The largest quantity of 100 leaves room, so that a refusal here comes from the direction and
  // not from the size.
  strategy->SetConfigs({.bUseConfigPos = true, .lpoPosition = TLanguagePositionOption::lpoBuyOnly, .nMaxQtd = 100});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_FALSE(strategy->SellShortAtMarket(Q(0), 0, 1, false));
  // A reversal reads the side the other way round from an entry: with buys only, side 1 passes and
  // side 0 is refused.
  EXPECT_TRUE(strategy->CanSendOrder(strategy.get(), 1, Q(0), 0, 1, OrderType::otReverse));
  EXPECT_FALSE(strategy->CanSendOrder(strategy.get(), 0, Q(0), 0, 1, OrderType::otReverse));
  EXPECT_TRUE(strategy->BuyAtMarket(Q(0), 0, 1, false));
}

TEST_F(TradeStrategyResults, TheLargestPositionCountsQueuedOrders) {
  Minutes(Opens({10, 10, 10, 10}));
  strategy->SetConfigs({.bUseConfigPos = true, .nMaxQtd = 5});
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 3, false); });
  strategy->OnBeginLooping(Q(1), 1);
  // Placed outside Bar, so the order is still queued while the limits are asked.
  ASSERT_TRUE(strategy->BuyAtMarket(Q(1), 1, 1, false));
  const auto can = [&](std::uint8_t side, std::int64_t qty) {
    return strategy->CanSendOrder(strategy.get(), side, Q(1), 1, qty, OrderType::otUnknown);
  };
  // Long 3, with a buy of 1 queued and a limit of 5. Buys count the queue: 3 + 1 + 1 = 5 passes,
  // while 2 more would make 6. Sells start from the 3 that are held: 3 - 8 = -5 passes, 3 - 9 = -6
  // does not.
  EXPECT_TRUE(can(0, 1));
  EXPECT_FALSE(can(0, 2));
  EXPECT_TRUE(can(1, 8));
  EXPECT_FALSE(can(1, 9));
}

TEST_F(TradeStrategyResults, TheGainGoalPlacesALimitWhereTheDayReachesIt) {
  for (const std::int64_t nQtdByOrder : {1, 0}) {
    Minutes({{10, 10, 10, 10}, {10, 10, 10, 10}, {10, 60, 10, 20}, {20, 20, 20, 20}});
    strategy->SetConfigs({.bGainGoal = true, .dGainValue = 100, .nQtdByOrder = nQtdByOrder});
    Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 2, false); });
    // Starts the bar and applies the limits by hand instead of through Bar, which could go on to
    // fill the exit and leave nothing pending to look at.
    strategy->OnBeginLooping(Q(1), 1);
    strategy->CheckApplyRestrictions(1, true);
    const auto& pending = strategy->PendingOrders();
    ASSERT_EQ(pending.size(), 1U);
    EXPECT_TRUE(pending[0]->bFromRisk);
    EXPECT_EQ(pending[0]->otOrderType, OrderType::otSellToCover);
    EXPECT_EQ(pending[0]->nQtd, 2);
    // 10 + 100 / 2, or the close without a quantity by order.
    EXPECT_DOUBLE_EQ(pending[0]->osOrderCover->dLimit, nQtdByOrder ? 60.0 : 20.0);
  }
}

// A long of 2 bought at 10. The gain goal of 100 places a sell limit at 60 and the loss limit of -6 a sell stop at 7;
// the next bar opens at 10 and passes each level: the exit fills at its own level, not at the open where the walk over
// the bar starts.
TEST_F(TradeStrategyResults, ARiskExitFillsAtItsLevelNotWhereTheWalkStarts) {
  struct TCase {
    const char* strName;
    TOHLC next;
    TDebugConfigurations configs;
    double dEnd;
  };
  // The gain of 100 over 2 units is 50 each, hence 60; the loss of -6 is 3 each, hence 10 - 3 = 7.
  // The bars go past the levels, to 61 and 5, and close elsewhere, so a fill at the open, the
  // extreme or the close would show.
  const TCase cases[] = {
      {"gain goal", {10, 61, 10, 20}, {.bGainGoal = true, .dGainValue = 100, .nQtdByOrder = 1}, 60},
      {"loss limit", {10, 10.5, 5, 6}, {.bLossLimit = true, .dLossValue = -6, .nQtdByOrder = 1}, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.strName);
    Minutes({{10, 10, 10, 10}, {10, 10, 10, 10}, c.next, {20, 20, 20, 20}});
    strategy->SetConfigs(c.configs);
    Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 2, false); });
    // No order is placed by hand here: the exit comes from the limits alone, placed on bar 1 and
    // filled on bar 2.
    Bar(1);
    ASSERT_EQ(strategy->ClosedTrades().size(), 1U);
    const TradeStgRec& trade = *strategy->ClosedTrades()[0];
    EXPECT_DOUBLE_EQ(trade.dStartPrice, 10);
    EXPECT_EQ(trade.nQtd, 2);
    EXPECT_DOUBLE_EQ(trade.dEndPrice, c.dEnd);
    EXPECT_EQ(trade.qidEnd, Q(2));
    EXPECT_TRUE(strategy->OpenTrades().empty());
  }
}

TEST_F(TradeStrategyResults, ALossLimitReachedWhileFlatStopsTradingUntilTheNextDay) {
  const TDateTime day1 = Morning(0);
  const TDateTime day2 = Morning(1);
  Minutes(Opens({10, 10, 5, 5, 5, 8, 8, 8}), {day1, day1 + OneMinute, day1 + 2 * OneMinute, day1 + 3 * OneMinute,
                                              day1 + 4 * OneMinute, day2, day2 + OneMinute, day2 + 2 * OneMinute});
  strategy->SetConfigs({.bLossLimit = true, .dLossValue = -3});
  Bar(0, [&] { strategy->BuyAtMarket(Q(0), 0, 1, false); });
  // Fills at the open of bar 2, so the loss of 5 passes the limit of 3 by the very trade that
  // leaves the position flat.
  Bar(1, [&] { strategy->SellToCoverAtMarket(Q(1), 1, -1, false, false); });
  ASSERT_EQ(strategy->ClosedTrades().size(), 1U);
  // The loss is measured to the exit at the open of 5; the low of 4 on the same bar does not
  // count.
  EXPECT_EQ(strategy->ClosedTrades()[0]->drpReport.dMaxLoss, -5);
  // Starts as true so that the refusal, and not the initial value, makes it false.
  bool bBought = true;
  Bar(2, [&] { bBought = strategy->BuyAtMarket(Q(2), 2, 1, false); });
  EXPECT_FALSE(bBought);
  EXPECT_FALSE(strategy->Enabled());
  Bar(3);
  Bar(4);

  // The first bar of the next day trades again.
  Bar(5, [&] {
    const bool bPlaced = strategy->BuyAtMarket(Q(5), 5, 1, false);
    // The body may run again on the same bar to re-evaluate covers. The answer of such a pass is
    // not recorded, so bBought tells whether the ordinary pass was accepted.
    if (!strategy->OnRevaluateCovers()) bBought = bPlaced;
  });
  EXPECT_TRUE(bBought);
}

}  // namespace
}  // namespace velmar
