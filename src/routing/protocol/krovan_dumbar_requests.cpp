// The requests to the Dumbar service: new tasks, their steering, care orders, and the queues of task and care-order
// histories.
#include "routing/protocol/krovan_dumbar_requests.h"

#include "core/messages.h"
#include "core/safe_post.h"
#include "platform/number_text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/subprotocols/dumbar_requests.h"

namespace velmar {
namespace {

// The cap counts downloads per list, not in total: task histories and care-order histories each
// have their own ten, so up to twenty can be under way together.
constexpr std::size_t c_nMaxDumbarDownloads = 10;

// Matches by broker alone, whatever the account. The id is captured by value, so the returned
// predicate does not depend on the argument's lifetime.
auto OfBroker(std::int32_t nBrokerID) {
  return [nBrokerID](const TTaskHistoryRequest& request) { return request.nBrokerID == nBrokerID; };
}

}  // namespace

// Sends a new task with the given builder and reports the outcome twice: to the caller as the
// return value and to the window through PostDumbarResult. The operation name only labels the log
// lines.
TSendOutcome TKrovanDumbarRequests::SendNewDumbarTask(std::string_view operation, const TTaskRec& task,
                                                      TDumbarBuild<TTaskRec> build) {
  TSendOutcome outcome = m_Processor.SendRequest(build, task);
  if (outcome.IsSent()) {
    // Only a task that went out is registered as pending, under its broker, account and message
    // id. A failed send leaves no entry waiting for an answer.
    m_Processor.Pending().AddPendingMessage(task.nCorretoraID, task.strAccountID, TPendingKind::pkDumbarTask,
                                            task.nMessageID);
    // Replaces the text before the result is posted below, so the window gets the sent text on
    // success and the text from SendRequest on failure.
    outcome.strText = OrderSentText().Get();
    AppendLogAlgoritmos("TKrovanClientProcessor.{} : Conta={} VelmarID={}", operation, task.strAccountID,
                        task.nVelmarID);
  } else {
    AppendLogAlgoritmos("TKrovanClientProcessor.{} : Conta={} TaskID={} AllSent={}", operation, task.strAccountID,
                        task.nTaskID, outcome.strText);
  }
  // Runs on both branches, so a failed send is reported to the window too, told apart by
  // ResultCode and the message.
  PostDumbarResult({.nBrokerID = task.nCorretoraID,
                    .strAccountID = task.strAccountID,
                    .nMessageID = task.nMessageID,
                    .nVelmarID = task.nVelmarID,
                    .nTaskID = task.nTaskID,
                    .ResultCode = outcome.ResultCode,
                    .strMessage = outcome.strText});
  return outcome;
}

void TKrovanDumbarRequests::PostDumbarResult(KrovanDumbarResultRec result) {
  // The handle is read anew for each result. With no window the result is dropped: nothing is
  // queued for a window that appears later.
  if (const TWindowHandle window = m_Processor.AlgoritmosManagerHandle(); window != NoWindow)
    SafePostMessage(window, WM_DUMBAR_TASK_MESSAGE_RETURN, std::move(result));
}

// The three kinds of new task differ only in builder and log name. The returned outcome is ignored
// here, so the caller learns of a failure only through the posted message.
void TKrovanDumbarRequests::NewDumbarParticipativa(const TTaskRec& task) {
  SendNewDumbarTask("NewDumbarParticipativa", task, BuildNewTaskParticipativaPacket);
}

void TKrovanDumbarRequests::NewDumbarSpread(const TTaskRec& task) {
  SendNewDumbarTask("NewDumbarSpread", task, BuildNewDumbarSpreadPacket);
}

void TKrovanDumbarRequests::NewDumbarCustom(const TTaskRec& task) {
  SendNewDumbarTask("NewDumbarCustom", task, BuildNewTaskCustomPacket);
}

// Posts its result as SendNewDumbarTask does, but registers no pending message, and the posted
// record leaves the account and nVelmarID at their defaults. The receiver has to match it by
// broker, message id and task id.
void TKrovanDumbarRequests::DumbarManualOrder(const TNewManualOrderRec& order) {
  TSendOutcome outcome = m_Processor.SendRequest(BuildDumbarManualOrderPacket, order);
  if (outcome.IsSent()) {
    outcome.strText = OrderSentText().Get();
    AppendLogAlgoritmos("TKrovanClientProcessor.DumbarManualOrder : TaskID={} Qtd={} Price={}", order.nTaskID,
                        order.nQty, FormatFloat("#,##0.00", order.dPrice));
  } else {
    AppendLogAlgoritmos("TKrovanClientProcessor.DumbarManualOrder : TaskID={} AllSent={}", order.nTaskID,
                        outcome.strText);
  }
  PostDumbarResult({.nBrokerID = order.nBrokerID,
                    .nMessageID = order.nMessageID,
                    .nTaskID = order.nTaskID,
                    .ResultCode = outcome.ResultCode,
                    .strMessage = outcome.strText});
}

// The steering requests say in their log line whether they went out.
template <class Record>
bool TKrovanDumbarRequests::SendDumbarRequest(const Record& request, TDumbarBuild<Record> build,
                                              const std::string& description) {
  // Record is deduced from both the request and the builder, so a builder for another record type
  // does not compile.
  const TSendOutcome outcome = m_Processor.SendRequest(build, request);
  if (outcome.IsSent()) {
    // The description goes in as an argument, not as the format string, so braces inside an
    // account or operator name are not taken for placeholders.
    AppendLogAlgoritmos("TKrovanClientProcessor.{}", description);
  } else {
    AppendLogAlgoritmos("TKrovanClientProcessor.{} AllSent={}", description, outcome.strText);
  }
  // True means only that the request went out, not that the server accepted it. No window message
  // is posted on this path, so the return value is the caller's only sign of a failure.
  return outcome.IsSent();
}

// The description is built before sending, because it serves both the success and the failure log
// line.
bool TKrovanDumbarRequests::CancelDumbarTask(const TaskChangeState& change) {
  return SendDumbarRequest(change, BuildCancelDumbarTaskPacket,
                           fmt::format("CancelDumbarTask : Conta={} TaskID={}", change.strAccount, change.nTaskID));
}

bool TKrovanDumbarRequests::PlayPauseDumbarTask(const TaskChangeState& change) {
  return SendDumbarRequest(change, BuildPauseDumbarTaskPacket,
                           fmt::format("PlayPauseDumbarTask : Conta={} TaskID={}", change.strAccount, change.nTaskID));
}

bool TKrovanDumbarRequests::ValidateDumbarTask(const TTaskValidateRec& validate) {
  return SendDumbarRequest(
      validate, BuildValidateDumbarTaskPacket,
      fmt::format("ValidateDumbarTask : Conta={} TaskID={}", validate.strAccount, validate.nTaskID));
}

bool TKrovanDumbarRequests::DumbarCashAction(const TCashCarryActionRec& action) {
  return SendDumbarRequest(action, BuildDumbarCashActionPacket,
                           fmt::format("DumbarCashAction : Conta={} TaskID={}", action.strAccount, action.nTaskID));
}

bool TKrovanDumbarRequests::SendCorrectionRoutine(const TFixAttachmentParams& params) {
  return SendDumbarRequest(
      params, BuildFixAttachmentPacket,
      fmt::format("SendCorrectionRoutine : Conta={} TaskID={}", params.strAccount, params.nTaskID));
}

bool TKrovanDumbarRequests::SendEventRequest(const AlgoTaskEventRequestDesc& request) {
  return SendDumbarRequest(request, BuildEventRequestPacket,
                           fmt::format("SendEventRequest : TaskID={} VelmarID={}", request.nTaskID, request.nVelmarID));
}

bool TKrovanDumbarRequests::NewDumbarCareOrder(const TCareRec& care) {
  return SendDumbarRequest(care, BuildNewCarePacket,
                           fmt::format("NewDumbarCareOrder : Conta={} MsgID={}", care.strSenderAccID, care.nMessageID));
}

bool TKrovanDumbarRequests::NewDumbarCareAction(const TCareActionRec& action) {
  return SendDumbarRequest(
      action, BuildCareActionPacket,
      fmt::format("NewDumbarCareAction : Operador={} CareID={}", action.strOperatorID, action.nCareID));
}

bool TKrovanDumbarRequests::NewDumbarCareManualFill(const TCareManualFillRec& fill) {
  return SendDumbarRequest(
      fill, BuildCareManualFillPacket,
      fmt::format("NewDumbarCareManualFill : Operador={} CareID={}", fill.strOperatorID, fill.nCareID));
}

// Task and care-order histories: each waits in its queue until fewer than ten are downloading.

void TKrovanDumbarRequests::RequestTaskHistory(const TTaskHistoryRequest& request) {
  // Queues first and then tries to send, so a request made while the connection cannot send, or
  // while ten are downloading, simply stays in the queue. Requests go out in order of arrival.
  m_lstPendingTaskHistory.push_back(request);
  RequestNextTaskHistory();
}

void TKrovanDumbarRequests::RequestCareHistory(const TTaskHistoryRequest& request) {
  m_lstPendingCareHistory.push_back(request);
  RequestNextCareHistory();
}

// Only the broker id of the argument is used: the requests of all its accounts go, waiting or
// downloading. Nothing new is started here; the freed places are taken at the next request or
// answer.
void TKrovanDumbarRequests::RemoveTaskHistoryRequest(const TTaskHistoryRequest& broker) {
  std::erase_if(m_lstPendingTaskHistory, OfBroker(broker.nBrokerID));
  std::erase_if(m_lstDownloadingTaskHistory, OfBroker(broker.nBrokerID));
}

void TKrovanDumbarRequests::RemoveCareHistoryRequest(const TTaskHistoryRequest& broker) {
  std::erase_if(m_lstPendingCareHistory, OfBroker(broker.nBrokerID));
  std::erase_if(m_lstDownloadingCareHistory, OfBroker(broker.nBrokerID));
}

// Takes out the first download of that account; false when there was none.
bool TKrovanDumbarRequests::EndDumbarDownload(TDumbarRequests& downloading, std::int32_t nBrokerID,
                                              const std::string& strAccount) {
  // Broker and account must both match; the message id is not compared. If the same account has
  // two downloads under way, one answer frees one place and the older entry goes first.
  const auto found = std::ranges::find_if(downloading, [&](const TTaskHistoryRequest& request) {
    return request.nBrokerID == nBrokerID && request.strAccount == strAccount;
  });
  if (found == downloading.end()) return false;
  downloading.erase(found);
  return true;
}

void TKrovanDumbarRequests::TaskHistoryReceived(std::int32_t nBrokerID, const std::string& strAccount) {
  // The entry is removed before the next request is tried, since otherwise a full list would still
  // count ten and block it. An answer without a matching entry logs nothing but still moves the
  // queue on.
  if (EndDumbarDownload(m_lstDownloadingTaskHistory, nBrokerID, strAccount)) {
    AppendLogAlgoritmos("TKrovanClientProcessor.TaskHistoryReceived : nBrokerID ={} Conta={} Remaining={}", nBrokerID,
                        strAccount, m_lstDownloadingTaskHistory.size());
  }
  RequestNextTaskHistory();
}

void TKrovanDumbarRequests::CareHistoryReceived(std::int32_t nBrokerID, const std::string& strAccount) {
  if (EndDumbarDownload(m_lstDownloadingCareHistory, nBrokerID, strAccount))
    AppendLogAlgoritmos("TKrovanClientProcessor.CareHistoryReceived : nBrokerID ={} Conta={}", nBrokerID, strAccount);
  RequestNextCareHistory();
}

// Starts at most one download per call. With twelve requests in a row, the first ten go out and
// two wait; the first answer brings the count to nine, and the eleventh is sent.
void TKrovanDumbarRequests::RequestNextTaskHistory() {
  // This check comes before anything is taken from the queue, so waiting requests keep their place
  // while the connection is down.
  if (!m_Processor.CanSendMessage())
    return m_Processor.Log()("TKrovanClientProcessor.RequestNextTaskHistory : Message={}",
                             m_Processor.CannotSendText());
  auto& pending = m_lstPendingTaskHistory;
  auto& downloading = m_lstDownloadingTaskHistory;
  if (pending.empty()) return;
  if (downloading.size() >= c_nMaxDumbarDownloads) {
    return AppendLogServerError(fmt::format("TKrovanClientProcessor.RequestNextTaskHistory: [FullQueue] | "
                                            "PendingCount={} DownloaddingCount={}",
                                            pending.size(), downloading.size()),
                                BrivantoServiceType::nstKrovan);
  }
  // The request must be moved out before pop_front destroys the element. The local copy then
  // serves the send, the downloading list and the log line.
  const TTaskHistoryRequest request = std::move(pending.front());
  pending.pop_front();
  if (!m_Processor.SendRequest(BuildTaskHistoryPacket, request).IsSent()) return;
  // Entered only after a successful send, so the list counts requests that really left.
  downloading.push_back(request);
  AppendLogAlgoritmos("TKrovanClientProcessor.RequestNextTaskHistory : BrokerID={} Conta={} MsgID={} Message={}",
                      request.nBrokerID, request.strAccount, request.nMessageID, KrovanText("OrderSentToKrovanProxy"));
}

// Works as RequestNextTaskHistory does, on the care-order lists and with their own cap; a full
// list is reported to the routing log instead of the server error log.
void TKrovanDumbarRequests::RequestNextCareHistory() {
  if (!m_Processor.CanSendMessage())
    return m_Processor.Log()("TKrovanClientProcessor.RequestNextCareHistory : Message={}",
                             m_Processor.CannotSendText());
  auto& pending = m_lstPendingCareHistory;
  auto& downloading = m_lstDownloadingCareHistory;
  if (pending.empty()) return;
  if (downloading.size() >= c_nMaxDumbarDownloads) {
    return AppendLogRoteamento(
        "TKrovanClientProcessor.RequestNextCareHistory : ERRO : Fila cheia  : PendingCount={} DownloaddingCount={}",
        pending.size(), downloading.size());
  }
  const TTaskHistoryRequest request = std::move(pending.front());
  pending.pop_front();
  if (!m_Processor.SendRequest(BuildCareHistoryPacket, request).IsSent()) return;
  downloading.push_back(request);
  AppendLogAlgoritmos("TKrovanClientProcessor.RequestNextCareHistory : Conta={} Message={}", request.strAccount,
                      KrovanText("OrderSentToKrovanProxy"));
}

// The life of the connection.

void TKrovanDumbarRequests::ClearData() {
  // Forgets waiting and downloading requests alike, unlike Reconnect, which keeps the task
  // histories to ask for them again.
  m_lstPendingTaskHistory.clear();
  m_lstDownloadingTaskHistory.clear();
  m_lstPendingCareHistory.clear();
  m_lstDownloadingCareHistory.clear();
}

void TKrovanDumbarRequests::Reconnect() {
  // Task histories that were still downloading go back to the front, in their old order, ahead of
  // those that never went out: downloading A, B and waiting C become A, B, C.
  m_lstPendingTaskHistory.insert(m_lstPendingTaskHistory.begin(),
                                 std::make_move_iterator(m_lstDownloadingTaskHistory.begin()),
                                 std::make_move_iterator(m_lstDownloadingTaskHistory.end()));
  // The entries were moved from and must go; left in place, they would also still count towards
  // the ten.
  m_lstDownloadingTaskHistory.clear();
}

void TKrovanDumbarRequests::RequestAfterReconnect(bool bOnReconect) {
  // Sends one request at most; the others follow as answers or new requests come in. With an empty
  // queue bOnReconect sends nothing, as RequestNextTaskHistory returns early.
  if (bOnReconect || !m_lstPendingTaskHistory.empty()) RequestNextTaskHistory();
}

}  // namespace velmar
