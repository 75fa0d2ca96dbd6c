// The bar items and the small reckonings that the sources of the trade strategy share. They hold no state; they are
// used on the strategy's thread, as the strategy is.
#pragma once

#include <cstdint>

#include "model/market/quote_identifier.h"
#include "platform/date_time.h"

namespace velmar::tradeitems {

// Items of a bar.
inline constexpr std::int32_t c_nClose = 0;
inline constexpr std::int32_t c_nVolume = 1;
inline constexpr std::int32_t c_nOpen = 3;
inline constexpr std::int32_t c_nHigh = 4;
inline constexpr std::int32_t c_nLow = 5;

inline TDateTime DayOf(const TQuoteIdentifier& qid) { return DateOf(qid.dtDate); }

// The larger and the smaller of two; b when either is not a number.
inline double MaxOf(double a, double b) { return a > b ? a : b; }
inline double MinOf(double a, double b) { return a < b ? a : b; }

}  // namespace velmar::tradeitems
