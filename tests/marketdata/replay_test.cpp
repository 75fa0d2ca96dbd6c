// A replay connection: its requests, the answers it posts to the replay manager, the translation of the replayed
// asset, and the minute after which an idle connection closes.

#include <fmt/format.h>

#include "core/inverted_file.h"
#include "core/safe_post.h"
#include "marketdata/replay_processor.h"
#include "marketdata/zephel_replay_client.h"
#include "model/market/replay_records.h"
#include "model/market/zephel_manager.h"
#include "net/connection_rules.h"
#include "net/server_list.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using enum TReplayStatus;
using testing::FieldsAre;

// Exchange I replays exchange B.
constexpr std::uint8_t c_nReplayExchange = 'I';
const TAssetIdentifier c_Asked{"PETR4", c_nReplayExchange};
const TAssetIdentifier c_Served{"PETR4+77", c_nReplayExchange};

TBytes ReplayExchange() {
  return ExchangeInfo{.nExchange = c_nReplayExchange, .strName = "R", .bReplay = true, .nReplayOriginalExchange = 'B'}
      .Bytes();
}

TBytes RequestResult(std::string_view ticker, std::int32_t id, bool ok) {
  return ReplayRequestResult{.nExchange = c_nReplayExchange,
                             .strTicker = std::string(ticker),
                             .nReplayID = id,
                             .bResult = ok,
                             .strMsg = ok ? "" : "No"}
      .Bytes();
}

TBytes Status(std::int32_t id, TReplayStatus status, TDateTime start = 0) {
  return ReplayStatusResult{.nExchange = c_nReplayExchange,
                            .nReplayID = id,
                            .nStatus = static_cast<std::uint8_t>(status),
                            .nProgress = 100,
                            .nSpeed = 1,
                            .dtStart = start,
                            .bCanGoBack = start != 0 ? std::optional(true) : std::nullopt}
      .Bytes();
}

class ZephelReplay : public TZephelFixture {
 protected:
  ZephelReplay() {
    for (const auto mode : {TConnectionMode::cmDefault, TConnectionMode::cmForceStaging}) {
      EncryptStringToFile(TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType::nstZephelReplay, mode),
                          "//01/02/2024 10:11:12.345\r\n" + ServerLine(m_Server.Port(), "73,1,0"));
    }
    TServerListManager::Finalize();
    m_Client = std::make_unique<TZephelReplayClient>(m_Parent.Handle(), 0, TServerExchangeRec{c_nReplayExchange, 1},
                                                     TConnectionMode::cmDefault, m_Ping);
  }

  TZephelReplayClient& Replay() { return static_cast<TZephelReplayClient&>(*m_Client); }

  void LogInWithExchange() {
    LogIn();
    Push({ReplayExchange()});
  }

  // The asked asset replayed under number 77 as "PETR4+77", and a request of its trades around now: the series asked.
  TDataSerieIdentifier RequestReplayedHistory() {
    LogInWithExchange();
    Replay().ReplayRequest(c_Asked, c_dtNow);
    Sent();
    Push({RequestResult("PETR4+77", 77, true), Status(77, resOk, c_dtNow)});
    const auto serie = TDataSerieIdentifier::CreateTradeSerie(c_Asked);
    m_Client->RequestQuoteSerie({.DataSerieID = serie, .qidBegin = {c_dtNow - 1}, .qidEnd = {c_dtNow + 1}});
    Sent();
    return serie;
  }

  TInbox m_Manager{g_ReplayManagerHandle};
};

TEST_F(ZephelReplay, ReplayedTradesCarryTheAssetThatWasAskedFor) {
  LogInWithExchange();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  EXPECT_THAT(Sent(), ElementsAre(ReplayRequest{.nExchange = c_nReplayExchange, .dtDate = c_dtNow}.Bytes()));
  Push({RequestResult("PETR4+77", 77, true), Status(77, resOk, c_dtNow)});
  EXPECT_THAT(m_Manager.Last(WM_REPLAY_REQUEST_RESULT).Get<ReplayRequestResultRec>(),
              FieldsAre(c_Served, 77, true, ""));
  EXPECT_EQ(m_Manager.Last(WM_REPLAY_STATUS_RESULT).Get<ReplayStatusResultRec>().Status, resOk);
  EXPECT_EQ(g_ZephelManager.load()->TranslateAssetID(c_Served), c_Asked);

  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(c_Asked), TFrequencySerieUpdate::fsuRealTime);
  const auto subscription = Sent();
  ASSERT_EQ(subscription.size(), 1U);
  auto in = ReadZephelRequest(subscription[0]);
  in.Skip(2);
  EXPECT_EQ(in.Text16(), "PETR4+77");

  Announce(c_Served, 7);
  Push({SerieFullTrade{.nDate = c_nNowCode}.Bytes()});
  const auto quotes = m_Recorder.Take<TDataSerieQuote>();
  ASSERT_EQ(quotes.size(), 1U);
  EXPECT_EQ(quotes[0].DataSerieID, TDataSerieIdentifier::CreateTradeSerie(c_Asked));
}

// The end of a replayed asset's history tells the replay manager that its download is complete.
TEST_F(ZephelReplay, AReplayedHistoryReportsItsDownloadAsComplete) {
  const auto serie = RequestReplayedHistory();
  const SerieHistoryBlock block{
      .nTotal = 1,
      .Serie = {.nLevel = static_cast<std::uint8_t>(serie.Level), .nOffset = serie.Offset, .nFactor = serie.Factor},
      .nKind = Ord(TDataSerieDataType::dstTrade),
      .nExchange = c_nReplayExchange,
      .strTicker = "PETR4+77",
      .dtLastTrade = c_dtNow,
      .nLastTrade = 9,
      .Items = PackedTrade{.dtDate = c_dtNow, .nNumber = 1}.Fields()};
  Push({CompressedReply(TReply::SerieHistory, true, block.Fields())});
  const auto& [progress, asset] =
      m_Manager.Last(WM_DOWNLOADED_INTRA_REPLAY_PROGRESS).Get<std::int32_t, TAssetIdentifier>();
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(asset, c_Asked);
}

// The server's progress of a replayed history names the asset that it announced; the request names the one asked for.
TEST_F(ZephelReplay, TheServersProgressOfAReplayedHistoryReachesTheLoader) {
  TProgressLoader loader;
  const auto serie = RequestReplayedHistory();
  Announce(c_Served, 7);
  Push({SerieProgress{.nAsset = 7, .Serie = {.nLevel = Ord(TSerieLevel::lvTrade)}, .nProgress = 500}.Bytes()});
  EXPECT_THAT(loader.Take(), ElementsAre(std::pair(serie, 45)));
}

// A newer number for the same replayed asset takes its messages over, so the older number's are dropped.
TEST_F(ZephelReplay, ANewerNumberOfAReplayedAssetSilencesTheOlderOne) {
  LogInWithExchange();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Sent();
  Push({RequestResult("PETR4+77", 77, true), Status(77, resOk, c_dtNow)});
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(c_Asked), TFrequencySerieUpdate::fsuRealTime);
  Sent();
  const auto trade = [](int number, int price) {
    return SerieFullTrade{.nAsset = number, .nDate = c_nNowCode, .nPrice = price}.Bytes();
  };
  Announce(c_Served, 7);
  Announce(c_Served, 8);
  Push({trade(7, 3025), trade(8, 3030)});
  const auto quotes = m_Recorder.Take<TDataSerieQuote>();
  ASSERT_EQ(quotes.size(), 1U);
  EXPECT_EQ(quotes[0].pQuote.As<IntraSignal>().dPrice, 30.30);
}

// Only the live service keeps checksums; both tell the data side that they are gone.
TEST_F(ZephelReplay, AReplayConnectionClearsNoChecksumsAndReportsItsEnd) {
  LogIn();
  EXPECT_THAT(m_Recorder.Take<TChecksumsCleared>(), IsEmpty());
  m_Recorder.Take<ConnectionStateRec>();
  DropConnection();
  // The connection layer reports its loss of the connection too, with the server's address.
  auto states = m_Recorder.Take<ConnectionStateRec>();
  std::erase_if(states, [](const auto& state) {
    return !state.strServer.empty() || state.csState != TConnectionState::csDisconnected;
  });
  ASSERT_EQ(states.size(), 1U);
  EXPECT_EQ(std::tie(states[0].csState, states[0].nstClient),
            std::tuple(TConnectionState::csDisconnected, BrivantoServiceType::nstZephelReplay));
  EXPECT_EQ(m_Recorder.TakeOne<TPendingQuotesCleared>().nstService, BrivantoServiceType::nstZephelReplay);
}

// The register of a replayed asset is kept under the server's name, while its requests take the library's.
TEST_F(ZephelReplay, AReplayedAssetsSubscriptionsAreRenewedAsTheyWereMade) {
  LogInWithExchange();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Sent();
  Push({RequestResult("PETR4+77", 77, true), Status(77, resOk, c_dtNow)});
  // Each request's id, and the name under which it asks.
  const auto describe = [](const std::vector<TBytes>& frames) {
    std::vector<std::string> texts;
    for (const auto& frame : frames) {
      const bool served = AsChars(frame).find(c_Served.strTicker) != std::string_view::npos;
      texts.push_back(fmt::format("{} {}", frame[1], served ? c_Served.strTicker : c_Asked.strTicker));
    }
    return texts;
  };
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(c_Asked), TFrequencySerieUpdate::fsuRealTime);
  m_Client->SubscribeTinyBook(c_Asked);
  m_Client->SubscribeTunnel(c_Asked);
  m_Client->SubscribeIVRank({c_Asked, true, TIVRankSubscribeType::stTicker});
  const auto first = describe(Sent());
  ASSERT_THAT(first, testing::UnorderedElementsAre("77 PETR4+77", "79 PETR4+77", "100 PETR4", "91 PETR4+77"));

  DropConnection();
  LogInAgain();
  Pass(2s);
  EXPECT_THAT(describe(Sent()), testing::UnorderedElementsAreArray(first));
}

TEST_F(ZephelReplay, ARequestWhileDisconnectedIsSentAfterTheLogin) {
  Connect();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(m_Log.Contains("ReplayRequest: Delayed | Asset="));
  m_Peer->Send(m_Keys.CertificateFrame());
  m_Peer->ExpectId(107);
  Push({LoginResult(), ClockSignal(Now())});
  SafePostThreadMessage(m_Client->ThreadID(), WM_START_DATA_REQUEST);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::ReplayRequest)));
}

TEST_F(ZephelReplay, ActionsStatusesAndRoomRequestsHaveTheirOwnFrames) {
  LogInWithExchange();
  Replay().ReplayAction(c_nReplayExchange, 77, TReplayAction::repForward, -5, c_dtNow, 12);
  Replay().ReplayStatus(c_nReplayExchange, 77);
  Replay().ReplayRoomRequest("Sala", c_nReplayExchange);
  Replay().ReplayRoomAction("R1", "C2", 77, TReplayRoomAction::rraEnterRoom, c_nReplayExchange);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 4U);
  EXPECT_EQ(sent[0], (ReplayActionRequest{.nExchange = c_nReplayExchange,
                                          .nReplayID = 77,
                                          .nAction = 3,  // forward
                                          .nSpeed = -5,
                                          .dtDate = c_dtNow,
                                          .nAgent = 12}
                          .Bytes()));
  EXPECT_EQ(sent[1], (ReplayStatusRequest{.nExchange = c_nReplayExchange, .nReplayID = 77}.Bytes()));
  EXPECT_EQ(sent[2], (ReplayRoomRequest{.nExchange = c_nReplayExchange, .strRoom = "Sala"}.Bytes()));
  // The length after the exchange counts the bytes that follow it, up to the end byte: 8 and 15.
  EXPECT_EQ(sent[2][5], 8);
  EXPECT_EQ(sent[3], (ReplayRoomAction{.nExchange = c_nReplayExchange,
                                       .nAction = 1,  // enter the room
                                       .strRoom = "R1",
                                       .strClient = "C2",
                                       .nReplayID = 77}
                          .Bytes()));
  EXPECT_EQ(sent[3][5], 15);
}

TEST_F(ZephelReplay, ARequestWithoutAReadyStatusTimesOutAfterThirtySeconds) {
  LogInWithExchange();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Sent();
  Pass(29'999ms);
  EXPECT_THAT(m_Manager.TakeIDs(), testing::Not(testing::Contains(WM_REPLAY_REQUEST_TIMER)));
  Pass(1ms);
  EXPECT_THAT(m_Manager.TakeIDs(), testing::Contains(WM_REPLAY_REQUEST_TIMER));
  EXPECT_TRUE(m_Log.Contains("OnRequestReplayClock: timeout replay request"));
}

TEST_F(ZephelReplay, WithCrossOrdersTheSecondReadyAssetStopsTheTimer) {
  LogInWithExchange();
  Replay().ReplayParams(true);
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Sent();
  Pass(20s);
  Push({RequestResult("PETR4+77", 77, true), Status(77, resOk)});
  // The first ready asset started the count again.
  Pass(29s);
  EXPECT_THAT(m_Manager.TakeIDs(), testing::Not(testing::Contains(WM_REPLAY_REQUEST_TIMER)));
  Push({Status(78, resOk)});
  Pass(31s);
  EXPECT_THAT(m_Manager.TakeIDs(), testing::Not(testing::Contains(WM_REPLAY_REQUEST_TIMER)));
}

TEST_F(ZephelReplay, AReadyStatusOfAnUnknownReplayIsUnexpected) {
  LogInWithExchange();
  Push({Status(99, resOk)});
  EXPECT_TRUE(m_Log.Contains("Replay not Found | ReplayID=99"));
}

TEST_F(ZephelReplay, ARoomAssetListInTwoPacketsIsPostedOnce) {
  LogInWithExchange();
  const auto part = [](bool isLast, std::string_view ticker, std::int32_t id) {
    return ReplayRoomAssetList{.bIsLast = isLast,
                               .lstAssets = {{.strOriginal = std::string(ticker),
                                              .nReferenceExchange = 'B',
                                              .strReplayed = std::string(ticker) + "+1",
                                              .nReplayExchange = c_nReplayExchange,
                                              .nDate = c_nNowCode,
                                              .nReplayID = id,
                                              .nStatus = Ord(resPlaying),
                                              .nSpeed = 2,
                                              .nProgress = 50}}}
        .Bytes();
  };
  Push({part(false, "PETR4", 1), part(true, "VALE3", 2)});
  EXPECT_EQ(std::ranges::count(m_Manager.Messages(), WM_REPLAY_ROOM_ASSET_LIST_RESULT, &TMessage::ID), 1);
  const auto& items = m_Manager.Last(WM_REPLAY_ROOM_ASSET_LIST_RESULT).Get<std::vector<ReplayRoomAssetItem>>();
  ASSERT_EQ(items.size(), 2U);
  EXPECT_EQ(items[0].TranslatedAssetID, (TAssetIdentifier{"PETR4+1", c_nReplayExchange}));
  EXPECT_EQ(items[0].OriginalAssetID, (TAssetIdentifier{"PETR4", c_nReplayExchange}));
  EXPECT_EQ(items[0].RefAssetID, (TAssetIdentifier{"PETR4+1", 'B'}));
  EXPECT_EQ(std::tie(items[1].nReplayID, items[1].nSpeed, items[1].nProgress, items[1].dtReplayDate),
            std::tuple(2, 2, 50, DateOf(c_dtNow)));
}

TEST_F(ZephelReplay, AnIdleConnectionClosesAMinuteAfterTheStop) {
  LogInWithExchange();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Replay().ReplayAction(c_nReplayExchange, 77, TReplayAction::repStop, 1, 0, -1);
  Sent();
  Pass(40s);
  // A new request keeps it.
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Sent();
  Pass(40s);
  EXPECT_TRUE(Replay().IsActive());

  Replay().ReplayAction(c_nReplayExchange, 77, TReplayAction::repStop, 1, 0, -1);
  Sent();
  Pass(59'999ms);
  EXPECT_TRUE(Replay().IsActive());
  m_Clock.Advance(1ms);
  Settle(m_Client->ThreadID());
  m_Peer->ExpectClosed();
  EXPECT_FALSE(Replay().IsActive());
  EXPECT_TRUE(m_Log.Contains("TZephelReplayClient.OnTimerDisconnectProc: "));

  // It stays closed until the next request.
  const int attempts = m_Server.ConnectionCount();
  m_Clock.Advance(std::chrono::minutes(5));
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Server.ConnectionCount(), attempts);
  Replay().ReplayRequest(c_Asked, c_dtNow);
  EXPECT_TRUE(WaitUntil([&] { return m_Server.ConnectionCount() > attempts; }));
}

// The processor reads the replay's present time, which the replay manager keeps, for the delays of replayed data.
TEST_F(ZephelReplay, TheReplayClockThatTheManagerSendsRunsOnlyWhilePlaying) {
  LogInWithExchange();
  const auto& processor = static_cast<const TZephelClientRTProcessor&>(m_Client->Processor());
  const TDateTime replayed = c_dtNow - 30;
  Replay().ReplayClockSync(false, 2, Now(), replayed);
  Settle(m_Client->ThreadID());
  m_Clock.Advance(10s);
  EXPECT_EQ(processor.ReplayClock(), replayed);

  Replay().ReplayClockSync(true, 2, Now(), replayed);
  Settle(m_Client->ThreadID());
  m_Clock.Advance(10s);
  EXPECT_EQ(MilliSecondsBetween(processor.ReplayClock(), replayed), 20'000);
}

TEST_F(ZephelReplay, AReplayHandlerThatFailsLeavesNoTraceAndTheThreadGoesOn) {
  LogInWithExchange();
  m_Log.Take();
  // A status request that carries the wrong things.
  SafePostThreadMessage(m_Client->ThreadID(), WM_REPLAY_STATUS, std::string("77"));
  Replay().ReplayStatus(c_nReplayExchange, 77);
  EXPECT_THAT(Sent(), ElementsAre(ReplayStatusRequest{.nExchange = c_nReplayExchange, .nReplayID = 77}.Bytes()));
  EXPECT_FALSE(m_Log.Contains("carries")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("#Log#Error")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("#Silent#")) << m_Log.Text();
}

// This edition logs in to the market-data servers with passwords only, so a token changes nothing but the log.
TEST_F(ZephelReplay, ANewTokenIsOnlyLogged) {
  LogInWithExchange();
  Replay().ReplayRequest(c_Asked, c_dtNow);
  Sent();
  m_Client->NewToken("token", TLoginTokenType::lttJWTToken);
  EXPECT_TRUE(
      m_Log.WaitFor("TZephelReplayClient.HandleNewToken: New token received | UseToken=False HardLogin=False "
                    "HasNewToken=False Logged=True Logging=False HasReplay=True"));
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_FALSE(m_Client->Processor().Login().HasToken(TLoginTokenType::lttJWTToken));
}

}  // namespace
}  // namespace velmar::test
