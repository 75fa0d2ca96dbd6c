// The routing requests that trade: new orders and their changes and cancels, OCO strategies, confirmations,
// position actions, and algorithmic and care orders. An order counts as a usage statistic once it is on its way.
#include "model/ports/routing_feed.h"

#include "core/enum_texts.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/routing/algo_requests.h"
#include "model/routing/care_order.h"
#include "model/routing/history_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_records.h"
#include "model/routing/strategy_records.h"
#include "model/routing/treasury_records.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TVelmarStatisticType;

// Keeps what the statistic needs of an order, so that its texts are built only after the order is on its way.
class TOrderStatistic {
 public:
  // Takes copies because the order, or the message that holds it, is moved away before Send runs.
  explicit TOrderStatistic(const KrovanNewOrderRec& order)
      : m_AssetID(order.AssetID), m_Origin(order.ostOrigin), m_bTest(order.bBrokerIsTest) {}

  void Send() const {
    // Leaves before any text is built, so orders cost no formatting while statistics are not being
    // taken.
    if (!StatisticsTaken()) return;
    // The origin's name as the log keeps it: the same text, made once for the process, or the caption as it stands.
    SendStatistic(stOrderOrigin, OrderOriginLogName(m_Origin).View(), m_AssetID.ToString(),
                  m_bTest ? "Simulation" : "Real");
  }

 private:
  TAssetIdentifier m_AssetID;
  TOrderOrigin m_Origin;
  bool m_bTest;
};

// The default target lets spread and custom tasks give a strategy alone. Strategy and target are
// only views, so the caller's texts must last for the duration of the call.
void SendTaskStatistics(const TTaskRec& task, std::string_view strategy, std::string_view target = {}) {
  SendStatistic(stAlgoTask, AlgorithmKindToString(task.ttType), strategy, target);
  SendStatistic(stAlgoSource, TaskSourceToString(task.tsSource));
  // Either ID being other than -1 marks a change to an existing task: nTaskID 8 with nVelmarID -1
  // counts as "Modify", and -1 in both sends no such statistic.
  if (task.nTaskID != -1 || task.nVelmarID != -1) SendStatistic(stAlgoChangeState, "Modify");
}

// An answer to a question that the server asked before it acts on an order or a transfer.
ConfirmationRec Confirmation(std::int32_t nBrokerID, std::string strAccountID, std::string strResultID, bool bConfirm,
                             std::int64_t nMessageID) {
  // Order and RLP confirmations are built here alike; only the message they are posted under
  // differs. A refusal is sent too, with bConfirm false.
  return {.nBrokerID = nBrokerID,
          .strAccount = std::move(strAccountID),
          .strResultID = std::move(strResultID),
          .bConfirm = bConfirm,
          .nMessageID = nMessageID};
}

}  // namespace

// Orders and OCO strategies.

void IRoutingFeed::RoteamentoSendOrder(KrovanNewOrderRec&& order) {
  // This overload consumes the caller's order, so the statistic must take its copies first.
  const TOrderStatistic statistic(order);
  Post(WM_KROVAN_NEW_ORDER, std::move(order));
  statistic.Send();
}

void IRoutingFeed::RoteamentoSendOrder(const KrovanNewOrderRec& order) {
  // Copies the order so that the caller keeps its own. The copy is a temporary, so the call picks
  // the overload that moves and does not come back to this one.
  RoteamentoSendOrder(KrovanNewOrderRec(order));
}

// For an order already packed in a message. The message must hold a KrovanNewOrderRec, and it goes
// out under the ID it came with, since none is chosen here.
void IRoutingFeed::RoteamentoSendOrder(TMessage order) {
  const TOrderStatistic statistic(order.Get<KrovanNewOrderRec>());
  // The record inside goes with the message, so it may not be read from here on.
  PostKrovanRequest(std::move(order));
  statistic.Send();
}

void IRoutingFeed::RoteamentoSendOrderStrategy(KrovanNewOrderRec order,
                                               std::optional<StrategyDefinitionRec> definition) {
  const TOrderStatistic statistic(order);
  // An empty definition is posted as an empty optional, not left out, so the message has the same
  // two values either way.
  Post(WM_OCO_STRATEGY_ORDER, std::move(order), std::move(definition));
  statistic.Send();
}

void IRoutingFeed::RoteamentoBoletaDireta(TSendBoletaDireta request) {
  Post(WM_KROVAN_BOLETA_DIRETA, std::move(request));
}

void IRoutingFeed::RoteamentoSendOrderCancel(KrovanOrderCancelRec request) {
  Post(WM_KROVAN_ORDER_CANCEL, std::move(request));
}

// A change uses the same record as a new order and only the message tells them apart. It is not
// counted as an order statistic.
void IRoutingFeed::RoteamentoSendOrderChange(KrovanNewOrderRec request) {
  Post(WM_KROVAN_ORDER_CHANGE, std::move(request));
}

// The validity goes as a second value beside the strategy, not as a field of it.
void IRoutingFeed::RoteamentoSendPositionStrategy(StrategyPositionRec request, TOrderValidity validity) {
  Post(WM_OCO_STRATEGY_POSITION, std::move(request), validity);
}

void IRoutingFeed::RoteamentoSendOCOPreviewChange(StrategyModifyRec request) {
  Post(WM_OCO_STRATEGY_CHANGE, std::move(request));
}

void IRoutingFeed::RoteamentoRequestActiveOCOStrategies(std::int32_t nBrokerID, std::string strAccountID,
                                                        std::int64_t nMessageID) {
  // Borrows the order history record for its broker, account and message ID; its other fields keep
  // their defaults.
  Post(
      WM_OCO_STRATEGY_REQUEST_ACTIVE,
      KrovanOrderHistoryRec{.nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID), .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoSendOrderConfirmation(std::int32_t nBrokerID, std::string strAccountID,
                                                   std::string strResultID, bool bConfirm, std::int64_t nMessageID) {
  // The answer is matched to its question by strResultID, which is passed on untouched along with
  // the caller's message ID.
  Post(WM_KROVAN_CONFIRMATION_RESPONSE,
       Confirmation(nBrokerID, std::move(strAccountID), std::move(strResultID), bConfirm, nMessageID));
}

void IRoutingFeed::RoteamentoSendRLPConfirmation(std::int32_t nBrokerID, std::string strAccountID,
                                                 std::string strResultID, bool bConfirm, std::int64_t nMessageID) {
  Post(WM_BACKOFFICE_RLP_CONFIRMATION_RESP,
       Confirmation(nBrokerID, std::move(strAccountID), std::move(strResultID), bConfirm, nMessageID));
}

void IRoutingFeed::RoteamentoSendTesouroOrder(TransactionTitleRec request) {
  Post(WM_KROVAN_NEW_TESOURO_ORDER, std::move(request));
}

void IRoutingFeed::RoteamentoQuoteRequest(TKrovanQuoteRequest request) { Post(WM_KROVAN_QUOTE, std::move(request)); }

void IRoutingFeed::SendAction(KrovanActionRec action) {
  // Any wallet ID other than 0 sends the action to the wallet message, and 0 to the account one.
  // The choice is made before the action is moved.
  const TMessageID id = action.AccDesc.nWalletID != 0 ? WM_WALLET_ACTION : WM_KROVAN_ACTION;
  Post(id, std::move(action));
}

// Algorithmic orders and care orders.

void IRoutingFeed::SendDumbarParticipativa(const TTaskRec& task) {
  Post(WM_DUMBAR_NEW_PARTICIPATIVA, task);
  // The task has been posted by now, so a missing participativa part affects only the statistic,
  // which then has no strategy or target.
  if (!task.Participativa) return SendTaskStatistics(task, {});
  const TParticipativaRec& params = *task.Participativa;
  SendTaskStatistics(task, ParticipativaTypeToString(params.psStrategy), ExecutionStyleToString(params.aesStyle));
  // A share of 0.1 is sent as "10.00"; without a positive share this statistic is skipped.
  if (params.dMarketShare > 0) SendStatistic(stAlgoAggres, Format("%.2f", params.dMarketShare * 100));
}

void IRoutingFeed::SendDumbarSpread(const TTaskRec& task) {
  Post(WM_DUMBAR_NEW_SPREAD, task);
  if (!task.Spread) return SendTaskStatistics(task, {});
  const TSpreadRec& spread = *task.Spread;
  SendTaskStatistics(task, SpreadTargetToString(spread.ssStrategy));
  // Both crNone and -1 are needed for correction to count as off.
  const bool bCorrects = spread.crRoutine != TCorrectionRoutine::crNone || spread.nAutomatic != -1;
  // Off is reported as 0, so the -1 that marks an unset nAutomatic appears only when a routine is
  // set without it.
  SendStatistic(stAlgoAutoCorrection, BoolToLogText(bCorrects), CorrectionRoutineToString(spread.crRoutine),
                std::to_string(bCorrects ? spread.nAutomatic : 0));
}

void IRoutingFeed::SendDumbarCustom(const TTaskRec& task) {
  Post(WM_DUMBAR_NEW_CUSTOM, task);
  // An absent custom part gives an empty strategy, and the task is still counted.
  SendTaskStatistics(task, task.Custom ? BareEnumName(task.Custom->tptType) : std::string());
}

void IRoutingFeed::SendDumbarTaskCancel(TaskChangeState request) {
  Post(WM_DUMBAR_CANCEL_TASK, std::move(request));
  // Sent after the Post and from a fixed text, so nothing is read from the moved request.
  SendStatistic(stAlgoChangeState, "Cancel");
}

void IRoutingFeed::SendDumbarTaskPlayPause(TaskChangeState request) {
  Post(WM_DUMBAR_PAUSE_TASK, std::move(request));
  SendStatistic(stAlgoChangeState, "Pause");
}

void IRoutingFeed::SendCorrectionRoutine(const TFixAttachmentParams& request) {
  Post(WM_DUMBAR_CORRECTION_ROUTINE, request);
  // The first detail is always "False" here, where a spread order reports whether it corrects
  // automatically.
  SendStatistic(stAlgoAutoCorrection, "False", CorrectionRoutineToString(request.crRoutine));
}

// From here down the requests are only posted: they add nothing to the statistics.
void IRoutingFeed::SendDumbarTaskValidate(TTaskValidateRec request) {
  Post(WM_DUMBAR_VALIDATE_TASK, std::move(request));
}

void IRoutingFeed::SendDumbarCashAction(TCashCarryActionRec request) {
  Post(WM_DUMBAR_CASH_ACTION, std::move(request));
}

void IRoutingFeed::SendDumbarManualOrder(TNewManualOrderRec request) {
  Post(WM_DUMBAR_MANUAL_ORDER, std::move(request));
}

void IRoutingFeed::SendEventRequest(AlgoTaskEventRequestDesc request) {
  Post(WM_DUMBAR_TASK_EVENT_REQUEST, std::move(request));
}

void IRoutingFeed::RequestTaskHistory(TTaskHistoryRequest request) {
  Post(WM_DUMBAR_REQUEST_HISTORY, std::move(request));
}

void IRoutingFeed::SendDumbarCareOrder(TCareRec request) { Post(WM_DUMBAR_NEW_CARE, std::move(request)); }

void IRoutingFeed::SendDumbarCareAction(TCareActionRec request) { Post(WM_DUMBAR_CARE_ACTION, std::move(request)); }

void IRoutingFeed::SendDumbarCareManualFill(TCareManualFillRec request) {
  Post(WM_DUMBAR_CARE_MANUALFILL, std::move(request));
}

// Takes the same record as RequestTaskHistory; the separate message is what makes it ask for care
// orders.
void IRoutingFeed::RequestCareHistory(TTaskHistoryRequest request) {
  Post(WM_DUMBAR_REQUEST_CARE_HISTORY, std::move(request));
}

void IRoutingFeed::DumbarRemoveHistoryRequest(std::int32_t nBrokerID) {
  // Only the broker is given, so the removal names no task, and the record's other fields keep
  // their defaults.
  Post(WM_DUMBAR_REMOVE_HISTORY_REQUEST, TTaskHistoryRequest{.nBrokerID = nBrokerID});
}

void IRoutingFeed::DumbarRemoveCareHistoryRequest(std::int32_t nBrokerID) {
  // The care order counterpart, kept apart from the task history by its message alone.
  Post(WM_DUMBAR_REMOVE_CARE_HISTORY_REQUEST, TTaskHistoryRequest{.nBrokerID = nBrokerID});
}

}  // namespace velmar
