// The integer dates and times of strategy-language programs: a date is (year - 1900) * 10000 + month * 100 + day,
// a time is hour * 100 + minute. Pure functions; any thread.
#pragma once

#include <cstdint>

#include "platform/date_time.h"

namespace velmar {

// False, with dtDate 0, when the parts make no calendar date.
bool LanguageDateToDateTime(std::int32_t nDate, TDateTime& dtDate);
std::int32_t DateTimeToLanguageDate(TDateTime dtDate);
// Seconds are dropped.
std::int32_t TimeToLanguageTime(TDateTime dtDate);
// Throws EConvertError for a date or time that does not exist.
TDateTime LanguageDateTimeToDateTime(std::int32_t nDate, std::int32_t nTime);

}  // namespace velmar
