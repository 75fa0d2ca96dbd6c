/*
 * Lays out a plan and a brokerage rule as formats with positional arguments.
 */
#include "model/routing/sub_account_records.h"

#include "logging/structured_log.h"
#include "model/routing/printable_names.h"

namespace velmar {

// Only the name and the profile id identify the plan; none of its limits are printed.
TFmtBlock SubAccountPlanDesc::ToFmtBlock() const { return {"Nome=%s ProfileID=%d", {strNome, nProfileID}}; }

TFmtBlock KrovanSubAccountBrokerageRec::ToFmtBlock() const {
  return {"BrokerID=%d AccountID=%s MessageID=%d CurrentBrokerage=%m ISSTax=%f Emoluments=%f DateStart=%s",
          {nBrokerID, strAccountID, nMessageID, curBrokerage, sISSTax, sEmoluments, RoutingLogDate(dtStart)}};
}

}  // namespace velmar
