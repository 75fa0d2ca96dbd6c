// Building blocks for the printable names and log texts of routing records. For source files only.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/enum_texts.h"
#include "platform/date_time.h"

namespace velmar {

// For enumerations whose last name also stands for every higher value.
template <NamedEnum E>
std::string EnumNameUpTo(E value, E last) {
  return EnumName(std::min(value, last));
}

inline std::string RoutingLogDate(TDateTime value) { return FormatDateTime("yyyy/mm/dd hh:mm:ss.zzz", value); }

}  // namespace velmar
