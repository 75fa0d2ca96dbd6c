// The account's list of OCO strategy copies, which its broker fills and empties.
#include "routing/accounts/account_oco_strategies.h"

#include "logging/log.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {

// Growth may move the vector's storage, so pointers that GetStrategy gave out earlier end here as
// well.
OrderStrategyRecord& TAccountOcoStrategies::AddOCOStrategy(OrderStrategyRecord Strategy) {
  return m_lstOCOStrategies.emplace_back(std::move(Strategy));
}

bool TAccountOcoStrategies::RemoveOCOStrategy(const OrderStrategyRecord* Strategy) {
  if (!Strategy || m_lstOCOStrategies.empty()) return false;
  const auto index = Strategy - m_lstOCOStrategies.data();
  if (index < 0 || static_cast<std::size_t>(index) >= m_lstOCOStrategies.size()) return false;
  // Later records move down one place: taking out index 1 of 4 puts records 2 and 3 at 1 and 2, so
  // pointers to them must be looked up again.
  m_lstOCOStrategies.erase(m_lstOCOStrategies.begin() + index);
  return true;
}

OrderStrategyRecord* TAccountOcoStrategies::GetStrategy(const std::string& strSubAccountID,
                                                        const std::string& strClOrdID, std::int64_t nStrategyID,
                                                        std::int64_t nMessageID) {
  for (auto& strategy : m_lstOCOStrategies) {
    if (strategy.strAccountID != m_Account.AccountID() || strategy.strSubAccountID != strSubAccountID) continue;
    // One key is enough, and -1 or an empty text means that the key was not given. Without these
    // guards a search lacking an ID would match the first record that lacks it too. With strategy
    // ID 7, no text and message -1, only a record with strategy ID 7 matches.
    if ((nStrategyID != -1 && strategy.nStrategyID == nStrategyID) ||
        (!strClOrdID.empty() && strategy.StartOrder.strClOrdID == strClOrdID) ||
        (nMessageID != -1 && strategy.StartOrder.nMessageID == nMessageID)) {
      return &strategy;
    }
  }
  return nullptr;
}

// A replay order whose asset goes takes its strategy copy with it.

void TAccountOcoStrategies::RemoveStrategyOf(const TRoteamentoOrder& Order, const TAssetIdentifier& RemovedAssetID) {
  const OrderStrategyRecord* strategy =
      GetStrategy(Order.SubConta(), Order.ClOrdID(), Order.StrategyID(), Order.MessageID());
  if (!strategy) return;
  // Logged before the erase, because strategy points into the list and would no longer stand for
  // this record afterwards.
  AppendLogRoteamento("TRoteamentoAccount.AssetRemoved : AssetID={} BrokerID={} Conta={} SubConta={} StrategyID={}",
                      RemovedAssetID.ToString(), strategy->nBrokerID, strategy->strAccountID, strategy->strSubAccountID,
                      strategy->nStrategyID);
  m_lstOCOStrategies.erase(m_lstOCOStrategies.begin() + (strategy - m_lstOCOStrategies.data()));
}

}  // namespace velmar
