// The fill checks of simulated orders on the bar that they execute on: whether an exit may be judged at all, the price
// that a check writes when nothing fills, the fill prices of stops, slippage and the second run of a bar, where the
// exits of a position opened within the bar are judged against what came after the entry.
#include <gmock/gmock.h>

#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using test::TOHLC;

class TradeStrategyFills : public test::TTradeStrategyTest {
 protected:
  struct TCheck {
    CanExecuteType answer = CanExecuteType::ceFail;
    double dPrice = -1;
  };

  // Three minute bars: the first is run, the second is the one the orders execute on.
  void NextBar(const TOHLC& next) { Minutes({{10, 10, 10, 10}, next, {10, 10, 10, 10}}); }

  // The raw trade series: trades a second apart from 10:00, each at its price and of its kind.
  void Trades(const std::vector<std::pair<double, TTradeType>>& trades) {
    strategy.reset();
    view = std::make_unique<TCustomPriceSGDB>(&data, TSerieLevel::lvTrade, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    std::vector<IntraSignal> items;
    for (std::size_t i = 0; i < trades.size(); ++i) {
      items.push_back(test::TSerieFixture::Trade(Morning() + static_cast<double>(i) * OneSecond,
                                                 static_cast<std::uint32_t>(i + 1), trades[i].first, 100,
                                                 trades[i].second));
    }
    const TDataSerieIdentifier id{data.AssetID(), TSerieLevel::lvTrade, 1, 1};
    data.AddQuoteSerie({.DataSerieID = id,
                        .Serie = test::TSerieFixture::Batch(id, std::span<const IntraSignal>(items)),
                        .dtDelay = GetNanoTickCount()},
                       false);
    Make();
  }

  // Renko bricks a minute apart, each with its volume.
  void Renko(const std::vector<std::pair<TOHLC, double>>& bricks) {
    strategy.reset();
    view = std::make_unique<TCustomPriceSGDB>(&data, TSerieLevel::lvRenko, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    std::vector<QuoteRec> items;
    for (std::size_t i = 0; i < bricks.size(); ++i) {
      const auto& [bar, volume] = bricks[i];
      items.push_back(
          test::TSerieFixture::Bar(Morning() + static_cast<double>(i) * OneMinute, bar.o, bar.h, bar.l, bar.c, volume));
    }
    const TDataSerieIdentifier id{data.AssetID(), TSerieLevel::lvRenko, 1, 1};
    data.AddQuoteSerie({.DataSerieID = id,
                        .Serie = test::TSerieFixture::Batch(id, std::span<const QuoteRec>(items)),
                        .dtDelay = GetNanoTickCount()},
                       false);
    Make();
  }

  TCheck BuyLimit(double dLimit, bool bIsCover = false, bool bFake = false, int nBar = 0) {
    TCheck check;
    check.answer = strategy->CanExecuteBuyLimit(dLimit, Q(nBar), nBar, check.dPrice, bIsCover, bFake);
    return check;
  }
  TCheck SellLimit(double dLimit, bool bIsCover = false, bool bFake = false, int nBar = 0) {
    TCheck check;
    check.answer = strategy->CanExecuteSellShortLimit(dLimit, Q(nBar), nBar, check.dPrice, bIsCover, bFake);
    return check;
  }
  TCheck BuyStop(double dStop, double dLimit, bool bIsCover = false, int nBar = 0) {
    TCheck check;
    check.answer = strategy->CanExecuteBuyStopLimit(dLimit, dStop, Q(nBar), nBar, check.dPrice, bIsCover, false, false);
    return check;
  }
  TCheck SellStop(double dStop, double dLimit, bool bIsCover = false, int nBar = 0) {
    TCheck check;
    check.answer =
        strategy->CanExecuteSellShortStopLimit(dLimit, dStop, Q(nBar), nBar, check.dPrice, bIsCover, false, false);
    return check;
  }
  TCheck Exit(OrderType type, double dLimit, double dStop, int nBar) {
    OrderStgRec exit;
    exit.otOrder = type;
    exit.dLimit = dLimit;
    exit.dStop = dStop;
    exit.nQtd = 1;
    TCheck check;
    check.answer = strategy->CanExecuteExit(exit, Q(nBar), check.dPrice, nBar);
    return check;
  }

  // Runs bar 0 with an entry of one in its first run and the checks in its second, which the new position asks for.
  void SecondRunAfter(const std::function<void()>& entry, const std::function<void()>& checks) {
    bool bSecondRun = false;
    Bar(0, [&] {
      if (!strategy->OnRevaluateCovers()) return entry();
      bSecondRun = true;
      checks();
    });
    EXPECT_TRUE(bSecondRun);
  }
};

void ExpectCheck(const char* strWhat, CanExecuteType answer, double dPrice, CanExecuteType expected, double dExpected) {
  EXPECT_EQ(answer, expected) << strWhat;
  EXPECT_DOUBLE_EQ(dPrice, dExpected) << strWhat;
}
#define EXPECT_CHECK(check, expected, price) ExpectCheck(#check, (check).answer, (check).dPrice, expected, price)

// An exit closes a position: without one it is refused, unless the runtime placed it to flatten before an opposite
// entry; an entry needs none.
TEST_F(TradeStrategyFills, AnExitIsJudgedOnlyAgainstThePositionItCloses) {
  NextBar({9.8, 10.3, 9.7, 10});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_CHECK(BuyLimit(10.0, true), CanExecuteType::ceFail, 10.0);
  EXPECT_CHECK(SellLimit(9.9, true), CanExecuteType::ceFail, 9.9);
  EXPECT_CHECK(BuyLimit(10.0, true, true), CanExecuteType::ceExecute, 9.8);
  EXPECT_CHECK(BuyLimit(10.0), CanExecuteType::ceExecute, 9.8);
  EXPECT_CHECK(SellLimit(9.9), CanExecuteType::ceExecute, 9.9);
}

// A check that does not fill leaves the order's own limit as the price.
TEST_F(TradeStrategyFills, ACheckThatDoesNotFillWritesTheLimit) {
  NextBar({10, 10.3, 9.7, 10});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_CHECK(BuyLimit(9.5), CanExecuteType::cePending, 9.5);
  EXPECT_CHECK(SellLimit(10.5), CanExecuteType::cePending, 10.5);
  EXPECT_CHECK(BuyStop(10.5, 10.6), CanExecuteType::cePending, 10.6);
  EXPECT_CHECK(SellStop(9.5, 9.4), CanExecuteType::cePending, 9.4);
  EXPECT_CHECK(BuyStop(10.5, 10.6, true), CanExecuteType::ceFail, 10.6);
  EXPECT_CHECK(SellStop(9.5, 9.4, true), CanExecuteType::ceFail, 9.4);
}

// A sell stop fills at the open when the bar opened between its stop and its limit, at the stop when the bar passes
// it, else at its limit, at most the high (a limit that is not a number counts as reached).
TEST_F(TradeStrategyFills, ASellStopFillsAtTheOpenTheStopOrTheLimit) {
  struct TCase {
    TOHLC next;
    double dStop, dLimit, dFill;
  };
  for (const TCase& c : {TCase{{9.95, 10.0, 9.9, 9.95}, 10.0, 9.9, 9.95}, TCase{{9.8, 10.0, 9.7, 9.8}, 10.0, 9.9, 10.0},
                         TCase{{10.1, 10.3, 10.0, 10.1}, 10.5, NaN, 10.3}}) {
    SCOPED_TRACE(c.dFill);
    NextBar(c.next);
    strategy->OnBeginLooping(Q(0), 0);
    EXPECT_CHECK(SellStop(c.dStop, c.dLimit), CanExecuteType::ceExecute, c.dFill);
  }
}

// A buy-to-cover limit of a short position, judged outside the second run of a bar, fills at its own limit.
TEST_F(TradeStrategyFills, ABuyToCoverLimitFillsAtItsLimit) {
  Minutes({{10, 10, 10, 10}, {10, 10, 10, 10}, {10, 10.5, 9, 9.8}, {10, 10, 10, 10}});
  Bar(0, [&] { strategy->SellShortAtMarket(Q(0), 0, 1, false); });
  ASSERT_EQ(strategy->PositionQty(Q(1), 1), -1);
  strategy->OnBeginLooping(Q(1), 1);
  ASSERT_FALSE(strategy->OnRevaluateCovers());
  EXPECT_CHECK(Exit(OrderType::otBuyToCover, 9.5, -1, 1), CanExecuteType::ceExecute, 9.5);
  EXPECT_CHECK(Exit(OrderType::otBuyToCover, 8.5, -1, 1), CanExecuteType::cePending, 8.5);
}

// The second run of a rising bar, a long of one bought at its open of 10 (high 11, low 9, close 10.5): a sell exit
// below the entry came before it and fills at the entry; one above it fills at its limit; one above the high never
// fills; and an entry is not judged again.
TEST_F(TradeStrategyFills, TheSecondRunJudgesTheExitsOfAPositionOpenedInTheBar) {
  NextBar({10, 11, 9, 10.5});
  SecondRunAfter([&] { strategy->BuyAtMarket(Q(0), 0, 1, false); },
                 [&] {
                   EXPECT_CHECK(SellLimit(9.5, true), CanExecuteType::ceExecute, 10);
                   EXPECT_CHECK(SellLimit(10.5, true), CanExecuteType::ceExecute, 10.5);
                   EXPECT_CHECK(SellLimit(11.5, true), CanExecuteType::cePending, 11.5);
                   EXPECT_CHECK(SellLimit(10.5), CanExecuteType::ceFail, 10.5);
                 });
}

// The second run of a falling bar (open 10, high 10.2, low 9, close 9.5) after a buy at the open: a sell stop above
// the entry is reached after it and fills at the entry.
TEST_F(TradeStrategyFills, TheSecondRunOfAFallingBarFillsASellStopAtTheEntry) {
  NextBar({10, 10.2, 9, 9.5});
  SecondRunAfter([&] { strategy->BuyAtMarket(Q(0), 0, 1, false); },
                 [&] { EXPECT_CHECK(SellStop(10.1, 10.0, true), CanExecuteType::ceExecute, 10); });
}

// Entries by a buy stop above the open, at 10.5 on a rising bar (open 10, high 11, low 9, close 10.4) and at 10.1 on a
// falling one (open 10, high 10.2, low 9, close 9.5). On the rising bar the close stays below the entry, and a sell
// limit at the close is reached after the entry and fills at it; on the falling bar a sell stop at 9.3 comes after
// the entry and fills at its stop.
TEST_F(TradeStrategyFills, TheSecondRunAfterAStopEntryAboveTheOpen) {
  NextBar({10, 11, 9, 10.4});
  SecondRunAfter([&] { strategy->BuyStop(Q(0), 0, 10.5, 10.6, 1, false, false); },
                 [&] {
                   ASSERT_EQ(strategy->OpenTrades().size(), 1U);
                   EXPECT_DOUBLE_EQ(strategy->OpenTrades()[0]->dStartPrice, 10.5);
                   EXPECT_CHECK(SellLimit(10.4, true), CanExecuteType::ceExecute, 10.5);
                 });
  NextBar({10, 10.2, 9, 9.5});
  SecondRunAfter([&] { strategy->BuyStop(Q(0), 0, 10.1, 10.2, 1, false, false); },
                 [&] {
                   ASSERT_EQ(strategy->OpenTrades().size(), 1U);
                   EXPECT_DOUBLE_EQ(strategy->OpenTrades()[0]->dStartPrice, 10.1);
                   EXPECT_CHECK(SellStop(9.3, 9.2, true), CanExecuteType::ceExecute, 9.3);
                 });
}

// A short of one entered by a stop at 9.6 on a falling bar (open 10, high 10.5, low 9, close 9.2): in the second run a
// buy-to-cover limit at 9.8 lies in the part of the bar before the entry, and does not fill.
TEST_F(TradeStrategyFills, TheSecondRunLeavesABuyToCoverAboveAStopEntryPending) {
  NextBar({10, 10.5, 9, 9.2});
  SecondRunAfter([&] { strategy->SellShortStop(Q(0), 0, 9.6, 9.6, 1, false, false); },
                 [&] {
                   ASSERT_EQ(strategy->PositionQty(Q(0), 0), -1);
                   EXPECT_CHECK(BuyLimit(9.8, true), CanExecuteType::cePending, 9.8);
                 });
}

// On renko series a stop that the brick's close passed fills at that close, not at the next brick's open, and a brick
// without volume fills nothing.
TEST_F(TradeStrategyFills, RenkoStopsFillAtTheBricksCloseAndABrickWithoutVolumeFillsNothing) {
  Renko({{{10, 10.5, 10, 10.5}, 1000}, {{10.7, 11, 10.6, 11}, 1000}, {{11, 11, 11, 11}, 1000}});
  ASSERT_EQ(view->Count(), 3);
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_CHECK(BuyStop(10.4, 10.8), CanExecuteType::ceExecute, 10.5);

  Renko({{{10.5, 10.5, 10, 10}, 1000}, {{9.8, 9.9, 9.5, 9.5}, 1000}, {{9.5, 9.5, 9.5, 9.5}, 1000}});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_CHECK(SellStop(10.2, 9.7), CanExecuteType::ceExecute, 10);

  Renko({{{10, 10.5, 10, 10.5}, 0}, {{10.7, 11, 10.6, 11}, 1}, {{11, 11, 11, 11}, 1}});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_CHECK(BuyLimit(11), CanExecuteType::ceFail, 11);
  strategy->OnBeginLooping(Q(1), 1);
  EXPECT_CHECK(BuyLimit(11.5, false, false, 1), CanExecuteType::ceExecute, 11);
}

// With an ask spread of 0.5 the second run judges a buy exit against the bar raised by the spread: a short of a lot
// entered by a sell limit at 10.9 on a rising bar (open 10, high 11, low 9, close 11) leaves a buy-to-cover at 10.8
// before the entry, pending, since the raised high of 11.5 puts it inside the bar.
TEST_F(TradeStrategyFills, TheSecondRunRaisesTheBarByTheSpreadForBuyExits) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("SPRD");
  info.AssetID.nBolsa = 'M';
  TAsset& asset = market.Add(info);
  Minutes(*market->GetData(asset.AssetID(), true), {{10, 10, 10, 10}, {10, 11, 9, 11}, {10, 10, 10, 10}});
  strategy->SetConfigs({.dSpreadAskTicks = 0.5});
  SecondRunAfter([&] { strategy->SellShortLimit(Q(0), 0, 10.9, 100, false, false); },
                 [&] {
                   ASSERT_EQ(strategy->PositionQty(Q(0), 0), -100);
                   EXPECT_CHECK(BuyLimit(10.8, true), CanExecuteType::cePending, 10.8);
                   EXPECT_CHECK(BuyLimit(10.95, true), CanExecuteType::ceExecute, 10.9);
                 });
}

// The second run on renko series sets the bar against the brick's close, where a market entry fills: a long bought at
// 10.5 with the next brick at 10.7, 11.2, 10.6 and 10.6 rose from the entry, so a sell limit at 10.65 came after it.
TEST_F(TradeStrategyFills, TheSecondRunOnRenkoSeriesStartsFromTheBricksClose) {
  Renko({{{10, 10.5, 10, 10.5}, 1000}, {{10.7, 11.2, 10.6, 10.6}, 1000}, {{11, 11, 11, 11}, 1000}});
  SecondRunAfter([&] { strategy->BuyAtMarket(Q(0), 0, 1, false); },
                 [&] {
                   ASSERT_EQ(strategy->OpenTrades().size(), 1U);
                   EXPECT_DOUBLE_EQ(strategy->OpenTrades()[0]->dStartPrice, 10.5);
                   EXPECT_CHECK(SellLimit(10.65, true), CanExecuteType::ceExecute, 10.65);
                 });
}

// On the raw trade series an order executes on the next regular trade, passing over trades off the exchange; when
// none follows, on the next trade whatever its kind.
TEST_F(TradeStrategyFills, OnTheTradeSeriesAnOrderExecutesOnTheNextRegularTrade) {
  using enum TTradeType;
  Trades({{10, ttNone}, {10.5, ttOffExchange}, {11, ttNone}, {11.5, ttOffExchangeBuyer}, {12, ttOffExchangeSeller}});
  ASSERT_EQ(view->Count(), 5);
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_CHECK(BuyLimit(13), CanExecuteType::ceExecute, 11);
  strategy->OnBeginLooping(Q(2), 2);
  EXPECT_CHECK(BuyLimit(13, false, false, 2), CanExecuteType::ceExecute, 11.5);
}

// Slippage of 2 increments of 0.01 makes a market sell fill 0.02 lower, never below the low, and a buy 0.02 higher,
// never above the high.
TEST_F(TradeStrategyFills, SlippageMakesAFillWorseWithinTheBar) {
  NextBar({10, 10.01, 9.99, 10});
  strategy->SetConfigs({.dSlippage = 2});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_NEAR(strategy->ApplySlippage(0, OrderType::otSellToCoverAtMarket, 10), 9.99, 1e-9);
  EXPECT_NEAR(strategy->ApplySlippage(0, OrderType::otBuyAtMarket, 10), 10.01, 1e-9);
  EXPECT_NEAR(strategy->ApplySlippage(0, OrderType::otSellToCoverAtMarket, 10.1), 10.08, 1e-9);
  EXPECT_NEAR(strategy->ApplySlippage(0, OrderType::otBuyAtMarket, 9.9), 9.92, 1e-9);
}

// On an exchange whose buy prices carry the ask spread, a spread of 0.5 keeps a buy limit at 10 from filling on a bar
// whose low is 9.7 (open 9.8), and leaves sell orders alone.
TEST_F(TradeStrategyFills, TheAskSpreadWeighsOnBuyOrdersOnly) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("SPRD");
  info.AssetID.nBolsa = 'M';
  TAsset& asset = market.Add(info);
  Minutes(*market->GetData(asset.AssetID(), true), {{10, 10, 10, 10}, {9.8, 10.3, 9.7, 10}, {10, 10, 10, 10}});
  strategy->SetConfigs({.dSpreadAskTicks = 0.5});
  strategy->OnBeginLooping(Q(0), 0);
  EXPECT_EQ(strategy->AskSpread(OrderType::otBuy), 0.5);
  EXPECT_EQ(strategy->AskSpread(OrderType::otSellShort), 0);
  EXPECT_EQ(strategy->AskSpread(OrderType::otSellToCover), 0);
  EXPECT_CHECK(BuyLimit(10.0), CanExecuteType::cePending, 10.0);
  // Within the open plus the spread the limit is the price; above it, the open.
  EXPECT_CHECK(BuyLimit(10.3), CanExecuteType::ceExecute, 10.3);
  EXPECT_CHECK(BuyLimit(10.4), CanExecuteType::ceExecute, 9.8);
  EXPECT_CHECK(SellLimit(9.9), CanExecuteType::ceExecute, 9.9);
}

}  // namespace
}  // namespace velmar
