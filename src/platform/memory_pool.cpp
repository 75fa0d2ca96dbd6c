#include "platform/memory_pool.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VELMAR_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMAR_POOL_POISONS 1
#endif
#endif
#ifdef VELMAR_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace velmar {
namespace {

// Yields until the lock is free, then takes it. Apart from the lock, which seldom waits.
[[gnu::noinline]] void WaitAndTake(std::atomic_flag& Busy) {
  do {
    while (Busy.test(std::memory_order_relaxed)) std::this_thread::yield();
  } while (Busy.test_and_set(std::memory_order_acquire));
}

// The pool's lock. A thread that finds it taken yields until it is free; the first piece of a block keeps it through
// the block's allocation.
class TLock {
 public:
  explicit TLock(std::atomic_flag& Busy) : m_Busy(Busy) {
    if (m_Busy.test_and_set(std::memory_order_acquire)) [[unlikely]]
      WaitAndTake(m_Busy);
  }
  ~TLock() { m_Busy.clear(std::memory_order_release); }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  std::atomic_flag& m_Busy;
};

// Under the address sanitizer, memory that nobody may touch (a free piece, a block's uncut rest) is marked so, and a
// piece handed out is marked usable again; a use of a freed piece is then reported as with the heap.
void Poison([[maybe_unused]] void* Memory, [[maybe_unused]] std::size_t nSize) {
#ifdef VELMAR_POOL_POISONS
  ASAN_POISON_MEMORY_REGION(Memory, nSize);
#endif
}

void Unpoison([[maybe_unused]] void* Memory, [[maybe_unused]] std::size_t nSize) {
#ifdef VELMAR_POOL_POISONS
  ASAN_UNPOISON_MEMORY_REGION(Memory, nSize);
#endif
}

// A new block, kept in `blocks`. Apart from Take, whose every other call then saves and restores no registers.
[[gnu::noinline]] std::byte* NewBlock(std::vector<std::unique_ptr<std::byte[]>>& blocks, std::size_t nBytes) {
  blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(nBytes));
  Poison(blocks.back().get(), nBytes);
  return blocks.back().get();
}

constexpr std::size_t c_nNodeBlockBytes = 4096;

}  // namespace

TMemoryPool::~TMemoryPool() {
  for (const auto& block : m_lstBlocks) Unpoison(block.get(), m_nSize * m_nBlockPieces);
}

void* TMemoryPool::Take() {
  const TLock lock(m_Busy);
  if (TFree* piece = m_pFree) {
    Unpoison(piece, m_nSize);
    m_pFree = piece->pNext;
    return piece;
  }
  if (m_pNext == m_pEnd) [[unlikely]] {
    m_pNext = NewBlock(m_lstBlocks, m_nSize * m_nBlockPieces);
    m_pEnd = m_pNext + m_nSize * m_nBlockPieces;
  }
  void* piece = m_pNext;
  Unpoison(piece, m_nSize);
  m_pNext += m_nSize;
  return piece;
}

void TMemoryPool::Give(void* Piece) noexcept {
  const TLock lock(m_Busy);
  m_pFree = ::new (Piece) TFree{m_pFree};
  Poison(Piece, m_nSize);
}

TMemoryPool& NodePoolOf(std::size_t nSize) {
  static std::mutex lock;
  // Never destroyed: maps that live in statics may free their nodes after this file's statics are gone.
  static auto& pools = *new std::map<std::size_t, TMemoryPool>;
  const std::lock_guard guard(lock);
  // Blocks of 4 KB, at least 64 pieces: a node of an index is a few words, and every new order adds three.
  return pools.try_emplace(nSize, nSize, std::max<std::size_t>(64, c_nNodeBlockBytes / nSize)).first->second;
}

}  // namespace velmar
