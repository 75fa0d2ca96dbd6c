/*
 * Drives the position that an account or sub-account holds in one asset, and checks its results,
 * brokerage, operations, logs and notices. Figures come in by three ways: the server's record of
 * the day, the server's record of the open position, and the orders, which a test either hands to
 * the position or leaves in the account's day for a recalculation to gather. A price set on the
 * asset and the server's clock then decide whether a result can be found and what it is. Amounts
 * of money are compared in units of a ten-thousandth, and a server brokerage of -1, kept as -10000
 * units, marks that the server gave none.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "model/routing/order_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/daily_calc_log.h"
#include "support/financial_listeners.h"
#include "support/log_capture.h"
#include "support/order_account.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"
#include "tests/routing/positions/priced_stock_fixture.h"

namespace velmar::test {
namespace {

using enum TPositionType;

// The expected log lines and the grid key further down spell this number out as text, so a change
// here must be made there too.
constexpr std::int32_t c_nBrokerID = 12;

// The same day before the session opens.
const TDateTime c_dtMorning = EncodeDateTime(2026, 12, 28, 5, 0, 0, 0);

// Fills the intraday figures only. The consolidated quantities and the server's brokerage of the
// day keep the record's defaults, and a test that needs them sets them on the returned record
// before sending it.
AccountTotalPositionRec Day(std::int64_t nBought, double dBuyPrice, std::int64_t nSold, double dSellPrice) {
  AccountTotalPositionRec day;
  day.nIntradayBuyQtd = nBought;
  day.dIntradayBuyAvgPrice = dBuyPrice;
  day.nIntradaySellQtd = nSold;
  day.dIntradaySellAvgPrice = dSellPrice;
  return day;
}

// Gives the intraday and the consolidated side the same quantity and average, so a result asked
// for either type starts from the same figures. Yesterday's side is left at its default. A
// brokerage of -1 says that the server gave none, which is not the same as the default of 0.
AccountOpenPositionRec Open(TOrderSide Side, std::int64_t nQtd, double dAvgPrice, double dServerBrokerage = 0) {
  AccountOpenPositionRec open;
  open.apIntraday = {Side, nQtd, dAvgPrice};
  open.apConsolidated = {Side, nQtd, dAvgPrice};
  open.dOpenServerBrokerage = dServerBrokerage;
  return open;
}

// Brokerage comes off the results, and undefined positions are consolidated ones.
class AccountAssetResults : public PricedStockFixture {
 protected:
  // Makes the position at its first use and returns the same one from then on, so a test can set
  // the price, the clock or the orders before the position exists. Resetting m_Position makes the
  // next call start from a fresh one without any stored figures.
  TRoteamentoAccountAsset& Position() {
    if (!m_Position) {
      m_Position =
          TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(),
                                          *m_Account->Position(), {.strAccount = "4321"}, m_Asset->AssetID(), 0);
    }
    return *m_Position;
  }

  // A filled buy of the account (or of one of its sub-accounts), of which the server gave the brokerage.
  TRoteamentoOrder& FilledBuy(std::int64_t nQtd, double dPrice, double dBrokerage, const std::string& strClOrdID = "B1",
                              const std::string& strSubAccountID = "", TOrderSide Side = TOrderSide::bosBuy) {
    // The order goes into the account's orders of the day and the position is not told of it. A
    // recalculation finds it there, while a test of a single report passes the returned order to
    // UpdateOrder itself. The reference stays good when more orders are added, because the list
    // holds pointers to them.
    KrovanOrderRec report;
    report.nBrokerID = c_nBrokerID;
    report.strAccountID = "4321";
    report.strSubAccountID = strSubAccountID;
    report.AssetID = m_Asset->AssetID();
    report.strClOrdID = strClOrdID;
    report.Side = Side;
    report.TipoOrdem = TOrderType::botLimit;
    report.Status = TOrderStatus::bstFilled;
    report.dPrice = dPrice;
    report.sAvgPrice = dPrice;
    // Ordered and executed quantity are equal, as the filled status requires, and the one trade
    // added below carries the whole of it at the order's price.
    report.nQtd = report.nCumQtd = nQtd;
    report.dtCreationDate = report.dtLastUpdate = report.dtCloseDate = c_dtTradingSession;
    report.curBrokerage = Currency::FromFloat(dBrokerage);
    report.lstTrade.push_back({.dtDate = c_dtTradingSession, .dPrice = dPrice, .nQtd = nQtd});
    return *m_Account->GetTodayOrders().emplace_back(
        std::make_unique<TRoteamentoOrder>(m_Account->OrderServices(), &report));
  }

  // The order of these members matters: the broker takes its services from the manager, the
  // account is made for the broker, and the position refers to both. They are destroyed in
  // reverse, so the position goes first, while what it refers to is still there.
  TRoteamentoManager m_Routing{&m_Settings, g_DataLoader};
  TCorretora m_Broker{m_Routing.Brokers().Services(), c_nBrokerID};
  std::unique_ptr<TRoteamentoAccount> m_Account = NewCashAccount(m_Broker, "Maria");
  std::unique_ptr<TRoteamentoAccountAsset> m_Position;
};

// The part of the day's buys that was not sold is counted as if sold at the current price, so the
// day has a result before it is closed.
TEST_F(AccountAssetResults, ADayOfBuysAndSellsIsValuedAtTheCloseWhileTheMarketIsOpen) {
  TTestLoader::SetPrice(*m_Asset, 21);
  ASSERT_TRUE(Position().UpdateDailyPosition(Day(10, 20, 4, 22)));

  // The result and the conversion status are both filled in by the call, and the returned flag
  // tells whether a result could be found at all.
  TPositionResult result;
  TCurrencyConvertResult status{};
  ASSERT_TRUE(Position().CalculateDailyResult(result, status, ptIntraday, nullptr, "", {}));
  // Bought 10 x 20 = 200; sold 4 x 22 + the 6 still held x 21 = 214.
  EXPECT_DOUBLE_EQ(result.dResult, 14.00);
  // The percent is taken on what was bought: 14 x 100 / 200 = 7.
  EXPECT_DOUBLE_EQ(result.dResultPerc, 7.0);
  // The asset is quoted in the account's own currency, so the converted result equals the plain
  // one.
  EXPECT_DOUBLE_EQ(result.dResultRS, 14.00);

  // The same figures again change nothing.
  EXPECT_FALSE(Position().UpdateDailyPosition(Day(10, 20, 4, 22)));
}

// Bought 5 x 10 = 50 and sold 5 x 12 = 60, which leaves 10. Nothing is still held, so no price
// enters the sum, and the test sets none.
TEST_F(AccountAssetResults, ADayWithEverythingClosedNeedsNoCloseAndNoResultComesBeforeTheSessionOpens) {
  ASSERT_TRUE(Position().UpdateDailyPosition(Day(5, 10, 5, 12)));
  TPositionResult result;
  TCurrencyConvertResult status{};
  ASSERT_TRUE(Position().CalculateDailyResult(result, status, ptIntraday, nullptr, "", {}));
  EXPECT_DOUBLE_EQ(result.dResult, 10.00);

  // The position and its figures stay as they were and only the server's clock goes back to five
  // in the morning, so the refusal below can come from nothing but the hour.
  SetServerTimeMarker(AliveAt(c_dtMorning));
  EXPECT_FALSE(Position().CalculateDailyResult(result, status, ptIntraday, nullptr, "", {}));
  // The same result variable held 10 from the call before: a refused calculation sets it to zero
  // and does not leave the old figure standing.
  EXPECT_EQ(result.dResult, 0);
}

// Bought 10 at 20 and valued at 21.50: 1.50 points for each unit, 1.50 x 10 = 15 in money, and 15
// x 100 / 200 = 7.5 percent of the entry value.
TEST_F(AccountAssetResults, AnOpenLongIsValuedAtTheCloseAgainstItsAverage) {
  TTestLoader::SetPrice(*m_Asset, 21.50);
  ASSERT_TRUE(Position().UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20)));

  TPositionResult result;
  ASSERT_TRUE(Position().CalculateOpenResult(result, ptIntraday, nullptr, ""));
  EXPECT_DOUBLE_EQ(result.dResult, 15.00);
  EXPECT_DOUBLE_EQ(result.dResultPt, 1.50);
  EXPECT_DOUBLE_EQ(result.dResultPerc, 7.5);
}

// Two brokerages are kept side by side: the one computed from the orders, which is taken off the
// result, and the server's, which here only holds the marker of none.
TEST_F(AccountAssetResults, TheOpenBrokerageComesOffTheOpenResultAndAServerTotalOfNoneKeepsItsMarker) {
  TTestLoader::SetPrice(*m_Asset, 21.50);
  FilledBuy(10, 20, 2.00);
  // The server gives no open brokerage: the operations of the day's orders carry it.
  ASSERT_TRUE(Position().UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20, -1.0)));
  // Rebuilds the open operations from the account's orders of the day. The buy was only stored in
  // the account and not handed to the position, so this call is what brings its 2.00 in.
  Position().ServerBrokerage().RecalcOpenBrokerage();

  // The computed figure is in whole currency, while the server's figures below are read in units:
  // 2.00 is 20000 units, and the marker of -1 is -10000.
  EXPECT_DOUBLE_EQ(Position().Trades().OpenBrokerage(), 2.00);
  EXPECT_EQ(Position().ServerBrokerage().OpenServerBrokerage().nUnits, -10'000);
  // Today's total was not the marker: the order's brokerage from the server counts in it.
  EXPECT_EQ(Position().ServerBrokerage().TodayServerBrokerage().nUnits, 20'000);
  TPositionResult result;
  ASSERT_TRUE(Position().CalculateOpenResult(result, ptIntraday, nullptr, ""));
  // The price gain is 1.50 x 10 = 15, less the brokerage of 2 gives 13. The points follow the net
  // money, 13 / 10 = 1.30, and not the plain price difference of 1.50.
  EXPECT_DOUBLE_EQ(result.dResult, 13.00);
  EXPECT_DOUBLE_EQ(result.dResultPt, 1.30);
}

// If the order's brokerage were added to the marker, -1 + 12.34 would give 11.34, which looks like
// a real total. The marker therefore has to survive both ways in which orders are counted: the
// full recalculation and the report of a single order.
TEST_F(AccountAssetResults, ATodayTotalOfNoneKeepsItsMarkerWhenServerBrokerageOrdersAreAdded) {
  AccountTotalPositionRec day = Day(10, 20, 0, 0);
  day.curTodayServerBrokerage = -1.0;
  ASSERT_TRUE(Position().UpdateDailyPosition(day));
  TRoteamentoOrder& order = FilledBuy(10, 20, 12.34);

  // Goes through the account's orders of the day, so the buy counts although the position was not
  // told of it.
  Position().RecalcBrokerage();
  EXPECT_DOUBLE_EQ(Position().Trades().TodayBrokerage(), 12.34);
  EXPECT_EQ(Position().ServerBrokerage().TodayServerBrokerage().nUnits, -10'000);

  // A report that raises the traded quantity adds the order's brokerage change to the day.
  Position().OrderLists().ClearOrdersData(false, false);
  // The empty amount stands for the order's brokerage before this report, so the whole 12.34 is
  // the change that would be added to a real total.
  Position().UpdateOrder(order, Currency{}, false);
  EXPECT_EQ(Position().ServerBrokerage().TodayServerBrokerage().nUnits, -10'000);
}

// This record of the day has no marker in its server brokerage, so here the server's total does
// move with the order.
TEST_F(AccountAssetResults, AReportThatRaisesTheTradedQuantityAddsTheOrdersBrokerageChangeToTheDay) {
  ASSERT_TRUE(Position().UpdateDailyPosition(Day(10, 20, 0, 0)));
  TRoteamentoOrder& order = FilledBuy(10, 20, 12.34);
  // A precondition of the test: an order just made from a filled report still shows a traded
  // quantity that differs from the previous one. Were they equal, the report would raise nothing
  // and the figures below would not be put to the test.
  ASSERT_NE(order.TradedQtd(), order.PrevTradedQtd());

  // The change is the order's 12.34 less the nothing it had before, so the total of the day goes
  // from 0 to 123400 units. The same call files the order as one trade of the day and one open
  // operation.
  Position().UpdateOrder(order, Currency{}, false);
  EXPECT_DOUBLE_EQ(Position().Trades().TodayBrokerage(), 12.34);
  EXPECT_EQ(Position().ServerBrokerage().TodayServerBrokerage().nUnits, 123'400);
  EXPECT_EQ(Position().Trades().OpenOperations().size(), 1u);
  EXPECT_EQ(Position().Trades().TodayTrades().size(), 1u);
}

// Each fill leaves the open brokerage and the server's open figure at the sums of the operations still open.
TEST_F(AccountAssetResults, AFillLeavesTheOpenBrokerageAtTheSumOfTheOperationsStillOpen) {
  // The day's record and the orders reach the position separately. The open brokerage checked
  // below is made up of the brokerages of the orders, 1.25 and 0.10 for the buys.
  ASSERT_TRUE(Position().UpdateDailyPosition(Day(20, 20, 10, 21)));
  Position().UpdateOrder(FilledBuy(10, 20, 1.25, "B1"), Currency{}, false);
  Position().UpdateOrder(FilledBuy(10, 20, 0.10, "B2"), Currency{}, false);
  // 1.25 + 0.10 = 1.35, or 13500 units. The server's figure and the computed one are kept in step
  // after each report.
  EXPECT_EQ(Position().ServerBrokerage().OpenServerBrokerage().nUnits, 13'500);
  EXPECT_DOUBLE_EQ(Position().Trades().OpenBrokerage(), 1.35);

  // A sell of 10 closes the oldest buy, and its brokerage leaves the open figures.
  Position().UpdateOrder(FilledBuy(10, 21, 0.30, "S1", "", TOrderSide::bosSell), Currency{}, false);
  // The sell matches the buy B1 in full, so both are gone and B2 is left with its 0.10, or 1000
  // units. The 0.30 of the sell does not enter the open figures, because the sell leaves nothing
  // open of its own.
  ASSERT_EQ(Position().Trades().OpenOperations().size(), 1u);
  EXPECT_EQ(Position().ServerBrokerage().OpenServerBrokerage().nUnits, 1'000);
  EXPECT_DOUBLE_EQ(Position().Trades().OpenBrokerage(), 0.10);
}

// The consolidated totals cover earlier days as well as today. What they hold beyond the day's own
// quantity was there before it: 300 - 100 = 200.
TEST_F(AccountAssetResults, ThePositionOfEarlierDaysEntersTheOpenOperationsAsCustodyFirst) {
  AccountTotalPositionRec day = Day(100, 20, 0, 0);
  day.nConsolBuyQtd = 300;
  day.dConsolBuyAvgPrice = 19;
  ASSERT_TRUE(Position().UpdateDailyPosition(day));
  FilledBuy(100, 20, 1.50);
  Position().ServerBrokerage().RecalcOpenBrokerage();

  // The custody operation stands at the front so that it counts as the oldest: a later sell closes
  // operations from the front, as the test of the fills above shows.
  const auto& operations = Position().Trades().OpenOperations();
  ASSERT_EQ(operations.size(), 2u);
  EXPECT_EQ(operations[0]->strClOrdID, "Custody");
  EXPECT_EQ(operations[0]->nQtd, 200);
  EXPECT_EQ(operations[0]->Side, TOrderSide::bosBuy);
  // No order of the day stands behind the custody part, so it carries no brokerage, and the open
  // total is the 1.50 of B1 alone.
  EXPECT_EQ(operations[0]->curBrokerage.nUnits, 0);
  EXPECT_EQ(operations[1]->strClOrdID, "B1");
  EXPECT_EQ(operations[1]->nQtd, 100);
  EXPECT_DOUBLE_EQ(Position().Trades().OpenBrokerage(), 1.50);
}

// A sub-account's position is made of that sub-account's orders only: rebuilding its open operations from the
// account's day takes neither the account's own orders nor another sub-account's, as its day's brokerage does not.
TEST_F(AccountAssetResults, ASubAccountsOpenOperationsAreRebuiltFromItsOwnOrdersOnly) {
  // The sub-account is declared before its position, so it is destroyed after it: the position
  // refers to the sub-account's owner and position for as long as it lives.
  TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *m_Account, "S1", "Sub", true, 0);
  const auto asset =
      TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), sub.Position()->Owner(), *sub.Position(),
                                      {.strAccount = "4321", .strSubAccount = "S1"}, m_Asset->AssetID(), 0);
  // The server gives no open brokerage: the sub-account's position computes its own.
  asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20, -1.0));
  // The marker of none in the record above is what turned this on. Without it the sums at the end
  // of the test would not be the sub-account's own work.
  ASSERT_TRUE(asset->Trades().ComputeBrokerage());
  // All three buys are stored in the list of the main account. They differ only in the sub-account
  // named in the report, their id and their brokerage, so a figure of 5, 6 or 9 in place of 2
  // would tell which order was wrongly taken in.
  FilledBuy(10, 20, 2.00, "S1-B", "S1");
  FilledBuy(10, 20, 3.00, "S2-B", "S2");
  FilledBuy(10, 20, 4.00, "OWN-B");

  asset->ServerBrokerage().RecalcOpenBrokerage();
  // Only the buy of 10 by S1 is open, with its 2.00; the 3.00 of S2 and the 4.00 of the account are not S1's.
  const auto& operations = asset->Trades().OpenOperations();
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0]->strClOrdID, "S1-B");
  EXPECT_EQ(operations[0]->nQtd, 10);
  EXPECT_DOUBLE_EQ(asset->Trades().OpenBrokerage(), 2.00);
  EXPECT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 2.00);
}

// The account's leverage scales the points, pips, ticks and percent of a crypto contract, once; its money does not.
TEST_F(AccountAssetResults, TheLeverageOfACriptoContractScalesItsPercentOnceAndNotItsMoney) {
  // These settings together make the contract an inverse one, whose money comes out in coins. The
  // check that follows guards the setup, since the figures below hold for an inverse contract
  // only.
  TNewTickerInfo info = TTestLoader::PairInfo("BTCUSD13", 13);
  info.ctCryptoType = TCryptoType::ctFutures;
  info.strCurrency = "USD";
  info.sContractMultiplier = 10;
  TAsset& contract = m_Loader.Add(info);
  ASSERT_TRUE(contract.IsInverseContract());
  // With a quantity step of 1, the 10 in the records is 10 contracts, as the sums below assume.
  ASSERT_EQ(contract.QtdRotIncrement(), 1);
  TTestLoader::SetPrice(contract, 50'000);
  // The leverage is stored in the account for this one asset, before the position is made and its
  // results are asked for.
  m_Account->Leverages().AddLeverage(contract.AssetID(), 5, 0);
  const auto asset =
      TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(), *m_Account->Position(),
                                      {.strAccount = "4321"}, contract.AssetID(), 0);
  ASSERT_TRUE(asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 40'000)));

  TPositionResult result;
  ASSERT_TRUE(asset->CalculateOpenResult(result, ptIntraday, nullptr, ""));
  // An inverse contract of multiplier M = 10, Q = 10 contracts, entered at 40000 and valued at 50000:
  // money 10 x 10 / 40000 - 10 x 10 / 50000 = 0.0025 - 0.002 = 0.0005 coins, whatever the leverage;
  // margin 10 x 10 / 40000 = 0.0025, percent 0.0005 x 100 / 0.0025 = 20, times the leverage of 5 = 100;
  // points 50000 - 40000 = 10000, times 5 = 50000.
  EXPECT_NEAR(result.dResult, 0.0005, 1e-12);
  EXPECT_NEAR(result.dResultPerc, 100, 1e-9);
  EXPECT_DOUBLE_EQ(result.dResultPt, 50'000);

  // The same 10 bought today at 40000 and none sold: the day closes nothing and values the 10 at 50000, the same
  // 0.0005 coins and 20 x 5 = 100 percent.
  ASSERT_TRUE(asset->UpdateDailyPosition(Day(10, 40'000, 0, 0)));
  // The result variable is used again for the day. The day's calculation is a way of its own and
  // must apply the leverage once as well: twice would give 20 x 5 x 5 = 500 percent.
  TCurrencyConvertResult status{};
  ASSERT_TRUE(asset->CalculateDailyResult(result, status, ptIntraday, nullptr, "", {}));
  EXPECT_NEAR(result.dResult, 0.0005, 1e-12);
  EXPECT_NEAR(result.dResultPerc, 100, 1e-9);
}

// A report values its order by the asset that it names, which need not be the one that the order had: an inverse
// contract is worth its multiplier for each unit, whatever the price.
TEST_F(AccountAssetResults, AReportValuesItsOrderByTheAssetThatItNames) {
  // Both contracts are made alike except for their multiplier, so a difference between the values
  // of the order can come from nothing else.
  const auto contract = [&](const std::string& ticker, double multiplier) -> const TAsset& {
    TNewTickerInfo info = TTestLoader::PairInfo(ticker, 13);
    info.ctCryptoType = TCryptoType::ctFutures;
    info.strCurrency = "USD";
    info.sContractMultiplier = multiplier;
    return m_Loader.Add(info);
  };
  const TAsset& tens = contract("BTCUSD13", 10);
  const TAsset& threes = contract("ETHUSD13", 3);
  ASSERT_TRUE(tens.IsInverseContract() && threes.IsInverseContract());
  // A step of 1 lets the quantities 7, 5 and 2 be multiplied by the multiplier directly.
  ASSERT_EQ(tens.QtdRotIncrement(), 1);
  ASSERT_EQ(threes.QtdRotIncrement(), 1);
  // A partly filled order, with 2 done and 5 left of 7, so that the total, the open and the traded
  // value are three different numbers and none can pass for another.
  KrovanOrderRec report{.nBrokerID = c_nBrokerID,
                        .strAccountID = "4321",
                        .AssetID = tens.AssetID(),
                        .strClOrdID = "C1",
                        .dPrice = 40'000,
                        .nQtd = 7,
                        .TipoOrdem = TOrderType::botLimit,
                        .Side = TOrderSide::bosBuy,
                        .Status = TOrderStatus::bstPartiallyFilled,
                        .sAvgPrice = 40'000,
                        .nCumQtd = 2,
                        .nLeavesQtd = 5,
                        .dtCreationDate = c_dtTradingSession,
                        .dtLastUpdate = c_dtTradingSession};
  TRoteamentoOrder& order = *m_Account->GetTodayOrders().emplace_back(
      std::make_unique<TRoteamentoOrder>(m_Account->OrderServices(), &report));
  // Each of the two reports gets its own event number, rising from 1 to 2, and apart from that
  // number the second differs from the first only in its asset.
  report.nEventID = 1;
  order.m_Events.Apply(TOrderEvent::Report(report));
  // 7 x 10, 5 x 10 and 2 x 10. The price of 40000 does not enter.
  EXPECT_EQ(order.TotalValue(), 70);
  EXPECT_EQ(order.TotalLeaveValue(), 50);
  EXPECT_EQ(order.TotalTradedValue(), 20);

  report.AssetID = threes.AssetID();
  report.nEventID = 2;
  order.m_Events.Apply(TOrderEvent::Report(report));
  // The quantities are the same and the multiplier is now 3: 7 x 3 = 21, 5 x 3 = 15 and 2 x 3 = 6.
  // All three values must be taken anew, or some would still be worth ten a unit.
  EXPECT_EQ(order.TotalValue(), 21);
  EXPECT_EQ(order.TotalLeaveValue(), 15);
  EXPECT_EQ(order.TotalTradedValue(), 6);
}

// A caller that wants the value of all that is open passes the constant and need not know the
// quantity. It must be recognised before any multiplication, as it is no real quantity.
TEST_F(AccountAssetResults, TheLargestQuantityStandsForTheWholeOpenPosition) {
  TTestLoader::SetPrice(*m_Asset, 21.50);
  ASSERT_TRUE(Position().UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20)));
  double value = 0;
  double converted = 0;
  ASSERT_TRUE(
      Position().GetActualValuePosition(value, converted, ptIntraday, TRoteamentoBasicAsset::c_nWholePosition, ""));
  // The actual value takes the current price and the start value takes the average paid: 10 x
  // 21.50 = 215 against 10 x 20 = 200. A given quantity values just that part, 4 x 21.50 = 86.
  EXPECT_DOUBLE_EQ(value, 215.0);
  ASSERT_TRUE(Position().GetActualValuePosition(value, converted, ptIntraday, 4, ""));
  EXPECT_DOUBLE_EQ(value, 86.0);
  ASSERT_TRUE(Position().GetStartValuePosition(value, converted, ptIntraday, TRoteamentoBasicAsset::c_nWholePosition));
  EXPECT_DOUBLE_EQ(value, 200.0);
}

// The position is not told that the day has changed. It finds out from the date of the order that
// comes in, and must move the old trades before it files the new one, or trades of two days would
// stand together as today's.
TEST_F(AccountAssetResults, AnOrderOfALaterDayMovesTodaysTradesToTheHistoryFirst) {
  TRoteamentoOrder& first = FilledBuy(10, 20, 0);
  Position().UpdateOrder(first, Currency{}, false);
  ASSERT_EQ(Position().Trades().TodayTrades().size(), 1u);

  KrovanOrderRec report;
  report.nBrokerID = c_nBrokerID;
  report.strAccountID = "4321";
  report.AssetID = m_Asset->AssetID();
  report.strClOrdID = "B2";
  report.Side = TOrderSide::bosSell;
  report.Status = TOrderStatus::bstFilled;
  report.dPrice = report.sAvgPrice = 21;
  report.nQtd = report.nCumQtd = 5;
  // A date counts in days, so adding 1 gives the same hour of the next day.
  const TDateTime tomorrow = c_dtTradingSession + 1;
  report.dtCreationDate = report.dtLastUpdate = report.dtCloseDate = tomorrow;
  report.lstTrade.push_back({.dtDate = tomorrow, .dPrice = 21, .nQtd = 5});
  // Unlike the orders of the other tests, this one is not put into the account's list: only the
  // call below makes the position aware of it.
  TRoteamentoOrder later(m_Account->OrderServices(), &report);
  Position().UpdateOrder(later, Currency{}, false);

  // B1 has left today's trades for the history, and today holds B2 alone, so no trade is lost or
  // listed twice.
  ASSERT_EQ(Position().OrderLists().HistoryTrades().size(), 1u);
  EXPECT_EQ(Position().OrderLists().HistoryTrades()[0]->strClOrdID, "B1");
  ASSERT_EQ(Position().Trades().TodayTrades().size(), 1u);
  EXPECT_EQ(Position().Trades().TodayTrades()[0]->strClOrdID, "B2");
}

// A long position in the rate, entered at 12.00 and now at 12.50, gains when the rate rises. Its
// value is reckoned on unit prices, which fall when the rate rises, so the sign has to be turned
// for the result.
TEST_F(AccountAssetResults, ARateQuotedFutureNegatesItsOpenResultButNotItsGrossValue) {
  TAsset& di1 = m_Loader.AddFuture("DI1F28", 0.005, 1);
  TTestLoader::SetPrice(di1, 12.50);
  const auto asset = TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(),
                                                     *m_Account->Position(), {.strAccount = "4321"}, di1.AssetID(), 0);
  // Checks that the asset is recognised as rate-quoted from the ticker it was added under, since
  // the turned sign depends on it.
  ASSERT_TRUE(asset->IsDI1());
  ASSERT_TRUE(asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 12.00)));

  TPositionResult result;
  ASSERT_TRUE(asset->CalculateOpenResult(result, ptIntraday, nullptr, ""));
  // A higher rate is a lower unit price: the unit prices lose, and the rate position gains.
  EXPECT_GT(result.dResult, 0);
  // The gross value keeps the sign of the unit prices, so it is the exact opposite of the result.
  // Code that shows both must not expect them to agree in sign.
  EXPECT_LT(result.dResultRSGross, 0);
  EXPECT_DOUBLE_EQ(result.dResultRSGross, -result.dResult);
  // Points are taken on the rates themselves.
  EXPECT_DOUBLE_EQ(result.dResultPt, 0.50);
}

// The returned flag tells a caller whether anything has to be passed on, so a record that repeats
// what is stored must answer false.
TEST_F(AccountAssetResults, OpenPositionRecordsReportOnlyWhatChanged) {
  struct Step {
    const char* name;
    AccountOpenPositionRec record;
    bool bChanged;
  };
  // Side, quantity and average are those of the steps before it, so this step shows that the
  // brokerage alone is enough to count as a change.
  AccountOpenPositionRec otherBrokerage = Open(TOrderSide::bosBuy, 10, 20, 3.5);
  // The steps run in this order on one position, and each is compared with what the one before it
  // left behind. Moving a step changes what the next ones should answer.
  const Step steps[] = {
      {"nothing stored, nothing sent", AccountOpenPositionRec{}, false},
      {"a first position", Open(TOrderSide::bosBuy, 10, 20), true},
      {"the same again", Open(TOrderSide::bosBuy, 10, 20), false},
      {"only the server brokerage differs", otherBrokerage, true},
      {"an empty record removes it", AccountOpenPositionRec{}, true},
      {"and then finds nothing", AccountOpenPositionRec{}, false},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Position().UpdateOpenPosition(step.record), step.bChanged) << step.name;
  }
  // The removal takes the server's brokerage with it: the 3.5 of the fourth step is back to 0, not
  // left behind or turned into the marker.
  EXPECT_FALSE(Position().ServerPosition().GetValidOpenPosition());
  EXPECT_EQ(Position().ServerBrokerage().OpenServerBrokerage().nUnits, 0);
}

// The routing line of an open position, byte for byte: its three sides at the asset's four decimals, the statuses,
// the quantities of open orders, the position's date in the user's language, and what the asset knew of it.
TEST_F(AccountAssetResults, AnOpenPositionsRoutingLineShowsItsSidesStatusesAndDate) {
  // The optional log is switched by a global flag. The old value is kept and put back right after
  // the one call that needs it, before any check, so the tests that follow find the flag as it
  // was.
  const bool optional = g_bOptionalRoutingLog.exchange(true);
  AccountOpenPositionRec open = Open(TOrderSide::bosBuy, 300, 20.125);
  open.nBrokerID = c_nBrokerID;
  open.strAccountID = "4321";
  open.AssetID = m_Asset->AssetID();
  // The earlier day's side is a sell with its own quantity and price, so a line that mixed up the
  // three sides would not match.
  open.apYeasterdayCons = {TOrderSide::bosSell, 100, 19.5};
  open.tpPriceStatus = TPriceStatus::psOfficial;
  open.sqsQtdStatus = TSwingQtdStatus::sqsOfficial;
  open.nBuyOpenQtd = 200;
  open.nSellOpenQtd = 100;
  open.nBorrowQtd = 50;
  // Any date would do here: it is only printed, with the month first.
  open.dtPositionDate = c_dtMorning;
  open.nLastEventID = 7;
  Position().UpdateOpenPosition(open);
  g_bOptionalRoutingLog = optional;

  // The whole entry is compared, with its line breaks and the empty sub-account, so any change to
  // the text of this log line must be made here too.
  EXPECT_THAT(
      m_Log.Lines(),
      testing::Contains("#Log#RotOptional TRoteamentoAccountAsset.UpdateOpenPosition : BrokerID=12 Account=4321 "
                        "SubAccount= Ticker=PETR4_B_0 HedgeID=0"
                        "\r\n  Consolidated: Side=Buy Qtd=300 Price=20.1250"
                        "\r\n  Intraday: Side=Buy Qtd=300 Price=20.1250"
                        "\r\n  Yesterday: Side=Sell Qtd=100 Price=19.5000"
                        "\r\n  PriceStatus=Oficial QtdStatus=Oficial BuyOpenQtd=200 SellOpenQtd=100 BorrowQtd=50 "
                        "PositionDate=12/28/2026 05:00:00"
                        "\r\n  HasChanged=True HasGarbage=False Lote=1 Exist=True LastEventID=7"))
      << m_Log.Text();
}

// A sub-account starts out relying on the server's figures. The first record that brings the
// marker of none makes it compute its own brokerage, and it stays that way.
TEST_F(AccountAssetResults, AServerBrokerageOfNoneTurnsASubAccountToComputingItsOwnOnce) {
  TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *m_Account, "S1", "Sub", true, 0);
  const auto asset =
      TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), sub.Position()->Owner(), *sub.Position(),
                                      {.strAccount = "4321", .strSubAccount = "S1"}, m_Asset->AssetID(), 0);
  EXPECT_FALSE(asset->Trades().ComputeBrokerage());
  // The position knows two owners: the main account, and the sub-account it belongs to.
  EXPECT_EQ(&asset->Account().BasicAccount(), m_Account.get());
  ASSERT_NE(asset->SubAccount(), nullptr);
  EXPECT_EQ(&asset->SubAccount()->BasicAccount(), &sub);

  asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20, -1.0));
  EXPECT_TRUE(asset->Trades().ComputeBrokerage());
  // The quantity differs from the record before, so this one is a real change and is taken in. The
  // switch was already made, though, so its log line must still be there only once.
  asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 20, 20, -1.0));
  EXPECT_EQ(m_Log.Count("TRoteamentoAccountAsset.UpdateOpenPosition m_bComputeBrokerage = True"), 1);
  // The sub-account's position is keyed and described by the sub-account.
  EXPECT_EQ(asset->GetAccountDesc().strSubAccountID, "S1");
  // The parts are joined one by one for a reason: written inside one literal, the digits after the
  // separator's hex code would be read as part of that code. The leading std::string makes each
  // plus join text and not move a pointer.
  const std::string key = std::string("4321") + '\x1D' + "12" + '\x1D' + "0 | S1_" + m_Asset->AssetID().ToString();
  EXPECT_EQ(asset->GridDictionaryKey(), key);
  const auto hedged =
      TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), sub.Position()->Owner(), *sub.Position(),
                                      {.strAccount = "4321", .strSubAccount = "S1"}, m_Asset->AssetID(), 2);
  // A hedge number of 0 adds nothing to the key and any other would have to tell the positions
  // apart: here 2 adds its own ending, so two positions in the same asset do not share a key.
  EXPECT_EQ(hedged->GridDictionaryKey(), asset->GridDictionaryKey() + "_2");
}

// A brokerage that is no amount of money counts as none given: the position it came with is still taken in.
TEST_F(AccountAssetResults, AServerBrokerageThatIsNoAmountCountsAsNoneAndThePositionIsStillTakenIn) {
  // The first three are not finite, and 1e300 is finite but far too large for an amount. Each goes
  // through both server records, that of the open position and that of the day.
  for (const double dBrokerage : {NaN, Infinity, NegInfinity, 1e300}) {
    SCOPED_TRACE(dBrokerage);
    // Each value gets a new position, so that the figures of the round before cannot make a record
    // look unchanged.
    const auto asset =
        TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(),
                                        *m_Account->Position(), {.strAccount = "4321"}, m_Asset->AssetID(), 0);
    ASSERT_TRUE(asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20, dBrokerage)));
    // The quantity shows that the rest of the record was taken in, and the marker that the bad
    // amount was replaced, not converted.
    EXPECT_EQ(asset->GetQtdOpenPosition(ptIntraday), 10);
    EXPECT_EQ(asset->ServerBrokerage().OpenServerBrokerage().nUnits, -10'000);

    AccountTotalPositionRec day = Day(10, 20, 4, 22);
    day.curTodayServerBrokerage = dBrokerage;
    ASSERT_TRUE(asset->UpdateDailyPosition(day));
    EXPECT_EQ(asset->DayTotals().GetBuyQtdDaily(ptIntraday), 10);
    EXPECT_EQ(asset->ServerBrokerage().TodayServerBrokerage().nUnits, -10'000);
  }
}

// The routing manager hears of a brokerage change, once per asset until it takes the notice.
TEST_F(AccountAssetResults, ABrokerageChangeOfAReportIsQueuedForTheRoutingManager) {
  const auto asset =
      TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(), *m_Account->Position(),
                                      {.strAccount = "4321"}, m_Asset->AssetID(), 0);
  // The record of the day comes first and the check after the order shows that neither of them
  // queued a notice with brokerage, so the counts below start from none.
  ASSERT_TRUE(asset->UpdateDailyPosition(Day(10, 20, 0, 0)));
  TRoteamentoOrder& order = FilledBuy(10, 20, 12.34);
  ASSERT_EQ(m_Routing.FinancialUpdates().QueuedAssetUpdates(true), 0u);

  // The second argument is the order's brokerage before the report. Given the brokerage it has
  // now, the difference is zero.
  asset->UpdateOrder(order, TOrderBrokerage(order).Brokerage(), false);
  EXPECT_EQ(m_Routing.FinancialUpdates().QueuedAssetUpdates(true), 0u) << "no change of brokerage, no notice";
  // With nothing as the earlier brokerage, the difference is the whole 12.34 and one notice is
  // queued. The repeat after it finds that notice still waiting and adds no second one.
  asset->UpdateOrder(order, Currency{}, false);
  EXPECT_EQ(m_Routing.FinancialUpdates().QueuedAssetUpdates(true), 1u);
  asset->UpdateOrder(order, Currency{}, false);
  EXPECT_EQ(m_Routing.FinancialUpdates().QueuedAssetUpdates(true), 1u);
}

// A new day forgets the day's trades, operations, figures and brokerage; a server total of none keeps its marker.
TEST_F(AccountAssetResults, ANewDayForgetsTheDaysTradesFiguresAndBrokerage) {
  // The two server totals separate a real amount, which a new day sets back to 0, from the marker
  // of none, which must stay: otherwise the new day would start as if the server had given a total
  // of zero.
  for (const double dServerBrokerage : {5.0, -1.0}) {
    SCOPED_TRACE(dServerBrokerage);
    const auto asset =
        TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(),
                                        *m_Account->Position(), {.strAccount = "4321"}, m_Asset->AssetID(), 0);
    AccountTotalPositionRec day = Day(10, 20, 0, 0);
    day.curTodayServerBrokerage = dServerBrokerage;
    ASSERT_TRUE(asset->UpdateDailyPosition(day));
    ASSERT_TRUE(asset->UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20)));
    TRoteamentoOrder& order = FilledBuy(10, 20, 12.34);
    asset->UpdateOrder(order, Currency{}, false);
    // These checks make sure that there is something to forget, so the empty lists below are the
    // work of the change of day.
    ASSERT_EQ(asset->Trades().TodayTrades().size(), 1u);
    ASSERT_EQ(asset->Trades().OpenOperations().size(), 1u);
    ASSERT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 12.34);

    asset->DateChanged();
    EXPECT_TRUE(asset->Trades().TodayTrades().empty());
    EXPECT_TRUE(asset->Trades().OpenOperations().empty());
    // The server's open position goes too, not only what came from the orders, and the open
    // quantity reads 0 until a new record arrives.
    EXPECT_FALSE(asset->ServerPosition().GetValidOpenPosition());
    EXPECT_EQ(asset->GetQtdOpenPosition(ptIntraday), 0);
    EXPECT_EQ(asset->DayTotals().GetBuyQtdDaily(ptIntraday), 0);
    EXPECT_EQ(asset->Trades().TodayBrokerage(), 0);
    EXPECT_EQ(asset->ServerBrokerage().TodayServerBrokerage().nUnits, dServerBrokerage < 0 ? -10'000 : 0);
    // The last event number returns to -1.
    EXPECT_EQ(asset->LastOrderEventID(), -1);
    EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), 0);
    EXPECT_EQ(asset->DayTotals().FinancialControl(), nullptr);
  }
}

// A change of the day's figures writes how the daily result was found, once to the routing log and once as a
// structured entry: the account and asset, the prices looked at, and the figures, or why there is none.
TEST_F(AccountAssetResults, TheDailyCalculationLogTellsHowTheResultWasFoundOrWhyThereIsNone) {
  // The start of the line comes from the shared support code. The rest is spelled out here, so a
  // change to the fields or their order has to be made in these cases.
  const std::string& head = c_strDailyLogHead;
  const std::string account = "BrokerID=12 Conta=4321 SubConta= WalletID=0 AssetID=PETR4_B_0";
  const std::vector<TDailyLogCase> cases = {
      // Bought 10 x 20 = 200; sold 4 x 22 + the 6 still held x 21 = 214: 14, 7 % of what was bought.
      {"valued at the close",
       21,
       c_dtTradingSession,
       {head + account +
            " AssetRef=PETR4_B_0 IsD1=False UseOpposite=False Close=21 BidPrice=0 AskPrice=0 "
            "CloseActual=21 Result=True Result=True dResult=14 dResultRS=14 dResultRSGross=14 ccrRes=ccrOK "
            "dConversionRate=1 CurrencyAsset=BRL ",
        " dResultPerc=7 ", " curTodayBrokerage=0 curOpenBrokerage=0 "},
       true},
      {"without a close",
       0,
       c_dtTradingSession,
       {head + " CalculateDaily=Fail " + account +
        " AssetRef=PETR4_B_0 IsD1=False UseOpposite=False Close=0 BidPrice=0 AskPrice=0 CloseActual=0 Result=False"},
       false},
      {"before the session opens",
       21,
       c_dtMorning,
       {head + " CalculateDaily=Fail " + account + " bIsMarketOpen=False AssetRef=PETR4_B_0 IsD1=False MarketSession="},
       false},
  };
  // One case finds a result and two do not, for different reasons: a price of 0 cannot value the 6
  // units still held, and before the opening the hour stops the calculation before any price is
  // looked at.
  for (const TDailyLogCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new position is needed for each case. The figures are the same each time, and a position
    // that already held them would answer that nothing changed.
    m_Position.reset();
    // The clock and the price are set before the record is sent, because taking in the record is
    // what makes the position calculate and write the log.
    SetServerTimeMarker(AliveAt(c.dtServer));
    TTestLoader::SetPrice(*m_Asset, c.dPrice);
    // Takes away what was logged up to here, so that the lines checked below belong to this case.
    m_Log.Take();
    AccountTotalPositionRec day = Day(10, 20, 4, 22);
    day.nConsolBuyQtd = 10;
    day.dConsolBuyAvgPrice = 20;
    day.nConsolSellQtd = 4;
    day.dConsolSellAvgPrice = 22;
    ASSERT_TRUE(Position().UpdateDailyPosition(day));
    ExpectDailyLog(m_Log.Lines(), c);
  }
}

// Clearing the orders forgets their trades, operations and brokerage and the cancel-then-zero waiting on them, and
// leaves the server's position alone.
TEST_F(AccountAssetResults, ClearingTheOrdersForgetsWhatTheyBroughtAndTheZeroWaitingOnThem) {
  // The position is filled from both sides, the server's record and an order, so that the test can
  // tell what the clearing removes from what it keeps.
  ASSERT_TRUE(Position().UpdateOpenPosition(Open(TOrderSide::bosBuy, 10, 20, 2.0)));
  TRoteamentoOrder& order = FilledBuy(10, 20, 12.34);
  Position().UpdateOrder(order, Currency{}, false);
  // Puts a trade into the history as well, so that the check for an empty history has something to
  // find gone.
  Position().OrderLists().AddHistoryTrade(Position().Trades().TodayTrades().front().get());
  // The position now waits for the cancel of C1 before it is zeroed. If this outlived the orders,
  // it would wait for an answer about an order that has been forgotten.
  Position().ZeroRequest().SetPendingType(TPendingOrderType::potZeroPosition);
  Position().ZeroRequest().AddToPendingCancelResponse("C1");

  // The argument asks for the trades to be cleared too, and the log line checked at the end shows
  // it as bClearTrades.
  Position().ClearOrders(true);
  EXPECT_TRUE(Position().Trades().TodayTrades().empty());
  EXPECT_TRUE(Position().OrderLists().HistoryTrades().empty());
  EXPECT_TRUE(Position().Trades().OpenOperations().empty());
  EXPECT_EQ(Position().Trades().TodayBrokerage(), 0);
  EXPECT_EQ(Position().Trades().OpenBrokerage(), 0);
  EXPECT_EQ(Position().ServerBrokerage().TodayServerBrokerage().nUnits, 0);
  EXPECT_EQ(Position().ServerBrokerage().OpenServerBrokerage().nUnits, 0);
  EXPECT_EQ(Position().ZeroRequest().PendingType(), TPendingOrderType::potUnknown);
  EXPECT_EQ(Position().ZeroRequest().PendingCancelResponse(), nullptr);
  // The 10 held came from the server's record and not from the orders, so clearing the orders must
  // not touch it.
  EXPECT_EQ(Position().GetQtdOpenPosition(ptIntraday), 10);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccountAsset.ClearOrdersData Corretora=12 Account=4321 Asset=" +
                             m_Asset->AssetID().ToString() + " bClearTrades=True ComputeBrokerage=True"))
      << m_Log.Text();
}

// Holds the two sides of the limit: 15 waiting orders are only counted, while 14 are listed by
// name in the order in which they were added.
TEST_F(AccountAssetResults, ThePendingCancelLogListsAtMostFourteenOrders) {
  Position().ZeroRequest().SetPendingType(TPendingOrderType::potZeroPosition);
  for (int i = 0; i < 15; ++i) Position().ZeroRequest().AddToPendingCancelResponse("C" + std::to_string(i));
  // This order is not one of those waiting, so the update takes none off the list and the log
  // still counts all 15.
  TRoteamentoOrder& other = FilledBuy(1, 20, 0);
  Position().UpdateCancelOrders(other);
  EXPECT_TRUE(m_Log.Contains("PendingOrdersCancelCount=15 Orders=[too many]"));

  m_Log.Take();
  // Empties the list first, so that the count of the second half starts from none, and then sets
  // the request up again.
  Position().ZeroRequest().ClearCancelThenZero();
  Position().ZeroRequest().SetPendingType(TPendingOrderType::potZeroPosition);
  for (int i = 0; i < 14; ++i) Position().ZeroRequest().AddToPendingCancelResponse("C" + std::to_string(i));
  Position().UpdateCancelOrders(other);
  EXPECT_TRUE(m_Log.Contains("PendingOrdersCancelCount=14 Orders=[C0,C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,C11,C12,C13]"));
}

// A served update tells of the results in which the asset holds a position: the consolidated one first, then the
// day's, then custody; with none, both. The brokerage is not recomputed for it.
TEST_F(AccountAssetResults, AServedUpdateTellsTheResultsWhereTheAssetHoldsAPosition) {
  using enum TFinancialResultChangeType;
  // Quantities are signed here: a negative one stands for a short position.
  struct TCase {
    const char* strName;
    std::int64_t nCustody, nIntraday, nConsolidated;
    TFinancialResultChangeType frcExpected;
  };
  // The first quantity that is not zero decides, asked in the order consolidated, day, custody. In
  // the case of day and custody, 7 and -5 are held but the consolidated quantity is given as 0, so
  // the day decides.
  for (const TCase& test :
       {TCase{"none", 0, 0, 0, frcBoth}, TCase{"consolidated", 0, 0, 10, frcBoth},
        TCase{"all three", 7, 5, 12, frcBoth}, TCase{"day only", 0, 5, 0, frcIntraday},
        TCase{"day and custody", 7, -5, 0, frcIntraday}, TCase{"custody only", 7, 0, 0, frcCustody}}) {
    SCOPED_TRACE(test.strName);
    std::unique_ptr<TRoteamentoAccountAsset> asset =
        TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), m_Account->Position()->Owner(),
                                        *m_Account->Position(), {.strAccount = "4321"}, m_Asset->AssetID(), 0);
    // A quantity of zero sends no record at all, so the first case is a position that has heard
    // nothing.
    if (test.nCustody != 0)
      asset->Custody().AddCustodyQuantities({.AssetID = m_Asset->AssetID(), .nQtd = test.nCustody});
    if (test.nIntraday != 0 || test.nConsolidated != 0) {
      AccountOpenPositionRec open;
      // The record keeps side and quantity apart, so the sign picks the side and the quantity goes
      // in without it: -5 becomes a sell of 5.
      open.apIntraday = {test.nIntraday < 0 ? TOrderSide::bosSell : TOrderSide::bosBuy, std::abs(test.nIntraday), 20};
      open.apConsolidated = {TOrderSide::bosBuy, test.nConsolidated, 20};
      asset->UpdateOpenPosition(open);
    }
    // The listener is added only after the position has its figures, so that what is heard is the
    // served update.
    TFinancialListener heard;
    m_Routing.Subscribers().AddFinancialSubscriber(&heard);
    asset->QueueFinancialResultUpdate();
    asset->UpdateFinancialResult();
    // The listener lives in this round of the loop only, so it has to be taken off before it goes.
    // This stands before the ASSERT, which leaves the test when it fails and would skip it.
    m_Routing.Subscribers().RemoveFinancialSubscriber(&heard);
    ASSERT_EQ(heard.lstCalls.size(), 1U);
    EXPECT_EQ(heard.lstCalls[0].Corretora, &m_Broker);
    EXPECT_EQ(heard.lstCalls[0].Account, m_Account.get());
    EXPECT_EQ(heard.lstCalls[0].frcType, test.frcExpected);
    EXPECT_FALSE(heard.lstCalls[0].bUpdateBrokerage);
    EXPECT_EQ(heard.lstCalls[0].Asset, m_Asset->AssetID());
  }
}

// Once served, the asset may queue its next update.
TEST_F(AccountAssetResults, AServedUpdateLetsTheAssetQueueTheNextOne) {
  // The second call finds the asset already marked as queued and adds nothing, so many changes in
  // a row cost one update.
  Position().QueueFinancialResultUpdate();
  Position().QueueFinancialResultUpdate();
  EXPECT_EQ(m_Routing.FinancialUpdates().QueuedAssetUpdates(false), 1U);
  // Serving the asset directly clears its own mark but leaves the manager's queue alone, so the
  // next call adds a second entry to the first: 2, not 1.
  Position().UpdateFinancialResult();
  Position().QueueFinancialResultUpdate();
  EXPECT_EQ(m_Routing.FinancialUpdates().QueuedAssetUpdates(false), 2U);
}

// The first price of the asset tells the listeners at once of both results of its account; later prices do not.
TEST_F(AccountAssetResults, TheFirstPriceTellsTheListenersOfBothResultsAtOnce) {
  TRoteamentoAccountAsset& asset = Position();
  TFinancialListener heard;
  m_Routing.Subscribers().AddFinancialSubscriber(&heard);
  // A missing quote tells nobody anything, and it does not use up the first price either: the real
  // quote after it is still announced.
  asset.OnAssetCotationChange(nullptr, false);
  EXPECT_TRUE(heard.lstCalls.empty());
  asset.OnAssetCotationChange(&m_Asset->Quote(), false);
  // The same quote a second time no longer counts as the first price, so the listener has heard
  // one call in all.
  asset.OnAssetCotationChange(&m_Asset->Quote(), false);
  m_Routing.Subscribers().RemoveFinancialSubscriber(&heard);
  ASSERT_EQ(heard.lstCalls.size(), 1U);
  EXPECT_EQ(heard.lstCalls[0].Corretora, &m_Broker);
  EXPECT_EQ(heard.lstCalls[0].Account, m_Account.get());
  EXPECT_EQ(heard.lstCalls[0].frcType, TFinancialResultChangeType::frcBoth);
  EXPECT_FALSE(heard.lstCalls[0].bUpdateBrokerage);
  EXPECT_EQ(heard.lstCalls[0].Asset, m_Asset->AssetID());
}

// A sub-account's asset tells of the sub-account's results.
TEST_F(AccountAssetResults, ASubAccountsAssetTellsOfTheSubAccount) {
  // The sub-account has the main account as its parent, so both could be named in the notice. The
  // check at the end makes sure that it is the sub-account, or listeners would refresh the wrong
  // results.
  TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *m_Account, "S1", "", true, 0);
  std::unique_ptr<TRoteamentoAccountAsset> asset =
      TRoteamentoAccountAsset::Create(m_Broker.AccountBroker(), sub.Position()->Owner(), *sub.Position(),
                                      {.strAccount = "4321", .strSubAccount = "S1"}, m_Asset->AssetID(), 0);
  TFinancialListener heard;
  m_Routing.Subscribers().AddFinancialSubscriber(&heard);
  asset->UpdateFinancialResult();
  m_Routing.Subscribers().RemoveFinancialSubscriber(&heard);
  ASSERT_EQ(heard.lstCalls.size(), 1U);
  EXPECT_EQ(heard.lstCalls[0].Account, &sub);
}

}  // namespace
}  // namespace velmar::test
