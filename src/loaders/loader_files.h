// The stored state that the loaders of both threads read or clean up alike.
#pragma once

#include <string_view>

#include "model/market/ticker_info.h"

namespace velmar {

class TCustomAfterDateManager;

// Applies every stored market-hours file. strClass names the caller in logs.
void LoadMarketHoursFiles(TCustomAfterDateManager& Sessions, std::string_view strClass);
// Drops the import marks that name no exchange. Never throws.
void CleanConsistencyKeys();

// What an asset takes of its stored ticker information.
inline TNewTickerInfo DescriptionFrom(const TExchangeManager& exchanges, const TNewTickerInfo& stored) {
  TNewTickerInfo description;
  CopyNewTickerInfo(exchanges, description, stored);
  return description;
}

}  // namespace velmar
