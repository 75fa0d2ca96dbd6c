// Keys that pair an asset with something else, and the order in which assets are shown. Plain values.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"
#include "model/market/quote_identifier.h"

namespace velmar {

// Sorts assets by their names, as people read them.
struct TAssetIdentifierComparer {
  static int Compare(const TAssetIdentifier& left, const TAssetIdentifier& right);
  bool operator()(const TAssetIdentifier& left, const TAssetIdentifier& right) const {
    return Compare(left, right) < 0;
  }
};

// The date counts to the millisecond.
struct TAssetDate {
  TAssetIdentifier AssetID;
  TDateTime dtDate = 0;

  friend bool operator==(const TAssetDate& a, const TAssetDate& b) {
    return a.AssetID == b.AssetID && CompareDateTimeMS(a.dtDate, b.dtDate) == 0;
  }
};

VELMAR_ENUM(TIndexingType, std::uint8_t, itSubtraction, itDivision, itSum, itMultiplication);

// Combines the prices of a series with those of a second asset.
struct TAssetIndexer {
  TAssetIdentifier IndexedAsset;
  TIndexingType itIndexingType{};
  std::int32_t nAssetMultiplier = 0;
  std::int32_t nIndexerMultiplier = 0;

  bool operator==(const TAssetIndexer&) const = default;
};

// Null stands for no indexer.
inline bool SameAssetIndexer(const TAssetIndexer* a, const TAssetIndexer* b) { return a && b ? *a == *b : a == b; }

}  // namespace velmar

template <>
struct std::hash<velmar::TAssetDate> {
  std::size_t operator()(const velmar::TAssetDate& key) const {
    return velmar::HashCombine(std::hash<velmar::TAssetIdentifier>{}(key.AssetID),
                               velmar::DateTimeToMilliseconds(key.dtDate));
  }
};
