#include "model/market/icon_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace velmar {
namespace {

TEST(IconTypes, TextsListTheirPartsInTheirOwnOrders) {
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

  const std::unordered_set icons = {icon, withResource, lowerCase, icon.WithDecoration(TIconDecoration::idDelay)};
  EXPECT_EQ(icons.size(), 3U);
}

}  // namespace
}  // namespace velmar
