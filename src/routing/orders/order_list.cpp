#include "routing/orders/order_list.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>

#include "platform/exceptions.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

bool IsClosed(const TRoteamentoOrder& order) { return order.CloseDate() != 0; }

const TRoteamentoOrder& OrderAt(const std::vector<TOrderList::TEntry>& items, std::size_t index) {
  if (!items[index]) throw EListError("The order list holds no order at " + std::to_string(index));
  return *items[index];
}

template <class TByID, class TID>
void Note(TByID& byID, const TID& id, const TRoteamentoOrder* order) {
  const auto [first, last] = byID.equal_range(id);
  if (std::none_of(first, last, [&](const auto& entry) { return entry.second == order; })) byID.emplace(id, order);
}

template <class TByID, class TID>
void Forget(TByID& byID, const TID& id, const TRoteamentoOrder* order) {
  auto [entry, last] = byID.equal_range(id);
  while (entry != last) entry = entry->second == order ? byID.erase(entry) : std::next(entry);
}

// Moves the order from the id it was kept under to its id now; `none` is the id under which nothing is kept.
template <class TByID, class TID>
[[gnu::always_inline]] inline void Rekey(TByID& byID, TID& kept, const std::type_identity_t<TID>& id,
                                         const std::type_identity_t<TID>& none, const TRoteamentoOrder* order) {
  if (kept == id) return;
  // The index holds the order under the ids that the list keeps for it and no others, so one kept under none of this
  // kind goes in without a look: an order's first client order id mostly comes with its first report.
  if (kept == none) {
    kept = id;
    byID.emplace(kept, order);
    return;
  }
  Forget(byID, kept, order);
  kept = id;
  if (kept != none) Note(byID, kept, order);
}

// The closed orders, ordered by place, learn whether an order of the list is closed now. An order that stands after
// the last of them is not among them, and goes in at their end: most changes are of the newest orders, which stand
// last.
template <class TClosed>
void RefreshClosed(TClosed& closed, const TRoteamentoOrder& order) {
  if (closed.empty() || (*closed.rbegin())->m_ListPlace.m_nListIndex < order.m_ListPlace.m_nListIndex) {
    if (IsClosed(order)) closed.insert(closed.end(), &order);
    return;
  }
  closed.erase(&order);
  if (IsClosed(order)) closed.insert(&order);
}

// The list writes the place of an order that it sees as const through its index; every order is made non-const.
TOrderListPlace& PlaceRecord(const TRoteamentoOrder& order) { return const_cast<TRoteamentoOrder&>(order).m_ListPlace; }

}  // namespace

TOrderList::TOrderList() = default;

TOrderList::~TOrderList() { clear(); }

TOrderList::TOrderList(TOrderList&& Other) noexcept { swap(Other); }

TOrderList& TOrderList::operator=(TOrderList&& Other) noexcept {
  if (this != &Other) {
    clear();
    swap(Other);
  }
  return *this;
}

bool TOrderList::Matches(const TRoteamentoOrder& Order, const std::string& strClOrdID, std::int64_t nVelmarID,
                         std::int64_t nMessageID) {
  if (!strClOrdID.empty() && !Order.ClOrdID().empty()) return strClOrdID == Order.ClOrdID();
  return (nMessageID != -1 && nMessageID == Order.MessageID()) || (nVelmarID != -1 && nVelmarID == Order.VelmarID());
}

bool TOrderList::MayStandAfter(const TRoteamentoOrder& Order, const TRoteamentoOrder& Before) {
  if (IsClosed(Order) == IsClosed(Before)) return Before.LastUpdate() <= Order.LastUpdate();
  return !IsClosed(Order);
}

bool TOrderList::TByPlace::operator()(const TRoteamentoOrder* Left, const TRoteamentoOrder* Right) const {
  return Left->m_ListPlace.m_nListIndex < Right->m_ListPlace.m_nListIndex;
}

void TOrderList::Place(std::size_t nFirst, std::size_t nLast) {
  TEntry* items = m_lstItems.data();
  for (std::size_t index = nFirst; index < nLast; ++index) {
    if (TRoteamentoOrder* order = items[index].m_pOrder)
      order->m_ListPlace.m_nListIndex = static_cast<std::int32_t>(index);
  }
}

void TOrderList::NoteClosed(const TRoteamentoOrder& Order) {
  if (IsClosed(Order)) m_lstClosed.insert(&Order);
}

void TOrderList::ForgetClosed(const TRoteamentoOrder& Order) { m_lstClosed.erase(&Order); }

bool TOrderList::ClosedOlderAfter(std::int32_t nIndex, TDateTime stopBefore) const {
  for (auto order = m_lstClosed.rbegin(); order != m_lstClosed.rend() && (*order)->m_ListPlace.m_nListIndex > nIndex;
       ++order) {
    if ((*order)->LastUpdate() < stopBefore) return true;
  }
  return false;
}

void TOrderList::Adopt(TRoteamentoOrder& Order) {
  Order.m_ListPlace.m_pList = this;
  AddKeys(Order);
}

TOrderList::TKeys* TOrderList::KeysOf(const TRoteamentoOrder& Order) {
  TOrderListPlace& place = PlaceRecord(Order);
  if (place.m_pKeysOf == this) return &place.m_Keys;
  const auto found = m_dctKeys.find(&Order);
  return found != m_dctKeys.end() ? &found->second : nullptr;
}

TOrderList::TKeys& TOrderList::KeepKeys(const TRoteamentoOrder& Order) {
  TOrderListPlace& place = PlaceRecord(Order);
  if (place.m_pKeysOf == this) return place.m_Keys;
  if (const auto found = m_dctKeys.find(&Order); found != m_dctKeys.end()) return found->second;
  if (place.m_pList != this || place.m_pKeysOf) return m_dctKeys[&Order];
  place.m_pKeysOf = this;
  ++m_nOwnKeys;
  return place.m_Keys;
}

void TOrderList::AddKeys(const TRoteamentoOrder& Order) {
  TKeys& keys = KeepKeys(Order);
  // The entry under a client order id kept before views the text that is about to change.
  if (!keys.strClOrdID.empty()) Forget(m_dctByClOrdID, keys.strClOrdID, &Order);
  keys = {.strClOrdID = Order.ClOrdID(), .nVelmarID = Order.VelmarID(), .nMessageID = Order.MessageID()};
  if (!keys.strClOrdID.empty()) Note(m_dctByClOrdID, keys.strClOrdID, &Order);
  if (keys.nVelmarID != -1) Note(m_dctByVelmarID, keys.nVelmarID, &Order);
  if (keys.nMessageID != -1) Note(m_dctByMessageID, keys.nMessageID, &Order);
}

void TOrderList::RemoveKeys(const TRoteamentoOrder& Order) {
  TKeys* keys = KeysOf(Order);
  if (!keys) return;
  if (!keys->strClOrdID.empty()) Forget(m_dctByClOrdID, keys->strClOrdID, &Order);
  if (keys->nVelmarID != -1) Forget(m_dctByVelmarID, keys->nVelmarID, &Order);
  if (keys->nMessageID != -1) Forget(m_dctByMessageID, keys->nMessageID, &Order);
  if (TOrderListPlace& place = PlaceRecord(Order); place.m_pKeysOf == this) {
    place.m_pKeysOf = nullptr;
    place.m_Keys = {};
    --m_nOwnKeys;
  } else {
    m_dctKeys.erase(&Order);
  }
}

void TOrderList::ForgetPair(std::size_t nIndex) {
  if (nIndex == 0 || nIndex >= m_lstOutOfOrder.size()) return;
  m_nOutOfOrder -= m_lstOutOfOrder[nIndex];
  m_lstOutOfOrder[nIndex] = 0;
}

void TOrderList::CountPair(std::size_t nIndex) {
  if (nIndex == 0 || nIndex >= m_lstItems.size()) return;
  const TEntry& order = m_lstItems[nIndex];
  const TEntry& before = m_lstItems[nIndex - 1];
  if (!order || !before || MayStandAfter(*order, *before)) return;
  m_lstOutOfOrder[nIndex] = 1;
  ++m_nOutOfOrder;
}

const TOrderList::TEntry& TOrderList::push_back(TItem Order) {
  if (Order) {
    Adopt(*Order);
  } else {
    ++m_nHoles;
  }
  TEntry entry;
  entry.m_pOrder = Order.release();
  m_lstItems.push_back(entry);
  m_lstOutOfOrder.push_back(0);
  CountPair(m_lstItems.size() - 1);
  Place(m_lstItems.size() - 1, m_lstItems.size());
  if (m_lstItems.back()) NoteClosed(*m_lstItems.back());
  return m_lstItems.back();
}

const TOrderList::TEntry& TOrderList::emplace_back(TItem Order) { return push_back(std::move(Order)); }

TOrderList::TItem TOrderList::Take(std::size_t nIndex) {
  if (m_lstItems[nIndex]) ForgetClosed(*m_lstItems[nIndex]);
  ForgetPair(nIndex);
  ForgetPair(nIndex + 1);
  TItem order(m_lstItems[nIndex].m_pOrder);
  const auto at = static_cast<std::ptrdiff_t>(nIndex);
  m_lstItems.erase(m_lstItems.begin() + at);
  m_lstOutOfOrder.erase(m_lstOutOfOrder.begin() + at);
  CountPair(nIndex);
  Place(nIndex, m_lstItems.size());
  if (order) {
    RemoveKeys(*order);
    order->m_ListPlace.m_pList = nullptr;
    order->m_ListPlace.m_nListIndex = -1;
  } else {
    --m_nHoles;
  }
  return order;
}

TOrderList TOrderList::TakeNamed(const std::vector<bool>& Named) {
  TOrderList taken;
  // One pass: the orders kept close up behind each other, and everything the index knows of places is built again.
  std::size_t kept = 0;
  for (std::size_t index = 0; index < m_lstItems.size(); ++index) {
    if (!Named[index]) {
      m_lstItems[kept] = m_lstItems[index];
      ++kept;
      continue;
    }
    TItem order(m_lstItems[index].m_pOrder);
    RemoveKeys(*order);
    order->m_ListPlace.m_pList = nullptr;
    order->m_ListPlace.m_nListIndex = -1;
    taken.push_back(std::move(order));
  }
  m_lstItems.resize(kept);
  m_lstOutOfOrder.assign(kept, 0);
  m_nOutOfOrder = 0;
  m_lstClosed.clear();
  Place(0, kept);
  for (std::size_t index = 0; index < kept; ++index) {
    CountPair(index);
    if (m_lstItems[index]) NoteClosed(*m_lstItems[index]);
  }
  return taken;
}

void TOrderList::erase(std::size_t nIndex) { Take(nIndex); }

void TOrderList::erase(const_iterator Item) { Take(static_cast<std::size_t>(Item - m_lstItems.begin())); }

void TOrderList::clear() {
  // The orders are freed once the list no longer knows them.
  std::vector<TEntry> items;
  items.swap(m_lstItems);
  m_lstOutOfOrder.clear();
  m_nOutOfOrder = 0;
  m_nHoles = 0;
  m_nOwnKeys = 0;
  m_dctByClOrdID.clear();
  m_dctKeys.clear();
  m_dctByVelmarID.clear();
  m_dctByMessageID.clear();
  m_lstClosed.clear();
  for (const TEntry& order : items) {
    if (!order) continue;
    order->m_ListPlace.m_pList = nullptr;
    order->m_ListPlace.m_nListIndex = -1;
    if (order->m_ListPlace.m_pKeysOf == this) order->m_ListPlace.m_pKeysOf = nullptr;
  }
  for (const TEntry& order : items) delete order.m_pOrder;
}

void TOrderList::swap(TOrderList& Other) noexcept {
  m_lstItems.swap(Other.m_lstItems);
  m_lstOutOfOrder.swap(Other.m_lstOutOfOrder);
  std::swap(m_nOutOfOrder, Other.m_nOutOfOrder);
  std::swap(m_nHoles, Other.m_nHoles);
  std::swap(m_nOwnKeys, Other.m_nOwnKeys);
  m_dctKeys.swap(Other.m_dctKeys);
  m_dctByClOrdID.swap(Other.m_dctByClOrdID);
  m_dctByVelmarID.swap(Other.m_dctByVelmarID);
  m_dctByMessageID.swap(Other.m_dctByMessageID);
  m_lstClosed.swap(Other.m_lstClosed);
  // An order that keeps its keys kept those of the list that held it, which is now the other one.
  for (TOrderList* list : {this, &Other}) {
    for (const TEntry& order : list->m_lstItems) {
      if (!order) continue;
      order->m_ListPlace.m_pList = list;
      if (order->m_ListPlace.m_pKeysOf) order->m_ListPlace.m_pKeysOf = list;
    }
  }
}

void TOrderList::Rotate(std::size_t nFirst, std::size_t nMiddle, std::size_t nLast) {
  if (nFirst >= nMiddle || nMiddle >= nLast) return;
  // Inside each of the two runs the neighbours stay the same; only the pairs where they meet change.
  ForgetPair(nFirst);
  ForgetPair(nMiddle);
  ForgetPair(nLast);
  const auto at = [](auto& items, std::size_t index) { return items.begin() + static_cast<std::ptrdiff_t>(index); };
  // An order moves by one place each of those it passes: one move apiece, where a rotation swaps. The others keep
  // their order among themselves, so only the moving one leaves the closed orders and comes back.
  const TRoteamentoOrder* single = nullptr;
  if (nMiddle - nFirst == 1) {
    single = m_lstItems[nFirst].get();
    if (single) ForgetClosed(*single);
    const TEntry moved = m_lstItems[nFirst];
    std::move(at(m_lstItems, nMiddle), at(m_lstItems, nLast), at(m_lstItems, nFirst));
    m_lstItems[nLast - 1] = moved;
  } else if (nLast - nMiddle == 1) {
    single = m_lstItems[nMiddle].get();
    if (single) ForgetClosed(*single);
    const TEntry moved = m_lstItems[nMiddle];
    std::move_backward(at(m_lstItems, nFirst), at(m_lstItems, nMiddle), at(m_lstItems, nLast));
    m_lstItems[nFirst] = moved;
  } else {
    std::rotate(at(m_lstItems, nFirst), at(m_lstItems, nMiddle), at(m_lstItems, nLast));
  }
  std::rotate(at(m_lstOutOfOrder, nFirst), at(m_lstOutOfOrder, nMiddle), at(m_lstOutOfOrder, nLast));
  Place(nFirst, nLast);
  if (single) {
    NoteClosed(*single);
  } else {
    m_lstClosed.clear();
    for (const TEntry& order : m_lstItems) {
      if (order) NoteClosed(*order);
    }
  }
  CountPair(nFirst);
  CountPair(nFirst + (nLast - nMiddle));
  CountPair(nLast);
}

void TOrderList::Reposition(std::int32_t nIndex) {
  if (m_lstItems.size() < 2 || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_lstItems.size()) return;
  const auto index = static_cast<std::size_t>(nIndex);
  const auto last = m_lstItems.size() - 1;
  const TRoteamentoOrder& order = OrderAt(m_lstItems, index);
  // The rest of the list is in order when no pair but the order's own two is out of it, and its neighbours may
  // stand one after the other.
  const std::size_t own = m_lstOutOfOrder[index] + (index < last ? m_lstOutOfOrder[index + 1] : 0);
  const bool restSorted =
      m_nHoles == 0 && m_nOutOfOrder == own &&
      (index == 0 || index == last || MayStandAfter(*m_lstItems[index + 1], *m_lstItems[index - 1]));
  std::size_t target = 0;
  if (restSorted) {
    // An order that may stand after the one before it, but not after the one after it, stands where the search below
    // would put it: most changes leave the order where it stands.
    if ((index == 0 || MayStandAfter(order, *m_lstItems[index - 1])) &&
        (index == last || !MayStandAfter(order, *m_lstItems[index + 1]))) {
      return;
    }
    // The place after the last of the others after which the order may stand, counted without the order.
    const auto without = [&](std::size_t other) -> const TRoteamentoOrder& {
      return *m_lstItems[other < index ? other : other + 1];
    };
    std::size_t low = 0;
    std::size_t high = last;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (MayStandAfter(order, without(middle))) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    target = low;
  } else {
    if (index == last && MayStandAfter(order, OrderAt(m_lstItems, index - 1))) return;
    // The first item from the end, the order itself left out, after which it may stand.
    auto place = static_cast<std::ptrdiff_t>(last);
    while (place >= 0 && (static_cast<std::size_t>(place) == index ||
                          !MayStandAfter(order, OrderAt(m_lstItems, static_cast<std::size_t>(place))))) {
      --place;
    }
    target = static_cast<std::ptrdiff_t>(index) < place ? static_cast<std::size_t>(place)
                                                        : static_cast<std::size_t>(place + 1);
  }
  if (target > index) Rotate(index, index + 1, target + 1);
  if (target < index) Rotate(target, index, index + 1);
}

std::int32_t TOrderList::PlaceOf(const TRoteamentoOrder& Order) const {
  const std::int32_t index = Order.m_ListPlace.m_nListIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= m_lstItems.size()) return -1;
  return m_lstItems[index].get() == &Order ? index : -1;
}

std::int32_t TOrderList::Lookup(const std::string& strClOrdID, std::optional<TDateTime> stopBefore,
                                std::int64_t nVelmarID, std::int64_t nMessageID) const {
  if (m_nHoles > 0) {
    return stopBefore ? WalkFind(strClOrdID, *stopBefore, nVelmarID, nMessageID)
                      : WalkIndexOf(strClOrdID, nVelmarID, nMessageID);
  }
  // The walk from the end answers the last match, unless it meets a closed order older than the moment first. An
  // order that carries more than one of the ids is looked at once for each.
  std::int32_t last = -1;
  const auto take = [&](const auto& byID, const auto& id) {
    for (auto [entry, end] = byID.equal_range(id); entry != end; ++entry) {
      const TRoteamentoOrder* order = entry->second;
      if (Matches(*order, strClOrdID, nVelmarID, nMessageID)) last = std::max(last, PlaceOf(*order));
    }
  };
  if (nVelmarID != -1) take(m_dctByVelmarID, nVelmarID);
  if (nMessageID != -1) take(m_dctByMessageID, nMessageID);
  // The dearest look comes last, and is left out when a number found the last order, after which none stands: the
  // newest order mostly matches a result by its message id before its client order id is known.
  if (!strClOrdID.empty() && static_cast<std::size_t>(last + 1) != m_lstItems.size()) take(m_dctByClOrdID, strClOrdID);
  if (last < 0 || !stopBefore) return last;
  if (m_nOutOfOrder > 0) return ClosedOlderAfter(last, *stopBefore) ? -1 : last;
  // In the sorted list the closed orders older than the moment are the first ones, so one of them stands after the
  // match exactly when the order right after it is one.
  const auto after = static_cast<std::size_t>(last) + 1;
  if (after == m_lstItems.size()) return last;
  const TRoteamentoOrder& next = *m_lstItems[after];
  return IsClosed(next) && next.LastUpdate() < *stopBefore ? -1 : last;
}

std::int32_t TOrderList::IndexOf(const std::string& strClOrdID, std::int64_t nVelmarID, std::int64_t nMessageID) const {
  return Lookup(strClOrdID, std::nullopt, nVelmarID, nMessageID);
}

std::int32_t TOrderList::Find(const std::string& strClOrdID, TDateTime stopBefore, std::int64_t nVelmarID,
                              std::int64_t nMessageID) const {
  return Lookup(strClOrdID, stopBefore, nVelmarID, nMessageID);
}

std::int32_t TOrderList::WalkIndexOf(const std::string& strClOrdID, std::int64_t nVelmarID,
                                     std::int64_t nMessageID) const {
  for (auto index = static_cast<std::int32_t>(m_lstItems.size()) - 1; index >= 0; --index) {
    if (m_lstItems[index] && Matches(*m_lstItems[index], strClOrdID, nVelmarID, nMessageID)) return index;
  }
  return -1;
}

std::int32_t TOrderList::WalkFind(const std::string& strClOrdID, TDateTime stopBefore, std::int64_t nVelmarID,
                                  std::int64_t nMessageID) const {
  for (auto index = static_cast<std::int32_t>(m_lstItems.size()) - 1; index >= 0; --index) {
    const TRoteamentoOrder& order = OrderAt(m_lstItems, static_cast<std::size_t>(index));
    if (Matches(order, strClOrdID, nVelmarID, nMessageID)) return index;
    // Everything before a closed order that is older than the one sought is closed and older still.
    if (IsClosed(order) && order.LastUpdate() < stopBefore) return -1;
  }
  return -1;
}

void TOrderList::OrderChanging(const TRoteamentoOrder& Order) {
  TOrderListPlace& place = PlaceRecord(Order);
  place.m_pChangingIn = this;
  place.m_nChangingFrom = PlaceOf(Order);
}

void TOrderList::OrderChanged(const TRoteamentoOrder& Order) {
  // Only the ids that moved move in the index; most changes move the order's last update alone.
  if (TKeys* keys = KeysOf(Order); !keys) {
    AddKeys(Order);
  } else {
    Rekey(m_dctByClOrdID, keys->strClOrdID, Order.ClOrdID(), std::string(), &Order);
    Rekey(m_dctByVelmarID, keys->nVelmarID, Order.VelmarID(), -1, &Order);
    Rekey(m_dctByMessageID, keys->nMessageID, Order.MessageID(), -1, &Order);
  }
  if (PlaceOf(Order) >= 0) RefreshClosed(m_lstClosed, Order);
  TOrderListPlace& record = PlaceRecord(Order);
  if (record.m_pChangingIn != this) return;
  const std::int32_t place = record.m_nChangingFrom;
  record.m_pChangingIn = nullptr;
  record.m_nChangingFrom = -1;
  if (place >= 0 && static_cast<std::size_t>(place) < m_lstItems.size() && m_lstItems[place].get() == &Order) {
    const auto index = static_cast<std::size_t>(place);
    for (const std::size_t pair : {index, index + 1}) {
      ForgetPair(pair);
      CountPair(pair);
    }
    return;
  }
  // The list moved while the order changed: every pair is looked at again.
  for (std::size_t pair = 1; pair < m_lstItems.size(); ++pair) {
    ForgetPair(pair);
    CountPair(pair);
  }
}

bool TOrderList::IndexAgrees() const {
  TOrderList fresh;
  std::size_t holes = 0;
  std::size_t outOfOrder = 0;
  for (std::size_t index = 0; index < m_lstItems.size(); ++index) {
    const TEntry& order = m_lstItems[index];
    if (!order) ++holes;
    if (order) fresh.AddKeys(*order);
    if (index > 0 && order && m_lstItems[index - 1] && !MayStandAfter(*order, *m_lstItems[index - 1])) ++outOfOrder;
  }
  const auto sameSets = [](const auto& mine, const auto& theirs) {
    // The same entries as often on both sides.
    const auto count = [](const auto& byID, const auto& id, const TRoteamentoOrder* order) {
      const auto [first, last] = byID.equal_range(id);
      return std::count_if(first, last, [&](const auto& entry) { return entry.second == order; });
    };
    return mine.size() == theirs.size() && std::ranges::all_of(mine, [&](const auto& entry) {
             return count(mine, entry.first, entry.second) == count(theirs, entry.first, entry.second);
           });
  };
  std::size_t marked = 0;
  for (const std::uint8_t mark : m_lstOutOfOrder) marked += mark;
  return holes == m_nHoles && outOfOrder == m_nOutOfOrder && marked == m_nOutOfOrder &&
         m_lstOutOfOrder.size() == m_lstItems.size() && m_nOwnKeys + m_dctKeys.size() == m_lstItems.size() - m_nHoles &&
         sameSets(m_dctByClOrdID, fresh.m_dctByClOrdID) && sameSets(m_dctByVelmarID, fresh.m_dctByVelmarID) &&
         sameSets(m_dctByMessageID, fresh.m_dctByMessageID) &&
         std::ranges::all_of(m_lstItems,
                             [&](const TEntry& order) { return !order || order->m_ListPlace.m_pList == this; }) &&
         std::ranges::all_of(m_lstItems, [&](const TEntry& order) { return !order || PlaceOf(*order) >= 0; }) &&
         std::ranges::all_of(
             m_lstItems,
             [&](const TEntry& order) { return !order || IsClosed(*order) == m_lstClosed.contains(order.get()); }) &&
         static_cast<std::size_t>(std::ranges::count_if(
             m_lstItems, [&](const TEntry& order) { return order && IsClosed(*order); })) == m_lstClosed.size();
}

}  // namespace velmar
