// The one place where an order's events are applied, each through Apply: a report of the routing server, the result of
// the order's last request, a cancel or change recorded before it goes, the order marked as never created, and its
// status read back from a file. The table of transitions (order_events.cpp) gives what each kind of event does from
// each status, and who follows what it applied. It is the only writer of the order's status, and holds what only these
// events use: the copy that undoes a pending request, the terms of a pending change, the code of the last result and
// the count of discarded reports. Connector thread; the order owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "model/routing/order_enums.h"
#include "model/routing/order_records.h"
#include "platform/date_time.h"
#include "routing/orders/order_event.h"
#include "routing/orders/order_reports.h"

namespace velmar {

class TRoteamentoOrder;
class TUnansweredRequests;

class TOrderEvents {
 public:
  // Stamps the status clock: an order starts in ClientCreated.
  explicit TOrderEvents(TRoteamentoOrder& Order);
  // A request that the order still counts as unanswered goes from the count with it.
  ~TOrderEvents();
  TOrderEvents(const TOrderEvents&) = delete;
  TOrderEvents& operator=(const TOrderEvents&) = delete;

  // Status and transitions.
  TOrderStatus Status() const { return m_Status; }
  // A new order that the server has not answered yet: it may still be taken, or may have been lost on its way. A
  // cancel or change also puts an order in ClientCreated, but that order already carries the server's client order id.
  bool AwaitsFirstAnswer() const;
  // The one way in; what it applied says whether the order's figures follow. The order takes no part in the event
  // (false) for a report out of sequence, a result of another request, a cancel or change while one is pending (the
  // caller reports it), a mark of a status other than never created; the event then changes nothing but the count of
  // discarded reports.
  TOrderApplied Apply(const TOrderEvent& Event);
  // A cancel or change still without its report when the routing connection went: the server may never have had it.
  // The mark goes with the kept copy, so a request made later is not taken for one that went with the connection.
  // A new order without its first answer is marked the same way.
  void MarkRequestOfLostConnection() {
    m_bRequestOfLostConnection = m_LastCopy != nullptr;
    m_bFirstRequestOfLostConnection = m_bFirstRequestOfLostConnection || AwaitsFirstAnswer();
  }
  // True once for such a request, which is then no longer marked.
  bool TakeRequestOfLostConnection() { return std::exchange(m_bRequestOfLostConnection, false) && m_LastCopy; }
  // A new order that went with a lost connection and has had no answer since: a server's sum that lacks it tells that
  // the server never had it. One on the connection that is up may only not have reached the server yet.
  bool AwaitsAnswerOfLostConnection() const { return AwaitsFirstAnswer() && m_bFirstRequestOfLostConnection; }
  // A request of the order that nothing answered: a new order without its first answer, or a cancel or change whose
  // copy the order keeps to undo it.
  bool AwaitsAnswer() const { return AwaitsFirstAnswer() || m_LastCopy != nullptr; }
  // The count of its account's unanswered requests follows what the order awaits now. Every event does it; the order
  // does it once it is made.
  void CountRequest();
  // The request no longer counts as unanswered, whatever the order awaits.
  void EndCount();
  static bool IsFinalStatus(TOrderStatus Status);
  static bool IsRejectingResult(TMessageResultCode Code);
  static bool EndsPendingChange(TReportExecType ExecType);
  static std::string StatusOwnerToString(TOrderStatus Status);

  // What the server sums for the order: while a cancel or change of it awaits its report, the order as it was before
  // that request, since the server has not heard of it yet or has not answered.
  std::uint32_t ConfirmedChecksum() const;

  // Read-only views of the state.
  bool NewTrade() const { return m_bNewTrade; }
  double ChangingPrice() const { return m_dChangingPrice; }
  double ChangingStopPrice() const { return m_dChangingStopPrice; }
  std::int64_t ChangingQtd() const { return m_nChangingQtd; }
  const KrovanOrderRec* LastCopy() const { return m_LastCopy.get(); }
  std::int64_t ClockLastStatus() const { return m_nClockLastStatus; }
  TMessageResultCode MessageResult() const { return m_MessageResult; }
  std::int32_t LogCount() const { return m_nLogCount; }

 private:
  // The event applied, and whether the order took part in it.
  bool Take(const TOrderEvent& Event);
  // The steps of Apply, one for each kind of event.
  bool UpdateOrder(KrovanOrderRec& KrovanOrder, TReportTexts texts);
  bool NewMessageResult(const KrovanMessageResultRec& MessageResult);
  bool AddCancel(std::int64_t nMessageID);
  bool AddOrderChange(std::int64_t nMessageID, const TOrderChangeTerms& Terms);
  // What a cancel and a change share: the kept copy, the message, the request's id and the status.
  bool RecordRequest(TOrderEventKind Kind, std::int64_t nMessageID);
  bool UpdateOrderStatus(TOrderStatus Status);
  void SetStatus(TOrderStatus Status, TOrderEventKind From);
  bool SaveLastCopy();
  bool UndoLastChange();
  bool IsOutOfSequence(const KrovanOrderRec& report) const;
  void LogDiscarded(const KrovanOrderRec& report);
  void ClearChangeAfterReport();

  TRoteamentoOrder& m_Order;

  // Status.
  std::int64_t m_nClockLastStatus = 0;  // monotonic nanoseconds
  TOrderStatus m_Status = TOrderStatus::bstClientCreated;
  TMessageResultCode m_MessageResult = TMessageResultCode::mrcUnknown;
  bool m_bNewTrade = false;
  std::int32_t m_nLogCount = 0;  // reports discarded so far

  // A pending change or cancel, and the copy that undoes it.
  double m_dChangingPrice = -1.0;
  double m_dChangingStopPrice = -1.0;
  std::int64_t m_nChangingQtd = -1;  // 0 while a cancel is pending
  std::unique_ptr<KrovanOrderRec> m_LastCopy;
  std::uint32_t m_nConfirmedChecksum = 0;        // taken with m_LastCopy
  bool m_bRequestOfLostConnection = false;       // of the request that m_LastCopy undoes
  bool m_bFirstRequestOfLostConnection = false;  // of the new order, while it awaits its first answer
  // Where the order counts its unanswered request; null while it awaits none.
  TUnansweredRequests* m_pCountedIn = nullptr;
};

}  // namespace velmar
