// A first-in, first-out queue that keeps its slots from one item to the next, so that a steady stream allocates
// nothing: the queues that hand items between threads, and each thread's message loop, keep their items in one. Either
// end can be taken, and items can be put back in front. Not locked: its owner locks it.
//
// The slots lie in blocks of a fixed size, held in a ring of blocks. A queue that needs more room takes one more
// block, and an item stays in its slot from the moment it comes in until it leaves: a burst moves no item. A block
// that its last item leaves is kept for the items that come next.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace velmar {

template <class T>
class TRingQueue {
 public:
  TRingQueue() = default;
  TRingQueue(TRingQueue&& other) noexcept { swap(other); }
  TRingQueue& operator=(TRingQueue&& other) noexcept {
    TRingQueue(std::move(other)).swap(*this);
    return *this;
  }
  ~TRingQueue() { DestroyItems(); }

  bool empty() const { return m_nCount == 0; }
  std::size_t size() const { return m_nCount; }
  // The slots that it holds, taken or not.
  std::size_t capacity() const { return m_nOwnedBlocks * c_nBlockSlots; }

  // The oldest is 0.
  T& operator[](std::size_t index) { return *Item(m_nHead + index); }
  const T& operator[](std::size_t index) const { return *Item(m_nHead + index); }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[m_nCount - 1]; }

  // Made in its slot from `args`.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    const std::size_t place = m_nHead + m_nCount;
    if (place % c_nBlockSlots == 0) AddBlockAtBack(place / c_nBlockSlots);
    T* const item = std::construct_at(Item(place), std::forward<Args>(args)...);
    ++m_nCount;
    return *item;
  }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void push_back(const T& item) { push_back(T(item)); }

  void push_front(T&& item) {
    if (m_nHead == 0) AddBlockInFront();
    std::construct_at(Item(m_nHead - 1), std::move(item));
    --m_nHead;
    ++m_nCount;
  }

  void pop_front() {
    std::destroy_at(Item(m_nHead));
    --m_nCount;
    if (++m_nHead == c_nBlockSlots && m_nCount != 0) {
      m_nFirstBlock = BlockPlace(1);
      m_nHead = 0;
    }
    ReleaseIfDrained();
  }

  void pop_back() {
    std::destroy_at(Item(m_nHead + m_nCount - 1));
    --m_nCount;
    ReleaseIfDrained();
  }

  // Moves the `count` oldest items, in their order, to the end of `items`, which has a push_back.
  template <class Items>
  void move_front_to(Items& items, std::size_t count) {
    while (count > 0) {
      const std::size_t run = std::min(count, c_nBlockSlots - m_nHead);
      T* item = Item(m_nHead);
      for (T* const end = item + run; item != end; ++item) {
        items.push_back(std::move(*item));
        std::destroy_at(item);
        ++m_nHead;
        --m_nCount;
      }
      count -= run;
      if (m_nHead == c_nBlockSlots && m_nCount != 0) {
        m_nFirstBlock = BlockPlace(1);
        m_nHead = 0;
      }
    }
    ReleaseIfDrained();
  }

  template <class Predicate>
  bool any_of(Predicate&& matches) const {
    for (std::size_t n = 0; n < m_nCount; ++n) {
      if (matches((*this)[n])) return true;
    }
    return false;
  }

  // Removes the items that match, keeping the order of the others; returns how many went.
  template <class Predicate>
  std::size_t erase_if(Predicate&& matches) {
    std::size_t kept = 0;
    for (std::size_t n = 0; n < m_nCount; ++n) {
      T* item = Item(m_nHead + n);
      if (matches(std::as_const(*item))) {
        std::destroy_at(item);
        continue;
      }
      if (kept != n) {
        std::construct_at(Item(m_nHead + kept), std::move(*item));
        std::destroy_at(item);
      }
      ++kept;
    }
    const std::size_t removed = m_nCount - kept;
    m_nCount = kept;
    ReleaseIfDrained();
    return removed;
  }

  void swap(TRingQueue& other) noexcept {
    m_arBlocks.swap(other.m_arBlocks);
    std::swap(m_nFirstBlock, other.m_nFirstBlock);
    std::swap(m_nOwnedBlocks, other.m_nOwnedBlocks);
    std::swap(m_nHead, other.m_nHead);
    std::swap(m_nCount, other.m_nCount);
  }

  // A queue that a burst made larger than this gives the rest of its memory back once it is empty, and keeps this many
  // slots, so that the bursts that follow do not grow it again from nothing.
  static constexpr std::size_t c_nKeptSlots = 4096;
  static constexpr std::size_t c_nBlockSlots = 16;

 private:
  // The slots of a block hold no item until one is made in them.
  struct TBlock {
    TBlock() {}
    ~TBlock() {}
    union {
      T arItems[c_nBlockSlots];
    };
  };
  static constexpr std::size_t c_nKeptBlocks = c_nKeptSlots / c_nBlockSlots;

  // Places in the ring of blocks, counted from the first block in use; the ring's size is a power of two.
  std::size_t BlockPlace(std::size_t fromFirst) const { return (m_nFirstBlock + fromFirst) & (m_arBlocks.size() - 1); }
  // A place counts slots from the first slot of the first block in use.
  T* Item(std::size_t place) const {
    return &m_arBlocks[BlockPlace(place / c_nBlockSlots)]->arItems[place % c_nBlockSlots];
  }

  // The blocks that hold items lie one after the other from m_nFirstBlock; the places of the ring around them hold
  // the kept blocks, or none yet.
  void AddBlockAtBack(std::size_t fromFirst) {
    if (fromFirst == m_arBlocks.size()) GrowRing();
    TakeBlock(BlockPlace(fromFirst));
  }

  void AddBlockInFront() {
    const std::size_t used = m_nCount == 0 ? 0 : (m_nCount - 1) / c_nBlockSlots + 1;
    if (used == m_arBlocks.size()) GrowRing();
    m_nFirstBlock = BlockPlace(m_arBlocks.size() - 1);
    TakeBlock(m_nFirstBlock);
    m_nHead = c_nBlockSlots;
  }

  void TakeBlock(std::size_t place) {
    if (m_arBlocks[place]) return;
    m_arBlocks[place] = std::make_unique<TBlock>();
    ++m_nOwnedBlocks;
  }

  // Only the blocks' addresses move, the blocks in use first and in their order.
  void GrowRing() {
    std::vector<std::unique_ptr<TBlock>> blocks(std::max<std::size_t>(4, m_arBlocks.size() * 2));
    for (std::size_t n = 0; n < m_arBlocks.size(); ++n) blocks[n] = std::move(m_arBlocks[BlockPlace(n)]);
    m_arBlocks.swap(blocks);
    m_nFirstBlock = 0;
  }

  void ReleaseIfDrained() {
    if (m_nCount != 0) return;
    m_nHead = 0;
    if (m_nOwnedBlocks <= c_nKeptBlocks) return;
    std::vector<std::unique_ptr<TBlock>> kept(c_nKeptBlocks);
    std::size_t count = 0;
    for (auto& block : m_arBlocks) {
      if (block && count < c_nKeptBlocks) kept[count++] = std::move(block);
    }
    m_arBlocks.swap(kept);
    m_nFirstBlock = 0;
    m_nOwnedBlocks = count;
  }

  void DestroyItems() {
    for (std::size_t n = 0; n < m_nCount; ++n) std::destroy_at(Item(m_nHead + n));
    m_nCount = 0;
  }

  std::vector<std::unique_ptr<TBlock>> m_arBlocks;
  std::size_t m_nFirstBlock = 0;
  std::size_t m_nOwnedBlocks = 0;
  std::size_t m_nHead = 0;  // the oldest item's slot in the first block in use
  std::size_t m_nCount = 0;
};

}  // namespace velmar
