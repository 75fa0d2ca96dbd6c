// The one ordered list that carries message results, order reports, order histories and history checksums from the
// Krovan client thread to the routing manager, merging a new record into a queued one of the same request or order.
// Producers call from the client thread; the manager drains it on the connector thread from the front. The list, and
// the two pending-request dictionaries that move with it, live under one lock of their own; the manager owns it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "core/enum_names.h"
#include "model/routing/history_records.h"
#include "model/routing/order_records.h"
#include "model/routing/strategy_records.h"
#include "platform/message.h"

namespace velmar {

VELMAR_ENUM(TPendingOrderSignalType, std::uint8_t, MessageResultType, OrderFullType, OrderOCOType, OrderHistoryType,
            OrderHistoryChecksum);

// One queued record. Its kind follows from the record it holds.
struct PendingOrderSignalRec {
  std::variant<KrovanMessageResultRec, KrovanOrderRec, KrovanOrderHistoryListRec, KrovanOrderHistoryChecksumRec> pData;

  TPendingOrderSignalType SignalType() const;
};

class TPendingOrderSignals {
 public:
  // Wakes the receiver with the message of the record's kind when a record arrives in an empty list.
  explicit TPendingOrderSignals(TReceiver receiver);

  // From the Krovan client thread. Each logs outside the lock and releases a replaced record after it.
  void AddOrderResult(KrovanMessageResultRec&& result);
  void AddFullOrder(KrovanOrderRec&& order);
  void AddOrderHistory(KrovanOrderHistoryListRec&& history);
  void AddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum);

  // On the connector thread: the oldest record, or none.
  std::optional<PendingOrderSignalRec> TakeFront();
  std::size_t Count() const;
  void Clear();

  // New orders between their first message result and their first report, by own id.
  void SetPendingOrder(const PendingOrderRec& order);
  std::optional<PendingOrderRec> FindPendingOrder(std::int64_t nVelmarID) const;
  bool RemovePendingOrder(std::int64_t nVelmarID);
  // Strategy changes waiting for their order's result, by client order id.
  void SetPendingOCOStrategy(const std::string& strClOrdID, const StrategyDelayRec& strategy);
  std::optional<StrategyDelayRec> FindPendingOCOStrategy(const std::string& strClOrdID) const;
  bool RemovePendingOCOStrategy(const std::string& strClOrdID);

 private:
  // Under m_csPendingOrderSignal. Each returns whether it merged, so that the caller knows whether to post.
  bool MergeOrderResult(KrovanMessageResultRec& result, std::optional<KrovanMessageResultRec>& replaced);
  bool MergeFullOrder(KrovanOrderRec& order, std::optional<KrovanOrderRec>& replaced);
  void NotePendingRequest(const KrovanMessageResultRec& result);
  void Wake(TPendingOrderSignalType kind) const;

  TReceiver m_Receiver;
  mutable std::mutex m_csPendingOrderSignal;
  std::deque<PendingOrderSignalRec> m_lstPendingOrderSignal;
  std::unordered_map<std::int64_t, PendingOrderRec> m_dctPendingOrders;
  std::unordered_map<std::string, StrategyDelayRec> m_dctPendingOCOStrategy;
};

}  // namespace velmar
