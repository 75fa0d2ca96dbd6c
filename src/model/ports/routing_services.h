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

}  // namespace velmar
