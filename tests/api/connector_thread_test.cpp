#include "api/connector_thread.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

#include "api/export_support.h"
#include "api/message_monitor.h"
#include "api/routing_globals.h"
#include "core/globals.h"
#include "core/registry_config.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "net/login/login_store.h"
#include "running_library.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class ConnectorThread : public TRunningLibrary {
 protected:
  static void PostFailures(int count) {
    for (int i = 0; i < count; ++i) PostTask(g_nConnectorThreadID, [] { throw Exception("failure"); });
  }
};

TEST_F(ConnectorThread, KeepsTheLoginWithItsPasswordHashedUntilTheRunEnds) {
  Start("ana@example.test");
  const TLoginRec login = LoginStore::GetLoginRec();
  EXPECT_EQ(login.LoginType, TLoginType::nltEmail);
  EXPECT_EQ(login.strLogin.GetText(), "ana@example.test");
  EXPECT_EQ(login.HashedPassword.GetText(), "A9993E364706816ABA3E25717850C26C9CD0D89D");

  EXPECT_THAT(FinalLog(), Not(HasSubstr("A9993E36")));
  EXPECT_TRUE(LoginStore::GetHashedPassword().IsEmpty());
}

TEST_F(ConnectorThread, OnlyTheFirstLoginRunsTheStartUpButEachTellsTheHost) {
  Start();
  SetInitializedAfterLoginCallback(THost::Record<"afterLogin">);
  PostLoginResult(14);
  Settle(g_nConnectorThreadID);
  EXPECT_FALSE(g_bAfterLogin || g_bStartupComplete);

  PostLoginResult(0);
  PostLoginResult(0);
  ASSERT_TRUE(host.WaitFor("afterLogin", 2));
  EXPECT_TRUE(g_bAfterLogin && g_bStartupComplete);
  EXPECT_EQ(GetLoginCount(), 1);

  const std::string log = FinalLog();
  EXPECT_THAT(log, HasSubstr("TConnectorThread.LoginResult: Result=WrongPass Message=\"from the server\""));
  EXPECT_THAT(log, HasSubstr("ConnectorCallbackSetter.SetInitializedAfterLogin: Result=BV_OK"));
  EXPECT_THAT(log, HasSubstr("FirstLoginDate=31/12/2099"));
  EXPECT_EQ(Occurrences(log, "TInitializationManager.InitializeAfterLogin 33 CreateFrames"), 1);
  EXPECT_FALSE(g_bAfterLogin || g_bStartupComplete);
}

// The performance lines name the steps as they end, so their order in the log is the order of the steps.
TEST_F(ConnectorThread, StartsAndReleasesItsManagersInOrder) {
  Start();
  SetInitializedAfterLoginCallback(THost::Record<"afterLogin">);
  PostLoginResult(0);
  ASSERT_TRUE(host.WaitFor("afterLogin"));
  const std::string log = FinalLog();

  struct TPart {
    std::string_view strPrefix;
    std::vector<std::string_view> lstLabels;
  };
  const TPart parts[] = {
      {"TInitializationManager.InitializeBeforeLogin ",
       {"INITIALIZATIONTIME", "ExceptionObjectThread", "CreateDataFeeder", "CreateLoginManager",
        "CreateExchangeManager", "CreatePopupManager", "InitializeOpenSSL"}},
      {"TInitializationManager.InitializeAfterLogin ", {"01 NewsManager",       "01 VelmarConfigManager",
                                                        "03 SetTheme",          "05 LoadCursor",
                                                        "06 TesouroManager",    "07 LoadHolidays",
                                                        "08 LoadServices",      "09 CreateDataLoader",
                                                        "10 CreateRoteamento",  "11 LoadRotConfigs",
                                                        "12 TrevaneManager",    "13 DataFeedStart",
                                                        "14 LoadMain",          "15 LoadLayouts",
                                                        "16 LoadMainInfos",     "17 LoadCotationGridManager",
                                                        "18 LoadDesktopLists",  "19 LoadCBPapers",
                                                        "20 LoadAlarms",        "21 StartLoadingDesktops",
                                                        "22 LoadToolbars",      "23 LoadTradeDiary",
                                                        "24 LoadStrategies",    "25 CreateAlarmManager",
                                                        "26 LoadMainInfos2",    "27 CreateGerenciadordeAtalhos",
                                                        "30 CreateManagers2",   "30 LoadReplay",
                                                        "30 CreateBlurManager", "31 LoadMainInfos3",
                                                        "32 CreateDDE",         "33 CreateFrames"}},
      // Every manager exists by now, so no step is skipped.
      {"TInitializationManager.DestroyManagers : ",
       {"g_FilesThread Release",
        "g_NewUpdateThread Release",
        "g_AgentSummaryManager",
        "g_DataFeeder Release",
        "g_DataManager Release",
        "g_TimeZoneManager",
        "g_HolidayManager",
        "g_AgentManager",
        "g_ReplayManager",
        "g_CurrencyConverter",
        "g_Roteamento",
        "g_RotConfigManager",
        "g_LanguageMgm",
        "g_FilesThread",
        "g_NewUpdateThread",
        "g_DataFeeder",
        "g_ZephelManager",
        "g_DataLoader",
        "g_DataManager",
        "g_AdjustManager",
        "g_ConnectorCallback",
        "g_ClockManager",
        "g_LoginManager",
        "g_FilesManager",
        "g_ExchangeManager",
        "g_TesouroManager",
        "g_IconManager",
        "g_QvlDataManager",
        "g_NotasDLL",
        "g_StatisticWriter",
        "g_ExceptionObjectThread"}},
  };
  // Where the line of a step is: its label ends the text, before the time or the end of the line.
  const auto linesOf = [&](std::string_view step) {
    std::vector<std::size_t> found;
    for (auto at = log.find(step); at != log.npos; at = log.find(step, at + 1)) {
      const std::string_view rest = std::string_view(log).substr(at + step.size());
      if (rest.starts_with(" |") || rest.starts_with("\r") || rest.starts_with("\n")) found.push_back(at);
    }
    return found;
  };
  for (const TPart& part : parts) {
    std::size_t previous = 0;
    std::string_view previousLabel = "the start";
    for (const std::string_view label : part.lstLabels) {
      const std::string step = fmt::format("{}{}", part.strPrefix, label);
      const std::vector<std::size_t> found = linesOf(step);
      ASSERT_EQ(found.size(), 1U) << step;
      EXPECT_GT(found.front(), previous) << step << " comes after " << previousLabel;
      previous = found.front();
      previousLabel = label;
    }
  }
}

TEST_F(ConnectorThread, AFullLoginCanFollowAMarketOnlyRun) {
  ASSERT_EQ(host.MarketLogin("user", "abc"), BV_OK);
  ASSERT_EQ(host.Login("user", "abc"), BV_OK);
  EXPECT_TRUE(g_bMarketDataOnly);
  EXPECT_THAT(FinalLog(), HasSubstr("************************ DLLMarketInitialize (32 bit) 1."));

  Start();
  EXPECT_FALSE(g_bMarketDataOnly);
}

TEST_F(ConnectorThread, TheEleventhExceptionInARowShutsDown) {
  TTestClock clock;
  Start();
  PostFailures(10);
  Settle(g_nConnectorThreadID);
  clock.Advance(1h);
  PostFailures(10);
  Settle(g_nConnectorThreadID);
  EXPECT_TRUE(IsConnectorReady());

  PostFailures(1);
  ASSERT_TRUE(WaitUntil([] { return g_nConnectorThreadID == 0; }));
  EXPECT_FALSE(IsConnectorReady());
  EXPECT_EQ(SetStateCallback(nullptr), BV_NOT_INITIALIZED);
  EXPECT_THAT(FinalLog(), HasSubstr("TConnectorThread.Execute Too many exceptions in a short period"));
  Start();
}

TEST_F(ConnectorThread, AFailedStartUpStillReleasesWhatExists) {
  ReplaceFile(folder.Path("database"), "a file in the folder's place");
  ASSERT_EQ(host.Login("user", "abc"), BV_OK);
  ASSERT_TRUE(WaitUntil([] { return SetStateCallback(nullptr) == BV_NOT_INITIALIZED; }));
  EXPECT_FALSE(IsConnectorReady());
  EXPECT_EQ(g_TimeZoneManager.load(), nullptr);
  const std::string log = FinalLog();
  EXPECT_THAT(log, HasSubstr("TConnectorThread.Execute EXCEPTION= "));
  EXPECT_EQ(host.Count("initialized"), 0U);
  // The files thread was never created: there is nothing to stop, but its release still writes its line.
  EXPECT_THAT(log, Not(HasSubstr("TInitializationManager.DestroyManagers : g_FilesThread Release")));
  EXPECT_THAT(log, HasSubstr("TInitializationManager.DestroyManagers : g_FilesThread"));
}

TEST_F(ConnectorThread, ExchangeInformationReachesTheTableAndOutlastsTheRun) {
  Start();
  for (int i = 0; i < 11; ++i) SafePostThreadMessage(g_nConnectorThreadID, WM_EXCHANGE_INFO, 7);
  SafePostThreadMessage(g_nConnectorThreadID, WM_EXCHANGE_INFO,
                        ExchangeInfoRec{.strName = "Test", .nExchange = 'Z', .bNew = true});
  Settle(g_nConnectorThreadID);
  EXPECT_THAT(FinalLog(), HasSubstr("TConnectorThread.ProcessMessage: Message=WM_EXCHANGE_INFO ERROR="));

  Start();
  EXPECT_TRUE(g_ExchangeManager.load()->HasExchange('Z'));
}

TEST_F(ConnectorThread, ClearsItsOwnTemporaryFilesAndNobodyElses) {
  const TScopedEnvironment temporary("TMPDIR", folder.Path("host"));
  for (const char* name : {"database/temp/old", "database/temp/sub/kept", "temp/old", "host/CustomPublicView/kept"}) {
    ReplaceFile(folder.Path(name), "x");
  }
  Start();
  EXPECT_FALSE(FileExists(folder.Path("database/temp/old")));
  DLLFinalize();
  EXPECT_FALSE(DirectoryExists(folder.Path("temp")));
  EXPECT_TRUE(FileExists(folder.Path("database/temp/sub/kept")));
  EXPECT_TRUE(FileExists(folder.Path("host/CustomPublicView/kept")));
}

TEST(MessageMonitor, ReportsEachStuckMessageThreeTimes) {
  TTestClock clock;
  TLogCapture log;
  TMessageMonitor monitor;
  const auto reportsAfter = [&](std::chrono::milliseconds time) {
    clock.Advance(time);
    monitor.CheckOnce();
    return log.Count("ConnectorMonitoring: No new messages after 1s, LastMessage=WM_EXCHANGE_INFO. Stack Trace:");
  };
  monitor.Begin(WM_EXCHANGE_INFO);
  for (const int expected : {0, 1, 2, 3, 3}) EXPECT_EQ(reportsAfter(1s), expected);
  monitor.Begin(WM_EXCHANGE_INFO);
  EXPECT_EQ(reportsAfter(1001ms), 4);
  monitor.End();
  EXPECT_EQ(reportsAfter(10s), 4);
}

}  // namespace
}  // namespace velmar::test
