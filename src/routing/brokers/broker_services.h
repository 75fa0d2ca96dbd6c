// What a broker and its concerns ask of the routing layer above them: the settings and the data loader, the routing
// server's clock and password, the special-order templates, the wallets of its accounts, what the manager keeps of
// its accounts, and the manager's own look-ups of accounts and validities; the algorithmic tasks and care orders of
// their accounts ask the same. The part of the routing manager that owns the brokers makes the one object that
// answers and hands it to each broker it makes. On the connector thread, under
// the engine lock; order entry also asks inside an export, under the order-entry lock.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "platform/date_time.h"

namespace velmar {

class IAccountServices;
class TBaseDataLoader;
class TCorretora;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRoteamentoBasicAsset;
class TRotConfigManager;
class TSpecialOrderManager;
class TWalletPosition;

class IBrokerServices {
 public:
  // The routing settings, which outlive every broker; null when the start-up could not make them.
  virtual TRotConfigManager* Settings() const = 0;
  // The data loader; null while there is none.
  virtual TBaseDataLoader* DataLoader() const = 0;
  // The routing server's clock.
  virtual TDateTime ServerClock() const = 0;
  // The digest of the stored routing password; empty without one.
  virtual std::string RoutingPassword() const = 0;
  // The special-order templates; null when there are none.
  virtual const TSpecialOrderManager* SpecialOrders() const = 0;

  // The wallet that the description names; null without one.
  virtual TWalletPosition* WalletOfDescription(const TAccountDescription& AccDesc) const = 0;
  // The wallet definitions that waited for an account are taken in again.
  virtual void ProcessPendingWalletHistory() = 0;
  // The wallets of an account that went.
  virtual void RemoveWalletsOfAccount(const std::string& strAccountID, std::int32_t nBrokerID) = 0;
  // Whether the description names a follower wallet, whose orders only the copy service sends and cancels.
  virtual bool IsFollowerWalletOrder(const TAccountDescription& AccDesc) const = 0;
  // The position asset of the account, sub-account or wallet that a description names; null without its position.
  virtual TRoteamentoBasicAsset* PositionAssetOfDescription(const TAccountDescription& AccDesc,
                                                            const TAssetIdentifier& AssetID,
                                                            std::int32_t nHedgeID) const = 0;

  // A broker's account came (nDelta 1) or went (-1): its broker group's count of order books follows.
  virtual void AccountCountChanged(const TCorretora& Broker, std::int32_t nDelta) = 0;
  // An account that goes leaves the accounts whose positions wait to be recomputed.
  virtual void ForgetAccountToRecalc(const TRoteamentoAccount* Account) = 0;
  // The positions of an account whose orders were cleared are walked again.
  virtual void AccountReset(TRoteamentoBasicAccount* Account) = 0;
  // Asks for, or drops, the challenge of an account.
  virtual void RequestAccountChallenge(std::int32_t nBrokerID, const std::string& strAccountID, bool bSubscribe) = 0;

  // The description of a live account or sub-account of any broker, as the routing manager knows it.
  virtual void MakeAccountDescription(std::int32_t nBrokerID, const std::string& strAccountID,
                                      const std::string& strSubAccountID, TAccountDescription& AccDesc) const = 0;
  // The validity that the broker of that id accepts on the exchange for the one asked for (200 asks for Day).
  virtual std::uint8_t SupportedValidity(std::uint8_t nBolsa, std::int32_t nBrokerID, std::uint8_t Validity) const = 0;
  // Whether an order of that total value may go to the broker; Message tells why not.
  virtual bool ValidateTotalValueOrder(std::string& Message, const TAssetIdentifier& AssetID, std::int32_t nBrokerID,
                                       double dPrice, std::int64_t nQtd) const = 0;

  // The broker of an account's description (none without routing); null when there is none.
  virtual TCorretora* BrokerOfAccount(const TAccountDescription& AccDesc) const = 0;
  // The algorithmic-order manager is made, if it was not yet.
  virtual void MakeAlgoritmosManager() = 0;

  // What the broker hands the accounts that it makes.
  virtual IAccountServices& AccountServices() const = 0;

 protected:
  ~IBrokerServices() = default;
};

}  // namespace velmar
