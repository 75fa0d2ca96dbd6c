// The pace of the requests that a server answers one by one: the window, the order of the waiting ones, the time-out
// and an outage.

#include "marketdata/server_request_handler.h"

#include <gmock/gmock.h>

#include <map>

#include "support/log_capture.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

struct TSentJob {
  int nKey;
  std::string strJob;
  std::int64_t nRequestID;
  bool operator==(const TSentJob&) const = default;
};

// A handler of jobs named by a key and a text, whose hook records what it was given and answers as told.
class ServerRequestHandler : public testing::Test {
 protected:
  using THandler = TStackServerRequestHandler<int, std::pair<int, std::string>>;

  void Send(int key, std::string job) { m_Handler.Send(key, {key, std::move(job)}); }
  void SendKeys(int first, int last) {
    for (int key = first; key <= last; ++key) Send(key, "");
  }

  // The keys sent since the last call, oldest first.
  std::vector<int> SentKeys() {
    std::vector<int> keys;
    for (const auto& sent : std::exchange(m_lstSent, {})) keys.push_back(sent.nKey);
    return keys;
  }

  std::int64_t IdOf(int key) const { return m_dctLastID.at(key); }

  TTestClock m_Clock;
  TLogCapture m_Log;
  TStatisticCapture m_Statistics;
  std::vector<TSentJob> m_lstSent;
  std::map<int, std::int64_t> m_dctLastID;
  std::map<int, TSendOutcome> m_dctOutcome;  // Sent for a key that it leaves out
  THandler m_Handler{"DataSerie",
                     {BrivantoServiceType::nstZephel, 0},
                     [this](const std::pair<int, std::string>& job, std::int64_t nRequestID) {
                       const auto outcome =
                           m_dctOutcome.contains(job.first) ? m_dctOutcome[job.first] : TSendOutcome::Sent;
                       m_dctLastID[job.first] = nRequestID;
                       if (outcome == TSendOutcome::Sent) m_lstSent.push_back({job.first, job.second, nRequestID});
                       return outcome;
                     }};
};

TEST_F(ServerRequestHandler, ThirtyRunAndAnAnswerLetsTheNewestWaitingOneGo) {
  SendKeys(1, 31);
  EXPECT_EQ(SentKeys().size(), 30U);
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(30UL, 1UL));

  const auto answered = m_Handler.Done(IdOf(1));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->first, 1);
  EXPECT_THAT(SentKeys(), ElementsAre(31));
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(30UL, 0UL));
  // Each answer counts once.
  EXPECT_FALSE(m_Handler.Done(IdOf(1)));
}

TEST_F(ServerRequestHandler, TheNewestWaitingRequestGoesFirstAndANewerJobReplacesAWaitingOne) {
  SendKeys(1, 30);
  SentKeys();
  Send(41, "A");
  Send(42, "B");
  Send(43, "C");
  Send(41, "A2");
  EXPECT_THAT(SentKeys(), IsEmpty());
  EXPECT_EQ(m_Handler.PendingCount(), 3U);

  std::vector<TSentJob> order;
  for (int key = 1; key <= 3; ++key) {
    m_Handler.Done(IdOf(key));
    order.insert(order.end(), m_lstSent.begin(), m_lstSent.end());
    m_lstSent.clear();
  }
  EXPECT_THAT(order,
              ElementsAre(TSentJob{43, "C", IdOf(43)}, TSentJob{42, "B", IdOf(42)}, TSentJob{41, "A2", IdOf(41)}));
}

// One request of a key is out at a time; the next one for it waits through every Resume until that one is answered.
TEST_F(ServerRequestHandler, AJobForAKeyThatIsOutWaitsForItsAnswer) {
  Send(1, "first");
  Send(1, "second");
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(1UL, 1UL));
  m_Handler.Resume();
  EXPECT_THAT(SentKeys(), ElementsAre(1));
  EXPECT_EQ(m_Handler.PendingCount(), 1U);

  const auto firstID = IdOf(1);
  EXPECT_EQ(m_Handler.Done(firstID)->second, "first");
  ASSERT_EQ(m_lstSent.size(), 1U);
  EXPECT_EQ(m_lstSent[0].strJob, "second");
  EXPECT_NE(m_lstSent[0].nRequestID, firstID);
}

// While nothing is out, no answer would ever call Resume: a job for a waiting key sends the newest waiting request.
TEST_F(ServerRequestHandler, AJobForAWaitingKeyWhileNothingRunsSendsTheNewestWaitingOne) {
  m_dctOutcome = {{1, TSendOutcome::NotSent}, {2, TSendOutcome::NotSent}};
  Send(1, "one");
  Send(2, "two");
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(0UL, 2UL));
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stZephelQueueFailSafe), IsEmpty());

  m_dctOutcome.clear();
  Send(1, "one again");
  EXPECT_THAT(m_lstSent, ElementsAre(TSentJob{2, "two", IdOf(2)}));
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stZephelQueueFailSafe), ElementsAre("DataSerie|Zephel|"));

  // With a request out, the job waits for the next Resume.
  m_lstSent.clear();
  Send(1, "one, third");
  EXPECT_THAT(m_lstSent, IsEmpty());
  m_Handler.Resume();
  EXPECT_THAT(m_lstSent, ElementsAre(TSentJob{1, "one, third", IdOf(1)}));
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stZephelQueueFailSafe).size(), 1U);
}

TEST_F(ServerRequestHandler, AJobThatTheHookDropsTakesNoPlaceAndIsNotAnswered) {
  m_dctOutcome = {{1, TSendOutcome::Cancelled}};
  Send(1, "");
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(0UL, 0UL));
  EXPECT_FALSE(m_Handler.Done(IdOf(1)));

  // Dropped when its turn comes in a Resume too.
  m_dctOutcome = {{2, TSendOutcome::NotSent}};
  Send(2, "");
  m_dctOutcome = {{2, TSendOutcome::Cancelled}};
  m_Handler.Resume();
  EXPECT_EQ(m_Handler.PendingCount(), 0U);
}

// A request is set aside once it has been out for the time-out at a tick of the timer, so after 2 to 4 s.
TEST_F(ServerRequestHandler, AnUnansweredRequestFreesItsPlaceAndItsLateAnswerIsStillKnown) {
  Send(1, "early");
  m_Clock.RunFor(500ms);
  Send(2, "late");
  m_Clock.RunFor(1500ms);
  EXPECT_EQ(m_Handler.RunningCount(), 1U);
  m_Clock.RunFor(1999ms);
  EXPECT_EQ(m_Handler.RunningCount(), 1U);
  m_Clock.RunFor(1ms);
  EXPECT_EQ(m_Handler.RunningCount(), 0U);

  // A late answer, by id or by key, does not count against the window, so it sends nothing.
  SendKeys(11, 40);
  Send(41, "");
  SentKeys();
  EXPECT_EQ(m_Handler.Done(IdOf(1))->second, "early");
  EXPECT_EQ(m_Handler.Done(2)->second, "late");
  EXPECT_THAT(SentKeys(), IsEmpty());
  EXPECT_FALSE(m_Handler.Done(2));
  EXPECT_TRUE(m_Handler.Done(11));
  EXPECT_THAT(SentKeys(), ElementsAre(41));
}

TEST_F(ServerRequestHandler, AnOutagePutsWhatIsOutBackAmongTheWaitingOnesWithTheirIds) {
  SendKeys(1, 5);
  Send(3, "newer");
  const auto ids = m_dctLastID;
  m_Handler.Stop();
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(0UL, 5UL));
  // Key 3 already had a job waiting, which stays; the one that was out is gone.
  EXPECT_FALSE(m_Handler.Done(ids.at(3)));

  // Nothing is out, so the timer no longer sets anything aside.
  m_Clock.RunFor(4s);
  SentKeys();
  m_Handler.Resume();
  std::map<int, std::string> resent;
  for (const auto& sent : m_lstSent) {
    resent[sent.nKey] = sent.strJob;
    if (sent.nKey != 3) {
      EXPECT_EQ(sent.nRequestID, ids.at(sent.nKey));
    }
  }
  EXPECT_EQ(resent, (std::map<int, std::string>{{1, ""}, {2, ""}, {3, "newer"}, {4, ""}, {5, ""}}));
  EXPECT_TRUE(m_Handler.Done(ids.at(1)));
}

// Ticker information is only resumed after a login, so its requests that timed out before an outage wait again.
TEST_F(ServerRequestHandler, RequestsThatTimedOutBeforeAnOutageCanWaitAgain) {
  Send(1, "lost");
  Send(2, "lost too");
  m_Clock.RunFor(4s);
  const auto ids = m_dctLastID;
  m_Handler.Stop();
  m_dctOutcome = {{2, TSendOutcome::NotSent}};
  Send(2, "asked for again");
  m_dctOutcome.clear();
  m_Handler.RequeueTimedOut();
  EXPECT_EQ(std::pair(m_Handler.RunningCount(), m_Handler.PendingCount()), std::pair(0UL, 2UL));

  m_lstSent.clear();
  m_Handler.Resume();
  std::map<int, std::string> resent;
  for (const auto& sent : m_lstSent) resent[sent.nKey] = sent.strJob;
  EXPECT_EQ(resent, (std::map<int, std::string>{{1, "lost"}, {2, "asked for again"}}));
  EXPECT_EQ(m_dctLastID.at(1), ids.at(1));
  EXPECT_FALSE(m_Handler.Done(ids.at(2)));
  EXPECT_TRUE(m_Handler.Done(ids.at(1)));
}

}  // namespace
}  // namespace velmar::test
