/*
 * Registers and releases addresses by hand, moves a test clock between the calls and reads the
 * fault reports that the tracker posts. The tracker compares addresses only, so a member variable
 * or the elements of a vector can play the allocated objects. Reports go to the thread in
 * g_FilesThreadID, which the fixture sets to the test's own, so they wait in its queue until
 * Reports() takes them out.
 */
#include "logging/allocation_tracking.h"

#include <gtest/gtest.h>

#include "core/mailboxes.h"
#include "support/loops.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

class AllocationTracking : public testing::Test {
 protected:
  AllocationTracking() {
    g_FilesThreadID = TMessageLoop::Current().ThreadID();
    m_Clock.Advance(10s);
  }
  ~AllocationTracking() override { g_FilesThreadID = 0; }

  static std::vector<TMemoryDebugInfo> Reports() {
    std::vector<TMemoryDebugInfo> reports;
    test::PumpMessages([&](TMessage& message) {
      const auto [report, stack] = message.Take<TMemoryDebugInfo, TStackAddresses>();
      EXPECT_NE(stack[0], 0U);
      reports.push_back(report);
    });
    return reports;
  }

  test::TTestClock m_Clock{45'000.0};
  int m_nObject = 0;
};

TEST_F(AllocationTracking, ASecondReleaseIsReportedWithTheFirst) {
  AllocationTrackingPush(&m_nObject);
  m_Clock.Advance(12h);
  AllocationTrackingRelease(&m_nObject);
  EXPECT_TRUE(Reports().empty());

  m_Clock.Advance(1h);
  AllocationTrackingRelease(&m_nObject);
  const TMemoryDebugInfo report = Reports().at(0);
  EXPECT_EQ(report.Kind, TAllocationFault::afFreedTwice);
  EXPECT_EQ(report.nAddress, reinterpret_cast<std::uintptr_t>(&m_nObject));
  EXPECT_EQ(report.Info.nFreeCount, 2);
  // 12 hours are 0.5 day: the report keeps the date of the first release, not that of the second,
  // an hour later.
  EXPECT_NEAR(report.Info.dtDateFree - report.Info.dtDateCreated, 0.5, OneSecond);
  // Both stacks begin in this function, so they go on with the same caller.
  EXPECT_NE(report.Info.arCreateStack[0], report.Info.arFreeStack[0]);
  EXPECT_EQ(report.Info.arCreateStack[1], report.Info.arFreeStack[1]);
}

TEST_F(AllocationTracking, UseAfterReleaseIsReportedAgainOnlyAfterTenQuietSeconds) {
  AllocationTrackingPush(&m_nObject);
  EXPECT_TRUE(AllocationTrackingCheckIsValid(&m_nObject));
  AllocationTrackingRelease(&m_nObject);
  // Each check restarts the wait, even one that reports nothing. The checks fall at 0, 6, 12 and
  // 22 s: the one at 12 s is silent because only 6 s have passed since the last, and the one at 22
  // s follows 10 quiet seconds.
  for (const auto& [pause, reports] : {std::pair{0s, 1U}, {6s, 0U}, {6s, 0U}, {10s, 1U}}) {
    m_Clock.Advance(pause);
    EXPECT_FALSE(AllocationTrackingCheckIsValid(&m_nObject));
    EXPECT_EQ(Reports().size(), reports);
  }
  // Pushing the address again makes it a live object, as when memory is reused.
  AllocationTrackingPush(&m_nObject);
  EXPECT_TRUE(AllocationTrackingCheckIsValid(&m_nObject));
}

TEST_F(AllocationTracking, AFullTableForgetsItsObjects) {
  AllocationTrackingPush(&m_nObject);
  AllocationTrackingRelease(&m_nObject);
  const std::vector<char> others(16'385);
  // These pushes overflow the table. A forgotten address counts as valid, and releasing it is not
  // taken for a second release.
  for (const char& other : others) AllocationTrackingPush(&other);
  EXPECT_TRUE(AllocationTrackingCheckIsValid(&m_nObject));
  AllocationTrackingRelease(&m_nObject);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace velmar
