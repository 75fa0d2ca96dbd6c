// The pools of platform/memory_pool.h for the nodes of maps and sets: the order lists' indexes and the subscriber
// collections' indexes.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/memory_pool.h"

namespace velmar {

// For the nodes of a map or a set: single nodes come from the pool of their size; arrays (the buckets) from the heap.
// Every instance is equal.
template <class T>
class TPoolNodeAllocator {
 public:
  using value_type = T;

  TPoolNodeAllocator() = default;
  template <class U>
  constexpr TPoolNodeAllocator(const TPoolNodeAllocator<U>&) noexcept {}

  T* allocate(std::size_t nCount) {
    if (nCount != 1) return std::allocator<T>().allocate(nCount);
    return static_cast<T*>(Pool().Take());
  }
  void deallocate(T* Node, std::size_t nCount) noexcept {
    if (nCount != 1) return std::allocator<T>().deallocate(Node, nCount);
    Pool().Give(Node);
  }

  friend bool operator==(TPoolNodeAllocator, TPoolNodeAllocator) noexcept { return true; }

 private:
  // A free node holds the next one's address; the blocks are aligned for any type. Where T is a pointer, the allocator
  // serves a hash table's buckets, each a pointer: that size is meant.
  static constexpr std::size_t c_nValueSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
  static constexpr std::size_t c_nSize = c_nValueSize < sizeof(void*)
                                             ? sizeof(void*)
                                             : (c_nValueSize + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  static_assert(alignof(T) <= alignof(void*));

  static TMemoryPool& Pool() {
    static TMemoryPool& pool = NodePoolOf(c_nSize);
    return pool;
  }
};

}  // namespace velmar
