#include "platform/locks.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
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
// Two threads replace a value, each word of which holds one number, while the test thread reads it: every reading is
// one value whole, never words of two. Each writer's numbers rise, and a reader never sees one of them go back.
TEST(SeqLocked, AReaderGetsEachValueWholeWhileTwoThreadsReplaceIt) {
  struct TWide {
    std::array<std::uint64_t, 9> nWords;
  };
  constexpr std::uint64_t Replacements = 100'000;
  TSeqLocked<TWide> value;
  const auto none = [] { return TWide{{1, 1, 1, 1, 1, 1, 1, 1, 1}}; };  // the writers' numbers start at 2
  EXPECT_EQ(value.LoadOr(none).nWords[0], 1U);

  std::atomic<int> writing = 2;
  const auto replace = [&](std::uint64_t first) {
    for (std::uint64_t n = first; n < first + 2 * Replacements; n += 2) {
      TWide wide;
      wide.nWords.fill(n);
      value.Store(wide);
    }
    --writing;
  };
  int torn = 0;
  int backwards = 0;
  int seen = 0;
  {
    std::array<std::uint64_t, 2> last{};
    const std::jthread even(replace, 2);
    const std::jthread odd(replace, 3);
    while (writing > 0) {
      const TWide got = value.LoadOr(none);
      const std::uint64_t n = got.nWords[0];
      torn += std::ranges::count(got.nWords, n) != 9;
      if (n == 1) continue;
      ++seen;
      backwards += n < last[n % 2];
      last[n % 2] = n;
    }
  }
  EXPECT_GT(seen, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(value.LoadOr(none).nWords[0] / 2, Replacements);

  value.Clear();
  EXPECT_EQ(value.LoadOr(none).nWords[0], 1U);
  value.Store(TWide{{7, 6, 5, 4, 3, 2, 1, 0, 9}});
  EXPECT_EQ(value.LoadOr(none).nWords, (std::array<std::uint64_t, 9>{7, 6, 5, 4, 3, 2, 1, 0, 9}));
}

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
