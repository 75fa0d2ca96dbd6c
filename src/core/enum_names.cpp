/*
 * Parses the text of an enumerator list once, then answers look-ups from name to value and back.
 * The constructor cuts the text at commas and equals signs, has Evaluate turn initialisers into
 * numbers, and builds the index that Find consults before it searches. Names are views into the
 * constructor's text, which must therefore outlive the table.
 */
#include "core/enum_names.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace velmar {
namespace {

std::string_view StripBlanks(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

// Takes the text up to the next separator off the front of `rest`.
std::string_view TakeUntil(std::string_view& rest, char separator) {
  const auto taken = rest.substr(0, rest.find(separator));
  // Without a separator the whole text is taken, and the min keeps the cut from running one past
  // its end.
  rest.remove_prefix(std::min(rest.size(), taken.size() + 1));
  return StripBlanks(taken);
}

}  // namespace

TEnumTable::TEnumTable(std::string_view enumeratorList) {
  std::int64_t next = 0;
  while (!enumeratorList.empty()) {
    auto enumerator = TakeUntil(enumeratorList, ',');
    const auto name = TakeUntil(enumerator, '=');
    // Evaluated before the entry is stored, so an alias finds only earlier enumerators. In "sdBuy
    // = 1, sdSell" the first takes 1 and leaves 2 for the second.
    if (!enumerator.empty()) next = Evaluate(StripBlanks(enumerator));
    m_lstEntries.push_back({name, next++});
  }
  std::int64_t largest = -1;
  for (const TEntry& entry : m_lstEntries) largest = std::max(largest, entry.Value);
  m_arFirstOfSmall.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(largest + 1, 0, c_nSmallValues)), -1);
  // Backwards, so that among enumerators sharing a value the first declared is written last and
  // wins, as in Find's linear search.
  for (std::size_t index = m_lstEntries.size(); index-- > 0;) {
    const std::int64_t value = m_lstEntries[index].Value;
    if (value >= 0 && value < std::ssize(m_arFirstOfSmall))
      m_arFirstOfSmall[static_cast<std::size_t>(value)] = static_cast<std::int32_t>(index);
  }
}

std::string TEnumTable::NameOf(std::int64_t value) const {
  const auto* entry = Find(value);
  return entry ? std::string(entry->Name) : std::to_string(value);
}

const std::string_view* TEnumTable::FindName(std::int64_t value) const {
  const auto* entry = Find(value);
  return entry ? &entry->Name : nullptr;
}

std::optional<std::int64_t> TEnumTable::ValueOf(std::string_view name) const {
  const auto entry = std::ranges::find(m_lstEntries, name, &TEntry::Name);
  return entry == m_lstEntries.end() ? std::nullopt : std::optional(entry->Value);
}

const TEnumTable::TEntry* TEnumTable::Find(std::int64_t value) const {
  if (value >= 0 && value < std::ssize(m_arFirstOfSmall)) {
    const std::int32_t index = m_arFirstOfSmall[static_cast<std::size_t>(value)];
    return index < 0 ? nullptr : &m_lstEntries[static_cast<std::size_t>(index)];
  }
  const auto entry = std::ranges::find(m_lstEntries, value, &TEntry::Value);
  return entry == m_lstEntries.end() ? nullptr : &*entry;
}

std::int64_t TEnumTable::Evaluate(std::string_view initialiser) const {
  if (initialiser.size() == 3 && initialiser.front() == '\'') return initialiser[1];
  if (const auto alias = ValueOf(initialiser)) return *alias;

  const bool hexadecimal = initialiser.starts_with("0x");
  const auto digits = initialiser.substr(hexadecimal ? 2 : 0);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, hexadecimal ? 16 : 10);
  // from_chars stops quietly at the first character it cannot use, so the end is checked too:
  // "12u" is refused, not read as 12.
  if (error != std::errc{} || end != digits.end()) {
    throw std::logic_error("Unsupported enumerator value: " + std::string(initialiser));
  }
  return value;
}

}  // namespace velmar
