// Dates as log lines and record dumps show them. The log forms never throw, whatever a damaged record holds. Any
// thread.
#pragma once

#include <string>

#include "platform/date_time.h"

namespace velmar {

// What `ValidDateOrSentinel` puts in place of a date that cannot be right.
inline constexpr TDateTime c_dtInvalidDate = -35'560;

// From 31 December 1899 to 5 July 2218.
constexpr bool IsDateInRange(TDateTime value) { return value >= 1 && value <= 116'334; }

constexpr TDateTime ValidDateOrSentinel(TDateTime value) {
  return IsDateInRange(value) || value == 0 ? value : c_dtInvalidDate;
}

// In the user's language; a whole number shows no time.
std::string DateTimeToLogStr(TDateTime value);
std::string DateTimeMsToLogStr(TDateTime value);

// The same in every language. Unlike the two above, it throws for a value that is no date.
inline std::string DateToDMYStr(TDateTime value) { return FormatDateTime("dd/mm/yyyy", value); }

}  // namespace velmar
