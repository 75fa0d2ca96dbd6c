// The drain of the order results that the Krovan client thread queued, for the routing manager that owns this
// concern: message results, order reports, order histories and history checksums, in the order in which they arrived,
// and the end of a run's requests that the server never answered. Connector thread; the list's lock is held only to
// take an item.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/routing/order_records.h"
#include "platform/message.h"
#include "routing/accounts/host_order_listener.h"
#include "routing/manager/pending_order_signals.h"
#include "routing/orders/unanswered_requests.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoManager;
class TRoteamentoOrder;

class TRoutingOrderResults {
 public:
  // Host: the host's side of the orders' events, which outlives this drain.
  TRoutingOrderResults(TRoteamentoManager& Manager, IHostOrderListener& Host) : m_Manager(Manager), m_Host(Host) {}
  TRoutingOrderResults(const TRoutingOrderResults&) = delete;
  TRoutingOrderResults& operator=(const TRoutingOrderResults&) = delete;

  // Whether the message is an order result's wake-up, which the drain handles.
  static bool IsOrderResult(TMessageID id);

  // One pass of the drain of the ordered list; the positions' intake runs it before its own records.
  void ProcessOrderFull(TMessage& Message);
  // The same pass, timed from `nStart`, a reading of the clock that the caller took just before; gives back the
  // pass's last reading, taken at its end.
  std::int64_t ProcessOrderFullFrom(std::int64_t nStart);
  // Drains the order results once; true when none is left.
  bool HasProcessAllPendingOrders();
  // Requests that the routing server has not answered yet, in every account: new orders without their first answer,
  // and cancels and changes without their report. A walk of every order of the day, which the kept count
  // (UnansweredRequests) answers without.
  std::int64_t CountUnansweredRequests() const;
  // At the end of a run, once the connector thread's loop has ended: the results that the server sent are taken, and
  // every request that it never answered ends as not sent, as a request of a lost connection does, each told to the
  // listeners and the host: a new order as never created, a cancel or change by the order as it was before it.
  void EndUnansweredRequests();
  // The requests of the accounts' orders that the routing server has not answered yet, counted as they come and go.
  // It outlives the accounts; a wait for the last answer may share it beyond the manager's end.
  TUnansweredRequests& UnansweredRequests() { return *m_pUnansweredRequests; }
  std::shared_ptr<const TUnansweredRequests> SharedUnansweredRequests() const { return m_pUnansweredRequests; }
  // The order's request has its answer.
  void ReleasePendingOrder(const TRoteamentoOrder& Order);

 private:
  // One handler per kind of item.
  // LastStatus: the status of the last order report of the run that had its account, for the run's slow-item lines.
  void ProcessPendingOrderSignal(PendingOrderSignalRec& Item, std::optional<TOrderStatus>& LastStatus);
  void ProcessMessageResultSignal(KrovanMessageResultRec& Result);
  void ProcessOrderFullSignal(KrovanOrderRec& Report, std::optional<TOrderStatus>& LastStatus);
  void ProcessOrderHistorySignal(KrovanOrderHistoryListRec& History);
  void ProcessOrderChecksumSignal(KrovanOrderHistoryChecksumRec& Checksum);
  // The drain's one place where the host's side hears of an order that a result or a report reached, once the
  // account has applied it and its figures have followed: the wait of the order's request ends, and the order is
  // shown as `Shown` says, where the event changed what the host sees of it. The history shows the orders of its own
  // moments itself (see IHostOrderListener::OrderShown).
  void OrderReached(TCorretora& Broker, TRoteamentoAccount* Account, TRoteamentoOrder& Order,
                    std::optional<TOrderUpdateType> Shown);
  template <class Record>
  void ReportFailedSignal(const Record& record, const std::string& error);

  TRoteamentoManager& m_Manager;
  IHostOrderListener& m_Host;
  const std::shared_ptr<TUnansweredRequests> m_pUnansweredRequests = std::make_shared<TUnansweredRequests>();
};

}  // namespace velmar
