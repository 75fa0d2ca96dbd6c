// The codes that describe positions and the state of history requests, with their printable names.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TPositionType, std::uint8_t, ptCustody, ptIntraday, ptConsolidated, ptUndefined);
// Who set a trade's price.
VELMAR_ENUM(TPriceOrigem, std::uint8_t, poUnknow, poCient, poServer);
// Where an average price, or a swing quantity, comes from.
VELMAR_ENUM(TPriceStatus, std::uint8_t, psUnknown, psOfficial, psGuess, psUser, psAdmin, psHistEnd, psGuessSub,
            psW8Conv, psConvGuess);
VELMAR_ENUM(TSwingQtdStatus, std::uint8_t, sqsUnknown, sqsOfficial, sqsUnofficial, sqsError, sqsUser);
VELMAR_ENUM(TAvgPriceType, std::uint8_t, aptOpenPrice, aptAvgPrice);
VELMAR_ENUM(TDailyResultType, std::uint8_t, drUndefined, drIntraDaily, drTotal);
VELMAR_ENUM(TOperationSubscribeStatus, std::uint8_t, ossNotSubscribed, ossSubscribeRequested, ossSubscribedPartially,
            ossSubscribedFull);
VELMAR_ENUM(TOrderRequestStatus, std::uint8_t, orsPending, orsRequested);
VELMAR_ENUM(TAccountOrderRequestStatus, std::uint8_t, aorsPending, aorsRequested, aorsDelivered);
VELMAR_ENUM(TPerformanceReportType, std::uint8_t, prtHistory, prtUpdate);
VELMAR_ENUM(TFinancialResultChangeType, std::uint8_t, frcCustody, frcIntraday, frcBoth);
VELMAR_ENUM(TPendingOrderType, std::uint8_t, potZeroPosition, potReversePosition, potUnknown);
VELMAR_ENUM(TOrderUpdateType, std::uint8_t, outNew, outUpdate);
VELMAR_ENUM(TResultMode, std::uint8_t, rmAuto, rmPercent, rmPip, rmTick, rmPt);

// Which piece of an answer in several messages a list is.
VELMAR_ENUM(TKrovanResultType, std::uint8_t, hrtFinal, hrtPartial, hrtReplayFinal, hrtPerfReportEnd, hrtPositionEnd,
            hrtPositionReplayEnd, hrtHistoryReportResult, hrtReplayReportResult = 9, hrtSubAccountPrefixRiskEnd,
            hrtBrokerPermissionEnd, hrtWalletHistoryEnd, hrtSubAccAssetRiskEnd, hrtClientRiskConfigFinal,
            hrtOrderHistoryEndAll, hrtPositionEndAll);

std::string ToString(TPositionType type);
std::string ToString(TPriceStatus status);
std::string ToString(TSwingQtdStatus status);
std::string ToString(TOperationSubscribeStatus status);
std::string ToString(TPendingOrderType type);
std::string ToString(TKrovanResultType type);
std::string DailyResultTypeToString(TDailyResultType type);

}  // namespace velmar
