// The routing log and the structured log of the routing manager's side of one order's life, as they stood before
// their writers took over the formatting: a send, its acceptance, a change, a fill and a cancel, byte for byte and in
// their order, and what the host hears of them, in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/md5.h"
#include "model/routing/krovan_messages.h"
#include "model/routing/live_counts.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/routing_subscribers.h"
#include "routing/orders/roteamento_order.h"
#include "support/loops.h"
#include "support/routing_log_lines.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// What the host hears of orders and results, in one list in the order heard: "UPDATETYPE STATUS" for an order shown to
// the routing manager's listeners, "list" for a change of an account's order list, "result MESSAGEID" for a result that
// reaches the host's callback. It listens to the routing manager's subscribers from its making to its end.
class THostHearing final : public IRoteamentoNotifiable {
 public:
  THostHearing(TResultTexts& Callbacks, TRoutingSubscribers& Subscribers)
      : m_Callbacks(Callbacks), m_Subscribers(Subscribers) {
    m_Subscribers.AddRoteamentoSubscriber(this);
  }
  ~THostHearing() override { m_Subscribers.RemoveRoteamentoSubscriber(this); }
  THostHearing(const THostHearing&) = delete;
  THostHearing& operator=(const THostHearing&) = delete;

  void OnOrderChange(TCorretora*, TRoteamentoAccount*, TOrderUpdateType UpdateType, TRoteamentoOrder* Order) override {
    Catch();
    lstHeard.push_back(EnumName(UpdateType) + " " + EnumName(Order->Status()));
  }
  void OnConnectionStateChange(TCorretora*, TBrokerConnectionState, TBrokerConnectionService) override {}
  void OnAccountChange(TCorretora*, TRoteamentoAccount*) override {}
  void OnOrderListChange(TCorretora*, TRoteamentoAccount*) override {
    Catch();
    lstHeard.emplace_back("list");
  }
  void OnOrderEventListChange(TCorretora*, TRoteamentoAccount*, const std::vector<KrovanOrderEventRec>&,
                              TRoteamentoOrder*) override {}
  void OnPasswordChange(TAuthResult, bool, const std::string&) override {}
  void OnGHPInfoChange(TCorretora*) override {}

  // All heard so far, the results that came after the last order shown included.
  std::vector<std::string> Heard() {
    Catch();
    return lstHeard;
  }

 private:
  // The results that reached the host's callback since the last look take their places before what comes next.
  void Catch() {
    for (; m_nResults < m_Callbacks.lstResults.size(); ++m_nResults)
      lstHeard.push_back("result " + std::to_string(m_Callbacks.lstResults[m_nResults]));
  }

  TResultTexts& m_Callbacks;
  TRoutingSubscribers& m_Subscribers;
  std::size_t m_nResults = 0;
  std::vector<std::string> lstHeard;
};

class ManagerOrderLogTexts : public OrderEntryFixture {
 protected:
  // The detailed lines, as a run with few accounts has them, whatever earlier tests left.
  ManagerOrderLogTexts() {
    TTestLoader::SetPrice(m_Stock, 10.00);
    m_bDetailed = g_bDetailedAccountLog.exchange(true);
    m_bOptional = g_bOptionalRoutingLog.exchange(true);
  }
  ~ManagerOrderLogTexts() override {
    g_bDetailedAccountLog = m_bDetailed;
    g_bOptionalRoutingLog = m_bOptional;
  }

  // The account that the orders of these tests go to.
  TRoteamentoAccount* AccountA1() {
    return m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "ManagerOrderLogTexts");
  }

  SendOrderRec Limit(double dPrice, std::int64_t nQtd) const {
    return DayLimit(m_Stock.AssetID(), dPrice, nQtd, TOrderSide::bosBuy);
  }

  // The server's report of the order with `cumQtd` of it filled, `minutes` after the clock's start.
  KrovanOrderRec Report(const TRoteamentoOrder& order, TOrderStatus status, double price, std::int64_t cumQtd,
                        int minutes) const {
    KrovanOrderRec report;
    report.nBrokerID = 10;
    report.strAccountID = "A1";
    report.AssetID = order.AssetID();
    report.strClOrdID = "C1";
    report.nMessageID = order.GetLastMessageID();
    report.nVelmarID = order.VelmarID();
    report.Side = order.m_Entry.m_Side;
    report.TipoOrdem = order.m_Entry.m_TipoOrdem;
    report.Validade = order.m_Entry.m_Validade;
    report.Status = status;
    report.nQtd = 100;
    report.nCumQtd = cumQtd;
    report.nLeavesQtd = status == TOrderStatus::bstCanceled ? 0 : 100 - cumQtd;
    report.dPrice = price;
    report.sAvgPrice = cumQtd ? 10.25 : 0;
    report.dtCreationDate = m_dtStart;
    report.dtLastUpdate = m_dtStart + minutes / 1440.0;
    report.nTaskID = -1;
    report.nEventID = minutes;
    if (status == TOrderStatus::bstCanceled) report.dtCloseDate = report.dtLastUpdate;
    return report;
  }

  // The host's change of the order to 10.25, and its cancel, neither of them confirmed by the user; the id of the
  // message of each, -1 when it does not go.
  std::int64_t SendChange() {
    return m_Manager->OrderEntry().SendOrderChange({.AccDesc = TAccountDescription(10, "A1"),
                                                    .strPassword = m_strDigest,
                                                    .strClOrdID = "C1",
                                                    .dNewPrice = 10.25,
                                                    .dNewStopPrice = -1,
                                                    .nNewQtd = 100,
                                                    .nNewMaxFloor = 0,
                                                    .dtNewDate = 0,
                                                    .ostOrderSource = TOrderOrigin{99}},
                                                   {.bIgnoreConfirmation = true});
  }
  std::int64_t SendCancel() {
    return m_Manager->OrderEntry().SendCancel({.AccDesc = TAccountDescription(10, "A1"),
                                               .strClOrdID = "C1",
                                               .strPassword = m_strDigest,
                                               .ostOrderSource = TOrderOrigin{99}},
                                              {.bIgnoreConfirmation = true});
  }

  KrovanMessageResultRec Result(std::int64_t nMessageID, TMessageResultCode code) const {
    KrovanMessageResultRec result;
    result.nBrokerID = 10;
    result.nMessageID = nMessageID;
    result.ResultCode = code;
    result.strClOrdID = "C1";
    result.strMessage = "server says " + EnumName(code);
    result.nVelmarID = -1;
    return result;
  }

  void Step() {
    PumpMessages();
    m_Clock.Advance(std::chrono::milliseconds(125));
  }

  // An order sent, its request taken by the server and the order reported new `minutes` after the clock's start.
  TRoteamentoOrder* SendTaken(int minutes) {
    TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00, 100));
    if (!order) return nullptr;
    m_Manager->Intake().SafeAddOrderResult(Result(order->GetLastMessageID(), TMessageResultCode::mrcSentToKrovan));
    m_Manager->Intake().SafeAddFullOrder(Report(*order, TOrderStatus::bstNew, 10.00, 0, minutes));
    Step();
    return order;
  }

  // The opening of a test of what the host hears of an order: the host hears from the first, and an order is sent,
  // taken and reported new `minutes` after the clock's start; with the message id of its request.
  class THeardOrder {
   public:
    THeardOrder(ManagerOrderLogTexts& Test, int minutes)
        : host(Test.m_Callbacks, Test.m_Manager->Subscribers()),
          pOrder(Test.SendTaken(minutes)),
          nSent(pOrder ? pOrder->GetLastMessageID() : -1) {}

    THostHearing host;
    TRoteamentoOrder* const pOrder;
    const std::int64_t nSent;
  };
  // The same a minute after the start, for a test that rebuilds the day, with the server's report of the order as the
  // rebuilt day shows it, made at once: the rebuild frees the order.
  class TRebuildOpening : public THeardOrder {
   public:
    explicit TRebuildOpening(ManagerOrderLogTexts& Test)
        : THeardOrder(Test, 1),
          Rebuilt(pOrder ? Test.Report(*pOrder, TOrderStatus::bstNew, 10.00, 0, 2) : KrovanOrderRec{}) {}

    KrovanOrderRec Rebuilt;
  };

  // A new order that the server refuses outright, by a result that names no client order id.
  TRoteamentoOrder* SendRefusedOutright() {
    TRoteamentoOrder* refused = m_Manager->OrderEntry().SendOrder(Limit(9.50, 100));
    if (!refused) return nullptr;
    KrovanMessageResultRec result = Result(refused->GetLastMessageID(), TMessageResultCode::mrcRejectedKrovan);
    result.strClOrdID.clear();
    m_Manager->Intake().SafeAddOrderResult(std::move(result));
    Step();
    return refused;
  }

  // The report of a new order that another terminal sent, `minutes` after the clock's start.
  KrovanOrderRec AnotherTerminalsOrder(const TRoteamentoOrder& order, int minutes) const {
    KrovanOrderRec report = Report(order, TOrderStatus::bstNew, 9.50, 0, minutes);
    report.strClOrdID = "C2";
    report.nVelmarID = order.VelmarID() + 1000;
    report.nMessageID = order.GetLastMessageID() + 1000;
    return report;
  }

  // The server's sum of the day disagrees with the account's, which asks for the day and holds back the reports
  // meanwhile; the id of the message of the one request that it sends, -1 when it sends none or more.
  std::int64_t AskForTheDay(TRoteamentoAccount& account) {
    m_Feed.Take();
    m_Manager->Intake().SafeAddOrderChecksum(
        {.nBrokerID = 10, .strAccount = "A1", .nChecksum = account.Checksum() + 1, .nOrderCount = 1});
    Step();
    EXPECT_TRUE(account.History().RestoreOrders());
    const auto requests = m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY);
    return requests.size() == 1 ? requests[0].nMessageID : -1;
  }

  // The server's day, as the answer of the request, with one order.
  void AnswerTheDay(std::int64_t nMessageID, KrovanOrderRec order) {
    KrovanOrderHistoryListRec history;
    history.nBrokerID = 10;
    history.strAccountID = "A1";
    history.nMessageID = nMessageID;
    history.ResultType = TKrovanResultType::hrtFinal;
    history.lstOrderToday.push_back(std::move(order));
    m_Manager->Intake().SafeAddOrderHistory(std::move(history));
    Step();
  }

  bool m_bDetailed = true, m_bOptional = true;
  const std::int64_t m_nStart = GetNanoTickCount();  // the clock stands still from the fixture's start
  const TDateTime m_dtStart = Now();
  const std::string m_strDigest = GetMD5Text("secret");
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TCorretora& m_Broker = Broker(10);
};

TEST_F(ManagerOrderLogTexts, AnOrderItsChangeFillAndCancelAreLoggedAsBefore) {
  THostHearing host(m_Callbacks, m_Manager->Subscribers());
  m_Log.Take();
  TRoteamentoOrder* order = m_Manager->OrderEntry().SendOrder(Limit(10.00, 100));
  ASSERT_NE(order, nullptr);
  const std::int64_t sent = order->GetLastMessageID();
  m_Manager->Intake().SafeAddOrderResult(Result(order->GetLastMessageID(), TMessageResultCode::mrcSentToKrovan));
  m_Manager->Intake().SafeAddFullOrder(Report(*order, TOrderStatus::bstNew, 10.00, 0, 1));
  Step();

  const std::int64_t change = SendChange();
  ASSERT_NE(change, -1);
  m_Manager->Intake().SafeAddOrderResult(Result(change, TMessageResultCode::mrcAccepted));
  m_Manager->Intake().SafeAddFullOrder(Report(*order, TOrderStatus::bstReplaced, 10.25, 0, 2));
  Step();

  KrovanOrderRec fill = Report(*order, TOrderStatus::bstPartiallyFilled, 10.25, 40, 3);
  fill.lstTrade.push_back({.dtDate = fill.dtLastUpdate, .dPrice = 10.25, .nQtd = 40, .strExecID = "E1"});
  m_Manager->Intake().SafeAddFullOrder(std::move(fill));
  Step();

  const std::int64_t cancel = SendCancel();
  ASSERT_NE(cancel, -1);
  m_Manager->Intake().SafeAddOrderResult(Result(cancel, TMessageResultCode::mrcAccepted));
  m_Manager->Intake().SafeAddFullOrder(Report(*order, TOrderStatus::bstCanceled, 10.25, 40, 4));
  Step();

  // The ids that a run draws.
  const std::vector<std::pair<std::string, std::string>> ids = {{std::to_string(order->VelmarID()), "VELMARID"},
                                                                {std::to_string(sent), "SENDID"},
                                                                {std::to_string(change), "CHANGEID"},
                                                                {std::to_string(cancel), "CANCELID"}};
  EXPECT_EQ(RoutingLogLines(m_Log.Lines(), m_nStart, ids), FileText(VELMAR_EXPECTED_MANAGER_ORDER_LOGS));
  // Each result shows the order that it answers before it reaches the host's callback; a report shows the order.
  const std::string s = std::to_string(sent), c = std::to_string(change), x = std::to_string(cancel);
  EXPECT_EQ(host.Heard(),
            (std::vector<std::string>{"outUpdate bstClientCreated", "result " + s, "outUpdate bstNew",
                                      "outUpdate bstClientCreated", "result " + c, "outUpdate bstReplaced",
                                      "outUpdate bstPartiallyFilled", "outUpdate bstClientCreated", "result " + x,
                                      "outUpdate bstCanceled"}));
}

// A change and a cancel that the broker refuses are undone from the copy that each request kept, and a new order that
// the server refuses outright is never created: the lines of each undo and of the order's end, and the results that
// the host hears, in their order.
TEST_F(ManagerOrderLogTexts, RefusedRequestsAndARefusedOrderAreLoggedAsBefore) {
  TRoteamentoOrder* order = SendTaken(1);
  ASSERT_NE(order, nullptr);
  const std::int64_t sent = order->GetLastMessageID();
  m_Log.Take();

  const std::int64_t change = SendChange();
  ASSERT_NE(change, -1);
  m_Manager->Intake().SafeAddOrderResult(Result(change, TMessageResultCode::mrcRejectedBroker));
  Step();
  EXPECT_EQ(order->Status(), TOrderStatus::bstNew);
  EXPECT_EQ(order->Price(), 10.00);

  const std::int64_t cancel = SendCancel();
  ASSERT_NE(cancel, -1);
  m_Manager->Intake().SafeAddOrderResult(Result(cancel, TMessageResultCode::mrcBlockedByRisk));
  Step();
  EXPECT_EQ(order->Status(), TOrderStatus::bstNew);

  TRoteamentoOrder* refused = SendRefusedOutright();
  ASSERT_NE(refused, nullptr);
  const std::int64_t second = refused->GetLastMessageID();
  EXPECT_EQ(refused->Status(), TOrderStatus::bstOrderNotCreated);

  EXPECT_EQ(m_Callbacks.lstResults, (std::vector<std::int64_t>{sent, change, cancel, second}));
  const std::vector<std::pair<std::string, std::string>> ids = {{std::to_string(order->VelmarID()), "VELMARID"},
                                                                {std::to_string(refused->VelmarID()), "SECONDID"},
                                                                {std::to_string(second), "REFUSEDID"},
                                                                {std::to_string(change), "CHANGEID"},
                                                                {std::to_string(cancel), "CANCELID"}};
  EXPECT_EQ(RoutingLogLines(m_Log.Lines(), m_nStart, ids), FileText(VELMAR_EXPECTED_MANAGER_REFUSAL_LOGS));
}

// What the host hears while the day is rebuilt: the order that the server never took, shown as it goes, and a fill held
// back during the rebuild, shown once it is applied after the rebuilt day, before the account's list changes.
TEST_F(ManagerOrderLogTexts, ARebuildShowsTheHostTheDroppedOrderAndTheHeldFillInTheirOrder) {
  TRebuildOpening opened(*this);
  ASSERT_NE(opened.pOrder, nullptr);
  // The rebuild frees the order: what the server says of it later is made now.
  KrovanOrderRec fill = Report(*opened.pOrder, TOrderStatus::bstPartiallyFilled, 10.00, 40, 3);
  fill.lstTrade.push_back({.dtDate = fill.dtLastUpdate, .dPrice = 10.00, .nQtd = 40, .strExecID = "E1"});

  TRoteamentoOrder* refused = SendRefusedOutright();
  ASSERT_NE(refused, nullptr);
  const std::int64_t second = refused->GetLastMessageID();

  TRoteamentoAccount* account = AccountA1();
  ASSERT_NE(account, nullptr);
  const std::int64_t request = AskForTheDay(*account);
  ASSERT_NE(request, -1);

  m_Manager->Intake().SafeAddFullOrder(std::move(fill));
  Step();
  AnswerTheDay(request, std::move(opened.Rebuilt));

  EXPECT_FALSE(account->History().RestoreOrders());
  const std::string s = std::to_string(opened.nSent), r = std::to_string(second);
  EXPECT_EQ(opened.host.Heard(),
            (std::vector<std::string>{"outUpdate bstClientCreated", "result " + s, "outUpdate bstNew",
                                      "outUpdate bstOrderNotCreated", "result " + r, "outUpdate bstOrderNotCreated",
                                      "outUpdate bstPartiallyFilled", "list"}));
  EXPECT_EQ(m_Callbacks.lstHistories, (std::vector<std::string>{"A1"}));
}

// A report that leaves the order reading as it did, the same report again or one that a later report overtook, shows
// the host nothing; an order that the host first hears of by its report is shown as new; and a result of an earlier
// request still shows the order that it reaches, as the order stands, before it reaches the host's callback.
TEST_F(ManagerOrderLogTexts, OnlyAReportThatChangesTheOrderShowsItWhileEveryResultThatReachesItDoes) {
  THeardOrder opened(*this, 2);
  ASSERT_NE(opened.pOrder, nullptr);

  m_Manager->Intake().SafeAddFullOrder(Report(*opened.pOrder, TOrderStatus::bstNew, 10.00, 0, 2));
  m_Manager->Intake().SafeAddFullOrder(Report(*opened.pOrder, TOrderStatus::bstPendingNew, 10.00, 0, 1));
  m_Manager->Intake().SafeAddFullOrder(AnotherTerminalsOrder(*opened.pOrder, 3));
  Step();
  EXPECT_EQ(opened.pOrder->Status(), TOrderStatus::bstNew);

  const std::int64_t change = SendChange();
  ASSERT_NE(change, -1);
  m_Manager->Intake().SafeAddOrderResult(Result(opened.nSent, TMessageResultCode::mrcAccepted));
  Step();
  EXPECT_EQ(opened.pOrder->Status(), TOrderStatus::bstClientCreated);
  EXPECT_EQ(opened.pOrder->GetLastMessageID(), change);

  const std::string s = std::to_string(opened.nSent);
  EXPECT_EQ(opened.host.Heard(),
            (std::vector<std::string>{"outUpdate bstClientCreated", "result " + s, "outUpdate bstNew", "outNew bstNew",
                                      "outUpdate bstClientCreated", "result " + s}));
}

// The reports held back while the day is rebuilt, once the rebuilt day is in: one older than what the rebuilt order
// shows goes unheard, and one of an order that the server's day lacked makes that order, shown to the host as new,
// before the account's list changes.
TEST_F(ManagerOrderLogTexts, ARebuildShowsTheHostAHeldNewOrderAndNothingOfAHeldReportItDrops) {
  TRebuildOpening opened(*this);
  ASSERT_NE(opened.pOrder, nullptr);
  // The rebuild frees the order: what the server says of it later is made now.
  KrovanOrderRec stale = Report(*opened.pOrder, TOrderStatus::bstNew, 10.00, 0, 1);
  KrovanOrderRec other = AnotherTerminalsOrder(*opened.pOrder, 3);

  TRoteamentoAccount* account = AccountA1();
  ASSERT_NE(account, nullptr);
  const std::int64_t request = AskForTheDay(*account);
  ASSERT_NE(request, -1);

  m_Manager->Intake().SafeAddFullOrder(std::move(stale));
  m_Manager->Intake().SafeAddFullOrder(std::move(other));
  Step();
  AnswerTheDay(request, std::move(opened.Rebuilt));

  EXPECT_FALSE(account->History().RestoreOrders());
  ASSERT_EQ(account->OrdersToday().size(), 2U);
  const std::string s = std::to_string(opened.nSent);
  EXPECT_EQ(opened.host.Heard(), (std::vector<std::string>{"outUpdate bstClientCreated", "result " + s,
                                                           "outUpdate bstNew", "outNew bstNew", "list"}));
}

// A cancel that went with the routing connection ends, once the day's history after the new login shows the order as
// it was, with the result that the account makes for it: the host hears it as it hears the server's, the order shown
// as it was again before the result reaches the host's callback, after the account's list has changed.
TEST_F(ManagerOrderLogTexts, AResultMadeForACancelLostWithTheConnectionReachesTheHostAsTheServersDo) {
  THeardOrder opened(*this, 1);
  ASSERT_NE(opened.pOrder, nullptr);
  const std::int64_t cancel = SendCancel();
  ASSERT_NE(cancel, -1);
  Step();
  EXPECT_EQ(opened.pOrder->Status(), TOrderStatus::bstClientCreated);

  TRoteamentoAccount* account = AccountA1();
  ASSERT_NE(account, nullptr);
  account->ClearRequests();  // the routing connection went with the cancel
  KrovanOrderHistoryListRec history;
  history.nBrokerID = 10;
  history.strAccountID = "A1";
  history.ResultType = TKrovanResultType::hrtFinal;
  m_Manager->Intake().SafeAddOrderHistory(std::move(history));
  Step();

  EXPECT_EQ(opened.pOrder->Status(), TOrderStatus::bstNew);
  const std::string s = std::to_string(opened.nSent), x = std::to_string(cancel);
  EXPECT_EQ(opened.host.Heard(),
            (std::vector<std::string>{"outUpdate bstClientCreated", "result " + s, "outUpdate bstNew", "list",
                                      "outUpdate bstNew", "result " + x}));
  EXPECT_EQ(m_Callbacks.lstResultCodes.back(), TMessageResultCode::mrcNotConnectedServer);
}

}  // namespace
}  // namespace velmar::test
