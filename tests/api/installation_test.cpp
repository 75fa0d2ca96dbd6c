/*
 * Exercises the start-up checks and the registry tidying through their visible effects: log lines,
 * statistics, posted messages and renamed keys. Each test prepares registry values or log files,
 * calls the function and reads the outcome from the fixture's captures or the registry.
 * VerifyInstall leaves state behind for its next call, so its tests depend on the number and order
 * of calls.
 */
#include "api/installation.h"

#include <gmock/gmock.h>

#include "core/build_profile.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/registry_config.h"
#include "logging/exception_capture.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Installation : public testing::Test {
 protected:
  TTempDataFolder folder;
  TLogCapture log;
  TStatisticCapture statistics;
  TRegIniFile key{ProgramRegistryKey()};
};

TEST_F(Installation, APendingUpdateIsJudgedOnce) {
  const std::string running = GetVersionText();
  // With a NewUpdateVersion, success means that it equals the running version; with an empty one,
  // success means that UpdateVersion differs from the running version. So 0.9 to 7.7 fails, as
  // does the running version without a target.
  const struct {
    std::string from, to, line;
  } cases[] = {
      {"0.9", running, "(Novo Updater) UpdateSuccess Version=0.9. Update Version=" + running},
      {"0.9", "7.7", "(Novo Updater) UpdateFail Version=0.9. Update Version=7.7"},
      {"0.9", "", "(Antigo Updater) UpdateSuccess"},
      {running, "", "(Antigo Updater) UpdateFail Version=" + running},
  };
  for (const auto& [from, to, line] : cases) {
    key.WriteString("", "UpdateVersion", from);
    key.WriteString("", "NewUpdateVersion", to);
    VerifyInstall();
    // This call must find nothing pending, or the line would be counted twice.
    VerifyInstall();
    EXPECT_EQ(log.Count("TInitializationManager.VerifyInstall : " + line), 1) << line;
  }
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stUpdateRestart),
              ElementsAre("0.9|" + running + "|True", "0.9|7.7|False"));
}

TEST_F(Installation, EveryLaterStartCountsAsACrashAndSendsARecentOverflowLog) {
  TTestClock clock(EncodeDate(2024, 3, 10) + 0.5);
  // This test's own loop stands for both threads, so that PumpMessages can read what VerifyInstall
  // posts to them.
  g_ExceptionThreadID = g_FilesThreadID = TMessageLoop::Current().ThreadID();
  std::vector<std::string> sent;
  const auto restartAfterOverflow = [&] {
    key.WriteBool("MainForm", "StackOverflow", true);
    EXPECT_TRUE(VerifyInstall().bStackOverflow);
    sent.clear();
    PumpMessages([&](TMessage& message) {
      const auto* report = message.Find<TExceptionStackRec, std::vector<std::string>>();
      sent.push_back(report ? std::get<1>(*report).at(1) : GetWindowMessageName(message.ID()));
    });
    return sent;
  };
  EXPECT_FALSE(VerifyInstall().bCloseCrash);

  ReplaceFile(folder.Path("Logs/LogStackOverflow_2024_03_06.log"), "a\r\ntoo old\r\n");
  EXPECT_THAT(restartAfterOverflow(), ElementsAre("WM_CHECK_CLOSE_CRASH_REASON"));
  // At noon on 10 March the log named for the 7th is sent, while the one for the 6th, still in the
  // folder, is not.
  ReplaceFile(folder.Path("Logs/LogStackOverflow_2024_03_07.log"), "a\r\nrecent\r\n");
  EXPECT_THAT(restartAfterOverflow(), ElementsAre("recent", "WM_CHECK_CLOSE_CRASH_REASON"));
  g_ExceptionThreadID = g_FilesThreadID = 0;

  // StackOverflow is not written again here, so false shows that the previous start cleared it.
  EXPECT_FALSE(VerifyInstall().bStackOverflow);
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stCloseCrash), ElementsAre("True||", "True||", "False||"));
}

TEST_F(Installation, LayoutsAreRenumberedAndMadeUniqueWithAllTheyHold) {
  const TRegistryKey layouts(RegistryKeys().strLayoutGraphic);
  for (const char* name : {"03Chart", "05Book", "08Chart", "09Chart"})
    layouts.SubKey(name).SubKey("Pane").WriteString("Was", name);
  OrganizeLayouts();
  // The prefix becomes the position and a repeated name gains a suffix: 08Chart is third, hence
  // 02, and the second Chart, hence _1.
  EXPECT_THAT(layouts.SubKeyNames(), ElementsAre("00Chart", "01Book", "02Chart_1", "03Chart_2"));
  EXPECT_EQ(layouts.SubKey("02Chart_1\\Pane").ReadString("Was"), "08Chart");
}

TEST_F(Installation, ASectionIsNeverMovedOverAnother) {
  const TRegistryKey views(RegistryKeys().strMarketView);
  for (const char* name : {"00A", "00B", "01B"}) views.SubKey(name).WriteString("Was", name);
  OrganizeMarketView();
  EXPECT_TRUE(log.Contains("TInitializationManager.OrganizeMarketView: Exception 2="));
  EXPECT_EQ(views.SubKey("01B_1").ReadString("Was"), "01B");
}

TEST_F(Installation, ReportsNoMoreMonitorsThanAreCounted) {
  SendMonitorInformation();
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stMonitorInfo), IsEmpty());

  const TRegIniFile monitors("Software\\Brivanto\\Monitors");
  // Sections 0 and 1 are both filled below, but with a count of 1 a single monitor is reported.
  monitors.WriteInteger("", "Count", 1);
  for (const auto& [name, value] : {std::pair{"Width", 1920}, {"Height", 1080}, {"PPI", 96}, {"Primary", 1}}) {
    monitors.WriteInteger("0", name, value);
    monitors.WriteInteger("1", name, value);
  }
  SendMonitorInformation();
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stMonitorInfo), ElementsAre("True|1920x1080|96"));
}

}  // namespace
}  // namespace velmar::test
