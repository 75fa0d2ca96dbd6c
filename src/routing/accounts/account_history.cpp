// The order and trade history of an account: the server's history answers merge into, or rebuild, the day's orders,
// fill the history and replay lists, and mark which days are known; the reports held back during a rebuild are
// applied afterwards. The order and trade checksums against the server's, and the account's trade-history request.
#include "routing/accounts/account_history.h"

#include <cmath>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "platform/clock.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowHistoryNs = 5'000'000;
constexpr auto c_stTradeChecksumError = TVelmarStatisticType::stKrovanTradesChecksum;

bool SameDay(TDateTime a, TDateTime b) { return std::floor(a) == std::floor(b); }

bool HasActiveReplay(const TAssetIdentifier& AssetID) {
  IReplayManager* replays = g_ReplayManager;
  return replays && replays->HasActiveReplay(AssetID, false);
}

// An order the server never took. An order awaiting its cancel or change stays, and so does a new one on the connection
// that is up: the server answers each order that reaches it, and this one may still be on its way there, behind
// others in the routing client's queue, when the server sums the day.
bool IsNeverTaken(const TRoteamentoOrder& order) {
  return order.Status() == TOrderStatus::bstOrderNotCreated || order.m_Events.AwaitsAnswerOfLostConnection();
}

bool IsOnItsWay(const TRoteamentoOrder& order) { return order.m_Events.AwaitsFirstAnswer() && !IsNeverTaken(order); }

}  // namespace

TAccountHistory::TAccountHistory(TRoteamentoAccount& Account, const TAccountFields& Fields)
    : m_Account(Account), m_Fields(Fields), m_Host(Account.Services().HostOrders()) {}

bool TAccountHistory::OrderHistory(KrovanOrderHistoryListRec& History, TDateTime dtToday) {
  const TStopwatch watch;
  bool result = m_bFirstNotify;
  const TDateTime today = std::floor(dtToday != 0 ? dtToday : m_Account.AccountServerClock());
  const bool endAll = History.ResultType == TKrovanResultType::hrtOrderHistoryEndAll;
  const bool replayFinal = History.ResultType == TKrovanResultType::hrtReplayFinal;
  TDateTime start = today;
  TDateTime end = today;
  if (const auto request = m_Account.HistoryRequests().TakeAnsweredRequest(History.nMessageID)) {
    start = request->dtStart;
    end = request->dtEnd;
    result = true;
    if (!replayFinal) {
      if (request->bHistory) {
        m_Account.HistoryRequests().AddDateRequested(std::floor(start));
        for (TDateTime day = std::floor(start) + 1; day <= std::floor(end); day += 1)
          m_Account.HistoryRequests().AddDateRequested(day);
      } else {
        m_Account.HistoryRequests().AddDateRequested(today);
      }
    }
  } else if (endAll) {
    start = m_Account.Broker().LastConsistentRequestOrder();
    m_Account.HistoryRequests().AddDateRequested(today);
  }
  AppendLogRotOptional(
      "TRoteamentoAccount.OrderHistory: Corretora=\"{}\" BrokerID={} Conta={} SubConta={} Start={} End={} "
      "ResultType={} WaitingHistory={} RestoreOrders={} Roteamento.ServerClock={} FirstNotify={} lstOrderHistory={}",
      m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID(),
      History.strSubAccountID, DateTimeToStr(start), DateTimeToStr(end), ToString(History.ResultType),
      BoolToLogText(m_Account.HistoryRequests().WaitingHistory()), BoolToLogText(m_Fields.bRestoreOrders),
      DateTimeToStr(today), BoolToLogText(m_bFirstNotify), History.lstOrderHistory.size());
  m_bFirstNotify = false;
  const bool ofToday = SameDay(today, start) || SameDay(today, end);
  if (replayFinal) {
    result = ProcessReplayOrders(&History.lstOrderReplay) || result;
  } else {
    result = ProcessTodayOrders(History.lstOrderToday, !endAll && ofToday) || result;
    result = ProcessHistoryOrders(&History.lstOrderHistory) || result;
  }
  if (!replayFinal && (m_Account.HistoryRequests().WaitingHistory() || endAll || ofToday)) {
    if (!m_Fields.bRestoreOrders) {
      EndRequestsOfLostConnection();
      if (IRoutingFeed* feed = g_RoutingFeed) {
        feed->RoteamentoRequestOrderChecksum(m_Account.GetCorretoraID(), m_Account.AccountID(),
                                             m_Account.NewMessageID());
      }
      if (!endAll) {
        GuardedSilent(&m_Account, "TRoteamentoAccount.OrderHistory: ", [&] {
          LogStructured(
              "TRoteamentoAccount.OrderHistory: BrokerID=%d AccountID=%s SubAccountID=%s DateStart=%s DateEnd=%s "
              "Type=%s",
              {m_Account.GetCorretoraID(), m_Account.AccountID(), History.strSubAccountID, DateTimeToStr(start),
               DateTimeToStr(end), ToString(History.ResultType)});
        });
      }
    }
    m_Fields.bRestoreOrders = false;
    if (!m_lstPendingOrderFull.empty()) {
      ReplayPendingOrderFull();
      result = true;
    }
    m_Account.HistoryRequests().SetWaitingHistory(false);
    m_Account.HistoryRequests().AddDateRequested(today);
    if (m_Account.Positions().GetFullUpdatedPosition() && m_Account.Position())
      m_Account.Position()->RiskRules().UpdateControlRisk();
    m_Account.HistoryRequests().SetHighPriority(false);
  }
  m_Account.HistoryRequests().RequestOrders(false);
  if (const auto ns = watch.ElapsedNanos(); ns > c_nSlowHistoryNs) {
    AppendLogPerformance("TRoteamentoAccount.OrderHistory : AccountID=" + m_Account.AccountID(),
                         PerformanceLogType::pltVelmar, ns);
  }
  return result;
}

void TAccountHistory::ReplayPendingOrderFull() {
  // Taken first: applying a report may start another rebuild, which must hold its reports in a list of its own.
  std::vector<KrovanOrderRec> pending = std::exchange(m_lstPendingOrderFull, {});
  for (KrovanOrderRec& report : pending) {
    const auto index = m_Account.OrderQueries().FindOrder(m_Account.GetTodayOrders(), report.strClOrdID,
                                                          report.dtCreationDate, report.nVelmarID, report.nMessageID);
    if (index < 0) {
      AppendLogRotOptional("TRoteamentoAccount.OrderHistory : RestoreOrders - Nova ordem : ClOrdID={}",
                           report.strClOrdID);
    } else if (m_Account.GetTodayOrders()[index]->m_Events.AwaitsFirstAnswer() ||
               CompareDateTime(report.dtLastUpdate, m_Account.GetTodayOrders()[index]->LastUpdate()) > 0) {
      // A report of the same day counts too, as long as it is later than what the rebuilt order shows. Any report of
      // an order that the rebuild kept while it awaited its first answer is that answer: the local time of its
      // creation says nothing about the server's clock.
      AppendLogRotOptional("TRoteamentoAccount.OrderHistory : RestoreOrders - Ordem atualizada : ClOrdID={}",
                           report.strClOrdID);
    } else {
      AppendLogRotOptional("TRoteamentoAccount.OrderHistory : RestoreOrders - Ordem removida : ClOrdID={}",
                           report.strClOrdID);
      continue;
    }
    TOrderUpdateType type{};
    bool changed = false;
    TRoteamentoOrder* order = m_Account.NewOrderFull(report, type, changed);
    // Shown whether or not the report changed it: the rebuilt day replaced the order that the host last saw.
    if (order) m_Host.OrderShown(&m_Account.Corretora(), &m_Account, order, type);
  }
}

// A cancel or change that was out when the routing connection went, and whose order the day's history after the new
// login left as it was, never reached the server or came to nothing there. Left alone it would stay "client created"
// for good, since the server's checksum agrees with the order as it was before the request. It ends as a request that
// could not be sent: the order shows again what it was, and the host hears the result. It is not sent again, so the
// server cannot get it twice; the checksum asked next finds any order that the server did change.
void TAccountHistory::EndRequestsOfLostConnection() {
  for (const auto& order : m_Account.GetTodayOrders()) {
    if (!order->m_Events.TakeRequestOfLostConnection()) continue;
    AppendLogRoteamento(
        "TRoteamentoAccount.EndRequestsOfLostConnection : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={}",
        m_Account.GetCorretoraID(), m_Account.AccountID(), order->ClOrdID(), order->MessageID(), order->VelmarID());
    m_Account.Services().SafeAddOrderResult({.nBrokerID = m_Account.GetCorretoraID(),
                                             .nMessageID = order->MessageID(),
                                             .ResultCode = TMessageResultCode::mrcNotConnectedServer,
                                             .strMessage = KrovanText("NotConnectedToServer"),
                                             .nVelmarID = order->VelmarID()});
  }
}

bool TAccountHistory::ProcessTodayOrders(std::vector<KrovanOrderRec>& lstOrders, bool bReplace) {
  bool result = m_Fields.bRestoreOrders;
  const bool rebuilding = m_Fields.bRestoreOrders;
  IAccountWallets* wallets = &m_Account.Services().Wallets();
  if (bReplace && rebuilding) {
    if (wallets) wallets->RestoreTradesByAccID(m_Account.AccountID());
    m_RestoreSnapshots.Keep(m_Account.GetTodayOrders());
    // What each order of a rebuilt day read before, so that the host hears of those that the server's list changed.
    for (const auto& order : m_Account.GetTodayOrders())
      m_dctTermsBeforeRebuild.insert_or_assign(order->ClOrdID(), order->m_Checksum.ChecksumTerms());
    // An order sent while the rebuild was asked for may be missing from the server's list only because the server
    // took it after it had answered; its own report, or the next checksum, decides.
    TOrderList awaiting = m_Account.TakeOrdersAwaitingFirstAnswer();
    m_Account.FreeTodayOrders();
    if (m_Account.Position()) m_Account.Position()->ClearOrders(false);
    m_Account.ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearOrders(false); });
    m_Fields.nChecksum = 0;
    m_Account.ReinstateOrders(awaiting);
  } else if (bReplace) {
    if (m_Account.Position()) m_Account.Position()->ClearZeroOrders(false);
    if (wallets) wallets->ClearZeroOrdersByAccountID(m_Account.AccountID(), false);
    m_Account.ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearZeroOrders(false); });
  }
  if (bReplace) m_Account.CancelThenZero().FreeWaitingToCancelOrders();
  for (KrovanOrderRec& report : lstOrders) {
    const auto index = m_Account.OrderQueries().FindOrder(m_Account.GetTodayOrders(), report.strClOrdID,
                                                          report.dtCreationDate, report.nVelmarID, report.nMessageID);
    bool changed = true;
    Currency oldBrokerage{};
    TRoteamentoOrder* order = nullptr;
    TOrderApplied applied = TOrderApplied::OfNewOrder();
    if (index >= 0) {
      order = m_Account.GetTodayOrders()[index].get();
      const std::uint32_t before = order->m_Checksum.Checksum();
      const std::string termsBefore = order->m_Checksum.ChecksumTerms();
      // What the order cost before the report, computed where the server gave none: the positions take the difference.
      oldBrokerage = TOrderBrokerage(*order).Brokerage();
      applied = order->m_Events.Apply(TOrderEvent::Report(report));
      m_Account.OrderQueries().RepositionOrder(m_Account.GetTodayOrders(), index);
      m_Fields.nChecksum += order->m_Checksum.Checksum() - before;
      m_Account.CancelThenZero().VerifyWaitingToCancel(report);
      changed = !order->m_Checksum.HasChecksumTerms(termsBefore);
      if (changed) NoteChangedByHistory(*order);
    } else {
      auto created = std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), &report);
      order = created.get();
      m_Fields.nChecksum += order->m_Checksum.Checksum();
      m_Account.GetTodayOrders().push_back(std::move(created));
      m_Account.OrderQueries().RepositionOrder(m_Account.GetTodayOrders(),
                                               static_cast<std::int32_t>(m_Account.GetTodayOrders().size()) - 1);
      if (const auto before = m_dctTermsBeforeRebuild.find(order->ClOrdID()); before != m_dctTermsBeforeRebuild.end()) {
        if (!order->m_Checksum.HasChecksumTerms(before->second)) NoteChangedByHistory(*order);
        m_dctTermsBeforeRebuild.erase(before);
      }
      if (m_lstReportedNotCreated.erase(order->VelmarID()) > 0) NoteChangedByHistory(*order);
    }
    // An order that reads as it did leaves its followers as they are.
    if (changed) {
      result = true;
      // A waiting OCO strategy may name an order that the account already has, one that a report made after the
      // strategy's list came: each order that the day changes is offered to it.
      m_Account.Services().AddPendingStrategies(order);
      m_Account.OrderApplied(*order, applied, oldBrokerage);
    }
  }
  GuardedSilent(&m_Account,
                "TRoteamentoAccount.ProcessTodayOrders: Exception=", [this] { m_RestoreSnapshots.Clear(); });
  if (rebuilding) {
    m_Account.ReloadTradeHistory("TRoteamentoAccount.ProcessTodayOrders");
    m_Account.Positions().RefreshAccountBrokerage(false);
    m_Account.RequestActiveOCOStrategies();
  }
  return result;
}

void TAccountHistory::NoteChangedByHistory(const TRoteamentoOrder& Order) {
  m_lstChangedByHistory.push_back({.strClOrdID = Order.ClOrdID(), .nVelmarID = Order.VelmarID()});
}

std::vector<TAccountHistory::THistoryChangedOrder> TAccountHistory::TakeOrdersChangedByHistory() {
  std::vector<THistoryChangedOrder> changed = std::exchange(m_lstChangedByHistory, {});
  std::set<std::pair<std::string, std::int64_t>> seen;
  std::erase_if(changed, [&](const THistoryChangedOrder& order) {
    return !seen.emplace(order.strClOrdID, order.nVelmarID).second;
  });
  return changed;
}

TAccountHistory::TReportTaken TAccountHistory::UpdateOrAppend(TOrderList& List, std::int32_t nIndex,
                                                              KrovanOrderRec& Report) {
  TRoteamentoOrder* order = nullptr;
  TOrderApplied applied = TOrderApplied::OfNewOrder();
  if (nIndex >= 0) {
    order = List[nIndex].get();
    applied = order->m_Events.Apply(TOrderEvent::Report(Report));
  } else {
    order = List.emplace_back(std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), &Report)).get();
    nIndex = static_cast<std::int32_t>(List.size()) - 1;
  }
  m_Account.OrderQueries().RepositionOrder(List, nIndex);
  return {.Order = *order, .Applied = applied};
}

bool TAccountHistory::ProcessHistoryOrders(std::vector<KrovanOrderRec>* lstOrders) {
  if (!lstOrders || lstOrders->empty()) return false;
  for (KrovanOrderRec& report : *lstOrders) {
    // A report whose last update precedes its creation cannot be cut off by time.
    const auto index =
        report.dtLastUpdate < report.dtCreationDate
            ? m_Account.OrderQueries().IndexOfOrder(m_Fields.lstOrdersHistory, report.strClOrdID, report.nVelmarID,
                                                    report.nMessageID)
            : m_Account.OrderQueries().FindOrder(m_Fields.lstOrdersHistory, report.strClOrdID, report.dtCreationDate,
                                                 report.nVelmarID, report.nMessageID);
    UpdateOrAppend(m_Fields.lstOrdersHistory, index, report);
  }
  return true;
}

bool TAccountHistory::ProcessReplayOrders(std::vector<KrovanOrderRec>* lstOrders) {
  const bool result = (lstOrders && !lstOrders->empty()) || !m_Account.GetReplayOrders().empty();
  // The orders leave the list of those waiting to be cancelled before they are freed.
  m_Account.FreeOrderList(m_Account.GetReplayOrders());
  if (m_Account.Position()) m_Account.Position()->ClearReplay();
  m_Account.ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearReplay(); });
  m_Fields.nChecksumReplay = 0;
  if (!lstOrders || lstOrders->empty() || !g_ReplayManager) return result;
  for (KrovanOrderRec& report : *lstOrders) {
    if (!HasActiveReplay(report.AssetID)) continue;
    const auto index = m_Account.OrderQueries().FindOrder(m_Account.GetReplayOrders(), report.strClOrdID,
                                                          report.dtCreationDate, report.nVelmarID, report.nMessageID);
    const Currency oldBrokerage =
        index >= 0 ? TOrderBrokerage(*m_Account.GetReplayOrders()[index]).Brokerage() : Currency{};
    const TReportTaken taken = UpdateOrAppend(m_Account.GetReplayOrders(), index, report);
    m_Account.OrderApplied(taken.Order, taken.Applied, oldBrokerage);
  }
  return result;
}

bool TAccountHistory::TradeHistory(KrovanTradeHistoryListRec& Trades) {
  bool result = false;
  const bool restore = m_Fields.bRestoreTrades;
  const std::size_t before = m_Account.GetAccountTrades().size();
  static const std::string answered = "TRoteamentoAccount.TradeHistory1";
  if (restore) {
    if (m_Account.Position()) m_Account.Position()->ClearHistoryTrades(answered);
    TPositionTradeList().swap(m_Account.GetAccountTrades());
    result = true;
  }
  if (!Trades.lstTrades.empty()) {
    const std::size_t first = m_Account.GetAccountTrades().size();
    m_Account.GetAccountTrades().reserve(first + Trades.lstTrades.size());
    for (PositionTradeRec& trade : Trades.lstTrades) {
      m_Account.GetAccountTrades().push_back(std::make_unique<PositionTradeRec>(std::move(trade)));
    }
    Trades.lstTrades.clear();
    if (m_Account.Position())
      m_Account.Position()->AddTradesHistory(std::span(m_Account.GetAccountTrades()).subspan(first), answered);
    result = true;
  } else if (!m_Account.GetAccountTrades().empty()) {
    if (m_Account.Position() &&
        m_Account.Position()->TradesCount() != static_cast<std::int64_t>(m_Account.GetAccountTrades().size())) {
      AppendLogRotOptional("TRoteamentoAccount.TradeHistory : Empty history list received | Use Local - Start");
      m_Account.ReloadTradeHistory("TRoteamentoAccount.TradeHistory2");
      AppendLogRotOptional("TRoteamentoAccount.TradeHistory : Empty history list received | Use Local - End");
      result = true;
    } else {
      AppendLogRotOptional("TRoteamentoAccount.TradeHistory : Empty history | Local correct");
    }
  }
  AppendLogRotOptional(
      "TRoteamentoAccount.TradeHistory : BrokerID={} Conta={} TotalCountBeforeAdd={} TotalCountAfterAdd={} "
      "Restored={}",
      m_Account.GetCorretoraID(), m_Account.AccountID(), before, m_Account.GetAccountTrades().size(),
      BoolToLogText(m_Fields.bRestoreTrades));
  m_Account.Positions().RefreshWalletTrades();
  if (!restore) {
    if (IRoutingFeed* feed = g_RoutingFeed) {
      feed->RoteamentoRequestTradeChecksum(m_Account.GetCorretoraID(), m_Account.AccountID(), m_Account.NewMessageID());
    }
  }
  m_Fields.bRestoreTrades = false;
  return result;
}

void TAccountHistory::OrderChecksum(const KrovanOrderHistoryChecksumRec& Checksum, bool& bNotify,
                                    bool& bNotifyRemoved) {
  bNotify = false;
  bNotifyRemoved = false;
  const std::uint32_t local = m_Fields.nChecksum;
  // Any answer makes the account consistent, a disagreeing one too.
  m_bOrdersConsistent = true;
  m_Account.Services().RefreshProgress();
  // The server's sum may have been taken before it saw a cancel, change or new order that is still out; that is no
  // difference.
  const auto agrees = [&] {
    return Checksum.nChecksum == m_Fields.nChecksum || Checksum.nChecksum == ConfirmedChecksum() ||
           Checksum.nChecksum == ConfirmedChecksum() - ChecksumOnItsWay();
  };
  if (agrees()) return;
  const bool removed = RemoveExcludedOrders();
  if (!agrees()) {
    m_Account.HistoryRequests().ClearDatesPending();
    std::string_view word;
    if (Checksum.nChecksum == 0 && Checksum.nOrderCount <= 0) {
      // The server has no order of the day.
      m_Fields.bRestoreOrders = true;
      m_Account.HistoryRequests().SetWaitingHistory(false);
      std::vector<KrovanOrderRec> none;
      ProcessTodayOrders(none, true);
      bNotify = true;
      m_Fields.bRestoreOrders = false;
      word = "CLEAR";
    } else if (m_Fields.bRestoreOrders) {
      m_Account.HistoryRequests().SetWaitingHistory(true);
      word = "ALREADY RESTORE";
    } else {
      m_Fields.bRestoreOrders = true;
      m_Account.HistoryRequests().SetWaitingHistory(true);
      m_Account.HistoryRequests().RequestOrderHistory(true);
      word = "REQUEST";
    }
    AppendLogRoteamento(
        "TRoteamentoAccount.OrderChecksum : Checksum error - {} Corretora={} BrokerID={} Conta={} Local={} "
        "CheckSrv={} CountSrv={}",
        word, m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID(), local,
        Checksum.nChecksum, Checksum.nOrderCount);
  }
  bNotifyRemoved = removed && !m_Fields.bRestoreOrders;
  bNotify = bNotify || bNotifyRemoved;
}

std::uint32_t TAccountHistory::ConfirmedChecksum() const {
  std::uint32_t sum = m_Fields.nChecksum;
  for (const auto& order : m_Account.OrdersToday())
    sum += order->m_Events.ConfirmedChecksum() - order->m_Checksum.Checksum();
  return sum;
}

std::uint32_t TAccountHistory::ChecksumOnItsWay() const {
  std::uint32_t sum = 0;
  for (const auto& order : m_Account.OrdersToday()) {
    if (IsOnItsWay(*order)) sum += order->m_Checksum.Checksum();
  }
  return sum;
}

bool TAccountHistory::RemoveExcludedOrders() {
  bool removed = false;
  // One walk from the first order: each that the server never took leaves the list where it stands, before the next
  // is looked at, which costs a walk down the list's tree and not a move of the orders behind it.
  for (std::size_t index = 0; index < m_Account.GetTodayOrders().size();) {
    if (!IsNeverTaken(*m_Account.GetTodayOrders()[index])) {
      ++index;
      continue;
    }
    const std::unique_ptr<TRoteamentoOrder> order = m_Account.GetTodayOrders().Take(index);
    m_Account.OrderListeners().OrderNotCreated(*order);
    m_Fields.nChecksum -= order->m_Checksum.Checksum();
    m_Account.CancelThenZero().RemovePendingCancelOrder(order.get());
    // Nothing may keep pointing at the order once it is freed.
    m_Account.CancelThenZero().ForgetWaitingToCancel(order.get());
    order->m_Events.Apply(TOrderEvent::StatusMark(TOrderStatus::bstOrderNotCreated));
    if (order->VelmarID() > 0) m_lstReportedNotCreated.insert(order->VelmarID());
    // Shown now, as not created, since it cannot be once it is freed.
    m_Host.OrderShown(&m_Account.Corretora(), &m_Account, order.get(), TOrderUpdateType::outUpdate);
    if (TRoteamentoAccountAsset* asset = m_Account.CancelThenZero().CancelThenZeroAsset(order->AssetID())) {
      asset->ZeroRequest().RemovePendingCancelResponse(order->ClOrdID());
    }
    if (TRoteamentoAccount::DetailedOrderLogging()) {
      AppendLogRotOptional(
          "TRoteamentoAccount.RemoveExcludedOrders : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
          "Status={}",
          m_Account.GetCorretoraID(), m_Account.AccountID(), order->ClOrdID(), order->MessageID(), order->VelmarID(),
          ToString(order->Status()));
    }
    removed = true;
  }
  return removed;
}

void TAccountHistory::TradeChecksum(const KrovanTradeHistoryChecksumRec& Checksum) {
  const std::int64_t serverCount = Checksum.nCount;
  const std::uint32_t local =
      serverCount > INT32_MAX ? 0 : m_Account.OrderQueries().TradesChecksum(static_cast<std::int32_t>(Checksum.nCount));
  const auto fields = [&] {
    return fmt::format("BrokerID={} Conta={} Local={} Server={} CountLocal={} CountServ={}", m_Account.GetCorretoraID(),
                       m_Account.AccountID(), local, Checksum.nChecksum, m_Account.GetAccountTrades().size(),
                       Checksum.nCount);
  };
  if (local == Checksum.nChecksum) {
    AppendLogRoteamento("TRoteamentoAccount.TradeChecksum : Checksum OK - Corretora={} {}",
                        m_Account.BrokerFacts().GetCorretoraName(), fields());
    // The trades the server vouches for are the wallets' too.
    m_Account.Positions().RefreshWalletTrades();
    return;
  }
  m_Fields.bRestoreTrades = true;
  RequestTradeHistory();
  AppendLogRoteamento("TRoteamentoAccount.TradeChecksum : Checksum error - Corretora={} {}",
                      m_Account.BrokerFacts().GetCorretoraName(), fields());
  SendStatistic(c_stTradeChecksumError, fmt::format("{}_{}", m_Account.AccountID(), m_Account.GetCorretoraID()),
                fmt::format("{}_{}", local, Checksum.nChecksum),
                fmt::format("{}_{}", m_Account.GetAccountTrades().size(), Checksum.nCount));
}

// Trade history.

void TAccountHistory::RequestTradeHistory() {
  TDateTime date = m_Fields.bRestoreTrades ? 0 : m_Account.OrderQueries().GetLastTradeUpdate();
  const std::string head =
      fmt::format("TRoteamentoAccount.RequestTradeHistory : Corretora={} BrokerID={} Conta={}",
                  m_Account.BrokerFacts().GetCorretoraName(), m_Account.GetCorretoraID(), m_Account.AccountID());
  try {
    AppendLogRoteamento(head + " Date=" + DateTimeToStr(date));
  } catch (const std::exception& error) {
    // A trade date that cannot be shown is no date to ask from: the trades are built again.
    m_Fields.bRestoreTrades = true;
    date = 0;
    if (m_Account.Position()) m_Account.Position()->ClearHistoryTrades("TRoteamentoAccount.RequestTradeHistory");
    TPositionTradeList().swap(m_Account.GetAccountTrades());
    AppendLogRoteamento("{} ERROR={} Date={}", head, error.what(), DateTimeToStr(date));
  }
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoTradeHistory(m_Account.GetCorretoraID(), m_Account.AccountID(), date, m_Account.NewMessageID(), 0);
  }
}

void TAccountHistory::Invalidate() { m_bOrdersConsistent = m_Account.Broker().IsMocked(); }

void TAccountHistory::UpdateProtocolVersion(std::uint8_t nProtocolVersion) {
  m_Fields.nChecksum = 0;
  m_Fields.nChecksumReplay = 0;
  const auto refresh = [nProtocolVersion](TRoteamentoOrder& order) {
    order.m_Checksum.UpdateProtocolVersion(nProtocolVersion, false);
    order.m_Checksum.RefreshChecksum();
    return order.m_Checksum.Checksum();
  };
  for (const auto& order : m_Account.GetTodayOrders()) m_Fields.nChecksum += refresh(*order);
  for (const auto& order : m_Fields.lstOrdersHistory) refresh(*order);
  for (const auto& order : m_Account.GetReplayOrders()) m_Fields.nChecksumReplay += refresh(*order);
}

void TAccountHistory::DayOrdersFreed() {
  m_dctTermsBeforeRebuild.clear();
  m_lstReportedNotCreated.clear();
}

}  // namespace velmar
