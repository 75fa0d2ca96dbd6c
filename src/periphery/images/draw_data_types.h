// The effects with which images are drawn, and the colour record of the image lists. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/enum_names.h"
#include "model/market/display_types.h"

namespace velmar {

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

VELMAR_ENUM(TImageArgType, std::uint8_t, iatDisabled, iatGrayScale, iatOpacity, iatColor);

struct TImageArg {
  TImageArgType argType{};
  // For iatOpacity its low byte is the alpha; for iatColor it is 0xAARRGGBB, the top byte unused.
  std::uint32_t nValue = 0;

  std::uint8_t nAlpha() const { return static_cast<std::uint8_t>(nValue & 0xFF); }
  std::uint32_t Color() const { return nValue; }
  static TImageArg Opacity(std::uint8_t alpha) { return {TImageArgType::iatOpacity, alpha}; }
  static TImageArg SolidColor(std::uint32_t argb) { return {TImageArgType::iatColor, argb}; }
};

using TImageArgs = std::span<const TImageArg>;

// The first argument of that type.
std::optional<TImageArg> FindImageArg(TImageArgs args, TImageArgType type);

struct TBrivantoColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  std::uint8_t Alpha = 0;

  // Opaque.
  static TBrivantoColor Create(TColor color);
  TColor ToColor() const { return Red + Green * 256 + Blue * 65536; }
  bool operator==(const TBrivantoColor&) const = default;
};
static_assert(sizeof(TBrivantoColor) == 4);

}  // namespace velmar
