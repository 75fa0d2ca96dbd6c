// What an OCO strategy or a stop template prescribes. Plain values: a copy shares nothing with its source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/order_enums.h"
#include "platform/date_time.h"

namespace velmar {

// The unit of a rule's distances: ticks, price units, percent, an absolute price or an amount of money.
VELMAR_ENUM(PriceAdjustType, std::uint8_t, paTick, paIncrementalPrice, paPercent, paFixedPrice, paValue);
std::string PriceAdjustTypeToString(PriceAdjustType unit);

// Break-even and trailing behaviour of a stop.
struct StopOrderRule {
  bool bEnabledBreak = false;
  bool bEnabledTrail = false;
  double dBreakTrigger = 0;  // distance from the entry that moves the stop to break-even
  double dBreakOffset = 0;   // distance of that stop from the entry
  double dTrailTrigger = 0;  // distance that starts the trailing
  double dTrailOffset = 0;   // distance kept between price and stop
  double dTrailFreq = 0;     // step by which the stop moves
  PriceAdjustType PriceAdjust{};

  std::string ToString() const;
};

// One gain or loss order of a strategy.
struct StrategyOrderRule {
  double dQtdRatio = 0;  // share of the position, 1 being all of it
  TOrderType OrderType{};
  double dPriceDelta = 0;  // from the entry to the price
  double dStopDelta = 0;   // from the entry to the stop
  double dStopOffset = 0;  // from the stop to the limit
  PriceAdjustType PriceAdjust{};
  std::string strStopRule;  // the stop template that StopRule came from
  bool bUseStopRule = false;
  StopOrderRule StopRule;
};

std::string StrategyOrderRuleToString(const StrategyOrderRule& rule);
std::string StrategyOrderRulesToString(const std::vector<StrategyOrderRule>& rules);
// Stop behaviour counts only by the name of its template.
bool SameStrategyOrderRule(const StrategyOrderRule& a, const StrategyOrderRule& b);

struct StrategyDefinitionRec {
  std::int64_t nStrategyID = 0;  // goes out as -1 when attached to a position
  std::string strName;
  bool bEnabledGain = false;
  bool bEnabledLoss = false;
  bool bEnableHour = false;  // close the position at dtHourClose
  TDateTime dtHourClose = 0;
  std::vector<StrategyOrderRule> lstProfitRules;
  std::vector<StrategyOrderRule> lstLossRules;
  bool bIntraday = false;  // the strategy ends with the day

  std::string ToString() const;
};

// The closing hour of a definition as it may be used: switched off, at 0, when dtHourClose is no date-time, which is
// reported.
struct TClosingHour {
  bool bEnabled = false;
  TDateTime dtHour = 0;
};
TClosingHour CheckedClosingHour(const StrategyDefinitionRec& definition);

// Puts the CheckedClosingHour in the definition. Run on every definition that is decoded or stored; an encoder sends
// the checked hour and leaves its definition as it is.
void CheckDateTimeStrategyError(StrategyDefinitionRec& definition);

// A saved stop template.
struct StopDefinitionRec {
  std::string strName;
  StopOrderRule StopRule;
};

}  // namespace velmar
