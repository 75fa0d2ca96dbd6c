// The callback a position asset waits with for a pending conversion: taking it forgets it, and a window of about 30
// seconds lets it be replaced five times at most.
#include "routing/positions/waiting_position.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/date_time.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

TEST(AssetWaitingPosition, TakingTheCallbackForgetsIt) {
  TTestClock clock{EncodeDateTime(2026, 3, 2, 10, 0, 0, 0)};
  TAssetWaitingPosition waiting;
  EXPECT_FALSE(waiting.TakeWaitingPosition());

  int nCalled = 0;
  waiting.SetWaitingPosition([&nCalled](TRoteamentoBasicAsset*) { ++nCalled; });
  const TWaitingPositionEvent taken = waiting.TakeWaitingPosition();
  ASSERT_TRUE(taken);
  taken(nullptr);
  EXPECT_EQ(nCalled, 1);
  EXPECT_FALSE(waiting.WaitingPosition());
  EXPECT_FALSE(waiting.TakeWaitingPosition());
}

TEST(AssetWaitingPosition, TakingDoesNotOpenANewWindow) {
  TTestClock clock{EncodeDateTime(2026, 3, 2, 10, 0, 0, 0)};
  TAssetWaitingPosition waiting;
  int nSet = 0;
  for (int i = 1; i <= 6; ++i) {
    waiting.SetWaitingPosition([&nSet, i](TRoteamentoBasicAsset*) { nSet = i; });
    if (const auto taken = waiting.TakeWaitingPosition()) taken(nullptr);
    clock.Advance(std::chrono::seconds(1));
  }
  // The sixth call within the window is refused, so nothing was left to take.
  EXPECT_EQ(nSet, 5);
}

}  // namespace
}  // namespace velmar::test
