// What a wallet, its assets, its links and its reports, and a published strategy with its live positions ask of the
// wallet manager that owns them: the other wallets and the manager's wallet group, the currency of the wallets' crypto
// balances, the copy-service instances and the favourite strategies, a transfer between two wallets, the listeners of
// financial results and of performance reports, and what a wallet reads of the account that it books on. The wallet
// manager makes the one object that answers and hands it to every wallet and strategy that it makes, which hand it to
// their assets. Connector thread only.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"

namespace velmar {

class TOrderList;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRoteamentoOrder;
class TRoteamentoWalletAsset;
class TWalletGroup;
class TWalletPosition;
class TWalletStrategy;
class TWalletStrategyAsset;
struct KrovanReportPerformance;

class IWalletServices {
 public:
  // The currency in which the crypto balances of wallets are held, as its code text.
  virtual std::string AccountCurrencyText() const = 0;

  // The manager's wallet of a description and its group of wallets, valid until the wallet or the manager goes; null
  // when there is none.
  virtual TWalletPosition* FindWallet(const TAccountDescription& AccDesc) const = 0;
  virtual TWalletGroup* WalletGroup() const = 0;

  // The copy-service instances and the favourite strategies.
  virtual bool IsFavorite(std::int32_t nBrokerID, std::int64_t nUserID, std::int64_t nWalletID,
                          std::int64_t nInstanceID) const = 0;
  virtual TBrokerConnectionState InstanceConnectionState(std::int64_t nInstanceID) const = 0;
  virtual bool IsValidInstance(std::int64_t nInstanceID) const = 0;
  // The name of the manager's instance of that id, without creating one; empty when there is none.
  virtual std::string InstanceName(std::int64_t nInstanceID) const = 0;

  // Hands a transfer between two wallets of an account to the wallet manager; false when it refused.
  virtual bool SendTransfer(const TAccountDescription& Origin, const TAccountDescription& Destination,
                            const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side,
                            bool bUseQuotePrice) = 0;

  // The financial listeners hear that the results of a wallet changed, of one of its assets or of all of them when
  // WalletAsset is null, or those of a strategy's live position.
  virtual void UpdateFinancialResult(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                     TFinancialResultChangeType frcType) = 0;
  virtual void UpdateStrategyFinancialResult(TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                             TFinancialResultChangeType frcType) = 0;
  // The listeners of performance reports hear that a report of the wallet changed: Value is the id of the operation
  // updated, or 0 for a report's history.
  virtual void NotifyReportUpdate(TWalletPosition* Wallet, const KrovanReportPerformance& Report,
                                  std::int64_t Value) = 0;

  // What a wallet reads of the account that it books on, which the wallet's broker finds: its description, its
  // orders of the day or of a replay, one of its orders by client order id in any of its lists (null when none has
  // it), and whether cancels that it sent for the wallet in the asset still wait for their answer.
  virtual TAccountDescription AccountDescription(const TRoteamentoBasicAccount& Account) const = 0;
  virtual const TOrderList& AccountDayOrders(const TRoteamentoAccount& Account, bool bReplay) const = 0;
  virtual const TRoteamentoOrder* AccountOrder(const TRoteamentoAccount& Account,
                                               const std::string& strClOrdID) const = 0;
  virtual bool HasPendingCancelOrders(const TRoteamentoAccount& Account, const TAssetIdentifier& AssetID,
                                      std::int64_t nWalletID) const = 0;

 protected:
  ~IWalletServices() = default;
};

}  // namespace velmar
