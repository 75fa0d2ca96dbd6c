// The stored state that the loaders of both threads read or clean up alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "model/market/asset_identifier.h"
#include "model/market/ticker_info.h"
#include "platform/bytes.h"

namespace velmar {

class TCustomAfterDateManager;

// Applies every stored market-hours file. strClass names the caller in logs.
void LoadMarketHoursFiles(TCustomAfterDateManager& Sessions, std::string_view strClass);
// The text of a stored market-hours file, as the sessions parse it (ParseAfterRecords or ParseMkSessions, by the
// version of its folder).
std::string MarketHoursFileText(TByteSpan File);
// Drops the import marks that name no exchange. Never throws.
void CleanConsistencyKeys();

// The synthetic-asset file: a version byte, then one framed record per asset. The reader hands over each whole
// record and passes over those it cannot read; a frame that cannot be found throws, after the assets before it.
void ReadSyntheticAssetFile(TByteSpan File, const std::function<void(const TAssetIdentifier&)>& Take);
TBytes BuildSyntheticAssetFile(const std::unordered_set<TAssetIdentifier>& Assets);

// What an asset takes of its stored ticker information.
inline TNewTickerInfo DescriptionFrom(const TExchangeManager& exchanges, const TNewTickerInfo& stored) {
  TNewTickerInfo description;
  CopyNewTickerInfo(exchanges, description, stored);
  return description;
}

}  // namespace velmar
