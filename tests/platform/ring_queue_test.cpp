#include "platform/ring_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmar {
namespace {

std::vector<int> Drain(TRingQueue<int>& ring) {
  std::vector<int> items;
  for (; !ring.empty(); ring.pop_front()) items.push_back(ring.front());
  return items;
}

// Taking and adding so that the head wraps around the slots, then growing while it has wrapped, then putting items
// back in front across the seam: nothing may be lost or change its place.
TEST(RingQueue, KeepsTheOrderAcrossWrapsGrowthAndItemsPutBack) {
  TRingQueue<int> ring;
  int next = 0, expected = 0;
  for (int round = 0; round < 5; ++round) {
    for (int n = 0; n < 11; ++n) ring.push_back(next++);
    for (int n = 0; n < 9; ++n, ring.pop_front()) ASSERT_EQ(ring.front(), expected++);
  }
  for (int n = 0; n < 40; ++n) ring.push_back(next++);  // grows from 16 slots while the head is not at slot 0
  ASSERT_EQ(ring.size(), 50u);
  for (int n = 0; n < 3; ++n, ring.pop_front()) ASSERT_EQ(ring.front(), expected++);
  for (int n = 1; n <= 3; ++n) ring.push_front(expected - n);
  expected -= 3;
  ring.push_front(-1);
  EXPECT_EQ(ring.back(), next - 1);

  std::vector<int> want{-1};
  for (int n = expected; n < next; ++n) want.push_back(n);
  EXPECT_EQ(Drain(ring), want);
}

// Whatever room the items leave in their blocks, one put in front takes none of theirs.
TEST(RingQueue, PutsItemsInFrontOfRingsOfEverySize) {
  for (int count = 0; count <= 8 * int(TRingQueue<int>::c_nBlockSlots); ++count) {
    TRingQueue<int> ring;
    std::vector<int> want{-2, -1};
    for (int n = 0; n < count; ++n) {
      ring.push_back(n);
      want.push_back(n);
    }
    ring.push_front(-1);
    ring.push_front(-2);
    ASSERT_EQ(Drain(ring), want) << count;
  }
}

// The oldest items leave in their order in runs that start and end anywhere in a block, and the ring goes on after
// them, the last run emptying it.
TEST(RingQueue, HandsItsOldestItemsOverInRunsAcrossBlocks) {
  TRingQueue<std::string> ring;
  for (int n = 0; n < 7; ++n) ring.push_back("x");
  for (int n = 0; n < 7; ++n) ring.pop_front();
  for (int n = 0; n < 100; ++n) ring.push_back(std::to_string(n));
  std::vector<std::string> taken;
  for (std::size_t run : {0, 5, 37, 9, 1}) ring.move_front_to(taken, run);
  ASSERT_EQ(taken.size(), 52u);
  for (int n = 0; n < 52; ++n) ASSERT_EQ(taken[n], std::to_string(n));
  ring.push_back("100");
  ring.push_front("51");
  EXPECT_EQ(ring.size(), 50u);
  ring.move_front_to(taken, ring.size());
  EXPECT_TRUE(ring.empty());
  ASSERT_EQ(taken.size(), 102u);
  for (int n = 51; n <= 100; ++n) ASSERT_EQ(taken[n + 1], std::to_string(n));
  ring.push_back("a");
  EXPECT_EQ(ring.front(), "a");
}

TEST(RingQueue, TakesTheNewestFromTheBackAndFindsWhatItHolds) {
  TRingQueue<std::string> ring;
  for (const char* text : {"a", "b", "c"}) ring.push_back(text);
  EXPECT_TRUE(ring.any_of([](const std::string& item) { return item == "b"; }));
  EXPECT_FALSE(ring.any_of([](const std::string& item) { return item == "d"; }));
  EXPECT_EQ(ring.back(), "c");
  ring.pop_back();
  EXPECT_EQ(ring.back(), "b");
  EXPECT_EQ(ring[0], "a");
  EXPECT_EQ(ring.size(), 2u);
}

// A slot lets go of its item when the item leaves, and a ring that a burst made large lets go of its slots once empty.
TEST(RingQueue, ReleasesItemsAsTheyLeave) {
  TRingQueue<std::shared_ptr<int>> ring;
  const auto item = std::make_shared<int>(1);
  for (int n = 0; n < 10'000; ++n) ring.push_back(std::shared_ptr<int>(item));
  EXPECT_EQ(item.use_count(), 10'001);
  ring.pop_front();
  ring.pop_back();
  EXPECT_EQ(item.use_count(), 9'999);
  while (!ring.empty()) ring.pop_front();
  EXPECT_EQ(item.use_count(), 1);
  ring.push_back(std::shared_ptr<int>(item));
  EXPECT_EQ(ring.front().get(), item.get());
}

// Removing from a ring whose items lie across the seam of two blocks keeps the others in their order, and the ring
// goes on taking and giving items in that order afterwards.
TEST(RingQueue, RemovesWhatMatchesAcrossTheSeamAndKeepsTheRestInOrder) {
  static_assert(TRingQueue<int>::c_nBlockSlots == 16);
  TRingQueue<int> ring;
  for (int n = 0; n < 12; ++n) ring.push_back(n);
  for (int n = 0; n < 10; ++n) ring.pop_front();
  for (int n = 12; n < 24; ++n) ring.push_back(n);  // 10 to 23: from slot 10 of the first block to slot 7 of the next
  ASSERT_EQ(ring.capacity(), 32u);
  EXPECT_EQ(ring.erase_if([](int item) { return item % 3 == 0; }), 4u);
  EXPECT_EQ(ring.erase_if([](int) { return false; }), 0u);
  ring.push_back(24);
  ring.push_front(9);
  EXPECT_EQ(Drain(ring), (std::vector<int>{9, 10, 11, 13, 14, 16, 17, 19, 20, 22, 23, 24}));

  ring.push_back(1);
  EXPECT_EQ(ring.erase_if([](int) { return true; }), 1u);
  EXPECT_TRUE(ring.empty());
}

// A burst grows the ring while its head is not at the first slot; once it is empty it keeps the kept size, not the
// burst's, and goes on wrapping in order. One that never grew past that size keeps what it has.
TEST(RingQueue, ShrinksBackToTheKeptSizeAfterABurstAndWrapsOnInOrder) {
  constexpr std::size_t kept = TRingQueue<int>::c_nKeptSlots;
  TRingQueue<int> ring;
  for (int n = 0; n < 5; ++n) ring.push_back(n);
  for (int n = 0; n < 3; ++n) ring.pop_front();
  int next = 5, expected = 3;
  while (ring.size() < 3 * kept) ring.push_back(next++);
  constexpr std::size_t grown = 3 * kept + TRingQueue<int>::c_nBlockSlots;  // the blocks of slots 3 to 3 * kept + 2
  EXPECT_EQ(ring.capacity(), grown);
  while (ring.size() > 1) {
    ASSERT_EQ(ring.front(), expected++);
    ring.pop_front();
  }
  EXPECT_EQ(ring.capacity(), grown);  // not yet empty
  ring.pop_back();
  EXPECT_EQ(ring.capacity(), kept);

  for (int round = 0; round < 3; ++round) {
    for (std::size_t n = 0; n < kept - 1; ++n) ring.push_back(next++);
    for (std::size_t n = 0; n < kept - 1; ++n, ring.pop_front()) ASSERT_EQ(ring.front(), next - int(kept) + 1 + int(n));
  }
  EXPECT_EQ(ring.capacity(), kept);
  for (std::size_t n = 0; n < kept; ++n) ring.push_back(0);
  while (!ring.empty()) ring.pop_front();
  EXPECT_EQ(ring.capacity(), kept);
}

// An item is moved once, into its slot, and stays there until it leaves, however far a burst grows the ring and from
// whichever end it comes in; what leaves and what is removed is destroyed once.
TEST(RingQueue, MovesNoItemWhileItGrows) {
  struct TCounts {
    int nMoves = 0;
    int nLive = 0;
  } counts;
  struct TCounted {
    TCounted(int value, TCounts& counts) : nValue(value), pCounts(&counts) { ++counts.nLive; }
    TCounted(TCounted&& other) noexcept : nValue(other.nValue), pCounts(other.pCounts) {
      ++pCounts->nMoves;
      ++pCounts->nLive;
    }
    ~TCounted() { --pCounts->nLive; }
    int nValue;
    TCounts* pCounts;
  };
  constexpr int total = 3 * int(TRingQueue<TCounted>::c_nKeptSlots);
  {
    TRingQueue<TCounted> ring;
    for (int n = 0; n < total; ++n) ring.push_back(TCounted(n, counts));
    for (int n = -1; n >= -40; --n) ring.push_front(TCounted(n, counts));
    EXPECT_EQ(counts.nMoves, total + 40);
    EXPECT_EQ(counts.nLive, total + 40);
    EXPECT_EQ(ring.front().nValue, -40);
    EXPECT_EQ(ring[40].nValue, 0);
    EXPECT_EQ(ring.back().nValue, total - 1);

    for (int n = -40; n < 100; ++n, ring.pop_front()) ASSERT_EQ(ring.front().nValue, n);
    EXPECT_EQ(ring.erase_if([](const TCounted& item) { return item.nValue % 2 == 0; }), std::size_t(total - 100) / 2);
    EXPECT_EQ(counts.nLive, (total - 100) / 2);
    ring.pop_back();
    EXPECT_EQ(ring.back().nValue, total - 3);
    EXPECT_EQ(ring.front().nValue, 101);
    EXPECT_EQ(ring[1].nValue, 103);
    EXPECT_EQ(counts.nLive, (total - 100) / 2 - 1);
  }
  EXPECT_EQ(counts.nLive, 0);
}

}  // namespace
}  // namespace velmar
