/*
 * Drives the capture of silent errors, unhandled exceptions and stack overflows, and checks the
 * resulting messages, log lines and files. The fixture names its own thread as the receiver, so
 * reports wait in that thread's queue until a test pumps them. Time comes from a test clock that
 * stands still between calls to Advance, which makes the interval limits exact. Handlers,
 * developer mode and the receiver's ID are process-wide, so the fixture's destructor puts them
 * back.
 */
#include "logging/exception_capture.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/registry_keys.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {

// Kept out of line so that it has a stack frame of its own: a test looks for this function's name
// in the captured stack.
[[gnu::noinline]] void FailInKnownPlace() { throw EReadError("boom"); }

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// The test's thread stands in for the report thread.
class ExceptionCapture : public testing::Test {
 protected:
  ExceptionCapture() {
    DivertSilentExceptions(nullptr);
    g_ExceptionThreadID = TMessageLoop::Current().ThreadID();
    // The intervals belong to the process, so each test starts a day after the one before.
    static int days = 0;
    // Ten minutes is the longest interval between reports, so a day's gap makes a test's first
    // report due whatever ran before: 1 March for the first test, 2 March for the second.
    m_Clock.SetLocal(EncodeDate(2024, 3, 1) + days++);
    m_Clock.Advance(1h);
  }
  // The body runs before the members are destroyed, so the handlers are removed while the clock,
  // log capture and folder still exist.
  ~ExceptionCapture() override {
    g_ExceptionThreadID = 0;
    SetDeveloperMode(false);
    RemoveExceptionHandlers();
  }

  // Empties the queue, so a later call returns what arrived since this one. A message with another
  // ID fails the test.
  template <class Payload>
  static std::vector<Payload> Received(TMessageID id) {
    std::vector<Payload> payloads;
    test::PumpMessages([&](TMessage& message) {
      EXPECT_EQ(message.ID(), id);
      payloads.push_back(message.Take<Payload>());
    });
    return payloads;
  }
  static std::vector<TExceptionParams> Silent() { return Received<TExceptionParams>(WM_SILENT_EXCEPTION); }
  static std::vector<TUnhandledException> Unhandled() { return Received<TUnhandledException>(WM_RAISE_EXCEPTION); }

  // Raises one error after the pause and takes its report off the queue, leaving nothing for the
  // next call. If no report came, at(0) throws.
  bool IsDueAfter(std::chrono::seconds pause) {
    m_Clock.Advance(pause);
    RaiseUnexpected("x");
    return Silent().at(0).bSend;
  }

  TTempDataFolder m_Folder;
  test::TTestClock m_Clock;
  TLogCapture m_Log;
};

TEST_F(ExceptionCapture, OnlyADueReportCarriesStacks) {
  GuardedSilent("A.B Error=", FailInKnownPlace);
  // Two seconds is well inside the ten minutes, so the second error is still delivered but without
  // stacks.
  m_Clock.Advance(2s);
  const std::string violation = "Access violation at address 00000010 in module";
  ReportSilentError(this, violation, TExceptionType::etInfo);

  const auto reports = Silent();
  ASSERT_EQ(reports.size(), 2U);
  EXPECT_EQ(reports[0].strMsg, "A.B Error=boom");
  // Asserted, not expected, because the next check dereferences the stack.
  ASSERT_TRUE(reports[0].bSend && reports[0].CurrentStack && reports[0].LastExceptionStack);
  EXPECT_THAT(DescribeAddress(FindFirstOwnCaller(reports[0].LastExceptionStack->StackList)),
              HasSubstr("FailInKnownPlace"));
  EXPECT_EQ(m_Log.Count("TExceptionObject.SilentException : SecsBetween="), 1);

  // The address in the text is not read: at 0x10 that would end the process.
  EXPECT_EQ(reports[1].strMsg, violation);
  EXPECT_EQ(reports[1].PointerMsg, 0U);
  EXPECT_EQ(reports[1].etType, TExceptionType::etInfo);
  EXPECT_TRUE(reports[1].Sender.bPresent);
  EXPECT_FALSE(reports[1].bSend || reports[1].CurrentStack || reports[1].LastExceptionStack);
}

TEST_F(ExceptionCapture, AGuardNamesItsSenderOnlyWhenGivenOne) {
  EXPECT_FALSE(GuardedSilent(this, "A.B Error=", FailInKnownPlace));
  EXPECT_FALSE(GuardedSilent("A.C Error=", FailInKnownPlace));

  const auto reports = Silent();
  ASSERT_EQ(reports.size(), 2U);
  EXPECT_EQ(reports[0].strMsg, "A.B Error=boom");
  EXPECT_TRUE(reports[0].Sender.bPresent);
  EXPECT_EQ(reports[1].strMsg, "A.C Error=boom");
  EXPECT_FALSE(reports[1].Sender.bPresent);
}

TEST_F(ExceptionCapture, AReportIsDueEveryTenMinutesOrEveryMinuteForDevelopers) {
  EXPECT_TRUE(IsDueAfter(0s));
  EXPECT_FALSE(IsDueAfter(599s));
  // 599 + 1 = 600 seconds since the last due report: the refused one in between did not restart
  // the interval.
  EXPECT_TRUE(IsDueAfter(1s));
  SetDeveloperMode(true);
  EXPECT_FALSE(IsDueAfter(59s));
  EXPECT_TRUE(IsDueAfter(1s));
}

TEST_F(ExceptionCapture, ABurstIsCutAtTenASecond) {
  for (int second = 0; second < 2; ++second) {
    // The clock does not move in this loop, so all twelve fall in one second and two are dropped.
    for (int i = 0; i < 12; ++i) RaiseUnexpected("x");
    EXPECT_EQ(Silent().size(), 10U);
    m_Clock.Advance(1s);
  }
}

TEST_F(ExceptionCapture, AnExceptionThatEndsAThreadIsReported) {
  InstallExceptionHandlers();
  TThread thread("Worker", FailInKnownPlace);
  thread.Start();
  thread.WaitFor();

  // Read after WaitFor, when the worker has ended and its report is already queued.
  const auto reports = Unhandled();
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].strClassName, "EReadError");
  EXPECT_THAT(reports[0].strThreadInfo, HasSubstr("Worker"));
  EXPECT_EQ(reports[0].LastExceptionStack.value().ThreadID, thread.ThreadID());
  EXPECT_TRUE(m_Log.Contains("TExceptionObject.ExceptionThreadHandler : SendByInterval=True Error=boom"));
}

using ExceptionCaptureDeathTest = ExceptionCapture;

// The log's budget belongs to the process, and the tests before this one spend some of it: this one counts in a
// process of its own, which runs nothing else.
TEST_F(ExceptionCaptureDeathTest, EachUnhandledExceptionRestartsTheIntervalAndTheLogHasABudget) {
  // This style runs the test binary again for the child, up to the death statement, so the child
  // starts with an unspent budget.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto reportsAfter = [&](std::chrono::seconds pause) {
    m_Clock.Advance(pause);
    ExceptionHandler(std::make_exception_ptr(Exception("boom")));
    return Unhandled().size();
  };
  const auto countInFreshProcess = [&] {
    const std::size_t first = reportsAfter(0s);
    std::size_t quiet = 0;
    for (int i = 0; i < 120; ++i) quiet += reportsAfter(599s);
    const std::size_t afterInterval = reportsAfter(600s);
    std::fprintf(stderr, "reports %zu %zu %zu, lines %d %d\n", first, quiet, afterInterval,
                 m_Log.Count("SendByInterval=False"), m_Log.Count("SendByInterval=True"));
    // Ends the child at once with the expected code, without running static destructors. The
    // counts went to stderr, which is unbuffered.
    std::_Exit(0);
  };
  // One report, none within the interval, one after it; of the hundred lines, one went to the first report.
  EXPECT_EXIT(countInFreshProcess(), testing::ExitedWithCode(0), "reports 1 0 1, lines 99 2\n");
}

TEST_F(ExceptionCapture, OverflowsAreNotedOnceInFiveMinutes) {
  // Taken before the clock moves. The test ends 301 seconds later, still on the same day, so both
  // notes go to one file.
  const TDateParts day = DecodeDate(Now());
  const std::uintptr_t stack[] = {17, 42};
  Overflow(stack);
  // Exactly 300 seconds is not yet more than five minutes, so the second overflow adds nothing to
  // the file.
  m_Clock.Advance(300s);
  Overflow(stack);
  const std::string file = fmt::format("Logs/LogStackOverflow_{}_{:02}_{:02}.log", day.nYear, day.nMonth, day.nDay);
  EXPECT_THAT(ReadFileText(m_Folder.Path(file)),
              testing::MatchesRegex("StackOverflow [0-9.]+ 32 Bits\r\n17\r\n42\r\n#{43}\r\n"));
  EXPECT_TRUE(TRegIniFile(ProgramRegistryKey()).ReadBool("MainForm", "StackOverflow", false));
  EXPECT_EQ(m_Log.Count("TExceptionObject.Overflow : STACKOVERFLOW "), 1);

  // More than five minutes after the last one, the next is appended.
  m_Clock.Advance(1s);
  const std::uintptr_t later[] = {99};
  // It is 301 seconds since the note that was written. Had the refused overflow restarted the
  // interval, one second would have passed and this one would be missing.
  Overflow(later);
  EXPECT_THAT(ReadFileText(m_Folder.Path(file)),
              testing::MatchesRegex("StackOverflow [0-9.]+ 32 Bits\r\n17\r\n42\r\n#{43}\r\n"
                                    "StackOverflow [0-9.]+ 32 Bits\r\n99\r\n#{43}\r\n"));
}

TEST(StackTools, DescribeAddresses) {
  // A zero address is left out, and the others are padded to eight hexadecimal digits, with a line
  // break in front of each.
  EXPECT_EQ(StackAddressesToStr({0xABC, 0, 0x401000}), "\r\n00000ABC\r\n00401000");
  EXPECT_THAT(DescribeAddress(CaptureStackAddresses()[0]), HasSubstr("TestBody"));
  // Neither address lies in the program's own code, so the search finds no caller and gives 0.
  const std::uintptr_t foreign[] = {16, UINTPTR_MAX};
  EXPECT_EQ(FindFirstOwnCaller(foreign), 0U);
}

}  // namespace
}  // namespace velmar
