#include "api/connector_thread.h"

#include "api/export_support.h"
#include "api/message_monitor.h"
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
  EXPECT_THAT(FinalLog(), HasSubstr("TConnectorThread.Execute EXCEPTION= "));
  EXPECT_EQ(host.Count("initialized"), 0U);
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
