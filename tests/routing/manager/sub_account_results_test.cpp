// The server's results about sub-accounts and risk control as the routing manager takes them in: what reaches which
// account, what the listeners hear, what waits for an account's risk definition, and the treasury listeners.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/challenge_records.h"
#include "model/routing/krovan_messages.h"
#include "model/routing/position_records.h"
#include "model/routing/sub_account_requests.h"
#include "model/routing/treasury_records.h"
#include "routing/accounts/challenge_ranking_manager.h"
#include "routing/manager/backoffice/tesouro_manager.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// What the sub-account, risk and treasury listeners hear, as short texts.
class TSubAccountListener final : public ISubAccountNotifiable,
                                  public IRiskNotifiable,
                                  public IOrderTesouroNotifiable,
                                  public IMarketTesouroNotifiable {
 public:
  // All interfaces write into this one vector, so a test also sees the order between different
  // kinds of notice, such as "risk A1" before "margin A1".
  std::vector<std::string> lstHeard;

  void SubAccountList(TCorretora*, TRoteamentoAccount* Account) override { Heard("list", Account); }
  void SubAccountPlan(TCorretora*, TRoteamentoAccount* Account) override { Heard("plan", Account); }
  void SubAccountGroup(TCorretora*, TRoteamentoAccount* Account) override { Heard("group", Account); }
  void SubAccountBrokerage(TCorretora*, TRoteamentoAccount* Account) override { Heard("brokerage", Account); }
  void OnRiskInfoMargemChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("margin", Account); }
  void OnRiskAccountChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("risk", Account); }
  void OnRiskGroupChange(TCorretora*) override { lstHeard.push_back("groups"); }
  void OnRiskZeroingMonitorChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("zeroing", Account); }
  void UserTitlesChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("titles", Account); }
  void UserOrdersChange(TCorretora*, TRoteamentoAccount* Account) override { Heard("treasury orders", Account); }
  void TesouroStateChange(TBrokerConnectionState State) override { lstHeard.push_back("tesouro " + ToString(State)); }

 private:
  // A null account means that the notice stands for all accounts and is written as "all".
  void Heard(const std::string& what, TRoteamentoAccount* Account) {
    lstHeard.push_back(what + " " + (Account ? Account->AccountID() : "all"));
  }
};

// Always built for broker 5, the one that the fixture creates. A test for another broker has to
// overwrite nBrokerID, as the one with broker 9 does.
KrovanRiskAccountRec RiskDefinition(std::string account) {
  KrovanRiskAccountRec definition;
  definition.nBrokerID = 5;
  definition.strAccount = std::move(account);
  definition.bEnabled = true;
  return definition;
}

// The threshold is also added to the update time, so states with growing thresholds get growing
// times: a threshold of 2 gives 46'002.
KrovanRiskMargemRec Margin(std::string account, double dThreshold) {
  return {.nBrokerID = 5,
          .strAccountID = std::move(account),
          .tmUpdate = TTypeMargem::tmThreshold,
          .dtLastUpdate = 46'000 + dThreshold,
          .dThreshold = dThreshold};
}

// One listener is registered for sub-account, risk and treasury account notices, and broker 5
// starts with the account A1. The notices of the treasury connection come from g_TesouroManager,
// so the test that needs them registers the listener there itself.
class SubAccountResults : public OrderEntryFixture {
 protected:
  SubAccountResults() {
    m_Manager->Subscribers().AddSubAccountSubscriber(&m_Listener);
    m_Manager->Subscribers().AddRiskSubscriber(&m_Listener);
    m_Manager->HistoryResults().AddTesouroSubscriber(&m_Listener);
    Broker(5, {"A1"});
    // Handles what the set-up may have left in the queue, so that it does not run inside a test's
    // first Post.
    PumpMessages();
  }
  // m_Listener belongs to this class and ends before the members of the base fixture do. Without
  // these calls the manager would be left holding the address of an object that is gone.
  ~SubAccountResults() override {
    m_Manager->Subscribers().RemoveSubAccountSubscriber(&m_Listener);
    m_Manager->Subscribers().RemoveRiskSubscriber(&m_Listener);
    m_Manager->HistoryResults().RemoveTesouroSubscriber(&m_Listener);
  }

  // The lookup only finds: a missing account comes back as null, so a test can also prove that a
  // message did not create one. The broker, in contrast, would be created if it were missing.
  TRoteamentoAccount* Account(const std::string& id) {
    return m_Manager->Brokers().FindOrCreateBroker(5)->Accounts().GetAccountByID(id, TAccountLookup::alFind, "");
  }
  // Posts to the manager's handle and pumps at once, so the effects can be checked as soon as it
  // returns. The values must come in the order and with the exact types of each message, which is
  // why broker ids are written as std::int32_t; the prop info message takes its record before the
  // broker id.
  template <class... Values>
  void Post(TMessageID id, Values&&... values) {
    SafePostMessage(m_Manager->GetHandle(), id, std::forward<Values>(values)...);
    PumpMessages();
  }
  // Sends all definitions in one message, which matters because the number of accounts in it
  // decides how the listeners are told.
  void PostRiskDefinitions(const std::vector<std::string>& accounts) {
    TRiskAccountMap definitions;
    for (const std::string& id : accounts) definitions.emplace(id, RiskDefinition(id));
    Post(WM_KROVAN_RISK_ACCOUNT_RETURN, std::int32_t{5}, std::move(definitions));
  }

  TSubAccountListener m_Listener;
};

// The first list creates M1, which the fixture did not, and is told. The second brings nothing
// new, so it is processed and logged with Notify=False but not told.
TEST_F(SubAccountResults, ASubAccountListCreatesTheAccountAndTellsTheListenersOnlyOfAChange) {
  const KrovanSubAccountReturn list{
      .nBrokerID = 5,
      .strAccountID = "M1",
      .lstSubAccounts = {{.strAccountID = "M1", .strSubAccountID = "S1", .strNomeTitular = "Rui", .bValid = true}}};
  Post(WM_KROVAN_SUBACCOUNT_LIST_RETURN, std::int32_t{5}, list);
  Post(WM_KROVAN_SUBACCOUNT_LIST_RETURN, std::int32_t{5}, list);
  ASSERT_NE(Account("M1"), nullptr);
  EXPECT_EQ(Account("M1")->SubAccounts().GetSubTitular("S1"), "Rui");
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("list M1"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessSubAccountList : Corretora=5 Conta=M1 Count=1 Notify=True"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessSubAccountList : Corretora=5 Conta=M1 Count=1 Notify=False"));
}

TEST_F(SubAccountResults, APositionOfAnUnknownSubAccountWaitsForTheSubAccountList) {
  m_Market.AddStock("PETR4");
  AccountTotalPositionRec position{.nBrokerID = 5,
                                   .strAccountID = "A1",
                                   .strSubAccountID = "S1",
                                   .AssetID = {"PETR4", 'B'},
                                   .nConsolBuyQtd = 300,
                                   .dConsolBuyAvgPrice = 10};
  // S1 is not known to A1 yet, so the position is neither applied nor refused: it stays with the
  // account's positions until the list that names S1 arrives, which then applies it without a
  // second update.
  EXPECT_EQ(Account("A1")->Positions().UpdateDailyPosition(position), TRotResultType::rrPending);
  EXPECT_TRUE(Account("A1")->Positions().HasPendingPositions());

  Post(WM_KROVAN_SUBACCOUNT_LIST_RETURN, std::int32_t{5},
       KrovanSubAccountReturn{.nBrokerID = 5,
                              .strAccountID = "A1",
                              .lstSubAccounts = {{.strAccountID = "A1", .strSubAccountID = "S1", .bValid = true}}});
  EXPECT_FALSE(Account("A1")->Positions().HasPendingPositions());
  EXPECT_NE(Account("A1")->Positions().GetSubPositionAsset("S1", {"PETR4", 'B'}, 0), nullptr);
}

TEST_F(SubAccountResults, EmptyRiskAndPrefixListsChangeNothing) {
  // A title list parked for an account that then comes: only a try of what is parked would apply it.
  m_Manager->Intake().SafeAddTesouroUserTitles(TesouroAccountListRec{.nBrokerID = 5, .strAccountID = "A9"});
  PumpMessages();
  // Creating A9 does not itself apply the parked titles. If one of the empty messages below tried
  // the parked items, "titles A9" would be heard.
  Broker(5, {"A1", "A9"});
  Post(WM_KROVAN_SUBACCOUNT_ASSETRISK, std::int32_t{5}, std::vector<SubAssetRisk>{});
  Post(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX_RETURN, std::int32_t{5}, std::vector<ForexPrefixRequest>{});
  Post(WM_KROVAN_SUBACCOUNT_ASSETLIST, std::int32_t{5}, SubAccountPlanListRequest{.strAccountID = "A1"});
  EXPECT_TRUE(m_Listener.lstHeard.empty());
  // The two empty lists are not even logged, so they are left before the normal processing starts.
  EXPECT_FALSE(m_Log.Contains("ProcessSubAccountAssetRisk"));
  EXPECT_FALSE(m_Log.Contains("ProcessSubAccountPlanPrefix"));
}

TEST_F(SubAccountResults, APlanListSendsTheAllowedAssetsThatWaitedForItsNumber) {
  // The plan has no number yet, shown by nProfileID -1, so its assets wait under the plan's name.
  Account("A1")->SubAccountPlans().SetPendingPlanAssetList(
      "Mesa", {.nBrokerID = 5, .strAccountID = "A1", .nProfileID = -1, .lstAssetsAllowed = {{"VALE3", 'B', true}}});
  Post(WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN, std::int32_t{5},
       KrovanSubAccountPlanReturn{
           .nBrokerID = 5,
           .strAccountID = "A1",
           .lstSubAccountPlans = {{.strAccountID = "A1", .strNome = "Mesa", .nProfileID = 31, .bValid = true}}});
  // The plan list gives "Mesa" the number 31. The waiting request then goes to the feed with 31 in
  // place of -1, exactly once, and no longer counts as pending.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("plan A1"));
  EXPECT_FALSE(Account("A1")->SubAccountPlans().VerifyPendingPlanAssetList("Mesa"));
  const auto sent = m_Feed.TakeAll<SubAccountPlanListRequest>(WM_KROVAN_SUBACCOUNT_ASSETLIST);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].nProfileID, 31);
  EXPECT_EQ(sent[0].lstAssetsAllowed.at(0).strTicker, "VALE3");

  // The server then lists the plan's assets.
  Post(WM_KROVAN_SUBACCOUNT_ASSETLIST, std::int32_t{5},
       SubAccountPlanListRequest{.strAccountID = "A1", .nProfileID = 31, .lstAssetsAllowed = {{"VALE3", 'B', true}}});
  // The asset list finds its plan by the number 31 that the plan list brought, and is then stored
  // with that plan.
  EXPECT_EQ(Account("A1")->SubAccountPlans().SubAccountsPlans()[0].lstAssetsAllowed.size(), 1u);
  EXPECT_TRUE(m_Log.Contains("ProcessSubAccountAssetList : Corretora=5 Conta=A1 ProfileID=31 Notify=True"));
}

TEST_F(SubAccountResults, BrokerageOfAMissingAccountIsReportedAndBlockingTellsTheAccountListeners) {
  // The record leaves nBrokerID unset; the broker comes from the value posted before it, as
  // BrokerID=5 in the log shows.
  Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN, std::int32_t{5},
       KrovanSubAccountBrokerageReturn{
           .strAccountID = "ZZ",
           .lstBrokerages = {{.curBrokerage = Currency::FromFloat(2.5), .sISSTax = 5, .dtStart = 46'023}}});
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessSubAccountBrokerage : Error : AccountNotFound BrokerID=5 Conta=ZZ"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessSubAccountBrokerage : Corretora=5 Conta=ZZ Notify=False"));
  // The values are logged even though no account takes them, and a field that was not set, such as
  // the emoluments, appears as 0.
  EXPECT_TRUE(m_Log.Contains("ProcessSubAccountBrokerage : Brokerage=2.5 ISSTax=5 Emoluments=0 dtStart="));
  // The message must not create the account that it names.
  EXPECT_EQ(Account("ZZ"), nullptr);

  Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN, std::int32_t{5},
       KrovanSubAccountBrokerageReturn{.strAccountID = "A1",
                                       .lstBrokerages = {{.curBrokerage = Currency::FromFloat(1)}}});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("brokerage A1"));
  EXPECT_EQ(Account("A1")->BrokerageRules().SubAccountBrokerage().size(), 1u);

  // Crypto brokerages are logged in the form of the others.
  Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN, std::int32_t{5},
       KrovanSubAccountBrokerageReturn{.strAccountID = "A1",
                                       .lstBrokerages = {{.curBrokerage = Currency::FromFloat(1)}},
                                       .lstCriptoBrokerages = {{.curBrokerage = Currency::FromFloat(7)}}});
  EXPECT_TRUE(m_Log.Contains("ProcessSubAccountBrokerage : Brokerage=7 ISSTax=0 Emoluments=0 dtStart="));

  // The account starts out not blocked, so False is no change and gives Notify=False. Only the
  // step to True is told, and it leaves the account's sub-accounts disabled.
  Post(WM_KROVAN_SUBACCOUNT_PROPINFO_RETURN, SubAccountPropDesc{"A1", false}, std::int32_t{5});
  EXPECT_TRUE(m_Log.Contains("ProcessSubAccountPropInfoReturn : Corretora=5 Conta=A1 Blocked=False Notify=False"));
  Post(WM_KROVAN_SUBACCOUNT_PROPINFO_RETURN, SubAccountPropDesc{"A1", true}, std::int32_t{5});
  EXPECT_TRUE(m_Log.Contains("ProcessSubAccountPropInfoReturn : Corretora=5 Conta=A1 Blocked=True Notify=True"));
  EXPECT_TRUE(Account("A1")->SubAccounts().SubAccountDisabled());
}

// Risk definitions and the states that wait for them.

TEST_F(SubAccountResults, AShortRiskListTellsOfEachChangedAccountALongOneOnceForAll) {
  // Nine is the longest list here that is told account by account; with A1 added it has ten
  // entries and gets a single notice without an account.
  std::vector<std::string> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back("R" + std::to_string(i));
  PostRiskDefinitions(nine);
  ASSERT_EQ(m_Listener.lstHeard.size(), 9u);
  EXPECT_EQ(m_Listener.lstHeard[0], "risk R1");

  // Ten accounts, none of them changed: one notice still stands for all.
  m_Listener.lstHeard.clear();
  nine.push_back("A1");
  PostRiskDefinitions(nine);
  // The same ten definitions again: the single notice is given even though nothing differs from
  // the post before, unlike a short list, which tells only of what changed.
  PostRiskDefinitions(nine);
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("risk all", "risk all"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessRiskAccountList : TotalAcc=10 BrokerID=5"));
}

// What names no account that can be had changes nothing; the rest of its list still counts.
TEST_F(SubAccountResults, AResultWithoutAnAccountChangesNothingAndTheRestOfItsListIsApplied) {
  TRiskAccountMap definitions;
  // An empty id names no account, so this entry is logged as not found. It must not stop the walk
  // through the map, or A1 would lose its definition.
  definitions.emplace("", RiskDefinition(""));
  definitions.emplace("A1", RiskDefinition("A1"));
  Post(WM_KROVAN_RISK_ACCOUNT_RETURN, std::int32_t{5}, std::move(definitions));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessRiskAccountList: Account not found "));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("risk A1"));
  ASSERT_NE(Account("A1")->Definitions().AccountRisk(), nullptr);

  m_Listener.lstHeard.clear();
  Post(
      WM_KROVAN_SUBACCOUNT_GROUP_LIST_RETURN, std::int32_t{5},
      KrovanSubAccountGroupReturn{
          .nBrokerID = 5,
          .strAccountID = "A1",
          .lstSubAccountGroups = {{.strAccountID = "A1", .strName = "Mesa", .nSubAccountGroupID = 3, .bValid = true}}});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("group A1"));
  m_Listener.lstHeard.clear();
  // The same kind of group list as above but without an account: it is logged with Notify=False,
  // and no listener hears of it.
  Post(WM_KROVAN_SUBACCOUNT_GROUP_LIST_RETURN, std::int32_t{5},
       KrovanSubAccountGroupReturn{
           .nBrokerID = 5,
           .strAccountID = "",
           .lstSubAccountGroups = {{.strName = "Mesa", .nSubAccountGroupID = 3, .bValid = true}}});
  EXPECT_TRUE(m_Listener.lstHeard.empty());
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessSubAccountGroupList : Corretora=5 Conta= Count=1 Notify=False"));
}

// The broker's risk groups are told when they change; a sub-account's loss limits when they differ from its own.
TEST_F(SubAccountResults, RiskGroupsAndLossLimitsAreToldOnlyWhenTheyChange) {
  const std::vector<KrovanRiskGroupRec> groups{{.bValid = true, .nGroupID = 4, .strName = "Day"}};
  // An empty list for a broker without groups changes nothing.
  Post(WM_KROVAN_RISK_GROUP_RETURN, std::int32_t{6}, std::vector<KrovanRiskGroupRec>{});
  // Of the three messages for broker 6, only this one carries groups, and so it alone leads to the
  // one "groups" notice.
  Post(WM_KROVAN_RISK_GROUP_RETURN, std::int32_t{6}, groups);
  // A message without its list changes nothing.
  Post(WM_KROVAN_RISK_GROUP_RETURN, std::int32_t{6});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("groups"));

  m_Listener.lstHeard.clear();
  Post(WM_KROVAN_SUBACCOUNT_LIST_RETURN, std::int32_t{5},
       KrovanSubAccountReturn{.nBrokerID = 5,
                              .strAccountID = "A1",
                              .lstSubAccounts = {{.strAccountID = "A1", .strSubAccountID = "S1", .bValid = true}}});
  // The sub-account list was only needed to make S1 known; its own notice is dropped here so that
  // just those of the loss limits remain.
  m_Listener.lstHeard.clear();
  const std::vector<KrovanSubAccountLosses> losses{{.nBrokerID = 5,
                                                    .strAccountID = "A1",
                                                    .strSubAccountID = "S1",
                                                    .curMaxMonthlyLoss = Currency::FromFloat(100),
                                                    .curMaxTotalLoss = Currency::FromFloat(300)}};
  // The first message changes the limits of S1 and is told as a plan change. The repeat brings
  // equal limits, the next names an unknown broker and the last is empty, so none of these is
  // heard.
  Post(WM_KROVAN_SUBACCOUNT_LOSSES, std::int32_t{5}, losses);
  Post(WM_KROVAN_SUBACCOUNT_LOSSES, std::int32_t{5}, losses);
  Post(WM_KROVAN_SUBACCOUNT_LOSSES, std::int32_t{77}, losses);
  Post(WM_KROVAN_SUBACCOUNT_LOSSES, std::int32_t{5}, std::vector<KrovanSubAccountLosses>{});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("plan A1"));
  TCorretora* broker = nullptr;
  // TryGetBrokerByID only looks, so this proves that the loss message did not create broker 77.
  EXPECT_FALSE(m_Manager->Brokers().TryGetBrokerByID(77, broker));
  EXPECT_EQ(Account("A1")->SubAccounts().GetSubAccountByID("S1")->MaxTotalLoss(), Currency::FromFloat(300));
}

TEST_F(SubAccountResults, ANilRiskListIsOnlyLogged) {
  // The message carries the broker id and no map at all, so there are no accounts to go through;
  // the log says Nil in place of a number.
  Post(WM_KROVAN_RISK_ACCOUNT_RETURN, std::int32_t{5});
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessRiskAccountList : TotalAcc=Nil"));
  EXPECT_TRUE(m_Listener.lstHeard.empty());
}

TEST_F(SubAccountResults, MarginStatesWaitForTheRiskDefinitionAndAreAppliedInArrivalOrderWithOneNotice) {
  // A1 has no risk definition yet, so the three states are kept, each with a log line of its own,
  // and nobody is told.
  for (const double threshold : {1.0, 2.0, 3.0}) Post(WM_KROVAN_RISK_INFO_MARGEM, Margin("A1", threshold));
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskMargemCount(5, "A1"), 3u);
  EXPECT_TRUE(m_Listener.lstHeard.empty());
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.AddPendingRiskMargem : BrokerID=5 Conta=A1"), 3);

  PostRiskDefinitions({"A1"});
  // The definition is told first and the margin after it. The three waiting states lead to one
  // margin notice and not to three, and the waiting list is empty afterwards.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("risk A1", "margin A1"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessPendingRiskMargem : BrokerID=5 Conta=A1 Pending=3"));
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskMargemCount(5, "A1"), 0u);
  // The last to arrive is the one that stands.
  ASSERT_NE(Account("A1")->Definitions().AccountRisk(), nullptr);
  // Applied in the order 1, 2, 3, the states leave 3.0 in the definition; any other order would
  // show here as a different threshold.
  EXPECT_EQ(Account("A1")->Definitions().AccountRisk()->dThreshold, 3.0);

  // With the definition there, a state is applied at once.
  m_Listener.lstHeard.clear();
  Post(WM_KROVAN_RISK_INFO_MARGEM, Margin("A1", 4.0));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("margin A1"));
}

TEST_F(SubAccountResults, ZeroingStatesWaitOnlyForTheirBrokerAndClearingAllDropsBothKinds) {
  // Broker 8 is unknown to the manager, so a zeroing state and a margin state for its account A1
  // both have to wait.
  const KrovanRiskZeroingMonitorRec monitor{.nBrokerID = 8, .nBolsa = 'B', .strTicker = "PETR4", .strAccount = "A1"};
  Post(WM_KROVAN_RISK_ZEROING_MONITOR, monitor);
  Post(WM_KROVAN_RISK_INFO_MARGEM, KrovanRiskMargemRec{.nBrokerID = 8, .strAccountID = "A1"});
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskZeroingCount(8, "A1"), 1u);
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskMargemCount(8, "A1"), 1u);

  // An account of a known broker takes its zeroing state without a risk definition.
  Post(WM_KROVAN_RISK_ZEROING_MONITOR, KrovanRiskZeroingMonitorRec{.nBrokerID = 5, .strAccount = "A1"});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("zeroing A1"));
  EXPECT_EQ(Account("A1")->RiskState().ZeroingMonitorList().size(), 1u);

  // Nothing waits for broker 9, so clearing it does not even write a log line.
  m_Manager->SubAccounts().ClearPendingRiskMargemByBroker(9);
  EXPECT_FALSE(m_Log.Contains("ClearPendingRiskMargemByBroker : BrokerID=9"));
  // Disconnecting clears both kinds for all brokers, which takes the two entries of broker 8 with
  // it.
  m_Manager->Disconnection().Disconnect();
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskZeroingCount(8, "A1"), 0u);
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskMargemCount(8, "A1"), 0u);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ClearPendingRiskMargemByBroker : All"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ClearPendingRiskZeroingByBroker : All"));
}

// A zeroing state that came before its broker waits for the account's risk definition.
TEST_F(SubAccountResults, AZeroingStateBeforeItsBrokerIsAppliedWithTheRiskDefinition) {
  Post(WM_KROVAN_RISK_ZEROING_MONITOR,
       KrovanRiskZeroingMonitorRec{.nBrokerID = 9, .nBolsa = 'B', .strTicker = "PETR4", .strAccount = "N1"});
  ASSERT_EQ(m_Manager->SubAccounts().PendingRiskZeroingCount(9, "N1"), 1u);
  KrovanRiskAccountRec definition = RiskDefinition("N1");
  // RiskDefinition sets broker 5, which would not match the broker id posted with the map.
  definition.nBrokerID = 9;
  TRiskAccountMap definitions;
  definitions.emplace("N1", definition);
  Post(WM_KROVAN_RISK_ACCOUNT_RETURN, std::int32_t{9}, std::move(definitions));
  // Neither broker 9 nor its account N1 was set up by the test: the definition brings them in and
  // is told first, and only then is the waiting zeroing state applied.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("risk N1", "zeroing N1"));
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskZeroingCount(9, "N1"), 0u);
  EXPECT_EQ(m_Manager->Brokers()
                .FindBroker(9)
                ->Accounts()
                .GetAccountByID("N1", TAccountLookup::alFind, "")
                ->RiskState()
                .ZeroingMonitorList()
                .size(),
            1u);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessPendingRiskZeroing : BrokerID=9 Conta=N1 Pending=1"));
}

// A1 of broker 5 has no definition, and broker 8 is unknown, so both margin states wait. Losing
// the connection of broker 5 drops only its own entry; the one for B1 must survive.
TEST_F(SubAccountResults, ALostRoutingConnectionDropsWhatWaitedForThatBrokerOnly) {
  Post(WM_KROVAN_RISK_INFO_MARGEM, Margin("A1", 1.0));
  Post(WM_KROVAN_RISK_INFO_MARGEM, KrovanRiskMargemRec{.nBrokerID = 8, .strAccountID = "B1"});
  Post(WM_KROVAN_CONNECTION_STATE, KrovanConnectionStateRec{5, TBrokerConnectionState::hcsDisconnected, 3});
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskMargemCount(5, "A1"), 0u);
  EXPECT_EQ(m_Manager->SubAccounts().PendingRiskMargemCount(8, "B1"), 1u);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ClearPendingRiskMargemByBroker : BrokerID=5"));
}

TEST_F(SubAccountResults, RiskAllocationForAllAccountsClearsEveryHistoryAndSendsOneRequest) {
  Broker(5, {"A1", "A2"});
  // The definitions have to come before the margin states. Without them the states would wait, and
  // there would be no history to clear.
  PostRiskDefinitions({"A1", "A2"});
  Post(WM_KROVAN_RISK_INFO_MARGEM, Margin("A1", 1.0));
  Post(WM_KROVAN_RISK_INFO_MARGEM, Margin("A2", 1.0));
  ASSERT_FALSE(Account("A2")->RiskState().GetAllocationHistory().empty());
  // Drops what has been sent so far, so that the list of message ids below holds only what the
  // request itself sends.
  m_Feed.Take();

  // An empty account stands for all accounts of the broker: the histories of A1 and A2 are both
  // emptied, yet one message goes out and not one per account.
  EXPECT_TRUE(m_Manager->SubAccounts().RequestRiskAllocation(5, "", true));
  EXPECT_TRUE(Account("A1")->RiskState().GetAllocationHistory().empty());
  EXPECT_TRUE(Account("A2")->RiskState().GetAllocationHistory().empty());
  EXPECT_EQ(m_Feed.TakeIDs(), std::vector<TMessageID>{WM_KROVAN_RISK_REQUEST_ALLOCATION});
  // An unknown broker makes both requests return false.
  EXPECT_FALSE(m_Manager->SubAccounts().RequestRiskAllocation(77, "A1", true));
  EXPECT_FALSE(m_Manager->SubAccounts().RequestAccountChallenge(77, "A1", true));
  EXPECT_TRUE(m_Manager->SubAccounts().RequestAccountChallenge(5, "A1", true));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.RequestAccountChallenge : BrokerID=5 Account=A1 Subscribe=True"));
}

TEST_F(SubAccountResults, AChallengeBrokerAsksTheChallengeOfEachAccountItRequestsDataFor) {
  TCorretora& broker = *m_Manager->Brokers().FindOrCreateBroker(5);
  TRoteamentoAccount& account = *Account("A1");
  account.RequestState().SetCanRequestData(true);
  m_Feed.Take();
  // The same request is made before and after the broker becomes a challenge broker. This first
  // one must send no challenge subscription, which ties the later one to the access type alone.
  broker.DataRequests().RequestAccountData(account, true, false);
  EXPECT_TRUE(m_Feed.TakeAll<KrovanAccountChallengeSubscribeRec>(WM_KROVAN_ACCOUNT_CHALLENGE_SUBSCRIBE).empty());

  BrokerDesc challenge = Definition(5);
  challenge.batAccessType = TBrokerAccessType::batChallenge;
  broker.UpdateBrokerDefinition(challenge);
  // Takes away what the new definition may have sent, so the subscription found below comes from
  // the data request.
  m_Feed.Take();
  broker.DataRequests().RequestAccountData(account, true, false);
  const auto asked = m_Feed.TakeAll<KrovanAccountChallengeSubscribeRec>(WM_KROVAN_ACCOUNT_CHALLENGE_SUBSCRIBE);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].nBrokerID, 5);
  EXPECT_EQ(asked[0].strAccount, "A1");
  EXPECT_TRUE(asked[0].bSubscribe);
}

TEST_F(SubAccountResults, AChallengeRankingThatNobodyFollowsIsLoggedAndDropped) {
  // No request was made here that would link these challenge ids to a follower. Each message is
  // logged with its challenge and request id, and nothing else is expected of it.
  Post(WM_CHALLENGE_RANKING_UPDATE, TChallengeRankingUpdateRec{.nRequestID = 4, .nChallengeID = 12});
  Post(WM_CHAMPIONSHIP_OWNED_ACCOUNTS_UPDATE, TChampionshipOwnedAccountsUpdateRec{.nRequestID = 6, .nChallengeID = 0});
  EXPECT_TRUE(m_Log.Contains("TChallengeRankingManager.HandleUpdate: ChallengeID nao mapeado=12 RequestID=4"));
  EXPECT_TRUE(
      m_Log.Contains("TChallengeRankingManager.ProcessOwnedAccountsUpdate: ChallengeID nao mapeado=0 RequestID=6"));
}

// Treasury bonds.

TEST_F(SubAccountResults, TreasuryTitlesAndOrdersReachTheTreasuryListeners) {
  // A1 exists and takes its titles at once. A9 does not, so the next list is parked and no notice
  // is given for it.
  m_Manager->Intake().SafeAddTesouroUserTitles(TesouroAccountListRec{.nBrokerID = 5, .strAccountID = "A1"});
  m_Manager->Intake().SafeAddTesouroUserTitles(TesouroAccountListRec{.nBrokerID = 5, .strAccountID = "A9"});
  PumpMessages();
  Post(WM_TESOURO_USERORDER, TesouroUserOrderRec{.nBrokerID = 5, .strAccountID = "A1"});
  Post(WM_TESOURO_USERORDER, TesouroUserOrderRec{.nBrokerID = 5, .strAccountID = "A9"});
  // An empty order list still counts as a change of the orders, so "treasury orders A1" is heard a
  // second time.
  Post(WM_TESOURO_USERORDER_LIST, std::int32_t{5}, std::string("A1"), std::vector<TesouroUserOrderRec>{});
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("titles A1", "treasury orders A1", "treasury orders A1"));

  // The parked list of A9 reaches the listeners with its account.
  m_Listener.lstHeard.clear();
  Broker(5, {"A1", "A9"});
  // Creating A9 is not enough: the parked items of the broker have to be queued again and then
  // pumped. Only the titles come back; the order for A9 was not kept, as no "treasury orders A9"
  // follows.
  m_Manager->ParkedReplay().RequeuePendingByBroker(5);
  PumpMessages();
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("titles A9"));
}

// A run takes at most 100 title lists and asks for the next while lists remain.
TEST_F(SubAccountResults, TreasuryTitleListsAreTakenAHundredARun) {
  // Adds the lists without pumping in between, so they pile up, and returns what the pump counted,
  // which here is the number of runs.
  const auto pumpsFor = [&](int nLists) {
    for (int i = 0; i < nLists; ++i) {
      m_Manager->Intake().SafeAddTesouroUserTitles(TesouroAccountListRec{.nBrokerID = 5, .strAccountID = "A1"});
    }
    return PumpMessages();
  };
  EXPECT_EQ(pumpsFor(99), 1u);
  // 201 lists need three runs, 100 + 100 + 1, while the 99 above fit into one.
  EXPECT_EQ(pumpsFor(201), 3u);
  // One notice for each list, 99 + 201 = 300, so none is lost between two runs.
  EXPECT_EQ(m_Listener.lstHeard.size(), 300u);
}

TEST_F(SubAccountResults, ATreasuryStateChangeGoesToTheTreasuryManagerOnce) {
  // The listener can be added only once the global manager exists, so creating it comes first.
  CreateTesouroManager();
  g_TesouroManager->AddSubscriber(&m_Listener);
  Post(WM_TESOURO_CONNECTION_STATE, std::int32_t{5}, TBrokerConnectionState::hcsConnected);
  // The same state again is no change: it is neither told nor logged, which keeps the log count
  // below at 1.
  Post(WM_TESOURO_CONNECTION_STATE, std::int32_t{5}, TBrokerConnectionState::hcsConnected);
  // A lost routing connection ends the treasury service too.
  m_Manager->Disconnection().Disconnect();
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("tesouro hcsConnected", "tesouro hcsDisconnected"));
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ProcessTesouroState : BrokerID=5 ConnectionState=hcsConnected"), 1);
  // The global manager holds the address of m_Listener, so it is ended here, while the fixture and
  // its listener still exist.
  DestroyTesouroManager();
}

}  // namespace
}  // namespace velmar::test
