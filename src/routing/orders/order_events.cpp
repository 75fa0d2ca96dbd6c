// The order's status machine: one entry for every event, its table of transitions, and the copy that undoes a change or
// cancel the server refused.
#include "routing/orders/order_events.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/structured_log.h"
#include "model/routing/order_status_sets.h"
#include "model/routing/printable_names.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/orders/order_reports.h"
#include "routing/orders/roteamento_order.h"
#include "routing/orders/unanswered_requests.h"

namespace velmar {
namespace {

using enum TOrderEventKind;

// Discarded reports go to the routing log this many times, then only to the optional one.
constexpr std::int32_t c_nDiscardsLogged = 3;

// Who follows what an event applied: nobody, the order's figures, or its figures when the result refuses the request.
enum class TFollowers : std::uint8_t { fNone, fFigures, fFiguresOnRefusal };

// What each kind of event does from each status: the step that the status log names, whether that change is logged,
// the status that the event sets (a report's own, or the stored one, where it is Unknown here; a result from a final
// status sets none), the text that the order's message takes, where the event sets one, and who follows what it
// applied. The rows of a kind lie together, in the order of the kinds, and the first of them whose statuses hold the
// order's is taken; a row without statuses holds them all. A result sets its status only when it refuses a request
// that no kept copy undoes; a mark acts only for the status of its row.
struct TTransition {
  TOrderEventKind Kind;
  const TOrderStatusSet* pFrom;
  std::string_view strSetFrom;
  bool bLogged;
  TOrderStatus Status;
  std::string_view strTextUnit, strTextKey;
  TFollowers Followers;
};

using enum TFollowers;
constexpr const TOrderStatusSet* c_pAnyStatus = nullptr;

constexpr TTransition c_arTransitions[] = {
    {oekReport, c_pAnyStatus, "UpdateOrder", true, TOrderStatus::bstUnknown, {}, {}, fFigures},
    {oekResult, &c_FinalStatuses, "NewMessageResult", true, TOrderStatus::bstUnknown, {}, {}, fFiguresOnRefusal},
    {oekResult, c_pAnyStatus, "NewMessageResult", true, TOrderStatus::bstOrderNotCreated, {}, {}, fFiguresOnRefusal},
    {oekCancel, c_pAnyStatus, "AddCancel", true, TOrderStatus::bstClientCreated, "RoteamentoUtilsU", "CancelCreation",
     fFigures},
    {oekChange, c_pAnyStatus, "AddOrderChange", true, TOrderStatus::bstClientCreated, "RoteamentoOrderU",
     "ModifyCreation", fFigures},
    // The account tells the figures that a never created order leaves them before it marks the order.
    {oekStatusMark, c_pAnyStatus, "UpdateOrderStatus", true, TOrderStatus::bstOrderNotCreated, "RoteamentoOrderU",
     "OrderNotCreated", fNone},
    {oekRestored, c_pAnyStatus, {}, false, TOrderStatus::bstUnknown, {}, {}, fNone},
};

// Every kind has rows, together, in the order of the kinds, and its last row holds every status.
constexpr bool InKindOrder() {
  std::size_t kind = 0;
  for (std::size_t i = 0; i < std::size(c_arTransitions); ++i) {
    const auto rowKind = static_cast<std::size_t>(c_arTransitions[i].Kind);
    const bool last = i + 1 == std::size(c_arTransitions) || c_arTransitions[i + 1].Kind != c_arTransitions[i].Kind;
    if (rowKind != kind || (last && c_arTransitions[i].pFrom != c_pAnyStatus)) return false;
    if (last) ++kind;
  }
  return kind == static_cast<std::size_t>(oekRestored) + 1;
}
static_assert(InKindOrder(), "rows for each kind of event, together and in the order of the kinds, the last for all");

// The row of the kind's event from the status.
const TTransition& TransitionOf(TOrderEventKind Kind, TOrderStatus From) {
  const TTransition* row = std::ranges::find(c_arTransitions, Kind, &TTransition::Kind);
  while (row->pFrom != c_pAnyStatus && !row->pFrom->Contains(From)) ++row;
  return *row;
}

bool FiguresFollow(const TTransition& Row, const TOrderEvent& Event) {
  switch (Row.Followers) {
    case fNone: return false;
    case fFigures: return true;
    case fFiguresOnRefusal: return Event.pResult && TOrderEvents::IsRejectingResult(Event.pResult->ResultCode);
  }
  return false;
}

const std::string& TextOf(const TTransition& Row) { return Translate(Row.strTextUnit, Row.strTextKey); }

}  // namespace

TOrderEvents::TOrderEvents(TRoteamentoOrder& Order) : m_Order(Order), m_nClockLastStatus(GetNanoTickCount()) {}

TOrderEvents::~TOrderEvents() { EndCount(); }

void TOrderEvents::EndCount() {
  if (m_pCountedIn) std::exchange(m_pCountedIn, nullptr)->Remove();
}

TOrderApplied TOrderEvents::Apply(const TOrderEvent& Event) {
  const TTransition& row = TransitionOf(Event.Kind, m_Status);
  TOrderApplied applied;
  try {
    applied = {.bTookPart = Take(Event), .bFiguresFollow = FiguresFollow(row, Event)};
  } catch (...) {
    CountRequest();  // what the event changed before it failed counts all the same
    throw;
  }
  CountRequest();
  return applied;
}

void TOrderEvents::CountRequest() {
  TUnansweredRequests* const target = AwaitsAnswer() ? m_Order.Services().UnansweredRequests() : nullptr;
  if (target == m_pCountedIn) return;
  if (m_pCountedIn) m_pCountedIn->Remove();
  if (target) target->Add();
  m_pCountedIn = target;
}

bool TOrderEvents::Take(const TOrderEvent& Event) {
  switch (Event.Kind) {
    case oekReport: return UpdateOrder(*Event.pReport, Event.Texts);
    case oekResult: return NewMessageResult(*Event.pResult);
    case oekCancel: return AddCancel(Event.nMessageID);
    case oekChange: return AddOrderChange(Event.nMessageID, Event.Terms);
    case oekStatusMark: return UpdateOrderStatus(Event.Status);
    case oekRestored: SetStatus(Event.Status, oekRestored); return true;
  }
  return false;
}

bool TOrderEvents::IsFinalStatus(TOrderStatus Status) { return c_FinalStatuses.Contains(Status); }

bool TOrderEvents::IsRejectingResult(TMessageResultCode Code) {
  using enum TMessageResultCode;
  return IsOneOf(Code, mrcNotConnectedServer, mrcRejectedZephelLegacy, mrcRejectedKrovan, mrcRejectedBroker,
                 mrcRejectedMarket, mrcBlockedByRisk);
}

bool TOrderEvents::EndsPendingChange(TReportExecType ExecType) {
  using enum TReportExecType;
  return IsOneOf(ExecType, retNew, retCanceled, retReplace, retRejected, retScheduleReplace, retScheduledOrderReplace,
                 retRequestRejected);
}

std::string TOrderEvents::StatusOwnerToString(TOrderStatus Status) {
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
    default: return "Broker";
  }
}

bool TOrderEvents::AwaitsFirstAnswer() const {
  return m_Status == TOrderStatus::bstClientCreated && m_Order.ClOrdID().empty();
}

std::uint32_t TOrderEvents::ConfirmedChecksum() const {
  return m_LastCopy ? m_nConfirmedChecksum : m_Order.m_Checksum.Checksum();
}

void TOrderEvents::SetStatus(TOrderStatus Status, TOrderEventKind From) {
  const TTransition& row = TransitionOf(From, m_Status);
  if (row.bLogged && AppendLogRotOptional.Enabled()) {
    const TRoteamentoOrder& order = m_Order;
    LogStructured(
        "TRoteamentoOrder.SetStatus : (%s) %s to %s (%s) : Broker=%d Account=%s SubAcc=%s AssetID=%s "
        "VelmarID=%d ClOrdID=%s SetFrom=%s",
        {LogEnum(m_Status), LogEnum<&StatusOwnerToString>(m_Status), LogEnum<&StatusOwnerToString>(Status),
         LogEnum(Status), order.Corretora(), order.Conta(), order.SubConta(), order.AssetID().strTicker,
         order.VelmarID(), order.ClOrdID(), row.strSetFrom});
  }
  m_nClockLastStatus = GetNanoTickCount();
  m_Status = Status;
}

// A report that is older than the order by both its event id and its time has been overtaken by a later one.
bool TOrderEvents::IsOutOfSequence(const KrovanOrderRec& report) const {
  return report.nEventID < m_Order.LastEventID() && CompareDateTime(m_Order.LastUpdate(), report.dtLastUpdate) > 0;
}

void TOrderEvents::LogDiscarded(const KrovanOrderRec& report) {
  const TLogCategory& log = m_nLogCount < c_nDiscardsLogged ? AppendLogRoteamento : AppendLogRotOptional;
  log("TRoteamentoOrder.UpdateOrder: DISCARDED - Event id not in sequence: Received={} LastEventID={} MessageID={} "
      "KrovanOrder.dtLastUpdate={} dtLastUpdate={}",
      report.nEventID, m_Order.LastEventID(), report.nMessageID, RoutingLogDate(report.dtLastUpdate),
      RoutingLogDate(m_Order.LastUpdate()));
  ++m_nLogCount;
}

bool TOrderEvents::UpdateOrder(KrovanOrderRec& KrovanOrder, TReportTexts texts) {
  TRoteamentoOrder& order = m_Order;
  const TRoteamentoOrder::TListChange change(order);
  const KrovanOrderRec& report = KrovanOrder;
  if (IsOutOfSequence(report)) {
    LogDiscarded(report);
    return false;
  }
  TOrderReports(order).TakeReportEvent(report);
  m_LastCopy.reset();  // an accepted report ends the chance of an undo

  const TAsset* oldAsset = FindAsset(order.DataLoader(), order.AssetID());
  const double eps = TOrderReports::PriceEpsilon(oldAsset);
  const std::int64_t nOldQtd = order.Qtd();
  const double dOldPrice = order.Price();
  const bool bPriceOrQtyUp = report.nQtd > nOldQtd || std::fabs(dOldPrice - report.dPrice) > eps;
  const std::int64_t nOldTradedQtd = order.TradedQtd();
  const bool bSameAsset = report.AssetID == order.AssetID();

  TOrderReports(order).TakeReportIdentity(KrovanOrder, texts);
  // The report may name another asset. Nothing that its ids, terms and quantities do creates or removes an asset: the
  // order's is found once for their values, and not again when the report names the asset that the order had.
  const TAsset* asset = bSameAsset ? oldAsset : FindAsset(order.DataLoader(), order.AssetID());
  TOrderReports(order).TakeReportTerms(report, asset);
  TOrderReports(order).TakeReportQuantities(report, asset);
  SetStatus(report.Status, oekReport);
  TOrderReports(order).TakeReportDetails(KrovanOrder, texts);

  if (order.Qtd() != nOldQtd) {
    order.m_OCO.UpdatePreviewOrdersOCO(true);
  } else if (order.TradedQtd() != nOldTradedQtd) {
    order.m_OCO.UpdatePreviewOrdersOCO(false);
  }
  if (order.IsOrderActive()) TOrderReports(order).UpdateQueueTime(bPriceOrQtyUp, nOldQtd, dOldPrice, eps);
  order.m_Executions.TakeExecutions(report);
  ClearChangeAfterReport();
  m_bNewTrade = order.TradedQtd() > nOldTradedQtd;
  order.m_Checksum.RefreshChecksum();
  return true;
}

// The price and stop price of a pending change stay until a report ends the change; the quantity asked for goes with
// every report.
void TOrderEvents::ClearChangeAfterReport() {
  if (EndsPendingChange(m_Order.m_Details.m_ExecType)) {
    m_dChangingPrice = -1.0;
    m_dChangingStopPrice = -1.0;
  }
  m_nChangingQtd = -1;
}

bool TOrderEvents::NewMessageResult(const KrovanMessageResultRec& MessageResult) {
  TRoteamentoOrder& order = m_Order;
  const TRoteamentoOrder::TListChange change(order);
  if (MessageResult.nMessageID != order.MessageID()) return false;
  TOrderReports(order).SetMessage(MessageResult.strMessage);
  m_MessageResult = MessageResult.ResultCode;
  if (IsRejectingResult(MessageResult.ResultCode)) {
    if (const TTransition& row = TransitionOf(oekResult, m_Status);
        !UndoLastChange() && row.Status != TOrderStatus::bstUnknown) {
      const TOrderStatus lastStatus = m_Status;
      SetStatus(row.Status, oekResult);
      order.m_Details.m_dtCloseDate = GetServerDateTime();
      AppendLogRotOptional(
          "TRoteamentoOrder.NewMessageResult: Cant Undo ClOrdID={} nVelmarID={} MessageID={} LastStatus={} Status={} "
          "LastEventID={} LastUpdate={} CloseDate={}",
          order.ClOrdID(), order.VelmarID(), order.MessageID(), velmar::ToString(lastStatus),
          velmar::ToString(m_Status), order.LastEventID(), RoutingLogDate(order.LastUpdate()),
          RoutingLogDate(order.CloseDate()));
    }
    m_dChangingPrice = -1.0;
    m_dChangingStopPrice = -1.0;
    m_nChangingQtd = -1;
  }
  order.m_Checksum.RefreshChecksum();
  return true;
}

bool TOrderEvents::SaveLastCopy() {
  if (m_LastCopy) return false;
  m_LastCopy = m_Order.GetKrovanOrderRec();
  m_nConfirmedChecksum = m_Order.m_Checksum.Checksum();
  m_bRequestOfLostConnection = false;
  return true;
}

// The kept copy carries no commission, route or trading session, so those stay as the order has them.
bool TOrderEvents::UndoLastChange() {
  if (!m_LastCopy) return false;
  const std::unique_ptr<KrovanOrderRec> copy = std::move(m_LastCopy);
  copy->dCommissionValue = m_Order.CommissionValue();
  copy->strRoute = m_Order.Route();
  copy->strSenderCompID = m_Order.TradingSession();
  UpdateOrder(*copy, TReportTexts::rtCopied);
  return true;
}

// A cancel or change, recorded before it goes: the kept copy undoes it if the server refuses it.
bool TOrderEvents::RecordRequest(TOrderEventKind Kind, std::int64_t nMessageID) {
  TRoteamentoOrder& order = m_Order;
  if (!SaveLastCopy()) return false;
  const TTransition& row = TransitionOf(Kind, m_Status);
  TOrderReports(order).SetMessage(TextOf(row));
  order.m_Identity.m_nMessageID = nMessageID;
  SetStatus(row.Status, Kind);
  m_bNewTrade = false;
  return true;
}

bool TOrderEvents::AddCancel(std::int64_t nMessageID) {
  const TRoteamentoOrder::TListChange change(m_Order);
  if (!RecordRequest(oekCancel, nMessageID)) return false;
  m_nChangingQtd = 0;
  m_Order.m_Checksum.RefreshChecksum();
  return true;
}

bool TOrderEvents::AddOrderChange(std::int64_t nMessageID, const TOrderChangeTerms& Terms) {
  const TRoteamentoOrder::TListChange change(m_Order);
  if (!RecordRequest(oekChange, nMessageID)) return false;
  m_dChangingPrice = Terms.dPrice;
  m_dChangingStopPrice = Terms.dStopPrice;
  m_nChangingQtd = Terms.nQtd;
  m_Order.m_Fill.m_nPrevTradedQtd = m_Order.TradedQtd();
  m_Order.m_Checksum.RefreshChecksum();
  return true;
}

bool TOrderEvents::UpdateOrderStatus(TOrderStatus Status) {
  TRoteamentoOrder& order = m_Order;
  const TRoteamentoOrder::TListChange change(order);
  const TTransition& row = TransitionOf(oekStatusMark, m_Status);
  if (Status != row.Status) return false;
  SetStatus(Status, oekStatusMark);
  order.m_Details.m_ExecType = TReportExecType::retUnknown;
  TOrderReports(order).SetMessage(TextOf(row));
  order.m_Details.m_dtCloseDate = order.Date();
  return true;
}

}  // namespace velmar
