// The routing requests that also choose their message, write a log line or count as a usage statistic.
#include "core/enum_texts.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/ports/routing_feed.h"
#include "model/routing/algo_requests.h"
#include "model/routing/back_office_records.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/simulator_records.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TVelmarStatisticType;

// Keeps what the statistic needs of an order, so that its texts are built only after the order is on its way.
class TOrderStatistic {
 public:
  // Copies the three values instead of keeping a reference to the order: the senders below move
  // the order into its message before the statistic goes out, so a reference would then read a
  // moved-from record.
  explicit TOrderStatistic(const KrovanNewOrderRec& order)
      : m_AssetID(order.AssetID), m_Origin(order.ostOrigin), m_bTest(order.bBrokerIsTest) {}

  // Builds the texts from the copies, so it stays valid after the order has been moved away. The
  // details go in a fixed order: origin, asset, then "Simulation" when bBrokerIsTest was set and
  // "Real" otherwise.
  void Send() const {
    SendStatistic(stOrderOrigin, OrderOriginToString(m_Origin), m_AssetID.ToString(), m_bTest ? "Simulation" : "Real");
  }

 private:
  TAssetIdentifier m_AssetID;
  TOrderOrigin m_Origin;
  bool m_bTest;
};

// Shared by the participativa, spread and custom senders. Each call sends the kind of algorithm
// with its strategy and target, then the task's source; an empty strategy or target is passed on
// as empty text, so a task without details is still counted.
void SendTaskStatistics(const TTaskRec& task, std::string_view strategy, std::string_view target = {}) {
  SendStatistic(stAlgoTask, AlgorithmKindToString(task.ttType), strategy, target);
  SendStatistic(stAlgoSource, TaskSourceToString(task.tsSource));
  // An ID of -1 means not assigned, and a task counts as new only when both IDs are -1. With
  // nTaskID -1 and nVelmarID 57, for example, the request is counted as a change to an existing
  // task.
  if (task.nTaskID != -1 || task.nVelmarID != -1) SendStatistic(stAlgoChangeState, "Modify");
}

}  // namespace

void IRoutingFeed::RoteamentoSendOrder(KrovanNewOrderRec order) {
  // Has to come before the Post, which takes the order's contents.
  const TOrderStatistic statistic(order);
  Post(WM_KROVAN_NEW_ORDER, std::move(order));
  statistic.Send();
}

// The strategy definition travels as a second value of the same message. It is posted even when
// the optional is empty, so whoever handles the message has to test it before use. The order
// itself is counted just as a plain order is.
void IRoutingFeed::RoteamentoSendOrderStrategy(KrovanNewOrderRec order,
                                               std::optional<StrategyDefinitionRec> definition) {
  const TOrderStatistic statistic(order);
  Post(WM_OCO_STRATEGY_ORDER, std::move(order), std::move(definition));
  statistic.Send();
}

void IRoutingFeed::SendAction(KrovanActionRec action) {
  // The message is chosen before the action is moved. A wallet ID of 12 selects the wallet
  // message, while 0 stands for no wallet and selects the account one; the record posted is the
  // same in both cases.
  const TMessageID id = action.AccDesc.nWalletID != 0 ? WM_WALLET_ACTION : WM_KROVAN_ACTION;
  Post(id, std::move(action));
}

void IRoutingFeed::RoteamentoRequestPairPosition(std::int32_t nBrokerID, std::string strAccountID,
                                                 std::string strSubAccountID, const std::string& strTicker,
                                                 std::uint8_t nBolsa, bool bSubscribe, std::int64_t nMessageID) {
  // When there is no client the request is dropped whole, with neither a message nor a log line,
  // and the caller gets no sign of it.
  if (!HasKrovanClient()) return;
  // This record is filled by position, so the values must follow the order of its fields, not that
  // of the parameters: nMessageID and bSubscribe come before the ticker here. One message serves
  // both subscribing and unsubscribing, told apart by bSubscribe.
  Post(WM_KROVAN_POSITION_PAIR_SUBSCRIBE,
       KrovanPairPositionRequest{nBrokerID, std::move(strAccountID), std::move(strSubAccountID), nMessageID, bSubscribe,
                                 strTicker, nBolsa});
  // Logging after the Post works here because strTicker was copied into the record. The account
  // strings were moved, so they could not be added to this line without logging first.
  AppendLogRoteamento("TKrovanClient.RoteamentoRequestPairPosition: Requested pair position | Ticker={} | Bolsa={}",
                      strTicker, BolsaToStr(nBolsa));
}

void IRoutingFeed::RoteamentoRequestExtratoCC(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID,
                                              TDateTime dtDate, TDateTime dtDataFinal, std::uint8_t nBolsa,
                                              TExtratoType nExtratoType) {
  // Starts as a version 1 request, which covers one date and carries a space as its exchange. With
  // nBolsa 0 it is posted like this, and dtDataFinal and nExtratoType are ignored.
  KrovanNotasRequestRec request{.nVersion = 1,
                                .nBrokerID = nBrokerID,
                                .nMessageID = nMessageID,
                                .strAccountID = std::move(strAccountID),
                                .nBolsa = ' ',
                                .dtDate = dtDate};
  // A given exchange turns the request into version 2, the form in which the statement type and
  // the final date are filled in.
  if (nBolsa != 0) {
    request.nVersion = 2;
    request.nBolsa = nBolsa;
    request.nExtratoType = nExtratoType;
    // A final date of 0 means none was given, and the period then ends on the day it starts:
    // dtDate 45000 with dtDataFinal 0 asks for 45000 to 45000.
    request.dtDataFinal = dtDataFinal == 0 ? dtDate : dtDataFinal;
  }
  Post(WM_KROVAN_BACKOFFICE_EXTRATO_CC, std::move(request));
}

// Performance reports.

void IRoutingFeed::RoteamentoRequestPerformanceReport(std::int32_t nBrokerID, std::string strAccountID,
                                                      std::string strSubAccountID, TDateTime dtStart, TDateTime dtEnd,
                                                      std::int64_t nMessageID) {
  if (!HasKrovanClient()) return;
  // The line is written before the Post because building the record moves both account strings
  // out. The other account reports below keep the same order for the same reason.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoRequestPerformanceReport : Broker={} AccountID={} SubAccountID={} Start={} End={} "
      "MessageID={}",
      nBrokerID, strAccountID, strSubAccountID, DateTimeToLogStr(dtStart), DateTimeToLogStr(dtEnd), nMessageID);
  // Fields not named here, such as nIDLast, bSubscribe and the wallet fields, keep the defaults of
  // RequestPerformance. The account and wallet reports share this record and differ in the message
  // and in which fields they fill.
  Post(WM_PERFORMANCE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                  .nMessageID = nMessageID,
                                                  .strAccount = std::move(strAccountID),
                                                  .strSubAccount = std::move(strSubAccountID),
                                                  .dtStart = dtStart,
                                                  .dtEnd = dtEnd});
}

void IRoutingFeed::RoteamentoSubscribeReport(std::int32_t nBrokerID, std::string strAccountID,
                                             std::string strSubAccountID, std::uint64_t nIDLast,
                                             std::int64_t nMessageID) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoSubscribeReport : Broker={} AccountID={} SubAccountID={} IDLast={} MessageID={}",
      nBrokerID, strAccountID, strSubAccountID, nIDLast, nMessageID);
  // Subscribing and unsubscribing use the same message, so bSubscribe is what tells them apart.
  // Only the subscription passes nIDLast.
  Post(WM_PERFORMANCE_SUBSCRIBE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                            .nMessageID = nMessageID,
                                                            .strAccount = std::move(strAccountID),
                                                            .strSubAccount = std::move(strSubAccountID),
                                                            .nIDLast = nIDLast,
                                                            .bSubscribe = true});
}

void IRoutingFeed::RoteamentoUnsubscribeReport(std::int32_t nBrokerID, std::string strAccountID,
                                               std::string strSubAccountID, std::int64_t nMessageID) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoUnsubscribeReport : Broker={} AccountID={} SubAccountID={} MessageID={}", nBrokerID,
      strAccountID, strSubAccountID, nMessageID);
  // Leaves bSubscribe and nIDLast unset, so the meaning of this request rests on the record's
  // default for bSubscribe. A change to that default would change what is sent here.
  Post(WM_PERFORMANCE_SUBSCRIBE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                            .nMessageID = nMessageID,
                                                            .strAccount = std::move(strAccountID),
                                                            .strSubAccount = std::move(strSubAccountID)});
}

// The wallet form of the performance report: the wallet is identified by its ID, user, type and
// model, and the two account fields stay at their defaults. It needs a client, as the account form
// does.
void IRoutingFeed::WalletRequestPerformanceReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                                  std::int64_t nMessageID, TDateTime dtStart, TDateTime dtEnd,
                                                  std::int64_t nWalletID, std::int64_t nUserID) {
  if (!HasKrovanClient()) return;
  // The text before the colon is the same as in the account report's line; the leading nWalletID
  // is what tells the two apart when searching the log.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoRequestPerformanceReport : nWalletID={} Broker={} Start={} End={} MessageID={}",
      nWalletID, nBrokerID, DateTimeToLogStr(dtStart), DateTimeToLogStr(dtEnd), nMessageID);
  Post(WM_WALLET_PERFORMANCE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                         .nMessageID = nMessageID,
                                                         .dtStart = dtStart,
                                                         .dtEnd = dtEnd,
                                                         .nUserID = nUserID,
                                                         .nWalletID = nWalletID,
                                                         .wtWallet = wtWallet,
                                                         .wmModel = wmModel});
}

// Pairs with WalletUnsubscribeReport: both post the same message, and this one sets bSubscribe and
// nIDLast.
void IRoutingFeed::WalletSubscribeReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                         std::int64_t nMessageID, std::uint64_t nIDLast, std::int64_t nWalletID,
                                         std::int64_t nUserID) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento("TDataFeedManager.RoteamentoSubscribeReport : nWalletID={} Broker={} IDLast={} MessageID={}",
                      nWalletID, nBrokerID, nIDLast, nMessageID);
  Post(WM_WALLET_PERFORMANCE_SUBSCRIBE, RequestPerformance{.nBrokerID = nBrokerID,
                                                           .nMessageID = nMessageID,
                                                           .nIDLast = nIDLast,
                                                           .bSubscribe = true,
                                                           .nUserID = nUserID,
                                                           .nWalletID = nWalletID,
                                                           .wtWallet = wtWallet,
                                                           .wmModel = wmModel});
}

void IRoutingFeed::WalletUnsubscribeReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                           std::int64_t nMessageID, std::int64_t nWalletID, std::int64_t nUserID) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento("TDataFeedManager.RoteamentoUnsubscribeReport : nWalletID={} Broker={} MessageID={}", nWalletID,
                      nBrokerID, nMessageID);
  // As with accounts, the request is told from a subscription by bSubscribe being left at its
  // default.
  Post(WM_WALLET_PERFORMANCE_SUBSCRIBE, RequestPerformance{.nBrokerID = nBrokerID,
                                                           .nMessageID = nMessageID,
                                                           .nUserID = nUserID,
                                                           .nWalletID = nWalletID,
                                                           .wtWallet = wtWallet,
                                                           .wmModel = wmModel});
}

void IRoutingFeed::RoteamentoReportSetTradePrice(ChangeTradePrice request) {
  if (!HasKrovanClient()) return;
  // The caller has filled the record already, so the line reads straight from its fields. That
  // must happen before the Post moves the record.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoReportSetTradePrice : Broker={} AccountID={} SubAccountID={} AssetID={} "
      "OperationID={} TradeID={} Price={} MessageID={}",
      request.nBrokerID, request.strAccount, request.strSubAccount, request.AssetID.ToString(), request.nOperationID,
      request.nTradeID, FloatToStr(request.dPrice), request.nMessageID);
  Post(WM_PERFORMANCE_SET_TRADE_PRICE, std::move(request));
}

// Simulator accounts.

void IRoutingFeed::RoteamentoSubAccountCloseSimulated(SimulatedTradeToKrovan request) {
  if (!HasKrovanClient()) return;
  // Reads the account, asset, quantity and price while the request still owns them; the Post below
  // hands the whole record over.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoSubAccountCloseSimulated : Broker={} AccountID={} SubAccountID={} AssetID={} Qtd={} "
      "Price={} MessageID={}",
      request.nBrokerID, request.strAccount, request.strSubAccount, request.AssetID.ToString(), request.nQtd,
      FloatToStr(request.dPrice), request.nMessageID);
  Post(WM_SUBACCOUNT_CLOSE_SIMULATED, std::move(request));
}

// Identifies the asset by exchange and ticker rather than by an asset identifier. The exchange is
// logged as its raw value and the operation by its enum name.
void IRoutingFeed::SimBalanceVariation(TSimBalanceVariation request) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento(
      "TDataFeedManager.SimBalanceVariation : Broker={} AccountID={} SubAccountID={} Bolsa={} Ticker={} Operation={} "
      "Qtd={} MessageID={}",
      request.nBrokerID, request.strAccount, request.strSubAccount, request.nBolsa, request.strTicker,
      EnumName(request.bvOpType), request.nQtd, request.nMessageID);
  Post(WM_SIMBALANCEVARIATION, std::move(request));
}

// Carries only the account and the message ID in its log line, written before the record is moved.
void IRoutingFeed::SimResetAccount(TSimResetAccount request) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento("TDataFeedManager.SimResetAccount : Broker={} AccountID={} SubAccountID={} MessageID={}",
                      request.nBrokerID, request.strAccount, request.strSubAccount, request.nMessageID);
  Post(WM_SIMRESETACCOUNT, std::move(request));
}

// Algorithmic orders.

void IRoutingFeed::SendDumbarParticipativa(const TTaskRec& task) {
  // The task is const and so is unchanged by the Post, which lets the statistics read it
  // afterwards with no copy set aside, unlike an order.
  Post(WM_DUMBAR_NEW_PARTICIPATIVA, task);
  // A task without its participativa part is posted all the same and counted with an empty
  // strategy; returning here keeps the optional from being read while empty.
  if (!task.Participativa) return SendTaskStatistics(task, {});
  const TParticipativaRec& params = *task.Participativa;
  SendTaskStatistics(task, ParticipativaTypeToString(params.psStrategy), ExecutionStyleToString(params.aesStyle));
  // The share is held as a fraction and reported as a percentage with two decimals, so 0.25 is
  // sent as "25.00". Zero or less sends nothing.
  if (params.dMarketShare > 0) SendStatistic(stAlgoAggres, Format("%.2f", params.dMarketShare * 100));
}

void IRoutingFeed::SendDumbarSpread(const TTaskRec& task) {
  Post(WM_DUMBAR_NEW_SPREAD, task);
  if (!task.Spread) return SendTaskStatistics(task, {});
  const TSpreadRec& spread = *task.Spread;
  SendTaskStatistics(task, SpreadTargetToString(spread.ssStrategy));
  // Correction counts as on when a routine is set or nAutomatic differs from -1, its unset value.
  // Either one is enough.
  const bool bCorrects = spread.crRoutine != TCorrectionRoutine::crNone || spread.nAutomatic != -1;
  // When correction is off the last detail is "0" rather than the unset -1. With crNone and
  // nAutomatic 5 it is "5"; with a routine set and nAutomatic still -1, it is "-1".
  SendStatistic(stAlgoAutoCorrection, BoolToLogText(bCorrects), CorrectionRoutineToString(spread.crRoutine),
                std::to_string(bCorrects ? spread.nAutomatic : 0));
}

void IRoutingFeed::SendDumbarCustom(const TTaskRec& task) {
  Post(WM_DUMBAR_NEW_CUSTOM, task);
  // Without a custom part the strategy is empty. The text built here lives until the end of the
  // statement, long enough for the string_view parameter.
  SendTaskStatistics(task, task.Custom ? BareEnumName(task.Custom->tptType) : std::string());
}

// Counts under the same statistic as the "Modify" of SendTaskStatistics, so changes and cancels of
// tasks are gathered together.
void IRoutingFeed::SendDumbarTaskCancel(TaskChangeState request) {
  Post(WM_DUMBAR_CANCEL_TASK, std::move(request));
  SendStatistic(stAlgoChangeState, "Cancel");
}

void IRoutingFeed::SendDumbarTaskPlayPause(TaskChangeState request) {
  Post(WM_DUMBAR_PAUSE_TASK, std::move(request));
  // The text is fixed and does not depend on the request, which has been moved by now.
  SendStatistic(stAlgoChangeState, "Pause");
}

void IRoutingFeed::SendCorrectionRoutine(const TFixAttachmentParams& request) {
  Post(WM_DUMBAR_CORRECTION_ROUTINE, request);
  // Shares its statistic with the spread orders, whose first detail says whether automatic
  // correction is on. A routine requested through here always reports "False" there, followed by
  // the routine's name.
  SendStatistic(stAlgoAutoCorrection, "False", CorrectionRoutineToString(request.crRoutine));
}

}  // namespace velmar
