#include "routing/manager/routing_parked_results.h"

namespace velmar {

// Treasury titles wait on: their service reconnects by itself.
void TRoutingParkedResults::ClearConnectionData() {
  m_lstPendingPositionList.clear();
  m_dctPendingPositionHistory.Clear();
  m_dctPendingFinancialBalance.Clear();
  m_dctLastReplayPosDataMsg.clear();
}

bool TRoutingParkedResults::IsEmpty() const {
  return m_lstPendingPositionList.empty() && m_dctPendingPositionHistory.Count() == 0 &&
         m_dctPendingTesouro.Count() == 0 && m_dctPendingFinancialBalance.Count() == 0;
}

}  // namespace velmar
