// Trades, books and events, from the wire to the ports.

#include <map>
#include <numeric>
#include <random>

#include "marketdata/zephel_processor.h"
#include "model/market/invalid_price.h"
#include "platform/files.h"
#include "platform/text.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using enum TBookSide;
using enum TCloseReasonType;
using enum TTradeType;
using testing::FieldsAre;

constexpr std::int64_t c_nNoPrice = std::numeric_limits<std::int64_t>::min();

// For asset number 7 unless another is given.
TBytes AssetMessage(TReply id, const TFields& body, std::int64_t number = 7) { return AssetReply(id, number, body); }

// The first trade of a subscription, which is never late.
TBytes FullTrade(std::int64_t price, std::int64_t date = c_nNowCode, std::int64_t number = 7) {
  return SerieFullTrade{.nAsset = number, .nDate = date, .nPrice = price, .nVolume = 123456}.Bytes();
}

// A full trade at the fixture's present, then one that differs from it only in its date.
TBytes LaterTrade(std::int64_t date, std::int64_t number = 7) {
  return TFields()
      .Raw(FullTrade(3025, c_nNowCode, number))
      .Raw(SerieTradeUpdate{.nAsset = number, .nFlags = 0x80, .Fields = TFields().VarInt(date - c_nNowCode)}.Bytes())
      .Bytes();
}

// The next trade, whose number is one more.
TBytes NextTrade(std::int64_t number = 7) {
  return SerieTradeUpdate{.nAsset = number, .nFlags = 0x40, .Fields = TFields().VarInt(1)}.Bytes();
}

// An edit of the quantity of the second buy offer, to 4 lots.
TBytes QuantityEdit(std::int64_t number = 7) {
  return BookEditOffer{.nAsset = number, .bBuy = true, .nPosition = 2, .Offer = {.nQuantity = 4}}.Bytes();
}

// The sell offers or price levels down to the third leave.
TBytes SellDeletion(TReply id, std::int64_t number = 7) {
  return BookDeletion{.nAsset = number, .bBuy = false, .nPosition = 3, .bDownTo = true}.Bytes(id);
}

// An offer added at the third position that differs by one in every field from the last addition.
TBytes AddedDifference(std::int64_t number = 7) {
  return BookAddOffer{
      .nAsset = number, .nPosition = 3, .Offer = {.nPrice = 1, .nQuantity = 1, .nAgent = 1, .nDate = 1, .nOfferID = 1}}
      .Bytes();
}

// The last part of a full offer book: one sell offer at 10.01 of one lot.
TBytes SellBookEnd(std::int64_t number = 7) {
  return OfferBookPart{
      .nAsset = number, .bIsLast = true, .bBuy = false, .lstOffers = {{.nPrice = 1001, .nQuantity = 1}}}
      .Bytes();
}

class ZephelRealTime : public TZephelFixture {
 protected:
  ZephelRealTime() {
    LogIn();
    m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(PETR4), TFrequencySerieUpdate::fsuRealTime);
    m_Client->SubscribeOfferBook(PETR4);
    Sent();
    Announce(PETR4, 7, 100);
  }

  std::vector<IntraSignal> Trades() {
    std::vector<IntraSignal> trades;
    for (const auto& quote : m_Recorder.Take<TDataSerieQuote>()) {
      EXPECT_EQ(quote.DataSerieID, TDataSerieIdentifier::CreateTradeSerie(PETR4));
      trades.push_back(quote.pQuote.As<IntraSignal>());
    }
    return trades;
  }
};

TEST_F(ZephelRealTime, TradesArriveExactlyHoweverTheStreamIsCut) {
  constexpr std::int64_t nextDay = 1'02'2024'09'00'00'500;
  const TBytes stream =
      TFields()
          .Raw(
              ProtocolDescriptor{.nNumber = 7, .strTicker = "PETR4", .nExchange = 'B', .nMultiplier = 100, .nDigits = 2}
                  .Bytes())
          .Raw(FullTrade(3025))
          // Number +1, price -0.05, quantity +2 lots.
          .Raw(SerieTradeUpdate{.nFlags = 0x68, .Fields = TFields().VarInt(1).VarInt(-5).VarInt(2)}.Bytes())
          // Quantity +5 units, seller +3, type +1.
          .Raw(SerieTradeUpdate{.nFlags = 0x800B, .Fields = TFields().VarInt(5).VarInt(3).U8(1)}.Bytes())
          .Raw(SerieTradeUpdate{.nFlags = 0x80, .Fields = TFields().VarInt(nextDay - c_nNowCode)}.Bytes())
          .Bytes();
  for (std::minstd_rand random(1); const int round : {1, 2, 3, 4, 5}) {
    std::vector<std::size_t> cuts;
    for (auto cut = 1 + random() % 9; cut < stream.size(); cut += 1 + random() % 9) cuts.push_back(cut);
    m_Peer->SendSplit(stream, cuts);
    Push({});
    EXPECT_THAT(Trades(), ElementsAre(IntraSignal{c_dtNow, 10, 30.25, 300, 12.3456, 85, 0, ttBuyer},
                                      IntraSignal{c_dtNow, 11, 30.20, 500, 12.3456, 85, 0, ttBuyer},
                                      IntraSignal{c_dtNow, 11, 30.20, 505, 12.3456, 85, 3, ttSeller},
                                      IntraSignal{EncodeDateTime(2024, 2, 1, 9, 0, 0, 500), 11, 30.20, 505, 12.3456, 85,
                                                  3, ttSeller}));
    EXPECT_EQ(m_Recorder.Take<TPlayerTrade>().size(), 4U);
    // Only the last is far from the server's clock.
    EXPECT_EQ(m_Log.Count("ProcessTradeSignal : PETR4_B_0 : Delay="), round);
  }
}

// Of the frames that arrive together, the first trade goes to the host at once and the others in runs of 16 at first;
// an offer book's frame hands over what is held before its own change, and the frames' end what is left.
TEST_F(ZephelRealTime, TradesThatArriveTogetherReachTheHostInTheirOrderAndBeforeWhatFollowsThem) {
  TFields together;
  together.Raw(FullTrade(3025));
  for (int i = 0; i < 20; ++i) together.Raw(NextTrade());
  together.Raw(SellBookEnd());
  for (int i = 0; i < 3; ++i) together.Raw(NextTrade());
  Push({together.Bytes()});
  EXPECT_THAT(m_Recorder.HandOvers(), ElementsAre(1, 16, 4, 0, 3));
  const auto numbers = [&] {
    std::vector<std::uint32_t> found;
    for (const IntraSignal& trade : Trades()) found.push_back(trade.nTradeNumber);
    return found;
  };
  std::vector<std::uint32_t> expected(24);
  std::iota(expected.begin(), expected.end(), 10);
  EXPECT_EQ(numbers(), expected);

  // A lone trade waits for nothing.
  Push({NextTrade()});
  EXPECT_THAT(m_Recorder.HandOvers(), ElementsAre(1, 16, 4, 0, 3, 1));
  EXPECT_THAT(numbers(), ElementsAre(34));
}

// In a long burst each run is as long as all that went before it, up to 64 trades: the burst's first trades wait for
// few others, and its later ones cost a hand-over for every 64. None is lost or overtaken.
TEST_F(ZephelRealTime, TheRunsOfALongBurstGrowToSixtyFourTradesAndKeepTheirOrder) {
  TFields burst;
  burst.Raw(FullTrade(3025));
  for (int i = 0; i < 200; ++i) burst.Raw(NextTrade());
  Push({burst.Bytes()});
  // 1 + 16 + 17 + 34 + 64 + 64 + 5 = 201.
  EXPECT_THAT(m_Recorder.HandOvers(), ElementsAre(1, 16, 17, 34, 64, 64, 5));
  std::vector<std::uint32_t> numbers;
  for (const IntraSignal& trade : Trades()) numbers.push_back(trade.nTradeNumber);
  std::vector<std::uint32_t> expected(201);
  std::iota(expected.begin(), expected.end(), 10);
  EXPECT_EQ(numbers, expected);

  // The next frames that arrive together begin again with a lone trade and a short run, also after frames whose
  // last run was whole: 1 + 16 + 17 + 34 = 68.
  const auto push = [&](int count) {
    TFields again;
    for (int i = 0; i < count; ++i) again.Raw(NextTrade());
    Push({again.Bytes()});
  };
  push(68);
  push(18);
  EXPECT_THAT(m_Recorder.HandOvers(), ElementsAre(1, 16, 17, 34, 64, 64, 5, 1, 16, 17, 34, 1, 16, 1));
  EXPECT_EQ(Trades().size(), 86U);
}

// The room of a run's held items serves the next runs: each item reaches the host with its own series and trade,
// whichever asset's item held its place before.
TEST_F(ZephelRealTime, HeldTradesOfTwoAssetsReachTheHostEachWithItsOwnSeries) {
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(VALE3), TFrequencySerieUpdate::fsuRealTime);
  Sent();
  Announce(VALE3, 8, 100);
  const auto delivered = [&] {
    std::vector<std::string> found;
    for (const auto& quote : m_Recorder.Take<TDataSerieQuote>()) {
      found.push_back(fmt::format("{} {}", quote.DataSerieID.ToString(), quote.pQuote.As<IntraSignal>().nTradeNumber));
    }
    return found;
  };
  const auto trades = [](const TAssetIdentifier& asset, int first, int count) {
    std::vector<std::string> texts;
    for (int number = first; number < first + count; ++number) {
      texts.push_back(fmt::format("{} {}", TDataSerieIdentifier::CreateTradeSerie(asset).ToString(), number));
    }
    return texts;
  };
  const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
  };

  // The first run's first place holds a trade of VALE3, the others trades of PETR4.
  TFields together;
  together.Raw(FullTrade(3025)).Raw(FullTrade(3025, c_nNowCode, 8));
  for (int i = 0; i < 16; ++i) together.Raw(NextTrade());
  Push({together.Bytes()});
  EXPECT_THAT(m_Recorder.HandOvers(), ElementsAre(1, 16, 1));
  EXPECT_EQ(delivered(), join({trades(PETR4, 10, 1), trades(VALE3, 10, 1), trades(PETR4, 11, 16)}));

  // Now trades of PETR4 fill the run, and then one of VALE3 the place after it.
  TFields again;
  again.Raw(NextTrade(8));
  for (int i = 0; i < 16; ++i) again.Raw(NextTrade());
  again.Raw(NextTrade(8));
  Push({again.Bytes()});
  EXPECT_THAT(m_Recorder.HandOvers(), ElementsAre(1, 16, 1, 1, 16, 1));
  EXPECT_EQ(delivered(), join({trades(VALE3, 11, 1), trades(PETR4, 27, 16), trades(VALE3, 12, 1)}));
}

TEST_F(ZephelRealTime, AMessageThatCannotBeAppliedClosesTheConnectionWithItsReason) {
  const auto agentTrade = [](std::int64_t date) { return AgentTrade{.nDate = date}.Bytes(); };
  const struct {
    TBytes Frame;
    TCloseReasonType Reason;
    std::string_view Logged;
    // Those of the books go to the connection's log and are recorded as silent exceptions.
    int Lines = 1;
  } cases[] = {
      {FullTrade(c_nNoPrice), crProcessNewTrade, "ProcessTradeSignal : ERROR : CheckSignalValidity"},
      {FullTrade(3025, 1'01'2051'00'00'00'000), crProcessNewTrade, "ProcessTradeSignal : ERROR : CheckSignalValidity"},
      {FullTrade(3025, 0), crProcessNewDailySignal, "ProcessDataSerieTrade : ERROR : "},
      // An update before any full trade.
      {SerieTradeUpdate{}.Bytes(), crProcessNewDailySignal, "ProcessDataSerieTrade : ERROR : "},
      {agentTrade(1'01'2051'00'00'00'000), crProcessNewAgentTrade, "ProcessNewAgentTrade : ERROR : Currupted Signal"},
      // A difference before any full one.
      {TinyBook{.nPrice = 1, .nLots = 1, .bFull = std::nullopt}.Bytes(), crProcessFullTinyBook,
       "ProcessNewTinyBook : ERROR : (TinyBook = nil)", 2},
      {TinyBook{.nPrice = 1, .nLots = -1, .bFull = true}.Bytes(), crProcessFullTinyBook,
       "ProcessNewTinyBook : ERROR : AssetID=PETR4_B_0 dPrice=0.01 nQtd=-100 Side=Buy RcvdQtdBuy=1 RcvdQtdSell=0", 2},
      {TinyBook{.nPrice = 1, .nLots = INT64_MAX, .bFull = true}.Bytes(), crProcessFullTinyBook,
       "ProcessNewTinyBook : ERROR : Integer overflow"},
      // Day 0.
      {BookAddOffer{.bAbsolute = true, .nPosition = 0, .Offer = {.nDate = 0}}.Bytes(), crProcessBookOffer,
       "ProcessBookAddOffer : ERROR : ", 2},
      {BookEditOffer{.bBuy = true, .nPosition = 1, .Offer = {.nDate = 0}}.Bytes(), crProcessBookOffer,
       "ProcessBookEditOffer : ERROR : '0000-00-00 00:00:00.000' is not a valid date and time NoAsset=7 "
       "Asset=PETR4_B_0",
       2},
      {OfferBookPart{.bIsLast = true, .bBuy = true, .lstOffers = {{.nDate = 0}}}.Bytes(), crProcessFullOfferBook,
       "ProcessOfferBook : ERROR : ", 2},
  };
  for (const auto& [frame, reason, logged, lines] : cases) {
    const auto before = m_Log.Count(logged);
    // The valid trade behind it is not trusted any more.
    m_Peer->Send(TFields().Raw(frame).Raw(FullTrade(3025)).Bytes());
    EXPECT_EQ(AwaitCloseReason(), reason) << sandbox::ToHex(frame);
    EXPECT_EQ(m_Log.Count(logged), before + lines) << logged;
    EXPECT_THAT(Trades(), IsEmpty());
    EXPECT_THAT(m_Recorder.Take<NewTinyBookSignal>(), IsEmpty());
    LogInAgain();
    Announce(PETR4, 7, 100);
  }
  Push({FullTrade(3025)});
  EXPECT_EQ(Trades().size(), 1U);
}

TEST_F(ZephelRealTime, AFullOfferBookIsDeliveredOnceAndAdditionsAccumulate) {
  // Buy 10.00 x 2 by agent 5, id 1; then 0.01 less, id +1.
  Push({OfferBookPart{
            .bIsLast = false,
            .bBuy = true,
            .lstOffers = {{.nPrice = 1000, .nQuantity = 2, .nAgent = 5, .nOfferID = 1}, {.nPrice = -1, .nOfferID = 1}}}
            .Bytes(),
        OfferBookPart{.bIsLast = false, .bBuy = true, .lstOffers = {{.nPrice = 998}}}.Bytes()});
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty());
  Push({SellBookEnd()});
  const auto book = m_Recorder.TakeOne<BookOfferUpdateSignal>();
  EXPECT_EQ(book.Action, TActionType::atFullBook);
  EXPECT_THAT(*book.lstBuy,
              ElementsAre(FieldsAre(0, 10.00, 200, 5, 1), FieldsAre(0, 9.99, 200, 5, 2), FieldsAre(0, 9.98, 0, 0, 0)));
  EXPECT_THAT(*book.lstSell, ElementsAre(FieldsAre(0, 10.01, 100, 0, 0)));
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessOfferBook Full PETR4_B_0 | BuyCount=3 SellCount=1"), 1);

  const auto difference = AddedDifference();
  const auto absolute =
      BookAddOffer{.bAbsolute = true,
                   .nPosition = 0,
                   .bBuy = false,
                   .Offer = {.nPrice = 1010, .nQuantity = 1, .nAgent = 8, .nDate = c_nNowCode, .nOfferID = 50}}
          .Bytes();
  Push({difference, absolute, difference, difference});
  const auto additions = m_Recorder.Take<BookOfferUpdateSignal>();
  ASSERT_EQ(additions.size(), 3U);
  const auto& last = additions[2];
  EXPECT_EQ(std::tie(last.nPosition, last.Side, last.dPrice, last.nQtd, last.nAgent, last.nOfferID),
            std::tuple(3, bsSell, 10.12, 300, 10U, 52));
  EXPECT_EQ(last.dtDate, EncodeDateTime(2024, 1, 31, 10, 0, 0, 2));

  m_Client->UnsubscribeOfferBook(PETR4);
  Sent();
  Push({absolute});
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty());
}

// Of the offer messages only an addition counts, kept or not; so does every trade. The next
// clock message logs the counts and starts them again.
TEST_F(ZephelRealTime, BookAndTradeCountsGoToTheLogOfTheNextClockMessage) {
  Announce({"WINJ24", 'F'}, 8);
  Announce({"BTCUSD", 'K'}, 9);
  // Its flags name an offer id that it leaves out, so it is laid out by hand.
  const auto absolute = TFields().U8(0x7F).VarInt(0).U8(0).VarInt(1010).VarInt(1).VarInt(8).VarInt(c_nNowCode);
  Push({AssetMessage(TReply::BookAddOffer, absolute), AssetMessage(TReply::BookAddOffer, absolute, 8), QuantityEdit(),
        SellDeletion(TReply::BookDeleteOffer), SellBookEnd(), FullTrade(3025), FullTrade(3025, c_nNowCode, 8),
        FullTrade(3025, c_nNowCode, 9), ClockSignal(Now())});
  // The line keeps the counts of its signal, though the writer makes its text after the next trade.
  Push({FullTrade(3025)});
  EXPECT_TRUE(
      m_Log.Contains("| CanSendMessage=True BookBMF=1 BookBovespa=1 BookCripto=0 BookMarlow=0 TradesBMF=1 "
                     "TradesBovespa=1 TradesCripto=1 TradesMarlow=0 QuotesBMF=0 QuotesBovespa=0 QuotesCripto=0 "
                     "QuotesMarlow=0 "))
      << m_Log.Text();
  EXPECT_EQ(m_Recorder.Take<BookOfferUpdateSignal>().size(), 4U) << "the other asset keeps no offer book";
}

// The quotes of replay series take the place of the quotes' counts, each series by its text.
TEST(ZephelAliveCounts, NameTheReplaySeriesInPlaceOfTheQuotes) {
  TZephelAliveCounts counts{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {}};
  EXPECT_EQ(counts.Text(),
            " BookBMF=1 BookBovespa=2 BookCripto=3 BookMarlow=4 TradesBMF=5 TradesBovespa=6 TradesCripto=7 "
            "TradesMarlow=8 QuotesBMF=9 QuotesBovespa=10 QuotesCripto=11 QuotesMarlow=12");
  counts.lstReplayQuotes = {{"WINFUT_1_0", 3}, {"PETR4_1_0", 0}};
  EXPECT_EQ(counts.Text(),
            " BookBMF=1 BookBovespa=2 BookCripto=3 BookMarlow=4 TradesBMF=5 TradesBovespa=6 TradesCripto=7 "
            "TradesMarlow=8 ReplayAsset=WINFUT_1_0 (ReplayQuotes=3) ReplayAsset=PETR4_1_0 (ReplayQuotes=0)");
}

TEST_F(ZephelRealTime, EditsAndDeletionsOfBothBooks) {
  Push({QuantityEdit(), SellDeletion(TReply::BookDeleteOffer)});
  const auto offers = m_Recorder.Take<BookOfferUpdateSignal>();
  ASSERT_EQ(offers.size(), 2U);
  EXPECT_EQ(std::tie(offers[0].Action, offers[0].Side, offers[0].nPosition, offers[0].nQtd, offers[0].bHasQtd,
                     offers[0].bHasPrice),
            std::tuple(TActionType::atEdit, bsBuy, 2, 400, true, false));
  EXPECT_EQ(std::tie(offers[1].Action, offers[1].Side, offers[1].nPosition),
            std::tuple(TActionType::atDeleteFrom, bsSell, 3));

  // The third level of the full book is chained on the marker -999.99.
  const auto full = PriceBookPart{.bIsLast = true,
                                  .bBuy = true,
                                  .lstLevels = {{.nPrice = 1000, .nQuantity = 2, .nCount = 3},
                                                {.nPrice = -100'999, .nQuantity = 1, .nCount = -1},
                                                {.nPrice = 100'999, .nQuantity = 0, .nCount = 0}}};
  Push({PriceBookAdd{}.Bytes(), PriceBookEdit{.bBuy = false}.Bytes(), full.Bytes()});
  const auto levels = m_Recorder.Take<BookPriceDepthUpdateSignal>();
  ASSERT_EQ(levels.size(), 3U);
  EXPECT_EQ(std::tie(levels[0].dPrice, levels[0].nQtd, levels[0].nCount), std::tuple(10.0, 200, 3));
  EXPECT_EQ(std::tie(levels[1].dPrice, levels[1].nQtd, levels[1].nCount), std::tuple(0.0, 500, 4));
  EXPECT_THAT(*levels[2].lstBuy,
              ElementsAre(FieldsAre(10.0, 200, 3), FieldsAre(INVALID_PRICE, 300, 2), FieldsAre(INVALID_PRICE, 300, 2)));
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessPriceBook Full PETR4_B_0 | BuyCount=3 SellCount=0"), 1);

  // A deletion of price levels reads like one of offers: down to the position, or that level alone.
  Push({SellDeletion(TReply::PriceDeletePrice),
        BookDeletion{.bBuy = true, .nPosition = 2, .bDownTo = false}.Bytes(TReply::PriceDeletePrice)});
  const auto deletions = m_Recorder.Take<BookPriceDepthUpdateSignal>();
  ASSERT_EQ(deletions.size(), 2U);
  EXPECT_EQ(std::tie(deletions[0].Action, deletions[0].Side, deletions[0].nPosition),
            std::tuple(TActionType::atDeleteFrom, bsSell, 3));
  EXPECT_EQ(std::tie(deletions[1].Action, deletions[1].Side, deletions[1].nPosition),
            std::tuple(TActionType::atDelete, bsBuy, 2));
  EXPECT_EQ(deletions[1].AssetID, PETR4);
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty()) << "price levels are no offers";

  // A full price book in two parts goes out once, with its last part.
  Push({PriceBookPart{.bIsLast = false, .bBuy = true, .lstLevels = {{.nPrice = 1000, .nQuantity = 2, .nCount = 3}}}
            .Bytes()});
  EXPECT_THAT(m_Recorder.Take<BookPriceDepthUpdateSignal>(), IsEmpty());
  Push({PriceBookPart{.bIsLast = true, .bBuy = false, .lstLevels = {{.nPrice = 1010, .nQuantity = 1, .nCount = 1}}}
            .Bytes()});
  const auto book = m_Recorder.TakeOne<BookPriceDepthUpdateSignal>();
  EXPECT_EQ(book.Action, TActionType::atFullBook);
  EXPECT_THAT(*book.lstBuy, ElementsAre(FieldsAre(10.0, 200, 3)));
  EXPECT_THAT(*book.lstSell, ElementsAre(FieldsAre(10.1, 100, 1)));
}

TEST_F(ZephelRealTime, MessagesForAnUnknownAssetNumberAreDropped) {
  TFields closes;
  for (int value = 101; value <= 110; ++value) closes.VarInt(value);
  // Asset number 9 was never announced.
  Push({QuantityEdit(9), SellDeletion(TReply::BookDeleteOffer, 9), AddedDifference(9), SellBookEnd(9),
        PriceBookAdd{.nAsset = 9}.Bytes(), PriceBookEdit{.nAsset = 9, .bBuy = false}.Bytes(),
        TinyBook{.nAsset = 9}.Bytes(), FullTrade(3025, c_nNowCode, 9),
        CancelledTrade{.nAsset = 9, .nDate = c_nNowCode, .nNumber = 9}.Bytes(),
        AssetState{.nAsset = 9, .nState = 4, .nSince = c_nNowCode, .nReason = 2}.Bytes(),
        AuctionPrice{.nAsset = 9}.Bytes(), AssetMessage(TReply::CloseMessage, closes, 9)});
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty());
  EXPECT_THAT(m_Recorder.Take<BookPriceDepthUpdateSignal>(), IsEmpty());
  EXPECT_THAT(m_Recorder.Take<NewTinyBookSignal>(), IsEmpty());
  EXPECT_THAT(Trades(), IsEmpty());
  EXPECT_THAT(m_Recorder.Take<TradeCancel>(), IsEmpty());
  EXPECT_THAT(m_Recorder.Take<TickState>(), IsEmpty());
  EXPECT_THAT(m_Recorder.Take<TheoreticalPrice>(), IsEmpty());
  EXPECT_THAT(m_Recorder.Take<AssetCloseRec>(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains("TZephelClientRTProcessor.ProcessNewTinyBook Asset not found= 9"));
  EXPECT_TRUE(m_Log.Contains("TZephelClientRTProcessor.ProcessNewAssetState: Asset is nil 9"));
  EXPECT_FALSE(m_Log.Contains(": ERROR :")) << "nothing closes the connection";

  Push({QuantityEdit(), PriceBookAdd{}.Bytes()});
  EXPECT_EQ(m_Recorder.TakeOne<BookOfferUpdateSignal>().AssetID, PETR4);
  EXPECT_EQ(m_Recorder.TakeOne<BookPriceDepthUpdateSignal>().AssetID, PETR4);
}

TEST_F(ZephelRealTime, AnOfferBookSubscribedAfterTheAssetWasAnnouncedIsKept) {
  Announce(VALE3, 8);
  const auto edit = QuantityEdit(8);
  Push({edit});
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty()) << "no offer book asked for";

  m_Client->SubscribeOfferBook(VALE3);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::OfferBookSubscription)));
  Push({edit});
  const auto offer = m_Recorder.TakeOne<BookOfferUpdateSignal>();
  EXPECT_EQ(std::tie(offer.AssetID, offer.Action, offer.nQtd), std::tuple(VALE3, TActionType::atEdit, 4));
}

// A refused login makes the assets forget their books while the connection and the subscription lists stay, so the
// requests of the next login have to start them again.
TEST_F(ZephelRealTime, AnOfferBookComesBackAfterARefusedLoginOnTheSameConnection) {
  const auto edit = QuantityEdit();
  Push({LoginResult(1), edit});
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty());

  Push({LoginResult()});
  SafePostThreadMessage(m_Client->ThreadID(), WM_START_DATA_REQUEST);
  Sent();
  Push({edit});
  EXPECT_EQ(m_Recorder.TakeOne<BookOfferUpdateSignal>().AssetID, PETR4);
}

TEST_F(ZephelRealTime, ATinyBookFreesTheRequestSlotOfItsAsset) {
  m_Client->SubscribeTinyBook(PETR4);
  for (int i = 1; i <= 30; ++i) m_Client->SubscribeTinyBook({fmt::format("S{}", i), 'B'});
  ASSERT_EQ(Sent().size(), 30U);

  Push({TinyBook{}.Bytes()});
  const auto next = Sent();
  ASSERT_THAT(IdsOf(next), ElementsAre(Id(TRequest::TinyBookSubscription)));
  auto in = ReadZephelRequest(next[0]);
  in.Skip(1);
  EXPECT_EQ(in.Text16(), "S30");
}

TEST_F(ZephelRealTime, TinyBooksAddUpBySideAndALaggingOneIsReported) {
  const TAssetIdentifier future{"WINJ24", 'F'};
  const auto difference = TinyBook{.nPrice = 1, .nLots = -1, .bFull = std::nullopt}.Bytes();
  Push({TinyBook{}.Bytes(), TinyBook{.bBuy = false, .nPrice = 1002, .nLots = 1}.Bytes(), difference});
  EXPECT_THAT(m_Recorder.Take<NewTinyBookSignal>(),
              ElementsAre(FieldsAre(PETR4, 10.00, 500, bsBuy, false), FieldsAre(PETR4, 10.02, 100, bsSell, false),
                          FieldsAre(PETR4, 10.01, 400, bsBuy, false)));
  // The first two of each asset number are logged.
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTinyBook: Received AssetID=PETR4_B_0 dPrice=10 nQtd=500 "
                        "Side=Buy RcvdQtdBuy=1 RcvdQtdSell=0"),
            1);
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTinyBook: Received AssetID=PETR4_B_0 dPrice=10.02 nQtd=100 "
                        "Side=Sell RcvdQtdBuy=1 RcvdQtdSell=1"),
            1);
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTinyBook: Received "), 2);

  DropConnection();
  LogInAgain();
  Announce(future);
  Push({TinyBook{}.Bytes()});
  Pass(11s);
  Push({FullTrade(3025)});
  Pass(1s);
  Push({difference});
  Pass(12s);
  Push({difference});
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stDelayTiny), ElementsAre("WINJ24_F_0|12|1"));
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTinyBook: Received AssetID=WINJ24_F_0"), 2);
}

// A lag is a tiny book more than 10 s old when a trade came more than 2 s after it.
TEST_F(ZephelRealTime, ATinyBookLagsOnlyPastBothMargins) {
  const auto difference = TinyBook{.nPrice = 1, .nLots = -1, .bFull = std::nullopt}.Bytes();
  DropConnection();
  LogInAgain();
  Announce({"WINJ24", 'F'});
  Push({TinyBook{}.Bytes()});
  const struct {
    std::chrono::milliseconds TradeAfter, TinyAfter;
  } cases[] = {
      {2400ms, 9600ms},   // 12 s old, the trade 2.4 s after it: a lag
      {1900ms, 10100ms},  // 12 s old, the trade only 1.9 s after it
      {3000ms, 7000ms},   // exactly 10 s old
      {3000ms, 7001ms},   // 10.001 s old: a lag
  };
  for (const auto& [tradeAfter, tinyAfter] : cases) {
    Pass(tradeAfter);
    Push({FullTrade(3025)});
    Pass(tinyAfter);
    Push({difference});
  }
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stDelayTiny), ElementsAre("WINJ24_F_0|12|10", "WINJ24_F_0|10|7"));
  EXPECT_EQ(m_Recorder.Take<NewTinyBookSignal>().size(), 5U);
}

TEST_F(ZephelRealTime, ATinyBookOfNoQuantityIsDelivered) {
  Push({TinyBook{.nLots = 0}.Bytes()});
  EXPECT_THAT(m_Recorder.Take<NewTinyBookSignal>(), ElementsAre(FieldsAre(PETR4, 10.00, 0, bsBuy, false)));
  EXPECT_FALSE(m_Log.Contains(": ERROR :"));
}

TEST_F(ZephelRealTime, WithoutTheDataManagerATinyBookIsOnlyReported) {
  const auto tiny = TinyBook{}.Bytes();
  Push({tiny});
  EXPECT_EQ(m_Recorder.Take<NewTinyBookSignal>().size(), 1U);
  EXPECT_EQ(m_Log.Count("g_DataManager = nil"), 0);

  IDataManager* manager = g_DataManager;
  g_DataManager = nullptr;
  Push({tiny});
  g_DataManager = manager;
  EXPECT_THAT(m_Recorder.Take<NewTinyBookSignal>(), IsEmpty());
  EXPECT_EQ(m_Log.Count("g_DataManager = nil"), 1);
}

TEST_F(ZephelRealTime, WithoutTheHostsQueueTheOfferBookGoesToTheDataManager) {
  g_ConnectorSender = nullptr;
  Push({QuantityEdit()});
  g_ConnectorSender = &m_Recorder;
  EXPECT_THAT(m_Recorder.Take<BookOfferUpdateSignal>(), IsEmpty());
  const auto offer = m_Recorder.TakeOne<TBookToDataManager>().Book;
  EXPECT_EQ(std::tie(offer.AssetID, offer.Action, offer.nQtd), std::tuple(PETR4, TActionType::atEdit, 400));
}

TEST_F(ZephelRealTime, BarsGoToTheHostAndDailyBarsToTheCalculationSide) {
  const auto minuteBar = MinuteBar{.nDate = c_nNowCode}.Bytes();
  Push({minuteBar, DailyBar{.nDate = c_nNowCode}.Bytes(),
        SerieQuoteDelete{.Serie = {.nLevel = 1}, .nDate = c_nNowCode, .nNumber = 4}.Bytes()});
  EXPECT_EQ(m_Recorder.TakeOne<TDataSerieQuote>().pQuote.As<QuoteRec>().dClose, 0.05);
  EXPECT_EQ(m_Recorder.TakeOne<TRecordedQuote>().Item.As<DailyQuoteSignalRec>().nNegociosSellerAfter, 45U);
  EXPECT_EQ(m_Recorder.TakeOne<TQuoteIdentifier>(), (TQuoteIdentifier{c_dtNow, 4}));

  // An asset that nobody asked for.
  DropConnection();
  LogInAgain();
  Announce(VALE3);
  Push({minuteBar, FullTrade(3025)});
  EXPECT_THAT(m_Recorder.Take<TDataSerieQuote>(), IsEmpty());
}

// Whether the client follows an asset is kept from one message of it to the next, and asked again once the
// subscriptions have changed.
TEST_F(ZephelRealTime, TradesOfAnAssetReachTheHostOnlyWhileItIsFollowed) {
  const auto trades = TDataSerieIdentifier::CreateTradeSerie(PETR4);
  Push({FullTrade(3025), FullTrade(3026)});
  EXPECT_EQ(Trades().size(), 2U);

  m_Client->UnSubscribeDataSerie(trades);
  m_Client->UnsubscribeOfferBook(PETR4);
  // The requests reach the client thread by its own queue, the trades by the socket: each is handled before the next.
  Sent();
  Push({FullTrade(3027)});
  EXPECT_THAT(Trades(), IsEmpty());
  EXPECT_EQ(m_Log.Count("ProcessTradeSignal: Dispose(a_pTrade) PETR4_B_0"), 1);

  m_Client->SubscribeDataSerie(trades, TFrequencySerieUpdate::fsuRealTime);
  Sent();
  Push({FullTrade(3028)});
  const auto again = Trades();
  ASSERT_EQ(again.size(), 1U);
  EXPECT_EQ(again[0].dPrice, 30.28);
  EXPECT_EQ(m_Log.Count("Dispose(a_pTrade)"), 1);
}

// B3's trades may be 5 s from the server's clock either way, those of other exchanges a day.
TEST_F(ZephelRealTime, ATradeIsLatePastTheLimitOfItsExchange) {
  Announce({"BTCUSD", 'K'}, 8, 100);
  const auto lateLines = [&](std::string_view asset) {
    return m_Log.Count(fmt::format("TZephelClientRTProcessor.ProcessTradeSignal : {} : Delay=", asset));
  };
  constexpr std::int64_t sixBefore = 31'01'2024'09'59'54'000, fiveBefore = 31'01'2024'09'59'55'000,
                         sixAfter = 31'01'2024'10'00'06'000, dayBefore = 30'01'2024'09'59'59'000;
  const struct {
    TBytes Frames;
    int PetrLate, BitcoinLate;
  } cases[] = {
      {LaterTrade(sixBefore), 1, 0},      {LaterTrade(fiveBefore), 0, 0},   {LaterTrade(sixAfter), 1, 0},
      {FullTrade(3025, sixBefore), 0, 0}, {LaterTrade(sixBefore, 8), 0, 0}, {LaterTrade(dayBefore, 8), 0, 1},
      {LaterTrade(dayBefore), 1, 0},
  };
  for (const auto& [frames, petrLate, bitcoinLate] : cases) {
    const auto petr = lateLines("PETR4_B_0"), bitcoin = lateLines("BTCUSD_K_0");
    Push({frames});
    EXPECT_EQ(lateLines("PETR4_B_0") - petr, petrLate) << sandbox::ToHex(frames);
    EXPECT_EQ(lateLines("BTCUSD_K_0") - bitcoin, bitcoinLate) << sandbox::ToHex(frames);
  }
  EXPECT_TRUE(
      m_Log.Contains("TZephelClientRTProcessor.ProcessTradeSignal : PETR4_B_0 : Delay=6.00 segundos.Total "
                     "trades=0 Close: 30.25 Date:"));
  EXPECT_TRUE(m_Log.Contains(": Delay=86,401.00 segundos.Total trades=2 Close: 30.25 Date:"));
  // Only the first trade more than a day late, of whichever asset.
  const auto statistics = m_Statistics.Of(TVelmarStatisticType::stDelayTrade);
  ASSERT_EQ(statistics.size(), 1U);
  EXPECT_TRUE(statistics[0].starts_with("BTCUSD_K_0|")) << statistics[0];
  EXPECT_EQ(Trades().size(), 9U) << "late trades are delivered all the same";
}

TEST_F(ZephelRealTime, TheLogOfLateTradesThinsOutAfterFiveHundred) {
  TFields frames;
  frames.Raw(LaterTrade(31'01'2024'09'00'00'000));
  for (int trade = 2; trade <= 602; ++trade) frames.Raw(NextTrade());
  m_Peer->Send(frames.Bytes());
  Push({});
  EXPECT_EQ(m_Log.Count("ProcessTradeSignal : PETR4_B_0 : Delay=3,600.00 segundos."), 502);
  for (const auto& [count, logged] :
       {std::pair{499, true}, {500, true}, {501, false}, {599, false}, {600, true}, {601, false}}) {
    EXPECT_EQ(m_Log.Contains(fmt::format("segundos.Total trades={} Close:", count)), logged) << count;
  }
  EXPECT_EQ(Trades().size(), 603U);
}

// The index future trades all day, so a late trade of it says how far behind the server is.
TEST_F(ZephelRealTime, ALateTradeOfTheIndexFutureIsReportedOnceInTenMinutes) {
  Announce({"WINJ24", 'F'}, 8);
  Pass(601s);
  Push({LaterTrade(c_nNowCode, 8), NextTrade(8)});
  const auto statistics = m_Statistics.Of(TVelmarStatisticType::stDelayTradeRT);
  ASSERT_EQ(statistics.size(), 1U);
  EXPECT_THAT(statistics[0], testing::MatchesRegex("601\\|127\\.0\\.0\\.1 [0-9]+\\|WINJ24_F_0"));
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stDelayTrade), IsEmpty()) << "not a day late";

  Pass(600s);
  Push({NextTrade(8)});
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stDelayTradeRT).size(), 1U);
  Pass(1s);
  Push({NextTrade(8)});
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stDelayTradeRT).size(), 2U);
}

// Trades and daily values come with their series: these older messages only show that a server still sends them.
TEST_F(ZephelRealTime, TheOlderTradeAndDailyMessagesAreOnlyLogged) {
  const auto fastTicker = AssetReply(TReply::FastTicker, 7, {}), daily = Reply(TReply::DailySignal);
  const auto fastTickers = m_Log.Count("TZephelClientRTProcessor.ProcessNewTrade: Got FastTicker | PETR4_B_0");
  Push({fastTicker, fastTicker, daily, daily});
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTrade: Got FastTicker | PETR4_B_0"), fastTickers + 1);
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewDailySignal: Got NewDailySignal"), 1);

  DropConnection();
  LogInAgain();
  Announce(PETR4, 7, 100);
  Push({fastTicker, daily});
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTrade: Got FastTicker | PETR4_B_0"), fastTickers + 2);
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewDailySignal: Got NewDailySignal"), 1) << "once a client";

  // Those of an unknown number: the first 999, then every hundredth.
  TFields unknown;
  for (int frame = 1; frame <= 1100; ++frame) unknown.Raw(AssetReply(TReply::FastTicker, 9, {}));
  m_Peer->Send(unknown.Bytes());
  Push({});
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessNewTrade: NoAsset : 9 log="), 1001);
  for (const auto& [count, logged] : {std::pair{999, true}, {1000, true}, {1001, false}, {1099, false}, {1100, true}}) {
    EXPECT_EQ(m_Log.Contains(fmt::format("NoAsset : 9 log={}", count)), logged) << count;
  }
  EXPECT_THAT(Trades(), IsEmpty());
}

TEST_F(ZephelRealTime, AnotherDescriptorOfAKnownNumberChangesOnlyItsScales) {
  Push({ProtocolDescriptor{.nNumber = 7, .strTicker = "VALE3", .nMultiplier = 1, .nDigits = 3}.Bytes(),
        FullTrade(3025)});
  const auto trades = Trades();
  ASSERT_EQ(trades.size(), 1U);
  EXPECT_EQ(std::tie(trades[0].dPrice, trades[0].nQtd), std::tuple(3.025, 3));
}

// A connection's numbers are its own: after a reconnection the number names the asset as it was announced anew.
TEST_F(ZephelRealTime, AfterAReconnectionANumberNamesWhatTheNewConnectionAnnounced) {
  Push({FullTrade(3025)});
  ASSERT_EQ(Trades().size(), 1U);
  DropConnection();
  LogInAgain();
  Sent();
  Announce(PETR4, 7, 1, 3);
  Push({FullTrade(3025)});
  const auto trades = Trades();
  ASSERT_EQ(trades.size(), 1U);
  EXPECT_EQ(std::tie(trades[0].dPrice, trades[0].nQtd), std::tuple(3.025, 3));
}

// The previous closes of every asset are handed on, but those of the two main indexes are not logged.
TEST_F(ZephelRealTime, PreviousClosesAreDeliveredAndLoggedButNotThoseOfTheIndexes) {
  Announce({"IBOV", 'B'}, 8);
  Announce({"DJI", 'B'}, 9);
  TFields closes;
  for (int value = 101; value <= 110; ++value) closes.VarInt(value);
  Push({AssetMessage(TReply::CloseMessage, closes), AssetMessage(TReply::CloseMessage, closes, 8),
        AssetMessage(TReply::CloseMessage, closes, 9)});
  const auto delivered = m_Recorder.Take<AssetCloseRec>();
  ASSERT_EQ(delivered.size(), 3U);
  EXPECT_EQ(std::tie(delivered[0].AssetID, delivered[0].dLastDayClose), std::tuple(PETR4, 1.01));
  EXPECT_EQ(delivered[1].AssetID, (TAssetIdentifier{"IBOV", 'B'}));
  EXPECT_EQ(delivered[2].AssetID, (TAssetIdentifier{"DJI", 'B'}));
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessCloseMessage : PETR4_B_0 [Date: "), 1);
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessCloseMessage : "), 1);
}

// The first six daily bars of an asset and its previous closes while fewer than three bars came are logged; a reset
// lets six more bars into the log, once the six have come.
TEST_F(ZephelRealTime, TheDailyLogOfAnAssetStartsAgainOnlyAfterItsSixBars) {
  const auto daily = DailyBar{.nDate = c_nNowCode}.Bytes();
  TFields fields;
  for (int value = 101; value <= 110; ++value) fields.VarInt(value);
  const auto closes = AssetMessage(TReply::CloseMessage, fields);
  const auto bars = [&] { return m_Log.Count("TZephelClientRTProcessor.ProcessDataSerieQuote: [PETR4_B_0]"); };
  const auto logged = [&] { return m_Log.Count("TZephelClientRTProcessor.ProcessCloseMessage : PETR4_B_0 ["); };
  const auto reset = [&] {
    m_Client->ResetAssetDailyLog(PETR4);
    Settle(m_Client->ThreadID());
    return m_Log.Count("TZephelClientRTProcessor.ResetAssetDailyLog: AssetID=PETR4_B_0");
  };

  Push({daily, daily, closes});
  EXPECT_EQ(std::tuple(bars(), logged()), std::tuple(2, 1));
  Push({daily, closes, daily, daily});
  EXPECT_EQ(std::tuple(bars(), logged()), std::tuple(5, 1));
  EXPECT_EQ(reset(), 0) << "five bars";
  Push({daily, daily, daily});
  EXPECT_EQ(bars(), 6);
  m_Client->ResetAssetDailyLog(VALE3);
  EXPECT_EQ(reset(), 1);
  Push({daily, closes});
  EXPECT_EQ(std::tuple(bars(), logged()), std::tuple(7, 2));
  EXPECT_EQ(m_Recorder.Take<AssetCloseRec>().size(), 3U);
}

// The first daily bar of a series, whose close is 0.04; it is no correction.
TBytes FullDailyBar(std::int64_t number = 7, std::int64_t date = c_nNowCode) {
  return DailyBar{.nAsset = number, .nDate = date, .nCorrection = 0}.Bytes();
}

// A later daily bar that moves the date of the last one by `shift` (date codes), marked as a correction or not.
TBytes DailyBarUpdate(std::int64_t shift, std::int64_t number = 7, bool correction = false) {
  constexpr std::uint64_t dateField = std::uint64_t{1} << 47, correctionField = std::uint64_t{1} << 29;
  const auto mask = static_cast<std::int64_t>(correction ? dateField | correctionField : dateField);
  auto fields = TFields().VarInt(shift);
  if (correction) fields.U8(1);
  return SerieQuote{
      .nAsset = number, .nMask = mask, .Serie = {.nLevel = 2}, .nType = 1, .bFull = false, .Fields = fields}
      .Bytes();
}

// A daily bar that brings a new trade is late 2 s behind the server's clock on B3, a day behind elsewhere.
TEST_F(ZephelRealTime, ADailyBarIsLatePastTheLimitOfItsExchange) {
  const TAssetIdentifier bitcoin{"BTCUSD", 'K'};
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(bitcoin), TFrequencySerieUpdate::fsuRealTime);
  Sent();
  Announce(bitcoin, 8, 100);
  const auto lateLines = [&](std::string_view asset) {
    int lines = 0;
    for (const auto& line : m_Log.Lines()) {
      lines += ContainsStr(line, "TZephelClientRTProcessor.ProcessDataSerieQuote : ") && ContainsStr(line, asset) &&
               ContainsStr(line, " : Delay=");
    }
    return lines;
  };
  std::map<std::int64_t, std::int64_t> dates{{7, c_nNowCode}, {8, c_nNowCode}};
  const auto barAt = [&](std::int64_t number, std::int64_t date, bool correction = false) {
    return DailyBarUpdate(date - std::exchange(dates[number], date), number, correction);
  };
  constexpr std::int64_t late = 31'01'2024'09'59'57'500, limit = 31'01'2024'09'59'58'000,
                         oneDay = 30'01'2024'10'00'00'000, dayLate = 30'01'2024'09'59'59'000;
  Push({FullDailyBar(), FullDailyBar(8)});
  const struct {
    std::int64_t nNumber, nDate;
    bool bCorrection;
    int PetrLate, BitcoinLate;
  } cases[] = {
      {7, late, false, 1, 0},    {7, c_nNowCode, false, 0, 0}, {7, limit, false, 0, 0},  {7, late, true, 0, 0},
      {7, dayLate, false, 1, 0}, {8, late, false, 0, 0},       {8, oneDay, false, 0, 0}, {8, dayLate, false, 0, 1},
  };
  for (const auto& [number, date, correction, petrLate, bitcoinLate] : cases) {
    const auto petr = lateLines("PETR4_B_0"), bitcoinLines = lateLines("BTCUSD_K_0");
    Push({barAt(number, date, correction)});
    EXPECT_EQ(lateLines("PETR4_B_0") - petr, petrLate) << number << " " << date;
    EXPECT_EQ(lateLines("BTCUSD_K_0") - bitcoinLines, bitcoinLate) << number << " " << date;
  }
  EXPECT_TRUE(m_Log.Contains(" : Delay=2.50 segundos.Total Quotes=0 Close: 0.04 Date:")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" : Delay=86,401.00 segundos.Total Quotes=1 Close: 0.04 Date:")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" : Delay=86,401.00 segundos.Total Quotes=2 Close: 0.04 Date:")) << m_Log.Text();

  // The first bar of a series is never late, whatever its date.
  const auto petr = lateLines("PETR4_B_0");
  Push({FullDailyBar(7, dayLate)});
  EXPECT_EQ(lateLines("PETR4_B_0"), petr);
}

// The index future trades all day: a second without a daily bar of it is a pause of the feed.
TEST_F(ZephelRealTime, APauseOfASecondInTheDailyBarsOfTheIndexFutureIsLogged) {
  const TAssetIdentifier future{"WINJ24", 'F'};
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(future), TFrequencySerieUpdate::fsuRealTime);
  Sent();
  Announce(future, 8);
  const auto pauses = [&] { return m_Log.Count("TZephelClientRTProcessor.ProcessDataSerieQuote : [WINJ24_F_0]"); };
  Push({FullDailyBar(8), DailyBarUpdate(0, 8)});
  Pass(1s);
  Push({FullDailyBar(8)});
  EXPECT_EQ(pauses(), 0) << "the first bar of a series neither counts nor is counted";
  Push({DailyBarUpdate(0, 8)});
  EXPECT_EQ(pauses(), 1);
  EXPECT_TRUE(m_Log.Contains("[WINJ24_F_0][1, 1 Day AF NA] : Delay Last Received=1.00 segundos.")) << m_Log.Text();
  Pass(999ms);
  Push({DailyBarUpdate(0, 8)});
  EXPECT_EQ(pauses(), 1);
  Push({FullDailyBar(), DailyBarUpdate(0)});
  Pass(1s);
  Push({DailyBarUpdate(0)});
  EXPECT_EQ(m_Log.Count(" : Delay Last Received="), 1) << "only the index future";
}

// The counter is tested before it grows: the first 800 late bars are logged, then every hundredth.
TEST_F(ZephelRealTime, TheLogOfLateDailyBarsThinsOutAfterEightHundred) {
  TFields frames;
  frames.Raw(FullDailyBar()).Raw(DailyBarUpdate(31'01'2024'09'00'00'000 - c_nNowCode));
  for (int bar = 2; bar <= 1001; ++bar) frames.Raw(DailyBarUpdate(0));
  m_Peer->Send(frames.Bytes());
  Push({});
  EXPECT_EQ(m_Log.Count("ProcessDataSerieQuote : "), 803) << "800, then the 801st, 901st and 1,001st";
  for (const auto& [count, logged] :
       {std::pair{799, true}, {800, true}, {801, false}, {899, false}, {900, true}, {901, false}, {1000, true}}) {
    EXPECT_EQ(m_Log.Contains(fmt::format("segundos.Total Quotes={} Close:", count)), logged) << count;
  }
  EXPECT_EQ(m_Log.Count("Delay=3,600.00 segundos.Total Quotes="), 803);
}

// The time from a frame's arrival to the end of its handling; a band says how slow it was.
TEST_F(ZephelRealTime, AMessageHandledForMoreThanHalfASecondIsReported) {
  const auto tinyBook = TinyBook{}.Bytes();
  for (const auto duration : {400ms, 500ms, 501ms, 4999ms, 5000ms, 9999ms, 10000ms}) {
    m_Recorder.SetTinyBookTime(duration);
    Push({tinyBook});
  }
  m_Recorder.SetTinyBookTime(0ns);
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stDelayZephel),
              ElementsAre("MsgNewTinyBook|0.50|1sec", "MsgNewTinyBook|5.00|1sec", "MsgNewTinyBook|5.00|5sec",
                          "MsgNewTinyBook|10.00|5sec", "MsgNewTinyBook|10.00|10sec"));
  EXPECT_EQ(m_Log.Count("TZephelClientRTProcessor.ProcessMessage(MsgNewTinyBook) : "), 5);
}

TEST_F(ZephelRealTime, SingleEventsAndAgentTrades) {
  Push({CancelledTrade{.nDate = c_nNowCode, .nNumber = 9}.Bytes(),
        AssetState{.nState = 4, .nSince = c_nNowCode, .nReason = 2}.Bytes(),
        AuctionPrice{.nPrice = 1000, .nQuantity = 5}.Bytes(), AgentTrade{.nDate = c_nNowCode}.Bytes(),
        AgentTradeCancel{.nDate = c_nNowCode}.Bytes(),
        // A cancel that ends at once names no trade.
        Reply(TReply::AgentTradeCancel)});
  const TQuoteIdentifier id{c_dtNow, 9};
  EXPECT_THAT(m_Recorder.TakeOne<TradeCancel>(), FieldsAre(c_dtNow, 9, PETR4));
  EXPECT_THAT(m_Recorder.TakeOne<TickState>(),
              FieldsAre(PETR4, TTickerState::tsAuctioned, c_dtNow, TStateChangeReason::scrT2));
  EXPECT_THAT(m_Recorder.TakeOne<TheoreticalPrice>(), FieldsAre(PETR4, 10.0, 5));
  EXPECT_THAT(m_Recorder.TakeOne<TPlayerTrade>(), FieldsAre(PETR4, id, 30.5, 100, 3050, 3, 8, ttBuyer));
  EXPECT_THAT(m_Recorder.TakeOne<TPlayerTradeCancel>(), FieldsAre(PETR4, 3, id));

  // Without the calculation thread an agent's trade is dropped, and the connection stays.
  auto* calculation = GlobalCalcDaemon.exchange(nullptr);
  Push({AgentTrade{.nDate = c_nNowCode}.Bytes(), FullTrade(3025)});
  GlobalCalcDaemon = calculation;
  EXPECT_THAT(m_Recorder.Take<TPlayerTrade>(), IsEmpty());
  EXPECT_EQ(Trades().size(), 1U);

  // Nor is one made while the manager follows no agent, of either kind; the trade itself still goes on.
  m_Recorder.SetFollowsAgents(false);
  Push({AgentTrade{.nDate = c_nNowCode}.Bytes(), FullTrade(3025)});
  EXPECT_THAT(m_Recorder.Take<TPlayerTrade>(), IsEmpty());
  EXPECT_EQ(Trades().size(), 1U);
  m_Recorder.SetFollowsAgents(true);
  Push({AgentTrade{.nDate = c_nNowCode}.Bytes(), FullTrade(3025)});
  EXPECT_EQ(m_Recorder.Take<TPlayerTrade>().size(), 2U);
}

TEST_F(ZephelRealTime, AdjustmentsAreCollectedUntilTheLastPartAndABadOneEmptiesTheList) {
  const auto part = [](bool isLast, std::int64_t date) {
    return Adjustments{.bIsLast = isLast,
                       .nChecksum = 77,
                       .lstAdjustments = {{.nType = Ord(AdjustType::ajtDividendo),
                                           .strNote = "note",
                                           .strValue = "1,5",
                                           .dValue = 1.5,
                                           .nAdjusted = date,
                                           .nDeliberated = date,
                                           .nPaid = date,
                                           .bMovesPrice = true,
                                           .bAdds = false}}}
        .Bytes();
  };
  Push({part(false, c_nNowCode), part(true, c_nNowCode)});
  const auto result = m_Recorder.TakeOne<AdjustMessageResultRec>();
  EXPECT_EQ(result.nChecksum, 77U);
  ASSERT_EQ(result.lstAdjusts.size(), 2U);
  EXPECT_THAT(result.lstAdjusts[1],
              FieldsAre(PETR4, AdjustType::ajtDividendo, "note", 1.5, "1,5", c_dtNow, c_dtNow, c_dtNow, false, true));
  EXPECT_EQ(m_Recorder.Take<TAdjustmentRec>().size(), 2U);

  Push({part(false, c_nNowCode), part(true, 0)});
  EXPECT_THAT(m_Recorder.TakeOne<AdjustMessageResultRec>().lstAdjusts, IsEmpty());
}

TEST_F(ZephelRealTime, TheExportFollowsTheTradesAndTinyBooksOfItsAssets) {
  m_Client->TrevaneExportReconfig({"1", m_Folder.Path("export/"), "PETR4_B_0"}, 'B');
  Sent();
  Push({FullTrade(3025), TinyBook{}.Bytes()});
  m_Client.reset();
  EXPECT_THAT(ReadFileText(ListFiles(m_Folder.Path("export"), "PETR4_*.csv").at(0).strPath),
              testing::AllOf(testing::StartsWith("10:00:00:000;Trade;30.25;300;85;0;"),
                             testing::EndsWith("\r\n10:00:00:000;Compra;10.00;500\r\n")));
}

}  // namespace
}  // namespace velmar::test
