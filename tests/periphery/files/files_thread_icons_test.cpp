// The files thread serves queued icon requests to its icon store in batches.
#include <gtest/gtest.h>

#include <chrono>

#include "core/mailboxes.h"
#include "periphery/files/files_thread.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view c_strServed = "TFileIconManager.HandleRequestIconToServer: ";

TEST(FilesThreadIcons, FortyRequestsAreServedFifteenAWakeUpThreeHundredMillisecondsApart) {
  TTempDataFolder folder;
  TTestClock clock;
  TLogCapture log;
  TFilesThread thread;
  ASSERT_TRUE(log.WaitFor("TFilesThread.Execute : FileIconManager created"));
  {
    // Holds the thread until all 40 requests are queued. Otherwise it could wake for the first few
    // and serve a smaller batch, and the counts below would vary.
    const TThreadPause pause(thread.ThreadID());
    for (int i = 0; i < 40; ++i) {
      thread.RequestIcon(TIconIdentifier::Create("T" + std::to_string(i), TIconType::itCompany, TIconDimension::id16x16,
                                                 TIconTheme::ithColor, TIconFormat::ifPNG));
    }
  }
  Settle(thread.ThreadID());
  // The 40 requests go out as 15, 15 and 10, which makes running totals of 15, 30 and 40.
  EXPECT_EQ(log.Count(c_strServed), 15);
  // One millisecond short of the interval must serve nothing; the next one completes the 300 and
  // lets the second batch go.
  clock.Advance(299ms);
  Settle(thread.ThreadID());
  EXPECT_EQ(log.Count(c_strServed), 15);
  clock.Advance(1ms);
  ASSERT_TRUE(log.WaitFor(c_strServed, 30));
  // The wait ends at the 30th line, so the thread is settled again before the exact count can rule
  // out a 31st.
  Settle(thread.ThreadID());
  EXPECT_EQ(log.Count(c_strServed), 30);
  clock.Advance(300ms);
  ASSERT_TRUE(log.WaitFor(c_strServed, 40));
  Settle(thread.ThreadID());
  EXPECT_EQ(log.Count(c_strServed), 40);
  thread.Release();
  thread.WaitFor();
}

}  // namespace
}  // namespace velmar::test
