// The drain of the order results that the Krovan client thread queued: message results, order reports, order
// histories and history checksums, in the order in which they arrived. A run works for at most 200 ms and then leaves
// the window to other messages for 100 ms.
#include "routing/manager/routing_order_results.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/engine_lock.h"
#include "core/guarded.h"
#include "core/log_name.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "core/order_send_gate.h"
#include "logging/log.h"
#include "logging/performance_log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/order_status_sets.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nRunBudgetNs = 200 * NanosPerMilli;
constexpr std::uint32_t c_nPauseMs = 100;
constexpr std::int64_t c_nSlowItemNs = 500'000;
// Behind, a run holds the host's exports back (TConnectorBacklog) while more items wait than it handles in a few
// milliseconds, or more position frames than those, which wait until no item does; it counts them every few items, so
// that a run of one order's items never does.
constexpr std::size_t c_nBehindItems = 256;
constexpr std::size_t c_nBehindPositions = 2048;
constexpr std::size_t c_nBacklogCountEvery = 16;
constexpr auto c_stAccountNotFound = TVelmarStatisticType::stRotAccountNotFound;

// Statuses of an order whose request is still on its way.
bool IsTravelling(TOrderStatus status) { return c_TravellingStatuses.Contains(status); }

// The status of a run's last report for its slow-item line, empty before the first: names that the writer makes.
TLogName<TOrderStatus> LastStatusLogName(const std::optional<TOrderStatus>& status) {
  static const std::string c_strNone;
  return status ? TLogName(*status, ToString) : TLogName<TOrderStatus>::Lasting(c_strNone);
}

std::string CountText(std::string_view name, const std::vector<KrovanOrderRec>& list) {
  return fmt::format(" {}={}", name, list.size());
}

// Each order is looked up again: a host callback before it may have led to its rebuild.
void NotifyOrdersChangedByHistory(const TRoteamentoManager& Manager,
                                  const std::vector<TAccountHistory::THistoryChangedOrder>& lstChanged) {
  for (const TAccountHistory::THistoryChangedOrder& item : lstChanged) {
    IConnectorCallbacks* callbacks = g_ConnectorCallbacks;
    if (!callbacks) return;
    if (const TRoteamentoOrder* order = Manager.GetOrder(item.strClOrdID, item.nVelmarID)) {
      callbacks->DoOrderChangedByHistory(*order);
    }
  }
}

}  // namespace

bool TRoutingOrderResults::IsOrderResult(TMessageID id) {
  // Order results, drained from one ordered list.
  static constexpr TMessageID c_arWakeUps[] = {WM_KROVAN_HISTORY_CHECKSUM, WM_KROVAN_HISTORY_RETURN,
                                               WM_KROVAN_MSG_RETURN, WM_KROVAN_OCO_RETURN, WM_KROVAN_ORDER_RETURN};
  return std::ranges::find(c_arWakeUps, id) != std::end(c_arWakeUps);
}

void TRoutingOrderResults::ProcessOrderFull(TMessage&) { ProcessOrderFullFrom(GetNanoTickCount()); }

std::int64_t TRoutingOrderResults::ProcessOrderFullFrom(const std::int64_t start) {
  std::optional<TOrderStatus> lastStatus;
  m_Manager.HandOver().m_mhPendingOrderFull.Clear();
  // The run's first test of the budget is made at its start, and an item begins at the moment that ended the one
  // before it, or at the start, unless a performance line was written between them: taking it is part of its time.
  std::int64_t now = start;
  // Each item is handled in its place in the list: a report is a large record.
  TPendingOrderSignalList::TTaken item;
  TConnectorBacklog backlog;
  for (std::size_t handled = 0;; ++handled) {
    if (handled % c_nBacklogCountEvery == c_nBacklogCountEvery - 1) {
      TRoutingHandOver& handOver = m_Manager.HandOver();
      backlog.Behind(m_Manager.PendingOrderSignals().Count() > c_nBehindItems ||
                     handOver.m_mhOpenPosition.Count() + handOver.m_mhDailyPosition.Count() > c_nBehindPositions);
    }
    const bool bWithinBudget = now - start < c_nRunBudgetNs;
    if (!bWithinBudget && m_Manager.PendingOrderSignals().Count() > 0) {
      m_Manager.HandOver().m_mhPendingOrderFull.SendOnTimer(0, c_nPauseMs);
    }
    if (!bWithinBudget || !m_Manager.PendingOrderSignals().Take(item)) return now;
    const std::int64_t itemStart = now;
    const TPendingOrderSignalType kind = item->SignalType;
    ProcessPendingOrderSignal(*item, lastStatus);
    // An order's report has reached the host: the threads on its way need not wait awake for it any longer.
    if (kind == TPendingOrderSignalType::OrderFullType) AnswerArrived();
    // The record goes with its handling, within the item's time.
    item.reset();
    backlog.Handled();
    now = GetNanoTickCount();
    const std::int64_t elapsed = now - itemStart;
    if (elapsed > c_nSlowItemNs) {
      AppendLogPerformance({PerformanceLogType::pltRoteamento, elapsed}, "TRoteamentoManager.ProcessOrderFull {} {} | ",
                           TLogName(kind, &EnumName<TPendingOrderSignalType>), LastStatusLogName(lastStatus));
      now = GetNanoTickCount();
    }
  }
}

// One item of each kind.

void TRoutingOrderResults::ProcessPendingOrderSignal(PendingOrderSignalRec& Item,
                                                     std::optional<TOrderStatus>& LastStatus) {
  std::visit(
      [&](auto& record) {
        Guarded(
            [&] {
              using TRecord = std::decay_t<decltype(record)>;
              if constexpr (std::is_same_v<TRecord, KrovanMessageResultRec>) {
                ProcessMessageResultSignal(record);
              } else if constexpr (std::is_same_v<TRecord, KrovanOrderRec>) {
                ProcessOrderFullSignal(record, LastStatus);
              } else if constexpr (std::is_same_v<TRecord, KrovanOrderHistoryListRec>) {
                ProcessOrderHistorySignal(record);
              } else if constexpr (std::is_same_v<TRecord, TNewWallet>) {
                if (TWalletManager* wallets = m_Manager.FindWalletManager())
                  wallets->Lists().ProcessWalletHistoryUpdate(std::move(record));
              } else {
                ProcessOrderChecksumSignal(record);
              }
            },
            [&](const std::string& error) { ReportFailedSignal(record, error); });
      },
      Item.pData);
}

void TRoutingOrderResults::ProcessMessageResultSignal(KrovanMessageResultRec& Result) {
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(Result.nBrokerID);
  AppendLogRotOptional(
      "TRoteamentoManager.ProcessOrderFull : MessageResultType : BrokerID={} ClOrdID={} MessageID={} Status={} "
      "Message={}",
      Result.nBrokerID, Result.strClOrdID, Result.nMessageID, TLogName(Result.ResultCode, ToString), Result.strMessage);
  TRoteamentoAccount* account = nullptr;
  TRoteamentoOrder* order = nullptr;
  if (broker && broker->MessageResults().NewMessageResult(Result, account, order) && order) {
    // A result shows the order that it reached whatever it applied, also one of an earlier request, which leaves the
    // order as it was.
    OrderReached(*broker, account, *order, TOrderUpdateType::outUpdate);
  } else if (broker && broker->MessageResults().CanShowMessageResultSimulador(Result) &&
             Result.ResultCode == TMessageResultCode::mrcRejectedKrovan) {
    m_Host.SimulatorRequestRejected(Result);
  }
  m_Host.MessageResult(Result);
}

void TRoutingOrderResults::ProcessOrderFullSignal(KrovanOrderRec& Report, std::optional<TOrderStatus>& LastStatus) {
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(Report.nBrokerID);
  if (!broker) return;
  TRoteamentoAccount* account = broker->Accounts().GetAccountByID(Report.strAccountID, TAccountLookup::alFind,
                                                                  "TRoteamentoManager.ProcessOrderFull:OrderFullType");
  if (account) {
    TOrderUpdateType updateType = TOrderUpdateType::outNew;
    bool bChanged = false;
    TRoteamentoOrder* order = account->NewOrderFull(Report, updateType, bChanged);
    LogStructured("TRoteamentoManager.ProcessOrderFull : nBrokerID=%d strAccountID=%s nVelmarID=%d ClOrdID=%s Order=%s",
                  {Report.nBrokerID, Report.strAccountID, Report.nVelmarID, Report.strClOrdID,
                   order ? std::string_view(order->ClOrdID()) : std::string_view("<nil>")});
    LastStatus = Report.Status;
    AppendLogRotOptional(
        "TRoteamentoManager.ProcessOrderFull : OrderFullType : BrokerID={} Conta={} SubConta={} ClOrdID={} TaskID={} "
        "WalletID={} MessageID={} VelmarID={} Status={} Price={} CumQtd={} Brokerage={} HedgeID={} IsFinancial={} "
        "Origem={} GHP={} CommissionValue={} OrderChanged={}",
        Report.nBrokerID, Report.strAccountID, Report.strSubAccountID, Report.strClOrdID, Report.nTaskID,
        Report.nWalletID, Report.nMessageID, Report.nVelmarID, TLogName(Report.Status, ToString),
        TLogNumber(Report.dPrice), Report.nCumQtd,
        TLogNumber(Report.curBrokerage.ToExtended(), TFloatFormat::ffNumber, 18, 2), Report.nHedgeID,
        BoolToLogText(Report.bIsFinancial), OrderOriginLogName(Report.ostOrigin), Report.strOperatorID,
        TLogNumber(Report.dCommissionValue, TFloatFormat::ffFixed, 18, 2), BoolToLogText(bChanged));
    // A report that leaves the order reading as it did shows the host nothing.
    if (order) OrderReached(*broker, account, *order, bChanged ? std::optional(updateType) : std::nullopt);
  } else {
    SendStatistic(c_stAccountNotFound, "ProcessOrderFull:OrderFullType",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    AppendLogError("TRoteamentoManager.ProcessOrderFul : Error : AccountNotFound BrokerID={} Conta={}",
                   Report.nBrokerID, Report.strAccountID);
  }
  if (!broker->PositionSubscriptions().GetPositionRequested()) {
    const std::string text = fmt::format(
        "TRoteamentoManager.ProcessOrderFull : OrderFullType : BrokerID={} Conta={} ERROR=Position not "
        "requested",
        Report.nBrokerID, Report.strAccountID);
    AppendLogRoteamento(text);
    broker->PositionSubscriptions().SubscribePositions();
    TExceptionObject::SilentException(&m_Manager, text);
  }
}

void TRoutingOrderResults::ProcessOrderHistorySignal(KrovanOrderHistoryListRec& History) {
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(History.nBrokerID);
  if (!broker) return;
  TRoteamentoAccount* account =
      History.strAccountID.empty()
          ? nullptr
          : broker->Accounts().GetAccountByID(History.strAccountID, TAccountLookup::alFind,
                                              "TRoteamentoManager.ProcessOrderFull:OrderHistoryType");
  std::vector<TAccountHistory::THistoryChangedOrder> changed;
  if (account) {
    AppendLogRotOptional("TRoteamentoManager.ProcessOrderFull : OrderHistoryType : BrokerID={} Conta={} Type={}{}{}{}",
                         History.nBrokerID, History.strAccountID, EnumName(History.ResultType),
                         CountText("lstOrderToday", History.lstOrderToday),
                         CountText("lstOrderHistory", History.lstOrderHistory),
                         CountText("lstOrderReplay", History.lstOrderReplay));
    if (account->History().OrderHistory(History, 0)) m_Manager.Subscribers().NotifyOrderListChange(broker, account);
    changed = account->History().TakeOrdersChangedByHistory();
  } else if (History.ResultType != TKrovanResultType::hrtOrderHistoryEndAll) {
    SendStatistic(c_stAccountNotFound, "ProcessOrderFull:OrderHistoryType",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    AppendLogError("TRoteamentoManager.ProcessOrderFull : Error : AccountNotFound BrokerID={} WalletID={} Conta={}",
                   History.nBrokerID, History.nWalletID, History.strAccountID);
  } else {
    // The end of the history of all accounts: each account closes its day with today's date.
    broker->MessageResults().OrderHistoryReceived();
    const std::int64_t start = GetNanoTickCount();
    const TDateTime today = DateOf(m_Manager.Clock().ServerClock());
    std::vector<std::string> ids;
    for (const auto& [id, item] : broker->Accounts().AccountItems()) ids.push_back(id);
    for (const std::string& id : ids) {
      if (TRoteamentoAccount* item =
              broker->Accounts().GetAccountByID(id, TAccountLookup::alFind, "TRoteamentoManager.ProcessOrderFull")) {
        item->History().OrderHistory(History, today);
        std::ranges::move(item->History().TakeOrdersChangedByHistory(), std::back_inserter(changed));
      }
    }
    AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessOrderFull : OrderHistory {}", ids.size()),
                         PerformanceLogType::pltRoteamento, GetNanoTickCount() - start);
    m_Manager.Subscribers().NotifyOrderListChange(broker, nullptr);
    AppendLogRoteamento("TRoteamentoManager.ProcessOrderFull: OrderHistoryEndAll | BrokerID={}", History.nBrokerID);
  }
  if (IConnectorCallbacks* callbacks = g_ConnectorCallbacks) callbacks->DoOrderHistory(History);
  NotifyOrdersChangedByHistory(m_Manager, changed);
}

void TRoutingOrderResults::ProcessOrderChecksumSignal(KrovanOrderHistoryChecksumRec& Checksum) {
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(Checksum.nBrokerID);
  if (!broker) return;
  TRoteamentoAccount* account = broker->Accounts().GetAccountByID(
      Checksum.strAccount, TAccountLookup::alFind, "TRoteamentoManager.ProcessOrderFull:OrderHistoryChecksum");
  if (!account) {
    SendStatistic(c_stAccountNotFound, "ProcessOrderFull:OrderHistoryChecksum",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    AppendLogError("TRoteamentoManager.ProcessOrderFull : Error : AccountNotFound BrokerID={} Conta={}",
                   Checksum.nBrokerID, Checksum.strAccount);
    return;
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessOrderFull : OrderHistoryChecksum : BrokerID={} Conta={} Checksum={}",
                       Checksum.nBrokerID, Checksum.strAccount, Checksum.nChecksum);
  bool bNotify = false;
  bool bNotifyRemoved = false;
  account->History().OrderChecksum(Checksum, bNotify, bNotifyRemoved);
  if (bNotify) m_Manager.Subscribers().NotifyOrderListChange(broker, account);
}

// A failed item is described by its kind, reported, and dropped.
template <class Record>
void TRoutingOrderResults::ReportFailedSignal(const Record& record, const std::string& error) {
  AppendLogRoteamento("TRoteamentoManager.ProcessOrderFull : ERROR={}", error);
  if constexpr (std::is_same_v<Record, KrovanMessageResultRec>) {
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessOrderFull : MessageResultType : BrokerID={} ClOrdID={} MessageID={} Status={} "
        "Message={}",
        record.nBrokerID, record.strClOrdID, record.nMessageID, TLogName(record.ResultCode, ToString),
        record.strMessage);
  } else if constexpr (std::is_same_v<Record, KrovanOrderRec>) {
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessOrderFull : OrderFullType : BrokerID={} Conta={} ClOrdID={} TaskID={} WalletID={} "
        "MessageID={} VelmarID={} Status={} Origem={}",
        record.nBrokerID, record.strAccountID, record.strClOrdID, record.nTaskID, record.nWalletID, record.nMessageID,
        record.nVelmarID, TLogName(record.Status, ToString), OrderOriginLogName(record.ostOrigin));
  } else if constexpr (std::is_same_v<Record, KrovanOrderHistoryListRec>) {
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessOrderFull : OrderHistoryType : BrokerID={} Conta={} WalletID={} Type={}",
        record.nBrokerID, record.strAccountID, record.nWalletID, Ord(record.ResultType));
  } else if constexpr (std::is_same_v<Record, TNewWallet>) {
    AppendLogRoteamento("TRoteamentoManager.ProcessOrderFull : WalletDefinitionType : BrokerID={} Conta={} WalletID={}",
                        record.nBrokerID, record.strAccountID, record.nWalletID);
  } else {
    AppendLogRoteamento("TRoteamentoManager.ProcessOrderFull : OrderHistoryChecksum : BrokerID={} Conta={} Checksum={}",
                        record.nBrokerID, record.strAccount, record.nChecksum);
  }
  TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.ProcessOrderFull: Exception=" + error);
}

// The end of a request's wait.

void TRoutingOrderResults::OrderReached(TCorretora& Broker, TRoteamentoAccount* Account, TRoteamentoOrder& Order,
                                        std::optional<TOrderUpdateType> Shown) {
  ReleasePendingOrder(Order);
  if (Shown) m_Host.OrderShown(&Broker, Account, &Order, *Shown);
}

void TRoutingOrderResults::ReleasePendingOrder(const TRoteamentoOrder& Order) {
  if (IsTravelling(Order.Status())) return;
  m_Manager.PendingOrderSignals().WithPendingRequests([&](TPendingRequests& pending) {
    if (!pending.ReleaseOrder(Order.VelmarID())) pending.m_dctPendingOCOStrategy.erase(Order.ClOrdID());
  });
}

bool TRoutingOrderResults::HasProcessAllPendingOrders() {
  if (m_Manager.PendingOrderSignals().Count() == 0) return true;
  TMessage wakeUp(WM_KROVAN_ORDER_RETURN);
  ProcessOrderFull(wakeUp);
  if (m_Manager.PendingOrderSignals().Count() == 0) return true;
  AppendLogRoteamento("TRoteamentoManager.HasProcessAllPendingOrders : Resend");
  return false;
}

namespace {

// Each broker's requests that nothing answered, as the not-sent results that end them, the same that end the requests
// of a lost connection: a new order ends as never created, a cancel or change undoes itself.
std::vector<KrovanMessageResultRec> NotSentResults(const TRoteamentoManager& Manager) {
  std::vector<KrovanMessageResultRec> results;
  for (const auto& [id, broker] : Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      for (const auto& order : account->OrdersToday()) {
        if (!order->m_Events.AwaitsAnswer()) continue;
        results.push_back({.nBrokerID = broker->CorretoraID(),
                           .nMessageID = order->MessageID(),
                           .ResultCode = TMessageResultCode::mrcNotConnectedServer,
                           .strMessage = KrovanText("NotConnectedToServer"),
                           .nVelmarID = order->VelmarID()});
      }
    }
  }
  return results;
}

}  // namespace

std::int64_t TRoutingOrderResults::CountUnansweredRequests() const {
  std::int64_t count = 0;
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      count += std::ranges::count_if(account->OrdersToday(),
                                     [](const auto& order) { return order->m_Events.AwaitsAnswer(); });
    }
  }
  return count;
}

void TRoutingOrderResults::EndUnansweredRequests() {
  const TStopwatch watch;
  // A request that the host hears was not sent must not leave afterwards from the routing client's queue.
  g_OrderSendGate.Close();
  // Everything that the server answered before the end counts, however long it takes.
  TPendingOrderSignalList::TTaken item;
  while (m_Manager.PendingOrderSignals().Take(item)) {
    std::optional<TOrderStatus> lastStatus;
    ProcessPendingOrderSignal(*item, lastStatus);
  }
  // The orders are walked only when the count says that some request awaits its answer.
  std::vector<KrovanMessageResultRec> unsent;
  if (m_pUnansweredRequests->Count() > 0) unsent = NotSentResults(m_Manager);
  for (KrovanMessageResultRec& result : unsent) {
    AppendLogRoteamento("TRoteamentoManager.EndUnansweredRequests : BrokerID={} MessageID={} VelmarID={}",
                        result.nBrokerID, result.nMessageID, result.nVelmarID);
    Guarded([&] { ProcessMessageResultSignal(result); },
            [&](const std::string& error) { ReportFailedSignal(result, error); });
  }
  AppendLogPerformance(fmt::format("TRoteamentoManager.EndUnansweredRequests NotSent={}", unsent.size()),
                       PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
}

}  // namespace velmar
