// Rankings of assets and of agents, and the smaller services: replay days, moment prices, IV ranks, exchange
// rankings, market totals and asset-state lists.

#include "model/market/rankings.h"
#include "core/list_map.h"
#include "model/market/iv_rank.h"
#include "model/market/replay_records.h"
#include "model/ports/data_loader.h"
#include "platform/compression.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using testing::Contains;
using testing::FieldsAre;
using testing::Pair;
using testing::UnorderedElementsAre;
using TRankingList = TListMap<std::string, TRanking>;

// Each test acts on m_Client, reads the requests with Sent(), answers through Push() with replies
// in the server's layout, and then looks at the messages posted to an inbox or at the log. Sent()
// hands over what went out since its last call, so a bare call to it drops requests a test does
// not care about. The login in the constructor means that a test starts with a connected client.
class ZephelRankings : public TZephelFixture {
 protected:
  ZephelRankings() { LogIn(); }

  // The ranking list of exchange B, in one part.
  static TBytes RankingList(std::int32_t nID, std::string_view label) {
    return zephel::RankingList{.lstRankings = {{.nID = nID, .strLabel = std::string(label)}}}.Bytes();
  }

  // One agent's record after its head, of which the agent and the buy volume are set.
  static TFields AgentBody(std::int32_t agent, std::int64_t buyVolume) {
    return AgentRankingLine{.nAgent = agent, .Day = {.nBuyVolume = buyVolume}}.Fields();
  }

  // The flag for the last part stands outside the compressed stream, so each part is deflated by
  // itself. The asset is left at its default, which the tests read back as PETR4.
  static TBytes AgentRanking(bool isLast, const TFields& records) {
    return AgentRankingOfAsset{.bIsLast = isLast, .Stream = Deflate(records.Bytes())}.Bytes();
  }

  // As a member, the inbox is set up before the constructor's body runs, so it already takes the
  // service's messages when the login happens. Tests that need another window create a local
  // TInbox on that window's handle.
  TInbox m_Rankings{g_AssetRankingServiceHandle};
};

// Exchanges B and F share one request number and differ in the exchange byte alone, while D has a
// request number of its own. Sent() is emptied in each round, so a size of 1 holds for that
// exchange and not for the sum.
TEST_F(ZephelRankings, TheListOfEachExchangeHasItsOwnRequest) {
  for (const auto& [exchange, request] : {std::pair('B', TRequest::RankingList), std::pair('F', TRequest::RankingList),
                                          std::pair('D', TRequest::OtherRankingList)}) {
    m_Client->RequestAssetRankingList(exchange);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1U);
    // The outer parentheses are needed: without them the macro would take the comma between the
    // two initializers for the end of an argument.
    EXPECT_EQ(sent[0], (RankingListRequest{.nID = request, .nExchange = static_cast<std::uint8_t>(exchange)}.Bytes()));
  }
}

TEST_F(ZephelRankings, ARankingIsSubscribedOnceAndAgainAfterEachLogin) {
  // A subscription goes out with the ranking's number, here 300, and it is the list that ties the
  // label "Volume" to that number. The first two attempts, before the list is requested and before
  // it is answered, therefore have no number to send.
  m_Client->SubscribeAssetRanking("Volume", 'B');
  m_Client->RequestAssetRankingList('B');
  // Asked for before the list came: neither sent nor remembered.
  m_Client->SubscribeAssetRanking("Volume", 'B');
  EXPECT_THAT(Sent(), ElementsAre(RankingListRequest{}.Bytes()));
  Push({RankingList(300, "Volume")});
  // Had either early attempt been remembered, the arrival of the list would have sent it here.
  EXPECT_THAT(Sent(), IsEmpty());
  // Two equal calls must give one request, as a ranking that is already subscribed is not asked
  // for again.
  m_Client->SubscribeAssetRanking("Volume", 'B');
  m_Client->SubscribeAssetRanking("Volume", 'B');
  EXPECT_THAT(Sent(), ElementsAre(RankingSubscriptionRequest{.nRankID = 300}.Bytes()));

  // The posted message carries both the list and the exchange it belongs to. The type is worked
  // out by the client from the label: the reply built here sets a number and a label, and "Volume"
  // comes back as artVolume.
  const auto& rankings = m_Rankings.Last(WM_ASSET_TRANKING_LIST).Get<TRankingList, std::uint8_t>();
  EXPECT_EQ(std::get<1>(rankings), 'B');
  ASSERT_NE(std::get<0>(rankings).Find("Volume"), nullptr);
  EXPECT_EQ(std::get<0>(rankings).Find("Volume")->artType, TAssetRankingType::artVolume);

  // A subscription that was sent is remembered across the disconnection, but it cannot go out
  // right after the login. The list is requested first, and the subscription follows once the list
  // has come.
  DropConnection();
  LogInAgain();
  EXPECT_THAT(Sent(), ElementsAre(RankingListRequest{}.Bytes()));
  Push({RankingList(300, "Volume")});
  EXPECT_THAT(Sent(), ElementsAre(RankingSubscriptionRequest{.nRankID = 300}.Bytes()));
}

TEST_F(ZephelRankings, ACompleteListIsPostedAgainWithoutAskingTheServer) {
  // Before the list of the exchange is asked for, its answer is ignored.
  Push({RankingList(7, "Trades")});
  m_Client->RequestAssetRankingList('B');
  Sent();
  // The list pushed before the request must have posted nothing. This also leaves the inbox empty
  // for the count at the end.
  EXPECT_THAT(m_Rankings.TakeIDs(), IsEmpty());
  Push({RankingList(7, "Trades")});
  m_Client->RequestAssetRankingList('B');
  EXPECT_THAT(Sent(), IsEmpty());
  // One message comes from the server's list and one from the second request, which the client
  // answers from the list it holds. A caller thus gets its message in both cases, though nothing
  // was sent the second time.
  EXPECT_EQ(std::ranges::count(m_Rankings.TakeIDs(), WM_ASSET_TRANKING_LIST), 2);
}

// The last label claims more bytes than are left; the list must still end.
TEST_F(ZephelRankings, AListWhoseLastTextRunsOverTheEndStillEnds) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  // The last label swallows the end byte: its length is a lie, so the frame is laid out by hand.
  Push({Reply(TReply::RankingList,
              TFields().U8(1).U8('B').VarInt(1).U8(0).VarText("Trades").VarInt(2).U8(1).VarInt(1))});
  // The first entry is whole and must be kept. The second, number 2, gives its label a length of 1
  // when only the frame's end byte is left to read.
  const auto& rankings = std::get<0>(m_Rankings.Last(WM_ASSET_TRANKING_LIST).Get<TRankingList, std::uint8_t>());
  EXPECT_NE(rankings.Find("Trades"), nullptr);

  // The same fault in a full list, whose last ticker claims the end byte as its text.
  Push({Reply(TReply::RankingFull, TFields().U8(1).U8('B').VarInt(1).VarText("PETR4").VarInt(1))});
  // This full ranking has number 1, which the client knows from the list in the damaged frame
  // above. Without that first push it would be dropped as an unknown ranking, and no ticker could
  // be checked.
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_FULL).Get<TAssetsRanking>().lstTickers.front(), PETR4);
}

TEST_F(ZephelRankings, MovesWithinARankingNameItByItsLabel) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  // The list must come first, since the moves carry the number 9 and it is the list that gives it
  // the label "Rise". Number 8 is in no list, so the last message is dropped, which the count of
  // one new row confirms below.
  Push({RankingList(9, "Rise"), RankingNew{.nID = 9, .nPosition = 3, .strTicker = "VALE3"}.Bytes(),
        RankingUpdate{.nID = 9, .nPosition = 3, .nNewPosition = 1}.Bytes(),
        RankingDelete{.nID = 9, .nDeletePosition = 4, .nNewPosition = 0, .strTicker = "PETR4"}.Bytes(),
        RankingNew{.nID = 8, .nPosition = 3, .strTicker = "NONE"}.Bytes()});
  // The numbers are the position, the new position and the deleted position. A new row at 3 has 3
  // in the first two. The update from 3 to 1 has no ticker in its message, so its asset is empty
  // but for the exchange. The delete puts its new position, 0, in the first two and the removed
  // row, 4, in the last.
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_NEW).Get<TTickerRanking>(), FieldsAre(VALE3, "Rise", 3, 3, 0));
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_UPDATE).Get<TTickerRanking>(),
              FieldsAre(TAssetIdentifier{"", 'B'}, "Rise", 3, 1, 0));
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_DELETE).Get<TTickerRanking>(), FieldsAre(PETR4, "Rise", 0, 0, 4));
  EXPECT_EQ(std::ranges::count(m_Rankings.TakeIDs(), WM_ASSETS_RANKING_NEW), 1);
}

TEST_F(ZephelRankings, AFullRankingInPartsIsPostedOnceWholeAndOnlyForAKnownExchangeAndNumber) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  const auto part = [](bool isLast, std::uint8_t exchange, std::int32_t nID, std::string_view ticker) {
    return RankingFull{.bIsLast = isLast, .nExchange = exchange, .nID = nID, .lstTickers = {std::string(ticker)}}
        .Bytes();
  };
  // The first part stores PETR4 for ranking 9 of exchange B. The next two are both marked as last,
  // but number 8 is not listed, and exchange C has had no list, so 9 means nothing there. They
  // must neither add a ticker nor close the ranking in progress. VALE3 then completes it, giving
  // PETR4 and VALE3 in one message.
  Push({RankingList(9, "Rise"), part(false, 'B', 9, "PETR4"), part(true, 'B', 8, "NONE"), part(true, 'C', 9, "NONE"),
        part(true, 'B', 9, "VALE3")});
  const auto& ranking = m_Rankings.Last(WM_ASSETS_RANKING_FULL).Get<TAssetsRanking>();
  EXPECT_EQ(ranking.nBolsa, 'B');
  EXPECT_EQ(ranking.strRankingName, "Rise");
  EXPECT_THAT(ranking.lstTickers, ElementsAre(PETR4, VALE3));
  EXPECT_EQ(std::ranges::count(m_Rankings.TakeIDs(), WM_ASSETS_RANKING_FULL), 1);

  // The next full ranking starts empty.
  Push({part(true, 'B', 9, "WEGE3")});
  EXPECT_THAT(m_Rankings.Last(WM_ASSETS_RANKING_FULL).Get<TAssetsRanking>().lstTickers,
              ElementsAre(TAssetIdentifier{"WEGE3", 'B'}));
}

// A subscription without an asset means the ranking over all assets, and one with an asset has a
// request of its own. The asset on exchange N is refused with a log line and no request.
TEST_F(ZephelRankings, AgentRankingsOfOneAssetAreForB3Only) {
  m_Client->SubscribeTrevaneRanking(PETR4);
  m_Client->SubscribeTrevaneRanking(TAssetIdentifier{"AAPL", 'N'});
  m_Client->SubscribeTrevaneRanking();
  // The client thread may take the asset before the whole ranking has been queued, so either may go first.
  EXPECT_THAT(Sent(), UnorderedElementsAre(TrevaneRankingRequest{}.Bytes(), TrevaneRankingAssetRequest{}.Bytes()));
  EXPECT_TRUE(m_Log.Contains("SubscribeTrevaneRanking: [Ignored] AAPL_N_0 | Only B3 Allowed"));

  DropConnection();
  LogInAgain();
  // The order is fixed here, unlike above: after a login the whole ranking is asked for first and
  // the assets follow. AAPL is absent, so a refused asset is not remembered either.
  EXPECT_THAT(Sent(), ElementsAre(TrevaneRankingRequest{}.Bytes(), TrevaneRankingAssetRequest{}.Bytes()));
}

// A list cut by a disconnection would otherwise be followed by the whole list again, and list its agents twice.
TEST_F(ZephelRankings, APartOfAnAgentRankingDoesNotOutliveTheConnection) {
  TInbox window(g_TrevaneRankingHandle);
  // This part is not the last, so agent 3 is held by the client when the connection drops. If it
  // were kept, the list after the new login would hold the agents 3, 3 and 8 instead of 3 and 8.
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
  // The line is written for the first part of a list, once in each connection, which shows that
  // the second connection began a new list. The text is matched letter for letter, so its spelling
  // has to follow the log. The count of 2 in the last line covers the agents of the second
  // connection.
  EXPECT_EQ(m_Log.Count("[FistPacket] PETR4_B_0"), 2);
  EXPECT_TRUE(m_Log.Contains("[LastPacket] PETR4_B_0 Count=2"));
}

TEST_F(ZephelRankings, ADamagedAgentRankingOfOneAssetEndsTheConnection) {
  m_Peer->Send(AgentRankingOfAsset{.Stream = FromHex("01 02 03 04")}.Bytes());
  // The four bytes cannot be inflated, and for the ranking of one asset that closes the
  // connection. The ranking of all assets treats the same bytes differently: it logs them and
  // carries on with the next part.
  EXPECT_EQ(AwaitCloseReason(), TCloseReasonType::crBufferException);
}

TEST_F(ZephelRankings, AStreamOfElevenBytesHoldsNoAgent) {
  TInbox window(g_TrevaneRankingHandle);
  // The eleven zero bytes inflate without an error but make no record. The ranking must still be
  // posted, with its asset and an empty list, rather than with an agent made of zeros.
  Push({AgentRanking(true, TFields().Zeros(11))});
  EXPECT_THAT((window.Last(WM_TREVANE_RANKING_ASSET).Get<TAssetIdentifier, std::vector<TrevaneAgentRec>>()),
              FieldsAre(PETR4, IsEmpty()));
}

// The longest ticker that request 97 holds in its 3,071 bytes has 3,062 characters.
TEST_F(ZephelRankings, AnAgentRankingTickerTooLongForItsRequestIsRefusedAndNotAskedAgain) {
  // With 3,062 characters the request is exactly full, so the rest of it takes 3,071 - 3,062 = 9
  // bytes. One character more needs 3,072 bytes, the position that the log names below. The test
  // therefore tries both sides of the limit.
  const std::string ticker(3062, 'A');
  m_Client->SubscribeTrevaneRanking(TAssetIdentifier{ticker + "A", 'B'});
  m_Client->SubscribeTrevaneRanking(PETR4);
  m_Client->SubscribeTrevaneRanking(TAssetIdentifier{ticker, 'B'});
  auto sent = Sent();
  // Sorting by size puts the short request for PETR4 first and the full one second, whatever order
  // they went out in.
  std::ranges::sort(sent, {}, &TBytes::size);
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0], TrevaneRankingAssetRequest{}.Bytes());
  EXPECT_EQ(sent[1].size(), 3071U);
  EXPECT_TRUE(m_Log.Contains("Invalid position 3072 when length is 3071"));

  // Remembered, the refused ticker would stop the requests after it at every login.
  DropConnection();
  LogInAgain();
  const auto again = Sent();
  // The two are PETR4 and the longest ticker that fits.
  EXPECT_EQ(std::ranges::count(IdsOf(again), Id(TRequest::TrevaneRankingAsset)), 2);
  EXPECT_THAT(again, Contains(TrevaneRankingAssetRequest{}.Bytes()));
}

TEST_F(ZephelRankings, EachStopGoesOutOnlyForWhatIsSubscribedAndIsNotAskedAgain) {
  m_Client->RequestAssetRankingList('B');
  Sent();
  // The list is needed before the first stops: the label must be known, or the stop of "Volume"
  // would stay unsent for lack of a number and not because nothing is subscribed.
  Push({RankingList(300, "Volume")});
  m_Client->UnsubscribeAssetRanking("Volume", 'B');
  m_Client->UnsubscribeTrevaneRanking();
  m_Client->UnsubscribeTrevaneRanking(PETR4);
  EXPECT_THAT(Sent(), IsEmpty());

  m_Client->SubscribeAssetRanking("Volume", 'B');
  m_Client->SubscribeTrevaneRanking();
  m_Client->SubscribeTrevaneRanking(PETR4);
  EXPECT_EQ(Sent().size(), 3U);
  m_Client->UnsubscribeAssetRanking("Volume", 'B');
  m_Client->UnsubscribeTrevaneRanking();
  m_Client->UnsubscribeTrevaneRanking(PETR4);
  EXPECT_THAT(Sent(), UnorderedElementsAre(RankingSubscriptionRequest{.bSubscribe = false, .nRankID = 300}.Bytes(),
                                           TrevaneRankingRequest{.bSubscribe = false}.Bytes(),
                                           TrevaneRankingAssetRequest{.bSubscribe = false}.Bytes()));
  EXPECT_TRUE(m_Log.Contains("UnsubscribeTrevaneRanking: [Unsubscribed] PETR4_B_0"));

  DropConnection();
  LogInAgain();
  // A remembered asset ranking goes out again only after its list has come. Without this push the
  // check below would find no ranking subscription even if the stop had been forgotten.
  Push({RankingList(300, "Volume")});
  const auto ids = IdsOf(Sent());
  for (const int request :
       {Id(TRequest::RankingSubscription), Id(TRequest::TrevaneRanking), Id(TRequest::TrevaneRankingAsset)})
    EXPECT_THAT(ids, testing::Not(Contains(request))) << request;
}

TEST_F(ZephelRankings, TheAgentRankingOfAllAssetsIsPostedSortedWhenWholeAndKeepsThePartsBeforeADamagedOne) {
  TInbox window(g_TrevaneRankingHandle);
  const auto part = [](bool isLast, const TBytes& stream) {
    return AgentRankingOfAll{.bIsLast = isLast, .Stream = stream}.Bytes();
  };
  const auto record = [](std::string_view ticker, std::int32_t agent) {
    // The asset's ticker and exchange, then the agent's record.
    return TFields().Text16(ticker).U8('B').Append(AgentBody(agent, 10 * agent));
  };
  // The first stream holds two records one after the other, VALE3 and petr3. The second is
  // damaged, so it adds nothing but its size, 4, to the log. The third is the last and holds
  // PETR4. The connection stays up, and 2 + 0 + 1 gives the three entries that are logged and
  // posted.
  Push({part(false, Deflate(record("VALE3", 3).Raw(record("petr3", 4).Bytes()).Bytes())),
        part(false, FromHex("01 02 03 04")), part(true, Deflate(record("PETR4", 5).Bytes()))});
  EXPECT_TRUE(m_Log.Contains("#Silent#TZephelClientRTProcessor.ProcessTrevaneRankingFull : BufferSize= 4 Error="));
  EXPECT_TRUE(m_Log.Contains("ProcessTrevaneRankingFull: Count=3"));

  using TEntries = std::vector<std::pair<std::string, TrevaneAgentRec>>;
  const auto& entries = window.Last(WM_TREVANE_RANKING_FULL).Get<TEntries>();
  ASSERT_EQ(entries.size(), 3U);
  // Sorted as text, whatever the case.
  EXPECT_EQ(entries[0].first, "petr3_B_0");
  // By plain byte values the capital P would put this entry first. With the case ignored, the two
  // names differ at the digit, and 3 comes before 4.
  EXPECT_EQ(entries[1].first, "PETR4_B_0");
  EXPECT_EQ(entries[2].first, "VALE3_B_0");
  EXPECT_EQ(std::tie(entries[1].second.AssetID, entries[1].second.nAgentID, entries[1].second.nBuyVolume),
            std::tuple(PETR4, 5, 50));

  // A new list starts empty once the last was posted.
  Push({part(true, Deflate(record("VALE3", 3).Bytes()))});
  EXPECT_EQ(window.Last(WM_TREVANE_RANKING_FULL).Get<TEntries>().size(), 1U);
}

TEST_F(ZephelRankings, AnIVRankHistoryInThreePartsIsPostedOnce) {
  TInbox window(g_IVRankWindowHandle);
  const TIVRankRequest request{PETR4, true, TIVRankSubscribeType::stIVRank, 0, c_dtNow - 30, c_dtNow};
  m_Client->RequestHistoryIVRank(request);
  // The client picks the request's number itself, and the parts of the answer are matched by it,
  // so the test has to read it from the request that was sent.
  const auto id = ReadZephelRequest(Sent().at(0)).I64();
  const auto part = [&](bool isLast, std::vector<double> closes) {
    IVRankHistory history{.nRequestID = id, .bIsLast = isLast};
    // Each close also serves as the item's age in days, so that every item has its own date: a
    // close of 2 is dated two days before c_dtNow.
    for (const auto close : closes) history.lstItems.push_back({.dtDate = c_dtNow - close, .dClose = close});
    return history.Bytes();
  };
  Push({part(false, {1, 2}), part(false, {3}), part(true, {4, 5})});

  ASSERT_EQ(window.Messages().size(), 1U);
  const auto& history = window.Last(WM_NOTIFY_HISTORIC_IVRANK).Get<TIVRankHistoric>();
  // The reply built here sets no asset or period. Those of the posted history must equal the ones
  // in the request that its number leads to.
  EXPECT_EQ(std::tie(history.AssetID, history.dtStart, history.dtEnd), std::tie(PETR4, request.dtStart, request.dtEnd));
  std::vector<double> closes;
  for (const auto& item : history.lstHistoricItems) closes.push_back(item.sClose);
  EXPECT_THAT(closes, ElementsAre(1, 2, 3, 4, 5));
  // The count is that of the last part, which holds 4 and 5, and not the five items of the whole
  // history.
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
  // The part announces two items and holds one, so reading the second runs past its end. The error
  // is logged under message 99 and closes the connection, although further parts were still to
  // come.
  m_Peer->Send(
      IVRankHistory{.nRequestID = id, .bIsLast = false, .nCount = 2, .lstItems = {{.dtDate = c_dtNow, .dClose = 1}}}
          .Bytes());
  EXPECT_EQ(AwaitCloseReason(), TCloseReasonType::crBufferException);
  EXPECT_TRUE(m_Log.Contains("TCustomClientProcessor.ProcessBuffer: MsgID=99 ERROR=")) << m_Log.Text();
}

TEST_F(ZephelRankings, AMomentPriceIsAskedOnceAndItsNoPriceBecomesTheInvalidPrice) {
  m_Client->RequestAssetMomentPrice("PETR4", 'B', c_dtNow);
  // The same asset and time are asked for a second time while the first request is unanswered, so
  // a single request may go out.
  m_Client->RequestAssetMomentPrice("PETR4", 'B', c_dtNow);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].size(), 5U + 16U);
  EXPECT_EQ(sent[0][1], 88);
  // The main window does not exist, so only the log shows what was posted.
  Push({AssetMomentPrice{.strTicker = "PETR4", .nExchange = 'B', .dtDate = c_dtNow, .dPrice = -999.994}.Bytes()});
  EXPECT_TRUE(m_Log.Contains("ProcessAssetMomentPrice: Ticker: PETR4"));
  // The value -999.994 is the server's way of saying that there is no price. It must be replaced
  // before the line is logged, or the log would show it as a price.
  EXPECT_FALSE(m_Log.Contains("Price: -999"));
}

TEST_F(ZephelRankings, DaysAreAskedOnlyOfAssetsWithAReplayExchange) {
  Push({ExchangeInfo{.nExchange = 'I', .strName = "R", .bReplay = true, .nReplayOriginalExchange = 'B'}.Bytes()});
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
  // The replay exchange is announced before the disconnection and not pushed again by the test,
  // yet the request after the login must still be able to use it.
  Push({ExchangeInfo{.nExchange = 'I', .strName = "R", .bReplay = true, .nReplayOriginalExchange = 'B'}.Bytes()});
  DropConnection();
  const auto request = [](const TAssetIdentifier& asset) {
    return DaysRequestRec{{asset}, c_dtNow, TDaysRequestInterval::driYear};
  };
  m_Client->ReplayRequestDaysAvailable(request(VALE3));
  m_Client->ReplayRequestDaysAvailable(request(PETR4));
  // Requests are handled on the client's thread. The test waits for it so that both have been
  // taken up, and the replacement logged, before it reads the log and logs in.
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
  // The parts differ in one value only, column 3. If they were joined there would be two rows, and
  // if the first were kept the value would be 1.5. One row with 2.5 shows that the later packet
  // replaces the earlier one, unlike the agent rankings and IV rank histories, whose parts are
  // added up.
  const auto part = [](bool isLast, double value) {
    return ExchangeRankingFull{
        .bIsLast = isLast,
        .nRankID = 5,
        .lstRows = {{.nExchange = 'B', .lstValues = {{.nColumn = 0, .dValue = 12}, {.nColumn = 3, .dValue = value}}}}}
        .Bytes();
  };
  Push({part(false, 1.5), part(true, 2.5)});
  const auto& [entries, rank] =
      window.Last(WM_EXCHANGE_RANKING_FULL).Get<std::vector<TExchangeRankingEntry>, std::uint16_t>();
  EXPECT_EQ(rank, 5);
  ASSERT_EQ(entries.size(), 1U);
  // The values are held through a pointer, so it is checked before the lines below follow it.
  ASSERT_TRUE(entries[0].lstValues);
  ASSERT_EQ(entries[0].lstValues->size(), 2U);
  EXPECT_THAT((*entries[0].lstValues)[0], FieldsAre(0, 12.0));
  EXPECT_THAT((*entries[0].lstValues)[1], FieldsAre(3, 2.5));
}

TEST_F(ZephelRankings, ExchangeRankingTypesAreAskedAfterTheLoginAndKeptOncePerLabel) {
  TInbox window(g_ExchangeRankingHandle);
  DropConnection();
  // The request is made while there is no connection. It must be kept and then sent by the login,
  // without a second call.
  m_Client->RequestTypesExchangeRanking();
  Settle(m_Client->ThreadID());
  LogInAgain();
  EXPECT_THAT(Sent(), ElementsAre(ExchangeRankingTypesRequest()));
  const auto type = [](std::uint16_t id) {
    return ExchangeRankingType{.nRankID = id, .nType = 1, .strLabel = "Volume"};
  };
  Push({ExchangeTypeList{.bIsLast = false, .lstTypes = {type(1)}}.Bytes(),
        ExchangeTypeList{.bIsLast = true, .lstTypes = {type(2)}}.Bytes()});
  const auto& types = window.Last(WM_REQUEST_RANKING_EXCHANGE_TYPES_RETURN).Get<std::vector<TExchangeRankingType>>();
  // Both parts name the label "Volume", with the numbers 1 and 2. The parts are joined, but a
  // label already in the list is passed over, so the first number stays.
  ASSERT_EQ(types.size(), 1U);
  EXPECT_EQ(types[0].nRankID, 1);
}

// Keeps what the market-data client hands the data loader of the market's totals and of the assets' states.
class TStateLoader final : public IDataLoader {
 public:
  // The client finds its data loader through this global pointer, so an instance must exist before
  // the messages are pushed. There is one pointer for all, so a test holds one loader at a time,
  // and the destructor clears it for the next test.
  TStateLoader() { g_DataLoaderDS = this; }
  ~TStateLoader() { g_DataLoaderDS = nullptr; }

  // The lock keeps these reads apart from the updates, which the client may make on its own
  // thread. A copy is returned, so the test can go on reading after the lock is released.
  std::vector<TMarketTotals> Totals() {
    const std::lock_guard lock(m_Lock);
    return m_lstTotals;
  }
  std::vector<TAssetStateListResponse> States() {
    const std::lock_guard lock(m_Lock);
    return m_lstStates;
  }
  std::vector<std::string> Restrictions() {
    const std::lock_guard lock(m_Lock);
    return m_lstSSR;
  }

 private:
  // The overrides are private but are still reached through IDataLoader. Those that no test here
  // looks at do nothing or return an empty result.
  ITickerInfoManager* GetTickerInfoManager() override { return nullptr; }
  void AddQuoteSerieProgressSafe(const TDataSerieIdentifier&, std::int32_t) override {}
  void AddAssetSSRInfo(const std::string& asset, TRegSHOAction action) override {
    const std::lock_guard lock(m_Lock);
    // The asset and the number of the action are kept as one text, such as "PETR4_B_0 1", so that
    // a test can compare a whole entry at once.
    m_lstSSR.push_back(fmt::format("{} {}", asset, Ord(action)));
  }
  void UpdateMarketTotals(const TMarketTotals& totals) override {
    const std::lock_guard lock(m_Lock);
    m_lstTotals.push_back(totals);
  }
  void UpdateAssetStateList(TAssetStateListResponse response) override {
    const std::lock_guard lock(m_Lock);
    m_lstStates.push_back(std::move(response));
  }
  void SubscribeTinyBook(const TAssetIdentifier&) override {}
  void RequestIVRankSubscription(const TAssetIdentifier&, bool, TIVRankSubscribeType, TDateTime) override {}
  void UpdateInfo(TNewTickerInfo&) override {}
  std::vector<TAssetIdentifier> GetAssetIDsOfTicker(const std::string&) override { return {}; }

  std::mutex m_Lock;
  std::vector<TMarketTotals> m_lstTotals;
  std::vector<TAssetStateListResponse> m_lstStates;
  std::vector<std::string> m_lstSSR;
};

// 31 January 2024, 12:30:15.250, as the server codes a date: DDMMYYYYhhmmsszzz.
constexpr std::int64_t c_nDateCode = 31'01'2024'12'30'15'250;

TEST_F(ZephelRankings, MarketTotalsComeTotalFirstAndCashLast) {
  TStateLoader loader;
  // Every group has its own count and volume, so two groups read in the wrong order would show up
  // as swapped numbers.
  Push({MarketTotal{.nUnused = 9,
                    .nExchange = 'F',
                    .nDate = c_nDateCode,
                    .Total = {100, 1.5},
                    .Forward = {20, 2.5},
                    .Options = {30, 3.5},
                    .Cash = {40, 4.5}}
            .Bytes()});
  const auto totals = loader.Totals();
  ASSERT_EQ(totals.size(), 1U);
  const TMarketTotals& got = totals[0];
  EXPECT_EQ(got.nExchange, 'F');
  // The code splits from the left into 31, 01, 2024, 12, 30, 15 and 250, and the milliseconds must
  // survive the conversion.
  EXPECT_EQ(got.dtDate, EncodeDateTime(2024, 1, 31, 12, 30, 15, 250));
  EXPECT_EQ(std::pair(got.nTotalTrades, got.dTotalVol), std::pair(std::int64_t{100}, 1.5));
  EXPECT_EQ(std::pair(got.nForwardTrades, got.dForwardVol), std::pair(std::int64_t{20}, 2.5));
  EXPECT_EQ(std::pair(got.nOptionsTrades, got.dOptionsVol), std::pair(std::int64_t{30}, 3.5));
  EXPECT_EQ(std::pair(got.nCashTrades, got.dCashVol), std::pair(std::int64_t{40}, 4.5));
}

TEST_F(ZephelRankings, AnAssetStateListGoesToTheLoaderOnceForEachExchangeItNames) {
  TStateLoader loader;
  // One message with a single state names three assets on two exchanges. The client splits it into
  // one response for each exchange, and within it into added and removed assets.
  Push({AssetStateList{.nState = Ord(TTickerState::tsAuctioned),
                       .lstEntries = {{.strTicker = "PETR4", .nExchange = 'B', .bAdded = true, .nSecurity = 1},
                                      {.strTicker = "WINZ24", .nExchange = 'F', .bAdded = false, .nSecurity = 2},
                                      {.strTicker = "VALE3", .nExchange = 'B', .bAdded = false, .nSecurity = 3}}}
            .Bytes()});
  auto states = loader.States();
  ASSERT_EQ(states.size(), 2U);
  // The order in which the exchanges reach the loader is not part of the check, so B is put before
  // F here.
  std::ranges::sort(states, {}, &TAssetStateListResponse::nExchange);
  const auto tickers = [](const TAssetStateAssetIDList& list) {
    std::string text;
    for (const auto& asset : list) text += fmt::format("{}/{} ", asset.AssetID.ToString(), Ord(asset.stSecurity));
    return text;
  };
  EXPECT_EQ(states[0].nExchange, 'B');
  EXPECT_EQ(states[0].State, TTickerState::tsAuctioned);
  // The text before the bar lists the added assets and the text after it the removed ones, each
  // with its security number. On exchange F nothing was added, so its text begins with the bar.
  EXPECT_EQ(tickers(states[0].lstAdded) + "| " + tickers(states[0].lstRemoved), "PETR4_B_0/1 | VALE3_B_0/3 ");
  EXPECT_EQ(states[1].nExchange, 'F');
  EXPECT_EQ(tickers(states[1].lstAdded) + "| " + tickers(states[1].lstRemoved), "| WINZ24_F_0/2 ");
}

TEST_F(ZephelRankings, AnIcebergOfAKnownAssetCarriesItsNameAndEveryField) {
  // The announcement gives PETR4 the asset number 7. An iceberg carries the number and no ticker,
  // so its name can come only from here.
  Announce(PETR4);
  const auto iceberg = [](std::int64_t number) {
    return IcebergInfo{.nAsset = number,
                       .nVersion = 2,
                       .nOfferID = 11,
                       .nTradeNumber = 12,
                       .nFirstOrderID = 13,
                       .nBookOperation = 4,
                       .nPreviousOrderID = 14,
                       .nSide = 1,
                       .dPrice = 36.75,
                       .nQuantity = 500,
                       .nAgent = 308,
                       .nDate = c_nDateCode}
        .Bytes();
  };
  // Number 8 has not been announced and is sent first. It must be dropped without stopping the one
  // for number 7, which is the single order expected.
  Push({iceberg(8), iceberg(7)});
  const auto order = m_Recorder.TakeOne<TIcebergOrder>();
  EXPECT_EQ(order.AssetID, PETR4);
  EXPECT_EQ(std::tuple(order.nAssetID, order.nVersion, order.nOfferID, order.nTradeNumber, order.nFirstOrderID),
            std::tuple(std::int64_t{7}, std::uint8_t{2}, std::int64_t{11}, std::int64_t{12}, std::int64_t{13}));
  EXPECT_EQ(std::tuple(order.nBookOperation, order.nPreviousOrderID, order.nSide, order.dPrice, order.nQuantity),
            std::tuple(std::uint8_t{4}, std::int64_t{14}, std::uint8_t{1}, 36.75, std::int64_t{500}));
  EXPECT_EQ(order.nAgentID, 308);
  EXPECT_EQ(order.dtDate, EncodeDateTime(2024, 1, 31, 12, 30, 15, 250));
}

// A new row names its exchange, a moved row does not; a change without values is not posted.
TEST_F(ZephelRankings, ExchangeRankingChangesArePostedOnlyWithValues) {
  TInbox window(g_ExchangeRankingHandle);
  const std::vector<ExchangeRankingValue> values = {{.nColumn = 3, .dValue = 2.5}};
  // The first two messages have no value blocks and must not be posted. The last two have one
  // block and two blocks, which leaves the two messages counted below.
  Push({ExchangeRankingNew{.nRankID = 5, .nFirst = 1, .nExchange = 'B'}.Bytes(),
        ExchangeRankingUpdate{.nRankID = 5, .nFirst = 1, .nSecond = 2}.Bytes(),
        ExchangeRankingNew{.nRankID = 5, .nFirst = 4, .nExchange = 'F', .lstBlocks = {values}}.Bytes(),
        ExchangeRankingUpdate{.nRankID = 6, .nFirst = 7, .nSecond = 8, .lstBlocks = {values, values}}.Bytes()});
  EXPECT_EQ(std::ranges::count_if(window.Messages(),
                                  [](const TMessage& message) {
                                    return message.ID() == WM_EXCHANGE_RANKING_NEW ||
                                           message.ID() == WM_EXCHANGE_RANKING_UPDATE;
                                  }),
            2);
  const auto& added = window.Last(WM_EXCHANGE_RANKING_NEW).Get<TExchangeRankingChange>();
  EXPECT_EQ(std::tuple(added.nRankID, added.nFirst, added.Entry.nExchange), std::tuple(5, 4, 'F'));
  ASSERT_TRUE(added.Entry.lstValues);
  EXPECT_THAT(*added.Entry.lstValues, ElementsAre(FieldsAre(3, 2.5)));
  const auto& moved = window.Last(WM_EXCHANGE_RANKING_UPDATE).Get<TExchangeRankingChange>();
  EXPECT_EQ(std::tuple(moved.nRankID, moved.nFirst, moved.nSecond), std::tuple(6, 7, 8));
  ASSERT_TRUE(moved.Entry.lstValues);
  // The values of all blocks go into one list. Both blocks hold column 3, and the repeated column
  // is kept, not merged.
  EXPECT_EQ(moved.Entry.lstValues->size(), 2U);
}

// An update is logged until a value other than 0 came for its type and maturity; every update is handed on, a text
// only for an asset that the connection knows.
TEST_F(ZephelRankings, AnIVRankUpdateIsLoggedUntilItsFirstValueAndATextNeedsAKnownAsset) {
  using enum TIVRankSubscribeType;
  Announce(PETR4);
  // A maturity belongs to the type stMaturity alone; for the other types the field is left out of
  // the message.
  const auto head = [](TIVRankSubscribeType type, std::string_view ticker) {
    return IVRankHead{.nType = static_cast<std::uint8_t>(type),
                      .strTicker = std::string(ticker),
                      .nExchange = 'B',
                      .nMaturity = type == stMaturity ? std::optional(c_nDateCode) : std::nullopt};
  };
  const auto update = [&](TIVRankSubscribeType type, double value, std::string_view ticker = "PETR4") {
    return IVRankUpdate{.Head = head(type, ticker), .dValue = value}.Bytes();
  };
  const auto lines = [&](std::string_view type) {
    return m_Log.Count(fmt::format("TZephelClientRTProcessor.ProcessIVRankUpdate: PETR4_B_0 | Type={} ", type));
  };
  // For IVRank the two zeros and 5.5 are logged, and 6.5 is not, as a value other than 0 has come
  // by then: three lines. Maturity is counted apart, so 5.5 is logged and 7 is not: one line. The
  // update of VALE3, which was not announced, leaves no line.
  Push({update(stIVRank, 0), update(stIVRank, 0), update(stIVRank, 5.5), update(stIVRank, 6.5), update(stMaturity, 5.5),
        update(stMaturity, 7), update(stIVRank, 8, "VALE3")});
  EXPECT_EQ(lines("IVRank"), 3);
  EXPECT_EQ(lines("Maturity"), 1);
  EXPECT_FALSE(m_Log.Contains("ProcessIVRankUpdate: VALE3"));
  const auto updates = m_Recorder.Take<TIVRankSignal>();
  // All seven are handed on, logged or not, in the order they came. Index 4 is the first one with
  // a maturity, and index 6 is that of VALE3.
  ASSERT_EQ(updates.size(), 7U);
  EXPECT_EQ(std::tuple(updates[4].stType, updates[4].dtMaturity, updates[4].dValue),
            std::tuple(stMaturity, EncodeDateTime(2024, 1, 31, 12, 30, 15, 250), 5.5));
  EXPECT_EQ(updates[6].AssetID, VALE3);

  Push({IVRankMessage{.Head = head(stTicker, "VALE3"), .strMsg = "ignored"}.Bytes(),
        IVRankMessage{.Head = head(stTicker, "PETR4"), .strMsg = "high"}.Bytes()});
  const auto texts = m_Recorder.Take<TIVRankSignal>();
  // The text for VALE3 is dropped because that asset was not announced, though its update above
  // did get through. A text travels in the same signal type as an update, with its value left at
  // 0.
  ASSERT_EQ(texts.size(), 1U);
  EXPECT_EQ(std::tuple(texts[0].AssetID, texts[0].strMsg, texts[0].dValue),
            std::tuple(PETR4, std::string("high"), 0.0));
}

TEST_F(ZephelRankings, AShortSaleRestrictionOfAKnownAssetGoesToTheLoader) {
  TStateLoader loader;
  Announce(PETR4);
  // Number 7 is PETR4 from the announcement, so its action reaches the loader under the asset's
  // name. Number 9 is unknown: it is logged by its number, and the loader is not called.
  Push({AssetSSRInfo{.nAsset = 7, .nAction = Ord(TRegSHOAction::rsaStart)}.Bytes(),
        AssetSSRInfo{.nAsset = 9, .nAction = Ord(TRegSHOAction::rsaRemain)}.Bytes()});
  EXPECT_THAT(loader.Restrictions(), ElementsAre("PETR4_B_0 1"));
  EXPECT_TRUE(m_Log.Contains("TZephelClientRTProcessor.ProcessAssetSSRInfo: AssetID=PETR4_B_0 SSR=rsaStart"));
  EXPECT_TRUE(m_Log.Contains("TZephelClientRTProcessor.ProcessAssetSSRInfo: Asset is nil 9"));
}

}  // namespace
}  // namespace velmar::test
