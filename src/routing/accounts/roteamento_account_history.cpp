// The order and trade history of an account: the server's history answers merge into, or rebuild, the day's orders,
// fill the history and replay lists, and mark which days are known; the reports held back during a rebuild are
// applied afterwards.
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
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_manager.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowHistoryNs = 5'000'000;

bool IsOppositeSide(TOrderSide a, TOrderSide b) {
  using enum TOrderSide;
  return (a == bosBuy && b == bosSell) || (a == bosSell && b == bosBuy);
}

bool SameDay(TDateTime a, TDateTime b) { return std::floor(a) == std::floor(b); }

bool HasActiveReplay(const TAssetIdentifier& AssetID) {
  IReplayManager* replays = g_ReplayManager;
  return replays && replays->HasActiveReplay(AssetID, false);
}

}  // namespace

bool TRoteamentoAccount::OrderHistory(KrovanOrderHistoryListRec& History, TDateTime dtToday) {
  const TStopwatch watch;
  bool result = m_bFirstNotify;
  const TDateTime today = std::floor(dtToday != 0 ? dtToday : AccountServerClock());
  const bool endAll = History.ResultType == TKrovanResultType::hrtOrderHistoryEndAll;
  const bool replayFinal = History.ResultType == TKrovanResultType::hrtReplayFinal;
  TDateTime start = today;
  TDateTime end = today;
  if (const auto request = m_HistoryRequests.TakeAnsweredRequest(History.nMessageID)) {
    start = request->dtStart;
    end = request->dtEnd;
    result = true;
    if (!replayFinal) {
      if (request->bHistory) {
        m_HistoryRequests.AddDateRequested(std::floor(start));
        for (TDateTime day = std::floor(start) + 1; day <= std::floor(end); day += 1)
          m_HistoryRequests.AddDateRequested(day);
      } else {
        m_HistoryRequests.AddDateRequested(today);
      }
    }
  } else if (endAll) {
    start = m_Corretora ? m_Corretora->MessageResults().LastConsistentRequestOrder() : today;
    m_HistoryRequests.AddDateRequested(today);
  }
  AppendLogRotOptional(
      "TRoteamentoAccount.OrderHistory: Corretora=\"{}\" BrokerID={} Conta={} SubConta={} Start={} End={} "
      "ResultType={} WaitingHistory={} RestoreOrders={} Roteamento.ServerClock={} FirstNotify={} lstOrderHistory={}",
      GetCorretoraName(), m_nCorretoraID, m_strAccountID, History.strSubAccountID, DateTimeToStr(start),
      DateTimeToStr(end), ToString(History.ResultType), BoolToLogText(m_HistoryRequests.WaitingHistory()),
      BoolToLogText(m_bRestoreOrders), DateTimeToStr(today), BoolToLogText(m_bFirstNotify),
      History.lstOrderHistory.size());
  m_bFirstNotify = false;
  const bool ofToday = SameDay(today, start) || SameDay(today, end);
  if (replayFinal) {
    result = ProcessReplayOrders(&History.lstOrderReplay) || result;
  } else {
    result = ProcessTodayOrders(History.lstOrderToday, !endAll && ofToday) || result;
    result = ProcessHistoryOrders(&History.lstOrderHistory) || result;
  }
  if (!replayFinal && (m_HistoryRequests.WaitingHistory() || endAll || ofToday)) {
    if (!m_bRestoreOrders) {
      EndRequestsOfLostConnection();
      if (IRoutingFeed* feed = g_RoutingFeed) {
        feed->RoteamentoRequestOrderChecksum(m_nCorretoraID, m_strAccountID, NewMessageID());
      }
      if (!endAll) {
        GuardedSilent(this, "TRoteamentoAccount.OrderHistory: ", [&] {
          LogStructured(
              "TRoteamentoAccount.OrderHistory: BrokerID=%d AccountID=%s SubAccountID=%s DateStart=%s DateEnd=%s "
              "Type=%s",
              {m_nCorretoraID, m_strAccountID, History.strSubAccountID, DateTimeToStr(start), DateTimeToStr(end),
               ToString(History.ResultType)});
        });
      }
    }
    m_bRestoreOrders = false;
    if (!m_lstPendingOrderFull.empty()) {
      ReplayPendingOrderFull();
      result = true;
    }
    m_HistoryRequests.SetWaitingHistory(false);
    m_HistoryRequests.AddDateRequested(today);
    if (m_Positions.GetFullUpdatedPosition() && m_Position) m_Position->RiskRules().UpdateControlRisk();
    m_HistoryRequests.SetHighPriority(false);
  }
  m_HistoryRequests.RequestOrders(false);
  if (const auto ns = watch.ElapsedNanos(); ns > c_nSlowHistoryNs) {
    AppendLogPerformance("TRoteamentoAccount.OrderHistory : AccountID=" + m_strAccountID, PerformanceLogType::pltVelmar,
                         ns);
  }
  return result;
}

void TRoteamentoAccount::ReplayPendingOrderFull() {
  // Taken first: applying a report may start another rebuild, which must hold its reports in a list of its own.
  std::vector<KrovanOrderRec> pending = std::exchange(m_lstPendingOrderFull, {});
  for (KrovanOrderRec& report : pending) {
    const auto index = OrderQueries().FindOrder(m_lstOrdersToday, report.strClOrdID, report.dtCreationDate,
                                                report.nVelmarID, report.nMessageID);
    if (index < 0) {
      AppendLogRotOptional("TRoteamentoAccount.OrderHistory : RestoreOrders - Nova ordem : ClOrdID={}",
                           report.strClOrdID);
    } else if (m_lstOrdersToday[index]->Events().AwaitsFirstAnswer() ||
               CompareDateTime(report.dtLastUpdate, m_lstOrdersToday[index]->LastUpdate()) > 0) {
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
    TRoteamentoOrder* order = NewOrderFull(report, type, changed);
    if (order && m_Roteamento) m_Roteamento->Subscribers().NotifyAccountOrderChange(m_Corretora, this, order, type);
  }
}

// A cancel or change that was out when the routing connection went, and whose order the day's history after the new
// login left as it was, never reached the server or came to nothing there. Left alone it would stay "client created"
// for good, since the server's checksum agrees with the order as it was before the request. It ends as a request that
// could not be sent: the order shows again what it was, and the host hears the result. It is not sent again, so the
// server cannot get it twice; the checksum asked next finds any order that the server did change.
void TRoteamentoAccount::EndRequestsOfLostConnection() {
  for (const auto& order : m_lstOrdersToday) {
    if (!order->Events().TakeRequestOfLostConnection() || !m_Roteamento) continue;
    AppendLogRoteamento(
        "TRoteamentoAccount.EndRequestsOfLostConnection : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={}",
        m_nCorretoraID, m_strAccountID, order->ClOrdID(), order->MessageID(), order->VelmarID());
    m_Roteamento->Intake().SafeAddOrderResult({.nBrokerID = m_nCorretoraID,
                                               .nMessageID = order->MessageID(),
                                               .ResultCode = TMessageResultCode::mrcNotConnectedServer,
                                               .strMessage = KrovanText("NotConnectedToServer"),
                                               .nVelmarID = order->VelmarID()});
  }
}

bool TRoteamentoAccount::ProcessTodayOrders(std::vector<KrovanOrderRec>& lstOrders, bool bReplace) {
  bool result = m_bRestoreOrders;
  const bool rebuilding = m_bRestoreOrders;
  TWalletManager* wallets = m_Roteamento ? m_Roteamento->GetWalletManager() : nullptr;
  if (bReplace && rebuilding) {
    if (wallets) wallets->Orders().RestoreTradesByAccID(m_strAccountID);
    m_dctRestoreSnapshots = std::make_unique<std::unordered_map<std::string, TOrderRestoreSnapshot>>();
    for (const auto& order : m_lstOrdersToday) {
      m_dctRestoreSnapshots->insert_or_assign(
          order->ClOrdID(), TOrderRestoreSnapshot{order->Qtd(), order->Price(), order->LastQueueEvent()});
    }
    // What each order of a rebuilt day read before, so that the host hears of those that the server's list changed.
    for (const auto& order : m_lstOrdersToday)
      m_dctTermsBeforeRebuild.insert_or_assign(order->ClOrdID(), order->Checksums().ChecksumTerms());
    // An order sent while the rebuild was asked for may be missing from the server's list only because the server
    // took it after it had answered; its own report, or the next checksum, decides.
    TOrderList awaiting = TakeOrdersAwaitingFirstAnswer();
    FreeTodayOrders();
    if (m_Position) m_Position->ClearOrders(false);
    ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearOrders(false); });
    m_nChecksum = 0;
    ReinstateOrders(awaiting);
  } else if (bReplace) {
    if (m_Position) m_Position->ClearZeroOrders(false);
    if (wallets) wallets->Orders().ClearZeroOrdersByAccountID(m_strAccountID, false);
    ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearZeroOrders(false); });
  }
  if (bReplace) m_lstWaitingToCancelOrders.reset();
  for (KrovanOrderRec& report : lstOrders) {
    const auto index = OrderQueries().FindOrder(m_lstOrdersToday, report.strClOrdID, report.dtCreationDate,
                                                report.nVelmarID, report.nMessageID);
    bool changed = true;
    Currency oldBrokerage{};
    TRoteamentoOrder* order = nullptr;
    if (index >= 0) {
      order = m_lstOrdersToday[index].get();
      const std::uint32_t before = order->Checksums().Checksum();
      const std::string termsBefore = order->Checksums().ChecksumTerms();
      oldBrokerage = order->BrokerageUnits();
      order->Events().UpdateOrder(report);
      OrderQueries().RepositionOrder(m_lstOrdersToday, index);
      m_nChecksum += order->Checksums().Checksum() - before;
      VerifyWaitingToCancel(report);
      changed = order->Checksums().ChecksumTerms() != termsBefore;
      if (changed) NoteChangedByHistory(*order);
    } else {
      auto created = std::make_unique<TRoteamentoOrder>(this, &report);
      order = created.get();
      m_nChecksum += order->Checksums().Checksum();
      m_lstOrdersToday.push_back(std::move(created));
      OrderQueries().RepositionOrder(m_lstOrdersToday, static_cast<std::int32_t>(m_lstOrdersToday.size()) - 1);
      if (m_Roteamento) m_Roteamento->OcoStrategies().AddPendingStrategies(order);
      if (const auto before = m_dctTermsBeforeRebuild.find(order->ClOrdID()); before != m_dctTermsBeforeRebuild.end()) {
        if (before->second != order->Checksums().ChecksumTerms()) NoteChangedByHistory(*order);
        m_dctTermsBeforeRebuild.erase(before);
      }
      if (m_lstReportedNotCreated.erase(order->VelmarID()) > 0) NoteChangedByHistory(*order);
    }
    if (changed) {
      result = true;
      UpdatePositions(*order, oldBrokerage);
    }
  }
  GuardedSilent(this, "TRoteamentoAccount.ProcessTodayOrders: Exception=", [this] { m_dctRestoreSnapshots.reset(); });
  if (rebuilding) {
    ReloadTradeHistory("TRoteamentoAccount.ProcessTodayOrders");
    m_Positions.RefreshAccountBrokerage(false);
    RequestActiveOCOStrategies();
  }
  return result;
}

void TRoteamentoAccount::NoteChangedByHistory(const TRoteamentoOrder& Order) {
  m_lstChangedByHistory.push_back({.strClOrdID = Order.ClOrdID(), .nVelmarID = Order.VelmarID()});
}

std::vector<TRoteamentoAccount::THistoryChangedOrder> TRoteamentoAccount::TakeOrdersChangedByHistory() {
  std::vector<THistoryChangedOrder> changed = std::exchange(m_lstChangedByHistory, {});
  std::set<std::pair<std::string, std::int64_t>> seen;
  std::erase_if(changed, [&](const THistoryChangedOrder& order) {
    return !seen.emplace(order.strClOrdID, order.nVelmarID).second;
  });
  return changed;
}

TRoteamentoOrder& TRoteamentoAccount::UpdateOrAppend(TOrderList& List, std::int32_t nIndex, KrovanOrderRec& Report) {
  TRoteamentoOrder* order = nullptr;
  if (nIndex >= 0) {
    order = List[nIndex].get();
    order->Events().UpdateOrder(Report);
  } else {
    order = List.emplace_back(std::make_unique<TRoteamentoOrder>(this, &Report)).get();
    nIndex = static_cast<std::int32_t>(List.size()) - 1;
  }
  OrderQueries().RepositionOrder(List, nIndex);
  return *order;
}

bool TRoteamentoAccount::ProcessHistoryOrders(std::vector<KrovanOrderRec>* lstOrders) {
  if (!lstOrders || lstOrders->empty()) return false;
  for (KrovanOrderRec& report : *lstOrders) {
    // A report whose last update precedes its creation cannot be cut off by time.
    const auto index =
        report.dtLastUpdate < report.dtCreationDate
            ? OrderQueries().IndexOfOrder(m_lstOrdersHistory, report.strClOrdID, report.nVelmarID, report.nMessageID)
            : OrderQueries().FindOrder(m_lstOrdersHistory, report.strClOrdID, report.dtCreationDate, report.nVelmarID,
                                       report.nMessageID);
    UpdateOrAppend(m_lstOrdersHistory, index, report);
  }
  return true;
}

bool TRoteamentoAccount::ProcessReplayOrders(std::vector<KrovanOrderRec>* lstOrders) {
  const bool result = (lstOrders && !lstOrders->empty()) || !m_lstOrdersReplay.empty();
  // The orders leave the list of those waiting to be cancelled before they are freed.
  FreeOrderList(m_lstOrdersReplay);
  if (m_Position) m_Position->ClearReplay();
  ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearReplay(); });
  m_nChecksumReplay = 0;
  if (!lstOrders || lstOrders->empty() || !g_ReplayManager) return result;
  for (KrovanOrderRec& report : *lstOrders) {
    if (!HasActiveReplay(report.AssetID)) continue;
    const auto index = OrderQueries().FindOrder(m_lstOrdersReplay, report.strClOrdID, report.dtCreationDate,
                                                report.nVelmarID, report.nMessageID);
    const Currency oldBrokerage = index >= 0 ? m_lstOrdersReplay[index]->BrokerageUnits() : Currency{};
    UpdatePositions(UpdateOrAppend(m_lstOrdersReplay, index, report), oldBrokerage);
  }
  return result;
}

bool TRoteamentoAccount::TradeHistory(KrovanTradeHistoryListRec& Trades) {
  bool result = false;
  const bool restore = m_bRestoreTrades;
  const std::size_t before = m_lstTrades.size();
  static const std::string answered = "TRoteamentoAccount.TradeHistory1";
  if (restore) {
    if (m_Position) m_Position->ClearHistoryTrades(answered);
    TPositionTradeList().swap(m_lstTrades);
    result = true;
  }
  if (!Trades.lstTrades.empty()) {
    const std::size_t first = m_lstTrades.size();
    m_lstTrades.reserve(first + Trades.lstTrades.size());
    for (PositionTradeRec& trade : Trades.lstTrades) {
      m_lstTrades.push_back(std::make_unique<PositionTradeRec>(std::move(trade)));
    }
    Trades.lstTrades.clear();
    if (m_Position) m_Position->AddTradesHistory(std::span(m_lstTrades).subspan(first), answered);
    result = true;
  } else if (!m_lstTrades.empty()) {
    if (m_Position && m_Position->TradesCount() != static_cast<std::int64_t>(m_lstTrades.size())) {
      AppendLogRotOptional("TRoteamentoAccount.TradeHistory : Empty history list received | Use Local - Start");
      ReloadTradeHistory("TRoteamentoAccount.TradeHistory2");
      AppendLogRotOptional("TRoteamentoAccount.TradeHistory : Empty history list received | Use Local - End");
      result = true;
    } else {
      AppendLogRotOptional("TRoteamentoAccount.TradeHistory : Empty history | Local correct");
    }
  }
  AppendLogRotOptional(
      "TRoteamentoAccount.TradeHistory : BrokerID={} Conta={} TotalCountBeforeAdd={} TotalCountAfterAdd={} "
      "Restored={}",
      m_nCorretoraID, m_strAccountID, before, m_lstTrades.size(), BoolToLogText(m_bRestoreTrades));
  m_Positions.RefreshWalletTrades();
  if (!restore) {
    if (IRoutingFeed* feed = g_RoutingFeed) {
      feed->RoteamentoRequestTradeChecksum(m_nCorretoraID, m_strAccountID, NewMessageID());
    }
  }
  m_bRestoreTrades = false;
  return result;
}

// The last trade that closed or turned a position, for the brokerage saving.

void TRoteamentoAccount::UpdateLastClosing() {
  if (!m_Position) return;
  const int month = MonthOf(AccountServerClock());
  // An account position holds account assets only.
  for (const auto& basic : m_Position->AssetValues()) {
    const auto& asset = static_cast<const TRoteamentoAccountAsset&>(*basic);
    std::vector<const PositionTradeRec*> trades(asset.OrderLists().HistoryTrades().begin(),
                                                asset.OrderLists().HistoryTrades().end());
    for (const auto& trade : asset.Trades().TodayTrades()) trades.push_back(trade.get());
    if (trades.size() < 3) continue;
    const PositionTradeRec& last = *trades.back();
    // From the second-last down to the second; the first is never looked at.
    for (std::size_t index = trades.size() - 2; index >= 1 && MonthOf(trades[index]->dtDate) == month; --index) {
      if (IsOppositeSide(trades[index]->Side, last.Side) && CompareDateTime(last.dtDate, m_dtLastClosing) > 0) {
        m_dtLastClosing = last.dtDate;
        break;
      }
    }
  }
}

// The per-asset index around a brokerage recalculation.

std::unique_ptr<TRoteamentoAccount::TOrdersByAsset> TRoteamentoAccount::OrdersByAsset() {
  if (!m_lstCriptoUpdate) {
    m_lstCriptoUpdate = std::make_unique<std::vector<TRoteamentoOrder*>>();
  } else {
    m_lstCriptoUpdate->clear();
  }
  auto index = std::make_unique<TOrdersByAsset>();
  for (const TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersReplay}) {
    for (const auto& order : *list) {
      if (order->AssetID().IsCripto()) {
        m_lstCriptoUpdate->push_back(order.get());
      } else {
        (*index)[order->AssetID()].push_back(order.get());
      }
    }
  }
  return index;
}

bool TRoteamentoAccount::CreateOrderByAsset() {
  if (m_dctAuxOrderByAsset) return false;
  m_dctAuxOrderByAsset = OrdersByAsset();
  return true;
}

void TRoteamentoAccount::FreeOrdersByAsset() {
  m_dctAuxOrderByAsset.reset();
  m_lstCriptoUpdate.reset();
}

}  // namespace velmar
