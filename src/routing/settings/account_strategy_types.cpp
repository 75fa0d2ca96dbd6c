/*
 * Resolves the strategy type for an account's orders, looking first in the map, then in the
 * registry, then at the broker's default, and keeps the outcome under one text key. The day-trade
 * agent's override comes after that lookup, so the map holds just the account's own type.
 */
#include "routing/settings/account_strategy_types.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "logging/quiet_log.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nDayTradeAgentID = 4090;
constexpr TBrokerStrategyType c_stDayTrade{1002};

std::string RoutingKey() { return TRotConfigKeys::Current().strR; }

}  // namespace

TBrokerStrategyType TAccountStrategyTypes::GetStrategyType(std::int32_t nBrokerID, const std::string& strAccountID,
                                                           std::string_view strFromClass, std::int32_t nKind,
                                                           std::int32_t nAgentID) {
  // Kind 1, broker 12 and account 345 give Strategy_Type_DOM_12_345; the same text names the map
  // entry and the registry value.
  const std::string key = fmt::format("Strategy_Type_{}_{}_{}", nKind == 1 ? "DOM" : "Chart", nBrokerID, strAccountID);
  bool fromRegistry = false;
  auto cached = m_dctStrategyTypes.find(key);
  if (cached == m_dctStrategyTypes.end()) {
    const IRotSettingsServices* routing = m_Settings.RoutingServices();
    const std::int32_t fallback = routing ? routing->DefaultStrategyType(nBrokerID) : 0;
    // Starting from the fallback means a guarded read that ends before assigning still leaves a
    // usable value, the broker's default or 0 without routing services. That value is then kept
    // like one that was read.
    std::int32_t stored = fallback;
    Guarded("TRotConfigManager.GetStrategyType",
            [&] { stored = TRegIniFile(RoutingKey()).ReadInteger("", key, fallback); });
    cached = m_dctStrategyTypes.emplace(key, static_cast<TBrokerStrategyType>(stored)).first;
    // Says that this call went to the registry, even if the fallback came back.
    fromRegistry = true;
  }
  const TBrokerStrategyType result = nAgentID == c_nDayTradeAgentID ? c_stDayTrade : cached->second;
  if (!QuietLogSwitches.AnySet()) {
    AppendLogRoteamento("TRotConfigManager.GetStrategyType : Day Trade {} Path={} AgentID={} FromClass={} bReg={}",
                        Ord(result), key, nAgentID, strFromClass, BoolToLogText(fromRegistry));
  }
  return result;
}

}  // namespace velmar
