#include "logging/stored_format.h"

#include <fmt/core.h>

#include <optional>

#include "platform/exceptions.h"

namespace velmar {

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
      format.arArgs.push_back(std::move(*open));
      open.reset();
    }
  }
  return format;
}

std::vector<std::string> TFormat::FormatArguments(const TFmtBlock& block) const {
  std::vector<std::string> texts;
  texts.reserve(arArgs.size());
  std::vector<velmar::TFormatArg> taken;
  std::size_t position = 0;
  for (const auto& [specifier, count] : arArgs) {
    const std::size_t first = position;
    taken.clear();
    try {
      for (; taken.size() < count; ++position) taken.push_back(CheckedAt(block.arArgs, position).View());
      texts.push_back(FormatArgs(specifier, taken));
    } catch (const std::exception& error) {
      texts.push_back(
          fmt::format("<formatting error | TSemiStructuredLogWriter.DoAppendLog: Error while formatting arguments {} "
                      "to {} of '{}' | nArgPos={} nBlockArgPos={} | Error={}>",
                      first, first + count, block.strFmtText, position, taken.size(), error.what()));
    }
  }
  return texts;
}

}  // namespace velmar
