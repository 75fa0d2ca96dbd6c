// The wallets' performance reports from the server: a request that failed, an update of one operation and a report's
// history each reach the wallet that the record names, and the report listeners hear of what changed. Part of the
// wallet manager that owns it; connector thread only.
#pragma once

#include <vector>

namespace velmar {

class IReportNotifiable;
struct KrovanReportPerformance;
struct RequestPerformance;
class TWalletManager;

class TWalletPerformanceReports {
 public:
  explicit TWalletPerformanceReports(TWalletManager& Manager) : m_Manager(Manager) {}
  TWalletPerformanceReports(const TWalletPerformanceReports&) = delete;
  TWalletPerformanceReports& operator=(const TWalletPerformanceReports&) = delete;

  std::vector<IReportNotifiable*>& ReportSubscribers() { return m_lstReportSubscribers; }

  void ProcessPerformanceRequestFailed(RequestPerformance& Record);
  void ProcessPerformanceReportUpdateResult(KrovanReportPerformance& Record);
  void ProcessPerformanceReportHistoryResult(KrovanReportPerformance& Record);

 private:
  TWalletManager& m_Manager;
  std::vector<IReportNotifiable*> m_lstReportSubscribers;
};

}  // namespace velmar
