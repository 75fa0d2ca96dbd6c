#include "routing/orders/order_list.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/exceptions.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

bool IsClosed(const TRoteamentoOrder& order) { return order.CloseDate() != 0; }

TOrderListTree::TKey KeyOf(const TRoteamentoOrder& order) {
  return {.bClosed = IsClosed(order), .dtLastUpdate = order.LastUpdate()};
}

TOrderListTree::TKey KeyOf(const TOrderList::TEntry& item) { return item ? KeyOf(*item) : TOrderListTree::TKey{}; }

// MayStandAfter on the keys of two orders.
bool KeyMayFollow(TOrderListTree::TKey key, TOrderListTree::TKey before) {
  if (key.bClosed == before.bClosed) return before.dtLastUpdate <= key.dtLastUpdate;
  return !key.bClosed;
}

[[noreturn]] void NoOrderAt(std::size_t index) {
  throw EListError("The order list holds no order at " + std::to_string(index));
}

const TRoteamentoOrder& OrderOf(const TOrderList::TEntry& item, std::size_t index) {
  if (!item) NoOrderAt(index);
  return *item;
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
  // kind goes in without a look.
  if (kept == none) {
    kept = id;
    byID.emplace(kept, order);
    return;
  }
  Forget(byID, kept, order);
  kept = id;
  if (kept != none) Note(byID, kept, order);
}

void AskForWhole(const TRoteamentoOrder& order) {
  constexpr std::size_t line = 64;
  const auto* start = reinterpret_cast<const char*>(&order);
  for (std::size_t offset = 0; offset < sizeof order; offset += line) __builtin_prefetch(start + offset);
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

const TOrderList::TKeys* TOrderList::KeysOf(const TRoteamentoOrder& Order) const {
  const TOrderListPlace& place = Order.m_ListPlace;
  if (place.m_pKeysOf == this) return &place.m_Keys;
  const auto found = m_dctKeys.find(&Order);
  return found != m_dctKeys.end() ? &found->second : nullptr;
}

// Holds the order once under the id; whether no other order is held there, each other one held there learning, by the
// flag of its keys that the list finds, that it is not alone.
template <class TByID, class TID, class TKeysOf>
bool NoteAlone(TByID& byID, const TID& id, const TRoteamentoOrder& order, bool TOrderListKeys::*alone,
               const TKeysOf& keysOf) {
  bool single = true;
  bool held = false;
  const auto [first, last] = byID.equal_range(id);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == &order) {
      held = true;
      continue;
    }
    single = false;
    if (TOrderListKeys* other = keysOf(*entry->second)) other->*alone = false;
  }
  if (!held) byID.emplace(id, &order);
  return single;
}

void TOrderList::NoteClOrdID(TKeys& Keys, const TRoteamentoOrder& Order) {
  Keys.bClOrdIDAlone = false;
  if (Keys.strClOrdID.empty()) return;
  const auto keysOf = [this](const TRoteamentoOrder& other) { return KeysOf(other); };
  Keys.bClOrdIDAlone = NoteAlone(m_dctByClOrdID, Keys.strClOrdID, Order, &TKeys::bClOrdIDAlone, keysOf);
}

void TOrderList::NoteMessageID(TKeys& Keys, const TRoteamentoOrder& Order, std::int64_t nBefore) {
  if (nBefore != -1 && nBefore != Keys.nMessageID) Forget(m_dctByMessageID, nBefore, &Order);
  Keys.bMessageIDAlone = false;
  if (Keys.nMessageID == -1) return;
  const auto keysOf = [this](const TRoteamentoOrder& other) { return KeysOf(other); };
  Keys.bMessageIDAlone = NoteAlone(m_dctByMessageID, Keys.nMessageID, Order, &TKeys::bMessageIDAlone, keysOf);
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
  NoteClOrdID(keys, Order);
  if (keys.nVelmarID != -1) Note(m_dctByVelmarID, keys.nVelmarID, &Order);
  NoteMessageID(keys, Order, -1);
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

TOrderListTree::TKey TOrderList::KeyAt(TOrderListTree::TSpot Spot) const {
  if (!m_lstChanging.empty()) return KeyOf(Spot.Entry());
  return {.bClosed = m_lstItems.Closed(Spot), .dtLastUpdate = m_lstItems.LastUpdate(Spot)};
}

void TOrderList::ForgetPair(std::size_t nIndex) {
  if (nIndex == 0 || nIndex >= m_lstItems.size()) return;
  ForgetPair(m_lstItems.Locate(nIndex));
}

void TOrderList::ForgetPair(TOrderListTree::TSpot Spot) {
  if (Spot) m_lstItems.SetOutOfOrder(Spot, false);
}

void TOrderList::CountPair(std::size_t nIndex) {
  if (nIndex == 0 || nIndex >= m_lstItems.size()) return;
  CountPair(m_lstItems.Locate(nIndex));
}

void TOrderList::CountPair(TOrderListTree::TSpot Spot) {
  if (!Spot) return;
  const TOrderListTree::TSpot before = TOrderListTree::Prev(Spot);
  if (!before) return;
  const TEntry& order = Spot.Entry();
  const TEntry& previous = before.Entry();
  if (!order || !previous || KeyMayFollow(KeyAt(Spot), KeyAt(before))) return;
  m_lstItems.SetOutOfOrder(Spot, true);
}

void TOrderList::RefreshKey(TOrderListTree::TSpot Spot) { m_lstItems.SetKey(Spot, KeyOf(Spot.Entry())); }

const TOrderList::TEntry& TOrderList::push_back(TItem Order) {
  if (Order) {
    Adopt(*Order);
  } else {
    ++m_nHoles;
  }
  TEntry entry;
  entry.m_pOrder = Order.release();
  m_lstItems.Insert(m_lstItems.size(), entry, KeyOf(entry));
  CountPair(m_lstItems.Last());
  return m_lstItems.back();
}

const TOrderList::TEntry& TOrderList::emplace_back(TItem Order) { return push_back(std::move(Order)); }

TOrderList::TItem TOrderList::Take(std::size_t nIndex) {
  const TOrderListTree::TSpot spot = m_lstItems.Locate(nIndex);
  ForgetPair(TOrderListTree::Next(spot));
  TItem order(m_lstItems.Erase(spot).m_pOrder);
  CountPair(nIndex);
  if (order) {
    RemoveKeys(*order);
    order->m_ListPlace.m_pList = nullptr;
  } else {
    --m_nHoles;
  }
  return order;
}

TOrderList TOrderList::TakeNamed(const std::vector<bool>& Named) {
  TOrderList taken;
  // One pass: the orders kept close up behind each other in pieces built again, their pairs counted afresh.
  std::vector<TEntry> items(m_lstItems.begin(), m_lstItems.end());
  m_lstItems.clear();
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (!Named[index]) {
      m_lstItems.Insert(m_lstItems.size(), items[index], KeyOf(items[index]));
      continue;
    }
    TItem order(items[index].m_pOrder);
    RemoveKeys(*order);
    order->m_ListPlace.m_pList = nullptr;
    taken.push_back(std::move(order));
  }
  for (TOrderListTree::TSpot spot = m_lstItems.empty() ? TOrderListTree::TSpot{} : m_lstItems.Locate(0); spot;
       spot = TOrderListTree::Next(spot)) {
    CountPair(spot);
  }
  return taken;
}

void TOrderList::erase(std::size_t nIndex) { Take(nIndex); }

void TOrderList::erase(const_iterator Item) { Take(static_cast<std::size_t>(Item - m_lstItems.begin())); }

void TOrderList::clear() {
  // The orders are freed once the list no longer knows them.
  std::vector<TEntry> items(m_lstItems.begin(), m_lstItems.end());
  m_lstItems.clear();
  m_nHoles = 0;
  m_nOwnKeys = 0;
  m_lstChanging.clear();
  m_dctByClOrdID.clear();
  m_dctKeys.clear();
  m_dctByVelmarID.clear();
  m_dctByMessageID.clear();
  for (const TEntry& order : items) {
    if (!order) continue;
    order->m_ListPlace.m_pList = nullptr;
    if (order->m_ListPlace.m_pKeysOf == this) order->m_ListPlace.m_pKeysOf = nullptr;
  }
  for (const TEntry& order : items) delete order.m_pOrder;
}

void TOrderList::SwapContents(TOrderList& Other) noexcept {
  m_lstItems.swap(Other.m_lstItems);
  std::swap(m_nHoles, Other.m_nHoles);
  std::swap(m_nOwnKeys, Other.m_nOwnKeys);
  m_dctKeys.swap(Other.m_dctKeys);
  m_dctByClOrdID.swap(Other.m_dctByClOrdID);
  m_dctByVelmarID.swap(Other.m_dctByVelmarID);
  m_dctByMessageID.swap(Other.m_dctByMessageID);
}

void TOrderList::swap(TOrderList& Other) noexcept {
  SwapContents(Other);
  // An order that keeps its keys kept those of the list that held it, which is now the other one.
  for (TOrderList* list : {this, &Other}) {
    for (const TEntry& order : list->m_lstItems) {
      if (!order) continue;
      order->m_ListPlace.m_pList = list;
      if (order->m_ListPlace.m_pKeysOf) order->m_ListPlace.m_pKeysOf = list;
    }
  }
}

std::unique_ptr<TOrderList> TOrderList::HandOver(const std::function<void(TRoteamentoOrder&)>& Visit) {
  auto taken = std::make_unique<TOrderList>();
  taken->SwapContents(*this);
  for (const TEntry& order : *taken) {
    if (!order) continue;
    order->m_ListPlace.m_pList = taken.get();
    if (order->m_ListPlace.m_pKeysOf) order->m_ListPlace.m_pKeysOf = taken.get();
    Visit(*order);
  }
  return taken;
}

void TOrderList::Move(std::size_t nFrom, std::size_t nTo) {
  const TOrderListTree::TSpot from = m_lstItems.Locate(nFrom);
  const TOrderListTree::TSpot following = TOrderListTree::Next(from);
  ForgetPair(following);
  // The pieces may join or split under the erase and the insert: the orders around are found again in their pieces,
  // which costs less than a walk down the tree; a hole has no piece of its own and is found by its index.
  const TRoteamentoOrder* next = following ? following.Entry().get() : nullptr;
  const TEntry entry = m_lstItems.Erase(from);
  if (next) {
    CountPair(m_lstItems.SpotOf(*next));
  } else {
    CountPair(nFrom);
  }
  m_lstItems.Insert(nTo, entry, KeyOf(entry));
  const TOrderListTree::TSpot spot = entry ? m_lstItems.SpotOf(*entry) : m_lstItems.Locate(nTo);
  const TOrderListTree::TSpot after = TOrderListTree::Next(spot);
  ForgetPair(after);
  CountPair(spot);
  CountPair(after);
}

void TOrderList::Reposition(std::int32_t nIndex) {
  if (m_lstItems.size() < 2 || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_lstItems.size()) return;
  const auto index = static_cast<std::size_t>(nIndex);
  const auto last = m_lstItems.size() - 1;
  const TOrderListTree::TSpot spot = m_lstItems.Locate(index);
  const TRoteamentoOrder& order = OrderOf(spot.Entry(), index);
  const TOrderListTree::TSpot before = TOrderListTree::Prev(spot);
  const TOrderListTree::TSpot after = TOrderListTree::Next(spot);
  // The rest of the list is in order when no pair but the order's own two is out of it, and its neighbours may
  // stand one after the other.
  const std::size_t own = (m_lstItems.OutOfOrder(spot) ? 1 : 0) + (after && m_lstItems.OutOfOrder(after) ? 1 : 0);
  const bool restSorted = m_nHoles == 0 && m_lstItems.OutOfOrderCount() == own &&
                          (!before || !after || KeyMayFollow(KeyAt(after), KeyAt(before)));
  std::size_t target = 0;
  if (restSorted) {
    // An order that may stand after the one before it, but not after the one after it, stands where the search below
    // would put it: most changes leave the order where it stands.
    const TOrderListTree::TKey key = KeyOf(order);
    if ((!before || KeyMayFollow(key, KeyAt(before))) && (!after || !KeyMayFollow(key, KeyAt(after)))) {
      return;
    }
    // The place after the last of the others after which the order may stand, counted without the order. With no
    // change under way the pieces keep what every order is, and in the sorted rest the orders that the order may
    // follow come first: one walk down the tree from the right finds the last of them. The other closed orders then
    // stand before the open ones, within the first of the list's closed count and one (the order itself may stand
    // among them), so that an order that closes, which follows closed ones only, is looked for below that: the walk
    // goes down from the left to the last closed order, past no open one.
    if (m_lstChanging.empty()) {
      const std::size_t before = key.bClosed ? m_lstItems.ClosedCount() + 1 : m_lstItems.size();
      const std::ptrdiff_t place =
          m_lstItems.LastMayPrecede(key, before, [&](TOrderListTree::TSpot, std::size_t at) { return at != index; });
      target = static_cast<std::ptrdiff_t>(index) < place ? static_cast<std::size_t>(place)
                                                          : static_cast<std::size_t>(place + 1);
      if (target != index) Move(index, target);
      return;
    }
    // Otherwise the search reads what the pieces keep of each order, which is the order's own unless its change is
    // under way; the place found is the order's when the orders on either side of it say so, and is otherwise looked
    // for in the orders.
    const auto without = [&](std::size_t other) { return m_lstItems.Locate(other < index ? other : other + 1); };
    const auto mayFollowKept = [&](TOrderListTree::TSpot other) {
      if (IsClosed(order) == m_lstItems.Closed(other)) return m_lstItems.LastUpdate(other) <= order.LastUpdate();
      return !IsClosed(order);
    };
    const auto search = [&](const auto& mayFollow) {
      std::size_t low = 0;
      std::size_t high = last;
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (mayFollow(without(middle))) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      return low;
    };
    const auto mayFollowOrder = [&](TOrderListTree::TSpot other) { return MayStandAfter(order, *other.Entry()); };
    target = search(mayFollowKept);
    if ((target > 0 && !mayFollowOrder(without(target - 1))) || (target < last && mayFollowOrder(without(target)))) {
      target = search(mayFollowOrder);
    }
  } else {
    if (index == last && MayStandAfter(order, OrderOf(before.Entry(), index - 1))) return;
    // Directly after the first item from the end, the order itself left out, after which it may stand.
    const std::ptrdiff_t place = LastToFollow(order, index);
    target = static_cast<std::ptrdiff_t>(index) < place ? static_cast<std::size_t>(place)
                                                        : static_cast<std::size_t>(place + 1);
  }
  if (target != index) Move(index, target);
}

std::ptrdiff_t TOrderList::LastToFollow(const TRoteamentoOrder& Order, std::size_t nIndex) const {
  // The tree keeps what each order is unless its change is under way: those orders are asked themselves.
  std::ptrdiff_t place = m_lstItems.LastMayPrecede(KeyOf(Order), [&](TOrderListTree::TSpot spot, std::size_t at) {
    return at != nIndex && spot.Entry()->m_ListPlace.m_pChangingIn != this;
  });
  for (const TRoteamentoOrder* other : m_lstChanging) {
    if (other->m_ListPlace.m_pList != this) continue;
    const TOrderListTree::TSpot spot = m_lstItems.SpotOf(*other);
    if (!spot) continue;
    const auto at = static_cast<std::ptrdiff_t>(m_lstItems.IndexOf(spot));
    if (at > place && static_cast<std::size_t>(at) != nIndex && MayStandAfter(Order, *other)) place = at;
  }
  if (const std::ptrdiff_t hole = m_lstItems.LastHole(); hole > place) NoOrderAt(static_cast<std::size_t>(hole));
  return place;
}

std::int32_t TOrderList::PlaceOf(const TRoteamentoOrder& Order) const {
  if (Order.m_ListPlace.m_pList != this) return -1;
  const TOrderListTree::TSpot spot = m_lstItems.SpotOf(Order);
  return spot ? static_cast<std::int32_t>(m_lstItems.IndexOf(spot)) : -1;
}

bool TOrderList::ClosedOlderAfter(std::int32_t nIndex, TDateTime stopBefore) const {
  const auto from = static_cast<std::size_t>(nIndex) + 1;
  // The tree keeps what each order is unless its change is under way: those orders are asked themselves.
  const auto settled = [&](TOrderListTree::TSpot spot, std::size_t) {
    return spot.Entry()->m_ListPlace.m_pChangingIn != this;
  };
  if (m_lstItems.LastClosedBefore(from, stopBefore, settled) >= 0) return true;
  return std::ranges::any_of(m_lstChanging, [&](const TRoteamentoOrder* order) {
    if (order->m_ListPlace.m_pList != this || !IsClosed(*order) || !(order->LastUpdate() < stopBefore)) return false;
    const TOrderListTree::TSpot spot = m_lstItems.SpotOf(*order);
    return spot && m_lstItems.IndexOf(spot) >= from;
  });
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
  // An order found again under another id stands where it was placed: mostly one order matches under every id.
  const TRoteamentoOrder* placed = nullptr;
  TOrderListTree::TSpot lastSpot;
  const auto take = [&](const auto& byID, const auto& id) {
    for (auto [entry, end] = byID.equal_range(id); entry != end; ++entry) {
      const TRoteamentoOrder* order = entry->second;
      // In a day of many orders the one found has mostly left the caches, and whoever looked it up reads much of it:
      // all of it is asked for at once, before its ids and its place are read a line at a time.
      if (order != placed) AskForWhole(*order);
      if (order == placed || !Matches(*order, strClOrdID, nVelmarID, nMessageID)) continue;
      if (order->m_ListPlace.m_pList != this) continue;
      const TOrderListTree::TSpot spot = m_lstItems.SpotOf(*order);
      if (!spot) continue;
      if (const auto place = static_cast<std::int32_t>(m_lstItems.IndexOf(spot)); place > last) {
        last = place;
        placed = order;
        lastSpot = spot;
      }
    }
  };
  if (nVelmarID != -1) take(m_dctByVelmarID, nVelmarID);
  // The look under the message id is left out when the order found is the only one held under it; and so is the look
  // under the client order id. The dearest look comes last, and is left out too when a number found the last order,
  // after which none stands: the newest order mostly matches a result by its message id before its client order id is
  // known.
  const TKeys* keys = placed ? KeysOf(*placed) : nullptr;
  if (nMessageID != -1 && !(keys && keys->bMessageIDAlone && keys->nMessageID == nMessageID)) {
    take(m_dctByMessageID, nMessageID);
    keys = placed ? KeysOf(*placed) : nullptr;
  }
  const bool alone = keys && keys->bClOrdIDAlone && keys->strClOrdID == strClOrdID;
  if (!strClOrdID.empty() && !alone && static_cast<std::size_t>(last + 1) != m_lstItems.size()) {
    take(m_dctByClOrdID, strClOrdID);
  }
  if (last >= 0) TOrderListTree::AskForSpot(lastSpot);
  if (last < 0 || !stopBefore) return last;
  if (!IsSorted()) return ClosedOlderAfter(last, *stopBefore) ? -1 : last;
  // In the sorted list the closed orders older than the moment are the first ones, so one of them stands after the
  // match exactly when the order right after it is one.
  const TOrderListTree::TSpot after = TOrderListTree::Next(lastSpot);
  if (!after) return last;
  const TRoteamentoOrder& next = *after.Entry();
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
  auto index = static_cast<std::int32_t>(m_lstItems.size()) - 1;
  for (auto item = rbegin(); item != rend(); ++item, --index) {
    if (*item && Matches(**item, strClOrdID, nVelmarID, nMessageID)) return index;
  }
  return -1;
}

std::int32_t TOrderList::WalkFind(const std::string& strClOrdID, TDateTime stopBefore, std::int64_t nVelmarID,
                                  std::int64_t nMessageID) const {
  auto index = static_cast<std::int32_t>(m_lstItems.size()) - 1;
  for (auto item = rbegin(); item != rend(); ++item, --index) {
    const TRoteamentoOrder& order = OrderOf(*item, static_cast<std::size_t>(index));
    if (Matches(order, strClOrdID, nVelmarID, nMessageID)) return index;
    // Everything before a closed order that is older than the one sought is closed and older still.
    if (IsClosed(order) && order.LastUpdate() < stopBefore) return -1;
  }
  return -1;
}

void TOrderList::OrderChanging(const TRoteamentoOrder& Order) {
  TOrderListPlace& place = PlaceRecord(Order);
  if (place.m_pChangingIn != this) m_lstChanging.push_back(&Order);
  place.m_pChangingIn = this;
  place.m_nChangingFrom = PlaceOf(Order);
}

void TOrderList::OrderChanged(const TRoteamentoOrder& Order) {
  // Only the ids that moved move in the index; most changes move the order's last update alone.
  if (TKeys* keys = KeysOf(Order); !keys) {
    AddKeys(Order);
  } else {
    if (keys->strClOrdID != Order.ClOrdID()) {
      if (!keys->strClOrdID.empty()) Forget(m_dctByClOrdID, keys->strClOrdID, &Order);
      keys->strClOrdID = Order.ClOrdID();
      NoteClOrdID(*keys, Order);
    }
    Rekey(m_dctByVelmarID, keys->nVelmarID, Order.VelmarID(), -1, &Order);
    if (keys->nMessageID != Order.MessageID())
      NoteMessageID(*keys, Order, std::exchange(keys->nMessageID, Order.MessageID()));
  }
  const TOrderListTree::TSpot spot =
      Order.m_ListPlace.m_pList == this ? m_lstItems.SpotOf(Order) : TOrderListTree::TSpot{};
  if (spot) RefreshKey(spot);
  TOrderListPlace& record = PlaceRecord(Order);
  if (record.m_pChangingIn != this) return;
  const std::int32_t place = record.m_nChangingFrom;
  std::erase(m_lstChanging, &Order);
  record.m_pChangingIn = nullptr;
  record.m_nChangingFrom = -1;
  if (place >= 0 && spot && m_lstItems.IndexOf(spot) == static_cast<std::size_t>(place)) {
    for (const TOrderListTree::TSpot pair : {spot, TOrderListTree::Next(spot)}) {
      ForgetPair(pair);
      CountPair(pair);
    }
    return;
  }
  // The list moved while the order changed: every pair is looked at again.
  for (TOrderListTree::TSpot pair = m_lstItems.empty() ? TOrderListTree::TSpot{} : m_lstItems.Locate(0); pair;
       pair = TOrderListTree::Next(pair)) {
    ForgetPair(pair);
    CountPair(pair);
  }
}

bool TOrderList::IndexAgrees() const {
  TOrderList fresh;
  std::size_t holes = 0;
  std::size_t outOfOrder = 0;
  std::size_t closed = 0;
  bool placed = true;
  const TRoteamentoOrder* before = nullptr;
  std::size_t index = 0;
  for (const TEntry& order : m_lstItems) {
    if (!order) ++holes;
    if (order) fresh.AddKeys(*order);
    if (const TKeys* keys = order ? KeysOf(*order) : nullptr; keys && keys->bClOrdIDAlone) {
      placed = placed && m_dctByClOrdID.count(keys->strClOrdID) == 1;
    }
    if (index > 0 && order && before && !MayStandAfter(*order, *before)) ++outOfOrder;
    if (order) {
      closed += IsClosed(*order) ? 1 : 0;
      const TOrderListTree::TSpot spot = m_lstItems.SpotOf(*order);
      placed = placed && order->m_ListPlace.m_pList == this && spot && m_lstItems.IndexOf(spot) == index &&
               m_lstItems.Closed(spot) == IsClosed(*order) && m_lstItems.LastUpdate(spot) == order->LastUpdate();
    }
    before = order.get();
    ++index;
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
  return m_lstItems.Agrees() && index == m_lstItems.size() && placed && holes == m_nHoles &&
         outOfOrder == m_lstItems.OutOfOrderCount() && closed == m_lstItems.ClosedCount() &&
         m_nOwnKeys + m_dctKeys.size() == m_lstItems.size() - m_nHoles &&
         sameSets(m_dctByClOrdID, fresh.m_dctByClOrdID) && sameSets(m_dctByVelmarID, fresh.m_dctByVelmarID) &&
         sameSets(m_dctByMessageID, fresh.m_dctByMessageID);
}

}  // namespace velmar
