// The loops that tell the wallet manager's listener lists of a change. Each takes the list it walks: a listener that
// throws is removed from it for good and reported, and the others are still called; slow calls are logged. Connector
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/wallet_enums.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TRoteamentoWalletAsset;
class TWalletPosition;
class TWalletStrategy;
class TWalletStrategyAsset;

class TWalletNotifications {
 public:
  TWalletNotifications() = delete;

  static void NotifyWalletListChange(std::vector<IWalletNotifiable*>& List);
  static void NotifyWalletDefinitionChange(std::vector<IWalletNotifiable*>& List, const TAccountDescription& AccDesc,
                                           TWalletPosition* Wallet, TWalletUpdateType wutType);
  static void NotifyWalletPositionChange(std::vector<IWalletNotifiable*>& List, const TAccountDescription& AccDesc,
                                         TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset);
  static void NotifyWalletFinancialResultChange(std::vector<IWalletFinancialNotifiable*>& List, TWalletPosition* Wallet,
                                                TRoteamentoWalletAsset* WalletAsset,
                                                TFinancialResultChangeType frcType);
  static void NotifyWalletStrategyFinancialResultChange(std::vector<IWalletFinancialNotifiable*>& List,
                                                        TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                                        TFinancialResultChangeType frcType);
  static void NotifyWalletPositionResumeChange(std::vector<IWalletSignalPositionResumeNotifiable*>& List,
                                               TWalletPosition* Wallet, std::int64_t nUserID, std::int64_t nWalletID);
  static void NotifyAllowedInstancesChange(std::vector<IWalletInstancesNotifiable*>& List);
  static void NotifyInstanceInfoChange(std::vector<IWalletInstancesNotifiable*>& List);
};

}  // namespace velmar
