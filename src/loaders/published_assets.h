// Assets of the data loader that the start-up publishes, for code that has no owner to name a loader: the exported
// functions, the start-up and the calculation daemon. The trading layer takes its assets from the loader of the
// manager that made its objects (`FindAsset(Loader, ...)` in asset.h) and does not include this header.
#pragma once

#include <string_view>

#include "loaders/asset.h"

namespace velmar {

// Null while nothing is published, and for an asset that the loader does not hold.
TAsset* FindAsset(const TAssetIdentifier& AssetID);
// Null also for a malformed identifier and for a replay asset without a replay. strFromClass names the caller in logs.
TAsset* FindOrCreateAsset(const TAssetIdentifier& AssetID, std::string_view strFromClass = {});

}  // namespace velmar
