#include "logging/stored_format.h"

#include <fmt/core.h>

#include <charconv>
#include <optional>

#include "platform/exceptions.h"

namespace velmar {

namespace {

TFormat::TPlainKind PlainKindOf(const TFormat::TFormatArg& specifier) {
  using enum TFormat::TPlainKind;
  if (specifier.nArgCount != 1) return pkNone;
  const std::string_view format = specifier.strFmtText;
  if (format == "%s") return pkText;
  if (format == "%d") return pkSigned;
  if (format == "%u") return pkUnsigned;
  if (format == "%f" || format == "%.2f") return pkFixed;
  return pkNone;
}

}  // namespace

TFormat TFormat::Parse(std::string_view text) {
  constexpr std::string_view conversions = "defgmnpsux";
  TFormat format;
  std::optional<TFormatArg> open;
  for (const char c : text) {
    if (!open) {
      format.strFmtText += c;
      if (c == '%') open = TFormatArg{"%"};
      continue;
    }
    open->strFmtText += c;
    if (c == '*') {
      ++open->nArgCount;
    } else if (c == '%') {
      format.strFmtText += '%';
      open.reset();
    } else if (conversions.find(c) != conversions.npos) {
      format.strFmtText += 's';
      open->Plain = PlainKindOf(*open);
      format.arArgs.push_back(std::move(*open));
      open.reset();
    }
  }
  return format;
}

std::vector<std::string> TFormat::FormatArguments(TFmtBlockView block) const {
  TTextRoom room;
  TArgumentTexts arguments(*this, block, room);
  std::vector<std::string> texts;
  texts.reserve(arguments.Count());
  while (texts.size() < arguments.Count()) texts.emplace_back(arguments.Next());
  return texts;
}

std::string_view TFormat::TArgumentTexts::Next() {
  const TFormatArg& specifier = CheckedAt(m_Format.arArgs, m_nSpecifier++);
  if (std::string_view text; TakePlain(specifier, text)) return text;

  const std::size_t first = m_nPosition;
  std::vector<velmar::TFormatArg> taken;
  try {
    // The texts that dates and enumerations are made into, each where the views taken of them stay valid.
    std::vector<std::string> made(specifier.nArgCount);
    for (; taken.size() < specifier.nArgCount; ++m_nPosition)
      taken.push_back(CheckedAt(m_Block.arArgs, m_nPosition).View(m_Block.strTexts, made[taken.size()]));
    m_strText = FormatArgs(specifier.strFmtText, taken);
  } catch (const std::exception& error) {
    m_strText = fmt::format(
        "<formatting error | TSemiStructuredLogWriter.DoAppendLog: Error while formatting arguments {} "
        "to {} of '{}' | nArgPos={} nBlockArgPos={} | Error={}>",
        first, first + specifier.nArgCount, m_Block.strFmtText, m_nPosition, taken.size(), error.what());
  }
  return m_strText;
}

bool TFormat::TArgumentTexts::TakePlain(const TFormatArg& specifier, std::string_view& text) {
  using enum TPlainKind;
  if (specifier.Plain == pkNone || m_nPosition >= m_Block.arArgs.size()) return false;
  velmar::TFormatArg argument = 0;
  try {
    argument = m_Block.arArgs[m_nPosition].View(m_Block.strTexts, m_strMade);
  } catch (const std::exception&) {
    return false;  // the general way reports it
  }
  if (specifier.Plain == pkText) {
    const auto* value = std::get_if<std::string_view>(&argument.value);
    if (!value) return false;
    text = *value;
  } else if (specifier.Plain == pkSigned || specifier.Plain == pkUnsigned) {
    const auto* number = std::get_if<velmar::TFormatArg::Integer>(&argument.value);
    if (!number) return false;
    // As the formatter has them: a narrow number's bits are its low 32, and "%d" writes a negative one's magnitude
    // after its sign.
    const std::uint64_t bits = number->bWide ? number->nBits : static_cast<std::uint32_t>(number->nBits);
    const bool negative =
        specifier.Plain == pkSigned && number->bSigned && static_cast<std::int64_t>(number->nBits) < 0;
    char* const start = m_arDigits.data();
    char* digits = start;
    if (negative) *digits++ = '-';
    digits = std::to_chars(digits, start + m_arDigits.size(), negative ? 0 - number->nBits : bits).ptr;
    text = {start, static_cast<std::size_t>(digits - start)};
  } else {
    const auto* number = std::get_if<Extended>(&argument.value);
    if (!number) return false;
    m_strText = FloatToStrF(*number, TFloatFormat::ffFixed, 18, 2, FormatSettings());
    text = m_strText;
  }
  ++m_nPosition;
  return true;
}

}  // namespace velmar
