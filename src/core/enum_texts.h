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
  // Names are asked on every order's way: the prefix is measured letter by letter.
  std::size_t stem = 0;
  while (stem < name->size() && (*name)[stem] >= 'a' && (*name)[stem] <= 'z') ++stem;
  // A name of lower-case letters alone fails as a text's substr does.
  if (stem == name->size()) return std::string(*name).substr(std::string_view::npos);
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
