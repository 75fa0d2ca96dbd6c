// The order's own fields as its events write them: what a report of the routing server carries, and the notice of a
// list that holds the order while its ids, last update or close date change.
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
#include "routing/accounts/order_list.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"

namespace velmar {

TRoteamentoOrder::TListChange::TListChange(TRoteamentoOrder& Order) : m_Order(Order), m_pList(Order.m_pList) {
  if (Order.m_nListChanges++ == 0 && m_pList) m_pList->OrderChanging(Order);
}

TRoteamentoOrder::TListChange::~TListChange() {
  if (--m_Order.m_nListChanges == 0 && m_pList) m_pList->OrderChanged(m_Order);
}
namespace {

// A report's closing type and strategy id that mean "no news".
constexpr auto c_octNoClosing = TOrderClosingType{255};
constexpr std::int64_t c_nNoStrategyID = -2;

bool IsGarbageReport(const KrovanOrderRec& report, std::int32_t nOrderHedgeID) {
  const std::int64_t units = report.curBrokerage.nUnits;
  return (report.nHedgeID > TRoteamentoOrder::c_nMaxHedgeID && nOrderHedgeID == 0) ||
         report.nHedgeID < TRoteamentoOrder::c_nMinHedgeID || units > TRoteamentoOrder::c_nMaxBrokerageUnits ||
         units < -TRoteamentoOrder::c_nMaxBrokerageUnits;
}

}  // namespace

bool TRoteamentoOrder::IsOrderActive() const {
  using enum TOrderStatus;
  return IsOneOf(Status(), bstNew, bstPartiallyFilled, bstPendingCancel, bstAcceptedForBidding, bstScheduledOrder);
}

double TRoteamentoOrder::PriceEpsilon() const {
  const TAsset* asset = FindAsset(DataLoader(), m_AssetID);
  return asset ? asset->MinPriceIncrement() / 10 : 0.001;
}

void TRoteamentoOrder::CheckReportGarbage(KrovanOrderRec& report) const {
  if (!IsGarbageReport(report, m_nHedgeID)) return;
  ReportGarbage("TRoteamentoOrder.UpdateOrder Garbage HedgeID=", report, report.nBrokerID);
  report.nHedgeID = 0;
  const std::int64_t units = report.curBrokerage.nUnits;
  if (units > c_nMaxBrokerageUnits || units < -c_nMaxBrokerageUnits) report.curBrokerage = {};
}

void TRoteamentoOrder::TakeReportEvent(const KrovanOrderRec& report) {
  m_nLastEventID = report.nEventID;
  m_Executions.ClearExecutions();
}

void TRoteamentoOrder::TakeReportIdentity(KrovanOrderRec& report) {
  {
    const TDataLock lock;
    m_strSubAccountID = report.strSubAccountID;
    m_AssetID = report.AssetID;
    m_strClOrdID = report.strClOrdID;
    m_strOrderID = report.strOrderID;
    m_strSecondaryOrderID = report.strSecondaryOrderID;
  }
  m_nMessageID = report.nMessageID;
  m_nVelmarID = report.nVelmarID;
  CheckReportGarbage(report);
  m_curBrokerage = report.curBrokerage;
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
  m_nPrevTradedQtd = m_nTradedQtd;
  m_nLeavesQtd = report.nLeavesQtd;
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

// The place in the book's queue is lost when the price moves or the quantity grows.
void TRoteamentoOrder::UpdateQueueTime(bool bPriceOrQtyUp, std::int64_t nOldQtd, double dOldPrice, double dEps) {
  if (!bPriceOrQtyUp) {
    if (m_dtCreationDate > m_dtLastQueueEvent) m_dtLastQueueEvent = m_dtCreationDate;
    return;
  }
  const TOrderRestoreSnapshot* snapshot =
      nOldQtd == 0 && m_Account ? m_Account->FindRestoreSnapshot(m_strClOrdID) : nullptr;
  if (snapshot) {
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
  if (nOldQtd == 0) m_bQueueChanged = true;
  AppendLogRotOptional(
      "TRoteamentoOrder.UpdateOrder: QueueChanged : ClOrdID={} LastQueueEvent={} LastQtd={} KrovanQtd={} "
      "LastPrice={} KrovanPrice={} LastEventID={}",
      m_strClOrdID, RoutingLogDate(m_dtLastQueueEvent), nOldQtd, m_nQtd, FloatToStr(dOldPrice), FloatToStr(m_dPrice),
      m_nLastEventID);
}

}  // namespace velmar
