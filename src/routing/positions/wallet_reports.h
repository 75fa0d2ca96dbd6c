// A wallet's operation-performance reports: today's operations as the subscription brings them, a history asked for
// by dates, and the replay's; the subscription states, the ids of the answers awaited and a history request that waits
// for the subscription. The waiting ids are -1 before any request, 0 once answered, positive while in flight. Part of
// the wallet that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <memory>

#include "model/market/asset_identifier.h"
#include "model/routing/history_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"

namespace velmar {

class TWalletPosition;

class TWalletReports {
 public:
  explicit TWalletReports(TWalletPosition& Wallet) : m_Wallet(Wallet) {}
  TWalletReports(const TWalletReports&) = delete;
  TWalletReports& operator=(const TWalletReports&) = delete;

  std::int64_t GetNewMessageID() const;
  void RequestReport(bool bFakeRequest, TDateTime dtStart, TDateTime dtEnd);
  void SubscribeResultReportPerformance(const KrovanReportPerformance& History, bool bFakeRequest);
  // The wallet's own history answer.
  void HistoryResultReportPerformance(KrovanReportPerformance& History);
  // False, with the item left to the caller, when no list takes it.
  bool UpdateReportPerformance(OperationPerformance& Performance, bool bFromFull);
  void ServerRequestFailedReportPerformance();
  void ClearRequests();
  // Takes the asset's operations out of the replay's list; true when there were some.
  bool RemoveReplayAsset(const TAssetIdentifier& AssetID) {
    return RemoveAssetFromPerformanceList(m_lstOperationReplayReport, AssetID);
  }

  const TOperationList& OperationHistoryReport() const { return m_lstOperationHistoryReport; }
  const TOperationList& OperationTodayReport() const { return m_lstOperationTodayReport; }
  const TOperationList& OperationReplayReport() const { return m_lstOperationReplayReport; }
  TOperationSubscribeStatus SubscribeStatus() const { return m_ossSubscribeStatus; }
  TOperationSubscribeStatus SubscribeStatusReplay() const { return m_ossSubscribeStatusReplay; }
  std::int64_t MsgWaitingResult() const { return m_nMsgWaitingResult; }
  std::int64_t MsgWaitingResultReplay() const { return m_nMsgWaitingResultReplay; }
  TDateTime LastStartRequestReport() const { return m_dtLastStartRequestReport; }
  TDateTime LastEndRequestReport() const { return m_dtLastEndRequestReport; }
  // Null while no history request waits for the subscription.
  const TOrderRequestRec* PendingRequestReport() const { return m_PendingRequestReport.get(); }

 private:
  // Today's date of the routing server's clock.
  TDateTime ServerToday() const;

  TWalletPosition& m_Wallet;  // the owner
  TOperationList m_lstOperationHistoryReport;
  TOperationList m_lstOperationTodayReport;
  TOperationList m_lstOperationReplayReport;
  TDateTime m_dtLastStartRequestReport = 0;  // the range already asked for; 0 none
  TDateTime m_dtLastEndRequestReport = 0;
  std::int64_t m_nMsgWaitingResult = -1;
  std::int64_t m_nMsgWaitingResultReplay = -1;
  TOperationSubscribeStatus m_ossSubscribeStatus = TOperationSubscribeStatus::ossNotSubscribed;
  TOperationSubscribeStatus m_ossSubscribeStatusReplay = TOperationSubscribeStatus::ossNotSubscribed;
  std::unique_ptr<TOrderRequestRec> m_PendingRequestReport;
};

}  // namespace velmar
