/*
 * Decides whether the wallet behind an order may trade an asset, through a chain of early exits.
 * Wallets of other kinds pass at once, then the replay and fractional bans apply, and last the
 * wallet's own allow lists. A refusal leaves its reason in Message, and a pass leaves it empty.
 */
#include "routing/manager/routing_utils_wallets.h"

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/market/exchange_manager.h"
#include "model/market/security_types.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_position.h"

namespace velmar {

bool ValidateWalletAsset(TRoteamentoManager& Routing, const TAccountDescription& AccountDescription,
                         const TAssetIdentifier& AssetID, std::string& Message) {
  Message.clear();
  const TWalletPosition* wallet = Routing.GetWalletManager()->GetWalletByDescription(AccountDescription);
  if (!wallet ||
      (wallet->WalletType() != TWalletType::wtSignalAdmin && wallet->WalletType() != TWalletType::wtSignalMAM))
    return true;
  // Without a loader both bans are skipped, and an asset that the loader does not find passes the
  // fractional test; the allow lists below still apply.
  if (TBaseDataLoader* loader = Routing.DataLoader()) {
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
  const TWalletAllowedAssets& allowed = wallet->AllowedAssets();
  if (wallet->CopyFields().InstanceID() == -1 || !allowed.TypeAssets()) return true;
  // One match is enough: an asset that is not listed itself still passes through its group.
  if (allowed.IsAllowedAsset(AssetID) || allowed.IsAllowedAssetGroup(AssetID)) return true;
  Message = RotText("ErrorWalletCantSendAssetOrder");
  // Each list is added only when it has entries, so the text never ends in a bare heading.
  if (const std::string tickers = allowed.AllowedAssetsTickers(); !tickers.empty())
    Message += "\r\n" + RotText("AllowedAssets") + tickers;
  if (const std::string groups = allowed.AllowedAssetGroups(); !groups.empty())
    Message += "\r\n" + RotText("AllowedAssetGroups") + groups;
  return false;
}

}  // namespace velmar
