// The order and trade checksums of an account against the server's, its trade-history request, and the account's
// small requests.
#include <cmath>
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
    m_HistoryRequests.ClearDatesPending();
    std::string_view word;
    if (Checksum.nChecksum == 0 && Checksum.nOrderCount <= 0) {
      // The server has no order of the day.
      m_bRestoreOrders = true;
      m_HistoryRequests.SetWaitingHistory(false);
      std::vector<KrovanOrderRec> none;
      ProcessTodayOrders(none, true);
      bNotify = true;
      m_bRestoreOrders = false;
      word = "CLEAR";
    } else if (m_bRestoreOrders) {
      m_HistoryRequests.SetWaitingHistory(true);
      word = "ALREADY RESTORE";
    } else {
      m_bRestoreOrders = true;
      m_HistoryRequests.SetWaitingHistory(true);
      m_HistoryRequests.RequestOrderHistory(true);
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

// Trade history.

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
  m_HistoryRequests.ClearRequests();
  m_lstWaitingToCancelOrders.reset();
  m_Leverages.ClearWaitingModeConfig();
  m_RiskState.ClearRequests();
  if (m_AlgoritmosAccountManager) m_AlgoritmosAccountManager->ClearRequests();
  m_Statements.ClearWaitingExtrato();
}

void TRoteamentoAccount::FillRequestStatistics(TAccountRec& Account) const {
  TRoteamentoBasicAccount::FillRequestStatistics(Account);
  Account.OrderRequestCount =
      static_cast<std::int32_t>(m_HistoryRequests.DatesPending().size() + m_HistoryRequests.DatesRequested().size());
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

}  // namespace velmar
