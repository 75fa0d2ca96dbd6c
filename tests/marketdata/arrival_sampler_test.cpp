// How often, and how independently, the real-time messages are picked for a reading of the clock.
#include "marketdata/arrival_sampler.h"

#include <gtest/gtest.h>

namespace velmar::test {
namespace {

// Of a million draws, about one in `oneIn` is picked, and about one in `oneIn` of those follows another pick: the
// binomial spread of each count is under a tenth of the margin allowed.
TEST(ArrivalSampler, PicksOneDrawInSoManyAndEachApartFromTheOneBefore) {
  constexpr int c_nDraws = 1'000'000;
  for (const std::uint32_t oneIn : {1U, 10U, 50U}) {
    TArrivalSampler sampler;
    int picked = 0;
    int pickedAfterAPick = 0;
    bool last = false;
    for (int i = 0; i < c_nDraws; ++i) {
      const bool pick = sampler.Draw(oneIn);
      picked += pick;
      pickedAfterAPick += pick && last;
      last = pick;
    }
    const double expected = double{c_nDraws} / oneIn;
    EXPECT_NEAR(picked, expected, expected * 0.05) << oneIn;
    EXPECT_NEAR(pickedAfterAPick, expected / oneIn, expected / oneIn * 0.25 + 1) << oneIn;
  }
}

// One seed gives one sequence.
TEST(ArrivalSampler, TwoSamplersPickTheSameDraws) {
  TArrivalSampler first;
  TArrivalSampler second;
  for (int i = 0; i < 10'000; ++i) ASSERT_EQ(first.Draw(50), second.Draw(50)) << i;
}

}  // namespace
}  // namespace velmar::test
