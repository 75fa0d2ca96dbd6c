// The latest agent summary of each exchange: how much each broker bought and sold there. The market-data clients
// post finished summaries to its window (g_AgentSummaryManagerHandle) as WM_AGENT_SUMMARY with a TAgentSummary; it
// merges them and tells its listeners which exchange changed. The start-up sequence owns the only one, on the
// connector thread.
#pragma once

#include <cstdint>

#include "core/list_map.h"
#include "core/mailboxes.h"
#include "core/subscriber_list.h"
#include "model/market/agent_summary.h"
#include "model/market/asset_listeners.h"

namespace velmar {

class TAgentSummaryManager {
 public:
  TAgentSummaryManager();
  TAgentSummaryManager(const TAgentSummaryManager&) = delete;
  TAgentSummaryManager& operator=(const TAgentSummaryManager&) = delete;

  TWindowHandle Handle() const { return m_Window.Handle(); }
  // Not owned; a listener is added once.
  void AddNotifiable(IAgentSummaryExchangeNotifiable* listener) { m_lstNotifiable.Add(listener); }
  void RemoveNotifiable(const IAgentSummaryExchangeNotifiable* listener) { m_lstNotifiable.Remove(listener); }
  // Null when no summary of that exchange has come. Valid until the next summary arrives.
  const TAgentSummary* TryGetMarket(std::uint8_t nExchange) const { return m_lstAgentSummary.Find(nExchange); }

 private:
  void ProcessMessage(TMessage& message);
  void ProcessAgentSummary(TAgentSummary summary);
  void UpdateAgentSummary(TAgentSummary summary);
  void NotifyAgentSummaryExchange(std::uint8_t nExchange);

  TPublishedWindow m_Window;
  TListMap<std::uint8_t, TAgentSummary> m_lstAgentSummary;
  TListSubscriber<IAgentSummaryExchangeNotifiable> m_lstNotifiable;
};

// Null until the start-up creates it.
inline constinit TAgentSummaryManager* g_AgentSummaryManager = nullptr;

void CreateAgentSummaryManager();
void DestroyAgentSummaryManager();

}  // namespace velmar
