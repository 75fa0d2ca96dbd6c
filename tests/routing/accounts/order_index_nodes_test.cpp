/*
 * Checks a pool that hands out nodes of one fixed size, and the allocator that puts a container's
 * nodes on such a pool. The pool is tried alone, then by four threads at once, then under a
 * multimap that is compared with a plain one. In the first two tests each node is filled with a
 * mark of its holder and read back later: had two holders been given the same memory, the later
 * mark would have replaced the earlier one.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "routing/accounts/order_index_nodes.h"

namespace velmar::test {
namespace {

// A node as big as an index entry of the order lists: the next node's address, a number and an order.
struct TNode {
  void* pNext;
  std::int64_t nID;
  const void* pOrder;
};

TEST(OrderIndexNodes, NodesTakenAreApartAndFreedOnesAreTakenAgain) {
  TOrderIndexNodePool pool(sizeof(TNode));
  // More than a block holds, so that the nodes come from several.
  std::vector<TNode*> nodes;
  for (int index = 0; index < 150; ++index) {
    auto* node = static_cast<TNode*>(pool.Take());
    // Checked before the write below, since writing through a misaligned pointer is undefined.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(node) % alignof(TNode), 0u);
    *node = {nullptr, index, node};
    nodes.push_back(node);
  }
  for (int index = 0; index < 150; ++index) {
    EXPECT_EQ(nodes[index]->nID, index);
    EXPECT_EQ(nodes[index]->pOrder, nodes[index]);
  }
  EXPECT_EQ(std::set<TNode*>(nodes.begin(), nodes.end()).size(), 150u);

  // The freed nodes are taken again, and none that is still in use.
  std::set<TNode*> freed;
  // Every third node goes back: indexes 0, 3 and so on up to 147, which makes 50 of the 150.
  for (std::size_t index = 0; index < nodes.size(); index += 3) {
    freed.insert(nodes[index]);
    pool.Give(nodes[index]);
  }
  std::set<TNode*> again;
  // As many takes as there were frees, so equal sets prove that every freed node came back and
  // that none still in use was given out.
  for (std::size_t count = 0; count < freed.size(); ++count) again.insert(static_cast<TNode*>(pool.Take()));
  EXPECT_EQ(again, freed);
  auto* fresh = static_cast<TNode*>(pool.Take());
  EXPECT_EQ(std::ranges::count(nodes, fresh), 0);
}

TEST(OrderIndexNodes, ThreadsThatTakeAndFreeAtOnceNeverShareANode) {
  TOrderIndexNodePool pool(sizeof(TNode));
  // The address of held differs in each running call, so together with the mark it tells the
  // threads' nodes apart.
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
      // Each thread works on its own flag and writes its array element once, so no two threads
      // write to the same object.
      bool fine = true;
      work(static_cast<std::int64_t>(index), fine);
      whole[index] = fine;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(whole, testing::Each(true));
}

TEST(OrderIndexNodes, AMapOnThePoolKeepsWhatAPlainMapKeeps) {
  using TPlain = std::unordered_multimap<std::int64_t, int>;
  using TPooled = std::unordered_multimap<std::int64_t, int, std::hash<std::int64_t>, std::equal_to<std::int64_t>,
                                          TOrderIndexNodeAllocator<std::pair<const std::int64_t, int>>>;
  TPlain plain;
  TPooled pooled;
  TPooled other;
  for (int index = 0; index < 500; ++index) {
    // 500 values share 170 ids, so an id is used two or three times: id 5 gets 5, 175 and 345.
    const std::int64_t id = index % 170;
    plain.emplace(id, index);
    pooled.emplace(id, index);
    if (index % 4 == 0) {
      // Several entries may have this id. Both maps see the same inserts and hashes, and the
      // comparison below relies on find picking the same entry in each.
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
    // Every value is used once, so one match for each plain entry, along with the equal sizes,
    // means equal contents.
    EXPECT_EQ(std::count_if(first, last, [&](const auto& entry) { return entry.second == value; }), 1) << id;
  }
}

}  // namespace
}  // namespace velmar::test
