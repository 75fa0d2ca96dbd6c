// The default order strategy type of each broker account, for the chart and for the book, as the registry holds it
// below the routing key; what is not stored there is the broker's default. Each is read once and then kept. Part of
// the routing preferences that own it, which give it out by StrategyTypes(); connector thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/routing/order_enums.h"

namespace velmar {

class TRotConfigManager;

class TAccountStrategyTypes {
 public:
  explicit TAccountStrategyTypes(TRotConfigManager& Settings) : m_Settings(Settings) {}
  TAccountStrategyTypes(const TAccountStrategyTypes&) = delete;
  TAccountStrategyTypes& operator=(const TAccountStrategyTypes&) = delete;

  // nKind 1 is the book's, any other the chart's; the day-trade agent always gets the day-trade type.
  TBrokerStrategyType GetStrategyType(std::int32_t nBrokerID, const std::string& strAccountID,
                                      std::string_view strFromClass, std::int32_t nKind, std::int32_t nAgentID);

 private:
  TRotConfigManager& m_Settings;  // the owner
  std::unordered_map<std::string, TBrokerStrategyType> m_dctStrategyTypes;
};

}  // namespace velmar
