/*
 * Lays out strategy answers and order links as a format with its arguments. These pair up by
 * position, so a field must be added or moved in both lists alike.
 */
#include "model/routing/strategy_records.h"

#include "logging/structured_log.h"

namespace velmar {

// nVelmarID is not part of this block, though StrategyOrderRec prints its own.
TFmtBlock StrategyResultRec::ToFmtBlock() const {
  return {"BrokerID=%d AccountID=%s SubAccountID=%s ClOrdID=%s StrategyID=%d MessageID=%d Status=%s Message=%s",
          {nBrokerID, strAccountID, strSubAccountID, strClOrdID, nStrategyID, nMessageID, ToString(srStatus), strMsg}};
}

TFmtBlock StrategyOrderRec::ToFmtBlock() const {
  return {
      "BrokerID=%d AccountID=%s SubAccountID=%s ClOrdID=%s StrategyID=%d nVelmarID=%d MessageID=%d "
      "OCOOrderType=%s RuleIndex=%d RuleCompIndex=%d",
      {nBrokerID, strAccountID, strSubAccountID, strClOrdID, nStrategyID, nVelmarID, nMessageID, ToString(ooType),
       nRuleIndex, nRuleCompIndex}};
}

}  // namespace velmar
