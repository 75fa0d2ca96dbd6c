// The check for a new version: its retries, the polling timer, and what reaches the host's windows.
#include <gtest/gtest.h>

#include "core/mailboxes.h"
#include "periphery/files/files_thread.h"
#include "periphery/updates/update_thread.h"
#include "support/test_clock.h"
#include "update_fixture.h"

namespace velmar::test {
namespace {

using updater::TUpdateStatus;
using namespace std::chrono_literals;

class UpdateCheck : public UpdateManagerTest {
 protected:
  TNewUpdateManager& MakeWithVersionHost() {
    TUpdateManagerSetup setup = BaseSetup();
    setup.Hosts.strVersionURL = m_Version.Url();
    return Make(std::move(setup));
  }
  void Advance(std::chrono::milliseconds duration) {
    m_Clock.Advance(duration);
    Pump();
  }
  std::size_t Requests() const { return m_Version.Paths().size(); }

  TTestClock m_Clock{EncodeDateTime(2026, 3, 2, 10, 58, 30, 0)};
};

TEST_F(UpdateCheck, FiveFailedChecksWaitLongerEachTimeThenPostTheError) {
  MakeWithVersionHost();
  Handle(TMessage(WM_VERIFY_UPDATE));
  Pump();
  const std::pair<std::chrono::milliseconds, int> waits[] = {{10ms, 1}, {100ms, 2}, {1000ms, 3}, {10000ms, 4}};
  for (const auto& [wait, attempt] : waits) {
    ASSERT_EQ(Requests(), static_cast<std::size_t>(attempt));
    EXPECT_EQ(m_Log.Count(fmt::format("TNewUpdateManager.WMVerifyUpdate: [Failed] | Attempt={} MaxAttempts=5 Wait={} "
                                      "Error=\"StatusCode=500 ResponseText=Not OK URL=",
                                      attempt, wait.count())),
              1)
        << m_Log.Text();
    Advance(wait - 1ms);
    EXPECT_EQ(Requests(), static_cast<std::size_t>(attempt)) << "not before " << wait.count() << " ms";
    EXPECT_EQ(Find(WM_VERIFY_UPDATE_RETURN), nullptr);
    Advance(1ms);
  }
  ASSERT_EQ(Requests(), 5U);
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TNewUpdateManager.WMVerifyUpdate: [LimitReached] | StatusCode=500"));
  EXPECT_EQ(m_Log.Count("TNewUpdateManager.WMVerifyUpdate : Conectado a 0 segundos. StatusCode=500"), 5);
  ASSERT_TRUE(PumpUntilMain(WM_VERIFY_UPDATE_RETURN));
  const auto& info = Find(WM_VERIFY_UPDATE_RETURN)->Get<UpdateInfoRec>();
  EXPECT_EQ(info.UpdateResult, TUpdateQueryResult::uqError);
  EXPECT_EQ(info.strNewVersion, "1.0.0.1");
  EXPECT_EQ(CountMain(WM_WILL_VERIFY_UPDATE), 1) << "announced before the first attempt only";
  Advance(20'000ms);
  EXPECT_EQ(Requests(), 5U) << "no sixth attempt";
  EXPECT_EQ(m_Statistics.Named("UpdateHttpFail").front(), "UnknownError|0|");
}

// The minute comes from the driven clock: 59, the fake draw, is when a beta build polls.
TEST_F(UpdateCheck, AFailedCheckOfThePollingTimerIsNotRetried) {
  MakeWithVersionHost();
  ASSERT_EQ(m_Manager->PoolingMinute(), 59);
  Advance(59'999ms);
  EXPECT_EQ(Requests(), 0U);
  Advance(1ms);
  ASSERT_EQ(Requests(), 1U) << "at 10:59:30";
  EXPECT_TRUE(m_Log.Contains("#Log#Warning     TNewUpdateManager.WMVerifyUpdate: [Pooling] | StatusCode=500"));
  ASSERT_TRUE(PumpUntilMain(WM_VERIFY_UPDATE_RETURN));
  EXPECT_EQ(Find(WM_VERIFY_UPDATE_RETURN)->Get<UpdateInfoRec>().UpdateResult, TUpdateQueryResult::uqError);
  Advance(11'000ms);
  EXPECT_EQ(Requests(), 1U);
  Advance(60'000ms);
  EXPECT_EQ(Requests(), 1U) << "11:00:30 is no polling minute";
}

TEST_F(UpdateCheck, PollsOnceAnHourTwiceOrSixTimesByTheBuildsChannel) {
  using enum TVelmarVersionType;
  for (int minute = 0; minute < 60; ++minute) {
    EXPECT_EQ(TNewUpdateManager::IsPollingMinute(putStable, minute, 45), minute == 45) << minute;
    EXPECT_EQ(TNewUpdateManager::IsPollingMinute(putBeta, minute, 45), minute == 45 || minute == 15) << minute;
    EXPECT_EQ(TNewUpdateManager::IsPollingMinute(putAlpha, minute, 45), minute % 10 == 0) << minute;
  }
}

TEST_F(UpdateCheck, TheLatestVersionIsReportedAsTheRunningOne) {
  MakeWithVersionHost();
  m_Version.Serve("/version/", {200, OfferedVersion({}, false, true)});
  Handle(TMessage(WM_VERIFY_UPDATE));
  ASSERT_TRUE(PumpUntilMain(WM_VERIFY_UPDATE_RETURN));
  const auto& info = Find(WM_VERIFY_UPDATE_RETURN)->Get<UpdateInfoRec>();
  EXPECT_EQ(info.UpdateResult, TUpdateQueryResult::uqNotAvailable);
  EXPECT_EQ(info.UpdateStatus, TUpdateStatus::usUnknown);
  EXPECT_EQ(info.strNewVersion, "1.0.0.1");
  EXPECT_EQ(info.nDownloadSize, 2147483647);
  EXPECT_EQ(m_Version.Paths().front(), "/version/velmardll/beta/1.0.0.1/to/latest/en-US_x64");
  EXPECT_TRUE(
      m_Log.Contains("TNewUpdateManager.WMVerifyUpdate: 2.0.0.0 Video=vid Header= Footer= strType=beta "
                     "BugVersion=False IsLatest=True URL="));
  EXPECT_EQ(m_Statistics.Named("UpdateConnection"), std::vector<std::string>{"WMVerifyUpdate|Success|"});
}

TEST_F(UpdateCheck, ABugVersionWithoutNotesIsNecessaryAndAsksTheSecondWindowToSave) {
  MakeWithVersionHost();
  m_Version.Serve("/version/", {200, OfferedVersion({}, true, false, nlohmann::json::array())});
  Handle(TMessage(WM_VERIFY_UPDATE));
  ASSERT_TRUE(PumpUntilMain(WM_VERIFY_UPDATE_RETURN));
  const auto& info = Find(WM_VERIFY_UPDATE_RETURN)->Get<UpdateInfoRec>();
  EXPECT_EQ(info.UpdateResult, TUpdateQueryResult::uqNecessary);
  EXPECT_EQ(info.UpdateStatus, TUpdateStatus::usVerifying);
  EXPECT_EQ(info.strNewVersion, "2.0.0.0");
  EXPECT_EQ(info.strLastVideo, "vid");
  ASSERT_EQ(m_lstSecond.size(), 1U);
  EXPECT_EQ(m_lstSecond[0].ID(), WM_SAVE_ON_UPDATE);
  EXPECT_EQ(m_Manager->Features(),
            std::vector<std::string>{"  - In this update, we made several improvements to give you the best "
                                     "performance possible on your platform."});
  EXPECT_TRUE(m_Manager->IsBugVersion());
  EXPECT_FALSE(m_Manager->IsCurrentVersion());

  Handle(TMessage(WM_REQUEST_UPDATE_NEWS));
  ASSERT_TRUE(PumpUntilMain(WM_REQUEST_UPDATE_NEWS_RETURN));
  EXPECT_EQ(Find(WM_REQUEST_UPDATE_NEWS_RETURN)->Get<std::vector<std::string>>(), m_Manager->Features());
}

TEST_F(UpdateCheck, ANewChannelIsCheckedAtOnce) {
  MakeWithVersionHost();
  m_Version.Serve("/version/", {200, OfferedVersion({})});
  Handle(TMessage(WM_REFRESH_UPDATE_TYPE, TVelmarVersionType::putStable));
  ASSERT_TRUE(PumpUntilMain(WM_VERIFY_UPDATE_RETURN));
  EXPECT_TRUE(m_Log.Contains(
      "TNewUpdateManager.WMRefreshUpdateType: OldUpdateType=Beta NewUpdateType=Stable UpdateResult=Unknown"));
  EXPECT_EQ(m_Version.Paths(), std::vector<std::string>{"/version/velmardll/beta/to/stable/en-US_x64"});
  EXPECT_EQ(m_Manager->UpdateResult(), TUpdateQueryResult::uqAvailable);
  EXPECT_EQ(m_Manager->UpdateStatus(), TUpdateStatus::usAvailable);
}

TEST_F(UpdateCheck, ARefusedCertificateIsCountedApart) {
  sandbox::TAuthority stranger;
  THttpsServer untrusted{stranger.Issue(), [](const TSeenHttpRequest&) { return THttpAnswer{200, "{}"}; }};
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = untrusted.Url();
  Make(setup);
  Handle(TMessage(WM_VERIFY_UPDATE));
  Pump();
  EXPECT_EQ(m_Statistics.Named("UpdateHttpFail"), std::vector<std::string>{"CertError|12175|"});
  EXPECT_TRUE(m_Log.Contains("[Failed] | Attempt=1 MaxAttempts=5 Wait=10 Error=\"Exception="));
}

// Without the version service or a download host, a check asks nobody and waits for nothing.
TEST_F(UpdateCheck, NothingConfiguredMeansNoRequest) {
  Make(BaseSetup());
  Handle(TMessage(WM_VERIFY_UPDATE));
  ASSERT_TRUE(PumpUntilMain(WM_VERIFY_UPDATE_RETURN));
  EXPECT_EQ(Find(WM_VERIFY_UPDATE_RETURN)->Get<UpdateInfoRec>().UpdateResult, TUpdateQueryResult::uqError);
  EXPECT_TRUE(m_Log.Contains("TNewUpdateManager.TryChooseFileProvider: [NoProvider] | Version=1"));
  Advance(20'000ms);
  EXPECT_FALSE(m_Log.Contains("[Failed]"));
}

// The manifest of the manifest hosts names the hosts; when neither answers, the manifest's own copy does.
TEST_F(UpdateCheck, TheCheckGoesToTheDrawnHostOfTheManifest) {
  TUpdateHost manifests{m_Authority};
  TUpdateHost listed{m_Authority};
  TUpdateHost embedded{m_Authority};
  manifests.Serve(
      "/desktop/brivanto/ota/providers.json",
      {200,
       nlohmann::json{
           {"version", 3},
           {"providers", {{{"url", listed.Host() + "/"}, {"weight", 1.0}}, {{"url", "unused.test/"}, {"weight", 0.0}}}}}
           .dump()});
  for (TUpdateHost* host : {&listed, &embedded}) host->Serve("/version/", {200, OfferedVersion({})});
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.lstManifestHosts = {manifests.Host(), "127.0.0.1:1"};
  setup.Hosts.lstProviderHosts = {embedded.Host()};
  Make(setup);
  Handle(TMessage(WM_VERIFY_UPDATE));
  Pump();
  EXPECT_TRUE(
      m_Log.Contains("TNewUpdateManager.TryGetManifestFromURL: [Remote] | URL=\"https://127.0.0.1:1/"
                     "desktop/brivanto/ota/providers.json\" Error=\""))
      << "the last location is drawn first";
  ASSERT_EQ(manifests.Paths().size(), 1U);
  EXPECT_EQ(listed.Paths().size(), 1U);
  EXPECT_TRUE(embedded.Paths().empty());
  EXPECT_EQ(m_Statistics.Named("UpdateProvider"), std::vector<std::string>{"brivanto|" + listed.Host() + "/|"});

  m_Manager.reset();
  setup.Hosts.lstManifestHosts = {"127.0.0.1:1"};
  Make(setup);
  Handle(TMessage(WM_VERIFY_UPDATE));
  Pump();
  EXPECT_EQ(embedded.Paths().size(), 1U);
  EXPECT_TRUE(m_Log.Contains("TNewUpdateManager.TryChooseFileProvider: [SingleProvider] | Provider=\"" +
                             embedded.Host() + "/\""));
}

TEST_F(UpdateCheck, TheManifestHostsAreAskedAsABrowserWould) {
  TUpdateHost manifests{m_Authority};
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.lstManifestHosts = {manifests.Host()};
  Make(setup);
  Handle(TMessage(WM_VERIFY_UPDATE));
  Pump();
  ASSERT_EQ(manifests.Paths(), std::vector<std::string>{"/desktop/brivanto/ota/providers.json"});
  EXPECT_EQ(FindHttpHeader(manifests.Requests()[0].Headers, "User-Agent"),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 "
            "Safari/537.36 Edg/144.0.0.0");
  EXPECT_TRUE(m_Log.Contains("TNewUpdateManager.TryGetManifestFromURL") == false) << "a 500 is no error line";
}

// This library's update thread makes no manager: the check that it posts itself goes unanswered, and it leaves the
// files thread's log request manager alone.
TEST(UpdateThread, IdlesInThisLibrary) {
  TTempDataFolder folder;
  TLogCapture log;
  TFilesThread files;
  ASSERT_TRUE(WaitUntil([] { return g_LogRequestManagerHandle.load() != NoWindow; }));
  CreateNewUpdateThread();
  ASSERT_NE(g_NewUpdateThread, nullptr);
  EXPECT_EQ(g_UpdateThreadID, g_NewUpdateThread->ThreadID());
  g_NewUpdateThread->Start();
  ASSERT_TRUE(log.WaitFor("TNewUpdateThread.Execute: [FirstMessage] | Message=WM_VERIFY_UPDATE"));
  TNewUpdateThread::DownloadUpdate();
  Settle(g_UpdateThreadID);
  StopNewUpdateThread();
  EXPECT_TRUE(log.Contains("TNewUpdateThread.Execute Terminated ThreadID="));
  DestroyNewUpdateThread();
  EXPECT_EQ(g_NewUpdateThread, nullptr);
  EXPECT_EQ(g_UpdateThreadID, 0U);
  EXPECT_FALSE(log.Contains("m_UpdateManager = nil"));
  EXPECT_FALSE(log.Contains("#Log#Updater"));
  EXPECT_NE(g_LogRequestManagerHandle.load(), NoWindow);
}

}  // namespace
}  // namespace velmar::test
