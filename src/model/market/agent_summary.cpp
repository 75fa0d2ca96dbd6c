/*
 * Looks up or appends an agent's line and merges one table into another.
 */
#include "model/market/agent_summary.h"

namespace velmar {

void TAgentSummaryItem::Assign(const TAgentSummaryItem& other) {
  // The copy below replaces the whole item, so the agent is put back afterwards.
  const std::int32_t agent = m_nAgentID;
  *this = other;
  m_nAgentID = agent;
}

TAgentSummaryItem& TAgentSummary::LineOf(std::int32_t nAgentID) {
  if (TAgentSummaryItem* line = m_lstSummaries.Find(nAgentID)) return *line;
  return m_lstSummaries.Add(nAgentID, {.m_nAgentID = nAgentID});
}

// m_nExchange keeps its value.
void TAgentSummary::Assign(const TAgentSummary& other) {
  m_dtDate = other.m_dtDate;
  for (const auto& [agent, line] : other.m_lstSummaries) LineOf(agent).Assign(line);
}

}  // namespace velmar
