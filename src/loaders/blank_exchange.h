// Registers of objects by asset, in which a ticker may be filed before its exchange is known.
#pragma once

#include <memory>
#include <unordered_map>

#include "model/market/asset_identifier.h"

namespace velmar {

template <class Item>
using TAssetRegister = std::unordered_map<TAssetIdentifier, std::unique_ptr<Item>>;

// The asset's item, or null. One filed under the blank exchange moves to the asset's key, and `rename(Item&)` tells it.
template <class Item, class Rename>
Item* FindOrAdoptBlank(TAssetRegister<Item>& items, const TAssetIdentifier& AssetID, Rename&& rename) {
  if (const auto found = items.find(AssetID); found != items.end()) return found->second.get();
  if (AssetID.nBolsa == ' ') return nullptr;

  auto blank = items.extract(TAssetIdentifier{AssetID.strTicker, ' '});
  if (!blank) return nullptr;
  Item& item = *blank.mapped();
  blank.key() = AssetID;
  items.insert(std::move(blank));
  rename(item);
  return &item;
}

}  // namespace velmar
