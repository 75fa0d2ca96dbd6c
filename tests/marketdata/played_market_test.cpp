// The library's decoders against the sandbox's encoders, which were written apart: after a long chain of differences
// both sides must hold the same market.
#include <gmock/gmock.h>

#include "marketdata/protocol_asset.h"
#include "marketdata/ticker_info_decoder.h"
#include "model/market/field_decoder.h"
#include "platform/clock.h"
#include "sandbox/market_player.h"
#include "sandbox/sandbox.h"
#include "sandbox/scripted_server.h"
#include "sandbox/zephel/framing.h"
#include "support/zephel_frames.h"

namespace velmar {
namespace {

// Keeps what the messages of one asset say. Books have their best entry last.
struct TFollower {
  explicit TFollower(const TAssetIdentifier& id) : Asset({}, 1, id, id, {}) { Asset.AddOfferBook(); }

  void Take(std::uint8_t id, TProtocolFieldDecoder& in) {
    bool first = false;
    switch (id) {
      case 108: return Trades.push_back(Asset.ProcessDataSerieTrade(in, first).value());
      case 82:
        Daily = *std::get<const DailyQuoteSignalRec*>(Asset.ProcessDataSerieQuote(in, GetNanoTickCount()).Item);
        return;
      case 55: Closes = Asset.ProcessAssetClose(in); return;
      case 15: return TakeFullBook(Asset.ProcessOfferBook(in), Offers);
      case 37: return TakeOffer(Asset.ProcessBookAddOffer(in).value());
      case 39: return TakeOffer(Asset.ProcessBookDeleteOffer(in).value());
      case 44: return TakeFullBook(Asset.ProcessFullPriceBook(in), Levels);
      case 41: return TakeLevel(Asset.ProcessPriceBookAddGroup(in));
      case 43: return TakeLevel(Asset.ProcessPriceBookDeleteGroup(in));
      case 46: {
        const NewTinyBookSignal best = Asset.ProcessTinyBook(in).value();
        Best[static_cast<int>(best.Side)] = best;
        return;
      }
      case 40: {
        in.GetStringFromBuffer();
        in.GetByteFromBuffer();
        const int multiplier = in.GetIntegerFromBuffer();
        return Asset.SetScales(multiplier, in.GetIntegerFromBuffer());
      }
      case 90:
        in.GetByteFromBuffer();
        in.GetStringFromBufferUTF8();
        in.GetByteFromBuffer();
        EXPECT_GE(ReadTickerInfoTags(in, Info, true, [] {}).size(), 30);
    }
  }

  static void TakeFullBook(const auto& book, auto& sides) {
    if (book) sides = {*book->lstBuy, *book->lstSell};
  }

  static void Apply(const auto& change, auto& sides, const auto& entry) {
    auto& side = sides[static_cast<int>(change.Side)];
    const auto place = side.end() - change.nPosition;
    change.Action == TActionType::atAdd ? side.insert(place, entry) : side.erase(place - 1);
  }

  void TakeOffer(const BookOfferUpdateSignal& change) {
    Apply(change, Offers, BookOffer{change.dtDate, change.dPrice, change.nQtd, int(change.nAgent), change.nOfferID});
  }

  void TakeLevel(const BookPriceDepthUpdateSignal& change) {
    Apply(change, Levels, BookPriceGroup{change.dPrice, change.nQtd, int(change.nCount)});
  }

  TZephelProtocolAsset Asset;
  TInfoHistoryItem Info;
  std::vector<IntraSignal> Trades;
  DailyQuoteSignalRec Daily;
  AssetCloseRec Closes;
  std::array<NewTinyBookSignal, 2> Best;
  std::array<std::vector<BookOffer>, 2> Offers;
  std::array<std::vector<BookPriceGroup>, 2> Levels;
};

void SubscribeToAll(sandbox::TScriptedPeer& server, const sandbox::TUser& user, const sandbox::TInstrument& asset) {
  const auto exchange = static_cast<std::uint8_t>(asset.cExchange);
  server.Send(test::zephel::LoginRequest{.strLogin = user.strLogin, .strPassword = sandbox::Sha1Text(user.strPassword)}
                  .Bytes());
  for (const std::uint8_t level : {0, 2}) {
    server.Send(test::zephel::SerieSubscription{
        .nExchange = exchange, .strTicker = asset.strTicker, .nLevel = level, .nRequestID = 1}
                    .Bytes());
  }
  server.Send(
      test::zephel::TinyBookSubscription{.nExchange = exchange, .strTicker = asset.strTicker, .nRequestID = 2}.Bytes());
  for (const std::uint8_t book : {48, 52}) {
    server.Send(test::zephel::BookRequest{.nID = book, .nExchange = exchange, .strTicker = asset.strTicker}.Bytes());
  }
  server.Send(
      test::zephel::TickerInfoRequest{.nRequestID = 3, .nExchange = exchange, .strTicker = asset.strTicker}.Bytes());
}

// The answer to an acknowledgement request comes after all that the server has sent so far.
void CatchUp(sandbox::TScriptedPeer& server, TFollower& follower) {
  server.Send(test::zephel::AckRequest());
  for (TBytes frame; (frame = server.Receive())[1] != 65;) {
    TProtocolFieldDecoder in(TByteSpan(frame).last(sandbox::ReadZephelReply(frame).Remaining() + 1));
    in.GetInt64FromBuffer();
    follower.Take(frame[1], in);
  }
}

void ExpectSameBook(const TFollower& follower, const sandbox::TListing& listing, sandbox::TSide side) {
  const int index = static_cast<int>(side);
  const auto& offers = listing.Offers(side);
  ASSERT_EQ(follower.Offers[index].size(), offers.size());
  ASSERT_EQ(follower.Levels[index].size(), offers.size());
  for (std::size_t i = 0; i < offers.size(); ++i) {
    const BookOffer& offer = follower.Offers[index].rbegin()[i];
    const BookPriceGroup& level = follower.Levels[index].rbegin()[i];
    const sandbox::TOffer& sent = offers[i];
    EXPECT_EQ(std::tuple(offer.dPrice, offer.nQtd, offer.nAgent, offer.nOfferID, sandbox::FromDateTime(offer.dtOffer)),
              std::tuple(sent.dPrice, sent.nQuantity, sent.nAgent, sent.nID, sent.Time));
    EXPECT_EQ(std::tuple(level.dPrice, level.nQtd, level.nCount), std::tuple(sent.dPrice, sent.nQuantity, 1));
  }
  EXPECT_EQ(follower.Best[index].dPrice, offers[0].dPrice);
  EXPECT_EQ(follower.Best[index].nQtd, offers[0].nQuantity);
}

void ExpectSameTrades(const TFollower& follower, const sandbox::TListing& listing) {
  for (const IntraSignal& trade : follower.Trades) {
    const sandbox::TTrade& sent = listing.Trades().at(trade.nTradeNumber - 1);
    ASSERT_EQ(
        std::tuple(trade.dPrice, trade.nQtd, trade.nBuyAgent, trade.nSellAgent, sandbox::FromDateTime(trade.dtDate)),
        std::tuple(sent.dPrice, sent.nQuantity, sent.nBuyAgent, sent.nSellAgent, sent.Time));
    ASSERT_EQ(trade.TradeType == TTradeType::ttBuyer, sent.Aggressor == sandbox::TSide::sdBuy);
    ASSERT_NEAR(trade.sVol, sent.Volume(listing.Instrument()), 1e-4);
  }
  const DailyQuoteSignalRec& day = follower.Daily;
  const sandbox::TDailyBar& sent = listing.Days().back();
  EXPECT_EQ(std::tuple(day.dOpen, day.dMax, day.dMin, day.dClose, day.nQtd, day.nAgrQtdSell, day.nLastTradeQnt),
            std::tuple(sent.dOpen, sent.dHigh, sent.dLow, sent.dClose, sent.All.nQuantity, sent.Sold.nQuantity,
                       listing.Trades().back().nQuantity));
  EXPECT_EQ(day.qtType, TQuoteType::qtRegular);
  EXPECT_EQ(follower.Closes.dAdjustedLastClose, listing.Days().front().dClose);
}

TEST(PlayedMarket, DecodesToWhatTheServerHolds) {
  for (const sandbox::TInstrument& asset : sandbox::DefaultInstruments()) {
    SCOPED_TRACE(asset.strTicker);
    sandbox::TSandbox box({.Instruments = {asset}, .StartTime = sandbox::MakeTime(2024, 3, 1, 12)});
    sandbox::TMarketPlayer player(box.Zephel(), {asset}, box.Now());
    sandbox::TScriptedPeer server(sandbox::TConnection::ConnectTo(box.Zephel().Port(), sandbox::ZephelReplyLength));
    using test::zephel::Id, test::zephel::TReply;
    server.Ignore(
        {Id(TReply::ClockSignal), Id(TReply::LoginResult), Id(TReply::ExchangeInfo), Id(TReply::ServerTimezone)});
    TFollower follower(TAssetIdentifier(asset.strTicker, asset.cExchange));

    SubscribeToAll(server, box.User(), asset);
    CatchUp(server, follower);
    for (int i = 0; i < 100; ++i) player.Step();
    CatchUp(server, follower);

    const sandbox::TListing& listing = *box.Zephel().FindListing({asset.strTicker, asset.cExchange});
    EXPECT_EQ(follower.Trades.size(), 101);
    ExpectSameTrades(follower, listing);
    ExpectSameBook(follower, listing, sandbox::TSide::sdBuy);
    ExpectSameBook(follower, listing, sandbox::TSide::sdSell);
    const TNewTickerInfo& info = follower.Info.TickerInfo;
    EXPECT_EQ(std::tuple(info.strNiceName, info.nLote, info.sMinPriceIncrement, info.sContractMultiplier),
              std::tuple(asset.strName, asset.nLot, asset.dTick, asset.dMultiplier));
    EXPECT_THAT(box.Faults(), testing::IsEmpty());
  }
}

}  // namespace
}  // namespace velmar
