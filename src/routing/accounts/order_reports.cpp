// The order's own fields as its events write them: what a report of the routing server carries.
#include "routing/accounts/order_reports.h"

#include <cmath>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "model/routing/order_status_sets.h"
#include "model/routing/printable_names.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"

namespace velmar {

namespace {

// A report's closing type and strategy id that mean "no news".
constexpr auto c_octNoClosing = TOrderClosingType{255};
constexpr std::int64_t c_nNoStrategyID = -2;

// A hedge id above the maximum is garbage only while the order has no hedge id of its own; one
// below the minimum is garbage in any case. The brokerage may lie anywhere from minus the limit to
// the limit, both ends included.
bool IsGarbageReport(const KrovanOrderRec& report, std::int32_t nOrderHedgeID) {
  const std::int64_t units = report.curBrokerage.nUnits;
  return (report.nHedgeID > TRoteamentoOrder::c_nMaxHedgeID && nOrderHedgeID == 0) ||
         report.nHedgeID < TRoteamentoOrder::c_nMinHedgeID || units > TRoteamentoOrder::c_nMaxBrokerageUnits ||
         units < -TRoteamentoOrder::c_nMaxBrokerageUnits;
}

}  // namespace

void TOrderReports::ReportGarbage(std::string_view prefix, const KrovanOrderRec& report, std::int32_t nBrokerID) const {
  // The hedge id is printed directly after the prefix, so the prefix has to end with its label.
  ReportSilentError(&m_Order, fmt::format("{}{} BrokerID={} AccountID={} ClOrdID={} VelmarID={} Brokerage={}", prefix,
                                          report.nHedgeID, nBrokerID, m_Order.Conta(), report.strClOrdID,
                                          report.nVelmarID, CurrToStr(report.curBrokerage)));
}

double TOrderReports::PriceEpsilon() const {
  const TAsset* asset = FindAsset(m_Order.DataLoader(), m_Identity.m_AssetID);
  // A tenth of the asset's price step, so two prices one step apart still differ: a step of 0.01
  // gives 0.001. An asset that is not found gives the same 0.001.
  return asset ? asset->MinPriceIncrement() / 10 : 0.001;
}

void TOrderReports::CheckReportGarbage(KrovanOrderRec& report) const {
  // The test uses the hedge id that the order held before this report, so it has to run before
  // TakeReportTerms overwrites that id.
  if (!IsGarbageReport(report, m_Identity.m_nHedgeID)) return;
  ReportGarbage("TRoteamentoOrder.UpdateOrder Garbage HedgeID=", report, report.nBrokerID);
  // The report itself is corrected, so later steps copy the cleaned values. The hedge id is
  // cleared whichever value was garbage, the brokerage only when it is out of range itself: with a
  // bad hedge id and a normal brokerage, the brokerage is kept.
  report.nHedgeID = 0;
  const std::int64_t units = report.curBrokerage.nUnits;
  if (units > TRoteamentoOrder::c_nMaxBrokerageUnits || units < -TRoteamentoOrder::c_nMaxBrokerageUnits)
    report.curBrokerage = {};
}

void TOrderReports::TakeReportEvent(const KrovanOrderRec& report) {
  // Takes nothing but the event id from the report and empties the executions; the order's other
  // fields stay as they are.
  m_Details.m_nLastEventID = report.nEventID;
  m_Order.Executions().ClearExecutions();
}

void TOrderReports::TakeReportIdentity(KrovanOrderRec& report) {
  {
    // Covers the texts and the asset only, the same fields that TOrderRecord guards when it reads
    // a stored order. The numbers below are written after the lock is released.
    const TRoteamentoOrder::TDataLock lock;
    m_Identity.m_strSubAccountID = report.strSubAccountID;
    m_Identity.m_AssetID = report.AssetID;
    m_Identity.m_strClOrdID = report.strClOrdID;
    m_Identity.m_strOrderID = report.strOrderID;
    m_Identity.m_strSecondaryOrderID = report.strSecondaryOrderID;
  }
  m_Identity.m_nMessageID = report.nMessageID;
  m_Identity.m_nVelmarID = report.nVelmarID;
  // Must come before the brokerage is copied, since it may reset it in the report.
  CheckReportGarbage(report);
  m_Details.m_curBrokerage = report.curBrokerage;
}

// What the order asks for: price, quantity, validity, type and side, and its stops.
void TOrderReports::TakeReportTerms(const KrovanOrderRec& report) {
  m_Identity.m_nHedgeID = report.nHedgeID;
  m_Identity.m_nTaskID = report.nTaskID;
  m_Entry.m_dPrice = report.dPrice;
  m_Entry.m_nQtd = report.nQtd;
  m_Entry.m_nMaxFloor = report.nMaxFloor;
  m_Entry.m_Validade = report.Validade;
  m_Entry.m_dtValidityDate = report.dtValidityDate;
  m_Entry.m_TipoOrdem = report.TipoOrdem;
  m_Entry.m_Side = report.Side;
  // Uses the price and quantity just taken, so it has to follow both.
  m_Entry.m_dTotalValue = m_Order.CalcOrderValue(m_Entry.m_dPrice, m_Entry.m_nQtd);
  m_Entry.m_TradeStrategy = report.TradeStrategy;
  m_Entry.m_TipoStop = report.TipoStop;
  m_Entry.m_dStopPrice = report.sStopPrice;
  m_Entry.m_dStopLossPrice = report.sStopLossPrice;
  m_Entry.m_dLossPrice = report.sLossPrice;
  m_Entry.m_dStopGainPrice = report.sStopGainPrice;
  m_Entry.m_dGainPrice = report.sGainPrice;
  m_Entry.m_StopTriggeredSide = report.StopTriggeredSide;
}

// What is left open and what was executed, with their values; the open part of a stop is valued at its stop price.
void TOrderReports::TakeReportQuantities(const KrovanOrderRec& report) {
  // Saved before the traded quantity is overwritten: an order with 30 traded that gets a report of
  // 50 keeps 30 here, and the difference of 20 is what this report added.
  m_Fill.m_nPrevTradedQtd = m_Fill.m_nTradedQtd;
  m_Fill.m_nLeavesQtd = report.nLeavesQtd;
  // Reads the prices that TakeReportTerms stores, so the terms have to be taken first. With a stop
  // price of 10 and a price of 12 the open quantity is valued at 10; with a stop price of 0 it is
  // valued at 12.
  m_Fill.m_dTotalLeaveValue =
      m_Order.CalcOrderValue(m_Entry.m_dStopPrice > 0 ? m_Entry.m_dStopPrice : m_Entry.m_dPrice, m_Fill.m_nLeavesQtd);
  m_Fill.m_nTradedQtd = report.nCumQtd;
  m_Fill.m_sAvgPrice = report.sAvgPrice;
  m_Fill.m_dTotalTradedValue = m_Order.CalcOrderValue(m_Fill.m_sAvgPrice, m_Fill.m_nTradedQtd);
}

// Dates, route, message and where the order came from. A closing type of 255 and a strategy id of -2 bring no news.
void TOrderReports::TakeReportDetails(const KrovanOrderRec& report) {
  m_Details.m_dtCreationDate = report.dtCreationDate;
  m_Details.m_dtLastUpdate = report.dtLastUpdate;
  m_Details.m_dtCloseDate = report.dtCloseDate;
  m_Details.m_dCommissionValue = report.dCommissionValue;
  m_Details.m_strRoute = report.strRoute;
  m_Details.m_strTradingSession = report.strSenderCompID;
  m_Details.m_strTitular = report.strTitular;
  m_Details.m_nGroupID = report.nGroupID;
  m_Order.SetMessage(report.strMessage);

  m_Details.m_ExecType = report.ExecType;
  m_Details.m_ostOrigin = report.ostOrigin;
  m_Details.m_ostFirstOrigin = report.ostFirstOrigin;
  m_Details.m_bIsFinancial = report.bIsFinancial;
  m_Details.m_nWalletID = report.nWalletID;
  m_Details.m_brrRejectReason = report.brrRejectReason;
  // When the report has no news, the closing type of an earlier report stands, and likewise the
  // strategy id below.
  if (report.octClosing != c_octNoClosing) m_Details.m_octClosing = report.octClosing;
  if (report.nStrategyID != c_nNoStrategyID) m_Details.m_nStrategyID = report.nStrategyID;
  m_Details.m_nLastEventID = report.nEventID;
  m_Details.m_strOperatorID = report.strOperatorID;
  m_Details.m_strCrossID = report.strCrossID;
  m_Details.m_strSenderName = report.strSenderName;
  m_Details.m_strMemo = report.strMEMO;
  m_Details.m_cstDumbarSource = report.cstDumbarSource;
}

// The place in the book's queue is lost when the price moves or the quantity grows.
void TOrderReports::UpdateQueueTime(bool bPriceOrQtyUp, std::int64_t nOldQtd, double dOldPrice, double dEps) {
  // Works on the order after the new terms and dates are in place; the old quantity and price come
  // as arguments because the fields no longer hold them. With no loss of place, the queue time is
  // only ever moved forward, to a later creation date: 10:00 becomes 10:05 for an order created at
  // 10:05, while 10:10 stays.
  if (!bPriceOrQtyUp) {
    if (m_Details.m_dtCreationDate > m_Details.m_dtLastQueueEvent)
      m_Details.m_dtLastQueueEvent = m_Details.m_dtCreationDate;
    return;
  }
  // An old quantity of 0 means that the order had no terms yet, so what looks like growth may be
  // an order coming back. Only then is the account asked for a snapshot under the order's client
  // id.
  const TOrderRestoreSnapshot* snapshot =
      nOldQtd == 0 && m_Order.Account() ? m_Order.Account()->FindRestoreSnapshot(m_Identity.m_strClOrdID) : nullptr;
  if (snapshot) {
    // The quantity must be equal and the price within the tolerance: with 0.001, a snapshot at
    // 10.0005 matches an order at 10, one at 10.01 does not. On a match the order gets back its
    // earlier place in the queue.
    if (snapshot->nQtd == m_Entry.m_nQtd && std::fabs(snapshot->dPrice - m_Entry.m_dPrice) <= dEps) {
      m_Details.m_dtLastQueueEvent = snapshot->dtLastQueueEvent;
      return;
    }
    // The order differs from its snapshot, so its place dates from the report's last update. The
    // queue-changed flag is left alone on both snapshot paths.
    m_Details.m_dtLastQueueEvent = m_Details.m_dtLastUpdate;
    AppendLogRotOptional(
        "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} SnapshotQtd={} KrovanQtd={} "
        "SnapshotPrice={} KrovanPrice={} LastEventID={}",
        m_Identity.m_strClOrdID, RoutingLogDate(m_Details.m_dtLastQueueEvent), snapshot->nQtd, m_Entry.m_nQtd,
        FloatToStr(snapshot->dPrice), FloatToStr(m_Entry.m_dPrice), m_Details.m_nLastEventID);
    return;
  }
  m_Details.m_dtLastQueueEvent = m_Details.m_dtLastUpdate;
  // Set only for an order that had no quantity before and no snapshot to compare with. A change to
  // an order already known moves the time but not this flag.
  if (nOldQtd == 0) m_Details.m_bQueueChanged = true;
  AppendLogRotOptional(
      "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} LastQtd={} KrovanQtd={} "
      "LastPrice={} KrovanPrice={} LastEventID={}",
      m_Identity.m_strClOrdID, RoutingLogDate(m_Details.m_dtLastQueueEvent), nOldQtd, m_Entry.m_nQtd,
      FloatToStr(dOldPrice), FloatToStr(m_Entry.m_dPrice), m_Details.m_nLastEventID);
}

}  // namespace velmar
