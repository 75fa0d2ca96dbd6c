// The broker's copies of the OCO strategies that the routing server keeps working: built when a strategy is created
// for an order or an open position, followed as its legs are sent and changed, and dropped when it ends. The account
// holds the copies; connector thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

class TCorretora;
class TRoteamentoOrder;
struct OrderStrategyRecord;
struct StrategyOrderRec;
struct StrategyPositionRec;

class TBrokerOcoStrategies {
 public:
  explicit TBrokerOcoStrategies(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerOcoStrategies(const TBrokerOcoStrategies&) = delete;
  TBrokerOcoStrategies& operator=(const TBrokerOcoStrategies&) = delete;

  OrderStrategyRecord* GetStrategy(const std::string& strAccountID, const std::string& strSubAccountID,
                                   const std::string& strClOrdID, std::int64_t nStrategyID, std::int64_t nMessageID);
  void AddStrategy(const std::string& strAccountID, const std::string& strSubAccountID, const std::string& strClOrdID,
                   std::int64_t nStrategyID, const TRoteamentoOrder& Order);
  void AddStrategyPosition(const std::string& strAccountID, const std::string& strSubAccountID,
                           std::int64_t nStrategyID, const StrategyPositionRec& StrategyResult);
  bool UpdateStrategy(OrderStrategyRecord* Strategy, const StrategyOrderRec& StrategyOrder,
                      const std::string& strClOrdID);
  void UpdatePositionStrategy(const std::string& strAccountID, const std::string& strSubAccountID,
                              const std::string& strClOrdID, std::int64_t nStrategyID, std::int64_t nMessageID);
  void DeactivateStrategyHour(const std::string& strAccountID, const std::string& strSubAccountID,
                              const std::string& strClOrdID, std::int64_t nStrategyID, std::int64_t nMessageID);
  void RemoveStrategy(const std::string& strAccountID, const std::string& strSubAccountID,
                      const std::string& strClOrdID, std::int64_t nStrategyID, std::int64_t nMessageID);

 private:
  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
