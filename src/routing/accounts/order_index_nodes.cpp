#include "routing/accounts/order_index_nodes.h"

#include <map>
#include <mutex>
#include <new>
#include <thread>

namespace velmar {
namespace {

// The pool's lock. A thread that finds it taken yields until it is free; the first node of a block keeps it through
// the block's allocation.
class TLock {
 public:
  explicit TLock(std::atomic_flag& Busy) : m_Busy(Busy) {
    while (m_Busy.test_and_set(std::memory_order_acquire)) {
      while (m_Busy.test(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  ~TLock() { m_Busy.clear(std::memory_order_release); }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  std::atomic_flag& m_Busy;
};

}  // namespace

void* TOrderIndexNodePool::Take() {
  const TLock lock(m_Busy);
  if (TFree* node = m_pFree) {
    m_pFree = node->pNext;
    return node;
  }
  if (m_pNext == m_pEnd) {
    m_lstBlocks.push_back(std::make_unique_for_overwrite<std::byte[]>(m_nSize * c_nBlockNodes));
    m_pNext = m_lstBlocks.back().get();
    m_pEnd = m_pNext + m_nSize * c_nBlockNodes;
  }
  void* node = m_pNext;
  m_pNext += m_nSize;
  return node;
}

void TOrderIndexNodePool::Give(void* Node) noexcept {
  const TLock lock(m_Busy);
  m_pFree = ::new (Node) TFree{m_pFree};
}

TOrderIndexNodePool& OrderIndexNodePool(std::size_t nSize) {
  static std::mutex lock;
  // Never destroyed: lists that live in statics may free their nodes after this file's statics are gone.
  static auto& pools = *new std::map<std::size_t, TOrderIndexNodePool>;
  const std::lock_guard guard(lock);
  return pools.try_emplace(nSize, nSize).first->second;
}

}  // namespace velmar
