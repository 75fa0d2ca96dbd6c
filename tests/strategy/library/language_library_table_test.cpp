/*
 * Pins the library function table: its 343 rows, the lookup by id with its bounds, and which ids a
 * replay may call.
 */
#include "strategy/library/language_library_table.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(LanguageLibraryTable, HasARowForEachIdAndNoneOutside) {
  EXPECT_EQ(LibraryFunctionTable.size(), 343u);
  EXPECT_EQ(GetLibraryFunction(-1), nullptr);
  EXPECT_EQ(GetLibraryFunction(343), nullptr);
  ASSERT_NE(GetLibraryFunction(265), nullptr);
  // A row can exist without a body, so finding the row does not mean there is something to call.
  EXPECT_EQ(GetLibraryFunction(265)->Body, nullptr);
  EXPECT_EQ(GetLibraryFunction(0), &LibraryFunctionTable[0]);
}

// The plots, drawings, settings, alerts, selection, console and order verbs are not repeated by a replay.
TEST(LanguageLibraryTable, AReplaySkipsWhatHasAVisibleEffect) {
  for (const std::int32_t id :
       {0,   5,   6,   13,  18,  20,  28,  29,  30,  136, 139, 141, 144, 146, 147, 151, 154, 160, 162,
        168, 262, 263, 264, 266, 268, 275, 279, 291, 304, 310, 314, 315, 318, 319, 322, 338, 341})
    EXPECT_FALSE(IsAllowedOnMissingCalls(id)) << id;
  // Many of these ids are neighbours of skipped ones, such as 4 beside 5, so a row shifted by one
  // shows up.
  for (const std::int32_t id : {1,   4,   14,  17,  21,  24,  27,  135, 137, 138, 140, 142, 143, 148,
                                161, 163, 167, 265, 269, 271, 290, 305, 309, 313, 316, 321, 337, 342})
    EXPECT_TRUE(IsAllowedOnMissingCalls(id)) << id;
}

}  // namespace
}  // namespace velmar
