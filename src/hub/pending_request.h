// A market-data request that waits in the hub until the server list of its service is known to be current. Any
// thread may queue one; the hub's queue owns it, and its window on the connector thread sends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/enum_names.h"
#include "core/service_codes.h"

namespace velmar {

// Logs show these names without their prefix.
VELMAR_ENUM(TServerRequestType, std::uint8_t, srtSubscribeAgentSummary, srtSubscribePlayer, srtRequestIndexList,
            srtRequestIndexComposition, srtTrevaneExportReconfig, srtRequestAssetRankingList, srtSubscribeAssetRanking,
            srtRequestSecurityList, srtSubscribeTrevaneRanking, srtReplayAction, srtReplayStatus, srtReplayParams,
            srtReplayRoomRequest, srtReplayRoomAction, srtBovespaMarketSessionChange, srtRequestAssetMomentPrice,
            srtSubscribePriceBook = 17, srtSubscribeTinyBook, srtRequestQuoteSerie, srtRequestInfoTicker,
            srtSubscribeOfferBook, srtSubscribeAdjustHistory, srtRequestHistoryIVRank, srtSubscribeIVRank,
            srtReplayRequest, srtRequestDataSerieChecksum, srtRequestDataSerieChecksumFix, srtSubscribeDataSerie = 30,
            srtRequestTickerList, srtReplayDaysAvailable, srtRequestTypesExchangeRanking,
            srtSubsUnsSubscribeExchangeRanking, srtSubscribeTunnel, srtForceReplay, srtSubscribeMarketTotals,
            srtSubscribeAssetStateList, srtSubscribeIceberg);

std::string ServerRequestTypeToStr(TServerRequestType type);

struct TPendingServerRequest {
  BrivantoServiceType nstService{};
  std::uint8_t nExchange = 0;
  TServerRequestType srtRequestType{};
  std::string strData;         // its arguments, for the log
  std::function<void()> Send;  // owns a copy of them
};

std::string PendingRequestToString(const TPendingServerRequest& request);

}  // namespace velmar
