// Rankings of assets and of agents, and the smaller services: replay days, moment prices, IV ranks, exchange
// rankings, market totals and asset-state lists.

#include "model/market/rankings.h"
#include "core/list_map.h"
#include "model/market/iv_rank.h"
#include "model/market/replay_records.h"
#include "platform/compression.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using testing::FieldsAre;
using testing::Pair;
using testing::UnorderedElementsAre;
using TRankingList = TListMap<std::string, TRanking>;

class ZephelRankings : public TZephelFixture {
 protected:
  ZephelRankings() { LogIn(); }

  // The ranking list of exchange B, in one part.
  static TBytes RankingList(std::int32_t nID, std::string_view label) {
    return Reply(TReply::RankingList, TFields().U8(1).U8('B').VarInt(nID).U8(1).VarText(label));
  }

  // One agent's record after its head: 165 bytes, of which the agent and the buy volume are set.
  static TFields AgentBody(std::int32_t agent, std::int64_t buyVolume) {
    return TFields().I32(agent).I64(0).I64(0).I64(buyVolume).Zeros(133);
  }

  static TBytes AgentRanking(bool isLast, const TFields& records) {
    const auto stream = Deflate(records.Bytes());
    return Reply(TReply::AssetRanking, TFields().U8('B').Text16("PETR4").U8(isLast).Raw(stream));
  }

  TInbox m_Rankings{g_AssetRankingServiceHandle};
};

TEST_F(ZephelRankings, TheListOfEachExchangeHasItsOwnRequest) {
  for (const auto& [exchange, request] : {std::pair('B', 36), std::pair('F', 36), std::pair('D', 89)}) {
    m_Client->RequestAssetRankingList(exchange);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0], (TBytes{0x02, static_cast<std::uint8_t>(request), static_cast<std::uint8_t>(exchange), 0x03}));
  }
}

TEST_F(ZephelRankings, ARankingIsSubscribedOnceAndAgainAfterEachLogin) {
  m_Client->SubscribeAssetRanking("Volume", 'B');
  m_Client->RequestAssetRankingList('B');
  // Asked for before the list came: neither sent nor remembered.
  m_Client->SubscribeAssetRanking("Volume", 'B');
  EXPECT_THAT(Sent(), ElementsAre(FromHex("02 24 42 03")));
  Push({RankingList(300, "Volume")});
  EXPECT_THAT(Sent(), IsEmpty());
  m_Client->SubscribeAssetRanking("Volume", 'B');
  m_Client->SubscribeAssetRanking("Volume", 'B');
  EXPECT_THAT(Sent(), ElementsAre(FromHex("02 25 42 01 2C 03")));

  const auto& rankings = m_Rankings.Last(WM_ASSET_TRANKING_LIST).Get<TRankingList, std::uint8_t>();
  EXPECT_EQ(std::get<1>(rankings), 'B');
  ASSERT_NE(std::get<0>(rankings).Find("Volume"), nullptr);
  EXPECT_EQ(std::get<0>(rankings).Find("Volume")->artType, TAssetRankingType::artVolume);

  DropConnection();
  LogInAgain();
  EXPECT_THAT(Sent(), ElementsAre(FromHex("02 24 42 03")));
  Push({RankingList(300, "Volume")});
  EXPECT_THAT(Sent(), ElementsAre(FromHex("02 25 42 01 2C 03")));
}

TEST_F(ZephelRankings, ACompleteListIsPostedAgainWithoutAskingTheServer) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  Push({RankingList(7, "Trades")});
  m_Client->RequestAssetRankingList('B');
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_EQ(std::ranges::count(m_Rankings.TakeIDs(), WM_ASSET_TRANKING_LIST), 2);
}

// The last label claims more bytes than are left; the list must still end.
TEST_F(ZephelRankings, AListWhoseLastTextRunsOverTheEndStillEnds) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  // The last label swallows the end byte.
  Push({Reply(TReply::RankingList,
              TFields().U8(1).U8('B').VarInt(1).U8(0).VarText("Trades").VarInt(2).U8(1).VarInt(1))});
  const auto& rankings = std::get<0>(m_Rankings.Last(WM_ASSET_TRANKING_LIST).Get<TRankingList, std::uint8_t>());
  EXPECT_NE(rankings.Find("Trades"), nullptr);

  // The same fault in a full list.
  Push({Reply(TReply::RankingFull, TFields().U8(1).U8('B').VarInt(1).VarText("PETR4").VarInt(1))});
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_FULL).Get<TAssetsRanking>().lstTickers.front(), PETR4);
}

TEST_F(ZephelRankings, MovesWithinARankingNameItByItsLabel) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  Push({RankingList(9, "Rise"), Reply(TReply::RankingNew, TFields().U8('B').VarInt(9).VarInt(3).VarText("VALE3")),
        Reply(TReply::RankingUpdate, TFields().U8('B').VarInt(9).VarInt(3).VarInt(1)),
        Reply(TReply::RankingDelete, TFields().U8('B').VarInt(9).VarInt(4).VarInt(0).VarText("PETR4")),
        Reply(TReply::RankingNew, TFields().U8('B').VarInt(8).VarInt(3).VarText("NONE"))});
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_NEW).Get<TTickerRanking>(), FieldsAre(VALE3, "Rise", 3, 3, 0));
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_UPDATE).Get<TTickerRanking>(),
              FieldsAre(TAssetIdentifier{"", 'B'}, "Rise", 3, 1, 0));
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_DELETE).Get<TTickerRanking>(), FieldsAre(PETR4, "Rise", 0, 0, 4));
  EXPECT_EQ(std::ranges::count(m_Rankings.TakeIDs(), WM_ASSETS_RANKING_NEW), 1);
}

TEST_F(ZephelRankings, AgentRankingsOfOneAssetAreForB3Only) {
  m_Client->SubscribeTrevaneRanking(PETR4);
  m_Client->SubscribeTrevaneRanking(TAssetIdentifier{"AAPL", 'N'});
  m_Client->SubscribeTrevaneRanking();
  // The client thread may take the asset before the whole ranking has been queued, so either may go first.
  EXPECT_THAT(Sent(), UnorderedElementsAre(FromHex("02 40 04 03"), FromHex("02 61 000E 00 42 0500 5045545234 03")));
  EXPECT_TRUE(m_Log.Contains("SubscribeTrevaneRanking: [Ignored] AAPL_N_0 | Only B3 Allowed"));

  DropConnection();
  LogInAgain();
  EXPECT_THAT(Sent(), ElementsAre(FromHex("02 40 04 03"), FromHex("02 61 000E 00 42 0500 5045545234 03")));
}

// A list cut by a disconnection would otherwise be followed by the whole list again, and list its agents twice.
TEST_F(ZephelRankings, APartOfAnAgentRankingDoesNotOutliveTheConnection) {
  TInbox window(g_TrevaneRankingHandle);
  Push({AgentRanking(false, AgentBody(3, 100))});
  DropConnection();
  LogInAgain();
  Push({AgentRanking(false, AgentBody(3, 100)), AgentRanking(true, AgentBody(8, 200))});

  const auto& [asset, records] =
      window.Last(WM_TREVANE_RANKING_ASSET).Get<TAssetIdentifier, std::vector<TrevaneAgentRec>>();
  EXPECT_EQ(asset, PETR4);
  ASSERT_EQ(records.size(), 2U);
  EXPECT_EQ(std::tie(records[0].nAgentID, records[0].nBuyVolume), std::tuple(3, 100));
  EXPECT_EQ(std::tie(records[1].nAgentID, records[1].nBuyVolume), std::tuple(8, 200));
  EXPECT_EQ(m_Log.Count("[FistPacket] PETR4_B_0"), 2);
  EXPECT_TRUE(m_Log.Contains("[LastPacket] PETR4_B_0 Count=2"));
}

TEST_F(ZephelRankings, AStreamOfElevenBytesHoldsNoAgent) {
  TInbox window(g_TrevaneRankingHandle);
  Push({AgentRanking(true, TFields().Zeros(11))});
  EXPECT_THAT((window.Last(WM_TREVANE_RANKING_ASSET).Get<TAssetIdentifier, std::vector<TrevaneAgentRec>>()),
              FieldsAre(PETR4, IsEmpty()));
}

TEST_F(ZephelRankings, AnIVRankHistoryInThreePartsIsPostedOnce) {
  TInbox window(g_IVRankWindowHandle);
  const TIVRankRequest request{PETR4, true, TIVRankSubscribeType::stIVRank, 0, c_dtNow - 30, c_dtNow};
  m_Client->RequestHistoryIVRank(request);
  const auto id = ReadZephelRequest(Sent().at(0)).I64();
  const auto part = [&](bool isLast, std::vector<double> closes) {
    auto body = TFields().U8(4).VarInt(id).U16(0).U8(isLast).U16(closes.size());
    for (const auto close : closes) body.Double(c_dtNow - close).Double(close);
    return Reply(TReply::ImpliedVolatility, body);
  };
  Push({part(false, {1, 2}), part(false, {3}), part(true, {4, 5})});

  ASSERT_EQ(window.Messages().size(), 1U);
  const auto& history = window.Last(WM_NOTIFY_HISTORIC_IVRANK).Get<TIVRankHistoric>();
  EXPECT_EQ(std::tie(history.AssetID, history.dtStart, history.dtEnd), std::tie(PETR4, request.dtStart, request.dtEnd));
  std::vector<double> closes;
  for (const auto& item : history.lstHistoricItems) closes.push_back(item.sClose);
  EXPECT_THAT(closes, ElementsAre(1, 2, 3, 4, 5));
  EXPECT_TRUE(m_Log.Contains("LastPacket RequestID=" + std::to_string(id) + " nCount=2"));

  // Its request is answered: another part is an unknown one.
  Push({part(true, {6})});
  EXPECT_TRUE(m_Log.Contains("Not Found RequestID=" + std::to_string(id)));
}

// A part that counts more items than it holds would add zeros to the history, and parts may come without end: it is
// refused, and the connection with it.
TEST_F(ZephelRankings, AnIVRankPartThatCountsMoreItemsThanItHoldsEndsTheConnection) {
  m_Client->RequestHistoryIVRank({PETR4, true, TIVRankSubscribeType::stIVRank, 0, c_dtNow - 30, c_dtNow});
  const auto id = ReadZephelRequest(Sent().at(0)).I64();
  m_Peer->Send(
      Reply(TReply::ImpliedVolatility, TFields().U8(4).VarInt(id).U16(0).U8(false).U16(2).Double(c_dtNow).Double(1)));
  EXPECT_EQ(AwaitCloseReason(), TCloseReasonType::crBufferException);
  EXPECT_TRUE(m_Log.Contains("TCustomClientProcessor.ProcessBuffer: MsgID=99 ERROR=")) << m_Log.Text();
}

TEST_F(ZephelRankings, AMomentPriceIsAskedOnceAndItsNoPriceBecomesTheInvalidPrice) {
  m_Client->RequestAssetMomentPrice("PETR4", 'B', c_dtNow);
  m_Client->RequestAssetMomentPrice("PETR4", 'B', c_dtNow);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].size(), 5U + 16U);
  EXPECT_EQ(sent[0][1], 88);
  // The main window does not exist, so only the log shows what was posted.
  Push({Reply(TReply::AssetMomentPrice, TFields().VarText("PETR4").U8('B').Double(c_dtNow).Double(-999.994))});
  EXPECT_TRUE(m_Log.Contains("ProcessAssetMomentPrice: Ticker: PETR4"));
  EXPECT_FALSE(m_Log.Contains("Price: -999"));
}

TEST_F(ZephelRankings, DaysAreAskedOnlyOfAssetsWithAReplayExchange) {
  // Exchange I replays B.
  Push({FromHex("02 4A 000A 49 81 52 01 42 03")});
  m_Client->ReplayRequestDaysAvailable(
      DaysRequestRec{{PETR4, {"WINZ30", 'F'}}, c_dtNow, TDaysRequestInterval::driMonth});
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  auto in = ReadZephelRequest(sent[0]);
  EXPECT_EQ(in.U8(), 'I');
  EXPECT_EQ(in.Text16(), "PETR4");
  EXPECT_EQ(in.Double(), c_dtNow);
  EXPECT_EQ(in.U8(), 0);
  EXPECT_EQ(m_Log.Count("DaysRequest: Fail "), 1);
}

TEST_F(ZephelRankings, ADaysRequestWaitsForTheLoginAndTheNewestReplacesAnOlderOne) {
  Push({FromHex("02 4A 000A 49 81 52 01 42 03")});
  DropConnection();
  const auto request = [](const TAssetIdentifier& asset) {
    return DaysRequestRec{{asset}, c_dtNow, TDaysRequestInterval::driYear};
  };
  m_Client->ReplayRequestDaysAvailable(request(VALE3));
  m_Client->ReplayRequestDaysAvailable(request(PETR4));
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(m_Log.Contains(" Old="));
  LogInAgain();
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  auto in = ReadZephelRequest(sent[0]);
  EXPECT_EQ(in.U8(), 'I');
  EXPECT_EQ(in.Text16(), "PETR4");
}

TEST_F(ZephelRankings, AnExchangeRankingInTwoPacketsKeepsOnlyTheSecond) {
  TInbox window(g_ExchangeRankingHandle);
  const auto part = [](bool isLast, double value) {
    return Reply(TReply::ExchangeRankingFull,
                 TFields().U8(isLast).U16(5).U8('B').U16(2).U16(0).I64(12).U16(3).Double(value));
  };
  Push({part(false, 1.5), part(true, 2.5)});
  const auto& [entries, rank] =
      window.Last(WM_EXCHANGE_RANKING_FULL).Get<std::vector<TExchangeRankingEntry>, std::uint16_t>();
  EXPECT_EQ(rank, 5);
  ASSERT_EQ(entries.size(), 1U);
  ASSERT_TRUE(entries[0].lstValues);
  ASSERT_EQ(entries[0].lstValues->size(), 2U);
  EXPECT_THAT((*entries[0].lstValues)[0], FieldsAre(0, 12.0));
  EXPECT_THAT((*entries[0].lstValues)[1], FieldsAre(3, 2.5));
}

TEST_F(ZephelRankings, ExchangeRankingTypesAreAskedAfterTheLoginAndKeptOncePerLabel) {
  TInbox window(g_ExchangeRankingHandle);
  DropConnection();
  m_Client->RequestTypesExchangeRanking();
  Settle(m_Client->ThreadID());
  LogInAgain();
  EXPECT_THAT(Sent(), ElementsAre(FromHex("02 5E 0500 03")));
  const auto type = [](std::uint16_t id) { return TFields().U16(id).U8(1).VarText("Volume"); };
  Push({Reply(TReply::ExchangeTypeList, TFields().U8(0).Append(type(1))),
        Reply(TReply::ExchangeTypeList, TFields().U8(1).Append(type(2)))});
  const auto& types = window.Last(WM_REQUEST_RANKING_EXCHANGE_TYPES_RETURN).Get<std::vector<TExchangeRankingType>>();
  ASSERT_EQ(types.size(), 1U);
  EXPECT_EQ(types[0].nRankID, 1);
}

}  // namespace
}  // namespace velmar::test
