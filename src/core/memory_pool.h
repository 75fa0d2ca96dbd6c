// Memory for objects and nodes of one size that one thread makes and others may free: orders, the nodes of the order
// lists' indexes and of the subscriber collections' indexes. The host thread makes them and hardly frees anything, so
// each came from the allocator's slow path; here pieces of one size are cut from blocks, and a freed piece goes back to
// a list that the next one of its size is taken from, on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velmar {

// The pieces of one size, cut `nBlockPieces` at a time. The pools in use live as long as the process, so that nothing
// outlives its memory. Under the address sanitizer a piece is poisoned while it is free.
class TMemoryPool {
 public:
  explicit TMemoryPool(std::size_t nSize, std::size_t nBlockPieces = 64)
      : m_nSize(nSize), m_nBlockPieces(nBlockPieces) {}
  TMemoryPool(const TMemoryPool&) = delete;
  ~TMemoryPool();

  void* Take();
  void Give(void* Piece) noexcept;

 private:
  struct TFree {
    TFree* pNext;
  };

  const std::size_t m_nSize;
  const std::size_t m_nBlockPieces;
  std::atomic_flag m_Busy;  // held for a few instructions, nearly always by the thread that holds the engine lock
  TFree* m_pFree = nullptr;
  std::byte* m_pNext = nullptr;
  std::byte* m_pEnd = nullptr;
  std::vector<std::unique_ptr<std::byte[]>> m_lstBlocks;
};

// A pool of nodes of each size, made on first use and never destroyed.
TMemoryPool& NodePoolOf(std::size_t nSize);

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
  // A free node holds the next one's address; the blocks are aligned for any type.
  static constexpr std::size_t c_nSize =
      sizeof(T) < sizeof(void*) ? sizeof(void*) : (sizeof(T) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  static_assert(alignof(T) <= alignof(void*));

  static TMemoryPool& Pool() {
    static TMemoryPool& pool = NodePoolOf(c_nSize);
    return pool;
  }
};

}  // namespace velmar
