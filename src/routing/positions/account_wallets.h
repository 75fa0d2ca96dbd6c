// What an account asks of the wallets of the routing manager: the wallets of its own, by description or all of them,
// their orders' part of its history, and the listener of its orders that keeps them. The wallet manager answers; the
// account reaches it through its services, the routing manager's. Connector thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/position_records.h"

namespace velmar {

class IOrderListener;
class TWalletPosition;

class IAccountWallets {
 public:
  // By wallet id, in ascending order wherever the order shows.
  using TWalletMap = std::map<std::int64_t, std::unique_ptr<TWalletPosition>>;

  // Every wallet, and the lookups of one account's, valid until the wallet goes.
  virtual const TWalletMap& Wallets() const = 0;
  virtual TWalletPosition* GetWalletByDescription(const TAccountDescription& AccDesc) const = 0;
  virtual bool TryGetWallets(std::int32_t nBrokerID, const std::string& strAccountID,
                             const std::string& strSubAccountID, std::vector<TWalletPosition*>& lsWallets) const = 0;

  // The wallets' trades of an account, restored, cleared of zero orders or made again from the account's trades.
  virtual void RestoreTradesByAccID(const std::string& strAccountID) = 0;
  virtual void ClearZeroOrdersByAccountID(const std::string& strAccountID, bool bPasswordError) = 0;
  virtual void RefreshWalletTradeList(const TAccountDescription& AccDesc, const TPositionTradeList& lstTrades) = 0;
  // Told of each event of the account's orders.
  virtual IOrderListener& OrderListener() = 0;

 protected:
  ~IAccountWallets() = default;
};

}  // namespace velmar
