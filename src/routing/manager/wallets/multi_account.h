// Multi-account management: one master wallet ("SignalMAM") drives follower accounts, each represented by a follower
// wallet ("FollowerMAM") whose signal wallet is the master. The manager keeps the structure master to followers from
// the wallet manager's dictionaries and notifications, answers whether a master has an active follower, and turns
// follows into copy-trading requests for the follower accounts. One process-wide instance on the connector thread; the
// wallet manager creates it, and the wallets it lists stay the wallet manager's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mailboxes.h"
#include "core/subscriber_collection.h"
#include "model/routing/account_description.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/wallet_enums.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TRoutingBrokers;
class TRoutingPassword;
class TRoutingSubscribers;
class TWalletPosition;

// A follower account that waits for its master wallet, with the quantity multiplier it copies by.
struct TMAMFollowConfig {
  TAccountDescription AccountDesc;
  double dQuantity = 0;
  bool bRunning = false;
};

// What changed: 0 the list, or something outside the structure; 1 a wallet was created or added; 2 one was removed;
// 4 one was updated.
class IMultiAccountManagementNotifiable {
 public:
  virtual void OnMultiAccountManagementWalletListChange(std::uint8_t Kind) = 0;

 protected:
  virtual ~IMultiAccountManagementNotifiable() = default;
};

class TMultiAccountManagementManager final : public IRotAuthNotifiable, public IWalletNotifiable {
 public:
  // A master wallet, null while only its followers are known, and its followers.
  using TMasterEntry = std::pair<TWalletPosition*, std::vector<TWalletPosition*>>;
  using TStructure = std::map<std::int64_t, TMasterEntry>;  // by master wallet id

  // The change kinds of IMultiAccountManagementNotifiable.
  static constexpr std::uint8_t c_nKindListChanged = 0;
  static constexpr std::uint8_t c_nKindAdded = 1;
  static constexpr std::uint8_t c_nKindRemoved = 2;
  static constexpr std::uint8_t c_nKindUpdated = 4;

  // Registers with the wallet manager and with the routing manager's listeners; the routing manager's brokers send the
  // follows and its routing password gates them. All of them outlive it.
  TMultiAccountManagementManager(TRoutingSubscribers& Subscribers, const TRoutingBrokers& Brokers,
                                 const TRoutingPassword& Password, TWalletManager& Wallets);
  ~TMultiAccountManagementManager() override;
  TMultiAccountManagementManager(const TMultiAccountManagementManager&) = delete;
  TMultiAccountManagementManager& operator=(const TMultiAccountManagementManager&) = delete;

  // The structure.
  void BuildStructure();
  void ClearStructure(const std::string& strFrom);
  // Types 9 and 10 only.
  void AddWallet(TWalletPosition* a_Wallet, bool a_bUpdated);
  void WalletUpdated(TWalletPosition* a_Wallet);
  void RemoveWallet(TWalletPosition* a_Wallet);
  bool HasWalletFollowerActive(std::int64_t nWalletId) const;
  // Null until the first wallet or build.
  const TStructure* Structure() const { return m_dctWallets ? &*m_dctWallets : nullptr; }
  const std::vector<TWalletPosition*>& WaitingUpdate() const { return m_lstWaitingUpdate; }

  // Follows.
  void ProcessWaitingList(TWalletPosition* Wallet);
  void FollowAccount(TWalletPosition* a_Wallet, const TMAMFollowConfig& FollowConfig, bool bEdit);
  void FollowEdit(std::unique_ptr<FollowStrategyRequestRec> WalletFollow, const TAccountDescription& AccDesc);
  // A follow request with no limits, market entries and exits, and the four markets allowed.
  static std::unique_ptr<FollowStrategyRequestRec> CreateSimpleStrategy();

  // The routing-password gate.
  bool NeedPasswordVerification(const TAccountDescription& AccDesc) const;
  void EnqueueRequest(TParamRequestPool rpParam, TRequestProcedure Request);
  void AuthResult(std::uint8_t Result, const std::string& Password) override;
  std::size_t WaitingRequestCount() const { return m_lstRequestPool.size(); }

  // Wallet listener.
  void WalletListChange() override;
  void WalletDefinitionChange(const TAccountDescription& a_AccountDesc, TWalletPosition* a_Wallet,
                              TWalletUpdateType a_UpdateType, const IRequestSender* Sender) override;
  void WalletPositionChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                            TRoteamentoWalletAsset* WalletAsset) override;
  void WalletStatusChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet) override;

  void OnMultiAccountManagementWalletListChange(std::uint8_t Kind);

 private:
  TStructure& EnsureStructure();

  TRoutingSubscribers& m_Subscribers;
  const TRoutingBrokers& m_Brokers;
  const TRoutingPassword& m_RoutingPassword;
  TWalletManager& m_Wallets;
  TPublishedWindow m_Handle;
  std::unique_ptr<TSubscriberCollection<IMultiAccountManagementNotifiable>> m_lstSubscribers;
  std::optional<TStructure> m_dctWallets;
  // Follows waiting for their master: by the master's broker id, account and wallet name, "-" between them.
  std::map<std::string, std::vector<TMAMFollowConfig>> m_dctWaitingFollow;
  std::vector<TWalletPosition*> m_lstWaitingUpdate;  // followers whose signal wallet id is still -1
  std::deque<TProcedureRequestPool> m_lstRequestPool;
};

// The one instance; null when none exists or its creation failed.
TMultiAccountManagementManager* MultiAccountManagementManager();
// Creates the instance when none exists; a failure is reported and leaves none. The wallet manager creates it once
// both managers exist, and destroys it before it lets go of its wallets.
void CreateMultiAccountManagementManager(TRoutingSubscribers& Subscribers, const TRoutingBrokers& Brokers,
                                         const TRoutingPassword& Password, TWalletManager& Wallets);
void DestroyMultiAccountManagementManager();

}  // namespace velmar
