// The instruments that the exchange keeps for tests. A fixed table, usable from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "model/market/asset_identifier.h"

namespace velmar {

struct TTestTicker {
  std::string_view strTicker;
  std::uint8_t nBolsa = 0;
};

// The table lives as long as the process.
std::span<const TTestTicker> TestTickers();
// The ticker's place in the table, or -1.
int BolsaIndexByName(std::string_view ticker);
inline bool IsTestTicker(const TAssetIdentifier& asset) { return BolsaIndexByName(asset.strTicker) >= 0; }

}  // namespace velmar
