#include "api/unanswered_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

// A routing server that answers one request each millisecond of the wait, and a count whose walk takes the time given.
// A wait for a change ends with the next answer.
class UnansweredWait : public ::testing::Test {
 protected:
  TUnansweredWaitResult Run(std::int64_t requests, std::chrono::nanoseconds walk, std::int64_t limitMs) {
    m_nLeft = requests;
    m_nStart = GetNanoTickCount();
    return WaitForUnansweredRequests({.Count =
                                          [&, walk] {
                                            m_lstCountsAtMs.push_back((GetNanoTickCount() - m_nStart) / NanosPerMilli);
                                            m_Clock.Advance(walk);
                                            return TUnansweredCount{.nLeft = m_nLeft, .nWalkNanos = walk.count()};
                                          },
                                      .WaitForChange =
                                          [&](std::int64_t milliseconds) {
                                            EXPECT_GT(milliseconds, 0);
                                            Answer(1);
                                          },
                                      .Pause =
                                          [&](std::int64_t milliseconds) {
                                            EXPECT_GT(milliseconds, 0);
                                            ++m_nPauses;
                                            Answer(milliseconds);
                                          }},
                                     limitMs);
  }

  // The answers of the milliseconds that pass.
  void Answer(std::int64_t milliseconds) {
    m_Clock.Advance(std::chrono::milliseconds(milliseconds));
    m_nLeft = std::max<std::int64_t>(m_nLeft - milliseconds, 0);
  }

  test::TTestClock m_Clock;
  std::int64_t m_nPauses = 0;
  std::int64_t m_nLeft = 0;
  std::int64_t m_nStart = 0;
  std::vector<std::int64_t> m_lstCountsAtMs;
};

TEST_F(UnansweredWait, EndsAtOnceWhenNothingAwaitsAnAnswer) {
  const TUnansweredWaitResult result = Run(0, 3ms, 5'000);
  EXPECT_EQ(result.nFirst, 0);
  EXPECT_EQ(result.nLeft, 0);
  EXPECT_EQ(result.nCounts, 1);
}

// A walk of 2 ms is followed by none for 40 ms from its beginning, though an answer comes every millisecond: 100
// answers take counts at 0, 40, 80 and 120 ms, and the last finds none left.
TEST_F(UnansweredWait, SpacesDearCountsByTwentyTimesTheirWalk) {
  const TUnansweredWaitResult result = Run(100, 2ms, 5'000);
  EXPECT_EQ(result.nFirst, 100);
  EXPECT_EQ(result.nLeft, 0);
  EXPECT_EQ(m_lstCountsAtMs, (std::vector<std::int64_t>{0, 40, 80, 120}));
  EXPECT_EQ(m_nPauses, 3);
}

// A count of a few orders waits for nothing but the next change: one count per answer.
TEST_F(UnansweredWait, CountsCheapWalksAfterEveryChange) {
  const TUnansweredWaitResult result = Run(3, 10us, 5'000);
  EXPECT_EQ(result.nLeft, 0);
  EXPECT_EQ(m_lstCountsAtMs, (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(m_nPauses, 0);
}

// The limit holds against the spacing: a server that answers too slowly leaves requests, counted a last time at the
// limit and not later. The answers come in the 94 ms that no count walks.
TEST_F(UnansweredWait, CountsALastTimeAtTheLimit) {
  const TUnansweredWaitResult result = Run(1'000, 2ms, 100);
  EXPECT_EQ(result.nFirst, 1'000);
  EXPECT_EQ(m_lstCountsAtMs, (std::vector<std::int64_t>{0, 40, 80, 100}));
  EXPECT_EQ(result.nLeft, 1'000 - 94);
}

}  // namespace
}  // namespace velmar
