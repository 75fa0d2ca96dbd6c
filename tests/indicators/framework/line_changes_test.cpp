// The answer of a tail update that writes several lines: the earliest bar that changed, as an index of line 0.
#include "indicators/framework/line_changes.h"

#include <gtest/gtest.h>

namespace velmar::test {
namespace {

struct TChangeCase {
  const char* name;
  std::vector<std::size_t> lstLengths;
  std::vector<std::int32_t> lstFirst;  // per line, -1 for unchanged
  std::int32_t nResult;
};

TEST(LineChanges, TheEarliestChangedBarCountsInLineZero) {
  const TChangeCase cases[] = {
      {"nothing changed", {5, 3}, {-1, -1}, -1},
      {"only line 0", {5, 3}, {2, -1}, 2},
      {"a shorter line's first value", {5, 3}, {-1, 0}, 2},
      {"the later of two is ignored", {5, 3}, {4, 1}, 3},
      {"line 0 earlier than the other", {5, 3}, {1, 2}, 1},
      {"before line 0's first value", {3, 5}, {2, 0}, 0},
      {"equal lengths", {4, 4, 4}, {3, -1, 2}, 2},
      {"no lines", {}, {}, -1},
  };
  for (const TChangeCase& c : cases) {
    TDoubleListArray lines;
    for (const std::size_t n : c.lstLengths) lines.emplace_back(n, 0.0);
    EXPECT_EQ(TLineChanges::EarliestChange(lines, c.lstFirst), c.nResult) << c.name;
  }
}

TEST(LineChanges, OnlyADifferentValueIsAChange) {
  TDoubleListArray lines{{1, 2, 3, 4}, {5, 6}};
  TLineChanges changes(lines);
  changes.Write(0, 3, 4);  // the same value
  EXPECT_EQ(changes.Result(), -1);
  changes.Write(1, 1, 7);
  changes.Write(0, 3, 9);
  EXPECT_EQ(changes.First(0), 3);
  EXPECT_EQ(changes.First(1), 1);
  EXPECT_EQ(changes.Result(), 3);
  changes.Write(1, 0, 8);
  EXPECT_EQ(changes.Result(), 2);
  // Mark counts a bar as changed without a value: lines[0][1] is still 2 at the end.
  changes.Mark(0, 1);
  EXPECT_EQ(changes.Result(), 1);
  EXPECT_EQ(lines, (TDoubleListArray{{1, 2, 3, 9}, {8, 7}}));
}

}  // namespace
}  // namespace velmar::test
