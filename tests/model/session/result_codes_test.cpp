#include "model/session/result_codes.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(ResultCodes, AreNamedOrShownAsSignedNumbers) {
  EXPECT_EQ(ResultCodeToString(0), "BV_OK");
  EXPECT_EQ(ResultCodeToString(-2147483647), "BV_INTERNAL_ERROR");
  EXPECT_EQ(ResultCodeToString(-2147483602), "BV_HISTORY_PERIOD_LIMIT");
  EXPECT_EQ(ResultCodeToString(-2147483642), "-2147483642");  // 0x80000006 is a gap in the table
}

}  // namespace
}  // namespace velmar
