/*
 * Expands a format text against its arguments in one pass from left to right. Run copies literal
 * text and hands each percent sign to Field, which reads the options, fetches an argument and lets
 * std::visit pick the Convert overload for its stored type. The unread rest of the format and the
 * index of the next argument are shared state, so the order of reading decides which argument each
 * part gets.
 */
#include <fmt/format.h>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Keeps a damaged format from asking for gigabytes of padding.
constexpr int c_MaxWidth = 4'096;

class TFormatter {
 public:
  TFormatter(std::string_view format, std::span<const TFormatArg> args, const TFormatSettings& settings)
      : m_strFormat(format), m_strRest(format), m_arArgs(args), m_Settings(settings) {}

  std::string Run() {
    std::string text;
    for (std::size_t percent; (percent = m_strRest.find('%')) != m_strRest.npos;) {
      text += m_strRest.substr(0, percent);
      m_strRest.remove_prefix(percent + 1);
      // A doubled percent sign yields one and uses no argument; a lone one at the very end is
      // dropped.
      if (!m_strRest.empty()) text += Take('%') ? "%" : Field();
    }
    return text.append(m_strRest);
  }

 private:
  std::string Field() {
    bool left = Take('-');
    // This number may prove to be an argument index: in "%1:-8d" the colon turns the 1 into the
    // index, and the minus and the 8 are then read as alignment and width. Later fields go on from
    // index 2.
    auto width = TakeNumber();
    if (Take(':')) {
      m_nNextArg = width.value_or(0);
      left = Take('-');
      width = TakeNumber();
    }
    std::optional<int> precision;
    // A point without digits means precision 0, as does a negative `*` argument; without a point
    // each type applies its own default.
    if (Take('.')) precision = std::max(TakeNumber().value_or(0), 0);
    if (m_strRest.empty()) ThrowInvalid();
    const char type = LowCase(m_strRest.front());
    m_strRest.remove_prefix(1);

    // Must come after width and precision, since a `*` there takes its argument first.
    const auto text = std::visit([&](auto value) { return Convert(value, type, precision); }, NextArg().value);
    const int columns = width.value_or(0);
    return left || columns < 0 ? PadRight(text, std::abs(columns)) : PadLeft(text, columns);
  }

  std::string Convert(TFormatArg::Integer number, char type, std::optional<int> precision) const {
    // Negative numbers are stored sign-extended to 64 bits; cutting a 32-bit -1 back makes `x`
    // show FFFFFFFF and `u` 4294967295.
    const auto bits = number.bWide ? number.nBits : static_cast<std::uint32_t>(number.nBits);
    const bool negative = number.bSigned && static_cast<std::int64_t>(number.nBits) < 0;
    const int digits = precision.value_or(0);
    if (type == 'x') return HexDigits(bits, digits);
    // Unsigned subtraction gives the magnitude even of the lowest 64-bit value. The sign precedes
    // the zeros: -5 with precision 3 gives "-005".
    if (type == 'd' && negative) return '-' + PadLeft(std::to_string(0 - number.nBits), digits, '0');
    if (type == 'd' || type == 'u') return PadLeft(std::to_string(bits), digits, '0');
    ThrowInvalid();
  }

  std::string Convert(Extended number, char type, std::optional<int> precision) const {
    using enum TFloatFormat;
    switch (type) {
      case 'e': return FloatToStrF(number, ffExponent, precision.value_or(15), 3, m_Settings);
      case 'g': return FloatToStrF(number, ffGeneral, precision.value_or(15), 0, m_Settings);
      case 'f': return FloatToStrF(number, ffFixed, 18, precision.value_or(2), m_Settings);
      case 'n': return FloatToStrF(number, ffNumber, 18, precision.value_or(2), m_Settings);
      case 'm': return FloatToStrF(number, ffCurrency, 18, precision.value_or(m_Settings.CurrencyDecimals), m_Settings);
      default: ThrowInvalid();
    }
  }

  std::string Convert(std::string_view text, char type, std::optional<int> precision) const {
    if (type != 's') ThrowInvalid();
    return precision ? LeftStr(text, *precision) : std::string(text);
  }

  std::string Convert(char character, char type, std::optional<int> precision) const {
    return Convert(Latin1ToUtf8({&character, 1}), type, precision);
  }

  bool Take(char c) {
    if (!m_strRest.starts_with(c)) return false;
    m_strRest.remove_prefix(1);
    return true;
  }

  std::optional<int> TakeNumber() {
    if (Take('*')) {
      const auto* number = std::get_if<TFormatArg::Integer>(&NextArg().value);
      if (!number) ThrowInvalid();
      return std::clamp<std::int64_t>(number->nBits, -c_MaxWidth, c_MaxWidth);
    }
    std::optional<int> number;
    for (; !m_strRest.empty() && IsDigit(m_strRest.front()); m_strRest.remove_prefix(1)) {
      // Capping at every step keeps the product within int, however many digits follow.
      number = std::min(number.value_or(0) * 10 + (m_strRest.front() - '0'), c_MaxWidth);
    }
    return number;
  }

  const TFormatArg& NextArg() {
    if (m_nNextArg >= m_arArgs.size()) throw EConvertError(fmt::format("No argument for format '{}'", m_strFormat));
    return m_arArgs[m_nNextArg++];
  }

  [[noreturn]] void ThrowInvalid() const {
    throw EConvertError(fmt::format("Format '{}' invalid or incompatible with argument", m_strFormat));
  }

  std::string_view m_strFormat;
  std::string_view m_strRest;
  std::span<const TFormatArg> m_arArgs;
  const TFormatSettings& m_Settings;
  std::size_t m_nNextArg = 0;
};

}  // namespace

std::string FormatArgs(std::string_view format, std::span<const TFormatArg> args, const TFormatSettings& settings) {
  return TFormatter(format, args, settings).Run();
}

}  // namespace velmar
