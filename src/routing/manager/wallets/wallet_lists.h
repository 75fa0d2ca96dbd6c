// The wallet manager's list reconciliation: full wallet lists of a broker or of a copy-service instance, single wallet
// definitions and creation results. Definitions whose account or wallet is not there yet wait and are retried. Part of
// the wallet manager that owns it, on the connector thread but for the producers named Safe, which the Krovan client
// thread calls and which touch only the queues.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/wallet_records.h"

namespace velmar {

class TWalletManager;
class TWalletPosition;
class TWalletStrategy;

// A follow whose strategy asks to start copying at once, posted to the manager's own window.
struct TPlayOnFollowRec {
  TAccountDescription AccDesc;
  std::int64_t nUserID = 0;  // the strategy's
  std::int64_t nWalletID = 0;
  std::int64_t nInstanceID = 0;
};

class TWalletLists {
 public:
  explicit TWalletLists(TWalletManager& Manager) : m_Manager(Manager) {}
  TWalletLists(const TWalletLists&) = delete;
  TWalletLists& operator=(const TWalletLists&) = delete;

  // Producers, on the Krovan client thread.
  void SafeAddWalletHistoryFull(WalletHistoryListRec&& PositionFull);
  void SafeAddWalletStrategyHistoryFull(WalletHistoryListRec&& PositionFull);
  void SafeAddWalletStrategyFull(WalletStrategyListRec&& PTradeFollowList);
  void SafeAddRealTimeData(RealTimePacket&& RTPacket);
  void SafeAddWalletStrategySingle(WalletStrategyRec&& StrategyRec);

  void UpdateFullHistory(WalletHistoryListRec&& List);
  void UpdateFullHistoryStrategy(WalletHistoryListRec&& List);
  void ProcessPendingFullHistory();
  void AddPendingCopyUpdate(TNewWallet&& Record);
  void ProcessPendingCopyUpdate(const TNewWallet* Record);
  void UpdateCopyWithStrategy(TWalletPosition* Wallet, const TNewWallet* Record);
  // A single wallet's definition from the server, created, updated or removed. The routing manager hands it over in
  // its turn among the order reports, so that the orders that follow it find their wallet.
  void ProcessWalletHistoryUpdate(TNewWallet&& Record);
  // The queues and what waits dropped, when the owner goes.
  void Clear();

  // The owner's window procedure hands these over.
  void ProcessWalletHistoryFull();
  void ProcessWalletStrategyHistoryFull();
  void ProcessWalletStrategyHistoryUpdate(TNewWallet&& Record);
  void ProcessWalletResult(WalletResultRec& Record);
  void ProcessPlayOnFollow(TPlayOnFollowRec& Record);

 private:
  // Own wallets first.
  TWalletPosition* FindAnyWallet(std::int64_t nWalletID) const;
  // Takes the wallet out of both dictionaries; the caller disposes of it.
  std::unique_ptr<TWalletPosition> DetachWallet(std::int64_t nWalletID);
  // Asks the manager's own window to start the copy of the definition, once.
  void PostPlayOnFollow(const TNewWallet& Definition, TWalletStrategy& Strategy);

  TWalletManager& m_Manager;  // the owner
  std::deque<WalletHistoryListRec> m_lstWalletFull;
  std::mutex m_csWalletFull;
  std::deque<WalletHistoryListRec> m_lstWalletStrategyFull;
  std::mutex m_csWalletStrategyFull;
  std::vector<TNewWallet> m_lstPendingFullHistory;
  std::map<std::int32_t, TNewWallet> m_dctPendingCopyUpdate;  // by the low 32 bits of the wallet id
  std::int64_t m_nMsgIDWaitingToCreate = -1;
  std::vector<std::int64_t> m_lstCopyPausedByUser;
};

}  // namespace velmar
