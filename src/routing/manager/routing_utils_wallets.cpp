#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/market/exchange_manager.h"
#include "model/market/security_types.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/wallet_manager_link.h"
#include "routing/positions/wallet_position.h"

namespace velmar {

bool ValidateWalletAsset(TRoteamentoManager* Routing, const TAccountDescription& AccountDescription,
                         const TAssetIdentifier& AssetID, std::string& Message) {
  Message.clear();
  const TWalletPosition* wallet = FindWalletByDescription(Routing, AccountDescription);
  if (!wallet ||
      (wallet->WalletType() != TWalletType::wtSignalAdmin && wallet->WalletType() != TWalletType::wtSignalMAM))
    return true;
  if (TBaseDataLoader* loader = DataLoaderOf(Routing)) {
    const TExchangeManager* exchanges = g_ExchangeManager;
    if (exchanges && exchanges->IsReplay(AssetID.nBolsa)) {
      Message = RotText("ErrorWalletCantSendAssetOrder");
      return false;
    }
    const TAsset* asset = loader->GetAsset(AssetID, {.strFromClass = "ValidateWalletAsset"});
    if (asset && asset->SecuritySubType() == TSecuritySubType::ssFractionary) {
      Message = RotText("ErrorWalletCantSendFracOrder");
      return false;
    }
  }
  if (wallet->CopyFields().InstanceID() == -1 || !wallet->TypeAssets()) return true;
  if (wallet->IsAllowedAsset(AssetID) || wallet->IsAllowedAssetGroup(AssetID)) return true;
  Message = RotText("ErrorWalletCantSendAssetOrder");
  if (const std::string tickers = wallet->AllowedAssetsTickers(); !tickers.empty())
    Message += "\r\n" + RotText("AllowedAssets") + tickers;
  if (const std::string groups = wallet->AllowedAssetGroups(); !groups.empty())
    Message += "\r\n" + RotText("AllowedAssetGroups") + groups;
  return false;
}

}  // namespace velmar
