#include "routing/protocol/pending_messages.h"

#include <gmock/gmock.h>

namespace velmar::test {
namespace {

using enum TPendingKind;
using enum TAnswerKind;

constexpr std::int32_t c_nBroker = 12;

std::vector<std::int64_t> Stamps(const TPendingMessageList& list) {
  std::vector<std::int64_t> stamps;
  for (const TPendingMessage& request : list.OldestFirst()) stamps.push_back(request.nTimeStamp);
  return stamps;
}

// A Dumbar task numbers its messages apart: the same id and broker under a routing kind is another request.
TEST(PendingMessages, AnAnswerEndsOnlyTheRequestsOfItsOwnKind) {
  TPendingMessageList list;
  list.Add({.nMsgID = 5, .nBrokerID = c_nBroker, .mtType = pkRouting, .nTimeStamp = 1});
  list.Add({.nMsgID = 5, .nBrokerID = c_nBroker, .strAccount = "A", .mtType = pkDumbarTask, .nTimeStamp = 2});
  EXPECT_EQ(list.OldestFirst().size(), 2U);

  EXPECT_TRUE(list.Remove(c_nBroker, "A", akRouting, 5));
  EXPECT_THAT(Stamps(list), testing::ElementsAre(2));
  EXPECT_FALSE(list.Remove(c_nBroker, "A", akRouting, 5));
  EXPECT_FALSE(list.Remove(c_nBroker + 1, "A", akDumbar, 5));
  EXPECT_FALSE(list.Remove(c_nBroker, "A", akDumbar, 6));
  EXPECT_TRUE(list.Remove(c_nBroker, "A", akDumbar, 5));
  EXPECT_TRUE(list.IsEmpty());

  // A trade-history request is answered as a routing one.
  list.Add({.nMsgID = 7, .nBrokerID = c_nBroker, .mtType = pkTradeHistory});
  EXPECT_EQ(list.Find(c_nBroker, "", akDumbar, 7), nullptr);
  EXPECT_NE(list.Find(c_nBroker, "", akRouting, 7), nullptr);
}

TEST(PendingMessages, AnEmptyAccountOnEitherSideMatchesAnyAccount) {
  const struct {
    std::string_view strPending, strAnswer;
    bool bMatches;
  } cases[] = {{"", "A", true}, {"A", "", true}, {"A", "A", true}, {"A", "B", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.strPending) + "/" + std::string(c.strAnswer));
    TPendingMessageList list;
    list.Add({.nMsgID = 9, .nBrokerID = c_nBroker, .strAccount = c.strPending, .mtType = pkDumbarTask});
    EXPECT_EQ(list.Find(c_nBroker, c.strAnswer, akDumbar, 9) != nullptr, c.bMatches);
    EXPECT_EQ(list.Remove(c_nBroker, c.strAnswer, akDumbar, 9), c.bMatches);
    EXPECT_EQ(list.IsEmpty(), c.bMatches);
  }
}

// Two accounts may wait for answers under one id: each answer finds its own account's request, whichever came first.
TEST(PendingMessages, RequestsOfOneIdAreToldApartByTheirAccounts) {
  TPendingMessageList list;
  list.Add({.nMsgID = 6, .nBrokerID = c_nBroker, .strAccount = "D", .mtType = pkDumbarTask, .nTimeStamp = 0});
  for (const auto& [account, stamp] : {std::pair{"A", 1}, {"B", 2}, {"C", 3}}) {
    list.Add({.nMsgID = 5, .nBrokerID = c_nBroker, .strAccount = account, .mtType = pkDumbarTask, .nTimeStamp = stamp});
  }
  list.Add({.nMsgID = 4, .nBrokerID = c_nBroker, .strAccount = "D", .mtType = pkDumbarTask, .nTimeStamp = 4});
  const TPendingMessage* request = list.Find(c_nBroker, "C", akDumbar, 5);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->nTimeStamp, 3);
  EXPECT_EQ(list.Find(c_nBroker, "D", akDumbar, 5), nullptr);
  EXPECT_TRUE(list.Remove(c_nBroker, "B", akDumbar, 5));
  EXPECT_FALSE(list.Remove(c_nBroker, "B", akDumbar, 5));
  EXPECT_THAT(Stamps(list), testing::ElementsAre(0, 1, 3, 4));
}

// A request recorded again keeps its place among the others, with the new value.
TEST(PendingMessages, ARequestRecordedTwiceIsOneEntryInItsFirstPlace) {
  TPendingMessageList list;
  for (std::int64_t id = 1; id <= 3; ++id) list.Add({.nMsgID = id, .nBrokerID = c_nBroker, .nTimeStamp = id * 10});
  list.Add({.nMsgID = 1, .nBrokerID = c_nBroker, .nTimeStamp = 40});
  EXPECT_THAT(Stamps(list), testing::ElementsAre(40, 20, 30));

  list.Remove(c_nBroker, "", akRouting, 2);
  list.Add({.nMsgID = 2, .nBrokerID = c_nBroker, .nTimeStamp = 50});
  EXPECT_THAT(Stamps(list), testing::ElementsAre(40, 30, 50));
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
}

// Each new request after an answer is found by its own key and account alone, with its own values, while the
// answered one stays gone.
TEST(PendingMessages, ARequestAfterAnAnswerIsFoundByItsOwnKey) {
  TPendingMessageList list;
  list.Add({.nMsgID = 1, .nBrokerID = c_nBroker, .strAccount = "A", .mtType = pkDumbarTask, .nTimeStamp = 10});
  list.Add({.nMsgID = 2, .nBrokerID = c_nBroker, .strAccount = "A", .nTimeStamp = 20});
  ASSERT_TRUE(list.Remove(c_nBroker, "A", akDumbar, 1));
  list.Add({.nMsgID = 3, .nBrokerID = c_nBroker + 1, .strAccount = "B", .mtType = pkRouting, .nTimeStamp = 30});

  EXPECT_EQ(list.Find(c_nBroker, "A", akDumbar, 1), nullptr);
  const TPendingMessage* request = list.Find(c_nBroker + 1, "B", akRouting, 3);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->nMsgID, 3);
  EXPECT_EQ(request->strAccount, "B");
  EXPECT_EQ(request->mtType, pkRouting);
  EXPECT_EQ(list.Find(c_nBroker + 1, "C", akRouting, 3), nullptr);
  EXPECT_THAT(Stamps(list), testing::ElementsAre(20, 30));

  ASSERT_TRUE(list.Remove(c_nBroker + 1, "B", akRouting, 3));
  ASSERT_TRUE(list.Remove(c_nBroker, "", akRouting, 2));
  EXPECT_TRUE(list.IsEmpty());

  // One with no account, in the place of one that had an account, answers to any.
  list.Add({.nMsgID = 4, .nBrokerID = c_nBroker, .nTimeStamp = 40});
  request = list.Find(c_nBroker, "Z", akRouting, 4);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->strAccount, "");
  EXPECT_THAT(Stamps(list), testing::ElementsAre(40));
}

}  // namespace
}  // namespace velmar::test
