// The order-history requests of an account, for the account that owns this concern: the queue of requests, of which
// only the head is ever out, the days whose orders are known, the day asked before the server's clock was known, and
// whether a history of the day or of an asked interval is awaited; and the orders of an interval once its days are
// known. Connector thread; the questions of an interval also come from the host's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/routing/history_records.h"
#include "platform/date_time.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoOrder;

class TAccountHistoryRequests {
 public:
  // Gets an offered order; clearing bInclude leaves it out, clearing bContinue ends the enumeration.
  using TOrderFilter = std::function<void(TRoteamentoOrder& Order, bool& bInclude, bool& bContinue)>;

  explicit TAccountHistoryRequests(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountHistoryRequests(const TAccountHistoryRequests&) = delete;
  TAccountHistoryRequests& operator=(const TAccountHistoryRequests&) = delete;

  // Sends the head of the queue, unless it is out already.
  void RequestOrders(bool bFromFailedChecksum);
  void RequestOrderHistory(bool bFromFailedChecksum);
  // The process's server clock has just taken its first report from a server. A day's history asked before then was
  // asked of the machine's clock; when that day is not the server's, the server's day is rebuilt.
  void ServerClockSynchronized();
  void RequestedOrderHistory(TDateTime a_dtRef, std::int64_t a_nMessageID);
  void RequestReplayHistory();
  // Whether the orders of the interval are known; the days that are not are queued and asked.
  bool HasOrdersInInterval(TDateTime dtStart, TDateTime dtEnd, const std::string& strOrigem);
  // The orders stay the account's. a_lstOrders is replaced only when the answer is true or orders were found.
  bool GetOrdersInInterval(std::vector<TRoteamentoOrder*>& a_lstOrders, TDateTime a_dtStart, TDateTime a_dtEnd,
                           const std::string& a_strOrigem, std::int64_t a_nTaskID);
  bool EnumerateOrdersInInterval(TDateTime a_dtStart, TDateTime a_dtEnd, const std::string& a_strOrigem,
                                 const TOrderFilter& a_Predicate);
  // The request that an answer with the message id answers, out of the queue; else the head when it is out.
  std::optional<TOrderRequestRec> TakeAnsweredRequest(std::int64_t nMessageID);

  // The days whose orders are known.
  const std::set<TDateTime>& DatesRequested() const { return m_lstDatesRequested; }
  void AddDateRequested(TDateTime Day) { m_lstDatesRequested.insert(Day); }
  // Yesterday and today are asked again; older days stay known.
  void DateChanged(TDateTime dtToday);
  const std::vector<TOrderRequestRec>& DatesPending() const { return m_lstDatesPending; }
  bool HasPendingHistOrders() const { return !m_lstDatesPending.empty(); }
  // The queue emptied with its storage.
  void ClearDatesPending() { std::vector<TOrderRequestRec>().swap(m_lstDatesPending); }
  // The queue and the day asked of the machine's clock go with the connection.
  void ClearRequests();

  bool WaitingHistory() const { return m_bWaitingHistory; }
  void SetWaitingHistory(bool Value) { m_bWaitingHistory = Value; }
  bool HighPriority() const { return m_bHighPriority; }
  void SetHighPriority(bool Value) { m_bHighPriority = Value; }

 private:
  void QueueMissingDays(TDateTime dtStart, TDateTime dtEnd);

  TRoteamentoAccount& m_Account;
  std::set<TDateTime> m_lstDatesRequested;
  std::vector<TOrderRequestRec> m_lstDatesPending;
  bool m_bWaitingHistory = false;
  bool m_bHighPriority = false;
  std::int32_t m_nDatesRequested = 0;
  // The day asked of the machine's clock before the server's clock was known, and whether a failed checksum asked it.
  struct TGuessedDayRequest {
    TDateTime dtDay = 0;
    bool bFromFailedChecksum = false;
  };
  std::optional<TGuessedDayRequest> m_GuessedDayRequest;
};

}  // namespace velmar
