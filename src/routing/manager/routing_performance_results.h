// The performance report's answers, for the routing manager that owns this concern: one queued report a run, updates
// merged into the account, history answers with their subscription state, and the progress, clearing and refusal of
// a request. Connector thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message.h"

namespace velmar {

class TRoteamentoBasicAccount;
class TRoteamentoManager;
struct KrovanReportPerformance;

class TRoutingPerformanceResults {
 public:
  explicit TRoutingPerformanceResults(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingPerformanceResults(const TRoutingPerformanceResults&) = delete;
  TRoutingPerformanceResults& operator=(const TRoutingPerformanceResults&) = delete;

  // The handler of a performance report's answer, or null.
  using TMessageHandler = void (TRoutingPerformanceResults::*)(TMessage& Message);
  static TMessageHandler FindPerformanceResultHandler(TMessageID id);

 private:
  void ProcessPerformanceHistoryResult(TMessage& Message);
  void ProcessPerformanceReportUpdate(KrovanReportPerformance& Report);
  void ProcessPerformanceReportHistoryResult(KrovanReportPerformance& Report);
  void ProcessPerformanceHistoryProgress(TMessage& Message);
  void ProcessPerformanceHistoryClear(TMessage& Message);
  void ProcessPerformanceRequestFailed(TMessage& Message);
  TRoteamentoBasicAccount* FindReportAccount(std::int32_t nBrokerID, const std::string& strAccountID,
                                             const std::string& strSubAccountID);

  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
