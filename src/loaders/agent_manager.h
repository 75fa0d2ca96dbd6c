// The names of the agents (brokers) that trades and offers carry by number, from the file that the Info server keeps
// current. The start-up sequencer owns the process-wide one. Any thread may look names up.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/market/agent_records.h"

namespace velmar {

class TAgentManager {
 public:
  TAgentManager() { LoadFromFile(); }

  // Adds and replaces agents; it never forgets one.
  void LoadFromFile();
  // Takes the text of a file that the server sent, unless it fails the announced digest. Never throws.
  void ReloadAgentsFile(std::string_view strAgentData);

  // Both give the number for an unknown agent.
  std::string GetCorretoraName(std::int32_t nAgentID) const;
  std::string GetCorretoraShortname(std::int32_t nAgentID);
  bool IsAgentOnList(std::int32_t nAgentID) const;
  std::optional<AgentRec> FindAgent(std::int32_t nAgentID) const;
  std::int32_t Count() const;
  TDateTime Version() const;

 private:
  void NewAgentsFile(const std::string& strPath);

  mutable std::mutex m_csTables;
  TDateTime m_dtVersion = 0;
  std::unordered_map<std::int32_t, AgentRec> m_dicAgents;
  std::unordered_set<std::string> m_dicNameAgents;
  std::unordered_set<std::int32_t> m_setMissName;  // logged since the last load
};

// Null outside CreateAgentManager and DestroyAgentManager, and when the creation failed.
inline constinit std::atomic<TAgentManager*> g_AgentManager{nullptr};

// A failure is reported, not thrown.
void CreateAgentManager();
void DestroyAgentManager();

}  // namespace velmar
