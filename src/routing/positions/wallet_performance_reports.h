// The wallets' performance reports from the server: a request that failed, an update of one operation and a report's
// history each reach the wallet that the record names, and the report listeners hear of what changed. Part of the
// wallet manager that owns it, which finds the wallets and tells the listeners; connector thread only.
#pragma once

#include <vector>

namespace velmar {

class IReportNotifiable;
class IWalletServices;
struct KrovanReportPerformance;
struct RequestPerformance;

class TWalletPerformanceReports {
 public:
  explicit TWalletPerformanceReports(IWalletServices& Wallets) : m_Wallets(Wallets) {}
  TWalletPerformanceReports(const TWalletPerformanceReports&) = delete;
  TWalletPerformanceReports& operator=(const TWalletPerformanceReports&) = delete;

  std::vector<IReportNotifiable*>& ReportSubscribers() { return m_lstReportSubscribers; }

  void ProcessPerformanceRequestFailed(RequestPerformance& Record);
  void ProcessPerformanceReportUpdateResult(KrovanReportPerformance& Record);
  void ProcessPerformanceReportHistoryResult(KrovanReportPerformance& Record);

 private:
  IWalletServices& m_Wallets;
  std::vector<IReportNotifiable*> m_lstReportSubscribers;
};

}  // namespace velmar
