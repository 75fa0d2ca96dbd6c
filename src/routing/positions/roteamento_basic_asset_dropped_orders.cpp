// What a position asset forgets of an order that its account drops because the server never took it.
#include <algorithm>

#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

void TRoteamentoBasicAsset::RemovePendingCancelResponse(const std::string& strClOrdID) {
  if (!m_lstPendingCancelResponse) return;
  auto& list = *m_lstPendingCancelResponse;
  if (const auto found = std::ranges::find(list, strClOrdID); found != list.end()) list.erase(found);
  if (list.empty()) m_lstPendingCancelResponse.reset();
}

}  // namespace velmar
