#include "routing/positions/wallet_manager_link.h"

#include "model/market/currency.h"

namespace velmar {

// The routing manager does not hold a wallet manager yet: every question gets the answer for none.

std::string WalletAccountCurrencyText() { return {}; }

std::uint8_t WalletAccountCurrency() { return StrToCurrency(WalletAccountCurrencyText()); }

void NotifyWalletFinancialResult(TWalletPosition* /*Wallet*/, TRoteamentoWalletAsset* /*WalletAsset*/,
                                 TFinancialResultChangeType /*frcType*/) {}

TWalletPosition* FindWalletByDescription(const TAccountDescription& /*AccDesc*/) { return nullptr; }

TRoteamentoWalletAsset* FindWalletPositionAsset(const TAccountDescription& /*AccDesc*/,
                                                const TAssetIdentifier& /*AssetID*/) {
  return nullptr;
}

TWalletGroup* FindManagerWalletGroup() { return nullptr; }

bool IsFavoriteWallet(std::int32_t /*nBrokerID*/, std::int64_t /*nUserID*/, std::int64_t /*nWalletID*/,
                      std::int64_t /*nInstanceID*/) {
  return false;
}

TBrokerConnectionState WalletInstanceConnectionState(std::int64_t /*nInstanceID*/) {
  return TBrokerConnectionState::hcsDisconnected;
}

bool IsValidWalletInstance(std::int64_t /*nInstanceID*/) { return false; }

std::string WalletInstanceName(std::int64_t /*nInstanceID*/) { return {}; }

bool SendWalletTransfer(const TAccountDescription& /*Origin*/, const TAccountDescription& /*Destination*/,
                        const TAssetIdentifier& /*AssetID*/, std::int64_t /*nQtd*/, TOrderSide /*Side*/,
                        bool /*bUseQuotePrice*/) {
  return false;
}

void AddWalletGroupListener(TWalletGroup* /*Group*/) {}

}  // namespace velmar
