// Finding a bar of a price series by its quote identifier, for the smart-money-concepts detectors: the bars are in
// quote order, so a bisection over the cursor finds it. The cursor is left where the search ended.
#pragma once

#include <cstdint>

#include "model/market/quote_identifier.h"

namespace velmar {

class TCustomCalcSGDB;

// The first of bars 0 .. nCount - 1 whose identifier is later than q (bLater) or not earlier than q; nCount when
// there is none.
std::int32_t SMCFirstBar(TCustomCalcSGDB& Serie, const TQuoteIdentifier& q, std::int32_t nCount, bool bLater);

}  // namespace velmar
