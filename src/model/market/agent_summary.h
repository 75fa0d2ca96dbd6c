// How much each agent bought and sold on one exchange in a day. A market-data client fills a table, then hands it
// to the connector thread; it has no lock.
#pragma once

#include <cstdint>

#include "core/list_map.h"
#include "platform/date_time.h"

namespace velmar {

struct TAgentSummaryItem {
  std::int32_t m_nAgentID = 0;
  double m_dVolumeBuy = 0;
  std::int64_t m_nQuantityBuy = 0;
  double m_dVolumeSell = 0;
  std::int64_t m_nQuantitySell = 0;

  // Takes the four amounts; the agent stays.
  void Assign(const TAgentSummaryItem& other);
};

struct TAgentSummary {
  std::uint8_t m_nExchange = 0;
  TDateTime m_dtDate = 0;
  TListMap<std::int32_t, TAgentSummaryItem> m_lstSummaries;  // by agent, in the order first seen

  // The agent's line, appended when it has none. Valid until the next line is added.
  TAgentSummaryItem& LineOf(std::int32_t nAgentID);
  // Merges: takes the other's date and lines, and keeps the lines of the agents that it lacks.
  void Assign(const TAgentSummary& other);
};

}  // namespace velmar
