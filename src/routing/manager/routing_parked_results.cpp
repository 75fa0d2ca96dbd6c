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

namespace velmar {

std::int32_t ParkedBrokerID(const KrovanAccountPositionReturnRec& entry) { return entry.nBrokerID; }
std::int32_t ParkedBrokerID(const KrovanOrderHistoryListRec& entry) { return entry.nBrokerID; }
std::int32_t ParkedBrokerID(const TesouroAccountListRec& entry) { return entry.nBrokerID; }
std::int32_t ParkedBrokerID(const KrovanBalanceReturnMsgRec& entry) { return entry.nBrokerID; }
const std::string& ParkedAccountID(const KrovanAccountPositionReturnRec& entry) { return entry.strAccountID; }
const std::string& ParkedAccountID(const KrovanOrderHistoryListRec& entry) { return entry.strAccountID; }
const std::string& ParkedAccountID(const TesouroAccountListRec& entry) { return entry.strAccountID; }
const std::string& ParkedAccountID(const KrovanBalanceReturnMsgRec& entry) { return entry.Balance.strClientCode; }

}  // namespace velmar
