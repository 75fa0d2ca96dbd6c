/*
 * Checks how a routing manager turns position answers and single records into account positions,
 * listener notices and log lines. The tests hand input to the manager's intake, which only queues
 * it, and then pump the thread's message loop, where the manager handles it. Results are read back
 * through the account's assets, the counts of a back office listener and the captured log. An
 * account is unknown until a test looks it up, so whether that lookup comes before the input
 * decides if the input is applied, held or dropped.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/globals.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "tests/routing/manager/idle_back_office_listener.h"

namespace velmar::test {
namespace {

// Counts the position notices of each account.
class TPositionListener final : public TIdleBackOfficeListener {
 public:
  // Keyed by account id, with notices that carry no account under the empty string. Reading an
  // absent key with [] inserts 0, so a check for no notice works on an account that never had one.
  std::map<std::string, int> dctNotices;
  int nAssetNotices = 0;

  void PositionChange(TCorretora*, TRoteamentoBasicAccount* Account, const TAssetIdentifier* Asset) override {
    ++dctNotices[Account ? Account->AccountID() : std::string()];
    // A notice without an asset counts for its account only, so the two counts can differ.
    if (Asset) ++nAssetNotices;
  }
};

// The quantity doubles as the last event id, so a test that sends 100 and then 400 also sends
// event 100 and then event 400. Intraday and consolidated positions are the same: bought at 10.
AccountOpenPositionRec Open(const std::string& account, const std::string& ticker, std::int64_t nQtd,
                            std::int32_t nBrokerID = 88) {
  AccountOpenPositionRec record;
  record.nBrokerID = nBrokerID;
  record.strAccountID = account;
  record.AssetID = {ticker, 'B'};
  record.apIntraday = {TOrderSide::bosBuy, nQtd, 10};
  record.apConsolidated = {TOrderSide::bosBuy, nQtd, 10};
  record.nLastEventID = nQtd;
  return record;
}

// The account of the answer and those of its open records are set apart, so a caller has to name
// the account in both. The message id matters to the replay test, which repeats one on purpose.
KrovanOrderHistoryListRec Full(const std::string& account, std::vector<AccountOpenPositionRec> open,
                               std::int64_t nMessageID = 1) {
  KrovanOrderHistoryListRec answer;
  answer.nBrokerID = 88;
  answer.strAccountID = account;
  answer.lstOpen = std::move(open);
  answer.nMessageID = nMessageID;
  return answer;
}

class PositionResults : public testing::Test {
 protected:
  // The members are already built here, so the pump clears what is waiting on the thread's loop
  // before the listener can count anything. Broker 88 exists from now on; tests of an unknown
  // account lack only the account.
  PositionResults() {
    PumpMessages();
    m_Market.AddStock("PETR4");
    m_Market.AddStock("VALE3");
    m_Broker = m_Manager->Brokers().FindOrCreateBroker(88);
    m_Manager->Subscribers().BackOffice().AddBackOfficeSubscriber(&m_Listener);
  }
  // Some tests destroy the manager themselves to read its last log lines, hence the check before
  // it is used. Otherwise the listener is withdrawn while the manager still lives, and the manager
  // goes before the globals are reset.
  ~PositionResults() override {
    if (m_Manager) m_Manager->Subscribers().BackOffice().RemoveBackOfficeSubscriber(&m_Listener);
    m_Manager.reset();
    ResetRuntimeGlobals();
  }

  // Looking an account up creates it. A test of an unknown account must therefore not call this,
  // or OpenQuantity, before its input has been handled.
  TRoteamentoAccount& Account(const std::string& id) {
    return *m_Broker->Accounts().GetAccountByID(id, TAccountLookup::alFindOrCreate, "Test");
  }
  // Looks under hedge id 0 and returns 0 when the account has no such asset, so 0 does not tell a
  // missing asset from a closed position.
  std::int64_t OpenQuantity(const std::string& account, const std::string& ticker) {
    const TRoteamentoBasicAsset* asset = Account(account).Position()->GetBasicAsset({ticker, 'B'}, 0);
    return asset ? asset->GetQtdOpenPosition(TPositionType::ptConsolidated) : 0;
  }

  TTempDataFolder m_Data;
  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture m_Log;
  TTestLoader m_Market;
  TRotConfigManager m_Settings;
  TPositionListener m_Listener;
  // Built from the settings and the global loader, so it is declared after the members that it
  // relies on; reverse destruction would also end it before them.
  std::optional<TRoteamentoManager> m_Manager{std::in_place, &m_Settings, g_DataLoader};
  // Obtained from the manager and not to be used once that is reset, which rules out Account and
  // OpenQuantity as well.
  TCorretora* m_Broker = nullptr;
};

TEST_F(PositionResults, AFullLoadAppliesEveryAnswerAndReportsEachAccountOnce) {
  Account("A");
  Account("B");
  m_Manager->Intake().SafeAddPositionFull(Full("A", {Open("A", "PETR4", 100), Open("A", "VALE3", 200)}),
                                          TKrovanResultType::hrtPositionEnd);
  m_Manager->Intake().SafeAddPositionFull(Full("B", {Open("B", "PETR4", 300)}), TKrovanResultType::hrtPositionEnd);
  // The closing answer names no account and has no records. It is not counted as an account: the
  // log line below says 2, for A and B.
  m_Manager->Intake().SafeAddPositionFull(Full("", {}), TKrovanResultType::hrtPositionEndAll);
  PumpMessages();

  EXPECT_EQ(OpenQuantity("A", "PETR4"), 100);
  EXPECT_EQ(OpenQuantity("A", "VALE3"), 200);
  EXPECT_EQ(OpenQuantity("B", "PETR4"), 300);
  // Two assets came in for A, yet the load gives the account a single notice.
  EXPECT_EQ(m_Listener.dctNotices["A"], 1);
  EXPECT_EQ(m_Listener.dctNotices["B"], 1);
  EXPECT_TRUE(Account("A").Positions().GetFullUpdatedPosition());
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.HandleUpdateProcessFullPosition: [End] | AccountCount=2"), 1)
      << m_Log.Text();
}

// The account holds no position, so the empty answer has nothing to clear: it is not marked as
// fully updated and its listener hears nothing.
TEST_F(PositionResults, AnEmptyLiveAnswerThatClearsNothingQueuesNothing) {
  Account("A");
  m_Manager->Intake().SafeAddPositionFull(Full("A", {}), TKrovanResultType::hrtPositionEnd);
  PumpMessages();
  EXPECT_FALSE(Account("A").Positions().GetFullUpdatedPosition());
  EXPECT_EQ(m_Listener.dctNotices["A"], 0);
}

TEST_F(PositionResults, AnEmptyReplayAnswerThatRepeatsTheLastMessageClearsNothing) {
  Account("A");
  // Message 5 repeats no earlier message, so this empty answer is not logged as a skipped
  // duplicate.
  m_Manager->Intake().SafeAddPositionFull(Full("A", {}, 5), TKrovanResultType::hrtPositionReplayEnd);
  PumpMessages();
  EXPECT_EQ(m_Log.Count("[SkipDupEmptyReplayClear]"), 0);

  KrovanOrderHistoryListRec withPositions = Full("A", {Open("A", "PETR4", 100)}, 7);
  m_Manager->Intake().SafeAddPositionFull(std::move(withPositions), TKrovanResultType::hrtPositionReplayEnd);
  // Empty, with the same message id 7 as the answer that has just brought 100 PETR4. The matching
  // id is what makes it a duplicate to skip.
  m_Manager->Intake().SafeAddPositionFull(Full("A", {}, 7), TKrovanResultType::hrtPositionReplayEnd);
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.AddToUpdateAccountPositionFull: [SkipDupEmptyReplayClear] BrokerID=88 "
                        "AccountID=A SubAccountID= MessageID=7"),
            1)
      << m_Log.Text();
}

TEST_F(PositionResults, HeldAnswersOfAnUnknownAccountWaitByKind) {
  m_Manager->Intake().SafeAddPositionFull(Full("X", {Open("X", "PETR4", 100)}), TKrovanResultType::hrtPositionEnd);
  m_Manager->Intake().SafeAddPositionFull(Full("X", {Open("X", "PETR4", 5)}), TKrovanResultType::hrtPositionReplayEnd);
  // The second live answer takes the place of the first, while the replay answer keeps its own:
  // three lines of an account not found, but two answers waiting.
  m_Manager->Intake().SafeAddPositionFull(Full("X", {Open("X", "PETR4", 200)}), TKrovanResultType::hrtPositionEnd);
  PumpMessages();
  EXPECT_EQ(m_Log.Count("[AccountNotFound] | BrokerID=88 AccountID=X"), 3) << m_Log.Text();
  // The fixture's destructor skips this step once the manager is gone, so it is done here first.
  m_Manager->Subscribers().BackOffice().RemoveBackOfficeSubscriber(&m_Listener);
  // The count of waiting answers is logged as the manager is destroyed, so it has to go before the
  // log is read.
  m_Manager.reset();
  // A replay answer no longer takes the place of the live one: two answers wait.
  EXPECT_TRUE(m_Log.Contains("PendingPositionHistory=2 ")) << m_Log.Text();
}

TEST_F(PositionResults, AHeldLiveAnswerSurvivesAReplayAnswerAndReachesOnlyItsBrokersAccount) {
  // The same account id under another broker, to show that held answers are matched by broker and
  // not by account id alone.
  TRoteamentoAccount& other = *m_Manager->Brokers().FindOrCreateBroker(99)->Accounts().GetAccountByID(
      "X", TAccountLookup::alFindOrCreate, "Test");
  m_Manager->Intake().SafeAddPositionFull(Full("X", {Open("X", "PETR4", 100)}), TKrovanResultType::hrtPositionEnd);
  m_Manager->Intake().SafeAddPositionFull(Full("X", {Open("X", "VALE3", 5)}), TKrovanResultType::hrtPositionReplayEnd);
  PumpMessages();

  Account("X");
  // Puts the held answers of broker 88 back in the queue, now that the account exists; the pump
  // after it applies them.
  m_Manager->ParkedReplay().RequeuePendingByBroker(88);
  PumpMessages();
  EXPECT_EQ(OpenQuantity("X", "PETR4"), 100);
  // The replay answer lists only VALE3 and leaves the 100 PETR4 of the live one standing.
  EXPECT_EQ(OpenQuantity("X", "VALE3"), 5);
  EXPECT_EQ(other.Position()->AssetCount(), 0U);
  // Both answers are handled in one pump and share one notice.
  EXPECT_EQ(m_Listener.dctNotices["X"], 1);
}

TEST_F(PositionResults, OpenRecordsWaitWhileAFullLoadIsQueued) {
  Account("A");
  m_Manager->Intake().SafeAddPositionFull(Full("A", {Open("A", "PETR4", 100)}), TKrovanResultType::hrtPositionEnd);
  m_Manager->Intake().SafeAddOpenPosition(Open("A", "PETR4", 400));
  PumpMessages();
  // The open record waits for the load, and its queue wakes again 100 ms later.
  EXPECT_EQ(OpenQuantity("A", "PETR4"), 100);
  m_Clock.RunFor(std::chrono::milliseconds(150));
  EXPECT_EQ(OpenQuantity("A", "PETR4"), 400);
}

TEST_F(PositionResults, TwoOpenRecordsOfOneAssetGiveOneNotice) {
  Account("A");
  m_Manager->Intake().SafeAddOpenPosition(Open("A", "PETR4", 100));
  m_Manager->Intake().SafeAddOpenPosition(Open("A", "PETR4", 150));
  m_Manager->Intake().SafeAddOpenPosition(Open("A", "VALE3", 10));
  PumpMessages();
  EXPECT_EQ(OpenQuantity("A", "PETR4"), 150);
  // Three records but two assets: the PETR4 records share a notice, and the later quantity, 150,
  // stands.
  EXPECT_EQ(m_Listener.nAssetNotices, 2);
}

// Open records tell their hedges apart, though both hedges' positions are kept by one asset.
TEST_F(PositionResults, OpenRecordsOfOneAssetUnderTwoHedgesGiveANoticeEach) {
  Account("A");
  // The third record repeats hedge 0, so it shares the notice of the first: three records, two
  // notices.
  for (const std::int32_t hedge : {0, 4, 0}) {
    AccountOpenPositionRec open = Open("A", "PETR4", 100 + hedge);
    open.nHedgeID = hedge;
    m_Manager->Intake().SafeAddOpenPosition(std::move(open));
  }
  PumpMessages();
  EXPECT_EQ(m_Listener.nAssetNotices, 2);
  EXPECT_EQ(m_Listener.dctNotices["A"], 2);
}

// Unlike open records, daily records are not told apart by hedge: hedges 0 and 4 of one asset
// share a notice.
TEST_F(PositionResults, DailyRecordsOfOneAssetUnderTwoHedgesGiveOneNotice) {
  Account("A");
  for (const std::int32_t hedge : {0, 4}) {
    AccountTotalPositionRec daily;
    daily.nBrokerID = 88;
    daily.strAccountID = "A";
    daily.AssetID = {"PETR4", 'B'};
    daily.nHedgeID = hedge;
    daily.nIntradayBuyQtd = daily.nConsolBuyQtd = 100 + hedge;
    daily.dIntradayBuyAvgPrice = daily.dConsolBuyAvgPrice = 10;
    m_Manager->Intake().SafeAddDailyPosition(std::move(daily));
  }
  PumpMessages();
  EXPECT_EQ(m_Listener.nAssetNotices, 1);
  EXPECT_EQ(m_Listener.dctNotices["A"], 1);
}

// The assets are kept under hedge id 0; records of another hedge id still tell of the asset that took them.
TEST_F(PositionResults, OpenAndDailyRecordsOfAnotherHedgeTellOfTheirAsset) {
  Account("A");
  AccountOpenPositionRec open = Open("A", "PETR4", 100);
  open.nHedgeID = 7;
  m_Manager->Intake().SafeAddOpenPosition(std::move(open));
  PumpMessages();
  // The record came under hedge 7, yet the lookup under hedge 0 finds its 100.
  EXPECT_EQ(OpenQuantity("A", "PETR4"), 100);
  EXPECT_EQ(m_Listener.nAssetNotices, 1);

  AccountTotalPositionRec daily;
  daily.nBrokerID = 88;
  daily.strAccountID = "A";
  daily.AssetID = {"VALE3", 'B'};
  daily.nHedgeID = 7;
  daily.nIntradayBuyQtd = daily.nConsolBuyQtd = 30;
  daily.dIntradayBuyAvgPrice = daily.dConsolBuyAvgPrice = 10;
  m_Manager->Intake().SafeAddDailyPosition(std::move(daily));
  PumpMessages();
  // The count runs on from the open record: one notice for PETR4 and one for VALE3.
  EXPECT_EQ(m_Listener.nAssetNotices, 2);
}

TEST_F(PositionResults, ACustodyListOfAnUnknownAccountIsHeldAndAKnownOneIsTaken) {
  Account("A");
  KrovanAccountPositionReturnRec custody;
  custody.nBrokerID = 88;
  custody.strAccountID = "A";
  custody.lstPosition = {{.AssetID = {"PETR4", 'B'}, .nQtd = 300}};
  // A copy is handed over, because the same record is sent again below for account Z.
  m_Manager->Intake().SafeAddAccountPositionList(KrovanAccountPositionReturnRec(custody));
  custody.strAccountID = "Z";
  m_Manager->Intake().SafeAddAccountPositionList(std::move(custody));
  PumpMessages();
  EXPECT_EQ(Account("A").Position()->GetBasicAsset({"PETR4", 'B'}, 0)->Custody().Qtd(), 300);
  EXPECT_EQ(m_Listener.dctNotices["A"], 1);
  m_Manager->Subscribers().BackOffice().RemoveBackOfficeSubscriber(&m_Listener);
  m_Manager.reset();
  // The trailing space ends the number, so a count such as 10 would not match.
  EXPECT_TRUE(m_Log.Contains("PendingPositionList=1 ")) << m_Log.Text();
}

// Single open records are not kept for an unknown account, unlike full answers and custody lists,
// which wait for it.
TEST_F(PositionResults, AnOpenRecordOfAnUnknownAccountIsDroppedWithItsLine) {
  // Has to exist before the pump, during which the statistic is sent.
  const TStatisticCapture statistics;
  m_Manager->Intake().SafeAddOpenPosition(Open("Z", "PETR4", 100));
  PumpMessages();
  // Stops the test here if there is no entry, since the next line reads the first one.
  ASSERT_EQ(statistics.Named("RotAccountNotFound").size(), 1u);
  EXPECT_TRUE(statistics.Named("RotAccountNotFound")[0].starts_with("ProcessAccountOpenPosition|"));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessAccountOpenPosition : AccountNotFound : BrokerID=88 Conta=Z "
                     "SubConta="))
      << m_Log.Text();
}

TEST_F(PositionResults, ADailyRecordOfAnUnknownAccountIsDroppedWithItsLine) {
  const TStatisticCapture statistics;
  AccountTotalPositionRec daily;
  daily.nBrokerID = 88;
  daily.strAccountID = "Z";
  // Sets a sub-account so that the log line can be seen to carry it, as SubConta=S.
  daily.strSubAccountID = "S";
  daily.AssetID = {"PETR4", 'B'};
  daily.nIntradayBuyQtd = daily.nConsolBuyQtd = 100;
  m_Manager->Intake().SafeAddDailyPosition(std::move(daily));
  PumpMessages();
  ASSERT_EQ(statistics.Named("RotAccountNotFound").size(), 1u);
  EXPECT_TRUE(statistics.Named("RotAccountNotFound")[0].starts_with("ProcessAccountDailyPosition|"));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessAccountDailyPosition : AccountNotFound : BrokerID=88 Conta=Z "
                     "SubConta=S"))
      << m_Log.Text();
  EXPECT_EQ(m_Listener.nAssetNotices, 0);
}

TEST_F(PositionResults, HasOpenOrdersLooksOnlyPastTheClosedOnes) {
  // No account or order has been added, so the walk finds nothing and answers false.
  EXPECT_FALSE(m_Manager->PositionWalks().HasOpenOrders(false));
}

}  // namespace
}  // namespace velmar::test
