// The copies of an account's OCO strategies, for the account that owns this concern; its broker fills and empties
// the list. Connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/strategy_records.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoOrder;

class TAccountOcoStrategies {
 public:
  explicit TAccountOcoStrategies(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountOcoStrategies(const TAccountOcoStrategies&) = delete;
  TAccountOcoStrategies& operator=(const TAccountOcoStrategies&) = delete;

  const std::vector<OrderStrategyRecord>& OCOStrategies() const { return m_lstOCOStrategies; }
  // The record appended stays valid until the list changes.
  OrderStrategyRecord& AddOCOStrategy(OrderStrategyRecord Strategy);
  // Takes out the record that GetStrategy found; false when it is not one of the list's.
  bool RemoveOCOStrategy(const OrderStrategyRecord* Strategy);
  // Points into the list; valid until the list changes.
  OrderStrategyRecord* GetStrategy(const std::string& strSubAccountID, const std::string& strClOrdID,
                                   std::int64_t nStrategyID, std::int64_t nMessageID);
  // The copy of a replay order whose asset goes.
  void RemoveStrategyOf(const TRoteamentoOrder& Order, const TAssetIdentifier& RemovedAssetID);

 private:
  TRoteamentoAccount& m_Account;
  std::vector<OrderStrategyRecord> m_lstOCOStrategies;
};

}  // namespace velmar
