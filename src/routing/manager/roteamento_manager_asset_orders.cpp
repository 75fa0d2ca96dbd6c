// How much of an asset an account has in open orders, for the risk rules of the positions.
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

double TRoteamentoManager::GetAssetOrderNumber(const TAssetIdentifier& AssetID, const TAccountDescription& Desc,
                                               std::uint8_t Side) const {
  // The description's broker is not looked at: the first broker that holds an account of that id answers.
  for (const auto& [id, broker] : m_dctCorretora) {
    if (const auto* account = broker->AccountItems().Find(Desc.strAccountID)) {
      return static_cast<double>((*account)->GetQtdOpensOrders(AssetID, Side, 0));
    }
  }
  return 0;
}

}  // namespace velmar
