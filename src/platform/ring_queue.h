// A first-in, first-out ring that keeps its slots from one item to the next, so that a steady stream allocates
// nothing: the queues that hand items between threads, and each thread's message loop, keep their items in one. Either
// end can be taken, and items can be put back in front. Not locked: its owner locks it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace velmar {

template <class T>
class TRingQueue {
 public:
  bool empty() const { return m_nCount == 0; }
  std::size_t size() const { return m_nCount; }
  // The slots that it holds, taken or not.
  std::size_t capacity() const { return m_arSlots.size(); }

  // The oldest is 0.
  T& operator[](std::size_t index) { return *m_arSlots[Slot(index)]; }
  const T& operator[](std::size_t index) const { return *m_arSlots[Slot(index)]; }
  T& front() { return (*this)[0]; }
  T& back() { return (*this)[m_nCount - 1]; }

  void push_back(T&& item) {
    Reserve(m_nCount + 1);
    m_arSlots[Slot(m_nCount)].emplace(std::move(item));
    ++m_nCount;
  }
  void push_back(const T& item) { push_back(T(item)); }

  void push_front(T&& item) {
    Reserve(m_nCount + 1);
    m_nHead = Slot(m_arSlots.size() - 1);
    m_arSlots[m_nHead].emplace(std::move(item));
    ++m_nCount;
  }

  void pop_front() {
    m_arSlots[m_nHead].reset();
    m_nHead = Slot(1);
    --m_nCount;
    ReleaseIfDrained();
  }

  void pop_back() {
    m_arSlots[Slot(m_nCount - 1)].reset();
    --m_nCount;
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
      auto& item = m_arSlots[Slot(n)];
      if (matches(*item)) continue;
      if (kept != n) m_arSlots[Slot(kept)] = std::move(item);
      ++kept;
    }
    const std::size_t removed = m_nCount - kept;
    for (std::size_t n = kept; n < m_nCount; ++n) m_arSlots[Slot(n)].reset();
    m_nCount = kept;
    ReleaseIfDrained();
    return removed;
  }

  void swap(TRingQueue& other) noexcept {
    m_arSlots.swap(other.m_arSlots);
    std::swap(m_nHead, other.m_nHead);
    std::swap(m_nCount, other.m_nCount);
  }

  // A ring that a burst made larger than this gives the rest of its memory back once it is empty, and keeps this many
  // slots, so that the bursts that follow do not grow it again from nothing.
  static constexpr std::size_t c_nKeptSlots = 4096;

 private:
  // The number of slots is a power of two.
  std::size_t Slot(std::size_t index) const { return (m_nHead + index) & (m_arSlots.size() - 1); }

  void Reserve(std::size_t count) {
    if (count <= m_arSlots.size()) return;
    std::vector<std::optional<T>> slots(std::max<std::size_t>(16, m_arSlots.size() * 2));
    for (std::size_t n = 0; n < m_nCount; ++n) slots[n] = std::move(m_arSlots[Slot(n)]);
    m_arSlots.swap(slots);
    m_nHead = 0;
  }

  void ReleaseIfDrained() {
    if (m_nCount != 0 || m_arSlots.size() <= c_nKeptSlots) return;
    std::vector<std::optional<T>>(c_nKeptSlots).swap(m_arSlots);
    m_nHead = 0;
  }

  std::vector<std::optional<T>> m_arSlots;
  std::size_t m_nHead = 0;
  std::size_t m_nCount = 0;
};

}  // namespace velmar
