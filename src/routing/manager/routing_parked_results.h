// Results of the routing server that came before the account or request they belong to, parked until it exists.
// Connector thread only; the routing manager owns them, and a lost connection drops them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/list_map.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/history_records.h"
#include "model/routing/position_records.h"
#include "model/routing/treasury_records.h"

namespace velmar {

class TRoutingParkedResults {
 public:
  // What a lost connection drops.
  void ClearConnectionData();
  bool IsEmpty() const;

  std::vector<KrovanAccountPositionReturnRec> m_lstPendingPositionList;
  // Keyed by the hash key of broker and account.
  TListMap<std::uint64_t, KrovanOrderHistoryListRec> m_dctPendingPositionHistory;
  TListMap<std::uint64_t, TesouroAccountListRec> m_dctPendingTesouro;
  TListMap<std::uint64_t, KrovanBalanceReturnMsgRec> m_dctPendingFinancialBalance;
  // The message of the last replay position answer, by account key.
  std::unordered_map<std::string, std::int64_t> m_dctLastReplayPosDataMsg;
};

}  // namespace velmar
