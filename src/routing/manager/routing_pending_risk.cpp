/*
 * Parks risk records in a map of maps, by broker and then by account. Add appends a record to its
 * account's list, Take moves the whole list out, and ClearByBroker drops one broker or all of
 * them. The template's members are defined here and instantiated at the end for the two record
 * types.
 */
#include "routing/manager/routing_pending_risk.h"

#include "logging/structured_log.h"

namespace velmar {
namespace {

// The two records name their account field differently; these overloads let the one template read
// both.
const std::string& AccountOf(const KrovanRiskMargemRec& record) { return record.strAccountID; }
const std::string& AccountOf(const KrovanRiskZeroingMonitorRec& record) { return record.strAccount; }

}  // namespace

template <class Record>
void TPendingRiskStates<Record>::Add(Record record) {
  // Both keys are copied out first, because the record is moved into the list and the log line
  // still needs them.
  const std::int32_t nBrokerID = record.nBrokerID;
  const std::string strAccountID = AccountOf(record);
  m_dctPending[nBrokerID][strAccountID].push_back(std::move(record));
  LogStructured(
      TFmtBlock("TRoteamentoManager.AddPending" + m_strKind + " : BrokerID=%d Conta=%s", {nBrokerID, strAccountID}));
}

template <class Record>
std::vector<Record> TPendingRiskStates<Record>::Take(std::int32_t nBrokerID, const std::string& strAccountID) {
  // A find, not operator[], so that asking for an unknown broker or account adds no empty entry.
  const auto broker = m_dctPending.find(nBrokerID);
  if (broker == m_dctPending.end()) return {};
  const auto account = broker->second.find(strAccountID);
  if (account == broker->second.end()) return {};
  std::vector<Record> taken = std::move(account->second);
  // The broker's entry stays even with no account left in it, so IsEmpty returns false until
  // ClearByBroker removes it.
  broker->second.erase(account);
  return taken;
}

template <class Record>
void TPendingRiskStates<Record>::ClearByBroker(std::int32_t nBrokerID) {
  if (nBrokerID == -1) {
    m_dctPending.clear();
    LogStructured(TFmtBlock("TRoteamentoManager.ClearPending" + m_strKind + "ByBroker : All", {}));
    return;
  }
  // A broker with no entry is left without a log line.
  if (m_dctPending.erase(nBrokerID) == 0) return;
  LogStructured(TFmtBlock("TRoteamentoManager.ClearPending" + m_strKind + "ByBroker : BrokerID=%d", {nBrokerID}));
}

template <class Record>
std::size_t TPendingRiskStates<Record>::Count(std::int32_t nBrokerID, const std::string& strAccountID) const {
  const auto broker = m_dctPending.find(nBrokerID);
  if (broker == m_dctPending.end()) return 0;
  const auto account = broker->second.find(strAccountID);
  return account == broker->second.end() ? 0 : account->second.size();
}

// A further record type needs its AccountOf overload and its line here, besides the extern
// declaration in the header.
template class TPendingRiskStates<KrovanRiskMargemRec>;
template class TPendingRiskStates<KrovanRiskZeroingMonitorRec>;

}  // namespace velmar
