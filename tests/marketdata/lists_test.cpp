// Ticker information, and the answers that arrive in parts.

#include "model/market/agent_summary.h"
#include "model/market/rankings.h"
#include "model/market/zephel_manager.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using testing::FieldsAre;

// Drives a logged-in client through lists and descriptions that arrive in parts, and checks what
// reaches the rest of the program. A test makes a request on m_Client, reads the frame from
// Sent(), pushes answers that carry its request ID or key, and then looks at m_Recorder, a TInbox
// or m_Log. Sent() and the Take calls hand out what came since the last call, so their order
// matters and a bare Sent() clears earlier frames. Several tests drop the connection halfway,
// because a request still open must go out again after the login and parts received before the
// outage must not mix with the new answer.
class ZephelLists : public TZephelFixture {
 protected:
  ZephelLists() { LogIn(); }

  // The value is already encoded, so the caller must choose the encoding that the tag is read
  // with, such as U8 for a status and VarInt for a lot.
  static TickerInfoTag Tag(TTickerTag tag, const TFields& value) { return TickerInfoTag::Of(tag, value); }
  // A tag that the client does not know, with a value that it can only step over.
  static TickerInfoTag Unknown(std::uint16_t tag, std::size_t size) {
    return {.nTag = tag, .Value = TFields().Zeros(size)};
  }

  // With isFinal false the client holds the tags back and waits for more under the same requestID.
  // The tests use -1 for information that the server pushes without being asked.
  static TBytes Info(std::int64_t requestID, bool isFinal, const std::vector<TickerInfoTag>& tags) {
    return TickerInfo{.nRequestID = requestID, .bIsFinal = isFinal, .lstTags = tags}.Bytes();
  }
};

TEST_F(ZephelLists, TickerInformationIsPutTogetherFromSeveralMessages) {
  // Each message brings one asset while nTotal announces two, so the list is complete only after
  // both messages. The price 505'000 is in ten-thousandths and arrives as 50.5.
  const auto underlying = [](std::string_view ticker) {
    return TickerInfoUnderlying{.nTotal = 2, .lstAssets = {{std::string(ticker), 505'000}}}.Tag();
  };
  m_Client->RequestNewInfoTickerDynamic(PETR4);
  // The client chooses the ID, so it has to be read back from the sent frame before an answer can
  // be made that matches it.
  const auto id = ReadZephelRequest(Sent().at(0)).I64();
  // The first message is final but belongs to another ID, so it must not finish the pending
  // request. The unknown tags stand before the underlying asset on purpose: if their five bytes
  // were not stepped over exactly, "A" would be misread.
  Push({Info(id + 1, true, {}),
        Info(id, false,
             {Tag(TTickerTag::Status, TFields().U8(0)), Tag(TTickerTag::TickSizeDenominator, TFields().U8(3)),
              TickerInfoTag::Text(TTickerTag::Description, "Petróleo"), Unknown(100, 5), Unknown(200, 5),
              underlying("A")})});
  EXPECT_THAT(m_Recorder.Take<TInfoHistoryItem>(), IsEmpty());

  // The order of these tags is fixed by the log check below, which lists their numbers as they
  // were read, starting with 26 for the underlying asset and 9 for the lot.
  Push({Info(id, true,
             {underlying("B"), Tag(TTickerTag::Lot, TFields().VarInt(100)),
              Tag(TTickerTag::MinPriceIncrement, TFields().VarInt(500)),
              Tag(TTickerTag::StrikePrice, TFields().VarInt(12'345)),
              Tag(TTickerTag::ContractMultiplier, TFields().VarInt(20'000'000)),
              Tag(TTickerTag::Validity, TFields().VarInt(c_nNowCode))})});
  const auto info = m_Recorder.TakeOne<TInfoHistoryItem>().TickerInfo;
  EXPECT_EQ(std::tie(info.AssetID, info.strDescription, info.bFromServer), std::tuple(PETR4, "Petróleo", true));
  // Each field has its own scale: 500 becomes 0.05 (divided by 10,000), 12'345 becomes 12.345 (by
  // 1,000) and 20'000'000 becomes 0.2 (by 100,000,000).
  EXPECT_EQ(std::tie(info.sMinPriceIncrement, info.sStrikePrice, info.sContractMultiplier, info.dtValidity),
            std::tuple(0.05, 12.345, 0.2, c_dtNow));
  // "A" came with the first message and "B" with the final one, so the parts are joined in order
  // of arrival and the later one does not replace the earlier.
  EXPECT_THAT(info.arInfoUnderlying, ElementsAre(FieldsAre("A", 50.5), FieldsAre("B", 50.5)));
  // This exchange sends none of the newer fields.
  EXPECT_EQ(std::tie(info.nQtdDefault, info.dPriceBookInc, info.dQtdIncrement), std::tuple(100, 0.05, 1.0));
  // Two unknown tags were sent, 100 and 200, yet they leave one log entry between them.
  EXPECT_EQ(m_Log.Count("Unknown tag = "), 1);
  EXPECT_TRUE(m_Log.Contains("Count Tags 6 Lista tags: 26, 9, 12, 30, 90, 29, "));
  EXPECT_TRUE(m_Log.Contains("Done: [InfoTicker] | [RequestID]"));
}

// A request whose answer is late is set aside, and then an outage takes away the answer for good.
TEST_F(ZephelLists, TickerInformationThatTimedOutBeforeAnOutageIsAskedForAgainAfterTheLogin) {
  constexpr int c_nTickerInfoRequest = Id(TRequest::TickerInfo);
  m_Client->RequestNewInfoTickerDynamic(PETR4);
  const auto id = ReadZephelRequest(Sent().at(0)).I64();
  // The wait outlasts the time allowed for an answer. The timeout alone sends nothing; the request
  // goes out again only after the next login.
  Pass(4s);
  EXPECT_THAT(Sent(), IsEmpty());

  DropConnection();
  LogInAgain();
  const auto sent = Sent();
  ASSERT_THAT(IdsOf(sent), testing::Contains(c_nTickerInfoRequest));
  // The second byte of a frame holds the request's number. The assertion above guarantees a match,
  // so the iterator can be dereferenced.
  const auto again = *std::ranges::find(sent, c_nTickerInfoRequest, [](const TBytes& frame) { return frame[1]; });
  // The repeated request keeps its first ID, which is why the answer pushed next can be built with
  // the ID read before the outage.
  EXPECT_EQ(ReadZephelRequest(again).I64(), id);
  Push({Info(id, true, {})});
  EXPECT_EQ(m_Recorder.TakeOne<TInfoHistoryItem>().TickerInfo.AssetID, PETR4);

  // Asked for once more now, it goes out at once.
  m_Client->RequestNewInfoTickerDynamic(PETR4);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(c_nTickerInfoRequest));
}

TEST_F(ZephelLists, PushedTickerInformationIsUsedAsFarAsItCanBeRead) {
  const auto lot = Tag(TTickerTag::Lot, TFields().VarInt(100));
  // A status of 1 turns the item into a removal. The lot of 100 that follows it is not taken over,
  // so nLote stays at 1, and the asset is not marked as valid.
  Push({Info(-1, true, {Tag(TTickerTag::Status, TFields().U8(1)), lot})});
  const auto unknown = m_Recorder.TakeOne<TInfoHistoryItem>();
  EXPECT_EQ(std::tie(unknown.nStatus, unknown.TickerInfo.nLote), std::tuple(TInfoHistoryStatus::ihsRemove, 1));
  EXPECT_FALSE(m_Log.Contains("SetValidAsset"));

  // What was read before the damage is kept: the first lot gives 100. The denominator 20 is not
  // taken over, leaving 2, and the second lot, placed after the damaged tags, does not overwrite
  // the 100 with 5.
  Push({Info(-1, true,
             {lot, Tag(TTickerTag::TickSizeDenominator, TFields().U8(20)), Tag(TTickerTag::Change, TFields().VarInt(0)),
              Tag(TTickerTag::Lot, TFields().VarInt(5))})});
  const auto damaged = m_Recorder.TakeOne<TInfoHistoryItem>().TickerInfo;
  EXPECT_EQ(std::tie(damaged.nLote, damaged.nTickSizeDenominator), std::tuple(100, 2));
}

// The decoder reads what a frame lacks as zeros, so a count that the frame cannot hold would have it read that many
// empty tags or underlying assets.
TEST_F(ZephelLists, ACountOfTickerInformationThatTheFrameCannotHoldIsReportedAndTheRestLeftUnread) {
  const auto lot = Tag(TTickerTag::Lot, TFields().VarInt(100));
  // The count is written as given, independent of how many tags the list holds, and the bytes in
  // after follow the last tag. This lets a frame claim more than it contains.
  const auto tagsCounting = [](std::uint16_t count, const std::vector<TickerInfoTag>& tags, TFields after = {}) {
    return TickerInfo{.nCount = count, .lstTags = tags, .After = std::move(after)}.Bytes();
  };
  // The claimed count times the size of one item is set against the bytes left: 65,535 tags of 4
  // bytes need 262,140 where 7 remain, and 65,535 assets of 3 bytes need 196,605 where 6 remain.
  // With a bad tag count no tag is read and the lot stays 1; with a bad asset count the lot before
  // it is already read as 100.
  const struct {
    std::string_view strField;
    TBytes Frame;
    std::string_view strError;
    std::int64_t nLot;
    std::string_view strTagsRead;
  } rows[] = {
      // The byte after the lot would have been read as 65,534 tags of number 0.
      {"tags", tagsCounting(65'535, {lot}, TFields().U8(0)), "Error = A count of 65535 items of 4 bytes in 7 bytes", 1,
       "Count Tags 0 Lista tags: "},
      {"underlying assets",
       tagsCounting(2, {lot, TickerInfoUnderlying{.nTotal = 2, .nCount = 65'535, .lstAssets = {{"A", 505'000}}}.Tag()}),
       "Error = A count of 65535 items of 3 bytes in 6 bytes", 100, "Count Tags 2 Lista tags: 9, 26, "},
  };
  // Both frames go through one session and one log. The expected texts differ between the rows, so
  // an entry left by the first cannot satisfy the second, and the connection has to survive the
  // first frame.
  for (const auto& row : rows) {
    Push({row.Frame});
    // An item is still delivered for a damaged frame, filled with whatever was read up to the bad
    // count.
    const auto info = m_Recorder.TakeOne<TInfoHistoryItem>().TickerInfo;
    EXPECT_TRUE(m_Log.Contains(row.strError)) << row.strField;
    EXPECT_TRUE(m_Log.Contains(row.strTagsRead)) << row.strField;
    EXPECT_EQ(info.nLote, row.nLot) << row.strField;
    EXPECT_THAT(info.arInfoUnderlying, IsEmpty()) << row.strField;
  }
}

TEST_F(ZephelLists, ASearchIsRepeatedUntilItsLastPartHasCome) {
  TInbox hub(g_DataFeedManagerHandle);
  // Its length covers five bytes that this client does not know.
  const auto record = TickerSearchResult{.nExchange = 'B',
                                         .strTicker = "PETR4",
                                         .strName = "Name",
                                         .dClose = 30,
                                         .dVariation = 1,
                                         .nContract = 4,
                                         .Extra = TFields().Zeros(5)}
                          .Fields();
  // A length one short of the record does not send the reader back.
  const auto other = TickerSearchResult{.nLength = 30,
                                        .nExchange = 'F',
                                        .strTicker = "WINZ30",
                                        .strName = "Mini",
                                        .dClose = 2,
                                        .dVariation = -1,
                                        .nContract = 4}
                         .Fields();
  m_Client->RequestTickerList("PET", 0, {}, {}, "66", "", {});
  // Sent() is kept whole so that the repeated search can be compared with it byte for byte after
  // the login.
  const auto request = Sent();
  // This part is not the last, so the search stays open. Its record must be forgotten when the
  // connection drops.
  Push({CompressedReply(TReply::TickerList, false, record)});
  DropConnection();
  LogInAgain();
  EXPECT_EQ(Sent(), request);
  EXPECT_THAT(hub.Messages(), IsEmpty());

  // The full answer starts again with PETR4. Had the part from before the outage been kept, the
  // log would report three results instead of two.
  Push({CompressedReply(TReply::TickerList, true, TFields(record).Append(other))});
  EXPECT_TRUE(m_Log.Contains("Word=\"PET\" Results=2"));
  // Only the answer to the search that was asked again reaches the hub.
  ASSERT_EQ(hub.Messages().size(), 1U);
  const auto& results = hub.Last(WM_TICKER_LIST).Get<TTickerListReq>();
  EXPECT_EQ(results.strSearch, "PET");
  ASSERT_EQ(results.lstTicker.size(), 2U);
  EXPECT_EQ(std::tie(results.lstTicker[0].AssetID, results.lstTicker[0].strName), std::tuple(PETR4, "Name"));
  EXPECT_EQ(std::tie(results.lstTicker[1].AssetID, results.lstTicker[1].strName, results.lstTicker[1].dVariation),
            std::tuple(TAssetIdentifier{"WINZ30", 'F'}, "Mini", -1.0));
  // The last part closed the search, so another outage must not bring it back.
  DropConnection();
  LogInAgain();
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(ZephelLists, AgentSummariesAndHistoriesArePostedWhole) {
  TInbox summaries(g_AgentSummaryManagerHandle);
  TInbox players(g_PlayerTradeManagerHandle);
  // Both parts carry a line for the same agent with a different volume, which shows what happens
  // to a repeated agent.
  const auto summary = [](bool isLast, std::int64_t volume) {
    const AgentSummaryLine line{
        .nAgent = 3, .nVolumeBuy = volume, .nQuantityBuy = 2, .nVolumeSell = 5000, .nQuantitySell = 4};
    return CompressedReply(TReply::AgentsSummary, isLast,
                           AgentsSummaryBlock{.nExchange = 'B', .dtDate = c_dtNow, .lstLines = {line}}.Fields());
  };
  const auto history = [](bool isLast, std::uint32_t number) {
    const AgentHistoryTrade trade{.dtDate = c_dtNow,
                                  .nNumber = number,
                                  .dPrice = 30.5,
                                  .nQuantity = 0xFFFFFFFF,
                                  .dVolume = 61,
                                  .nBuyAgent = 3,
                                  .nSellAgent = 8,
                                  .nTradeType = 2};
    return CompressedReply(
        TReply::AgentTradeHistory, isLast,
        AgentTradeHistoryBlock{.nExchange = 'B', .nAgent = 3, .strTicker = "PETR4", .lstTrades = {trade}}.Fields());
  };
  // The parts of two kinds of answer alternate, so each kind has to be gathered separately and
  // posted once, when its own last part comes.
  Push({summary(false, 1), history(false, 1), summary(true, 15'000), history(true, 2)});

  ASSERT_EQ(summaries.Messages().size(), 1U);
  // The later line replaces the earlier one instead of being added to it: 15,000 gives 1.5, where
  // a sum would give 1.5001, and the quantities stay 2 and 4.
  EXPECT_THAT(summaries.Last(WM_AGENT_SUMMARY).Get<TAgentSummary>().LineOf(3), FieldsAre(3, 1.5, 2, 0.5, 4));
  ASSERT_EQ(players.Messages().size(), 1U);
  const auto trades = players.Last(WM_PLAYER_SERVER_HISTORY).Get<PlayerHistory>().lstTrades;
  ASSERT_EQ(trades.size(), 2U);
  // Unlike summary lines, trades pile up, so number 2 stands second. The quantity is the largest
  // that 32 bits hold and must come through unchanged.
  EXPECT_THAT(trades[1],
              FieldsAre(PETR4, TQuoteIdentifier{c_dtNow, 2}, 30.5, 0xFFFFFFFF, 61, 3, 8, TTradeType::ttBuyer));
}

TEST_F(ZephelLists, IndexesAndTheirCompositions) {
  TInbox service(g_ExchangeIndexServiceHandle);
  // The second part's name swallows the end byte: its length is a lie, so that part is laid out by hand.
  Push({IndexList{.bIsLast = false, .lstIndexes = {"IBOV"}}.Bytes(), FromHex("02 2F 0009 01 00 82 41 03")});
  // The names of both parts are posted as one list. The second name is two characters long, the
  // letter and the end byte 03 that its length took in.
  EXPECT_THAT(service.Last(WM_INDEX_LIST).Get<std::vector<std::string>>(), ElementsAre("IBOV", "A\x03"));

  const auto part = [](bool isLast, std::string_view ticker) {
    return IndexComposition{.bIsLast = isLast, .lstComponents = {{.strTicker = std::string(ticker)}}}.Bytes();
  };
  // Nobody has asked for a composition yet, so this complete answer must leave no trace in the
  // members checked at the end.
  Push({part(true, "NOBODY")});
  m_Client->RequestIndexComposition("IBOV");
  Sent();
  Push({part(false, "LOST")});
  DropConnection();
  LogInAgain();
  // The request was still open because its last part had not come. "LOST" was received for it
  // before the outage and must not appear in the repeated answer.
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::IndexComposition)));
  Push({part(false, "PETR4"), part(true, "VALE3")});
  const auto& [index, members] =
      service.Last(WM_INDEX_COMPOSITION).Get<TFatorReducaoIndices, std::vector<TAtivoDeUmIndice>>();
  EXPECT_THAT(index, FieldsAre("IBOV", 2.5));
  EXPECT_THAT(members, ElementsAre(FieldsAre(PETR4, 12.5, 1), FieldsAre(VALE3, 12.5, 1)));
}

// Its request holds its length in one byte.
TEST_F(ZephelLists, AnIndexNameTooLongForItsRequestIsNotAwaited) {
  TInbox service(g_ExchangeIndexServiceHandle);
  // One byte counts to 255 at most, so 251 letters would leave four bytes for everything else in
  // the frame.
  const std::string name(251, 'A');
  m_Client->RequestIndexComposition(name);
  EXPECT_THAT(Sent(), IsEmpty());
  DropConnection();
  LogInAgain();
  EXPECT_THAT(IdsOf(Sent()), testing::Not(testing::Contains(Id(TRequest::IndexComposition))));
  // An answer under this very name finds no waiting request, which shows that the refused request
  // was not stored either.
  Push({IndexComposition{.strIndex = name}.Bytes()});
  EXPECT_THAT(service.Messages(), IsEmpty());
}

TEST_F(ZephelLists, ASecurityListKeepsItsRequestIdUntilItIsWhole) {
  TInbox manager(g_SecurityListManagerHandle);
  m_Client->RequestSecurityList("PETR", 'B', TSecurityListType::slOptionBuyAndSell, TBrivantoType::btOption);
  const auto request = Sent().at(0);
  const auto id = ReadZephelRequest(request).I32();
  EXPECT_EQ(request, (SecurityListRequest{.nRequestID = id,
                                          .nType = 20,  // options to buy and to sell
                                          .nExchange = 'B',
                                          .strTicker = "PETR",
                                          .nAssetType = 6}  // options
                          .Bytes()));

  const auto part = [&](bool isLast, std::string_view ticker) {
    // The strike is a whole number with its count of decimals beside it: 305 with one digit
    // arrives as 30.5.
    const auto option =
        SecurityListOption{.nValidity = c_nNowCode, .nStrikeDigits = 1, .nStrike = 305, .nExerciseStyle = 1, .nSide = 1}
            .Fields();
    return SecurityList{.nRequestID = id,
                        .nKind = 20,
                        .lstItems = {{.strTicker = std::string(ticker), .Extra = option}},
                        .bIsLast = isLast}
        .Bytes();
  };
  Push({part(false, "LOST")});
  DropConnection();
  LogInAgain();
  EXPECT_THAT(Sent(), ElementsAre(request));
  // The item with an empty ticker leaves no entry in the result, yet its part still counts as
  // received.
  Push({part(false, ""), part(true, "PETRM30")});
  EXPECT_THAT(*manager.Last(WM_ASSET_SECURITY_LIST).Get<TResultSecurityList>().AssetList,
              ElementsAre(FieldsAre(TAssetIdentifier{"PETRM30", 'B'}, "", c_dtNow, 30.5, 1, 'V')));
}

TEST_F(ZephelLists, ASecurityListThatCountsMoreItemsThanItHoldsEndsTheConnection) {
  TInbox manager(g_SecurityListManagerHandle);
  m_Client->RequestSecurityList("", 'B', TSecurityListType::slslSynthetic, {});
  const auto id = ReadZephelRequest(Sent().at(0)).I32();
  const auto list = [&](std::uint16_t count) { return SecurityList{.nRequestID = id, .nCount = count}.Bytes(); };
  // Here a false count costs the whole connection, unlike in ticker information, where it is only
  // logged. No partial list may be posted.
  m_Peer->Send(list(65'535));
  EXPECT_EQ(AwaitCloseReason(), TCloseReasonType::crBufferException);
  EXPECT_THAT(manager.Messages(), IsEmpty());

  LogInAgain();
  Sent();
  // The request outlived the closed connection under the same ID, so an honest count of 1 now
  // completes it.
  Push({list(1)});
  // These items carry no option data, so validity and strike are 0, and 255 and 'I' stand where an
  // option has its exercise style and side.
  EXPECT_THAT(*manager.Last(WM_ASSET_SECURITY_LIST).Get<TResultSecurityList>().AssetList,
              ElementsAre(FieldsAre(PETR4, "Name", 0, 0, 255, 'I')));
}

TEST_F(ZephelLists, SyntheticAssetsCannotBeSubscribed) {
  m_Client->RequestSecurityList("", 'B', TSecurityListType::slslSynthetic, {});
  const auto id = ReadZephelRequest(Sent().at(0)).I32();
  // The answer contains PETR4, and it is this answer to a request for synthetic assets that closes
  // the asset to the subscriptions below.
  Push({SecurityList{.nRequestID = id}.Bytes()});
  m_Client->SubscribeTinyBook(PETR4);
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("SubscribeTinyBook: [Rules Failed]"));

  m_Client->SubscribeIVRank({PETR4, true, TIVRankSubscribeType::stIVRank, 0});
  m_Client->SubscribeTunnel(PETR4);
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("TZephelClientProcessor.SubscribeIVRank: [Rules Failed] | PETR4_B_0 State=Unsubscribed |"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TZephelClientProcessor.SubscribeTunnel: [Rules Failed] |PETR4_B_0")) << m_Log.Text();
}

TEST_F(ZephelLists, AnAgentSummaryAskedForDuringAnOutageIsKeptOnceAndAskedForTheLastDayAfterTheLogin) {
  DropConnection();
  m_Client->SubscribeAgentSummary('B', 2, 4);
  // The repeated call for 'B' must not produce a second frame, and the one for 'F' is cancelled
  // before it could ever be sent.
  m_Client->SubscribeAgentSummary('B', 2, 4);
  m_Client->SubscribeAgentSummary('F', 2, 4);
  m_Client->UnsubscribeAgentSummary('F');
  LogInAgain();
  std::vector<TBytes> summaries;
  std::ranges::copy_if(Sent(), std::back_inserter(summaries),
                       [](const TBytes& frame) { return frame[1] == Id(TRequest::AgentSummarySubscription); });
  EXPECT_THAT(
      summaries,
      ElementsAre(AgentSummarySubscription{.nExchange = 'B', .dtStart = c_dtNow - 1, .dtEnd = c_dtNow}.Bytes()));
}

TEST_F(ZephelLists, ASecurityListAskedForAgainOrDuringAnOutageKeepsOneIdAndGoesOutAfterTheLogin) {
  using enum TSecurityListType;
  const auto idOf = [](const TBytes& frame) { return ReadZephelRequest(frame).I32(); };
  m_Client->RequestSecurityList("PETR", 'B', slOptionBuy, TBrivantoType::btOption);
  // The same search and type find the pending request and reuse its ID, although a frame is sent
  // again. Only the type differs in the next call, and that is enough for a new ID.
  m_Client->RequestSecurityList("PETR", 'B', slOptionBuy, TBrivantoType::btOption);
  m_Client->RequestSecurityList("PETR", 'B', slOptionSell, TBrivantoType::btOption);
  const auto asked = Sent();
  ASSERT_EQ(asked.size(), 3U);
  EXPECT_EQ(idOf(asked[0]), idOf(asked[1]));
  EXPECT_NE(idOf(asked[0]), idOf(asked[2]));

  DropConnection();
  m_Client->RequestSecurityList("VALE", 'B', slAllTickersNicename, {});
  // Waiting for this entry makes sure that the client handled the request while the connection was
  // down. Otherwise the login could come first and the test would prove nothing about outages.
  ASSERT_TRUE(m_Log.WaitFor("RequestSecurityList: [CanSendMenssage] | Ticker=\"VALE\" Exchange="));
  LogInAgain();
  std::vector<TBytes> renewed;
  std::ranges::copy_if(Sent(), std::back_inserter(renewed), [](const TBytes& frame) { return frame[1] == 'S'; });
  // Four calls were made but two shared an ID, so three frames go out, in the order in which the
  // requests were first made.
  ASSERT_EQ(renewed.size(), 3U);
  EXPECT_EQ(renewed[0], asked[0]);
  EXPECT_EQ(renewed[1], asked[2]);

  // A list of another kind than the synthetic assets leaves its assets open to subscriptions, and an answer to no
  // pending request reaches nobody.
  TInbox manager(g_SecurityListManagerHandle);
  const auto list = [](std::int32_t id) {
    return SecurityList{
        .nRequestID = id, .nKind = 23, .lstItems = {{.strTicker = "VALE3", .Extra = TFields().VarText("Vale")}}}
        .Bytes();
  };
  Push({list(idOf(renewed[2]) + 1000)});
  EXPECT_THAT(manager.Messages(), IsEmpty());
  Push({list(idOf(renewed[2]))});
  EXPECT_THAT(*manager.Last(WM_ASSET_SECURITY_LIST).Get<TResultSecurityList>().AssetList,
              ElementsAre(FieldsAre(VALE3, "Vale", 0, 0, 255, 'I')));
  m_Client->SubscribeTinyBook(VALE3);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::TinyBookSubscription)));
}

// Its frame is built in a buffer of 1000 bytes.
TEST_F(ZephelLists, ASecurityListWhoseKeyDoesNotFitItsBufferIsNeitherSentNorKept) {
  // The rest of the frame takes 19 bytes: 982 letters make 1001 and fail, while 981 make exactly
  // 1000 and still fit.
  m_Client->RequestSecurityList(std::string(982, 'A'), 'B', TSecurityListType::slAllTickers, {});
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("Invalid position 1001 when length is 1000"));
  m_Client->RequestSecurityList(std::string(981, 'A'), 'B', TSecurityListType::slAllTickers, {});
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].size(), 1000U);

  DropConnection();
  LogInAgain();
  // Only the request that fitted comes back, so the refused one was never stored for renewal.
  EXPECT_THAT(Sent(), ElementsAre(sent[0]));
}

TEST_F(ZephelLists, AnAssetIsRemovedByItsNumberOrByItsName) {
  // The number 9 is tied to VALE3 first, because the removal that follows names the asset by that
  // number alone.
  Announce(VALE3, 9);
  Push({AssetRemove{.nAsset = 9}.Bytes()});
  EXPECT_EQ(m_Recorder.TakeOne<TInvalidTicker>().AssetID, VALE3);
  // A removed asset is refused for subscription, so no frame leaves the client.
  m_Client->SubscribeTinyBook(VALE3);
  EXPECT_THAT(Sent(), IsEmpty());

  // The number -1 stands for no number, and the asset is then found by its exchange and ticker.
  Push({AssetRemove{.nAsset = -1, .nExchange = 'B', .strTicker = "PETR4"}.Bytes()});
  EXPECT_EQ(m_Recorder.TakeOne<TInvalidTicker>().AssetID, PETR4);
  // A number that the server never announced names no asset.
  Push({AssetRemove{.nAsset = 5}.Bytes()});
  // The removal is still reported, with an empty identifier, so receivers have to expect one.
  EXPECT_EQ(m_Recorder.TakeOne<TInvalidTicker>().AssetID, TAssetIdentifier{});
}

TEST_F(ZephelLists, AnExchangeDescriptionMayLackItsNewerFields) {
  Push({ExchangeInfo{.nExchange = 'I', .strName = "R", .bReplay = true, .nReplayOriginalExchange = 'B'}.Bytes(),
        ExchangeInfo{.nExchange = 'N',
                     .strName = "N",
                     .bReplay = false,
                     .nReplayOriginalExchange = 0,
                     .bIsCripto = false,
                     .bIsDeferred = true,
                     .nDeferringSeconds = 900}
            .Bytes()});
  // Fields missing from the first message keep the defaults of ExchangeInfoRec, which is why its
  // expected record stops early, while the second message fills them up to the delay of 900
  // seconds.
  EXPECT_THAT(m_Recorder.Take<ExchangeInfoRec>(),
              ElementsAre(ExchangeInfoRec{"R", 'I', true, 'B', true},
                          ExchangeInfoRec{"N", 'N', false, 0, true, false, true, 900}));
  // The end byte is never read as the deferred flag.
  Push(
      {ExchangeInfo{.nExchange = 'C', .strName = "C", .bReplay = false, .nReplayOriginalExchange = 0, .bIsCripto = true}
           .Bytes()});
  EXPECT_THAT(m_Recorder.Take<ExchangeInfoRec>(), ElementsAre(ExchangeInfoRec{"C", 'C', false, 0, true, true}));
}

}  // namespace
}  // namespace velmar::test
