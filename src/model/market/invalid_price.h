// The mark of a price that is absent or invalid, in every market-data record.
#pragma once

#include "platform/numbers.h"

namespace velmar {

inline constexpr double INVALID_PRICE = NegInfinity;

}  // namespace velmar
