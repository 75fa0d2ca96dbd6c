// Pointers held under 64-bit numbers, any number of them under one number, in a single array probed in line: a
// look-up reads the number and its pointer side by side, mostly in one cache line, where a table of nodes reads a
// bucket and then a node somewhere else. The order of the pointers under one number is not kept. A slot whose pointer
// is null is free, so a null pointer is never held. Not thread-safe.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace velmar {

template <class T>
class TNumberIndex {
 public:
  using value_type = std::pair<std::int64_t, T*>;

  // Steps through the entries under one number, or through all of them when it looks for none.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TNumberIndex::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return m_pIndex->m_lstSlots[m_nSlot]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      m_nSlot = m_bAll ? m_pIndex->NextHeld(m_nSlot + 1) : m_pIndex->NextUnder(m_nSlot + 1, m_nKey);
      return *this;
    }
    const_iterator operator++(int) {
      const const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& Left, const const_iterator& Right) {
      return Left.m_nSlot == Right.m_nSlot;
    }

   private:
    friend class TNumberIndex;
    const_iterator(const TNumberIndex* pIndex, std::size_t nSlot, std::int64_t nKey, bool bAll)
        : m_pIndex(pIndex), m_nSlot(nSlot), m_nKey(nKey), m_bAll(bAll) {}
    const TNumberIndex* m_pIndex = nullptr;
    std::size_t m_nSlot = c_nNone;
    std::int64_t m_nKey = 0;
    bool m_bAll = false;
  };

  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  // All the entries, in the order of their slots.
  const_iterator begin() const { return {this, NextHeld(0), 0, true}; }
  const_iterator end() const { return {}; }

  // The entries under the number, from the first of them to the end.
  std::pair<const_iterator, const_iterator> equal_range(std::int64_t nKey) const {
    if (m_nSize == 0) return {end(), end()};
    return {{this, NextUnder(Home(nKey), nKey), nKey, false}, end()};
  }

  // Holds the pointer, which is not null, under the number once more.
  void emplace(std::int64_t nKey, T* pValue) {
    if (2 * (m_nSize + 1) > m_lstSlots.size()) Grow();
    Place(nKey, pValue);
    ++m_nSize;
  }

  // Removes an entry found under its number, and answers the next one under that number.
  const_iterator erase(const_iterator Entry) {
    std::size_t hole = Entry.m_nSlot;
    const std::size_t mask = m_lstSlots.size() - 1;
    // The entries after the hole in its run move back into it unless that would put them before their home: every
    // entry stays reachable from its home without crossing a free slot, and none moves before the hole, so that the
    // look goes on from the hole and meets each of the others under the number once.
    for (std::size_t slot = (hole + 1) & mask; m_lstSlots[slot].second; slot = (slot + 1) & mask) {
      if (((slot - Home(m_lstSlots[slot].first)) & mask) >= ((slot - hole) & mask)) {
        m_lstSlots[hole] = m_lstSlots[slot];
        hole = slot;
      }
    }
    m_lstSlots[hole] = {};
    --m_nSize;
    return {this, NextUnder(Entry.m_nSlot, Entry.m_nKey), Entry.m_nKey, false};
  }

  void clear() {
    m_lstSlots.clear();
    m_nSize = 0;
    m_nShift = 64;
  }

  void swap(TNumberIndex& Other) noexcept {
    m_lstSlots.swap(Other.m_lstSlots);
    std::swap(m_nSize, Other.m_nSize);
    std::swap(m_nShift, Other.m_nShift);
  }

  // How many slots the array has; for tests.
  std::size_t capacity() const { return m_lstSlots.size(); }
  // The slot that a look for the number starts at, 0 with no slots; for tests.
  std::size_t Home(std::int64_t nKey) const {
    if (m_nShift >= 64) return 0;
    // Fibonacci hashing: the top bits of the number times the golden ratio, so that numbers that follow each other, as
    // ids do, land far apart.
    const auto mixed = static_cast<std::uint64_t>(nKey) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> m_nShift);
  }

 private:
  static constexpr std::size_t c_nNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t c_nLeast = 16;

  // The first slot from nSlot on that holds an entry, in slot order.
  std::size_t NextHeld(std::size_t nSlot) const {
    for (; nSlot < m_lstSlots.size(); ++nSlot) {
      if (m_lstSlots[nSlot].second) return nSlot;
    }
    return c_nNone;
  }
  // The first entry under the number from nSlot on, round the end of the array, before a free slot; at most half the
  // slots are used, so the look meets one.
  std::size_t NextUnder(std::size_t nSlot, std::int64_t nKey) const {
    const std::size_t mask = m_lstSlots.size() - 1;
    for (nSlot &= mask; m_lstSlots[nSlot].second; nSlot = (nSlot + 1) & mask) {
      if (m_lstSlots[nSlot].first == nKey) return nSlot;
    }
    return c_nNone;
  }

  void Place(std::int64_t nKey, T* pValue) {
    const std::size_t mask = m_lstSlots.size() - 1;
    std::size_t slot = Home(nKey);
    while (m_lstSlots[slot].second) slot = (slot + 1) & mask;
    m_lstSlots[slot] = {nKey, pValue};
  }

  // Twice the slots, at least the least, every entry placed again.
  void Grow() {
    std::vector<value_type> slots(std::max(c_nLeast, 2 * m_lstSlots.size()));
    slots.swap(m_lstSlots);
    m_nShift = 64 - static_cast<unsigned>(std::countr_zero(m_lstSlots.size()));
    for (const value_type& entry : slots) {
      if (entry.second) Place(entry.first, entry.second);
    }
  }

  std::vector<value_type> m_lstSlots;
  std::size_t m_nSize = 0;
  unsigned m_nShift = 64;
};

}  // namespace velmar
