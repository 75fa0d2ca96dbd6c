/*
 * Converts a file version to and from its dotted text.
 */
#include "model/market/file_version.h"

#include <fmt/format.h>

#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {

std::string FileVersionToStr(const TFileVersionRec& version) {
  return fmt::format("{}.{}.{}.{}", version.Major, version.Minor, version.Release, version.Build);
}

TFileVersionRec StrToFileVersion(std::string_view text) {
  const std::vector<std::string> parts = Split(text, '.');
  const auto part = [&](std::size_t index) {
    // The index test lets short texts through: "1.2" gives 1, 2, 0, 0. A fifth part is ignored.
    return static_cast<std::uint32_t>(index < parts.size() ? StrToIntDef(parts[index], 0) : 0);
  };
  return {part(0), part(1), part(2), part(3)};
}

}  // namespace velmar
