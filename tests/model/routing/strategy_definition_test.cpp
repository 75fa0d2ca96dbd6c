#include "model/routing/strategy_definition.h"

#include <gtest/gtest.h>

#include "platform/numbers.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

TEST(StrategyDefinition, PrintsItsRulesOnLinesOfTheirOwn) {
  const StrategyDefinitionRec definition{
      .nStrategyID = -1,
      .strName = "Scalp",
      .bEnabledLoss = true,
      .dtHourClose = 0.75,
      .lstLossRules = {
          {.dQtdRatio = 0.125, .OrderType = TOrderType::botStopLimit, .dStopDelta = 10, .strStopRule = "Trail"},
          {.dQtdRatio = -0.875, .OrderType = TOrderType::botStop, .PriceAdjust = PriceAdjustType::paValue}}};
  EXPECT_EQ(
      definition.ToString(),
      "StrategyName=Scalp StrategyID=-1 EnabledGain=False EnabledLoss=True EnableHour=False HourClose=18:00:00\r"
      " ProfitRules=\r\r LossRules=\r"
      "QtdRatio=0.125 IntQtdRatio=12 PriceDelta=0 StopDelta=10 StopOffset=0 OrderType=StopLimit PriceAdjust=paTick"
      " NameStopRule=Trail\r"
      "QtdRatio=-0.875 IntQtdRatio=88 PriceDelta=0 StopDelta=0 StopOffset=0 OrderType=Stop PriceAdjust=4");
}

TEST(StrategyDefinition, RulesCompareTheirStopByNameOnly) {
  EXPECT_TRUE(SameStrategyOrderRule({}, {.bUseStopRule = true, .StopRule = {.bEnabledTrail = true}}));
  EXPECT_FALSE(SameStrategyOrderRule({.strStopRule = "trail"}, {.strStopRule = "Trail"}));
  EXPECT_FALSE(SameStrategyOrderRule({}, {.dStopOffset = 1}));
}

TEST(StrategyDefinition, AClosingHourThatIsNoTimeIsSwitchedOff) {
  TLogCapture log;
  StrategyDefinitionRec definition{.bEnableHour = true, .dtHourClose = 0.75};
  CheckDateTimeStrategyError(definition);
  EXPECT_TRUE(definition.bEnableHour);
  EXPECT_EQ(definition.dtHourClose, 0.75);
  EXPECT_TRUE(log.Lines().empty());

  for (const double hour : {NaN, 1e300}) {
    definition = {.bEnableHour = true, .dtHourClose = hour};
    CheckDateTimeStrategyError(definition);
    EXPECT_FALSE(definition.bEnableHour);
    EXPECT_EQ(definition.dtHourClose, 0);
  }
  EXPECT_TRUE(log.Contains("CheckDateTimeStrategyError : Error : FloatDate=NAN DateTime= ExceptionMessage="));
  EXPECT_EQ(log.Count("#Silent#SpecialOrderUtils.CheckDateTimeStrategyError : FloatDate="), 2) << log.Text();
}

}  // namespace
}  // namespace velmar
