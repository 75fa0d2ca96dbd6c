// The kinds of value that calculators read of a bar of their series (GetValueByType). A plain code; any thread.
#pragma once

#include <cstdint>

namespace velmar {

// 0 close, 1 open, 2 high, 3 low, 4 trades, 5 financial volume, 6 quantity times the asset's quantity increment, 7 and
// 8 the aggressors' volume and quantity, 9 open contracts, 10 to 13 mixes of the prices, 14 the financial average
// price; any other kind reads the close. `ValueOfType` (series/view_values.h) maps them for the price views.
using TSerieValueType = std::uint8_t;

}  // namespace velmar
