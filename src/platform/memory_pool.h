// Memory for objects of one size that one thread makes and another frees: a message's payload, an order, the nodes of
// the order lists' and subscriber collections' indexes. Such a thread hardly frees anything of its own, so each came
// from the allocator's slow path; here pieces of one size are cut from blocks, and a freed piece goes back to a list
// that the next one of its size is taken from, on any thread.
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
  std::atomic_flag m_Busy;  // held for a few instructions
  TFree* m_pFree = nullptr;
  std::byte* m_pNext = nullptr;
  std::byte* m_pEnd = nullptr;
  std::vector<std::unique_ptr<std::byte[]>> m_lstBlocks;
};

// A pool of each size, made on first use and never destroyed.
TMemoryPool& NodePoolOf(std::size_t nSize);

}  // namespace velmar
