#include "routing/orders/unanswered_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>

#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

// The library's clock stands still: a wait ends by what the count does, or once the test moves the clock past its
// limit.
class UnansweredWait : public ::testing::Test {
 protected:
  std::future<std::int64_t>& Wait(std::int64_t limitMs) {
    m_Wait = std::async(std::launch::async, [this, limitMs] { return m_Requests.WaitForNone(limitMs); });
    return m_Wait;
  }
  // A wait that a failed test left behind ends with its limit.
  void TearDown() override {
    while (m_Wait.valid() && m_Wait.wait_for(10ms) != std::future_status::ready) m_Clock.Advance(1h);
  }

  test::TTestClock m_Clock;
  TUnansweredRequests m_Requests;
  std::future<std::int64_t> m_Wait;
};

TEST_F(UnansweredWait, EndsAtOnceWhenNothingAwaitsAnAnswer) { EXPECT_EQ(m_Requests.WaitForNone(5'000), 0); }

// Two answers of three leave the wait waiting; the third ends it, with no time gone on the library's clock.
TEST_F(UnansweredWait, EndsAsTheLastAnswerComes) {
  for (int i = 0; i < 3; ++i) m_Requests.Add();
  std::future<std::int64_t>& left = Wait(5'000);
  // Time for the wait to begin, so that it is woken rather than finding none left as it begins. It cannot end in that
  // time, whenever it begins: some are left, and its clock stands still.
  ASSERT_EQ(left.wait_for(100ms), std::future_status::timeout);
  m_Requests.Remove();
  m_Requests.Remove();
  EXPECT_EQ(m_Requests.Count(), 1);
  EXPECT_EQ(left.wait_for(100ms), std::future_status::timeout);
  m_Requests.Remove();
  ASSERT_EQ(left.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(left.get(), 0);
}

// A count that fell to none and rose again before the wait began does not end it: the wait goes on to its limit and
// answers what is left.
TEST_F(UnansweredWait, EndsAtTheLimitWithWhatIsLeft) {
  m_Requests.Add();
  m_Requests.Remove();
  m_Requests.Add();
  std::future<std::int64_t>& left = Wait(100);
  // The wait reads the clock once it runs: the clock moves until the limit is behind it, whenever it began.
  for (int step = 0; step < 1'000 && left.wait_for(10ms) != std::future_status::ready; ++step) m_Clock.Advance(50ms);
  ASSERT_EQ(left.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(left.get(), 1);
}

}  // namespace
}  // namespace velmar
