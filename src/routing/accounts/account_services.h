// What an account asks of the routing layer above it: the services of its position, which it hands on and whose
// clocks and financial updates it uses too, the data loader, the wallets, the host's side of its orders, the routing
// password and the parts that hear of its orders, history and positions. The routing manager makes the one object
// that answers; the broker hands it to the accounts that it makes, and an account to its sub-accounts. On the
// connector thread, under the engine lock; the order admission also asks on the order-entry thread, and the broker's
// loader threads build accounts.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/account_description.h"

namespace velmar {

class IAccountWallets;
class IHostOrderListener;
class IPositionServices;
class TBaseDataLoader;
class TRoteamentoAccount;
class TRoteamentoOrder;
class TUnansweredRequests;
struct KrovanMessageResultRec;

class IAccountServices {
 public:
  // What the account hands its position: the settings, the server's clock, the time on an exchange, the financial
  // updates and the rest of what positions ask.
  virtual IPositionServices& PositionServices() const = 0;
  // The data loader, null while the start-up has published none.
  virtual TBaseDataLoader* DataLoader() const = 0;

  // The wallets, made at their first use; and those there are, null once the routing manager's end let them go.
  virtual IAccountWallets& Wallets() = 0;
  virtual IAccountWallets* FindWallets() = 0;

  // The host's side of the account's orders.
  virtual IHostOrderListener& HostOrders() = 0;
  // The count of the requests of every account's orders that the routing server has not answered yet.
  virtual TUnansweredRequests& UnansweredRequests() = 0;
  // A result taken in as though the server had sent it, in turn with those that it did send.
  virtual void SafeAddOrderResult(KrovanMessageResultRec&& Result) = 0;
  // The OCO strategies that wait for this order of the day's history.
  virtual void AddPendingStrategies(TRoteamentoOrder* Order) = 0;
  // The loading progress shown to the user is refreshed soon.
  virtual void RefreshProgress() = 0;
  // Whether the account is among those in use, whose history goes to the server first.
  virtual bool IsAccountUsed(const TAccountDescription& Desc) const = 0;
  // Positions changed: their listeners hear of it.
  virtual void PositionChange() = 0;
  // Asks for the risk allocation of the account's sub-accounts, and for its history with bSendHistory.
  virtual bool RequestRiskAllocation(std::int32_t nCorretoraID, const std::string& strAccountID, bool bSendHistory) = 0;
  // The real-time money that came before the account was made.
  virtual void CheckPendingExposure(TRoteamentoAccount& Account) = 0;

  // The validity that the broker supports on that exchange, Validity itself when it does.
  virtual std::uint8_t SupportedValidity(std::uint8_t nBolsa, std::int32_t nCorretoraID,
                                         std::uint8_t Validity) const = 0;
  // The routing password, and whether Password, its digest, is ready for the account, without confirmation.
  virtual const std::string& RoutingPassword() const = 0;
  virtual bool PasswordReady(const TAccountDescription& AccDesc, const std::string& Password,
                             std::uint8_t Feed) const = 0;

 protected:
  ~IAccountServices() = default;
};

}  // namespace velmar
