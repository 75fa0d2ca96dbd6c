#include <gmock/gmock.h>

#include "model/market/exchange_manager.h"
#include "platform/format_settings.h"
#include "risk_position_fixture.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "support/format_settings_scope.h"

namespace velmar::test {
namespace {

using testing::HasSubstr;

const TAssetIdentifier c_Petr4{"PETR4", 'B'};

class RiskAdmission : public RiskFixture {
 protected:
  // PETR4 priced at 10 under a position value limit of R$ 1,000, with an open position at 10.
  void OpenPetr4UnderPositionLimit(TOrderSide side, std::int64_t nQtd) {
    TTestLoader::SetPrice(m_Market.AddStock("PETR4"), 10);
    m_Position.Rules().bEnableBatchPos = true;
    m_Position.Rules().dBatchPos = 1000;
    m_Position.AddAsset(c_Petr4).SetOpen(side, nQtd, 10);
  }

  // From the order value limit to the position value limit alone.
  void UsePositionLimitOnly(double dLimit) {
    m_Position.Rules().bEnableBatchQty = false;
    m_Position.Rules().bEnableBatchPos = true;
    m_Position.Rules().dBatchPos = dLimit;
  }

  // A limit sell of PETR4 at 10 that the account of the position still has open.
  void OpenSellOrderOfPetr4(std::int64_t nQtd) {
    TRoteamentoAccount* account = m_Routing.Brokers().FindOrCreateBroker(12)->Accounts().GetAccountByID(
        "4321", TAccountLookup::alFindOrCreate, {});
    ASSERT_NE(account, nullptr);
    KrovanOrderRec open{.nBrokerID = 12,
                        .strAccountID = "4321",
                        .AssetID = c_Petr4,
                        .strClOrdID = "S1",
                        .dPrice = 10,
                        .nQtd = nQtd,
                        .TipoOrdem = TOrderType::botLimit,
                        .Side = TOrderSide::bosSell,
                        .Status = TOrderStatus::bstNew,
                        .nLeavesQtd = nQtd};
    open.dtCreationDate = open.dtLastUpdate = EncodeDateTime(2026, 12, 28, 9, 0, 0, 0);
    open.nTaskID = -1;
    TOrderUpdateType type{};
    bool changed = false;
    ASSERT_NE(account->NewOrderFull(open, type, changed), nullptr);
    ASSERT_EQ(account->OpenOrders().GetQtdOpensOrders(c_Petr4, c_nSell, 0), nQtd);
  }

  TTestLoader m_Market;
  TRoteamentoManager m_Routing{&m_Settings, g_DataLoader};
  TRiskPosition m_Position{m_Routing};
};

// The account rules.

TEST_F(RiskAdmission, ALossAtTheLimitRefusesWhatAddsToTheLongButNotWhatReducesIt) {
  m_Position.Rules().bBlockLossPosition = true;
  m_Position.Rules().dLossPosition = 500;
  m_Position.Total = -500.00;
  m_Market.AddStock("PETR4");
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosBuy, 100, 20);

  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 100, 20));
  EXPECT_EQ(m_nReason, 1);
  EXPECT_DOUBLE_EQ(m_dValue, -500);
  EXPECT_EQ(m_strMessage, "Blocked by loss limit. Blocking value: R$ 500.00. Market value: R$ 500.00.");

  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 100, 20));
  EXPECT_TRUE(m_strMessage.empty());
}

struct TRuleCase {
  const char* strName;
  void (*Arrange)(TRiskPosition&);
  bool bAdmits;
  std::int32_t nReason;
  double dValue;
};

// Each case arms one rule on an account without an open position, so that every order counts as adding to it.
const TRuleCase c_arRuleCases[] = {
    {"GainJustBelow",
     [](TRiskPosition& p) {
       p.Rules().bBlockGainPosition = true;
       p.Rules().dGainPosition = 300;
       p.Total = 299.99;
     },
     true, -1, 299.99},
    {"GainAtTheLimit",
     [](TRiskPosition& p) {
       p.Rules().bBlockGainPosition = true;
       p.Rules().dGainPosition = 300;
       p.Total = 300.00;
     },
     false, 2, 300},
    {"DrawDownOfTheLimit",
     [](TRiskPosition& p) {
       p.Rules().bBlockDrawDown = true;
       p.Rules().dDrawDown = 600;
       p.SetMaxTotal(1000);
       p.Total = 400;
     },
     false, 3, 600},
    {"DrawDownBelowTheLimit",
     [](TRiskPosition& p) {
       p.Rules().bBlockDrawDown = true;
       p.Rules().dDrawDown = 600;
       p.SetMaxTotal(1000);
       p.Total = 401;
     },
     true, -1, 401},
    {"DrawDownWithoutAValidHighest",
     [](TRiskPosition& p) {
       p.Rules().bBlockDrawDown = true;
       p.Rules().dDrawDown = 600;
       p.SetMaxTotal(1000, false);
       p.Total = 0;
     },
     true, -1, 0},
    {"ConsecutiveLossesAtTheLimit",
     [](TRiskPosition& p) {
       p.Rules().bBlockConsecutiveLosses = true;
       p.Rules().nConsecutiveLosses = 3;
       p.SetStatistics(3, 0);
     },
     false, 4, 3},
    {"OperationsAtTheLimit",
     [](TRiskPosition& p) {
       p.Rules().bBlockOperationLimit = true;
       p.Rules().nOperationLimit = 5;
       p.SetStatistics(0, 5);
     },
     false, 5, 5},
    {"OperationsBelowTheLimit",
     [](TRiskPosition& p) {
       p.Rules().bBlockOperationLimit = true;
       p.Rules().nOperationLimit = 5;
       p.SetStatistics(0, 4);
     },
     true, -1, 0},
    {"ResultNotAvailableCountsAsZero",
     [](TRiskPosition& p) {
       p.Rules().bBlockLossPosition = true;
       p.Rules().dLossPosition = 0.01;
       p.Total = std::nullopt;
     },
     true, -1, 0},
};

class RiskRuleTable : public RiskAdmission, public testing::WithParamInterface<TRuleCase> {};

TEST_P(RiskRuleTable, RefusesWithItsReasonAndValue) {
  GetParam().Arrange(m_Position);
  EXPECT_EQ(Admits(m_Position, c_Petr4, c_nBuy, 100, 20), GetParam().bAdmits) << m_strMessage;
  EXPECT_EQ(m_nReason, GetParam().nReason);
  EXPECT_NEAR(m_dValue, GetParam().dValue, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rules, RiskRuleTable, testing::ValuesIn(c_arRuleCases),
                         [](const auto& info) { return std::string(info.param.strName); });

// The text of each refusal, with its numbers, and the value that goes with it.
struct TRefusalCase {
  const char* strName;
  void (*Arrange)(TRiskPosition&, TTestLoader&);
  std::uint8_t nSide;
  std::int64_t nQtd;
  double dPrice;
  std::int32_t nReason;
  double dValue;
  const char* strText;
};

const TRefusalCase c_arRefusalCases[] = {
    {"Loss",
     [](TRiskPosition& p, TTestLoader&) {
       p.Rules().bBlockLossPosition = true;
       p.Rules().dLossPosition = 500;
       p.Total = -512.5;
     },
     1, 100, 20, 1, -512.5, "Blocked by loss limit. Blocking value: R$ 500.00. Market value: R$ 512.50."},
    {"Gain",
     [](TRiskPosition& p, TTestLoader&) {
       p.Rules().bBlockGainPosition = true;
       p.Rules().dGainPosition = 300;
       p.Total = 1'250.25;
     },
     1, 100, 20, 2, 1'250.25, "Blocked by gain limit. Blocking value: R$ 300.00. Market value: R$ 1,250.25."},
    {"DrawDown",
     [](TRiskPosition& p, TTestLoader&) {
       p.Rules().bBlockDrawDown = true;
       p.Rules().dDrawDown = 600;
       p.SetMaxTotal(1000);
       p.Total = 250;
     },
     1, 100, 20, 3, 750, "Blocked by drawdown limit. Blocking value: R$ 600.00. Market value: R$ 750.00."},
    {"OperationLimit",
     [](TRiskPosition& p, TTestLoader&) {
       p.Rules().bBlockOperationLimit = true;
       p.Rules().nOperationLimit = 5;
       p.SetStatistics(0, 7);
     },
     1, 100, 20, 5, 7, "Blocked by trade limit. Blocking value 5. Trade Count: 7."},
    {"AveragePrice",
     [](TRiskPosition& p, TTestLoader& market) {
       TTestLoader::SetPrice(market.AddStock("PETR4"), 18);
       p.Rules().bBlockMarketBelow = true;
       p.AddAsset(c_Petr4).SetOpen(TOrderSide::bosBuy, 100, 20);
     },
     1, 100, 18, 7, 18, "Blocked by average price loss. Current price: R$ 18.00. Average price: R$ 20.00."},
    // Both prices keep all their digits up to the asset's two decimals.
    {"AveragePriceWithCents",
     [](TRiskPosition& p, TTestLoader& market) {
       TTestLoader::SetPrice(market.AddStock("PETR4"), 1'234.57);
       p.Rules().bBlockMarketBelow = true;
       p.AddAsset(c_Petr4).SetOpen(TOrderSide::bosBuy, 100, 2'345.68);
     },
     1, 100, 1'234.57, 7, 1'234.57,
     "Blocked by average price loss. Current price: R$ 1,234.57. Average price: R$ 2,345.68."},
    {"OrderValue",
     [](TRiskPosition& p, TTestLoader& market) {
       market.AddStock("PETR4");
       p.Rules().bEnableBatchQty = true;
       p.Rules().dBatchQty = 1500;
     },
     1, 100, 20.5, 8, 1500,
     "Blocked due to reaching the maximum financial order sending limit. Price reached: R$ 2,050.00. Current limit: R$ "
     "1,500.00."},
    {"PositionValue",
     [](TRiskPosition& p, TTestLoader& market) {
       TTestLoader::SetPrice(market.AddStock("PETR4"), 10);
       p.Rules().bEnableBatchPos = true;
       p.Rules().dBatchPos = 1000;
       p.AddAsset(c_Petr4).SetOpen(TOrderSide::bosBuy, 50, 10);
     },
     // Long 50 and a buy of 70 make 120 at 10.
     1, 70, 10, 9, 1000,
     "Blocked due to reaching the maximum financial position limit per asset. Price reached: R$ 1,200.00. Current "
     "price limit: R$ 1,000.00."},
};

class RiskRefusalTexts : public RiskAdmission, public testing::WithParamInterface<TRefusalCase> {};

TEST_P(RiskRefusalTexts, TellTheLimitAndWhatReachedIt) {
  const TRefusalCase& c = GetParam();
  c.Arrange(m_Position, m_Market);
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c.nSide, c.nQtd, c.dPrice));
  EXPECT_EQ(m_nReason, c.nReason);
  EXPECT_NEAR(m_dValue, c.dValue, 1e-9);
  EXPECT_EQ(m_strMessage, c.strText);
}

INSTANTIATE_TEST_SUITE_P(Rules, RiskRefusalTexts, testing::ValuesIn(c_arRefusalCases),
                         [](const auto& info) { return std::string(info.param.strName); });

TEST_F(RiskAdmission, TheTimeRuleTellsTheLimitAndTheServerTime) {
  m_Position.Rules().bBlockTimeLimit = true;
  m_Position.Rules().dtTimeLimit = EncodeTime(17, 0, 0, 0);
  SetServerClock(EncodeDateTime(2026, 12, 28, 17, 30, 15, 0));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy));
  EXPECT_NEAR(m_dValue, EncodeTime(17, 0, 0, 0), 1e-12);
  EXPECT_EQ(m_strMessage, "Blocked by time limit. Blocking time: 17:00:00. Current time: 17:30:15.");
}

TEST_F(RiskAdmission, TheLogLineTellsWhatEachRuleMeasuredUpToTheRefusal) {
  m_Position.Rules().bBlockLossPosition = true;
  m_Position.Rules().dLossPosition = 500;
  m_Position.Rules().bBlockGainPosition = true;
  m_Position.Rules().dGainPosition = 300;
  m_Position.Rules().bBlockOperationLimit = true;
  m_Position.Rules().nOperationLimit = 5;
  m_Position.SetStatistics(0, 2);
  m_Position.SetMaxTotal(400);
  m_Position.Total = 350;
  m_Market.AddStock("PETR4");
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosSell, 100, 20);

  // The gain rule refuses, so the operation limit is never looked at.
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicPosition.CanSendOrderControlRisk: Asset=PETR4 Total=350(FromGetDaily) "
                     "MaxTotal=400 SameSide=True PositionSide=Sell LossPosition=500 GainPosition=300 "
                     "Result=False"))
      << m_Log.Text();
  // A buy reduces the short and passes every rule.
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicPosition.CanSendOrderControlRisk: Asset=PETR4 Total=350(FromGetDaily) "
                     "MaxTotal=400 SameSide=False PositionSide=Sell Result=True"))
      << m_Log.Text();
  m_Position.Total = 10;
  EXPECT_TRUE(Admits(m_Position, {"VALE3", 'B'}, c_nBuy));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicPosition.CanSendOrderControlRisk: Asset=VALE3 Total=10(FromGetDaily) "
                     "MaxTotal=400 SameSide=True PositionSide=nil LossPosition=500 GainPosition=300 "
                     "LimiteOperacoes=2 Result=True"))
      << m_Log.Text();
}

// Without the day's result the rules of the result measure 0, and the line does not say that it came from the day.
TEST_F(RiskAdmission, TheLogLineTellsWhenTheDaysResultWasNotAvailable) {
  m_Position.Rules().bBlockGainPosition = true;
  m_Position.Rules().dGainPosition = 300;
  m_Position.SetMaxTotal(400);
  m_Position.Total = std::nullopt;
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicPosition.CanSendOrderControlRisk: Asset=PETR4 Total=0 MaxTotal=400 "
                     "SameSide=True PositionSide=nil GainPosition=300 Result=True"))
      << m_Log.Text();
}

// The line's numbers are those of the check, in the settings of then, though the line may be written later.
TEST_F(RiskAdmission, TheLogLineShowsTheDrawDownAndLossesInTheSettingsOfTheCheck) {
  m_Position.Rules().bBlockDrawDown = true;
  m_Position.Rules().dDrawDown = 600.5;
  m_Position.Rules().bBlockConsecutiveLosses = true;
  m_Position.Rules().nConsecutiveLosses = 3;
  m_Position.SetStatistics(2, 0);
  m_Position.SetMaxTotal(1000.25);
  m_Position.Total = 400.75;  // 599.5 below the highest
  bool admitted = false;
  {
    const TScopedFormatSettings comma([](TFormatSettings& settings) {
      settings.DecimalSeparator = ',';
      settings.ThousandSeparator = '.';
    });
    admitted = Admits(m_Position, c_Petr4, c_nBuy);
  }
  m_Position.SetStatistics(3, 0);
  m_Position.SetMaxTotal(2000);

  EXPECT_TRUE(admitted);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicPosition.CanSendOrderControlRisk: Asset=PETR4 Total=400,75(FromGetDaily) "
                     "MaxTotal=1000,25 SameSide=True PositionSide=nil DrawDown=600,5 ConsecutiveLoss=2 Result=True"))
      << m_Log.Text();
}

TEST_F(RiskAdmission, TheConsecutiveLossesTextShowsTheLimitWholeAndTheCountWithDecimals) {
  m_Position.Rules().bBlockConsecutiveLosses = true;
  m_Position.Rules().nConsecutiveLosses = 3;
  m_Position.SetStatistics(3, 0);
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy));
  EXPECT_EQ(m_strMessage, "Blocked by consecutive losses limit. Blocking value 3. Consecutive losses: 3.00.");
}

TEST_F(RiskAdmission, TheTimeRuleRefusesFromTheLimitOn) {
  m_Position.Rules().bBlockTimeLimit = true;
  m_Position.Rules().dtTimeLimit = EncodeTime(17, 0, 0, 0);
  SetServerClock(EncodeDateTime(2026, 12, 28, 16, 59, 59, 999));
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy));
  SetServerClock(EncodeDateTime(2026, 12, 28, 17, 0, 0, 0));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy));
  EXPECT_EQ(m_nReason, 6);
  EXPECT_THAT(m_strMessage, HasSubstr("Blocked by time limit. Blocking time: "));
}

// A time limit that is off lets orders go past it.
TEST_F(RiskAdmission, ATimeLimitThatIsOffRefusesNothing) {
  m_Position.Rules().bBlockTimeLimit = false;
  m_Position.Rules().dtTimeLimit = EncodeTime(17, 0, 0, 0);
  SetServerClock(EncodeDateTime(2026, 12, 28, 17, 30, 15, 0));
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy)) << m_strMessage;
  EXPECT_EQ(m_nReason, -1);
}

TEST_F(RiskAdmission, TheAccountRulesWaitForTheServerClock) {
  m_Position.Rules().bBlockOperationLimit = true;
  m_Position.Rules().nOperationLimit = 1;
  m_Position.SetStatistics(0, 1);
  SetServerTimeMarker(TServerTimeMarker::Default());
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy));
}

// An admitted order leaves no reason; its value is the day's result, which only the loss, gain and drawdown rules
// read, and 0 while none of them is on.
TEST_F(RiskAdmission, AnAdmittedOrderCarriesNoReasonAndTheResultThatWasMeasured) {
  m_Position.Total = -120;
  m_Position.Rules().bBlockOperationLimit = true;
  m_Position.Rules().nOperationLimit = 5;
  const auto admit = [&](double& value, std::int32_t& reason) {
    std::string message = "before";
    const TControlRisk rules = m_Position.ControlRisk();
    return m_Position.Admission().CanSendOrderControlRisk({.AssetID = c_Petr4, .Side = c_nBuy, .Qtd = 10, .Price = 20},
                                                          value, reason, rules, message);
  };
  double value = 7;
  std::int32_t reason = 4;
  EXPECT_TRUE(admit(value, reason));
  EXPECT_EQ(std::pair(reason, value), std::pair(-1, 0.0));
  EXPECT_EQ(m_Position.nDailyRiskAsks, 0);

  m_Position.Rules().bBlockLossPosition = true;
  m_Position.Rules().dLossPosition = 500;
  value = 7;
  reason = 4;
  EXPECT_TRUE(admit(value, reason));
  EXPECT_EQ(std::pair(reason, value), std::pair(-1, -120.0));
}

// A position that has no routing settings keeps its local limits on.
TEST_F(RiskAdmission, WithoutRoutingSettingsTheLocalLimitsHold) {
  TTestLoader::SetPrice(m_Market.AddStock("PETR4"), 20);
  TRoteamentoManager bare(nullptr, g_DataLoader);
  TRiskPosition position{bare};
  position.Rules().bEnableBatchQty = true;
  position.Rules().dBatchQty = 1000;
  EXPECT_TRUE(Admits(position, c_Petr4, c_nBuy, 49, 20)) << m_strMessage;
  EXPECT_FALSE(Admits(position, c_Petr4, c_nBuy, 50, 20));
  EXPECT_EQ(m_nReason, 8);
}

TEST_F(RiskAdmission, AReplayAssetIsAdmittedWhateverTheRules) {
  g_ExchangeManager.load()->AddExchangeInfo(
      {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
  m_Position.Rules().bBlockOperationLimit = true;
  m_Position.Rules().nOperationLimit = 1;
  m_Position.SetStatistics(0, 1);
  EXPECT_TRUE(Admits(m_Position, {"PETR4", '1'}, c_nBuy));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy));
}

TEST_F(RiskAdmission, AWalletAdmitsEveryOrderThroughTheFirstForm) {
  m_Position.Rules().bBlockOperationLimit = true;
  m_Position.Rules().nOperationLimit = 1;
  m_Position.SetStatistics(0, 1);
  m_Position.Desc.nWalletID = 7;
  std::string message;
  const TOrderToAdmit order{.AssetID = c_Petr4, .Side = c_nBuy, .Qtd = 100, .Price = 20};
  EXPECT_TRUE(m_Position.Admission().CanSendOrderControlRisk(order, message));
  m_Position.Desc.nWalletID = 0;
  EXPECT_FALSE(m_Position.Admission().CanSendOrderControlRisk(order, message));
  EXPECT_EQ(message, "Blocked by trade limit. Blocking value 1. Trade Count: 1.");
}

// The local order limits.

TEST_F(RiskAdmission, AMarketOrderIsValuedAtTheLastPrice) {
  TAsset& petr4 = m_Market.AddStock("PETR4");
  TTestLoader::SetPrice(petr4, 20);
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 2000;

  // 100 at the last price of 20 reach the limit of 2000; at 1 a unit they would not.
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 100, -1));
  EXPECT_EQ(m_nReason, 8);
  EXPECT_DOUBLE_EQ(m_dValue, 2000);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 2,000.00. Current limit: R$ 2,000.00."));
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 99, -1));
}

TEST_F(RiskAdmission, AMarketOrderWithoutALastPriceSkipsTheOrderValueLimit) {
  m_Market.AddStock("PETR4");
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 0.01;
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 1'000'000, -1));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 1, 20));
}

TEST_F(RiskAdmission, TheOrderValueLimitHoldsForAnAssetThatIsNotLoadedYet) {
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 1000;
  // 100 at 30 are worth 3,000: the asset is looked up for the limit, not skipped because nobody had asked for it.
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 100, 30));
  EXPECT_EQ(m_nReason, 8);
  EXPECT_NE(m_Market->GetAsset(c_Petr4), nullptr);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 30, 30));
}

TEST_F(RiskAdmission, ABuyThatOnlyCoversAShortAddsNoExposure) {
  m_Market.AddStock("PETR4");
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 1000;
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosSell, 100, 20);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 100, 20));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 101, 20));
  EXPECT_EQ(m_nReason, 8);
}

TEST_F(RiskAdmission, ASellPastZeroIsMeasuredByTheShortThatItLeaves) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosBuy, 100);

  // Long 100 at 10: selling 150 leaves a short of 50, worth 500; selling 200 leaves 100, worth 1000.
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 150, 10)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 200, 10));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_DOUBLE_EQ(m_dValue, 1000);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 1,000.00. Current price limit: R$ 1,000.00."));
  // A sell that only reduces the long passes.
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 100, 10));
}

TEST_F(RiskAdmission, ABuyIsMeasuredByThePositionThatItMakes) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosBuy, 50);
  // Long 50 and a buy of 40 make 90, worth 900; a buy of 50 makes 100, worth 1000.
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 40, 10));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 50, 10));
  EXPECT_EQ(m_nReason, 9);
}

// A buy within the tolerance of the short covers it, and the position is measured by what the buy leaves over: a short
// of two million million and a buy of one or two more leave 1 or 2, worth 10 or 20 at 10, and a limit of 20 refuses the
// second.
TEST_F(RiskAdmission, ABuyWithinTheToleranceOfTheShortIsMeasuredByWhatItLeavesOver) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosSell, 2'000'000'000'000);
  m_Position.Rules().dBatchPos = 20;
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 2'000'000'000'001, 10)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 2'000'000'000'002, 10));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 20.00. Current price limit: R$ 20.00."));
}

TEST_F(RiskAdmission, ABuyThatOnlyCoversAShortPassesThePositionLimit) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosSell, 100);
  // Short 100 at 10: a buy of 50 leaves a short of 50 and one of 100 nothing; neither adds to what is held.
  for (const std::int64_t qtd : {50, 100}) {
    EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, qtd, 10)) << qtd << ": " << m_strMessage;
  }
}

TEST_F(RiskAdmission, TheAveragePriceBlockStopsAddingToALosingLong) {
  TAsset& petr4 = m_Market.AddStock("PETR4");
  TTestLoader::SetPrice(petr4, 18);
  m_Position.Rules().bBlockMarketBelow = true;
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosBuy, 100, 20);
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 100, 18));
  EXPECT_EQ(m_nReason, 7);
  EXPECT_DOUBLE_EQ(m_dValue, 18);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 100, 18));
  TTestLoader::SetPrice(petr4, 21);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 100, 21));
}

TEST_F(RiskAdmission, TheAveragePriceBlockStopsAddingToALosingShort) {
  TAsset& petr4 = m_Market.AddStock("PETR4");
  TTestLoader::SetPrice(petr4, 22);
  m_Position.Rules().bBlockMarketBelow = true;
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosSell, 100, 20);
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 100, 22));
  EXPECT_EQ(m_nReason, 7);
  EXPECT_DOUBLE_EQ(m_dValue, 22);
  EXPECT_EQ(m_strMessage, "Blocked by average price loss. Current price: R$ 22.00. Average price: R$ 20.00.");
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 100, 22));
  TTestLoader::SetPrice(petr4, 19);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 100, 19));
}

// A position that the server reports flat keeps the side of its last trade: it is no position to lose on, so a sell
// at a price far above its average still goes.
TEST_F(RiskAdmission, AFlatPositionThatKeepsItsSideIsNoPositionForTheAveragePriceBlock) {
  TTestLoader::SetPrice(m_Market.AddStock("PETR4"), 22);
  m_Position.Rules().bBlockMarketBelow = true;
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosSell, 0, 20);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 100, 22)) << m_strMessage;
  EXPECT_TRUE(m_strMessage.empty());
}

TEST_F(RiskAdmission, ASellThatAddsToAShortIsMeasuredByTheWholeShort) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosSell, 50);
  // Short 50 and a sell of 40 make 90, worth 900; a sell of 50 makes 100, worth 1,000, the limit; one of 60 makes
  // 110, worth 1,100.
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 40, 10)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 50, 10));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 1,000.00. Current price limit: R$ 1,000.00."));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 60, 10));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 1,100.00. Current price limit: R$ 1,000.00."));
}

// The sell orders still open count with a sell: short 50, 30 to sell open and a sell of 30 make 110, worth 1,100.
TEST_F(RiskAdmission, TheOrdersOfTheSideStillOpenCountWithTheOrder) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosSell, 50);
  ASSERT_NO_FATAL_FAILURE(OpenSellOrderOfPetr4(30));

  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 10, 10)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 30, 10));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 1,100.00. Current price limit: R$ 1,000.00."));
}

// Quantities count as equal within the library's tolerance, a millionth of a millionth of the smaller one: a sell of
// one more than a long of two million million closes it and adds no exposure, one of three more adds some.
TEST_F(RiskAdmission, ASellWithinTheToleranceOfTheLongAddsNoExposure) {
  TTestLoader::SetPrice(m_Market.AddStock("PETR4"), 10);
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 1000;
  m_Position.AddAsset(c_Petr4).SetOpen(TOrderSide::bosBuy, 2'000'000'000'000, 10);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nSell, 2'000'000'000'001, 10)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 2'000'000'000'003, 10));
  EXPECT_EQ(m_nReason, 8);
}

// A long of 50 with 60 to sell open: a sell of 10 goes past the long, and the position counts the long, the open orders
// and the sell alike, 120, worth 1,200.
TEST_F(RiskAdmission, ASellPastALongWithItsOpenOrdersCountsTheLongTheOrdersAndTheSell) {
  OpenPetr4UnderPositionLimit(TOrderSide::bosBuy, 50);
  ASSERT_NO_FATAL_FAILURE(OpenSellOrderOfPetr4(60));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nSell, 10, 10));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: R$ 1,200.00. Current price limit: R$ 1,000.00."));
}

// An international asset counts its units in quantity steps, values an order without the step, and tells the value
// as an estimate in the risk currency.
TEST_F(RiskAdmission, AnInternationalAssetsLimitsCountUnitsInQuantitySteps) {
  TNewTickerInfo info = TTestLoader::FutureInfo("ESZ4", 0.25, 50);
  info.AssetID.nBolsa = 'M';
  info.dQtdIncrement = 0.5;
  TAsset& future = m_Market.Add(info);
  ASSERT_TRUE(future.IsInternational());
  TTestLoader::SetPrice(future, 20);
  const TAssetIdentifier es{"ESZ4", 'M'};

  // 4 steps of 0.5 are 2 units; at 20 and 50 a point they are worth 2,000.
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 2000;
  EXPECT_TRUE(Admits(m_Position, es, c_nBuy, 3, 20)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, es, c_nBuy, 4, 20));
  EXPECT_EQ(m_nReason, 8);
  EXPECT_DOUBLE_EQ(m_dValue, 2000);
  EXPECT_EQ(m_strMessage,
            "Blocked due to reaching the maximum financial order sending limit. Price reached: ≈ R$ 2,000.00. Current "
            "limit: R$ 2,000.00.");

  // Long 6 steps (3 units) and a buy of 4 steps (2 units) make 5 units, worth 5,000 at the last price.
  UsePositionLimitOnly(5000);
  m_Position.AddAsset(es).SetOpen(TOrderSide::bosBuy, 6, 20);
  EXPECT_TRUE(Admits(m_Position, es, c_nBuy, 3, 20)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, es, c_nBuy, 4, 20));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_DOUBLE_EQ(m_dValue, 5000);
  EXPECT_EQ(m_strMessage,
            "Blocked due to reaching the maximum financial position limit per asset. Price reached: ≈ R$ 5,000.00. "
            "Current price limit: R$ 5,000.00.");
}

// Against the open position each buy side covers a short and each sell side a long, and adds exposure only past it;
// on the position's own side any quantity adds to it.
TEST_F(RiskAdmission, OnlyWhatGoesPastTheOpenPositionAddsExposure) {
  TTestLoader::SetPrice(m_Market.AddStock("PETR4"), 20);
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 1000;
  TRiskAsset& held = m_Position.AddAsset(c_Petr4);
  struct TCase {
    TOrderSide PositionSide;
    std::uint8_t Side;
    std::int64_t nQtd;
    bool bAdmitted;
  };
  // Every order is worth at least 1,000 at 20, the limit.
  const TCase cases[] = {
      {TOrderSide::bosSell, 1, 100, true},  {TOrderSide::bosSell, 1, 101, false}, {TOrderSide::bosSell, 3, 100, true},
      {TOrderSide::bosSell, 3, 101, false}, {TOrderSide::bosBuy, 2, 100, true},   {TOrderSide::bosBuy, 2, 101, false},
      {TOrderSide::bosBuy, 4, 100, true},   {TOrderSide::bosBuy, 4, 101, false},  {TOrderSide::bosBuy, 1, 50, false},
      {TOrderSide::bosBuy, 3, 50, false},   {TOrderSide::bosSell, 2, 50, false},  {TOrderSide::bosSell, 4, 50, false},
  };
  for (const TCase& entry : cases) {
    held.SetOpen(entry.PositionSide, 100, 20);
    const bool admitted = Admits(m_Position, c_Petr4, entry.Side, entry.nQtd, 20);
    EXPECT_EQ(admitted, entry.bAdmitted) << static_cast<int>(entry.PositionSide) << " " << int{entry.Side} << " "
                                         << entry.nQtd;
    if (!admitted) {
      EXPECT_EQ(m_nReason, 8) << int{entry.Side} << " " << entry.nQtd;
    }
  }
}

// A future of the exchange is worth its points times its contract multiplier, here 0.2 a point, in the order value and
// in the position value alike.
TEST_F(RiskAdmission, AFuturesLimitsCountItsContractMultiplier) {
  TAsset& future = m_Market.AddFuture("WINZ4");
  ASSERT_FALSE(future.IsInternational());
  ASSERT_DOUBLE_EQ(future.ContractMultiplier(), 0.2);
  TTestLoader::SetPrice(future, 120'000);
  const TAssetIdentifier win{"WINZ4", 'F'};

  // 4 contracts at 120,000 are worth 96,000; 5 are worth 120,000.
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 100'000;
  EXPECT_TRUE(Admits(m_Position, win, c_nBuy, 4, 120'000)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, win, c_nBuy, 5, 120'000));
  EXPECT_EQ(m_nReason, 8);
  EXPECT_EQ(m_strMessage,
            "Blocked due to reaching the maximum financial order sending limit. Price reached: R$ 120,000.00. Current "
            "limit: R$ 100,000.00.");

  // Long 3 and a buy of 1 make 4, worth 96,000 at the last price; a buy of 2 makes 5, worth 120,000.
  UsePositionLimitOnly(100'000);
  m_Position.AddAsset(win).SetOpen(TOrderSide::bosBuy, 3, 120'000);
  EXPECT_TRUE(Admits(m_Position, win, c_nBuy, 1, 120'000)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, win, c_nBuy, 2, 120'000));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_EQ(m_strMessage,
            "Blocked due to reaching the maximum financial position limit per asset. Price reached: R$ 120,000.00. "
            "Current price limit: R$ 100,000.00.");
}

// The limits of an asset of another currency are measured in the risk currency: here a dollar is five reais.
TEST_F(RiskAdmission, AnAssetOfAnotherCurrencyIsMeasuredInTheRiskCurrency) {
  TTestLoader::SetPrice(m_Market.Add(TTestLoader::PairInfo("BRL/USD", 'Q')), 0.2);
  TNewTickerInfo info = TTestLoader::PairInfo("BTC/USD", 'Q');
  info.dQtdIncrement = 0.01;
  TAsset& pair = m_Market.Add(info);
  ASSERT_TRUE(pair.IsInternational());
  ASSERT_EQ(pair.CurrencyCode(), "USD");
  ASSERT_DOUBLE_EQ(pair.ContractMultiplier(), 1);
  TTestLoader::SetPrice(pair, 100);
  const TAssetIdentifier id = pair.AssetID();
  m_Position.Rules().strRiskCurrency = "BRL";

  // 100 steps of 0.01 are 1 unit: at 100 dollars, 500 reais.
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 500;
  EXPECT_TRUE(Admits(m_Position, id, c_nBuy, 99, 100)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, id, c_nBuy, 100, 100));
  EXPECT_EQ(m_nReason, 8);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: ≈ R$ 500.00. Current limit: R$ 500.00."));

  // Long 2 units and a buy of 1 make 3, worth 1,500 reais at the last price.
  UsePositionLimitOnly(1500);
  m_Position.AddAsset(id).SetOpen(TOrderSide::bosBuy, 200, 100);
  EXPECT_TRUE(Admits(m_Position, id, c_nBuy, 99, 100)) << m_strMessage;
  EXPECT_FALSE(Admits(m_Position, id, c_nBuy, 100, 100));
  EXPECT_EQ(m_nReason, 9);
  EXPECT_THAT(m_strMessage, HasSubstr("Price reached: ≈ R$ 1,500.00. Current price limit: R$ 1,500.00."));
}

TEST_F(RiskAdmission, WithoutRiskLocalValidationTheLocalLimitsAreOff) {
  m_Market.AddStock("PETR4");
  m_Settings.OrderEntry().SetUseRiskLocalValidation(false);
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 0.01;
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 100, 20));
}

// A day's result that is not there yet counts as 0, and the order goes; once it comes, the asset calls the position
// back, which measures the account rules again: here a loss past the limit starts the edit lock, and the next order
// is refused with its reason.
TEST_F(RiskAdmission, ADaysResultThatComesLaterIsMeasuredWhenItComes) {
  m_Position.Rules().bBlockLossPosition = true;
  m_Position.Rules().dLossPosition = 500;
  m_Position.Rules().TypeEdit = TTypeEditRisk::terTimeLock;
  m_Position.Rules().dtTimeDelayed = EncodeTime(0, 15, 0, 0);
  m_Position.Total = std::nullopt;
  m_Market.AddStock("PETR4");
  TRiskAsset& held = m_Position.AddAsset(c_Petr4);
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 100, 20)) << m_strMessage;
  ASSERT_TRUE(m_Position.WhenAvailable);
  EXPECT_FALSE(m_Position.RiskRules().IsBlockedCountdown(false));

  m_Position.Total = -600;
  m_Position.WhenAvailable(&held);
  EXPECT_TRUE(m_Position.RiskRules().IsBlockedCountdown(false));
  EXPECT_NEAR(m_Position.ControlRisk().dtControlTime, EncodeDateTime(2026, 12, 28, 10, 15, 0, 0), OneMillisecond / 2);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicPosition.UpdateControlRiskCallBack : AssetID=PETR4_B_0 AccountDesc="))
      << m_Log.Text();
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 100, 20));
  EXPECT_EQ(m_nReason, 1);
  EXPECT_DOUBLE_EQ(m_dValue, -600);
}

// Server risk control leaves only the local limits.

TEST_F(RiskAdmission, AnActiveServerSummaryLeavesOnlyTheLocalLimits) {
  m_Market.AddStock("PETR4");
  m_Position.Rules().bBlockOperationLimit = true;
  m_Position.Rules().nOperationLimit = 1;
  m_Position.SetStatistics(0, 1);
  m_Position.Rules().bEnableBatchQty = true;
  m_Position.Rules().dBatchQty = 1000;

  TVelmarRiskInnerSummaryItem summary;
  summary.State = TRiskState::rsNearing;
  summary.dtUntil = -1;
  m_Position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_TRUE(m_Position.ServerRisk().ServerRiskActive());
  EXPECT_TRUE(Admits(m_Position, c_Petr4, c_nBuy, 10, 20));
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 100, 20));
  EXPECT_EQ(m_nReason, 8);

  summary.State = TRiskState::rsInoperative;
  m_Position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_FALSE(m_Position.ServerRisk().ServerRiskActive());
  EXPECT_FALSE(Admits(m_Position, c_Petr4, c_nBuy, 10, 20));
  EXPECT_EQ(m_nReason, 5);
}

// Texts and the highest result.

TEST_F(RiskAdmission, TheTextsOfTheReasonCodes) {
  std::string text = "kept";
  m_Position.GetStringBlockedBy(16, text);
  EXPECT_EQ(text, "kept");
  m_Position.GetStringBlockedBy(-1, text);
  EXPECT_EQ(text, "Blocked by risk manager");
  m_Position.GetStringBlockedBy(15, text);
  EXPECT_EQ(text, "Proximity of trades limit. Blocking value: %s. Trade Count: %s.");
  EXPECT_TRUE(TRoteamentoBasicPosition::IsValidIndexBlockedBy(0));
  EXPECT_TRUE(TRoteamentoBasicPosition::IsValidIndexBlockedBy(9));
  EXPECT_FALSE(TRoteamentoBasicPosition::IsValidIndexBlockedBy(10));
  EXPECT_EQ(TRoteamentoBasicPosition::GetRiskCurrencyViewString("BRL"), "R$");
  EXPECT_EQ(TRoteamentoBasicPosition::GetRiskCurrencyViewString("USD"), "R$");
}

TEST_F(RiskAdmission, TheHighestResultNeedsARule) {
  m_Position.Total = 250;
  m_Position.UpdateMaxPositionValue();
  EXPECT_FALSE(m_Position.MaxTotalIsValid());
  EXPECT_DOUBLE_EQ(m_Position.MaxTotal(), 0);

  m_Position.Rules().bBlockDrawDown = true;
  m_Position.UpdateMaxPositionValue();
  EXPECT_TRUE(m_Position.MaxTotalIsValid());
  EXPECT_DOUBLE_EQ(m_Position.MaxTotal(), 250);
  m_Position.Total = 100;
  m_Position.UpdateMaxPositionValue();
  EXPECT_DOUBLE_EQ(m_Position.MaxTotal(), 250);
}

}  // namespace
}  // namespace velmar::test
