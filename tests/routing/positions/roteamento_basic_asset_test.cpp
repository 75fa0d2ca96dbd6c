// What every position asset shares: quantities and sides by position type, the trades of the day merged with the
// orders' executions, the open operations, the fractional market, the zero order and the waiting-position callback.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>

#include "basic_asset_fixture.h"
#include "loaders/published_assets.h"
#include "model/market/currency.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using enum TPositionType;
// The log text written when a trade is added to the statistics. Counting it tells how many trades
// a report really brought in.
constexpr auto c_sAddToStatistics = "TRoteamentoBasicAsset.AddToStatistics";

// Runs a position asset through what reaches it from outside: order reports, the server's open
// position record, custody lines, quotes and a change of day. Reports come from the fixture's
// OrderWith and Report, records from OpenRecord. The tests then read the asset's parts, such as
// Trades, DayTotals and ZeroRequest, to see what the event left behind. PETR4 is in the market
// before a test creates its position.
class BasicAsset : public BasicAssetFixture {
 protected:
  BasicAsset() { m_Market.AddStock("PETR4"); }

  // The times share one day and one hour, so the minute and second alone decide the order of the
  // trades.
  static TDateTime At(int nMinute, int nSecond = 0) { return EncodeDateTime(2026, 12, 28, 13, nMinute, nSecond, 0); }

  // The day's trades in the order the asset keeps them, as order ID and place of the execution
  // within its order. A comparison therefore checks the order as well as the content.
  static std::vector<std::pair<std::string, std::int32_t>> Trades(const TRoteamentoBasicAsset& asset) {
    std::vector<std::pair<std::string, std::int32_t>> trades;
    for (const auto& trade : asset.Trades().TodayTrades()) trades.emplace_back(trade->strClOrdID, trade->nPos);
    return trades;
  }
};

TEST_F(BasicAsset, QuantitiesAndSidesByPositionType) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->AddPosition({.nQtd = -200, .nQtdDisp = -200});
  asset->AddPosition({.nQtd = -100, .nQtdDisp = -50, .nCodCarteira = 7});
  // Custody lines add up: -200 - 100 = -300, and the available quantities give -200 - 50 = -250.
  EXPECT_EQ(asset->GetQtdOpenPosition(ptCustody), -300);
  EXPECT_EQ(asset->GetSideOpenPosition(ptCustody), TOrderSide::bosSell);
  EXPECT_EQ(asset->DayTotals().GetBuyQtdDaily(ptCustody), 0);
  // Short custody is shown on the sell side and keeps its negative sign; the buy side stays at
  // zero.
  EXPECT_EQ(asset->DayTotals().GetSellQtdDaily(ptCustody), -300);
  EXPECT_EQ(asset->GetQtdDisp(), -250);
  EXPECT_EQ(asset->Custody().CodCarteira(), 7);

  // Without the server's record there is no intraday or consolidated position.
  for (TPositionType type : {ptIntraday, ptConsolidated, ptUndefined}) {
    EXPECT_EQ(asset->GetQtdOpenPosition(type), 0);
    EXPECT_EQ(asset->GetSideOpenPosition(type), TOrderSide::bosUnknown);
  }

  // The configured default is consolidated.
  AccOpenPositionRec record = OpenRecord(100, 10);
  // The record holds a size and a side. The position's sign comes from the side, so 40 on the sell
  // side reads as -40. The intraday figures differ from the consolidated 100 to show which set is
  // used.
  record.apIntraday = {TOrderSide::bosSell, 40, 11};
  asset->SetOpenRecord(record);
  EXPECT_EQ(asset->GetQtdOpenPosition(ptUndefined), 100);
  EXPECT_EQ(asset->GetQtdOpenPosition(ptIntraday), -40);
  EXPECT_EQ(asset->GetSideOpenPosition(ptIntraday), TOrderSide::bosSell);
  EXPECT_TRUE(asset->HasOpenPosition(ptConsolidated));
  asset->Custody().ClearPosition();
  EXPECT_FALSE(asset->HasOpenPosition(ptCustody));
  // Clearing the custody resets the portfolio code together with the quantity.
  EXPECT_EQ(asset->Custody().CodCarteira(), 0);
}

// Open orders that would reduce the position already claim part of it. Long 100 with 30 on sale
// leaves 70, and short 100 with 30 being bought leaves -70. Orders on the position's own side take
// nothing away, and a flat position has nothing to offer.
TEST_F(BasicAsset, WhatMayStillBeClosedLeavesOutTheOpenOrdersOfTheOtherSide) {
  struct TCase {
    std::int64_t nQtd;
    std::int64_t nBuyOpen;
    std::int64_t nSellOpen;
    std::int64_t nAvailable;
  };
  const TCase cases[] = {{100, 0, 30, 70}, {-100, 30, 0, -70}, {100, 30, 0, 100}, {0, 10, 10, 0}};
  for (const TCase& entry : cases) {
    const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
    asset->SetOpenRecord(OpenRecord(entry.nQtd, 10, entry.nBuyOpen, entry.nSellOpen));
    EXPECT_EQ(asset->GetQtdAvailablePosition(ptUndefined), entry.nAvailable) << entry.nQtd;
    // Asked with an unknown side, the open orders of both sides are added together.
    EXPECT_EQ(asset->ServerPosition().GetQtdOpenOrders(TOrderSide::bosUnknown), entry.nBuyOpen + entry.nSellOpen);
  }
}

TEST_F(BasicAsset, ACriptoFutureMayCloseItsWholeOpenQuantity) {
  TNewTickerInfo info = TTestLoader::PairInfo("BTCUSDT", '3');
  info.ctCryptoType = TCryptoType::ctFutures;
  m_Market.Add(info);
  const auto asset = TTestAsset::Create(m_Position, {"BTCUSDT", '3'});
  asset->SetOpenRecord(OpenRecord(5, 40'000, 0, 3));
  // The 3 on sale are not taken off here, where a stock would be left with 2.
  EXPECT_EQ(asset->GetQtdAvailablePosition(ptUndefined), 5);
}

TEST_F(BasicAsset, TwoExecutionsInOneReportBecomeTwoTradesAndARepeatedReportAddsNone) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  const auto order = OrderWith("C1", TOrderSide::bosBuy, 200, {{100, 10.0, At(1)}, {100, 10.5, At(2)}});
  asset->Trades().UpdateOrderTrades(*order);
  // Both executions belong to C1, so the trade is identified by the order ID and the execution's
  // place in the order, 0 and 1.
  ASSERT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C1", 0}, {"C1", 1}}));
  EXPECT_DOUBLE_EQ(asset->Trades().TodayTrades()[1]->dPrice, 10.5);
  EXPECT_EQ(asset->Trades().TodayTrades()[0]->nBrokerId, 12);  // the broker of the order's account
  EXPECT_EQ(m_Log.Count(c_sAddToStatistics), 2) << m_Log.Text();

  // A second capture starts empty, so it holds just what the repeated report logs.
  const TLogCapture repeated;
  asset->Trades().UpdateOrderTrades(*order);
  EXPECT_EQ(asset->Trades().TodayTrades().size(), 2U);
  EXPECT_EQ(repeated.Count(c_sAddToStatistics), 0) << repeated.Text();
  // The followed quantity is still 200. Had the repeat been counted, it would be 400.
  EXPECT_EQ(asset->DayTotals().FinancialControl()->nQtd, 200);
}

TEST_F(BasicAsset, TradesOfSeveralOrdersStayInTimeOrder) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  const auto first = OrderWith("C1", TOrderSide::bosBuy, 100, {{100, 10, At(1)}});
  const auto second = OrderWith("C2", TOrderSide::bosBuy, 200, {{100, 11, At(3)}});
  asset->Trades().UpdateOrderTrades(*first);
  asset->Trades().UpdateOrderTrades(*second);
  // A later execution of the second order, and a late first execution of a third order between the two.
  const auto more = OrderWith("C2", TOrderSide::bosBuy, 200, {{100, 11, At(3)}, {100, 12, At(5)}});
  // The report repeats the execution at minute 3 and adds one at minute 5. Only the second is new,
  // so C2 then has two trades.
  asset->Trades().UpdateOrderTrades(*more);
  // This one is reported last but was executed at minute 2, so it has to be inserted between C1
  // and C2 and not appended.
  const auto third = OrderWith("C3", TOrderSide::bosSell, 100, {{100, 12, At(2)}});
  asset->Trades().UpdateOrderTrades(*third);
  EXPECT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C1", 0}, {"C3", 0}, {"C2", 0}, {"C2", 1}}));

  // Removal goes by order, and both trades of C2 leave at once. The result tells whether there was
  // anything to remove, hence false for C9.
  EXPECT_TRUE(asset->Trades().RemoveOrderTrades(*more));
  EXPECT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C1", 0}, {"C3", 0}}));
  EXPECT_FALSE(asset->Trades().RemoveOrderTrades(*OrderWith("C9", TOrderSide::bosBuy, 100, {})));
}

TEST_F(BasicAsset, ACorrectedExecutionTimeMovesItsTradeAndRebuildsTheStatistics) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->Trades().UpdateOrderTrades(*OrderWith("C1", TOrderSide::bosBuy, 100, {{100, 10, At(1)}}));
  asset->Trades().UpdateOrderTrades(*OrderWith("C2", TOrderSide::bosSell, 100, {{100, 12, At(4)}}));
  EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), 1);
  // Bought at 10 and sold at 12, one finished trade with a gain.
  EXPECT_EQ(asset->DayTotals().ConsecutiveGain(), 1);

  // The sell happened before the buy after all: the sell opens a short that the buy closes with a gain.
  asset->Trades().UpdateOrderTrades(*OrderWith("C2", TOrderSide::bosSell, 100, {{100, 12, At(0, 30)}}));
  // The sale now stands at 13:00:30, ahead of the buy at 13:01, so the list is put in time order
  // again.
  EXPECT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C2", 0}, {"C1", 0}}));
  EXPECT_EQ(asset->Trades().TodayTrades()[0]->dtDate, At(0, 30));
  // The count stays at 1 because the statistics are rebuilt from the list. Adding the corrected
  // trade on top of the old figures would have left a position open.
  EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), 1);
  EXPECT_EQ(asset->DayTotals().ConsecutiveGain(), 1);
  EXPECT_EQ(asset->DayTotals().FinancialControl(), nullptr);
}

// A corrected price is taken where the trade stands; an execution turned into a cancel takes its trade away; an order
// whose first execution is a cancel brings no trade. Each change rebuilds the followed position.
TEST_F(BasicAsset, ACorrectedOrCanceledExecutionRewritesOrRemovesItsTrade) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->Trades().UpdateOrderTrades(*OrderWith("C1", TOrderSide::bosBuy, 200, {{100, 10, At(1)}, {100, 11, At(2)}}));
  // (100 x 10 + 100 x 11) / 200 = 10.5, the starting point for the correction below.
  ASSERT_DOUBLE_EQ(asset->DayTotals().FinancialControl()->dPrice, 10.5);

  // The second execution comes again with the same time and another price. It is matched to the
  // trade it belongs to, so the list keeps its length and order.
  asset->Trades().UpdateOrderTrades(*OrderWith("C1", TOrderSide::bosBuy, 200, {{100, 10, At(1)}, {100, 11.5, At(2)}}));
  EXPECT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C1", 0}, {"C1", 1}}));
  EXPECT_DOUBLE_EQ(asset->Trades().TodayTrades()[1]->dPrice, 11.5);
  EXPECT_EQ(asset->Trades().TodayTrades()[1]->dtDate, At(2));
  // (100 x 10 + 100 x 11.5) / 200.
  EXPECT_DOUBLE_EQ(asset->DayTotals().FinancialControl()->dPrice, 10.75);

  asset->Trades().UpdateOrderTrades(
      *OrderWith("C1", TOrderSide::bosBuy, 200, {{100, 10, At(1)}, {100, 11.5, At(2), TExecutionType::extCancel}}));
  EXPECT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C1", 0}}));
  // With the second trade gone the position falls back to the first one, 100 at 10.
  EXPECT_EQ(asset->DayTotals().FinancialControl()->nQtd, 100);
  EXPECT_DOUBLE_EQ(asset->DayTotals().FinancialControl()->dPrice, 10);

  asset->Trades().UpdateOrderTrades(
      *OrderWith("C2", TOrderSide::bosSell, 100, {{100, 12, At(3), TExecutionType::extCancel}}));
  // C2 never had a trade, so its cancel leaves the list with C1 alone.
  EXPECT_EQ(Trades(*asset), (decltype(Trades(*asset)){{"C1", 0}}));
}

TEST_F(BasicAsset, ATradeOfALaterDayMovesTheTradingDateOn) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  EXPECT_EQ(asset->RefToday(), DateOf(c_dtNow));
  // Adding 1 to a date value is one day. The asset takes its trading date from the trade and does
  // not wait for a separate change of day.
  asset->Trades().UpdateOrderTrades(*OrderWith("C1", TOrderSide::bosBuy, 100, {{100, 10, c_dtNow + 1}}));
  EXPECT_EQ(asset->RefToday(), DateOf(c_dtNow) + 1);
}

// The asset holds two buys of 100. Selling 150 uses up the first and half of the second, which
// leaves 50 bought. Selling 250 uses up both, and the remaining 50 open an operation on the sell
// side.
TEST_F(BasicAsset, AnOrderOnTheOtherSideClosesTheOldestOperationsFirst) {
  struct TCase {
    std::int64_t nSold;
    std::vector<std::int64_t> left;
    TOrderSide leftSide;
  };
  const TCase cases[] = {
      {150, {50}, TOrderSide::bosBuy},
      {200, {}, TOrderSide::bosUnknown},
      {250, {50}, TOrderSide::bosSell},
  };
  for (const TCase& entry : cases) {
    const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
    const auto first = OrderWith("B1", TOrderSide::bosBuy, 100, {{100, 10, At(1)}});
    const auto second = OrderWith("B2", TOrderSide::bosBuy, 100, {{100, 11, At(2)}});
    // The two numbers are the order's traded total now and before this report. Their difference is
    // what gets applied to the open operations.
    asset->Trades().UpdateOrderBrokerage(*first, 100, 0);
    asset->Trades().UpdateOrderBrokerage(*second, 100, 0);
    const auto sell = OrderWith("S1", TOrderSide::bosSell, entry.nSold, {{entry.nSold, 12, At(3)}});
    asset->Trades().UpdateOrderBrokerage(*sell, entry.nSold, 0);
    std::vector<std::int64_t> left;
    for (const auto& operation : asset->Trades().OpenOperations()) left.push_back(operation->nQtd);
    EXPECT_EQ(left, entry.left) << entry.nSold;
    // With everything closed there is no first operation to ask for its side.
    if (!left.empty()) {
      EXPECT_EQ(asset->Trades().OpenOperations().front()->Side, entry.leftSide) << entry.nSold;
    }
  }
}

TEST_F(BasicAsset, AnOperationGrowsWithItsOrderAndKnowsWhetherItTookLiquidity) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  KrovanOrderRec report = Report("B1", TOrderSide::bosBuy, 300, {{100, 10, At(1)}}, {"PETR4", 'B'}, 1);
  // Paying 10 with a limit of 10.2 means the order met an offer already in the book, so the
  // operation is marked as the aggressor.
  report.dPrice = 10.2;  // a buy limit above what it paid
  report.curBrokerage = {5'0000};
  TRoteamentoOrder order(m_OrderAccount.OrderServices(), &report);
  asset->Trades().UpdateOrderBrokerage(order, 100, 0);
  // The second call adds 250 - 100 = 150 to the operation that C1's counterpart B1 already has,
  // instead of opening another one.
  asset->Trades().UpdateOrderBrokerage(order, 250, 100);
  ASSERT_EQ(asset->Trades().OpenOperations().size(), 1U);
  const OperationOrderRec& operation = *asset->Trades().OpenOperations().front();
  EXPECT_EQ(operation.nQtd, 250);
  EXPECT_TRUE(operation.bAgressor);
  EXPECT_FALSE(operation.bAveragePrice);
  // The brokerage came with the report, so it is taken as the server's figure. It applies to the
  // whole order, and the second fill does not add it again.
  EXPECT_EQ(operation.curBrokerage, (Currency{5'0000}));
  EXPECT_TRUE(operation.bServerBrokerage);
}

// The operations' brokerage sums are kept as fills open and close operations, as an operation's brokerage changes and
// as the list is cleared; after every step they equal the sums of the operations then open.
TEST_F(BasicAsset, TheOpenOperationsKeepTheirBrokerageSums) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  TAssetTrades& trades = asset->Trades();
  // One order of the random walk. The traded quantity is kept as a running total, because a fill
  // is reported by its total before and after.
  struct TLiveOrder {
    std::string strClOrdID;
    TOrderSide Side;
    std::int64_t nTraded = 0;
  };
  std::vector<TLiveOrder> orders;
  // The fixed seed makes every run take the same steps, so the step number in a failure message
  // can be reached again.
  std::mt19937 random(20270104);
  // Gives 0 up to nCount - 1; nCount must not be zero. The remainder is taken directly because the
  // standard fixes the generator's numbers but not those of its distributions.
  const auto pick = [&](std::uint32_t nCount) { return static_cast<std::size_t>(random() % nCount); };
  // Raises the order's total by 1 to 300 and reports the whole total as one execution. The order
  // size of 100,000 leaves room for many fills of the same order.
  const auto fill = [&](TLiveOrder& order) {
    const std::int64_t nPrev = order.nTraded;
    order.nTraded += 1 + static_cast<std::int64_t>(pick(300));
    KrovanOrderRec report = Report(order.strClOrdID, order.Side, 100'000, {{order.nTraded, 10, At(1)}}, {"PETR4", 'B'},
                                   static_cast<std::int64_t>(orders.size()));
    // Half the reports carry the server's brokerage; the rest have none given and none to compute here.
    report.curBrokerage = {pick(2) == 0 ? 0 : 1 + static_cast<std::int64_t>(pick(90'000))};
    const TRoteamentoOrder reported(m_OrderAccount.OrderServices(), &report);
    // The earlier total must be the one from before the increase; otherwise the fill would be
    // applied with the wrong size.
    trades.UpdateOrderBrokerage(reported, order.nTraded, nPrev);
  };
  std::size_t nClosed = 0;
  std::size_t nMostOpen = 0;
  // The side changes every 400 steps. Within a run the operations pile up, and the next run closes
  // them from the oldest and then builds up on its own side.
  for (int nStep = 0; nStep < 4000; ++nStep) {
    // Of 100 outcomes 70 are fills, 15 add an operation, 14 change a brokerage and one clears the
    // list. While there is no order yet, a step is a fill whatever was drawn.
    const std::size_t nKind = pick(100);
    if (nKind < 70 || orders.empty()) {
      // A run of buys or of sells, so that operations pile up and are then closed from the oldest.
      const TOrderSide side = (nStep / 400) % 2 == 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
      // A new order is needed when there is none or when the run has changed sides. Otherwise one
      // fill in three starts one.
      if (orders.empty() || orders.back().Side != side || pick(3) == 0)
        orders.push_back({"O" + std::to_string(orders.size()), side});
      // Mostly the newest order fills again, sometimes an older one of the same side.
      TLiveOrder* order = &orders.back();
      if (pick(4) == 0) {
        TLiveOrder& older = orders[pick(static_cast<std::uint32_t>(orders.size()))];
        // An older order of the other side is passed over and the newest one fills, so the run
        // keeps its direction.
        if (older.Side == side) order = &older;
      }
      const std::size_t nBefore = trades.OpenOperations().size();
      fill(*order);
      // A shorter list means that the fill closed more operations than it opened. Partial closes
      // do not count here.
      if (trades.OpenOperations().size() < nBefore) ++nClosed;
    } else if (nKind < 85) {
      // An operation that no order reports on, with or without the server's word for its brokerage.
      auto operation = std::make_unique<OperationOrderRec>();
      // The walk's orders are named O and a number, so no later fill can be matched to this
      // operation.
      operation->strClOrdID = "Custody";
      operation->nQtd = 1 + static_cast<std::int64_t>(pick(100));
      // The side follows the last operation in the list, so that the list stays on one side, as
      // the fills leave it.
      operation->Side = trades.OpenOperations().empty() ? TOrderSide::bosBuy : trades.OpenOperations().back()->Side;
      operation->curBrokerage = {static_cast<std::int64_t>(pick(50'000))};
      // This flag decides whether the operation belongs to the server's sum as well as to the
      // overall one. Both kinds are mixed so that the two sums differ.
      operation->bServerBrokerage = pick(2) == 0;
      // The list takes over ownership, and the local pointer is empty afterwards.
      trades.AddOpenOperation(std::move(operation));
    } else if (nKind < 99) {
      if (!trades.OpenOperations().empty()) {
        const auto& list = trades.OpenOperations();
        OperationOrderRec& operation = *list[pick(static_cast<std::uint32_t>(list.size()))];
        // The new brokerage lies between -20,000 and 99,999, so it may rise, fall or turn
        // negative. The sums have to move by the difference from the old value, and by nothing in
        // the server's sum when the flag is off.
        trades.SetOperationBrokerage(operation, {static_cast<std::int64_t>(pick(120'000)) - 20'000});
      }
    } else {
      trades.ClearOpenOperations();
      // The orders are forgotten along with their operations. Numbering starts again at O0, and
      // the next fill starts from a traded total of zero.
      orders.clear();
    }
    nMostOpen = std::max(nMostOpen, trades.OpenOperations().size());
    // Both sums are counted afresh from the open operations after each step and compared with the
    // kept ones. The assertion ends the walk at the first difference, which names the step that
    // caused it and not a later one that inherited it.
    Currency all{};
    Currency server{};
    for (const auto& operation : trades.OpenOperations()) {
      all += operation->curBrokerage;
      if (operation->bServerBrokerage) server += operation->curBrokerage;
    }
    ASSERT_EQ(trades.OpenOperationsBrokerage(), all) << "step " << nStep;
    ASSERT_EQ(trades.OpenOperationsServerBrokerage(), server) << "step " << nStep;
  }
  // The walk did close operations and did hold many open at once.
  EXPECT_GT(nClosed, 100U);
  // Without these two floors the sums could agree merely because the list stayed short or nothing
  // was ever closed.
  EXPECT_GT(nMostOpen, 100U);
}

TEST_F(BasicAsset, APositionBelowTheLotIsPricedByTheFractionalMarket) {
  m_Market.AddStock("PETR4F");
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  TAsset* fractional = FindAsset({"PETR4F", 'B'});
  ASSERT_NE(fractional, nullptr);
  // Listeners may already be there, so the test compares with this count and not with a fixed
  // number.
  const std::int32_t before = fractional->Quote().CotationSubscriberCount();

  asset->SetOpenRecord(OpenRecord(40, 10));
  // 40 is less than a lot, so the position takes PETR4F as its price reference and starts
  // listening to its quotes.
  EXPECT_TRUE(asset->Fracionary().UpdateUseFracionary(ptUndefined));
  EXPECT_EQ(asset->FracReference(), fractional);
  EXPECT_EQ(fractional->Quote().CotationSubscriberCount(), before + 1);

  asset->SetOpenRecord(OpenRecord(100, 10));
  // At 100 the position is a full lot again. The reference is cleared and the listener removed, so
  // quotes of the fractional market no longer reach the position.
  EXPECT_FALSE(asset->Fracionary().UpdateUseFracionary(ptUndefined));
  EXPECT_EQ(asset->FracReference(), nullptr);
  EXPECT_EQ(fractional->Quote().CotationSubscriberCount(), before);
}

// Any known zero order blocks another request, but the reason differs. A new or scheduled order
// may still execute and can be aborted. A filled one is done, and there is nothing left to abort.
TEST_F(BasicAsset, AZeroOrderThatMayStillExecuteBlocksAnotherZeroRequest) {
  struct TCase {
    TOrderStatus Status;
    std::string_view key;
    bool bCanAbort;
  };
  const TCase cases[] = {
      {TOrderStatus::bstNew, "ErrorZeroExec", true},
      {TOrderStatus::bstScheduledOrder, "ErrorZeroExec", true},
      {TOrderStatus::bstFilled, "ErrorZeroSent", false},
  };
  for (const TCase& entry : cases) {
    const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
    // There has to be a position to close. Without one the request would be refused as flat, and
    // the zero order would not be what is tested.
    asset->SetOpenRecord(OpenRecord(100, 10));
    KrovanOrderRec report = Report("Z1", TOrderSide::bosSell, 100, {}, {"PETR4", 'B'}, 1);
    report.Status = entry.Status;
    TRoteamentoOrder order(m_OrderAccount.OrderServices(), &report);
    asset->ZeroRequest().AddZeroPositionOrder(&order);
    std::string message;
    EXPECT_FALSE(asset->ZeroRequest().CanZeroPosition(message, {"PETR4", 'B'}, ptUndefined));
    EXPECT_EQ(message, Translate("RoteamentoBasicAssetU", entry.key));
    std::string id;
    // The order's ID is handed out only when an abort is possible; otherwise the string stays
    // empty.
    EXPECT_EQ(asset->ZeroRequest().CanAbortZeroOrder(id), entry.bCanAbort);
    EXPECT_EQ(id, entry.bCanAbort ? "Z1" : "");

    // Deleting the zero order forgets it.
    EXPECT_FALSE(asset->DeleteOrder(order, true));
    // The earlier refusal is wiped, so a failure below prints only what the new request says.
    message.clear();
    EXPECT_TRUE(asset->ZeroRequest().CanZeroPosition(message, {"PETR4", 'B'}, ptUndefined)) << message;
  }
}

TEST_F(BasicAsset, AZeroRequestWaitsForTheAwaitedCancels) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->SetOpenRecord(OpenRecord(100, 10));
  asset->ZeroRequest().AddToPendingCancelResponse("C1");
  asset->ZeroRequest().AddToPendingCancelResponse("C1");
  asset->ZeroRequest().AddToPendingCancelResponse("");
  asset->ZeroRequest().AddToPendingCancelResponse("C2");
  // C1 is entered once although it was added twice, and the empty ID is left out, so two cancels
  // are awaited.
  ASSERT_EQ(asset->ZeroRequest().PendingCancelResponse()->size(), 2U);
  std::string message;
  EXPECT_FALSE(asset->ZeroRequest().CanZeroPosition(message, {"PETR4", 'B'}, ptUndefined));
  EXPECT_EQ(message, "Waiting confirmation of cancel");

  KrovanOrderRec report = Report("C1", TOrderSide::bosBuy, 100, {}, {"PETR4", 'B'}, 1);
  TRoteamentoOrder open(m_OrderAccount.OrderServices(), &report);
  asset->UpdateCancelOrders(open);
  // This report of C1 is of an order that is not closed yet. It confirms nothing, and both cancels
  // are still awaited.
  EXPECT_EQ(asset->ZeroRequest().PendingCancelResponse()->size(), 2U);
  // A close date and the canceled status together make the same report a confirmation. C2 then
  // reuses it under its own ID.
  report.dtCloseDate = c_dtNow;
  report.Status = TOrderStatus::bstCanceled;
  TRoteamentoOrder c1(m_OrderAccount.OrderServices(), &report);
  asset->UpdateCancelOrders(c1);
  report.strClOrdID = "C2";
  TRoteamentoOrder c2(m_OrderAccount.OrderServices(), &report);
  asset->UpdateCancelOrders(c2);
  // Once the last awaited cancel is in, the list itself is gone and not just empty, so callers
  // have to check for null before they read its size.
  EXPECT_EQ(asset->ZeroRequest().PendingCancelResponse(), nullptr);
  EXPECT_TRUE(asset->ZeroRequest().CanZeroPosition(message, {"PETR4", 'B'}, ptUndefined));
}

// No record was set, so the position counts as flat, and the request is refused with a message of
// its own.
TEST_F(BasicAsset, AFlatPositionCannotBeZeroed) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  std::string message;
  EXPECT_FALSE(asset->ZeroRequest().CanZeroPosition(message, {"PETR4", 'B'}, ptUndefined));
  EXPECT_EQ(message, "There is no position for this asset");
}

TEST_F(BasicAsset, ACriptoPositionBelowTheMinimumOrderCannotBeZeroed) {
  TNewTickerInfo info = TTestLoader::PairInfo("BTC/USDT", 'Q');
  // The exchange would take no order below 10, and the position holds 5, so no closing order could
  // be sent.
  info.nMinOrderQtd = 10;
  m_Market.Add(info);
  const auto asset = TTestAsset::Create(m_Position, {"BTC/USDT", 'Q'});
  asset->SetOpenRecord(OpenRecord(5, 40'000));
  std::string message;
  EXPECT_FALSE(asset->ZeroRequest().CanZeroPosition(message, {"BTC/USDT", 'Q'}, ptUndefined));
  EXPECT_EQ(message, "There is not enough balance to close the position");
}

TEST_F(BasicAsset, APositionEventThatReachesTheAwaitedOneEndsTheZeroOrder) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  KrovanOrderRec report = Report("Z1", TOrderSide::bosSell, 100, {}, {"PETR4", 'B'}, 1);
  report.Status = TOrderStatus::bstNew;
  TRoteamentoOrder order(m_OrderAccount.OrderServices(), &report);
  asset->ZeroRequest().AddZeroPositionOrder(&order);
  // The zero order is considered settled once the position has reached event 50, not as soon as
  // any position event arrives.
  asset->SetZeroOrderEvent(50);
  std::string message;
  EXPECT_FALSE(asset->UpdateOpenPosition({.nLastEventID = 49, .dtLastEventDate = c_dtNow}));
  // Event 49 comes before the awaited one. It is stored as the last event, but the zero order
  // stays in force.
  EXPECT_TRUE(asset->ZeroRequest().HasZeroOrder(message));
  EXPECT_EQ(asset->ServerPosition().GetLastEventID(), 49);
  asset->UpdateOpenPosition({.nLastEventID = 50});
  // Reaching the awaited number is enough; the event does not have to go beyond it.
  EXPECT_FALSE(asset->ZeroRequest().HasZeroOrder(message));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAsset.UpdateOpenPosition  : ")) << m_Log.Text();
}

// A zero request that first waits for cancels is put together in several calls. Clearing has to
// undo them together, or a later request could run with leftovers such as the old quantity or
// strategy.
TEST_F(BasicAsset, ACancelThenZeroRequestIsForgottenWhole) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->ZeroRequest().SetPendingRequest(TOrderOrigin::ostCustomBoletaRotForm, 100, 0, "digest",
                                         TBrokerStrategyType::stDayTrade, {"PETR4", 'B'}, 9, ptIntraday);
  asset->ZeroRequest().SetPendingType(TPendingOrderType::potReversePosition);
  const StrategyDefinitionRec strategy{.strName = "S", .lstLossRules = {{.dQtdRatio = 1}}};
  asset->ZeroRequest().SetPendingDefinition(&strategy);
  asset->ZeroRequest().AddToPendingCancelResponse("C1");
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicAsset.SetPendingType BrokerID=12 Conta=4321 WalletID=9 Ticker=PETR4_B_0 "
                     "PendingType=ReversePosition"))
      << m_Log.Text();
  ASSERT_NE(asset->ZeroRequest().PendingDefinition(), nullptr);
  // The rule count shows that the definition arrived with its loss rules and not just its name.
  EXPECT_EQ(asset->ZeroRequest().PendingDefinition()->lstLossRules.size(), 1U);

  // The quantity and wallet go back to zero, the type and position type to their unknown values,
  // and the definition and the awaited cancels to null.
  asset->ZeroRequest().ClearZeroOrder(true);
  EXPECT_EQ(asset->ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_EQ(asset->ZeroRequest().PendingZeroQtd(), 0);
  EXPECT_EQ(asset->ZeroRequest().PendingWalletID(), 0);
  EXPECT_EQ(asset->ZeroRequest().PendingPositionType(), ptUndefined);
  EXPECT_EQ(asset->ZeroRequest().PendingDefinition(), nullptr);
  EXPECT_EQ(asset->ZeroRequest().PendingCancelResponse(), nullptr);
  // The next request writes these again.
  EXPECT_EQ(asset->ZeroRequest().PendingPassword(), "digest");
  EXPECT_EQ(asset->ZeroRequest().PendingAssetID(), (TAssetIdentifier{"PETR4", 'B'}));
}

// A callback writes its own number when it is called, so running the held one tells which of the
// offered callbacks was taken last.
TEST_F(BasicAsset, TheWaitingCallbackIsTakenFiveTimesAWindow) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  int nCalled = 0;
  for (int i = 1; i <= 6; ++i) {
    asset->SetWaitingPosition([&nCalled, i](TRoteamentoBasicAsset*) { nCalled = i; });
    // Six offers one second apart fall into the same window, so the sixth is refused because of
    // the count and not the time.
    m_Clock.Advance(std::chrono::seconds(1));
  }
  asset->Waiting()(nullptr);
  // The refused sixth callback leaves the fifth in place.
  EXPECT_EQ(nCalled, 5);

  // More than 30 seconds later a new window opens.
  m_Clock.Advance(std::chrono::seconds(40));
  asset->SetWaitingPosition([&nCalled](TRoteamentoBasicAsset*) { nCalled = 7; });
  asset->Waiting()(nullptr);
  EXPECT_EQ(nCalled, 7);
}

TEST_F(BasicAsset, ANewDayClearsTheDay) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->AddPosition({.nQtd = 100});
  asset->SetOpenRecord(OpenRecord(100, 10));
  // Custody, server record, day totals and a trade are all filled in first, so each of the zeros
  // below is the result of clearing.
  asset->SetDay(100, 10, 300, 10);
  asset->Trades().UpdateOrderTrades(*OrderWith("C1", TOrderSide::bosBuy, 100, {{100, 10, At(1)}}));
  // Setting the trading date one day back is what makes DateChanged find a new day.
  asset->SetRefToday(DateOf(c_dtNow) - 1);
  asset->DateChanged();
  EXPECT_EQ(asset->RefToday(), DateOf(c_dtNow));
  EXPECT_EQ(asset->Custody().Qtd(), 0);
  EXPECT_FALSE(asset->ServerPosition().GetValidOpenPosition());
  EXPECT_EQ(asset->DayTotals().GetBuyQtdDaily(ptConsolidated), 0);
  EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), 0);
  // The event number goes back to -1, not 0, so that the new day starts below any event number
  // from zero up.
  EXPECT_EQ(asset->LastOrderEventID(), -1);
}

TEST_F(BasicAsset, AQuoteOnlyMarksTheResultsForRecalculation) {
  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->SetOpenRecord(OpenRecord(100, 10));
  TPositionResult result;
  // Both results are requested once so that nothing is left to calculate. Only then can the quote
  // be seen to set the marks.
  asset->Results().GetOpenResult(result, nullptr, ptUndefined, TResultMode::rmAuto);
  asset->Results().GetDailyResult(result, nullptr, ptUndefined, TResultMode::rmAuto);
  EXPECT_FALSE(asset->OpenNeedsCalculation());
  const int nOpen = asset->nOpenCalculations;
  TTestLoader::SetPrice(petr4, 10.50);
  EXPECT_TRUE(asset->OpenNeedsCalculation());
  EXPECT_TRUE(asset->DailyNeedsCalculation());
  // The quote sets the two marks and leaves the calculation to the next request, so a burst of
  // quotes costs no calculation until somebody asks.
  EXPECT_EQ(asset->nOpenCalculations, nOpen);
}

TEST_F(BasicAsset, TheHighestOrderEventOfTheDayIsKept) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  KrovanOrderRec report = Report("C1", TOrderSide::bosBuy, 100, {}, {"PETR4", 'B'}, 7);
  TRoteamentoOrder open(m_OrderAccount.OrderServices(), &report);
  asset->UpdateOrder(open, {}, false);
  EXPECT_EQ(asset->LastOrderEventID(), 7);
  // Event 5 arrives after event 7. Reports may come out of order, so the number is raised but not
  // lowered.
  report.nEventID = 5;
  TRoteamentoOrder older(m_OrderAccount.OrderServices(), &report);
  asset->UpdateOrder(older, {}, false);
  EXPECT_EQ(asset->LastOrderEventID(), 7);
  // An order that was closed on another day than the server's is not of today.
  report.nEventID = 9;
  report.dtCloseDate = c_dtNow - 1;
  report.Status = TOrderStatus::bstCanceled;
  TRoteamentoOrder yesterday(m_OrderAccount.OrderServices(), &report);
  asset->UpdateOrder(yesterday, {}, false);
  // Had yesterday's order been counted, its event 9 would have replaced the 7.
  EXPECT_EQ(asset->LastOrderEventID(), 7);
}

// Custody counts as being closed while the day's trades on the other side stay within it. Against
// 100 long, selling 60 or the full 100 qualifies, but selling 150 goes through zero into a short.
// Without custody there is nothing to close.
TEST_F(BasicAsset, TodaysTradesOnTheOtherSideCloseTheCarriedCustody) {
  struct TCase {
    std::int64_t nCustody;
    std::int64_t nBought, nSold;
    bool bClosing;
  };
  const TCase cases[] = {
      {100, 0, 60, true}, {100, 0, 100, true}, {100, 0, 150, false}, {-100, 80, 0, true}, {0, 0, 60, false},
  };
  for (const TCase& entry : cases) {
    const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
    asset->AddPosition({.nQtd = entry.nCustody});
    // The same figures are given for the day and for the total, so the custody line is the only
    // quantity carried in.
    asset->SetDay(entry.nBought, 10, entry.nBought, 10, entry.nSold, 10, entry.nSold, 10);
    EXPECT_EQ(asset->ClosingSwing(), entry.bClosing) << entry.nCustody << " " << entry.nSold;
  }
}

// The server may send any Int64; the smallest has no size of its own and counts as the largest, keeping its side.
TEST_F(BasicAsset, TheSmallestQuantityFromTheServerKeepsItsSide) {
  // This value has no positive counterpart in 64 bits, so simply negating it would overflow. It is
  // held at the largest size instead, which makes the short position -nMost.
  constexpr std::int64_t nLeast = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t nMost = std::numeric_limits<std::int64_t>::max();
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->AddPosition({.nQtd = nLeast});
  EXPECT_EQ(asset->GetQtdOpenPosition(ptCustody), -nMost);
  // Today's buys close no more than the short custody carried in.
  asset->SetDay(80, 10, 80, 10, 0, 10, 0, 10);
  // Buying 80 stays far below the short custody, so this is a close. An overflow in the size or
  // sign of the custody would give the opposite answer.
  EXPECT_TRUE(asset->ClosingSwing());
  // Lines that sum past the end stay at it.
  asset->AddPosition({.nQtd = -1});
  EXPECT_EQ(asset->GetQtdOpenPosition(ptCustody), -nMost);

  AccOpenPositionRec record = OpenRecord(100, 10);
  record.apIntraday = {TOrderSide::bosBuy, nLeast, 11};
  asset->SetOpenRecord(record);
  // The negative number does not turn the buy into a short: the side alone gives the sign, and the
  // quantity only the size.
  EXPECT_EQ(asset->GetQtdOpenPosition(ptIntraday), nMost);
  record.apIntraday.Side = TOrderSide::bosSell;
  asset->SetOpenRecord(record);
  EXPECT_EQ(asset->GetQtdOpenPosition(ptIntraday), -nMost);
}

TEST_F(BasicAsset, ACoinCountsAsCollateralAndACriptoFutureWhenTheServerSaysSo) {
  // A fiat currency held on a crypto exchange.
  TNewTickerInfo coin = TTestLoader::PairInfo("USD", 'Q');
  // Base asset and currency are the same, which makes this a holding of the coin itself and not a
  // pair to trade.
  coin.strBaseAsset = coin.strCurrency = "USD";
  // The price and settlement currencies are set to match, so that no field still describes the
  // asset as a pair.
  coin.pcPriceCurrency = coin.pcSettlCurrency = StrToCurrency("USD");
  m_Market.Add(coin);
  TNewTickerInfo future = TTestLoader::PairInfo("BTCUSDT", '3');
  future.ctCryptoType = TCryptoType::ctFutures;
  m_Market.Add(future);

  EXPECT_FALSE(TTestAsset::Create(m_Position, {"PETR4", 'B'})->Kind().GetIsCollateral());
  EXPECT_TRUE(TTestAsset::Create(m_Position, {"USD", 'Q'})->Kind().GetIsCollateral());
  const auto contract = TTestAsset::Create(m_Position, {"BTCUSDT", '3'});
  // The contract is not collateral by its kind. It becomes so only through the flag in the
  // server's record below.
  EXPECT_FALSE(contract->Kind().GetIsCollateral());
  AccOpenPositionRec record = OpenRecord(2, 40'000);
  record.bIsCollateral = true;
  contract->SetOpenRecord(record);
  EXPECT_TRUE(contract->Kind().GetIsCollateral());
  // Collateral that is also a crypto future is reported separately, so callers can tell it from a
  // plain coin balance.
  EXPECT_TRUE(contract->Kind().GetIsFutureCollateral());
}

TEST_F(BasicAsset, ItsTextNamesThePositionsBrokerAccountAndWallet) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  const TAssetIdentifier petr4{"PETR4", 'B'};
  // The text starts with a space because log lines put it directly after the method's name.
  EXPECT_EQ(asset->ToString(), " BrokerID=12 Conta=4321 WalletID=9 Ticker=" + petr4.ToString());
}

}  // namespace
}  // namespace velmar::test
