// The performance report of an account: periods asked while the subscription is under way, the merge of reported
// operations, and the manager's handling of report answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/performance_records.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

// Each call is stored as one line of text, so a test can compare what was heard, and in which
// order, with a single ElementsAre. Wallet updates are ignored and leave no trace in the list.
class TReportListener final : public IReportNotifiable {
 public:
  std::vector<std::string> lstHeard;
  void OnReportUpdate(TRoteamentoBasicAccount* Account, bool bCleared, std::int64_t OperationID) override {
    lstHeard.push_back(fmt::format("update {} {} {}", Account->AccountID(), bCleared, OperationID));
  }
  void OnWalletReportUpdate(TWalletPosition*, const KrovanReportPerformance&, std::int64_t) override {}
  void OnReportProgressUpdate(std::int32_t Progress, std::int64_t MessageID) override {
    lstHeard.push_back(fmt::format("progress {} {}", Progress, MessageID));
  }
};

// The fixture's clock stands at 28 December 2026, noon.
const TDateTime c_dtToday = EncodeDate(2026, 12, 28);

// Builds an operation on PETR4 with one trade per signed quantity. A dtClose of 0 stands for an
// operation still open. Neither bFull nor a sub-account is set, so a test that needs them sets
// them afterwards.
OperationPerformance Operation(std::uint64_t nID, TDateTime dtOpen, TDateTime dtClose,
                               std::vector<std::int64_t> trades) {
  OperationPerformance operation{.nOperationID = nID, .AssetID = {"PETR4", 'B'}, .dtOpen = dtOpen, .dtClose = dtClose};
  std::int64_t tradeID = 0;
  for (const std::int64_t quantity : trades) {
    // Trade numbers carry the operation's number: the trades of operation 7 become 701 and 702.
    // Two calls with the same nID therefore give the same trade numbers, which matters to tests
    // that merge two updates.
    operation.lstTrades.push_back({.nTradeID = ++tradeID + static_cast<std::int64_t>(nID) * 100, .nQtd = quantity});
  }
  return operation;
}

class PerformanceReport : public OrderEntryFixture {
 protected:
  // The account belongs to the broker made here, and the fixture only keeps a reference. The
  // listener is registered in the constructor's body, when all members already exist.
  PerformanceReport() : m_Account(*Broker(5, {"A1"}).Accounts().GetAccountByID("A1", TAccountLookup::alFind, "Test")) {
    m_Manager->Subscribers().AddReportSubscriber(&m_Listener);
  }
  // The body of a destructor runs before the members and the base fixture are destroyed, so the
  // listener is taken off while both it and the manager still exist.
  ~PerformanceReport() override { m_Manager->Subscribers().RemoveReportSubscriber(&m_Listener); }

  // Subscribes and lets the server close the subscription at once.
  void Subscribed() {
    m_Account.Performance().SubscribeReport(nullptr, false);
    m_Feed.Take();
    // An answer numbered -1 is accepted without matching the waiting request, and one is enough.
    // Answers that carry the subscription's own number take two steps, as the first test shows.
    m_Manager->Intake().SafeAddPerformanceHistoryResult({.nBrokerID = 5, .strAccountID = "A1", .nMessageID = -1});
    PumpMessages();
    // What the subscription itself reported is forgotten, so a test's expected list starts with
    // its own events.
    m_Listener.lstHeard.clear();
  }
  // Sends the operation the way the server's updates come, through the intake and the message
  // queue. The account is therefore looked up by the manager, which a direct call of
  // UpdateReportPerformance would bypass.
  void Update(std::string account, OperationPerformance operation) {
    m_Manager->Intake().SafeAddPerformanceUpdateResult(
        {.nBrokerID = 5, .strAccountID = std::move(account), .FullOperation = std::move(operation)});
    PumpMessages();
  }

  TRoteamentoAccount& m_Account;
  TReportListener m_Listener;
};

TEST_F(PerformanceReport, PeriodsAskedDuringTheSubscriptionGoOutAfterwardsAsOneWidenedRequest) {
  m_Account.Performance().SubscribeReport(nullptr, false);
  const auto subscriptions = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST);
  ASSERT_EQ(subscriptions.size(), 1u);
  const std::int64_t nSubscription = subscriptions[0].nMessageID;
  EXPECT_EQ(m_Account.Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossSubscribeRequested);

  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 5), false);
  // The second period starts earlier but also ends earlier. The waiting request must take the
  // smaller start and the larger end: 1 to 5 December with 20 November to 3 December gives 20
  // November to 5 December.
  m_Account.Performance().RequestReport(EncodeDate(2026, 11, 20), EncodeDate(2026, 12, 3), false);
  EXPECT_TRUE(m_Feed.Take().empty());

  // The first part of the answer, then its closing part.
  m_Manager->Intake().SafeAddPerformanceHistoryResult(
      {.nBrokerID = 5, .strAccountID = "A1", .nMessageID = nSubscription});
  PumpMessages();
  EXPECT_EQ(m_Account.Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossSubscribedPartially);
  // A partial subscription still holds the waiting period back; only the closing part releases it.
  EXPECT_TRUE(m_Feed.Take().empty());
  m_Manager->Intake().SafeAddPerformanceHistoryResult(
      {.nBrokerID = 5, .strAccountID = "A1", .nMessageID = nSubscription});
  PumpMessages();
  const auto requests = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].dtStart, EncodeDate(2026, 11, 20));
  EXPECT_EQ(requests[0].dtEnd, EndOfTheDay(EncodeDate(2026, 12, 5)));
  // Sending the period also clears it as pending, otherwise a later answer could send it a second
  // time.
  EXPECT_EQ(m_Account.Performance().PendingRequestReport(), nullptr);

  // A period within the one asked sends nothing more.
  m_Manager->Intake().SafeAddPerformanceHistoryResult(
      {.nBrokerID = 5, .strAccountID = "A1", .nMessageID = m_Account.Performance().ReportMsgWaitingResult()});
  PumpMessages();
  m_Account.Performance().RequestReport(EncodeDate(2026, 11, 25), EncodeDate(2026, 12, 2), false);
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(PerformanceReport, TodayIsNeverAskedAndAnEndOfTodayBecomesYesterdayAtTheSameTime) {
  Subscribed();
  // From 06:00 to 12:00 of the current day: once today is left out nothing remains of the period,
  // so no request is sent.
  m_Account.Performance().RequestReport(c_dtToday + 0.25, c_dtToday + 0.5, false);
  EXPECT_TRUE(m_Feed.Take().empty());
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 20), c_dtToday + 0.5, false);
  const auto requests = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  // The end asked was 28 December at noon. It moves back a day to 27 December at noon, and the
  // request then carries the end of that day.
  EXPECT_EQ(requests[0].dtEnd, EndOfTheDay(c_dtToday - 1));
}

TEST_F(PerformanceReport, ARequestTimesOutAfterSixtyWholeSeconds) {
  m_Account.Performance().SubscribeReport(nullptr, false);
  // The limit is inclusive: 59 s is still in time and exactly 60 s is timed out. Only the
  // fixture's clock moves, so the test does not really wait.
  m_Clock.Advance(59s);
  EXPECT_FALSE(m_Account.Performance().IsReportRequestTimedOut());
  m_Clock.Advance(1s);
  EXPECT_TRUE(m_Account.Performance().IsReportRequestTimedOut());
}

TEST_F(PerformanceReport, TheManagersCheckTellsOfAStuckRequestAtMostEveryFiftySeconds) {
  // A notice given less than 50 s ago keeps the next one quiet, so the test has to start with none
  // remembered.
  ResetReportTimeoutNotice();
  TRoteamentoAccount& other = *Broker(6, {"B1"}).Accounts().GetAccountByID("B1", TAccountLookup::alFind, "Test");
  m_Account.Performance().SubscribeReport(nullptr, false);
  const auto subscriptions = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST);
  ASSERT_EQ(subscriptions.size(), 1u);
  const std::string notice = fmt::format(
      "TRoteamentoBasicAccount.NotifyReportTimeoutIfNeeded : Timeout de relatório, avisando o usuário. MsgWaiting={} "
      "SubscribeStatus=ossSubscribeRequested Acc=A1",
      subscriptions[0].nMessageID);
  const auto notices = [this] { return m_Log.Count("TRoteamentoBasicAccount.NotifyReportTimeoutIfNeeded"); };

  // The check runs every 5 s; the request is stuck from its 60th second on.
  m_Clock.RunFor(59s, 500ms);
  EXPECT_EQ(notices(), 0);
  // These 5 s hold the first check at or after the 60th second, so the first notice falls
  // somewhere between second 59 and second 64.
  m_Clock.RunFor(5s, 500ms);
  EXPECT_EQ(notices(), 1);
  EXPECT_TRUE(m_Log.Contains(notice)) << m_Log.Text();

  // A second stuck account, and the first one still stuck, stay quiet until 50 s have passed.
  other.Performance().SubscribeReport(nullptr, false);
  // The clock now stands at second 109, less than 50 s after the first notice. The next 5 s bring
  // it to second 114, which passes that limit whichever check gave the first notice.
  m_Clock.RunFor(45s, 500ms);
  EXPECT_EQ(notices(), 1);
  m_Clock.RunFor(5s, 500ms);
  EXPECT_EQ(notices(), 2);
}

TEST_F(PerformanceReport, APartialUpdateMergesItsTradesAndAnUnknownAccountsUpdateIsDropped) {
  Subscribed();
  Update("A1", Operation(7, c_dtToday + 0.4, 0, {100}));
  OperationPerformance closing = Operation(7, c_dtToday + 0.4, c_dtToday + 0.45, {-100});
  // Operation() would number this trade 701, the number of the trade already stored. Another
  // number makes it a second trade of the same operation.
  closing.lstTrades[0].nTradeID = 999;
  closing.dBrokerage = 3.5;
  Update("A1", std::move(closing));
  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  const OperationPerformance& stored = m_Account.Performance().OperationTodayReport()[0];
  EXPECT_EQ(stored.dtClose, c_dtToday + 0.45);
  EXPECT_EQ(stored.dBrokerage, 3.5);
  // The update was not marked full, so its trade is added to the stored one, while the close and
  // the brokerage are taken over from the update.
  ASSERT_EQ(stored.lstTrades.size(), 2u);
  EXPECT_EQ(stored.lstTrades[1].nTradeID, 999);

  Update("ZZ", Operation(8, c_dtToday + 0.4, 0, {100}));
  // Both updates of operation 7 are heard, and the one for ZZ is not: an update for an unknown
  // account reaches no listener.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("update A1 false 7", "update A1 false 7"));
  EXPECT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
}

TEST_F(PerformanceReport, AClosedOperationReportedOpenAgainIsDropped) {
  Subscribed();
  Update("A1", Operation(7, c_dtToday + 0.4, c_dtToday + 0.45, {100, -100}));
  OperationPerformance reopened = Operation(7, c_dtToday + 0.4, 0, {100});
  // Even a full report, which otherwise replaces the stored operation, may not reopen a closed
  // one.
  reopened.bFull = true;
  // True means only that the account dealt with the report, not that it stored it. Compare the
  // replay operation in the last test, which gets false.
  EXPECT_TRUE(m_Account.Performance().UpdateReportPerformance(std::move(reopened)));
  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].dtClose, c_dtToday + 0.45);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].nMaxExposure, 100);
}

TEST_F(PerformanceReport, AnOperationClosedOnAnEarlierDayGoesToTheHistoryList) {
  Subscribed();
  // Opened on 25 December and closed on the 26th at noon, before today, so the list is chosen by
  // the close. The running position goes 50, 100, 0 and its peak of 100 is the exposure expected.
  Update("A1", Operation(3, c_dtToday - 3 + 0.4, c_dtToday - 2 + 0.5, {50, 50, -100}));
  EXPECT_TRUE(m_Account.Performance().OperationTodayReport().empty());
  ASSERT_EQ(m_Account.Performance().OperationHistoryReport().size(), 1u);
  EXPECT_EQ(m_Account.Performance().OperationHistoryReport()[0].nMaxExposure, 100);
}

// Progress: the received share of the asked period, 100 when nothing was asked; it may pass 100.
TEST_F(PerformanceReport, ProgressIsTheShareOfTheAskedPeriodReceived) {
  const auto progress = [&](TDateTime dtFirst, TDateTime dtReceived) {
    // The message goes to the manager's handle, as a progress answer would. Its number 4 is simply
    // handed on to the listener, which is why each expected line ends in 4.
    SafePost(m_Manager->GetHandle(),
             TMessage(WM_PERFORMANCE_HISTORY_PROGRESS, KrovanReportPerformanceProgress{.nMessageID = 4,
                                                                                       .nBrokerID = 5,
                                                                                       .strAccountID = "A1",
                                                                                       .dtFirstDate = dtFirst,
                                                                                       .dtLastDateRcvd = dtReceived}));
    PumpMessages();
  };
  Subscribed();
  // No period has been asked yet, so this reports 100 whatever its dates are.
  progress(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 2));
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 11), false);
  // Asked up to the end of 11 December: 10 of its 11 days came (90.9 %), then more than it all.
  const TDateTime end = EndOfTheDay(EncodeDate(2026, 12, 11));
  // The share is 90.9 % and 91 is expected, so the percentage is rounded and not cut off.
  progress(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 1) + (end - EncodeDate(2026, 12, 1)) * 0.909);
  progress(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 1) + (end - EncodeDate(2026, 12, 1)) * 1.2);
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("progress 100 4", "progress 91 4", "progress 120 4"));
}

TEST_F(PerformanceReport, AClearedReportIsAskedAgainForTheSamePeriod) {
  Subscribed();
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 5), false);
  // Empties the feed of the first request, so that what is found later was sent because of the
  // clear.
  m_Feed.Take();
  SafePost(m_Manager->GetHandle(), TMessage(WM_PERFORMANCE_HISTORY_CLEAR, TAccountDescription(5, "A1", "")));
  PumpMessages();
  // The flag true marks a cleared report, and the operation number is 0 because the event concerns
  // no single operation.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("update A1 true 0"));
  EXPECT_EQ(m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST).size(), 1u);
  // The earlier period is not sent at once: it waits for the new subscription, like any period
  // asked while one is under way.
  ASSERT_NE(m_Account.Performance().PendingRequestReport(), nullptr);
  EXPECT_EQ(m_Account.Performance().PendingRequestReport()->dtStart, EncodeDate(2026, 12, 1));
}

TEST_F(PerformanceReport, TheMasterHandsSubAccountOperationsOnAndKeepsThoseOfAnUnknownOneUntilItComes) {
  SubAccountDesc known{.strAccountID = "A1", .strSubAccountID = "S1", .strNomeTitular = "Trader", .bValid = true};
  // S1 has to be defined before the report comes, since an operation is handed on by looking up
  // its sub-account's number.
  ASSERT_TRUE(m_Account.SubAccounts().UpdateSubAccountDefinition({known}));
  Subscribed();
  OperationPerformance own = Operation(1, c_dtToday + 0.3, 0, {100});
  own.dtCloseVis = c_dtToday + 0.31;
  OperationPerformance ofKnown = Operation(2, c_dtToday + 0.3, 0, {200});
  ofKnown.strSubAccID = "S1";
  OperationPerformance ofUnknown = Operation(3, c_dtToday + 0.3, 0, {300});
  ofUnknown.strSubAccID = "S2";
  ofUnknown.dtCloseVis = c_dtToday + 0.33;
  KrovanReportPerformance report{.nBrokerID = 5, .strAccountID = "A1", .nMessageID = -1};
  report.lstOperation = {own, ofKnown, ofUnknown};
  // Called directly, without the intake and the queue, so the results can be checked without
  // pumping messages.
  m_Account.HistoryResultReportPerformance(report);

  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].nOperationID, 1u);
  ASSERT_NE(m_Account.SubAccounts().GetSubAccountByID("S1"), nullptr);
  ASSERT_EQ(m_Account.SubAccounts().GetSubAccountByID("S1")->Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.SubAccounts().GetSubAccountByID("S1")->Performance().OperationTodayReport()[0].nOperationID, 2u);
  // Without trade graphics the close shown of the last operation becomes the account's last closing.
  EXPECT_EQ(m_Account.LastClosing(), c_dtToday + 0.33);
  EXPECT_TRUE(m_Log.Contains("Não atualizou o Report - BasicAcc=NIL OperationSubAccountID=S2 OperationsCount=1"))
      << m_Log.Text();

  SubAccountDesc later = known;
  later.strSubAccountID = "S2";
  // Defining S2 is all it takes to deliver operation 3; the report is not sent again.
  m_Account.SubAccounts().UpdateSubAccountDefinition({known, later});
  ASSERT_NE(m_Account.SubAccounts().GetSubAccountByID("S2"), nullptr);
  ASSERT_EQ(m_Account.SubAccounts().GetSubAccountByID("S2")->Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.SubAccounts().GetSubAccountByID("S2")->Performance().OperationTodayReport()[0].nOperationID, 3u);
}

TEST_F(PerformanceReport, AnOperationTakenByTheAccountGivesItsLastClosing) {
  Subscribed();
  OperationPerformance own = Operation(1, c_dtToday + 0.3, 0, {100});
  own.dtCloseVis = c_dtToday + 0.31;
  KrovanReportPerformance report{.nBrokerID = 5, .strAccountID = "A1", .nMessageID = -1};
  report.lstOperation = {own};
  m_Account.HistoryResultReportPerformance(report);
  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.LastClosing(), c_dtToday + 0.31);
}

// Trades whose running sum no 64-bit quantity holds are an error of that update alone, which names the trade: the
// update is reported and dropped, and the reports queued after it are still taken.
TEST_F(PerformanceReport, AnUpdateWhoseTradesAddUpBeyondAnyQuantityIsDroppedAndTheNextOneIsStillTaken) {
  constexpr std::int64_t c_nMax = std::numeric_limits<std::int64_t>::max();
  Subscribed();
  // The first pair passes the largest 64-bit value. The second adds up to exactly the smallest
  // one, which fits, but exposure is kept as a positive size and that size does not fit.
  for (const std::vector<std::int64_t>& trades : {std::vector<std::int64_t>{c_nMax, 1}, {-c_nMax, -1}}) {
    try {
      // The failure after this call is reached only if nothing was thrown. A catch is used because
      // the text must be checked too: 602 is the second trade of operation 6, the one that breaks
      // the sum.
      m_Account.Performance().UpdateReportPerformance(Operation(6, c_dtToday + 0.4, 0, trades));
      ADD_FAILURE() << trades[0];
    } catch (const ERangeError& error) {
      EXPECT_THAT(error.what(), HasSubstr(" ItemTrade=\tTradeID=602\r\n"));
    }
  }
  EXPECT_TRUE(m_Account.Performance().OperationTodayReport().empty());

  for (OperationPerformance operation :
       {Operation(7, c_dtToday + 0.4, 0, {c_nMax, 1}), Operation(8, c_dtToday + 0.4, 0, {100, 200})}) {
    // Both updates are queued before a single pump, so operation 8 is taken only if the error of
    // operation 7 does not end the handling of the queue.
    m_Manager->Intake().SafeAddPerformanceUpdateResult(
        {.nBrokerID = 5, .strAccountID = "A1", .FullOperation = std::move(operation)});
  }
  PumpMessages();
  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].nOperationID, 8u);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].nMaxExposure, 300);
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("update A1 false 8"));
}

// In a history answer such an operation is reported and dropped alone: the operations after it are still taken.
TEST_F(PerformanceReport, AHistoryAnswerDropsAnOperationWhoseTradesAddUpBeyondAnyQuantityAndTakesTheOthers) {
  constexpr std::int64_t c_nMax = std::numeric_limits<std::int64_t>::max();
  SubAccountDesc known{.strAccountID = "A1", .strSubAccountID = "S1", .strNomeTitular = "Trader", .bValid = true};
  ASSERT_TRUE(m_Account.SubAccounts().UpdateSubAccountDefinition({known}));
  Subscribed();
  OperationPerformance ofSub = Operation(4, c_dtToday + 0.3, 0, {c_nMax, 1});
  ofSub.strSubAccID = "S1";
  KrovanReportPerformance report{.nBrokerID = 5, .strAccountID = "A1", .nMessageID = -1};
  // The good operation stands between bad ones, and the bad ones include both signs and one of a
  // sub-account, so each way of failing is followed or preceded by other work.
  report.lstOperation = {Operation(1, c_dtToday + 0.3, 0, {c_nMax, 1}), Operation(2, c_dtToday + 0.3, 0, {100, 200}),
                         ofSub, Operation(3, c_dtToday + 0.3, 0, {-c_nMax, -1})};
  m_Account.HistoryResultReportPerformance(report);

  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].nOperationID, 2u);
  EXPECT_EQ(m_Account.Performance().OperationTodayReport()[0].nMaxExposure, 300);
  EXPECT_TRUE(m_Account.SubAccounts().GetSubAccountByID("S1")->Performance().OperationTodayReport().empty());
  // One line for each of operations 1, 4 and 3. The sub-account's failure is also logged under A1,
  // because the master handles each operation's error itself.
  EXPECT_EQ(m_Log.Count("#Silent#TRoteamentoAccount.HistoryResultReportPerformance : AccountID=A1 OperationID="), 3);
}

// The subscription is asked once at a time, and only of a broker whose routing is up; a refused one sends nothing and
// leaves the state as it was, and a period asked of a broker that is down waits for nothing.
TEST_F(PerformanceReport, ASubscriptionIsRefusedWhileOneIsUnderWayOrTheBrokerIsDown) {
  m_Account.Performance().SubscribeReport(nullptr, false);
  ASSERT_EQ(m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST).size(), 1u);
  const std::int64_t nWaiting = m_Account.Performance().ReportMsgWaitingResult();
  m_Account.Performance().SubscribeReport(nullptr, false);
  EXPECT_TRUE(m_Feed.Take().empty());
  // The number waited for must stay the same, or the answer to the first subscription would no
  // longer be recognised.
  EXPECT_EQ(m_Account.Performance().ReportMsgWaitingResult(), nWaiting);
  EXPECT_EQ(m_Account.Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossSubscribeRequested);

  TCorretora& broker = Broker(6, {"B1"});
  TRoteamentoAccount& down = *broker.Accounts().GetAccountByID("B1", TAccountLookup::alFind, "Test");
  broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsConnecting, 3);
  // Discards whatever the change of connection state sent, so the check below sees only the two
  // calls that follow.
  m_Feed.Take();
  down.Performance().SubscribeReport(nullptr, false);
  down.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 5), false);
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_EQ(down.Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossNotSubscribed);
  EXPECT_EQ(down.Performance().PendingRequestReport(), nullptr);
}

// A subscription unanswered for 60 s is given up at the next request: it is dropped at the server and asked again,
// and the period asked waits for the new one.
TEST_F(PerformanceReport, ASubscriptionStuckForAMinuteIsDroppedAndAskedAgainAtTheNextRequest) {
  m_Account.Performance().SubscribeReport(nullptr, false);
  const std::int64_t nFirst = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST).at(0).nMessageID;
  // Exactly the time limit, from which the subscription counts as stuck.
  m_Clock.Advance(60s);
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 5), false);
  const auto requests = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST);
  ASSERT_EQ(requests.size(), 2u);
  // The order matters: the old subscription is dropped first and the new one asked after it.
  EXPECT_FALSE(requests[0].bSubscribe);
  EXPECT_TRUE(requests[1].bSubscribe);
  EXPECT_NE(requests[1].nMessageID, nFirst);
  EXPECT_EQ(m_Account.Performance().ReportMsgWaitingResult(), requests[1].nMessageID);
  // The new subscription starts its own 60 s; without that, the next request would drop it again
  // at once.
  EXPECT_FALSE(m_Account.Performance().IsReportRequestTimedOut());
  ASSERT_NE(m_Account.Performance().PendingRequestReport(), nullptr);
  EXPECT_EQ(m_Account.Performance().PendingRequestReport()->dtStart, EncodeDate(2026, 12, 1));
  EXPECT_EQ(m_Account.Performance().PendingRequestReport()->dtEnd, EndOfTheDay(EncodeDate(2026, 12, 5)));
}

// The user's retry asks again what was asked: the period sent, widened by one that waits.
TEST_F(PerformanceReport, TheUsersRetryAsksAgainThePeriodSentAndTheOneWaiting) {
  Subscribed();
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 5), EncodeDate(2026, 12, 10), false);
  ASSERT_EQ(m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST).size(), 1u);
  // The clock has not moved: a retry by the user does not wait for the 60 s limit.
  m_Account.Performance().RetryStuckReport();
  auto requests = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].dtStart, EncodeDate(2026, 12, 5));
  EXPECT_EQ(requests[0].dtEnd, EndOfTheDay(EncodeDate(2026, 12, 10)));
  EXPECT_TRUE(m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST).empty());

  // A period that waits for that request widens it.
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 12), false);
  ASSERT_NE(m_Account.Performance().PendingRequestReport(), nullptr);
  m_Account.Performance().RetryStuckReport();
  requests = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].dtStart, EncodeDate(2026, 12, 1));
  EXPECT_EQ(requests[0].dtEnd, EndOfTheDay(EncodeDate(2026, 12, 12)));
  EXPECT_EQ(m_Account.Performance().PendingRequestReport(), nullptr);

  // A stuck subscription is dropped and asked again, and the period waits for it.
  TRoteamentoAccount& other = *Broker(6, {"B1"}).Accounts().GetAccountByID("B1", TAccountLookup::alFind, "Test");
  other.Performance().SubscribeReport(nullptr, false);
  other.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 3), false);
  m_Feed.Take();
  other.Performance().RetryStuckReport();
  const auto subscriptions = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_SUBSCRIBE_REQUEST);
  ASSERT_EQ(subscriptions.size(), 2u);
  EXPECT_FALSE(subscriptions[0].bSubscribe);
  EXPECT_TRUE(subscriptions[1].bSubscribe);
  // The period may go out only after the new subscription is answered, so the retry sends none
  // yet.
  EXPECT_TRUE(m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST).empty());
  ASSERT_NE(other.Performance().PendingRequestReport(), nullptr);
  EXPECT_EQ(other.Performance().PendingRequestReport()->dtStart, EncodeDate(2026, 12, 1));
  EXPECT_EQ(other.Performance().PendingRequestReport()->dtEnd, EndOfTheDay(EncodeDate(2026, 12, 3)));
}

// The server's refusal forgets the period, so that asking it again sends it again.
TEST_F(PerformanceReport, APeriodTheServerRefusedIsSentAgainWhenAskedAgain) {
  Subscribed();
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 5), false);
  ASSERT_EQ(m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST).size(), 1u);
  m_Account.Performance().ServerRequestFailedReportPerformance();
  EXPECT_EQ(m_Account.Performance().ReportMsgWaitingResult(), 0);
  EXPECT_FALSE(m_Account.Performance().IsReportRequestTimedOut());
  // 2 to 4 December lies within the refused 1 to 5 December. Had that period been remembered as
  // asked, nothing would be sent here.
  m_Account.Performance().RequestReport(EncodeDate(2026, 12, 2), EncodeDate(2026, 12, 4), false);
  const auto requests = m_Feed.TakeAll<RequestPerformance>(WM_PERFORMANCE_REQUEST);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].dtStart, EncodeDate(2026, 12, 2));
  EXPECT_EQ(requests[0].dtEnd, EndOfTheDay(EncodeDate(2026, 12, 4)));
}

// An answer to no request of the account changes nothing; a full operation replaces the one stored.
TEST_F(PerformanceReport, AnAnswerToAnotherRequestChangesNothingAndAFullOperationReplacesTheStoredOne) {
  m_Account.Performance().SubscribeReport(nullptr, false);
  m_Feed.Take();
  const std::int64_t nWaiting = m_Account.Performance().ReportMsgWaitingResult();
  // A number the account never gave out, and not -1 either, which would be accepted as an answer.
  KrovanReportPerformance other{.nBrokerID = 5, .strAccountID = "A1", .nMessageID = nWaiting + 1000};
  m_Account.HistoryResultReportPerformance(other);
  EXPECT_EQ(m_Account.Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossSubscribeRequested);
  EXPECT_EQ(m_Account.Performance().ReportMsgWaitingResult(), nWaiting);

  m_Account.Performance().UpdateReportPerformance(Operation(7, c_dtToday + 0.4, 0, {100, 50}));
  OperationPerformance full = Operation(7, c_dtToday + 0.4, 0, {-20});
  full.bFull = true;
  full.dBrokerage = 1.25;
  EXPECT_TRUE(m_Account.Performance().UpdateReportPerformance(std::move(full)));
  ASSERT_EQ(m_Account.Performance().OperationTodayReport().size(), 1u);
  const OperationPerformance& stored = m_Account.Performance().OperationTodayReport()[0];
  ASSERT_EQ(stored.lstTrades.size(), 1u);
  EXPECT_EQ(stored.lstTrades[0].nQtd, -20);
  // The exposure is worked out anew from the single trade of -20, as a positive size. The earlier
  // trades had brought it to 150, and merging would have kept that peak.
  EXPECT_EQ(stored.nMaxExposure, 20);
  EXPECT_EQ(stored.dBrokerage, 1.25);
}

// An operation of a replay exchange belongs to a replay that runs; without one it has no list and is not taken.
TEST_F(PerformanceReport, AReplayOperationWithoutAReplayRunningIsNotTaken) {
  // The exchange must be known before the operation comes, because only the '1' in its AssetID
  // marks it as a replay one.
  g_ExchangeManager.load()->AddExchangeInfo(
      {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
  Subscribed();
  OperationPerformance replayed = Operation(9, c_dtToday + 0.4, 0, {100});
  replayed.AssetID = {"PETR4", '1'};
  EXPECT_FALSE(m_Account.Performance().UpdateReportPerformance(std::move(replayed)));
  // All three lists are checked, since a replay operation must not slip into today's list or the
  // history either.
  EXPECT_TRUE(m_Account.Performance().OperationReplayReport().empty());
  EXPECT_TRUE(m_Account.Performance().OperationTodayReport().empty());
  EXPECT_TRUE(m_Account.Performance().OperationHistoryReport().empty());
}

}  // namespace
}  // namespace velmar::test
