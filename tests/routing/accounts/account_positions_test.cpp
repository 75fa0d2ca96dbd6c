#include <gtest/gtest.h>

#include "account_fixture.h"
#include "model/routing/simulator_records.h"

namespace velmar::test {
namespace {

TKrovanSimAssetRuleConfig Rule(std::uint8_t nGroupID, double dBaseCommission, std::vector<double> multipliers = {}) {
  return {.bActive = true,
          .nExposureQty = 10,
          .dBaseCommission = dBaseCommission,
          .nGroupID = nGroupID,
          .ctCommissionType = TCommissoinType::ctPercentage,
          .lstMultipliers = std::move(multipliers)};
}

std::vector<std::pair<std::uint8_t, double>> Rules(const TRoteamentoAccount& account) {
  std::vector<std::pair<std::uint8_t, double>> rules;
  for (const auto& [group, rule] : account.BrokerageMarlowV2()) rules.emplace_back(group, rule.dBaseCommission);
  return rules;
}

using AccountPositions = AccountFixture;

TEST_F(AccountPositions, AssetRulesReplaceTheTableOrMoveARenamedGroupToItsEnd) {
  const auto account = NewAccount();
  TKrovanSimAssetRuleResponse full{.bFull = true, .lstRulesConfig = {Rule(1, 0.5, {1, 2}), Rule(2, 0.7), Rule(3, 0.9)}};
  account->UpdateAssetRules(&full);
  EXPECT_EQ(Rules(*account), (std::vector<std::pair<std::uint8_t, double>>{{1, 0.5}, {2, 0.7}, {3, 0.9}}));
  EXPECT_EQ(account->BrokerageMarlowV2().Find(1)->lstMultipliers, (std::vector<double>{1, 2}));
  EXPECT_EQ(account->BrokerageMarlowV2().Find(1)->ctCommissionType, TCommissoinType::ctPercentage);

  TKrovanSimAssetRuleResponse update{.lstRulesConfig = {Rule(1, 0.6), Rule(4, 1.1)}};
  account->UpdateAssetRules(&update);
  EXPECT_EQ(Rules(*account), (std::vector<std::pair<std::uint8_t, double>>{{2, 0.7}, {3, 0.9}, {1, 0.6}, {4, 1.1}}));
  EXPECT_TRUE(account->BrokerageMarlowV2().Find(1)->lstMultipliers.empty());

  TKrovanSimAssetRuleResponse replace{.bFull = true, .lstRulesConfig = {Rule(9, 2)}};
  account->UpdateAssetRules(&replace);
  EXPECT_EQ(Rules(*account), (std::vector<std::pair<std::uint8_t, double>>{{9, 2}}));

  account->UpdateAssetRules(nullptr);
  EXPECT_EQ(account->BrokerageMarlowV2().Count(), 1u);
}

TEST_F(AccountPositions, ClearingBrokerageKeepsTheSimulatorRulesUnlessAskedToDropThem) {
  const auto account = NewAccount();
  TKrovanSimAssetRuleResponse rules{.bFull = true, .lstRulesConfig = {Rule(1, 0.5)}};
  account->UpdateAssetRules(&rules);
  account->ClearBrokerage(false);
  EXPECT_EQ(account->BrokerageMarlowV2().Count(), 1u);
  account->ClearBrokerage(true);
  EXPECT_TRUE(account->BrokerageMarlowV2().IsEmpty());
}

TEST_F(AccountPositions, EmptyBrokerageTablesAreLoggedAsNil) {
  const auto account = NewAccount();
  account->LogBrokerage();
  for (const char* line : {"TRoteamentoAccount.LogBrokerage : Brokerage Bovespa= nil",
                           "TRoteamentoAccount.LogBrokerage : Brokerage IVRANDEL= nil",
                           "TRoteamentoAccount.LogBrokerage : Brokerage BM&F= nil",
                           "TRoteamentoAccount.LogBrokerage : Brokerage Cripto= nil",
                           "TRoteamentoAccount.LogBrokerage : Brokerage Kestova= nil"}) {
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
}

TEST_F(AccountPositions, TheSimulatorRiskTakesEveryFieldOfTheRecord) {
  const auto account = NewAccount();
  const TKrovanSimRiskUpdateRec risk{.nBrokerID = c_nBrokerID,
                                     .strAccountID = "4321",
                                     .dMaxGainRule = 100,
                                     .dMaxLossRule = -50,
                                     .dStopOutRule = 10,
                                     .nLeverage = 5,
                                     .bCheckLoss = true,
                                     .bChargeSwap = true,
                                     .pcTradedCurrency = 2,
                                     .bRiskEnabled = true};
  account->UpdateSimRisk(risk);
  EXPECT_EQ(account->SimRisk().dMaxLossRule, -50);
  EXPECT_EQ(account->SimRisk().nLeverage, 5);
  EXPECT_TRUE(account->SimRisk().bChargeSwap);
  EXPECT_EQ(account->SimRisk().pcTradedCurrency, 2);
  EXPECT_TRUE(account->SimRisk().bRiskEnabled);
}

TEST_F(AccountPositions, HeldBackRecordsAreKeptAndLoggedWhileDetailedLoggingIsOn) {
  const auto account = NewAccount();
  EXPECT_FALSE(account->HasPendingPositions());
  AccountTotalPositionRec daily{.nBrokerID = c_nBrokerID, .strAccountID = "4321", .strSubAccountID = "S9"};
  AccountOpenPositionRec open{.nBrokerID = c_nBrokerID, .strAccountID = "4321", .strSubAccountID = "S9"};
  account->AddToPendingList(nullptr, &daily);
  account->AddToPendingList(&open, nullptr);
  EXPECT_TRUE(account->HasPendingPositions());
  if (TRoteamentoAccount::DetailedOrderLogging()) {
    EXPECT_TRUE(
        m_Log.Contains("TRoteamentoAccount.AddToPendingList : PDaily : CorretoraID=12 AccountID=4321 SubAccountID=S9"));
    EXPECT_TRUE(
        m_Log.Contains("TRoteamentoAccount.AddToPendingList : PIntra : CorretoraID=12 AccountID=4321 SubAccountID=S9"));
  }
}

}  // namespace
}  // namespace velmar::test
