// A format text as the structured log stores it: every specifier reduced to "%s" and kept apart. A plain value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logging/structured_log.h"

namespace velmar {

struct TFormat {
  struct TFormatArg {
    std::string strFmtText;     // from the "%" to the conversion character
    std::size_t nArgCount = 1;  // and one more for each "*"
  };

  static TFormat Parse(std::string_view text);

  // One text per specifier. Where an argument is missing or does not fit, the text says so.
  std::vector<std::string> FormatArguments(const TFmtBlock& block) const;

  std::string strFmtText;
  std::vector<TFormatArg> arArgs;
};

}  // namespace velmar
