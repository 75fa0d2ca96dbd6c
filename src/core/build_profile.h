// What this build of the library is: its edition, product codes and version. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"

namespace velmar {

constexpr bool IsVelmarDLL() { return true; }
constexpr bool ZaDideverOZO() { return true; }
constexpr bool IsVelmarAPI() { return false; }
constexpr bool IsReleaseBuild() { return true; }
constexpr bool IsAlternateEditionBuild() { return false; }
constexpr bool IsOrrinBuild() { return false; }
constexpr bool IsMarlowBuild() { return false; }
constexpr bool IsTaskEditionBuild() { return false; }
constexpr bool IsQuillonBuild() { return false; }
constexpr bool IsRiskEditionBuild() { return false; }
constexpr bool IsInternalBuild() { return false; }
constexpr bool IsVoskBuild() { return false; }

inline constexpr std::uint8_t c_nProductFamily = 1;
inline constexpr std::uint8_t c_nProductCode = 253;

constexpr bool IsProductFamily0() { return c_nProductFamily == 0; }
constexpr bool IsProductFamily1() { return c_nProductFamily == 1; }
constexpr bool IsProductFamily2() { return c_nProductFamily == 2; }

// The logins send it as four bytes.
struct TLibraryVersion {
  std::uint8_t nMajor;
  std::uint8_t nMinor;
  std::uint8_t nRelease;
  std::uint8_t nBuild;
};
static_assert(sizeof(TLibraryVersion) == 4);

inline constexpr TLibraryVersion c_LibraryVersion = {1, 0, 0, 1};

// "1.0.0.1".
std::string GetVersionText();
std::string GetModuleVersionStr();
// With " 32 Bits" appended.
std::string GetVersionText32();

// The update channel.
VELMAR_ENUM(TVelmarVersionType, std::uint8_t, putStable, putBeta, putAlpha);

// Empty for an unlisted channel.
std::string VersionTypeToString(TVelmarVersionType channel, bool bCapitalised);

// The names of the codes by which servers identify a product family and a product.
std::string ProductLineToStr(std::uint8_t family);
std::string ProductEditionToStr(std::int32_t product);
std::string ProductInstallWord(std::uint8_t product);
std::string ProductUpdateChannelWord(std::uint8_t product);
std::string ProductPartnerDisplayName(std::uint8_t product);

}  // namespace velmar
