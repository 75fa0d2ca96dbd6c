// Zeroing and reversing a position of an account: the order that closes or turns it, and the refusals.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/market/exchange_manager.h"
#include "model/routing/order_requests.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "tests/routing/accounts/account_fixture.h"

namespace velmar::test {
namespace {

// Checks how an account turns an open position into a closing or reversing order, when it refuses,
// and how it derives its last closing date and an asset's leverage. A test usually feeds a server
// position through OpenPosition, then calls Zero or Reverse, which return the created order, or
// null with the reason left in m_strMessage. The fixture's account, message and id counter are
// shared by these helpers, so a position must be loaded before an order is requested. The history
// tests skip the orders: they load trades into the account and read the closing date computed from
// them.
constexpr TDateTime c_dtNow = 46'020.5;
const TAssetIdentifier c_Petr4{"PETR4", 'B'};

class AccountZeroPosition : public AccountFixture {
 protected:
  AccountZeroPosition() {
    // Server time and m_Clock both start from c_dtNow, so the two time sources agree.
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtNow), TTimeMarker::Create()));
    SetAccessType(TBrokerAccessType::batDMA1, MarketAndLimit());
    TTestLoader::SetPrice(m_Market.AddStock("PETR4"), 20);
  }
  // This body runs before the members are destroyed, so the account, market and clock still exist
  // while the globals are reset.
  ~AccountZeroPosition() override { ResetRuntimeGlobals(); }

  // The server's open position of the account in PETR4: side and quantity.
  void OpenPosition(TOrderSide side, std::int64_t qtd, std::int32_t hedge = 0) {
    AccountOpenPositionRec record;
    record.nBrokerID = c_nBrokerID;
    record.strAccountID = "4321";
    record.AssetID = c_Petr4;
    // Both views get the same side and quantity; the helpers below ask for the consolidated one.
    record.apIntraday = {side, qtd, 20};
    record.apConsolidated = {side, qtd, 20};
    record.nLastEventID = 1;
    record.nHedgeID = hedge;
    // ASSERT_EQ needs a void function and leaves only this helper when it fails, not the calling
    // test.
    ASSERT_EQ(m_Account->Position()->UpdateOpenPosition(record), TRotResultType::rrSucess);
  }

  // A qtd of -1 asks for the whole position. The id counter advances even when the request is
  // refused, so no two requests of a test share an id: the first sends 1 with message id 10, the
  // second 2 with 20.
  TRoteamentoOrder* Zero(std::int64_t qtd, std::int32_t hedge = 0) {
    ++m_nVelmarID;
    return m_Account->AddZeroPositionMessage({.AccDesc = m_Account->GetAccountDescription(),
                                              .nHedgeID = hedge,
                                              .AssetID = c_Petr4,
                                              .ostOrderSource = TOrderOrigin{},
                                              .Strategy = TBrokerStrategyType::stNormal,
                                              .nParcQtd = qtd,
                                              .btfValidity = TOrderValidity::btfDay,
                                              .dtValidityDate = 0,
                                              .ptPositionType = TPositionType::ptConsolidated},
                                             {.nMessageID = m_nVelmarID * 10, .nVelmarID = m_nVelmarID}, m_strMessage);
  }

  // Takes -1 for the whole position like Zero and shares its counter, but passes no hedge id and
  // no validity.
  TRoteamentoOrder* Reverse(std::int64_t qtd) {
    ++m_nVelmarID;
    return m_Account->AddReversePositionMessage({.AccDesc = m_Account->GetAccountDescription(),
                                                 .AssetID = c_Petr4,
                                                 .ostOrderSource = TOrderOrigin{},
                                                 .Strategy = TBrokerStrategyType::stNormal,
                                                 .nParcQtd = qtd,
                                                 .ptPositionType = TPositionType::ptConsolidated},
                                                {.nMessageID = m_nVelmarID * 10, .nVelmarID = m_nVelmarID},
                                                m_strMessage);
  }

  // Members are built in this order, before the constructor body: the clock and market exist when
  // NewAccount runs, while the server time, access type and PETR4 price are set after it.
  TTestClock m_Clock{c_dtNow};
  TTestLoader m_Market;
  std::unique_ptr<TRoteamentoAccount> m_Account = NewAccount();
  std::string m_strMessage;
  std::int64_t m_nVelmarID = 0;
};

// A refusal must leave no trace: null is returned, the reason is filled in and the day's order
// list stays empty.
TEST_F(AccountZeroPosition, WithoutAPositionTheAccountSaysSo) {
  EXPECT_EQ(Zero(-1), nullptr);
  EXPECT_EQ(m_strMessage, "There is no position for this asset");
  EXPECT_EQ(Reverse(-1), nullptr);
  EXPECT_EQ(m_strMessage, "There is no position for this asset");
  EXPECT_TRUE(m_Account->OrdersToday().empty());
}

TEST_F(AccountZeroPosition, AZeroOrderBuysBackAShortPositionUpToItsSize) {
  OpenPosition(TOrderSide::bosSell, 3);
  // Against a short of 3, asking 5 is cut to 3, asking 2 stays 2, and -1 becomes 3. The position
  // itself stays at 3 throughout, because the orders are only created, not executed.
  const struct {
    std::int64_t asked;
    std::int64_t expected;
  } cases[] = {{5, 3}, {2, 2}, {-1, 3}};
  for (const auto& test : cases) {
    TRoteamentoOrder* order = Zero(test.asked);
    ASSERT_NE(order, nullptr) << test.asked << ": " << m_strMessage;
    EXPECT_EQ(order->m_Entry.m_Side, TOrderSide::bosBuy) << test.asked;
    EXPECT_EQ(order->Qtd(), test.expected) << test.asked;
    EXPECT_EQ(order->Status(), TOrderStatus::bstClientCreated);
    EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoNone);
    // Each zero order stands alone here: the position forgets the previous one.
    m_Account->Position()->ClearZeroOrders(false);
  }
  // Clearing the zero orders makes the position forget them but does not remove them from the
  // account's list.
  EXPECT_EQ(m_Account->OrdersToday().size(), 3U);
  // The account's checksum is the sum of its orders' checksums, in unsigned 32-bit arithmetic that
  // wraps on overflow.
  std::uint32_t sum = 0;
  for (const auto& order : m_Account->OrdersToday()) sum += order->m_Checksum.Checksum();
  EXPECT_EQ(m_Account->Checksum(), sum);
}

// Every asset is kept under hedge id 0: a position that the server reports under another hedge id is zeroed through
// that asset, which then holds the zero order and refuses a second one. An order keeps hedge id 3; 7 is out of an
// order's range and becomes 0.
TEST_F(AccountZeroPosition, APositionOfAnotherHedgeIsZeroedOnceThroughTheAssetThatHoldsIt) {
  for (const std::int32_t hedge : {7, 3}) {
    // A fresh account for each hedge id keeps the previous pass's pending zero order from blocking
    // this one and lets the order count below be 1.
    m_Account = NewAccount();
    OpenPosition(TOrderSide::bosBuy, 6, hedge);
    std::string message;
    EXPECT_TRUE(m_Account->Position()->CanZeroPosition(c_Petr4, hedge, message, TPositionType::ptConsolidated))
        << hedge << ": " << message;
    TRoteamentoOrder* order = Zero(-1, hedge);
    ASSERT_NE(order, nullptr) << hedge << ": " << m_strMessage;
    EXPECT_EQ(order->m_Entry.m_Side, TOrderSide::bosSell) << hedge;
    EXPECT_EQ(order->Qtd(), 6) << hedge;
    // The lookup uses hedge id 0 although the position came in under 7 or 3.
    const TRoteamentoBasicAsset* asset = m_Account->Position()->GetBasicAsset(c_Petr4, 0);
    ASSERT_NE(asset, nullptr) << hedge;
    EXPECT_EQ(asset->ZeroRequest().ZeroOrderClOrdID(), order->ClOrdID()) << hedge;
    // The first order is still pending, so the second request is refused and adds nothing to the
    // list.
    EXPECT_EQ(Zero(-1, hedge), nullptr) << hedge;
    EXPECT_EQ(m_strMessage,
              "Hello Investor! Your order has already been sent and we are executing your trade, please wait for "
              "confirmation from your platform.")
        << hedge;
    EXPECT_EQ(m_Account->OrdersToday().size(), 1U) << hedge;
  }
}

TEST_F(AccountZeroPosition, AReversalOfALongPositionSellsTwiceItsSize) {
  OpenPosition(TOrderSide::bosBuy, 4);
  TRoteamentoOrder* order = Reverse(-1);
  ASSERT_NE(order, nullptr) << m_strMessage;
  EXPECT_EQ(order->m_Entry.m_Side, TOrderSide::bosSell);
  // Selling 4 closes the long and another 4 opens a short of the same size, hence 8.
  EXPECT_EQ(order->Qtd(), 8);
  EXPECT_EQ(order->m_Entry.m_Validade, TOrderValidity::btfDay);
  EXPECT_EQ(order->HedgeID(), 0);
  EXPECT_EQ(order->m_Entry.m_TipoOrdem, TOrderType::botMarket);
}

TEST_F(AccountZeroPosition, TheLastClosingIsALastTradeAgainstAnEarlierOneOfTheMonth) {
  // Quantity and price are fixed, so the cases differ only in side, date and order of the trades.
  const auto trade = [](TOrderSide side, TDateTime date) {
    PositionTradeRec record;
    record.strAccID = "4321";
    record.AssetID = c_Petr4;
    record.Side = side;
    record.nQtd = 100;
    record.dPrice = 20;
    record.dtDate = date;
    return record;
  };
  using enum TOrderSide;
  // Trades run from oldest to newest. In the first case the last sell has a buy before it, so its
  // date is the result. In the second the only buy is the first entry, which is skipped, so the
  // result is 0. In the last the buy is 60 days old, necessarily in an earlier month, and does not
  // count.
  const struct {
    const char* name;
    std::vector<PositionTradeRec> trades;
    TDateTime expected;
  } cases[] = {
      {"a sell after a buy",
       {trade(bosSell, c_dtNow - 3), trade(bosBuy, c_dtNow - 2), trade(bosSell, c_dtNow - 1)},
       c_dtNow - 1},
      {"the first trade is never looked at",
       {trade(bosBuy, c_dtNow - 3), trade(bosSell, c_dtNow - 2), trade(bosSell, c_dtNow - 1)},
       0},
      {"all of one side", {trade(bosSell, c_dtNow - 3), trade(bosSell, c_dtNow - 2), trade(bosSell, c_dtNow - 1)}, 0},
      {"an earlier month ends the walk",
       {trade(bosSell, c_dtNow - 90), trade(bosBuy, c_dtNow - 60), trade(bosSell, c_dtNow - 1)},
       0},
  };
  for (const auto& test : cases) {
    const auto account = NewAccount("77");
    KrovanTradeHistoryListRec answer;
    answer.lstTrades = test.trades;
    account->History().TradeHistory(answer);
    // Loading the history does not compute the date by itself, so the update is called explicitly.
    account->UpdateLastClosing();
    EXPECT_EQ(account->LastClosing(), test.expected) << test.name;
  }
}

TEST_F(AccountZeroPosition, SavingTheBrokerageRulesRecomputesTheLastClosing) {
  const TTempDataFolder folder;
  KrovanTradeHistoryListRec answer;
  for (const auto& [side, date] : {std::pair{TOrderSide::bosSell, c_dtNow - 3},
                                   {TOrderSide::bosBuy, c_dtNow - 2},
                                   {TOrderSide::bosSell, c_dtNow - 1}}) {
    // The price is left at its default; the closing is found from sides and dates.
    answer.lstTrades.push_back({.strAccID = "4321", .AssetID = c_Petr4, .dtDate = date, .Side = side, .nQtd = 100});
  }
  m_Account->History().TradeHistory(answer);
  // Still 0 after loading, which proves that the date seen below comes from the save.
  ASSERT_EQ(m_Account->LastClosing(), 0);
  m_Account->BrokerageRules().SaveToReg();
  EXPECT_EQ(m_Account->LastClosing(), c_dtNow - 1);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.SaveToReg: Corretora: ")) << m_Log.Text();
}

TEST_F(AccountZeroPosition, AFuturesPairWithoutAPositionOffersItsMostLeverageAndOtherExchangesTheStoredOne) {
  TNewTickerInfo info = TTestLoader::PairInfo("BTCUSDT", '$');
  info.nLeverage = 20;
  m_Market.Add(info);
  // With no position open, the pair's own maximum of 20 is returned; PETR4, on another exchange,
  // gives 1.
  EXPECT_EQ(m_Account->GetLeverage({"BTCUSDT", '$'}, 0).dLeverage, 20);
  EXPECT_EQ(m_Account->GetLeverage(c_Petr4, 0).dLeverage, 1);
}

}  // namespace
}  // namespace velmar::test
