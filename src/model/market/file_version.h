// The four-part version of a program file. A plain value.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

// A later version compares greater.
struct TFileVersionRec {
  std::uint32_t Major = 0;
  std::uint32_t Minor = 0;
  std::uint32_t Release = 0;
  std::uint32_t Build = 0;

  auto operator<=>(const TFileVersionRec&) const = default;
};

std::string FileVersionToStr(const TFileVersionRec& version);
// A part that is missing, or is no number, reads as 0.
TFileVersionRec StrToFileVersion(std::string_view text);

}  // namespace velmar
