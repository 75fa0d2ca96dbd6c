// How an account takes the risk records of the routing server: pure functions over plain records, usable from any
// thread. The account owns what they return.
#pragma once

#include "model/routing/account_records.h"
#include "model/routing/risk_records.h"

namespace velmar {

// The holder's data, the account id left out.
bool SameBackOffice(const BackOfficeAccountDesc& a, const BackOfficeAccountDesc& b);

// The risk configuration that replaces `previous` (null when none was held). The threshold and the zeroing level are
// the server's only in their own kinds of update; other updates keep those of before.
RiskAccountDesc MakeRiskDefinition(const KrovanRiskAccountRec& server, const RiskAccountDesc* previous);

RiskAccountLimits MakeRiskLimits(const KrovanRiskLimitsUpdateRec& server);

}  // namespace velmar
