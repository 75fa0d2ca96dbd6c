#include "routing/brokers/gain_loss_validation.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/strategy_definition.h"
#include "routing/settings/rot_config_manager.h"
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
    return ValidateGainLoss(&*m_Market, m_Settings, nQtd, asset.AssetID(), definition, m_strMsg, dPrice);
  }

  TTempDataFolder m_Folder;
  test::TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TAsset& m_Future = m_Market.AddFuture("WINZ24", 5, 0.2);
  const TRotConfigManager* m_Settings = nullptr;  // none: amounts go unnamed
  std::string m_strMsg = "left over";
};

TEST_F(GainLossValidationTest, LegsInTicksAreNotChecked) {
  const StrategyDefinitionRec ticks = Bracket({Leg(PriceAdjustType::paTick, 0)}, {Leg(PriceAdjustType::paTick, 0)});
  EXPECT_TRUE(ValidateGainLoss(&*m_Market, m_Settings, 100, TAssetIdentifier("NOTLOADED", 'B'), &ticks, m_strMsg, 10));
  EXPECT_EQ(m_strMsg, "");
}

TEST_F(GainLossValidationTest, WhatCannotBeCheckedFails) {
  EXPECT_FALSE(Validate(100, m_Stock, nullptr));
  EXPECT_EQ(m_strMsg, "Error adding bracket. Could not find bracket.");

  const StrategyDefinitionRec percent = Bracket({Leg(PriceAdjustType::paPercent, 1)}, {});
  EXPECT_FALSE(
      ValidateGainLoss(&*m_Market, m_Settings, 100, TAssetIdentifier("NOTLOADED", 'B'), &percent, m_strMsg, 10));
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

// The routing settings that the caller gives name the amounts in the currency of their view.
TEST_F(GainLossValidationTest, MoneyIsNamedInTheCurrencyOfTheGivenSettings) {
  TRotConfigManager settings;
  settings.SetCurrency(2);
  m_Settings = &settings;
  const StrategyDefinitionRec half = Bracket({Leg(PriceAdjustType::paValue, 0.5)}, {});
  EXPECT_FALSE(Validate(1, m_Future, &half));
  EXPECT_EQ(m_strMsg, "Gain must be at least USD 1.00");
  const StrategyDefinitionRec pair = Bracket({Leg(PriceAdjustType::paValue, 2)}, {Leg(PriceAdjustType::paValue, 1)});
  EXPECT_FALSE(Validate(1, m_Future, &pair));
  EXPECT_EQ(m_strMsg, "Gain plus Loss must be at least USD 4.00");
  settings.SetCurrency(1);
  m_Settings = nullptr;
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

// A coin in lots of 10 routing units, with a minimum order value of 1,000.
TEST_F(GainLossValidationTest, ACryptoLegInWholeLotsMustBeWorthMoreThanTheMinimum) {
  TNewTickerInfo info = test::TTestLoader::PairInfo("BTC/USDT", 'Q');
  info.dQtdIncrement = 1;
  info.nLote = 10;
  info.dMinNotional = 1000;
  TAsset& coin = m_Market.Add(info);
  ASSERT_TRUE(coin.IsCripto());
  ASSERT_EQ(coin.RotLote(), 10);
  test::TTestLoader::SetPrice(coin, 10);
  const std::string low = "One of the OCO orders has the price below the minimal";
  struct TCase {
    std::int64_t nQtd;
    PriceAdjustType Unit;
    double dDelta;
    double dPrice;
    bool bValid;
  };
  const TCase cases[] = {
      // 105 goes out as 100: 100 x 10 x 1.01 = 1,010.
      {105, PriceAdjustType::paPercent, 1, 10, true},
      // 99 goes out as 90: 909.
      {99, PriceAdjustType::paPercent, 1, 10, false},
      // 100 x 10 = 1,000, the minimum itself.
      {100, PriceAdjustType::paIncrementalPrice, 1, 10, false},
      {101, PriceAdjustType::paIncrementalPrice, 1, 10.01, true},
      // 99 goes out as 90: 918, though 99 would be worth 1,009.80.
      {99, PriceAdjustType::paIncrementalPrice, 1, 10.2, false},
      // 100 x 10 = 1,000 at the fixed price.
      {100, PriceAdjustType::paFixedPrice, 10, 10, false},
      {100, PriceAdjustType::paFixedPrice, 10.5, 10, true},
      // The value of the lots at the entry price, plus the leg's amount: 1,000 + 0.5.
      {100, PriceAdjustType::paValue, 0.5, 10, true},
      {100, PriceAdjustType::paValue, 0, 10, false},
      // Without a price there is no value to check.
      {1, PriceAdjustType::paIncrementalPrice, 1, -1, true},
  };
  for (const TCase& c : cases) {
    const StrategyDefinitionRec definition = Bracket({Leg(c.Unit, c.dDelta)}, {});
    EXPECT_EQ(ValidateGainLoss(&*m_Market, m_Settings, c.nQtd, coin.AssetID(), &definition, m_strMsg, c.dPrice),
              c.bValid)
        << c.nQtd << " " << c.dDelta << " " << m_strMsg;
    EXPECT_EQ(m_strMsg, c.bValid ? "" : low) << c.nQtd << " " << c.dDelta;
  }
}

TEST_F(GainLossValidationTest, FixedAndIncrementalLegsHaveNoDistanceToKeep) {
  for (const PriceAdjustType unit : {PriceAdjustType::paFixedPrice, PriceAdjustType::paIncrementalPrice}) {
    // In percent the pair would be 0.2 ticks apart.
    const StrategyDefinitionRec definition =
        Bracket({Leg(unit, 0.001), Leg(PriceAdjustType::paPercent, 0.01)}, {Leg(PriceAdjustType::paPercent, 0.01)});
    EXPECT_FALSE(Validate(100, m_Stock, &definition));
    EXPECT_EQ(m_strMsg, "Gain must be at least 0.10%");
    const StrategyDefinitionRec alone = Bracket({Leg(unit, 0.001)}, {Leg(unit, 0.001)});
    EXPECT_TRUE(Validate(100, m_Stock, &alone)) << m_strMsg;
    EXPECT_EQ(m_strMsg, "");
  }
}

// Tick counts are single precision: 0.999999999 of a tick is a whole one.
TEST_F(GainLossValidationTest, ATickCountIsSinglePrecisionAndTheLastCloseStandsInForAMissingClose) {
  const StrategyDefinitionRec hair =
      Bracket({Leg(PriceAdjustType::paPercent, 1)}, {Leg(PriceAdjustType::paPercent, 0.0999999999)});
  EXPECT_TRUE(Validate(100, m_Stock, &hair)) << m_strMsg;
  const StrategyDefinitionRec short_ =
      Bracket({Leg(PriceAdjustType::paPercent, 1)}, {Leg(PriceAdjustType::paPercent, 0.0999)});
  EXPECT_FALSE(Validate(100, m_Stock, &short_));
  EXPECT_EQ(m_strMsg, "Loss must be at least 0.10%");

  // Before its first trade a stock of 20.00 yesterday has steps of 0.05 %.
  TAsset& untraded = m_Market.Add(test::TTestLoader::StockInfo("ITSA4"));
  test::TTestLoader::SetLastClose(untraded, 20.00);
  const StrategyDefinitionRec percent = Bracket({Leg(PriceAdjustType::paPercent, 0.01)}, {});
  EXPECT_FALSE(Validate(100, untraded, &percent));
  EXPECT_EQ(m_strMsg, "Gain must be at least 0.05%");
}

// A money loss leg of 0.5 on the future falls short of the 1.00 of a contract's step.
TEST_F(GainLossValidationTest, AMoneyLossLegIsNamedAsTheLoss) {
  const StrategyDefinitionRec loss = Bracket({Leg(PriceAdjustType::paValue, 10)}, {Leg(PriceAdjustType::paValue, 0.5)});
  EXPECT_FALSE(Validate(1, m_Future, &loss));
  EXPECT_EQ(m_strMsg, "Loss must be at least  1.00");
}

}  // namespace
}  // namespace velmar
