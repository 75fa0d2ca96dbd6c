#include "routing/common/routing_hand_over.h"

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <tuple>

#include "support/loops.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

AccountOpenPositionRec& Fill(AccountOpenPositionRec& record, std::string account, std::int64_t quantity) {
  record.nBrokerID = 88;
  record.strAccountID = std::move(account);
  record.strSubAccountID = "a sub-account longer than a short text's room";
  record.strWalletName = "W";
  record.nHedgeID = 4;
  record.nSellOpenQtd = quantity;
  return record;
}

auto Fields(const AccountOpenPositionRec& record) {
  return std::tuple(record.nBrokerID, record.strAccountID, record.strSubAccountID, record.strWalletName,
                    record.nHedgeID, record.nSellOpenQtd);
}

// Records come out where they were made, in the order they were sent, with one wake-up; a place comes back to the next
// loan only once its record has been handled or given back unsent, and then holds an empty record, whatever the one
// before held.
TEST(LendingQueue, ARecordComesOutWhereItWasMadeAndItsPlaceComesBackEmpty) {
  TRecordingWindow window;
  TLendingQueue<AccountOpenPositionRec> queue(window.Handle(), WM_KROVAN_OPEN_POSITION_RETURN);
  AccountOpenPositionRec& first = Fill(queue.Lend(), "A", 100);
  AccountOpenPositionRec& second = Fill(queue.Lend(), "B", 200);
  ASSERT_NE(&first, &second);
  queue.Send(first);
  queue.Send(second);
  EXPECT_THAT(window.TakeIDs(), ElementsAre(WM_KROVAN_OPEN_POSITION_RETURN));

  {
    const auto taken = queue.Get();
    ASSERT_EQ(taken.get(), &first);
    EXPECT_EQ(Fields(*taken), std::tuple(88, "A", "a sub-account longer than a short text's room", "W", 4, 100));
    AccountOpenPositionRec& third = queue.Lend();
    EXPECT_NE(&third, &first) << "lent again while its record is handled";
    queue.GiveBack(third);
  }
  std::set<AccountOpenPositionRec*> places;
  for (int i = 0; i < 2; ++i) {
    AccountOpenPositionRec& again = queue.Lend();
    places.insert(&again);
    EXPECT_EQ(Fields(again), Fields(AccountOpenPositionRec()));
  }
  EXPECT_EQ(places.count(&first), 1u) << "the place of the handled record is lent again";
  EXPECT_EQ(places.count(&second), 0u) << "still queued";

  const auto taken = queue.Get();
  ASSERT_EQ(taken.get(), &second);
  EXPECT_EQ(Fields(*taken), std::tuple(88, "B", "a sub-account longer than a short text's room", "W", 4, 200));
  EXPECT_EQ(queue.Get(), nullptr);
  for (AccountOpenPositionRec* place : places) queue.GiveBack(*place);
}

// Places come from blocks of their own: a burst of many thousand records lent at once keeps each in its own place, sent
// and taken in order with its own fields, and places given back are lent again before any new one is made.
TEST(LendingQueue, ABurstOfRecordsKeepsEachInAPlaceOfItsOwn) {
  TRecordingWindow window;
  TLendingQueue<AccountOpenPositionRec> queue(window.Handle(), WM_KROVAN_OPEN_POSITION_RETURN);
  constexpr int count = 20'000;
  std::set<AccountOpenPositionRec*> places;
  for (int i = 0; i < count; ++i) {
    AccountOpenPositionRec& record = Fill(queue.Lend(), "account " + std::to_string(i), i);
    ASSERT_EQ(Fields(record), std::tuple(88, "account " + std::to_string(i),
                                         "a sub-account longer than a short text's room", "W", 4, i));
    places.insert(&record);
    queue.Send(record);
  }
  EXPECT_EQ(places.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto taken = queue.Get();
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(Fields(*taken), std::tuple(88, "account " + std::to_string(i),
                                         "a sub-account longer than a short text's room", "W", 4, i));
  }
  EXPECT_EQ(queue.Get(), nullptr);
  std::set<AccountOpenPositionRec*> again;
  for (int i = 0; i < count; ++i) {
    AccountOpenPositionRec& record = queue.Lend();
    ASSERT_EQ(Fields(record), Fields(AccountOpenPositionRec()));
    again.insert(&record);
  }
  EXPECT_EQ(again, places) << "every place is lent again, and none is made while one is free";
  for (AccountOpenPositionRec* place : again) queue.GiveBack(*place);
}

}  // namespace
}  // namespace velmar::test
