/*
 * Turns client requests into the exact bytes to send: STX, the id byte, a length field for some
 * requests, the body and ETX. A builder hands its id, the form of its length and a lambda that
 * writes the body to Build, which reserves the length, runs the lambda and fills the length in
 * last. Room messages pass through BuildRoomMessage first, which adds a second, inner length. No
 * state is kept between calls, so builders can be called in any order. A request that does not fit
 * comes back with its id and no bytes, so callers need to check Fits before sending; the security
 * list and the asset ranking throw EWriteError for their own limits, and the ticker list trims its
 * input.
 */
#include "marketdata/request_frames.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_writer.h"
#include "core/log_text.h"
#include "logging/silent_error.h"
#include "net/custom_client_processor.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TZephelRequest;

// The field, after the id, that holds the length of the whole frame.
enum class TLength : std::uint8_t { None, Byte, Word, WordBE };

// STX is at offset 0 and the id at 1, so a length field starts at 2 whatever its width.
constexpr std::size_t c_nLengthOffset = 2;
constexpr std::uint8_t c_nIndexExchange = 'B';

// Takes a temporary writer placed on the reserved bytes, so writing here does not move the end of
// the frame. The width of each case must match the zeros that Build reserved.
void WriteLength(TByteWriter&& out, TLength field, std::size_t length) {
  switch (field) {
    case TLength::None: return;
    case TLength::Byte: return out.Byte(length);
    case TLength::Word: return out.Word(length);
    case TLength::WordBE: return out.WordBE(length);
  }
}

// The length counts the whole frame, STX and ETX included. A body of one Word under TLength::Word
// gives 1 + 1 + 2 + 2 + 1 = 7 bytes, and 7 is what the field holds.
TRequestFrame Build(TZephelRequest id, TLength field, auto writeBody) {
  TByteWriter out;
  out.Byte(STX);
  out.Write(id);
  // The length is not known until the body is written, so its place is held with zeros. With too
  // few of them, WriteLength would overwrite the start of the body; with too many, the body would
  // start late.
  out.Zeros(field == TLength::None ? 0 : field == TLength::Byte ? 1 : 2);
  try {
    writeBody(out);
  } catch (const EWriteError&) {
    // The writer throws when a part of the body cannot be written, such as a text too long for its
    // own prefix. The half-written bytes are dropped and the empty frame makes Fits return false.
    return {id};
  }
  out.Byte(ETX);
  // Checked after ETX, since the length includes it. A one-byte length can announce 255 at most,
  // so a frame of 256 bytes is refused here rather than sent with a length cut to 0.
  if (out.Position() > (field == TLength::Byte ? 255 : c_nMaxFrameSize)) return {id};
  // Has to come before Take, which hands the bytes over to the frame.
  WriteLength(out.At(c_nLengthOffset), field, out.Position());
  return {id, out.Take()};
}

// Some requests mark a missing exchange with a space, others send the zero as it is. Which of the
// two applies is part of each request's format, so this is not interchangeable with writing nBolsa
// directly.
std::uint8_t ExchangeOrBlank(const TAssetIdentifier& asset) { return asset.nBolsa == 0 ? ' ' : asset.nBolsa; }

// The subscription, the history and the checksum request share this run of fields. A change of
// order or width here changes all three.
void WriteSerieLevel(TByteWriter& out, const TDataSerieIdentifier& serie) {
  out.Write(serie.Level);
  out.Int32(serie.Offset);
  out.Int32(serie.Factor);
}

// The date passes through ValidDateOrSentinel, as the start of a checksum request does; the other
// builders write their dates as given.
void WriteQuoteID(TByteWriter& out, const TQuoteIdentifier& id) {
  out.DateTime(ValidDateOrSentinel(id.dtDate));
  out.UInt32(id.nQuoteNumber);
}

}  // namespace

TRequestFrame BuildImAlive(TDateTime now) {
  return Build(zrImAlive, TLength::None, [&](TByteWriter& out) { out.DateTime(now); });
}

TRequestFrame BuildAckRequest(TDateTime serverTime) {
  return Build(zrAckRequest, TLength::Byte, [&](TByteWriter& out) { out.DateTime(serverTime); });
}

TRequestFrame BuildCloseReason(TCloseReasonType reason, std::string_view text) {
  // The text's own prefix is big-endian like the frame length, unlike the Word prefixes of the
  // encrypted login.
  return Build(zrCloseReason, TLength::WordBE, [&](TByteWriter& out) {
    out.Write(reason);
    out.Text(text, {TLengthPrefix::WordBE, TTextEncoding::LowByte});
  });
}

TRequestFrame BuildKeyRequest(TKeyExchangeMode mode, std::uint8_t language, std::string_view publicKey) {
  return Build(zrKeyRequest, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(0);
    out.Write(mode);
    out.Byte(language);
    out.Text(publicKey, AnsiStr16);
  });
}

// Each block follows its own Word length, in the fixed order cipher, key, IV. The frame length is
// big-endian while the block lengths are not. Blocks of 48, 256 and 12 bytes give 4 + 3 * 2 + 316
// + 1 = 327 bytes.
TRequestFrame BuildEncryptedLoginFrame(TByteSpan cipherAndTag, TByteSpan encryptedKey, TByteSpan iv) {
  return Build(zrEncryptedLogin, TLength::WordBE, [&](TByteWriter& out) {
    for (const auto block : {cipherAndTag, encryptedKey, iv}) {
      out.Word(block.size());
      out.Bytes(block);
    }
  });
}

TRequestFrame BuildDataSerieSubscription(const TDataSerieIdentifier& serie, bool bSubscribe,
                                         TFrequencySerieUpdate frequency, std::int64_t nRequestID) {
  return Build(zrDataSerieSubscription, TLength::WordBE, [&](TByteWriter& out) {
    out.Boolean(bSubscribe);
    out.Byte(serie.AssetID.nBolsa);
    out.Text(serie.AssetID.strTicker, AnsiStr16);
    WriteSerieLevel(out, serie);
    out.Write(frequency);
    out.Int64(nRequestID);
    out.Byte(1);
  });
}

TRequestFrame BuildHistoricDataSerieMsg(const DataSerieRequest& request, const TAssetIdentifier& asset) {
  return Build(zrDataSerieHistory, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(ExchangeOrBlank(asset));
    out.Text(UpperCase(asset.strTicker), LowByteStr16);
    WriteSerieLevel(out, request.DataSerieID);
    WriteQuoteID(out, request.qidBegin);
    WriteQuoteID(out, request.qidEnd);
    out.Int64(request.nCandles);
    // Tells only whether a thread is set; the ThreadID itself does not travel.
    out.Boolean(request.ThreadID != 0);
  });
}

TRequestFrame BuildChecksumRequest(const DataSerieChecksumRequest& request) {
  return Build(zrDataSerieChecksum, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(request.DataSerieID.AssetID.nBolsa);
    out.Text(request.DataSerieID.AssetID.strTicker, LowByteStr16);
    out.DateTime(ValidDateOrSentinel(request.dtStart));
    WriteSerieLevel(out, request.DataSerieID);
  });
}

TRequestFrame BuildAdjustsRequest(const AdjustMessageRequest& request) {
  return Build(zrAdjusts, TLength::Byte, [&](TByteWriter& out) {
    out.Text(request.AssetID.strTicker, LowByteStr8);
    out.Byte(ExchangeOrBlank(request.AssetID));
    out.DateTime(request.dtRequest);
    out.Boolean(request.bReload);
  });
}

// Subscribing and unsubscribing have the same body, so the id passed in is all that tells them
// apart.
TRequestFrame BuildBookRequest(TZephelRequest id, const TAssetIdentifier& asset) {
  return Build(id, TLength::Byte, [&](TByteWriter& out) {
    out.Byte(ExchangeOrBlank(asset));
    out.Text(UpperCase(asset.strTicker), LowByteStr8);
  });
}

TRequestFrame BuildTinyBookSubscription(const TAssetIdentifier& asset, std::int64_t nRequestID) {
  return Build(zrSubscribeTinyBook, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(asset.nBolsa);
    out.Text(asset.strTicker, AnsiStr16);
    out.Int64(nRequestID);
  });
}

// Carries no request id, and normalises exchange and ticker, which the subscription writes as
// given.
TRequestFrame BuildTinyBookUnsubscription(const TAssetIdentifier& asset) {
  return Build(zrUnsubscribeTinyBook, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(ExchangeOrBlank(asset));
    out.Text(UpperCase(asset.strTicker), LowByteStr16);
  });
}

TRequestFrame BuildIVRankSubscription(const TIVRankRequest& request) {
  return Build(zrIVRankSubscription, TLength::WordBE, [&](TByteWriter& out) {
    out.Write(request.stType);
    out.Boolean(request.bSubscribe);
    out.Text(request.AssetID.strTicker, AnsiStr16);
    out.Byte(request.AssetID.nBolsa);
    // The date is present for this type alone; for other types the frame ends right after the
    // exchange, and its length shrinks with it.
    if (request.stType == TIVRankSubscribeType::stMaturity) out.DateTime(request.dtMaturity);
  });
}

TRequestFrame BuildIVRankHistoryRequest(const TIVRankRequest& request, std::int64_t nRequestID) {
  return Build(zrIVRankHistory, TLength::WordBE, [&](TByteWriter& out) {
    out.Int64(nRequestID);
    out.Text(UpperCase(request.AssetID.strTicker), LowByteStr16);
    out.Byte(ExchangeOrBlank(request.AssetID));
    out.Byte(1);
    out.Byte(0);
    out.DateTime(request.dtStart);
    out.DateTime(request.dtEnd);
  });
}

TRequestFrame BuildTunnelSubscription(const TAssetIdentifier& asset, bool bSubscribe) {
  return Build(zrTunnelSubscription, TLength::WordBE, [&](TByteWriter& out) {
    out.Text(asset.strTicker, AnsiStr16);
    out.Byte(asset.nBolsa);
    out.Boolean(bSubscribe);
  });
}

// The ticker has a one-byte prefix although the frame length takes two, so the ticker can be what
// makes the frame fail to fit.
TRequestFrame BuildIcebergSubscription(const TAssetIdentifier& asset, bool bSubscribe) {
  return Build(zrIcebergSubscription, TLength::Word, [&](TByteWriter& out) {
    out.Byte(asset.nBolsa);
    out.Text(asset.strTicker, AnsiStr8);
    out.Boolean(bSubscribe);
  });
}

TRequestFrame BuildMarketTotalsSubscription(std::uint8_t nExchange, bool bSubscribe) {
  return Build(zrMarketTotals, TLength::Word, [&](TByteWriter& out) {
    out.Byte(1);
    out.Byte(nExchange);
    out.Boolean(bSubscribe);
  });
}

TRequestFrame BuildAssetStateListSubscription(const TAssetStateListRequest& request) {
  return Build(zrAssetStateList, TLength::Word, [&](TByteWriter& out) {
    out.Write(request.State);
    out.Boolean(request.bSubscribe);
    // The count must come before the exchanges, because bOption follows them directly with nothing
    // to mark where the list ends.
    out.Word(request.arExchanges.size());
    out.Bytes(request.arExchanges);
    out.Boolean(request.bOption);
  });
}

// The fields all have a fixed width, so the size is the same for any input and the frame carries
// no length.
TRequestFrame BuildPlayerSubscription(std::uint8_t nBolsa, std::int16_t nAgent, TDateTime dtStart, TDateTime dtEnd) {
  return Build(zrSubscribePlayer, TLength::None, [&](TByteWriter& out) {
    out.Byte(nBolsa);
    out.WordBE(nAgent);
    out.DateTime(dtStart);
    out.DateTime(dtEnd);
  });
}

// The agent's byte order is the opposite of the subscription's.
TRequestFrame BuildPlayerUnsubscription(std::uint8_t nBolsa, std::int16_t nAgent) {
  return Build(zrUnsubscribePlayer, TLength::None, [&](TByteWriter& out) {
    out.Byte(nBolsa);
    out.Int16(nAgent);
  });
}

TRequestFrame BuildAgentSummarySubscription(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd) {
  return Build(zrSubscribeAgentSummary, TLength::None, [&](TByteWriter& out) {
    out.Byte(nBolsa);
    out.DateTime(dtStart);
    out.DateTime(dtEnd);
  });
}

TRequestFrame BuildAgentSummaryUnsubscription(std::uint8_t nBolsa) {
  return Build(zrUnsubscribeAgentSummary, TLength::None, [&](TByteWriter& out) { out.Byte(nBolsa); });
}

TRequestFrame BuildTickerInfoRequest(const TAssetIdentifier& asset, std::int64_t nRequestID) {
  return Build(zrTickerInfo, TLength::Byte, [&](TByteWriter& out) {
    out.Int64(nRequestID);
    out.Byte(ExchangeOrBlank(asset));
    out.Text(asset.strTicker, AnsiStr8);
  });
}

// Writes its own size byte in the body, at the offset where Build would put a length. The 14 fixed
// bytes are STX, the id, the size, the word's length, eight bytes between the word and the
// exchanges, the closing 1 and ETX.
TRequestFrame BuildRequestTickerMsg(const TReqTickerMsgRec& request) {
  constexpr std::size_t maxSize = 43;
  constexpr std::size_t fixedSize = 14;
  constexpr std::size_t keptExchanges = 7;

  // Converted before any measuring, because the limit counts the ANSI bytes that are sent and not
  // the UTF-8 ones.
  auto word = Utf8ToAnsi(request.strWord);
  auto exchanges = Split(request.strBolsa, ',');
  const auto announcedSize = [&] { return word.size() + exchanges.size() + fixedSize; };
  // A word of 25 bytes with 10 exchanges announces 49, so the exchanges drop to 7. The min keeps a
  // shorter list from being padded with empty entries.
  if (announcedSize() > maxSize) exchanges.resize(std::min(exchanges.size(), keptExchanges));
  // The 46 bytes left in that example are still too many, so the word is cut to 43 - 14 - 7 = 22.
  // With at most 7 exchanges at least 22 bytes remain for the word, so the subtraction cannot go
  // below zero.
  if (announcedSize() > maxSize) word.resize(maxSize - fixedSize - exchanges.size());

  auto frame = Build(zrTickerList, TLength::None, [&](TByteWriter& out) {
    out.Byte(announcedSize());
    out.Byte(word.size());
    out.Bytes(AsBytes(word));
    out.Byte(1);
    out.Byte(request.SearchType);
    out.Write(request.SecurityType);
    out.Write(request.SecuritySubType);
    out.Byte(0);
    // Sends the first UTF-16 unit of the country alone. The empty case needs its own branch, as
    // front must not be called on an empty string.
    out.Byte(request.strCountry.empty() ? 0 : Utf8ToUtf16(request.strCountry).front());
    out.Write(request.ResultType);
    out.Byte(exchanges.size());
    for (const auto& text : exchanges) {
      // The exchanges arrive as numbers in text: "66,70" becomes the bytes 66 and 70. An entry
      // that is not a number, or is 0, writes nothing.
      if (const auto exchange = StrToIntDef(text, 0)) out.Byte(exchange);
    }
    out.Byte(1);
  });
  // A skipped exchange is still counted in announcedSize, so the frame comes out shorter than it
  // claims. This is logged and the frame is returned all the same.
  if (frame.arBytes.size() != announcedSize()) {
    TExceptionObject::SilentException(
        nullptr, fmt::format("TZephelClientProcessor.BuildRequestTickerMsg: [SizeMismatch] | Expected={} Actual={} "
                             "Exchange=\"{}\" Word=\"{}\"",
                             announcedSize(), frame.arBytes.size(), request.strBolsa, request.strWord));
  }
  return frame;
}

TRequestFrame BuildIndexListRequest() {
  return Build(zrIndexList, TLength::None, [](TByteWriter& out) { out.Byte(c_nIndexExchange); });
}

TRequestFrame BuildIndexCompositionRequest(std::string_view name) {
  return Build(zrIndexComposition, TLength::Byte, [&](TByteWriter& out) {
    out.Byte(c_nIndexExchange);
    // The name has no prefix; its length follows from the frame's, less the 5 bytes of STX, id,
    // length, exchange and ETX. A name of 6 characters gives 11, and 250 is the longest that fits.
    out.Chars(name, TTextEncoding::LowByte);
  });
}

TRequestFrame BuildSecurityListRequest(const SecurityList& list, std::int64_t nRequestID) {
  constexpr std::size_t maxSize = 1000;
  constexpr std::size_t fixedSize = 19;
  constexpr std::int32_t listVersion = 4;

  // Stands outside Build, whose catch would otherwise turn the exception into an empty frame. With
  // 19 fixed bytes the longest ticker is 981 units.
  if (const auto size = fixedSize + Utf16Length(list.strTicker); size > maxSize) {
    throw EWriteError(fmt::format("Invalid position {} when length is {}", size, maxSize));
  }
  return Build(zrSecurityList, TLength::WordBE, [&](TByteWriter& out) {
    // Only the low 32 bits of the request id travel, so ids that differ above them look the same
    // in this request.
    out.Int32(static_cast<std::int32_t>(nRequestID));
    out.Word(Ord(list.slType));
    out.Byte(list.nBolsa);
    out.Text(list.strTicker, Str16);
    out.Int32(listVersion);
    out.Write(list.btType);
  });
}

TRequestFrame BuildMomentPriceRequest(const std::string& strTicker, std::uint8_t nBolsa, TDateTime dtDate) {
  return Build(zrMomentPrice, TLength::WordBE, [&](TByteWriter& out) {
    out.Text(strTicker, LowByteStr16);
    out.Byte(nBolsa);
    out.DateTime(dtDate);
  });
}

TRequestFrame BuildDaysRequest(const TAssetIdentifier& asset, std::uint8_t nReplayExchange, TDateTime dtDate,
                               TDaysRequestInterval interval) {
  return Build(zrDaysRequest, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(nReplayExchange);
    out.Text(asset.strTicker, LowByteStr16);
    out.DateTime(dtDate);
    out.Write(interval);
  });
}

// Exchanges F and B have a request of their own.
TRequestFrame BuildRankingListRequest(std::uint8_t nBolsa) {
  const bool own = nBolsa == 'F' || nBolsa == 'B';
  return Build(own ? zrRankingList : zrOtherRankingList, TLength::None, [&](TByteWriter& out) { out.Byte(nBolsa); });
}

TRequestFrame BuildRankingSubscription(std::uint8_t nBolsa, std::int32_t nID, bool bSubscribe) {
  return Build(bSubscribe ? zrSubscribeRanking : zrUnsubscribeRanking, TLength::None, [&](TByteWriter& out) {
    out.Byte(nBolsa);
    // A ranking numbered 65541 is sent as 5.
    out.WordBE(static_cast<std::uint16_t>(nID));
  });
}

// The length byte of these is always 4.
TRequestFrame BuildTrevaneRankingRequest(bool bSubscribe) {
  // STX, the id, this byte and ETX make the 4, so it equals the length of the whole frame.
  return Build(bSubscribe ? zrTrevaneRanking : zrStopTrevaneRanking, TLength::None,
               [](TByteWriter& out) { out.Byte(4); });
}

TRequestFrame BuildTrevaneRankingAssetRequest(const TAssetIdentifier& asset, bool bSubscribe) {
  constexpr std::size_t bufferSize = 3071;
  // The stop has no leading zero byte.
  const std::size_t fixedSize = bSubscribe ? 9 : 8;
  // The longest ticker is 3062 bytes for a subscription and 3063 for a stop. As with the security
  // list, the throw is kept out of Build's catch.
  if (const auto size = fixedSize + asset.strTicker.size(); size > bufferSize) {
    throw EWriteError(fmt::format("Invalid position {} when length is {}", size, bufferSize));
  }
  return Build(bSubscribe ? zrTrevaneRankingAsset : zrStopTrevaneRankingAsset, TLength::WordBE, [&](TByteWriter& out) {
    if (bSubscribe) out.Byte(0);
    out.Byte(asset.nBolsa);
    out.Text(asset.strTicker, Str16);
  });
}

TRequestFrame BuildExchangeRankingTypesRequest() {
  // The empty body still yields a frame of 5 bytes, so Fits holds.
  return Build(zrExchangeRankingTypes, TLength::Word, [](TByteWriter&) {});
}

TRequestFrame BuildExchangeRankingSubscription(std::uint16_t nRankID, bool bSubscribe) {
  return Build(bSubscribe ? zrSubscribeExchangeRanking : zrUnsubscribeExchangeRanking, TLength::Word,
               [&](TByteWriter& out) { out.Word(nRankID); });
}

TRequestFrame BuildReplayRequest(const TAssetIdentifier& asset, TDateTime dtDate) {
  return Build(zrReplayRequest, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(asset.nBolsa);
    out.Text(asset.strTicker, AnsiStr16);
    out.DateTime(dtDate);
    out.Byte(1);
  });
}

// Every field is written whatever the action is, so those an action has no use for still keep
// their place.
TRequestFrame BuildReplayAction(const TReplayActionRequestRec& request) {
  return Build(zrReplayAction, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(request.nExchange);
    out.Int32(request.nReplayID);
    out.Write(request.Action);
    out.Int32(request.nSpeed);
    out.DateTime(request.dtDate);
    out.Int32(request.nAgentID);
  });
}

TRequestFrame BuildReplayStatusRequest(std::uint8_t nExchange, std::int32_t nReplayID) {
  return Build(zrReplayStatus, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(nExchange);
    out.Int32(nReplayID);
  });
}

namespace {

// The numeric values travel in the frame: Request is 0 and Action is 1. A new kind belongs at the
// end, so that these do not shift.
enum class TRoomMessage : std::uint8_t { Request, Action };

// The inner length counts what follows it, up to the end byte.
TRequestFrame BuildRoomMessage(std::uint8_t nExchange, TRoomMessage kind, auto writeBody) {
  constexpr std::size_t innerLengthOffset = 5;
  auto frame = Build(zrReplayRoom, TLength::WordBE, [&](TByteWriter& out) {
    out.Byte(nExchange);
    // Holds the place of the inner length, at offset 5 after STX, the id, two length bytes and the
    // exchange.
    out.Int32(0);
    out.Write(kind);
    out.Byte(0);
    writeBody(out);
  });
  // An empty frame must leave here: the size below would wrap around and the subspan would reach
  // outside the bytes.
  if (!frame.Fits()) return frame;
  // Takes off ETX and the 9 bytes up to the end of the inner length. With nothing from writeBody
  // the frame has 12 bytes and the inner length is 12 - 1 - 9 = 2, for the kind and the zero byte.
  const auto inner = frame.arBytes.size() - 1 - (innerLengthOffset + sizeof(std::int32_t));
  // Overwrites the four zeros in place, so the outer length that Build has already written stays
  // correct.
  TByteWriter(std::span(frame.arBytes).subspan(innerLengthOffset, sizeof(std::int32_t))).Int32(inner);
  return frame;
}

}  // namespace

TRequestFrame BuildReplayRoomRequest(std::string_view strRoomName, std::uint8_t nExchange) {
  return BuildRoomMessage(nExchange, TRoomMessage::Request,
                          [&](TByteWriter& out) { out.Text(strRoomName, LowByteStr16); });
}

TRequestFrame BuildReplayRoomAction(const ReplayRoomActionRequestRec& request) {
  return BuildRoomMessage(request.nExchange, TRoomMessage::Action, [&](TByteWriter& out) {
    out.Write(request.Action);
    out.Text(request.strRoomID, LowByteStr16);
    out.Text(request.strClientID, LowByteStr16);
    out.Int32(request.nReplayID);
  });
}

}  // namespace velmar
