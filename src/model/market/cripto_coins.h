// The two coins in the ticker of a crypto pair or contract: BTC/USDT, BTCUSDT-PERP. Pure functions, usable from any
// thread.
#pragma once

#include <string>
#include <string_view>

#include "model/market/asset_identifier.h"

namespace velmar {

std::string GetCriptoBaseCoin(std::string_view ticker);
std::string GetCriptoQuoteCoin(std::string_view ticker);
// The base coin up to its first '-'.
std::string GetCriptoBaseSymbol(std::string_view ticker);

inline std::string GetCriptoBaseCoin(const TAssetIdentifier& asset) { return GetCriptoBaseCoin(asset.strTicker); }
inline std::string GetCriptoQuoteCoin(const TAssetIdentifier& asset) { return GetCriptoQuoteCoin(asset.strTicker); }

// Whether they are the pairs X/Y and Y/X.
bool IsInverseCriptoPair(const TAssetIdentifier& a, const TAssetIdentifier& b);

}  // namespace velmar
