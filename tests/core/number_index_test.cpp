#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "core/number_index.h"

namespace velmar {
namespace {

using TIndex = TNumberIndex<const int>;
using TEntries = std::vector<std::pair<std::int64_t, const int*>>;

// What the index holds under the number, in a fixed order.
TEntries Under(const TIndex& index, std::int64_t key) {
  TEntries found;
  for (auto [entry, end] = index.equal_range(key); entry != end; ++entry) found.push_back(*entry);
  std::ranges::sort(found);
  return found;
}

TEntries Under(const std::multimap<std::int64_t, const int*>& reference, std::int64_t key) {
  const auto [first, last] = reference.equal_range(key);
  TEntries found(first, last);
  std::ranges::sort(found);
  return found;
}

TEntries All(const TIndex& index) {
  TEntries all(index.begin(), index.end());
  std::ranges::sort(all);
  return all;
}

// Removes every entry of the value under the number, as the order list forgets an order.
void Forget(TIndex& index, std::int64_t key, const int* value) {
  auto [entry, end] = index.equal_range(key);
  while (entry != end) entry = entry->second == value ? index.erase(entry) : std::next(entry);
}

// Numbers whose look starts at the slot, in an index of that many slots.
std::vector<std::int64_t> HomedAt(const TIndex& index, std::size_t slot, std::size_t count) {
  std::vector<std::int64_t> keys;
  for (std::int64_t key = 1; keys.size() < count; ++key) {
    if (index.Home(key) == slot) keys.push_back(key);
  }
  return keys;
}

const std::array<int, 1000> c_arValues{};

TEST(NumberIndex, EntriesThatRunPastTheEndStayFoundWhicheverLeavesFirst) {
  // Three numbers that start at the last of 16 slots fill it and the first two; a fourth that starts at the first slot
  // stands behind them. Every order of removal leaves the others found, and the slots free as they empty.
  TIndex probe;
  probe.emplace(0, &c_arValues[0]);
  ASSERT_EQ(probe.capacity(), 16U);
  std::vector<std::int64_t> keys = HomedAt(probe, 15, 3);
  keys.push_back(HomedAt(probe, 0, 1)[0]);
  keys.push_back(HomedAt(probe, 1, 1)[0]);
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    TIndex index;
    std::multimap<std::int64_t, const int*> reference;
    for (std::size_t at = 0; at < keys.size(); ++at) {
      index.emplace(keys[at], &c_arValues[at]);
      reference.emplace(keys[at], &c_arValues[at]);
    }
    ASSERT_EQ(index.capacity(), 16U);
    for (const std::size_t leaving : order) {
      Forget(index, keys[leaving], &c_arValues[leaving]);
      reference.erase(keys[leaving]);
      ASSERT_EQ(index.size(), reference.size());
      for (const std::int64_t key : keys) ASSERT_EQ(Under(index, key), Under(reference, key)) << key;
    }
    EXPECT_EQ(index.begin(), index.end());
  } while (std::ranges::next_permutation(order).found);
}

TEST(NumberIndex, GrowsPastHalfFullAndKeepsEveryEntry) {
  TIndex index;
  EXPECT_EQ(index.capacity(), 0U);
  EXPECT_EQ(Under(index, 5), TEntries{});
  for (int at = 0; at < 8; ++at) index.emplace(1'000'000 + at, &c_arValues[at]);
  EXPECT_EQ(index.capacity(), 16U);
  index.emplace(1'000'008, &c_arValues[8]);
  EXPECT_EQ(index.capacity(), 32U);
  for (int at = 9; at < 300; ++at) index.emplace(1'000'000 + at, &c_arValues[at]);
  EXPECT_EQ(index.capacity(), 1024U);
  EXPECT_EQ(index.size(), 300U);
  for (int at = 0; at < 300; ++at) {
    EXPECT_EQ(Under(index, 1'000'000 + at), (TEntries{{1'000'000 + at, &c_arValues[at]}})) << at;
  }
  EXPECT_EQ(Under(index, 1'000'300), TEntries{});
  EXPECT_EQ(All(index).size(), 300U);
  index.clear();
  EXPECT_EQ(index.size(), 0U);
  EXPECT_EQ(Under(index, 1'000'000), TEntries{});
  index.emplace(7, &c_arValues[7]);
  EXPECT_EQ(Under(index, 7), (TEntries{{7, &c_arValues[7]}}));
}

TEST(NumberIndex, ManyUnderOneNumberLeaveOneByOneAmongOthers) {
  TIndex index;
  std::multimap<std::int64_t, const int*> reference;
  for (int at = 0; at < 600; ++at) {
    // Most under one number, the rest under numbers of their own that stand among them.
    const std::int64_t key = at % 3 == 0 ? 1'000 + at : 42;
    index.emplace(key, &c_arValues[at]);
    reference.emplace(key, &c_arValues[at]);
  }
  ASSERT_EQ(Under(index, 42).size(), 400U);
  // Every other one under the number goes in one pass, as the pass meets them.
  auto [entry, end] = index.equal_range(42);
  std::size_t met = 0;
  while (entry != end) {
    ++met;
    const auto at = entry->second - c_arValues.data();
    entry = at % 2 == 0 ? index.erase(entry) : std::next(entry);
  }
  EXPECT_EQ(met, 400U);
  std::erase_if(reference,
                [](const auto& pair) { return pair.first == 42 && (pair.second - c_arValues.data()) % 2 == 0; });
  EXPECT_EQ(Under(index, 42), Under(reference, 42));
  EXPECT_EQ(Under(index, 42).size(), 200U);
  for (int at = 1'000; at < 1'600; at += 3) EXPECT_EQ(Under(index, at), Under(reference, at)) << at;
  EXPECT_EQ(index.size(), reference.size());
}

TEST(NumberIndex, ARandomWalkAnswersAsAPlainMultimap) {
  std::mt19937 random(20270104);
  TIndex index;
  std::multimap<std::int64_t, const int*> reference;
  TIndex other;
  for (int step = 0; step < 40'000; ++step) {
    // Few numbers, so that runs are long and many entries share one.
    const std::int64_t key = static_cast<std::int64_t>(random() % 2'000) - 1'000;
    const int* value = &c_arValues[random() % 4];
    if (random() % 3 != 0) {
      index.emplace(key, value);
      reference.emplace(key, value);
    } else {
      Forget(index, key, value);
      std::erase_if(reference, [&](const auto& pair) { return pair.first == key && pair.second == value; });
    }
    ASSERT_EQ(index.size(), reference.size()) << step;
    ASSERT_EQ(Under(index, key), Under(reference, key)) << step;
    if (step % 10'000 == 9'999) {
      // A swap hands over the whole of it.
      index.swap(other);
      EXPECT_EQ(index.size(), 0U);
      index.swap(other);
      TEntries expected(reference.begin(), reference.end());
      std::ranges::sort(expected);
      EXPECT_EQ(All(index), expected);
    }
  }
  for (std::int64_t key = -1'000; key < 1'000; ++key) ASSERT_EQ(Under(index, key), Under(reference, key)) << key;
}

}  // namespace
}  // namespace velmar
