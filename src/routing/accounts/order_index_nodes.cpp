#include "routing/accounts/order_index_nodes.h"

#include <map>
#include <new>

namespace velmar {

void* TOrderIndexNodePool::Take() {
  const std::lock_guard lock(m_Lock);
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
  const std::lock_guard lock(m_Lock);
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
