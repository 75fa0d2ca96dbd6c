// The frames that a market-data client sends, other than its login. All pure.
//
// The protocol has grown piece by piece: the width and byte order of the length, the place of the exchange and the
// form of the ticker differ from request to request, and the servers expect each exactly as it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/market/adjustments.h"
#include "model/market/iv_rank.h"
#include "model/market/replay_records.h"
#include "model/market/security_lists.h"
#include "model/market/serie_requests.h"
#include "model/market/ticker_state.h"
#include "model/session/connection_types.h"

namespace velmar {

// These numbers have nothing to do with those of the messages that are received.
VELMAR_ENUM(TZephelRequest, std::uint8_t, zrTickerList = 18, zrSubscribePlayer = 24, zrUnsubscribePlayer,
            zrSubscribeAgentSummary, zrUnsubscribeAgentSummary, zrImAlive = 31, zrIndexList = 33, zrIndexComposition,
            zrRankingList = 36, zrSubscribeRanking, zrUnsubscribeRanking, zrAdjusts = 40, zrSubscribeOfferBook = 48,
            zrUnsubscribeOfferBook, zrSubscribePriceBook = 52, zrUnsubscribePriceBook, zrAckRequest = 58, zrCloseReason,
            zrTrevaneRanking = 64, zrStopTrevaneRanking, zrLogin, zrReplayRequest = 69, zrReplayAction, zrReplayStatus,
            zrDataSerieChecksum = 74, zrReplayRoom, zrDataSerieHistory, zrDataSerieSubscription, zrDaysRequest,
            zrSubscribeTinyBook, zrUnsubscribeTinyBook, zrSecurityList = 83, zrTickerInfo, zrMomentPrice = 88,
            zrOtherRankingList, zrIVRankSubscription = 91, zrIVRankHistory, zrExchangeRankingTypes = 94,
            zrSubscribeExchangeRanking, zrUnsubscribeExchangeRanking, zrTrevaneRankingAsset, zrStopTrevaneRankingAsset,
            zrTunnelSubscription = 100, zrKeyRequest = 106, zrEncryptedLogin, zrAssetStateList, zrMarketTotals,
            zrIcebergSubscription = 111);

struct TRequestFrame {
  TZephelRequest ID{};
  TBytes arBytes;  // empty when the request is too long for one of its length fields

  bool Fits() const { return !arBytes.empty(); }
};

// The session.
TRequestFrame BuildImAlive(TDateTime now);
TRequestFrame BuildAckRequest(TDateTime serverTime);
TRequestFrame BuildCloseReason(TCloseReasonType reason, std::string_view text);
TRequestFrame BuildKeyRequest(TKeyExchangeMode mode, std::uint8_t language, std::string_view publicKey);
TRequestFrame BuildEncryptedLoginFrame(TByteSpan cipherAndTag, TByteSpan encryptedKey, TByteSpan iv);

// Series. An unsubscription has the request id -1.
TRequestFrame BuildDataSerieSubscription(const TDataSerieIdentifier& serie, bool bSubscribe,
                                         TFrequencySerieUpdate frequency, std::int64_t nRequestID);
// `asset` is the series' asset as the server knows it.
TRequestFrame BuildHistoricDataSerieMsg(const DataSerieRequest& request, const TAssetIdentifier& asset);
TRequestFrame BuildChecksumRequest(const DataSerieChecksumRequest& request);
TRequestFrame BuildAdjustsRequest(const AdjustMessageRequest& request);

// Books and the other streams. The first serves the four offer-book and price-book requests.
TRequestFrame BuildBookRequest(TZephelRequest id, const TAssetIdentifier& asset);
TRequestFrame BuildTinyBookSubscription(const TAssetIdentifier& asset, std::int64_t nRequestID);
TRequestFrame BuildTinyBookUnsubscription(const TAssetIdentifier& asset);
TRequestFrame BuildIVRankSubscription(const TIVRankRequest& request);
TRequestFrame BuildIVRankHistoryRequest(const TIVRankRequest& request, std::int64_t nRequestID);
TRequestFrame BuildTunnelSubscription(const TAssetIdentifier& asset, bool bSubscribe);
TRequestFrame BuildIcebergSubscription(const TAssetIdentifier& asset, bool bSubscribe);
TRequestFrame BuildMarketTotalsSubscription(std::uint8_t nExchange, bool bSubscribe);
TRequestFrame BuildAssetStateListSubscription(const TAssetStateListRequest& request);

// Agents.
TRequestFrame BuildPlayerSubscription(std::uint8_t nBolsa, std::int16_t nAgent, TDateTime dtStart, TDateTime dtEnd);
TRequestFrame BuildPlayerUnsubscription(std::uint8_t nBolsa, std::int16_t nAgent);
TRequestFrame BuildAgentSummarySubscription(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd);
TRequestFrame BuildAgentSummaryUnsubscription(std::uint8_t nBolsa);

// Questions about assets.
TRequestFrame BuildTickerInfoRequest(const TAssetIdentifier& asset, std::int64_t nRequestID);
// Drops exchanges, then cuts the word, to stay within the server's limit.
TRequestFrame BuildRequestTickerMsg(const TReqTickerMsgRec& request);
TRequestFrame BuildIndexListRequest();
TRequestFrame BuildIndexCompositionRequest(std::string_view name);
// Throws EWriteError for a key that is too long.
TRequestFrame BuildSecurityListRequest(const SecurityList& list, std::int64_t nRequestID);
TRequestFrame BuildMomentPriceRequest(const std::string& strTicker, std::uint8_t nBolsa, TDateTime dtDate);
// For one asset, under the replay exchange that serves it.
TRequestFrame BuildDaysRequest(const TAssetIdentifier& asset, std::uint8_t nReplayExchange, TDateTime dtDate,
                               TDaysRequestInterval interval);

// Rankings. Only the low 16 bits of a ranking's number travel. The requests of one asset's agent ranking throw
// EWriteError for a ticker that is too long.
TRequestFrame BuildRankingListRequest(std::uint8_t nBolsa);
TRequestFrame BuildRankingSubscription(std::uint8_t nBolsa, std::int32_t nID, bool bSubscribe);
TRequestFrame BuildTrevaneRankingRequest(bool bSubscribe);
TRequestFrame BuildTrevaneRankingAssetRequest(const TAssetIdentifier& asset, bool bSubscribe);
TRequestFrame BuildExchangeRankingTypesRequest();
TRequestFrame BuildExchangeRankingSubscription(std::uint16_t nRankID, bool bSubscribe);

// Replay.
TRequestFrame BuildReplayRequest(const TAssetIdentifier& asset, TDateTime dtDate);
TRequestFrame BuildReplayAction(const TReplayActionRequestRec& request);
TRequestFrame BuildReplayStatusRequest(std::uint8_t nExchange, std::int32_t nReplayID);
TRequestFrame BuildReplayRoomRequest(std::string_view strRoomName, std::uint8_t nExchange);
TRequestFrame BuildReplayRoomAction(const ReplayRoomActionRequestRec& request);

}  // namespace velmar
