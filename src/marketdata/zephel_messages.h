// The messages that a market-data server sends: their ids, their names, and the parts of their frames. All pure.
#pragma once

#include <algorithm>
#include <cstdint>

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

// The whole length of the frame that starts at `data`, of which four bytes must be there; -1 for an unknown id.
std::int32_t ZephelMessageSize(TByteSpan data, std::uint8_t id);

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
