// The server's lists of a master account's sub-accounts, plans and groups: what the first list after a reconnection
// replaces, what later lists merge, and which of them count as a change.
#include <gmock/gmock.h>

#include "model/routing/sub_account_requests.h"
#include "tests/routing/accounts/account_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

SubAccountDesc Sub(std::string id, bool bValid = true) {
  return {.strAccountID = "4321",
          .strSubAccountID = std::move(id),
          .strNomeTitular = "Trader",
          .bValid = bValid,
          .bHabilitado = true,
          .nSubAccountPlanoID = 1};
}

SubAccountPlanDesc Plan(std::int32_t nProfileID, std::string name = "Plano") {
  return {.strAccountID = "4321",
          .strNome = std::move(name),
          .nProfileID = nProfileID,
          .curLimitePerdaDiaria = Currency::FromFloat(500),
          .bValid = true};
}

SubAccountAsset AssetClass(std::int32_t nProfileID, TAssetClass assetClass) {
  return {.strAccountID = "4321",
          .strNome = "Plano",
          .nProfileID = nProfileID,
          .curMarginBuy = Currency::FromFloat(100),
          .acAssetClass = assetClass};
}

std::vector<std::string> SubAccountIDs(const TRoteamentoAccount& account) {
  std::vector<std::string> ids;
  if (const auto* subs = account.SubAccounts().SubAccountItems()) {
    for (const auto& [id, sub] : *subs) ids.push_back(id);
  }
  return ids;
}

class SubAccountPlans : public AccountFixture {
 protected:
  std::unique_ptr<TRoteamentoAccount> m_Account = NewAccount();
  TLogCapture m_Log;
};

TEST_F(SubAccountPlans, OnlyTheFirstListAfterAReconnectionRemovesTheSubAccountsThatItLacks) {
  ASSERT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1"), Sub("S2")}));
  EXPECT_THAT(SubAccountIDs(*m_Account), ElementsAre("S1", "S2"));
  EXPECT_TRUE(m_Account->SubAccounts().ValidSubAccounts());

  // A later list merges: S2 stays, and S1 again is no change.
  EXPECT_FALSE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1")}));
  EXPECT_THAT(SubAccountIDs(*m_Account), ElementsAre("S1", "S2"));

  // The broker's connection changed: the next list replaces the set.
  m_Account->SubAccounts().SetCanEraseSubAccount(true);
  EXPECT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1")}));
  EXPECT_THAT(SubAccountIDs(*m_Account), ElementsAre("S1"));
  EXPECT_TRUE(m_Log.Contains("Subconta não encontrada removida : AccountID=4321 SubAccountID=S2"));

  // An invalid entry removes its sub-account; the emptied map goes.
  EXPECT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1", false)}));
  EXPECT_EQ(m_Account->SubAccounts().SubAccountItems(), nullptr);
  EXPECT_TRUE(m_Log.Contains("Lista de Subcontas vazia : AccountID=4321"));
}

// The per-asset index of the account's orders: the day's first, then the replay's, each in list order; crypto
// orders are kept apart. Built once until freed, which drops both.
TEST_F(SubAccountPlans, TheOrderIndexGroupsTheDaysThenTheReplaysOrdersByAssetAndKeepsCryptoApart) {
  TRoteamentoOrder& a = AddToday(*m_Account, {.strClOrdID = "A", .AssetID = {"PETR4", 'B'}});
  TRoteamentoOrder& b = AddToday(*m_Account, {.strClOrdID = "B", .AssetID = {"VALE3", 'B'}});
  TRoteamentoOrder& coin = AddToday(*m_Account, {.strClOrdID = "K", .AssetID = {"BTC/USDT", '$'}});
  TRoteamentoOrder& c =
      *m_Account->GetReplayOrders().emplace_back(NewOrder(*m_Account, {.strClOrdID = "C", .AssetID = {"PETR4", 'B'}}));
  TRoteamentoOrder& d = AddToday(*m_Account, {.strClOrdID = "D", .AssetID = {"PETR4", 'B'}});
  ASSERT_TRUE(coin.AssetID().IsCripto());

  ASSERT_TRUE(m_Account->CreateOrderByAsset());
  EXPECT_FALSE(m_Account->CreateOrderByAsset());
  const auto* index = m_Account->DicAuxOrderByAsset();
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->size(), 2u);
  EXPECT_THAT(index->at({"PETR4", 'B'}), ElementsAre(&a, &d, &c));
  EXPECT_THAT(index->at({"VALE3", 'B'}), ElementsAre(&b));
  ASSERT_NE(m_Account->LstCriptoOrders(), nullptr);
  EXPECT_THAT(*m_Account->LstCriptoOrders(), ElementsAre(&coin));

  m_Account->FreeOrdersByAsset();
  EXPECT_EQ(m_Account->DicAuxOrderByAsset(), nullptr);
  EXPECT_EQ(m_Account->LstCriptoOrders(), nullptr);
}

TEST_F(SubAccountPlans, HolderOfASubAccount) {
  m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1")});
  EXPECT_EQ(m_Account->SubAccounts().GetSubTitular("S1"), "Trader");
  EXPECT_EQ(m_Account->SubAccounts().GetSubTitular("S9"), "");
}

// Performance reports of a sub-account the account does not hold yet wait for it; a sub-account list hands them over
// and drops those of sub-accounts it did not bring.
TEST_F(SubAccountPlans, ANewSubAccountTakesTheReportsThatWaitedForItAndTheOthersAreDropped) {
  KrovanReportPerformance report{.strAccountID = "4321"};
  for (const char* id : {"S1", "S9"}) {
    report.lstOperation.push_back(
        {.nOperationID = 1, .strSubAccID = id, .AssetID = {"PETR4", 'B'}, .dtOpen = 46'000.4, .nBuyQtd = 100});
  }
  m_Account->HistoryResultReportPerformance(report);
  EXPECT_TRUE(m_Log.Contains("Não atualizou o Report - BasicAcc=NIL OperationSubAccountID=S9 OperationsCount=1"))
      << m_Log.Text();

  ASSERT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1")}));
  ASSERT_NE(m_Account->SubAccounts().GetSubAccountByID("S1"), nullptr);
  ASSERT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->Performance().OperationTodayReport().size(), 1U);
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->Performance().OperationTodayReport()[0].nBuyQtd, 100);
  EXPECT_TRUE(m_Log.Contains("RoteamentoAccountU.UpdateSubAccountDefinition: UpdateReportPerformance SubAccountID=S1"));
  EXPECT_FALSE(m_Log.Contains("UpdateReportPerformance SubAccountID=S9"));
  EXPECT_TRUE(m_Log.Contains("RoteamentoAccountU.UpdateSubAccountDefinition: Clear dctSubAccOpPerformance Count=1"));

  // Nothing waits any more: S9 coming later gets nothing.
  ASSERT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1"), Sub("S9")}));
  EXPECT_TRUE(m_Account->SubAccounts().GetSubAccountByID("S9")->Performance().OperationTodayReport().empty());
}

// A list that names a sub-account twice holds one: the first entry makes it and hands it the reports that waited for
// it, and the second updates it.
TEST_F(SubAccountPlans, AListThatNamesASubAccountTwiceMakesOneWhichTheSecondEntryUpdates) {
  KrovanReportPerformance report{.strAccountID = "4321"};
  report.lstOperation.push_back(
      {.nOperationID = 1, .strSubAccID = "S1", .AssetID = {"PETR4", 'B'}, .dtOpen = 46'000.4, .nBuyQtd = 100});
  m_Account->HistoryResultReportPerformance(report);
  SubAccountDesc renamed = Sub("S1");
  renamed.strNomeTitular = "Other";

  ASSERT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1"), renamed}));
  EXPECT_THAT(SubAccountIDs(*m_Account), ElementsAre("S1"));
  EXPECT_EQ(m_Log.Count("TRoteamentoSubAccount.Create : "), 1) << m_Log.Text();
  const TRoteamentoSubAccount* sub = m_Account->SubAccounts().GetSubAccountByID("S1");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->SubTitular(), "Other");
  ASSERT_EQ(sub->Performance().OperationTodayReport().size(), 1U);
  EXPECT_EQ(sub->Performance().OperationTodayReport()[0].nBuyQtd, 100);
}

// The account's report answers for its sub-accounts too, though they never asked for one themselves.
TEST_F(SubAccountPlans, TheAccountsReportSubscribesItsSubAccounts) {
  ASSERT_TRUE(m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1")}));
  const TRoteamentoSubAccount* sub = m_Account->SubAccounts().GetSubAccountByID("S1");
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(sub->Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossSubscribedFull);
  KrovanReportPerformance report{.strAccountID = "4321", .nMessageID = 5};
  m_Account->HistoryResultReportPerformance(report);
  EXPECT_EQ(sub->Performance().ReportSubscribeStatus(), TOperationSubscribeStatus::ossSubscribedFull);
}

TEST_F(SubAccountPlans, DroppingTheAccountCountsTheReportsStillWaitingForTheirSubAccount) {
  KrovanReportPerformance report{.strAccountID = "4321"};
  report.lstOperation.push_back({.nOperationID = 1, .strSubAccID = "S1", .AssetID = {"PETR4", 'B'}});
  report.lstOperation.push_back({.nOperationID = 2, .strSubAccID = "S2", .AssetID = {"PETR4", 'B'}});
  m_Account->HistoryResultReportPerformance(report);
  m_Account.reset();
  EXPECT_TRUE(m_Log.Contains("RoteamentoAccountU.Destroy : Clear dctSubAccOpPerformance Count=2")) << m_Log.Text();
}

TEST_F(SubAccountPlans, GroupsAreCreatedUpdatedAndClearedByTheFirstListAfterAReconnection) {
  SubAccountGroupDesc group{
      .strAccountID = "4321", .strName = "Mesa", .nSubAccountGroupID = 4, .lstSubAccounts = {"S1"}, .bValid = true};
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({group}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.UpdateSubAccountGroupDefinition: (4321, , 4, Mesa, Created)"));
  group.strName = "Mesa B";
  group.lstSubAccounts = {"S2", "S1"};
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({group}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.UpdateSubAccountGroupDefinition: (4321, , 4, Mesa B, Updated)"));
  EXPECT_EQ(m_Account->SubAccountPlans().SubAccountsGroups()[0].strName, "Mesa B");
  EXPECT_THAT(m_Account->SubAccountPlans().SubAccountsGroups()[0].lstSubAccounts, ElementsAre("S1", "S2"));

  // A later list merges; after a reconnection the next one starts from nothing.
  SubAccountGroupDesc other = group;
  other.nSubAccountGroupID = 6;
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({other}));
  EXPECT_EQ(m_Account->SubAccountPlans().GroupsCount(), 2);
  EXPECT_FALSE(m_Log.Contains("Clear SubAccountsGroups"));
  m_Account->SubAccountPlans().SetCanEraseOffice(true);
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({other}));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.UpdateSubAccountGroupDefinition: Clear SubAccountsGroups"));
  ASSERT_EQ(m_Account->SubAccountPlans().GroupsCount(), 1);
  EXPECT_EQ(m_Account->SubAccountPlans().SubAccountsGroups()[0].nSubAccountGroupID, 6);
}

TEST_F(SubAccountPlans, APlanChangesOnlyWhenAScalarFieldDiffersAndKeepsItsAllowedAssets) {
  std::vector<SubAccountPlanDesc> plans{Plan(7)};
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPlanDefinition(plans));
  m_Account->SubAccountPlans().UpdateSubAccountPlanAssetList(7, {{.strTicker = "PETR4", .nBolsa = 'B'}});

  plans = {Plan(7)};
  EXPECT_FALSE(m_Account->SubAccountPlans().UpdateSubAccountPlanDefinition(plans));
  plans[0].nZeragemMinutos = 15;
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPlanDefinition(plans));
  ASSERT_EQ(m_Account->SubAccountPlans().PlansCount(), 1);
  const SubAccountPlanDesc& held = m_Account->SubAccountPlans().SubAccountsPlans()[0];
  EXPECT_EQ(held.nZeragemMinutos, 15);
  ASSERT_EQ(held.lstAssetsAllowed.size(), 1u);
  EXPECT_EQ(held.lstAssetsAllowed[0].AssetID, (TAssetIdentifier{"PETR4", 'B'}));

  plans[0].bValid = false;
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPlanDefinition(plans));
  EXPECT_EQ(m_Account->SubAccountPlans().PlansCount(), 0);
}

TEST_F(SubAccountPlans, ALimitsBlockForAnUnknownPlanMakesOneWithThreeFreshAssetClasses) {
  SubAccountPlanDesc block = Plan(3);
  block.lstPrefix.push_back({.strPrefix = "WIN"});
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPnlBlock({block}));
  const SubAccountPlanDesc& plan = m_Account->SubAccountPlans().SubAccountsPlans().at(0);
  EXPECT_TRUE(plan.lstPrefix.empty());
  ASSERT_EQ(plan.lstAssetClass.size(), 3u);
  for (const SubAccountAsset& fresh : plan.lstAssetClass) {
    EXPECT_EQ(fresh.nBrokerID, -1);
    EXPECT_EQ(fresh.nProfileID, -1);
    EXPECT_EQ(fresh.rpPermission, TAssetClassPermissions::acpAllowAll);
  }
  // The same block again is no change; another loss limit is.
  EXPECT_FALSE(m_Account->SubAccountPlans().UpdateSubAccountPnlBlock({block}));
  block.curLimitePerdaMes = Currency::FromFloat(900);
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPnlBlock({block}));
  EXPECT_EQ(m_Account->SubAccountPlans().SubAccountsPlans()[0].curLimitePerdaMes, Currency::FromFloat(900));
}

TEST_F(SubAccountPlans, AssetClassesGoToTheirPlaceAndADeletionRemovesTheWholePlan) {
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountAssetClass({AssetClass(5, TAssetClass::acFutures)}));
  ASSERT_EQ(m_Account->SubAccountPlans().PlansCount(), 1);
  const SubAccountPlanDesc& plan = m_Account->SubAccountPlans().SubAccountsPlans()[0];
  EXPECT_EQ(plan.nProfileID, 5);
  EXPECT_EQ(plan.lstAssetClass.at(1).curMarginBuy, Currency::FromFloat(100));
  EXPECT_EQ(plan.lstAssetClass.at(0).nProfileID, -1);

  // A class with no place changes nothing; the same settings again neither.
  EXPECT_FALSE(m_Account->SubAccountPlans().UpdateSubAccountAssetClass({AssetClass(5, TAssetClass::acUnknown)}));
  EXPECT_FALSE(m_Account->SubAccountPlans().UpdateSubAccountAssetClass({AssetClass(5, TAssetClass::acFutures)}));

  SubAccountAsset deletion = AssetClass(5, TAssetClass::acSpot);
  deletion.bDelete = true;
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountAssetClass({deletion}));
  EXPECT_EQ(m_Account->SubAccountPlans().PlansCount(), 0);
}

TEST_F(SubAccountPlans, CryptoAssetRisksReplaceThoseOfEveryPlanByProfile) {
  m_Account->SubAccountPlans().UpdateSubAccountAssetClass(
      {AssetClass(5, TAssetClass::acSpot), AssetClass(6, TAssetClass::acSpot)});
  const std::vector<SubAssetRisk> risks{
      {.nProfileID = 5, .acAssetClass = TAssetClass::acOptions, .strAssetName = "BTC-PERP", .bEnabled = true},
      {.nProfileID = 5, .acAssetClass = TAssetClass::acUnknown, .strAssetName = "ETH"}};
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateAssetRiskCripto(risks));
  const auto& plans = m_Account->SubAccountPlans().SubAccountsPlans();
  ASSERT_EQ(plans[0].lstAssetClass[2].lstAssetRisk.size(), 1u);
  EXPECT_EQ(plans[0].lstAssetClass[2].lstAssetRisk[0].strAssetName, "BTC-PERP");
  EXPECT_EQ(plans[0].lstAssetClass[2].lstAssetRisk[0].nProfileID, 5);
  EXPECT_TRUE(plans[1].lstAssetClass[2].lstAssetRisk.empty());

  // A list for another profile clears them.
  EXPECT_FALSE(
      m_Account->SubAccountPlans().UpdateAssetRiskCripto({{.nProfileID = 99, .acAssetClass = TAssetClass::acSpot}}));
  EXPECT_TRUE(m_Account->SubAccountPlans().SubAccountsPlans()[0].lstAssetClass[2].lstAssetRisk.empty());
}

TEST_F(SubAccountPlans, APrefixListForAPlanThatHadPrefixesLeavesItWithoutAssetClasses) {
  m_Account->SubAccountPlans().UpdateSubAccountAssetClass({AssetClass(5, TAssetClass::acSpot)});
  const ForexPrefixRequest prefix{.nPlanoID = 5, .strPrefix = "WIN", .nBolsa = 'F', .nQtd = 10, .bHabilitado = true};
  ForexPrefixRequest disabled = prefix;
  disabled.strPrefix = "DOL";
  disabled.bHabilitado = false;
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPlanPrefix({prefix, disabled}));
  const SubAccountPlanDesc& plan = m_Account->SubAccountPlans().SubAccountsPlans()[0];
  ASSERT_EQ(plan.lstPrefix.size(), 1u);
  EXPECT_EQ(plan.lstPrefix[0].strPrefix, "WIN");
  EXPECT_EQ(plan.lstPrefix[0].nMessageID, -1);
  EXPECT_TRUE(plan.lstPrefix[0].bValid);
  EXPECT_EQ(plan.lstAssetClass.size(), 3u);
  EXPECT_TRUE(
      m_Log.Contains("UpdateSubAccountPlanPrefix : Prefixo Desabilitado - Corretora=0 Conta= PlanoID=5 "
                     "Prefixo=DOL Qtd=10"));

  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountPlanPrefix({prefix}));
  EXPECT_TRUE(m_Account->SubAccountPlans().SubAccountsPlans()[0].lstAssetClass.empty());
}

TEST_F(SubAccountPlans, AGroupWhoseIdsDifferOnlyInOrderIsUnchanged) {
  const SubAccountGroupDesc group{.strAccountID = "4321",
                                  .strName = "Mesa",
                                  .nSubAccountGroupID = 4,
                                  .lstSubAccounts = {"S2", "S1"},
                                  .bValid = true};
  ASSERT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({group}));
  EXPECT_THAT(m_Account->SubAccountPlans().SubAccountsGroups()[0].lstSubAccounts, ElementsAre("S1", "S2"));
  SubAccountGroupDesc reordered = group;
  reordered.lstSubAccounts = {"S1", "S2"};
  EXPECT_FALSE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({reordered}));

  reordered.bValid = false;
  SubAccountGroupDesc unknown = reordered;
  unknown.nSubAccountGroupID = 8;
  EXPECT_TRUE(m_Account->SubAccountPlans().UpdateSubAccountGroupDefinition({reordered, unknown}));
  EXPECT_EQ(m_Account->SubAccountPlans().GroupsCount(), 0);
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoAccount.UpdateSubAccountGroupDefinition: (4321, , 4, Mesa, Deleted)(4321, , 8, Mesa, Invalid)"));
}

TEST_F(SubAccountPlans, LossLimitsOfAHeldSubAccountChangeWhenEitherDiffers) {
  m_Account->SubAccounts().UpdateSubAccountDefinition({Sub("S1")});
  const KrovanSubAccountLosses losses{.strSubAccountID = "S1",
                                      .curMaxMonthlyLoss = Currency::FromFloat(1500.5),
                                      .curMaxTotalLoss = Currency::FromFloat(3000),
                                      .dtLastUpdate = 46'000.5};
  KrovanSubAccountLosses other = losses;
  other.strSubAccountID = "S9";
  EXPECT_TRUE(m_Account->SubAccounts().UpdateSubAccountLosses({losses, other}));
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->MaxMonthlyLoss(), Currency::FromFloat(1500.5));
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->LastUpdateLoss(), 46'000.5);
  EXPECT_TRUE(m_Log.Contains("MaxMonthlyLoss=1500.5 MaxTotalLoss=3000"));
  EXPECT_FALSE(m_Account->SubAccounts().UpdateSubAccountLosses({losses}));
}

TEST_F(SubAccountPlans, BrokerageRulesAreReplacedWholeAndBlockingChangesOnce) {
  const std::vector<KrovanSubAccountBrokeragePrefixRec> prefixes{
      {.strPrefix = "WIN", .nBolsa = 'F', .bValid = true, .bPerOrder = true, .curBrokerage = Currency::FromFloat(1)}};
  EXPECT_TRUE(m_Account->BrokerageRules().UpdateSubAccountBrokerage(nullptr, &prefixes, nullptr));
  ASSERT_EQ(m_Account->BrokerageRules().SubAccountBrokeragePrefix().size(), 1u);
  EXPECT_TRUE(m_Account->BrokerageRules().SubAccountBrokeragePrefix()[0].bValueByOrder);
  EXPECT_TRUE(m_Account->BrokerageRules().UpdateSubAccountBrokerage(nullptr, nullptr, nullptr));
  EXPECT_TRUE(m_Account->BrokerageRules().SubAccountBrokeragePrefix().empty());

  EXPECT_TRUE(m_Account->SubAccounts().UpdateSubAccountDisable(true));
  EXPECT_FALSE(m_Account->SubAccounts().UpdateSubAccountDisable(true));
  EXPECT_TRUE(m_Account->SubAccounts().SubAccountDisabled());
}

}  // namespace
}  // namespace velmar::test
