// The separators and masks that number and date texts follow, and the process-wide set that is their default.
#pragma once

#include <string>

namespace velmar {

// The defaults are the invariant settings.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';  // NUL for no grouping.
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string CurrencyString = "$";
  int CurrencyDecimals = 2;
  std::string ShortDateFormat = "mm/dd/yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";

  bool operator==(const TFormatSettings&) const = default;
};

const TFormatSettings& InvariantFormatSettings();

// The process settings. Any thread may read them, without a lock; the reference stays valid after a change.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace velmar
