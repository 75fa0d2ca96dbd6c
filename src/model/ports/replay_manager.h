// The replay manager as the layers below it see it. TReplayManager implements it; it is called under the engine lock.
#pragma once

#include <atomic>

#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

class IReplayManager {
 public:
  // Whether any replay runs.
  virtual bool HasActiveReplay() = 0;
  // Whether a replay runs under that identifier or, with bFromRef, replays that asset.
  virtual bool HasActiveReplay(const TAssetIdentifier& AssetID, bool bFromRef) = 0;
  // The day that the replay under that identifier plays, if one does.
  virtual bool GetReplayDate(const TAssetIdentifier& AssetID, TDateTime& dtDate) = 0;
  // How far the replay has come: by a quote's time, and by an offer's.
  virtual void NewReplaySignal(TDateTime dtDate, bool bIsRollBack) = 0;
  virtual void UpdateCurrentClock(TDateTime dtDate) = 0;

 protected:
  ~IReplayManager() = default;
};

// Not owned: null until the manager exists, and cleared before it goes.
inline std::atomic<IReplayManager*> g_ReplayManager = nullptr;

}  // namespace velmar
