// A position asset's share of its orders' reports.
#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

void TRoteamentoBasicAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency, bool) {
  // An order closed on another day than the server's is ignored, while one without a close date
  // passes.
  if (OrderObj.CloseDate() > 0 && !SameDate(OrderObj.CloseDate(), GetServerDateTime())) return;
  // The highest id is kept, so a late report cannot lower it: 120 followed by 115 stays 120.
  m_nLastOrderEventID = std::max(m_nLastOrderEventID, OrderObj.LastEventID());
}

// The result tells only whether trades were removed; clearing a matching zero order does not
// change it.
bool TRoteamentoBasicAsset::DeleteOrder(TRoteamentoOrder& OrderObj, bool bRemoveZeroOrder) {
  const bool bRemoved = m_Trades.RemoveOrderTrades(OrderObj);
  if (bRemoveZeroOrder && IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(),
                                        m_ZeroRequest.ZeroOrderVelmarID(), OrderObj.VelmarID())) {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  return bRemoved;
}

// The reference day only moves forward, so an earlier trade day has no effect.
void TRoteamentoBasicAsset::TakeTradeDay(TDateTime dtDay) {
  if (dtDay > m_dtRefToday) m_dtRefToday = dtDay;
}

}  // namespace velmar
