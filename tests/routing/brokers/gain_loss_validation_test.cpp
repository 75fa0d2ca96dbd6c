#include "routing/brokers/gain_loss_validation.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/strategy_definition.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

StrategyOrderRule Leg(PriceAdjustType unit, double dPriceDelta, double dQtdRatio = 1) {
  StrategyOrderRule leg;
  leg.PriceAdjust = unit;
  leg.dPriceDelta = dPriceDelta;
  leg.dQtdRatio = dQtdRatio;
  leg.OrderType = TOrderType::botLimit;
  return leg;
}

StrategyDefinitionRec Bracket(std::vector<StrategyOrderRule> gains, std::vector<StrategyOrderRule> losses) {
  StrategyDefinitionRec definition;
  definition.strName = "Bracket";
  definition.bEnabledGain = !gains.empty();
  definition.bEnabledLoss = !losses.empty();
  definition.lstProfitRules = std::move(gains);
  definition.lstLossRules = std::move(losses);
  return definition;
}

// A stock at 10.00 with steps of 0.01, and a future with steps of 5 and a multiplier of 0.2.
class GainLossValidationTest : public testing::Test {
 protected:
  GainLossValidationTest() {
    UseLanguage(TVelmarLanguage::EN_US);
    test::TTestLoader::SetPrice(m_Stock, 10.00);
    test::TTestLoader::SetPrice(m_Future, 120'000);
  }

  bool Validate(std::int64_t nQtd, const TAsset& asset, const StrategyDefinitionRec* definition, double dPrice = 10) {
    return ValidateGainLoss(&*m_Market, nQtd, asset.AssetID(), definition, m_strMsg, dPrice);
  }

  TTempDataFolder m_Folder;
  test::TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TAsset& m_Future = m_Market.AddFuture("WINZ24", 5, 0.2);
  std::string m_strMsg = "left over";
};

TEST_F(GainLossValidationTest, LegsInTicksAreNotChecked) {
  const StrategyDefinitionRec ticks = Bracket({Leg(PriceAdjustType::paTick, 0)}, {Leg(PriceAdjustType::paTick, 0)});
  EXPECT_TRUE(ValidateGainLoss(&*m_Market, 100, TAssetIdentifier("NOTLOADED", 'B'), &ticks, m_strMsg, 10));
  EXPECT_EQ(m_strMsg, "");
}

TEST_F(GainLossValidationTest, WhatCannotBeCheckedFails) {
  EXPECT_FALSE(Validate(100, m_Stock, nullptr));
  EXPECT_EQ(m_strMsg, "Error adding bracket. Could not find bracket.");

  const StrategyDefinitionRec percent = Bracket({Leg(PriceAdjustType::paPercent, 1)}, {});
  EXPECT_FALSE(ValidateGainLoss(&*m_Market, 100, TAssetIdentifier("NOTLOADED", 'B'), &percent, m_strMsg, 10));
  EXPECT_EQ(m_strMsg, "Error adding bracket. Asset could not be found.");
}

// At a reference of 10.00 a step of 0.01 is 0.1 %.
TEST_F(GainLossValidationTest, PercentLegsMustBeATickAwayAndFourTicksApartInPairs) {
  struct TCase {
    double dGain;
    double dLoss;
    bool bValid;
    std::string_view strMsg;
  };
  const TCase cases[] = {
      {0.05, 1, false, "Gain must be at least 0.10%"},
      {1, 0.05, false, "Loss must be at least 0.10%"},
      // 2 and 1 ticks pass alone, and together fall short of 4.
      {0.2, 0.1, false, "Gain plus Loss must be at least 0.40%"},
      {0.2, 0.2, true, ""},
      // A loss leg in percent below the entry counts by its distance.
      {0.3, -0.1, true, ""},
  };
  for (const TCase& entry : cases) {
    const StrategyDefinitionRec definition =
        Bracket({Leg(PriceAdjustType::paPercent, entry.dGain)}, {Leg(PriceAdjustType::paPercent, entry.dLoss)});
    EXPECT_EQ(Validate(100, m_Stock, &definition), entry.bValid) << entry.dGain << " and " << entry.dLoss;
    EXPECT_EQ(m_strMsg, entry.strMsg) << entry.dGain << " and " << entry.dLoss;
  }
}

// A step of 5 at a multiplier of 0.2 is worth 1.00 a contract.
TEST_F(GainLossValidationTest, MoneyLegsMustBeWorthATickOfTheirQuantity) {
  const StrategyDefinitionRec half = Bracket({Leg(PriceAdjustType::paValue, 0.5)}, {});
  EXPECT_FALSE(Validate(1, m_Future, &half));
  EXPECT_EQ(m_strMsg, "Gain must be at least  1.00");
  EXPECT_FALSE(Validate(3, m_Future, &half));
  EXPECT_EQ(m_strMsg, "Gain must be at least  3.00");

  const StrategyDefinitionRec whole = Bracket({Leg(PriceAdjustType::paValue, 1)}, {});
  EXPECT_TRUE(Validate(1, m_Future, &whole)) << m_strMsg;

  // A leg of no quantity has no distance to keep, alone or in its pair.
  const StrategyDefinitionRec tiny =
      Bracket({Leg(PriceAdjustType::paValue, 0.5, 0.3)}, {Leg(PriceAdjustType::paValue, 1, 1)});
  EXPECT_TRUE(Validate(1, m_Future, &tiny)) << m_strMsg;

  const StrategyDefinitionRec pair = Bracket({Leg(PriceAdjustType::paValue, 2)}, {Leg(PriceAdjustType::paValue, 1)});
  EXPECT_FALSE(Validate(1, m_Future, &pair));
  EXPECT_EQ(m_strMsg, "Gain plus Loss must be at least  4.00");
}

// Only the indexes that both lists have are paired.
TEST_F(GainLossValidationTest, AGainLegWithoutALossLegIsNotPaired) {
  const StrategyDefinitionRec definition =
      Bracket({Leg(PriceAdjustType::paPercent, 0.2, 0.5), Leg(PriceAdjustType::paPercent, 0.1, 0.5)},
              {Leg(PriceAdjustType::paPercent, 0.2)});
  EXPECT_TRUE(Validate(100, m_Stock, &definition)) << m_strMsg;
}

TEST_F(GainLossValidationTest, AnAssetWithoutAStepOrAReferenceIsAFault) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("ZERO3");
  TAsset& unpriced = m_Market.Add(info);
  const StrategyDefinitionRec percent = Bracket({Leg(PriceAdjustType::paPercent, 1)}, {});
  EXPECT_FALSE(Validate(100, unpriced, &percent));
  EXPECT_EQ(m_strMsg, "There was a problem sending an OCO order, please contact support for more details.");
}

}  // namespace
}  // namespace velmar
