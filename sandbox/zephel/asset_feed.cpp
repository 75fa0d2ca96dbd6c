#include "sandbox/zephel/asset_feed.h"

#include <algorithm>
#include <cmath>

#include "sandbox/zephel/framing.h"

namespace velmar::sandbox {
namespace {

using enum TSide;
using enum TStream;
using TValues = std::vector<std::int64_t>;

enum TReply : std::uint8_t {
  rpFullOfferBook = 15,
  rpState = 21,
  rpTheoreticalPrice = 22,
  rpAddOffer = 37,
  rpEditOffer = 38,
  rpDeleteOffer = 39,
  rpDescriptor = 40,
  rpAddLevel = 41,
  rpEditLevel = 42,
  rpDeleteLevel = 43,
  rpFullPriceBook = 44,
  rpTinyBook = 46,
  rpCloses = 55,
  rpSerieQuote = 82,
  rpTrade = 108,
};

constexpr std::uint8_t kStateOpen = 0;
constexpr std::size_t kBookEntriesPerFrame = 100;

// Fields behind a presence mask, in which the last field has bit 0.
struct TMasked {
  std::uint64_t nMask = 0;
  TFields Fields;
};

// Without a base every field; else the differences of those that changed. Fields are variable-length integers, but
// for those whose bit is set in `byteFields`. The values then become the base.
TMasked CodeAgainst(TValues& base, const TValues& values, std::uint64_t byteFields = 0) {
  TMasked coded;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (values.size() - 1 - i);
    const std::int64_t difference = values[i] - (base.empty() ? 0 : base[i]);
    if (difference == 0 && !base.empty()) continue;
    coded.nMask |= bit;
    byteFields& bit ? coded.Fields.U8(difference) : coded.Fields.VarInt(difference);
  }
  base = values;
  return coded;
}

// Every field, each as its difference from the base, if there is one. The values then become the base.
TFields Differences(TValues& base, const TValues& values) {
  base.resize(values.size());
  TFields fields;
  for (std::size_t i = 0; i < values.size(); ++i) fields.VarInt(values[i] - base[i]);
  base = values;
  return fields;
}

// One side of a full book, deepest entry first. The chain of differences starts anew in each frame, and the last
// frame of the sell side ends the book.
TBytes FullBookSide(TReply id, const TFields& head, TSide side, const std::vector<TValues>& bestFirst,
                    TFields (*code)(TValues&, const TValues&)) {
  TFields frames;
  std::size_t left = bestFirst.size();
  do {
    TFields entries;
    TValues base;
    for (std::size_t count = 0; left > 0 && count < kBookEntriesPerFrame; ++count) {
      entries.Append(code(base, bestFirst[--left]));
    }
    frames.Raw(ZephelReply(id, TFields(head).U8(side == sdSell && left == 0).U8(side == sdBuy).Append(entries)));
  } while (left > 0);
  return frames.Bytes();
}

TBytes Join(std::initializer_list<TBytes> parts) {
  TFields joined;
  for (const TBytes& part : parts) joined.Raw(part);
  return joined.Bytes();
}

}  // namespace

std::int64_t Scaled(double value, int digits) { return std::llround(value * std::pow(10.0, digits)); }

std::uint8_t TradeTypeOf(const TTrade& trade) { return trade.Aggressor == sdBuy ? 2 : 3; }

TBytes TAssetFeed::Descriptor() const {
  const TInstrument& asset = m_Listing.Instrument();
  constexpr int kQuantityMultiplier = 1;
  return ZephelReply(
      rpDescriptor,
      Head().VarText(asset.strTicker).U8(asset.cExchange).VarInt(kQuantityMultiplier).VarInt(asset.nDigits));
}

TBytes TAssetFeed::Subscribe(TStream stream, TServerTime now) {
  m_arSubscribed[static_cast<int>(stream)] = true;
  switch (stream) {
    case stTrades: m_LastTrade.clear(); return m_Listing.Trades().empty() ? TBytes() : LastTrade();
    case stDaily:
      m_LastDaily.clear();
      return Join({Daily(m_Listing.Today(now)), Closes(now), State(kStateOpen, StartOfDay(now))});
    case stTinyBook: m_arLastTinyBook = {}; return Join({TinyBook(sdBuy), TinyBook(sdSell)});
    case stOfferBook: m_LastAddedOffer.clear(); return Join({FullOfferBook(sdBuy), FullOfferBook(sdSell)});
    default: return Join({FullPriceBook(sdBuy), FullPriceBook(sdSell)});
  }
}

TBytes TAssetFeed::OnTrade() {
  return Join({IsSubscribed(stTrades) ? LastTrade() : TBytes(),
               IsSubscribed(stDaily) ? Daily(m_Listing.Days().back()) : TBytes()});
}

TBytes TAssetFeed::OnBookChange(const TBookChange& change) {
  return Join({IsSubscribed(stOfferBook) ? OfferChange(change) : TBytes(),
               IsSubscribed(stPriceBook) ? LevelChange(change) : TBytes(),
               IsSubscribed(stTinyBook) && change.nLevel == 0 ? TinyBook(change.Offer.Side) : TBytes()});
}

TBytes TAssetFeed::State(std::uint8_t state, TServerTime since) const {
  return ZephelReply(rpState, Head().U8(state).VarInt(ToDateCode(since)).U8(0));
}

TBytes TAssetFeed::TheoreticalPrice(double price, std::int64_t quantity) const {
  return ZephelReply(rpTheoreticalPrice, Head().VarInt(Price(price)).VarInt(quantity));
}

TBytes TAssetFeed::LastTrade() {
  const TTrade& trade = m_Listing.Trades().back();
  const TInstrument& asset = m_Listing.Instrument();
  const bool full = m_LastTrade.empty();
  const TValues values{ToDateCode(trade.Time), trade.nNumber,
                       Price(trade.dPrice),    Scaled(trade.Volume(asset), std::max(asset.nDigits, 4)),
                       trade.nQuantity,        trade.nBuyAgent,
                       trade.nSellAgent,       TradeTypeOf(trade)};
  const TMasked coded = CodeAgainst(m_LastTrade, values, 1);
  return ZephelReply(rpTrade, Head().U32(coded.nMask).U8(full).Append(coded.Fields));
}

TBytes TAssetFeed::Daily(const TDailyBar& bar) {
  constexpr std::uint8_t kDayLevel = 2, kDailyData = 1, kRegularSession = 2;
  constexpr std::uint64_t kByteFields = 1u << 31 | 1u << 29 | 1u << 1;  // trade type, update flag, session
  const TTrade* last = bar.All.nTrades > 0 ? &m_Listing.Trades().back() : nullptr;

  TValues values;
  const auto add = [&](std::initializer_list<std::int64_t> fields) { values.insert(values.end(), fields); };
  add({ToDateCode(bar.Time), Price(bar.dOpen), Price(bar.dHigh), Price(bar.dLow), Price(bar.dClose)});
  add({Price(bar.All.dVolume), bar.All.nQuantity, bar.All.nTrades});
  add({0, 0});  // open contracts, settlement price
  add({Price(bar.Bought.dVolume), Price(bar.Sold.dVolume), bar.Bought.nQuantity, bar.Sold.nQuantity});
  add({bar.Bought.nTrades, bar.Sold.nTrades, last ? TradeTypeOf(*last) : 0, last ? last->nQuantity : 0});
  values.resize(values.size() + 2 + 13 + 13);  // update flag, mark price, pre-market, after-market
  add({kRegularSession, ToDateCode(bar.Time)});

  const bool full = m_LastDaily.empty();
  const TMasked coded = CodeAgainst(m_LastDaily, values, kByteFields);
  return ZephelReply(
      rpSerieQuote,
      Head().I64(coded.nMask).U8(kDayLevel).VarInt(1).VarInt(1).U8(kDailyData).U8(full).Append(coded.Fields));
}

// Every earlier period is said to have closed where the previous day did. Adjusted closes have two more decimals.
TBytes TAssetFeed::Closes(TServerTime now) const {
  const std::int64_t close = Price(m_Listing.PreviousClose(now));
  TFields out = Head();
  const auto repeat = [&](int count, std::int64_t value) {
    while (count-- > 0) out.VarInt(value);
  };
  repeat(5, close);
  repeat(5, close * 100);
  out.VarInt(ToDateCode(StartOfDay(now)));
  repeat(4, close);
  repeat(4 + 2, close * 100);
  return ZephelReply(rpCloses, out.VarInt(ToDateCode(StartOfDay(now) - std::chrono::days(1))));
}

TBytes TAssetFeed::TinyBook(TSide side) {
  const TPriceLevel best = m_Listing.Best(side);
  TValues& base = m_arLastTinyBook[static_cast<int>(side)];
  const bool full = base.empty();
  const TFields fields = Differences(base, {Price(best.dPrice), best.nQuantity});
  return ZephelReply(rpTinyBook, Head().U8(side == sdBuy).Append(fields).U8(full));
}

TValues TAssetFeed::OfferValues(const TOffer& offer) const {
  return {Price(offer.dPrice), offer.nQuantity, offer.nAgent, ToDateCode(offer.Time), offer.nID};
}

TBytes TAssetFeed::FullOfferBook(TSide side) const {
  std::vector<TValues> entries;
  for (const TOffer& offer : m_Listing.Offers(side)) entries.push_back(OfferValues(offer));
  return FullBookSide(rpFullOfferBook, Head(), side, entries, [](TValues& base, const TValues& values) {
    const TMasked coded = CodeAgainst(base, values);
    return TFields().U8(coded.nMask).Append(coded.Fields);
  });
}

TBytes TAssetFeed::FullPriceBook(TSide side) const {
  std::vector<TValues> entries;
  for (const TPriceLevel& level : m_Listing.Levels(side)) {
    entries.push_back({Price(level.dPrice), level.nQuantity, level.nOffers});
  }
  return FullBookSide(rpFullPriceBook, Head(), side, entries, Differences);
}

TBytes TAssetFeed::OfferChange(const TBookChange& change) {
  constexpr std::uint8_t kAbsolute = 0x40, kHasSide = 0x20, kHasQuantity = 0x08;
  const bool buy = change.Offer.Side == sdBuy;
  if (change.IsRemoval()) return ZephelReply(rpDeleteOffer, Head().U8(buy).VarInt(change.nPosition).U8(0));
  if (!change.IsAddition()) {
    return ZephelReply(rpEditOffer,
                       Head().U8(kHasQuantity).U8(buy).VarInt(change.nPosition).VarInt(change.nQuantityChange));
  }
  const std::uint8_t flags = kHasSide | (m_LastAddedOffer.empty() ? kAbsolute : 0);
  const TMasked coded = CodeAgainst(m_LastAddedOffer, OfferValues(change.Offer));
  return ZephelReply(rpAddOffer, Head().U8(flags | coded.nMask).VarInt(change.nPosition).U8(buy).Append(coded.Fields));
}

TBytes TAssetFeed::LevelChange(const TBookChange& change) const {
  TFields out = Head().U8(change.Offer.Side == sdBuy).VarInt(change.nLevel);
  if (change.bAloneAtItsPrice && change.IsRemoval()) return ZephelReply(rpDeleteLevel, out.U8(0));
  if (change.bAloneAtItsPrice && change.IsAddition()) {
    return ZephelReply(rpAddLevel, out.VarInt(Price(change.Offer.dPrice)).VarInt(change.Offer.nQuantity).VarInt(1));
  }
  return ZephelReply(rpEditLevel, out.VarInt(change.nQuantityChange).VarInt(change.IsAddition() - change.IsRemoval()));
}

}  // namespace velmar::sandbox
