/*
 * Checks the readings of the running system against what the test brings about itself: its own
 * processor load, a power mode with an extra bit set, and its own stack.
 */
#include "logging/system_info.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

TEST(SystemInfo, ABusyProcessShowsInItsOwnUsageAndTheMachines) {
  GetCpuUsages();
  const std::int64_t before = ProcessCpuTimes(CurrentProcessId())->nUser;
  while (ProcessCpuTimes(CurrentProcessId())->nUser < before + 30'000'000) {
  }
  const TCpuUsages usages = GetCpuUsages();
  EXPECT_TRUE(usages.bProcessFound);
  EXPECT_GT(usages.dProcess, 0);
  EXPECT_GE(usages.dSystem, std::max(usages.dProcess, 1.0));
  EXPECT_EQ(ProcessCpuUsageOf(0x7FFFFFFF), 0);
}

// 0x82 is 128 + 2, so without the top bit it is 2, the balanced mode, while 7 has no name.
TEST(SystemInfo, NamesPowerModesByTheirLowSevenBits) {
  EXPECT_EQ(EffectivePowerModeToStr(0x82), "EffectivePowerModeBalanced");
  EXPECT_EQ(EffectivePowerModeToStr(7), "UnknownPowerMode");
}

TEST(SystemInfo, TheStackTextLeavesOutTheInnermostFrames) {
  const auto whole = SplitLines(CaptureStackText(0));
  EXPECT_EQ(SplitLines(CaptureStackText(1)), std::vector(whole.begin() + 1, whole.end()));
}

}  // namespace
}  // namespace velmar
