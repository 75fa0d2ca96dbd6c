// The performance report of an account or sub-account, for the account that owns this concern: the subscription at
// the routing server and its states, the earlier periods asked of it, which wait and widen while the subscription is
// under way, and the merge of each reported operation into today's, earlier days' or the replay list. Connector
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/history_records.h"
#include "model/routing/performance_records.h"
#include "platform/date_time.h"

namespace velmar {

class IRequestSender;
class TRoteamentoBasicAccount;

class TAccountPerformance {
 public:
  explicit TAccountPerformance(TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountPerformance(const TAccountPerformance&) = delete;
  TAccountPerformance& operator=(const TAccountPerformance&) = delete;

  // Senders are not owned; each asks once.
  void SubscribeReport(const IRequestSender* Sender, bool bFakeRequest);
  void SubscribeResultReportPerformance(const KrovanReportPerformance& History, bool bFakeRequest);
  // True when a list changed (a dropped regression counts); false when no list takes the operation.
  bool UpdateReportPerformance(OperationPerformance Performance);
  // Drops the operations of a removed asset from the replay report; true when some went.
  bool AssetRemoved(const TAssetIdentifier& RemovedAssetID);
  // The message id of the request in flight: 0 none, -1 none ever asked.
  std::int64_t RequestReport(TDateTime dtStart, TDateTime dtEnd, bool bFakeRequest);
  bool IsReportRequestTimedOut() const;
  void ResetStuckReportRequest();
  void RetryStuckReport();
  // Tells the user of a stuck request, at most once every 50 seconds for all accounts together.
  void NotifyReportTimeoutIfNeeded();
  void ServerClearReportPerformance();
  void ServerRequestFailedReportPerformance();
  void AdjustHistoricOperation(const TOperationList& lstOperations, const OperationPerformance& Performance);
  // The subscription as the account's requests are cleared: none, none ever asked.
  void ClearSubscription();

  TOperationSubscribeStatus ReportSubscribeStatus() const { return m_ossSubscribeStatus; }
  std::int64_t ReportMsgWaitingResult() const { return m_nMsgWaitingResult; }
  const TOrderRequestRec* PendingRequestReport() const { return m_PendingRequestReport.get(); }
  const std::vector<OperationPerformance>& OperationHistoryReport() const { return m_lstOperationHistoryReport; }
  const std::vector<OperationPerformance>& OperationTodayReport() const { return m_lstOperationTodayReport; }
  const std::vector<OperationPerformance>& OperationReplayReport() const { return m_lstOperationReplayReport; }
  TDateTime LastStartRequestReport() const { return m_dtLastStartRequestReport; }
  TDateTime LastEndRequestReport() const { return m_dtLastEndRequestReport; }

 private:
  TDateTime ReportServerClock() const;
  bool IsReportBrokerConnected() const;
  std::int64_t NewReportMessageID() const;
  std::string ReportSubAccountID() const;

  TRoteamentoBasicAccount& m_Account;
  std::vector<OperationPerformance> m_lstOperationHistoryReport;
  std::vector<OperationPerformance> m_lstOperationTodayReport;
  std::vector<OperationPerformance> m_lstOperationReplayReport;
  TDateTime m_dtLastStartRequestReport = 0;
  TDateTime m_dtLastEndRequestReport = 0;
  std::int64_t m_nMsgWaitingResult = -1;  // -1 none asked, 0 none outstanding
  TDateTime m_dtLastRequestSentTime = 0;
  TOperationSubscribeStatus m_ossSubscribeStatus = TOperationSubscribeStatus::ossNotSubscribed;
  std::unique_ptr<TOrderRequestRec> m_PendingRequestReport;
  std::vector<const IRequestSender*> m_lstSubscribed;  // who asked for the report
  std::unique_ptr<std::unordered_map<TAssetHedgeIdentifier, TDateTime>> m_dctCloseDateOperations;
};

// Forgets the last report-timeout notice, so that a new run may tell the user at once.
void ResetReportTimeoutNotice();

}  // namespace velmar
