// Decoding of the offer book, the price book and the tiny book.

#include <fmt/format.h>

#include <utility>

#include "logging/silent_error.h"
#include "marketdata/protocol_asset.h"
#include "marketdata/wrapping.h"
#include "model/market/field_decoder.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TActionType;
using enum TBookSide;

// Only the tiny book throws this, when scaling or adding a quantity leaves the 64-bit range.
// Offers and price groups use wrapping arithmetic instead, so an extreme value there never
// interrupts decoding.
VELMAR_EXCEPTION(EIntOverflow, Exception);

// The bits of an offer's first byte.
constexpr std::uint8_t c_nOfferAbsolute = 0x40;
constexpr std::uint8_t c_nOfferHasSide = 0x20;
constexpr std::uint8_t c_nOfferHasPrice = 0x10;
constexpr std::uint8_t c_nOfferHasQtd = 0x08;
constexpr std::uint8_t c_nOfferHasAgent = 0x04;
constexpr std::uint8_t c_nOfferHasDate = 0x02;
constexpr std::uint8_t c_nOfferHasID = 0x01;
// The five value bits together: 0x10 + 0x08 + 0x04 + 0x02 + 0x01 = 0x1F. The side and absolute
// bits are left out because they steer the decoding and have no flag in the signal.
constexpr std::uint8_t c_nAllOfferFields = 0x1F;

// Applies to partial tiny updates only, and is timed separately for each side.
constexpr std::int64_t c_nTinyLogInterval = 60 * NanosPerSecond;

TBookSide ReadSide(TProtocolFieldDecoder& decoder) { return decoder.GetBooleanFromBuffer() ? bsBuy : bsSell; }

// Copies every value, even one whose bit is missing from `fields`, so a receiver has to test the
// matching bHas flag before using it. With fields = 0x18, only price and quantity count.
void SetOffer(BookOfferUpdateSignal& signal, const BookOffer& offer, std::uint8_t fields) {
  signal.dPrice = CheckedPrice(offer.dPrice);
  signal.bHasPrice = fields & c_nOfferHasPrice;
  signal.nQtd = offer.nQtd;
  signal.bHasQtd = fields & c_nOfferHasQtd;
  signal.nAgent = static_cast<std::uint32_t>(offer.nAgent);
  signal.bHasAgent = fields & c_nOfferHasAgent;
  signal.dtDate = offer.dtOffer;
  signal.bHasDate = fields & c_nOfferHasDate;
  signal.nOfferID = offer.nOfferID;
  signal.bHasOfferID = fields & c_nOfferHasID;
}

// Side and position, with which most changes of both books begin.
template <class Signal>
Signal ReadChange(TProtocolFieldDecoder& decoder, const TAssetIdentifier& asset, TActionType action) {
  Signal signal{.AssetID = asset, .Action = action};
  signal.Side = ReadSide(decoder);
  signal.nPosition = decoder.GetIntegerFromBuffer();
  return signal;
}

template <class Signal>
Signal ReadDeletion(TProtocolFieldDecoder& decoder, const TAssetIdentifier& asset) {
  // The deletion starts as a single one. The boolean that follows side and position turns it into
  // atDeleteFrom, so it has to be read last.
  auto signal = ReadChange<Signal>(decoder, asset, atDelete);
  if (decoder.GetBooleanFromBuffer()) signal.Action = atDeleteFrom;
  return signal;
}

// Adds one part, which holds entries of one side, to a full book, and hands the book out with its last part.
// `advance` turns the previous entry into the next; the first entry of every part is absolute.
template <class Entry, class Signal>
std::optional<Signal> ReadFullBookPart(TProtocolFieldDecoder& decoder, const TAssetIdentifier& asset,
                                       std::optional<Signal>& book, auto advance) {
  if (!book) {
    book = Signal{.AssetID = asset, .Action = atFullBook};
    // Both lists exist from the first part on, so a side without entries goes out as an empty
    // list, not as a missing one.
    book->lstBuy.emplace();
    book->lstSell.emplace();
  }
  const bool isLast = decoder.GetBooleanFromBuffer();
  auto& entries = ReadSide(decoder) == bsBuy ? *book->lstBuy : *book->lstSell;
  // One entry is reused for the whole part: `advance` changes it in place, and a field it leaves
  // alone keeps the previous entry's value.
  Entry entry;
  for (bool isFirst = true; !decoder.AtEndByte(); isFirst = false) {
    advance(entry, isFirst);
    // In place, so the entries that are chained on a missing price lack one too.
    entry.dPrice = CheckedPrice(entry.dPrice);
    entries.push_back(entry);
  }
  // Taking the book out empties the member, so the next part starts a new book. Until the last
  // part arrives, callers get nothing.
  return isLast ? std::exchange(book, std::nullopt) : std::nullopt;
}

[[noreturn]] void ThrowOverflow() { throw EIntOverflow("Integer overflow"); }

}  // namespace

std::int64_t TZephelProtocolAsset::ReadQuantity(TProtocolFieldDecoder& Decoder) const {
  // Differences are scaled like absolute quantities. With a multiplier of 100, a stored 300 and a
  // wire difference of -2 give 300 - 200 = 100.
  return WrappingMultiply(Decoder.GetInt64FromBuffer(), m_nQtdMultiplier);
}

// An absolute offer is read as the difference from an empty one.
void TZephelProtocolAsset::AddOfferFields(TProtocolFieldDecoder& Decoder, std::uint8_t flags, bool bAbsolute,
                                          BookOffer& offer, std::int64_t& nDateCode) const {
  // Fields follow each other in this fixed order, and one whose bit is clear takes no bytes.
  // Testing them in another order would read one field's bytes as another's.
  if (flags & c_nOfferHasPrice) {
    const double price = ReadPrice(Decoder);
    // The sum is formed in Extended and rounded to the price scale, so binary rounding errors do
    // not pile up along a chain of differences.
    offer.dPrice = bAbsolute ? price : m_PriceScale.Rounded(Extended{price} + offer.dPrice);
  }
  if (flags & c_nOfferHasQtd) offer.nQtd = WrappingAdd(offer.nQtd, ReadQuantity(Decoder));
  if (flags & c_nOfferHasAgent) offer.nAgent = WrappingAdd(offer.nAgent, Decoder.GetIntegerFromBuffer());
  // The offer holds only the decoded date, so the caller keeps the code that the next difference
  // is based on.
  if (flags & c_nOfferHasDate) offer.dtOffer = Decoder.GetDateFromBuffer(nDateCode, bAbsolute ? 0 : nDateCode);
  if (flags & c_nOfferHasID) offer.nOfferID = WrappingAdd(offer.nOfferID, Decoder.GetInt64FromBuffer());
}

std::optional<BookOfferUpdateSignal> TZephelProtocolAsset::ProcessBookAddOffer(TProtocolFieldDecoder& Decoder) {
  if (!m_bHasOfferBook) return std::nullopt;
  const auto flags = Decoder.GetByteFromBuffer();
  const auto position = Decoder.GetIntegerFromBuffer();
  const bool absolute = flags & c_nOfferAbsolute;
  if (absolute) {
    // An absolute offer restarts the chain: nothing of the previous offer survives, and the side
    // is buy unless the message names one.
    m_LastBookAddOffer.emplace();
    m_LastBookAddSide = bsBuy;
  }
  // A difference that arrives before any absolute offer has no base and is dropped.
  if (!m_LastBookAddOffer) return std::nullopt;

  if (flags & c_nOfferHasSide) m_LastBookAddSide = ReadSide(Decoder);
  AddOfferFields(Decoder, flags, absolute, *m_LastBookAddOffer, m_nLastBookAddOfferDate);
  BookOfferUpdateSignal signal{
      .AssetID = AssetTranslateID(), .Action = atAdd, .nPosition = position, .Side = m_LastBookAddSide};
  // All fields are flagged because the chained offer is complete even when the message is not.
  // After a buy of 300, flags 0x08 with a difference of -100 (multiplier 1) give a buy of 200 with
  // the same price, agent, date and ID.
  SetOffer(signal, *m_LastBookAddOffer, c_nAllOfferFields);
  return signal;
}

std::optional<BookOfferUpdateSignal> TZephelProtocolAsset::ProcessBookEditOffer(TProtocolFieldDecoder& Decoder) {
  if (!m_bHasOfferBook) return std::nullopt;
  const auto flags = Decoder.GetByteFromBuffer();
  // Side and position are read whatever the flags say; the side bit matters only for added offers.
  auto signal = ReadChange<BookOfferUpdateSignal>(Decoder, AssetTranslateID(), atEdit);
  BookOffer offer;
  std::int64_t dateCode = 0;
  // An edit is decoded into an empty offer with its own date code, so it neither uses nor disturbs
  // the chain of added offers.
  AddOfferFields(Decoder, flags, true, offer, dateCode);
  // Passing the message's own flags tells the receiver which fields to change.
  SetOffer(signal, offer, flags);
  return signal;
}

std::optional<BookOfferUpdateSignal> TZephelProtocolAsset::ProcessBookDeleteOffer(TProtocolFieldDecoder& Decoder) {
  if (!m_bHasOfferBook) return std::nullopt;
  return ReadDeletion<BookOfferUpdateSignal>(Decoder, AssetTranslateID());
}

std::optional<BookOfferUpdateSignal> TZephelProtocolAsset::ProcessOfferBook(TProtocolFieldDecoder& Decoder) {
  if (!m_bHasOfferBook) return std::nullopt;
  std::int64_t dateCode = 0;
  return ReadFullBookPart<BookOffer>(Decoder, AssetTranslateID(), m_OfferBookUpdate, [&](auto& offer, bool isFirst) {
    // Each entry has its own flag byte, but its place in the part, not the absolute bit, decides
    // whether it is absolute.
    AddOfferFields(Decoder, Decoder.GetByteFromBuffer(), isFirst, offer, dateCode);
  });
}

BookPriceDepthUpdateSignal TZephelProtocolAsset::ProcessPriceBookAddGroup(TProtocolFieldDecoder& Decoder) const {
  auto signal = ReadChange<BookPriceDepthUpdateSignal>(Decoder, AssetTranslateID(), atAdd);
  signal.dPrice = CheckedPrice(ReadPrice(Decoder));
  signal.nQtd = ReadQuantity(Decoder);
  signal.nCount = Decoder.GetInt64FromBuffer();
  return signal;
}

BookPriceDepthUpdateSignal TZephelProtocolAsset::ProcessPriceBookEditGroup(TProtocolFieldDecoder& Decoder) const {
  auto signal = ReadChange<BookPriceDepthUpdateSignal>(Decoder, AssetTranslateID(), atEdit);
  // An edit carries no price; side and position identify the group.
  signal.nQtd = ReadQuantity(Decoder);
  signal.nCount = Decoder.GetInt64FromBuffer();
  return signal;
}

BookPriceDepthUpdateSignal TZephelProtocolAsset::ProcessPriceBookDeleteGroup(TProtocolFieldDecoder& Decoder) const {
  return ReadDeletion<BookPriceDepthUpdateSignal>(Decoder, AssetTranslateID());
}

std::optional<BookPriceDepthUpdateSignal> TZephelProtocolAsset::ProcessFullPriceBook(TProtocolFieldDecoder& Decoder) {
  const auto advance = [&](BookPriceGroup& level, bool isFirst) {
    const double price = ReadPrice(Decoder);
    // With a multiplier of 1, a first level of 10.50, 300 and 4 followed by differences -0.01, 200
    // and -1 gives 10.49, 500 and 3.
    level.dPrice = isFirst ? price : m_PriceScale.Rounded(Extended{price} + level.dPrice);
    level.nQtd = WrappingAdd(level.nQtd, ReadQuantity(Decoder));
    level.nCount = WrappingAdd(level.nCount, Decoder.GetInt64FromBuffer());
  };
  return ReadFullBookPart<BookPriceGroup>(Decoder, AssetTranslateID(), m_FullPriceBookUpdate, advance);
}

std::optional<NewTinyBookSignal> TZephelProtocolAsset::ProcessTinyBook(TProtocolFieldDecoder& Decoder) {
  const auto side = ReadSide(Decoder);
  const double price = ReadPrice(Decoder);
  std::int64_t quantity = 0;
  // Throws before either side's state is touched.
  if (__builtin_mul_overflow(Decoder.GetInt64FromBuffer(), m_nQtdMultiplier, &quantity)) ThrowOverflow();
  // The flag is optional: a message that ends after the quantity counts as a difference.
  const bool full = !Decoder.AtEndByte() && Decoder.GetBooleanFromBuffer();

  auto& state = side == bsBuy ? m_TinyBuy : m_TinySell;
  // A difference needs a full value on the same side first. Without one it is logged and dropped,
  // and the state stays as it was.
  if (!full && !state.bHasFull) {
    TExceptionObject::SilentException(
        this,
        fmt::format("TZephelProtocolAsset.ProcessTinyBook : Received Tiny Diff {} and Not Full {} LastPrice={} "
                    "LastQtd={} Price={} Qtd={}",
                    BookSideToStr(side), m_AssetID.ToString(), FloatToStr(state.dPrice), state.nQtd, FloatToStr(price),
                    quantity),
        TExceptionType::etInfo);
    return std::nullopt;
  }

  const auto previousQtd = state.nQtd;
  ApplyTinyBook(state, side, price, quantity, full);
  ++state.nReceived;
  // A negative sum, such as 100 - 150 = -50, is logged, yet it stays in the state and the signal
  // still goes out.
  if (state.nQtd < 0) {
    AppendLogError("TZephelProtocolAsset.ProcessTinyBook : Negative sum : Ticker={} Side={} Qtd={} LastQtd={}",
                   m_AssetID.strTicker, BookSideToStr(side), state.nQtd, previousQtd);
  }
  // The price is checked only on its way out; the state keeps the unchecked one, to which the next
  // difference is added.
  return NewTinyBookSignal{AssetTranslateID(), CheckedPrice(state.dPrice), state.nQtd, side};
}

void TZephelProtocolAsset::ApplyTinyBook(TTinySide& state, TBookSide side, double price, std::int64_t quantity,
                                         bool bFull) {
  std::int64_t total = quantity;
  // The sum goes into a local first, so an overflow leaves quantity, price and bHasFull unchanged.
  if (!bFull && __builtin_add_overflow(state.nQtd, quantity, &total)) ThrowOverflow();
  state.bHasFull = true;
  state.dPrice = m_PriceScale.Rounded(bFull ? Extended{price} : Extended{price} + state.dPrice);
  state.nQtd = total;

  if (!m_bLogTiny) return;
  // Full values are logged every time and do not restart the interval for partial ones.
  if (!bFull) {
    const auto now = GetNanoTickCount();
    if (now - state.nLastLogTime <= c_nTinyLogInterval) return;
    state.nLastLogTime = now;
  }
  AppendLogVelmar("TZephelProtocolAsset.ProcessTinyBook {} {} {} {}/{} Price={}", bFull ? "Full" : "Part",
                  BookSideToStr(side), m_AssetID.strTicker, quantity, state.nQtd, FloatToStr(state.dPrice));
}

}  // namespace velmar
