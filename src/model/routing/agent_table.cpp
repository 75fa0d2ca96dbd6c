/*
 * Keeps the instances of each routing agent in one map of rows and finds the agent of an instance
 * through two reverse maps. The constructor fills the rows and derives the built-in reverse map
 * from them; AddInstance later extends the rows and writes to the second reverse map. AgentOf asks
 * the built-in map first, so additions cannot move a built-in instance.
 */
#include "model/routing/agent_table.h"

#include <algorithm>

namespace velmar {
namespace {

// Agents whose only instance has the agent's own number.
constexpr std::int32_t c_SingleInstanceAgents[] = {
    2,  4,  5,  7,  8,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27,  29,  30,  35,  36, 37,
    38, 40, 41, 44, 45, 46, 48, 49, 50, 51, 55, 56, 57, 58, 61, 62, 63, 64, 65, 68,  69,  70,  71,  72, 73,
    74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 98, 503, 504, 505, 506, 594};

}  // namespace

TKrovanAgentTable::TKrovanAgentTable() {
  // InstancesOf returns a row in this order, which is not sorted: agent 3 starts with 3002. An
  // agent's own number need not be in its row, as 42 shows.
  m_dctInstances = {
      {1, {1001, 1, 1002, 1003}},
      {3, {3002, 3, 3003, 3001, 3004}},
      {15, {15004, 15, 15002, 15005, 15003, 15006, 15001, 15007, 15008}},
      {24, {24, 24001, 24003, 24002, 24004}},
      {28, {28, 2801, 2802}},
      {31, {31, 31001}},
      {32, {32, 32001, 32002, 32003, 32004, 32005, 32006, 32007, 32008, 32009}},
      {33, {33, 33005, 33001, 33007, 33008, 33004, 33002, 33003, 33006}},
      {39, {3901, 39}},
      {42, {42001}},
      {43, {4301, 43, 4302, 4303}},
      {47, {4701, 47}},
      {52, {52001, 52}},
      {53, {5301, 5305, 5303, 5304, 5302, 53, 5306}},
      {54, {5403, 5404, 5405, 54, 5402, 5401}},
      {59, {59, 59002, 59001}},
      {66, {6601, 66}},
      {67, {67, 6701, 6702, 6703}},
      {90, {9, 90}},
      {93, {93, 9301}},
      {117, {117, 1171, 555, 556}},
      {500, {500, 50001, 50002, 50003, 50004, 50005, 50006, 50007, 50008, 50009}},
  };
  for (const std::int32_t agentID : c_SingleInstanceAgents) m_dctInstances[agentID] = {agentID};
  for (const auto& [agentID, instances] : m_dctInstances) {
    // An instance may stand in one built-in row only: the walk order is unspecified and the last
    // write wins.
    for (const std::int32_t instanceID : instances) m_dctBuiltInAgent[instanceID] = agentID;
  }
}

bool TKrovanAgentTable::AddInstance(std::int32_t agentID, std::int32_t instanceID) {
  // Recorded even when the row already has the instance and the result is false. AddInstance(5,
  // 1001) returns true and extends row 5, yet AgentOf(1001) stays 1.
  m_dctAddedAgent[instanceID] = agentID;
  // Creates an empty row for an agent that has none.
  auto& instances = m_dctInstances[agentID];
  if (std::ranges::find(instances, instanceID) != instances.end()) return false;
  instances.push_back(instanceID);
  return true;
}

std::optional<std::int32_t> TKrovanAgentTable::AgentOf(std::int32_t instanceID) const {
  for (const auto* index : {&m_dctBuiltInAgent, &m_dctAddedAgent}) {
    if (const auto found = index->find(instanceID); found != index->end()) return found->second;
  }
  return std::nullopt;
}

// Returns a copy, so a later AddInstance does not change the list the caller holds.
std::vector<std::int32_t> TKrovanAgentTable::InstancesOf(std::int32_t agentID) const {
  const auto found = m_dctInstances.find(agentID);
  return found == m_dctInstances.end() ? std::vector<std::int32_t>{} : found->second;
}

TKrovanAgentTable& KrovanAgentTable() {
  // Never destroyed: our threads may still run while a host that did not finalise is exiting.
  static TKrovanAgentTable& table = *new TKrovanAgentTable;
  return table;
}

}  // namespace velmar
