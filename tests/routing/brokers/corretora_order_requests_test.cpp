// What a broker checks, records and sends for its orders, and how it answers for their results and consistency.
#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/translator.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/strategy_records.h"
#include "platform/format_settings.h"
#include "routing/orders/roteamento_order.h"
#include "support/format_settings_scope.h"
#include "support/test_loader.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

class CorretoraOrderRequestsTest : public OrderEntryFixture {
 protected:
  // Member initialisers run before this body, so m_Stock is already bound when its price is set.
  // The limit orders below at 10.00 therefore sit at the asset's own price.
  CorretoraOrderRequestsTest() { TTestLoader::SetPrice(m_Stock, 10.00); }
  // The manager is released here, while everything the base fixture holds still exists. The
  // references below are not used after this point.
  ~CorretoraOrderRequestsTest() override { ReleaseManager(); }

  // A limit order of the account, as the server confirmed it.
  TRoteamentoOrder& ConfirmedLimit(const std::string& clOrdID, double dStopPrice = -1) {
    std::string message;
    const SendOrderRec request{.AccDesc = TAccountDescription(10, "A1"),
                               .AssetID = m_Stock.AssetID(),
                               .dPrice = 10.00,
                               .dStopPrice = dStopPrice,
                               .nQtd = 100,
                               .TipoOrdem = TOrderType::botLimit,
                               .Side = TOrderSide::bosBuy,
                               .bifValidade = TOrderValidity::btfDay,
                               .dtValidityDate = 46'100,
                               .ostOrderSource = TOrderOrigin::ostDLL,
                               .Strategy = TBrokerStrategyType::stNormal};
    // The order is first recorded on the account with ids drawn from the broker, as a sent order
    // would be. The report below repeats those ids, side, price and quantity, so that it describes
    // this order and not a second one.
    TRoteamentoOrder* order = m_Account.AddOrderMessage(request,
                                                        {.nMessageID = m_Broker.OrderSupport().GetNewMessageID("A1", 0),
                                                         .nVelmarID = m_Broker.OrderSupport().GetNewVelmarID()},
                                                        message);
    EXPECT_NE(order, nullptr) << message;
    KrovanOrderRec report;
    report.nBrokerID = 10;
    report.strAccountID = "A1";
    report.AssetID = m_Stock.AssetID();
    report.strClOrdID = clOrdID;
    report.nMessageID = order->GetLastMessageID();
    report.nVelmarID = order->VelmarID();
    report.Side = TOrderSide::bosBuy;
    report.TipoOrdem = TOrderType::botLimit;
    report.Status = TOrderStatus::bstNew;
    // Nothing is executed yet: the open quantity equals the whole hundred, so a later change still
    // has the full order to work on.
    report.nQtd = report.nLeavesQtd = 100;
    report.dPrice = 10.00;
    report.sStopPrice = dStopPrice;
    report.dtValidityDate = 46'100;
    report.dtCreationDate = report.dtLastUpdate = Now();
    report.nTaskID = -1;
    // NewOrderFull hands back the kind of update and whether anything changed. The helper has no
    // use for either and returns just the account's order.
    TOrderUpdateType type{};
    bool changed = false;
    return *m_Account.NewOrderFull(report, type, changed);
  }

  // A day's limit order to buy a hundred of the asset for account A1, from an origin that the library does not name.
  static SendOrderRec LimitBuy(const TAsset& asset, double dPrice) {
    return {.AccDesc = TAccountDescription(10, "A1"),
            .AssetID = asset.AssetID(),
            .strPassword = GetMD5Text("x"),
            .dPrice = dPrice,
            .dStopPrice = -1,
            .nQtd = 100,
            .TipoOrdem = TOrderType::botLimit,
            .Side = TOrderSide::bosBuy,
            .bifValidade = TOrderValidity::btfDay,
            .ostOrderSource = TOrderOrigin{99}};
  }

  // Expects exactly one change message since the feed was last emptied, so a test must clear its
  // set-up messages first. With none it returns a default record: the size check has already
  // failed by then, and front() on an empty vector would be undefined.
  KrovanNewOrderRec SentChange() {
    auto changes = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_ORDER_CHANGE);
    EXPECT_EQ(changes.size(), 1u);
    return changes.empty() ? KrovanNewOrderRec{} : changes.front();
  }

  // A change that alters nothing: -1 in a numeric field means the term is left out, and the order
  // keeps what it has. A test then sets just the terms it is about. Zero would not do here, since
  // it is a value and not an omission.
  ChangeOrderRec Change(const std::string& clOrdID) const {
    return {.AccDesc = TAccountDescription(10, "A1"),
            .strPassword = GetMD5Text("x"),
            .strClOrdID = clOrdID,
            .dNewPrice = -1,
            .dNewStopPrice = -1,
            .nNewQtd = -1,
            .nNewMaxFloor = -1,
            .dtNewDate = -1,
            .ostOrderSource = TOrderOrigin{99}};
  }

  // These three members are initialised in the order they are declared, and m_Account is looked up
  // through m_Broker. Moving it above m_Broker would read a reference that is not bound yet.
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  // The consistency tests rely on there being three accounts in this order: they expect a count of
  // 3 and the names A1 and then A2.
  TCorretora& m_Broker = Broker(10, {"A1", "A2", "A3"});
  // The lookup result is dereferenced at once, so A1 has to stay among the broker's accounts.
  TRoteamentoAccount& m_Account = *m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "Test");
};

TEST_F(CorretoraOrderRequestsTest, ANewOrderIsLoggedWithEveryTermThatGoesOut) {
  // Nearly every term gets a value of its own, so that a term missing from the log line or printed
  // under another label shows up. Origin 99 is expected in the log as DLL.
  SendOrderRec request{.AccDesc = TAccountDescription(10, "A1"),
                       .nHedgeID = 3,
                       .AssetID = m_Stock.AssetID(),
                       .strOperatorID = "OP1",
                       .strPassword = GetMD5Text("x"),
                       .dPrice = 10.25,
                       .dStopPrice = -1,
                       .nQtd = 200,
                       .TipoOrdem = TOrderType::botLimit,
                       .Side = TOrderSide::bosSell,
                       .bifValidade = TOrderValidity::btfDay,
                       .ostOrderSource = TOrderOrigin{99},
                       .strDeskID = "D1",
                       .strMEMO = "M1",
                       .nCallID = 77,
                       .strQuoteID = "Q1",
                       .strRoute = "R1"};
  std::string message;
  const TRoteamentoOrder* order = m_Broker.OrderRequests().SendOrder(request, message, nullptr);
  ASSERT_NE(order, nullptr) << message;
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendOrder : bHasStrategy=False IsClientDefinitionNil=True bValid=True"));
  // The message id and the Velmar id are the two values drawn while sending, so they are read back
  // from the order; the rest is literal. Terms the request leaves out appear too: the wallet as 0,
  // the sub account as empty, and a zero date as 12/30/1899, day zero of TDateTime.
  EXPECT_TRUE(m_Log.Contains(fmt::format(
      "TCorretora.SendOrder : Corretora=Broker10 BrokerID=10 AgentID=308 Conta=A1 SubAccID= WalletID=0 HedgeId=3 "
      "ClOrdID= MessageID={} VelmarID={} Origem=DLL Ticker=PETR4_B_0 Preco=10.25 Qtd=200 Sell MaxFloor=0 "
      "Validade=Day DataValidade=12/30/1899 Tipo=Limit Lado=Sell StopPrice=-1.00 IsDayTrade=False "
      "StrategyType=stNormal IsFinancial=False ScheduleDate=12/30/1899 IsTmpOCOStrategyNil=True HasStrategy=False "
      "CallID=77 QuoteID=Q1 OperatorID=OP1 DeskID=D1 MEMO=M1 Route=R1 HasOCOSupport=False\r",
      order->GetLastMessageID(), order->VelmarID())))
      << m_Log.Text();
  // The last line tells which way the order went out. A plain order takes RoteamentoSendOrder,
  // while the bracket order further down takes RoteamentoSendOrderStrategy.
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendOrder : g_DataFeeder.RoteamentoSendOrder"));
  // The password goes out as its digest only, and no line shows it.
  EXPECT_FALSE(m_Log.Contains(GetMD5Text("x")));

  // With a bracket the broker places, the line goes on with the definition.
  BrokerDesc withBrackets = Definition(10);
  withBrackets.bHasOCOSupport = true;
  // The definition's flag alone does not give OCO support; the Brenic state set next must be
  // connected as well. Without both, the line could not end in HasOCOSupport=True.
  m_Broker.UpdateBrokerDefinition(withBrackets);
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  StrategyDefinitionRec bracket;
  bracket.strName = "Wide";
  bracket.bEnabledGain = bracket.bEnabledLoss = true;
  bracket.lstProfitRules = {{.dQtdRatio = 1,
                             .OrderType = TOrderType::botLimit,
                             .dPriceDelta = 0.5,
                             .PriceAdjust = PriceAdjustType::paPercent}};
  bracket.lstLossRules = {{.dQtdRatio = 1,
                           .OrderType = TOrderType::botStopLimit,
                           .dPriceDelta = 0.5,
                           .PriceAdjust = PriceAdjustType::paPercent}};
  // Apart from the bracket this is the request sent above, so the differences in the log come from
  // the bracket and the broker's new OCO support.
  request.ClientDefinition = bracket;
  m_Log.Take();
  ASSERT_NE(m_Broker.OrderRequests().SendOrder(request, message, nullptr), nullptr) << message;
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendOrder : bHasStrategy=True IsClientDefinitionNil=False bValid=True"));
  EXPECT_TRUE(m_Log.Contains("IsTmpOCOStrategyNil=False HasStrategy=True CallID=77"));
  // The definition is compared with the bracket's own ToString, so a change to that format needs
  // no change here. The carriage return and the space before OCODefinition are part of the
  // expected text.
  EXPECT_TRUE(m_Log.Contains(" HasOCOSupport=True\r OCODefinition=[" + bracket.ToString() + "]")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendOrder : g_DataFeeder.RoteamentoSendOrderStrategy"));
}

// A financial market order's price is an amount, written in full; the line shows the prices in the settings of the
// moment the order went, whenever its writer writes it, and its names as they were then.
TEST_F(CorretoraOrderRequestsTest, AFinancialMarketOrderIsLoggedWithItsWholeAmountInTheSettingsOfItsCall) {
  UseLanguage(TVelmarLanguage::EN_US);
  const SendOrderRec request{.AccDesc = TAccountDescription(10, "A1"),
                             .AssetID = m_Stock.AssetID(),
                             .strPassword = GetMD5Text("x"),
                             .dPrice = 1'234.5,
                             .dStopPrice = -1,
                             .nQtd = 5'000,
                             .TipoOrdem = TOrderType::botMarket,
                             .Side = TOrderSide::bosBuy,
                             .bifValidade = TOrderValidity::btfImmediateOrCancel,
                             .ostOrderSource = TOrderOrigin::ostCorretora,
                             .Strategy = TBrokerStrategyType::stDayTrade,
                             .bIsFinancial = true};
  std::string message;
  // Declared outside the block, because the order is checked after the scoped settings have ended.
  const TRoteamentoOrder* order = nullptr;
  {
    // The comma settings cover the call alone and are gone before the log is read. A line
    // formatted when it is written, and not when the order is sent, could show 1234.5 in place of
    // 1234,5.
    const TScopedFormatSettings comma([](TFormatSettings& settings) {
      settings.DecimalSeparator = ',';
      settings.ThousandSeparator = '.';
    });
    order = m_Broker.OrderRequests().SendOrder(request, message, nullptr);
  }
  ASSERT_NE(order, nullptr) << message;
  // The amount has no grouping dot and no padded decimals, although a thousand separator is set:
  // 1234,5. The stop price keeps its two decimals, -1,00. The day trade strategy is what the line
  // shows as both IsDayTrade=True and stDayTrade.
  EXPECT_TRUE(m_Log.Contains(
      " Origem=Broker Ticker=PETR4_B_0 Preco=1234,5 Qtd=5000 Buy MaxFloor=0 Validade=ImmediateOrCancel "
      "DataValidade=12/30/1899 Tipo=Market Lado=Buy StopPrice=-1,00 IsDayTrade=True StrategyType=stDayTrade "
      "IsFinancial=True "))
      << m_Log.Text();
}

TEST_F(CorretoraOrderRequestsTest, AChangeKeepsWhatItLeavesOutAndDropsTheStopOfALimitOrder) {
  ConfirmedLimit("C1");
  // Drops whatever the set-up sent, so that SentChange counts the change alone.
  m_Feed.Take();
  ChangeOrderRec change = Change("C1");
  change.nNewMaxFloor = 10;  // the broker offers no iceberg orders
  change.dNewStopPrice = 9.50;
  std::string message;
  // SendOrderChange answers -1 when it refuses; any other value means the change went out.
  ASSERT_NE(m_Broker.OrderRequests().SendOrderChange(change, message), -1) << message;
  const KrovanNewOrderRec sent = SentChange();
  // Quantity, validity date and price were all left out as -1, yet the message carries the order's
  // 100, 46'100 and 10.00. The server gets complete terms and not the -1 marks. The iceberg
  // quantity of 10 is the exception: it was given, and goes out as 0.
  EXPECT_EQ(sent.nQtd, 100);
  EXPECT_EQ(sent.nMaxFloor, 0);
  EXPECT_DOUBLE_EQ(sent.dtValidityDate, 46'100);
  EXPECT_DOUBLE_EQ(sent.dPrice, 10.00);
  // A limit order has no stop: the price that came goes as the stop-loss price only.
  EXPECT_DOUBLE_EQ(sent.dStopPrice, -1);
  EXPECT_DOUBLE_EQ(sent.dStopLossPrice, 9.50);
  EXPECT_EQ(sent.TipoStop, TStopType{200});
  EXPECT_EQ(sent.nHedgeID, 0);
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendOrderChange : Clearing dStopPprice=9.5 ClOrdID=C1")) << m_Log.Text();
}

// A wallet's order needs the wallet service, which is asked before the account; a plain order does not ask it.
TEST_F(CorretoraOrderRequestsTest, AWalletOrderNeedsTheWalletServiceBeforeItsAccount) {
  SendOrderRec request = LimitBuy(m_Stock, 10.00);
  // B9 is not an account of this broker, so the request fails on two counts. The message tells
  // which check came first: a missing connection, and not an unknown account.
  request.AccDesc = TAccountDescription(10, "B9");
  request.AccDesc.nWalletID = 7;
  std::string message;
  EXPECT_EQ(m_Broker.OrderRequests().SendOrder(request, message, nullptr), nullptr);
  EXPECT_EQ(message, "No server connection");
  // Assigning a whole new description also drops wallet 7, which makes this a plain order.
  request.AccDesc = TAccountDescription(10, "A1");
  EXPECT_NE(m_Broker.OrderRequests().SendOrder(request, message, nullptr), nullptr) << message;
  // Covers both sends: one message in total means that the refused wallet order put nothing in the
  // feed.
  EXPECT_EQ(m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).size(), 1U);
}

// A spread trades below zero: its limit order at a negative price passes the account's check, goes out on the tick
// grid with the spread's missing loss price, and its ticker information is what the three steps asked. A share's
// order at that price is refused.
TEST_F(CorretoraOrderRequestsTest, ANegativeLimitPriceGoesOutOnlyForAnAssetThatAllowsIt) {
  TNewTickerInfo spreadInfo = TTestLoader::FutureInfo("DI1F27F28", 0.25, 1);
  // Set before the asset is added, so that the market takes it in with this sub type.
  spreadInfo.ssSecuritySubType = static_cast<TSecuritySubType>(88);
  const TAsset& spread = m_Market.Add(spreadInfo);
  // The two prices are compared just for orders that go out; a refused case leaves them at 0.
  struct TCase {
    const TAsset* pAsset;
    double dPrice;
    bool bSent;
    double dSentPrice;
    double dLossPrice;
  };
  // The grid step is 0.25. -5.25 is 21 steps below zero and stays as it is. -5.30 is 21.2 steps,
  // and cutting toward zero leaves 21, so -5.25 goes out; rounding down would give -5.50. The
  // missing loss price is -999999, as -1 is itself a price such an asset can trade at.
  const TCase cases[] = {
      {&spread, -5.25, true, -5.25, -999999},
      // Off the grid: moved to the point toward zero.
      {&spread, -5.30, true, -5.25, -999999},
      {&m_Stock, -5.25, false, 0, 0},
  };
  for (const TCase& c : cases) {
    const SendOrderRec request = LimitBuy(*c.pAsset, c.dPrice);
    const std::string label = fmt::format("{} at {}", c.pAsset->AssetID().strTicker, c.dPrice);
    std::string message;
    const TRoteamentoOrder* order = m_Broker.OrderRequests().SendOrder(request, message, nullptr);
    // Taken in every round, before the outcome is looked at, so no message of one case is counted
    // in the next.
    const auto sent = m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER);
    if (!c.bSent) {
      EXPECT_EQ(order, nullptr) << label;
      EXPECT_EQ(message, Translate("RoteamentoBasicAccountU", "ErrorOrderPriceInvalid")) << label;
      EXPECT_TRUE(sent.empty()) << label;
      continue;
    }
    ASSERT_NE(order, nullptr) << label << ": " << message;
    // The loss price is checked twice, on the recorded order and in the message, because the two
    // must not drift apart.
    EXPECT_EQ(order->LossPrice(), c.dLossPrice) << label;
    ASSERT_EQ(sent.size(), 1U) << label;
    EXPECT_DOUBLE_EQ(sent.front().dPrice, c.dSentPrice) << label;
    EXPECT_EQ(sent.front().dLossPrice, c.dLossPrice) << label;
  }
}

// A bracket on a position needs the broker's OCO support.
TEST_F(CorretoraOrderRequestsTest, ABracketOnAPositionNeedsOCOSupport) {
  StrategyPositionRec request{.nBrokerID = 10, .strAccountID = "A1", .AssetID = m_Stock.AssetID()};
  std::string message;
  // The fixture's broker starts without OCO support, so the refusal must come before anything
  // reaches the feed.
  EXPECT_FALSE(m_Broker.OrderRequests().AddOCOToPosition(request, message));
  EXPECT_EQ(message, "No server connection");
  EXPECT_TRUE(m_Feed.Take().empty());
}

// The internal risk control's requests go only over a connected broker, and deleting the rules only in developer mode.
TEST_F(CorretoraOrderRequestsTest, RiskRulesGoOverAConnectedBrokerAndOnlyDevelopersDeleteThem) {
  // Names just the account. The broker id and the message id are filled in on the way out, which
  // the checks on the created record rely on.
  const TVelmarRiskInner rules{.strAccount = "A1"};
  const TAccountDescription AccDesc(10, "A1");
  // A broker that is still connecting counts as not connected: neither the create nor the action
  // may leave a message.
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
  EXPECT_FALSE(m_Broker.RiskRequests().SendVelmarRiskInnerCreate(rules));
  // The action's outcome is read from the feed alone, so the empty feed below is the proof that it
  // was held back.
  m_Broker.RiskRequests().SendVelmarRiskInnerAction(AccDesc, Ord(TRiskActionKind::praInfo));
  EXPECT_TRUE(m_Feed.Take().empty());

  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  // Clears anything the change of connection state may have sent, leaving the create request as
  // the next message.
  m_Feed.Take();
  ASSERT_TRUE(m_Broker.RiskRequests().SendVelmarRiskInnerCreate(rules));
  const auto created = m_Feed.TakeAll<TVelmarRiskInner>(WM_KROVAN_RISK_CREATE);
  ASSERT_EQ(created.size(), 1U);
  EXPECT_EQ(created[0].nBrokerID, 10);
  EXPECT_GT(created[0].nMessageID, 0);
  EXPECT_EQ(created[0].strAccount, "A1");

  // Set explicitly, so that the refused delete does not depend on the mode the test starts in.
  SetDeveloperMode(false);
  m_Broker.RiskRequests().SendVelmarRiskInnerAction(AccDesc, Ord(TRiskActionKind::praDelete));
  EXPECT_TRUE(m_Feed.Take().empty());
  // An information request passes without developer mode. The two messages are collected together
  // afterwards, so their order also shows that the earlier delete was dropped and not merely
  // delayed.
  m_Broker.RiskRequests().SendVelmarRiskInnerAction(AccDesc, Ord(TRiskActionKind::praInfo));
  SetDeveloperMode(true);
  m_Broker.RiskRequests().SendVelmarRiskInnerAction(AccDesc, Ord(TRiskActionKind::praDelete));
  // Switched off before the assertions: a failing ASSERT leaves the test at once and would
  // otherwise leave developer mode on.
  SetDeveloperMode(false);
  const auto actions = m_Feed.TakeAll<TVelmarRiskInnerAction>(WM_KROVAN_RISK_ACTION);
  ASSERT_EQ(actions.size(), 2U);
  EXPECT_EQ(actions[0].Action, TRiskActionKind::praInfo);
  EXPECT_EQ(actions[1].Action, TRiskActionKind::praDelete);
  EXPECT_EQ(actions[1].nBrokerID, 10);
  EXPECT_EQ(actions[1].strAccount, "A1");
  EXPECT_NE(actions[0].nMessageID, actions[1].nMessageID);
}

TEST_F(CorretoraOrderRequestsTest, ARefusedCancelOrChangeHasTakenItsMessageID) {
  std::string message;
  EXPECT_EQ(m_Broker.OrderRequests().SendCancel("A9", "C1", "", TOrderOrigin{99}, "", 0, message), -1);
  EXPECT_EQ(message, "Can not find account");
  // Drawing an id here gives the reference point: the next one drawn is before + 1, and it must
  // belong to the cancel below. Any other draw in between would break the check.
  const std::int64_t before = GetNextUniqueID();
  EXPECT_EQ(m_Broker.OrderRequests().SendCancel("A1", "UNKNOWN", "", TOrderOrigin{99}, "", 0, message), -1);
  EXPECT_FALSE(message.empty());
  // The refused cancel drew one id and remembered it for its account.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(TMessageResultCode::mrcSentToBroker, before + 1), &m_Account);
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(CorretoraOrderRequestsTest, BrokersMadeInOneSecondStartTheirVelmarIDsApartByTheirCount) {
  // Read before the brokers are made, so the year and month expected below are those of their
  // start, barring a month's end in between.
  const TDateTime now = Now();
  TCorretora& first = *m_Manager->Brokers().FindOrCreateBroker(31);
  TCorretora& second = *m_Manager->Brokers().FindOrCreateBroker(32);
  // Read from the left, an id holds the broker's count, two digits of the year, two of the month
  // and ten more digits. With a count of 5 in February 2026 it starts with 52602.
  const std::int64_t a = first.OrderSupport().GetNewVelmarID();
  const std::int64_t b = second.OrderSupport().GetNewVelmarID();
  // Dividing by 10^14 leaves just the count, so brokers made one after the other differ by exactly
  // 1 even when their date digits are the same.
  EXPECT_EQ(b / 100'000'000'000'000 - a / 100'000'000'000'000, 1);
  const TDateParts date = DecodeDate(now);
  EXPECT_EQ(a / 1'000'000'000'000 % 100, date.nYear % 100);
  EXPECT_EQ(a / 10'000'000'000 % 100, date.nMonth);
  // Further ids count up by one from the broker's start value.
  EXPECT_EQ(first.OrderSupport().GetNewVelmarID(), a + 1);
}

TEST_F(CorretoraOrderRequestsTest, ZeroOrdersWaitTenSecondsAfterTheConnectionUnlessTheWalletsCaughtUp) {
  TCorretora& broker = *m_Manager->Brokers().FindOrCreateBroker(40);
  // A broker that has never connected may not send zero orders, whatever time has passed.
  EXPECT_FALSE(broker.OrderSupport().CanSendZeroOrderNow(0));
  broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  // The argument is compared with the moment of connection. A tick just before it does not count,
  // the same tick does, and 0 leaves the ten-second wait as the one way through.
  const std::int64_t connected = GetNanoTickCount();
  EXPECT_FALSE(broker.OrderSupport().CanSendZeroOrderNow(connected - 1));
  EXPECT_TRUE(broker.OrderSupport().CanSendZeroOrderNow(connected));
  // The wait includes its bound: after 9,999 ms the answer is still no, and one more millisecond
  // makes it yes.
  m_Clock.Advance(9'999ms);
  EXPECT_FALSE(broker.OrderSupport().CanSendZeroOrderNow(0));
  m_Clock.Advance(1ms);
  EXPECT_TRUE(broker.OrderSupport().CanSendZeroOrderNow(0));
}

TEST_F(CorretoraOrderRequestsTest, OCOSupportNeedsTheStrategyServiceOffReplay) {
  EXPECT_FALSE(m_Broker.OrderSupport().GetAssetHasOCOSupport(m_Stock.AssetID()));
  // The flag in the definition is the first condition. The answer stays no until the Brenic state
  // is connected too.
  m_Broker.UpdateBrokerDefinition(
      {.strNome = "Broker10", .nAgenteID = 308, .batAccessType = TBrokerAccessType::batDMA1, .bHasOCOSupport = true});
  EXPECT_FALSE(m_Broker.OrderSupport().GetAssetHasOCOSupport(m_Stock.AssetID()));
  m_Broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  EXPECT_TRUE(m_Broker.OrderSupport().GetAssetHasOCOSupport(m_Stock.AssetID()));
  // The same ticker with another second part in its identifier is refused, so the ticker alone
  // does not decide.
  EXPECT_FALSE(m_Broker.OrderSupport().GetAssetHasOCOSupport(TAssetIdentifier("PETR4", 99)));
}

TEST_F(CorretoraOrderRequestsTest, AResultOfAnUnknownRequestFindsNoAccount) {
  KrovanMessageResultRec result;
  result.nBrokerID = 10;
  result.nMessageID = 987'654;
  // Starts at a real account, so that the null found afterwards is known to have been written by
  // the call.
  TRoteamentoAccount* account = &m_Account;
  TRoteamentoOrder* order = nullptr;
  EXPECT_FALSE(m_Broker.MessageResults().NewMessageResult(result, account, order));
  EXPECT_EQ(account, nullptr);
  EXPECT_EQ(order, nullptr);
}

TEST_F(CorretoraOrderRequestsTest, WithoutASimulatorRequestNoResultIsShownAsItsAnswer) {
  // No balance variation or account reset was asked for: a result without a message id is no answer to one.
  for (const TMessageResultCode code : {TMessageResultCode::mrcRejectedKrovan, TMessageResultCode::mrcAccepted,
                                        TMessageResultCode::mrcRejectedBroker}) {
    KrovanMessageResultRec result;
    result.nBrokerID = 10;
    result.nMessageID = -1;
    result.ResultCode = code;
    EXPECT_FALSE(m_Broker.MessageResults().CanShowMessageResultSimulador(result)) << ToString(code);
    // A message id does not change the answer either, as no simulator request is waiting for one.
    result.nMessageID = 55;
    EXPECT_FALSE(m_Broker.MessageResults().CanShowMessageResultSimulador(result)) << ToString(code);
  }
  // -1 stands for no request made, and asking about results must not alter it.
  EXPECT_EQ(m_Broker.MessageResults().LastSimBalanceVariation(), -1);
  EXPECT_EQ(m_Broker.MessageResults().LastSimResetAccount(), -1);
}

TEST_F(CorretoraOrderRequestsTest, ConsistencyCountsTheAccountsThatAgreeWithTheServer) {
  // Both counts start at -1, which no count can be, so the 0 and the 3 below must have been
  // written by the call.
  std::int32_t consistent = -1, count = -1;
  std::string first = "untouched";
  EXPECT_FALSE(m_Broker.MessageResults().IsConsistent(consistent, count, first));
  EXPECT_EQ(consistent, 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(first, "A1");
  std::string none = "untouched";
  // A broker without accounts is consistent, since none disagrees: 0 of 0. With no account to
  // name, the text is left as it was.
  EXPECT_TRUE(m_Manager->Brokers().FindOrCreateBroker(50)->MessageResults().IsConsistent(consistent, count, none));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(none, "untouched");
}

TEST_F(CorretoraOrderRequestsTest, TheFirstAccountThatDisagreesIsNamedAndTheOthersAreCounted) {
  // A1 has no orders here, and a checksum with just its broker and account filled in is enough for
  // it to agree. The count goes from 0 to 1, and the first account to disagree becomes A2.
  KrovanOrderHistoryChecksumRec checksum;
  checksum.nBrokerID = 10;
  checksum.strAccount = "A1";
  bool notify = false, notifyRemoved = false;
  m_Account.History().OrderChecksum(checksum, notify, notifyRemoved);
  std::int32_t consistent = -1, count = -1;
  std::string first;
  EXPECT_FALSE(m_Broker.MessageResults().IsConsistent(consistent, count, first));
  EXPECT_EQ(consistent, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(first, "A2");
}

TEST_F(CorretoraOrderRequestsTest, TheConsistencyStampStandsStillUnlessTheBrokerIsConnected) {
  // The stamp moves only once a history has been received, so this must come before the first
  // update.
  m_Broker.MessageResults().OrderHistoryReceived();
  m_Broker.MessageResults().UpdateLastConsistent();
  const TDateTime stamp = m_Broker.MessageResults().LastConsistentRequestOrder();
  // A stamp of 0 would make the later comparison pass without showing anything, so the test stops
  // here if none was set.
  ASSERT_NE(stamp, 0);
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnecting, 3);
  // Moves the time on, so that a stamp wrongly renewed while connecting would differ from the old
  // one.
  m_Clock.Advance(std::chrono::minutes(5));
  m_Broker.MessageResults().UpdateLastConsistent();
  EXPECT_EQ(m_Broker.MessageResults().LastConsistentRequestOrder(), stamp);
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  m_Broker.MessageResults().UpdateLastConsistent();
  EXPECT_EQ(m_Broker.MessageResults().LastConsistentRequestOrder(), m_Manager->Clock().ServerClock());
  EXPECT_GT(m_Broker.MessageResults().LastConsistentRequestOrder(), stamp);
}

TEST_F(CorretoraOrderRequestsTest, TheConsistencyStampFollowsTheServerOnlyAfterAHistoryOfAllAccounts) {
  // The broker is already usable, but no history has arrived, so the update leaves the stamp at 0.
  m_Broker.MessageResults().UpdateLastConsistent();
  EXPECT_EQ(m_Broker.MessageResults().LastConsistentRequestOrder(), 0);
  m_Broker.MessageResults().OrderHistoryReceived();
  m_Broker.MessageResults().UpdateLastConsistent();
  EXPECT_EQ(m_Broker.MessageResults().LastConsistentRequestOrder(), m_Manager->Clock().ServerClock());
  // At this point a further request for the history is refused, and the feed confirms that nothing
  // was sent.
  EXPECT_FALSE(m_Broker.MessageResults().RequestOrderHistory(true));
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(CorretoraOrderRequestsTest, AnOrderIsFoundInAnyAccountByClientOrderIdOrVelmarID) {
  TRoteamentoOrder& order = ConfirmedLimit("C7");
  // Either key is enough: -1 leaves out the Velmar id and an empty text the client order id.
  // Addresses are compared, so the lookup must return the account's own order and not a copy.
  EXPECT_EQ(m_Broker.MessageResults().GetOrder("C7", -1), &order);
  EXPECT_EQ(m_Broker.MessageResults().GetOrder("", order.VelmarID()), &order);
  EXPECT_EQ(m_Broker.MessageResults().GetOrder("C8", -1), nullptr);
}

}  // namespace
}  // namespace velmar::test
