// Whether an exchange or an asset belongs to a replay, and whether an asset's replay runs, as the process's exchange
// and replay managers tell; false while the manager asked does not exist.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"

namespace velmar {

inline bool IsReplayExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(nBolsa);
}

inline bool IsReplayExchange(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

inline bool HasActiveReplay(const TAssetIdentifier& AssetID) {
  IReplayManager* replays = g_ReplayManager;
  return replays && replays->HasActiveReplay(AssetID, false);
}

}  // namespace velmar
