// Whether the gain and loss legs of an order's OCO strategy lie far enough from the entry to be placed: legs in
// percent or money at least one price increment away, a gain and a loss leg of one index together at least four, and
// for crypto assets every leg's value above the asset's minimum notional. A plain routine with no state; it reads the
// asset and its quote, so it runs where orders are sent, under the engine lock.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"

namespace velmar {

class TBaseDataLoader;
class TRotConfigManager;
struct StrategyDefinitionRec;

// False with the user's text in strMsg for the first leg or pair that fails; a null definition fails as not found.
// dPrice is the entry price, -1 for none. The definition is only read. Loader holds the asset; none finds no asset.
// Amounts of money are named in the currency of the view of Settings, the user's routing settings, which may be null.
bool ValidateGainLoss(TBaseDataLoader* Loader, const TRotConfigManager* Settings, std::int64_t nQtd,
                      const TAssetIdentifier& AssetID, const StrategyDefinitionRec* Definition, std::string& strMsg,
                      double dPrice);

}  // namespace velmar
