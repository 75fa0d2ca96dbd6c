// Which broker instances belong to which routing agent. The one table of the process is guarded by the engine lock.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmar {

class TKrovanAgentTable {
 public:
  // Starts with the built-in rows.
  TKrovanAgentTable();

  // Returns whether the agent's row lacked the instance.
  bool AddInstance(std::int32_t agentID, std::int32_t instanceID);

  // A built-in instance keeps its agent; any other has the one it was last added to.
  std::optional<std::int32_t> AgentOf(std::int32_t instanceID) const;
  // In the order of their addition; none for an unknown agent.
  std::vector<std::int32_t> InstancesOf(std::int32_t agentID) const;

  // Forgets what was added.
  void Reset() { *this = {}; }

 private:
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_dctInstances;
  std::unordered_map<std::int32_t, std::int32_t> m_dctBuiltInAgent;
  std::unordered_map<std::int32_t, std::int32_t> m_dctAddedAgent;
};

// Lives as long as the process.
TKrovanAgentTable& KrovanAgentTable();

inline bool AddInstanceKrovanToKrovanAgentList(std::int32_t agentID, std::int32_t instanceID) {
  return KrovanAgentTable().AddInstance(agentID, instanceID);
}

}  // namespace velmar
