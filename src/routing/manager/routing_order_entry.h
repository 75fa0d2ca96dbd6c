// The routing manager's entry for new orders, changes and cancels, for the manager that owns this concern. Host
// threads come here inside an export, holding the order-entry lock. Nothing is raised: a request that is not sent
// answers null or -1 after one log line with its one rejection text. The order belongs to its account.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/order_requests.h"
#include "platform/date_time.h"

namespace velmar {

class TRoteamentoManager;
class TRoteamentoOrder;
struct TPriceInfo;

// How a new order is confirmed: as the routing settings ask, unless skipped or forced. The library shows no form.
struct TSendOrderOptions {
  bool bSkipConfirm = false;
  bool bForceShowConfirm = false;
  const TPriceInfo* pPriceInfo = nullptr;  // the prices that the ticket showed; null when it gave none
};

// How a cancel or a change is confirmed: as the routing settings ask, unless ignored.
struct TConfirmOptions {
  bool bIgnoreConfirmation = false;
};

class TRoutingOrderEntry {
 public:
  explicit TRoutingOrderEntry(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingOrderEntry(const TRoutingOrderEntry&) = delete;
  TRoutingOrderEntry& operator=(const TRoutingOrderEntry&) = delete;

  TRoteamentoOrder* SendOrder(SendOrderRec OrderRec, const TSendOrderOptions& Options = {});
  // The exported functions' form: without a definition in the request, a named strategy's definition goes along.
  TRoteamentoOrder* SendOrder(SendOrderRec OrderRec, const std::string& strStrategy);
  // The message id of the cancel or change, or -1.
  std::int64_t SendCancel(const CancelOrderRec& coOrderRec, const TConfirmOptions& Options = {});
  std::int64_t SendOrderChange(const ChangeOrderRec& coOrderRec, const TConfirmOptions& Options = {});
  // Local time, 0 before the first.
  TDateTime LastSend() const;

  // Nanoseconds spent inside confirmations during the message being handled; the window starts each message at 0.
  std::int64_t TimeInConfirmOrder() const { return m_nTimeInConfirmOrder; }
  void ResetTimeInConfirmOrder() { m_nTimeInConfirmOrder = 0; }

 private:
  // Both forms of SendOrder end here, with the record that their call owns: it is adjusted in place, never moved on.
  TRoteamentoOrder* SendOwnedOrder(SendOrderRec& request, const TSendOrderOptions& Options);
  bool ConfirmSendOrder(SendOrderRec& soOrderRec, bool bForceShow);

  TRoteamentoManager& m_Manager;
  // In UTC: the local time that the last send is asked for is worked out then, off the order's way.
  TDateTime m_dtLastSendUtc = 0;
  std::int64_t m_nTimeInConfirmOrder = 0;  // nanoseconds spent inside confirmations during the current message
};

}  // namespace velmar
