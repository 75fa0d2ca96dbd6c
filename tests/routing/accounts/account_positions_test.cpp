/*
 * Checks the brokerage rules, risk and positions of an account, first by direct calls and then
 * through a manager whose outgoing messages are collected. The first tests cover rule tables,
 * records held back for unknown sub-accounts, records filled in for a host, and the clock stamps
 * that decide a recompute. The tests built on OrderEntryFixture change settings, orders or the
 * day, then look at the assets of the positions, the calls a financial listener got and the
 * messages in m_Feed. Taking messages removes them from the feed, so the order of the checks
 * matters there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "account_fixture.h"
#include "core/globals.h"
#include "model/routing/position_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/sub_account_requests.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "support/financial_listeners.h"
#include "support/running_replay.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// Builds an active percentage rule in which only the group, the commission and the multipliers
// vary, so a test can tell rules apart by the commission alone.
TKrovanSimAssetRuleConfig Rule(std::uint8_t nGroupID, double dBaseCommission, std::vector<double> multipliers = {}) {
  return {.bActive = true,
          .nExposureQty = 10,
          .dBaseCommission = dBaseCommission,
          .nGroupID = nGroupID,
          .ctCommissionType = TCommissoinType::ctPercentage,
          .lstMultipliers = std::move(multipliers)};
}

// Flattens the table into pairs in its own iteration order, so that comparing the result checks
// the order of the groups as well as their values.
std::vector<std::pair<std::uint8_t, double>> Rules(const TRoteamentoAccount& account) {
  std::vector<std::pair<std::uint8_t, double>> rules;
  for (const auto& [group, rule] : account.BrokerageRules().BrokerageMarlowV2())
    rules.emplace_back(group, rule.dBaseCommission);
  return rules;
}

using AccountPositions = AccountFixture;

TEST_F(AccountPositions, AssetRulesReplaceTheTableOrMoveARenamedGroupToItsEnd) {
  const auto account = NewAccount();
  // With bFull set, the list stands for the whole table and whatever was there before goes.
  TKrovanSimAssetRuleResponse full{.bFull = true, .lstRulesConfig = {Rule(1, 0.5, {1, 2}), Rule(2, 0.7), Rule(3, 0.9)}};
  account->BrokerageRules().UpdateAssetRules(&full);
  EXPECT_EQ(Rules(*account), (std::vector<std::pair<std::uint8_t, double>>{{1, 0.5}, {2, 0.7}, {3, 0.9}}));
  EXPECT_EQ(account->BrokerageRules().BrokerageMarlowV2().Find(1)->lstMultipliers, (std::vector<double>{1, 2}));
  EXPECT_EQ(account->BrokerageRules().BrokerageMarlowV2().Find(1)->ctCommissionType, TCommissoinType::ctPercentage);

  // Without bFull, a named group is taken out and added again at the end, and the others stay.
  // From 1, 2, 3 the update of 1 and 4 gives 2, 3, 1, 4, with group 1 now at 0.6.
  TKrovanSimAssetRuleResponse update{.lstRulesConfig = {Rule(1, 0.6), Rule(4, 1.1)}};
  account->BrokerageRules().UpdateAssetRules(&update);
  EXPECT_EQ(Rules(*account), (std::vector<std::pair<std::uint8_t, double>>{{2, 0.7}, {3, 0.9}, {1, 0.6}, {4, 1.1}}));
  // The new rule takes the place of the old one as a whole. Its empty multiplier list is not
  // merged with the earlier {1, 2}.
  EXPECT_TRUE(account->BrokerageRules().BrokerageMarlowV2().Find(1)->lstMultipliers.empty());

  TKrovanSimAssetRuleResponse replace{.bFull = true, .lstRulesConfig = {Rule(9, 2)}};
  account->BrokerageRules().UpdateAssetRules(&replace);
  EXPECT_EQ(Rules(*account), (std::vector<std::pair<std::uint8_t, double>>{{9, 2}}));

  // A null response leaves the table alone; the single rule of group 9 is still there.
  account->BrokerageRules().UpdateAssetRules(nullptr);
  EXPECT_EQ(account->BrokerageRules().BrokerageMarlowV2().Count(), 1u);
}

TEST_F(AccountPositions, ClearingBrokerageKeepsTheSimulatorRulesUnlessAskedToDropThem) {
  const auto account = NewAccount();
  TKrovanSimAssetRuleResponse rules{.bFull = true, .lstRulesConfig = {Rule(1, 0.5)}};
  account->BrokerageRules().UpdateAssetRules(&rules);
  // The argument decides whether the simulator rules go too: false keeps the rule just set, true
  // empties the table.
  account->BrokerageRules().ClearBrokerage(false);
  EXPECT_EQ(account->BrokerageRules().BrokerageMarlowV2().Count(), 1u);
  account->BrokerageRules().ClearBrokerage(true);
  EXPECT_TRUE(account->BrokerageRules().BrokerageMarlowV2().IsEmpty());
}

TEST_F(AccountPositions, EmptyBrokerageTablesAreLoggedAsNil) {
  const auto account = NewAccount();
  // Nothing was loaded into this account, so each of the tables listed below must still get a line
  // of its own, ending in nil.
  account->BrokerageRules().LogBrokerage();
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
  account->RiskState().UpdateSimRisk(risk);
  // The loss limit keeps its negative sign as received.
  EXPECT_EQ(account->RiskState().SimRisk().dMaxLossRule, -50);
  EXPECT_EQ(account->RiskState().SimRisk().nLeverage, 5);
  EXPECT_TRUE(account->RiskState().SimRisk().bChargeSwap);
  EXPECT_EQ(account->RiskState().SimRisk().pcTradedCurrency, 2);
  EXPECT_TRUE(account->RiskState().SimRisk().bRiskEnabled);
}

TEST_F(AccountPositions, HeldBackRecordsAreKeptAndLoggedWhileDetailedLoggingIsOn) {
  const auto account = NewAccount();
  EXPECT_FALSE(account->Positions().HasPendingPositions());
  AccountTotalPositionRec daily{.nBrokerID = c_nBrokerID, .strAccountID = "4321", .strSubAccountID = "S9"};
  AccountOpenPositionRec open{.nBrokerID = c_nBrokerID, .strAccountID = "4321", .strSubAccountID = "S9"};
  // Each call hands over one kind of record and null for the other. The daily record is logged as
  // PDaily and the open one as PIntra.
  account->Positions().AddToPendingList(nullptr, &daily);
  account->Positions().AddToPendingList(&open, nullptr);
  EXPECT_TRUE(account->Positions().HasPendingPositions());
  // Holding the records back does not depend on logging, so that is checked above in any case; the
  // lines can only be expected while the switch is on.
  if (TRoteamentoAccount::DetailedOrderLogging()) {
    EXPECT_TRUE(
        m_Log.Contains("TRoteamentoAccount.AddToPendingList : PDaily : CorretoraID=12 AccountID=4321 SubAccountID=S9"));
    EXPECT_TRUE(
        m_Log.Contains("TRoteamentoAccount.AddToPendingList : PIntra : CorretoraID=12 AccountID=4321 SubAccountID=S9"));
  }
}

// An account of the broker with a stock the loader knows; the account's position takes the records.
class AccountPositionRecords : public AccountFixture {
 protected:
  // The members are built before this body runs, so the clock already stands at the trading
  // session when the server marker is set to the same moment.
  AccountPositionRecords() {
    SetServerTimeMarker(AliveAt(c_dtTradingSession));
    m_Loader.Add(OneLotStockInfo("PETR4"));
  }
  // The server marker is global and would reach into later tests. This body runs before the
  // members are destroyed, so the clock and the loader still exist during the reset.
  ~AccountPositionRecords() override { ResetRuntimeGlobals(); }

  // A daily record with intraday purchases only, at an average price of 20. An empty sub-account
  // id addresses the account itself.
  static AccountTotalPositionRec Day(const std::string& strSubAccountID, std::int64_t nBought) {
    AccountTotalPositionRec day;
    day.nBrokerID = c_nBrokerID;
    day.strAccountID = "4321";
    day.strSubAccountID = strSubAccountID;
    day.AssetID = c_Stock;
    day.nIntradayBuyQtd = nBought;
    day.dIntradayBuyAvgPrice = 20;
    return day;
  }

  // An open record that gives the intraday and the consolidated position the same bought quantity,
  // at 20.
  static AccountOpenPositionRec Open(const std::string& strSubAccountID, std::int64_t nQtd) {
    AccountOpenPositionRec open;
    open.nBrokerID = c_nBrokerID;
    open.strAccountID = "4321";
    open.strSubAccountID = strSubAccountID;
    open.AssetID = c_Stock;
    open.apIntraday = {TOrderSide::bosBuy, nQtd, 20};
    open.apConsolidated = {TOrderSide::bosBuy, nQtd, 20};
    return open;
  }

  // As if the sub-account list had come: the account knows the sub-account from then on.
  static void AddSubAccount(TRoteamentoAccount& account, const std::string& id) {
    // The file must be written before it is loaded, and loaded before the dictionary is filled
    // from it. It holds this one id, so a second call for the same account would leave only the
    // newer id in the file.
    ReplaceFile(SubAccountFilePath(c_nBrokerID, account.AccountID()),
                WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{.strSubAccountID = id}}));
    account.SubAccounts().LoadSubAccountsFromFile();
    account.SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  }

  inline static const TAssetIdentifier c_Stock{"PETR4", 'B'};
  TTestClock m_Clock{c_dtTradingSession};
  TTestLoader m_Loader;
  // The host records below take a bare pointer to these characters, so the string has to outlive
  // them; a temporary would leave the pointer dangling.
  const std::u16string m_strTicker = u"PETR4";
};

// Follows one daily and one open record of S1 through the waiting list: held back, tried in vain,
// then applied once S1 is known.
TEST_F(AccountPositionRecords, ARecordOfAnUnknownSubAccountWaitsUntilTheSubAccountArrives) {
  const auto account = NewAccount("4321", TUserType::utPropOffice);
  // The account type set above is utPropOffice, and the result is rrPending, so the record is
  // neither refused nor booked on the account itself.
  EXPECT_EQ(account->Positions().UpdateDailyPosition(Day("S1", 10)), TRotResultType::rrPending);
  EXPECT_EQ(account->Positions().UpdateOpenPosition(Open("S1", 10)), TRotResultType::rrPending);
  ASSERT_TRUE(account->Positions().HasPendingPositions());

  // Still unknown: the records go back to wait.
  account->Positions().ProcessPendingList();
  // The pass takes the waiting records and must put back what it could not place, or they would be
  // lost before S1 arrives.
  ASSERT_TRUE(account->Positions().HasPendingPositions());

  AddSubAccount(*account, "S1");
  account->Positions().ProcessPendingList();
  EXPECT_FALSE(account->Positions().HasPendingPositions());
  TRoteamentoAccountAsset* asset = account->Positions().GetSubPositionAsset("S1", c_Stock, 0);
  ASSERT_NE(asset, nullptr);
  // Two values, one from each record: the daily one gives the bought quantity and the open one the
  // open quantity. Together they show that neither was dropped while waiting.
  EXPECT_EQ(asset->DayTotals().GetBuyQtdDaily(TPositionType::ptIntraday), 10);
  EXPECT_EQ(asset->GetQtdOpenPosition(TPositionType::ptIntraday), 10);
  // The account's own position took nothing.
  TRoteamentoAccountAsset* own = account->Positions().GetPositionAsset(c_Stock, 0);
  // Both outcomes are accepted, no asset at all or an asset with nothing bought, so the test does
  // not settle whether an empty asset may be made on the way.
  EXPECT_TRUE(own == nullptr || own->DayTotals().GetBuyQtdDaily(TPositionType::ptIntraday) == 0);
}

// The Version of the record decides which fields are written. A mark put into a field beforehand
// shows whether the call touched it.
TEST_F(AccountPositionRecords, TheHostsOpenRecordIsFilledByItsVersion) {
  const auto account = NewAccount();
  ASSERT_EQ(account->Positions().UpdateOpenPosition(Open("", 10)), TRotResultType::rrSucess);

  TOpenPositionRec record;
  // At version 3 the wallet fields belong to the record, as the zeros checked below show.
  record.Version = 3;
  record.AssetID = {m_strTicker.c_str(), 'B', 0};
  record.PositionType = Ord(TPositionType::ptIntraday);
  // 99 stands for "not written". A field that still holds it was left alone, while one that the
  // call set to 0 can be told from one that merely started at 0.
  record.QuantityDisp = record.BackOfficeWalletCode = record.BackOfficeWalletDescriptionLength = 99;
  ASSERT_TRUE(account->PopulateOpenPositionAPI(record));
  EXPECT_EQ(record.Quantity, 10);
  EXPECT_DOUBLE_EQ(record.AveragePrice, 20);
  EXPECT_EQ(record.PositionSide, Ord(TOrderSide::bosBuy));
  // Today's trades hold no custody and no back-office wallet.
  EXPECT_EQ(record.QuantityDisp, 99);
  // Unlike QuantityDisp, the wallet fields are written even without a wallet: 99 becomes 0, so the
  // host does not read a stale code or length.
  EXPECT_EQ(record.BackOfficeWalletCode, 0);
  EXPECT_EQ(record.BackOfficeWalletDescriptionLength, 0);

  // A version beyond the supported ones is refused, and the -1 set beforehand must survive: the
  // record is not partly filled.
  record.Version = 4;
  record.Quantity = -1;
  EXPECT_FALSE(account->PopulateOpenPositionAPI(record));
  EXPECT_EQ(record.Quantity, -1);

  const std::u16string unknown = u"VALE3";
  TOpenPositionRec other;
  other.AssetID = {unknown.c_str(), 'B', 0};
  other.Quantity = 5;
  // An asset without a position is no error: the call returns true and leaves the quantity at the
  // 5 that the host put there.
  EXPECT_TRUE(account->PopulateOpenPositionAPI(other));
  EXPECT_EQ(other.Quantity, 5);
}

// The length field works both ways: it brings the capacity of the buffer and returns the length of
// the description.
TEST_F(AccountPositionRecords, AWalletDescriptionGoesToTheHostsBufferOnlyWhenItFits) {
  const auto account = NewAccount();
  KrovanAccountPositionReturnRec custody{.nBrokerID = c_nBrokerID, .strAccountID = "4321"};
  KrovanAccountPositionRec entry;
  entry.AssetID = c_Stock;
  entry.nQtd = entry.nQtdDisp = 100;
  entry.nCodCarteira = 7;
  entry.strDescCarteira = "Carteira Livre";
  custody.lstPosition.push_back(entry);
  // The record is moved into the account, so custody must not be read after this line.
  account->Positions().PositionList(std::move(custody));

  struct Case {
    std::int32_t nCapacity;
    std::u16string strExpected;
  };
  // "Carteira Livre" has 14 characters. A capacity of 4 is too small, so nothing is copied, not
  // even a shortened text; a capacity of 32 takes it whole.
  for (const auto& [capacity, expected] : {Case{4, u""}, Case{32, u"Carteira Livre"}}) {
    // The buffer has 32 units in both cases and only the stated capacity differs. It starts filled
    // with zeros, so a buffer that was not written reads as an empty string.
    std::u16string buffer(32, u'\0');
    TDailyPositionRec record;
    record.Version = 1;
    record.AssetID = {m_strTicker.c_str(), 'B', 0};
    record.PositionType = Ord(TPositionType::ptCustody);
    record.BackOfficeWalletDescription = buffer.data();
    record.BackOfficeWalletDescriptionLength = capacity;
    ASSERT_TRUE(account->PopulateDailyPositionAPI(record));
    EXPECT_EQ(record.BackOfficeWalletCode, 7);
    // The full length comes back even when the text did not fit, so a host given 14 against its
    // capacity of 4 can tell why the buffer is empty.
    EXPECT_EQ(record.BackOfficeWalletDescriptionLength, 14) << capacity;
    EXPECT_EQ(std::u16string(buffer.c_str()), expected) << capacity;
    EXPECT_EQ(record.QuantityDisp, 100);
    EXPECT_EQ(record.QuantityBuy, 100);
  }
}

// Compares two stamps of the sub-account, the time of its last open record and that of its last
// recompute. A recompute is due only while the record is the newer one.
TEST_F(AccountPositionRecords, ASubAccountRecomputesItsOpenBrokerageOnlyAfterANewOpenRecord) {
  const auto account = NewAccount("4321", TUserType::utPropOffice);
  AddSubAccount(*account, "S1");
  TRoteamentoSubAccount* sub = account->SubAccounts().GetSubAccountByID("S1");
  ASSERT_NE(sub, nullptr);

  // The clock moves before each step so that each gets a time of its own; with equal stamps the
  // comparisons below would prove nothing.
  m_Clock.Advance(std::chrono::seconds(1));
  ASSERT_EQ(account->Positions().UpdateOpenPosition(Open("S1", 10)), TRotResultType::rrSucess);
  const std::int64_t stamped = sub->OpenBrokerage().ClockLastUpdate();
  // Exact equality holds because the test clock stands still between the update and this check.
  EXPECT_EQ(stamped, GetNanoTickCount());
  // The record named S1, so only the sub-account was stamped; the account itself stays at 0.
  EXPECT_EQ(account->OpenBrokerage().ClockLastUpdate(), 0);

  // No brokerage rules at all: the account's assets stay as they are, the stale sub-account is recomputed.
  m_Clock.Advance(std::chrono::seconds(1));
  account->Positions().RecalcOpenBrokerage();
  const std::int64_t recomputed = sub->OpenBrokerage().ClockLastBrokerageRecalc();
  EXPECT_GT(recomputed, stamped);

  // Time passes but no record arrives. Without this step a needless second recompute would leave
  // the same stamp and go unnoticed.
  m_Clock.Advance(std::chrono::seconds(1));
  account->Positions().RecalcOpenBrokerage();
  EXPECT_EQ(sub->OpenBrokerage().ClockLastBrokerageRecalc(), recomputed);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

using AccountBrokerageRefresh = OrderEntryFixture;

// A refreshed brokerage changes the results of every asset of the account, which the financial listeners are told.
TEST_F(AccountBrokerageRefresh, ARefreshedBrokerageTellsTheFinancialListenersOfTheWholeAccount) {
  TCorretora& broker = Broker(10);
  TRoteamentoAccount& account = *broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  TFinancialListener listener;
  // The listener is a local registered by address, so it has to be removed before it goes out of
  // scope.
  m_Manager->Subscribers().AddFinancialSubscriber(&listener);
  account.Positions().RefreshAccountBrokerage(false);
  m_Manager->Subscribers().RemoveFinancialSubscriber(&listener);
  // One call covers the account, however many assets it has, and the missing Asset below is what
  // marks it as meant for all of them.
  ASSERT_EQ(listener.lstCalls.size(), 1U);
  EXPECT_EQ(listener.lstCalls[0].Corretora, &broker);
  EXPECT_EQ(listener.lstCalls[0].Account, &account);
  EXPECT_TRUE(listener.lstCalls[0].bUpdateBrokerage);
  EXPECT_EQ(listener.lstCalls[0].frcType, TFinancialResultChangeType::frcBoth);
  EXPECT_EQ(listener.lstCalls[0].Asset, std::nullopt);
}

// The settings of results change what every account shows: each recomputes its brokerage, and every broker subscribes
// its positions again, since the subscription carries how the average price is kept. An equal value does nothing.
TEST_F(AccountBrokerageRefresh, ResultSettingsRecomputeEveryAccountAndSubscribeThePositionsAgain) {
  Broker(10, {"A1", "A2"});
  Broker(11, {"B1"});
  // The settings have different defaults, so each entry names the value that counts as a change.
  // UseBrokerageValues starts as true and changes to false; the other two go from false to true.
  const struct {
    const char* strName;
    std::function<void(bool)> Set;
    bool bChanged;  // a value other than the default
  } settings[] = {
      {"UseBrokerageValues", [&](bool value) { m_Settings.Results().SetUseBrokerageValues(value); }, false},
      {"UpdateAvgPositionPrice", [&](bool value) { m_Settings.Results().SetUpdateAvgPositionPrice(value); }, true},
      {"ShowOnlyPercResult", [&](bool value) { m_Settings.OrderEntry().SetShowOnlyPercResult(value); }, true},
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting.strName);
    TFinancialListener listener;
    m_Manager->Subscribers().AddFinancialSubscriber(&listener);
    // Sets the default again, which is no change, so neither the listener nor the feed may get
    // anything. From the second round on, the empty feed also shows that the round before left no
    // message behind.
    setting.Set(!setting.bChanged);
    EXPECT_TRUE(listener.lstCalls.empty());
    EXPECT_TRUE(m_Feed.Take().empty());
    setting.Set(setting.bChanged);
    m_Manager->Subscribers().RemoveFinancialSubscriber(&listener);
    // One call for each account: A1 and A2 of broker 10, and B1 of broker 11.
    EXPECT_EQ(listener.lstCalls.size(), 3U);
    std::vector<std::int32_t> brokers;
    for (const auto& request : m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE)) {
      brokers.push_back(request.nBrokerID);
    }
    // The order in which the brokers subscribe is not part of the test, so the ids are sorted
    // before they are compared.
    std::ranges::sort(brokers);
    // The subscription goes out once for each broker, not for each account: 10 appears once
    // although it has two accounts.
    EXPECT_EQ(brokers, (std::vector<std::int32_t>{10, 11}));
  }
}

TEST_F(AccountBrokerageRefresh, ShowingTradesOnTheChartAsksEveryAccountForItsTrades) {
  Broker(10, {"A1", "A2"});
  Broker(11, {"B1"});
  // Starts from the switched-off state, and reaching it must ask for nothing.
  m_Settings.ChartOrders().SetGraphicTrades(false);
  EXPECT_TRUE(m_Feed.Take().empty());
  m_Settings.ChartOrders().SetGraphicTrades(true);
  std::vector<std::string> accounts;
  for (const auto& request : m_Feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_HISTORY)) {
    accounts.push_back(request.strAccountID);
  }
  std::ranges::sort(accounts);
  EXPECT_EQ(accounts, (std::vector<std::string>{"A1", "A2", "B1"}));
  // Neither setting the same value again nor switching off asks for trades; only the step from off
  // to on does.
  m_Settings.ChartOrders().SetGraphicTrades(true);
  m_Settings.ChartOrders().SetGraphicTrades(false);
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(AccountBrokerageRefresh, APasswordThatMayNoLongerBeKeptIsDropped) {
  // Keeping is allowed before the password is set, and the ASSERT makes sure that one is held;
  // otherwise the last check would pass without anything having been dropped.
  m_Manager->RoutingPassword().SetSavePassword(true);
  m_Manager->RoutingPassword().SetPassword("secret");
  ASSERT_FALSE(m_Manager->RoutingPassword().Password().empty());
  m_Settings.OrderEntry().SetSavePassword(true);  // as it was
  EXPECT_FALSE(m_Manager->RoutingPassword().Password().empty());
  // Withdrawing the permission empties the password that is already held, at once and not just for
  // the next one entered.
  m_Settings.OrderEntry().SetSavePassword(false);
  EXPECT_TRUE(m_Manager->RoutingPassword().Password().empty());
}

using AccountServerRisk = OrderEntryFixture;

// What an account's position sends the server of its risk rules, by the summary that the server sent of them.
TEST_F(AccountServerRisk, TheServerIsAskedForItsRulesOrGivenTheLocalOnesAndNeverToldToDeleteOutsideDevelopment) {
  Broker(10);
  TRoteamentoAccountPosition& position = *m_Manager->Brokers()
                                              .FindOrCreateBroker(10)
                                              ->Accounts()
                                              .GetAccountByID("A1", TAccountLookup::alFind, {})
                                              ->Position();
  TVelmarRiskInnerSummaryItem summary;
  summary.strAccount = "A1";
  summary.dtUntil = -1;

  // Rules the server does not hold yet, while the account key holds some: the local ones go to it.
  const TRegistryKey key(position.GetPathControlRisk(false));
  // Every switch is written as "0", so the key has values but no rule that is on. With the state
  // rsMissing this must count as nothing to send.
  for (const char* name :
       {"BlockMarketBelow", "BlockLossPosition", "BlockGainPosition", "BlockDrawDown", "BlockConsecutiveLosses",
        "BlockOperationLimit", "BlockTimeLimit", "NotifyProximity", "ShowPosition", "HasWarnRisk"}) {
    key.WriteString(name, "0");
  }
  summary.State = TRiskState::rsMissing;
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_TRUE(m_Feed.TakeAll<TVelmarRiskInner>(WM_KROVAN_RISK_CREATE).empty());
  // One rule switched on is enough for the local set to be sent, though the summary is the same as
  // before.
  key.WriteString("BlockLossPosition", "1");
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  const auto created = m_Feed.TakeAll<TVelmarRiskInner>(WM_KROVAN_RISK_CREATE);
  ASSERT_EQ(created.size(), 1U);
  EXPECT_EQ(created[0].strAccount, "A1");
  // Giving the server the local rules must not also ask it for its own.
  EXPECT_TRUE(m_Feed.TakeAll<TVelmarRiskInnerAction>(WM_KROVAN_RISK_ACTION).empty());

  // Rules that the server holds and this position never took: it asks for them.
  summary.State = TRiskState::rsUnblock;
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  const auto asked = m_Feed.TakeAll<TVelmarRiskInnerAction>(WM_KROVAN_RISK_ACTION);
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].Action, TRiskActionKind::praInfo);
  EXPECT_EQ(asked[0].strAccount, "A1");

  // Outside developer mode the request to delete ends in the position and no action message
  // leaves.
  SetDeveloperMode(false);
  position.ServerRisk().SendServerRiskAction(TRiskActionKind::praDelete);
  EXPECT_TRUE(m_Feed.TakeAll<TVelmarRiskInnerAction>(WM_KROVAN_RISK_ACTION).empty());

  // An inoperative server control sends nothing.
  summary.State = TRiskState::rsInoperative;
  // The position keeps the state of the last summary, so this call also governs the two direct
  // sends that follow.
  position.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  position.ServerRisk().SendServerRiskAction(TRiskActionKind::praInfo);
  position.ServerRisk().SendServerRiskCreate();
  // Takes messages of every kind, not only risk ones, so that nothing at all may have left since
  // the last check.
  EXPECT_TRUE(m_Feed.Take().empty());
}

// A list of sub-accounts gives each held sub-account's position the day's orders that name it, and no others.
TEST_F(AccountBrokerageRefresh, ASubAccountListGivesEachSubAccountsPositionItsOrdersOfTheDay) {
  // ITUB4 is made known as well, so its missing asset further down cannot be put down to an
  // unknown ticker.
  for (const char* ticker : {"PETR4", "VALE3", "ITUB4"}) m_Market.AddStock(ticker);
  TRoteamentoAccount& account = *Broker(10).Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  // The three orders cover the cases: one names S1, one names no sub-account, and one names S9,
  // which the list below does not bring.
  for (const auto& [id, sub, ticker] :
       {std::tuple("A", "S1", "PETR4"), std::tuple("B", "", "VALE3"), std::tuple("C", "S9", "ITUB4")}) {
    KrovanOrderRec report =
        AccountFixture::ReportOf("A1", {.strClOrdID = id, .strSubAccountID = sub, .AssetID = {ticker, 'B'}});
    // ReportOf comes from the other fixture, so the broker id is set here to that of the broker
    // this test uses.
    report.nBrokerID = 10;
    // The orders go straight into today's list, past the handling of reports and before any
    // sub-account exists. Whatever S1's position holds later can only have come from the
    // sub-account list.
    account.GetTodayOrders().emplace_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));
  }
  const auto sub = [](const char* id) {
    return SubAccountDesc{.strAccountID = "A1", .strSubAccountID = id, .strNomeTitular = "Trader", .bValid = true};
  };
  ASSERT_TRUE(account.SubAccounts().UpdateSubAccountDefinition({sub("S1"), sub("S2")}));
  EXPECT_NE(account.Positions().GetSubPositionAsset("S1", {"PETR4", 'B'}, 0), nullptr);
  EXPECT_EQ(account.Positions().GetSubPositionAsset("S1", {"VALE3", 'B'}, 0), nullptr);
  // S2 is in the list but no order names it, so it gets neither the asset of S1 nor that of the
  // unlisted S9.
  EXPECT_EQ(account.Positions().GetSubPositionAsset("S2", {"PETR4", 'B'}, 0), nullptr);
  EXPECT_EQ(account.Positions().GetSubPositionAsset("S2", {"ITUB4", 'B'}, 0), nullptr);
  ReleaseManager();
}

// A report of an order reaches the account's position and, when the order names one, that sub-account's position.
TEST_F(AccountBrokerageRefresh, AReportReachesTheAccountsPositionAndThatOfTheSubAccountItNames) {
  for (const char* ticker : {"PETR4", "VALE3"}) m_Market.AddStock(ticker);
  TRoteamentoAccount& account = *Broker(10).Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  const auto sub = [](const char* id) {
    return SubAccountDesc{.strAccountID = "A1", .strSubAccountID = id, .strNomeTitular = "Trader", .bValid = true};
  };
  // The sub-account must be known before the reports arrive, since each report is passed on as it
  // comes in.
  ASSERT_TRUE(account.SubAccounts().UpdateSubAccountDefinition({sub("S1")}));
  for (const auto& [id, subAccount, ticker] : {std::tuple("A", "S1", "PETR4"), std::tuple("B", "", "VALE3")}) {
    KrovanOrderRec report =
        AccountFixture::ReportOf("A1", {.strClOrdID = id, .strSubAccountID = subAccount, .AssetID = {ticker, 'B'}});
    report.nBrokerID = 10;
    TOrderUpdateType type{};
    bool changed = false;
    // Type and changed are filled in by the call and not looked at here; a null result would mean
    // that the report made no order, which would leave the checks below without a cause.
    ASSERT_NE(account.NewOrderFull(report, type, changed), nullptr) << id;
  }
  EXPECT_NE(account.Position()->GetBasicAsset({"PETR4", 'B'}, 0), nullptr);
  // The account's position takes both orders, the one that names S1 included, while S1 takes only
  // its own.
  EXPECT_NE(account.Position()->GetBasicAsset({"VALE3", 'B'}, 0), nullptr);
  EXPECT_NE(account.Positions().GetSubPositionAsset("S1", {"PETR4", 'B'}, 0), nullptr);
  EXPECT_EQ(account.Positions().GetSubPositionAsset("S1", {"VALE3", 'B'}, 0), nullptr);
  ReleaseManager();
}

// At the change of the day the whole account's results are recomputed, and the financial listeners told of it.
TEST_F(AccountBrokerageRefresh, TheDayChangeOfAnAccountsPositionTellsTheFinancialListenersOfTheWholeAccount) {
  TCorretora& broker = Broker(10);
  TRoteamentoAccount& account = *broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  TFinancialListener listener;
  m_Manager->Subscribers().AddFinancialSubscriber(&listener);
  // The position is told directly of the new day, with no order or setting changed, so the single
  // call that the listener gets comes from this step.
  account.Position()->DateChanged();
  m_Manager->Subscribers().RemoveFinancialSubscriber(&listener);
  ASSERT_EQ(listener.lstCalls.size(), 1U);
  EXPECT_EQ(listener.lstCalls[0].Corretora, &broker);
  EXPECT_EQ(listener.lstCalls[0].Account, &account);
  EXPECT_EQ(listener.lstCalls[0].frcType, TFinancialResultChangeType::frcBoth);
  EXPECT_EQ(listener.lstCalls[0].Asset, std::nullopt);
}

// The orders that the day's history brings reach the account's position and that of the sub-account they name, as a
// report does, and so do the orders of a replay's history.
TEST_F(AccountBrokerageRefresh, TheOrdersOfTheDaysHistoryAndOfAReplayReachTheAccountsPositions) {
  for (const char* ticker : {"PETR4", "VALE3", "ITUB4"}) m_Market.AddStock(ticker);
  TRoteamentoAccount& account = *Broker(10).Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  ASSERT_TRUE(account.SubAccounts().UpdateSubAccountDefinition(
      {SubAccountDesc{.strAccountID = "A1", .strSubAccountID = "S1", .strNomeTitular = "Trader", .bValid = true}}));
  // Makes an empty answer for A1 whose ResultType tells the day's history from that of a replay;
  // the caller fills the matching list.
  const auto history = [](TKrovanResultType type) {
    KrovanOrderHistoryListRec answer;
    answer.nBrokerID = 10;
    answer.strAccountID = "A1";
    answer.ResultType = type;
    return answer;
  };
  const auto report = [](const char* id, const char* subAccount, const char* ticker) {
    KrovanOrderRec order =
        AccountFixture::ReportOf("A1", {.strClOrdID = id, .strSubAccountID = subAccount, .AssetID = {ticker, 'B'}});
    order.nBrokerID = 10;
    return order;
  };
  KrovanOrderHistoryListRec day = history(TKrovanResultType::hrtFinal);
  // As with live reports, A names S1 and B names no sub-account, so the account must show both
  // assets and S1 only PETR4.
  day.lstOrderToday = {report("A", "S1", "PETR4"), report("B", "", "VALE3")};
  account.History().OrderHistory(day, 0);
  // Makes sure that the history was taken in before the positions are judged by it.
  ASSERT_EQ(account.OrdersToday().size(), 2U);
  EXPECT_NE(account.Position()->GetBasicAsset({"PETR4", 'B'}, 0), nullptr);
  EXPECT_NE(account.Position()->GetBasicAsset({"VALE3", 'B'}, 0), nullptr);
  EXPECT_NE(account.Positions().GetSubPositionAsset("S1", {"PETR4", 'B'}, 0), nullptr);
  EXPECT_EQ(account.Positions().GetSubPositionAsset("S1", {"VALE3", 'B'}, 0), nullptr);

  // Lives to the end of the test, so a replay is running for the second history; the day's part
  // above ran without one.
  const TRunningReplay replays;
  KrovanOrderHistoryListRec replay = history(TKrovanResultType::hrtReplayFinal);
  // ITUB4 appears in no order of the day, so an asset found for it can only come from the replay's
  // history.
  replay.lstOrderReplay = {report("C", "S1", "ITUB4")};
  account.History().OrderHistory(replay, 0);
  ASSERT_EQ(account.OrdersReplay().size(), 1U);
  EXPECT_NE(account.Position()->GetBasicAsset({"ITUB4", 'B'}, 0), nullptr);
  EXPECT_NE(account.Positions().GetSubPositionAsset("S1", {"ITUB4", 'B'}, 0), nullptr);
  ReleaseManager();
}

}  // namespace
}  // namespace velmar::test
