// The reset when a logged-in routing connection is lost, for the routing manager that owns this concern: every
// service of every broker is marked disconnected and what was pending for that connection goes. Brokers, accounts,
// orders and listeners stay for the next connection. Connector thread only.
#pragma once

#include <cstdint>

namespace velmar {

class TRoteamentoManager;

class TRoutingDisconnect {
 public:
  explicit TRoutingDisconnect(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingDisconnect(const TRoutingDisconnect&) = delete;
  TRoutingDisconnect& operator=(const TRoutingDisconnect&) = delete;

  // Every broker is marked as disconnected and its accounts as out of date, and all pending work is dropped.
  void Disconnect();

 private:
  // Each service of the broker ends with a lost connection.
  void DisconnectBroker(std::int32_t nBrokerID);

  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
