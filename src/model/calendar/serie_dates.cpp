/*
 * Picks the later or earlier of two values, writes a date with milliseconds for the log and
 * chooses a history length.
 */
#include "model/calendar/serie_dates.h"

#include "model/market/exchange_manager.h"

namespace velmar {

TDateTime LaterDate(TDateTime dtA, TDateTime dtB) { return CompareDateTime(dtA, dtB) > 0 ? dtA : dtB; }

TDateTime EarlierDate(TDateTime dtA, TDateTime dtB) { return CompareDateTime(dtA, dtB) < 0 ? dtA : dtB; }

// The result is compared before it is written, so it may be the same object as either input.
bool LaterQuoteID(const TQuoteIdentifier& a, const TQuoteIdentifier& b, TQuoteIdentifier& result) {
  const bool later = a > b;
  result = later ? a : b;
  return later;
}

std::string DateTimeToLogStrMS(TDateTime dtDate) {
  return DateTimeToLogStr(dtDate) + '.' + std::to_string(MilliSecondOf(dtDate));
}

// The BMF rule comes first and overrides the kind.
std::int32_t GetAgressorHistoryWeeks(std::uint8_t nBolsa, std::uint8_t nKind) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsBMF(nBolsa)) return 1;
  return nKind == 2 || nKind == 3 ? nKind : 1;
}

}  // namespace velmar
