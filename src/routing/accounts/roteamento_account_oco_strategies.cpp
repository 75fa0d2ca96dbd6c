// The account's list of OCO strategy copies, which its broker fills and empties.
#include "routing/accounts/roteamento_account.h"

namespace velmar {

OrderStrategyRecord& TRoteamentoAccount::AddOCOStrategy(OrderStrategyRecord Strategy) {
  return m_lstOCOStrategies.emplace_back(std::move(Strategy));
}

bool TRoteamentoAccount::RemoveOCOStrategy(const OrderStrategyRecord* Strategy) {
  if (!Strategy || m_lstOCOStrategies.empty()) return false;
  const auto index = Strategy - m_lstOCOStrategies.data();
  if (index < 0 || static_cast<std::size_t>(index) >= m_lstOCOStrategies.size()) return false;
  m_lstOCOStrategies.erase(m_lstOCOStrategies.begin() + index);
  return true;
}

}  // namespace velmar
