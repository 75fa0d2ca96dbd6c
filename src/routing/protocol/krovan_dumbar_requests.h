// The requests to the Dumbar service on the routing connection, for the Krovan client processor that owns this
// concern: new algorithmic tasks, their steering, care orders, and the queues of task and care-order histories, at most
// ten of each downloading. The Dumbar decoder that builds their frames and reads the answers lives here. Client thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "model/routing/algo_requests.h"
#include "routing/protocol/krovan_wire.h"
#include "routing/subprotocols/dumbar_decoder.h"

namespace velmar {

class TKrovanClientProcessor;
struct TSendOutcome;

class TKrovanDumbarRequests {
 public:
  explicit TKrovanDumbarRequests(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanDumbarRequests(const TKrovanDumbarRequests&) = delete;
  TKrovanDumbarRequests& operator=(const TKrovanDumbarRequests&) = delete;

  // Builds the frames and decodes the service's answers.
  TDumbarProtocolDecoder& Decoder() { return m_DumbarDecoder; }

  // The new tasks and the manual order also give the algorithmic-order manager a result at once; the others give
  // whether they were sent.
  void NewDumbarParticipativa(const TTaskRec& task);
  void NewDumbarSpread(const TTaskRec& task);
  void NewDumbarCustom(const TTaskRec& task);
  void DumbarManualOrder(const TNewManualOrderRec& order);
  bool CancelDumbarTask(const TaskChangeState& change);
  bool PlayPauseDumbarTask(const TaskChangeState& change);
  bool ValidateDumbarTask(const TTaskValidateRec& validate);
  bool DumbarCashAction(const TCashCarryActionRec& action);
  bool SendCorrectionRoutine(const TFixAttachmentParams& params);
  bool SendEventRequest(const AlgoTaskEventRequestDesc& request);
  bool NewDumbarCareOrder(const TCareRec& care);
  bool NewDumbarCareAction(const TCareActionRec& action);
  bool NewDumbarCareManualFill(const TCareManualFillRec& fill);

  // Task and care-order histories. A removal names only the broker.
  void RequestTaskHistory(const TTaskHistoryRequest& request);
  void RequestCareHistory(const TTaskHistoryRequest& request);
  void RemoveTaskHistoryRequest(const TTaskHistoryRequest& broker);
  void RemoveCareHistoryRequest(const TTaskHistoryRequest& broker);
  void TaskHistoryReceived(std::int32_t nBrokerID, const std::string& strAccount);
  void CareHistoryReceived(std::int32_t nBrokerID, const std::string& strAccount);

  // The life of the connection: a closed one forgets all downloads; a reconnection puts the task downloads in flight
  // back in their queue (care-order downloads stay where they are), and after the next login the queue resumes.
  void ClearData();
  void Reconnect();
  void RequestAfterReconnect(bool bOnReconect);

 private:
  template <class Record>
  using TDumbarBuild = std::size_t (*)(TFrameBuffer, const Record&);
  using TDumbarRequests = std::deque<TTaskHistoryRequest>;

  TSendOutcome SendNewDumbarTask(std::string_view operation, const TTaskRec& task, TDumbarBuild<TTaskRec> build);
  void PostDumbarResult(KrovanDumbarResultRec result);
  template <class Record>
  bool SendDumbarRequest(const Record& request, TDumbarBuild<Record> build, const std::string& description);
  static bool EndDumbarDownload(TDumbarRequests& downloading, std::int32_t nBrokerID, const std::string& strAccount);
  void RequestNextTaskHistory();
  void RequestNextCareHistory();

  TKrovanClientProcessor& m_Processor;
  TDumbarProtocolDecoder m_DumbarDecoder{m_Processor};
  TDumbarRequests m_lstPendingTaskHistory;
  TDumbarRequests m_lstDownloadingTaskHistory;
  TDumbarRequests m_lstPendingCareHistory;
  TDumbarRequests m_lstDownloadingCareHistory;
};

}  // namespace velmar
