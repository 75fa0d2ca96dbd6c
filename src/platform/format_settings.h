// The separators and masks that number and date texts follow, and the process-wide set that is their default. Any
// thread may read the process-wide set.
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
  std::string LongDateFormat = "dddd, dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";

  bool operator==(const TFormatSettings&) const = default;
};

const TFormatSettings& InvariantFormatSettings();

// The process settings: invariant until start-up sets them. Any thread may read them, without a lock, and the
// reference stays valid after a change.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace velmar
