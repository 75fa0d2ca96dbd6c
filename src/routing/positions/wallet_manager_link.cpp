#include "routing/positions/wallet_manager_link.h"

#include "model/market/currency.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {

// The wallets, their positions, groups and transfers: the wallet manager's answers, or those for none without a
// routing manager.

namespace {

TWalletManager* Wallets() {
  TRoteamentoManager* routing = g_Roteamento;
  return routing ? routing->GetWalletManager() : nullptr;
}

}  // namespace

std::string WalletAccountCurrencyText() {
  const TWalletManager* wallets = Wallets();
  return wallets ? wallets->AccCurrencyStr() : std::string();
}

std::uint8_t WalletAccountCurrency() { return StrToCurrency(WalletAccountCurrencyText()); }

void NotifyWalletFinancialResult(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                 TFinancialResultChangeType frcType) {
  if (TWalletManager* wallets = Wallets()) wallets->UpdateFinancialResult(Wallet, WalletAsset, frcType);
}

TWalletPosition* FindWalletByDescription(const TAccountDescription& AccDesc) {
  const TWalletManager* wallets = Wallets();
  return wallets ? wallets->GetWalletByDescription(AccDesc) : nullptr;
}

TRoteamentoWalletAsset* FindWalletPositionAsset(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) {
  const TWalletManager* wallets = Wallets();
  return wallets ? wallets->GetPositionAsset(AccDesc, AssetID) : nullptr;
}

TWalletGroup* FindManagerWalletGroup() {
  const TWalletManager* wallets = Wallets();
  return wallets ? wallets->WalletGroup() : nullptr;
}

// The copy-service instances and favourites: the wallet manager's answers.

bool IsFavoriteWallet(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID) {
  TRoteamentoManager* routing = g_Roteamento;
  return routing && routing->GetWalletManager()->IsFavorite(nBrokerID, nUserID, nWalletID, nInstanceID);
}

TBrokerConnectionState WalletInstanceConnectionState(std::int64_t nInstanceID) {
  TRoteamentoManager* routing = g_Roteamento;
  return routing ? routing->GetWalletManager()->GetInstanceConnectionState(nInstanceID)
                 : TBrokerConnectionState::hcsDisconnected;
}

bool IsValidWalletInstance(std::int64_t nInstanceID) {
  TRoteamentoManager* routing = g_Roteamento;
  return routing && routing->GetWalletManager()->GetIsValidInstance(nInstanceID);
}

std::string WalletInstanceName(std::int64_t nInstanceID) {
  TRoteamentoManager* routing = g_Roteamento;
  const TWalletInstance* instance =
      routing ? routing->GetWalletManager()->GetInstanceInfo(nInstanceID, false) : nullptr;
  return instance ? instance->Name() : std::string();
}

bool SendWalletTransfer(const TAccountDescription& Origin, const TAccountDescription& Destination,
                        const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side, bool bUseQuotePrice) {
  TWalletManager* wallets = Wallets();
  return wallets && wallets->SendTransferWalletAsset(Origin, Destination, AssetID, nQtd, Side, {}, bUseQuotePrice);
}

// The manager tells its group of every position change itself, so the group needs no place among the listeners.
void AddWalletGroupListener(TWalletGroup* /*Group*/) {}

}  // namespace velmar
