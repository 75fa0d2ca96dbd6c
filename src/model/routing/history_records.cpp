/*
 * Renders history requests as single lines of text, one as a format with its arguments and the
 * other as a finished string.
 */
#include "model/routing/history_records.h"

#include <fmt/format.h>

#include "logging/structured_log.h"
#include "model/routing/printable_names.h"
#include "platform/text.h"

namespace velmar {

// Unary plus turns each bool into an int, 0 or 1, to suit its %d. bPriority does not appear in the
// text.
TFmtBlock KrovanOrderHistoryRec::ToFmtBlock() const {
  return {"BrokerID=%d AccountID=%s SubAccountID=%s MessageID=%d DateStart=%s DateEnd=%s Replay=%d History=%d",
          {nBrokerID, strAccountID, strSubAccountID, nMessageID, RoutingLogDate(dtStart), RoutingLogDate(dtEnd),
           +bReplay, +bHistory}};
}

std::string OrderRequestRecToString(const TOrderRequestRec& request) {
  return fmt::format("Start={} End={} Replay={} bHistory={} orsStatus={}", DateTimeToStr(request.dtStart),
                     DateTimeToStr(request.dtEnd), BoolToStr(request.bReplay), BoolToStr(request.bHistory),
                     BareEnumName(request.orsStatus));
}

}  // namespace velmar
