// The wallet rules of orders: whether a master wallet may trade an asset. It reads the routing manager's wallets and
// the loader's assets, so it runs on the connector thread.
#pragma once

#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoManager;

// True unless the description names a signal or multi-account master wallet that may not trade the asset: a replay
// asset, a fractional one, or, for a wallet run by a copy instance, one outside its allowed assets and asset groups.
// Message is cleared first and holds the refusal.
bool ValidateWalletAsset(TRoteamentoManager& Routing, const TAccountDescription& AccountDescription,
                         const TAssetIdentifier& AssetID, std::string& Message);

}  // namespace velmar
