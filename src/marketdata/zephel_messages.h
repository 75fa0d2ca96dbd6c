// The messages that a market-data server sends: their ids, their names, and the parts of their frames. All pure.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "core/enum_names.h"
#include "platform/bytes.h"

namespace velmar {

// The enumerators are the names that logs and statistics show.
VELMAR_ENUM(TZephelMessage, std::uint8_t, MsgFastTicker, MsgDailySignal, MsgMiniBookSignal, MsgClockSignal,
            MsgMarketOpen, MsgMarketClose, MsgLoginResult, MsgTradeCancel, MsgDailyHistory, MsgIntraHistory,
            MsgAdjustSignal, MsgNewsHeader, MsgInfoHistory, MsgNewsHistory, MsgNewsBody, MsgFullBookSignal,
            MsgTinyBookSignal, MsgBookUpdateSignal = 18, MsgBookCancelSignal, MsgTickerStateSignal = 21,
            MsgTheoreticalPriceSignal, MsgTickerListSignal, MsgInfoTickerSignal, MsgAgentsSummary = 28,
            MsgAgentTradeSignal, MsgAgentTradeCancel, MsgAgentTradeHistory, MsgAgentFileSend, MsgAfterFileSend,
            MsgTimezoneFileSend, MsgBookUpdateBigSignal, MsgAdjustsBaseClearOrder, MsgBookAddOffer, MsgBookEditOffer,
            MsgBookDeleteOffer, MsgProtocolDescriptor, MsgPriceAddPrice, MsgPriceEditPrice, MsgPriceDeletePrice,
            MsgPriceFullBook, MsgNewAgentFileSend, MsgNewTinyBook, MsgIndexList, MsgIndexComposition,
            MsgAssetsRankingList = 50, MsgAssetsRankingFull, MsgAssetsRankingNew, MsgAssetsRankingUpdate,
            MsgProcessAdjusts, MsgCloseMessageID, MsgServerAddrReceived, MsgHolidayListReceived = 58, MsgAssetBasicInfo,
            MsgCotGridFileReceived = 64, MsgAckReply, MsgContractBody, MsgTrevaneRankingFull,
            MsgReplayRequestResult = 70, MsgReplayActionResult, MsgReplayStatusResult, MsgAssetRemove, MsgExchangeInfo,
            MsgDataSerieChecksumResult = 78, MsgReplayRoomResult, MsgDataSerieHistoryResult = 81, MsgDataSerieQuote,
            MsgDataSerieQuoteDelete, MsgDaysRequestResult, MsgDataSerieProgress, MsgRequestAssetMomentPrice = 88,
            MsgSecurityList, MsgNewInfoTickerDynamic, MsgServerTimezone, MsgInsiderInformationResult = 95,
            MsgAssetMomentPrice, MsgAssetsRankingDelete, MsgIVServiceToClient = 99, MsgExchangeTypeList = 102,
            MsgExchangeRankingFull, MsgExchangeRankingNew, MsgExchangeRankingUpdate, MsgTrevaneRankingAsset,
            MsgSubscribeResponse, MsgProcessTradeDataSerie, MsgTunnel, MsgHardLogout, MsgAssetSSRInfo = 112,
            MsgOutdatedSerieInfo, MsgAssetStateList = 116, MsgMarketTotal, MsgIcebergInfo = 119);

// Logs show this one by its number.
inline constexpr TZephelMessage MsgExchangeCertificate{114};

namespace zephel_messages_detail {

enum class TLengthRule : std::uint8_t { Unknown, Byte, WordBE, WordLE, NoBody, OneByteBody, DateBody };

inline constexpr auto c_LengthRules = [] {
  using enum TZephelMessage;
  std::array<TLengthRule, 256> rules{};
  const auto set = [&](TLengthRule rule, std::initializer_list<TZephelMessage> ids) {
    for (const auto id : ids) rules[Ord(id)] = rule;
  };
  // The oldest ids, named or not, have a length of one byte unless they are listed below.
  std::fill_n(rules.begin(), Ord(MsgAdjustsBaseClearOrder) + 1, TLengthRule::Byte);
  set(TLengthRule::Byte,
      {MsgBookAddOffer, MsgBookEditOffer, MsgBookDeleteOffer, MsgPriceAddPrice, MsgPriceEditPrice, MsgPriceDeletePrice,
       MsgNewTinyBook, MsgAssetsRankingUpdate, MsgCloseMessageID, MsgAckReply, MsgAssetsRankingDelete});
  set(TLengthRule::NoBody, {MsgMarketOpen, MsgMarketClose});
  set(TLengthRule::OneByteBody, {MsgLoginResult});
  set(TLengthRule::DateBody, {MsgClockSignal});
  set(TLengthRule::WordLE, {MsgAssetStateList, MsgMarketTotal, MsgIcebergInfo});

  // The session.
  set(TLengthRule::WordBE, {MsgServerTimezone, MsgSubscribeResponse, MsgHardLogout, MsgExchangeCertificate,
                            MsgProtocolDescriptor, MsgAssetRemove, MsgExchangeInfo});
  // Books and series.
  set(TLengthRule::WordBE, {MsgFullBookSignal, MsgPriceFullBook, MsgProcessAdjusts, MsgDataSerieChecksumResult,
                            MsgDataSerieHistoryResult, MsgDataSerieQuote, MsgDataSerieQuoteDelete, MsgDataSerieProgress,
                            MsgProcessTradeDataSerie, MsgOutdatedSerieInfo});
  // Assets, agents and lists.
  set(TLengthRule::WordBE,
      {MsgTickerListSignal, MsgAgentsSummary, MsgAgentTradeHistory, MsgIndexList, MsgIndexComposition, MsgSecurityList,
       MsgNewInfoTickerDynamic, MsgAssetMomentPrice, MsgIVServiceToClient, MsgTunnel, MsgAssetSSRInfo});
  // Rankings.
  set(TLengthRule::WordBE,
      {MsgAssetsRankingList, MsgAssetsRankingFull, MsgAssetsRankingNew, MsgTrevaneRankingFull, MsgExchangeTypeList,
       MsgExchangeRankingFull, MsgExchangeRankingNew, MsgExchangeRankingUpdate, MsgTrevaneRankingAsset});
  // Replay.
  set(TLengthRule::WordBE, {MsgReplayRequestResult, MsgReplayActionResult, MsgReplayStatusResult, MsgReplayRoomResult,
                            MsgDaysRequestResult});
  // Messages that servers may still send but nothing reads.
  set(TLengthRule::WordBE, {MsgDailyHistory, MsgIntraHistory, MsgInfoHistory, MsgNewsHistory, MsgNewsBody,
                            MsgInfoTickerSignal, MsgAgentFileSend, MsgAfterFileSend, MsgTimezoneFileSend,
                            MsgNewAgentFileSend, MsgServerAddrReceived, MsgHolidayListReceived, MsgAssetBasicInfo,
                            MsgCotGridFileReceived, MsgContractBody, MsgInsiderInformationResult});
  return rules;
}();

}  // namespace zephel_messages_detail

// The whole length of the frame that starts at `data`, of which four bytes must be there; -1 for an unknown id. In
// line: the walk of the frames asks it of every frame.
inline std::int32_t ZephelMessageSize(TByteSpan data, std::uint8_t id) {
  constexpr std::int32_t bareFrame = 3;  // start byte, id and end byte
  using zephel_messages_detail::TLengthRule;
  switch (zephel_messages_detail::c_LengthRules[id]) {
    case TLengthRule::Byte: return data[2];
    case TLengthRule::WordBE: return data[2] << 8 | data[3];
    case TLengthRule::WordLE: return data[3] << 8 | data[2];
    case TLengthRule::NoBody: return bareFrame;
    case TLengthRule::OneByteBody: return bareFrame + 1;
    case TLengthRule::DateBody: return bareFrame + sizeof(double);
    case TLengthRule::Unknown: break;
  }
  return -1;
}

// Where the payload begins, after a length field of one byte or of two.
inline constexpr std::size_t c_nShortHeader = 3;
inline constexpr std::size_t c_nLongHeader = 4;

// What follows the header, with the end byte or without. Empty for a frame that is too short.
inline TByteSpan PayloadAndEnd(TByteSpan frame, std::size_t header) {
  return frame.subspan(std::min(header, frame.size()));
}
inline TByteSpan Payload(TByteSpan frame, std::size_t header = c_nLongHeader) {
  return PayloadAndEnd(frame.first(frame.size() - 1), header);
}

// One part of a long answer: a flag, then a zlib stream.
struct TCompressedPart {
  bool bIsLast = false;
  TByteSpan Stream;

  static TCompressedPart Of(TByteSpan frame) {
    const auto payload = Payload(frame);
    return payload.empty() ? TCompressedPart{} : TCompressedPart{payload[0] != 0, payload.subspan(1)};
  }
};

}  // namespace velmar
