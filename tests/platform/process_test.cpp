/*
 * Checks the process queries against the running test program itself, its own path, id, arguments
 * and call stack, so the expected values come from the process or hold as loose bounds.
 */
#include "platform/process.h"

#include <gmock/gmock.h>

namespace velmar {
namespace {

TEST(Process, KnowsItselfAndItsMachine) {
  EXPECT_THAT(ExecutablePath(), testing::EndsWith("/test_platform"));
  EXPECT_EQ(LibraryPath(), ExecutablePath());
  EXPECT_THAT(RunningProcessIds(), testing::Contains(CurrentProcessId()));
  // The outer group is optional, so an empty text passes as well as six pairs of upper-case hex
  // digits.
  EXPECT_THAT(MacAddress(), testing::MatchesRegex("(([0-9A-F]{2}-){5}[0-9A-F]{2})?"));
  EXPECT_EQ(QueryOperatingSystem().strName, "Linux");
  EXPECT_GT(QueryMemory().nProcessResident, 1'000'000);
  EXPECT_GT(QueryMemory().nTotalPhysical, QueryMemory().nProcessResident);
  EXPECT_GE(QueryProcessor().nPhysicalCores, 1);
  EXPECT_TRUE(ProcessCpuTimes(CurrentProcessId()));
  EXPECT_FALSE(ProcessCpuTimes(0));
}

TEST(Process, CommandLineLeavesOutTheProgram) {
  const auto all = testing::internal::GetArgvs();
  EXPECT_EQ(CommandLineArguments(), std::vector(all.begin() + 1, all.end()));
}

TEST(Process, ACapturedStackBeginsAtTheCallerAndNamesIt) {
  const auto stack = CaptureStack(3);
  ASSERT_EQ(stack.size(), 3u);
  // The second argument skips the nearest frame, so index 0 here is the test body's caller,
  // stack[1] above.
  EXPECT_EQ(CaptureStack(1, 1).at(0), stack[1]);
  EXPECT_THAT(DescribeAddress(stack[0]), testing::HasSubstr("TestBody"));
  EXPECT_EQ(LocateAddress(stack[0])->nOffset, stack[0] - LibraryLoadAddress());
  EXPECT_EQ(DescribeAddress(0x1A), "0x1A");
}

}  // namespace
}  // namespace velmar
