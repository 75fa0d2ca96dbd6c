/*
 * Looks up, counts, clears and checksums the orders and trades that an account holds. Orders sit
 * in three lists, for today, history and replay, and a lookup passes -1 or an empty text for each
 * id it does not search by. TryQueryOrder widens a failed search from a sub-account to its master.
 * ClearAllOrders and TradesChecksum both free trades that the position also refers to, so each
 * tells the position first. The raw pointers handed out do not keep an order alive.
 */
#include <algorithm>

#include "core/checksums.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// An order that is still open has a close date of zero.
bool IsClosed(const TRoteamentoOrder& order) { return order.CloseDate() != 0; }

}  // namespace

std::int32_t TRoteamentoBasicAccount::IndexOfOrder(const TOrderList& List, const std::string& strClOrdID,
                                                   std::int64_t nVelmarID, std::int64_t nMessageID) {
  return List.IndexOf(strClOrdID, nVelmarID, nMessageID);
}

std::int32_t TRoteamentoBasicAccount::FindOrder(const TOrderList& List, const std::string& strClOrdID,
                                                TDateTime dtCreation, std::int64_t nVelmarID,
                                                std::int64_t nMessageID) const {
  // An intact list does its own search. The walk below is for a list with an empty slot, where
  // every entry must be tested before it is dereferenced.
  if (!List.HasHoles()) return List.Find(strClOrdID, dtCreation, nVelmarID, nMessageID);
  // A damaged list is walked from the end, and the hole is reported where the walk meets it.
  auto index = static_cast<std::int32_t>(List.size()) - 1;
  // The throw below does not leave this method: a hole ends the search with a log entry and the
  // result -1.
  try {
    for (; index >= 0; --index) {
      if (!List[index]) throw EListError("The order list holds no order at " + std::to_string(index));
      const TRoteamentoOrder& order = *List[index];
      // The match is tested before the age, so a closed order that is itself the one sought is
      // still found. For an order created at 10:00, a closed one last updated at 09:30 ends the
      // walk, while one updated at 10:05 does not.
      if (TOrderList::Matches(order, strClOrdID, nVelmarID, nMessageID)) return index;
      // Everything before a closed order that is older than the one sought is closed and older still.
      if (IsClosed(order) && order.LastUpdate() < dtCreation) return -1;
    }
  } catch (const std::exception& error) {
    // The id of the entry before the failing index helps to place the hole in the log. It is -1
    // when there is no such entry or when that slot is empty too.
    const std::int64_t prefetch = index > 0 && List[index - 1] ? List[index - 1]->VelmarID() : -1;
    TExceptionObject::SilentException(this, fmt::format("TRoteamentoBasicAccount.FindOrder ERROR={} AccountID={} "
                                                        "CorretoraID={} Prefetch={}",
                                                        error.what(), m_strAccountID, m_nCorretoraID, prefetch));
  }
  return -1;
}

void TRoteamentoBasicAccount::RepositionOrder(TOrderList& List, std::int32_t nIndex) { List.Reposition(nIndex); }

TRoteamentoOrder* TRoteamentoBasicAccount::GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID,
                                                    std::int64_t nMessageID) const {
  // The order of the lists decides which entry wins if several match: today's first, then history,
  // then replay.
  for (const TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersHistory, &m_lstOrdersReplay}) {
    if (const auto index = IndexOfOrder(*list, strClOrdID, nVelmarID, nMessageID); index >= 0) {
      return (*list)[index].get();
    }
  }
  return nullptr;
}

bool TRoteamentoBasicAccount::TryQueryOrder(const std::string& a_strClOrdID, std::int64_t a_nVelmarID,
                                            TRoteamentoOrder*& a_Order) const {
  // The result is written on every path, so after a failed search the caller holds null and not an
  // old pointer. The search climbs from master to master until an account is no sub-account or has
  // no master.
  a_Order = GetOrder(a_strClOrdID, a_nVelmarID, -1);
  if (!a_Order && IsSubAccount()) {
    if (const auto* master = GetMasterAccount()) return master->TryQueryOrder(a_strClOrdID, a_nVelmarID, a_Order);
  }
  return a_Order != nullptr;
}

bool TRoteamentoBasicAccount::HasMessage(std::int64_t nMessageID) const {
  return IndexOfOrder(m_lstOrdersToday, "", -1, nMessageID) >= 0 ||
         IndexOfOrder(m_lstOrdersReplay, "", -1, nMessageID) >= 0;
}

std::int32_t TRoteamentoBasicAccount::GetOrderCount(bool bReplay) const {
  return static_cast<std::int32_t>((bReplay ? m_lstOrdersReplay : m_lstOrdersToday).size());
}

TRoteamentoOrder* TRoteamentoBasicAccount::GetOrderItems(bool bReplay, std::int32_t nIndex) const {
  const auto& list = bReplay ? m_lstOrdersReplay : m_lstOrdersToday;
  // Valid indexes run from 0 to one less than the count for the same bReplay. Any other gives
  // null, as can happen to a caller that loops with a count taken earlier.
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= list.size()) return nullptr;
  return list[nIndex].get();
}

void TRoteamentoBasicAccount::ClearAllOrders() {
  // The position lets go of the trades it shares with the account before they are freed.
  if (m_Position) m_Position->ClearOrders(true);
  // Each temporary takes over the old contents and is destroyed at the end of its statement, so a
  // list is already empty while its old orders go.
  for (TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersHistory, &m_lstOrdersReplay}) TOrderList().swap(*list);
  TPositionTradeList().swap(m_lstTrades);
  AppendLogRoteamento("TRoteamentoBasicAccount.ClearAllOrders: BrokerID={} AccountID={}", m_nCorretoraID,
                      m_strAccountID);
}

// Gives the latest of three moments: the adjusted exchange date, the update of the last order in
// today's list, and that of the closed order nearest the end. With a last order at 10:05 and that
// closed one at 10:20, the result is 10:20.
TDateTime TRoteamentoBasicAccount::GetLastOrderUpdate() const {
  TDateTime latest = m_TradingDates.GetExchangeDateAjusted(false);
  // To the millisecond, and an order's moment wins a tie.
  const auto consider = [&](TDateTime moment) {
    if (DateTimeToMilliseconds(moment) >= DateTimeToMilliseconds(latest)) latest = moment;
  };
  if (m_lstOrdersToday.empty()) return latest;
  consider(m_lstOrdersToday.back()->LastUpdate());
  for (auto order = m_lstOrdersToday.rbegin(); order != m_lstOrdersToday.rend(); ++order) {
    if (IsClosed(**order)) {
      consider((*order)->LastUpdate());
      break;
    }
  }
  return latest;
}

TDateTime TRoteamentoBasicAccount::GetLastTradeUpdate() const {
  // Zero stands for an account without trades; otherwise the last entry speaks for the whole list.
  return m_lstTrades.empty() ? 0 : m_lstTrades.back()->dtDate;
}

std::uint32_t TRoteamentoBasicAccount::TradesChecksum(std::int32_t nCount) {
  // This test keeps the subtraction below from wrapping. When it returns 0, no trade has been
  // dropped.
  if (m_lstTrades.empty() || nCount < 0 || m_lstTrades.size() < static_cast<std::size_t>(nCount)) return 0;
  const auto firstVouched = m_lstTrades.size() - static_cast<std::size_t>(nCount);
  // The server sums the same values the same way, wrapping.
  std::uint32_t sum = 0;
  // With five trades and nCount 3, firstVouched is 2: the entries 4, 3 and 2 are summed, and 0 and
  // 1 are dropped below. A count of 0 sums nothing and drops them all.
  for (auto index = m_lstTrades.size(); index > firstVouched; --index) {
    const PositionTradeRec& trade = *m_lstTrades[index - 1];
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
  const auto older = m_lstTrades.begin() + static_cast<std::ptrdiff_t>(firstVouched);
  if (m_Position) {
    for (auto trade = m_lstTrades.begin(); trade != older; ++trade) m_Position->RemoveHistoryTrade(**trade);
  }
  m_lstTrades.erase(m_lstTrades.begin(), older);
  return sum;
}

}  // namespace velmar
