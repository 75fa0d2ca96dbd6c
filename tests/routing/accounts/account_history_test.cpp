// The order history of an account: checksums against the server's, the queue of history requests, the rebuild of the
// day with the reports held back meanwhile, and the orders of an interval.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "model/routing/order_requests.h"
#include "routing/common/routing_listeners.h"
#include "support/quiet_routing_listener.h"
#include "support/recording_routing_feed.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"
#include "tests/routing/accounts/account_fixture.h"

namespace velmar::test {
namespace {

constexpr TDateTime c_dtToday = 46'020;  // the server's day
constexpr TDateTime c_dtMorning = c_dtToday + 0.4;
constexpr TDateTime c_dtNoon = c_dtToday + 0.5;

KrovanOrderRec Report(const std::string& clOrdID, TOrderStatus status, TDateTime lastUpdate,
                      TDateTime created = c_dtMorning) {
  KrovanOrderRec report =
      AccountFixture::ReportOf("4321", {.strClOrdID = clOrdID,
                                        .dtLastUpdate = lastUpdate,
                                        .dtCloseDate = TOrderEvents::IsFinalStatus(status) ? lastUpdate : 0,
                                        .Status = status,
                                        .nLeavesQtd = status == TOrderStatus::bstFilled ? 0 : 100,
                                        .dtCreationDate = created});
  report.nQtd = 100;
  return report;
}

// The order changes that the routing manager's listeners hear, each as the order stood then.
class TOrderChanges final : public TQuietRoutingListener {
 public:
  void OnOrderChange(TCorretora*, TRoteamentoAccount* Account, TOrderUpdateType UpdateType,
                     TRoteamentoOrder* Order) override {
    lstChanges.push_back((Account ? Account->AccountID() : "nil") + " " + (Order ? Order->ClOrdID() : "nil") + " " +
                         (Order ? EnumName(Order->Status()) : "") + " " + EnumName(UpdateType));
  }

  std::vector<std::string> lstChanges;
};

class AccountHistory : public AccountFixture {
 protected:
  AccountHistory() {
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtNoon), TTimeMarker::Create()));
    m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
    m_Account->RequestState().SetIsValid(true);
    // What coming up asks of the server is not what the tests look at.
    m_Feed.Take();
  }
  ~AccountHistory() override { ResetRuntimeGlobals(); }

  // The history requests sent so far.
  std::vector<KrovanOrderHistoryRec> Sent() { return m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_HISTORY); }

  // Answers a request with the day's orders.
  bool Answer(std::int64_t nMessageID, std::vector<KrovanOrderRec> today = {},
              TKrovanResultType type = TKrovanResultType::hrtFinal) {
    KrovanOrderHistoryListRec history;
    history.nBrokerID = c_nBrokerID;
    history.strAccountID = "4321";
    history.nMessageID = nMessageID;
    history.ResultType = type;
    history.lstOrderToday = std::move(today);
    return m_Account->History().OrderHistory(history, 0);
  }

  TRoteamentoOrder* Order(const std::string& clOrdID) const {
    return m_Account->OrderQueries().GetOrder(clOrdID, -1, -1);
  }

  void ServerChecksum(std::uint32_t nChecksum, std::int32_t nCount, bool& bNotify, bool& bNotifyRemoved) {
    m_Account->History().OrderChecksum(
        {.nBrokerID = c_nBrokerID, .strAccount = "4321", .nChecksum = nChecksum, .nOrderCount = nCount}, bNotify,
        bNotifyRemoved);
  }

  TTestClock m_Clock{c_dtNoon};
  TRecordingRoutingFeed m_Feed;
  std::unique_ptr<TRoteamentoAccount> m_Account = NewAccount();
};

TEST_F(AccountHistory, AWrongChecksumRebuildsTheDayAndThenAppliesAHeldFillOfTheSameDay) {
  // The day as the library last knew it: one order, still new.
  m_Account->HistoryRequests().RequestOrderHistory(false);
  ASSERT_EQ(Sent().size(), 1U);
  Answer(m_Account->HistoryRequests().DatesPending().empty()
             ? 0
             : m_Account->HistoryRequests().DatesPending()[0].nMessageID,
         {Report("A", TOrderStatus::bstNew, c_dtMorning)});
  ASSERT_NE(Order("A"), nullptr);
  m_Feed.Take();

  bool notify = true;
  bool removed = true;
  ServerChecksum(m_Account->Checksum() + 1, 1, notify, removed);
  EXPECT_FALSE(notify);
  EXPECT_TRUE(m_Account->History().RestoreOrders());
  const auto requests = Sent();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_FALSE(requests[0].bHistory);
  EXPECT_TRUE(m_Feed.Take().empty()) << "one request, nothing else";

  // A fill that arrives during the rebuild waits.
  KrovanOrderRec fill = Report("A", TOrderStatus::bstFilled, c_dtNoon);
  TOrderUpdateType type{};
  bool changed = false;
  EXPECT_EQ(m_Account->NewOrderFull(fill, type, changed), nullptr);
  EXPECT_EQ(Order("A")->Status(), TOrderStatus::bstNew);

  // The server's day still shows the order as new, with an earlier update of the same day.
  EXPECT_TRUE(Answer(requests[0].nMessageID, {Report("A", TOrderStatus::bstNew, c_dtMorning + 0.01)}));
  EXPECT_FALSE(m_Account->History().RestoreOrders());
  ASSERT_EQ(m_Account->OrdersToday().size(), 1U);
  EXPECT_EQ(Order("A")->Status(), TOrderStatus::bstFilled);
  EXPECT_EQ(m_Account->Checksum(), Order("A")->m_Checksum.Checksum());
}

// An account dropped while it rebuilds its day says how many held-back reports it loses.
TEST_F(AccountHistory, DroppingTheAccountDuringARebuildLogsTheReportsItHeldBack) {
  bool notify = true;
  bool removed = true;
  ServerChecksum(m_Account->Checksum() + 1, 1, notify, removed);
  ASSERT_TRUE(m_Account->History().RestoreOrders());
  for (const char* id : {"A", "B"}) {
    KrovanOrderRec report = Report(id, TOrderStatus::bstNew, c_dtNoon);
    TOrderUpdateType type{};
    bool changed = false;
    EXPECT_EQ(m_Account->NewOrderFull(report, type, changed), nullptr);
  }
  m_Account.reset();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.Destroy : lstPendingOrderFull não vazia - Ordens pendentes=2"))
      << m_Log.Text();
}

TEST_F(AccountHistory, DroppingAnAccountWithNothingHeldBackLogsNoLoss) {
  m_Account.reset();
  EXPECT_FALSE(m_Log.Contains("lstPendingOrderFull"));
}

// The end of all history carries no orders, yet it ends a rebuild: the held reports are applied, and once no rebuild
// is under way it asks for the order checksum.
TEST_F(AccountHistory, AnEndOfAllHistoryEndsARebuildAndThenAsksForTheChecksum) {
  bool notify = true;
  bool removed = true;
  ServerChecksum(m_Account->Checksum() + 1, 1, notify, removed);
  ASSERT_TRUE(m_Account->History().RestoreOrders());
  Sent();
  KrovanOrderRec held = Report("N", TOrderStatus::bstNew, c_dtNoon);
  TOrderUpdateType type{};
  bool changed = false;
  ASSERT_EQ(m_Account->NewOrderFull(held, type, changed), nullptr);
  m_Feed.Take();

  EXPECT_TRUE(Answer(-5, {}, TKrovanResultType::hrtOrderHistoryEndAll));
  EXPECT_FALSE(m_Account->History().RestoreOrders());
  ASSERT_NE(Order("N"), nullptr);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_CHECKSUM).empty()) << "still rebuilding";

  EXPECT_FALSE(Answer(-6, {}, TKrovanResultType::hrtOrderHistoryEndAll));
  const auto checksums = m_Feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_CHECKSUM);
  ASSERT_EQ(checksums.size(), 1U);
  EXPECT_EQ(checksums[0].strAccountID, "4321");
  EXPECT_TRUE(m_Account->HistoryRequests().HasOrdersInInterval(c_dtToday, c_dtToday + 0.99, "Test"));
}

// An order that the rebuilt day brings back with the quantity and price it had keeps its place in the book's queue.
TEST_F(AccountHistory, ARebuiltDayKeepsTheQueueTimeOfAnOrderThatDidNotChange) {
  m_Account->HistoryRequests().RequestOrderHistory(false);
  ASSERT_EQ(Sent().size(), 1U);
  Answer(m_Account->HistoryRequests().DatesPending().empty()
             ? 0
             : m_Account->HistoryRequests().DatesPending()[0].nMessageID,
         {Report("A", TOrderStatus::bstNew, c_dtMorning), Report("B", TOrderStatus::bstNew, c_dtMorning)});
  ASSERT_EQ(Order("A")->LastQueueEvent(), c_dtMorning);

  bool notify = true;
  bool removed = true;
  ServerChecksum(m_Account->Checksum() + 1, 2, notify, removed);
  const auto requests = Sent();
  ASSERT_EQ(requests.size(), 1U);
  KrovanOrderRec grown = Report("B", TOrderStatus::bstNew, c_dtMorning + 0.01);
  grown.nQtd = 200;
  Answer(requests[0].nMessageID, {Report("A", TOrderStatus::bstNew, c_dtMorning + 0.01), grown});
  EXPECT_EQ(Order("A")->LastQueueEvent(), c_dtMorning);
  EXPECT_EQ(Order("B")->LastQueueEvent(), c_dtMorning + 0.01);
}

TEST_F(AccountHistory, AHeldReportIsAppliedOnlyWhenItIsLaterToTheMillisecond) {
  const struct {
    const char* name;
    TDateTime held;
    TOrderStatus expected;
  } cases[] = {
      {"one millisecond later", c_dtMorning + 1.0 / MSecsPerDay, TOrderStatus::bstCanceled},
      {"the same moment", c_dtMorning, TOrderStatus::bstNew},
      {"earlier the same day", c_dtMorning - 0.1, TOrderStatus::bstNew},
  };
  for (const auto& test : cases) {
    const auto account = NewAccount();
    account->RequestState().SetIsValid(true);
    bool notify = false;
    bool removed = false;
    account->History().OrderChecksum({.nBrokerID = c_nBrokerID, .strAccount = "4321", .nChecksum = 7, .nOrderCount = 1},
                                     notify, removed);
    const auto requests = Sent();
    ASSERT_EQ(requests.size(), 1U) << test.name;
    KrovanOrderRec held = Report("A", TOrderStatus::bstCanceled, test.held, c_dtMorning - 0.2);
    TOrderUpdateType type{};
    bool changed = false;
    account->NewOrderFull(held, type, changed);
    KrovanOrderHistoryListRec history;
    history.nMessageID = requests[0].nMessageID;
    history.lstOrderToday = {Report("A", TOrderStatus::bstNew, c_dtMorning, c_dtMorning - 0.2)};
    account->History().OrderHistory(history, 0);
    ASSERT_EQ(account->OrdersToday().size(), 1U) << test.name;
    EXPECT_EQ(account->OrdersToday()[0]->Status(), test.expected) << test.name;
  }
}

TEST_F(AccountHistory, AServerChecksumOfZeroWithNoOrdersClearsTheDayWithoutARequest) {
  AddToday(*m_Account, {.strClOrdID = "A", .dtLastUpdate = c_dtMorning});
  m_Account->History().UpdateProtocolVersion(3);
  ASSERT_NE(m_Account->Checksum(), 0U);
  bool notify = false;
  bool removed = false;
  ServerChecksum(0, 0, notify, removed);
  EXPECT_TRUE(notify);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(m_Account->OrdersToday().empty());
  EXPECT_EQ(m_Account->Checksum(), 0U);
  EXPECT_FALSE(m_Account->History().RestoreOrders());
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(m_Log.Contains("Checksum error - CLEAR")) << m_Log.Text();
}

TEST_F(AccountHistory, AMatchingChecksumChangesNothingButMakesTheAccountConsistent) {
  EXPECT_FALSE(m_Account->History().OrdersConsistent());
  bool notify = true;
  bool removed = true;
  ServerChecksum(m_Account->Checksum(), 0, notify, removed);
  EXPECT_TRUE(m_Account->History().OrdersConsistent());
  EXPECT_FALSE(notify);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(AccountHistory, OrdersTheServerNeverTookAreDroppedAndASecondDisagreementOnlyWaits) {
  AddToday(*m_Account, {.strClOrdID = "A", .dtLastUpdate = c_dtMorning});
  const std::uint32_t kept = m_Account->GetTodayOrders()[0]->m_Checksum.Checksum();
  AddToday(*m_Account,
           {.strClOrdID = "", .nMessageID = 5, .dtLastUpdate = c_dtMorning, .Status = TOrderStatus::bstClientCreated});
  // The account's sum as its requests would have kept it.
  m_Account->History().UpdateProtocolVersion(3);
  m_Account->ClearRequests();  // the routing connection went with the new order's request
  bool notify = false;
  bool removed = false;
  ServerChecksum(kept, 1, notify, removed);
  EXPECT_TRUE(notify);
  EXPECT_TRUE(removed);
  ASSERT_EQ(m_Account->OrdersToday().size(), 1U);
  EXPECT_EQ(m_Account->Checksum(), kept);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(m_Log.Contains("Checksum error")) << m_Log.Text();

  ServerChecksum(kept + 1, 1, notify, removed);
  EXPECT_EQ(Sent().size(), 1U);
  ServerChecksum(kept + 2, 1, notify, removed);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(m_Account->HistoryRequests().WaitingHistory());
  EXPECT_TRUE(m_Log.Contains("Checksum error - ALREADY RESTORE")) << m_Log.Text();
}

// The server answers each order that reaches it; a sum that it took before one did says nothing of it.
TEST_F(AccountHistory, ANewOrderOnTheConnectionThatIsUpOutlivesASumThatLacksIt) {
  AddToday(*m_Account, {.strClOrdID = "A", .dtLastUpdate = c_dtMorning});
  const std::uint32_t kept = m_Account->GetTodayOrders()[0]->m_Checksum.Checksum();
  AddToday(*m_Account,
           {.strClOrdID = "", .nMessageID = 5, .dtLastUpdate = c_dtMorning, .Status = TOrderStatus::bstClientCreated});
  m_Account->History().UpdateProtocolVersion(3);
  bool notify = true;
  bool removed = true;
  ServerChecksum(kept, 1, notify, removed);
  EXPECT_FALSE(notify);
  EXPECT_FALSE(removed);
  ASSERT_EQ(m_Account->OrdersToday().size(), 2U);
  EXPECT_EQ(m_Account->OrderQueries().GetOrder("", -1, 5)->Status(), TOrderStatus::bstClientCreated);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(m_Log.Contains("Checksum error")) << m_Log.Text();

  // A sum that is neither, with the order or without it, is a difference, which the day's rebuild settles; the order
  // still waits for its answer.
  ServerChecksum(kept + 1, 1, notify, removed);
  EXPECT_EQ(Sent().size(), 1U);
  EXPECT_EQ(m_Account->OrderQueries().GetOrder("", -1, 5)->Status(), TOrderStatus::bstClientCreated);
  EXPECT_TRUE(m_Log.Contains("Checksum error - REQUEST")) << m_Log.Text();
}

TEST_F(AccountHistory, AnOrderAwaitingItsCancelIsKeptWhileARejectedNewOneIsDropped) {
  // A cancel puts a taken order back in ClientCreated until its answer; the server has it under its own id.
  AddToday(*m_Account,
           {.strClOrdID = "B", .nMessageID = 4, .dtLastUpdate = c_dtMorning, .Status = TOrderStatus::bstClientCreated});
  AddToday(
      *m_Account,
      {.strClOrdID = "", .nMessageID = 5, .dtLastUpdate = c_dtMorning, .Status = TOrderStatus::bstOrderNotCreated});
  m_Account->History().UpdateProtocolVersion(3);
  const std::uint32_t awaiting = Order("B")->m_Checksum.Checksum();
  bool notify = false;
  bool removed = false;
  TOrderChanges listener;
  m_Routing.Subscribers().AddRoteamentoSubscriber(&listener);
  ServerChecksum(awaiting + 1, 1, notify, removed);
  m_Routing.Subscribers().RemoveRoteamentoSubscriber(&listener);
  ASSERT_EQ(m_Account->OrdersToday().size(), 1U);
  EXPECT_EQ(m_Account->OrdersToday()[0]->ClOrdID(), "B");
  EXPECT_EQ(m_Account->OrdersToday()[0]->Status(), TOrderStatus::bstClientCreated);
  EXPECT_EQ(Sent().size(), 1U) << "the disagreement that is left rebuilds the day";
  // The dropped order is shown once more, as not created, before it goes.
  EXPECT_EQ(listener.lstChanges, (std::vector<std::string>{"4321  bstOrderNotCreated outUpdate"}));
}

TEST_F(AccountHistory, AServerSumTakenBeforeItSawACancelOrChangeIsNoDifference) {
  AddToday(*m_Account, {.strClOrdID = "A", .dtLastUpdate = c_dtMorning});
  AddToday(*m_Account, {.strClOrdID = "B", .dtLastUpdate = c_dtMorning});
  m_Account->History().UpdateProtocolVersion(3);
  // What the server sums: both orders as they were last reported.
  const std::uint32_t server = m_Account->Checksum();
  std::string message;
  ASSERT_TRUE(m_Account->AddOrderCancel("A", message, 7, TOrderOrigin::ostDLL)) << message;
  ASSERT_NE(m_Account->AddOrderChange({.strClOrdID = "B",
                                       .dNewPrice = 11.0,
                                       .dNewStopPrice = -1,
                                       .nNewQtd = 100,
                                       .nNewMaxFloor = 0,
                                       .dtNewDate = 0,
                                       .ostOrderSource = TOrderOrigin::ostDLL},
                                      8, message),
            nullptr)
      << message;
  ASSERT_NE(m_Account->Checksum(), server) << "the requests change the local sum";

  bool notify = true;
  bool removed = true;
  ServerChecksum(server, 2, notify, removed);
  EXPECT_FALSE(notify);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(m_Account->HistoryRequests().WaitingHistory());
  EXPECT_FALSE(m_Log.Contains("Checksum error")) << m_Log.Text();
  EXPECT_EQ(Order("A")->Status(), TOrderStatus::bstClientCreated);

  // The server's sum after it took both requests is the local one.
  ServerChecksum(m_Account->Checksum(), 2, notify, removed);
  EXPECT_TRUE(Sent().empty());
  // Any other sum is a difference.
  ServerChecksum(server + 1, 2, notify, removed);
  EXPECT_EQ(Sent().size(), 1U);
  EXPECT_TRUE(m_Log.Contains("Checksum error - REQUEST")) << m_Log.Text();
}

TEST_F(AccountHistory, TwentyUnknownDaysAreAskedInRequestsOfEightEightAndFourOneAtATime) {
  const TDateTime first = c_dtToday - 20;
  const TDateTime last = c_dtToday - 1;
  const TStatisticCapture statistics;
  EXPECT_FALSE(m_Account->HistoryRequests().HasOrdersInInterval(first, EndOfTheDay(last), "Test"));
  ASSERT_EQ(m_Account->HistoryRequests().DatesPending().size(), 3U);
  EXPECT_EQ(statistics.Named("RequestOrdersHistory"), std::vector<std::string>{"Test|19|"});
  const std::pair<TDateTime, TDateTime> spans[] = {{first, first + 7}, {first + 8, first + 15}, {first + 16, last}};
  for (const auto& [start, end] : spans) {
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1U) << "one request at a time";
    EXPECT_TRUE(sent[0].bHistory);
    EXPECT_EQ(sent[0].dtStart, start);
    EXPECT_EQ(CompareDateTime(sent[0].dtEnd, EndOfTheDay(end)), 0);
    EXPECT_FALSE(m_Account->HistoryRequests().HasOrdersInInterval(first, EndOfTheDay(last), "Test"));
    EXPECT_TRUE(Sent().empty()) << "nothing more while one is out";
    Answer(sent[0].nMessageID);
  }
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(m_Account->HistoryRequests().HasOrdersInInterval(first, EndOfTheDay(last), "Test"));
  EXPECT_FALSE(m_Account->HistoryRequests().HighPriority());
}

// An answer takes the request with its message id, or else the first one already sent; a second answer for the same
// request finds none and changes nothing.
TEST_F(AccountHistory, ASecondAnswerForTheSameRequestFindsNoneLeft) {
  const TDateTime first = c_dtToday - 3;
  EXPECT_FALSE(m_Account->HistoryRequests().HasOrdersInInterval(first, EndOfTheDay(first + 1), "Test"));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  ASSERT_EQ(m_Account->HistoryRequests().DatesPending().size(), 1U);

  EXPECT_TRUE(Answer(sent[0].nMessageID + 1000));
  EXPECT_TRUE(m_Account->HistoryRequests().DatesPending().empty());
  EXPECT_TRUE(m_Account->HistoryRequests().DatesRequested().contains(first));
  EXPECT_TRUE(m_Account->HistoryRequests().DatesRequested().contains(first + 1));
  EXPECT_FALSE(m_Account->HistoryRequests().DatesRequested().contains(first + 2));

  EXPECT_FALSE(Answer(sent[0].nMessageID));
  EXPECT_FALSE(m_Account->HistoryRequests().DatesRequested().contains(first + 2));
}

TEST_F(AccountHistory, AnIntervalEndingTodayIsKnownOnceItsEarlierDaysAreAndAStartOfZeroAsksForAYear) {
  KrovanOrderHistoryListRec history;
  m_Account->HistoryRequests().RequestedOrderHistory(c_dtToday - 1, 77);
  history.nMessageID = 77;
  m_Account->History().OrderHistory(history, 0);
  // Yesterday came as the day's orders of that day: the answer marks today.
  EXPECT_TRUE(m_Account->HistoryRequests().DatesRequested().contains(c_dtToday));
  EXPECT_FALSE(m_Account->HistoryRequests().HasOrdersInInterval(c_dtToday - 1, c_dtNoon, "Test"));
  m_Feed.Take();

  const auto account = NewAccount("9");
  account->RequestState().SetIsValid(true);
  EXPECT_FALSE(account->HistoryRequests().HasOrdersInInterval(0, c_dtNoon, "Test"));
  // A year of days, today included, in spans of at most eight days.
  const auto& pending = account->HistoryRequests().DatesPending();
  ASSERT_FALSE(pending.empty());
  EXPECT_EQ(pending.front().dtStart, IncMonth(c_dtToday, -12));
  EXPECT_EQ(pending.back().dtEnd, c_dtToday);
  for (const auto& request : pending) EXPECT_LT(DaysBetween(request.dtEnd, request.dtStart), 8);
}

TEST_F(AccountHistory, AnEnumerationOffersEveryUnconfirmedOrderAndAConfirmedOneOnce) {
  m_Account->HistoryRequests().RequestedOrderHistory(c_dtToday, 1);
  KrovanOrderHistoryListRec history;
  history.nMessageID = 1;
  history.lstOrderToday = {Report("A", TOrderStatus::bstNew, c_dtMorning)};
  history.lstOrderHistory = {Report("A", TOrderStatus::bstNew, c_dtMorning)};
  m_Account->History().OrderHistory(history, 0);
  // Two requests that no report has confirmed yet.
  AddToday(*m_Account, {.nMessageID = 5, .dtLastUpdate = c_dtNoon, .Status = TOrderStatus::bstClientCreated});
  AddToday(*m_Account, {.nMessageID = 6, .dtLastUpdate = c_dtNoon, .Status = TOrderStatus::bstClientCreated});
  std::vector<TRoteamentoOrder*> orders;
  EXPECT_TRUE(m_Account->HistoryRequests().GetOrdersInInterval(orders, c_dtToday, c_dtToday, "Test", -1));
  std::vector<std::int64_t> messages;
  int confirmed = 0;
  for (const auto* order : orders) {
    if (order->ClOrdID() == "A") ++confirmed;
    if (order->ClOrdID().empty()) messages.push_back(order->MessageID());
  }
  EXPECT_EQ(confirmed, 1);
  EXPECT_THAT(messages, testing::UnorderedElementsAre(5, 6));

  // A predicate that stops takes only the first order offered.
  int offered = 0;
  m_Account->HistoryRequests().EnumerateOrdersInInterval(c_dtToday, EndOfTheDay(c_dtToday), "Test",
                                                         [&](TRoteamentoOrder&, bool&, bool& bContinue) {
                                                           ++offered;
                                                           bContinue = false;
                                                         });
  EXPECT_EQ(offered, 1);
}

TEST_F(AccountHistory, AReplayAnswerFreesTheReplayOrdersOnlyAfterTheyLeaveTheWaitingCancels) {
  auto& replay = m_Account->GetReplayOrders();
  replay.push_back(NewOrder(*m_Account, {.strClOrdID = "R1"}));
  const std::vector<TRoteamentoOrder*> waiting = {replay.back().get()};
  m_Account->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{}, "", "");
  ASSERT_TRUE(m_Account->CancelThenZero().HasWaitingToCancelOrders());
  EXPECT_TRUE(Answer(0, {}, TKrovanResultType::hrtReplayFinal));
  EXPECT_TRUE(m_Account->OrdersReplay().empty());
  EXPECT_FALSE(m_Account->CancelThenZero().HasWaitingToCancelOrders());
  EXPECT_EQ(m_Account->ChecksumReplay(), 0U);
}

TEST_F(AccountHistory, TheTradeChecksumCoversTheNewestTradesAndADifferenceAsksForTheTradesAgain) {
  TStatisticCapture statistics;
  KrovanTradeHistoryListRec answer;
  for (int i = 0; i < 10; ++i) {
    PositionTradeRec trade;
    trade.strClOrdID = "T" + std::to_string(i);
    trade.AssetID = {"PETR4", 'B'};
    trade.dtDate = c_dtMorning + i / 1000.0;
    trade.nQtd = 1;
    answer.lstTrades.push_back(trade);
  }
  EXPECT_TRUE(m_Account->History().TradeHistory(answer));
  ASSERT_EQ(m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_CHECKSUM).size(), 1U);

  // The server vouches for seven: the three oldest go, and a wrong sum asks for the trades again.
  m_Account->History().TradeChecksum({.nBrokerID = c_nBrokerID, .strAccount = "4321", .nChecksum = 1, .nCount = 7});
  ASSERT_EQ(m_Account->AccountTrades().size(), 7U);
  EXPECT_EQ(m_Account->AccountTrades().front()->strClOrdID, "T3");
  EXPECT_TRUE(m_Account->History().RestoreTrades());
  const auto asked = m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_HISTORY);
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].dtDate, 0);
  EXPECT_EQ(statistics.Named("KrovanTradesChecksum").size(), 1U);

  // The rebuilt list replaces the old one, and no checksum follows a rebuild.
  KrovanTradeHistoryListRec rebuilt;
  rebuilt.lstTrades.resize(1);
  EXPECT_TRUE(m_Account->History().TradeHistory(rebuilt));
  EXPECT_EQ(m_Account->AccountTrades().size(), 1U);
  EXPECT_FALSE(m_Account->History().RestoreTrades());
  EXPECT_TRUE(m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_CHECKSUM).empty());

  // More trades vouched for than the account has: the local sum is 0.
  m_Account->History().TradeChecksum({.nBrokerID = c_nBrokerID, .strAccount = "4321", .nChecksum = 0, .nCount = 5});
  EXPECT_TRUE(m_Log.Contains("TradeChecksum : Checksum OK")) << m_Log.Text();
}

TEST_F(AccountHistory, AnEmptyTradeAnswerKeepsTheLocalTrades) {
  KrovanTradeHistoryListRec answer;
  answer.lstTrades.resize(2);
  m_Account->History().TradeHistory(answer);
  KrovanTradeHistoryListRec empty;
  // Trades of assets without a descriptor find no position asset: the positions take the local list again.
  EXPECT_TRUE(m_Account->History().TradeHistory(empty));
  EXPECT_EQ(m_Account->AccountTrades().size(), 2U);
  EXPECT_TRUE(m_Log.Contains("Empty history list received | Use Local - Start")) << m_Log.Text();
}

TEST_F(AccountHistory, ADayChangeForgetsYesterdayAndTodayAndAsksForTheNewDay) {
  for (const TDateTime day : {c_dtToday - 2, c_dtToday - 1, c_dtToday})
    m_Account->HistoryRequests().RequestedOrderHistory(day, 0);
  for (int i = 0; i < 3; ++i) Answer(0);
  ASSERT_EQ(m_Account->HistoryRequests().DatesRequested().size(), 1U) << "the day's requests each mark today";
  KrovanOrderHistoryListRec history;
  m_Account->HistoryRequests().RequestedOrderHistory(c_dtToday - 2, 9);
  m_Account->GetTodayOrders().push_back(NewOrder(*m_Account, {.strClOrdID = "A"}));
  m_Feed.Take();
  m_Account->DateChanged();
  EXPECT_TRUE(m_Account->OrdersToday().empty());
  EXPECT_FALSE(m_Account->HistoryRequests().DatesRequested().contains(c_dtToday));
  EXPECT_EQ(m_Account->Checksum(), 0U);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_FALSE(sent[0].bHistory);
}

TEST_F(AccountHistory, ADayChangeKeepsTheDaysBeforeYesterdayAndWaitsForAFullPositionAgain) {
  const TDateTime first = c_dtToday - 3;
  EXPECT_FALSE(m_Account->HistoryRequests().HasOrdersInInterval(first, EndOfTheDay(c_dtToday - 1), "Test"));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  Answer(sent[0].nMessageID);
  ASSERT_TRUE(m_Account->HistoryRequests().DatesRequested().contains(c_dtToday - 1));
  m_Account->Positions().SetFullUpdatedPosition(true);

  m_Account->DateChanged();
  EXPECT_TRUE(m_Account->HistoryRequests().DatesRequested().contains(first));
  EXPECT_TRUE(m_Account->HistoryRequests().DatesRequested().contains(c_dtToday - 2));
  EXPECT_FALSE(m_Account->HistoryRequests().DatesRequested().contains(c_dtToday - 1));
  EXPECT_FALSE(m_Account->Positions().GetFullUpdatedPosition());
}

TEST_F(AccountHistory, ANewOrderWithoutItsFirstAnswerOutlivesADayChangeUntilTheServerSaysWhatBecameOfIt) {
  AddToday(*m_Account, {.strClOrdID = "A", .dtLastUpdate = c_dtMorning});
  AddToday(*m_Account,
           {.strClOrdID = "", .nMessageID = 5, .dtLastUpdate = c_dtMorning, .Status = TOrderStatus::bstClientCreated});
  AddToday(*m_Account,
           {.strClOrdID = "", .nMessageID = 6, .dtLastUpdate = c_dtMorning, .Status = TOrderStatus::bstClientCreated});
  m_Account->History().UpdateProtocolVersion(3);
  m_Feed.Take();
  m_Account->DateChanged();
  // Only the taken order goes with the old day; both unanswered ones are still found and counted.
  ASSERT_EQ(m_Account->OrdersToday().size(), 2U);
  EXPECT_EQ(m_Account->OrderQueries().GetOrder("A", -1, -1), nullptr);
  const TRoteamentoOrder* taken = m_Account->OrderQueries().GetOrder("", -1, 5);
  const TRoteamentoOrder* lost = m_Account->OrderQueries().GetOrder("", -1, 6);
  ASSERT_NE(taken, nullptr);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(m_Account->Checksum(), taken->m_Checksum.Checksum() + lost->m_Checksum.Checksum());
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);

  // The server took the first: its report completes that order instead of making a second one.
  KrovanOrderRec report = Report("B", TOrderStatus::bstNew, c_dtNoon, c_dtNoon);
  report.nMessageID = 5;
  TOrderUpdateType type{};
  bool changed = false;
  EXPECT_EQ(m_Account->NewOrderFull(report, type, changed), taken);
  EXPECT_EQ(type, TOrderUpdateType::outUpdate);
  ASSERT_EQ(m_Account->OrdersToday().size(), 2U);

  // The connection goes and comes back, and the new day's sum at the server has only that one: the other was lost, and
  // it ends as not created.
  Answer(sent[0].nMessageID, {report});
  m_Account->ClearRequests();
  bool notify = false;
  bool removed = false;
  ServerChecksum(Order("B")->m_Checksum.Checksum(), 1, notify, removed);
  EXPECT_TRUE(notify);
  EXPECT_TRUE(removed);
  ASSERT_EQ(m_Account->OrdersToday().size(), 1U);
  EXPECT_EQ(m_Account->OrdersToday()[0]->ClOrdID(), "B");
  EXPECT_EQ(m_Account->OrderQueries().GetOrder("", -1, 6), nullptr);
  EXPECT_FALSE(m_Log.Contains("Checksum error")) << m_Log.Text();
}

TEST_F(AccountHistory, ANewOrderSentDuringARebuildOutlivesItUntilItsReportOrTheNextChecksum) {
  m_Account->HistoryRequests().RequestOrderHistory(false);
  ASSERT_EQ(Sent().size(), 1U);
  Answer(m_Account->HistoryRequests().DatesPending()[0].nMessageID, {Report("A", TOrderStatus::bstNew, c_dtMorning)});
  ASSERT_NE(Order("A"), nullptr);
  m_Feed.Take();
  bool notify = false;
  bool removed = false;
  ServerChecksum(m_Account->Checksum() + 1, 1, notify, removed);
  const auto rebuild = Sent();
  ASSERT_EQ(rebuild.size(), 1U);
  ASSERT_TRUE(m_Account->History().RestoreOrders());

  // Two new orders go out while the rebuild is asked for; the library's clock runs ahead of the server's.
  AddToday(*m_Account,
           {.strClOrdID = "", .nMessageID = 5, .dtLastUpdate = c_dtNoon, .Status = TOrderStatus::bstClientCreated});
  AddToday(*m_Account,
           {.strClOrdID = "", .nMessageID = 6, .dtLastUpdate = c_dtNoon, .Status = TOrderStatus::bstClientCreated});
  // The server took the first after it had summed the day, and its report waits for the rebuild.
  KrovanOrderRec taken = Report("B", TOrderStatus::bstNew, c_dtMorning + 0.01, c_dtMorning + 0.01);
  taken.nMessageID = 5;
  TOrderUpdateType type{};
  bool changed = false;
  EXPECT_EQ(m_Account->NewOrderFull(taken, type, changed), nullptr);

  // The server's day has neither: it answered before they came.
  EXPECT_TRUE(Answer(rebuild[0].nMessageID, {Report("A", TOrderStatus::bstNew, c_dtMorning)}));
  EXPECT_FALSE(m_Account->History().RestoreOrders());
  ASSERT_EQ(m_Account->OrdersToday().size(), 3U);
  ASSERT_NE(Order("B"), nullptr) << "the held report completed the order that it answers";
  EXPECT_EQ(Order("B")->MessageID(), 5);
  EXPECT_EQ(Order("B")->Status(), TOrderStatus::bstNew);
  const TRoteamentoOrder* lost = m_Account->OrderQueries().GetOrder("", -1, 6);
  ASSERT_NE(lost, nullptr) << "an order on its way is not freed by the rebuild";
  EXPECT_EQ(lost->Status(), TOrderStatus::bstClientCreated);
  EXPECT_EQ(m_Account->Checksum(),
            Order("A")->m_Checksum.Checksum() + Order("B")->m_Checksum.Checksum() + lost->m_Checksum.Checksum());

  // While the connection is up, a sum without it only came before it reached the server.
  ServerChecksum(Order("A")->m_Checksum.Checksum() + Order("B")->m_Checksum.Checksum(), 2, notify, removed);
  EXPECT_FALSE(removed);
  EXPECT_EQ(m_Account->OrderQueries().GetOrder("", -1, 6), lost);
  EXPECT_TRUE(Sent().empty()) << "no rebuild";

  // The connection goes and comes back, and the next checksum of the server has no third order: the second was lost on
  // its way and ends as not created.
  m_Account->ClearRequests();
  ServerChecksum(Order("A")->m_Checksum.Checksum() + Order("B")->m_Checksum.Checksum(), 2, notify, removed);
  EXPECT_TRUE(notify);
  EXPECT_TRUE(removed);
  EXPECT_EQ(m_Account->OrdersToday().size(), 2U);
  EXPECT_EQ(m_Account->OrderQueries().GetOrder("", -1, 6), nullptr);
  EXPECT_TRUE(Sent().empty()) << "no second rebuild";
}

// The orders on their way leave the day that the rebuild frees and come back in the order in which they went out.
TEST_F(AccountHistory, ARebuildKeepsTheOrdersOnTheirWayInTheOrderTheyWentOut) {
  m_Account->HistoryRequests().RequestOrderHistory(false);
  ASSERT_EQ(Sent().size(), 1U);
  Answer(m_Account->HistoryRequests().DatesPending()[0].nMessageID, {Report("A", TOrderStatus::bstNew, c_dtMorning)});
  bool notify = false;
  bool removed = false;
  ServerChecksum(m_Account->Checksum() + 1, 1, notify, removed);
  const auto rebuild = Sent();
  ASSERT_EQ(rebuild.size(), 1U);
  for (const std::int64_t messageID : {5, 6, 7, 8}) {
    AddToday(*m_Account, {.strClOrdID = "",
                          .nMessageID = messageID,
                          .dtLastUpdate = c_dtNoon,
                          .Status = TOrderStatus::bstClientCreated});
  }

  EXPECT_TRUE(Answer(rebuild[0].nMessageID, {Report("A", TOrderStatus::bstNew, c_dtMorning)}));
  std::vector<std::int64_t> onTheirWay;
  std::uint32_t checksum = 0;
  for (const auto& order : m_Account->OrdersToday()) {
    checksum += order->m_Checksum.Checksum();
    if (order->m_Events.AwaitsFirstAnswer()) onTheirWay.push_back(order->MessageID());
  }
  EXPECT_EQ(onTheirWay, (std::vector<std::int64_t>{5, 6, 7, 8}));
  EXPECT_EQ(m_Account->OrdersToday().size(), 5U);
  EXPECT_EQ(m_Account->Checksum(), checksum);
}
}  // namespace
}  // namespace velmar::test
