/*
 * Converts between TDateTime and plain integers: a date is (year - 1900) * 10,000 + month * 100 +
 * day, and a time is hour * 100 + minute.
 */
#include "model/calendar/language_dates.h"

namespace velmar {
namespace {

// Division truncates toward zero, so a negative date takes negative parts and fails to encode.
TDateParts LanguageDateParts(std::int32_t nDate) {
  return {.nYear = nDate / 10'000 + 1900, .nMonth = nDate % 10'000 / 100, .nDay = nDate % 100};
}

}  // namespace

bool LanguageDateToDateTime(std::int32_t nDate, TDateTime& dtDate) {
  const auto parts = LanguageDateParts(nDate);
  const auto encoded = TryEncodeDate(parts.nYear, parts.nMonth, parts.nDay);
  // Overwritten on failure too, with 0.
  dtDate = encoded.value_or(0);
  return encoded.has_value();
}

std::int32_t DateTimeToLanguageDate(TDateTime dtDate) {
  const auto parts = DecodeDate(dtDate);
  // 25 December 2023 is 20,231,225 - 19,000,000 = 1,231,225.
  return parts.nYear * 10'000 + parts.nMonth * 100 + parts.nDay - 19'000'000;
}

std::int32_t TimeToLanguageTime(TDateTime dtDate) {
  const auto parts = DecodeTime(dtDate);
  // Seconds are dropped: 15:30:45 gives 1530.
  return parts.nHour * 100 + parts.nMinute;
}

TDateTime LanguageDateTimeToDateTime(std::int32_t nDate, std::int32_t nTime) {
  const auto parts = LanguageDateParts(nDate);
  return EncodeDateTime(parts.nYear, parts.nMonth, parts.nDay, nTime / 100, nTime % 100, 0, 0);
}

}  // namespace velmar
