// The server's answers to an account's order requests: message results and order reports, matched to the account's
// orders newest first, with the statistic and the notices of a rejection. It keeps no state: the account builds it on
// use over its lists of the day's and the replay's orders and their sums, gives it out by OrderReports() and keeps
// both answers as one-line forwards to it. Connector thread.
#pragma once

#include <string_view>

#include "model/routing/order_records.h"
#include "model/routing/position_enums.h"
#include "routing/accounts/account_order_requests.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoOrder;

class TAccountOrderReports {
 public:
  TAccountOrderReports(TRoteamentoAccount& Account, const TAccountDayOrders& Orders)
      : m_Account(Account), m_Orders(Orders) {}

  // Order is in: the caller's order or null; out: the order matched.
  bool NewMessageResult(const KrovanMessageResultRec& MessageResult, TRoteamentoOrder*& Order);
  // Null when the report is held back or ignored. The report stays the caller's, but an order that it updates takes its
  // broker and exchange ids and its message, which leave the report: the caller's report ends with its handling.
  TRoteamentoOrder* NewOrderFull(KrovanOrderRec& KrovanOrder, TOrderUpdateType& UpdateType, bool& bChanged);

 private:
  // The statistic and the notices of a report that was taken.
  void NoticeOrderReport(const KrovanOrderRec& KrovanOrder, TRoteamentoOrder& Order, std::string_view strWord);

  TRoteamentoAccount& m_Account;
  TAccountDayOrders m_Orders;
};

}  // namespace velmar
