// Enumerations that know their own names, for log lines and stored texts. Usable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Declares a scoped enumeration together with its name table, so that the two cannot drift apart:
//
//   VELMAR_ENUM(TSide, std::uint8_t, sdBuy = 1, sdSell);
//
// Use it at namespace scope. A value, where given, is a decimal or hexadecimal number, a plain character literal or
// an earlier enumerator; EnumName throws for anything else.
#define VELMAR_ENUM(Name, Underlying, ...)                                             \
  enum class Name : Underlying { __VA_ARGS__ };                                        \
  [[maybe_unused]] constexpr const char* EnumeratorList(Name) { return #__VA_ARGS__; } \
  static_assert(sizeof(Name) == sizeof(Underlying))

namespace velmar {

// The enumerators of one enumeration, in declaration order.
class TEnumTable {
 public:
  explicit TEnumTable(std::string_view enumeratorList);

  std::string NameOf(std::int64_t value) const;
  // The first enumerator's name of the value, or null for a value that has none.
  const std::string_view* FindName(std::int64_t value) const;
  bool Contains(std::int64_t value) const { return Find(value) != nullptr; }
  std::optional<std::int64_t> ValueOf(std::string_view name) const;

 private:
  struct TEntry {
    std::string_view Name;
    std::int64_t Value;
  };

  const TEntry* Find(std::int64_t value) const;
  std::int64_t Evaluate(std::string_view initialiser) const;

  std::vector<TEntry> m_lstEntries;
  // For each value from 0 below c_nSmallValues, the index of its first entry, or -1: names are asked on every
  // order's way, and most values are small.
  static constexpr std::int64_t c_nSmallValues = 256;
  std::vector<std::int32_t> m_arFirstOfSmall;
};

template <class E>
concept NamedEnum = requires(E value) {
  EnumeratorList(value);
};

template <NamedEnum E>
const TEnumTable& EnumTable() {
  // Never destroyed: our threads may still log while a host that did not finalise is exiting.
  static const TEnumTable& table = *new TEnumTable(EnumeratorList(E{}));
  return table;
}

// The enumerator's name, or its number for a value that has none (a newer server's, say).
template <NamedEnum E>
std::string EnumName(E value) {
  return EnumTable<E>().NameOf(static_cast<std::int64_t>(value));
}

template <NamedEnum E>
bool IsKnownEnum(E value) {
  return EnumTable<E>().Contains(static_cast<std::int64_t>(value));
}

// The enumerator's name without its lower-case prefix ("Buy" for sdBuy); nothing for a value that has no name.
template <NamedEnum E>
std::optional<std::string> EnumStem(E value) {
  const std::string_view* name = EnumTable<E>().FindName(static_cast<std::int64_t>(value));
  if (!name) return std::nullopt;
  return std::string(*name).erase(0, name->find_first_not_of("abcdefghijklmnopqrstuvwxyz"));
}

template <NamedEnum E>
std::optional<E> EnumFromName(std::string_view name) {
  const auto value = EnumTable<E>().ValueOf(name);
  return value ? std::optional(static_cast<E>(*value)) : std::nullopt;
}

// The number of an enumerator, wide enough that it never prints as a character.
template <class E>
requires std::is_enum_v<E>
constexpr auto Ord(E value) { return +static_cast<std::underlying_type_t<E>>(value); }

// Set membership: IsOneOf(status, osFilled, osCanceled).
template <class T, class... Candidates>
constexpr bool IsOneOf(const T& value, const Candidates&... candidates) {
  // Exchange letters are ASCII, so a char candidate equals the byte of the same letter.
  return ((value == candidates) || ...);  // NOLINT(bugprone-signed-char-misuse)
}

}  // namespace velmar
