/*
 * Feeds hand-built broker frames to the protocol decoder and checks what it hands on: records
 * given to a recording routing manager, messages posted through it, and lines in the log. The
 * decoder keeps state between frames, such as an order waiting for its executions, lists that are
 * still open and the broker's protocol version, so the order of the Receive calls is part of what
 * a test states. Take and TakePosted remove what they return, and Discard drops the rest and tells
 * how much there was, so a final count of zero shows that nothing went anywhere else. The helpers
 * at the top build the bodies that several tests share, with counts and flags left open so that a
 * test can make them disagree with the content. The KrovanReader tests at the end run the byte
 * reader alone, without a connection.
 */
#include "core/translator.h"
#include "krovan_fixture.h"
#include "model/market/exchange_manager.h"
#include "model/routing/live_counts.h"
#include "model/routing/sub_account_requests.h"
#include "platform/compression.h"
#include "platform/format_settings.h"
#include "support/format_settings_scope.h"
#include "support/krovan_rules_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Field;

// A report of a history download, of an order last updated and closed then.
TBytes HistoryReport(std::string_view clOrdID, double dtUpdate, double dtClose, std::uint8_t nExchange = 'B') {
  // The dates are day numbers with the time of day as a fraction, so 45'000.4 lies on day 45,000
  // and 44'999.5 is noon of the day before. A dtClose of 0 means that the order is still open.
  // With bHistory set the report is collected for its account and comes out only with the
  // SeriesEnd of the orders.
  return OrderReport{.nExchange = nExchange,
                     .strClOrdID = std::string(clOrdID),
                     .dtUpdate = dtUpdate,
                     .dtClose = dtClose,
                     .bHistory = true}
      .Bytes();
}

// Frames compressed records as the inflated size, the record count, the packed length in 16 bits
// and then the packed bytes. The sizes are taken from the data, but the count is the caller's, so
// that a test can announce more records than the block holds.
TFields Block(const TFields& records, int count) {
  const TBytes packed = Deflate(records.Bytes());
  return TFields().I32(records.Size()).I32(count).U16(packed.size()).Raw(packed);
}

// One packet with a single account in its block. The list stays open until a packet with bLast
// arrives. A count other than 1 makes the block announce records that are not there.
TFields AccountList(std::string_view id, bool bLast, int count = 1) {
  return AccountListPart{.Accounts = Block(ListedAccount{.strAccount = std::string(id)}.Fields(), count),
                         .bLast = bLast}
      .Body();
}

// A record of operation 8 on WIN, opened at 44,000, with its one trade.
TFields Operation(bool bLastPart, int tradeID, std::uint8_t nExchange = 'F', std::int64_t nOperationID = 8,
                  double dtOpen = 44'000) {
  // With bLastPart false the operation stays open, and a later record of the same id adds its
  // trade to it. An exchange of 0 makes a record that the decoder drops.
  return ClosedOperation{.bLastPart = bLastPart,
                         .nExchange = nExchange,
                         .nOperationID = nOperationID,
                         .dtOpen = dtOpen,
                         .lstTrades = {{.nTradeID = tradeID}}}
      .Fields();
}

// The message id of 7 is the one that the tests repeat in their SeriesEnd, and -1 stands for no
// known request. The count is passed apart from the records, so it must be given whenever the
// block holds other than one.
TFields OperationHistory(const TFields& records, int count = 1, std::int64_t nMessageID = 7) {
  return OperationHistoryPart{.nMessageID = nMessageID, .nRecords = count, .Block = Deflate(records.Bytes())}.Body();
}

// With a gain rule of 35 bytes and a loss rule of 78, which has a stop rule.
TFields BracketOnPosition() {
  // Both rules share these numbers and differ only in the stop rule. Each field has a value of its
  // own, so a reader that mixes two of them up yields a wrong number: the second delta of 4 has to
  // come out as dStopDelta and the trail step of 6 as dTrailFreq.
  const OcoRule rule{.nOrderType = 2, .dFirstDelta = 3, .dSecondDelta = 4, .dStopOffset = 5};
  OcoRule withStop = rule;
  withStop.Stop = StopRule{.bBreakEven = true, .bTrailing = true, .dTrailStep = 6, .nPriceAdjust = 2};
  return PositionStrategy{
      .Definition = {.bGain = true, .bLoss = true, .bIntraday = true, .lstGain = {rule}, .lstLoss = {withStop}}}
      .Body();
}

using KrovanDecoder = TConnectedBrokerFixture;

// A report without its tail is what a server sends that knows fewer fields. The fields present
// must still be read, and those after the end must hold their own defaults and not zeros.
TEST_F(KrovanDecoder, AReportThatEndsEarlyGetsTheDefaults) {
  Receive(OrderReport{}.Bytes());
  // Copied out by value, because the list that Take returns is gone at the end of the statement.
  // The checked at(0) makes the test fail with an exception if no order was handed over.
  const KrovanOrderRec order =
      m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder).at(0);
  EXPECT_EQ(std::tuple(order.dPrice, order.nCumQtd, order.nLeavesQtd, order.nTaskID, order.strMessage),
            std::tuple(10.5, 60, 40, 9, "€"));
  EXPECT_EQ(order.TradeStrategy, TBrokerStrategyType::stDayTrade);
  // The defaults differ by field: most of these are -1, but the reject reason is 200, the strategy
  // -2 and the closing type 255. Code that tests for an absent value has to know which one
  // applies.
  EXPECT_EQ(std::tuple(order.nVelmarID, order.curBrokerage.nUnits, order.nMessageID, order.brrRejectReason,
                       order.nStrategyID, Ord(order.octClosing), order.nCallID, order.nGroupID),
            std::tuple(-1, -10'000, -1, 200, -2, 255, -1, -1));
}

// A report's description names the server's time and the exchange's, which is the same where no offset is known; the
// line that says so comes first and names the server's time too.
TEST_F(KrovanDecoder, DescribesAReportWithTheServersAndTheExchangesTimes) {
  UseLanguage(TVelmarLanguage::EN_US);  // whose log dates put the month first
  const auto at = [](std::string_view hour) { return "03/15/2023 " + std::string(hour); };
  Receive(OrderReport{}.Bytes());
  const std::string text = m_Log.Text();
  // Exchange=66 is the character code of 'B'. With no offset known the lookup falls back to 0, so
  // the result repeats the time that went in.
  const std::size_t missing =
      text.find("Found=False Exchange=66 Offset=0 DateTime=" + at("12:00:00") + " Result=" + at("12:00:00"));
  const std::size_t described =
      text.find("ServerDate=" + at("12:00:00") + " ExchangeDate=" + at("12:00:00") + " Route=");
  // Both positions have to be found before they are compared: npos is the largest value of its
  // type, so a missing second line would let the comparison below pass.
  ASSERT_NE(missing, std::string::npos) << text;
  ASSERT_NE(described, std::string::npos) << text;
  EXPECT_LT(missing, described);

  // The offset is in minutes and is taken away from the server's time: 12:00 less 180 minutes is
  // 09:00.
  m_Client->Protocol().TimeZones().AddExchangeTimeZoneOffset({.nBolsa = 'B', .nOffset = 180});
  // The log still holds the lines of the first report, so this one gets another order id by which
  // its line can be found.
  Receive(OrderReport{.strClOrdID = "C2"}.Bytes());
  EXPECT_TRUE(m_Log.Contains("ClOrdID=C2 MessageID=-1")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("ServerDate=" + at("12:00:00") + " ExchangeDate=" + at("09:00:00") + " Route="))
      << m_Log.Text();
  EXPECT_EQ(m_Log.Count("ExchangeTimeZoneOffset="), 1);
}

// The report's line names its asset as the asset's text does: with its exchange and feed where it has an exchange.
TEST_F(KrovanDecoder, NamesAReportsAssetAsItsText) {
  constexpr std::string_view c_strLong = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // longer than a ticker kept as bytes
  // The expected name is ticker, exchange and feed joined by underscores, or the bare ticker where
  // the exchange is 0. Each form is tried with a short ticker and with one of 25 letters, since
  // the two lengths are stored differently.
  const struct {
    std::string_view strTicker;
    std::uint8_t nExchange;
    std::string_view strName;
  } cases[] = {{"PETR4", 'B', "PETR4_B_0"},
               {"PETR4", 0, "PETR4"},
               {c_strLong, 'B', "ABCDEFGHIJKLMNOPQRSTUVWXY_B_0"},
               {c_strLong, 0, c_strLong}};
  for (const auto& [ticker, exchange, name] : cases) {
    Receive(OrderReport{.strTicker = std::string(ticker), .nExchange = exchange}.Bytes());
    // The text is closed on both sides, by AssetID= and by ServerDate=. Without the right-hand
    // end, the bare PETR4 would also match the line of PETR4_B_0 from the round before, and the
    // count of 1 would fail.
    const std::string named = fmt::format(" Source=cstUnknown AssetID={} ServerDate=", name);
    ASSERT_TRUE(m_Log.WaitFor(named)) << m_Log.Text();
    EXPECT_EQ(m_Log.Count(named), 1);
  }
}

// In the room that the routing manager lends, or in the decoder's own record where it lends none.
TEST_F(KrovanDecoder, ReadsAWholeReport) {
  // Both sources of the record must give the same result, so one set of expectations serves the
  // two rounds.
  for (const bool bLends : {true, false}) {
    m_Manager.Lend(bLends);
    Receive(OrderReport{.Tail = OrderReportTail{}}.Bytes());
    // Take empties the list of this operation, which is why the second round again finds exactly
    // one order.
    const auto orders = m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder);
    ASSERT_EQ(orders.size(), 1U) << bLends;
    const KrovanOrderRec& order = orders[0];
    // The values of the tail reach the record: the id of 77 and the group of 11 would both be -1
    // in a report that ends before its tail.
    EXPECT_EQ(std::tuple(order.nVelmarID, order.nMessageID, order.nWalletID, order.nHedgeID, order.strMEMO,
                         order.dCommissionValue, order.strSenderName, order.strTitular, order.nGroupID),
              std::tuple(77, 5, -1, 2, "memo", 1.5, "ana", "Ana", 11))
        << bLends;
  }
}

// A report that fails the plausibility test (here a hedge id past 20) is logged as corrupt and delivered as it came;
// a sound one is not logged.
TEST_F(KrovanDecoder, ACorruptReportIsLoggedAndDeliveredUnchanged) {
  // The sound report comes first, so that the count of zero covers it alone and the one line
  // counted afterwards can only belong to C2.
  Receive(OrderReport{.Tail = OrderReportTail{}}.Bytes());
  EXPECT_EQ(m_Log.Count("[SANITYCHECK]"), 0) << m_Log.Text();
  // 21 is the first hedge id past the limit of 20, so the test also pins where the limit lies.
  Receive(OrderReport{.strClOrdID = "C2", .Tail = OrderReportTail{.nHedgeID = 21}}.Bytes());
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.DecodeOrder [SANITYCHECK] BrokerID=12 AccountID=A "), 1)
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("ClOrdID=C2 ")) << m_Log.Text();
  // Both reports arrive, in the order received, and the second still has its 21: the test for
  // plausibility neither rejects a report nor repairs it.
  EXPECT_THAT(m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder),
              ElementsAre(Field(&KrovanOrderRec::nHedgeID, 2), Field(&KrovanOrderRec::nHedgeID, 21)));
}

// A report that announces executions is held back until the one marked as last has come, and then
// goes out once with its trades in the order of arrival.
TEST_F(KrovanDecoder, AReportWaitsForItsLastExecution) {
  Receive(OrderReport{.bHasExecutions = true}.Bytes());
  Receive(Execution{.bLast = false, .strExecID = "E1"}.Bytes());
  // Neither the report nor its first execution may have been handed over yet.
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(Execution{.strExecID = "E2"}.Bytes());
  // E3 comes after the last execution, when no order is waiting any more. If it were still
  // accepted, there would be a third trade or a second delivery, and the exact match below would
  // fail.
  Receive(Execution{.strExecID = "E3"}.Bytes());
  EXPECT_THAT(
      m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder),
      ElementsAre(Field(&KrovanOrderRec::lstTrade, ElementsAre(Field(&KrovanTradeRec::strExecID, "E1"),
                                                               Field(&KrovanTradeRec::dCommissionValue, 0.5)))));
}

// The broker's protocol version says how a report carries its price and whether it carries a task id.
TEST_F(KrovanDecoder, AReportIsReadAtItsBrokersProtocolVersion) {
  struct TCase {
    std::uint8_t nVersion;
    std::int64_t nTaskID;
  };
  // Version 1 has no task id, so the record keeps -1, while versions 2 and 3 carry the 9.
  for (const TCase& entry : {TCase{1, -1}, TCase{2, 9}, TCase{3, 9}}) {
    // The state has to come before the report: it tells the decoder the version at which the
    // broker's reports are read. The report below is built at the same version, or the two would
    // disagree about where its fields lie.
    Receive(BrokerState(TServiceState::BrokerConnected, entry.nVersion));
    // Clears away whatever the change of state handed over, so that the round starts with an empty
    // manager.
    m_Manager.Discard();
    Receive(OrderReport{.nVersion = entry.nVersion}.Bytes());
    const auto orders = m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder);
    ASSERT_EQ(orders.size(), 1U) << int{entry.nVersion};
    // The quantity and the message do not depend on the version. They are checked along with the
    // price and the task id because a field read at the wrong width would shift everything behind
    // it.
    EXPECT_EQ(std::tuple(orders[0].dPrice, orders[0].nTaskID, orders[0].nCumQtd, orders[0].strMessage),
              std::tuple(10.5, entry.nTaskID, 60, "€"))
        << int{entry.nVersion};
  }
}

// A new report of the account drops the order that was still waiting for its executions.
TEST_F(KrovanDecoder, ANewReportDropsTheOrderStillWaitingForItsExecutions) {
  // The first report waits for its executions. The second announces none and goes out at once, and
  // the execution that follows finds no waiting order, so only C2 is delivered.
  Receive(OrderReport{.bHasExecutions = true}.Bytes());
  Receive(OrderReport{.strClOrdID = "C2"}.Bytes());
  Receive(Execution{}.Bytes());
  EXPECT_THAT(m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder),
              ElementsAre(Field(&KrovanOrderRec::strClOrdID, "C2")));
}

// The server's own result of a request, outside any broker message, goes to the order results whether the request is
// still under way or done.
TEST_F(KrovanDecoder, TheResultOfARequestGoesToTheOrderResults) {
  for (const int code : {4, 10}) {
    // The message id is made from the code, 104 for 4 and 110 for 10, so each result can be
    // matched to its request.
    Receive(
        RequestResult{.nMessageID = 100 + code, .nCode = static_cast<std::uint8_t>(code), .strText = "said"}.Bytes());
  }
  const auto results = m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult);
  ASSERT_EQ(results.size(), 2U);
  // The order id stays empty, since such a result names only its request and not an order.
  for (const auto& [result, code] : {std::pair{results[0], 4}, std::pair{results[1], 10}}) {
    EXPECT_EQ(
        std::tuple(result.nBrokerID, result.nMessageID, Ord(result.ResultCode), result.strClOrdID, result.strMessage),
        std::tuple(c_nBroker, 100 + code, code, "", "said"));
  }
}

// The state of a broker's OCO service is passed on without touching the protocol version of its routing service, by
// which the broker's reports are still read.
// An order checksum names its account, sub-account and checksum, and its order count when the message holds one.
TEST_F(KrovanDecoder, AnOrderChecksumCarriesItsOrderCountWhenItHasOne) {
  Receive(TBrokerMessage::OrderChecksum, OrderChecksum{.strSubAccount = "S", .nOrderCount = 3}.Body());
  Receive(TBrokerMessage::OrderChecksum, OrderChecksum{.strAccount = "B", .nChecksum = 5}.Body());
  const auto checksums =
      m_Manager.Take<KrovanOrderHistoryChecksumRec>(TRecordingRoutingManager::TOperation::SafeAddOrderChecksum);
  ASSERT_EQ(checksums.size(), 2U);
  // A message that ends before its order count yields -1, which keeps an unknown count apart from
  // a count of zero orders.
  EXPECT_EQ(std::tuple(checksums[0].nBrokerID, checksums[0].strAccount, checksums[0].nChecksum,
                       checksums[0].strSubAccount, checksums[0].nOrderCount),
            std::tuple(c_nBroker, "A", 0x5A5AU, "S", 3));
  EXPECT_EQ(std::tuple(checksums[1].strAccount, checksums[1].nOrderCount), std::tuple("B", -1));
}

TEST_F(KrovanDecoder, TheStateOfAnOCOServiceLeavesTheBrokersProtocolVersion) {
  constexpr std::uint8_t c_nOCOService = 7;
  Receive(ServiceState{.nService = c_nOCOService}.Bytes());
  const auto states = m_Manager.TakePosted<KrovanConnectionStateRec>(WM_OCO_STRATEGY_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 1U);
  EXPECT_EQ(std::tuple(states[0].nBrokerID, states[0].State, states[0].nVersion),
            std::tuple(c_nBroker, TBrokerConnectionState::hcsBrokerConnected, 1));
  // The posted state carried version 1. Had that been taken for the broker's routing version, this
  // report of version 3 would be read as one without a task id and give -1 instead of 9.
  Receive(OrderReport{.nVersion = 3}.Bytes());
  const auto orders = m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder);
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(std::tuple(orders[0].dPrice, orders[0].nTaskID), std::tuple(10.5, 9));
}

// A broker's login result without the kind of login names the unknown kind.
TEST_F(KrovanDecoder, ALoginResultWithoutItsKindNamesTheUnknownKind) {
  Receive(LoginResult{.nResult = 2}.Bytes());
  Receive(LoginResult{.nResult = 1, .nLoginKind = 1}.Bytes());
  const auto posts = m_Manager.TakePosted<std::int32_t, TLoginKind, TAuthResult>(WM_KROVAN_AUTH_RESULT);
  ASSERT_EQ(posts.size(), 2U);
  EXPECT_EQ(posts[0], std::tuple(c_nBroker, TLoginKind{200}, TAuthResult{2}));
  EXPECT_EQ(posts[1], std::tuple(c_nBroker, TLoginKind{1}, TAuthResult{1}));
}

TEST_F(KrovanDecoder, PostsTheServersQuestionForAConfirmation) {
  Receive(Confirmation{}.Bytes());
  const auto questions = m_Manager.TakePosted<ConfirmationRec>(WM_KROVAN_ORDER_CONFIRMATION);
  // One frame gives exactly one question, since each would ask the user again.
  ASSERT_EQ(questions.size(), 1U);
  const ConfirmationRec& question = questions[0];
  EXPECT_EQ(std::tuple(question.nBrokerID, question.strAccount, question.strResultID, question.strMessage,
                       question.bConfirm, question.nMessageID),
            std::tuple(c_nBroker, "A", "R7", "Send it?", false, 0));
}

// Each report of a history download restarts the wait for the rest of it, which gives up after 90 seconds of silence.
TEST_F(KrovanDecoder, EachReportOfAHistoryRestartsItsWait) {
  // A logged-in peer is needed here because the wait begins with a request that really goes out,
  // and the test reads that request from the connection before it lets time pass.
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  RoteamentoOrderHistory(c_nBroker, "A", "", 100, 101, false, true, 1, false);
  peer.Expect(OrderHistoryRequest{}.Bytes());
  // 60 seconds are within the limit of 90. The report that follows sets the wait back to zero, so
  // the next 60 seconds do not end it although 120 have passed since the request.
  Pass(peer, 60s);
  Receive(OrderReport{.bHistory = true}.Bytes());
  Pass(peer, 60s);
  EXPECT_FALSE(m_Log.Contains("OnOrderHistoryTimeout")) << m_Log.Text();
  // Now 100 seconds have passed since the last report, more than the 90 allowed, and the download
  // is given up.
  Pass(peer, 40s);
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.OnOrderHistoryTimeout: ")) << m_Log.Text();
}

// A closed order of a history download that was last updated outside the period asked for is counted and logged, and
// delivered all the same; an open one, or one within the period, is not counted.
TEST_F(KrovanDecoder, CountsTheHistoryOrdersOutsideTheirPeriod) {
  // The period asked for runs from 45,000 to 45,001. The four orders lie within it, before it
  // while still open, before it, and after it.
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  RoteamentoOrderHistory(c_nBroker, "A", "", 45'000, 45'001, false, true, 1, false);
  peer.Expect(OrderHistoryRequest{.dtStart = 45'000, .dtEnd = 45'001}.Bytes());
  // The counter is global and lives on from test to test, so only its growth is compared.
  const std::int64_t nBefore = g_nInvalidOrderCount;
  Receive(HistoryReport("inside", 45'000.4, 45'000.4));
  // Half a day before the period, but with a close date of 0: an open order belongs to the answer
  // whenever it was last updated, and so it is not counted.
  Receive(HistoryReport("open", 44'999.5, 0));
  EXPECT_EQ(g_nInvalidOrderCount, nBefore);
  // The same update time as the open order above. Only the close date differs, and that is what
  // makes it count.
  Receive(HistoryReport("before", 44'999.5, 44'999.5));
  Receive(HistoryReport("after", 45'001.5, 45'001.5));
  EXPECT_EQ(g_nInvalidOrderCount, nBefore + 2);
  EXPECT_EQ(m_Log.Count("Should not received this order | BrokerID=12 Conta=A dtLastUpdate="), 2) << m_Log.Text();
  Receive(SeriesEnd("A", TSeries::Orders, 1));
  const auto history =
      m_Manager.Take<KrovanOrderHistoryListRec>(TRecordingRoutingManager::TOperation::SafeAddOrderHistory).at(0);
  // The orders are summed over both lists, since the split by day does not matter here, only that
  // all four arrived, including the two that were counted.
  EXPECT_EQ(history.lstOrderToday.size() + history.lstOrderHistory.size(), 4U);
}

TEST_F(KrovanDecoder, ForgetsAWaitingOrderWhenTheConnectionDrops) {
  auto peer = LogIn();
  Receive(OrderReport{.bHasExecutions = true}.Bytes());
  peer.Close();
  // The client notices the closed connection in its own time. Without this wait the execution
  // could reach the decoder while the order is still held, and the test would fail now and then.
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  // This is the last execution the order was waiting for, so it would be delivered here if the
  // drop had not cleared it.
  Receive(Execution{}.Bytes());
  EXPECT_TRUE(m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder).empty());
}

// The events of an order may come in several packets, and the list is posted once, with the packet
// marked as last.
TEST_F(KrovanDecoder, CollectsTheEventsOfOneOrder) {
  Receive(OrderEvents{.bLast = false, .lstEvents = {{.strExecID = "E1"}}}.Bytes());
  Receive(
      OrderEvents{.strClOrdID = "C2", .lstEvents = {{.strExecID = "X"}}}.Bytes());  // not the order whose list is open
  // The two events of this packet join E1. The list had to stay open through the packet of C2,
  // which was marked as last for another order and must neither add its event nor end the list.
  Receive(OrderEvents{.lstEvents = {{.strExecID = "E2"}, {.strExecID = "E3"}}}.Bytes());
  const auto lists = m_Manager.TakePosted<KrovanOrderEventHistoryReturnRec>(WM_KROVAN_EVENT_HISTORY_RETURN);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists[0].lstEvent,
              ElementsAre(Field(&KrovanOrderEventRec::strExecID, "E1"), Field(&KrovanOrderEventRec::strExecID, "E2"),
                          Field(&KrovanOrderEventRec::strExecID, "E3")));
  const KrovanOrderEventRec& last = lists[0].lstEvent.back();
  EXPECT_EQ(std::tuple(last.nLeavesQtd, last.strSenderName, last.dCommissionValue, last.strRoute),
            std::tuple(40, "desk", 0.5, "r"));
}

// A report's execution type, and an event's, come out as the named enumeration of the code received; a code without
// a name travels as it came.
TEST_F(KrovanDecoder, ReadsTheExecutionTypeAsItsNamedEnumeration) {
  // 32 has no name in the enumeration and has to come out as the value 32. The other codes show
  // that the numbers are not consecutive positions: 15, 33 and 203 have their own names.
  const struct {
    std::uint8_t nCode;
    TReportExecType Expected;
  } cases[] = {
      {0, TReportExecType::retNew},       {5, TReportExecType::retReplace},           {15, TReportExecType::retTrade},
      {33, TReportExecType::retReceived}, {203, TReportExecType::retRequestRejected}, {32, TReportExecType{32}}};
  for (const auto& test : cases) {
    // The plus turns the byte into an int, so that the trace shows a number and not a character.
    SCOPED_TRACE(+test.nCode);
    Receive(OrderReport{.nExecType = test.nCode}.Bytes());
    const auto reports = m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].ExecType, test.Expected);

    // The same code goes through the list of events too, because a report and an event must agree
    // on its meaning.
    Receive(OrderEvents{.lstEvents = {{.nExecType = test.nCode}}}.Bytes());
    const auto lists = m_Manager.TakePosted<KrovanOrderEventHistoryReturnRec>(WM_KROVAN_EVENT_HISTORY_RETURN);
    ASSERT_EQ(lists.size(), 1U);
    ASSERT_EQ(lists[0].lstEvent.size(), 1U);
    EXPECT_EQ(lists[0].lstEvent[0].ExecType, test.Expected);
  }
}

TEST_F(KrovanDecoder, SortsAHistoryIntoItsListsWithClosedOrdersFirst) {
  // Sets the server's clock to noon of day 45,000. That day is the "today" by which the orders are
  // split into the two lists below.
  Receive(Frame(TFromServer::ImAlive, TFields().Double(45'000.5)));
  // The reports are sent out of order on purpose: the open one, with the earliest update of the
  // day, must end up last, and "late" is sent before "early".
  Receive(HistoryReport("open", 45'000.1, 0));
  Receive(HistoryReport("late", 45'000.4, 45'000.4));
  Receive(HistoryReport("early", 45'000.3, 45'000.3));
  Receive(HistoryReport("old", 44'999.5, 44'999.5));
  // The exchange must be known as a replay before its reports arrive, as its orders are told from
  // the others by their exchange.
  m_Client->Protocol().ExchangeManager().AddExchangeInfo(
      {.strName = "R", .nExchange = 'r', .bReplay = true, .nReplayOriginalExchange = 'B'});
  Receive(HistoryReport("replay open", 45'000.2, 0, 'r'));
  Receive(HistoryReport("replay closed", 44'999.6, 44'999.6, 'r'));
  Receive(SeriesEnd("A", TSeries::Orders, 7));
  const auto history =
      m_Manager.Take<KrovanOrderHistoryListRec>(TRecordingRoutingManager::TOperation::SafeAddOrderHistory).at(0);
  const auto is = [](const char* id) { return Field(&KrovanOrderRec::strClOrdID, id); };
  // Closed orders come first, by time, so 45'000.3 stands before 45'000.4. The open order follows
  // although its 45'000.1 is the earliest of the three.
  EXPECT_THAT(history.lstOrderToday, ElementsAre(is("early"), is("late"), is("open")));
  EXPECT_THAT(history.lstOrderHistory, ElementsAre(is("old")));
  // The replay list does not look at the day: the order of 44'999.6 stays here and does not go to
  // the history list, where "old" of 44'999.5 is.
  EXPECT_THAT(history.lstOrderReplay, ElementsAre(is("replay closed"), is("replay open")));
}

// The histories of two accounts whose reports arrive interleaved each keep their own account's orders.
TEST_F(KrovanDecoder, InterleavedHistoriesOfTwoAccountsStayApart) {
  Receive(Frame(TFromServer::ImAlive, TFields().Double(45'000.5)));
  // The accounts come in the order A, B, B, A, so a decoder that kept a single open list would mix
  // them or lose a1 at the first change of account.
  for (const auto& [account, id] : {std::pair{"A", "a1"}, {"B", "b1"}, {"B", "b2"}, {"A", "a2"}}) {
    Receive(OrderReport{
        .strAccount = account, .strClOrdID = id, .dtUpdate = 45'000.3, .dtClose = 45'000.3, .bHistory = true}
                .Bytes());
  }
  // Each end closes only the list of the account it names, and the histories come out in the order
  // of their ends.
  Receive(SeriesEnd("A", TSeries::Orders, 2));
  Receive(SeriesEnd("B", TSeries::Orders, 2));
  const auto histories =
      m_Manager.Take<KrovanOrderHistoryListRec>(TRecordingRoutingManager::TOperation::SafeAddOrderHistory);
  ASSERT_EQ(histories.size(), 2U);
  const auto is = [](const char* id) { return Field(&KrovanOrderRec::strClOrdID, id); };
  EXPECT_EQ(histories[0].strAccountID, "A");
  EXPECT_THAT(histories[0].lstOrderToday, ElementsAre(is("a1"), is("a2")));
  EXPECT_EQ(histories[1].strAccountID, "B");
  EXPECT_THAT(histories[1].lstOrderToday, ElementsAre(is("b1"), is("b2")));
}

// A broker message is timed from the frame's start to the end of its decoding, once for the decoder's histogram and
// the frame's statistics, and a slow one gets its performance line.
TEST_F(KrovanDecoder, ABrokerMessageIsTimedUntilItsDecodingEnds) {
  // The clock moves only while the manager receives the result. That happens inside the decoding,
  // so the 31 ms are seen only if the measurement ends after the handover.
  m_Manager.WhileHandingOver([&] { m_Clock.Advance(31ms); });
  const TBytes frame = MessageResult{}.Bytes();
  EXPECT_EQ(m_Client->Protocol().ProcessMessage(frame, frame[1]), 31 * NanosPerMilli);
  // Takes the delay away again, so that the next message takes no time at all.
  m_Manager.WhileHandingOver({});
  EXPECT_EQ(m_Manager.Discard(), 1U);
  const TMessageHistogram& histogram = m_Client->Protocol().KrovanDecoder().Histogram();
  // The histogram counts in microseconds: 31 ms are 31,000.
  EXPECT_THAT(histogram.Report("", 0, 100, KrovanBrokerMessageName), testing::HasSubstr("Total=31,000 "));
  EXPECT_EQ(m_Log.Count("TKrovanClientProcessor.ProcessMessage(MsgFromKrovanBrokerMessage) : "), 1) << m_Log.Text();

  // A message that takes no time adds no performance line, and the count stays at 1.
  Receive(MessageResult{}.Bytes());
  EXPECT_EQ(m_Log.Count("TKrovanClientProcessor.ProcessMessage(MsgFromKrovanBrokerMessage) : "), 1);

  // The same among the frames of a received buffer, which start at the reading of the clock that the walk took.
  m_Manager.WhileHandingOver([&] { m_Clock.Advance(40ms); });
  m_Client->Protocol().ProcessBuffer(frame);
  m_Manager.WhileHandingOver({});
  EXPECT_EQ(m_Manager.Discard(), 2U);
  // 31,000 from the first message, nothing from the fast one and 40,000 from this one make 71,000.
  // A message timed twice would give more.
  EXPECT_THAT(histogram.Report("", 0, 100, KrovanBrokerMessageName), testing::HasSubstr("Total=71,000 "));
  EXPECT_EQ(m_Log.Count("TKrovanClientProcessor.ProcessMessage(MsgFromKrovanBrokerMessage) : "), 2);
}

// Each result goes to its own operation: the sub-account codes to the sub-account results, an order's to the order
// results, and the others are posted under their message.
TEST_F(KrovanDecoder, RoutesResultsByTheirCode) {
  constexpr std::uint8_t c_arSubAccountCodes[] = {50, 51, 52, 53, 54, 55, 56, 74, 75, 79, 80};
  // The message id repeats the code, so each record that comes out tells which code sent it there.
  const auto result = [](std::uint8_t code) {
    return MessageResult{.nMessageID = code, .nCode = code, .strClOrdID = "C", .strText = "text"}.Bytes();
  };
  for (const std::uint8_t code : c_arSubAccountCodes) Receive(result(code));
  // One code for each of the other ways: 10 for the order results, 61 for the risk results and 83
  // for the action results.
  for (const std::uint8_t code : {10, 61, 83}) Receive(result(code));
  std::vector<std::int64_t> subAccounts;
  for (const auto& result :
       m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddSubAccountResultCode))
    subAccounts.push_back(result.nMessageID);
  // An exact match in the order sent: a code that is missing here, or one of the three others that
  // strayed in, fails the test.
  EXPECT_THAT(subAccounts, ElementsAreArray(c_arSubAccountCodes));
  const auto orders = m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult);
  ASSERT_EQ(orders.size(), 1U);
  EXPECT_EQ(orders[0].nMessageID, 10);
  EXPECT_EQ(m_Manager.TakePosted<KrovanMessageResultRec>(WM_KROVAN_RISK_RESULT_CODE).at(0).nMessageID, 61);
  EXPECT_EQ(m_Manager.TakePosted<KrovanMessageResultRec>(WM_ACTION_MESSAGE_RESULT).at(0).nMessageID, 83);

  // Each code of the posted results, under its own message.
  const struct {
    std::uint8_t nCode;
    TMessageID id;
  } posted[] = {{60, WM_KROVAN_RISK_RESULT_CODE},       {62, WM_KROVAN_RISK_RESULT_CODE},
                {63, WM_KROVAN_RESULT_RESET_PASSWORD},  {70, WM_PERFORMANCE_EDIT_TRADE_RESULT},
                {71, WM_PERFORMANCE_EDIT_TRADE_RESULT}, {81, WM_KROVAN_REJECT_SUBSCRIBER_ACCOUNT},
                {82, WM_ACTION_MESSAGE_RESULT}};
  for (const auto& entry : posted) {
    Receive(result(entry.nCode));
    const auto results = m_Manager.TakePosted<KrovanMessageResultRec>(entry.id);
    ASSERT_EQ(results.size(), 1U) << int{entry.nCode};
    EXPECT_EQ(std::tuple(results[0].nMessageID, results[0].strClOrdID, results[0].strMessage),
              std::tuple(entry.nCode, "C", "text"))
        << int{entry.nCode};
  }
  // Each result was taken from the one place where it belongs, so nothing may be left over. A
  // result delivered twice would show up here.
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TEST_F(KrovanDecoder, JoinsAnAccountListFromItsPackets) {
  // The first packet does not end the list, so its account must be kept until the second, and one
  // message is posted with both.
  Receive(TBrokerMessage::AccountList, AccountList("1", false));
  Receive(TBrokerMessage::AccountList, AccountList("2", true));
  const auto accounts = Posted<std::vector<AccountDesc>>(WM_KROVAN_ACCOUNT_LIST);
  ASSERT_EQ(accounts.size(), 2U);
  // The holder's name checks the decoding of its text as well, since it has a letter outside
  // ASCII.
  EXPECT_EQ(std::tuple(accounts[1].strContaID, accounts[1].strTitular, accounts[1].pcCurrency, accounts[1].atAccType),
            std::tuple("2", "João", 2, TAccountType::atB3));
  EXPECT_THAT(accounts[1].lstAllowExchange, ElementsAre('B', 'F'));
}

// The parts come in two messages, so the open operation has to outlive the block in which it
// began.
TEST_F(KrovanDecoder, JoinsAnOperationFromItsParts) {
  Receive(TBrokerMessage::OperationHistory, OperationHistory(Operation(false, 1)));
  Receive(TBrokerMessage::OperationHistory, OperationHistory(Operation(true, 2)));
  // The end names message id 7, the request to which both packets belong, and only then is the
  // report handed over.
  Receive(SeriesEnd("A", TSeries::HistoryReport, 7));
  EXPECT_THAT(
      m_Manager.Take<KrovanReportPerformance>(TRecordingRoutingManager::TOperation::SafeAddPerformanceHistoryResult)
          .at(0)
          .lstOperation,
      ElementsAre(Field(&OperationPerformance::lstTrades, testing::SizeIs(2))));
  // Two messages give one notice of progress: both parts carry the same opening date, and a notice
  // is sent only for a later one.
  EXPECT_EQ(m_Manager.TakePosted<KrovanReportPerformanceProgress>(WM_PERFORMANCE_HISTORY_PROGRESS).size(), 1U);
}

// One block holds three records: two parts of operation 8 and an operation 9 with exchange 0. The
// parts become one operation and the third is left out, but its bytes still have to be read as a
// record.
TEST_F(KrovanDecoder, ABlockJoinsThePartsOfAnOperationAndDropsOneWithoutAnExchange) {
  Receive(
      TBrokerMessage::OperationHistory,
      OperationHistory(
          TFields().Append(Operation(false, -2)).Append(Operation(true, 3)).Append(Operation(true, 4, 0, 9, 44'002)),
          3));
  Receive(SeriesEnd("A", TSeries::HistoryReport, 7));
  const auto reports =
      m_Manager.Take<KrovanReportPerformance>(TRecordingRoutingManager::TOperation::SafeAddPerformanceHistoryResult);
  ASSERT_EQ(reports.size(), 1U);
  ASSERT_EQ(reports[0].lstOperation.size(), 1U);
  const OperationPerformance& operation = reports[0].lstOperation[0];
  EXPECT_EQ(std::tuple(operation.nOperationID, operation.bFull, operation.dtCloseVis, operation.nHedgeID),
            std::tuple(8U, true, 44'001.0, 0));
  // A negative trade id is kept as it came and is not taken for a missing one.
  EXPECT_THAT(operation.lstTrades,
              ElementsAre(Field(&TradesOperation::nTradeID, -2), Field(&TradesOperation::nTradeID, 3)));
  // The operation without an exchange, opened later, moved nothing.
  const auto progress = m_Manager.TakePosted<KrovanReportPerformanceProgress>(WM_PERFORMANCE_HISTORY_PROGRESS);
  ASSERT_EQ(progress.size(), 1U);
  // Both dates are 44,000. Had the dropped operation counted, the last date received would be
  // 44,002.
  EXPECT_EQ(std::tuple(progress[0].nMessageID, progress[0].nBrokerID, progress[0].strAccountID, progress[0].dtFirstDate,
                       progress[0].dtLastDateRcvd),
            std::tuple(7, c_nBroker, "A", 44'000.0, 44'000.0));
}

TEST_F(KrovanDecoder, AHistoryTellsItsProgressOnlyForALaterOperationOfAKnownRequest) {
  // Gives the notices sent since the last call as pairs of first and last date, and removes them,
  // so each step below sees only its own.
  const auto progress = [&] {
    std::vector<std::pair<TDateTime, TDateTime>> dates;
    for (const auto& entry : m_Manager.TakePosted<KrovanReportPerformanceProgress>(WM_PERFORMANCE_HISTORY_PROGRESS))
      dates.emplace_back(entry.dtFirstDate, entry.dtLastDateRcvd);
    return dates;
  };
  // The first operation of the request sets both dates to its own opening.
  Receive(TBrokerMessage::OperationHistory, OperationHistory(Operation(true, 1, 'F', 8, 44'000)));
  EXPECT_THAT(progress(), ElementsAre(std::pair(44'000.0, 44'000.0)));
  // Opened later than the last one, but under message id -1, which names no request, so there is
  // nobody to tell.
  Receive(TBrokerMessage::OperationHistory, OperationHistory(Operation(true, 2, 'F', 9, 45'000), 1, -1));
  EXPECT_THAT(progress(), testing::IsEmpty());
  // An operation older than the last date received gives no notice. It does not move the first
  // date back either: the next notice still begins at 44,000.
  Receive(TBrokerMessage::OperationHistory, OperationHistory(Operation(true, 3, 'F', 10, 43'000)));
  EXPECT_THAT(progress(), testing::IsEmpty());
  Receive(TBrokerMessage::OperationHistory, OperationHistory(Operation(true, 4, 'F', 11, 46'000)));
  EXPECT_THAT(progress(), ElementsAre(std::pair(44'000.0, 46'000.0)));
}

TEST_F(KrovanDecoder, TheFirstOperationsExchangeChoosesTheReplayReport) {
  m_Client->Protocol().ExchangeManager().AddExchangeInfo(
      {.strName = "R", .nExchange = 'r', .bReplay = true, .nReplayOriginalExchange = 'B'});
  // The first record is on the replay exchange 'r' and the second on 'F'. The choice is made once
  // for the whole block, so both go to the replay report.
  Receive(TBrokerMessage::OperationHistory,
          OperationHistory(TFields().Append(Operation(true, 1, 'r', 8)).Append(Operation(true, 2, 'F', 9)), 2));
  // No record: nothing is read of the block, and the history report is chosen.
  Receive(TBrokerMessage::OperationHistory, OperationHistory(TFields(), 0));
  // Ends the given series and lists the ids of its operations. A series that yields no report and
  // one that yields an empty report look the same here.
  const auto operations = [&](TSeries series) {
    Receive(SeriesEnd("A", series, 7));
    std::vector<std::uint64_t> ids;
    for (const auto& report :
         m_Manager.Take<KrovanReportPerformance>(TRecordingRoutingManager::TOperation::SafeAddPerformanceHistoryResult))
      for (const auto& operation : report.lstOperation) ids.push_back(operation.nOperationID);
    return ids;
  };
  EXPECT_THAT(operations(TSeries::ReplayReport), ElementsAre(8U, 9U));
  EXPECT_THAT(operations(TSeries::HistoryReport), testing::IsEmpty());
}

TEST_F(KrovanDecoder, ABlockThatDoesNotInflateWithinItsBufferIsDropped) {
  // An unusable block in an operation history is passed over without an exception. That differs
  // from the trade history, where a block of the same kind makes the decoder throw.
  const auto history = [](const TBytes& block) { return OperationHistoryPart{.Block = block}.Body(); };
  const TBytes notZlib{'n', 'o', 't'};
  // The second block is sound zlib and begins with a whole operation, but 4,096 zero bytes behind
  // it take it past the buffer. The operation at its start must not be used.
  for (const TBytes& block : {notZlib, Deflate(Operation(true, 1).Append(TFields().Zeros(4096)).Bytes())}) {
    EXPECT_NO_THROW(Receive(TBrokerMessage::OperationHistory, history(block)));
  }
  Receive(SeriesEnd("A", TSeries::HistoryReport, 7));
  const auto reports =
      m_Manager.Take<KrovanReportPerformance>(TRecordingRoutingManager::TOperation::SafeAddPerformanceHistoryResult);
  // The request still gets its report at the end, only without operations, so the one who asked is
  // not left waiting.
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_THAT(reports[0].lstOperation, testing::IsEmpty());
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TEST_F(KrovanDecoder, AnUpdateGoesOnOnceItsOperationIsWholeAndOnlyWithAnExchange) {
  // Takes the updates handed over since the last call as operation id, full flag and trade ids.
  // Asking for value() makes an update without an operation fail the test with an exception.
  const auto updates = [&] {
    std::vector<std::tuple<std::uint64_t, bool, std::vector<std::int64_t>>> taken;
    for (auto& report : m_Manager.Take<KrovanReportPerformance>(
             TRecordingRoutingManager::TOperation::SafeAddPerformanceUpdateResult)) {
      EXPECT_EQ(std::tuple(report.nBrokerID, report.strAccountID, report.nInstanceID), std::tuple(c_nBroker, "A", -1));
      std::vector<std::int64_t> trades;
      for (const auto& trade : report.FullOperation.value().lstTrades) trades.push_back(trade.nTradeID);
      taken.emplace_back(report.FullOperation->nOperationID, report.FullOperation->bFull, trades);
    }
    return taken;
  };
  Receive(TBrokerMessage::OperationUpdate,
          OperationUpdate{.bFull = false, .Record = {.bLastPart = false, .lstTrades = {{.nTradeID = 1}}}}.Body());
  EXPECT_THAT(updates(), testing::IsEmpty());
  // This part completes the operation that the message before left open. The trades come out in
  // order, 1 and then 2, and the full flag is that of the part that completed it.
  Receive(TBrokerMessage::OperationUpdate, OperationUpdate{.Record = {.lstTrades = {{.nTradeID = 2}}}}.Body());
  EXPECT_THAT(updates(), ElementsAre(std::tuple(8U, true, std::vector<std::int64_t>{1, 2})));
  // Without an exchange the operation is dropped, and the next one starts afresh.
  Receive(TBrokerMessage::OperationUpdate,
          OperationUpdate{.Record = {.nExchange = 0, .nOperationID = 9, .lstTrades = {{.nTradeID = 3}}}}.Body());
  EXPECT_THAT(updates(), testing::IsEmpty());
  // The same operation id as the dropped one. Only trade 4 may come out: if the dropped record had
  // left its state behind, trade 3 would be there too. The false flag does not hold the update
  // back, since the record is the last part.
  Receive(TBrokerMessage::OperationUpdate,
          OperationUpdate{.bFull = false, .Record = {.nOperationID = 9, .lstTrades = {{.nTradeID = 4}}}}.Body());
  EXPECT_THAT(updates(), ElementsAre(std::tuple(9U, false, std::vector<std::int64_t>{4})));
}

TEST_F(KrovanDecoder, PassesOnTheAnswersAboutAnAccountsOperationsAndAssets) {
  Receive(TBrokerMessage::OperationsInvalidated, OperationsInvalidated{}.Body());
  // The message carries the account together with its sub-account, so that only their operations
  // are cleared.
  const auto cleared = m_Manager.TakePosted<TAccountDescription>(WM_PERFORMANCE_HISTORY_CLEAR);
  ASSERT_EQ(cleared.size(), 1U);
  EXPECT_EQ(std::tuple(cleared[0].nCorretoraID, cleared[0].strAccountID, cleared[0].strSubAccountID),
            std::tuple(c_nBroker, "A", "S"));

  Receive(TBrokerMessage::PositionModeResult, PositionModeResult{}.Body());
  const auto modes = m_Manager.Take<TPositionModeRequest>(TRecordingRoutingManager::TOperation::SafeAddPositionMode);
  ASSERT_EQ(modes.size(), 1U);
  const TPositionModeRequest& mode = modes[0];
  // The text is expected in UTF-8, where the two bytes C3 A3 are one letter.
  EXPECT_EQ(std::tuple(mode.nBrokerID, mode.strAccountID, mode.nMessageID, mode.ResultCode, mode.strMessage,
                       mode.nBolsa, mode.strTicker, mode.pmPositionMode),
            std::tuple(c_nBroker, "A", 5, TMessageResultCode::mrcBlockedByRisk, "n\xC3\xA3o", 'F', "WDO",
                       TPositionMode::pmHedge));

  Receive(TBrokerMessage::AccountConfigResult, AccountConfigResult{}.Body());
  const auto configs =
      m_Manager.Take<TPositionAccoutConfig>(TRecordingRoutingManager::TOperation::SafeAddAccountConfig);
  ASSERT_EQ(configs.size(), 1U);
  const TPositionAccoutConfig& config = configs[0];
  EXPECT_EQ(std::tuple(config.nBrokerID, config.strAccountID, config.nRequestID, config.ResultCode, config.strMessage,
                       config.nBolsa, config.strTicker),
            std::tuple(c_nBroker, "A", 5, TMessageResultCode::mrcBlockedByRisk, "n\xC3\xA3o", 'F', "WDO"));
  // The record holds what is allowed beside what is chosen, for the margin and for the position
  // mode. The two values of each pair differ, and so do the two leverages, so swapped fields would
  // be noticed.
  EXPECT_EQ(std::tuple(config.mtMarginAllowed, config.pmPositionAllowed, config.pmPositionMode, config.mtMargin,
                       config.dLeverBuy, config.dLeverSell),
            std::tuple(TMarginType::mtBoth, TPositionMode::pmHedge, TPositionMode::pmBoth, TMarginType::mtIsolated, 2.5,
                       3.5));
  // Each of the three answers went out by one way only.
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TEST_F(KrovanDecoder, ReadsAStrategyOnAPosition) {
  Receive(TBrokerMessage::PositionStrategy, BracketOnPosition());
  const auto position = m_Manager.TakePosted<StrategyPositionRec>(WM_OCO_STRATEGY_POSITION_RETURN).at(0);
  EXPECT_EQ(position.stStrategy, TBrokerStrategyType::stDayTrade);
  // The rules keep their sides: the gain rule gives its second delta of 4, and the stop rule with
  // its trail step of 6 is found only in the loss rule.
  EXPECT_EQ(position.Strategy.lstProfitRules.at(0).dStopDelta, 4);
  EXPECT_EQ(position.Strategy.lstLossRules.at(0).StopRule.dTrailFreq, 6);
}

TEST_F(KrovanDecoder, NothingOfAShortOrFalseMessageIsHandedOn) {
  // These bodies have no part that may be left out, so each of them is invalid at any shorter
  // length. The order report is built without its tail for that reason: cut off where the tail
  // begins, a longer one would be a complete report of an older server.
  const std::vector<std::pair<TBrokerMessage, TFields>> messages = {
      {TBrokerMessage::OrderReport, OrderReport{}.Body()},
      {TBrokerMessage::AccountList, AccountList("1", true)},
      {TBrokerMessage::OperationHistory, OperationHistory(Operation(true, 1))},
      {TBrokerMessage::PositionStrategy, BracketOnPosition()},
      // Not part of a list, so that a position read in part would be handed on at once.
      {TBrokerMessage::OpenPosition,
       OpenPosition{.Head = {.bFull = false, .Intraday = PositionSide{.nQuantity = 5}}}.Body()},
      {TBrokerMessage::DailyPosition, DailyPosition{.bFull = false}.Body()}};
  for (const auto& [type, body] : messages) {
    // Tries each length from nothing to one byte less than the whole. The full body is left out,
    // as it would be decoded and handed on.
    for (std::size_t size = 0; size < body.Size(); ++size) {
      EXPECT_THROW(Receive(type, TFields().Raw(TByteSpan(body.Bytes()).first(size))), Exception)
          << int{Code(type)} << " cut to " << size;
    }
  }
  // The block announces two accounts and holds one, so the second read runs past the inflated
  // records.
  EXPECT_THROW(Receive(TBrokerMessage::AccountList, AccountList("1", true, 2)), Exception);
  // A block whose bytes are not zlib, and one that inflates past its buffer.
  EXPECT_THROW(Receive(TBrokerMessage::TradeHistory,
                       TradeHistoryPart{.Trades = TFields().I32(9).I32(1).Text16("not zlib")}.Body()),
               Exception);
  // The size and the count written before the block are true here, so it is the amount of 4,097
  // bytes alone that has to be refused.
  EXPECT_THROW(
      Receive(TBrokerMessage::TradeHistory, TradeHistoryPart{.Trades = Block(TFields().Zeros(4097), 1)}.Body()),
      Exception);
  // An operator whose count of accounts lies: written out by hand.
  EXPECT_THROW(Receive(TBrokerMessage::OperatorInfo, TFields().Text8("op").I32(-1).U8(1).U8(1)), Exception);
  Receive(TBrokerMessage::RealTimeMargin, TFields().Text8("A"));  // its decoder keeps the connection
  // Without an account there is nowhere to deliver, so these messages are passed over without an
  // exception, and the connection goes on.
  Receive(OrderReport{.strAccount = ""}.Bytes());
  Receive(OrderEvents{.strAccount = ""}.Bytes());
  Receive(SeriesEnd("", TSeries::HistoryReport, 1));
  Receive(SeriesEnd("", TSeries::BrokerDescription, 1));
  // Covers the whole test: the messages that threw must not have handed over the part they had
  // read before the failure.
  EXPECT_EQ(m_Manager.Discard(), 0U);
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.ProcessKrovanResult: [EmptyAccount] | "), 1) << m_Log.Text();
}

// The name and the permissions come in separate messages and are joined until the end of the
// series. That end names no account, as a description belongs to the broker.
TEST_F(KrovanDecoder, CollectsABrokersDescription) {
  Receive(TBrokerMessage::BrokerInfo, BrokerInfo{}.Body());
  Receive(TBrokerMessage::BrokerPermission, BrokerPermission{}.Body());
  Receive(SeriesEnd("", TSeries::BrokerDescription, 1));
  const auto broker = Posted<BrokerDesc>(WM_KROVAN_BROKER_DESC);
  EXPECT_EQ(
      std::tuple(broker.strNome, broker.bAuthenticatePasswd, broker.nKrovanAgentID, Ord(broker.pmPositionAllowed)),
      std::tuple("N", true, -1, 255));
  const BrokerPermissionRec& permission = broker.lstPermission.at(0);
  EXPECT_THAT(permission.arStrategyType, ElementsAre(TBrokerStrategyType::stDayTrade));
  EXPECT_TRUE(permission.bEnabled && !permission.bHasFinancial);
}

// Open and daily positions are collected in one record, and it goes to the manager only with the
// end of the positions.
TEST_F(KrovanDecoder, CollectsPositionsUntilTheirEnd) {
  Receive(TBrokerMessage::OpenPosition,
          OpenPosition{.Head = {.Intraday = PositionSide{.nSide = 2, .nQuantity = 5, .dAveragePrice = 3}}}.Body());
  Receive(TBrokerMessage::DailyPosition,
          DailyPosition{.dConsolidatedBuyAverage = 7, .dConsolidatedSellAverage = 8}.Body());
  Receive(SeriesEnd("A", TSeries::Positions, 1));
  const auto positions =
      m_Manager.Take<KrovanOrderHistoryListRec>(TRecordingRoutingManager::TOperation::SafeAddPositionFull).at(0);
  const auto& open = positions.lstOpen.at(0);
  // Only the intraday side was sent. The consolidated one is absent and therefore has an unknown
  // side, and does not repeat the intraday values.
  EXPECT_EQ(std::tuple(open.apIntraday.nQtd, open.apConsolidated.Side, open.dtPositionDate, open.nLastEventID),
            std::tuple(5, TOrderSide::bosUnknown, 44'999.0, 6));
  // The averages for buying and selling are 7 and 8, so the 8 shows that the two were not swapped.
  EXPECT_EQ(positions.lstDaily.at(0).dAvgTotalSellPrice, 8);
}

// Several lists may be open for the same account at once. Each kind has its own end, and closing
// one must leave the others alone.
TEST_F(KrovanDecoder, KeepsSubAccountListsApart) {
  Receive(TBrokerMessage::SubAccountPrefix, SubAccountPrefix{}.Body());
  Receive(TBrokerMessage::SubAccountAssetRisk, SubAccountAssetRisk{}.Body());
  Receive(SeriesEnd("A", TSeries::SubAccountPrefixes, 1));
  Receive(SeriesEnd("A", TSeries::SubAccountAssetRisks, 1));
  EXPECT_THAT(Posted<std::vector<ForexPrefixRequest>>(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX_RETURN),
              ElementsAre(Field(&ForexPrefixRequest::strPrefix, "WIN")));
  EXPECT_THAT(Posted<std::vector<SubAssetRisk>>(WM_KROVAN_SUBACCOUNT_ASSETRISK),
              ElementsAre(Field(&SubAssetRisk::strAssetName, "BTC")));

  // Account "12" with profile 3 and account "1" with profile 23 both read "123" when simply
  // joined. The lists must be kept apart by the pair: the first one is still open, and its asset X
  // must not turn up in the list of the second.
  Receive(TBrokerMessage::PlanAssetList,
          PlanAssetList{.strAccount = "12", .nProfileID = 3, .lstAssets = {{.strTicker = "X"}}, .bLast = false}.Body());
  Receive(TBrokerMessage::PlanAssetList,
          PlanAssetList{.strAccount = "1", .nProfileID = 23, .lstAssets = {{.strTicker = "Y"}}}.Body());
  EXPECT_THAT(Posted<SubAccountPlanListRequest>(WM_KROVAN_SUBACCOUNT_ASSETLIST).lstAssetsAllowed,
              ElementsAre(Field(&AssetAllowedRequest::strTicker, "Y")));

  // Two packets of one group, with the members "0" and "1". They must give a single group with
  // both members, not two groups.
  for (const int last : {0, 1})
    Receive(TBrokerMessage::SubAccountGroup,
            SubAccountGroup{.lstMembers = {std::to_string(last)}, .bLast = last != 0}.Body());
  EXPECT_THAT(Posted<KrovanSubAccountGroupReturn>(WM_KROVAN_SUBACCOUNT_GROUP_LIST_RETURN).lstSubAccountGroups,
              ElementsAre(Field(&SubAccountGroupDesc::lstSubAccounts, ElementsAre("0", "1"))));
}

// While a risk history is running, its accounts, prefixes and groups are gathered, so that the
// receiver gets them as a whole and not rule by rule.
TEST_F(KrovanDecoder, HoldsRiskRulesBackDuringAHistory) {
  Receive(TBrokerMessage::RiskHistory, RiskHistory{.bEnded = false}.Body());
  Receive(TBrokerMessage::RiskAccount, RiskAccount{}.Body());
  Receive(TBrokerMessage::RiskPrefixes, RiskPrefixes{.lstPrefixes = {{.nPerOrder = 9}}}.Body());
  Receive(TBrokerMessage::RiskGroup, RiskGroup{}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  // The end of the history releases what was held: the accounts as a map by account name and the
  // groups as a list.
  Receive(TBrokerMessage::RiskHistory, RiskHistory{}.Body());
  const KrovanRiskAccountRec risk = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN).at("A");
  // The prefix rule came in a message of its own and is found inside the account it belongs to,
  // with its 9 per order.
  EXPECT_EQ(std::tuple(risk.dThreshold, risk.nBondsRatio, risk.lstPrefixRisk.at(0).nQtdPerOrder),
            std::tuple(-1.0, 0, 9));
  EXPECT_EQ(Posted<std::vector<KrovanRiskGroupRec>>(WM_KROVAN_RISK_GROUP_RETURN).at(0).strName, "G");
}

TEST_F(KrovanDecoder, JoinsTheChunksOfTheLimitTerms) {
  // The chunks carry the same request id, and the one of 50 bytes is marked as last. They consist
  // of zero bytes, so their size must come from the length received: 100 + 50 = 150.
  for (const int size : {100, 50})
    Receive(RiskServiceAnswer(TRiskAnswer::ExchangeLimitTerms, 0,
                              ExchangeLimitTermsChunk{.strRequestID = "R",
                                                      .bSuccess = true,
                                                      .strChunk = std::string(static_cast<std::size_t>(size), '\0'),
                                                      .bLast = size == 50}
                                  .Body()));
  EXPECT_THAT(
      m_Manager.TakePosted<TKrovanAccountExchangeLimitTermsResultRec>(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN),
      ElementsAre(Field(&TKrovanAccountExchangeLimitTermsResultRec::nFileSize, 150)));
}

// An end of orders or positions without an account, and an end of all accounts' orders that no download awaits.
TEST_F(KrovanDecoder, AnEndThatNothingAwaitsHandsNothingOn) {
  Receive(SeriesEnd("", TSeries::Orders, 1));
  Receive(SeriesEnd("", TSeries::Positions, 2));
  Receive(SeriesEnd("", TSeries::OrdersOfAllAccounts, 3));
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// The same message type serves a single account and a list. The bList flag decides whether the
// account goes to the manager at once or is held until the entry with bLast.
TEST_F(KrovanDecoder, AnAccountOutsideAListGoesToTheManagerAtOnceAndAListWaitsForItsLast) {
  Receive(TBrokerMessage::AccountInfo, BrokerAccount{.strAccount = "7"}.Body());
  const auto single = m_Manager.Take<AccountDesc>(TRecordingRoutingManager::TOperation::SafeAddAccountDesc);
  ASSERT_EQ(single.size(), 1U);
  // This account came without details. The currency then is 1 and the two types are 255, while the
  // exchanges allowed are an empty list.
  EXPECT_EQ(std::tuple(single[0].strContaID, single[0].utUserType, single[0].pcCurrency, Ord(single[0].atAccType),
                       Ord(single[0].aotAccountOperationType), single[0].lstAllowExchange.size()),
            std::tuple("7", TUserType{}, 1, 255, 255, 0U));

  Receive(TBrokerMessage::AccountInfo, BrokerAccount{.strAccount = "1", .bList = true}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::AccountInfo,
          BrokerAccount{
              .strAccount = "2",
              .bList = true,
              .bLast = true,
              .Details =
                  BrokerAccount::TDetails{
                      .nUserType = 2, .nCurrency = 3, .lstExchanges = {'B'}, .nAccountType = 1, .nOperationType = 2}}
              .Body());
  // A list is posted under the same message as the one built from account list packets, so the
  // receiver need not know which way it came.
  const auto list = Posted<std::vector<AccountDesc>>(WM_KROVAN_ACCOUNT_LIST);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].strContaID, "1");
  // Each detail has a value that differs from its default, so it can only have come from the
  // message.
  EXPECT_EQ(std::tuple(list[1].strContaID, Ord(list[1].utUserType), list[1].pcCurrency, Ord(list[1].atAccType),
                       Ord(list[1].aotAccountOperationType)),
            std::tuple("2", 2, 3, 1, 2));
  EXPECT_THAT(list[1].lstAllowExchange, ElementsAre('B'));
}

TEST_F(KrovanDecoder, JoinsAnOperatorWhoseLoginDiffersOnlyInTheCaseOfItsLetters) {
  Receive(TBrokerMessage::OperatorInfo,
          OperatorAccounts{.strLogin = "Op\xE9", .lstAccounts = {"1"}, .bLast = false}.Body());
  Receive(TBrokerMessage::OperatorInfo,
          OperatorAccounts{.strLogin = "oP\xC9", .lstAccounts = {"2"}, .bLast = false}.Body());
  Receive(TBrokerMessage::OperatorInfo, OperatorAccounts{.strLogin = "OP\xE9", .lstAccounts = {"3"}}.Body());
  const auto list = Posted<std::vector<OperatorRec>>(WM_KROVAN_GHP_LIST);
  ASSERT_EQ(list.size(), 2U);
  // The third login, "OP" with byte E9, joins the first, "Op" with the same byte. The second, with
  // byte C9, stays an operator of its own: the case of plain letters is ignored, while the bytes
  // outside ASCII have to be equal.
  EXPECT_THAT(list[0].lstAccounts, ElementsAre("1", "3"));
  EXPECT_THAT(list[1].lstAccounts, ElementsAre("2"));
  // The outer parentheses are needed because the macro would otherwise split its argument at the
  // comma between the two template types.
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, std::vector<OperatorRec>>(WM_KROVAN_GHP_UPDATE).empty()));
}

TEST_F(KrovanDecoder, ReadsTheBackOfficeWalletsBetweenCommas) {
  {
    // The separator decides how "1.234" is read, so it is fixed for this block, and the settings
    // return to what they were when the scope ends.
    const TScopedFormatSettings dots([](TFormatSettings& settings) { settings.ThousandSeparator = '.'; });
    // The separator is dropped, which makes "1.234" into 1234, and blanks around a number are
    // ignored. Text that is no number gives -1 at the front but 0 at the end, and a comma at the
    // end adds no wallet.
    const struct {
      std::string_view text;
      std::vector<std::int32_t> wallets;
    } cases[] = {{"1.234,5, 7 ", {1234, 5, 7}}, {"x,2,y", {-1, 2, 0}}, {"3,", {3}}};
    for (const auto& entry : cases) {
      Receive(TBrokerMessage::SinacorWallets, BackOfficeWallets{.strWallets = std::string(entry.text)}.Body());
      const auto posted = m_Manager.TakePosted<std::vector<std::int32_t>>(WM_KROVAN_SINACOR_WALLET_LST_RESULT);
      ASSERT_EQ(posted.size(), 1U) << entry.text;
      EXPECT_EQ(posted[0], entry.wallets) << entry.text;
    }
  }
  Receive(TBrokerMessage::SinacorWallets, BackOfficeWallets{}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Nothing in the library names the equities window, so its answers go nowhere.
TEST_F(KrovanDecoder, TheEquitiesAnswersGoNowhereWithoutTheirWindow) {
  Receive(TBrokerMessage::Quote, QuoteResponse{}.Body());
  Receive(TBrokerMessage::EasyToBorrow, EasyToBorrowAssets{}.Body());
  Receive(TBrokerMessage::Routes, OrderRoutes{.nVersion = 2}.Body());
  // Routes of version 2 do not get as far as asking for the window, so the line is still missing
  // here. It appears with the next message, which has the default version.
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.ProcessRoutes : g_EquitiesManagerHandle = 0"), 0);
  Receive(TBrokerMessage::Routes, OrderRoutes{}.Body());
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.ProcessRoutes : g_EquitiesManagerHandle = 0"), 1);
  EXPECT_EQ(m_Manager.Discard(), 0U);
  // A quote cut short is reported and goes on.
  Receive(TBrokerMessage::Quote, TFields().Text8("A"));
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Trades are gathered over the packets of an account and posted as one list when the last packet
// has come.
TEST_F(KrovanDecoder, CollectsTheTradesOfAnAccountUntilTheLastPacket) {
  Receive(TBrokerMessage::TradeHistory,
          TradeHistoryPart{.Trades = Block(HistoryTrade{}.Fields(), 1), .bLast = false}.Body());
  EXPECT_TRUE(m_Manager.TakePosted<KrovanTradeHistoryListRec>(WM_KROVAN_TRADE_HISTORY_RETURN).empty());
  // Two trades in one block, so the reader has to begin the second exactly where the first ends.
  const TFields trades = HistoryTrade{.strClOrdID = "C2", .nQuantity = 200}.Fields().Append(
      HistoryTrade{.strClOrdID = "C3", .nQuantity = 300}.Fields());
  Receive(TBrokerMessage::TradeHistory, TradeHistoryPart{.Trades = Block(trades, 2)}.Body());
  const auto lists = m_Manager.TakePosted<KrovanTradeHistoryListRec>(WM_KROVAN_TRADE_HISTORY_RETURN);
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_EQ(std::tuple(lists[0].nBrokerID, lists[0].strAccount), std::tuple(c_nBroker, "A"));
  ASSERT_EQ(lists[0].lstTrades.size(), 3U);
  // The last trade is the one checked in full: it comes out right only if the records before it
  // were read at their proper length.
  const PositionTradeRec& last = lists[0].lstTrades[2];
  EXPECT_EQ(std::tuple(last.strClOrdID, last.strAccID, last.AssetID.strTicker, last.nQtd, last.dPrice, last.nWalletID,
                       last.dtDate, last.bIsTransfer),
            std::tuple("C3", "A", "PETR4", 300, 30.5, 4, 45'000.5, false));
  EXPECT_EQ(lists[0].lstTrades[0].strClOrdID, "C1");

  // The reserved bytes after the account do not reach the checksum.
  Receive(TBrokerMessage::TradeChecksum,
          TradeCountAndChecksum{.nReserved = -1, .nCount = 3, .nChecksum = 0x1234}.Body());
  const auto checksums = m_Manager.TakePosted<KrovanTradeHistoryChecksumRec>(WM_KROVAN_TRADE_CHECKSUM_RETURN);
  ASSERT_EQ(checksums.size(), 1U);
  // The reserved bytes were sent as -1, with all bits set. If they were read as part of the count
  // or the checksum, 3 or 0x1234 would not come out.
  EXPECT_EQ(std::tuple(checksums[0].nBrokerID, checksums[0].strAccount, checksums[0].nCount, checksums[0].nChecksum),
            std::tuple(c_nBroker, "A", 3U, 0x1234U));
}

// No broker info comes before the permission. The description is started by the permission itself
// and marked with bOnlyPermiss, so the receiver can tell that the empty name and the id of -1 are
// not the broker's data.
TEST_F(KrovanDecoder, APermissionWithoutADescriptionStartsOneOfPermissionsOnly) {
  Receive(TBrokerMessage::BrokerPermission, BrokerPermission{}.Body());
  Receive(SeriesEnd("", TSeries::BrokerDescription, 1));
  const auto broker = Posted<BrokerDesc>(WM_KROVAN_BROKER_DESC);
  EXPECT_EQ(std::tuple(broker.bOnlyPermiss, broker.nAgenteID, broker.strNome, broker.bAuthenticatePasswd,
                       broker.lstPermission.size()),
            std::tuple(true, -1, "", false, 1U));
}

// Older servers end a message before its trailing fields: the first that is not all there, and all after it, keep
// their values, and the stump of a wide field is not read as a narrower one behind it.
TEST(KrovanReader, OptionalFieldsEndAtTheFirstThatIsNotAllThere) {
  // The input bytes, and then the value that each of the four fields must have after reading. The
  // types differ in width: four bytes, eight bytes, a text behind its length, and one byte.
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    std::int32_t First;
    std::int64_t Second;
    std::string Third;
    std::uint8_t Fourth;
  };
  // A complete message has 4 + 8 + 3 + 1 = 16 bytes, with the low byte of a number first. In the
  // fourth case three bytes are left for a field of eight. Read by the fields behind it, they
  // would make a text of length 1 and a last byte of 3, but both must keep their values.
  const TCase cases[] = {
      {{7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 'o', 'k', 9}, 7, 1, "ok", 9},
      {{7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 'o', 'k'}, 7, 1, "ok", 0xEE},
      {{7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 7, 1, "kept", 0xEE},
      {{7, 0, 0, 0, 1, 2, 3}, 7, -1, "kept", 0xEE},
      {{7, 0}, -1, -1, "kept", 0xEE},
      {{}, -1, -1, "kept", 0xEE},
  };
  for (const TCase& expected : cases) {
    SCOPED_TRACE(expected.Bytes.size());
    TKrovanReader in(expected.Bytes);
    // Each field starts with a value that the complete message does not contain, so a field that
    // was left alone can be told from one that was read.
    std::int32_t first = -1;
    std::int64_t second = -1;
    std::string third = "kept";
    std::uint8_t fourth = 0xEE;
    in.OptionalFields(first, second, third, fourth);
    EXPECT_EQ(first, expected.First);
    EXPECT_EQ(second, expected.Second);
    EXPECT_EQ(third, expected.Third);
    EXPECT_EQ(fourth, expected.Fourth);
    // Nothing remains even where a field was cut off: the stump counts as used up, so a later read
    // cannot pick it up.
    EXPECT_EQ(in.Remaining(), 0U);
  }
}

TEST(KrovanReader, ReadsATextBehindItsLengthInEveryFormAndEncoding) {
  struct TCase {
    std::vector<std::uint8_t> Bytes;
    TTextForm Form;
    std::string Text;
  };
  // 255 is the greatest length that a prefix of one byte can state.
  const std::string letters(255, 'x');
  std::vector<std::uint8_t> longest = {255};
  longest.insert(longest.end(), letters.begin(), letters.end());
  // The lengths of 7 and 9 lie on either side of a word of eight bytes. The byte 0x80 shows the
  // difference between two forms: AnsiStr8 turns it into the euro sign, and Str8 into the
  // character numbered 0x80. AnsiStr16 has a prefix of two bytes with the high one last, or first
  // as the bytes 0 and 2 would be; here 2 and 0 give a length of 2.
  const TCase cases[] = {
      {{0}, AnsiStr8, ""},
      {{1, 'A'}, AnsiStr8, "A"},
      {{7, 'W', 'I', 'N', 'Z', '2', '5', '!'}, AnsiStr8, "WINZ25!"},
      {{9, 'P', 'E', 'T', 'R', '4', '-', 'O', 'R', 'D'}, AnsiStr8, "PETR4-ORD"},
      {longest, AnsiStr8, letters},
      // Not ASCII: the first byte, the last byte, one inside a word of eight.
      {{4, 0xC9, 't', 'a', 't'}, AnsiStr8, "\u00C9tat"},
      {{4, 'c', 'a', 'f', 0xE9}, AnsiStr8, "caf\u00E9"},
      {{10, 'p', 'r', 'e', 0x80, 'o', ' ', 'b', 'a', 'i', 'x'}, AnsiStr8, "pre\u20ACo baix"},
      {{3, 'a', 0x80, 'b'}, Str8, "a\u0080b"},
      {{2, 0, 'o', 'k'}, AnsiStr16, "ok"},
      {{3, 'a', 0xE9, 'b'}, LowByteStr8, "a\u00E9b"},
      {{2, 0xC3, 0xA9}, {TLengthPrefix::Byte, TTextEncoding::Utf8}, "\u00E9"},
      {{2, 'o', 'k'}, {TLengthPrefix::Byte, TTextEncoding::Utf8}, "ok"},
      // A length of UTF-16 counts units.
      {{2, 'o', 0, 'k', 0}, {TLengthPrefix::Byte, TTextEncoding::Utf16}, "ok"},
  };
  for (const TCase& expected : cases) {
    SCOPED_TRACE(expected.Text);
    std::vector<std::uint8_t> bytes = expected.Bytes;
    // If the reader took too few or too many bytes for the text, this byte would not be the next
    // one read.
    bytes.push_back(0x5A);  // the field after the text
    TKrovanReader in(bytes);
    // Starts with a text of its own, so the case of length 0 shows that an empty text replaces the
    // old value.
    std::string text = "kept";
    std::uint8_t next = 0;
    in.Fields(InForm(text, expected.Form), next);
    EXPECT_EQ(text, expected.Text);
    EXPECT_EQ(next, 0x5A);
    EXPECT_EQ(in.Remaining(), 0U);
  }
}

TEST(KrovanReader, ATextLongerThanWhatIsLeftIsAShortRead) {
  // Three bytes announced with two there, one announced with none there, no length at all, and 255
  // announced with one there.
  const std::vector<std::uint8_t> cases[] = {{3, 'a', 'b'}, {1}, {}, {255, 'a'}};
  for (const std::vector<std::uint8_t>& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    TKrovanReader in(bytes);
    std::string text = "kept";
    // A field read by Fields is required, so running out of bytes throws, unlike OptionalFields,
    // which stops without an exception and leaves the value alone.
    EXPECT_THROW(in.Fields(text), EReadError);
    EXPECT_TRUE(in.Overran());
  }
  // A text that ends with the bytes is all there.
  const std::vector<std::uint8_t> whole = {2, 'a', 'b'};
  TKrovanReader in(whole);
  std::string text;
  in.Fields(text);
  EXPECT_EQ(text, "ab");
  // Reading up to the very last byte does not count as an overrun. Only a read that asks for more
  // does.
  EXPECT_FALSE(in.Overran());
}

}  // namespace
}  // namespace velmar::test
