// The one ordered list through which message results, order reports, order histories, history checksums and the
// definitions of single wallets cross from the Krovan client thread to the routing manager, so that they are handled in
// the order of arrival: a wallet that the server defines before an order of it is known when that order is. A newer
// record of a request or an order takes the place of the one that waits, so a consumer that falls behind handles fewer,
// newer records. Any thread adds; the connector thread takes from the front. The routing manager owns it, and its lock
// also guards the two stores of requests that wait for their first report.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "model/routing/history_records.h"
#include "model/routing/order_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/wallet_records.h"
#include "platform/ring_queue.h"

namespace velmar {

// The names are those of the log lines. OrderOCOType has no producer in this library.
VELMAR_ENUM(TPendingOrderSignalType, std::uint8_t, MessageResultType, OrderFullType, OrderOCOType, OrderHistoryType,
            OrderHistoryChecksum, WalletDefinitionType);

struct PendingOrderSignalRec {
  PendingOrderSignalRec() = default;
  template <class Record>
  PendingOrderSignalRec(TPendingOrderSignalType type, Record&& record)
      : SignalType(type), pData(std::forward<Record>(record)) {}
  // An empty record, made where it lies.
  template <class Record>
  PendingOrderSignalRec(TPendingOrderSignalType type, std::in_place_type_t<Record> record)
      : SignalType(type), pData(record) {}

  TPendingOrderSignalType SignalType{};
  std::variant<KrovanMessageResultRec, KrovanOrderRec, KrovanOrderHistoryListRec, KrovanOrderHistoryChecksumRec,
               TNewWallet>
      pData;
};

// Requests between their first message result and their first report. Only under the list's lock.
struct TPendingRequests {
  using TPendingOrders = std::unordered_map<std::int64_t, PendingOrderRec>;

  TPendingRequests() { m_lstSpareOrderNodes.reserve(c_nSpareOrderNodes); }

  // A request that reached the proxy waits, in place of one of the same Velmar id.
  void EnterOrder(const KrovanMessageResultRec& result, std::int64_t nNow);
  // Ends the wait of the request of the Velmar id; whether it waited.
  bool ReleaseOrder(std::int64_t nVelmarID);

  TPendingOrders m_dctPendingOrders;                                // by Velmar id
  std::map<std::string, StrategyDelayRec> m_dctPendingOCOStrategy;  // by client order id

 private:
  // The nodes of released requests, client order ids and all, for the next ones: a request's node is made on the
  // Krovan client thread and released on the connector thread. Their room is reserved, so that a release never
  // allocates.
  static constexpr std::size_t c_nSpareOrderNodes = 64;
  std::vector<TPendingOrders::node_type> m_lstSpareOrderNodes;
};

class TPendingOrderSignalList {
 public:
  TPendingOrderSignalList() = default;
  // The records' places hold only what they carry: those of a burst are freed after DLLFinalize returns.
  ~TPendingOrderSignalList();
  TPendingOrderSignalList(const TPendingOrderSignalList&) = delete;
  TPendingOrderSignalList& operator=(const TPendingOrderSignalList&) = delete;

  // What an addition did. A replaced record comes back to be released after the lock.
  template <class Record>
  struct TAddResult {
    bool bWasEmpty = false;
    std::optional<Record> Replaced;
  };

  // Told, under the lock, of a report as it came, just before it takes the place of a waiting one: what it keeps of
  // the report must not log, post or call out.
  class TReplacementWatch {
   public:
    virtual void Replacing(const KrovanOrderRec& arrived) = 0;

   protected:
    ~TReplacementWatch() = default;
  };
  // A report takes the place of the newest waiting report of the same order of the same account, unless it is stale:
  // older by both its event id and its last update. It keeps a known message id of the report that it replaces. A
  // watch, where there is one, sees the report before that.
  TAddResult<KrovanOrderRec> AddFullOrder(KrovanOrderRec&& order, TReplacementWatch* watch = nullptr);

  // A record's place, kept from one record to the next: the list holds and hands over places, not records.
  using TPlace = std::optional<PendingOrderSignalRec>;
  // A place that holds an empty report or result, lent to a producer that makes the record in it. AddLentFullOrder
  // adds it as AddFullOrder would: queued in its place, which takes the turn of the waiting report that it replaces,
  // and that report's place comes back. ReturnLent takes back a place that is not queued. From any thread, without the
  // lock where the list keeps a place ready, or where it has none ready when a place comes back. A place kept ready
  // keeps the room of the texts of the result or report that it held, emptied, for the next record of its kind.
  //
  // A result replaces the last item when that is a result of the same message and broker, and keeps its client order
  // id when it brings none: it takes that item's turn, and the replaced result's place comes back.
  // Otherwise it is appended, and a result that says the request reached the proxy enters the order in the pending
  // orders, while a refusal drops the first pending OCO strategy of that message or order.
  struct TLentAdded {
    bool bWasEmpty = false;
    TPlace* pReplaced = nullptr;  // the place of the replaced record, for ReturnLent after the lock
  };
  TPlace& LendReport();
  TPlace& LendResult();
  TLentAdded AddLentFullOrder(TPlace& lent, TReplacementWatch* watch = nullptr);
  TLentAdded AddLentOrderResult(TPlace& lent);
  void ReturnLent(TPlace& lent);
  // Always appended. Return whether the list was empty.
  bool AddOrderHistory(KrovanOrderHistoryListRec&& history);
  bool AddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum);
  bool AddWalletDefinition(TNewWallet&& wallet);

  // A taken item, lent in its own place: the consumer handles it there, so that no record moves out of the list. Its
  // reset ends the record; its place goes back to the list at the next Take into the same handle, or when it goes.
  class TTaken {
   public:
    TTaken() = default;
    TTaken(TTaken&& other) noexcept
        : m_pList(std::exchange(other.m_pList, nullptr)),
          m_pPlace(std::exchange(other.m_pPlace, nullptr)),
          m_bHeld(std::exchange(other.m_bHeld, false)) {}
    TTaken& operator=(TTaken&&) = delete;
    ~TTaken();

    explicit operator bool() const { return m_bHeld; }
    PendingOrderSignalRec& operator*() const { return **m_pPlace; }
    PendingOrderSignalRec* operator->() const { return &**m_pPlace; }
    void reset() {
      if (!m_bHeld) return;
      m_bHeld = false;
      Empty(*m_pPlace);
    }

   private:
    friend class TPendingOrderSignalList;
    TPendingOrderSignalList* m_pList = nullptr;
    std::optional<PendingOrderSignalRec>* m_pPlace = nullptr;
    bool m_bHeld = false;  // the place holds the taken record
  };

  // Takes the oldest item into `taken`, whose record ends first, outside the lock, and whose place goes back to the
  // list. False, with `taken` empty, when the list is.
  bool Take(TTaken& taken);
  // The oldest item in a handle of its own.
  TTaken Take();
  std::size_t Count() const;
  // Empties the list. The pending requests stay.
  void Clear();

  // Runs `body(TPendingRequests&)` under the lock; it must not log, post or call out.
  template <class Body>
  decltype(auto) WithPendingRequests(Body&& body) {
    const std::lock_guard lock(m_csPendingOrderSignal);
    return body(m_PendingRequests);
  }

 private:
  using TSequence = std::uint64_t;

  template <class Record>
  bool Append(TPendingOrderSignalType type, Record&& record);
  // The record made at the back, in a kept place where there is one.
  template <class Record>
  PendingOrderSignalRec& EmplaceBack(TPendingOrderSignalType type, Record&& record);
  PendingOrderSignalRec& At(TSequence sequence) { return **m_lstPendingOrderSignal[sequence - m_nFrontSequence]; }
  using TReadyPlaces = std::array<std::atomic<TPlace*>, 4>;
  // Ends the record of a place. A result or a report is emptied where it lies, so that its texts keep their room for
  // the next record of its kind; any other record ends, and leaves the place empty.
  static void Empty(TPlace& place);
  // The ready places that hold an emptied record of the kind, or those that hold nothing.
  TReadyPlaces& ReadyFor(const TPlace& place) {
    if (!place) return m_arReadyPlaces;
    if (std::holds_alternative<KrovanMessageResultRec>(place->pData)) return m_arReadyResults;
    if (std::holds_alternative<KrovanOrderRec>(place->pData)) return m_arReadyReports;
    return m_arReadyPlaces;
  }
  // A place given back, its record ended, is kept ready for the loans to come, where there is room among the ready
  // ones of its kind; without the lock, whether it was.
  bool MakeReady(TPlace* place) {
    for (std::atomic<TPlace*>& ready : ReadyFor(*place)) {
      TPlace* none = nullptr;
      if (ready.compare_exchange_strong(none, place, std::memory_order_release, std::memory_order_relaxed)) return true;
    }
    return false;
  }
  // A ready place, or none; without the lock.
  static TPlace* TakeReady(TReadyPlaces& places) {
    for (std::atomic<TPlace*>& ready : places) {
      if (!ready.load(std::memory_order_relaxed)) continue;
      if (TPlace* const place = ready.exchange(nullptr, std::memory_order_acquire)) return place;
    }
    return nullptr;
  }
  // Under the lock: the place queued at the back, which the consumer is told of without the lock.
  void QueueBack(TPlace* place) {
    m_lstPendingOrderSignal.push_back(place);
    m_bQueued.store(true, std::memory_order_relaxed);
  }
  template <class Record>
  TPlace& Lend(TPendingOrderSignalType type);
  // The last item when it is a result that `result` replaces.
  KrovanMessageResultRec* ReplacedResult(const KrovanMessageResultRec& result);
  // A spare place, made where there is none; under the lock.
  TPlace* SparePlace();
  // Queues the report of `order` by `queue()`, or finds the waiting one that it replaces and readies both for the
  // replacement, which the caller makes; under the lock.
  struct TPlacedReport {
    KrovanOrderRec* pReplaced = nullptr;
    TSequence nReplaced = 0;  // where the replaced report waits
    bool bWasEmpty = false;
  };
  template <class Queue>
  TPlacedReport PlaceReport(KrovanOrderRec& order, TReplacementWatch* watch, Queue&& queue);
  void EnterPendingRequest(const KrovanMessageResultRec& result);
  // The index keys of a report: a digest of each identifier that it knows, within its account. A report that is looked
  // for and then indexed has its keys made once.
  struct TReportKeys {
    explicit TReportKeys(const KrovanOrderRec& order);

    std::array<std::uint64_t, 3> arKeys{};
    std::size_t nCount = 0;
  };
  std::optional<TSequence> FindQueuedReport(const KrovanOrderRec& order, const TReportKeys& keys);
  // The newest queued report of the same order, found by a walk from the back: for a short queue.
  std::optional<TSequence> WalkForReport(const KrovanOrderRec& order);
  void IndexReport(const TReportKeys& keys, TSequence sequence);
  void UnindexReport(const KrovanOrderRec& order, TSequence sequence);
  // Drops the entries of `keys` that IndexReport made for `sequence`, or those of them that it made before it failed.
  void DropKeys(const TReportKeys& keys, TSequence sequence) noexcept;
  // The queued reports join the index, which serves each report that comes until the queue empties.
  void IndexQueue();

  mutable std::mutex m_csPendingOrderSignal;
  // The places of all records, queued, taken or spare; a record is made in its place and stays there until it ends.
  std::vector<std::unique_ptr<TPlace>> m_lstPlaces;
  std::vector<TPlace*> m_lstSparePlaces;
  // Spare places that the next loans take without the lock. A request lends a few places, for its results and its
  // report, before the connector gives back those that it took. Those that keep an emptied result or report serve
  // the loans of their kind, whose texts are then written into the room that the last ones left; the spare places
  // under the lock keep none, so that the room kept is that of a few records.
  TReadyPlaces m_arReadyResults{};
  TReadyPlaces m_arReadyReports{};
  TReadyPlaces m_arReadyPlaces{};  // empty ones
  TRingQueue<TPlace*> m_lstPendingOrderSignal;
  // False only while the queue is empty: a Take that finds it so, and has no place to give back under the lock, takes
  // no lock. Written under the lock; a producer that finds the queue empty wakes the consumer after the lock, so a
  // Take that read it a moment too early is followed by another.
  std::atomic<bool> m_bQueued = false;
  TSequence m_nFrontSequence = 0;  // of the front item; each item keeps its number until it is taken
  // The queue is nearly always empty or a few items long, and then a new report walks it for the one that it
  // replaces, which costs less than keeping an index of it. Once it holds c_nWalkedItems items when a report comes, the
  // queued reports are indexed until it empties, so that a consumer that falls far behind costs no walk over the whole
  // list.
  static constexpr std::size_t c_nWalkedItems = 8;
  bool m_bIndexed = false;
  // The queued reports by a digest of each of their known identifiers within their account, while m_bIndexed. A digest
  // only points at candidates: what it finds is compared in full. The entries' memory is kept from one report to the
  // next: the entries of a report taken keep their nodes, which the keys of the next reports take, so that most entries
  // cost the pool nothing.
  using TReportIndex = std::pmr::unordered_multimap<std::uint64_t, TSequence>;
  std::pmr::unsynchronized_pool_resource m_IndexMemory;
  TReportIndex m_dctReportIndex{&m_IndexMemory};
  std::vector<TReportIndex::node_type> m_lstSpareIndexNodes;
  TPendingRequests m_PendingRequests;
};

}  // namespace velmar
