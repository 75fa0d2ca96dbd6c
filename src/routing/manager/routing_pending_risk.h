// Margin and zeroing-monitor states of the server's risk control that came before their account's risk definition,
// parked by broker and account until it arrives or the broker's connection goes. Connector thread only; the routing
// manager owns one of each kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/routing/risk_records.h"

namespace velmar {

template <class Record>
class TPendingRiskStates {
 public:
  // The kind names the manager's operations in the log lines: "RiskMargem", "RiskZeroing".
  explicit TPendingRiskStates(std::string_view strKind) : m_strKind(strKind) {}

  void Add(Record record);
  // The account's parked states in arrival order, which leave the store; the broker's entry stays.
  std::vector<Record> Take(std::int32_t nBrokerID, const std::string& strAccountID);
  // -1 clears every broker.
  void ClearByBroker(std::int32_t nBrokerID);
  std::size_t Count(std::int32_t nBrokerID, const std::string& strAccountID) const;
  bool IsEmpty() const { return m_dctPending.empty(); }

 private:
  std::string m_strKind;
  std::unordered_map<std::int32_t, std::unordered_map<std::string, std::vector<Record>>> m_dctPending;
};

extern template class TPendingRiskStates<KrovanRiskMargemRec>;
extern template class TPendingRiskStates<KrovanRiskZeroingMonitorRec>;

}  // namespace velmar
