// What the routing manager, the brokers, the accounts and the positions take of the user's routing settings: how
// results are shown, the currency of the view, and the identifiers of a coin's pair and balance that follow from it.
// The functions read assets, so they run on the connector thread. What the trading layer shares without the settings
// is declared in routing/common/routing_utils.h; what asks the routing manager itself, the accounts and brokers it
// knows and the wallet rules of orders, is declared in the headers included below, one for each source that defines
// it.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "routing/common/routing_utils.h"
#include "routing/manager/routing_utils_accounts.h"
#include "routing/manager/routing_utils_wallets.h"

namespace velmar {

class TBaseDataLoader;
class TCustomAsset;
class TRotConfigManager;

// Assets.

// A crypto coin as the pair that it is valued in: "BTC" becomes "BTC/" and the coin, or, when no coin is given, the
// currency of the view of Settings, or "USD" without settings. Loader tells the spot coins; without one nothing
// changes.
void GetPositionAssetIDAdjusted(TBaseDataLoader* Loader, const TRotConfigManager* Settings,
                                const TAssetIdentifier& AssetID, const std::string& Coin,
                                TAssetIdentifier& AdjustedAssetID);
// The identifier of a coin's balance, on the coin-balance exchange when bBalanceExchange is set.
void GetAssetIDSaldo(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const TAssetIdentifier& AssetID,
                     bool bBalanceExchange, TAssetIdentifier& SaldoAssetID);

// Results and values. Settings are the user's routing settings, which may be null; the forms of an identifier find
// the asset in Loader.

// False when the routing settings show results in percent only.
bool ShowValueResults(const TRotConfigManager* Settings);
// Results in points: the derivatives exchange, and futures, indexes, bonds and commodities.
bool IsPointsResultAsset(const TRotConfigManager* Settings, const TCustomAsset* Asset);
bool IsPointsResultAssetID(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const TAssetIdentifier& AssetID);
// Results in pips: forex.
bool IsPipsResultAsset(const TRotConfigManager* Settings, const TCustomAsset* Asset);
bool IsPipsResultAssetID(TBaseDataLoader* Loader, const TRotConfigManager* Settings, const TAssetIdentifier& AssetID);

// The value of an order in money; dQtd is in shown units.
double GetContractOrderValue(const TRotConfigManager* Settings, const TCustomAsset& Asset, double dQtd, double dPrice);

// Accounts.

// The currency code of the routing settings' view; empty without routing settings.
std::string GetCurrencyViewText(const TRotConfigManager* Settings);

}  // namespace velmar
