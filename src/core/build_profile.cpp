/*
 * Formats the library version and maps channel and product codes to display names and words. Each
 * function builds its result from its argument and constants alone, and unknown codes get a
 * fallback text instead of an error.
 */
#include "core/build_profile.h"

#include <fmt/core.h>

#include "core/constant_texts.h"

namespace velmar {

std::string GetModuleVersionStr() {
  const auto [major, minor, release, build] = c_LibraryVersion;
  return fmt::format("{}.{}.{}.{}", major, minor, release, build);
}

std::string GetVersionText() { return GetModuleVersionStr(); }

std::string GetVersionText32() { return GetVersionText() + " 32 Bits"; }

std::string VersionTypeToString(TVelmarVersionType channel, bool bCapitalised) {
  switch (channel) {
    case TVelmarVersionType::putStable: return bCapitalised ? "Stable" : "stable";
    case TVelmarVersionType::putBeta: return bCapitalised ? "Beta" : "beta";
    case TVelmarVersionType::putAlpha: return bCapitalised ? "Alpha" : "alpha";
  }
  // Reached by a value outside the enumeration, such as one cast from a received number.
  return "";
}

// For example, 7 gives "Unknown(7)", while 255 gives plain "Unknown".
std::string ProductLineToStr(std::uint8_t family) {
  switch (family) {
    case 0: return "All";
    case c_nProductFamily: return std::string(c_strProductDisplayName);
    case 255: return "Unknown";
    default: return fmt::format("Unknown({})", family);
  }
}

// Compares the whole 32-bit code: 509, whose low byte is 253, is still "Unknown Dll".
std::string ProductEditionToStr(std::int32_t product) {
  return std::string(product == c_nProductCode ? c_strProductDisplayName : "Unknown Dll");
}

std::string ProductInstallWord(std::uint8_t product) { return product == c_nProductCode ? "velmardll" : "unknown"; }

std::string ProductUpdateChannelWord(std::uint8_t product) { return ProductInstallWord(product); }

// No partner brand is known to this build, so every code takes the main product's name.
std::string ProductPartnerDisplayName(std::uint8_t) { return std::string(c_strProductDisplayName); }

}  // namespace velmar
