/*
 * Matches the server's message results and order reports to the account's orders, applies each to
 * its order as an event and carries the consequences on to the list, the positions, the running
 * checksum and the notices. Both paths take the order's checksum and brokerage before the event,
 * since the event changes the order in place, then reposition it, tell the account, and add the
 * checksum difference to the sum of the list that holds the order. A report of an unknown order
 * creates it; a message result without a match does not.
 */
#include "routing/accounts/account_order_reports.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/globals.h"
#include "core/log_name.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "model/routing/report_exec_type.h"
#include "platform/clock.h"
#include "routing/accounts/order_result_texts.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

constexpr auto c_stOrderResult = TVelmarStatisticType::stStatusOrders;
// One report this slow or slower goes to the performance log.
constexpr std::int64_t c_nSlowReportNs = 500'000;
// A rejection is told with its text only while it is fresh, or once the routing connection has settled.
constexpr std::int64_t c_nFreshRejectionMinutes = 2;
constexpr std::int64_t c_nSettledConnectionNs = 60 * NanosPerSecond;
// The broker refused the order for the asset's position mode, which is then asked again.
constexpr std::uint8_t c_nRejectReasonPositionMode = 105;
// The execution types of a rejection: Rejected, code 32 (which has no name of its own) and RequestRejected.
constexpr TReportExecType c_arRejectedExecTypes[] = {TReportExecType::retRejected, TReportExecType{32},
                                                     TReportExecType::retRequestRejected};
constexpr std::int64_t c_nNoTask = -1;

// Without an exchange manager no asset counts as a replay asset, so its reports go to the day's
// list.
bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

std::string OriginAndType(const TRoteamentoOrder& order) {
  return OrderOriginToString(order.m_Details.m_ostLastUserOrigin) + " - " + ToString(order.m_Entry.m_TipoOrdem);
}

}  // namespace

// True means that an order was matched and the result applied to it. Without a match Order is not
// assigned here; a crypto account hands the caller's own order to ApplyCriptoErrorMessage instead.
bool TAccountOrderReports::NewMessageResult(const KrovanMessageResultRec& MessageResult, TRoteamentoOrder*& Order) {
  // An invalid wallet transfer names no order: only the host hears of it.
  if (MessageResult.ResultCode == TMessageResultCode::mrcInvalidWalletTransfer) {
    NotifyKrovanResult(MessageResult.strMessage);
    return false;
  }
  TOrderList* list = &m_Orders.lstOrdersToday;
  std::uint32_t* checksum = &m_Orders.nChecksum;
  auto index = m_Account.OrderQueries().IndexOfOrder(*list, MessageResult.strClOrdID, -1, MessageResult.nMessageID);
  // List and checksum switch together, so that the difference added at the end lands on the sum of
  // the list in which the order was found.
  if (index < 0) {
    list = &m_Orders.lstOrdersReplay;
    checksum = &m_Orders.nChecksumReplay;
    index = m_Account.OrderQueries().IndexOfOrder(*list, MessageResult.strClOrdID, -1, MessageResult.nMessageID);
  }
  if (index < 0) {
    if (m_Account.IsCripto()) ApplyCriptoErrorMessage(Order);
    return false;
  }
  // The list holds its orders by unique_ptr, so this pointer stays good when the order is
  // repositioned below; the index does not.
  TRoteamentoOrder* order = (*list)[index].get();
  Order = order;
  const std::uint32_t before = order->m_Checksum.Checksum();
  const Currency oldBrokerage = TOrderBrokerage(*order).Brokerage();
  const TOrderApplied applied = order->m_Events.Apply(TOrderEvent::Result(MessageResult));
  // The event may have closed the order or moved its last update, the two things the list is
  // sorted by. Left in its old place, it would mislead the early stop of FindOrder and the walk in
  // GetLastOrderUpdate.
  m_Account.OrderQueries().RepositionOrder(*list, index);
  // The result's row says whether the figures follow: where it refuses the request.
  m_Account.OrderApplied(*order, applied, oldBrokerage);
  // This comes after OrderApplied, so CancelThenZero meets the order with the refusal already
  // applied to it and to the account.
  if (TOrderEvents::IsRejectingResult(MessageResult.ResultCode)) {
    SendStatistic(c_stOrderResult, MessageResult.strMessage, m_Account.GetCorretoraName(), OriginAndType(*order));
    m_Account.CancelThenZero().RemovePendingCancelOrder(order);
    m_Account.CancelThenZero().UpdateAssetCancelOrders(order);
    m_Account.CancelThenZero().ShowBlockedByRiskPopup(order, MessageResult.strMessage);
    AppendLogRoteamento("TRoteamentoAccount.NewMessageResult Rejected : Message={} VelmarID={}",
                        MessageResult.strMessage, order->VelmarID());
  } else if (MessageResult.ResultCode == TMessageResultCode::mrcSentToKrovanProxy) {
    AppendLogRoteamento("TRoteamentoAccount.NewMessageResult Proxy: Message={} VelmarID={}", MessageResult.strMessage,
                        order->VelmarID());
  }
  *checksum += order->m_Checksum.Checksum() - before;
  if (m_Account.IsCripto()) ApplyCriptoErrorMessage(order);
  return true;
}

// UpdateType and bChanged are set just where an order is returned; on null they keep what the
// caller had in them, so the result has to be tested first.
TRoteamentoOrder* TAccountOrderReports::NewOrderFull(KrovanOrderRec& KrovanOrder, TOrderUpdateType& UpdateType,
                                                     bool& bChanged) {
  const TStopwatch watch;
  const bool replay = IsReplayAsset(KrovanOrder.AssetID);
  // Tested before the replay check, so reports for either list wait here, in order of arrival. A
  // copy is queued, as the report stays the caller's.
  if (m_Account.History().RestoreOrders()) {
    // Applied once the day's orders have been rebuilt from the history.
    m_Account.History().PendingOrderFull().push_back(KrovanOrder);
    AppendLogRotOptional("TRoteamentoAccount.NewOrderFull : RestoreOrders - Execução postergada : ClOrdID={}",
                         KrovanOrder.strClOrdID);
    return nullptr;
  }
  // A replay report without an active replay of its asset is dropped: no order is created and no
  // sum changes.
  if (replay) {
    IReplayManager* replays = g_ReplayManager;
    if (!replays || !replays->HasActiveReplay(KrovanOrder.AssetID, false)) return nullptr;
  }
  TOrderList& list = replay ? m_Orders.lstOrdersReplay : m_Orders.lstOrdersToday;
  std::uint32_t& checksum = replay ? m_Orders.nChecksumReplay : m_Orders.nChecksum;
  // The creation date bounds the search: a closed order last updated before it ends the lookup,
  // and the report then counts as one of a new order.
  const auto index = m_Account.OrderQueries().FindOrder(list, KrovanOrder.strClOrdID, KrovanOrder.dtCreationDate,
                                                        KrovanOrder.nVelmarID, KrovanOrder.nMessageID);
  // These starting values are those of a new order. With no checksum before, the difference added
  // below is the order's whole checksum; an update replaces them.
  TRoteamentoOrder* order = nullptr;
  TOrderApplied applied = TOrderApplied::OfNewOrder();
  Currency oldBrokerage{};
  std::uint32_t before = 0;
  std::string_view word;
  if (index < 0) {
    // Appended first and then moved to its sorted place, which is why the pointer is taken now and
    // used from here on instead of an index.
    order = list.emplace_back(std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), &KrovanOrder)).get();
    m_Account.OrderQueries().RepositionOrder(list, static_cast<std::int32_t>(list.size()) - 1);
    UpdateType = TOrderUpdateType::outNew;
    bChanged = true;
    word = "New";
  } else {
    order = list[index].get();
    // In a day of many orders the one reported has mostly left the caches: all of it is asked for at once, rather than
    // a line at a time as the report reaches its fields.
    for (std::size_t line = 0; line < sizeof(TRoteamentoOrder); line += 64) {
      __builtin_prefetch(reinterpret_cast<const char*>(order) + line);
    }
    before = order->m_Checksum.Checksum();
    // The thread's text of the terms keeps its room from one report to the next. It is taken out while in use, so
    // that a report handled within this one would make a text of its own.
    thread_local std::string t_strTermsBefore;
    std::string termsBefore = std::exchange(t_strTermsBefore, {});
    order->m_Checksum.ChecksumTermsTo(termsBefore);
    // What the order cost before the report, computed where the server gave none: the positions take the difference.
    oldBrokerage = TOrderBrokerage(*order).Brokerage();
    // With rtMoved the order takes the ids and the message out of the report, so whatever follows
    // has to read these from the order, as the log line and NoticeOrderReport do.
    applied = order->m_Events.Apply(TOrderEvent::Report(KrovanOrder, TReportTexts::rtMoved));
    m_Account.OrderQueries().RepositionOrder(list, index);
    UpdateType = TOrderUpdateType::outUpdate;
    // Compares the text of the terms with the one taken before the event, so a report that repeats
    // the known terms is still an update but leaves bChanged false.
    bChanged = !order->m_Checksum.HasChecksumTerms(termsBefore);
    t_strTermsBefore = std::move(termsBefore);
    word = "Update";
  }
  // Asked first, so that the many texts of this line are not built while the log is off.
  if (AppendLogRotOptional.Enabled()) {
    AppendLogRotOptional(
        "TRoteamentoAccount.NewOrderFull : {} : BrokerID={} Conta={} Wallet={} Subconta={} ClOrdID={} MessageID={} "
        "VelmarID={} Validade={} DataValidade={} ExecType={} Status={} curOldBrokerage={} dtSchedule={} "
        "dtLastQueue={} LeavesQtd={} Origin={} HedgeID={} cstDumbarSource={}",
        word, m_Account.GetCorretoraID(), m_Account.AccountID(), order->WalletID(), order->SubConta(), order->ClOrdID(),
        order->MessageID(), order->VelmarID(), TLogName(order->m_Entry.m_Validade, ValidityToString),
        TLogDateTime(order->ValidityDate()), ExecTypeToString(order->m_Details.m_ExecType),
        TLogName(order->Status(), ToString), oldBrokerage.nUnits, TLogDateTime(KrovanOrder.dtSchedule),
        TLogDateTime(order->LastQueueEvent()), order->LeavesQtd(), OrderOriginLogName(order->m_Details.m_ostOrigin),
        order->HedgeID(), DumbarSourceLogName(order->DumbarSource()));
  }
  m_Account.OrderApplied(*order, applied, oldBrokerage);
  // Unsigned arithmetic makes this right in both directions: in a sum of 100, an order going from
  // 40 to 55 gives 115, and one going from 55 to 40 gives 85, as the negative difference wraps
  // back.
  checksum += order->m_Checksum.Checksum() - before;
  if (KrovanOrder.brrRejectReason == c_nRejectReasonPositionMode)
    m_Account.Leverages().AccountPositionConfig(KrovanOrder.AssetID, true);
  NoticeOrderReport(KrovanOrder, *order, word);
  m_Account.CancelThenZero().VerifyWaitingToCancel(KrovanOrder);
  if (const auto ns = watch.ElapsedNanos(); ns >= c_nSlowReportNs) {
    AppendLogPerformance("TRoteamentoAccount.NewOrderFull", PerformanceLogType::pltRoteamento, ns);
  }
  return order;
}

// A report takes at most one of three ways: a refused task request is logged, a rejection is
// counted and told, a first fill is counted. Other reports leave no trace here. It runs after the
// report has been applied, because it reads the message from the order.
void TAccountOrderReports::NoticeOrderReport(const KrovanOrderRec& KrovanOrder, TRoteamentoOrder& Order,
                                             std::string_view strWord) {
  const bool finalStatus = TOrderEvents::IsFinalStatus(KrovanOrder.Status);
  const TReportExecType execType = KrovanOrder.ExecType;
  // Has to come before the rejection test, which the same execution type would also pass; a
  // refused task would then be counted and shown as a rejection as well.
  if (KrovanOrder.nTaskID != c_nNoTask && finalStatus && execType == TReportExecType::retRequestRejected) {
    AppendLogError("TRoteamentoAccount.NewOrderFull: DumbarTaskError : TaskID={} strMessage={} Origin={} UserOrigin={}",
                   KrovanOrder.nTaskID, strWord, OrderOriginToString(Order.m_Details.m_ostOrigin),
                   OrderOriginToString(Order.m_Details.m_ostLastUserOrigin));
    return;
  }
  const bool rejected = KrovanOrder.Status == TOrderStatus::bstRejected ||
                        std::ranges::find(c_arRejectedExecTypes, execType) != std::end(c_arRejectedExecTypes);
  if (rejected) {
    // Read before ApplyCriptoErrorMessage and again after it for the notice, so the statistic gets
    // the message as it arrived and the log line can show both.
    const std::string text = Order.TextMessage();
    SendStatistic(c_stOrderResult, text, m_Account.GetCorretoraName(), OriginAndType(Order));
    if (m_Account.IsCripto()) ApplyCriptoErrorMessage(&Order);
    const bool fresh = MinutesBetween(KrovanOrder.dtLastUpdate, GetServerDateTime()) < c_nFreshRejectionMinutes;
    IAccountBroker& broker = m_Account.Broker();
    const bool connectionDown = broker.ConnectionState() != TBrokerConnectionState::hcsBrokerConnected;
    // A connection that is down counts as settled too. If it came up 20 seconds ago and the server
    // repeats a rejection from an hour before, the rejection is neither fresh nor settled: the
    // notice is empty, and the text remains in the log as the original message.
    const bool settled =
        connectionDown || GetNanoTickCount() - broker.LastConnectionStateTime() >= c_nSettledConnectionNs;
    const std::string notice = fresh || settled ? Order.TextMessage() : std::string();
    AppendLogError(
        "TRoteamentoAccount.NewOrderFull: AbortCancelThenZero : BrokerID={} Conta={} Wallet={} Subconta={} Message={} "
        "OriginalMessage={} Origin={} Tipo={}",
        m_Account.GetCorretoraID(), m_Account.AccountID(), Order.WalletID(), Order.SubConta(), notice, text,
        OrderOriginToString(Order.m_Details.m_ostLastUserOrigin), ToString(Order.m_Entry.m_TipoOrdem));
    m_Account.CancelThenZero().ShowBlockedByRiskPopup(&Order, notice);
    return;
  }
  // The flag makes the success count once per order: of an order filled in three parts, the first
  // partial fill is counted and the other two are not.
  if (!Order.HasSendStatistic() &&
      (KrovanOrder.Status == TOrderStatus::bstPartiallyFilled || KrovanOrder.Status == TOrderStatus::bstFilled)) {
    Order.SetHasSendStatistic(true);
    SendStatistic(c_stOrderResult, "Success", m_Account.GetCorretoraName(), OriginAndType(Order));
  }
}

}  // namespace velmar
