// Printable names made from an enumerator's own name. Usable from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/enum_names.h"

namespace velmar {

// The enumerator's name without its lower-case prefix ("Buy" for bosBuy), or the number of an unlisted value.
template <NamedEnum E>
std::string BareEnumName(E value) {
  const std::string_view* name = EnumTable<E>().FindName(static_cast<std::int64_t>(value));
  if (!name) return EnumName(value);
  const std::size_t stem = name->find_first_not_of("abcdefghijklmnopqrstuvwxyz");
  // A name of lower-case letters alone fails as a text's substr does.
  if (stem == std::string_view::npos) return std::string(*name).substr(stem);
  return std::string(name->substr(stem));
}

template <NamedEnum E>
std::string BareEnumNameOr(E value, std::string_view unlisted) {
  return IsKnownEnum(value) ? BareEnumName(value) : std::string(unlisted);
}

template <NamedEnum E>
std::string EnumNameOr(E value, std::string_view unlisted) {
  return IsKnownEnum(value) ? EnumName(value) : std::string(unlisted);
}

}  // namespace velmar
