// The simulation mode, for the routing manager that owns this concern: only test and simulator brokers' accounts take
// orders. The mode is kept in the user's settings and holds only while such a broker has accounts. Connector thread
// only.
#pragma once

namespace velmar {

class TRoteamentoManager;

class TRoutingSimulationMode {
 public:
  explicit TRoutingSimulationMode(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingSimulationMode(const TRoutingSimulationMode&) = delete;
  TRoutingSimulationMode& operator=(const TRoutingSimulationMode&) = delete;

  // At the manager's creation: on whether some test broker has accounts; the stored mode is read by LoadFromReg.
  void InitFromBrokers() { m_bSimulationMode = HasSimulationMode(); }
  void LoadFromReg();
  void SetSimulationMode(bool Value);
  bool SimulationMode() const { return m_bSimulationMode; }
  bool HasSimulationMode() const;
  void RefreshSimulationMode();

 private:
  TRoteamentoManager& m_Manager;
  bool m_bSimulationMode = false;
};

}  // namespace velmar
