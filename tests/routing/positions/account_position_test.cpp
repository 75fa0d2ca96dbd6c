/*
 * Feeds an account's position the records it gets from the back office, the trades file and the
 * server's risk control, then reads the outcome back through its assets, sums and rules. Data
 * enters by the position's update methods, by the account's file and history objects, or through
 * the broker, which passes server risk on to its accounts. The tests share a fixture with one test
 * market, one routing manager and one broker numbered 12, on which they create accounts. Settings,
 * prices and replay state are put in place before the account or record that depends on them.
 */
#include <gmock/gmock.h>

#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/order_requests.h"
#include "platform/files.h"
#include "risk_position_fixture.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "support/order_account.h"
#include "support/running_replay.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using testing::HasSubstr;

const TAssetIdentifier c_Petr4{"PETR4", 'B'};
const TAssetIdentifier c_Vale3{"VALE3", 'B'};

// Broker 12 and account 4321 match what NewAccount creates by default. The intraday and
// consolidated parts are given the same side, quantity and average price of 20, so the expected
// results can be worked out from the quantity and the market price alone.
AccountOpenPositionRec OpenPosition(const TAssetIdentifier& AssetID, TOrderSide Side, std::int64_t nQtd,
                                    std::int32_t nHedgeID = 0) {
  AccountOpenPositionRec record;
  record.nBrokerID = 12;
  record.strAccountID = "4321";
  record.AssetID = AssetID;
  record.nHedgeID = nHedgeID;
  record.apIntraday = {Side, nQtd, 20};
  record.apConsolidated = {Side, nQtd, 20};
  record.nLastEventID = 1;
  return record;
}

class AccountPosition : public RiskFixture {
 protected:
  // The definition grants day validity with market and limit orders to three permission groups and
  // leaves bHasSwing unset. The custody warning test relies on that last point, so setting the
  // flag here would break it.
  AccountPosition() {
    BrokerDesc definition{.strNome = "Corretora", .nAgenteID = 308, .batAccessType = TBrokerAccessType::batDMA1};
    for (const auto group : {TPermissionGroup::bpgBovespa, TPermissionGroup::bpgBMF, TPermissionGroup::bpgOthers}) {
      definition.lstPermission.push_back({.bEnabled = true,
                                          .arValidateType = {TOrderValidity::btfDay},
                                          .arOrderType = {TOrderType::botMarket, TOrderType::botLimit},
                                          .PermissionGroup = group});
    }
    m_Broker.UpdateBrokerDefinition(definition);
    // Exchange '1' is registered as a replay of 'B', so {"PETR4", '1'} names the replayed twin of
    // {"PETR4", 'B'} in the tests below.
    g_ExchangeManager.load()->AddExchangeInfo(
        {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
    m_Market.AddStock("PETR4");
    m_Market.AddStock("VALE3");
  }

  // An account of the fixture's manager, whose positions take their assets from the manager's loader.
  std::unique_ptr<TRoteamentoAccount> NewAccount(const std::string& id = "4321") {
    return NewCashAccount(m_Broker, "Maria Silva", id);
  }

  // PETR4F, the fractional lot of PETR4, whose positions are those of the whole lot.
  void AddFractionalPetr4() {
    // StockInfo describes an ordinary stock, so both type fields are overwritten before the ticker
    // is added; the subtype is what marks it as fractional.
    TNewTickerInfo fractional = TTestLoader::StockInfo("PETR4F");
    fractional.stSecurityType = TSecurityType::stUnknown;
    fractional.ssSecuritySubType = TSecuritySubType::ssFractionary;
    m_Market.Add(fractional);
  }

  TTestLoader m_Market;
  TRoteamentoManager m_Routing{&m_Settings, g_DataLoader};
  // Members are built in declaration order and destroyed in reverse. The broker is built from the
  // manager's services, so it has to stay below m_Routing.
  TCorretora m_Broker{m_Routing.Brokers().Services(), 12};
};

TEST_F(AccountPosition, EveryAccountOfOurBrokerHasAPosition) {
  const auto account = NewAccount();
  ASSERT_NE(account->Position(), nullptr);
  EXPECT_EQ(account->Position()->AccountID(), "4321");
  EXPECT_EQ(account->Position()->BrokerID(), 12);
  EXPECT_EQ(account->Position()->GetAccDesc().nCorretoraID, 12);
  EXPECT_EQ(account->Position()->GetAccDesc().nWalletID, 0);
}

// The record arrives with hedge 3 but its asset is filed under hedge 0. A lookup under 3 therefore
// finds nothing, while one under 0 finds the 100 bought, and the count of 1 shows that no second
// asset was made for hedge 3.
TEST_F(AccountPosition, AssetsAreCreatedUnderHedgeZeroAndLookedUpUnderTheHedgeAsked) {
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  EXPECT_EQ(position.UpdateOpenPosition(OpenPosition(c_Petr4, TOrderSide::bosBuy, 100, 3)), TRotResultType::rrSucess);
  EXPECT_EQ(position.GetBasicAsset(c_Petr4, 3), nullptr);
  ASSERT_NE(position.GetBasicAsset(c_Petr4, 0), nullptr);
  EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0)->GetQtdOpenPosition(TPositionType::ptConsolidated), 100);
  EXPECT_EQ(position.AssetCount(), 1U);
}

TEST_F(AccountPosition, AnAssetLookedUpAgainIsTheOneTheMapHoldsNow) {
  AddFractionalPetr4();
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  // With true as the last argument GetAsset creates a missing asset; with false, as used below, it
  // only looks. The two pointers are the identities that later lookups are compared with.
  TRoteamentoAccountAsset* petr = position.GetAsset(c_Petr4, 0, true);
  TRoteamentoAccountAsset* vale = position.GetAsset(c_Vale3, 0, true);
  ASSERT_NE(petr, nullptr);
  ASSERT_NE(vale, nullptr);
  ASSERT_NE(petr, vale);
  // Asked in turn, by itself and through the fractional lot that maps to it, each asset is its own.
  for (int round = 0; round < 2; ++round) {
    // The last asset touched before this line is VALE3, in both rounds: first by its creation,
    // then by the end of the previous round. Each round thus starts by switching assets, which
    // would expose a lookup that answered with the previous result without checking the key.
    EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0), petr);
    EXPECT_EQ(position.GetAsset(c_Petr4, 0, false), petr);
    // A miss placed between hits: the same ticker under another hedge must give null, and the hits
    // that follow must not be disturbed by it.
    EXPECT_EQ(position.GetBasicAsset(c_Petr4, 3), nullptr);
    EXPECT_EQ(position.GetBasicAsset({"PETR4F", 'B'}, 0), petr);
    EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0), petr);
    EXPECT_EQ(position.GetBasicAsset(c_Vale3, 0), vale);
    EXPECT_EQ(position.GetAsset(c_Vale3, 0, false), vale);
  }

  // The asset found last is removed: it is not given again, and the one created in its place is.
  ASSERT_EQ(position.GetBasicAsset(c_Petr4, 0), petr);
  // From here on petr is not used again. The replacement is compared only with later lookups and
  // not with petr, because a new object may be given the address of a freed one.
  ASSERT_TRUE(position.Assets().Remove(TAssetHedgeIdentifier(c_Petr4, 0)).has_value());
  EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0), nullptr);
  EXPECT_EQ(position.GetAsset(c_Petr4, 0, false), nullptr);
  TRoteamentoAccountAsset* created = position.GetAsset(c_Petr4, 0, true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0), created);
  EXPECT_EQ(position.GetAsset(c_Petr4, 0, false), created);
  EXPECT_EQ(position.GetBasicAsset(c_Vale3, 0), vale);
  EXPECT_EQ(position.AssetCount(), 2U);
}

// With no replay running, an open or daily record for exchange '1' is refused with rrFail. The
// count of 0 shows that the refusal leaves no empty asset behind.
TEST_F(AccountPosition, AReplayRecordWithoutAReplayChangesNothing) {
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  EXPECT_EQ(position.UpdateOpenPosition(OpenPosition({"PETR4", '1'}, TOrderSide::bosBuy, 100)), TRotResultType::rrFail);
  AccountTotalPositionRec daily;
  daily.AssetID = {"PETR4", '1'};
  EXPECT_EQ(position.UpdateDailyPosition(daily), TRotResultType::rrFail);
  EXPECT_EQ(position.AssetCount(), 0U);
}

// The second list names only VALE3. PETR4 drops from 300 to 0 although nothing mentions it, yet
// its asset remains and can still be looked up. VALE3 ends at 50, not 250, so quantities from
// successive lists are replaced and not added up.
TEST_F(AccountPosition, ACustodyListReplacesTheLastOne) {
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  KrovanAccountPositionReturnRec first;
  first.lstPosition = {{.AssetID = c_Petr4, .nQtd = 300}, {.AssetID = c_Vale3, .nQtd = 200}};
  first.dtLastCheck = 46'000.5;
  position.UpdatePositionList(std::move(first));
  ASSERT_EQ(position.PositionList().size(), 2U);
  EXPECT_EQ(position.AssetCount(), 2U);
  EXPECT_EQ(static_cast<TRoteamentoBasicAsset*>(position.GetBasicAsset(c_Petr4, 0))->Custody().Qtd(), 300);
  EXPECT_DOUBLE_EQ(position.LastCheck(), 46'000.5);

  KrovanAccountPositionReturnRec second;
  second.lstPosition = {{.AssetID = c_Vale3, .nQtd = 50}};
  position.UpdatePositionList(std::move(second));
  ASSERT_EQ(position.PositionList().size(), 1U);
  EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0)->Custody().Qtd(), 0);
  EXPECT_EQ(position.GetBasicAsset(c_Vale3, 0)->Custody().Qtd(), 50);
}

TEST_F(AccountPosition, ACustodyListFromABrokerWithoutSwingTradeIsToldToTheDevelopers) {
  const TStatisticCapture statistics;
  const auto account = NewAccount();
  KrovanAccountPositionReturnRec list;
  list.lstPosition = {{.AssetID = c_Petr4, .nQtd = 300}};
  // An explicit copy is passed because the method is handed an expiring value and the same list is
  // needed again for the second half of the test.
  account->Position()->UpdatePositionList(KrovanAccountPositionReturnRec(list));
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stWarnToDeveloper),
              testing::ElementsAre("Corretora sem custódia e com lista de ativos|12|"));

  BrokerDesc swing{
      .strNome = "Corretora", .nAgenteID = 308, .batAccessType = TBrokerAccessType::batDMA1, .bHasSwing = true};
  swing.lstPermission = {{.bEnabled = true, .PermissionGroup = TPermissionGroup::bpgBovespa}};
  // The same account is kept while its broker's definition changes, so the swing flag has to be
  // consulted when a list arrives and not remembered from the account's creation.
  m_Broker.UpdateBrokerDefinition(swing);
  ASSERT_TRUE(m_Broker.Definition().HasSwing());
  account->Position()->UpdatePositionList(std::move(list));
  // The capture still holds the first warning, so a size of 1 means the second list added none.
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stWarnToDeveloper).size(), 1U);
}

// The balance is an in-out argument. The second one carries no fixed income and does not set
// bOverwriteRendaFixa, so the stored 1000 and 5 are written into the caller's record, while its
// own curAvailable of 20 replaces the earlier 10.
TEST_F(AccountPosition, ABalanceWithoutFixedIncomeGetsTheLastOneBack) {
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  KrovanBalanceReturnRec first;
  first.curAvailable = 10;
  first.curRendaFixaTotalBruto = 1000;
  first.curRendaFixaDiariaLiquido = 5;
  first.bOverwriteRendaFixa = true;
  EXPECT_TRUE(position.UpdateAccountBalance(first));
  KrovanBalanceReturnRec second;
  second.curAvailable = 20;
  EXPECT_TRUE(position.UpdateAccountBalance(second));
  EXPECT_DOUBLE_EQ(second.curRendaFixaTotalBruto, 1000);
  EXPECT_DOUBLE_EQ(second.curRendaFixaDiariaLiquido, 5);
  ASSERT_NE(position.AccountBalance(), nullptr);
  EXPECT_DOUBLE_EQ(position.AccountBalance()->curAvailable, 20);
}

// One row of the clearing table: the end-of-positions type to send, and whether the live and the
// replay position must be gone afterwards. strName becomes the suffix of the test's name.
struct TClearCase {
  const char* strName;
  TKrovanResultType Type;
  bool bLiveCleared;
  bool bReplayCleared;
};

class AccountClearTable : public AccountPosition, public testing::WithParamInterface<TClearCase> {};

TEST_P(AccountClearTable, ClearsTheAssetsOfItsKind) {
  // The replay has to be running before the record for exchange '1' is sent, since without one
  // that record is refused. Being declared first, it also outlives the account.
  const TRunningReplay replay;
  // The same ticker is added under the replay exchange, so the two assets differ by exchange alone
  // and clearing has nothing else to tell them apart by.
  m_Market.Add([] {
    auto info = TTestLoader::StockInfo("PETR4");
    info.AssetID.nBolsa = '1';
    return info;
  }());
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  position.UpdateOpenPosition(OpenPosition(c_Petr4, TOrderSide::bosBuy, 100));
  position.UpdateOpenPosition(OpenPosition({"PETR4", '1'}, TOrderSide::bosBuy, 100));
  ASSERT_EQ(position.AssetCount(), 2U);

  EXPECT_TRUE(position.ClearAccountPositions(GetParam().Type));
  // Clearing empties the open position but keeps the asset, which is why the lookup can be
  // dereferenced. For PositionEnd the live asset must report false here and the replay asset true
  // below.
  EXPECT_EQ(position.GetBasicAsset(c_Petr4, 0)->HasOpenPosition(TPositionType::ptConsolidated),
            !GetParam().bLiveCleared);
  EXPECT_EQ(position.GetBasicAsset({"PETR4", '1'}, 0)->HasOpenPosition(TPositionType::ptConsolidated),
            !GetParam().bReplayCleared);
}

// GoogleTest builds test names from the returned string, so each strName must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, AccountClearTable,
    testing::Values(TClearCase{"PositionEnd", TKrovanResultType::hrtPositionEnd, true, false},
                    TClearCase{"PositionReplayEnd", TKrovanResultType::hrtPositionReplayEnd, false, true},
                    TClearCase{"PositionEndAll", TKrovanResultType::hrtPositionEndAll, true, true}),
    [](const auto& info) { return std::string(info.param.strName); });

// No asset exists for the ticker at this point: the method answers false with a reason in the
// message.
TEST_F(AccountPosition, AnAssetNeverTradedCannotBeZeroed) {
  const auto account = NewAccount();
  std::string message;
  EXPECT_FALSE(account->Position()->CanZeroPosition(c_Petr4, 0, message, TPositionType::ptUndefined));
  EXPECT_EQ(message, "There are no trades for this asset");
}

TEST_F(AccountPosition, TheSumsOfAnAccountWithoutAssetsAreZero) {
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  // Starting at 1 makes the zeros meaningful: they show that the method writes its outputs even
  // when it returns false for lack of assets. The per-asset form of GetOpenResult differs, as it
  // leaves its outputs untouched when the asset is not found.
  double result = 1, money = 1, gross = 1, points = 1, percent = 1, pips = 1;
  EXPECT_FALSE(position.GetOpenResult(result, money, gross, points, percent, pips));
  EXPECT_EQ(std::vector<double>({result, money, gross, points, percent, pips}), std::vector<double>(6, 0.0));
  // The first call has zeroed these, so they are set to 1 again for the second check to prove
  // anything.
  result = money = points = percent = pips = 1;
  EXPECT_FALSE(position.GetDailyRiskResult({}, result, money, points, percent, pips, TPositionType::ptUndefined));
  EXPECT_EQ(std::vector<double>({result, money, points, percent, pips}), std::vector<double>(5, 0.0));
  result = money = 1;
  EXPECT_FALSE(position.GetCustodyValue(result, money));
  EXPECT_EQ(result + money, 0.0);
}

// The account's own rules decide on its orders.

TEST_F(AccountPosition, AnAccountRefusesWhatItsRulesRefuse) {
  // The limit is written before the account is created, so that its rules find it when they are
  // loaded.
  AccountKey().WriteString("BlockTimeLimit", "1");
  // Late in the day, which the machine's time zone does not move: the account's manager raises an earlier limit to one
  // in the morning of the machine's clock, read in the server's time.
  AccountKey().WriteDouble("TimeLimitV2", EncodeTime(23, 0, 0, 0));
  // 23:30 is half an hour past the 23:00 limit, so the order is refused; 22:59, one minute short
  // of it, lets the identical order through. Only the clock changes between the two calls.
  SetServerClock(EncodeDateTime(2026, 12, 28, 23, 30, 0, 0));
  const auto account = NewAccount("4321");
  std::string message;
  const SendOrderRec order{.AssetID = c_Petr4,
                           .dPrice = 20,
                           .dStopPrice = -1,
                           .nQtd = 100,
                           .TipoOrdem = TOrderType::botLimit,
                           .Side = TOrderSide::bosBuy};
  EXPECT_FALSE(account->Admission().CanSendOrder(order, message));
  EXPECT_THAT(message, HasSubstr("Blocked by time limit."));
  // Before the limit the same order goes.
  SetServerClock(EncodeDateTime(2026, 12, 28, 22, 59, 0, 0));
  // Cleared so that a failure below prints the reason for that refusal and not the earlier text.
  message.clear();
  EXPECT_TRUE(account->Admission().CanSendOrder(order, message)) << message;
}

TEST_F(AccountPosition, RulesAreReadFromANearKeyAndWrittenToTheExactOne) {
  // The stored key is 12345-7 while the account is 12345. Reading accepts this near match when no
  // exact key has been written, which lets the rules take effect under the longer identifier.
  TRegistryKey near(RegistryKeys().strRoteamento + "\\ControlRisk\\12\\12345-7");
  near.WriteString("BlockLossPosition", "1");
  near.WriteString("LossPosition", "750");
  const auto account = NewAccount("12345");
  TRoteamentoAccountPosition& position = *account->Position();
  EXPECT_TRUE(position.ControlRisk().bBlockLossPosition);
  EXPECT_DOUBLE_EQ(position.ControlRisk().dLossPosition, 750);
  // Saving goes to the key named exactly 12345. The missing BlockGainPosition in the near key
  // shows that nothing was written back there, as the test itself put only two values in it.
  position.RiskRules().SaveControlRisk();
  EXPECT_EQ(AccountKey("12345").ReadString("LossPosition"), "750");
  EXPECT_EQ(near.ReadString("BlockGainPosition"), std::nullopt);
}

// The trades read from the account's file are the history of its assets, and stay so after a new day.
TEST_F(AccountPosition, TheTradesOfTheAccountsFileAreTheHistoryOfItsAssets) {
  const auto account = NewAccount();
  TByteWriter file;
  file.Int32(3);
  file.Int32(1);
  WriteTradeRecord(file,
                   {.strClOrdID = "F1",
                    .strAccID = "4321",
                    .AssetID = c_Petr4,
                    .dtDate = EncodeDateTime(2026, 12, 28, 9, 30, 0, 0),
                    .nQtd = 100},
                   3);
  ReplaceFile(account->Files().AccountFilePath("v2.tr"), file.Written());
  // Looks the asset up anew at each call and returns an empty list if there is none, so a failed
  // load shows up as a mismatch and not as a null dereference.
  const auto history = [&] {
    std::vector<std::string> ids;
    if (const TRoteamentoAccountAsset* petr = account->Position()->GetAsset(c_Petr4, 0, false)) {
      for (const PositionTradeRec* trade : petr->OrderLists().HistoryTrades()) ids.push_back(trade->strClOrdID);
    }
    return ids;
  };

  // The file was put in place after the account was created, so its trades have to be loaded by an
  // explicit call.
  account->Files().LoadTradesFromFile();
  EXPECT_EQ(history(), std::vector<std::string>{"F1"});
  account->DateChanged();
  EXPECT_EQ(history(), std::vector<std::string>{"F1"});
}

// The position assets point at the account's trades: more trades arriving, and the older ones dropped once the
// server vouches only for the newer, must leave every trade an asset holds alive and in place.
TEST_F(AccountPosition, HistoryTradesOutliveTheAccountsTradesGrowingAndShrinking) {
  const auto account = NewAccount();
  // Even numbers go to PETR4 and odd ones to VALE3, and each trade is dated slightly later than
  // the one before it, so within a batch a higher number means a newer trade. The checksum step
  // below depends on that order.
  const auto answer = [&](const std::string& prefix, int count) {
    KrovanTradeHistoryListRec trades;
    for (int i = 0; i < count; ++i) {
      trades.lstTrades.push_back({.strClOrdID = prefix + std::to_string(i),
                                  .AssetID = i % 2 ? c_Vale3 : c_Petr4,
                                  .dtDate = 46'020 + i / 100'000.0,
                                  .nQtd = 1});
    }
    return account->History().TradeHistory(trades);
  };
  const auto tickets = [](const TRoteamentoAccountAsset& asset) {
    std::vector<std::string> ids;
    for (const PositionTradeRec* trade : asset.OrderLists().HistoryTrades()) ids.push_back(trade->strClOrdID);
    return ids;
  };
  ASSERT_TRUE(answer("A", 2));
  TRoteamentoAccountAsset* petr = account->Position()->GetAsset(c_Petr4, 0, false);
  ASSERT_NE(petr, nullptr);
  ASSERT_EQ(petr->OrderLists().HistoryTrades().size(), 1U);
  // This raw pointer is held across the growth on purpose. If adding trades moved the existing
  // ones in memory, it would dangle, and the comparison after the second batch would fail.
  const PositionTradeRec* first = petr->OrderLists().HistoryTrades()[0];

  // Far more trades than the list had room for.
  ASSERT_TRUE(answer("B", 1000));
  ASSERT_EQ(account->AccountTrades().size(), 1002U);
  // PETR4 has A0 plus the 500 even trades of the second batch, which makes 501; the total of 1002
  // is 2 plus 1000.
  ASSERT_EQ(petr->OrderLists().HistoryTrades().size(), 501U);
  EXPECT_EQ(petr->OrderLists().HistoryTrades()[0], first);
  EXPECT_EQ(first->strClOrdID, "A0");
  EXPECT_EQ(tickets(*petr)[1], "B0");

  // The server vouches for the newest three: A0, A1 and B0 to B996 go.
  account->OrderQueries().TradesChecksum(3);
  ASSERT_EQ(account->AccountTrades().size(), 3U);
  // Of the remaining B997, B998 and B999 only 998 is even, so PETR4 keeps one trade and VALE3 two,
  // in their original order.
  EXPECT_THAT(tickets(*petr), testing::ElementsAre("B998"));
  EXPECT_THAT(tickets(*account->Position()->GetAsset(c_Vale3, 0, false)), testing::ElementsAre("B997", "B999"));
  EXPECT_EQ(account->Position()->TradesCount(), 3);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// The broker hands the server's risk control to its accounts' positions.

TEST_F(AccountPosition, TheServerSummaryReachesEachAccountAndInoperativeReachesThemAll) {
  // Both accounts are created before any summary is sent, so each has a position that the broker
  // can reach.
  TRoteamentoAccount* first = m_Broker.Accounts().GetAccountByID("1111", TAccountLookup::alFindOrCreate, "Test");
  TRoteamentoAccount* second = m_Broker.Accounts().GetAccountByID("2222", TAccountLookup::alFindOrCreate, "Test");
  ASSERT_TRUE(first && second && first->Position() && second->Position());

  TVelmarRiskInnerSummary summary;
  // Only 1111 is listed, so 2222 has to stay inactive: an ordinary state concerns just the account
  // it names.
  summary.lstItems.push_back({.strAccount = "1111", .State = TRiskState::rsNearing, .dtUntil = -1});
  m_Broker.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_TRUE(first->Position()->ServerRisk().ServerRiskActive());
  EXPECT_FALSE(second->Position()->ServerRisk().ServerRiskActive());

  // The inoperative item names 1111 but applies to the whole broker. It is placed between two
  // items for 2222 to show that neither the block before it nor the unblock after it decides the
  // outcome: 2222 ends as inoperative.
  summary.lstItems = {{.strAccount = "2222", .State = TRiskState::rsBlock, .dtUntil = -1},
                      {.strAccount = "1111", .State = TRiskState::rsInoperative},
                      {.strAccount = "2222", .State = TRiskState::rsUnblock}};
  m_Broker.ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  EXPECT_FALSE(first->Position()->ServerRisk().ServerRiskActive());
  EXPECT_FALSE(second->Position()->ServerRisk().ServerRiskActive());
  EXPECT_EQ(second->Position()->ServerRisk().RiskSummaryState(), TRiskState::rsInoperative);
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateVelmarRiskInnerSummary : Inoperative BrokerID=12")) << m_Log.Text();
}

TEST_F(AccountPosition, TheServerRulesGoOnlyToAnAccountThatExists) {
  TRoteamentoAccount* account = m_Broker.Accounts().GetAccountByID("1111", TAccountLookup::alFindOrCreate, "Test");
  TVelmarRiskInner rules;
  rules.strAccount = "1111";
  rules.bEnableMaxLoss = true;
  rules.dMaxLoss = 900;
  m_Broker.ServerRisk().UpdateVelmarRiskInnerInfo(&rules);
  // The server's maximum loss of 900 arrives as the position's dLossPosition.
  EXPECT_DOUBLE_EQ(account->Position()->ServerRisk().RemoteRiskConfig().dLossPosition, 900);
  rules.strAccount = "3333";
  m_Broker.ServerRisk().UpdateVelmarRiskInnerInfo(&rules);
  // alFind looks without creating, so null proves that rules for an unknown account did not bring
  // that account into being.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("3333", TAccountLookup::alFind, ""), nullptr);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

TEST_F(AccountPosition, AFractionalLotTickerFindsTheWholeLotPositionButNotThroughThePerAssetResults) {
  AddFractionalPetr4();
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  // The 30 shares sent under PETR4F are filed under PETR4: there is one asset, both tickers lead
  // to it, and it reports the whole-lot identifier.
  position.UpdateOpenPosition(OpenPosition({"PETR4F", 'B'}, TOrderSide::bosBuy, 30));
  ASSERT_EQ(position.AssetCount(), 1U);
  EXPECT_EQ(position.GetPositionAsset({"PETR4F", 'B'}, 0), position.GetBasicAsset(c_Petr4, 0));
  EXPECT_EQ(position.GetBasicAsset({"PETR4F", 'B'}, 0)->AssetID(), c_Petr4);

  // The per-asset forms take the identifier as it is given.
  double result = 7, money = 7, gross = 7, points = 7;
  // No asset is stored under PETR4F itself, so this form finds none, returns false and leaves the
  // caller's 7 as it was. Callers holding a fractional ticker have to resolve it to the whole lot
  // first.
  EXPECT_FALSE(position.GetOpenResult({"PETR4F", 'B'}, result, money, gross, points));
  EXPECT_EQ(result, 7);
}

TEST_F(AccountPosition, TheOpenSumAddsEveryAssetThatAnswers) {
  // The prices lie 2 above and 2 below the buying price of 20, so one position gains and the other
  // loses, and a sum that skipped either would show.
  TTestLoader::SetPrice(*m_Market->GetAsset(c_Petr4, {}), 22);
  TTestLoader::SetPrice(*m_Market->GetAsset(c_Vale3, {}), 18);
  const auto account = NewAccount();
  TRoteamentoAccountPosition& position = *account->Position();
  // Whole lots, so that the whole-lot market prices them.
  position.UpdateOpenPosition(OpenPosition(c_Petr4, TOrderSide::bosBuy, 300));
  position.UpdateOpenPosition(OpenPosition(c_Vale3, TOrderSide::bosBuy, 100));
  // Both bought at 20: PETR4 gains 300 x 2, VALE3 loses 100 x 2.
  double result = 0, money = 0, gross = 0, points = 0, percent = 0, pips = 0;
  ASSERT_TRUE(position.GetOpenResult(result, money, gross, points, percent, pips));
  EXPECT_DOUBLE_EQ(result, 400);
  EXPECT_DOUBLE_EQ(money, 400);
  EXPECT_DOUBLE_EQ(gross, 400);
  // Stocks show their results in percent: 600 over 6000 is 10, -200 over 2000 is -10.
  EXPECT_DOUBLE_EQ(percent, 0);
  EXPECT_EQ(points, 0);
}

}  // namespace
}  // namespace velmar::test
