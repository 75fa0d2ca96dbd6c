// The requests of the order road, for the Krovan client processor that owns this concern: new orders, tickets,
// strategies, cancels, changes, actions and treasury orders. Each is recorded as pending when sent; the first five
// also give the routing manager a result at once. Client thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/translator.h"
#include "model/routing/order_enums.h"

namespace velmar {

class TKrovanClientProcessor;
struct KrovanActionRec;
struct KrovanNewOrderRec;
struct KrovanOrderCancelRec;
struct KrovanOrderHistoryRec;
struct StrategyModifyRec;
struct StrategyDefinitionRec;
struct StrategyPositionRec;
struct TSendBoletaDireta;
struct TSendOutcome;
struct TransactionTitleRec;

class TKrovanOrderEntry {
 public:
  explicit TKrovanOrderEntry(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanOrderEntry(const TKrovanOrderEntry&) = delete;
  TKrovanOrderEntry& operator=(const TKrovanOrderEntry&) = delete;

  void KrovanNewOrder(const KrovanNewOrderRec& order);
  void KrovanBoletaDireta(const TSendBoletaDireta& ticket);
  void KrovanOrderStrategy(const KrovanNewOrderRec& order, const std::optional<StrategyDefinitionRec>& definition);
  void KrovanOrderCancel(const KrovanOrderCancelRec& cancel);
  void KrovanOrderChange(const KrovanNewOrderRec& order);
  void KrovanPositionStrategy(const StrategyPositionRec& request, TOrderValidity validity);
  void KrovanOCOStrategyChange(const StrategyModifyRec& change);
  void RequestOCOStrategies(const KrovanOrderHistoryRec& request);
  void KrovanAction(const KrovanActionRec& action);
  void KrovanNewTesouroOrder(const TransactionTitleRec& order);

 private:
  bool TrackOrder(TSendOutcome&& outcome, const auto& request, std::int64_t nVelmarID, TKeptText& sentText);

  TKrovanClientProcessor& m_Processor;
};

}  // namespace velmar
