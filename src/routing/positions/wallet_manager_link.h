// The questions that a wallet, its assets and its group put to the one wallet manager of the routing manager that
// owns them. Connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"

namespace velmar {

class TRoteamentoManager;
class TRoteamentoWalletAsset;
class TWalletGroup;
class TWalletPosition;

// The currency in which the crypto balances of wallets are held, as its code text and as its byte.
std::string WalletAccountCurrencyText(TRoteamentoManager& Routing);
std::uint8_t WalletAccountCurrency(TRoteamentoManager& Routing);
// Tells the financial listeners of the wallet manager.
void NotifyWalletFinancialResult(TRoteamentoManager& Routing, TWalletPosition* Wallet,
                                 TRoteamentoWalletAsset* WalletAsset, TFinancialResultChangeType frcType);
// The manager's objects, valid until their wallet goes; null when there is none.
TWalletPosition* FindWalletByDescription(TRoteamentoManager& Routing, const TAccountDescription& AccDesc);
TRoteamentoWalletAsset* FindWalletPositionAsset(TRoteamentoManager& Routing, const TAccountDescription& AccDesc,
                                                const TAssetIdentifier& AssetID);
TWalletGroup* FindManagerWalletGroup(TRoteamentoManager& Routing);
// The copy-service instances and favourites.
bool IsFavoriteWallet(TRoteamentoManager& Routing, std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                      std::int64_t nInstanceID);
TBrokerConnectionState WalletInstanceConnectionState(TRoteamentoManager& Routing, std::int64_t nInstanceID);
bool IsValidWalletInstance(TRoteamentoManager& Routing, std::int64_t nInstanceID);
// The manager's own instance of that id, without creating one; empty when there is none.
std::string WalletInstanceName(TRoteamentoManager& Routing, std::int64_t nInstanceID);
// Hands a transfer between two wallets of an account to the wallet manager; false when it refused.
bool SendWalletTransfer(TRoteamentoManager& Routing, const TAccountDescription& Origin,
                        const TAccountDescription& Destination, const TAssetIdentifier& AssetID, std::int64_t nQtd,
                        TOrderSide Side, bool bUseQuotePrice);
// Registers and unregisters the wallet group as a wallet listener.
void AddWalletGroupListener(TWalletGroup* Group);

}  // namespace velmar
