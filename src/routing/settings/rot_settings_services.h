// What the routing settings ask of the routing manager that they serve, which lives shorter than they do: the walks
// over its brokers and accounts that a changed setting asks for, the data loader, the accounts that stored
// descriptions name, and what follows a changed setting. The routing manager makes the one object that answers;
// whoever assembles the two hands it to the settings once the manager is made and takes it back before the manager
// goes. Connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/account_description.h"

namespace velmar {

class TBaseDataLoader;

class IRotSettingsServices {
 public:
  // Every account of every broker, brokers in order of registration, recomputes the brokerage of its open positions
  // and checks them again.
  virtual void RefreshOpenBrokerage() const = 0;
  // Every account of every broker recomputes its brokerage.
  virtual void RefreshAccountsBrokerage() const = 0;
  // Every broker subscribes its positions again.
  virtual void SubscribePositions() const = 0;
  // Every account of every broker asks for its trade history.
  virtual void RequestTradeHistories() const = 0;
  // The data loader; null while there is none.
  virtual TBaseDataLoader* DataLoader() const = 0;

  // The live account, sub-account or wallet that a stored entry names; the empty description when there is none.
  virtual TAccountDescription AccDescByAccountID(const std::string& strAccountID) const = 0;
  virtual TAccountDescription AccDescBySubAccountID(const std::string& strAccountID,
                                                    const std::string& strSubAccountID) const = 0;
  virtual TAccountDescription AccDescByWalletID(std::int64_t nWalletID) const = 0;
  // A stored description made current, and the description of a live account of a broker; the empty description
  // when there is none.
  virtual void ResolveAccountDescription(const TAccountDescription& Source, TAccountDescription& Target) const = 0;
  virtual void MakeAccountDescription(std::int32_t nBrokerID, const std::string& strAccountID,
                                      const std::string& strSubAccountID, TAccountDescription& AccDesc) const = 0;
  // The strategy type that the broker's accounts take when none is stored.
  virtual std::int32_t DefaultStrategyType(std::int32_t nBrokerID) const = 0;
  // The account groups are loaded again from the settings.
  virtual void LoadGroupAccounts() = 0;
  // The currency of the view changed to that code.
  virtual void ChangeCurrency(const std::string& strCurrency) = 0;
  // The routing password may no longer be kept: it is dropped.
  virtual void ClearRoutingPassword() = 0;
  // Every position is shown again.
  virtual void PositionChange() = 0;

 protected:
  ~IRotSettingsServices() = default;
};

}  // namespace velmar
