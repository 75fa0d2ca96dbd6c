#include "routing/manager/routing_position_lookups.h"

#include "routing/accounts/roteamento_account.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_account_lookups.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {

TRoteamentoBasicPosition* GetPositionByAccountDesc(TRoteamentoManager& Routing, const TAccountDescription& Desc) {
  // Wallets have positions of their own, which the wallet manager keeps; one of another account is not this one's.
  if (Desc.nWalletID != 0) {
    TWalletPosition* wallet = Routing.GetWalletManager()->GetWalletByDescription(Desc);
    return wallet && wallet->Account() == Desc.strAccountID ? wallet : nullptr;
  }
  TRoteamentoBasicAccount* account = GetBasicAccountByDesc(Routing, Desc);
  return account ? account->Position() : nullptr;
}

TRoteamentoBasicAsset* GetBasicAssetByDesc(TRoteamentoManager& Routing, const TAccountDescription& Desc,
                                           const TAssetIdentifier& AssetID, std::int32_t nHedgeID) {
  const TRoteamentoBasicPosition* position = GetPositionByAccountDesc(Routing, Desc);
  return position ? position->GetBasicAsset(AssetID, nHedgeID) : nullptr;
}

TRoteamentoBasicAsset* GetPositionAssetByDesc(const TRoteamentoManager& Routing, const TAccountDescription& AccDesc,
                                              const TAssetIdentifier& AssetID, std::int32_t nHedgeID) {
  TRoteamentoAccount* account = GetRoteamentoAccountByDesc(Routing, AccDesc);
  if (!account) return nullptr;
  if (!AccDesc.strSubAccountID.empty())
    return account->Positions().GetSubPositionAsset(AccDesc.strSubAccountID, AssetID, nHedgeID);
  return account->Positions().GetPositionAsset(AssetID, nHedgeID);
}

}  // namespace velmar
