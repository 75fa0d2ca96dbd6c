/*
 * Turns the packed bytes of market messages into records and texts. Each record reader first
 * splits a whole fixed-size record off the message and then decodes that piece, so the message
 * reader either stays put before a cut record or ends exactly behind it. Bars are read field by
 * field in wire order, a trade as one memory image. Texts carry their own length, which is peeked
 * at before anything is consumed.
 */
#include "model/market/packed_items.h"

#include <limits>

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/globals.h"
#include "logging/silent_error.h"
#include "platform/encodings.h"

namespace velmar {
namespace {

// Takes a whole record at once, so that a cut one is an error whatever `in` does about short reads.
TByteReader TakeRecord(TByteReader& in, std::size_t size) {
  if (!in.Has(size)) {
    throw EReadError(fmt::format("A record of {} bytes does not fit in the {} left", size, in.Remaining()));
  }
  return TByteReader(in.Bytes(size));
}

// The comma fold runs left to right, so the argument order is the wire order, and each field's
// declared type decides how it is read. Reordering arguments or changing a field's type in its
// struct changes the format.
template <class... Fields>
void ReadFields(TByteReader& in, Fields&... fields) {
  ((fields = in.Read<Fields>()), ...);
}

void ReadPrices(TByteReader& in, QuoteRec& bar) {
  ReadFields(in, bar.dOpen, bar.dMax, bar.dMin, bar.dClose, bar.sVolume, bar.nQtd, bar.nNegocios);
}

void ReadAggression(TByteReader& in, auto& item) {
  ReadFields(in, item.sAgrVolBuy, item.sAgrVolSell, item.nAgrQtdBuy, item.nAgrQtdSell, item.nAgrNegBuy,
             item.nAgrNegSell);
}

}  // namespace

IntraSignal ReadIntraSignal(TByteReader& in) {
  // A trade is taken as a struct image, so padding in the struct must stop the build here instead
  // of shifting its fields.
  static_assert(sizeof(IntraSignal) == c_nPackedTradeSize);
  auto trade = ItemAs<IntraSignal>(TakeRecord(in, c_nPackedTradeSize).Rest());
  trade.nBuyAgent = PlausibleAgent(trade.nBuyAgent);
  trade.nSellAgent = PlausibleAgent(trade.nSellAgent);
  return trade;
}

QuoteRec ReadQuoteRec(TByteReader& in) {
  TByteReader packed = TakeRecord(in, c_nPackedQuoteSize);
  QuoteRec bar;
  ReadFields(packed, bar.dtDate, bar.nQuoteNumber);
  ReadPrices(packed, bar);
  ReadAggression(packed, bar);
  ReadFields(packed, bar.qtType);
  return bar;
}

DailyQuoteRec ReadDailyQuoteRec(TByteReader& in) {
  TByteReader packed = TakeRecord(in, c_nPackedDailySize);
  DailyQuoteRec bar;
  ReadFields(packed, bar.dtDate);
  ReadPrices(packed, bar);
  ReadFields(packed, bar.sAjuste, bar.nContOpen);
  ReadAggression(packed, bar);
  ReadFields(packed, bar.dMarkPrice);
  ReadFields(packed, bar.dOpenPre, bar.dHighPre, bar.dLowPre, bar.dClosePre, bar.dVolPre, bar.nQtdPre, bar.nNegociosPre,
             bar.dVolBuyerPre, bar.dVolSellerPre, bar.nQtdBuyerPre, bar.nQtdSellerPre, bar.nNegociosBuyerPre,
             bar.nNegociosSellerPre);
  ReadFields(packed, bar.dOpenAfter, bar.dHighAfter, bar.dLowAfter, bar.dCloseAfter, bar.dVolAfter, bar.nQtdAfter,
             bar.nNegociosAfter, bar.dVolBuyerAfter, bar.dVolSellerAfter, bar.nQtdBuyerAfter, bar.nQtdSellerAfter,
             bar.nNegociosBuyerAfter, bar.nNegociosSellerAfter);
  ReadFields(packed, bar.qtType);
  return bar;
}

PriceActionRec ReadPriceActionRec(TByteReader& in) {
  TByteReader packed = TakeRecord(in, c_nPackedPriceActionSize);
  PriceActionRec item;
  ReadFields(packed, item.dtDate, item.nQuoteNumber, item.dPrice, item.sVolume, item.nQtd, item.nNegocios);
  ReadAggression(packed, item);
  return item;
}

VolumeQuoteRec ReadVolumeQuoteRec(TByteReader& in) {
  TByteReader packed = TakeRecord(in, c_nPackedVolumeQuoteSize);
  VolumeQuoteRec item{.dtDate = DateOf(GetServerDateTime())};
  ReadFields(packed, item.nQuoteNumber, item.dPrice);
  for (auto& totals : item.arTotals) ReadFields(packed, totals.arAmounts, totals.nTrades);
  ReadAggression(packed, item);
  return item;
}

TDateTime AliveServerTime(TByteSpan payload) {
  constexpr std::size_t timeOffset = 2;
  TByteReader in(payload);
  in.Seek(timeOffset);
  return in.DateTime();
}

std::string BufferReadString2UTF8(TByteReader& in) {
  // A second reader peeks at the count, so `in` has not moved if the text turns out to be cut.
  // Count and text are then taken together: for a count of 5, 7 bytes go and the last 5 are the
  // text.
  const std::size_t size = TByteReader(in.Rest()).Word();
  const std::string_view text = AsChars(TakeRecord(in, sizeof(std::uint16_t) + size).Rest().last(size));
  if (IsValidUtf8(text)) return std::string(text);
  // The reader is already behind the text: with the count at 10 and a size of 5 it stands at 17,
  // and 12 is reported.
  TExceptionObject::SilentException(
      nullptr, fmt::format("BufferReadString2UTF8: nStart: {} | The text is not valid UTF-8", in.Position() - size));
  return {};
}

void BufferWriteString2UTF8(TByteWriter& out, std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint16_t>::max()) {
    throw EWriteError(fmt::format("A text of {} bytes does not fit a 16-bit count", text.size()));
  }
  out.Text(text, Utf8Str16);
}

}  // namespace velmar
