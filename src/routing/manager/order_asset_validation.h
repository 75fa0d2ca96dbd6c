// The checks of an order that look at the asset as a whole and at the account that sends it: whether the asset may
// be traded at all, and whether the order's total value lies between the asset's minimum and the largest value. They
// read the routing manager's accounts and brokers and the loader's assets, so they run on the connector thread under
// the engine lock. Like the other checks of an order, a refusal answers false and leaves the user's text in Message.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoManager;

// The total value of the order against the asset's minimum and the largest value; the caller passes an empty text,
// which a refusal of a crypto asset fills. An unknown asset passes.
bool ValidateTotalValueOrder(const TRoteamentoManager& Routing, std::string& Message, const TAssetIdentifier& AssetID,
                             std::int32_t nCorretoraID, double dPrice, std::int64_t nQtd);
// Whether the asset may be traded from the account of the routing manager at all. An nAtivoType of 255 takes the
// kind from the asset.
bool ValidateAtivo(const TRoteamentoManager& Routing, std::string& Message, const TAssetIdentifier& AssetID,
                   bool bIgnoreDeferred, const TAccountDescription& AccountDescription, bool bAcceptTestTickers,
                   std::uint8_t nAtivoType);

}  // namespace velmar
