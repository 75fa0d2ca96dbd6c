// Which trade a second-generation trade callback may have read, and on which thread.
#include "api/delivered_trade.h"

#include <thread>

namespace velmar::test {
namespace {

// The flag starts as true, so a query that never ran would fail the callers, which expect false.
// The join must come before the return, since the lambda writes to this local by reference.
bool IsDeliveringOnAnotherThread(const void* trade) {
  bool delivering = true;
  std::thread([&] { delivering = TDeliveredTrade::IsDelivering(trade); }).join();
  return delivering;
}

TEST(DeliveredTrade, OnlyTheTradeUnderWayIsDeliveredAndOnlyToItsOwnThread) {
  const int outer = 1;
  const int inner = 2;
  EXPECT_FALSE(TDeliveredTrade::IsDelivering(&outer));
  {
    const TDeliveredTrade delivery(&outer);
    EXPECT_TRUE(TDeliveredTrade::IsDelivering(&outer));
    EXPECT_FALSE(TDeliveredTrade::IsDelivering(&inner));
    EXPECT_FALSE(TDeliveredTrade::IsDelivering(nullptr));
    EXPECT_FALSE(IsDeliveringOnAnotherThread(&outer));
    {
      const TDeliveredTrade nested(&inner);
      EXPECT_TRUE(TDeliveredTrade::IsDelivering(&inner));
      // Nesting replaces the current trade rather than adding to it: while inner is delivered,
      // outer answers false on the same thread, until the nested object's destructor brings it
      // back.
      EXPECT_FALSE(TDeliveredTrade::IsDelivering(&outer));
      EXPECT_FALSE(IsDeliveringOnAnotherThread(&inner));
    }
    // The outer one is under way again.
    EXPECT_TRUE(TDeliveredTrade::IsDelivering(&outer));
    EXPECT_FALSE(TDeliveredTrade::IsDelivering(&inner));
  }
  EXPECT_FALSE(TDeliveredTrade::IsDelivering(&outer));
  EXPECT_FALSE(IsDeliveringOnAnotherThread(&outer));
}

}  // namespace
}  // namespace velmar::test
