// Memory for the nodes of the order lists' indexes by number. The host thread makes an order's entries when it files a
// new order and hardly frees anything, so each node came from the allocator's slow path; here nodes of one size are cut
// from blocks, and a freed node goes back to a list that the next one of its size is taken from, on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velmar {

// The nodes of one size. Lives as long as the process, so that no list outlives the memory of its nodes.
class TOrderIndexNodePool {
 public:
  explicit TOrderIndexNodePool(std::size_t nSize) : m_nSize(nSize) {}
  TOrderIndexNodePool(const TOrderIndexNodePool&) = delete;

  void* Take();
  void Give(void* Node) noexcept;

 private:
  struct TFree {
    TFree* pNext;
  };
  static constexpr std::size_t c_nBlockNodes = 64;

  const std::size_t m_nSize;
  std::atomic_flag m_Busy;  // held for a few instructions, nearly always by the thread that holds the engine lock
  TFree* m_pFree = nullptr;
  std::byte* m_pNext = nullptr;
  std::byte* m_pEnd = nullptr;
  std::vector<std::unique_ptr<std::byte[]>> m_lstBlocks;
};

// A pool of each size, made on first use and never destroyed.
TOrderIndexNodePool& OrderIndexNodePool(std::size_t nSize);

// Single nodes come from the pool of their size; arrays (the buckets) from the heap. Every instance is equal.
template <class T>
class TOrderIndexNodeAllocator {
 public:
  using value_type = T;

  TOrderIndexNodeAllocator() = default;
  template <class U>
  constexpr TOrderIndexNodeAllocator(const TOrderIndexNodeAllocator<U>&) noexcept {}

  T* allocate(std::size_t nCount) {
    if (nCount != 1) return std::allocator<T>().allocate(nCount);
    return static_cast<T*>(Pool().Take());
  }
  void deallocate(T* Node, std::size_t nCount) noexcept {
    if (nCount != 1) return std::allocator<T>().deallocate(Node, nCount);
    Pool().Give(Node);
  }

  friend bool operator==(TOrderIndexNodeAllocator, TOrderIndexNodeAllocator) noexcept { return true; }

 private:
  // A free node holds the next one's address; the blocks are aligned for any type.
  static constexpr std::size_t c_nSize =
      sizeof(T) < sizeof(void*) ? sizeof(void*) : (sizeof(T) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  static_assert(alignof(T) <= alignof(void*));

  static TOrderIndexNodePool& Pool() {
    static TOrderIndexNodePool& pool = OrderIndexNodePool(c_nSize);
    return pool;
  }
};

}  // namespace velmar
