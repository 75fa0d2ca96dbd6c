// What the layers below the routing manager ask of it. Any thread may ask, and no answer needs the engine lock.
#pragma once

#include <atomic>

#include "model/market/asset_identifier.h"

namespace velmar {

class IRoutingServices {
 public:
  // Whether the asset's results are shown in points.
  virtual bool IsPointsResultAssetID(const TAssetIdentifier& AssetID) = 0;

 protected:
  ~IRoutingServices() = default;
};

// Not owned: null until the routing manager exists, and cleared before it goes.
inline std::atomic<IRoutingServices*> g_RoutingServices = nullptr;

// Under the engine lock, just before the data loader frees an asset: the routing manager, its wallets and its
// algorithms drop what they hold of it.
class IAssetRemovalNotifiable {
 public:
  virtual void AssetRemoved(const TAssetIdentifier& AssetID) = 0;

 protected:
  ~IAssetRemovalNotifiable() = default;
};

inline std::atomic<IAssetRemovalNotifiable*> g_RoutingAssetRemoval = nullptr;

}  // namespace velmar
