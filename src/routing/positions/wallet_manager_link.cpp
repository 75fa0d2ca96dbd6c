/*
 * Forwards questions from wallets, their assets and their group to the wallet manager, which is
 * looked up through the routing manager on each call, so no pointer to it is kept here. The
 * account, wallet, asset, group and transfer functions test that lookup and fall back to an empty
 * text, null or false. The favourite and copy-service functions use the result directly and
 * therefore belong to the time when a wallet manager exists.
 */
#include "routing/positions/wallet_manager_link.h"

#include "model/market/currency.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"

namespace velmar {

// The wallets, their positions, groups and transfers: the wallet manager's answers, or those for none while the
// routing manager has no wallet manager.

namespace {

TWalletManager* Wallets(TRoteamentoManager& Routing) { return Routing.GetWalletManager(); }

}  // namespace

std::string WalletAccountCurrencyText(TRoteamentoManager& Routing) {
  const TWalletManager* wallets = Wallets(Routing);
  return wallets ? wallets->AccCurrencyStr() : std::string();
}

std::uint8_t WalletAccountCurrency(TRoteamentoManager& Routing) {
  // Without a wallet manager the empty text goes through the same conversion, so the byte and the
  // text always come from one source.
  return StrToCurrency(WalletAccountCurrencyText(Routing));
}

void NotifyWalletFinancialResult(TRoteamentoManager& Routing, TWalletPosition* Wallet,
                                 TRoteamentoWalletAsset* WalletAsset, TFinancialResultChangeType frcType) {
  // With no wallet manager there are no listeners to reach, and the change is dropped.
  if (TWalletManager* wallets = Wallets(Routing)) wallets->UpdateFinancialResult(Wallet, WalletAsset, frcType);
}

TWalletPosition* FindWalletByDescription(TRoteamentoManager& Routing, const TAccountDescription& AccDesc) {
  const TWalletManager* wallets = Wallets(Routing);
  // Null has two causes that the caller cannot tell apart: no wallet manager, or no wallet with
  // this description.
  return wallets ? wallets->GetWalletByDescription(AccDesc) : nullptr;
}

TRoteamentoWalletAsset* FindWalletPositionAsset(TRoteamentoManager& Routing, const TAccountDescription& AccDesc,
                                                const TAssetIdentifier& AssetID) {
  const TWalletManager* wallets = Wallets(Routing);
  return wallets ? wallets->GetPositionAsset(AccDesc, AssetID) : nullptr;
}

TWalletGroup* FindManagerWalletGroup(TRoteamentoManager& Routing) {
  const TWalletManager* wallets = Wallets(Routing);
  return wallets ? wallets->WalletGroup() : nullptr;
}

// The copy-service instances and favourites: the wallet manager's answers.

bool IsFavoriteWallet(TRoteamentoManager& Routing, std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                      std::int64_t nInstanceID) {
  return Routing.GetWalletManager()->Favorites().IsFavorite(nBrokerID, nUserID, nWalletID, nInstanceID);
}

TBrokerConnectionState WalletInstanceConnectionState(TRoteamentoManager& Routing, std::int64_t nInstanceID) {
  return Routing.GetWalletManager()->CopyQueries().GetInstanceConnectionState(nInstanceID);
}

bool IsValidWalletInstance(TRoteamentoManager& Routing, std::int64_t nInstanceID) {
  return Routing.GetWalletManager()->CopyQueries().GetIsValidInstance(nInstanceID);
}

std::string WalletInstanceName(TRoteamentoManager& Routing, std::int64_t nInstanceID) {
  const TWalletInstance* instance = Routing.GetWalletManager()->CopyQueries().GetInstanceInfo(nInstanceID, false);
  // The name is returned as a string of its own, so the caller holds no reference into the
  // instance.
  return instance ? instance->Name() : std::string();
}

bool SendWalletTransfer(TRoteamentoManager& Routing, const TAccountDescription& Origin,
                        const TAccountDescription& Destination, const TAssetIdentifier& AssetID, std::int64_t nQtd,
                        TOrderSide Side, bool bUseQuotePrice) {
  TWalletManager* wallets = Wallets(Routing);
  // The short circuit makes a missing wallet manager look like a refused transfer. The empty
  // braces pass a default value for the argument between the side and the quote-price flag.
  return wallets &&
         wallets->Orders().SendTransferWalletAsset(Origin, Destination, AssetID, nQtd, Side, {}, bUseQuotePrice);
}

// The manager tells its group of every position change itself, so the group needs no place among the listeners.
void AddWalletGroupListener(TWalletGroup* /*Group*/) {}

}  // namespace velmar
