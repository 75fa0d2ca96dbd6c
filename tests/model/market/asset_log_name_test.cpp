#include "model/market/asset_log_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmar {
namespace {

using enum TFeedType;

// The name that an entry makes from what it kept, after the asset itself is gone: kept as bytes up to 21 of a
// ticker, named at once beyond that.
TEST(AssetLogName, AnEntryNamesTheAssetAsItsTextDoes) {
  const std::string longest(21, 'T'), beyond(22, 'T');
  const std::pair<TAssetIdentifier, std::string> cases[] = {
      {{"PETR4", 'B'}, "PETR4_B_0"},
      {{"WDOF25", 'F', ftReplay}, "WDOF25_F_1"},
      {{"IBOV", 0}, "IBOV"},
      {{"PETR4", 'B', ftUnknown}, "PETR4"},
      {{"X", '/'}, "X_47_0"},
      {{"X", 200, ftBTC}, "X_200_2"},
      {TAssetIdentifier::Clear(), "_ _0"},
      {{longest, 'B'}, longest + "_B_0"},
      {{beyond, 'B'}, beyond + "_B_0"},
      {{std::string(301, 'A'), 'B'}, std::string(290, 'A') + "_B_0"},
  };
  for (const auto& [asset, text] : cases) {
    std::optional<TAssetIdentifier> kept = asset;
    TFmtBlock entry("AssetID=%s", {LogAssetName(*kept)});
    kept.reset();
    EXPECT_EQ(entry.ToString(), "AssetID=" + text);
  }
}

}  // namespace
}  // namespace velmar
