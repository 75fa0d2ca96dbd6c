// Building blocks for the printable names and log texts of routing records. For source files only.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/enum_texts.h"
#include "logging/structured_log.h"
#include "platform/date_time.h"
#include "platform/date_time_text.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace velmar {

// For enumerations whose last name also stands for every higher value.
template <NamedEnum E>
std::string EnumNameUpTo(E value, E last) {
  return EnumName(std::min(value, last));
}

inline constexpr std::string_view c_RoutingLogDateMask = "yyyy/mm/dd hh:mm:ss.zzz";

inline std::string RoutingLogDate(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(c_RoutingLogDateMask, value, settings);
}
inline std::string RoutingLogDate(TDateTime value) { return RoutingLogDate(value, FormatSettings()); }

// For a date that came from outside: one that is no date is written as its number, so that logging or keying the
// record it came in does not throw.
inline std::string RoutingRecordDate(TDateTime value, const TFormatSettings& settings) {
  try {
    return RoutingLogDate(value, settings);
  } catch (const Exception&) {
    return FloatToStr(value, settings);
  }
}
inline std::string RoutingRecordDate(TDateTime value) { return RoutingRecordDate(value, FormatSettings()); }

// The same in a structured entry, written by its writer.
inline TLogMadeArg RoutingLogDateArg(TDateTime value) {
  return LogDate(value, [](TDateTime date, const TFormatSettings& settings, std::string& text) {
    AppendDateTime(text, c_RoutingLogDateMask, date, settings);
  });
}

}  // namespace velmar
