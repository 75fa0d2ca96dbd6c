// The queues through which the Krovan client thread hands the routing manager what comes in bursts: each takes a
// decoded record under its own short lock and wakes the manager's window once when it was empty. Producers run on the
// client thread, the consumers on the connector thread; the manager owns these queues from its creation to its end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "core/deferred_release.h"
#include "core/message_queue.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/history_records.h"
#include "model/routing/order_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/treasury_records.h"
#include "platform/locks.h"
#include "platform/ring_queue.h"

namespace velmar {

// A queue with a lock of its own and a fixed wake-up message; the receiver takes until it is empty.
template <class T>
class TLockedQueue {
 public:
  TLockedQueue(TReceiver receiver, TMessageID id) : m_Receiver(receiver), m_MsgID(id) {}

  void Add(T item) { AddMessageToQueue<T>(m_Receiver, m_MsgID, std::move(item), m_Items, m_csLock); }
  std::optional<T> Get() { return GetMessageFromQueue(m_Items, m_csLock); }
  std::size_t Count() {
    const std::lock_guard lock(m_csLock);
    return m_Items.size();
  }
  TMessageID MessageID() const { return m_MsgID; }

 private:
  const TReceiver m_Receiver;
  const TMessageID m_MsgID;
  TBriefLock m_csLock;
  TRingQueue<T> m_Items;
};

// A queue of records that lends their places: the Krovan client thread is lent an empty record and fills it there,
// the queue carries its address, and the receiver gives the place back once it has handled the record, so that a
// record is neither moved nor allocated on its way and its texts keep their room. A place goes back emptied, off the
// sender's way. Any thread may lend, send and give back; the places live as long as the queue.
template <class Record>
class TLendingQueue : public TMessageQueueHandler<Record*> {
  struct TGiveBack {
    TLendingQueue* pQueue;
    void operator()(Record* record) const { pQueue->GiveBack(*record); }
  };

 public:
  // Gives its place back as it goes.
  using TTaken = std::unique_ptr<Record, TGiveBack>;

  TLendingQueue(TReceiver receiver, TMessageID id) : TMessageQueueHandler<Record*>(receiver, id) {}
  // The places of a burst are freed after DLLFinalize returns: they hold only their records.
  ~TLendingQueue() { ReleaseLater(std::move(m_lstBlocks)); }
  TLendingQueue(const TLendingQueue&) = delete;
  TLendingQueue& operator=(const TLendingQueue&) = delete;

  // An empty record, the caller's until it sends it or gives it back.
  Record& Lend() {
    const std::lock_guard lock(m_csPlaces);
    if (m_lstFree.empty()) return NewPlace();
    Record& record = *m_lstFree.back();
    m_lstFree.pop_back();
    return record;
  }
  void Send(Record& record) { TMessageQueueHandler<Record*>::Send(&record); }
  // The oldest record sent, or null when none waits.
  TTaken Get() {
    const std::optional<Record*> record = TMessageQueueHandler<Record*>::Get();
    return TTaken(record ? *record : nullptr, TGiveBack{this});
  }
  // The record is emptied for its next loan.
  void GiveBack(Record& record) {
    record = Record();
    const std::lock_guard lock(m_csPlaces);
    m_lstFree.push_back(&record);
  }

 private:
  // Places come in blocks that double up to a bound, so that a burst's thousands of places are made and freed a block
  // at a time rather than one by one.
  static constexpr std::size_t FIRST_BLOCK = 16;
  static constexpr std::size_t LARGEST_BLOCK = 4096;

  Record& NewPlace() {
    if (m_lstBlocks.empty() || m_nUsedInLast == m_nLastBlockSize) {
      m_nLastBlockSize = m_lstBlocks.empty() ? FIRST_BLOCK : std::min(m_nLastBlockSize * 2, LARGEST_BLOCK);
      m_lstBlocks.push_back(std::make_unique<Record[]>(m_nLastBlockSize));
      m_nUsedInLast = 0;
    }
    return m_lstBlocks.back()[m_nUsedInLast++];
  }

  TBriefLock m_csPlaces;
  std::vector<std::unique_ptr<Record[]>> m_lstBlocks;  // never shrinks, so that a place stays where it was lent
  std::size_t m_nLastBlockSize = 0;
  std::size_t m_nUsedInLast = 0;
  std::vector<Record*> m_lstFree;
};

// A back-office account description with the broker that sent it.
struct TBackOfficeAccountDescCell {
  std::int32_t nBrokerID = 0;
  BackOfficeAccountDesc Account;
};

// Back-office leverages, exposure, statements and tags carry their broker with them.
template <class T>
struct TBrokerCell {
  std::int32_t nBrokerID = 0;
  T Record;
};

// Active strategies with the result type of the answer that carried them.
struct TActiveStrategiesCell {
  ActiveStrategiesRec Strategies;
  TKrovanResultType ResultType{};
};

// What the signal queue carries: an account definition, or a full position answer.
struct TAccountDescSignal {
  std::int32_t nBrokerID = 0;
  AccountDesc Account;
};
struct TPositionFullSignal {
  KrovanOrderHistoryListRec Positions;
  TKrovanResultType ResultType{};
};
using TRoteamentoSignal = std::variant<TAccountDescSignal, TPositionFullSignal>;

class TRoutingHandOver {
 public:
  explicit TRoutingHandOver(TReceiver receiver);

  // Locked queues, one wake-up message each.
  TLockedQueue<TBackOfficeAccountDescCell> m_lstBackOfficeAccDesc;
  TLockedQueue<TBrokerCell<BackOfficeAccountLeverage>> m_lstBackOfficeAccLeverage;
  TLockedQueue<TBrokerCell<TAccountExposure>> m_lstBackOfficeAccExposure;
  TLockedQueue<TBrokerCell<std::vector<KrovanTarnisExtrato>>> m_lstTarnisExtrato;
  TLockedQueue<TBrokerCell<TAccountBackOfficeTags>> m_lstBackOfficeGeneric;
  TLockedQueue<KrovanBalanceReturnMsgRec> m_lstBackOfficeReturn;
  TLockedQueue<KrovanAccountPositionReturnRec> m_lstAccountPositionList;
  TLockedQueue<TActiveStrategiesCell> m_lstAddActiveStrat;
  TLockedQueue<StrategyReturnRec> m_lstOCOStrategy;
  TLockedQueue<KrovanMessageResultRec> m_lstSubAccountResult;
  TLockedQueue<TKrovanExposureUpdate> m_lstRealTimeBalance;
  TLockedQueue<TKrovanExposureUpdate> m_lstRealTimeMargin;

  // Message-queue handlers, which can also re-arm themselves after a batch.
  TMessageQueueHandler<TRoteamentoSignal> m_mhSignal;
  TLendingQueue<AccountOpenPositionRec> m_mhOpenPosition;
  TLendingQueue<AccountTotalPositionRec> m_mhDailyPosition;
  TMessageQueueHandler<TesouroAccountListRec> m_mhTesouroTitles;
  TMessageQueueHandler<PerformanceReportItem> m_mhPerformanceReport;
  TMessageQueueHandler<AccountFullPositionRec> m_mhAddFullPosition;
  TMessageQueueHandler<std::int32_t> m_mhPendingOrderFull;
  TMessageQueueHandler<std::int32_t> m_mhPendingFinancialBalance;
  TMessageQueueHandler<std::int32_t> m_mhPendingPositionHistory;
  TMessageQueueHandler<std::int32_t> m_mhPendingTesouro;
  TMessageQueueHandler<std::int32_t> m_mhPendingPositionList;
};

}  // namespace velmar
