// A list of an account's orders, which owns them and keeps an index of them: by client order id, own id and message
// id, and whether the list stands in its sort order (closed orders, then open ones, each group by last update). Every
// change of the list goes through it, and an order tells the list that holds it when it changes one of its ids, its
// last update or its close date, so that the index always answers what the walks from the end would. The orders
// stand in a tree of pieces (order_list_tree.h): putting one in, moving it and taking it out cost the same whatever
// the list's length. Lives where its account lives: on the connector thread under the engine lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/memory_pool.h"
#include "core/number_index.h"
#include "platform/date_time.h"
#include "routing/orders/order_list_place.h"
#include "routing/orders/order_list_tree.h"

namespace velmar {

class TRoteamentoOrder;

class TOrderList {
 public:
  using TItem = std::unique_ptr<TRoteamentoOrder>;
  using TEntry = TOrderListEntry;
  using const_iterator = TOrderListTree::const_iterator;
  using const_reverse_iterator = TOrderListTree::const_reverse_iterator;

  TOrderList();
  ~TOrderList();
  TOrderList(TOrderList&& Other) noexcept;
  TOrderList& operator=(TOrderList&& Other) noexcept;
  TOrderList(const TOrderList&) = delete;
  TOrderList& operator=(const TOrderList&) = delete;

  std::size_t size() const { return m_lstItems.size(); }
  bool empty() const { return m_lstItems.empty(); }
  // Each a walk down the tree of pieces, but for the piece read last and the one after it.
  const TEntry& operator[](std::size_t nIndex) const { return m_lstItems[nIndex]; }
  const TEntry& front() const { return m_lstItems[0]; }
  const TEntry& back() const { return m_lstItems.back(); }
  const_iterator begin() const { return m_lstItems.begin(); }
  const_iterator end() const { return m_lstItems.end(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // A null item is a hole: the list is then damaged, and the lookups walk it as the plain functions do.
  const TEntry& push_back(TItem Order);
  const TEntry& emplace_back(TItem Order);
  // Removes the item and hands its order to the caller.
  TItem Take(std::size_t nIndex);
  void erase(std::size_t nIndex);
  void erase(const_iterator Item);
  // Removes the orders that the predicate names, keeping the others in their order, and hands them over in theirs.
  template <class Predicate>
  TOrderList TakeIf(Predicate&& Names) {
    std::vector<bool> named;
    named.reserve(m_lstItems.size());
    for (const TEntry& item : m_lstItems) named.push_back(item && Names(*item));
    return TakeNamed(named);
  }
  void clear();
  void swap(TOrderList& Other) noexcept;
  // Moves all its orders, in their order and with their index, to a new list that it returns, and shows each order to
  // `Visit` as it goes: one walk over the orders where a move and a walk of the caller's would take two. This list is
  // left empty.
  std::unique_ptr<TOrderList> HandOver(const std::function<void(TRoteamentoOrder&)>& Visit);

  // Moves the item at nIndex to the place that the sort order gives it among the others.
  void Reposition(std::int32_t nIndex);

  // The last order, from the end, that matches the ids; -1 for none.
  std::int32_t IndexOf(const std::string& strClOrdID, std::int64_t nVelmarID, std::int64_t nMessageID) const;
  // The same, but a closed order older than stopBefore, met from the end before a match, ends the search with -1.
  std::int32_t Find(const std::string& strClOrdID, TDateTime stopBefore, std::int64_t nVelmarID,
                    std::int64_t nMessageID) const;
  // The walks themselves, which look at every order from the end. The find walk throws EListError at a hole.
  std::int32_t WalkIndexOf(const std::string& strClOrdID, std::int64_t nVelmarID, std::int64_t nMessageID) const;
  std::int32_t WalkFind(const std::string& strClOrdID, TDateTime stopBefore, std::int64_t nVelmarID,
                        std::int64_t nMessageID) const;

  bool HasHoles() const { return m_nHoles > 0; }
  bool IsSorted() const { return m_lstItems.OutOfOrderCount() == 0; }
  // Whether the index agrees with the items, as built afresh from them; for tests.
  bool IndexAgrees() const;

  // Sent by an order of this list around a change of its ids or its place in the sort order.
  void OrderChanging(const TRoteamentoOrder& Order);
  void OrderChanged(const TRoteamentoOrder& Order);

  // An order matches by its client order id when both carry one, or else by its message id or own id; -1 never
  // matches an id.
  static bool Matches(const TRoteamentoOrder& Order, const std::string& strClOrdID, std::int64_t nVelmarID,
                      std::int64_t nMessageID);
  // Closed orders come first, then open ones, each group ascending by its last update.
  static bool MayStandAfter(const TRoteamentoOrder& Order, const TRoteamentoOrder& Before);

 private:
  using TKeys = TOrderListKeys;

  TOrderList TakeNamed(const std::vector<bool>& Named);
  // Swaps the items and the index alone; the orders still name the list that held them.
  void SwapContents(TOrderList& Other) noexcept;
  void Adopt(TRoteamentoOrder& Order);
  void AddKeys(const TRoteamentoOrder& Order);
  void RemoveKeys(const TRoteamentoOrder& Order);
  // The ids under which the index holds the order, or null; and where to keep them, made when missing.
  TKeys* KeysOf(const TRoteamentoOrder& Order);
  const TKeys* KeysOf(const TRoteamentoOrder& Order) const;
  // The order goes in under the client order id kept for it, and it and the others held under it learn whether it is
  // alone there.
  void NoteClOrdID(TKeys& Keys, const TRoteamentoOrder& Order);
  // Likewise under the message id kept for it, from the one it was kept under before.
  void NoteMessageID(TKeys& Keys, const TRoteamentoOrder& Order, std::int64_t nBefore);
  TKeys& KeepKeys(const TRoteamentoOrder& Order);
  // What the item at the spot is, closed or open and its last update: with no change under way what the tree keeps,
  // which is then the order's own and spares a visit to an order that the report does not name; else the order's.
  TOrderListTree::TKey KeyAt(TOrderListTree::TSpot Spot) const;
  // Pair nIndex is the item at nIndex after the one before it; out of order when it may not stand there.
  void ForgetPair(std::size_t nIndex);
  void CountPair(std::size_t nIndex);
  void ForgetPair(TOrderListTree::TSpot Spot);
  void CountPair(TOrderListTree::TSpot Spot);
  // The item at nFrom leaves and comes back at nTo of the list without it; the pairs that it leaves and makes are
  // counted again, the others keep their marks.
  void Move(std::size_t nFrom, std::size_t nTo);
  // The index of the last item but nIndex, from the end, after which the order may stand, or -1: what the walk from
  // the end finds, read from what the tree keeps and, for the orders whose change is under way, from the orders. A hole
  // after that item throws EListError, as the walk that meets it does.
  std::ptrdiff_t LastToFollow(const TRoteamentoOrder& Order, std::size_t nIndex) const;
  std::int32_t Lookup(const std::string& strClOrdID, std::optional<TDateTime> stopBefore, std::int64_t nVelmarID,
                      std::int64_t nMessageID) const;
  // Where the order stands, or -1.
  std::int32_t PlaceOf(const TRoteamentoOrder& Order) const;
  // Whether a closed order older than the moment stands after nIndex.
  bool ClosedOlderAfter(std::int32_t nIndex, TDateTime stopBefore) const;
  // The list keeps what the order is now: closed or open, and its last update.
  void RefreshKey(TOrderListTree::TSpot Spot);

  // The items, each with its pair's mark and whether it counts among the closed orders.
  TOrderListTree m_lstItems;
  std::size_t m_nHoles = 0;
  // The orders that told this list of a change not yet ended: what the tree keeps of them may no longer be theirs.
  std::vector<const TRoteamentoOrder*> m_lstChanging;
  // The keys of the orders that keep this list's keys in their place, and of the others that it heard of.
  std::size_t m_nOwnKeys = 0;
  std::unordered_map<const TRoteamentoOrder*, TKeys> m_dctKeys;
  // Each order at most once under an id; nearly every id names one order, so an entry is one node of its own. A client
  // order id is held as a view into the order's keys that this list keeps, which outlive its entry: an entry goes
  // before the kept id changes or goes.
  using TByText =
      std::unordered_multimap<std::string_view, const TRoteamentoOrder*, std::hash<std::string_view>,
                              std::equal_to<std::string_view>,
                              TPoolNodeAllocator<std::pair<const std::string_view, const TRoteamentoOrder*>>>;
  TByText m_dctByClOrdID;
  // The numbers' entries stand in one array each, the id beside its order, so that a report's look-up under its own id
  // reads one line where a bucket and a node elsewhere were read.
  using TByNumber = TNumberIndex<const TRoteamentoOrder>;
  TByNumber m_dctByVelmarID;
  TByNumber m_dctByMessageID;
};

}  // namespace velmar
