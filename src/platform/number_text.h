// Numbers to and from text, under given format settings (by default those of the process), never the C locale.
// Digits are rounded half away from zero; values that are no number read "NAN", "INF" and "-INF".
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/format_settings.h"
#include "platform/numbers.h"

namespace velmar {

// Integers: leading blanks, a sign, then decimal digits, or hexadecimal ones after "$" or "0x". Floating point: blanks
// around a sign, digits, the decimal separator and an exponent. The plain forms throw EConvertError.
std::optional<std::int32_t> TryStrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings = FormatSettings());
std::int32_t StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings = FormatSettings());
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback);
double StrToFloatDef(std::string_view text, double fallback, const TFormatSettings& settings = FormatSettings());

// "True", "False" in any case, or a number (true unless 0).
std::optional<bool> TryStrToBool(std::string_view text);

std::string HexDigits(std::uint64_t value, int min_digits);

// Upper case, padded with zeros. A negative value shows the bits of its own width.
template <std::integral T>
std::string IntToHex(T value, int min_digits = 2 * sizeof(T)) {
  return HexDigits(static_cast<std::make_unsigned_t<T>>(value), min_digits);
}

enum class TFloatFormat : std::uint8_t {
  ffGeneral,   // The shortest of fixed and exponent form; `digits` is the least number of exponent digits.
  ffExponent,  // 1.50E+3; `digits` likewise.
  ffFixed,     // 1500.00, with `digits` decimals.
  ffNumber,    // 1,500.00
  ffCurrency,  // $ 1,500.00
};

// `precision` is the number of significant digits, at most 18. A value with more whole digits than that is shown in
// the general form.
std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings = FormatSettings());

// The general form with 15 significant digits.
std::string FloatToStr(Extended value, const TFormatSettings& settings = FormatSettings());
std::string CurrToStr(Currency value, const TFormatSettings& settings = FormatSettings());

// By a mask such as "#,##0.00": `0` and `#` are digits, `.` and `,` the separators, "E+" or "E-" an exponent, and
// anything else or in quotes is literal. Up to three sections split by `;` serve positive, negative and zero values.
std::string FormatFloat(std::string_view mask, Extended value, const TFormatSettings& settings = FormatSettings());

// One argument of `Format`. It only refers to a text.
struct TFormatArg {
  struct Integer {
    std::uint64_t nBits;
    bool bSigned;
    bool bWide;
  };

  template <std::integral T>
  TFormatArg(T number) : value(Integer{static_cast<std::uint64_t>(number), std::is_signed_v<T>, sizeof(T) == 8}) {}
  template <std::floating_point T>
  TFormatArg(T number) : value(Extended{number}) {}
  TFormatArg(Currency amount) : value(amount.ToExtended()) {}
  TFormatArg(char character) : value(character) {}
  TFormatArg(const char* text) : value(std::string_view(text)) {}
  TFormatArg(std::string_view text) : value(text) {}
  TFormatArg(const std::string& text) : value(std::string_view(text)) {}

  std::variant<Integer, Extended, char, std::string_view> value;
};

std::string FormatArgs(std::string_view format, std::span<const TFormatArg> args,
                       const TFormatSettings& settings = FormatSettings());

// For formats known only at run time, such as translated texts: %[index:][-][width][.precision]type, with `*` for a
// number taken from the arguments and the types d u x s e f g n m. A missing or mismatched argument is an
// EConvertError.
template <class... Args>
std::string Format(const TFormatSettings& settings, std::string_view format, const Args&... args) {
  const std::initializer_list<TFormatArg> list = {TFormatArg(args)...};
  return FormatArgs(format, {list.begin(), list.size()}, settings);
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  return Format(FormatSettings(), format, args...);
}

}  // namespace velmar
