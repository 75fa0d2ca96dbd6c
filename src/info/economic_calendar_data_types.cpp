/*
 * Builds one-line log texts for the calendar requests and compares two parts of them, the country
 * codes and the categories, without keeping any state.
 */
#include "info/economic_calendar_data_types.h"

#include <fmt/format.h>

#include "core/log_text.h"

namespace velmar {

std::string CalendarIdsToText(const std::vector<std::int32_t>& ids) {
  // Ten ids are still listed one by one; eleven give "Total Calendars: 11". An empty list gives an
  // empty text.
  if (ids.size() > 10) return fmt::format("Total Calendars: {}", ids.size());
  return fmt::format("{}", fmt::join(ids, ", "));
}

// The categories and nCountriesListLength are not in the text, so two requests that differ only
// there log alike.
std::string CalendarEventsRecToText(const CalendarEventsRec& data) {
  return fmt::format("CalendarID={} Relevance={} DateStart={} DateEnd={} Language={} CountryCodes={}",
                     CalendarIdsToText(data.lstCalendarID), data.nRelevance, DateTimeToLogStr(data.dtStart),
                     DateTimeToLogStr(data.dtEnd), LanguageToLocaleStr(data.plLanguage),
                     fmt::join(data.lstCountryCodes, ","));
}

// The missing blank before "Language" is what the service's logs have always shown.
std::string CryptoCalendarEventsRecToText(const CryptoCalendarEventsRec& data) {
  return fmt::format("DateStart={} DateEnd={}Language={} Coins={}", DateTimeToLogStr(data.dtStart),
                     DateTimeToLogStr(data.dtEnd), LanguageToLocaleStr(data.plLanguage), data.strCoins);
}

std::string CalendarCountriesListRecToText(const CalendarCountriesListRec& data) {
  return fmt::format("CalendarID={} Date={}", data.nCalendarID, DateTimeToLogStr(data.dtDate));
}

// Order counts: "BR","US" does not equal "US","BR". The length field is not compared.
bool SameCountryCodes(const CalendarEventsRec& a, const CalendarEventsRec& b) {
  return a.lstCountryCodes == b.lstCountryCodes;
}

// Two absent lists are equal, and present ones must match id by id, in order.
bool SameCalendarCategories(const TCalendarCategoryIDs& a, const TCalendarCategoryIDs& b) { return a == b; }

}  // namespace velmar
