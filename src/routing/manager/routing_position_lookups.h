// The positions and position assets of the routing manager's accounts and wallets, found by an account's description.
// Connector thread.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoBasicAsset;
class TRoteamentoBasicPosition;
class TRoteamentoManager;

// The position of the account, sub-account or wallet that a description names; null when there is none.
TRoteamentoBasicPosition* GetPositionByAccountDesc(TRoteamentoManager& Routing, const TAccountDescription& Desc);
// The position asset of the account, sub-account or wallet that a description names; null without its position.
TRoteamentoBasicAsset* GetBasicAssetByDesc(TRoteamentoManager& Routing, const TAccountDescription& Desc,
                                           const TAssetIdentifier& AssetID, std::int32_t nHedgeID);
// The position asset of a description, asset and hedge id, made on first use; null without a routing account.
TRoteamentoBasicAsset* GetPositionAssetByDesc(const TRoteamentoManager& Routing, const TAccountDescription& AccDesc,
                                              const TAssetIdentifier& AssetID, std::int32_t nHedgeID);

}  // namespace velmar
