// The snapshots that an account keeps of its orders while it restores them, so that an order seen again keeps its
// place in the book's queue.
#include "routing/accounts/roteamento_account.h"

namespace velmar {

const TOrderRestoreSnapshot* TRoteamentoAccount::FindRestoreSnapshot(const std::string& strClOrdID) const {
  if (!m_dctRestoreSnapshots) return nullptr;
  const auto found = m_dctRestoreSnapshots->find(strClOrdID);
  return found == m_dctRestoreSnapshots->end() ? nullptr : &found->second;
}

}  // namespace velmar
