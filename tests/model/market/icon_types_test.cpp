/*
 * Checks how icon values turn into text and when two of them count as the same icon. Identifiers
 * come from the factory functions, are copied with one field changed, and are then compared
 * directly, through their hash or through a set. The enum texts are also given raw numbers that
 * have no name.
 */
#include "model/market/icon_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace velmar {
namespace {

TEST(IconTypes, TextsListTheirPartsInTheirOwnOrders) {
  // The identifier prints dimension before format and leaves out the theme; the file data below
  // prints format first, adds the theme and ends in size and checksum. Format 9 reads Unknown, and
  // a checksum of all ones must print as 4294967295, so it has to stay unsigned.
  EXPECT_EQ(TIconIdentifier::CreateExchange(255).WithDecoration(TIconDecoration{2}).ToString(),
            "Exchange255 | Exchange | 16x16 | PNG | Auction");
  TServerIconFileData file{.strName = "ABC", .strFileName = "abc.svg", .nChecksum = 0xFFFFFFFF, .nFileSize = 1834};
  file.nType = TIconType{1};
  file.nFormat = TIconFormat{9};
  file.nDimensions = TIconDimension{6};
  file.nTheme = TIconTheme{3};
  EXPECT_EQ(file.ToString(), "ABC - Company - Unknown - 54x54 - Colored - abc.svg - 1834 | 4294967295");
}

TEST(IconTypes, TheResourceIsNoPartOfTheIdentity) {
  const auto icon = TIconIdentifier::CreateExchange(0);
  auto withResource = icon;
  withResource.strResource = "flag";
  auto lowerCase = icon;
  lowerCase.strIcon = "exchange0";

  // Four values go in and three stay: withResource equals icon, while a change of letter case or
  // decoration makes a new key.
  const std::unordered_set icons = {icon, withResource, lowerCase, icon.WithDecoration(TIconDecoration::idDelay)};
  EXPECT_EQ(icons.size(), 3U);
}

TEST(IconTypes, BlanksAroundTheNameHashAlikeButDoNotMakeTheSameIcon) {
  const auto icon = TIconIdentifier::Create("ABC", TIconType::itCompany, TIconDimension::id32x32, TIconTheme::ithColor,
                                            TIconFormat::ifSVG);
  auto padded = icon;
  padded.strIcon = " ABC\t";
  EXPECT_NE(padded, icon);
  // Trimming for the hash alone is allowed, since unequal keys may share a hash. Equal keys with
  // different hashes would break an unordered container.
  EXPECT_EQ(std::hash<TIconIdentifier>{}(padded), std::hash<TIconIdentifier>{}(icon));
  EXPECT_EQ(icon.ToString(), "ABC | Company | 32x32 | SVG | Normal");
}

TEST(IconTypes, ADecoratedCopyKeepsEverythingElse) {
  auto icon = TIconIdentifier::Create("PETR4", TIconType::itCompany, TIconDimension::id20x20, TIconTheme::ithBlack,
                                      TIconFormat::ifPNG);
  icon.strResource = "petr";
  const auto delayed = icon.WithDecoration(TIconDecoration::idDelay);
  EXPECT_EQ(delayed.strResource, "petr");
  EXPECT_EQ(delayed.ImageListID(),
            (TImageListIdentifier{TIconType::itCompany, TIconDimension::id20x20, TIconTheme::ithBlack,
                                  TIconFormat::ifPNG, TIconDecoration::idDelay}));
  EXPECT_NE(delayed, icon);
}

TEST(IconTypes, AValueWithoutANameReadsUnknownInEveryText) {
  EXPECT_EQ(IconTypeToString(TIconType{5}), "Unknown");
  EXPECT_EQ(IconFormatToString(TIconFormat{4}), "Unknown");
  EXPECT_EQ(IconDimensionToString(TIconDimension{8}), "Unknown");
  EXPECT_EQ(IconThemeToString(TIconTheme{4}), "Unknown");
  EXPECT_EQ(IconDecorationToString(TIconDecoration{5}), "Unknown");
  EXPECT_EQ(IconThemeToString(TIconTheme::ithUnknown), "Unknown");
  EXPECT_EQ(IconDimensionToString(TIconDimension::id54x54), "54x54");
}

}  // namespace
}  // namespace velmar
