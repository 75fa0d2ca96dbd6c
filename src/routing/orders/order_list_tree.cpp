/*
 * Keeps a list's items in linked pieces under a tree of counts, where reads walk down by the sizes
 * a parent keeps and changes climb back up through the parent links. A change edits one piece
 * first, then Grow moves the counts above it, and only then do Lower and Raise mend the least
 * updates, since Raise relies on the new counts. A parent holds copies of its children's sizes and
 * least updates, so a node whose own values change must be mirrored upward. Orders point back at
 * their piece, which ties splitting, erasing and clearing to the orders as well as to the nodes.
 */
#include "routing/orders/order_list_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// Gives a writable reference through a const order: the place is the list's own note on the order,
// and the tree must be able to set it whichever way the order reaches it.
TOrderListLeaf*& LeafOf(const TRoteamentoOrder& order) {
  return const_cast<TRoteamentoOrder&>(order).m_ListPlace.m_pLeaf;
}

// The order stands in the piece at the slot.
void Place(const TRoteamentoOrder& order, TOrderListLeaf* leaf, std::uint32_t slot) {
  TOrderListPlace& place = const_cast<TRoteamentoOrder&>(order).m_ListPlace;
  place.m_pLeaf = leaf;
  place.m_nSlotHint = slot;
}

// The least of what a node keeps and an update, where NaN is none.
void TakeLeast(TDateTime& least, TDateTime update) {
  // A comparison with NaN is false, so the first test alone would never replace a missing least.
  // With least NaN and update 5 the second test takes 5; with least 5 and update NaN both fail and
  // 5 stays.
  if (update < least || (std::isnan(least) && !std::isnan(update))) least = update;
}

// NaN differs even from itself, so two missing updates need their own test to count as equal.
bool Same(TDateTime left, TDateTime right) { return left == right || (std::isnan(left) && std::isnan(right)); }

bool SameSummary(const TOrderListNode& left, const TOrderListNode& right) {
  return left.m_nClosed == right.m_nClosed && left.m_nHoles == right.m_nHoles &&
         Same(left.m_dtLeastClosed, right.m_dtLeastClosed) && Same(left.m_dtLeastOpen, right.m_dtLeastOpen);
}

// Picks the field by kind once, so that Lower, Raise and Summarize run the same code for closed
// and open orders.
TDateTime TOrderListNode::*LeastOf(bool closed) {
  return closed ? &TOrderListNode::m_dtLeastClosed : &TOrderListNode::m_dtLeastOpen;
}

// Orders that went to another piece must be told, because SpotOf searches only the piece the order
// names. Holes have no order to tell.
void Adopt(TOrderListLeaf* leaf, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t slot = from; slot < to; ++slot) {
    if (const TRoteamentoOrder* order = leaf->m_arItems[slot].get()) Place(*order, leaf, slot);
  }
}

}  // namespace

TOrderListTree::const_iterator::const_iterator(const TOrderListTree* pTree, std::size_t nIndex)
    : m_pTree(pTree), m_nIndex(nIndex) {
  // An index at or past the size leaves the piece null, which is how the end looks; Locate must
  // not be asked for such an index.
  if (nIndex >= pTree->m_nSize) return;
  const TSpot spot = pTree->Locate(nIndex);
  m_pLeaf = spot.pLeaf;
  m_nSlot = spot.nSlot;
}

TOrderListTree::const_iterator& TOrderListTree::const_iterator::operator--() {
  --m_nIndex;
  // At the end there is no piece to step back in, so the last one is taken; the tree must hold an
  // item for this.
  if (!m_pLeaf) {
    m_pLeaf = m_pTree->m_pLast;
    m_nSlot = m_pLeaf->m_nCount - 1;
  } else if (m_nSlot == 0) {
    m_pLeaf = m_pLeaf->m_pPrev;
    m_nSlot = m_pLeaf ? m_pLeaf->m_nCount - 1 : 0;
  } else {
    --m_nSlot;
  }
  return *this;
}

// Finds the target anew from its index, in signed arithmetic so that a negative offset works. A
// jump costs a walk down the tree unless the finger is at or just before the target's piece.
TOrderListTree::const_iterator& TOrderListTree::const_iterator::operator+=(difference_type nOffset) {
  *this = const_iterator(m_pTree, static_cast<std::size_t>(static_cast<difference_type>(m_nIndex) + nOffset));
  return *this;
}

// Though const, it moves the finger that all readers of the tree share. A change of sizes or
// pieces must drop the finger, or the first index kept with it would lead to the wrong item.
TOrderListTree::TSpot TOrderListTree::Locate(std::size_t nIndex) const {
  if (m_Finger) {
    // The lower bound is tested before the subtraction, which is unsigned and would wrap for an
    // index before the piece. With a full piece starting at 64, index 70 gives slot 6.
    if (nIndex >= m_nFingerFirst && nIndex - m_nFingerFirst < m_Finger.pLeaf->m_nCount) {
      return {m_Finger.pLeaf, static_cast<std::uint32_t>(nIndex - m_nFingerFirst)};
    }
    // The next piece, as a walk through the items reaches it.
    const std::size_t next = m_nFingerFirst + m_Finger.pLeaf->m_nCount;
    if (TOrderListLeaf* leaf = m_Finger.pLeaf->m_pNext; leaf && nIndex >= next && nIndex - next < leaf->m_nCount) {
      m_Finger.pLeaf = leaf;
      m_nFingerFirst = next;
      return {leaf, static_cast<std::uint32_t>(nIndex - next)};
    }
  }
  const TOrderListNode* node = m_pRoot;
  bool leaf = m_bRootLeaf;
  std::size_t rest = nIndex;
  // Each level takes off the sizes of the children passed over. With sizes 32, 32 and 20, index 70
  // leaves 38, then 6: child 2, slot 6. The child loop needs no bound because the index is below
  // the size and the sizes add up.
  while (!leaf) {
    const auto* inner = static_cast<const TOrderListInner*>(node);
    std::uint32_t child = 0;
    while (rest >= inner->m_arSizes[child]) rest -= inner->m_arSizes[child++];
    node = inner->m_arChildren[child];
    leaf = inner->m_bLeaves;
  }
  auto* found = const_cast<TOrderListLeaf*>(static_cast<const TOrderListLeaf*>(node));
  m_Finger.pLeaf = found;
  // What is left is the slot, so the piece's first index is the difference: 70 - 6 = 64.
  m_nFingerFirst = nIndex - rest;
  return {found, static_cast<std::uint32_t>(rest)};
}

TOrderListTree::TSpot TOrderListTree::SpotOf(const TRoteamentoOrder& Order) const {
  TOrderListLeaf* leaf = Order.m_ListPlace.m_pLeaf;
  if (!leaf || leaf->m_nCount == 0) return {};
  // Items leave a piece far more often than they come in before an order that stays: the order mostly stands where it
  // was placed or a little before it, so the look goes down from there first, and reads the piece's items a line or two
  // rather than from its start.
  const TOrderListEntry* items = leaf->m_arItems;
  // The piece may have shrunk below the hint. With hint 20 and 15 items left the search starts at
  // slot 14, and the empty piece was turned away above, so the subtraction cannot wrap.
  const std::uint32_t hint = std::min(Order.m_ListPlace.m_nSlotHint, leaf->m_nCount - 1);
  // Starting one above and stepping down inside the test lets the unsigned slot reach 0 and still
  // end the loop.
  for (std::uint32_t slot = hint + 1; slot-- > 0;) {
    if (items[slot].m_pOrder == &Order) return {leaf, slot};
  }
  // Reached when items came in before the order after it was placed, since Insert shifts the later
  // items without renewing their hints.
  for (std::uint32_t slot = hint + 1; slot < leaf->m_nCount; ++slot) {
    if (items[slot].m_pOrder == &Order) return {leaf, slot};
  }
  return {};
}

// Climbs to the root, adding at each level the sizes of the siblings to the left. Slot 6 in child
// 2, after children of 32 and 32, gives 70. It relies on each node's slot under its parent being
// right.
std::size_t TOrderListTree::IndexOf(TSpot Spot) const {
  std::size_t index = Spot.nSlot;
  for (const TOrderListNode* node = Spot.pLeaf; node->m_pParent; node = node->m_pParent) {
    const TOrderListInner* parent = node->m_pParent;
    for (std::uint32_t child = 0; child < node->m_nSlot; ++child) index += parent->m_arSizes[child];
  }
  return index;
}

void TOrderListTree::AskForSpot(TSpot Spot) {
  constexpr std::uint32_t line = 64;
  const TOrderListLeaf* leaf = Spot.pLeaf;
  __builtin_prefetch(&leaf->m_arOutOfOrder[Spot.nSlot]);
  __builtin_prefetch(&leaf->m_arClosed[Spot.nSlot]);
  // Only the items from the slot on are asked for, because taking one out shifts those after it
  // and leaves the earlier ones alone. The step covers one line of updates at a time.
  for (std::uint32_t slot = Spot.nSlot; slot < leaf->m_nCount; slot += line / sizeof(TDateTime)) {
    __builtin_prefetch(&leaf->m_arItems[slot]);
    __builtin_prefetch(&leaf->m_arUpdates[slot]);
  }
}

// Slot 0 of the following piece can be taken unseen because no empty piece stays linked once a
// change is done: Insert fills the one it adds and Erase removes the one it empties.
TOrderListTree::TSpot TOrderListTree::Next(TSpot Spot) {
  if (Spot.nSlot + 1 < Spot.pLeaf->m_nCount) return {Spot.pLeaf, Spot.nSlot + 1};
  return Spot.pLeaf->m_pNext ? TSpot{Spot.pLeaf->m_pNext, 0} : TSpot{};
}

TOrderListTree::TSpot TOrderListTree::Prev(TSpot Spot) {
  if (Spot.nSlot > 0) return {Spot.pLeaf, Spot.nSlot - 1};
  TOrderListLeaf* before = Spot.pLeaf->m_pPrev;
  return before ? TSpot{before, before->m_nCount - 1} : TSpot{};
}

TOrderListLeaf* TOrderListTree::NewLeaf() {
  // A deque that grows at its end leaves its elements where they are, so the pointers held by
  // parents, neighbours and orders stay good.
  if (m_lstFreeLeaves.empty()) return &m_lstLeaves.emplace_back();
  // A freed piece still carries its old links, items and counts, so it is set back to a new one's
  // state before use.
  TOrderListLeaf* leaf = m_lstFreeLeaves.back();
  m_lstFreeLeaves.pop_back();
  *leaf = TOrderListLeaf();
  return leaf;
}

TOrderListInner* TOrderListTree::NewInner(bool bLeaves) {
  TOrderListInner* inner = nullptr;
  if (m_lstFreeInners.empty()) {
    inner = &m_lstInners.emplace_back();
  } else {
    inner = m_lstFreeInners.back();
    m_lstFreeInners.pop_back();
    *inner = TOrderListInner();
  }
  inner->m_bLeaves = bLeaves;
  return inner;
}

// Only notes the node for reuse; its fields stay readable until NewLeaf or NewInner takes it
// again, which RemoveEmpty depends on.
void TOrderListTree::Free(TOrderListNode* pNode, bool bLeaf) {
  if (bLeaf) {
    m_lstFreeLeaves.push_back(static_cast<TOrderListLeaf*>(pNode));
  } else {
    m_lstFreeInners.push_back(static_cast<TOrderListInner*>(pNode));
  }
}

// The node's own item count and the tree's total size are left to the caller, which must change
// them too. The deltas are signed while the counts are not, hence the casts.
void TOrderListTree::Grow(TOrderListNode* pNode, std::ptrdiff_t nDelta, std::ptrdiff_t nClosed, std::ptrdiff_t nHoles) {
  const auto move = [](std::size_t& count, std::ptrdiff_t delta) {
    count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(count) + delta);
  };
  for (TOrderListNode* node = pNode; node; node = node->m_pParent) {
    move(node->m_nClosed, nClosed);
    move(node->m_nHoles, nHoles);
    // A node's size is kept by its parent, so the root has none to move here.
    if (node->m_pParent) move(node->m_pParent->m_arSizes[node->m_nSlot], nDelta);
  }
}

void TOrderListTree::Summarize(TOrderListLeaf* pLeaf) {
  TOrderListNode fresh;
  for (std::uint32_t slot = 0; slot < pLeaf->m_nCount; ++slot) {
    // A hole counts only as a hole: whatever closed mark or update its slot carries stays out of
    // the node's summary.
    if (!pLeaf->m_arItems[slot]) {
      ++fresh.m_nHoles;
      continue;
    }
    const bool closed = pLeaf->m_arClosed[slot] != 0;
    fresh.m_nClosed += closed ? 1 : 0;
    TakeLeast(fresh.*LeastOf(closed), pLeaf->m_arUpdates[slot]);
  }
  pLeaf->m_nClosed = fresh.m_nClosed;
  pLeaf->m_nHoles = fresh.m_nHoles;
  pLeaf->m_dtLeastClosed = fresh.m_dtLeastClosed;
  pLeaf->m_dtLeastOpen = fresh.m_dtLeastOpen;
  Mirror(pLeaf);
}

// Reads the counts from the children but the least updates from its own arrays, so the children
// must have been mirrored into it before.
void TOrderListTree::Summarize(TOrderListInner* pInner) {
  std::size_t closed = 0;
  std::size_t holes = 0;
  for (std::uint32_t child = 0; child < pInner->m_nCount; ++child) {
    closed += pInner->m_arChildren[child]->m_nClosed;
    holes += pInner->m_arChildren[child]->m_nHoles;
  }
  pInner->m_nClosed = closed;
  pInner->m_nHoles = holes;
  SummarizeLeast(pInner);
}

void TOrderListTree::SummarizeLeast(TOrderListInner* pInner) {
  TDateTime closed = std::numeric_limits<TDateTime>::quiet_NaN();
  TDateTime open = closed;
  for (std::uint32_t child = 0; child < pInner->m_nCount; ++child) {
    TakeLeast(closed, pInner->m_arLeastClosed[child]);
    TakeLeast(open, pInner->m_arLeastOpen[child]);
  }
  pInner->m_dtLeastClosed = closed;
  pInner->m_dtLeastOpen = open;
  Mirror(pInner);
}

void TOrderListTree::Mirror(const TOrderListNode* pNode) {
  // A node without a parent writes nothing, which lets a fresh half be summarized before it is
  // hung, and lets Check work on copies.
  if (TOrderListInner* parent = pNode->m_pParent) {
    parent->m_arLeastClosed[pNode->m_nSlot] = pNode->m_dtLeastClosed;
    parent->m_arLeastOpen[pNode->m_nSlot] = pNode->m_dtLeastOpen;
  }
}

// Leaves the source slot as it was and changes no counts. Shifts within one node must therefore
// run away from the gap, or a child would be overwritten before it moved.
void TOrderListTree::MoveChild(TOrderListInner* pFrom, std::uint32_t nFrom, TOrderListInner* pTo, std::uint32_t nTo) {
  pTo->m_arChildren[nTo] = pFrom->m_arChildren[nFrom];
  pTo->m_arSizes[nTo] = pFrom->m_arSizes[nFrom];
  pTo->m_arLeastClosed[nTo] = pFrom->m_arLeastClosed[nFrom];
  pTo->m_arLeastOpen[nTo] = pFrom->m_arLeastOpen[nFrom];
  pTo->m_arChildren[nTo]->m_pParent = pTo;
  pTo->m_arChildren[nTo]->m_nSlot = nTo;
}

void TOrderListTree::Lower(TOrderListNode* pNode, TKey Key) {
  if (std::isnan(Key.dtLastUpdate)) return;
  TDateTime TOrderListNode::*const least = LeastOf(Key.bClosed);
  for (TOrderListNode* node = pNode; node; node = node->m_pParent) {
    TDateTime& kept = node->*least;
    // A parent's least is no later than its child's, so the first node that already keeps as early
    // an update ends the climb. With 5 kept, an update of 7 stops here, while 3 is written and
    // goes on up.
    if (!(Key.dtLastUpdate < kept) && !std::isnan(kept)) return;
    kept = Key.dtLastUpdate;
    Mirror(node);
  }
}

// The item must already be gone or rewritten in its piece, and the counts moved. A node whose
// least differs from the old update did not depend on this item, and neither does anything above
// it; a NaN update equals nothing, so the loop does not start.
void TOrderListTree::Raise(TOrderListNode* pNode, bool bLeaf, TKey Key) {
  TDateTime TOrderListNode::*const least = LeastOf(Key.bClosed);
  for (TOrderListNode* node = pNode; node && node->*least == Key.dtLastUpdate; node = node->m_pParent, bLeaf = false) {
    // The counts are already the node's own: one that holds no item of the kind keeps no least for it, and is not
    // read again. A report that closes an order and moves it out of a piece of open orders thus reads no piece whole.
    const bool noneOfKind =
        Key.bClosed ? node->m_nClosed == 0 : bLeaf && node->m_nCount == node->m_nClosed + node->m_nHoles;
    if (noneOfKind) {
      node->*least = std::numeric_limits<TDateTime>::quiet_NaN();
      Mirror(node);
      continue;
    }
    if (bLeaf) {
      Summarize(static_cast<TOrderListLeaf*>(node));
    } else {
      SummarizeLeast(static_cast<TOrderListInner*>(node));
    }
    // Another item kept the same least: nothing above moves.
    if (node->*least == Key.dtLastUpdate) return;
  }
}

std::ptrdiff_t TOrderListTree::LastHole() const {
  // A root that counts a hole guarantees one below, so neither of the searches from the right
  // further down needs a lower bound.
  if (!m_pRoot || m_pRoot->m_nHoles == 0) return -1;
  const TOrderListNode* node = m_pRoot;
  bool leaf = m_bRootLeaf;
  std::size_t first = 0;
  while (!leaf) {
    const auto* inner = static_cast<const TOrderListInner*>(node);
    std::uint32_t child = inner->m_nCount;
    while (inner->m_arChildren[--child]->m_nHoles == 0) {
    }
    // Adds the items to the left of the chosen child. With sizes 32, 32 and 20 and the last hole
    // at slot 4 of child 1, the answer is 36.
    for (std::uint32_t before = 0; before < child; ++before) first += inner->m_arSizes[before];
    node = inner->m_arChildren[child];
    leaf = inner->m_bLeaves;
  }
  const auto* piece = static_cast<const TOrderListLeaf*>(node);
  std::uint32_t slot = piece->m_nCount;
  while (piece->m_arItems[--slot]) {
  }
  return static_cast<std::ptrdiff_t>(first + slot);
}

void TOrderListTree::LinkAfter(TOrderListLeaf* pLeaf, TOrderListLeaf* pAfter) {
  pLeaf->m_pPrev = pAfter;
  pLeaf->m_pNext = pAfter->m_pNext;
  if (pAfter->m_pNext) {
    pAfter->m_pNext->m_pPrev = pLeaf;
  } else {
    // The piece went in at the end, so the tree's last piece must follow: back, Last and appending
    // all start from it.
    m_pLast = pLeaf;
  }
  pAfter->m_pNext = pLeaf;
}

void TOrderListTree::AddChild(TOrderListInner* pParent, std::uint32_t nSlot, TOrderListNode* pChild,
                              std::size_t nSize) {
  // Goes from the right, so that each child moves into a slot already copied onward. The arrays'
  // spare slot takes the 65th child until the split below.
  for (std::uint32_t child = pParent->m_nCount; child > nSlot; --child) MoveChild(pParent, child - 1, pParent, child);
  pParent->m_arChildren[nSlot] = pChild;
  pParent->m_arSizes[nSlot] = nSize;
  pChild->m_pParent = pParent;
  pChild->m_nSlot = nSlot;
  // Needs the parent and slot set just above. The parent's counts are not raised here: the callers
  // add either an empty piece or half of a child that was already counted.
  Mirror(pChild);
  ++pParent->m_nCount;
  if (pParent->m_nCount > c_nOrderListFanOut) SplitInner(pParent);
}

// An inner node that fills up hands the upper half of its children to a new one beside it.
void TOrderListTree::SplitInner(TOrderListInner* pInner) {
  TOrderListInner* right = NewInner(pInner->m_bLeaves);
  // With 65 children, 32 stay and 33 go.
  const std::uint32_t half = pInner->m_nCount / 2;
  std::size_t moved = 0;
  for (std::uint32_t child = half; child < pInner->m_nCount; ++child) {
    MoveChild(pInner, child, right, child - half);
    // MoveChild leaves the source slot's size in place, so it can still be read here.
    moved += pInner->m_arSizes[child];
  }
  right->m_nCount = pInner->m_nCount - half;
  pInner->m_nCount = half;
  Summarize(pInner);
  Summarize(right);
  // The size the parent still keeps covers both halves, so the left one gets what remains. A root
  // has no such entry, and the tree's size, which Insert has not yet raised, stands in for it.
  const std::size_t before = pInner->m_pParent ? pInner->m_pParent->m_arSizes[pInner->m_nSlot] : m_nSize;
  HangBeside(pInner, before - moved, right, moved, false);
}

void TOrderListTree::SplitLeaf(TOrderListLeaf* pLeaf) {
  TOrderListLeaf* right = NewLeaf();
  const std::uint32_t half = pLeaf->m_nCount / 2;
  const std::uint32_t moved = pLeaf->m_nCount - half;
  for (std::uint32_t slot = 0; slot < moved; ++slot) {
    right->m_arItems[slot] = pLeaf->m_arItems[half + slot];
    right->m_arOutOfOrder[slot] = pLeaf->m_arOutOfOrder[half + slot];
    right->m_arClosed[slot] = pLeaf->m_arClosed[half + slot];
    right->m_arUpdates[slot] = pLeaf->m_arUpdates[half + slot];
  }
  right->m_nCount = moved;
  pLeaf->m_nCount = half;
  Summarize(pLeaf);
  Summarize(right);
  // Only the orders that moved need a new piece; those in the lower half keep both piece and slot.
  Adopt(right, 0, moved);
  LinkAfter(right, pLeaf);
  HangBeside(pLeaf, half, right, moved, true);
}

void TOrderListTree::HangBeside(TOrderListNode* pLeft, std::size_t nLeftSize, TOrderListNode* pRight,
                                std::size_t nRightSize, bool bLeaves) {
  if (TOrderListInner* parent = pLeft->m_pParent) {
    // The left node's size is cut before the right one is added, as the parent may split at once
    // and hand these sizes on. Such splits can climb as far as the root.
    parent->m_arSizes[pLeft->m_nSlot] = nLeftSize;
    AddChild(parent, pLeft->m_nSlot + 1, pRight, nRightSize);
    return;
  }
  TOrderListInner* root = NewInner(bLeaves);
  root->m_arChildren[0] = pLeft;
  root->m_arSizes[0] = nLeftSize;
  pLeft->m_pParent = root;
  pLeft->m_nSlot = 0;
  Mirror(pLeft);
  // AddChild shifts and counts from this number, so the first child must be counted before the
  // second goes in.
  root->m_nCount = 1;
  AddChild(root, 1, pRight, nRightSize);
  Summarize(root);
  m_pRoot = root;
  m_bRootLeaf = false;
}

void TOrderListTree::Insert(std::size_t nIndex, TOrderListEntry Entry, TKey Key) {
  m_Finger = {};
  if (!m_pRoot) {
    TOrderListLeaf* leaf = NewLeaf();
    m_pRoot = m_pFirst = m_pLast = leaf;
    m_bRootLeaf = true;
  }
  TSpot spot = nIndex < m_nSize ? Locate(nIndex) : TSpot{m_pLast, m_pLast->m_nCount};
  // Locate has just set the finger to a piece that this insertion is about to change.
  m_Finger = {};
  TOrderListLeaf* leaf = spot.pLeaf;
  if (leaf->m_nCount == c_nOrderListPiece) {
    // Locate gives a slot below the piece's count, so a slot of 32 arises only when the item goes
    // after the last one.
    if (spot.nSlot == c_nOrderListPiece && !leaf->m_pNext) {
      // At the end of the list a piece of its own: orders come mostly at the end, and the full pieces stay full.
      TOrderListLeaf* after = NewLeaf();
      LinkAfter(after, leaf);
      if (TOrderListInner* parent = leaf->m_pParent) {
        // Hung with size 0; Grow below makes it 1 once the item is in.
        AddChild(parent, leaf->m_nSlot + 1, after, 0);
      } else {
        TOrderListInner* root = NewInner(true);
        root->m_arChildren[0] = leaf;
        root->m_arSizes[0] = leaf->m_nCount;
        leaf->m_pParent = root;
        leaf->m_nSlot = 0;
        Mirror(leaf);
        root->m_nCount = 1;
        AddChild(root, 1, after, 0);
        Summarize(root);
        m_pRoot = root;
        m_bRootLeaf = false;
      }
      leaf = after;
      spot = {after, 0};
    } else {
      SplitLeaf(leaf);
      // After a split into 16 and 16, slot 20 becomes slot 4 of the new piece, while slot 16 stays
      // as the end of the lower half, where no item has to shift.
      if (spot.nSlot > leaf->m_nCount) spot = {leaf->m_pNext, spot.nSlot - leaf->m_nCount};
      leaf = spot.pLeaf;
    }
  }
  // Runs from the end so that nothing is overwritten before it is copied. The four arrays move
  // together, since one slot describes one item in all of them.
  for (std::uint32_t slot = leaf->m_nCount; slot > spot.nSlot; --slot) {
    leaf->m_arItems[slot] = leaf->m_arItems[slot - 1];
    leaf->m_arOutOfOrder[slot] = leaf->m_arOutOfOrder[slot - 1];
    leaf->m_arClosed[slot] = leaf->m_arClosed[slot - 1];
    leaf->m_arUpdates[slot] = leaf->m_arUpdates[slot - 1];
  }
  leaf->m_arItems[spot.nSlot] = Entry;
  leaf->m_arOutOfOrder[spot.nSlot] = 0;
  leaf->m_arClosed[spot.nSlot] = Key.bClosed ? 1 : 0;
  leaf->m_arUpdates[spot.nSlot] = Key.dtLastUpdate;
  // The tree's total counts a closed mark even on a hole, while the nodes count only orders, so
  // the two can differ; Erase, SetKey and Agrees keep to the same split.
  m_nClosed += Key.bClosed ? 1 : 0;
  ++leaf->m_nCount;
  ++m_nSize;
  Grow(leaf, 1, Entry.m_pOrder && Key.bClosed ? 1 : 0, Entry.m_pOrder ? 0 : 1);
  if (Entry.m_pOrder) {
    Place(*Entry.m_pOrder, leaf, spot.nSlot);
    Lower(leaf, Key);
  }
}

TOrderListEntry TOrderListTree::Erase(TSpot Spot) {
  m_Finger = {};
  TOrderListLeaf* leaf = Spot.pLeaf;
  // Item and key are copied out before the shift overwrites their slot; the key is needed
  // afterwards to mend the counts and least updates.
  const TOrderListEntry entry = leaf->m_arItems[Spot.nSlot];
  const TKey key{.bClosed = leaf->m_arClosed[Spot.nSlot] != 0, .dtLastUpdate = leaf->m_arUpdates[Spot.nSlot]};
  m_nOutOfOrder -= leaf->m_arOutOfOrder[Spot.nSlot];
  m_nClosed -= key.bClosed ? 1 : 0;
  for (std::uint32_t slot = Spot.nSlot; slot + 1 < leaf->m_nCount; ++slot) {
    leaf->m_arItems[slot] = leaf->m_arItems[slot + 1];
    leaf->m_arOutOfOrder[slot] = leaf->m_arOutOfOrder[slot + 1];
    leaf->m_arClosed[slot] = leaf->m_arClosed[slot + 1];
    leaf->m_arUpdates[slot] = leaf->m_arUpdates[slot + 1];
  }
  --leaf->m_nCount;
  --m_nSize;
  Grow(leaf, -1, entry.m_pOrder && key.bClosed ? -1 : 0, entry.m_pOrder ? 0 : -1);
  if (entry.m_pOrder) {
    // From here SpotOf finds no place for the order.
    LeafOf(*entry.m_pOrder) = nullptr;
    Raise(leaf, true, key);
  }
  // Comes last, because Grow and Raise climb from this piece through its parents, which removal
  // may free.
  if (leaf->m_nCount == 0) RemoveEmpty(leaf, true);
  return entry;
}

void TOrderListTree::RemoveEmpty(TOrderListNode* pNode, bool bLeaf) {
  if (bLeaf) {
    auto* leaf = static_cast<TOrderListLeaf*>(pNode);
    (leaf->m_pPrev ? leaf->m_pPrev->m_pNext : m_pFirst) = leaf->m_pNext;
    (leaf->m_pNext ? leaf->m_pNext->m_pPrev : m_pLast) = leaf->m_pPrev;
  }
  TOrderListInner* parent = pNode->m_pParent;
  Free(pNode, bLeaf);
  // The last node is gone. If it was a piece, the unlinking above has already set the first and
  // last pieces to null.
  if (!parent) {
    m_pRoot = nullptr;
    m_bRootLeaf = true;
    return;
  }
  // Reads the slot of a node already freed, which works because Free keeps the contents. The shift
  // runs from the left to close the gap.
  for (std::uint32_t child = pNode->m_nSlot; child + 1 < parent->m_nCount; ++child) {
    MoveChild(parent, child + 1, parent, child);
  }
  --parent->m_nCount;
  if (parent->m_nCount == 0) return RemoveEmpty(parent, false);
  // A root with one child hands the top to it.
  while (!m_bRootLeaf && m_pRoot->m_nCount == 1) {
    // Repeats, as the child may itself be an inner node with one child. Clearing the new root's
    // parent is what ends later climbs there.
    auto* root = static_cast<TOrderListInner*>(m_pRoot);
    m_pRoot = root->m_arChildren[0];
    m_bRootLeaf = root->m_bLeaves;
    m_pRoot->m_pParent = nullptr;
    m_pRoot->m_nSlot = 0;
    Free(root, false);
  }
}

void TOrderListTree::clear() {
  for (TOrderListLeaf* leaf = m_pFirst; leaf; leaf = leaf->m_pNext) {
    for (std::uint32_t slot = 0; slot < leaf->m_nCount; ++slot) {
      // The order is touched only if it still names this piece; one that has since been placed
      // elsewhere keeps its new place.
      if (const TRoteamentoOrder* order = leaf->m_arItems[slot].get(); order && LeafOf(*order) == leaf)
        LeafOf(*order) = nullptr;
    }
  }
  m_pRoot = nullptr;
  m_bRootLeaf = true;
  m_pFirst = m_pLast = nullptr;
  m_nSize = m_nOutOfOrder = m_nClosed = 0;
  m_Finger = {};
  // Frees the nodes only after the walk above, which reads their links.
  m_lstLeaves.clear();
  m_lstInners.clear();
  m_lstFreeLeaves.clear();
  m_lstFreeInners.clear();
}

void TOrderListTree::swap(TOrderListTree& Other) noexcept {
  std::swap(m_pRoot, Other.m_pRoot);
  std::swap(m_bRootLeaf, Other.m_bRootLeaf);
  std::swap(m_pFirst, Other.m_pFirst);
  std::swap(m_pLast, Other.m_pLast);
  std::swap(m_nSize, Other.m_nSize);
  std::swap(m_nOutOfOrder, Other.m_nOutOfOrder);
  std::swap(m_nClosed, Other.m_nClosed);
  // Each finger names a piece that now belongs to the other tree, so both are dropped.
  m_Finger = Other.m_Finger = {};
  // The nodes stay where they are: a deque's swap moves no element.
  m_lstLeaves.swap(Other.m_lstLeaves);
  // As the nodes keep their addresses, the orders' pointers to their pieces stay right without a
  // visit to any order.
  m_lstInners.swap(Other.m_lstInners);
  m_lstFreeLeaves.swap(Other.m_lstFreeLeaves);
  m_lstFreeInners.swap(Other.m_lstFreeInners);
}

void TOrderListTree::SetOutOfOrder(TSpot Spot, bool bOut) {
  std::uint8_t& mark = Spot.pLeaf->m_arOutOfOrder[Spot.nSlot];
  // Takes the old mark off before adding the new, so setting the same mark twice changes nothing
  // and the unsigned total cannot pass below zero.
  m_nOutOfOrder = m_nOutOfOrder - mark + (bOut ? 1 : 0);
  mark = bOut ? 1 : 0;
}

void TOrderListTree::SetKey(TSpot Spot, TKey Key) {
  TOrderListLeaf* leaf = Spot.pLeaf;
  TDateTime& update = leaf->m_arUpdates[Spot.nSlot];
  std::uint8_t& mark = leaf->m_arClosed[Spot.nSlot];
  // Copied, because the references above are about to be overwritten and Raise needs the old key.
  const TKey before{.bClosed = mark != 0, .dtLastUpdate = update};
  const std::uint8_t now = Key.bClosed ? 1 : 0;
  if (before.bClosed == Key.bClosed && Same(before.dtLastUpdate, Key.dtLastUpdate)) return;
  update = Key.dtLastUpdate;
  m_nClosed = m_nClosed - mark + now;
  mark = now;
  // A hole's key counts for nothing below its nodes.
  if (!leaf->m_arItems[Spot.nSlot]) return;
  // The counts move first, since Raise reads them to tell whether any order of the old kind is
  // left.
  Grow(leaf, 0, static_cast<std::ptrdiff_t>(now) - static_cast<std::ptrdiff_t>(before.bClosed ? 1 : 0));
  // Changing an open order's update from 3 to 5, Lower stops at the kept 3 and Raise then looks
  // for the new least. From 5 to 3, Lower writes 3 where it is less, and Raise stops at the first
  // node that no longer keeps 5.
  Lower(leaf, Key);
  Raise(leaf, true, before);
}

std::ptrdiff_t TOrderListTree::Check(const TOrderListNode* pNode, bool bLeaf, const TOrderListLeaf*& pExpected) const {
  if (pNode->m_nCount == 0) return -1;
  if (bLeaf) {
    const auto* leaf = static_cast<const TOrderListLeaf*>(pNode);
    // The pieces, walked down from the root, come in the order of their links.
    if (leaf != pExpected || leaf->m_nCount > c_nOrderListPiece) return -1;
    // Shared through the whole recursion, so each piece is compared with the link left by the one
    // before it.
    pExpected = leaf->m_pNext;
    for (std::uint32_t slot = 0; slot < leaf->m_nCount; ++slot) {
      const TRoteamentoOrder* order = leaf->m_arItems[slot].get();
      if (order && order->m_ListPlace.m_pLeaf != leaf) return -1;
      if (leaf->m_arClosed[slot] > 1 || leaf->m_arOutOfOrder[slot] > 1) return -1;
    }
    // Counted apart from the tree: the copy tells no parent.
    TOrderListLeaf fresh = *leaf;
    fresh.m_pParent = nullptr;
    Summarize(&fresh);
    return SameSummary(fresh, *leaf) ? static_cast<std::ptrdiff_t>(leaf->m_nCount) : -1;
  }
  const auto* inner = static_cast<const TOrderListInner*>(pNode);
  if (inner->m_nCount > c_nOrderListFanOut) return -1;
  std::ptrdiff_t total = 0;
  for (std::uint32_t child = 0; child < inner->m_nCount; ++child) {
    const TOrderListNode* node = inner->m_arChildren[child];
    if (node->m_pParent != inner || node->m_nSlot != child) return -1;
    if (!Same(inner->m_arLeastClosed[child], node->m_dtLeastClosed) ||
        !Same(inner->m_arLeastOpen[child], node->m_dtLeastOpen))
      return -1;
    const std::ptrdiff_t size = Check(node, inner->m_bLeaves, pExpected);
    if (size < 0 || static_cast<std::size_t>(size) != inner->m_arSizes[child]) return -1;
    total += size;
  }
  // Works on a copy without a parent, so the check changes nothing in the tree it reads.
  TOrderListInner fresh = *inner;
  fresh.m_pParent = nullptr;
  Summarize(&fresh);
  return SameSummary(fresh, *inner) ? total : -1;
}

bool TOrderListTree::Agrees() const {
  std::size_t outOfOrder = 0;
  std::size_t closed = 0;
  std::size_t items = 0;
  std::size_t leaves = 0;
  for (const TOrderListLeaf* leaf = m_pFirst; leaf; leaf = leaf->m_pNext) {
    if (leaf->m_pNext && leaf->m_pNext->m_pPrev != leaf) return false;
    items += leaf->m_nCount;
    ++leaves;
    for (std::uint32_t slot = 0; slot < leaf->m_nCount; ++slot) {
      outOfOrder += leaf->m_arOutOfOrder[slot];
      closed += leaf->m_arClosed[slot];
    }
  }
  if (items != m_nSize || outOfOrder != m_nOutOfOrder || closed != m_nClosed) return false;
  // Every node that the tree made is in it or free to be used again, and a free one is one that the tree made.
  const auto made = [](const auto& nodes, const auto* node) {
    // Compares addresses one by one, a cost in proportion to the nodes made for each free node.
    return std::any_of(nodes.begin(), nodes.end(), [&](const auto& each) { return &each == node; });
  };
  if (leaves + m_lstFreeLeaves.size() != m_lstLeaves.size()) return false;
  if (!std::all_of(m_lstFreeLeaves.begin(), m_lstFreeLeaves.end(),
                   [&](const auto* leaf) { return made(m_lstLeaves, leaf); }))
    return false;
  if (!std::all_of(m_lstFreeInners.begin(), m_lstFreeInners.end(),
                   [&](const auto* inner) { return made(m_lstInners, inner); }))
    return false;
  if (!m_pRoot) return m_nSize == 0 && !m_pFirst && !m_pLast;
  if (m_pRoot->m_pParent || (m_pFirst && m_pFirst->m_pPrev) || (m_pLast && m_pLast->m_pNext)) return false;
  const TOrderListLeaf* expected = m_pFirst;
  const std::ptrdiff_t size = Check(m_pRoot, m_bRootLeaf, expected);
  // A null expected piece means that the walk from the root used up the whole chain of links, with
  // no linked piece left outside the tree.
  return size >= 0 && static_cast<std::size_t>(size) == m_nSize && expected == nullptr;
}

}  // namespace velmar
