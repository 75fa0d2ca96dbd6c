#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/memory_pool.h"

namespace velmar::test {
namespace {

// A node as big as an index entry of the order lists: the next node's address, a number and an order.
struct TNode {
  void* pNext;
  std::int64_t nID;
  const void* pOrder;
};

// Pieces of an index node's size, of an order's size and of an odd size, each from more blocks than one.
TEST(MemoryPool, PiecesTakenAreApartAndFreedOnesAreTakenAgain) {
  struct TShape {
    std::size_t nSize;
    std::size_t nBlockPieces;
  };
  for (const TShape shape : {TShape{sizeof(TNode), 64}, TShape{1120, 16}, TShape{40, 3}}) {
    SCOPED_TRACE(shape.nSize);
    TMemoryPool pool(shape.nSize, shape.nBlockPieces);
    const int count = static_cast<int>(shape.nBlockPieces) * 2 + 5;
    // Each piece is filled with its own mark, so that two that overlap spoil one another's.
    std::vector<std::byte*> pieces;
    for (int index = 0; index < count; ++index) {
      auto* piece = static_cast<std::byte*>(pool.Take());
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignof(void*), 0u);
      std::memset(piece, index, shape.nSize);
      pieces.push_back(piece);
    }
    for (int index = 0; index < count; ++index) {
      const auto mark = static_cast<std::byte>(index);
      EXPECT_TRUE(std::all_of(pieces[index], pieces[index] + shape.nSize, [&](std::byte b) { return b == mark; }))
          << index;
    }
    EXPECT_EQ(std::set<std::byte*>(pieces.begin(), pieces.end()).size(), pieces.size());

    // The freed pieces are taken again, and none that is still in use.
    std::set<std::byte*> freed;
    for (std::size_t index = 0; index < pieces.size(); index += 3) {
      freed.insert(pieces[index]);
      pool.Give(pieces[index]);
    }
    std::set<std::byte*> again;
    for (std::size_t taken = 0; taken < freed.size(); ++taken) again.insert(static_cast<std::byte*>(pool.Take()));
    EXPECT_EQ(again, freed);
    auto* fresh = static_cast<std::byte*>(pool.Take());
    EXPECT_EQ(std::ranges::count(pieces, fresh), 0);
  }
}

TEST(MemoryPool, ThreadsThatTakeAndFreeAtOnceNeverShareANode) {
  TMemoryPool pool(sizeof(TNode));
  const auto work = [&](std::int64_t mark, bool& whole) {
    std::vector<TNode*> held;
    for (int round = 0; round < 2000; ++round) {
      for (int count = 0; count < 20; ++count) {
        auto* node = static_cast<TNode*>(pool.Take());
        *node = {nullptr, mark, &held};
        held.push_back(node);
      }
      for (TNode* node : held) whole = whole && node->nID == mark && node->pOrder == &held;
      for (TNode* node : held) pool.Give(node);
      held.clear();
    }
  };
  std::array<bool, 4> whole{};
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < whole.size(); ++index) {
    threads.emplace_back([&, index] {
      bool fine = true;
      work(static_cast<std::int64_t>(index), fine);
      whole[index] = fine;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(whole, testing::Each(true));
}

TEST(MemoryPool, AMapOnThePoolKeepsWhatAPlainMapKeeps) {
  using TPlain = std::unordered_multimap<std::int64_t, int>;
  using TPooled = std::unordered_multimap<std::int64_t, int, std::hash<std::int64_t>, std::equal_to<std::int64_t>,
                                          TPoolNodeAllocator<std::pair<const std::int64_t, int>>>;
  TPlain plain;
  TPooled pooled;
  TPooled other;
  for (int index = 0; index < 500; ++index) {
    const std::int64_t id = index % 170;
    plain.emplace(id, index);
    pooled.emplace(id, index);
    if (index % 4 == 0) {
      plain.erase(plain.find(id));
      pooled.erase(pooled.find(id));
    }
  }
  // A swap moves the nodes, which stay the pool's.
  other.swap(pooled);
  other.emplace(-1, -1);
  plain.emplace(-1, -1);
  ASSERT_EQ(other.size(), plain.size());
  EXPECT_TRUE(pooled.empty());
  for (const auto& [id, value] : plain) {
    const auto [first, last] = other.equal_range(id);
    EXPECT_EQ(std::count_if(first, last, [&](const auto& entry) { return entry.second == value; }), 1) << id;
  }
}

}  // namespace
}  // namespace velmar::test
