/*
 * Turns text into integers, floating-point numbers and booleans. Both number parsers strip the
 * sign themselves, leave the digits to std::from_chars and accept the result only if it used up
 * the whole text, so trailing characters give an empty optional. The throwing and defaulting forms
 * are thin layers over the Try forms and differ only in how they treat that empty result.
 */
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Drops a leading sign and tells whether it was a minus.
bool TakeSign(std::string_view& text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

bool TakeHexPrefix(std::string_view& text) {
  for (const std::string_view prefix : {"$", "0x", "0X"}) {
    if (!text.starts_with(prefix)) continue;
    text.remove_prefix(prefix.size());
    return true;
  }
  return false;
}

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
  using Unsigned = std::make_unsigned_t<T>;
  while (text.starts_with(' ')) text.remove_prefix(1);
  // The sign comes off before the prefix, so "-$10" gives -16, while "$-10" fails because
  // from_chars takes no minus for an unsigned type.
  const bool negative = TakeSign(text);
  const bool hex = TakeHexPrefix(text);

  Unsigned magnitude = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), magnitude, hex ? 16 : 10);
  if (error != std::errc() || end != text.end()) return std::nullopt;
  // Hexadecimal digits spell the bits, so they may set the sign bit.
  if (!hex && magnitude > Unsigned{std::numeric_limits<T>::max()} + negative) return std::nullopt;
  // Negation wraps in the unsigned type, so "-2147483648", whose magnitude is one above the 32-bit
  // maximum, still converts. "$FFFFFFFF" becomes -1 as 32 bits.
  return static_cast<T>(negative ? 0 - magnitude : magnitude);
}

template <class T>
T ValueOrThrow(std::optional<T> value, std::string_view text, std::string_view kind) {
  if (!value) throw EConvertError(fmt::format("'{}' is not a valid {} value", text, kind));
  return *value;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) { return ParseInteger<std::int32_t>(text); }
std::optional<std::int64_t> TryStrToInt64(std::string_view text) { return ParseInteger<std::int64_t>(text); }

std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings) {
  text = TrimView(text);
  const bool negative = TakeSign(text);
  const char separator = settings.DecimalSeparator;
  // Left to itself, from_chars would accept "inf", "nan" and a second minus.
  if (text.empty() || !(IsDigit(text.front()) || text.front() == separator)) return std::nullopt;
  // With a comma as separator, "1.5" must fail here, since the replacement below would make it
  // equal to "1,5".
  if (separator != '.' && ContainsStr(text, ".")) return std::nullopt;

  std::string plain(text);
  std::ranges::replace(plain, separator, '.');
  const std::string_view digits = plain;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value);
  // Also refuses a value out of range, such as "1e999", and a second separator, where parsing
  // stops early.
  if (error != std::errc() || end != digits.end()) return std::nullopt;
  return negative ? -value : value;
}

std::int32_t StrToInt(std::string_view text) { return ValueOrThrow(TryStrToInt(text), text, "integer"); }
std::int64_t StrToInt64(std::string_view text) { return ValueOrThrow(TryStrToInt64(text), text, "integer"); }

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  return ValueOrThrow(TryStrToFloat(text, settings), text, "floating point");
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) { return TryStrToInt(text).value_or(fallback); }

std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback) {
  return TryStrToInt64(text).value_or(fallback);
}

double StrToFloatDef(std::string_view text, double fallback, const TFormatSettings& settings) {
  return TryStrToFloat(text, settings).value_or(fallback);
}

std::optional<bool> TryStrToBool(std::string_view text) {
  // Read under the process settings: with a decimal comma, "0,5" is true.
  if (const auto number = TryStrToFloat(text)) return *number != 0;
  for (const bool value : {false, true}) {
    if (SameText(text, BoolToStr(value))) return value;
  }
  return std::nullopt;
}

}  // namespace velmar
