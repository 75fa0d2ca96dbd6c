// The wallet manager's copy-trading questions: the catalogue's strategies, the copy-service instances and the list of
// those allowed, the copies that run, and the subscriptions to the position summaries of followed wallets. Part of the
// wallet manager that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/wallet_enums.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TWalletInstance;
class TWalletManager;
class TWalletPosition;
class TWalletStrategy;

class TWalletCopyQueries {
 public:
  using TInstanceMap = std::map<std::int64_t, std::unique_ptr<TWalletInstance>>;

  explicit TWalletCopyQueries(TWalletManager& Manager);
  ~TWalletCopyQueries();
  TWalletCopyQueries(const TWalletCopyQueries&) = delete;
  TWalletCopyQueries& operator=(const TWalletCopyQueries&) = delete;

  // The catalogue's strategies by strategy key.
  const std::map<std::string, std::unique_ptr<TWalletStrategy>>& TradeFollows() const;
  bool Subscribed() const;
  TWalletStrategy* GetStrategyByID(std::int64_t nUserID, std::int64_t nWalletID) const;
  TWalletStrategy* GetStrategyByID(const std::string& strID) const;

  // Copy-service instances, by instance id.
  const TInstanceMap& Instances() const { return m_dctInstancesInfo; }
  const std::vector<std::int64_t>& AllowedInstances() const { return m_lstInstancesAllowed; }
  TWalletInstance* GetInstanceInfo(const InstanceCopyRec& pInstance, bool bCreate);
  TWalletInstance* GetInstanceInfo(std::int64_t nInstanceID, bool bCreate);
  TBrokerConnectionState GetInstanceConnectionState(std::int64_t nInstanceID) const;
  bool GetIsValidInstance(std::int64_t nInstanceID) const;
  // The owner's window procedure hands these over.
  void ProcessAllowedCopyInstanceList(std::vector<std::int64_t>& List);
  void ProcessInstanceInfo(InstanceCopyRec& Record);
  // The instances and their listeners dropped, when the owner goes.
  void Clear();

  // Running copies.
  std::int32_t CopytradingQtdRunning() const;
  std::int32_t GetCopytradingQtdRunningWithParam(const TAccountDescription& AccDesc,
                                                 const TAssetIdentifier& AssetID) const;
  // A copy runs while it is running, pausing or starting, and in state 7.
  static bool IsCopyRunning(TWalletRunStatus Status);
  // A running copy of one of the types, with a valid instance, of the account's broker and account (the sub-account
  // aside), that allows the asset and holds an open position in it.
  static bool IsRunningCopyOfAsset(const TWalletPosition& Wallet, const TAccountDescription& AccDesc,
                                   const TAssetIdentifier& AssetID, std::initializer_list<TWalletType> Types);

  // Position summaries of followed wallets.
  static std::string MakePositionResumeKey(std::int64_t nWalletID, std::int64_t nUserID);
  void RequestAllSarvell();
  void RequestAllSubscribedPositionResume();
  void UnsubscribeAllSubscribedPositionResume();
  // A wallet that goes leaves the subscribed ones.
  void RemovePositionResumeWallet(const TWalletPosition* Wallet);

 private:
  TWalletManager& m_Manager;  // the owner
  std::vector<std::int64_t> m_lstInstancesAllowed;
  TInstanceMap m_dctInstancesInfo;
  std::vector<IWalletInstancesNotifiable*> m_lstInstanceSubscribers;
  std::vector<TWalletPosition*> m_lstPositionResumeSubscribedWallets;  // not owned
};

}  // namespace velmar
