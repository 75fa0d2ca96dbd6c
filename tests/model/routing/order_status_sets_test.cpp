/*
 * Checks the named status sets by sweeping all 256 byte values against hand-written code lists, so
 * that a missing code and a stray one both fail.
 */
#include "model/routing/order_status_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmar {
namespace {

// Each set against every code a status byte can carry: the wire codes that belong, and none beside them.
TEST(OrderStatusSets, HoldTheirWireCodesAndNoOthers) {
  struct TCase {
    const char* name;
    const TOrderStatusSet& set;
    std::vector<int> codes;
  };
  const TCase cases[] = {
      {"open", c_OpenOrderStatuses, {0, 1, 10, 201, 202, 203, 206, 207}},
      {"travelling", c_TravellingStatuses, {6, 10, 14, 201, 202, 203, 206}},
      {"cancellable", c_CancellableStatuses, {0, 1, 10, 207}},
      {"changeable", c_ChangeableStatuses, {0, 1, 9, 10}},
      {"final", c_FinalStatuses, {2, 4, 8, 12, 15, 17, 204, 205}},
  };
  for (const TCase& each : cases) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int code = 0; code < 256; ++code) {
      const bool expected = std::ranges::find(each.codes, code) != each.codes.end();
      EXPECT_EQ(each.set.Contains(TOrderStatus{static_cast<std::uint8_t>(code)}), expected)
          << each.name << " code " << code;
    }
  }
}

TEST(OrderStatusSets, AnEmptySetHoldsNothing) {
  constexpr TOrderStatusSet none{};
  // Evaluated by the compiler, so Contains has to stay usable in constant expressions or the test
  // no longer builds.
  static_assert(!none.Contains(TOrderStatus::bstNew));
  static_assert(c_TravellingStatuses.Contains(TOrderStatus::bstClientCreated));
  EXPECT_FALSE(none.Contains(TOrderStatus{255}));
}

}  // namespace
}  // namespace velmar
