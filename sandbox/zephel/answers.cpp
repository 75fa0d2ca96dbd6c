#include "sandbox/zephel/answers.h"

#include <algorithm>
#include <utility>

#include "sandbox/zephel/asset_feed.h"
#include "sandbox/zephel/framing.h"

namespace velmar::sandbox {
namespace {

enum TReply : std::uint8_t { rpAdjustments = 54, rpChecksum = 78, rpHistory = 81, rpTickerInfo = 90 };

// The tagged fields of ticker information. Texts delimit themselves; other values follow their size.
class TTags {
 public:
  void Text(std::uint16_t tag, std::string_view text) { Begin(tag).Text16(text); }
  void Byte(std::uint16_t tag, std::uint8_t value) { Begin(tag).U16(1).U8(value); }
  void Double(std::uint16_t tag, double value) { Begin(tag).U16(8).Double(value); }
  void Date(std::uint16_t tag, TServerTime time) { Number(tag, ToDateCode(time)); }
  void Number(std::uint16_t tag, std::int64_t value) { Begin(tag).U16(TFields().VarInt(value).Size()).VarInt(value); }

  TFields Counted() const { return TFields().U16(m_nCount).Append(m_Fields); }

 private:
  TFields& Begin(std::uint16_t tag) {
    ++m_nCount;
    return m_Fields.U16(tag);
  }

  TFields m_Fields;
  std::uint16_t m_nCount = 0;
};

// Clients complain of fewer than 30 tags, so fields of no interest here are sent too.
void Describe(TTags& tags, const TInstrument& asset) {
  const TServerTime issued = MakeTime(2020, 1, 2);
  const TServerTime expires = MakeTime(2030, 12, 18);
  const std::int64_t tick = Scaled(asset.dTick, std::max(asset.nDigits, 4));
  const std::uint8_t securityType = asset.bFuture ? 0 : 5;

  tags.Byte(11, asset.nDigits);                                            // before any price
  for (const int tag : {12, 46, 47}) tags.Number(tag, tick);               // of prices, books and orders
  for (const int tag : {9, 10, 13, 55}) tags.Number(tag, asset.nLot);      // lot; least and default quantities
  for (const int tag : {2, 22, 64}) tags.Date(tag, issued);                // changed, issued, first traded
  for (const int tag : {28, 29}) tags.Date(tag, expires);                  // maturity, validity
  for (const int tag : {15, 16, 31}) tags.Byte(tag, kCurrencyReal);        // of price, settlement and strike
  for (const int tag : {17, 81}) tags.Byte(tag, securityType);             // in two classifications
  for (const int tag : {18, 19}) tags.Text(tag, asset.strName);            // description, name
  for (const int tag : {30, 48, 54}) tags.Number(tag, 0);                  // strike; decimals of quantities
  tags.Number(14, 1'000'000);                                              // largest quantity
  tags.Byte(27, asset.bFuture ? 13 : 25);                                  // mini contract or common shares
  tags.Double(49, 1);                                                      // quantity step
  tags.Number(50, asset.nDigits);                                          // decimals shown
  tags.Number(90, Scaled(asset.dMultiplier, std::max(asset.nDigits, 8)));  // contract multiplier
  tags.Text(6, asset.strTicker.substr(0, asset.bFuture ? 3 : 4));          // underlying
  tags.Text(34, "Sector");
  tags.Text(35, "Subsector");
  tags.Text(36, "Segment");
  tags.Text(53, "XX" + asset.strTicker);  // ISIN
}

TFields TradeItem(const TTrade& trade, const TInstrument& asset) {
  TFields out;
  out.Double(ToDateTime(trade.Time)).U32(trade.nNumber).Double(trade.dPrice).I64(trade.nQuantity);
  return out.Double(trade.Volume(asset)).I32(trade.nBuyAgent).I32(trade.nSellAgent).U8(TradeTypeOf(trade));
}

TFields DailyItem(const TDailyBar& bar) {
  TFields out;
  out.Double(ToDateTime(bar.Time)).Double(bar.dOpen).Double(bar.dHigh).Double(bar.dLow).Double(bar.dClose);
  out.Double(bar.All.dVolume).I64(bar.All.nQuantity).U32(bar.All.nTrades).Zeros(16);  // settlement, open contracts
  out.Double(bar.Bought.dVolume).Double(bar.Sold.dVolume).I64(bar.Bought.nQuantity).I64(bar.Sold.nQuantity);
  out.U32(bar.Bought.nTrades).U32(bar.Sold.nTrades);
  return out.Zeros(8 + 80 + 80).U8(2);  // mark price, pre-market, after-market; the regular session
}

std::vector<TFields> HistoryItems(const THistoryRequest& request, const TListing& listing) {
  const auto wanted = [&](TQuotePlace place) { return request.First <= place && place <= request.Last; };
  std::vector<TFields> items;
  if (request.Serie.IsTrades()) {
    for (const TTrade& trade : listing.Trades()) {
      if (wanted({trade.Time, trade.nNumber})) items.push_back(TradeItem(trade, listing.Instrument()));
    }
  } else if (request.Serie.IsDaily()) {
    for (const TDailyBar& bar : listing.Days()) {
      if (wanted({bar.Time})) items.push_back(DailyItem(bar));
    }
  }
  if (request.nMostItems > 0 && std::ssize(items) > request.nMostItems) {
    items.erase(items.begin(), items.end() - request.nMostItems);
  }
  return items;
}

const TTrade* LastTradeOf(const TListing* listing) {
  return listing && !listing->Trades().empty() ? &listing->Trades().back() : nullptr;
}

// Packs the items into as many frames as they need, and into one if there are none.
TBytes InFrames(const std::vector<TFields>& items, const auto& frameOf) {
  constexpr std::size_t kRoom = kMaxFrameSize - 1024;  // leaves space for a head, and for data that does not compress
  TFields frames;
  TFields batch;
  for (const TFields& item : items) {
    if (batch.Size() + item.Size() > kRoom) frames.Raw(frameOf(std::exchange(batch, {}), false));
    batch.Append(item);
  }
  return frames.Raw(frameOf(batch, true)).Bytes();
}

}  // namespace

TBytes TickerInfoFrame(std::int64_t requestID, const TAssetName& asset, const TListing* listing) {
  TTags tags;
  tags.Byte(1, listing == nullptr);
  if (listing) Describe(tags, listing->Instrument());
  return ZephelReply(
      rpTickerInfo,
      TFields().VarInt(requestID).U8(true).Text16(asset.strTicker).U8(asset.cExchange).Append(tags.Counted()));
}

TBytes AdjustmentFrames(const TAssetName& asset, const TListing* listing, TServerTime since) {
  std::vector<TFields> items;
  for (const TAdjustment& event : listing ? listing->Adjustments() : std::vector<TAdjustment>()) {
    if (event.ExDate < since) continue;
    TFields& out = items.emplace_back().U8(event.nKind).VarText(event.strNote).VarText("").Double(event.dValue);
    for (const TServerTime date : {event.ExDate, event.ApprovalDate, event.PaymentDate}) out.VarInt(ToDateCode(date));
    out.U8(event.bAffectsPrice).U8(event.bAdditive);
  }
  return InFrames(items, [&](const TFields& batch, bool last) {
    return ZephelReply(rpAdjustments,
                       TFields().VarText(asset.strTicker).U8(asset.cExchange).U8(last).VarInt(0).Append(batch));
  });
}

TBytes HistoryFrames(const THistoryRequest& request, const TListing* listing) {
  const TSerieName& serie = request.Serie;
  const std::vector<TFields> items = listing ? HistoryItems(request, *listing) : std::vector<TFields>();
  const TTrade* lastTrade = LastTradeOf(listing);
  const std::uint8_t itemKind = serie.IsTrades() ? 0 : serie.IsDaily() ? 1 : 2;

  TFields head;
  head.U32(items.size()).U8(serie.nLevel).I32(serie.nOffset).I32(serie.nFactor).U8(itemKind);
  head.U8(serie.Asset.cExchange).Text8(serie.Asset.strTicker);
  head.Double(lastTrade ? ToDateTime(lastTrade->Time) : 0).U32(lastTrade ? lastTrade->nNumber : 0);
  return InFrames(items, [&](const TFields& batch, bool last) {
    return ZephelReply(rpHistory, TFields().U8(last).Raw(Deflate(TFields(head).Append(batch).Bytes())));
  });
}

TBytes ChecksumFrame(const TSerieName& serie, const TListing* listing, TServerTime now) {
  const TTrade* lastTrade = LastTradeOf(listing);
  TFields out;
  out.U8(true).VarText(serie.Asset.strTicker).U8(serie.Asset.cExchange);
  out.U8(serie.nLevel).VarInt(serie.nOffset).VarInt(serie.nFactor);
  out.VarInt(ToDateCode(lastTrade ? lastTrade->Time : now)).VarInt(lastTrade ? lastTrade->nNumber : 0);
  return ZephelReply(rpChecksum, out);
}

}  // namespace velmar::sandbox
