// The listeners of the wallet manager and of the copy-trading catalogue. They are called on the connector thread,
// with the engine lock held; neither notifier owns them, and each removes itself before it goes. The objects handed to
// a listener stay the notifier's: keep none of them beyond the call. A listener whose call throws is dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/position_enums.h"
#include "model/routing/wallet_enums.h"

namespace velmar {

class IRequestSender;
class TRoteamentoWalletAsset;
class TWalletPosition;
class TWalletStrategy;
class TWalletStrategyAsset;

// The wallet list, a wallet's definition or its positions changed. Wallet is null for a rejected creation and for a
// wallet that is gone; WalletAsset is null when any of the wallet's positions may have changed.
class IWalletNotifiable {
 public:
  virtual void WalletListChange() = 0;
  virtual void WalletDefinitionChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                                      TWalletUpdateType wutType, const IRequestSender* Sender) = 0;
  virtual void WalletPositionChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                                    TRoteamentoWalletAsset* WalletAsset) = 0;
  virtual void WalletStatusChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet) = 0;

 protected:
  virtual ~IWalletNotifiable() = default;
};

class IWalletFinancialNotifiable {
 public:
  virtual void NotifyWalletFinancialResultChange(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                                 TFinancialResultChangeType frcType) = 0;
  virtual void NotifyWalletStrategyFinancialResultChange(TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                                         TFinancialResultChangeType frcType) = 0;

 protected:
  virtual ~IWalletFinancialNotifiable() = default;
};

class IWalletInstancesNotifiable {
 public:
  virtual void NotifyAllowedInstancesChange() = 0;
  virtual void NotifyInstanceInfoChange() = 0;

 protected:
  virtual ~IWalletInstancesNotifiable() = default;
};

// The position summary of a followed wallet.
class IWalletSignalPositionResumeNotifiable {
 public:
  virtual void WalletPositionResumeChange(TWalletPosition* Wallet, std::int64_t nUserID, std::int64_t nWalletID) = 0;

 protected:
  virtual ~IWalletSignalPositionResumeNotifiable() = default;
};

// The strategy catalogue. Strategy is null for a strategy that left the catalogue.
class ITradeFollowNotifiable {
 public:
  virtual void TradeFollowChange(TWalletStrategy* Strategy, std::int64_t nUserID, std::int64_t nWalletID) = 0;
  virtual void TradeFollowChartChange(TWalletStrategy* Strategy) = 0;
  virtual void TradeFollowListChange(const std::vector<TWalletStrategy*>& lstStrategies, std::int32_t nRequestID) = 0;
  virtual void TradeFollowPositionChange(TWalletStrategy* Strategy) = 0;

 protected:
  virtual ~ITradeFollowNotifiable() = default;
};

}  // namespace velmar
