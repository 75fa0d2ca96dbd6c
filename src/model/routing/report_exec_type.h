// The execution type of an order report: what the event that the report tells did to the order. The server's codes
// run from 0; those from 200 are the routing server's and the library's own. A report keeps the code as it came
// (`KrovanOrderRec::ExecType`), so a code without a name here still travels. Any thread.
#pragma once

#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TReportExecType, std::uint8_t, retNew, retPartialFill, retFill, retDoneForDay, retCanceled, retReplace,
            retPendingCancel, retStopped, retRejected, retSuspended, retPendingNew, retCalculated, retExpired,
            retRestated, retPendingReplace, retTrade, retTradeCorrect, retTradeCancel, retOrderStatus, retTriggered,
            retPendingTrigger, retPendingTriggerCancel, retScheduleOrder, retScheduleCancel, retScheduleReplace,
            retScheduledOrderTrigger, retScheduledCancelTrigger, retScheduledReplaceTrigger, retScheduledOrderCancel,
            retScheduledCancelCancel, retScheduledReplaceCancel, retScheduledOrderReplace, retReceived = 33,
            retUnknown = 200, retCancelRequest, retChangeRequest, retRequestRejected, retBrokerSent, retCreatedByKrovan,
            retCryptoPosition, retIncompleteTrade, retRequestRejectedRF, retCanceledWithoutTrades,
            retCounterpartLiquidation);

}  // namespace velmar
