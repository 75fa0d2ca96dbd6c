// The replay of results parked until their account exists, for the routing manager that owns this concern: whenever
// a broker's accounts may have changed, its id goes to each replay queue, and one pass of each handler applies the
// entries of that broker whose account exists now. Connector thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "core/message_queue.h"
#include "platform/message.h"
#include "routing/manager/routing_parked_results.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingParkedReplay {
 public:
  explicit TRoutingParkedReplay(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingParkedReplay(const TRoutingParkedReplay&) = delete;
  TRoutingParkedReplay& operator=(const TRoutingParkedReplay&) = delete;

  // The handler of a replay queue's wake-up, or null.
  using TMessageHandler = void (TRoutingParkedReplay::*)(TMessage& Message);
  static TMessageHandler FindParkedReplayHandler(TMessageID id);

  void RequeuePendingByBroker(std::int32_t nBrokerID);
  void RequeuePendingByBrokers(const std::unordered_set<std::int32_t>& BrokerIDs);

 private:
  void ProcessPendingFinancialBalance(TMessage& Message);
  void ProcessPendingPositionHistory(TMessage& Message);
  void ProcessPendingTesouro(TMessage& Message);
  void ProcessPendingPositionList(TMessage& Message);
  template <class Entry, class Apply>
  void ReplayParkedOf(TMessageQueueHandler<std::int32_t>& Queue, TParkedEntries<Entry> Entries,
                      const TParkedReplayOptions& Options, std::string_view strErrorText, Apply&& apply);

  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
