/*
 * Renders strategy and stop rules as text, compares rules, and vets a strategy's closing hour. The
 * text is built from the bottom up: a definition prints its two rule lists, each list prints its
 * rules, and each rule prints its price unit. The closing-hour check works on a copy, so a caller
 * can either read the checked hour or have it written back.
 */
#include "model/routing/strategy_definition.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {

// paValue prints as its ordinal, 4 as the fifth enumerator; the other units print by name.
std::string PriceAdjustTypeToString(PriceAdjustType unit) {
  return unit == PriceAdjustType::paValue ? std::to_string(Ord(unit)) : EnumName(unit);
}

std::string StopOrderRule::ToString() const {
  return fmt::format(
      "EnabledBreak={} EnabledTrail={} BreakTrigger={} BreakOffset={} TrailTrigger={} TrailOffset={} TrailFreq={} "
      "PriceAdjust={}",
      BoolToStr(bEnabledBreak), BoolToStr(bEnabledTrail), FloatToStr(dBreakTrigger), FloatToStr(dBreakOffset),
      FloatToStr(dTrailTrigger), FloatToStr(dTrailOffset), FloatToStr(dTrailFreq),
      PriceAdjustTypeToString(PriceAdjust));
}

// IntQtdRatio is the share as a whole percentage without its sign: a ratio of -0.25 prints 25
// there, while QtdRatio keeps the minus. Of the stop behaviour only the template name is printed,
// and only when there is one.
std::string StrategyOrderRuleToString(const StrategyOrderRule& rule) {
  std::string text =
      fmt::format("QtdRatio={} IntQtdRatio={} PriceDelta={} StopDelta={} StopOffset={} OrderType={} PriceAdjust={}",
                  FloatToStr(rule.dQtdRatio), Round(std::fabs(rule.dQtdRatio * 100)), FloatToStr(rule.dPriceDelta),
                  FloatToStr(rule.dStopDelta), FloatToStr(rule.dStopOffset), ToString(rule.OrderType),
                  PriceAdjustTypeToString(rule.PriceAdjust));
  if (!rule.strStopRule.empty()) text += " NameStopRule=" + rule.strStopRule;
  return text;
}

std::string StrategyOrderRulesToString(const std::vector<StrategyOrderRule>& rules) {
  std::string text;
  for (const auto& rule : rules) {
    // The separator goes between rules only, so an empty list gives an empty text.
    if (!text.empty()) text += '\r';
    text += StrategyOrderRuleToString(rule);
  }
  return text;
}

// The doubles must match exactly, with no tolerance: 0.1 + 0.2 and 0.3 count as different ratios.
bool SameStrategyOrderRule(const StrategyOrderRule& a, const StrategyOrderRule& b) {
  return a.dQtdRatio == b.dQtdRatio && a.OrderType == b.OrderType && a.dPriceDelta == b.dPriceDelta &&
         a.dStopDelta == b.dStopDelta && a.dStopOffset == b.dStopOffset && a.PriceAdjust == b.PriceAdjust &&
         a.strStopRule == b.strStopRule;
}

std::string StrategyDefinitionRec::ToString() const {
  return fmt::format(
      "StrategyName={} StrategyID={} EnabledGain={} EnabledLoss={} EnableHour={} HourClose={}"
      "\r ProfitRules=\r{}\r LossRules=\r{}",
      strName, nStrategyID, BoolToStr(bEnabledGain), BoolToStr(bEnabledLoss), BoolToStr(bEnableHour),
      TimeToStr(dtHourClose), StrategyOrderRulesToString(lstProfitRules), StrategyOrderRulesToString(lstLossRules));
}

TClosingHour CheckedClosingHour(const StrategyDefinitionRec& definition) {
  TClosingHour closing{.bEnabled = definition.bEnableHour, .dtHour = definition.dtHourClose};
  // The text is thrown away; the conversion runs only to see whether it fails. It runs even when
  // bEnableHour is false, so a bad date is reported and zeroed there too.
  Guarded([&] { DateTimeToStr(definition.dtHourClose); },
          [&](const std::string& error) {
            // There is no date text to show: making it is what failed.
            const std::string value = "FloatDate=" + FloatToStr(definition.dtHourClose) + " DateTime=";
            // Clears the flag and the hour together, so no caller gets an enabled closing with an
            // unusable date.
            closing = {};
            AppendLogRoteamento("SpecialOrderUtils.CheckDateTimeStrategyError : Error : {} ExceptionMessage={}", value,
                                error);
            TExceptionObject::SilentException(
                nullptr, fmt::format("SpecialOrderUtils.CheckDateTimeStrategyError : {} Error={}", value, error));
          });
  return closing;
}

void CheckDateTimeStrategyError(StrategyDefinitionRec& definition) {
  const TClosingHour closing = CheckedClosingHour(definition);
  definition.bEnableHour = closing.bEnabled;
  definition.dtHourClose = closing.dtHour;
}

}  // namespace velmar
