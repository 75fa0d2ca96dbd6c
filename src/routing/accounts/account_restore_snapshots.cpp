// The snapshots that an account's history keeps of its orders while it restores them, so that an order seen again
// keeps its place in the book's queue.
#include "routing/accounts/account_restore_snapshots.h"

#include "routing/orders/roteamento_order.h"

namespace velmar {

void TAccountRestoreSnapshots::Keep(const TOrderList& Orders) {
  m_dctRestoreSnapshots = std::make_unique<std::unordered_map<std::string, TOrderRestoreSnapshot>>();
  for (const auto& order : Orders) {
    m_dctRestoreSnapshots->insert_or_assign(
        order->ClOrdID(), TOrderRestoreSnapshot{order->Qtd(), order->Price(), order->LastQueueEvent()});
  }
}

const TOrderRestoreSnapshot* TAccountRestoreSnapshots::FindRestoreSnapshot(const std::string& strClOrdID) const {
  if (!m_dctRestoreSnapshots) return nullptr;
  const auto found = m_dctRestoreSnapshots->find(strClOrdID);
  return found == m_dctRestoreSnapshots->end() ? nullptr : &found->second;
}

bool TAccountRestoreSnapshots::TryGetRestoreSnapshot(const std::string& strClOrdID,
                                                     TOrderRestoreSnapshot& a_Snapshot) const {
  const TOrderRestoreSnapshot* found = FindRestoreSnapshot(strClOrdID);
  if (!found) return false;
  a_Snapshot = *found;
  return true;
}

}  // namespace velmar
