/*
 * Answers lookups on the orders and trades of one account, over lists that the account itself
 * owns. Lookups by id go through the index of a list; FindOrder adds a bound by creation date and
 * its own walk for a list with holes. The pointers and indexes handed out point into those lists,
 * so an index goes stale as soon as an order is repositioned. The "last update" queries lean on
 * the sort order of the lists. TradesChecksum is the exception among the queries: it also shortens
 * the trade list.
 */
#include "routing/accounts/account_order_queries.h"

#include <algorithm>

#include "core/checksums.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

bool IsClosed(const TRoteamentoOrder& order) { return order.CloseDate() != 0; }

}  // namespace

std::int32_t TAccountOrderQueries::IndexOfOrder(const TOrderList& List, const std::string& strClOrdID,
                                                std::int64_t nVelmarID, std::int64_t nMessageID) {
  return List.IndexOf(strClOrdID, nVelmarID, nMessageID);
}

std::int32_t TAccountOrderQueries::FindOrder(const TOrderList& List, const std::string& strClOrdID,
                                             TDateTime dtCreation, std::int64_t nVelmarID,
                                             std::int64_t nMessageID) const {
  if (!List.HasHoles()) return List.Find(strClOrdID, dtCreation, nVelmarID, nMessageID);
  // A damaged list is walked from the end, and the hole is reported where the walk meets it.
  auto index = static_cast<std::int32_t>(List.size()) - 1;
  // A hole is thrown to the handler just below, so that it ends like any other failure of the
  // walk: one log entry and -1, which a caller cannot tell from an order that was not found.
  try {
    for (; index >= 0; --index) {
      if (!List[index]) throw EListError("The order list holds no order at " + std::to_string(index));
      const TRoteamentoOrder& order = *List[index];
      if (TOrderList::Matches(order, strClOrdID, nVelmarID, nMessageID)) return index;
      // Everything before a closed order that is older than the one sought is closed and older still.
      if (IsClosed(order) && order.LastUpdate() < dtCreation) return -1;
    }
  } catch (const std::exception& error) {
    // The index still stands at the failing place, so the entry before it helps to locate the
    // damage: for a hole at 5 the id of the order at 4 is logged, or -1 if that is a hole too or
    // the hole is at 0.
    const std::int64_t prefetch = index > 0 && List[index - 1] ? List[index - 1]->VelmarID() : -1;
    TExceptionObject::SilentException(
        &m_Account, fmt::format("TRoteamentoBasicAccount.FindOrder ERROR={} AccountID={} "
                                "CorretoraID={} Prefetch={}",
                                error.what(), m_Account.AccountID(), m_Account.GetCorretoraID(), prefetch));
  }
  return -1;
}

void TAccountOrderQueries::RepositionOrder(TOrderList& List, std::int32_t nIndex) { List.Reposition(nIndex); }

// Today's orders win over earlier days' and those over the replay's when ids occur in more than
// one list. The list keeps ownership of the order returned.
TRoteamentoOrder* TAccountOrderQueries::GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID,
                                                 std::int64_t nMessageID) const {
  for (const TOrderList* list : {&m_Account.OrdersToday(), &m_Account.OrdersHistory(), &m_Account.OrdersReplay()}) {
    if (const auto index = IndexOfOrder(*list, strClOrdID, nVelmarID, nMessageID); index >= 0) {
      return (*list)[index].get();
    }
  }
  return nullptr;
}

// A sub-account that does not know the order passes the question to its master account, which
// writes the answer into the same a_Order; on false it is null.
bool TAccountOrderQueries::TryQueryOrder(const std::string& a_strClOrdID, std::int64_t a_nVelmarID,
                                         TRoteamentoOrder*& a_Order) const {
  a_Order = GetOrder(a_strClOrdID, a_nVelmarID, -1);
  if (!a_Order && m_Account.IsSubAccount()) {
    if (const auto* master = m_Account.GetMasterAccount())
      return master->OrderQueries().TryQueryOrder(a_strClOrdID, a_nVelmarID, a_Order);
  }
  return a_Order != nullptr;
}

// Unlike GetOrder, this leaves out the earlier days, so a message id found just there gives false.
bool TAccountOrderQueries::HasMessage(std::int64_t nMessageID) const {
  return IndexOfOrder(m_Account.OrdersToday(), "", -1, nMessageID) >= 0 ||
         IndexOfOrder(m_Account.OrdersReplay(), "", -1, nMessageID) >= 0;
}

std::int32_t TAccountOrderQueries::GetOrderCount(bool bReplay) const {
  return static_cast<std::int32_t>((bReplay ? m_Account.OrdersReplay() : m_Account.OrdersToday()).size());
}

TRoteamentoOrder* TAccountOrderQueries::GetOrderItems(bool bReplay, std::int32_t nIndex) const {
  const auto& list = bReplay ? m_Account.OrdersReplay() : m_Account.OrdersToday();
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= list.size()) return nullptr;
  return list[nIndex].get();
}

// Since closed orders stand before open ones, each group by last update, two candidates are
// enough: the last order and the last closed one. With closed orders of 10:00 and 10:30 and open
// ones of 9:50 and 10:10, the candidates are 10:10 and 10:30. The exchange date is the lower
// bound, and the answer when the day has no orders.
TDateTime TAccountOrderQueries::GetLastOrderUpdate() const {
  TDateTime latest = m_Account.TradingDates().GetExchangeDateAjusted(false);
  const TOrderList& today = m_Account.OrdersToday();
  // To the millisecond, and an order's moment wins a tie.
  const auto consider = [&](TDateTime moment) {
    if (DateTimeToMilliseconds(moment) >= DateTimeToMilliseconds(latest)) latest = moment;
  };
  if (today.empty()) return latest;
  consider(today.back()->LastUpdate());
  for (auto order = today.rbegin(); order != today.rend(); ++order) {
    if (IsClosed(**order)) {
      consider((*order)->LastUpdate());
      break;
    }
  }
  return latest;
}

TDateTime TAccountOrderQueries::GetLastTradeUpdate() const {
  const TPositionTradeList& trades = m_Account.AccountTrades();
  return trades.empty() ? 0 : trades.back()->dtDate;
}

// With 10 trades and nCount 4, firstVouched is 6: the trades at 9 down to 6 are summed and those
// at 0 to 5 dropped. An nCount of 0 drops every trade and gives 0. Where the count is negative or
// exceeds the trades held, the 0 comes back before anything is dropped.
std::uint32_t TAccountOrderQueries::TradesChecksum(std::int32_t nCount) {
  TPositionTradeList& trades = m_Account.GetAccountTrades();
  if (trades.empty() || nCount < 0 || trades.size() < static_cast<std::size_t>(nCount)) return 0;
  const auto firstVouched = trades.size() - static_cast<std::size_t>(nCount);
  // The server sums the same values the same way, wrapping.
  std::uint32_t sum = 0;
  // The index runs one past the trade it reads, so the unsigned count can go down to 0 without
  // wrapping when the whole list is summed.
  for (auto index = trades.size(); index > firstVouched; --index) {
    const PositionTradeRec& trade = *trades[index - 1];
    sum += CheckSumText(trade.AssetID.strTicker);
    sum += trade.AssetID.nBolsa;
    sum += CheckSumText(trade.strClOrdID);
    sum += CheckSumBytes(trade.dtDate);
    sum += CheckSumBytes(trade.dPrice);
    sum += CheckSumBytes(trade.nQtd);
    sum += static_cast<std::uint8_t>(trade.Side);
    sum += CheckSumBytes(trade.nWalletID);
  }
  // The account keeps exactly the trades that the server vouches for; the position forgets each older one before it
  // is freed.
  const auto older = trades.begin() + static_cast<std::ptrdiff_t>(firstVouched);
  if (TRoteamentoAccountPosition* position = m_Account.Position()) {
    for (auto trade = trades.begin(); trade != older; ++trade) position->RemoveHistoryTrade(**trade);
  }
  trades.erase(trades.begin(), older);
  return sum;
}

}  // namespace velmar
