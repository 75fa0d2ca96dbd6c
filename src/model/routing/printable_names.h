// Building blocks for the printable names and log texts of routing records. For source files only.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "platform/date_time.h"

namespace velmar {

// The enumerator's name without its lower-case prefix ("Buy" for bosBuy), or the number of an unlisted value.
template <NamedEnum E>
std::string BareEnumName(E value) {
  const std::string name = EnumName(value);
  return name.substr(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"));
}

template <NamedEnum E>
std::string BareEnumNameOr(E value, std::string_view unlisted) {
  return IsKnownEnum(value) ? BareEnumName(value) : std::string(unlisted);
}

template <NamedEnum E>
std::string EnumNameOr(E value, std::string_view unlisted) {
  return IsKnownEnum(value) ? EnumName(value) : std::string(unlisted);
}

// For enumerations whose last name also stands for every higher value.
template <NamedEnum E>
std::string EnumNameUpTo(E value, E last) {
  return EnumName(std::min(value, last));
}

inline std::string RoutingLogDate(TDateTime value) { return FormatDateTime("yyyy/mm/dd hh:mm:ss.zzz", value); }

}  // namespace velmar
