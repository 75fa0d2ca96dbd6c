// The order's status machine: the reports of the routing server, the results of its requests, and the copy that undoes
// a change or cancel the server refused.
#include <cmath>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/routing/order_status_sets.h"
#include "model/routing/printable_names.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/order_list.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"

namespace velmar {

// Guards may nest, and only the outermost one notifies the list. When a refused request is undone,
// NewMessageResult opens one and UpdateOrder a second, so the count goes 1, 2, 1, 0 and the list
// hears of one change. The list pointer is taken at the start, so this guard sends both notices to
// the same list.
TRoteamentoOrder::TListChange::TListChange(TRoteamentoOrder& Order) : m_Order(Order), m_pList(Order.m_pList) {
  if (Order.m_nListChanges++ == 0 && m_pList) m_pList->OrderChanging(Order);
}

// Runs on every way out of a method, early returns included, so each start notice gets its end
// notice. The order must outlive the guard.
TRoteamentoOrder::TListChange::~TListChange() {
  if (--m_Order.m_nListChanges == 0 && m_pList) m_pList->OrderChanged(m_Order);
}
namespace {

// Discarded reports go to the routing log this many times, then only to the optional one.
constexpr std::int32_t c_nDiscardsLogged = 3;
// A report's closing type and strategy id that mean "no news".
constexpr auto c_octNoClosing = TOrderClosingType{255};
constexpr std::int64_t c_nNoStrategyID = -2;

// Set by UpdateOrderStatus; EndsPendingChange does not count it among the types that end a change.
constexpr std::uint8_t c_nNoExecType = 200;
// The usage statistic of a canceled order that reports trades.
constexpr auto c_stCanceledWithTrades = TVelmarStatisticType::stWarnToDeveloper;

// A hedge id above the maximum is garbage only while the order itself has hedge 0, but one below
// the minimum always is. Brokerage is limited in both directions.
bool IsGarbageReport(const KrovanOrderRec& report, std::int32_t nOrderHedgeID) {
  const std::int64_t units = report.curBrokerage.nUnits;
  return (report.nHedgeID > TRoteamentoOrder::c_nMaxHedgeID && nOrderHedgeID == 0) ||
         report.nHedgeID < TRoteamentoOrder::c_nMinHedgeID || units > TRoteamentoOrder::c_nMaxBrokerageUnits ||
         units < -TRoteamentoOrder::c_nMaxBrokerageUnits;
}

}  // namespace

bool TRoteamentoOrder::IsFinalStatus(TOrderStatus Status) { return c_FinalStatuses.Contains(Status); }

// After one of these results the request has failed, and NewMessageResult takes the order back to
// its last copy or closes it.
bool TRoteamentoOrder::IsRejectingResult(TMessageResultCode Code) {
  using enum TMessageResultCode;
  return IsOneOf(Code, mrcNotConnectedServer, mrcRejectedZephelLegacy, mrcRejectedKrovan, mrcRejectedBroker,
                 mrcRejectedMarket, mrcBlockedByRisk);
}

// New, Canceled, Replace, Rejected, ScheduleReplace, ScheduledOrderReplace and RequestRejected.
bool TRoteamentoOrder::EndsPendingChange(std::uint8_t ExecType) { return IsOneOf(ExecType, 0, 4, 5, 8, 24, 31, 203); }

std::string TRoteamentoOrder::StatusOwnerToString(TOrderStatus Status) {
  using enum TOrderStatus;
  switch (Status) {
    case bstUnknown:
    case bstKrovanCreated:
    case bstCanceledByAdmin:
    case bstDelayFixGateway:
    case bstScheduledOrder: return "Krovan";
    case bstBrokerSent: return "KrovanSentToBroker";
    case bstClientCreated:
    case bstOrderNotCreated: return "Plataform";
    // Every status not listed above is put down to the broker.
    default: return "Broker";
  }
}

bool TRoteamentoOrder::IsOrderActive() const {
  using enum TOrderStatus;
  // UpdateOrder tracks the queue time only for an order in one of these states.
  return IsOneOf(m_Status, bstNew, bstPartiallyFilled, bstPendingCancel, bstAcceptedForBidding, bstScheduledOrder);
}

void TRoteamentoOrder::SetStatus(TOrderStatus Status, const std::string& SetFrom, bool Log) {
  // The test comes first so that no texts are built for a log that is switched off. The entry is
  // written before the assignment below because it shows the old status beside the new one.
  if (Log && AppendLogRotOptional.Enabled()) {
    LogStructured(
        "TRoteamentoOrder.SetStatus : (%s) %s to %s (%s) : Broker=%d Account=%s SubAcc=%s AssetID=%s "
        "VelmarID=%d ClOrdID=%s SetFrom=%s",
        {velmar::ToString(m_Status), StatusOwnerToString(m_Status), StatusOwnerToString(Status),
         velmar::ToString(Status), Corretora(), Conta(), m_strSubAccountID, m_AssetID.strTicker, m_nVelmarID,
         m_strClOrdID, SetFrom});
  }
  // The clock restarts on every call, even when the status stays the same.
  m_nClockLastStatus = GetNanoTickCount();
  m_Status = Status;
}

void TRoteamentoOrder::SetMessage(const std::string& strMessage) {
  const TDataLock lock;
  m_strMessage = strMessage;
}

double TRoteamentoOrder::PriceEpsilon() const {
  const TAsset* asset = FindAsset(DataLoader(), m_AssetID);
  // A tenth of the smallest price step: with a step of 0.01 the tolerance is 0.001, so a move of
  // one step counts as a change while rounding noise does not. An asset that is not found gets
  // 0.001.
  return asset ? asset->MinPriceIncrement() / 10 : 0.001;
}

// A report that is older than the order by both its event id and its time has been overtaken by a later one.
bool TRoteamentoOrder::IsOutOfSequence(const KrovanOrderRec& report) const {
  // Both must be older. Event 7 after event 9 is still taken if its time is not before the
  // order's, and an equal event id always passes.
  return report.nEventID < m_nLastEventID && CompareDateTime(m_dtLastUpdate, report.dtLastUpdate) > 0;
}

void TRoteamentoOrder::LogDiscarded(const KrovanOrderRec& report) {
  // The count is the order's own: its discards number 0, 1 and 2 go to the routing log, and later
  // ones to the optional log.
  const TLogCategory& log = m_nLogCount < c_nDiscardsLogged ? AppendLogRoteamento : AppendLogRotOptional;
  log("TRoteamentoOrder.UpdateOrder: DISCARDED - Event id not in sequence: Received={} LastEventID={} MessageID={} "
      "KrovanOrder.dtLastUpdate={} dtLastUpdate={}",
      report.nEventID, m_nLastEventID, report.nMessageID, RoutingLogDate(report.dtLastUpdate),
      RoutingLogDate(m_dtLastUpdate));
  ++m_nLogCount;
}

void TRoteamentoOrder::CheckReportGarbage(KrovanOrderRec& report) const {
  if (!IsGarbageReport(report, m_nHedgeID)) return;
  ReportGarbage("TRoteamentoOrder.UpdateOrder Garbage HedgeID=", report, report.nBrokerID);
  // The caller's record is corrected in place. The hedge is zeroed whichever value was out of
  // range, while the brokerage is cleared only if it was itself beyond the limit.
  report.nHedgeID = 0;
  const std::int64_t units = report.curBrokerage.nUnits;
  if (units > c_nMaxBrokerageUnits || units < -c_nMaxBrokerageUnits) report.curBrokerage = {};
}

void TRoteamentoOrder::TakeReportIdentity(const KrovanOrderRec& report) {
  const TDataLock lock;
  m_strSubAccountID = report.strSubAccountID;
  m_AssetID = report.AssetID;
  m_strClOrdID = report.strClOrdID;
  m_strOrderID = report.strOrderID;
  m_strSecondaryOrderID = report.strSecondaryOrderID;
}

void TRoteamentoOrder::UpdateOrder(KrovanOrderRec& KrovanOrder) {
  // Opened before anything is written, because the list must be told while the order still has its
  // old ids and dates.
  const TListChange change(*this);
  // A read-only view of the same record, so the corrections that CheckReportGarbage makes through
  // KrovanOrder show up here too.
  const KrovanOrderRec& report = KrovanOrder;
  if (IsOutOfSequence(report)) return LogDiscarded(report);
  m_nLastEventID = report.nEventID;
  // Executions belong to one report, so a report without trades leaves the order with none.
  m_lstExecution.reset();
  m_LastCopy.reset();  // an accepted report ends the chance of an undo

  const double eps = PriceEpsilon();
  // The old values are kept now because the steps below overwrite them.
  const std::int64_t nOldQtd = m_nQtd;
  const double dOldPrice = m_dPrice;
  // From 100 at 10.00 with a tolerance of 0.001, a report of 200 or a price of 10.01 sets this,
  // while a cut to 50 at the same price does not.
  const bool bPriceOrQtyUp = report.nQtd > m_nQtd || std::fabs(m_dPrice - report.dPrice) > eps;
  const std::int64_t nOldTradedQtd = m_nTradedQtd;

  TakeReportIdentity(report);
  m_nMessageID = report.nMessageID;
  m_nVelmarID = report.nVelmarID;
  // Must run before the terms are taken: it compares the report's hedge with the one the order had
  // so far.
  CheckReportGarbage(KrovanOrder);
  m_curBrokerage = report.curBrokerage;
  TakeReportTerms(report);
  TakeReportQuantities(report);
  // Comes after the ids are taken, so that the log entry names the order by its new ones.
  SetStatus(report.Status, "UpdateOrder", true);
  TakeReportDetails(report);

  // At most one preview update per report; a new quantity takes precedence over newly traded
  // quantity.
  if (m_nQtd != nOldQtd) {
    UpdatePreviewOrdersOCO(true);
  } else if (m_nTradedQtd != nOldTradedQtd) {
    UpdatePreviewOrdersOCO(false);
  }
  // Needs the new status and also the dates from TakeReportDetails, which become the queue time.
  if (IsOrderActive()) UpdateQueueTime(bPriceOrQtyUp, nOldQtd, dOldPrice, eps);
  TakeExecutions(report);
  ClearChangeAfterReport();
  // Compares running totals: from 100 to 150 is a new trade, while a repeated report of 150 is
  // not.
  m_bNewTrade = m_nTradedQtd > nOldTradedQtd;
  // Stays last, since the checksum covers the status, message, dates and executions set above.
  RefreshChecksum();
}

// What the order asks for: price, quantity, validity, type and side, and its stops.
void TRoteamentoOrder::TakeReportTerms(const KrovanOrderRec& report) {
  m_nHedgeID = report.nHedgeID;
  m_nTaskID = report.nTaskID;
  m_dPrice = report.dPrice;
  m_nQtd = report.nQtd;
  m_nMaxFloor = report.nMaxFloor;
  m_Validade = report.Validade;
  m_dtValidityDate = report.dtValidityDate;
  m_TipoOrdem = report.TipoOrdem;
  m_Side = report.Side;
  // Uses the price and quantity just taken, so it must follow both.
  m_dTotalValue = CalcOrderValue(m_dPrice, m_nQtd);
  m_TradeStrategy = report.TradeStrategy;
  m_TipoStop = report.TipoStop;
  m_dStopPrice = report.sStopPrice;
  m_dStopLossPrice = report.sStopLossPrice;
  m_dLossPrice = report.sLossPrice;
  m_dStopGainPrice = report.sStopGainPrice;
  m_dGainPrice = report.sGainPrice;
  m_StopTriggeredSide = report.StopTriggeredSide;
}

// What is left open and what was executed, with their values; the open part of a stop is valued at its stop price.
void TRoteamentoOrder::TakeReportQuantities(const KrovanOrderRec& report) {
  // Saved before the new total replaces it further down.
  m_nPrevTradedQtd = m_nTradedQtd;
  m_nLeavesQtd = report.nLeavesQtd;
  // Relies on TakeReportTerms having run. With a stop price of 10.50 and a price of 10.60 the open
  // part is valued at 10.50; with a stop price of 0 it is valued at 10.60.
  m_dTotalLeaveValue = CalcOrderValue(m_dStopPrice > 0 ? m_dStopPrice : m_dPrice, m_nLeavesQtd);
  m_nTradedQtd = report.nCumQtd;
  m_sAvgPrice = report.sAvgPrice;
  m_dTotalTradedValue = CalcOrderValue(m_sAvgPrice, m_nTradedQtd);
}

// Dates, route, message and where the order came from. A closing type of 255 and a strategy id of -2 bring no news.
void TRoteamentoOrder::TakeReportDetails(const KrovanOrderRec& report) {
  m_dtCreationDate = report.dtCreationDate;
  m_dtLastUpdate = report.dtLastUpdate;
  m_dtCloseDate = report.dtCloseDate;
  m_dCommissionValue = report.dCommissionValue;
  m_strRoute = report.strRoute;
  m_strTradingSession = report.strSenderCompID;
  m_strTitular = report.strTitular;
  m_nGroupID = report.nGroupID;
  SetMessage(report.strMessage);

  m_ExecType = report.ExecType;
  m_ostOrigin = report.ostOrigin;
  m_ostFirstOrigin = report.ostFirstOrigin;
  m_bIsFinancial = report.bIsFinancial;
  m_nWalletID = report.nWalletID;
  m_brrRejectReason = report.brrRejectReason;
  if (report.octClosing != c_octNoClosing) m_octClosing = report.octClosing;
  if (report.nStrategyID != c_nNoStrategyID) m_nStrategyID = report.nStrategyID;
  m_nLastEventID = report.nEventID;
  m_strOperatorID = report.strOperatorID;
  m_strCrossID = report.strCrossID;
  m_strSenderName = report.strSenderName;
  m_strMemo = report.strMEMO;
  m_cstDumbarSource = report.cstDumbarSource;
}

// The price and stop price of a pending change stay until a report ends the change; the quantity asked for goes with
// every report.
void TRoteamentoOrder::ClearChangeAfterReport() {
  if (EndsPendingChange(m_ExecType)) {
    // Here -1 means that no change is pending. Zero would not do for the quantity, because
    // AddCancel uses it for a cancel.
    m_dChangingPrice = -1.0;
    m_dChangingStopPrice = -1.0;
  }
  m_nChangingQtd = -1;
}

// The place in the book's queue is lost when the price moves or the quantity grows.
void TRoteamentoOrder::UpdateQueueTime(bool bPriceOrQtyUp, std::int64_t nOldQtd, double dOldPrice, double dEps) {
  if (!bPriceOrQtyUp) {
    // While the place is kept, the queue time moves only forward, up to the creation date. This
    // also gives it a first value.
    if (m_dtCreationDate > m_dtLastQueueEvent) m_dtLastQueueEvent = m_dtCreationDate;
    return;
  }
  // An old quantity of 0 is how the first report on an order is recognised. Its quantity seems to
  // grow from 0, so the snapshot is asked whether the order really changed.
  const TOrderRestoreSnapshot* snapshot =
      nOldQtd == 0 && m_Account ? m_Account->FindRestoreSnapshot(m_strClOrdID) : nullptr;
  if (snapshot) {
    // With a snapshot of 100 at 10.00 and a report of the same, the order kept its place and gets
    // its former queue time back. A different quantity, even a smaller one, or a price beyond the
    // tolerance starts the time anew.
    if (snapshot->nQtd == m_nQtd && std::fabs(snapshot->dPrice - m_dPrice) <= dEps) {
      m_dtLastQueueEvent = snapshot->dtLastQueueEvent;
      return;
    }
    m_dtLastQueueEvent = m_dtLastUpdate;
    AppendLogRotOptional(
        "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} SnapshotQtd={} KrovanQtd={} "
        "SnapshotPrice={} KrovanPrice={} LastEventID={}",
        m_strClOrdID, RoutingLogDate(m_dtLastQueueEvent), snapshot->nQtd, m_nQtd, FloatToStr(snapshot->dPrice),
        FloatToStr(m_dPrice), m_nLastEventID);
    return;
  }
  m_dtLastQueueEvent = m_dtLastUpdate;
  // Marks a first report that had no snapshot to compare with.
  if (nOldQtd == 0) m_bQueueChanged = true;
  AppendLogRotOptional(
      "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} LastQtd={} KrovanQtd={} "
      "LastPrice={} KrovanPrice={} LastEventID={}",
      m_strClOrdID, RoutingLogDate(m_dtLastQueueEvent), nOldQtd, m_nQtd, FloatToStr(dOldPrice), FloatToStr(m_dPrice),
      m_nLastEventID);
}

void TRoteamentoOrder::TakeExecutions(const KrovanOrderRec& report) {
  // The list stays null, not empty, when the report has no trades.
  if (report.lstTrade.empty()) return;
  m_lstExecution = std::make_unique<std::vector<BrokerOrderTradeRec>>();
  bool bReported = false;
  for (const KrovanTradeRec& trade : report.lstTrade) {
    m_lstExecution->push_back({.dtDate = trade.dtDate,
                               .nQtd = trade.nQtd,
                               .dPrice = trade.dPrice,
                               .TradeType = trade.TradeType,
                               .strExecID = trade.strExecID});
    // A canceled order should carry no trades; the server is told once per report when it does.
    if (!bReported && trade.TradeType == TExecutionType::extTrade && report.Status == TOrderStatus::bstCanceled) {
      SendStatistic(c_stCanceledWithTrades, "Ordem cancelada com trades na lista", report.strClOrdID, Conta());
      bReported = true;
    }
  }
}

void TRoteamentoOrder::NewMessageResult(const KrovanMessageResultRec& MessageResult) {
  const TListChange change(*this);
  // Only the answer to the order's latest request counts, since each new request replaces the
  // message id.
  if (MessageResult.nMessageID != m_nMessageID) return;
  SetMessage(MessageResult.strMessage);
  m_MessageResult = MessageResult.ResultCode;
  if (IsRejectingResult(MessageResult.ResultCode)) {
    // The undo is tried first. Only an order with no copy to return to, and not yet in a final
    // status, is closed as not created.
    if (!UndoLastChange() && !IsFinalStatus(m_Status)) {
      // Kept for the log entry, because SetStatus overwrites it.
      const TOrderStatus lastStatus = m_Status;
      SetStatus(TOrderStatus::bstOrderNotCreated, "NewMessageResult", true);
      m_dtCloseDate = GetServerDateTime();
      AppendLogRotOptional(
          "TRoteamentoOrder.NewMessageResult: Cant Undo ClOrdID={} nVelmarID={} MessageID={} LastStatus={} Status={} "
          "LastEventID={} LastUpdate={} CloseDate={}",
          m_strClOrdID, m_nVelmarID, m_nMessageID, velmar::ToString(lastStatus), velmar::ToString(m_Status),
          m_nLastEventID, RoutingLogDate(m_dtLastUpdate), RoutingLogDate(m_dtCloseDate));
    }
    // Needed after an undo as well: UpdateOrder leaves the pending prices in place if the copy's
    // exec type does not end a change.
    m_dChangingPrice = -1.0;
    m_dChangingStopPrice = -1.0;
    m_nChangingQtd = -1;
  }
  // Accepted results need this too, because the message is part of the checksum.
  RefreshChecksum();
}

bool TRoteamentoOrder::SaveLastCopy() {
  // One request at a time: while a copy is kept, AddCancel and AddOrderChange return false and
  // leave the order's fields alone.
  if (m_LastCopy) return false;
  m_LastCopy = GetKrovanOrderRec();
  // The checksum of the order as it stood before the request changes it.
  m_nConfirmedChecksum = m_nChecksum;
  m_bRequestOfLostConnection = false;
  return true;
}

// The kept copy carries no commission, route or trading session, so those stay as the order has them.
bool TRoteamentoOrder::UndoLastChange() {
  if (!m_LastCopy) return false;
  // The copy is moved out first because UpdateOrder resets m_LastCopy, which would otherwise free
  // the very record it is reading.
  const std::unique_ptr<KrovanOrderRec> copy = std::move(m_LastCopy);
  copy->dCommissionValue = m_dCommissionValue;
  copy->strRoute = m_strRoute;
  copy->strSenderCompID = m_strTradingSession;
  UpdateOrder(*copy);
  return true;
}

bool TRoteamentoOrder::AddCancel(std::int64_t nMessageID) {
  const TListChange change(*this);
  // The copy must be taken before the lines below alter the message, its id and the status.
  if (!SaveLastCopy()) return false;
  SetMessage(Translate("RoteamentoUtilsU", "CancelCreation"));
  m_nMessageID = nMessageID;
  SetStatus(TOrderStatus::bstClientCreated, "AddCancel", true);
  m_bNewTrade = false;
  // A cancel is kept as a pending change to quantity 0.
  m_nChangingQtd = 0;
  RefreshChecksum();
  return true;
}

bool TRoteamentoOrder::AddOrderChange(std::int64_t nMessageID, std::int64_t NewQtd, std::int64_t, double NewPrice,
                                      double NewStopPrice, TDateTime) {
  const TListChange change(*this);
  if (!SaveLastCopy()) return false;
  SetMessage(OrderText("ModifyCreation"));
  m_nMessageID = nMessageID;
  SetStatus(TOrderStatus::bstClientCreated, "AddOrderChange", true);
  m_bNewTrade = false;
  // The wanted values wait here. The order's own price and quantity stay as they are until a
  // report brings new ones.
  m_dChangingPrice = NewPrice;
  m_dChangingStopPrice = NewStopPrice;
  m_nChangingQtd = NewQtd;
  // Levels the two totals, so that they show no difference while the request is pending.
  m_nPrevTradedQtd = m_nTradedQtd;
  RefreshChecksum();
  return true;
}

void TRoteamentoOrder::UpdateOrderStatus(TOrderStatus Status) {
  const TListChange change(*this);
  // Any other status is ignored, and the order keeps the one it has.
  if (Status != TOrderStatus::bstOrderNotCreated) return;
  SetStatus(Status, "UpdateOrderStatus", true);
  m_ExecType = c_nNoExecType;
  SetMessage(OrderText("OrderNotCreated"));
  // Gives the order a close date, which is what marks it as closed for the account's searches.
  m_dtCloseDate = m_dtCreationDate;
}

}  // namespace velmar
