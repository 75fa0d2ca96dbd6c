// The items of an order list in their order, held in pieces of at most 32 under a tree that counts them, so that
// finding the item at an index, the index of an order, and putting an item in or taking one out cost a walk down or up
// the tree and a shift inside one piece, however long the list: a report that moves an order past a hundred thousand
// others no longer moves them. Each item carries the list's mark of its pair with the one before it, and whether the
// list counts it among its closed orders with the last update it knew of, so that a search for a place reads the
// pieces rather than the orders; the tree keeps the totals, and every node what it holds below it, so that the last
// item that an order may stand after is found by a walk down from the right, whatever lies out of order. Each order
// learns the piece that holds it, and finds its slot there by looking. Lives inside its list: connector thread, under
// the engine lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/date_time.h"

namespace velmar {

class TOrderList;
class TOrderListTree;
class TRoteamentoOrder;

// What a list shows of an item: its order, which the list owns, or null for a hole. A plain pointer underneath, so
// that moving orders about costs what moving pointers does.
class TOrderListEntry {
 public:
  TRoteamentoOrder* get() const { return m_pOrder; }
  TRoteamentoOrder* operator->() const { return m_pOrder; }
  TRoteamentoOrder& operator*() const { return *m_pOrder; }
  explicit operator bool() const { return m_pOrder != nullptr; }
  friend bool operator==(const TOrderListEntry& Entry, std::nullptr_t) { return Entry.m_pOrder == nullptr; }

 private:
  friend class TOrderList;
  friend class TOrderListTree;
  TRoteamentoOrder* m_pOrder = nullptr;
};

struct TOrderListInner;

// A node's place under its parent, the root having none, and what the list knew of the items below it: how many it
// marked closed and how many are holes, and the least last update among the closed orders and among the open ones,
// NaN where none carries one (an update that is NaN follows no order of its kind, and counts for none).
struct TOrderListNode {
  TOrderListInner* m_pParent = nullptr;
  std::uint32_t m_nSlot = 0;   // among the parent's children
  std::uint32_t m_nCount = 0;  // items of a piece, children of an inner node
  std::size_t m_nClosed = 0;
  std::size_t m_nHoles = 0;
  TDateTime m_dtLeastClosed = std::numeric_limits<TDateTime>::quiet_NaN();
  TDateTime m_dtLeastOpen = std::numeric_limits<TDateTime>::quiet_NaN();
};

// Measured with 100,000 open orders of the day against 16 and 64: 32 items cost the fewest instructions and lines read
// from memory per report, a piece's shift and look for an order reading half the lines of one of 64.
inline constexpr std::uint32_t c_nOrderListPiece = 32;
inline constexpr std::uint32_t c_nOrderListFanOut = 64;

struct TOrderListLeaf : TOrderListNode {
  TOrderListLeaf* m_pPrev = nullptr;
  TOrderListLeaf* m_pNext = nullptr;
  TOrderListEntry m_arItems[c_nOrderListPiece];
  std::uint8_t m_arOutOfOrder[c_nOrderListPiece] = {};
  std::uint8_t m_arClosed[c_nOrderListPiece] = {};
  TDateTime m_arUpdates[c_nOrderListPiece] = {};
};

// Its children are all pieces or all inner nodes: every piece stands at the same depth. One room more than the fan-out
// lets a child go in before the node splits.
struct TOrderListInner : TOrderListNode {
  bool m_bLeaves = true;
  std::size_t m_arSizes[c_nOrderListFanOut + 1] = {};  // items under each child
  TOrderListNode* m_arChildren[c_nOrderListFanOut + 1] = {};
  // Each child's least updates, kept beside each other so that the node finds its own without visiting its children.
  TDateTime m_arLeastClosed[c_nOrderListFanOut + 1] = {};
  TDateTime m_arLeastOpen[c_nOrderListFanOut + 1] = {};
};

class TOrderListTree {
 public:
  // Where an item stands: its piece and its slot there; no piece for none.
  struct TSpot {
    TOrderListLeaf* pLeaf = nullptr;
    std::uint32_t nSlot = 0;
    explicit operator bool() const { return pLeaf != nullptr; }
    const TOrderListEntry& Entry() const { return pLeaf->m_arItems[nSlot]; }
  };

  // Steps piece by piece; stepping back from the end finds the last item.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TOrderListEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const TOrderListEntry*;
    using reference = const TOrderListEntry&;

    const_iterator() = default;
    reference operator*() const { return m_pLeaf->m_arItems[m_nSlot]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type nOffset) const { return *(*this + nOffset); }
    const_iterator& operator++() {
      ++m_nIndex;
      if (++m_nSlot == m_pLeaf->m_nCount) {
        m_pLeaf = m_pLeaf->m_pNext;
        m_nSlot = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    const_iterator& operator--();
    const_iterator operator--(int) {
      const_iterator before = *this;
      --*this;
      return before;
    }
    const_iterator& operator+=(difference_type nOffset);
    const_iterator& operator-=(difference_type nOffset) { return *this += -nOffset; }
    friend const_iterator operator+(const_iterator Item, difference_type nOffset) { return Item += nOffset; }
    friend const_iterator operator+(difference_type nOffset, const_iterator Item) { return Item += nOffset; }
    friend const_iterator operator-(const_iterator Item, difference_type nOffset) { return Item -= nOffset; }
    friend difference_type operator-(const const_iterator& Left, const const_iterator& Right) {
      return static_cast<difference_type>(Left.m_nIndex) - static_cast<difference_type>(Right.m_nIndex);
    }
    friend bool operator==(const const_iterator& Left, const const_iterator& Right) {
      return Left.m_nIndex == Right.m_nIndex;
    }
    friend auto operator<=>(const const_iterator& Left, const const_iterator& Right) {
      return Left.m_nIndex <=> Right.m_nIndex;
    }

   private:
    friend class TOrderListTree;
    const_iterator(const TOrderListTree* pTree, std::size_t nIndex);
    const TOrderListTree* m_pTree = nullptr;
    const TOrderListLeaf* m_pLeaf = nullptr;  // null at the end
    std::uint32_t m_nSlot = 0;
    std::size_t m_nIndex = 0;
  };
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  TOrderListTree() = default;
  TOrderListTree(const TOrderListTree&) = delete;
  TOrderListTree& operator=(const TOrderListTree&) = delete;

  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_nSize}; }
  const TOrderListEntry& operator[](std::size_t nIndex) const { return Locate(nIndex).Entry(); }
  const TOrderListEntry& back() const { return m_pLast->m_arItems[m_pLast->m_nCount - 1]; }

  // nIndex must be below size(). Reading the items one after the other walks the pieces in step.
  TSpot Locate(std::size_t nIndex) const;
  // Where the order stands, if in this tree.
  TSpot SpotOf(const TRoteamentoOrder& Order) const;
  std::size_t IndexOf(TSpot Spot) const;
  // The items around one; none past either end.
  static TSpot Next(TSpot Spot);
  static TSpot Prev(TSpot Spot);
  TSpot Last() const { return m_pLast ? TSpot{m_pLast, m_pLast->m_nCount - 1} : TSpot{}; }

  // What the list knew of an order when it last heard of it.
  struct TKey {
    bool bClosed = false;
    TDateTime dtLastUpdate = 0;
  };
  // The item goes in at nIndex, at most size(), unmarked, and its order learns its piece.
  void Insert(std::size_t nIndex, TOrderListEntry Entry, TKey Key);
  // The item leaves, with its marks, and its order forgets its piece.
  TOrderListEntry Erase(TSpot Spot);
  // Every piece goes and its orders forget it; the orders stay the caller's.
  void clear();
  void swap(TOrderListTree& Other) noexcept;

  bool OutOfOrder(TSpot Spot) const { return Spot.pLeaf->m_arOutOfOrder[Spot.nSlot] != 0; }
  void SetOutOfOrder(TSpot Spot, bool bOut);
  std::size_t OutOfOrderCount() const { return m_nOutOfOrder; }
  bool Closed(TSpot Spot) const { return Spot.pLeaf->m_arClosed[Spot.nSlot] != 0; }
  TDateTime LastUpdate(TSpot Spot) const { return Spot.pLeaf->m_arUpdates[Spot.nSlot]; }
  void SetKey(TSpot Spot, TKey Key);
  std::size_t ClosedCount() const { return m_nClosed; }

  // The index of the last item before nBefore that is no hole, whose kept key an order of this key may stand after,
  // and that the test accepts (given its spot and index); -1 for none. Only nodes below which such a key is kept are
  // walked, from the one that holds the item before nBefore, found from the left.
  template <class Accept>
  std::ptrdiff_t LastMayPrecede(TKey Key, std::size_t nBefore, Accept&& Accepts) const {
    return LastWhere(
        {0, nBefore}, [&](const TOrderListInner& inner, std::uint32_t child) { return MayPrecede(inner, child, Key); },
        [&](const TOrderListLeaf& leaf, std::uint32_t slot) { return MayPrecede(leaf, slot, Key); }, Accepts);
  }
  template <class Accept>
  std::ptrdiff_t LastMayPrecede(TKey Key, Accept&& Accepts) const {
    return LastMayPrecede(Key, m_nSize, Accepts);
  }
  // The index of the last item from nFrom on that the list marked closed, with a kept last update before the moment,
  // and that the test accepts; -1 for none.
  template <class Accept>
  std::ptrdiff_t LastClosedBefore(std::size_t nFrom, TDateTime dtBefore, Accept&& Accepts) const {
    return LastWhere(
        {nFrom, m_nSize},
        [&](const TOrderListInner& inner, std::uint32_t child) { return inner.m_arLeastClosed[child] < dtBefore; },
        [&](const TOrderListLeaf& leaf, std::uint32_t slot) {
          return leaf.m_arItems[slot] && leaf.m_arClosed[slot] != 0 && leaf.m_arUpdates[slot] < dtBefore;
        },
        Accepts);
  }
  // The index of the last hole; -1 for none.
  std::ptrdiff_t LastHole() const;
  // Asks for the lines of the piece that a change of the item reads, its marks and those that moving it out shifts, so
  // that they come in while the caller reads the order.
  static void AskForSpot(TSpot Spot);

  // Whether the counts, links, places and what each node holds agree with the items, as found afresh; for tests.
  bool Agrees() const;

 private:
  // Whether an order of this key may stand after some item below the child, by what its parent keeps of it; only an
  // open order looks at the child itself, and only when the parent's least open update is later than the order's.
  static bool MayPrecede(const TOrderListInner& Inner, std::uint32_t nChild, TKey Key) {
    if (Key.bClosed) return Inner.m_arLeastClosed[nChild] <= Key.dtLastUpdate;
    return Inner.m_arLeastOpen[nChild] <= Key.dtLastUpdate || Inner.m_arChildren[nChild]->m_nClosed > 0;
  }
  static bool MayPrecede(const TOrderListLeaf& Leaf, std::uint32_t nSlot, TKey Key) {
    if (!Leaf.m_arItems[nSlot]) return false;
    if (Key.bClosed) return Leaf.m_arClosed[nSlot] != 0 && Leaf.m_arUpdates[nSlot] <= Key.dtLastUpdate;
    return Leaf.m_arClosed[nSlot] != 0 || Leaf.m_arUpdates[nSlot] <= Key.dtLastUpdate;
  }
  // The indexes that a walk looks at: from nFrom on, and before nBefore.
  struct TRange {
    std::size_t nFrom;
    std::size_t nBefore;
  };
  // The last item of the range that passes the slot's test and the caller's, looking only below the children that, by
  // what their parent keeps of them, hold one that passes.
  template <class Holds, class Passes, class Accept>
  std::ptrdiff_t LastWhere(TRange Range, const Holds& NodeHolds, const Passes& SlotPasses, Accept& Accepts) const {
    if (!m_pRoot || Range.nBefore == 0) return -1;
    return LastIn(m_pRoot, m_bRootLeaf, {Range.nFrom, std::min(Range.nBefore, m_nSize), 0, m_nSize}, NodeHolds,
                  SlotPasses, Accepts);
  }
  // Where a walk looks: from which index on and before which, below a node whose items start and end at these
  // indexes; it is only led below a node that holds an item before nBefore.
  struct TReach {
    std::size_t nFrom;
    std::size_t nBefore;
    std::size_t nFirst;
    std::size_t nEnd;
  };
  template <class Holds, class Passes, class Accept>
  static std::ptrdiff_t LastIn(const TOrderListNode* pNode, bool bLeaf, TReach Reach, const Holds& NodeHolds,
                               const Passes& SlotPasses, Accept& Accepts) {
    if (bLeaf) {
      const auto* leaf = static_cast<const TOrderListLeaf*>(pNode);
      const auto below =
          static_cast<std::uint32_t>(std::min<std::size_t>(leaf->m_nCount, Reach.nBefore - Reach.nFirst));
      for (std::uint32_t slot = below; slot-- > 0 && Reach.nFirst + slot >= Reach.nFrom;) {
        if (SlotPasses(*leaf, slot) && Accepts(TSpot{const_cast<TOrderListLeaf*>(leaf), slot}, Reach.nFirst + slot)) {
          return static_cast<std::ptrdiff_t>(Reach.nFirst + slot);
        }
      }
      return -1;
    }
    const auto* inner = static_cast<const TOrderListInner*>(pNode);
    std::size_t end = Reach.nEnd;
    std::uint32_t child = inner->m_nCount;
    if (Reach.nBefore < Reach.nEnd) {
      // The walk starts at the child that holds the item before nBefore.
      end = Reach.nFirst;
      child = 0;
      while (end + inner->m_arSizes[child] < Reach.nBefore) end += inner->m_arSizes[child++];
      end += inner->m_arSizes[child++];
    }
    while (child-- > 0 && end > Reach.nFrom) {
      const std::size_t first = end - inner->m_arSizes[child];
      if (NodeHolds(*inner, child)) {
        const std::ptrdiff_t found = LastIn(inner->m_arChildren[child], inner->m_bLeaves,
                                            {Reach.nFrom, Reach.nBefore, first, end}, NodeHolds, SlotPasses, Accepts);
        if (found >= 0) return found;
      }
      end = first;
    }
    return -1;
  }
  // What a piece holds, counted afresh from its items, and what an inner node holds, from its children's.
  static void Summarize(TOrderListLeaf* pLeaf);
  static void Summarize(TOrderListInner* pInner);
  // The node's least updates, found again from its children's as its parent keeps them, and written to its parent.
  static void SummarizeLeast(TOrderListInner* pInner);
  static void Mirror(const TOrderListNode* pNode);
  // The child's place under its parent moves from one slot to another, with what the parent keeps of it.
  static void MoveChild(TOrderListInner* pFrom, std::uint32_t nFrom, TOrderListInner* pTo, std::uint32_t nTo);
  // An item of this key came below the node: the least updates above it fall to its own where it is less.
  static void Lower(TOrderListNode* pNode, TKey Key);
  // An item of this key left the node: where it was the least, the node and those above it look again.
  static void Raise(TOrderListNode* pNode, bool bLeaf, TKey Key);
  TOrderListLeaf* NewLeaf();
  TOrderListInner* NewInner(bool bLeaves);
  void Free(TOrderListNode* pNode, bool bLeaf);
  // The sizes above a piece move by nDelta, and the counts of closed items and holes of the piece and above it by
  // theirs.
  static void Grow(TOrderListNode* pNode, std::ptrdiff_t nDelta, std::ptrdiff_t nClosed = 0, std::ptrdiff_t nHoles = 0);
  // A new piece after a full one takes the upper half of its items.
  void SplitLeaf(TOrderListLeaf* pLeaf);
  void SplitInner(TOrderListInner* pInner);
  // The half that a split took out goes in beside the node that kept the rest, under its parent or, where it had none,
  // under a new root above both: the tree grows at its top.
  void HangBeside(TOrderListNode* pLeft, std::size_t nLeftSize, TOrderListNode* pRight, std::size_t nRightSize,
                  bool bLeaves);
  // A child goes in under an inner node, which splits when it holds more than the fan-out.
  void AddChild(TOrderListInner* pParent, std::uint32_t nSlot, TOrderListNode* pChild, std::size_t nSize);
  // A piece or inner node left empty goes, and so does a parent that it leaves empty.
  void RemoveEmpty(TOrderListNode* pNode, bool bLeaf);
  void LinkAfter(TOrderListLeaf* pLeaf, TOrderListLeaf* pAfter);
  // A subtree's items, counted afresh, or -1 where a count, link or place disagrees.
  std::ptrdiff_t Check(const TOrderListNode* pNode, bool bLeaf, const TOrderListLeaf*& pExpected) const;

  TOrderListNode* m_pRoot = nullptr;
  bool m_bRootLeaf = true;
  TOrderListLeaf* m_pFirst = nullptr;
  TOrderListLeaf* m_pLast = nullptr;
  std::size_t m_nSize = 0;
  std::size_t m_nOutOfOrder = 0;
  std::size_t m_nClosed = 0;
  // The piece read last and the index of its first item, so that reading the items in turn costs no walk down.
  mutable TSpot m_Finger;
  mutable std::size_t m_nFingerFirst = 0;
  // The nodes live here and are used again once free, so that moving orders about allocates nothing.
  std::deque<TOrderListLeaf> m_lstLeaves;
  std::deque<TOrderListInner> m_lstInners;
  std::vector<TOrderListLeaf*> m_lstFreeLeaves;
  std::vector<TOrderListInner*> m_lstFreeInners;
};

}  // namespace velmar
