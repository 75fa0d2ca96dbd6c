/*
 * Checks a map that keeps its pairs in a list beside an index, and a map that keeps its keys
 * sorted.
 */
#include <gmock/gmock.h>

#include "core/list_map.h"
#include "core/sorted_map.h"

namespace velmar {
namespace {

using TLetters = TListMap<char, int>;

TLetters Letters(std::string_view keys) {
  TLetters map;
  for (const char key : keys) map.Add(key, key - 'a');
  return map;
}

// The keys in list order, each checked against the index.
std::string Order(const TLetters& map) {
  std::string order;
  for (const auto& [key, value] : map) {
    // Comparing addresses shows an index entry that a removal left pointing at the wrong place.
    EXPECT_EQ(map.Find(key), &value);
    order += key;
  }
  return order;
}

TEST(ListMap, RemovalFillsTheGapWithTheLastPair) {
  // Removing 'b' moves 'd' into its place, giving "adc"; 'c' is then last and leaves without a
  // move.
  auto map = Letters("abcd");
  EXPECT_EQ(map.Remove('b'), 1);
  EXPECT_EQ(Order(map), "adc");
  EXPECT_EQ(map.Remove('c'), 2);
  EXPECT_EQ(map.Remove('c'), std::nullopt);
  EXPECT_EQ(Order(map), "ad");
}

TEST(ListMap, StableRemovalKeepsTheOrder) {
  auto map = Letters("abcd");
  EXPECT_EQ(map.RemoveStable('a'), 0);
  EXPECT_EQ(Order(map), "bcd");
}

TEST(ListMap, ADuplicateKeyIsRefusedOrReplacedInPlace) {
  auto map = Letters("ab");
  EXPECT_THROW(map.Add('a', 7), EListError);
  EXPECT_EQ(*map.Find('a'), 0);
  map.AddOrSetValue('a', 7);
  EXPECT_EQ(*map.Find('a'), 7);
  EXPECT_EQ(Order(map), "ab");
}

TEST(SortedMap, KeepsKeysAscendingAndFindsTheNextGreater) {
  TSortedMap<int, char> map;
  // The value comes before the key here, so the second 30 replaces 'c' with 'C'. For a missing key
  // SearchKey gives the place of the next greater one: 20 gives 1, and 40 gives 2, the size.
  map.SetValue('c', 30);
  map.SetValue('a', 10);
  map.SetValue('C', 30);
  EXPECT_THAT(std::vector(map.begin(), map.end()), testing::ElementsAre(std::pair(10, 'a'), std::pair(30, 'C')));
  EXPECT_THAT(map.SearchKey(10), testing::FieldsAre(true, 0));
  EXPECT_THAT(map.SearchKey(20), testing::FieldsAre(false, 1));
  EXPECT_THAT(map.SearchKey(40), testing::FieldsAre(false, 2));
}

}  // namespace
}  // namespace velmar
