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

using TOrderList = TRoteamentoBasicAccount::TOrderList;

bool IsClosed(const TRoteamentoOrder& order) { return order.CloseDate() != 0; }

// Client order ids decide when both sides carry one; -1 never matches an id.
bool Matches(const TRoteamentoOrder& order, const std::string& strClOrdID, std::int64_t nVelmarID,
             std::int64_t nMessageID) {
  if (!strClOrdID.empty() && !order.ClOrdID().empty()) return strClOrdID == order.ClOrdID();
  return (nMessageID != -1 && nMessageID == order.MessageID()) || (nVelmarID != -1 && nVelmarID == order.VelmarID());
}

// Closed orders come first, then open ones, each group ascending by its last update.
bool MayStandAfter(const TRoteamentoOrder& order, const TRoteamentoOrder& before) {
  if (IsClosed(order) == IsClosed(before)) return before.LastUpdate() <= order.LastUpdate();
  return !IsClosed(order);
}

const TRoteamentoOrder& OrderAt(const TOrderList& list, std::size_t index) {
  if (!list[index]) throw EListError("The order list holds no order at " + std::to_string(index));
  return *list[index];
}

}  // namespace

std::int32_t TRoteamentoBasicAccount::IndexOfOrder(const TOrderList& List, const std::string& strClOrdID,
                                                   std::int64_t nVelmarID, std::int64_t nMessageID) {
  for (auto index = static_cast<std::int32_t>(List.size()) - 1; index >= 0; --index) {
    if (List[index] && Matches(*List[index], strClOrdID, nVelmarID, nMessageID)) return index;
  }
  return -1;
}

std::int32_t TRoteamentoBasicAccount::FindOrder(const TOrderList& List, const std::string& strClOrdID,
                                                TDateTime dtCreation, std::int64_t nVelmarID,
                                                std::int64_t nMessageID) const {
  auto index = static_cast<std::int32_t>(List.size()) - 1;
  try {
    for (; index >= 0; --index) {
      const auto& order = OrderAt(List, index);
      if (Matches(order, strClOrdID, nVelmarID, nMessageID)) return index;
      // Everything before a closed order that is older than the one sought is closed and older still.
      if (IsClosed(order) && order.LastUpdate() < dtCreation) return -1;
    }
  } catch (const std::exception& error) {
    const std::int64_t prefetch = index > 0 && List[index - 1] ? List[index - 1]->VelmarID() : -1;
    TExceptionObject::SilentException(this, fmt::format("TRoteamentoBasicAccount.FindOrder ERROR={} AccountID={} "
                                                        "CorretoraID={} Prefetch={}",
                                                        error.what(), m_strAccountID, m_nCorretoraID, prefetch));
  }
  return -1;
}

void TRoteamentoBasicAccount::RepositionOrder(TOrderList& List, std::int32_t nIndex) {
  if (List.size() < 2 || nIndex < 0 || static_cast<std::size_t>(nIndex) >= List.size()) return;
  const auto last = static_cast<std::int32_t>(List.size()) - 1;
  const TRoteamentoOrder& order = OrderAt(List, nIndex);
  if (nIndex == last && MayStandAfter(order, OrderAt(List, nIndex - 1))) return;
  // The first item from the end, the order itself left out, after which it may stand; -1 for none.
  auto place = last;
  while (place >= 0 && (place == nIndex || !MayStandAfter(order, OrderAt(List, place)))) --place;
  // Its index once it stands there. Only the items between its old and its new place move, by one.
  const auto target = place > nIndex ? place : place + 1;
  const auto at = [&](std::int32_t index) { return List.begin() + index; };
  if (target > nIndex) std::rotate(at(nIndex), at(nIndex + 1), at(target + 1));
  if (target < nIndex) std::rotate(at(target), at(nIndex), at(nIndex + 1));
}

TRoteamentoBasicAccount::TOrderIndex::TOrderIndex(TOrderList& List) : m_List(List) { Rebuild(); }

void TRoteamentoBasicAccount::TOrderIndex::Rebuild() {
  m_dctByClOrdID.clear();
  m_dctByVelmarID.clear();
  m_dctByMessageID.clear();
  m_nSeen = m_List.size();
  m_bHoled = std::ranges::any_of(m_List, [](const auto& order) { return !order; });
  if (m_bHoled) return;
  for (const auto& order : m_List) Updated(*order);
  m_bSorted = true;
  for (std::size_t index = 1; index < m_List.size() && m_bSorted; ++index) {
    m_bSorted = MayStandAfter(*m_List[index], *m_List[index - 1]);
  }
}

void TRoteamentoBasicAccount::TOrderIndex::Appended(const TRoteamentoOrder& Order) {
  Updated(Order);
  ++m_nSeen;
}

void TRoteamentoBasicAccount::TOrderIndex::Updated(const TRoteamentoOrder& Order) {
  const auto note = [&](auto& byID, const auto& id) {
    auto& orders = byID[id];
    if (std::ranges::find(orders, &Order) == orders.end()) orders.push_back(&Order);
  };
  if (!Order.ClOrdID().empty()) note(m_dctByClOrdID, Order.ClOrdID());
  if (Order.VelmarID() != -1) note(m_dctByVelmarID, Order.VelmarID());
  if (Order.MessageID() != -1) note(m_dctByMessageID, Order.MessageID());
}

void TRoteamentoBasicAccount::TOrderIndex::Refresh() {
  if (m_nSeen != m_List.size()) Rebuild();
}

std::vector<const TRoteamentoOrder*> TRoteamentoBasicAccount::TOrderIndex::Candidates(const std::string& strClOrdID,
                                                                                      std::int64_t nVelmarID,
                                                                                      std::int64_t nMessageID) const {
  std::vector<const TRoteamentoOrder*> candidates;
  const auto take = [&](const auto& byID, const auto& id) {
    const auto found = byID.find(id);
    if (found == byID.end()) return;
    for (const TRoteamentoOrder* order : found->second) {
      if (std::ranges::find(candidates, order) == candidates.end()) candidates.push_back(order);
    }
  };
  // An order matches by its client order id, or else by one of the other two ids.
  if (!strClOrdID.empty()) take(m_dctByClOrdID, strClOrdID);
  if (nVelmarID != -1) take(m_dctByVelmarID, nVelmarID);
  if (nMessageID != -1) take(m_dctByMessageID, nMessageID);
  return candidates;
}

std::int32_t TRoteamentoBasicAccount::TOrderIndex::SortedIndexOf(const TRoteamentoOrder& Order) const {
  // The orders that may stand after it and it after them share its place in the order; it is one of them.
  const auto first =
      std::ranges::partition_point(m_List, [&](const auto& item) { return !MayStandAfter(*item, Order); });
  const auto end = std::ranges::partition_point(m_List, [&](const auto& item) { return MayStandAfter(Order, *item); });
  for (auto item = first; item < end; ++item) {
    if (item->get() == &Order) return static_cast<std::int32_t>(item - m_List.begin());
  }
  return -1;
}

std::int32_t TRoteamentoBasicAccount::TOrderIndex::Find(const std::string& strClOrdID,
                                                        std::optional<TDateTime> stopBefore, std::int64_t nVelmarID,
                                                        std::int64_t nMessageID) const {
  const std::vector<const TRoteamentoOrder*> candidates = Candidates(strClOrdID, nVelmarID, nMessageID);
  if (candidates.empty()) return -1;
  if (!m_bSorted) return Walk(candidates, strClOrdID, stopBefore, nVelmarID, nMessageID);
  // The walk from the end answers the last match, unless it meets a closed order older than the moment first. In
  // the sorted list those are the first ones.
  std::int32_t last = -1;
  for (const TRoteamentoOrder* order : candidates) {
    if (!Matches(*order, strClOrdID, nVelmarID, nMessageID)) continue;
    const std::int32_t index = SortedIndexOf(*order);
    if (index < 0) return Walk(candidates, strClOrdID, stopBefore, nVelmarID, nMessageID);
    last = std::max(last, index);
  }
  if (last < 0 || !stopBefore) return last;
  const auto older = std::ranges::partition_point(
      m_List, [&](const auto& item) { return IsClosed(*item) && item->LastUpdate() < *stopBefore; });
  return last >= older - m_List.begin() - 1 ? last : -1;
}

std::int32_t TRoteamentoBasicAccount::TOrderIndex::Walk(const std::vector<const TRoteamentoOrder*>& candidates,
                                                        const std::string& strClOrdID,
                                                        std::optional<TDateTime> stopBefore, std::int64_t nVelmarID,
                                                        std::int64_t nMessageID) const {
  for (auto index = static_cast<std::int32_t>(m_List.size()) - 1; index >= 0; --index) {
    const TRoteamentoOrder& order = *m_List[index];
    if (std::ranges::find(candidates, &order) != candidates.end() && Matches(order, strClOrdID, nVelmarID, nMessageID))
      return index;
    if (stopBefore && IsClosed(order) && order.LastUpdate() < *stopBefore) return -1;
  }
  return -1;
}

std::int32_t TRoteamentoBasicAccount::TOrderIndex::IndexOfOrder(const std::string& strClOrdID, std::int64_t nVelmarID,
                                                                std::int64_t nMessageID) {
  Refresh();
  if (m_bHoled) return TRoteamentoBasicAccount::IndexOfOrder(m_List, strClOrdID, nVelmarID, nMessageID);
  return Find(strClOrdID, std::nullopt, nVelmarID, nMessageID);
}

std::int32_t TRoteamentoBasicAccount::TOrderIndex::FindOrder(const TRoteamentoBasicAccount& Account,
                                                             const std::string& strClOrdID, TDateTime dtCreation,
                                                             std::int64_t nVelmarID, std::int64_t nMessageID) {
  Refresh();
  if (m_bHoled) return Account.FindOrder(m_List, strClOrdID, dtCreation, nVelmarID, nMessageID);
  return Find(strClOrdID, dtCreation, nVelmarID, nMessageID);
}

void TRoteamentoBasicAccount::TOrderIndex::RepositionOrder(std::int32_t nIndex) {
  Refresh();
  if (m_bHoled || !m_bSorted || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_List.size()) {
    return TRoteamentoBasicAccount::RepositionOrder(m_List, nIndex);
  }
  // The rest of the list is sorted, so the first item from the end after which the order may stand is the last of
  // those at the front after which it may: counted in the list without the order, as the plain walk sees it.
  const TRoteamentoOrder& order = *m_List[nIndex];
  const auto without = [&](std::int32_t index) -> const TRoteamentoOrder& {
    return *m_List[index < nIndex ? index : index + 1];
  };
  std::int32_t low = 0;
  auto high = static_cast<std::int32_t>(m_List.size()) - 1;
  while (low < high) {
    const std::int32_t middle = low + (high - low) / 2;
    if (MayStandAfter(order, without(middle))) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // `low` orders of the rest stand before it.
  const auto at = [&](std::int32_t index) { return m_List.begin() + index; };
  if (low > nIndex) std::rotate(at(nIndex), at(nIndex + 1), at(low + 1));
  if (low < nIndex) std::rotate(at(low), at(nIndex), at(nIndex + 1));
}

TRoteamentoOrder* TRoteamentoBasicAccount::GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID,
                                                    std::int64_t nMessageID) const {
  for (const TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersHistory, &m_lstOrdersReplay}) {
    if (const auto index = IndexOfOrder(*list, strClOrdID, nVelmarID, nMessageID); index >= 0) {
      return (*list)[index].get();
    }
  }
  return nullptr;
}

bool TRoteamentoBasicAccount::TryQueryOrder(const std::string& a_strClOrdID, std::int64_t a_nVelmarID,
                                            TRoteamentoOrder*& a_Order) const {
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
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= list.size()) return nullptr;
  return list[nIndex].get();
}

void TRoteamentoBasicAccount::ClearAllOrders() {
  // The position lets go of the trades it shares with the account before they are freed.
  if (m_Position) m_Position->ClearOrders(true);
  for (TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersHistory, &m_lstOrdersReplay}) TOrderList().swap(*list);
  TPositionTradeList().swap(m_lstTrades);
  AppendLogRoteamento("TRoteamentoBasicAccount.ClearAllOrders: BrokerID={} AccountID={}", m_nCorretoraID,
                      m_strAccountID);
}

TDateTime TRoteamentoBasicAccount::GetLastOrderUpdate() const {
  TDateTime latest = GetExchangeDateAjusted(false);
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
  return m_lstTrades.empty() ? 0 : m_lstTrades.back()->dtDate;
}

std::uint32_t TRoteamentoBasicAccount::TradesChecksum(std::int32_t nCount) {
  if (m_lstTrades.empty() || nCount < 0 || m_lstTrades.size() < static_cast<std::size_t>(nCount)) return 0;
  const auto firstVouched = m_lstTrades.size() - static_cast<std::size_t>(nCount);
  // The server sums the same values the same way, wrapping.
  std::uint32_t sum = 0;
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
