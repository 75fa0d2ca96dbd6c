#include "platform/locks.h"

#include <gmock/gmock.h>

#include <array>
#include <thread>
#include <utility>
#include <vector>

#include "platform/message_loop.h"
#include "support/loops.h"

namespace velmar {
namespace {

using namespace test;

// Eight threads append numbered items to one list under the lock while a ninth takes them away in batches: every item
// arrives, once, in its sender's order. Without the lock the list itself would be torn.
TEST(BriefLock, EightSendersAndAReceiverLoseAndReorderNothing) {
  constexpr int Senders = 8;
  constexpr int PerSender = 20'000;
  TBriefLock lock;
  std::vector<std::pair<int, int>> waiting;
  std::array<int, Senders> next{};
  bool outOfOrder = false;
  std::jthread receiver([&] {
    std::vector<std::pair<int, int>> batch;
    for (int taken = 0; taken < Senders * PerSender;) {
      {
        const std::lock_guard guard(lock);
        batch.swap(waiting);
      }
      for (const auto& [sender, n] : batch) outOfOrder |= n != next[sender]++;
      taken += static_cast<int>(batch.size());
      batch.clear();
    }
  });
  {
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < Senders; ++sender) {
      senders.emplace_back([&, sender] {
        for (int i = 0; i < PerSender; ++i) {
          const std::lock_guard guard(lock);
          waiting.emplace_back(sender, i);
        }
      });
    }
  }
  receiver.join();
  EXPECT_FALSE(outOfOrder);
  EXPECT_THAT(next, testing::Each(PerSender));
  EXPECT_TRUE(waiting.empty());
}

// A thread that has spun out its wait sleeps until the holder lets go, and then has the lock.
TEST(BriefLock, AThreadSleepingOnTheLockHasItOnceItIsLetGo) {
  TBriefLock lock;
  std::atomic<bool> inside = false;
  lock.lock();
  std::jthread waiter([&] {
    const std::lock_guard guard(lock);
    inside = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return lock.HasSleepers(); }));
  EXPECT_FALSE(inside);
  EXPECT_FALSE(lock.try_lock());
  lock.unlock();
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
  waiter.join();
  EXPECT_FALSE(lock.HasSleepers());
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

// A gate lets nobody in until it is opened; closing it keeps new users out at once and returns only once the user
// inside has left; opened again, it lets users in again.
TEST(UseGate, ClosingKeepsNewUsersOutAndWaitsForTheUserInside) {
  TUseGate gate;
  EXPECT_FALSE(TGateEntry(gate));
  gate.Open();
  std::atomic<bool> closed = false;
  std::jthread closer;
  {
    const TGateEntry inside(gate);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(TGateEntry(gate));  // users do not keep each other out
    closer = std::jthread([&] {
      gate.Close();
      closed = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return gate.IsClosed(); }));
    EXPECT_FALSE(TGateEntry(gate));
    EXPECT_FALSE(closed);
  }
  ASSERT_TRUE(WaitUntil([&] { return closed.load(); }));
  closer.join();
  EXPECT_FALSE(TGateEntry(gate));
  gate.Open();
  EXPECT_TRUE(TGateEntry(gate));
  gate.Close();  // with nobody inside, at once
  EXPECT_FALSE(TGateEntry(gate));
}

// A loop that has gone to sleep is woken by a post, and by nothing before it.
TEST(BriefLock, ALoopAsleepIsWokenByAPost) {
  std::atomic<int> seen = 0;
  const TLoopThread receiver([&](TMessage& message) { seen = message.ID(); });
  const auto loop = TMessageLoop::Find(receiver.ThreadID());
  ASSERT_TRUE(loop);
  ASSERT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
  EXPECT_EQ(seen, 0);
  ASSERT_TRUE(Post(receiver.ThreadID(), 7));
  ASSERT_TRUE(WaitUntil([&] { return seen == 7; }));
  ASSERT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
}

}  // namespace
}  // namespace velmar
