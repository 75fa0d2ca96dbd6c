// The hub with its real clients, against the loopback servers. The test's thread plays the connector thread.
#include "hub/data_feed_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/safe_post.h"
#include "hub/exchange_rules.h"
#include "hub/info/info_frames.h"
#include "hub/ticker_info_repo.h"
#include "model/market/exchange_manager.h"
#include "model/market/iv_rank.h"
#include "model/market/serie_requests.h"
#include "model/market/zephel_manager.h"
#include "net/connection_options.h"
#include "net/login/login_manager.h"
#include "net/login/login_store.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "platform/process.h"
#include "sandbox/sandbox.h"
#include "sandbox/scripted_server.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/map_ticker_store.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum BrivantoServiceType;
using enum TConnectionState;
using sandbox::TInfoServer;
using sandbox::TServiceCode;
using sandbox::TZephelServer;
using testing::ElementsAre;

const TAssetIdentifier c_Petr4{"PETR4", 'B'};
const TAssetIdentifier c_Winz30{"WINZ30", 'F'};

std::string ZephelLine(int port, std::string_view exchanges) {
  return fmt::format("127.0.0.1:localhost:{}:00:00:00:23:59:59:-03:00:1:1:{}", port, exchanges);
}

class Hub : public testing::Test {
 protected:
  Hub() {
    m_Folder.WriteConfig("servers/VELMARSERVERINFO.txt", ServerListLine(TServiceCode::scInfo, Info().Port()));
    ListZephelServers(ZephelLine(Zephel().Port(), "66,1,0;70,1,0;77,1,0"));
    CreateZephelManager(std::make_unique<TMapStore>());
    CreateLoginManager();
  }
  ~Hub() override {
    DestroyDataFeeder();
    DestroyZephelManager();
    DestroyLoginManager();
    TServerListManager::Finalize();
    LoginStore::Clear();
    ResetRuntimeGlobals();
    ResetSafePosting();
    EXPECT_THAT(m_Sandbox.Faults(), testing::IsEmpty());
  }

  TInfoServer& Info() { return m_Sandbox.Info(); }
  TZephelServer& Zephel() { return m_Sandbox.Zephel(); }
  void ListZephelServers(const std::string& lines) { m_Folder.WriteConfig("servers/VELMARSERVERZEPHEL.txt", lines); }

  TDataFeedManager& Create() {
    CreateDataFeeder(std::make_unique<TPingManager>());
    return *DataFeedManager();
  }

  // With its server lists confirmed, but no thread for a market-data client.
  TDataFeedManager& CreateReady() {
    auto& hub = Create();
    SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephel);
    PumpMessages();
    return hub;
  }

  TLoginRec User() const {
    return {
        .strLogin = TEncryptedString(m_Sandbox.User().strLogin),
        .HashedPassword = TEncryptedString(HashTextByType(c_DefaultPasswordHashType, m_Sandbox.User().strPassword))};
  }

  void LogIn(TDataFeedManager& hub) {
    auto login = User();
    hub.DoFirstLogin(login, "test");
    LoginStore::SetLoginRec(login);
    AwaitLine("TDataFeedManager.DoFullLogin: LoginType=Email");
    hub.InitializeServices();
    hub.Start();
    g_bStartupComplete = true;
    hub.DoFullLogin(login, "test");
  }

  void AwaitLine(std::string_view part, int count = 1) {
    ASSERT_TRUE(PumpUntil([&] { return m_Log.Count(part) >= count; })) << part << "\n" << m_Log.Text();
  }

  // Returns once the Info client has handled its due timers, and what they posted.
  void SettleInfoClient(TDataFeedManager& hub) {
    for (int i = 0; i < 3; ++i) {
      const int count = m_Log.Count("HandleBypassRetry");
      hub.SetBypassRetry(false);
      AwaitLine("HandleBypassRetry", count + 1);
    }
  }

  static void Report(int index, TConnectionState state) {
    DataFeedManager()->ConnectionStateChanged({.csState = state, .nstClient = nstZephel, .nClientIndex = index});
  }

  sandbox::TSandbox m_Sandbox;
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(Hub, EndsItsThreadsAfterARefusedLogin) {
  Info().RefuseLogins(sandbox::TLoginCode::lcInvalidPass);
  auto& hub = Create();
  auto login = User();
  hub.DoFirstLogin(login, "test");
  AwaitLine("TLoginManager.ProcessLoginResult");
  EXPECT_TRUE(hub.IsInfoReady());
  EXPECT_TRUE(hub.GetHardLogout());
  EXPECT_FALSE(hub.AnyClientLogged());
  EXPECT_THAT(hub.GetInfoAddress(), testing::EndsWith(fmt::format(" {}", Info().Port())));

  // None of these may miss the routing client.
  hub.ConfigureProxy();
  hub.SetServerAddress("");
  hub.AddExchangeInfo({.nExchange = 'B'});
  hub.ServerFileUpdate(nstKrovan, {});
  hub.ConnectService(nstKrovan);
  hub.DisconnnectService(nstKrovan, true);
  TServiceHeartbeats heartbeats{{ServiceIdentifierOf(nstKrovan), {}}};
  hub.SendHeartbeat(heartbeats);
  EXPECT_THAT(heartbeats, ElementsAre(testing::Key(ServiceIdentifierOf(nstInfo))));
  EXPECT_THAT(hub.GetServerAddressInfo(),
              testing::EndsWith("      Krovan : Not Created" + std::string(25, ' ') + " | SSL: False Version: 42<br>"));

  hub.SendLogout(false);
  hub.Release();
  hub.WaitFor();
  EXPECT_EQ(hub.GetInfoAddress(), "Not connected");
  Info().WaitUntilDisconnected();
}

TEST_F(Hub, APushedServerListServesTheNextConnect) {
  sandbox::TAuthority authority;
  sandbox::TScriptedServer other(sandbox::LengthPrefixed, authority.Issue());
  Info().PublishServerList(TServiceCode::scInfo, {ServerListLine(TServiceCode::scInfo, other.Port())});
  auto& hub = Create();
  LogIn(hub);
  AwaitLine("TDataFeedManager.ServerFileUpdate: Service=Info");
  const auto servers = TServerListManager::GetServerList(nstInfo, TConnectionMode::cmDefault);
  ASSERT_EQ(servers->lstServers.size(), 1u);
  EXPECT_EQ(servers->lstServers[0].nPort, other.Port());

  hub.ReconnectService(nstInfo);
  EXPECT_TRUE(PumpUntil([&] { return other.ConnectionCount() > 0; })) << m_Log.Text();
  EXPECT_EQ(Info().ConnectionCount(), 1);
}

TEST_F(Hub, AHardLogoutEndsTheSessionAndABlockedOneWipesThePassword) {
  TTestClock clock;
  auto& hub = Create();
  LogIn(hub);
  const std::string_view resultLine = "TLoginManager.ProcessLoginResult:  LoginResult=";
  const auto logOutAndForceBackIn = [&](sandbox::TLoginCode code, int round) {
    Info().HardLogout(code);
    AwaitLine("TLoginManager.ProcessHardLogout: Result=", round);
    Info().WaitUntilDisconnected();
    AwaitLine("TCustomClient.AfterCloseSocket : ", round);
    clock.Advance(2min);
    SettleInfoClient(hub);
    EXPECT_EQ(Info().ConnectionCount(), round);
    const int results = m_Log.Count(resultLine);
    hub.DoHardLogin();
    AwaitLine(resultLine, results + 1);
  };
  logOutAndForceBackIn(sandbox::TLoginCode::lcRelogin, 1);
  EXPECT_EQ(Info().LoginCount(), 2);

  // The sandbox's passwords expire in the future, which would spare them.
  SafePostMessage(g_LoginManagerHandle, WM_LOGIN_RESULT, LoginInfoType{.dtPassExpiration = 0}, User());
  logOutAndForceBackIn(sandbox::TLoginCode{31}, 2);
  EXPECT_EQ(Info().LoginCount(), 2);
  auto in = sandbox::ReadBody(Info().WaitForFrame(TInfoServer::rqLogin, 3));
  in.Skip(11).Text16();
  in.Skip(5).Text16();
  EXPECT_EQ(in.Text16(), "");
}

TEST_F(Hub, AnEarlySubscriptionGoesOutOnceOnAConnectionThatItsExchangesShare) {
  auto& hub = Create();
  hub.SubscribePriceBook(c_Petr4);
  EXPECT_TRUE(m_Log.Contains("AddPendingRequest: [SubscribePriceBook] | Service=Zephel Exchange=B | Asset=PETR4_B_0"));
  EXPECT_EQ(hub.GetZephelConnectionCount(), 0);

  LogIn(hub);
  ASSERT_TRUE(PumpUntil([&] { return hub.IsZephelConnected('F'); })) << m_Log.Text();
  hub.StartDataRequest(nstZephel, {{'B', 1}, {'F', 1}, {'M', 1}});
  hub.SubscribePriceBook(c_Winz30);
  hub.SubscribePriceBook({"ES", 'M'});
  Zephel().WaitForSubscription("PETR4", sandbox::TStream::stPriceBook);
  Zephel().WaitForSubscription("WINZ30", sandbox::TStream::stPriceBook);
  EXPECT_EQ(Zephel().Received(TZephelServer::rqSubscribePriceBook).size(), 2u);
  EXPECT_EQ(Zephel().ConnectionCount(), 1);
  EXPECT_TRUE(m_Log.Contains("[Invalid] | Exchange=M From=\"SubscribePriceBook\" Asset=ES_M_0"));
  EXPECT_EQ(m_Log.Count("HandlePendingServerRequest: [SubscribePriceBook]"), 1);

  DestroyDataFeeder();
  EXPECT_EQ(ServerExchangesToString(Create().GetExchanges()), "B,1,0;F,1,0");
}

TEST_F(Hub, WithoutWordFromTheInfoServerRequestsWaitASecondAndAHalf) {
  TTestClock clock;
  auto& hub = Create();
  hub.SubscribeOfferBook(c_Petr4);
  hub.RequestIndexComposition("IBOV");
  hub.RequestTunnelSubscription(c_Petr4, false);
  clock.RunFor(1499ms);
  EXPECT_EQ(hub.GetZephelConnectionCount(), 0);
  clock.RunFor(1s);
  EXPECT_EQ(hub.GetZephelConnectionCount(), 1);
  EXPECT_EQ(m_Log.Count("Pending Server Fallback"), 1);
  EXPECT_EQ(m_Log.Count("Processed=2 HasPending=False"), 1);
}

TEST_F(Hub, SomeRequestsCreateNoClient) {
  ListZephelServers(ZephelLine(1, "66,2,0"));
  auto& hub = CreateReady();
  hub.SetExchanges({{'B', c_nFeedDelayed}});
  hub.UnsubscribePriceBook(c_Petr4);
  hub.SubscribeIVRank({.AssetID = c_Petr4, .bSubscribe = false});
  hub.RequestAssetStateListSubscription({.bSubscribe = true});
  hub.RequestQuoteSerie({.DataSerieID = TDataSerieIdentifier::CreateTradeSerie(c_Petr4)});
  EXPECT_EQ(hub.GetZephelConnectionCount(), 0);

  hub.ServerFileUpdate(nstZephel, {"//01/02/2024 10:00:00.000", ZephelLine(1, "66,2,0")});
  hub.SubscribePriceBook(c_Winz30);
  EXPECT_TRUE(m_Log.Contains("[NoServer] | Exchange=F"));

  hub.RequestTickerList("PETR", 0);
  EXPECT_EQ(hub.GetZephelConnectionCount(), 1);
}

TEST_F(Hub, KeepsTheStateOfEachMarketDataClient) {
  ListZephelServers(ZephelLine(1, "66,1,0") + "\n" + ZephelLine(2, "70,1,0"));
  auto& hub = CreateReady();
  EXPECT_EQ(hub.GetZephelConnectionState(), csDisconnected);
  EXPECT_EQ(hub.GetZephelConnectionHint("Data"), "Nenhuma conexão");
  hub.SubscribeTinyBook(c_Petr4);
  hub.SubscribeTinyBook(c_Winz30);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 2);

  Report(1, csConnectedLogged);
  Report(1, csConnectedLogged);
  EXPECT_EQ(m_Log.Count("HandleConnectionState"), 1);
  EXPECT_EQ(hub.GetZephelConnectionState(), c_csMixed);
  EXPECT_FALSE(hub.IsZephelConnected('B'));
  EXPECT_TRUE(hub.IsExchangeConnected('F'));
  hub.ChangePrimaryZephel(0);
  EXPECT_TRUE(m_Log.Contains("[NewPrimary] | ClientIndex=1 Exchanges=F"));

  Report(-1, csConnecting);
  EXPECT_EQ(hub.GetZephelConnectionState(), csConnecting);
}

TEST_F(Hub, ForcingAModeStoresItForEveryService) {
  // Production, because a client connecting meanwhile in a build without staging stores production over anything else.
  Create().ForceConnectService(TConnectionMode::cmForceProduction);
  for (const auto service : {nstZephel, nstZephelReplay, nstKrovan, nstInfo}) {
    EXPECT_EQ(ReadServiceConnMode(service), TConnectionMode::cmForceProduction);
  }
}

TEST(ExchangeRules, ChooseAndCompareExchanges) {
  const TServerExchanges all, delayed{{'M', 2}, {'N', 2}}, mixed{{'M', 2}, {'N', 2}, {'F', 1}};
  EXPECT_EQ(ChooseDefaultExchange(all, 'F'), 'B');
  EXPECT_EQ(ChooseDefaultExchange(mixed, 'N'), 'N');
  EXPECT_EQ(ChooseDefaultExchange(mixed, 'B'), 'F');
  EXPECT_EQ(ChooseDefaultExchange(delayed, 'B'), 'M');

  EXPECT_TRUE(IsDuplicateZephel(mixed, delayed));
  EXPECT_TRUE(IsDuplicateZephel(all, mixed));
  EXPECT_FALSE(IsDuplicateZephel(delayed, mixed));
  EXPECT_FALSE(IsDuplicateZephel(mixed, all));

  EXPECT_EQ(ParseExchangeServerParam("-m-e12")->nExchange, 12);
  EXPECT_EQ(ParseExchangeServerParam("-mr-e12")->nstService, nstZephelReplay);
  EXPECT_FALSE(ParseExchangeServerParam("-m-ssl"));
}

// The settings lines go first in the list of every exchange, whose assets follow from the last to the first.
TEST(ExchangeRules, AnExportIsSplitByTheExchangesOfItsAssets) {
  const std::vector<std::string> settings{"1;C:/export", "0;0"};
  EXPECT_THAT(SplitTrevaneExport(settings), testing::IsEmpty());
  auto lines = settings;
  lines.insert(lines.end(), {"PETR4_B_0", "WINZ30_F_0", "VALE3_B_0", "WDOF31_F_0", "ITUB4_B_0"});
  EXPECT_THAT(SplitTrevaneExport(lines),
              ElementsAre(TTrevaneExportList{'B', {"1;C:/export", "0;0", "ITUB4_B_0", "VALE3_B_0", "PETR4_B_0"}},
                          TTrevaneExportList{'F', {"1;C:/export", "0;0", "WDOF31_F_0", "WINZ30_F_0"}}));
}

// The market-data client posts the results of every search to the hub, which hands them to the repository.
TEST_F(Hub, TheTickerRepositoryLearnsFromEachListAndAsksForTheNext) {
  TTestClock clock;
  auto& hub = Create();
  hub.InitializeServices();
  ITickerInfoRepoManager* repo = g_TickerInfoRepo;
  ASSERT_NE(repo, nullptr);
  const auto answer = [&](std::string_view word, const TAssetIdentifier& asset) {
    SafePostMessage(hub.GetHandle(), WM_TICKER_LIST,
                    TTickerListReq{.strSearch = std::string(word), .lstTicker = {{.AssetID = asset}}});
    PumpMessages();
  };

  EXPECT_EQ(repo->GetBolsa("PETR4"), ' ');
  EXPECT_EQ(repo->GetBolsa("WINZ30"), ' ');
  EXPECT_EQ(m_Log.Count("[RequestTickerList]"), 1);
  answer("PETR4", c_Petr4);
  EXPECT_EQ(repo->GetBolsa("PETR4"), 'B');
  EXPECT_EQ(m_Log.Count("[RequestTickerList]"), 2);
  EXPECT_TRUE(m_Log.Contains("Word=\"WINZ30\""));

  answer("WINZ30", c_Winz30);
  EXPECT_EQ(repo->GetBolsa("WINZ30"), 'F');
  EXPECT_EQ(m_Log.Count("[RequestTickerList]"), 2);
}

TEST(TickerInfoRepo, AsksForOneTickerAtATime) {
  struct TFeed : TIdleMarketDataFeed {
    using TIdleMarketDataFeed::RequestTickerList;
    void RequestTickerList(const std::string& word, std::uint8_t) override { lstAsked.push_back(word); }
    std::vector<std::string> lstAsked;
  } feed;
  TTickerInfoRepoManager repo;
  for (const auto* ticker : {"", "PETR4", "WINZ30", "VALE3", "VALE3"}) EXPECT_EQ(repo.GetBolsa(ticker), ' ');
  EXPECT_THAT(feed.lstAsked, ElementsAre("PETR4"));

  repo.ServerTickerList(std::vector<TickerListItem>{{c_Petr4}, {c_Winz30}});
  EXPECT_EQ(repo.GetBolsa("WINZ30"), 'F');
  repo.ServerTickerList({});
  EXPECT_THAT(feed.lstAsked, ElementsAre("PETR4", "VALE3"));
}

// The files thread asks for icons only while the Info connection can carry the question.
TEST_F(Hub, AServerIconIsAskedForOnlyWhileTheInfoServiceIsUp) {
  auto& hub = Create();
  const auto icon = TIconIdentifier::Create("PETR4", TIconType::itCompany, TIconDimension::id32x32,
                                            TIconTheme::ithColor, TIconFormat::ifSVG);
  EXPECT_FALSE(hub.RequestServerIconInfo(icon));
  LogIn(hub);
  Info().WaitForLogins();
  ASSERT_TRUE(PumpUntil([&] { return hub.RequestServerIconInfo(icon); }));
  AwaitLine("#Log#Velmar      TInfoClient.RequestServerIconInfo: [Requested] PETR4 - Company - SVG - 32x32 - ");
  EXPECT_EQ(m_Log.Count("TInfoClient.RequestServerIconInfo: [Requested]"), 1);
}

// The requests of the password rules reach the Info server through the hub.
TEST_F(Hub, ThePasswordRulesAreAskedOfTheInfoServer) {
  auto& hub = Create();
  LogIn(hub);
  Info().WaitForLogins();
  hub.RequestPasswordRules();
  constexpr std::uint8_t c_nPasswordRules = 50;
  auto rules = sandbox::ReadBody(Info().WaitForFrame(c_nPasswordRules, 1));
  EXPECT_EQ(rules.U8(), c_nInfoProtocolVersion);
  rules.Skip(4);
  EXPECT_EQ(rules.U8(), 253);  // the product
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// Exchange I replays exchange B, on a server of its own.
TEST_F(Hub, AReplayExchangeIsServedByAReplayClient) {
  CreateExchangeManager();
  g_ExchangeManager.load()->AddExchangeInfo(
      {.strName = "R", .nExchange = 'I', .bReplay = true, .nReplayOriginalExchange = 'B', .bNew = true});
  m_Folder.WriteConfig("servers/VELMARSERVERZEPHELREPLAY.txt", ZephelLine(1, "73,1,0"));
  auto& hub = CreateReady();
  hub.SetExchanges({{'B', 1}, {'I', 1}});
  hub.ReplayStatus('I', 77);
  EXPECT_TRUE(m_Log.Contains("AddPendingRequest: [ReplayStatus] | Service=ZephelReplay Exchange=I"));
  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephelReplay);
  ASSERT_TRUE(PumpUntil([&] { return m_Log.Contains("TZephelReplayClient   Creation Completed ClientIndex:0"); }));
  EXPECT_EQ(hub.GetZephelConnectionCount(), 0);
  DestroyDataFeeder();
  DestroyExchangeManager();
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

TEST_F(Hub, TradingRoomOperationsReachTheInfoServerWithTheirFixedCodesAndANegativeChannelAsksNothing) {
  auto& hub = Create();
  LogIn(hub);
  Info().WaitForLogins();
  hub.ChangeChannelTyping(-1, true);
  hub.ChannelMessageReadList(-4, 9);
  hub.ChannelMessageReactionList(70, 9, TReactionType::ratHeart);
  hub.ChangeChannelTyping(71, true);
  hub.ChannelFileHistory(72, 5, 0);
  constexpr std::uint8_t c_nTradingRoom = 22;
  auto reaction = sandbox::ReadBody(Info().WaitForFrame(c_nTradingRoom, 1));
  EXPECT_EQ(reaction.U8(), 6);
  reaction.Skip(1 + 8);
  EXPECT_EQ(reaction.I64(), 70);
  EXPECT_EQ(reaction.U8(), 9);  // the reaction list
  EXPECT_EQ(reaction.I64(), 9);
  EXPECT_EQ(reaction.I64(), 2);  // of hearts
  auto typing = sandbox::ReadBody(Info().WaitForFrame(c_nTradingRoom, 2));
  typing.Skip(1 + 1 + 8);
  EXPECT_EQ(typing.I64(), 71);
  EXPECT_EQ(typing.U8(), 6);
  typing.Skip(8);
  EXPECT_EQ(typing.I64(), 1);
  auto history = sandbox::ReadBody(Info().WaitForFrame(c_nTradingRoom, 3));
  EXPECT_EQ(history.U8(), 16);
  history.Skip(1 + 8);
  EXPECT_EQ(history.I64(), 72);
  EXPECT_EQ(history.I64(), 5);
  EXPECT_EQ(history.U32(), 0xFFFFFFFFU);  // a count of 0 asks for all
  EXPECT_EQ(Info().Received(c_nTradingRoom).size(), 3U);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// Counts the hub's orders to watch the network, and does nothing else.
class TCountingPing final : public IPingManager {
 public:
  void Release() override {}
  void WaitFor() override {}
  void Start() override {}
  void RefreshState() override {}
  void UpdateLastRecvMsg() override {}
  void UpdateLastRecvMsgAt(std::int64_t) override {}
  void AckReply() override {}
  void PingStart() override { ++nStarts; }
  void PingStop() override { ++nStops; }
  void ActivateAckTimer() override {}
  void TestIpv6Connectivity() override {}
  void AddClient(const TCustomClient&) override {}
  void RemoveClient(const TCustomClient&) override {}

  std::atomic<int> nStarts = 0;
  std::atomic<int> nStops = 0;
};

class HubStates : public Hub {
 protected:
  // The hub goes first, since its clients read the exchange table.
  ~HubStates() override {
    DestroyDataFeeder();
    if (m_bReplayExchange) DestroyExchangeManager();
  }

  TDataFeedManager& CreateCounted() {
    auto ping = std::make_unique<TCountingPing>();
    m_Ping = ping.get();
    CreateDataFeeder(std::move(ping));
    return *DataFeedManager();
  }

  static void ReportOf(BrivantoServiceType service, TConnectionState state, int index = -1) {
    DataFeedManager()->ConnectionStateChanged({.csState = state, .nstClient = service, .nClientIndex = index});
  }

  // Exchange I replays exchange B, on a server of its own. The exchange table goes with the test.
  void AddReplayExchange() {
    m_bReplayExchange = true;
    CreateExchangeManager();
    g_ExchangeManager.load()->AddExchangeInfo(
        {.strName = "R", .nExchange = 'I', .bReplay = true, .nReplayOriginalExchange = 'B', .bNew = true});
    m_Folder.WriteConfig("servers/VELMARSERVERZEPHELREPLAY.txt", ZephelLine(1, "73,1,0"));
  }

  TCountingPing* m_Ping = nullptr;
  bool m_bReplayExchange = false;
};

// The watch runs while any of the routing, Info and first market-data connections is up, and a logged one starts it.
TEST_F(HubStates, TheNetworkIsWatchedFromTheFirstLoginUntilEveryConnectionIsDown) {
  auto& hub = CreateCounted();
  EXPECT_EQ(hub.GetPrimaryZephelState(), csDisconnected);
  ReportOf(nstKrovan, csConnecting);
  EXPECT_EQ(m_Ping->nStarts + m_Ping->nStops, 0);
  ReportOf(nstKrovan, csConnectedLogged);
  EXPECT_EQ(m_Ping->nStarts, 1);
  ReportOf(nstZephel, csConnectedLogged);  // no market-data client: it changes no state, but it is a login
  EXPECT_EQ(m_Ping->nStarts, 2);
  ReportOf(nstKrovan, csDisconnected);
  EXPECT_EQ(m_Ping->nStops, 1);
  EXPECT_EQ(hub.GetKrovanState(), csDisconnected);

  hub.SubscribeTinyBook(c_Petr4);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 0);  // the list is not known yet
  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephel);
  ASSERT_TRUE(PumpUntil([&] { return hub.GetZephelConnectionCount() == 1; }));
  // The Info client's own reports may have come meanwhile; from here on no message is handled.
  const int stops = m_Ping->nStops;
  ReportOf(nstZephel, csConnectedNotLogged, 0);
  EXPECT_EQ(hub.GetPrimaryZephelState(), csConnectedNotLogged);
  ReportOf(nstInfo, csDisconnected);
  EXPECT_EQ(m_Ping->nStops, stops);
  ReportOf(nstZephel, csDisconnected, 0);
  EXPECT_EQ(m_Ping->nStops, stops + 1);
}

// Index -1 speaks for every market-data client, replay ones too; a state is logged only when it changes.
TEST_F(HubStates, AReportForEveryClientReachesTheReplayClientsToo) {
  AddReplayExchange();
  auto& hub = CreateReady();
  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephelReplay);
  PumpMessages();
  hub.SubscribeTinyBook(c_Petr4);
  hub.ReplayStatus('I', 77);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 1);
  ASSERT_TRUE(m_Log.Contains("TZephelReplayClient   Creation Completed ClientIndex:1"));

  ReportOf(nstZephel, csConnectedLogged);
  EXPECT_TRUE(hub.IsZephelConnected('B'));
  EXPECT_TRUE(hub.IsZephelConnected('I'));
  EXPECT_EQ(hub.GetZephelConnectionState(), csConnectedLogged);
  EXPECT_EQ(m_Log.Count("HandleConnectionState: StateOld=csDisconnected State=csConnectedLogged"), 2);

  // The replay client's own state does not count in the live clients' one, nor does it show in the hint.
  ReportOf(nstZephelReplay, csConnecting, 1);
  EXPECT_FALSE(hub.IsZephelConnected('I'));
  EXPECT_EQ(hub.GetZephelConnectionState(), csConnectedLogged);
  // The captions of this library are empty, and the hint is trimmed.
  EXPECT_EQ(hub.GetZephelConnectionHint("Data"), "Data 1:");
  hub.DisconnnectZephel(-1);
  hub.DisconnnectZephel(2);
}

// Every client that is not logged in is asked to log in again, the Info client whatever its state.
TEST_F(HubStates, AHardLoginSparesTheLoggedClientsButNeverTheInfoClient) {
  ListZephelServers(ZephelLine(1, "66,1,0") + "\n" + ZephelLine(2, "70,1,0"));
  auto& hub = CreateReady();
  hub.InitializeServices();
  ASSERT_TRUE(hub.HasKrovanClient());
  hub.SubscribeTinyBook(c_Petr4);
  hub.SubscribeTinyBook(c_Winz30);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 2);
  ReportOf(nstZephel, csConnectedLogged, 0);
  ReportOf(nstKrovan, csConnectedLogged);

  // Set here, in place of whatever the Info client has reported so far; no message is handled from here on.
  ReportOf(nstInfo, csDisconnected);

  constexpr std::string_view line = "TCustomClient.DoHardLogin: bForceReconnect=";
  hub.DoHardLogin();
  EXPECT_EQ(m_Log.Count(line), 2) << m_Log.Text();  // the second market-data client and the Info client
  EXPECT_EQ(m_Log.Count("DoHardLogin: bForceReconnect=True"), 2);

  // Connected but not logged: a login without a new connection.
  ReportOf(nstKrovan, csConnectedWaiting);
  ReportOf(nstZephel, csConnectedWaiting, 1);
  ReportOf(nstInfo, csConnectedLogged);
  hub.DoHardLogin();
  EXPECT_EQ(m_Log.Count(line), 5);
  EXPECT_EQ(m_Log.Count("DoHardLogin: bForceReconnect=False"), 3);
}

// The routing client comes and goes with the routing, and a second order of the same kind changes nothing.
TEST_F(HubStates, TheRoutingClientIsMadeAndEndedOnlyWhenItsPresenceChanges) {
  auto& hub = CreateReady();
  hub.SetHasRoteamento(false);
  EXPECT_FALSE(hub.HasKrovanClient());
  hub.SetHasRoteamento(true);
  hub.SetHasRoteamento(true);
  EXPECT_TRUE(hub.HasKrovanClient());
  EXPECT_EQ(m_Log.Count("TKrovanClient           Creation Completed"), 1);
  EXPECT_TRUE(hub.GetThreadStatus().bKrovan);

  // A thread that is none of the hub's clients makes nothing ready; this market-data client has no thread yet.
  hub.SubscribeTinyBook(c_Petr4);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 1);
  SafePostMessage(hub.GetHandle(), WM_SOCKET_CLIENT_READY, TThreadID{1234567});
  PumpMessages();
  EXPECT_FALSE(m_Log.Contains("TDataFeedManager.HandleClientReady: Zephel"));

  hub.SetHasRoteamento(false);
  hub.SetHasRoteamento(false);
  EXPECT_FALSE(hub.HasKrovanClient());
  EXPECT_FALSE(hub.KrovanCanSendMessage());
  EXPECT_EQ(m_Log.Count("TKrovanClient           Creation Completed"), 1);
}

// While only the replay list is unconfirmed, a replay request goes back to the queue at every run, 100 ms apart, and
// the live requests of the same run go out; the replay request follows once its list is confirmed.
TEST_F(HubStates, AReplayRequestWaitsForItsOwnListWhileTheLiveOnesGoOut) {
  TTestClock clock;
  AddReplayExchange();
  auto& hub = Create();
  hub.ReplayStatus('I', 77);
  hub.SubscribeTinyBook(c_Petr4);
  constexpr std::string_view queued = "AddPendingRequest: [ReplayStatus] | Service=ZephelReplay Exchange=I";
  PumpMessages();
  EXPECT_EQ(m_Log.Count(queued), 1);
  EXPECT_EQ(m_Log.Count("Processed=0 HasPending=True"), 1);

  // A list confirmed waits for the next run, 100 ms after the last.
  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephel);
  PumpMessages();
  EXPECT_EQ(hub.GetZephelConnectionCount(), 0);
  clock.RunFor(100ms);
  EXPECT_EQ(hub.GetZephelConnectionCount(), 1);
  EXPECT_EQ(m_Log.Count(queued), 2);
  EXPECT_EQ(m_Log.Count("Processed=2 HasPending=True"), 1);
  clock.RunFor(99ms);
  EXPECT_EQ(m_Log.Count(queued), 2);
  clock.RunFor(1ms);
  EXPECT_EQ(m_Log.Count(queued), 3);
  EXPECT_EQ(m_Log.Count("Processed=1 HasPending=True"), 1);
  EXPECT_FALSE(m_Log.Contains("TZephelReplayClient   Creation Completed"));

  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephelReplay);
  clock.RunFor(100ms);
  EXPECT_TRUE(m_Log.Contains("TZephelReplayClient   Creation Completed ClientIndex:1"));
  EXPECT_EQ(m_Log.Count(queued), 3);
  EXPECT_EQ(m_Log.Count("Processed=1 HasPending=False"), 1);
  clock.RunFor(1s);
  EXPECT_EQ(m_Log.Count("HandlePendingServerRequest: Processed="), 4);
}

// The first live market-data client keeps the library's clock, even when a replay client came before it.
TEST_F(HubStates, TheFirstLiveClientPublishesTheServerClockAfterAReplayClient) {
  AddReplayExchange();
  auto& hub = Create();
  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephel);
  SafePostMessage(hub.GetHandle(), WM_SERVER_FILE_OK, nstZephelReplay);
  PumpMessages();
  hub.ReplayStatus('I', 77);
  ASSERT_TRUE(m_Log.Contains("TZephelReplayClient   Creation Completed ClientIndex:0"));

  g_CalcDaemonThreadID = TMessageLoop::Current().ThreadID();
  LogIn(hub);
  hub.SubscribeTinyBook(c_Petr4);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 1);
  bool clocked = false;
  const bool published = PumpUntil([&] { return clocked; },
                                   [&](TMessage& message) {
                                     if (message.ID() == WM_CLOCK) clocked = true;
                                   });
  g_CalcDaemonThreadID = 0;
  EXPECT_TRUE(published) << m_Log.Text();
}

// Server parameters of the command line name the live market-data clients that exist from the start.
TEST_F(HubStates, ACommandLineServerParameterOfLiveMarketDataMakesItsClientAtStartUp) {
  OverrideCommandLineForTests(std::vector<std::string>{"-mr-e66", "-h-e66", "-x", "host-m-e70"});
  auto& hub = CreateReady();
  hub.InitializeServices();
  OverrideCommandLineForTests(std::nullopt);
  ASSERT_EQ(hub.GetZephelConnectionCount(), 1);
  EXPECT_TRUE(m_Log.Contains("[Created] | Exchange=F,1,0 From=\"InitializeServices-Param\""));
  EXPECT_EQ(hub.GetZephelReplayAddress(), "Not connected");
}

}  // namespace
}  // namespace velmar::test
