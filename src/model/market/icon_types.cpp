/*
 * Builds icon identifiers, describes them as text and hashes them for use as keys. The texts come
 * from the enum names through one helper. The hash of an icon combines its name with the hash of
 * its image list identifier, so both hashes must stay in step with the equality operators in the
 * header.
 */
#include "model/market/icon_types.h"

#include <fmt/format.h>

#include "model/market/asset_identifier.h"
#include "platform/text.h"

namespace velmar {
namespace {

template <class E>
std::string IconText(E value) {
  return EnumStem(value).value_or("Unknown");
}

}  // namespace

std::string IconTypeToString(TIconType type) { return IconText(type); }
std::string IconFormatToString(TIconFormat format) { return IconText(format); }
std::string IconDimensionToString(TIconDimension dimension) { return IconText(dimension); }
// The one theme whose text differs from its enum name.
std::string IconThemeToString(TIconTheme theme) { return theme == TIconTheme::ithColor ? "Colored" : IconText(theme); }
std::string IconDecorationToString(TIconDecoration decoration) { return IconText(decoration); }

TIconIdentifier TIconIdentifier::Create(std::string a_strIcon, TIconType a_IconType, TIconDimension a_IconDimension,
                                        TIconTheme a_IconTheme, TIconFormat a_IconFormat) {
  // The initializer follows the order of the fields, where the format comes before the dimension,
  // and not the order of the parameters. strResource stays empty.
  return {std::move(a_strIcon), a_IconType, a_IconFormat, a_IconDimension, a_IconTheme, TIconDecoration::idNormal};
}

TIconIdentifier TIconIdentifier::CreateExchange(std::uint8_t a_nValue) {
  // fmt prints the byte as a number, so exchange 'Q' becomes "Exchange81".
  return Create(fmt::format("Exchange{}", a_nValue), TIconType::itExchange, TIconDimension::id16x16,
                TIconTheme::ithColor, TIconFormat::ifPNG);
}

TIconIdentifier TIconIdentifier::WithDecoration(TIconDecoration a_Decoration) const {
  auto decorated = *this;
  decorated.IconDecoration = a_Decoration;
  return decorated;
}

// The theme is not part of the text, so two identifiers that differ in theme alone read the same.
std::string TIconIdentifier::ToString() const {
  return fmt::format("{} | {} | {} | {} | {}", strIcon, IconTypeToString(IconType),
                     IconDimensionToString(IconDimension), IconFormatToString(IconFormat),
                     IconDecorationToString(IconDecoration));
}

std::string TServerIconFileData::ToString() const {
  return fmt::format("{} - {} - {} - {} - {} - {} - {} | {}", strName, IconTypeToString(nType),
                     IconFormatToString(nFormat), IconDimensionToString(nDimensions), IconThemeToString(nTheme),
                     strFileName, nFileSize, nChecksum);
}

}  // namespace velmar

// Hashes the raw bytes of the record. This agrees with equality because five one-byte fields fill
// its five bytes, with no padding; a wider field could break that.
std::size_t std::hash<velmar::TImageListIdentifier>::operator()(const velmar::TImageListIdentifier& id) const noexcept {
  return std::hash<std::string_view>{}(velmar::AsChars(velmar::RecordBytes(id)));
}

// The name is trimmed here but not in the comparison, so "ABC" and "ABC " share a hash and are
// still different keys.
std::size_t std::hash<velmar::TIconIdentifier>::operator()(const velmar::TIconIdentifier& id) const noexcept {
  return velmar::HashCombine(std::hash<std::string_view>{}(velmar::TrimView(id.strIcon)),
                             std::hash<velmar::TImageListIdentifier>{}(id.ImageListID()));
}
