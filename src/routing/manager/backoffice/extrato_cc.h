// The layout of the checking-account statement: it turns a statement into HTML. Pure functions, used by the report
// renderer on the connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "routing/manager/backoffice/report_html.h"

namespace velmar {

struct TKrovanExtratoCCReturnRec;

// The head of the statement and of the custody report, with rules of the latter's own; the document stays open.
std::string StatementHead(std::string_view extraRules);

// The whole statement document. The disclaimer is for the broker of agent id 39 only; `now` is the server's time.
std::string BuildExtratoCC(const TKrovanExtratoCCReturnRec& extrato, std::int32_t nAgentID, const TNotasTexts& texts,
                           TDateTime now);

}  // namespace velmar
