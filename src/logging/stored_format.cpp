#include "logging/stored_format.h"

#include <fmt/core.h>

#include <bit>
#include <cstring>
#include <optional>

#include "core/log_name.h"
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
  if (format == "%m") return pkCurrency;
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

std::string_view TFormat::TArgumentTexts::FormatGeneral(const TFormatArg& specifier) {
  const std::size_t first = m_nPosition;
  std::vector<velmar::TFormatArg>& taken = m_Room.arTaken;
  taken.clear();
  try {
    std::vector<std::string>& made = m_Room.arMade;
    if (made.size() < specifier.nArgCount) made.resize(specifier.nArgCount);
    for (; taken.size() < specifier.nArgCount; ++m_nPosition)
      taken.push_back(CheckedAt(m_Block.arArgs, m_nPosition).View(m_Block.strTexts, made[taken.size()]));
    m_Room.strText = FormatArgs(specifier.strFmtText, taken);
  } catch (const std::exception& error) {
    m_Room.strText = fmt::format(
        "<formatting error | TSemiStructuredLogWriter.DoAppendLog: Error while formatting arguments {} "
        "to {} of '{}' | nArgPos={} nBlockArgPos={} | Error={}>",
        first, first + specifier.nArgCount, m_Block.strFmtText, m_nPosition, taken.size(), error.what());
  }
  return m_Room.strText;
}

// A text is valid until another is made. An amount of money has the settings' own decimals, as the formatter
// gives "%m".
std::string_view TFormat::TArgumentTexts::FixedText(const TVarRecByCopy& argument, bool bCurrency) {
  const auto [mantissa, high] = argument.ExtendedBits();
  const TFormatSettings& settings = FormatSettings();
  return m_Room.KnownFixed.Find({mantissa, high, bCurrency, &settings}, [&](std::string& text) {
    const Extended value = argument.ExtendedValue();
    text = bCurrency ? FloatToStrF(value, TFloatFormat::ffCurrency, 18, settings.CurrencyDecimals, settings)
                     : FloatToStrF(value, TFloatFormat::ffFixed, 18, 2, settings);
  });
}

// A text is valid until another is made.
std::string_view TFormat::TArgumentTexts::DateText(const TLogDateArg& date) {
  return m_Room.KnownDates.Find({std::bit_cast<std::uint64_t>(date.dtValue), date.Text, date.pSettings},
                                [&](std::string& text) { date.Text(date.dtValue, *date.pSettings, text); });
}

// A text is valid until another is made.
std::string_view TFormat::TArgumentTexts::ValueText(const TLogValueArg& record) {
  static_assert(sizeof(TTextRoom::TValueKey::arWords) == TLogValueArg::c_nBytes);
  TTextRoom::TValueKey key{.Text = record.Text, .pSettings = record.pSettings};
  std::memcpy(key.arWords.data(), record.arBytes.data(), sizeof(key.arWords));
  return m_Room.KnownValues.Find(
      key, [&](std::string& text) { record.Text(record.arBytes.data(), *record.pSettings, text); });
}

// The name that the text log's lines show too, made once for the process by its naming function.
std::string_view TFormat::TArgumentTexts::NameText(const TLogEnumArg& name) {
  using TNameOf = decltype(TLogEnumArg::Text);
  return log_name_detail::RememberedName(
      reinterpret_cast<log_name_detail::TAnyNameOf>(name.Text), name.nValue,
      [](log_name_detail::TAnyNameOf nameOf, std::int64_t value) { return reinterpret_cast<TNameOf>(nameOf)(value); });
}

}  // namespace velmar
