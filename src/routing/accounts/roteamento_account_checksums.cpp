// The order and trade checksums of an account against the server's, the queue of its order-history requests, the
// orders of a date interval, and the account's small requests.
#include <cmath>
#include <unordered_set>
#include <utility>

#include "core/globals.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/ports/routing_feed.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/algoritmos/algoritmos_account_manager.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

constexpr auto c_stTradeChecksumError = TVelmarStatisticType::stKrovanTradesChecksum;

// An order the server never took. An order awaiting its cancel or change stays, and so does a new one on the connection
// that is up: the server answers each order that reaches it, and this one may still be on its way there, behind
// others in the routing client's queue, when the server sums the day.
bool IsNeverTaken(const TRoteamentoOrder& order) {
  return order.Status() == TOrderStatus::bstOrderNotCreated || order.Events().AwaitsAnswerOfLostConnection();
}

bool IsOnItsWay(const TRoteamentoOrder& order) { return order.Events().AwaitsFirstAnswer() && !IsNeverTaken(order); }

// Both ends included, to the millisecond.
bool WithinInterval(TDateTime moment, TDateTime start, TDateTime end) {
  return CompareDateTime(moment, start) >= 0 && CompareDateTime(moment, end) <= 0;
}

// A close time without a day is no close.
bool HasCloseDate(const TRoteamentoOrder& order) { return std::floor(order.CloseDate()) > 1; }

}  // namespace

TDateTime TRoteamentoAccount::AccountServerClock() const {
  return m_Roteamento ? m_Roteamento->Clock().ServerClock() : GetServerDateTime();
}

void TRoteamentoAccount::OrderChecksum(const KrovanOrderHistoryChecksumRec& Checksum, bool& bNotify,
                                       bool& bNotifyRemoved) {
  bNotify = false;
  bNotifyRemoved = false;
  const std::uint32_t local = m_nChecksum;
  // Any answer makes the account consistent, a disagreeing one too.
  m_bOrdersConsistent = true;
  if (m_Roteamento) m_Roteamento->RefreshProgress();
  // The server's sum may have been taken before it saw a cancel, change or new order that is still out; that is no
  // difference.
  const auto agrees = [&] {
    return Checksum.nChecksum == m_nChecksum || Checksum.nChecksum == ConfirmedChecksum() ||
           Checksum.nChecksum == ConfirmedChecksum() - ChecksumOnItsWay();
  };
  if (agrees()) return;
  const bool removed = RemoveExcludedOrders();
  if (!agrees()) {
    std::vector<TOrderRequestRec>().swap(m_lstDatesPending);
    std::string_view word;
    if (Checksum.nChecksum == 0 && Checksum.nOrderCount <= 0) {
      // The server has no order of the day.
      m_bRestoreOrders = true;
      m_bWaitingHistory = false;
      std::vector<KrovanOrderRec> none;
      ProcessTodayOrders(none, true);
      bNotify = true;
      m_bRestoreOrders = false;
      word = "CLEAR";
    } else if (m_bRestoreOrders) {
      m_bWaitingHistory = true;
      word = "ALREADY RESTORE";
    } else {
      m_bRestoreOrders = true;
      m_bWaitingHistory = true;
      RequestOrderHistory(true);
      word = "REQUEST";
    }
    AppendLogRoteamento(
        "TRoteamentoAccount.OrderChecksum : Checksum error - {} Corretora={} BrokerID={} Conta={} Local={} "
        "CheckSrv={} CountSrv={}",
        word, GetCorretoraName(), m_nCorretoraID, m_strAccountID, local, Checksum.nChecksum, Checksum.nOrderCount);
  }
  bNotifyRemoved = removed && !m_bRestoreOrders;
  bNotify = bNotify || bNotifyRemoved;
}

std::uint32_t TRoteamentoAccount::ConfirmedChecksum() const {
  std::uint32_t sum = m_nChecksum;
  for (const auto& order : m_lstOrdersToday) sum += order->Events().ConfirmedChecksum() - order->Checksums().Checksum();
  return sum;
}

std::uint32_t TRoteamentoAccount::ChecksumOnItsWay() const {
  std::uint32_t sum = 0;
  for (const auto& order : m_lstOrdersToday) {
    if (IsOnItsWay(*order)) sum += order->Checksums().Checksum();
  }
  return sum;
}

bool TRoteamentoAccount::RemoveExcludedOrders() {
  bool removed = false;
  for (std::size_t index = 0; index < m_lstOrdersToday.size();) {
    if (!IsNeverTaken(*m_lstOrdersToday[index])) {
      ++index;
      continue;
    }
    const std::unique_ptr<TRoteamentoOrder> order = m_lstOrdersToday.Take(index);
    if (TRoteamentoManager* manager = m_Roteamento) manager->GetWalletManager()->Orders().DeleteOrder(*order, true);
    if (m_Position) m_Position->DeleteOrder(order.get(), true);
    if (TRoteamentoAccountPosition* sub = SubAccountPosition(order->SubConta())) sub->DeleteOrder(order.get(), true);
    m_nChecksum -= order->Checksums().Checksum();
    RemovePendingCancelOrder(order.get());
    // Nothing may keep pointing at the order once it is freed.
    ForgetWaitingToCancel(order.get());
    order->Events().UpdateOrderStatus(TOrderStatus::bstOrderNotCreated);
    if (order->VelmarID() > 0) m_lstReportedNotCreated.insert(order->VelmarID());
    if (m_Roteamento) m_Roteamento->Subscribers().RefreshOrderStatus(m_Corretora, this, order.get());
    if (TRoteamentoAccountAsset* asset = CancelThenZeroAsset(order->AssetID())) {
      asset->ZeroRequest().RemovePendingCancelResponse(order->ClOrdID());
    }
    if (DetailedOrderLogging()) {
      AppendLogRotOptional(
          "TRoteamentoAccount.RemoveExcludedOrders : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
          "Status={}",
          m_nCorretoraID, m_strAccountID, order->ClOrdID(), order->MessageID(), order->VelmarID(),
          ToString(order->Status()));
    }
    removed = true;
  }
  return removed;
}

void TRoteamentoAccount::TradeChecksum(const KrovanTradeHistoryChecksumRec& Checksum) {
  const std::int64_t serverCount = Checksum.nCount;
  const std::uint32_t local =
      serverCount > INT32_MAX ? 0 : OrderQueries().TradesChecksum(static_cast<std::int32_t>(Checksum.nCount));
  const auto fields = [&] {
    return fmt::format("BrokerID={} Conta={} Local={} Server={} CountLocal={} CountServ={}", m_nCorretoraID,
                       m_strAccountID, local, Checksum.nChecksum, m_lstTrades.size(), Checksum.nCount);
  };
  if (local == Checksum.nChecksum) {
    AppendLogRoteamento("TRoteamentoAccount.TradeChecksum : Checksum OK - Corretora={} {}", GetCorretoraName(),
                        fields());
    // The trades the server vouches for are the wallets' too.
    m_Positions.RefreshWalletTrades();
    return;
  }
  m_bRestoreTrades = true;
  RequestTradeHistory();
  AppendLogRoteamento("TRoteamentoAccount.TradeChecksum : Checksum error - Corretora={} {}", GetCorretoraName(),
                      fields());
  SendStatistic(c_stTradeChecksumError, fmt::format("{}_{}", m_strAccountID, m_nCorretoraID),
                fmt::format("{}_{}", local, Checksum.nChecksum),
                fmt::format("{}_{}", m_lstTrades.size(), Checksum.nCount));
}

// The history request queue: only its head is ever out, and the next goes when its answer has come.

void TRoteamentoAccount::RequestOrders(bool /*bFromFailedChecksum*/) {
  if (m_lstDatesPending.empty() || m_lstDatesPending.front().orsStatus == TOrderRequestStatus::orsRequested) return;
  TOrderRequestRec& head = m_lstDatesPending.front();
  head.orsStatus = TOrderRequestStatus::orsRequested;
  head.nMessageID = NewMessageID();
  const TDateTime start = head.bHistory ? std::floor(head.dtStart) : head.dtStart;
  const TDateTime end = head.bHistory ? EndOfTheDay(head.dtEnd) : head.dtEnd;
  IRoutingFeed* feed = g_RoutingFeed;
  if (RequestState().IsValid() && feed) {
    const bool priority = m_Roteamento && m_Roteamento->Queries().IsAccountUsed(GetAccountDescription());
    feed->RoteamentoOrderHistory(m_nCorretoraID, m_strAccountID, "", start, end, head.bReplay, head.bHistory,
                                 head.nMessageID, priority);
    if (DetailedOrderLogging()) {
      AppendLogRotOptional(
          "TRoteamentoAccount.RequestOrders: Corretora={} BrokerID={} Conta={} Start={} End={} History={} Replay={} "
          "MessageID={}",
          GetCorretoraName(), m_nCorretoraID, m_strAccountID, DateTimeToStr(start), DateTimeToStr(end),
          BoolToLogText(head.bHistory), BoolToLogText(head.bReplay), head.nMessageID);
    }
  }
  if (m_bHighPriority && feed) feed->RoteamentoIncreaseHistoryPriority(m_nCorretoraID, m_strAccountID);
}

void TRoteamentoAccount::RequestOrderHistory(bool bFromFailedChecksum) {
  const TDateTime clock = AccountServerClock();
  TDateTime start = m_bRestoreOrders ? std::floor(clock) : OrderQueries().GetLastOrderUpdate();
  // A crypto account never asks for more than the server's current day.
  if (m_bIsCripto) start = std::floor(GetServerDateTime());
  m_bWaitingHistory = true;
  TOrderRequestRec request{.dtStart = start, .dtEnd = EndOfTheDay(clock), .orsStatus = TOrderRequestStatus::orsPending};
  if (clock <= 0) {
    const TDateTime estimate = GetServerDateTime();
    request.dtStart = std::floor(estimate);
    request.dtEnd = EndOfTheDay(estimate);
    AppendLogError("TRoteamentoAccount.RequestOrderHistory : ServerClock=0");
  }
  // Until a server has told its time, the server's clock is the machine's, whose date may be another.
  m_GuessedDayRequest.reset();
  if (!GetServerTimeMarker().IsSynchronized()) {
    m_GuessedDayRequest = TGuessedDayRequest{std::floor(request.dtEnd), bFromFailedChecksum};
  }
  m_lstDatesPending.push_back(request);
  RequestOrders(bFromFailedChecksum);
}

void TRoteamentoAccount::ServerClockSynchronized() {
  const std::optional<TGuessedDayRequest> guessed = std::exchange(m_GuessedDayRequest, std::nullopt);
  if (!guessed) return;
  const TDateTime serverDay = std::floor(AccountServerClock());
  if (serverDay == guessed->dtDay) return;
  AppendLogRoteamento(
      "TRoteamentoAccount.ServerClockSynchronized : Corretora={} BrokerID={} Conta={} AskedDay={} ServerDay={}",
      GetCorretoraName(), m_nCorretoraID, m_strAccountID, DateTimeToStr(guessed->dtDay), DateTimeToStr(serverDay));
  // What the other day's answers left of today's orders is no view of the server's day: it is rebuilt whole.
  m_bRestoreOrders = true;
  RequestOrderHistory(guessed->bFromFailedChecksum);
}

void TRoteamentoAccount::RequestedOrderHistory(TDateTime a_dtRef, std::int64_t a_nMessageID) {
  m_lstDatesPending.push_back({.dtStart = std::floor(a_dtRef),
                               .dtEnd = EndOfTheDay(a_dtRef),
                               .orsStatus = TOrderRequestStatus::orsRequested,
                               .nMessageID = a_nMessageID});
}

void TRoteamentoAccount::RequestReplayHistory() {
  m_lstDatesPending.push_back({.bReplay = true, .bHistory = true, .orsStatus = TOrderRequestStatus::orsPending});
  RequestOrders(false);
}

void TRoteamentoAccount::RequestTradeHistory() {
  TDateTime date = m_bRestoreTrades ? 0 : OrderQueries().GetLastTradeUpdate();
  const std::string head = fmt::format("TRoteamentoAccount.RequestTradeHistory : Corretora={} BrokerID={} Conta={}",
                                       GetCorretoraName(), m_nCorretoraID, m_strAccountID);
  try {
    AppendLogRoteamento(head + " Date=" + DateTimeToStr(date));
  } catch (const std::exception& error) {
    // A trade date that cannot be shown is no date to ask from: the trades are built again.
    m_bRestoreTrades = true;
    date = 0;
    if (m_Position) m_Position->ClearHistoryTrades("TRoteamentoAccount.RequestTradeHistory");
    TPositionTradeList().swap(m_lstTrades);
    AppendLogRoteamento("{} ERROR={} Date={}", head, error.what(), DateTimeToStr(date));
  }
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoTradeHistory(m_nCorretoraID, m_strAccountID, date, NewMessageID(), 0);
  }
}

// Small requests.

void TRoteamentoAccount::RequestSubAccounts() {
  if (m_utUserType != TUserType::utPropOffice && m_utUserType != TUserType::utPropManager) return;
  if (IRoutingFeed* feed = g_RoutingFeed)
    feed->RoteamentoRequestSubAccounts(m_nCorretoraID, m_strAccountID, NewMessageID());
}

void TRoteamentoAccount::RequestActiveOCOStrategies() {
  if (!m_Corretora || !m_Corretora->Definition().HasOCOSupport() || !RequestState().CanRequestData()) return;
  AppendLogRoteamento("TRoteamentoAccount.RequestActiveOCOStrategies : Corretora={} BrokerID={} Conta={}",
                      GetCorretoraName(), m_nCorretoraID, m_strAccountID);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoRequestActiveOCOStrategies(m_nCorretoraID, m_strAccountID, NewMessageID());
  }
}

void TRoteamentoAccount::Invalidate() { m_bOrdersConsistent = m_Corretora && m_Corretora->IsMocked(); }

bool TRoteamentoAccount::TryGetRestoreSnapshot(const std::string& strClOrdID, TOrderRestoreSnapshot& a_Snapshot) const {
  const TOrderRestoreSnapshot* found = FindRestoreSnapshot(strClOrdID);
  if (!found) return false;
  a_Snapshot = *found;
  return true;
}

void TRoteamentoAccount::ClearRequests() {
  TRoteamentoBasicAccount::ClearRequests();
  // The requests are cleared when the routing connection goes and when it comes back: a cancel or change still out
  // went with the old connection, and the next day's history tells whether the server had it.
  for (const auto& order : m_lstOrdersToday) order->Events().MarkRequestOfLostConnection();
  std::vector<TOrderRequestRec>().swap(m_lstDatesPending);
  m_GuessedDayRequest.reset();
  m_lstWaitingToCancelOrders.reset();
  m_Leverages.ClearWaitingModeConfig();
  m_RiskState.ClearRequests();
  if (m_AlgoritmosAccountManager) m_AlgoritmosAccountManager->ClearRequests();
  m_Statements.ClearWaitingExtrato();
}

void TRoteamentoAccount::FillRequestStatistics(TAccountRec& Account) const {
  TRoteamentoBasicAccount::FillRequestStatistics(Account);
  Account.CommissionCount =
      static_cast<std::int32_t>(m_BrokerageRules.BrokerageBovespa().Count() + m_BrokerageRules.BrokerageBMF().Count() +
                                m_BrokerageRules.BrokerageMarlow().Count());
  Account.CriptoCommissionCount = static_cast<std::int32_t>(m_BrokerageRules.BrokerageCripto().Count());
}

void TRoteamentoAccount::UpdateProtocolVersion(std::uint8_t nProtocolVersion) {
  m_nChecksum = 0;
  m_nChecksumReplay = 0;
  const auto refresh = [nProtocolVersion](TRoteamentoOrder& order) {
    order.Checksums().UpdateProtocolVersion(nProtocolVersion, false);
    order.Checksums().RefreshChecksum();
    return order.Checksums().Checksum();
  };
  for (const auto& order : m_lstOrdersToday) m_nChecksum += refresh(*order);
  for (const auto& order : m_lstOrdersHistory) refresh(*order);
  for (const auto& order : m_lstOrdersReplay) m_nChecksumReplay += refresh(*order);
}

// Orders of an interval.

bool TRoteamentoAccount::EnumerateOrdersInInterval(TDateTime a_dtStart, TDateTime a_dtEnd,
                                                   const std::string& a_strOrigem, const TOrderFilter& a_Predicate) {
  if (!HasOrdersInInterval(std::floor(a_dtStart), EndOfTheDay(a_dtEnd), a_strOrigem)) return false;
  // An order without a client order id is not yet confirmed, or never was: it is no duplicate of another.
  std::unordered_set<std::string> delivered;
  bool bContinue = true;
  const auto offer = [&](TRoteamentoOrder& order) {
    if (!order.ClOrdID().empty() && delivered.contains(order.ClOrdID())) return;
    bool bInclude = true;
    a_Predicate(order, bInclude, bContinue);
    if (bContinue && bInclude && !order.ClOrdID().empty()) delivered.insert(order.ClOrdID());
  };
  const auto inInterval = [&](const TRoteamentoOrder& order) {
    return WithinInterval(order.Date(), a_dtStart, a_dtEnd) || WithinInterval(order.CloseDate(), a_dtStart, a_dtEnd);
  };
  if (a_dtStart < AccountServerClock()) {
    for (const auto& order : m_lstOrdersHistory) {
      if (!bContinue) return true;
      if (inInterval(*order)) offer(*order);
    }
  }
  for (const auto& order : m_lstOrdersReplay) {
    if (!bContinue) return true;
    offer(*order);
  }
  for (const auto& order : m_lstOrdersToday) {
    if (!bContinue) return true;
    const bool openSinceBefore = !HasCloseDate(*order) && CompareDateTime(order->Date(), a_dtEnd) <= 0;
    if (openSinceBefore || inInterval(*order)) offer(*order);
  }
  return true;
}

bool TRoteamentoAccount::GetOrdersInInterval(std::vector<TRoteamentoOrder*>& a_lstOrders, TDateTime a_dtStart,
                                             TDateTime a_dtEnd, const std::string& a_strOrigem,
                                             std::int64_t a_nTaskID) {
  std::vector<TRoteamentoOrder*> orders;
  const bool known = EnumerateOrdersInInterval(std::floor(a_dtStart), EndOfTheDay(a_dtEnd), a_strOrigem,
                                               [&](TRoteamentoOrder& order, bool& bInclude, bool&) {
                                                 if (a_nTaskID != -1 && order.TaskID() != a_nTaskID) {
                                                   bInclude = false;
                                                   return;
                                                 }
                                                 orders.push_back(&order);
                                               });
  if (!orders.empty() || known) a_lstOrders = std::move(orders);
  return known;
}

}  // namespace velmar
