// The wallet manager's position intake: open and daily positions and full position lists that the Krovan client
// thread queues here, applied on the connector thread once the order reports before them are in, and kept while their
// wallet is missing; and the position summaries of followed wallets. Part of the wallet manager that owns it; only the
// operations named Safe and OnDisconnectProxy run on the Krovan client thread, and they touch only the queues.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_queue.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"
#include "routing/positions/wallet_listeners.h"

namespace velmar {

class TPendingOrderSignalList;
class TRoteamentoWalletAsset;
class TRoutingClock;
class TRoutingOrderResults;
class TWalletManager;
class TWalletPosition;

class TWalletIntake {
 public:
  // The queues wake the owner's window, which must exist already. The order results and the signals of those still
  // to come, which a position waits behind, and the clock belong to the routing manager that owns the wallet manager.
  TWalletIntake(TWalletManager& Manager, TRoutingOrderResults& OrderResults,
                const TPendingOrderSignalList& OrderSignals, const TRoutingClock& Clock);
  TWalletIntake(const TWalletIntake&) = delete;
  TWalletIntake& operator=(const TWalletIntake&) = delete;

  // Per wallet, the first asset position that a batch touched.
  struct TBatchEntry {
    TWalletPosition* Wallet = nullptr;
    TRoteamentoWalletAsset* Asset = nullptr;
  };
  using TBatchNotifySet = std::map<std::int32_t, TBatchEntry>;  // by the low 32 bits of the wallet id

  void SafeAddWalletOpenPosition(AccountOpenPositionRec&& Position);
  void SafeAddWalletDailyPosition(AccountTotalPositionRec&& Position);
  void SafeAddWalletPositionFull(WalletHistoryListRec&& PositionFull);
  // rrPending when the wallet is missing, else the wallet's own result.
  TRotResultType UpdateOpenPosition(const AccountOpenPositionRec& Position, TBatchNotifySet& Batch);
  TRotResultType UpdateDailyPosition(const AccountTotalPositionRec& Position, TBatchNotifySet& Batch);
  void UpdateFullPosition(std::vector<TWalletPosition*>& Touched, WalletHistoryListRec&& List);
  void AddPendingOpenPosition(AccountOpenPositionRec&& Position);
  void AddPendingDailyPosition(AccountTotalPositionRec&& Position);
  void ProcessPendingPosition();
  void PositionChange();
  bool UpdateWalletPositionResume(const TPositionResumeRec& Record, TWalletPosition*& Wallet);
  // On the Krovan client thread.
  void OnDisconnectProxy();
  void ClearPending();
  // The three queues emptied, when the owner goes.
  void ClearQueues();

  // The owner's window procedure hands these over.
  void ProcessWalletOpenPosition();
  void ProcessWalletDailyPosition();
  void ProcessWalletPositionFull();
  void ProcessWalletPositionResume(TPositionResumeRec& Record);

 private:
  void NotifyBatch(const TBatchNotifySet& Batch);
  template <class Record, class Update, class Keep>
  void ProcessSinglePositions(TMessageQueueHandler<Record>& Queue, std::string_view strName, bool bCountFirst,
                              Update&& update, Keep&& keep);
  template <class Record>
  TRotResultType UpdateSinglePosition(const Record& Position, TBatchNotifySet& Batch, std::string_view strName);
  struct TFullPartCount {
    std::size_t nUpdated = 0;
    std::size_t nCleaned = 0;
  };
  // One part of a full list; a record whose wallet is missing goes to keep.
  template <class Record, class Apply, class Keep>
  TFullPartCount UpdateFullPart(std::vector<Record>& Records, const WalletHistoryListRec& List,
                                std::vector<TWalletPosition*>& Touched, std::set<std::int32_t>& Cleared, Apply&& apply,
                                Keep&& keep);

  TWalletManager& m_Manager;  // the owner
  TRoutingOrderResults& m_OrderResults;
  const TPendingOrderSignalList& m_OrderSignals;
  const TRoutingClock& m_Clock;
  TMessageQueueHandler<AccountOpenPositionRec> m_mhOpenPosition;
  TMessageQueueHandler<AccountTotalPositionRec> m_mhDailyPosition;
  TMessageQueueHandler<WalletHistoryListRec> m_mhAddFullPosition;
  std::map<std::string, AccountOpenPositionRec> m_dctPendingOpenPosition;
  std::map<std::string, AccountTotalPositionRec> m_dctPendingDailyPosition;
  std::map<std::string, std::vector<IWalletSignalPositionResumeNotifiable*>> m_dctPositionResumeSubscribers;
  TDateTime m_dtLastLogPosResume = 0;
};

}  // namespace velmar
