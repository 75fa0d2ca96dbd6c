// The rankings of a followed challenge reach its listeners and stay cached; a listener that throws is dropped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "routing/accounts/challenge_ranking_manager.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using testing::ElementsAre;

// Feeds a ranking manager hand-made updates and checks who was told, in which order, and what
// stays cached. The listeners write one line per call into a shared vector, so the order across
// listeners is compared as a whole. One listener throws after writing its line, another
// unsubscribes itself from inside the call, and in both cases the next listener must still be
// told. The vector is handed to the first kind by pointer after construction, so it has to be set
// before the first update.
class TRankingListener final : public IChallengeRankingNotifiable {
 public:
  explicit TRankingListener(std::string name, bool bThrows = false) : m_strName(std::move(name)), m_bThrows(bThrows) {}
  std::vector<std::string>* pHeard = nullptr;

  void RankingUpdate(const TChallengeRankingUpdateRec& Update) override {
    // Written before the throw, so the shared vector shows that a failing listener was reached.
    pHeard->push_back(m_strName + " ranking " + std::to_string(Update.nRequestID));
    if (m_bThrows) throw Exception("listener failed");
  }
  void OwnedAccountsUpdate(const TChampionshipOwnedAccountsUpdateRec& Update) override {
    pHeard->push_back(m_strName + " owned " + std::to_string(Update.arEntries.size()));
  }

 private:
  std::string m_strName;
  bool m_bThrows;
};

TEST(ChallengeRankingManager, AFollowedChallengeKeepsTheLastUpdateAndDropsAListenerThatThrows) {
  TLogCapture log;
  TChallengeRankingManager manager;
  std::vector<std::string> heard;
  TRankingListener failing("first", true);
  TRankingListener second("second");
  failing.pHeard = second.pHeard = &heard;
  manager.AddSubscription(5, 30, 900, &failing);
  manager.AddSubscription(5, 30, 900, &second);

  manager.ProcessUpdate({.nRequestID = 1, .nChallengeID = 30, .nTotalCount = 2, .arEntries = {{1, "Ana", 1.5}}});
  // The first update dropped the failing listener, so request 2 adds one line to the vector
  // instead of two.
  manager.ProcessUpdate({.nRequestID = 2, .nChallengeID = 30});
  manager.ProcessOwnedAccountsUpdate({.nRequestID = 3, .nChallengeID = 30, .arEntries = {{}, {}}});
  EXPECT_THAT(heard, ElementsAre("first ranking 1", "second ranking 1", "second ranking 2", "second owned 2"));
  // Exactly one error: the dropped listener is called neither for request 2 nor for the owned
  // accounts.
  EXPECT_EQ(log.Count("TChallengeRankingManager.HandleUpdate Error=listener failed"), 1);

  const TChallengeSubscriptionRec* subscription = manager.FindSubscription(30);
  ASSERT_NE(subscription, nullptr);
  ASSERT_TRUE(subscription->pCachedData.has_value());
  EXPECT_EQ(subscription->pCachedData->nRequestID, 2);
  EXPECT_EQ(subscription->pCachedOwnedAccountsData->arEntries.size(), 2u);

  // Challenge ids of 0 and below are never looked up.
  manager.AddSubscription(5, 0, 901, &second);
  // The id was subscribed just above, yet the update is logged as unmapped and the vector stays at
  // its four lines.
  manager.ProcessUpdate({.nRequestID = 7, .nChallengeID = 0});
  EXPECT_TRUE(log.Contains("TChallengeRankingManager.HandleUpdate: ChallengeID nao mapeado=0 RequestID=7"));
  EXPECT_EQ(heard.size(), 4u);
}

// A listener may stop following the challenge while it is told of an update.
class TLeavingListener final : public IChallengeRankingNotifiable {
 public:
  TLeavingListener(TChallengeRankingManager& manager, std::vector<std::string>& heard)
      : m_Manager(manager), m_Heard(heard) {}

  void RankingUpdate(const TChallengeRankingUpdateRec& Update) override {
    m_Heard.push_back("leaving ranking " + std::to_string(Update.nRequestID));
    // Runs while the manager is still telling its listeners, so the list of listeners changes
    // under the call in progress.
    m_Manager.RemoveSubscription(Update.nChallengeID, this);
  }
  void OwnedAccountsUpdate(const TChampionshipOwnedAccountsUpdateRec&) override {}

 private:
  TChallengeRankingManager& m_Manager;
  std::vector<std::string>& m_Heard;
};

TEST(ChallengeRankingManager, AListenerThatLeavesDuringItsCallCostsTheNextOneNothing) {
  TChallengeRankingManager manager;
  std::vector<std::string> heard;
  TLeavingListener leaving(manager, heard);
  TRankingListener next("next");
  next.pHeard = &heard;
  manager.AddSubscription(5, 30, 900, &leaving);
  // Subscribed right behind the one that leaves: a loop that skipped an element after a removal
  // would lose "next ranking 1".
  manager.AddSubscription(5, 30, 900, &next);
  manager.ProcessUpdate({.nRequestID = 1, .nChallengeID = 30});
  EXPECT_THAT(heard, ElementsAre("leaving ranking 1", "next ranking 1"));
  ASSERT_NE(manager.FindSubscription(30), nullptr);
  EXPECT_THAT(manager.FindSubscription(30)->lstNotifiables, ElementsAre(&next));

  // The last listener leaving during its call: the subscription goes once the call is over.
  TLeavingListener alone(manager, heard);
  manager.AddSubscription(5, 31, 901, &alone);
  manager.ProcessUpdate({.nRequestID = 2, .nChallengeID = 31});
  // The manager finished a call whose only listener had gone, and removed the subscription itself
  // rather than keeping one with no listeners.
  EXPECT_EQ(manager.FindSubscription(31), nullptr);
  EXPECT_EQ(heard.back(), "leaving ranking 2");
}

}  // namespace
}  // namespace velmar
