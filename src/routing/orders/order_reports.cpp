// The order's own fields as its events write them: what a report of the routing server carries.
#include "routing/orders/order_reports.h"

#include <cmath>
#include <string>
#include <utility>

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
#include "routing/orders/roteamento_order.h"

namespace velmar {

namespace {

// A report's closing type and strategy id that mean "no news".
constexpr auto c_octNoClosing = TOrderClosingType{255};
// Only -2 is skipped; 0 and -1 are stored in the order like any other id.
constexpr std::int64_t c_nNoStrategyID = -2;

// A hedge id above the maximum counts as garbage only while the order has none of its own; one
// below the minimum always does. With an order id of 7, a report above the maximum passes if its
// brokerage is in range. The limits themselves are accepted, and the brokerage is checked in both
// directions.
bool IsGarbageReport(const KrovanOrderRec& report, std::int32_t nOrderHedgeID) {
  const std::int64_t units = report.curBrokerage.nUnits;
  return (report.nHedgeID > TRoteamentoOrder::c_nMaxHedgeID && nOrderHedgeID == 0) ||
         report.nHedgeID < TRoteamentoOrder::c_nMinHedgeID || units > TRoteamentoOrder::c_nMaxBrokerageUnits ||
         units < -TRoteamentoOrder::c_nMaxBrokerageUnits;
}

// After a move the report's text is valid but its content is unspecified, so no later step may
// read it from the report.
void TakeText(std::string& field, std::string& text, TReportTexts texts) {
  if (texts == TReportTexts::rtMoved) {
    field = std::move(text);
  } else {
    field = text;
  }
}

}  // namespace

// The hedge id is printed directly behind the prefix, so the prefix has to end with its label.
// Call it before the report's values are reset, or the message would show the zeros instead of
// what arrived.
void TOrderReports::ReportGarbage(std::string_view prefix, const KrovanOrderRec& report, std::int32_t nBrokerID) const {
  ReportSilentError(&m_Order, fmt::format("{}{} BrokerID={} AccountID={} ClOrdID={} VelmarID={} Brokerage={}", prefix,
                                          report.nHedgeID, nBrokerID, m_Order.Conta(), report.strClOrdID,
                                          report.nVelmarID, CurrToStr(report.curBrokerage)));
}

// A tenth of the asset's price step: a step of 0.01 gives 0.001, which is also the value used
// without an asset, and a step of 5 gives 0.5.
double TOrderReports::PriceEpsilon(const TAsset* asset) { return asset ? asset->MinPriceIncrement() / 10 : 0.001; }

void TOrderReports::CheckReportGarbage(KrovanOrderRec& report) const {
  // Compares with the hedge id that the order held before this report, since TakeReportTerms
  // writes the new one only later.
  if (!IsGarbageReport(report, m_Order.m_Identity.m_nHedgeID)) return;
  ReportGarbage("TRoteamentoOrder.UpdateOrder Garbage HedgeID=", report, report.nBrokerID);
  // The hedge id is cleared whichever value was garbage, the brokerage only when it is itself out
  // of range. A report with hedge id 5 and too large a brokerage loses both; one with a bad id and
  // a normal brokerage keeps the brokerage.
  report.nHedgeID = 0;
  const std::int64_t units = report.curBrokerage.nUnits;
  if (units > TRoteamentoOrder::c_nMaxBrokerageUnits || units < -TRoteamentoOrder::c_nMaxBrokerageUnits)
    report.curBrokerage = {};
}

void TOrderReports::SetMessage(const std::string& strMessage) {
  const TRoteamentoOrder::TDataLock lock;
  m_Order.m_Details.m_strMessage = strMessage;
}

// Takes over the caller's text instead of copying it, so less work is done while the lock is held.
void TOrderReports::SetMessage(std::string&& strMessage) {
  const TRoteamentoOrder::TDataLock lock;
  m_Order.m_Details.m_strMessage = std::move(strMessage);
}

void TOrderReports::TakeReportEvent(const KrovanOrderRec& report) {
  // TakeReportDetails stores the same id again; setting it here makes it current for the steps in
  // between.
  m_Order.m_Details.m_nLastEventID = report.nEventID;
  m_Order.m_Executions.ClearExecutions();
}

void TOrderReports::TakeReportIdentity(KrovanOrderRec& report, TReportTexts texts) {
  TOrderIdentity& identity = m_Order.m_Identity;
  {
    // The asset id is written under the lock too, because its ticker is a text.
    const TRoteamentoOrder::TDataLock lock;
    identity.m_strSubAccountID = report.strSubAccountID;
    identity.m_AssetID = report.AssetID;
    // Copied even when the other ids are moved, so the garbage message can still print it from the
    // report.
    identity.m_strClOrdID = report.strClOrdID;
    TakeText(identity.m_strOrderID, report.strOrderID, texts);
    TakeText(identity.m_strSecondaryOrderID, report.strSecondaryOrderID, texts);
  }
  identity.m_nMessageID = report.nMessageID;
  identity.m_nVelmarID = report.nVelmarID;
  // Changes the report in place, so it must come before the brokerage is taken on the next line
  // and before TakeReportTerms takes the hedge id.
  CheckReportGarbage(report);
  m_Order.m_Details.m_curBrokerage = report.curBrokerage;
}

// What the order asks for: price, quantity, validity, type and side, and its stops.
void TOrderReports::TakeReportTerms(const KrovanOrderRec& report, const TAsset* asset) {
  TOrderIdentity& identity = m_Order.m_Identity;
  TOrderEntry& entry = m_Order.m_Entry;
  identity.m_nHedgeID = report.nHedgeID;
  identity.m_nTaskID = report.nTaskID;
  entry.m_dPrice = report.dPrice;
  entry.m_nQtd = report.nQtd;
  entry.m_nMaxFloor = report.nMaxFloor;
  entry.m_Validade = report.Validade;
  entry.m_dtValidityDate = report.dtValidityDate;
  entry.m_TipoOrdem = report.TipoOrdem;
  entry.m_Side = report.Side;
  // Needs the asset id from TakeReportIdentity and the price and quantity just written. The total
  // is taken at the order's price, even for a stop order.
  entry.m_dTotalValue = OrderValue(asset, identity.m_AssetID, entry.m_dPrice, entry.m_nQtd);
  entry.m_TradeStrategy = report.TradeStrategy;
  entry.m_TipoStop = report.TipoStop;
  entry.m_dStopPrice = report.sStopPrice;
  entry.m_dStopLossPrice = report.sStopLossPrice;
  entry.m_dLossPrice = report.sLossPrice;
  entry.m_dStopGainPrice = report.sStopGainPrice;
  entry.m_dGainPrice = report.sGainPrice;
  entry.m_StopTriggeredSide = report.StopTriggeredSide;
}

// What is left open and what was executed, with their values; the open part of a stop is valued at its stop price.
void TOrderReports::TakeReportQuantities(const KrovanOrderRec& report, const TAsset* asset) {
  const TAssetIdentifier& assetID = m_Order.m_Identity.m_AssetID;
  TOrderEntry& entry = m_Order.m_Entry;
  TOrderFill& fill = m_Order.m_Fill;
  // Must be saved before the new quantity overwrites it: with 300 traded and a report of 500, the
  // order keeps 300 as previous and 500 as traded, so 200 are new.
  fill.m_nPrevTradedQtd = fill.m_nTradedQtd;
  fill.m_nLeavesQtd = report.nLeavesQtd;
  // Reads the prices that TakeReportTerms stored, so that step comes first. With a stop of 10.50,
  // a price of 10.00 and 200 open, the value is taken at 10.50; a stop of 0 or -1 falls back to
  // the price.
  fill.m_dTotalLeaveValue =
      OrderValue(asset, assetID, entry.m_dStopPrice > 0 ? entry.m_dStopPrice : entry.m_dPrice, fill.m_nLeavesQtd);
  fill.m_nTradedQtd = report.nCumQtd;
  fill.m_sAvgPrice = report.sAvgPrice;
  fill.m_dTotalTradedValue = OrderValue(asset, assetID, fill.m_sAvgPrice, fill.m_nTradedQtd);
}

// Dates, route, message and where the order came from. A closing type of 255 and a strategy id of -2 bring no news.
void TOrderReports::TakeReportDetails(KrovanOrderRec& report, TReportTexts texts) {
  TOrderReportDetails& details = m_Order.m_Details;
  // UpdateQueueTime works from the creation and update dates, so they have to be stored before it
  // is called.
  details.m_dtCreationDate = report.dtCreationDate;
  details.m_dtLastUpdate = report.dtLastUpdate;
  details.m_dtCloseDate = report.dtCloseDate;
  details.m_dCommissionValue = report.dCommissionValue;
  details.m_strRoute = report.strRoute;
  details.m_strTradingSession = report.strSenderCompID;
  details.m_strTitular = report.strTitular;
  details.m_nGroupID = report.nGroupID;
  if (texts == TReportTexts::rtMoved) {
    SetMessage(std::move(report.strMessage));
  } else {
    SetMessage(report.strMessage);
  }

  details.m_ExecType = report.ExecType;
  details.m_ostOrigin = report.ostOrigin;
  details.m_ostFirstOrigin = report.ostFirstOrigin;
  details.m_bIsFinancial = report.bIsFinancial;
  details.m_nWalletID = report.nWalletID;
  details.m_brrRejectReason = report.brrRejectReason;
  // Without this test a report that brings no news would wipe out the closing type of an earlier
  // one; the strategy id below is kept in the same way.
  if (report.octClosing != c_octNoClosing) details.m_octClosing = report.octClosing;
  if (report.nStrategyID != c_nNoStrategyID) details.m_nStrategyID = report.nStrategyID;
  details.m_nLastEventID = report.nEventID;
  details.m_strOperatorID = report.strOperatorID;
  details.m_strCrossID = report.strCrossID;
  details.m_strSenderName = report.strSenderName;
  details.m_strMemo = report.strMEMO;
  details.m_cstDumbarSource = report.cstDumbarSource;
}

// The place in the book's queue is lost when the price moves or the quantity grows.
void TOrderReports::UpdateQueueTime(bool bPriceOrQtyUp, std::int64_t nOldQtd, double dOldPrice, double dEps) {
  TOrderIdentity& identity = m_Order.m_Identity;
  TOrderEntry& entry = m_Order.m_Entry;
  TOrderReportDetails& details = m_Order.m_Details;
  if (!bPriceOrQtyUp) {
    // With no loss of place the queue time only moves forward, up to the creation date; a later
    // queue time stays.
    if (details.m_dtCreationDate > details.m_dtLastQueueEvent) details.m_dtLastQueueEvent = details.m_dtCreationDate;
    return;
  }
  // An old quantity of 0 means that the order had no terms before this report, as when it is being
  // rebuilt. Only then can a snapshot tell whether the change is real.
  const TOrderRestoreSnapshot* snapshot =
      nOldQtd == 0 ? m_Order.Services().FindRestoreSnapshot(identity.m_strClOrdID) : nullptr;
  if (snapshot) {
    // Same quantity and a price within dEps: the order only came back as it was, so it keeps its
    // earlier queue time. With dEps at 0.001, prices of 10.0000 and 10.0005 count as equal.
    if (snapshot->nQtd == entry.m_nQtd && std::fabs(snapshot->dPrice - entry.m_dPrice) <= dEps) {
      details.m_dtLastQueueEvent = snapshot->dtLastQueueEvent;
      return;
    }
    details.m_dtLastQueueEvent = details.m_dtLastUpdate;
    AppendLogRotOptional(
        "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} SnapshotQtd={} KrovanQtd={} "
        "SnapshotPrice={} KrovanPrice={} LastEventID={}",
        identity.m_strClOrdID, RoutingLogDate(details.m_dtLastQueueEvent), snapshot->nQtd, entry.m_nQtd,
        FloatToStr(snapshot->dPrice), FloatToStr(entry.m_dPrice), details.m_nLastEventID);
    return;
  }
  details.m_dtLastQueueEvent = details.m_dtLastUpdate;
  // Set only when the order had no quantity before and no snapshot was found; a snapshot that
  // differs moves the time but leaves the flag alone.
  if (nOldQtd == 0) details.m_bQueueChanged = true;
  AppendLogRotOptional(
      "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} LastQtd={} KrovanQtd={} "
      "LastPrice={} KrovanPrice={} LastEventID={}",
      identity.m_strClOrdID, RoutingLogDate(details.m_dtLastQueueEvent), nOldQtd, entry.m_nQtd, FloatToStr(dOldPrice),
      FloatToStr(entry.m_dPrice), details.m_nLastEventID);
}

}  // namespace velmar
