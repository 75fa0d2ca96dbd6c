#include "net/server_list.h"

#include <gmock/gmock.h>

#include "core/globals.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "net/connection_options.h"
#include "net/connection_rules.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum TConnectionMode;
using enum TProductEdition;

constexpr const char* c_strHeader = "//01/02/2024 10:11:12.345";

class ServerList : public testing::Test {
 protected:
  ~ServerList() override { TServerListManager::Finalize(); }

  static TServerListManager ManagerOf(std::vector<std::string> lines, BrivantoServiceType service = nstKrovan,
                                      TServerExchangeRec filter = {}) {
    lines.insert(lines.begin(), c_strHeader);
    TServerListManager::SetServerList(service, lines);
    return {service, cmDefault, 0, filter};
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(ServerList, AShortLineTakesTheDefaults) {
  const auto entry = ParseServerLine("10.0.0.1:a.example:", {}, 543);
  EXPECT_EQ(entry.nPriority, 0);
  EXPECT_EQ(entry.strIP, "10.0.0.1");
  EXPECT_EQ(entry.nPort, 543);
  EXPECT_EQ(entry.dtStartTime, 0);
  EXPECT_EQ(entry.dtEndTime, EncodeTime(23, 59, 59, 0));
  EXPECT_EQ(entry.nWeight, 1);
  EXPECT_TRUE(entry.arExchanges.empty());
}

TEST_F(ServerList, AFullLineFillsEveryField) {
  const auto entry = ParseServerLine("2:lb.example:lb.example:99:8:30:0:18:0:5:-03:30:2:-4:66,1,0;70,2,0:x", {}, 543);
  EXPECT_EQ(entry.nPriority, 2);
  EXPECT_TRUE(entry.IsLoadBalancer());
  EXPECT_EQ(entry.nPort, 99);
  EXPECT_EQ(entry.dtStartTime, EncodeTime(8, 30, 0, 0));
  EXPECT_EQ(entry.dtEndTime, EncodeTime(18, 0, 5, 0));
  EXPECT_DOUBLE_EQ(entry.tsTimeZoneOffset, -3.5 / 24);
  EXPECT_EQ(entry.nUptimeType, TUptimeType::utWeekdays);
  EXPECT_EQ(entry.nWeight, 1);
  EXPECT_EQ(ServerExchangesToString(entry.arExchanges), "B,1,0;F,2,0");
}

TEST_F(ServerList, OnlyAMultiRegionListHasPrioritiesOfTwoDigits) {
  EXPECT_EQ(ParseServerLine("12:10.0.0.1:a:1", {.strMultiRegionID = "sa"}, 0).nPriority, 12);
  EXPECT_EQ(ParseServerLine("12:10.0.0.1:a:1", {}, 0).strIP, "12");
}

TEST_F(ServerList, ABadLineIsSkippedAndCostsTheListItsVersion) {
  const std::vector<std::string> lines = {
      c_strHeader, "10.0.0.1:a:1:24:0:0",          "10.0.0.2:b:1:::::::::::66,1,0",
      "",          "10.0.0.3:c:1:::::::::::B,1,0", "10.0.0.4:d:1:::::::::::70,1,0;66,1,0"};
  const auto list = ParseServerList(nstZephel, lines);
  EXPECT_EQ(list.lstServers.size(), 2U);
  EXPECT_EQ(list.svVersion, TServerVersion::Empty());
  EXPECT_EQ(ServerExchangesToString(list.arExchanges), "B,1,0;F,1,0");
  EXPECT_EQ(m_Log.Count("TServerListManager.ParseServerList : Line=\""), 2);
}

TEST_F(ServerList, AWeightIsAChance) {
  const auto servers = ManagerOf({"10.0.0.3:heavy:1::::::::::3", "10.0.0.1:light:1::::::::::1"});
  ASSERT_EQ(servers.SumWeight(), 4);
  for (int draw = 1; draw <= 4; ++draw) {
    EXPECT_EQ(servers.GetServerAddressByIndex(servers.FindIndexByWeight(draw)), draw == 1 ? "light" : "heavy");
  }
  EXPECT_EQ(servers.GetItemByIndex(2), "heavy");
  EXPECT_EQ(servers.GetItemByIndex(3), "10.0.0.3");
  EXPECT_EQ(servers.GetItemByIndex(4), "");
  EXPECT_EQ(servers.GetItemPortByIndex(4), "0");
}

TEST_F(ServerList, TheHostCanForbidAddresses) {
  OverrideCommandLineForTests(std::vector<std::string>{"-hostnameonly"});
  EXPECT_EQ(ManagerOf({"10.0.0.1:a:1"}).GetItemByIndex(1), "a");
  OverrideCommandLineForTests(std::nullopt);
}

TEST_F(ServerList, LevelsOpenOneNumberAtATime) {
  auto servers = ManagerOf({"2:10.0.0.2:b:1", "0:10.0.0.1:a:1"});
  for (const int count : {1, 1}) {
    EXPECT_EQ(servers.Count(), count);
    EXPECT_TRUE(servers.IncreasePriority());
  }
  EXPECT_EQ(servers.TotalCount(), 4);
  EXPECT_FALSE(servers.IncreasePriority());
  servers.LoadFromFile();
  EXPECT_EQ(servers.Count(), 1);
}

TEST_F(ServerList, AServerIsOnlineInItsOwnZoneAndOnItsOwnDays) {
  const auto servers = ManagerOf({"10.0.0.1:a:1:9:0:0:18:0:0:-03:00:2"});
  test::TTestClock clock;
  const std::pair<TDateTime, bool> cases[] = {
      {EncodeDateTime(2024, 2, 2, 11, 59, 59, 999), false}, {EncodeDateTime(2024, 2, 2, 12, 0, 0, 0), true},
      {EncodeDateTime(2024, 2, 2, 21, 0, 0, 0), true},      {EncodeDateTime(2024, 2, 2, 21, 0, 0, 1), false},
      {EncodeDateTime(2024, 2, 3, 15, 0, 0, 0), false},  // a Saturday
  };
  for (const auto& [utc, online] : cases) {
    clock.SetUtc(utc);
    EXPECT_EQ(servers.IsServerOnline(1), online) << DateTimeToStr(utc);
  }
}

TEST_F(ServerList, MarketDataKeepsOnlyServersOfTheFilterAndFallsBackToTheBuiltInList) {
  m_Folder.WriteConfig("servers/VELMARSERVERZEPHEL.txt",
                       "\xEF\xBB\xBF"
                       "10.0.0.9:built-in:::::::::::"
                       ":77,1,0\r\n\r\n");
  const std::vector<std::string> lines = {"10.0.0.1:everything:1", "10.0.0.2:delayed:1:::::::::::66,2,0",
                                          "10.0.0.3:live:1:::::::::::70,1,0;66,1,0"};

  const auto live = ManagerOf(lines, nstZephel, {'B', 1, 0});
  ASSERT_EQ(live.Count(), 1);
  EXPECT_EQ(live.GetServerAddressByIndex(0), "live");

  const auto other = ManagerOf(lines, nstZephel, {'M', 1, 0});
  EXPECT_EQ(other.GetServerIPByIndex(0), "10.0.0.9");
  EXPECT_EQ(other.GetServerPortByIndex(0), "443");
}

// A built-in line that cannot be read is skipped; a market-data line without exchanges is no server, which a developer
// hears of.
TEST_F(ServerList, TheBuiltInListSkipsWhatItCannotUse) {
  m_Folder.WriteConfig("servers/VELMARSERVERZEPHEL.txt",
                       "10.0.0.7:bad-hour:1:25:0:0:23:0:0\r\n"
                       "10.0.0.8:no-exchanges:8\r\n"
                       "10.0.0.9:good:9:::::::::::77,1,0\r\n");
  for (const bool developer : {false, true}) {
    SetDeveloperMode(developer);
    const auto servers = ManagerOf({}, nstZephel, {'M', 1, 0});
    SetDeveloperMode(false);
    ASSERT_EQ(servers.Count(), 1);
    EXPECT_EQ(servers.GetServerAddressByIndex(0), "good");
    EXPECT_EQ(m_Log.Count("#Silent#Erro de Cadastro no MD de servidor (AVISAR MD IMEDIATAMENTE) FULL= 10.0.0.8:8"),
              developer ? 1 : 0);
  }
  EXPECT_EQ(m_Log.Count("TServerListManager.ResetToDefault: Line=\"10.0.0.7:bad-hour:1:25:0:0:23:0:0\" | "), 2);
}

TEST_F(ServerList, ASnapshotIsSharedAndSurvivesItsReplacement) {
  ManagerOf({"10.0.0.1:old:1"});
  const auto snapshot = TServerListManager::GetServerList(nstKrovan, cmDefault);
  EXPECT_EQ(snapshot, TServerListManager::GetServerList(nstKrovan, cmDefault));
  TServerListManager::ChangeConnectionType();
  EXPECT_TRUE(TServerListManager::GetServerList(nstKrovan, cmDefault)->lstServers.empty());
  EXPECT_EQ(snapshot->lstServers.at(0).strAddress, "old");
}

TEST_F(ServerList, FilesListsAndPortsFollowTheEdition) {
  using Rules = TConnectionBusinessRules;
  EXPECT_EQ(Rules::GetServerFilePath(nstInfo, cmForceStaging), m_Folder.Path("InfoSSLServerAddr3.dat"));
  EXPECT_EQ(Rules::GetServerFilePath(nstZephel, cmDefault, {peMarlow, true, true}),
            m_Folder.Path("server/global/staging/ServerAddr7.dat"));
  EXPECT_EQ(Rules::GetServerDefaultName(nstKrovan, {peHalvard}), "HalvardServerKrovan");
  EXPECT_EQ(Rules::GetServerDefaultName(nstZephelReplay, {peTessen}), "VelmarServerZephelReplay");
  EXPECT_EQ(Rules::GetServerDefaultPort(nstKrovan, {peCripto}), 23300);

  const std::pair<TServerExchanges, int> stagingPorts[] = {{{{'B', 1, 0}}, 843}, {{{'B', 2, 0}}, 543},
                                                           {{{'c', 1, 0}}, 543}, {{{'v', 4, 0}}, 643},
                                                           {{{'v', 3, 0}}, 443}, {{}, 443}};
  for (const auto& [exchanges, port] : stagingPorts) EXPECT_EQ(Rules::GetStagingPort(nstZephel, exchanges), port);
}

TEST(ServerOptions, EachClientHearsOnlyItsOwnKey) {
  const auto text = " -h  10.0.0.1 543 -h-nossl -m2 STAGING -m prod -m-ssl -mr 10.0.0.2";

  const auto routing = ParseServerOptions(text, nstKrovan, 0);
  ASSERT_TRUE(routing.Endpoint);
  EXPECT_EQ(routing.Endpoint->strAddress + ":" + routing.Endpoint->strPort, "10.0.0.1:543");
  EXPECT_EQ(routing.bSSL, false);

  EXPECT_EQ(ParseServerOptions(text, nstZephel, 0).bProduction, true);
  EXPECT_EQ(ParseServerOptions(text, nstZephel, 1).bProduction, false);
  EXPECT_EQ(ParseServerOptions(text, nstZephel, 2).bSSL, true);
  EXPECT_FALSE(ParseServerOptions(text, nstZephel, 2).IsManual());
  EXPECT_FALSE(ParseServerOptions(text, nstZephelReplay, 0).IsManual());
  EXPECT_FALSE(ParseServerOptions(text, nstInfo, 0).IsManual());
}

TEST(ServerOptions, AStoredModeIsReadOnlyWhenItNamesOne) {
  const TTempDataFolder folder;
  const std::vector<std::pair<std::int32_t, TConnectionMode>> stored = {
      {0, cmDefault}, {1, cmForceProduction}, {2, cmForceStaging}, {3, cmDefault}, {-1, cmDefault}, {257, cmDefault}};
  for (const auto& [value, mode] : stored) {
    WriteRegInteger(RegistryKeys().strMainForm, "ConnModeKrovan", value);
    EXPECT_EQ(ReadServiceConnMode(nstKrovan), mode) << value;
  }
  const TLogCapture log;
  TRegistryKey(RegistryKeys().strMainForm).WriteBinary("ConnModeKrovan", TBytes{2});
  EXPECT_EQ(ReadServiceConnMode(nstKrovan), cmDefault);
  EXPECT_TRUE(
      log.Contains("TCustomClient.ReadServiceConnMode Failed to read from Registry. Setting to default "
                   "strService=ConnModeKrovan"))
      << log.Text();

  WriteServiceConnMode(nstInfo, cmForceStaging);
  EXPECT_EQ(ReadRegInteger(RegistryKeys().strMainForm, "ConnModeInfo", 0), 2);
  EXPECT_EQ(ReadServiceConnMode(nstInfo), cmForceStaging);
  EXPECT_EQ(ReadServiceConnMode(nstZephel), cmDefault);
}

}  // namespace
}  // namespace velmar
