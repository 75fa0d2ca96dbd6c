/*
 * Plays the server's part against the report side of a wallet and checks what it sends and what it
 * keeps. A range asked for leaves as a message into the recording feed; an answer with that
 * message's id settles it, while an answer with -1 completes the subscription. Operations passed
 * in are sorted into lists for today, history or replay. The request tests depend on order:
 * subscribe, ask, drain the feed, answer, ask again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/globals.h"
#include "core/messages.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "support/recording_routing_feed.h"
#include "support/running_replay.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using testing::HasSubstr;

// The date part alone, so whole numbers move it by days and fractions set a time: c_dtToday - 7 +
// 0.4 is 09:36 seven days ago.
const TDateTime c_dtToday = DateOf(c_dtTradingSession);

class WalletReports : public WalletFixture {
 protected:
  // Drains the feed, so a second call sees just what was sent since the first. A test that checks
  // several fields must therefore store the vector.
  std::vector<RequestPerformance> Sent() {
    std::vector<RequestPerformance> requests;
    for (auto& request : m_Feed.TakeAll<RequestPerformance>(WM_WALLET_PERFORMANCE_REQUEST)) requests.push_back(request);
    return requests;
  }

  static KrovanReportPerformance Answer(std::int64_t nMessageID) {
    KrovanReportPerformance answer;
    answer.nMessageID = nMessageID;
    return answer;
  }

  TRecordingRoutingFeed m_Feed;
};

TEST_F(WalletReports, AHistoryNeverCoversTodayAndIsSentOnceTheSubscriptionIsFull) {
  TWalletPosition& wallet = Wallet();
  wallet.Reports().SubscribeResultReportPerformance(Answer(-1), false);
  ASSERT_EQ(wallet.Reports().SubscribeStatus(), TOperationSubscribeStatus::ossSubscribedFull);

  // Both ends fall inside today, so once today is cut off no day is left to ask for.
  wallet.Reports().RequestReport(false, c_dtToday + 0.5, c_dtToday + 0.6);
  EXPECT_TRUE(Sent().empty());

  // The start loses its time of day and the end is pulled back to the last moment of yesterday, so
  // the request covers whole days from -7 to -1.
  wallet.Reports().RequestReport(false, c_dtToday - 7 + 0.4, c_dtToday + 0.6);
  const std::vector<RequestPerformance> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dtStart, c_dtToday - 7);
  EXPECT_EQ(sent[0].dtEnd, EndOfTheDay(c_dtToday - 1));
  EXPECT_EQ(sent[0].nWalletID, 5);
  EXPECT_EQ(sent[0].nUserID, 77);
  EXPECT_EQ(sent[0].nMessageID, wallet.Reports().MsgWaitingResult());
  EXPECT_GT(wallet.Reports().MsgWaitingResult(), 0);
}

TEST_F(WalletReports, ARangeAlreadyCoveredIsNotAskedAgainAndAWiderOneIsAskedWhole) {
  TWalletPosition& wallet = Wallet();
  wallet.Reports().SubscribeResultReportPerformance(Answer(-1), false);
  wallet.Reports().RequestReport(false, c_dtToday - 7, c_dtToday - 2);
  ASSERT_EQ(Sent().size(), 1u);
  // Answering with the awaited id settles the request and returns the waiting id to 0; days -7 to
  // -2 now count as covered.
  wallet.Reports().SubscribeResultReportPerformance(Answer(wallet.Reports().MsgWaitingResult()), false);
  EXPECT_EQ(wallet.Reports().MsgWaitingResult(), 0);

  wallet.Reports().RequestReport(false, c_dtToday - 6, c_dtToday - 3);
  EXPECT_TRUE(Sent().empty());

  // Day -8 is not covered, so the union goes out rather than the missing day: asked -8 to -3,
  // covered -7 to -2, sent -8 to -2.
  wallet.Reports().RequestReport(false, c_dtToday - 8, c_dtToday - 3);
  const std::vector<RequestPerformance> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dtStart, c_dtToday - 8);
  EXPECT_EQ(sent[0].dtEnd, EndOfTheDay(c_dtToday - 2));

  // A failed request forgets what was covered.
  wallet.Reports().ServerRequestFailedReportPerformance();
  // A start of 0 means nothing is covered, which is why the range -6 to -3, silent before, is sent
  // again below.
  EXPECT_EQ(wallet.Reports().LastStartRequestReport(), 0);
  wallet.Reports().RequestReport(false, c_dtToday - 6, c_dtToday - 3);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(WalletReports, ARequestBeforeTheSubscriptionWaitsAndWidensUntilTheEndOfSubscription) {
  TWalletPosition& wallet = Wallet();
  // Until the subscription is complete, requests merge into one pending range: -3 to -2 joined
  // with -5 to -3 gives -5 to -2. The start drops its 0.5 here already, while the end is stretched
  // to the end of its day on sending.
  wallet.Reports().RequestReport(false, c_dtToday - 3, c_dtToday - 2);
  wallet.Reports().RequestReport(false, c_dtToday - 5 + 0.5, c_dtToday - 3);
  EXPECT_TRUE(Sent().empty());
  ASSERT_NE(wallet.Reports().PendingRequestReport(), nullptr);
  EXPECT_EQ(wallet.Reports().PendingRequestReport()->dtStart, c_dtToday - 5);
  EXPECT_EQ(wallet.Reports().PendingRequestReport()->dtEnd, c_dtToday - 2);

  wallet.Reports().SubscribeResultReportPerformance(Answer(-1), false);
  EXPECT_EQ(wallet.Reports().PendingRequestReport(), nullptr);
  const std::vector<RequestPerformance> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dtStart, c_dtToday - 5);
  EXPECT_EQ(sent[0].dtEnd, EndOfTheDay(c_dtToday - 2));

  // The day change ends the subscription but keeps what was covered.
  wallet.Reports().ClearRequests();
  EXPECT_EQ(wallet.Reports().SubscribeStatus(), TOperationSubscribeStatus::ossNotSubscribed);
  EXPECT_EQ(wallet.Reports().LastStartRequestReport(), c_dtToday - 5);
}

TEST_F(WalletReports, AnAnswerToNoRequestOfTheWalletIsLoggedAndChangesNothing) {
  TWalletPosition& wallet = Wallet();
  wallet.Reports().SubscribeResultReportPerformance(Answer(-1), false);
  wallet.Reports().RequestReport(false, c_dtToday - 3, c_dtToday - 2);
  const std::int64_t waiting = wallet.Reports().MsgWaitingResult();
  // No request has this id, so the wallet must go on waiting for the original one and its real
  // answer can still be matched.
  wallet.Reports().SubscribeResultReportPerformance(Answer(waiting + 1000), false);
  EXPECT_EQ(wallet.Reports().MsgWaitingResult(), waiting);
  EXPECT_TRUE(m_Log.Contains("TWalletPosition.SubscribeResultReportPerformance : BrokerID=0"));
}

// Builds an operation from signed trade quantities. A dtClose of 0 means still open; bFull marks
// an update that replaces the stored trades instead of adding to them.
OperationPerformance Operation(std::uint64_t nID, TDateTime dtClose, std::vector<std::int64_t> trades,
                               bool bFull = false) {
  OperationPerformance operation;
  operation.nOperationID = nID;
  operation.AssetID = {"PETR4", 'B'};
  operation.dtOpen = c_dtTradingSession - 0.1;
  operation.dtClose = dtClose;
  operation.bFull = bFull;
  for (const std::int64_t nQtd : trades) operation.lstTrades.push_back({.nQtd = nQtd});
  return operation;
}

TEST_F(WalletReports, AnOperationIsFiledByItsCloseAndItsExposureIsTheLargestQuantityHeld) {
  TWalletPosition& wallet = Wallet();
  // The running sums are 3, 5 and -5, so the exposure is 5 and not the 10 of the largest trade.
  OperationPerformance open = Operation(1, 0, {3, 2, -10});
  ASSERT_TRUE(wallet.Reports().UpdateReportPerformance(open, false));
  OperationPerformance earlier = Operation(2, c_dtToday - 2 + 0.5, {1, -1});
  ASSERT_TRUE(wallet.Reports().UpdateReportPerformance(earlier, false));
  ASSERT_EQ(wallet.Reports().OperationTodayReport().size(), 1u);
  EXPECT_EQ(wallet.Reports().OperationTodayReport()[0].nMaxExposure, 5);
  EXPECT_EQ(wallet.Reports().OperationHistoryReport().size(), 1u);
}

TEST_F(WalletReports, APartialUpdateAddsTradesAndKeepsTheExposureAFullOneReplacesAndARegressionIsDropped) {
  TWalletPosition& wallet = Wallet();
  OperationPerformance first = Operation(1, 0, {4});
  wallet.Reports().UpdateReportPerformance(first, false);
  // The running sum over 4, 6 and -1 would peak at 10, yet the exposure stays at the 4 found by
  // the first update.
  OperationPerformance partial = Operation(1, 0, {6, -1});
  wallet.Reports().UpdateReportPerformance(partial, false);
  const TOperationList& today = wallet.Reports().OperationTodayReport();
  ASSERT_EQ(today.size(), 1u);
  EXPECT_EQ(today[0].lstTrades.size(), 3u);
  EXPECT_EQ(today[0].nMaxExposure, 4);

  OperationPerformance full = Operation(1, c_dtTradingSession, {2, -2}, true);
  wallet.Reports().UpdateReportPerformance(full, false);
  ASSERT_EQ(today.size(), 1u);
  EXPECT_EQ(today[0].lstTrades.size(), 2u);
  EXPECT_EQ(today[0].nMaxExposure, 2);

  // The stored operation is closed and this one is not, so it is dropped even though it is full.
  // The call still returns true, so the result does not tell a stored update from a discarded one.
  OperationPerformance reopened = Operation(1, 0, {9}, true);
  EXPECT_TRUE(wallet.Reports().UpdateReportPerformance(reopened, false));
  EXPECT_EQ(today[0].dtClose, c_dtTradingSession);
  EXPECT_TRUE(m_Log.Contains("Regressao descartada OperationID=1"));
}

// Trades whose running sum no 64-bit quantity holds are an error that names the trade, and the operation is not
// stored; in a history answer the operation is reported and dropped and the others are still taken.
TEST_F(WalletReports, AnOperationWhoseTradesAddUpBeyondAnyQuantityIsAnErrorAndAHistoryGoesOnWithoutIt) {
  constexpr std::int64_t c_nMax = std::numeric_limits<std::int64_t>::max();
  TWalletPosition& wallet = Wallet();
  // The first pair overflows upwards. The second adds up to the smallest 64-bit value, whose
  // magnitude no longer fits, so it must fail too.
  for (const std::vector<std::int64_t>& trades : {std::vector<std::int64_t>{c_nMax, 1}, {-c_nMax, -1}}) {
    OperationPerformance operation = Operation(6, 0, trades);
    // The id goes on the trade that breaks the sum, since the message has to name that one and not
    // the first.
    operation.lstTrades.back().nTradeID = 602;
    try {
      wallet.Reports().UpdateReportPerformance(operation, false);
      ADD_FAILURE() << trades[0];
    } catch (const ERangeError& error) {
      EXPECT_THAT(error.what(), HasSubstr(" ItemTrade=\tTradeID=602\r\n"));
    }
  }
  EXPECT_TRUE(wallet.Reports().OperationTodayReport().empty());

  KrovanReportPerformance history = Answer(-1);
  history.lstOperation = {Operation(7, 0, {c_nMax, 1}), Operation(8, 0, {100, 200})};
  wallet.Reports().HistoryResultReportPerformance(history);
  ASSERT_EQ(wallet.Reports().OperationTodayReport().size(), 1u);
  EXPECT_EQ(wallet.Reports().OperationTodayReport()[0].nOperationID, 8u);
  EXPECT_EQ(wallet.Reports().OperationTodayReport()[0].nMaxExposure, 300);
  // The answer completes the subscription even though one of its operations was dropped.
  EXPECT_EQ(wallet.Reports().SubscribeStatus(), TOperationSubscribeStatus::ossSubscribedFull);
}

// An operation of a replay exchange belongs to a replay that runs: without one it has no list and stays with the
// caller.
TEST_F(WalletReports, AReplayOperationIsTakenOnlyWhileItsReplayRuns) {
  // Exchange '1' becomes a replay of 'B', which makes PETR4 on '1' a replay operation.
  g_ExchangeManager.load()->AddExchangeInfo(
      {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
  const TAssetIdentifier replayed{"PETR4", '1'};
  TWalletPosition& wallet = Wallet();

  OperationPerformance operation = Operation(9, 0, {100});
  operation.AssetID = replayed;
  EXPECT_FALSE(wallet.Reports().UpdateReportPerformance(operation, false));
  // A refusal must leave the trades in the caller's object, because the same operation is passed
  // again below.
  EXPECT_EQ(operation.lstTrades.size(), 1u);
  EXPECT_TRUE(wallet.Reports().OperationReplayReport().empty());
  EXPECT_TRUE(wallet.Reports().OperationTodayReport().empty());
  EXPECT_TRUE(wallet.Reports().OperationHistoryReport().empty());

  const TRunningReplay replay;
  EXPECT_TRUE(wallet.Reports().UpdateReportPerformance(operation, false));
  ASSERT_EQ(wallet.Reports().OperationReplayReport().size(), 1u);
  EXPECT_EQ(wallet.Reports().OperationReplayReport()[0].nOperationID, 9u);
  EXPECT_TRUE(wallet.Reports().OperationTodayReport().empty());
}

}  // namespace
}  // namespace velmar::test
