/*
 * Ties each hand-over queue to the window message that announces its records, all for the one
 * receiver given at construction. It handles no records itself: producers and consumers work on
 * the queues directly.
 */
#include "routing/common/routing_hand_over.h"

#include "core/messages.h"

namespace velmar {

// Each queue needs the message whose handler empties that same queue. With two messages swapped,
// the receiver would look in the wrong queue, and the records left waiting would keep theirs from
// becoming empty, which is what allows the next wake-up. The initialisers follow the order in
// which the members are declared, as C++ builds them in that order.
TRoutingHandOver::TRoutingHandOver(TReceiver receiver)
    : m_lstBackOfficeAccDesc(receiver, WM_KROVAN_BACKOFFICE_ACCCOUNT_DESC),
      m_lstBackOfficeAccLeverage(receiver, WM_KROVAN_BACKOFFICE_ACCCOUNT_LEVERAGE),
      m_lstBackOfficeAccExposure(receiver, WM_KROVAN_BACKOFFICE_ACCOUNT_EXPOSURE),
      m_lstTarnisExtrato(receiver, WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO),
      m_lstBackOfficeGeneric(receiver, WM_KROVAN_BACKOFFICE_TAGS),
      m_lstBackOfficeReturn(receiver, WM_KROVAN_BACKOFFICE_BALANCE_RETURN),
      m_lstAccountPositionList(receiver, WM_KROVAN_ACCOUNT_POSITION_LIST),
      m_lstAddActiveStrat(receiver, WM_OCO_STRATEGY_PROCESS_ACTIVE),
      m_lstOCOStrategy(receiver, WM_OCO_STRATEGY_CHANGE_RETURN),
      m_lstSubAccountResult(receiver, WM_KROVAN_SUBACCOUNT_RESULT_CODE),
      m_lstRealTimeBalance(receiver, WM_KROVAN_REALTIME_BALANCE),
      m_lstRealTimeMargin(receiver, WM_KROVAN_REALTIME_MARGIN),
      m_mhSignal(receiver, WM_KROVAN_ROTEAMENTO_SIGNAL),
      m_mhOpenPosition(receiver, WM_KROVAN_OPEN_POSITION_RETURN),
      m_mhDailyPosition(receiver, WM_KROVAN_DAILY_POSITION_RETURN),
      m_mhTesouroTitles(receiver, WM_TESOURO_USER_TITLES_RETURN),
      m_mhPerformanceReport(receiver, WM_PERFORMANCE_HISTORY_RESULT),
      m_mhAddFullPosition(receiver, WM_ADD_FULL_POSITION),
      m_mhPendingOrderFull(receiver, WM_KROVAN_ORDER_RETURN),
      m_mhPendingFinancialBalance(receiver, WM_PENDING_FINANCIAL_BALANCE),
      m_mhPendingPositionHistory(receiver, WM_PENDING_POSITION_HISTORY),
      m_mhPendingTesouro(receiver, WM_PENDING_TESOURO),
      m_mhPendingPositionList(receiver, WM_PENDING_POSITION_LIST) {
  // Each order report brings its positions in frames of their own: one wake-up for those of a block, as for the
  // report itself.
  m_mhOpenPosition.WakeAtMessageEnd();
  m_mhDailyPosition.WakeAtMessageEnd();
}

}  // namespace velmar
