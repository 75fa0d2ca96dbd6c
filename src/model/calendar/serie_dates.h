// Small date routines that the series and the calculators share. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/log_text.h"
#include "model/market/quote_identifier.h"

namespace velmar {

// The dates that a series accepts.
inline constexpr TDateTime MinValidDate = 1;
inline constexpr TDateTime MaxValidDate = 116'334;
constexpr bool IsDateInValidRange(TDateTime dtDate) { return IsDateInRange(dtDate); }

// These compare to the millisecond, and take the second of two that are equal.
TDateTime LaterDate(TDateTime dtA, TDateTime dtB);
TDateTime EarlierDate(TDateTime dtA, TDateTime dtB);
// True when `a` was taken.
bool LaterQuoteID(const TQuoteIdentifier& a, const TQuoteIdentifier& b, TQuoteIdentifier& result);

// The milliseconds have no leading zeros.
std::string DateTimeToLogStrMS(TDateTime dtDate);

// How many weeks of history the aggressor calculators read.
std::int32_t GetAgressorHistoryWeeks(std::uint8_t nBolsa, std::uint8_t nKind);

}  // namespace velmar
