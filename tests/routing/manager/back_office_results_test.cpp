// The back office's answers and the real-time money of accounts: what reaches the account and the listeners, what
// waits for an account that does not exist yet, and how a burst is cut into runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/log_text.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/challenge_records.h"
#include "model/routing/history_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/treasury_records.h"
#include "routing/manager/backoffice/notas_corretagem_dll.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_position.h"
#include "support/quiet_routing_listener.h"
#include "support/statistic_capture.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// Keeps what the back-office and exposure listeners hear, as short texts.
class TBackOfficeListener final : public IBackOfficeNotifiable,
                                  public IRoteamentoAccountExposureNotifiable,
                                  public IRoteamentoTarnisExposureNotifiable {
 public:
  // Entries stand in the order of the calls. The three interfaces share this one list, so a single
  // ElementsAre checks the order between back-office results, real-time money and exposures as
  // well as their number.
  std::vector<std::string> lstHeard;

  // Keeps the message id alone. The result code and the text are dropped, so tests about a
  // rejection look at the host's texts in m_Callbacks instead.
  void BackOfficeMsgResult(TCorretora*, TRoteamentoAccount*, const KrovanBackOfficeMsgResultRec& Result) override {
    lstHeard.push_back("result " + std::to_string(Result.nMessageID));
  }
  void AccountInfoChange(TCorretora*, TRoteamentoBasicAccount* Account) override {
    lstHeard.push_back("info " + Account->AccountID());
  }
  void PositionChange(TCorretora*, TRoteamentoBasicAccount* Account, const TAssetIdentifier*) override {
    lstHeard.push_back("position " + Account->AccountID());
  }
  // The exchange is printed as a number and the date is cut to whole days: a futures note ('F')
  // dated 46000 reads "note 70 46000".
  void NotaCorretagem(TCorretora*, TRoteamentoAccount*, const KrovanNotasReturnRec& Note) override {
    lstHeard.push_back(fmt::format("note {} {}", Note.nBolsa, static_cast<int>(Note.dtDate)));
  }
  // Calls to the empty handlers leave no entry, so an exact match on lstHeard says nothing about
  // lists of notes, statements, dividends or brokerage reports.
  void NotasList(TCorretora*, TRoteamentoAccount*, const KrovanNotasListReturnRec&) override {}
  void ExtratoCC(TCorretora*, TRoteamentoAccount*, const TKrovanExtratoCCReturnRec&) override {}
  // The cast drops the fraction of the amount. Tests that compare this text therefore send whole
  // amounts, such as 100 for "balance 5 A1 100".
  void FinancialBalance(TCorretora* Corretora, TRoteamentoAccount* Account,
                        const KrovanBalanceReturnRec& Balance) override {
    lstHeard.push_back(fmt::format("balance {} {} {}", Corretora->CorretoraID(), Account->AccountID(),
                                   static_cast<int>(Balance.curAvailable)));
  }
  void PrevisaoProventos(TCorretora*, TRoteamentoAccount*, const KrovanProventosReturnRec&) override {}
  void RelatorioCorretagem(TCorretora*, const KrovanCorretagemReturnRec&) override {}
  // Margin and balance changes arrive through the same interface but get different words, "margin"
  // and "realtime", so a test can see which of the two was applied first.
  void OnAccountMarginChange(TCorretora* Corretora, TRoteamentoAccount* Account) override {
    lstHeard.push_back(fmt::format("margin {} {}", Corretora->CorretoraID(), Account->AccountID()));
  }
  void OnAccountBalanceChange(TCorretora* Corretora, TRoteamentoAccount* Account) override {
    lstHeard.push_back(fmt::format("realtime {} {}", Corretora->CorretoraID(), Account->AccountID()));
  }
  void OnTarnisExposureChange(TCorretora*, TRoteamentoAccount* Account) override {
    lstHeard.push_back("exposure " + Account->AccountID());
  }
};

// Sets the balance and leaves the other amounts and the currency at their defaults. A test that
// needs those changes the returned record before sending it.
TKrovanExposureUpdate RealTimeBalance(std::int32_t nBrokerID, std::string account, double dBalance) {
  return {.nBrokerId = nBrokerID, .strAccountId = std::move(account), .curBalanceValue = Currency::FromFloat(dBalance)};
}

// The margin value stays a plain double, while the balance above is turned into a Currency.
// Expected margins are therefore compared with plain numbers such as 3.0.
TKrovanExposureUpdate RealTimeMargin(std::int32_t nBrokerID, std::string account, double dMarginValue) {
  return {.nBrokerId = nBrokerID, .strAccountId = std::move(account), .dMarginValue = dMarginValue};
}

TAccountDescription Description(std::int32_t nBrokerID, std::string account) {
  TAccountDescription description;
  description.nCorretoraID = nBrokerID;
  description.strAccountID = std::move(account);
  return description;
}

// The two halves of the address sit at different levels: the broker id in the outer message, the
// account id as the client code of the nested balance. Leaving one out would send the balance to
// another address.
KrovanBalanceReturnMsgRec BackOfficeBalance(std::int32_t nBrokerID, std::string account, double dAvailable) {
  KrovanBalanceReturnMsgRec balance;
  balance.nBrokerID = nBrokerID;
  balance.Balance.strClientCode = std::move(account);
  balance.Balance.curAvailable = dAvailable;
  return balance;
}

// Registers one listener in three roles with the manager that OrderEntryFixture provides. Tests
// put work in through Intake() or Post, call PumpMessages, and then compare what the listener, the
// host callbacks and the log have received.
class BackOfficeResults : public OrderEntryFixture {
 protected:
  // The base fixture is constructed before this body runs, so m_Manager can already take
  // subscribers. Each registration here needs its counterpart in the destructor.
  BackOfficeResults() {
    m_Manager->Subscribers().BackOffice().AddBackOfficeSubscriber(&m_Listener);
    m_Manager->Subscribers().AddAccountExposureNotifiable(&m_Listener);
    m_Manager->Subscribers().AddTarnisExposureNotifiable(&m_Listener);
  }
  // This body runs before m_Listener and the base fixture are destroyed. Taking the three
  // registrations back here keeps the manager from holding a pointer to a listener that is gone.
  ~BackOfficeResults() override {
    m_Manager->Subscribers().BackOffice().RemoveBackOfficeSubscriber(&m_Listener);
    m_Manager->Subscribers().RemoveAccountExposureNotifiable(&m_Listener);
    m_Manager->Subscribers().RemoveTarnisExposureNotifiable(&m_Listener);
  }

  // The account must exist: alFind gives null for an unknown id and the result is dereferenced
  // unchecked. The broker, on the other hand, is created when missing, so a test that checks that
  // no broker came into being must use FindBroker or TryGetBrokerByID.
  TRoteamentoAccount& Account(std::int32_t nBrokerID, const std::string& id) {
    return *m_Manager->Brokers().FindOrCreateBroker(nBrokerID)->Accounts().GetAccountByID(id, TAccountLookup::alFind,
                                                                                          "Test");
  }
  // Sends a message straight to the manager's handle, for answers that these tests do not put in
  // through Intake(). The tests call PumpMessages before they look for its effect.
  void Post(TMessage message) { SafePost(m_Manager->GetHandle(), std::move(message)); }

  // As a member of the derived class it is destroyed before the members of the base fixture, which
  // is why it has to be unsubscribed first.
  TBackOfficeListener m_Listener;
};

// Money that comes before its account.

TEST_F(BackOfficeResults, BalancesBeforeTheAccountAreHeldAndAppliedToThatBrokersAccountOnly) {
  // The brokers exist but hold no accounts, so the updates below find their broker and miss only
  // the account. Both use the account id "A1", which shows that held money is matched by broker as
  // well as by id.
  m_Manager->Brokers().FindOrCreateBroker(5);
  m_Manager->Brokers().FindOrCreateBroker(6);
  PumpMessages();
  m_Manager->Intake().SafeAddFinancialBalanceResult(BackOfficeBalance(5, "A1", 100));
  m_Manager->Intake().SafeAddRealTimeBalance(RealTimeBalance(5, "A1", 10));
  m_Manager->Intake().SafeAddRealTimeBalance(RealTimeBalance(6, "A1", 99));
  m_Manager->Intake().SafeAddRealTimeBalance(RealTimeBalance(5, "A1", 20));
  PumpMessages();
  EXPECT_TRUE(m_Listener.lstHeard.empty());
  // Two updates of broker 5 and one of broker 6 are held. The back-office balance is kept
  // elsewhere and does not add to this count.
  EXPECT_EQ(m_Manager->RealTime().PendingExposureCount(true), 3u);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessRealTimeBalance : AccountNotFound: BrokerID=5 Conta=A1"));

  // The account of broker 5 comes with its broker's list, which also tries the parked balances again.
  Broker(5, {"A1"});
  // The back-office balance needs this replay and the pump after it.
  m_Manager->ParkedReplay().RequeuePendingByBroker(5);
  PumpMessages();
  // The back-office balance was sent first but is heard last, because held real-time money and
  // parked back-office answers are applied by different steps. Both real-time updates are told,
  // not just the newer one.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("realtime 5 A1", "realtime 5 A1", "balance 5 A1 100"));
  const TRoteamentoAccount& account = Account(5, "A1");
  // The updates of 10 and 20 were applied in the order they came, so 20 is what remains. In the
  // reverse order this would be 10.
  EXPECT_EQ(account.Exposure().AccountMarginBalance().curBalanceValue, Currency::FromFloat(20));
  // The balance is held by pointer and is dereferenced on the next line, so a null must end the
  // test here.
  ASSERT_NE(account.Position()->AccountBalance(), nullptr);
  EXPECT_EQ(account.Position()->AccountBalance()->curAvailable, 100);
  // Broker 6's update still waits for its own account.
  EXPECT_EQ(m_Manager->RealTime().PendingExposureCount(true), 1u);
}

TEST_F(BackOfficeResults, EveryHeldMarginOfTheAccountIsAppliedOldestFirst) {
  m_Manager->Brokers().FindOrCreateBroker(5);
  PumpMessages();
  // Three different values make the order visible: applied oldest first, the account ends with
  // 3.0. Newest first would leave 1.0.
  for (const double value : {1.0, 2.0, 3.0}) m_Manager->Intake().SafeAddRealTimeMargin(RealTimeMargin(5, "A1", value));
  m_Manager->Intake().SafeAddRealTimeBalance(RealTimeBalance(5, "A1", 7));
  PumpMessages();
  // No RequeuePendingByBroker follows. For held real-time money the arrival of the account is
  // enough, unlike for parked back-office answers.
  Broker(5, {"A1"});
  // The balance was sent after the three margins but is told before them, so held balances are
  // applied ahead of held margins. Age decides the order only within one kind.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("realtime 5 A1", "margin 5 A1", "margin 5 A1", "margin 5 A1"));
  EXPECT_EQ(Account(5, "A1").Exposure().AccountMarginBalance().dMarginValue, 3.0);
  // The flag picks the kind that is counted, so both counts are added to show that neither
  // balances nor margins are left behind.
  EXPECT_EQ(m_Manager->RealTime().PendingExposureCount(true) + m_Manager->RealTime().PendingExposureCount(false), 0u);
}

// A back-office balance is a whole state, so the one of 200 takes the place of the waiting 100 and
// a single call is heard. Real-time updates in the same position are all kept and told one by one.
TEST_F(BackOfficeResults, OfTwoBackOfficeBalancesBeforeTheAccountOnlyTheSecondIsHeld) {
  m_Manager->Brokers().FindOrCreateBroker(5);
  m_Manager->Intake().SafeAddFinancialBalanceResult(BackOfficeBalance(5, "A1", 100));
  m_Manager->Intake().SafeAddFinancialBalanceResult(BackOfficeBalance(5, "A1", 200));
  PumpMessages();
  Broker(5, {"A1"});
  m_Manager->ParkedReplay().RequeuePendingByBroker(5);
  PumpMessages();
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("balance 5 A1 200"));
}

// The lines of real-time money name every amount; a held balance's line names the balance only.
TEST_F(BackOfficeResults, RealTimeLinesNameEveryAmountOfTheUpdate) {
  m_Manager->Brokers().FindOrCreateBroker(5);
  PumpMessages();
  // This update goes through the held path: it is sent before the account exists and is logged
  // when the account comes.
  TKrovanExposureUpdate held = RealTimeBalance(5, "A1", 10);
  held.pcCurrency = 2;
  held.curOthers = Currency::FromFloat(4);
  m_Manager->Intake().SafeAddRealTimeBalance(std::move(held));
  PumpMessages();
  Broker(5, {"A1"});
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.DoPendingExposure : Balance Update : Broker=5 AccountID=A1 Currency=2 Balance=10"));
  // Checked before the next update is sent, while the log holds lines of the held update alone.
  // The amount 4 appears nowhere else as Others, so finding it would mean that the held path had
  // logged it.
  EXPECT_FALSE(m_Log.Contains("Others=4"));

  // The account exists now, so this update is applied directly and logged by
  // ProcessRealTimeBalance. The negative amount shows that the sign is kept.
  TKrovanExposureUpdate balance = RealTimeBalance(5, "A1", 1500);
  balance.pcCurrency = 3;
  balance.curOthers = Currency::FromFloat(-25);
  m_Manager->Intake().SafeAddRealTimeBalance(std::move(balance));
  // Each amount has a value of its own, so two swapped fields would show in the log line or in the
  // account. Designated initializers must follow the order of declaration, which is why the excess
  // (4) stands before the used margin (3) here, while the log prints them the other way round.
  m_Manager->Intake().SafeAddRealTimeMargin({.nBrokerId = 5,
                                             .strAccountId = "A1",
                                             .dMarginValue = 1,
                                             .dMarginLevel = 2,
                                             .dMarginExcess = 4,
                                             .dUsedMargin = 3,
                                             .dBuyingPower = 5});
  PumpMessages();
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessRealTimeBalance: Broker=5 AccountId=A1 Currency=3 Balance=1500 Others=-25"));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessRealTimeMargin: Broker=5 AccountId=A1 MarginValue=1 MarginLevel=2 "
                     "UsedMarging=3 MarginExcess=4 BuyingPower=5"));
  // The stored fields are checked apart from the log text, because a correct line does not prove
  // that the amounts reached the account.
  const TAccountRealTimeExposure& money = Account(5, "A1").Exposure().AccountMarginBalance();
  EXPECT_EQ(money.curOthers, Currency::FromFloat(-25));
  EXPECT_EQ(money.dUsedMargin, 3);
  EXPECT_EQ(money.dMarginExcess, 4);
}

// Bursts.

TEST_F(BackOfficeResults, RealTimeUpdatesAreTakenFiftyAWakeUp) {
  Broker(5, {"A1"});
  // Clears what the setup has posted, so that the number PumpMessages returns further down counts
  // the messages of the burst alone.
  PumpMessages();
  for (int i = 1; i <= 120; ++i) m_Manager->Intake().SafeAddRealTimeBalance(RealTimeBalance(5, "A1", i));
  // One wake-up from the first update, then one post after each full run: 50, 50 and 20.
  EXPECT_EQ(PumpMessages(), 3u);
  // Cutting the burst into runs merges nothing: 120 updates give 120 calls, although they all
  // concern the same account.
  EXPECT_EQ(m_Listener.lstHeard.size(), 120u);
  EXPECT_EQ(Account(5, "A1").Exposure().AccountMarginBalance().curBalanceValue, Currency::FromFloat(120));
}

// The length of a run is worked out from the queue as the run starts. 2000 / 2 + 1 gives 1001 and
// leaves 999; 999 / 2 + 1 gives 500, which the minimum raises to 501 and leaves 498; those are
// fewer than 501, so the third run takes them all.
TEST_F(BackOfficeResults, ABalanceRunTakesOneMoreThanHalfTheQueueButAtLeastFiveHundredAndOne) {
  Broker(5, {"A1"});
  PumpMessages();
  // 2000 queued: a run of 1001, then of 999 queued a run of 501, then the last 498.
  for (int i = 1; i <= 2000; ++i) m_Manager->Intake().SafeAddFinancialBalanceResult(BackOfficeBalance(5, "A1", i));
  // Three handled messages mean three runs. A change to the half or to the minimum changes this
  // number or the sizes given above.
  EXPECT_EQ(PumpMessages(), 3u);
  EXPECT_EQ(m_Listener.lstHeard.size(), 2000u);
  // The balance sent last is also told last, so splitting the queue into runs keeps the order of
  // the answers.
  EXPECT_EQ(m_Listener.lstHeard.back(), "balance 5 A1 2000");
}

// On the test clock the queue holds 120 items up to 99 ms, 20 from 100 ms, still 20 at 199 ms, and
// none at 200 ms. Each pair of steps, 99 ms and then 1 ms, pins the moment at which a run becomes
// due.
TEST_F(BackOfficeResults, QueuedFinancialResultsAreTakenAHundredARunAndTheRestAHundredMillisecondsLater) {
  using namespace std::chrono_literals;
  PumpMessages();
  for (int i = 0; i < 120; ++i) {
    // Every item gets its own hedge id, so the queue has 120 different entries. This test creates
    // no broker or account, because it checks the length of the queue and not the results.
    m_Manager->FinancialUpdates().SafeAddUpdateFinancialResult(
        {.AssetID = {"PETR4", 'B'}, .AccDesc = Description(5, "A1"), .nHedgeID = i});
  }
  // The first item waits 100 ms for the others.
  m_Clock.RunFor(99ms);
  PumpMessages();
  // The flag false selects the queue of financial results; true selects the queue of brokerage
  // changes used in the next test.
  EXPECT_EQ(m_Manager->FinancialUpdates().QueuedAssetUpdates(false), 120u);
  m_Clock.RunFor(1ms);
  PumpMessages();
  // One run takes 100 of the 120. The 20 left over do not follow at once, even though the pump has
  // run until nothing was posted any more.
  EXPECT_EQ(m_Manager->FinancialUpdates().QueuedAssetUpdates(false), 20u);
  m_Clock.RunFor(99ms);
  PumpMessages();
  // At 199 ms the rest is still waiting, so its 100 ms count from the previous run and not from
  // the moment the items were added.
  EXPECT_EQ(m_Manager->FinancialUpdates().QueuedAssetUpdates(false), 20u);
  m_Clock.RunFor(1ms);
  PumpMessages();
  EXPECT_EQ(m_Manager->FinancialUpdates().QueuedAssetUpdates(false), 0u);
}

// Account and asset together decide whether two changes are one. WINZ26 of A1 with hedge ids 1 and
// 2 makes one entry, WDOF27 of A1 a second, and WINZ26 of A2 a third.
TEST_F(BackOfficeResults, BrokerageChangesOfOneAccountAndAssetWaitAsOneWhateverTheirHedgeID) {
  const TAccountDescription account = Description(5, "A1");
  m_Manager->FinancialUpdates().SafeAddBrokerageChanged(
      {.AssetID = {"WINZ26", 'F'}, .AccDesc = account, .nHedgeID = 1});
  m_Manager->FinancialUpdates().SafeAddBrokerageChanged(
      {.AssetID = {"WINZ26", 'F'}, .AccDesc = account, .nHedgeID = 2});
  m_Manager->FinancialUpdates().SafeAddBrokerageChanged(
      {.AssetID = {"WDOF27", 'F'}, .AccDesc = account, .nHedgeID = 1});
  m_Manager->FinancialUpdates().SafeAddBrokerageChanged(
      {.AssetID = {"WINZ26", 'F'}, .AccDesc = Description(5, "A2"), .nHedgeID = 1});
  // The clock is not moved and nothing is pumped, so the number is what was merged while adding
  // and not what a run left over.
  EXPECT_EQ(m_Manager->FinancialUpdates().QueuedAssetUpdates(true), 3u);
}

// Answers of the back office.

// Credit and margin exposures are kept apart; one of an unknown kind changes nothing, is still told and is named in the
// run's report, which also names the accounts that were not found.
TEST_F(BackOfficeResults, AnExposureOfAnUnknownKindChangesNothingButIsStillTold) {
  // Has to exist before the messages are handled, so that it catches what the handlers count.
  const TStatisticCapture statistics;
  Broker(5, {"A1"});
  // Kind 0 is stored as credit and kind 1 as margin; 2 is the one the handler does not know. The
  // limits differ, so a value stored in the wrong place would show. The last entry has a valid
  // kind but an account that does not exist.
  for (const auto& [account, nType, nLimit] :
       {std::tuple("A1", 0, 100), std::tuple("A1", 1, 200), std::tuple("A1", 2, 300), std::tuple("ZZ", 0, 400)}) {
    TAccountExposure exposure{.nBrokerID = 5, .strAccountID = account, .nLimit = nLimit};
    exposure.UtilizationType = static_cast<std::uint8_t>(nType);
    m_Manager->Intake().SafeAddBackOfficeAccountExposure(5, std::move(exposure));
  }
  PumpMessages();
  // Three calls for A1, the one of the unknown kind included, and none for ZZ, which has no
  // account to name.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("exposure A1", "exposure A1", "exposure A1"));
  // The limit of 300 sent with the unknown kind shows up in neither place: credit keeps 100 and
  // margin keeps 200.
  EXPECT_EQ(Account(5, "A1").Exposure().AccountCredit().nLimit, 100);
  EXPECT_EQ(Account(5, "A1").Exposure().AccountMargin().nLimit, 200);
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stRotAccountNotFound),
              ElementsAre("ProcessBackOfficeAccountExposure|0|0"));
  // The unknown kind and the missing account were met in the same run, so they share a single
  // report line.
  EXPECT_EQ(m_Log.Count("#Silent#"), 1);
  EXPECT_TRUE(m_Log.Contains(
      "#Silent#TRoteamentoManager.ProcessBackOfficeAccountExposure : Error=Account Utilization Unknown:  BrokerID=5 "
      "Account=A1 Missing= AccountIDZZ"));
}

// Leverages and tags of a missing account are named in their run's report, the leverages with their broker too.
TEST_F(BackOfficeResults, QueuedAnswersForMissingAccountsAreReportedOnceARun) {
  Broker(5, {"A1"});
  // Two missing accounts of the same kind in one run must end up in one line, in the order in
  // which they were sent.
  m_Manager->Intake().SafeAddBackOfficeAccountLeverages(5, {.nBrokerID = 5, .strAccountID = "ZZ"});
  m_Manager->Intake().SafeAddBackOfficeAccountLeverages(5, {.nBrokerID = 5, .strAccountID = "YY"});
  m_Manager->Intake().SafeAddBackOfficeTags(5, {.nBrokerID = 5, .strAccountID = "ZZ"});
  // This tag has an existing account. It is the source of the single "info A1" and stays out of
  // the report of missing accounts.
  m_Manager->Intake().SafeAddBackOfficeTags(5, {.nBrokerID = 5, .strAccountID = "A1"});
  PumpMessages();
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("info A1"));
  EXPECT_TRUE(
      m_Log.Contains("#Silent#TRoteamentoManager.ProcessBackOfficeAccountLeverages : Error= Missing= "
                     "AccountID=ZZ BrokerID=5 AccountID=YY BrokerID=5"));
  EXPECT_TRUE(m_Log.Contains("#Silent#TRoteamentoManager.ProcessBackOfficeTags : Error= Missing= AccountIDZZ"));
  // One report for the leverages and one for the tags, although three answers had no account.
  EXPECT_EQ(m_Log.Count("#Silent#"), 2);
}

// The 5 passed beside the statement does not stand in for the broker that the empty statement
// lacks. The log names broker 0 and an empty account, and no broker is found for them.
TEST_F(BackOfficeResults, AnEmptyOutsideStatementHasNoBrokerAndNoAccount) {
  Broker(5, {"A1"});
  m_Manager->Intake().SafeAddBackOfficeTarnisExtrato(5, {});
  PumpMessages();
  EXPECT_TRUE(m_Listener.lstHeard.empty());
  EXPECT_TRUE(
      m_Log.Contains("ProcessBackOfficeTarnisExtrato : AccountNotFound : BrokerID=0 Conta= CorretoraIsNil=True"));
}

TEST_F(BackOfficeResults, ANoteAnswerTellsFuturesThenEquitiesEachDatedByItsFirstNote) {
  Broker(5, {"A1"});
  KrovanNotasReturnRec notes{.nBrokerID = 5, .strAccountID = "A1"};
  // The second futures note is a day later than the first, so an expected 46000 shows that the
  // date comes from the first note and not from the last.
  notes.lstBMFNotas.resize(2);
  notes.lstBMFNotas[0].dtDate = 46000;
  notes.lstBMFNotas[1].dtDate = 46001;
  notes.lstBovespaNotas.resize(1);
  notes.lstBovespaNotas[0].dtDate = 46010;
  Post(TMessage(WM_KROVAN_BACKOFFICE_NOTAS_RETURN, std::move(notes)));
  // An answer without any note is still told once, with 0 for both exchange and date, so a
  // listener that waits for the answer is not left without one.
  Post(TMessage(WM_KROVAN_BACKOFFICE_NOTAS_RETURN, KrovanNotasReturnRec{.nBrokerID = 5, .strAccountID = "A1"}));
  PumpMessages();
  // 70 and 66 are the character codes of 'F' and 'B', the exchange letters used for the futures
  // and the equities in these tests. An answer with both lists makes two calls, futures first.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("note 70 46000", "note 66 46010", "note 0 0"));
}

// The text of the refusal goes to the host's callbacks, and the back-office listeners hear
// nothing.
TEST_F(BackOfficeResults, APositionModeThatIsNotAcceptedTellsTheHostWhy) {
  Broker(5, {"A1"});
  m_Manager->Intake().SafeAddPositionMode(5, {.nBrokerID = 5,
                                              .strAccountID = "A1",
                                              .ResultCode = TMessageResultCode::mrcRejectedBroker,
                                              .strMessage = "mode refused"});
  PumpMessages();
  EXPECT_THAT(m_Callbacks.lstTexts, ElementsAre("mode refused"));
  EXPECT_TRUE(m_Listener.lstHeard.empty());
}

// Only an accepted position configuration reaches its account.
TEST_F(BackOfficeResults, OnlyAnAcceptedPositionConfigurationIsApplied) {
  Broker(5, {"A1"});
  const auto config = [](std::string account, TMessageResultCode code, double dLeverBuy) {
    TPositionAccoutConfig result{.nBrokerID = 5, .strAccountID = std::move(account), .strTicker = "WINZ26"};
    result.nBolsa = 'F';
    result.dLeverBuy = dLeverBuy;
    result.ResultCode = code;
    return result;
  };
  // The refused configuration carries 7 and the accepted one 3, so a stored 7 would show that the
  // result code had been ignored.
  m_Manager->Intake().SafeAddAccountConfig(5, config("A1", TMessageResultCode::mrcRejectedBroker, 7));
  m_Manager->Intake().SafeAddAccountConfig(5, config("A1", TMessageResultCode::mrcAccepted, 3));
  // Accepted as well, so the missing account is the one thing that stops it.
  m_Manager->Intake().SafeAddAccountConfig(5, config("ZZ", TMessageResultCode::mrcAccepted, 3));
  PumpMessages();
  const auto& leverages = Account(5, "A1").Leverages().AssetLeverages();
  // The size is asserted first, because begin() of an empty table must not be dereferenced.
  ASSERT_EQ(leverages.size(), 1u);
  EXPECT_EQ(leverages.begin()->second.dLeverage, 3);
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("position A1"));
  // A refused configuration gives the host no text, unlike the refused position mode in the test
  // before.
  EXPECT_TRUE(m_Callbacks.lstTexts.empty());
  EXPECT_TRUE(m_Log.Contains(
      "#Log#Error       TRoteamentoManager.ProcessAddAccountConfig : AccountNotFound : BrokerID=5 Conta=ZZ"));
}

// A refused position configuration leaves its asset to be asked again on the account's next pass, where it waited
// for the next connection; once it is answered, no pass asks for it.
TEST_F(BackOfficeResults, ARefusedPositionConfigurationIsAskedAgainOnTheNextPass) {
  Broker(5, {"A1"});
  TRoteamentoAccount& account = Account(5, "A1");
  // Taking the requests also removes them from the feed. Each call therefore shows what was asked
  // since the call before, and an empty result means that nothing new was sent.
  const auto asked = [&] {
    std::vector<std::string> tickers;
    for (const auto& request : m_Feed.TakeAll<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG))
      tickers.push_back(request.strTicker);
    return tickers;
  };
  // Plays the server's answer for the same asset and pumps it through, so the account has handled
  // it when this returns.
  const auto answer = [&](TMessageResultCode code) {
    TPositionAccoutConfig result{.nBrokerID = 5, .strAccountID = "A1", .strTicker = "WINZ26"};
    result.nBolsa = 'F';
    result.dLeverBuy = 3;
    result.ResultCode = code;
    m_Manager->Intake().SafeAddAccountConfig(5, std::move(result));
    PumpMessages();
  };
  m_Feed.Take();
  // The account has no configuration for the asset yet, so asking for it sends a request and marks
  // the asset as awaited. That mark is what keeps the second, equal call from sending another.
  account.Leverages().AccountPositionConfig({"WINZ26", 'F'}, false);
  ASSERT_THAT(asked(), ElementsAre("WINZ26"));
  // Awaited: asked once.
  account.Leverages().AccountPositionConfig({"WINZ26", 'F'}, false);
  EXPECT_TRUE(asked().empty());

  answer(TMessageResultCode::mrcRejectedBroker);
  // The refusal stores nothing, although the answer carried a leverage of 3.
  EXPECT_TRUE(account.Leverages().AssetLeverages().empty());
  // This is the account's pass. The refusal has made the asset pending again, so the request goes
  // out without another call to AccountPositionConfig.
  account.Leverages().RequestPendingConfigTicker();
  EXPECT_THAT(asked(), ElementsAre("WINZ26"));

  // Acceptance stores the leverage and ends the waiting, so the same pass that sent a request
  // after the refusal sends none now.
  answer(TMessageResultCode::mrcAccepted);
  EXPECT_EQ(account.Leverages().AssetLeverages().size(), 1u);
  account.Leverages().RequestPendingConfigTicker();
  EXPECT_TRUE(asked().empty());
}

// The result of a leverage change: accepted, it stores the leverages of the request; rejected, the request stays.
TEST_F(BackOfficeResults, AnAcceptedHedgedLeverageChangeStoresOnlyTheSidesItNames) {
  TCorretora& broker = Broker(5, {"A1"});
  const TAssetIdentifier asset{"WINZ26", 'F'};
  // The request is added under 0x1'0000'0007 and found again under 7: the low 32 bits of the id
  // are the key. The buy side names 5; the -1 for the sell side means that this side is not named
  // and must not be stored.
  broker.BackOfficeResults().AddLeverageRequest(0x1'0000'0007, {.AssetID = asset,
                                                                .nBrokerID = 5,
                                                                .strAccountID = "A1",
                                                                .pmPosition = TPositionMode::pmHedge,
                                                                .dLeverBuy = 5,
                                                                .dLeverSell = -1});
  // The result carries no leverages, just the message id 7. What gets stored has to come from the
  // request that waits under that id.
  const auto result = [](TMessageResultCode code) {
    return TMessage(
        WM_KROVAN_BACKOFFICE_MESSAGE_RESULT,
        KrovanBackOfficeMsgResultRec{
            .nBrokerID = 5, .strAccountID = "A1", .ResultCode = code, .strMessage = "too high", .nMessageID = 7});
  };
  Post(result(TMessageResultCode::mrcMarginTypeChangeRejected));
  PumpMessages();
  EXPECT_THAT(m_Callbacks.lstTexts, ElementsAre("too high"));
  // The rejection must leave the request in place, otherwise the acceptance below would find
  // nothing to store. The test stops here if it is gone.
  ASSERT_NE(broker.BackOfficeResults().FindLeverageRequest(7), nullptr);

  Post(result(TMessageResultCode::mrcAccepted));
  PumpMessages();
  const auto& leverages = Account(5, "A1").Leverages().AssetLeverages();
  // One entry, not two: the buy leverage 5 is stored under hedge id 1, and the sell side adds
  // nothing.
  ASSERT_EQ(leverages.size(), 1u);
  EXPECT_EQ(leverages.begin()->second.nHedgeID, 1);
  EXPECT_EQ(leverages.begin()->second.dLeverage, 5);
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("position A1"));
  // Applying the request also removes it, so the same result cannot store the leverages a second
  // time.
  EXPECT_EQ(broker.BackOfficeResults().FindLeverageRequest(7), nullptr);

  // Now nothing waits for it: the listeners hear of the result.
  Post(result(TMessageResultCode::mrcAccepted));
  PumpMessages();
  // Looks at the last entry, because "position A1" from the acceptance before is still at the
  // front of the list.
  EXPECT_EQ(m_Listener.lstHeard.back(), "result 7");
}

// A request that needs the server's configuration asks for it again and stays; a result for the last transfer tells
// the host only of a rejection; any other result reaches the listeners.
TEST_F(BackOfficeResults, AResultThatNeedsTheServerAsksForTheConfigurationAgain) {
  TCorretora& broker = Broker(5, {"A1"});
  // This request must already wait under id 8 when the result comes, because it tells the handler
  // which asset to ask about.
  broker.BackOfficeResults().AddLeverageRequest(
      8, {.AssetID = {"WINZ26", 'F'}, .nBrokerID = 5, .strAccountID = "A1", .dLeverBuy = 5});
  const auto result = [](std::int64_t nMessageID, TMessageResultCode code) {
    return TMessage(WM_KROVAN_BACKOFFICE_MESSAGE_RESULT,
                    KrovanBackOfficeMsgResultRec{.nBrokerID = 5,
                                                 .strAccountID = "A1",
                                                 .ResultCode = code,
                                                 .strMessage = "text " + std::to_string(nMessageID),
                                                 .nMessageID = nMessageID});
  };
  Post(result(8, TMessageResultCode::mrcNeedUpdateFromServer));
  PumpMessages();
  // The new request is built from the account and asset of the waiting one.
  const auto requests = m_Feed.TakeAll<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].strAccountID, "A1");
  EXPECT_EQ(requests[0].strTicker, "WINZ26");
  EXPECT_EQ(requests[0].nBolsa, 'F');
  // The waiting request is neither applied nor dropped: it can still be found, and no leverage has
  // been stored.
  EXPECT_NE(broker.BackOfficeResults().FindLeverageRequest(8), nullptr);
  EXPECT_TRUE(Account(5, "A1").Leverages().AssetLeverages().empty());
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessBackOfficeMsgResult : BrokerID=5 Conta=A1 Code=NeedUpdateFromServer MessageID=8"));

  // No transfer has been asked yet, so the last transfer's id is 0.
  ASSERT_EQ(broker.LastTransferMessage(), 0);
  // Three results, three ways out. The acceptance of the transfer (id 0) is silent, its rejection
  // gives the host "text 0", and id 9 belongs to no request and goes to the listeners, although it
  // is a rejection too.
  Post(result(0, TMessageResultCode::mrcAccepted));
  Post(result(0, TMessageResultCode::mrcRejectedBroker));
  Post(result(9, TMessageResultCode::mrcRejectedBroker));
  PumpMessages();
  EXPECT_THAT(m_Callbacks.lstTexts, ElementsAre("text 0"));
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("result 9"));
}

// The report renderer registers with the manager when it is made and leaves when it is freed.
TEST_F(BackOfficeResults, TheReportRendererHearsTheManagersResultsUntilItIsFreed) {
  Broker(5, {"A1"});
  std::vector<std::int64_t> delivered;
  // The sink stays set outside this test's scope and refers to the local list, so it has to be
  // cleared before the test ends.
  SetBackOfficeReportSink([&](std::string_view, std::int64_t nMessageID) { delivered.push_back(nMessageID); });
  const auto result = [](std::int64_t nMessageID) {
    return TMessage(WM_KROVAN_BACKOFFICE_MESSAGE_RESULT,
                    KrovanBackOfficeMsgResultRec{.nBrokerID = 5,
                                                 .strAccountID = "A1",
                                                 .ResultCode = TMessageResultCode::mrcAccepted,
                                                 .strMessage = "ok",
                                                 .nMessageID = nMessageID});
  };
  {
    // The inner block sets the renderer's lifetime: the constructor registers it and the closing
    // brace removes it. Result 11 must be pumped inside the block, since a message that is merely
    // posted would be handled after the renderer has gone.
    const TNotasCorretagemDLL renderer(&m_Manager->Subscribers().BackOffice(), m_Manager->Settings());
    Post(result(11));
    PumpMessages();
  }
  // Sent when the renderer no longer exists, so just the fixture's own listener can hear it.
  Post(result(12));
  PumpMessages();
  // Cleared before the checks, so the sink no longer refers to the local list whatever their
  // outcome.
  SetBackOfficeReportSink({});
  EXPECT_THAT(delivered, ElementsAre(11));
  // The fixture's listener hears both results. The missing 12 in the renderer's list is therefore
  // due to its removal and not to a lost message.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("result 11", "result 12"));
}

// History and treasury results.

TEST_F(BackOfficeResults, ATreasuryTitleListBeforeItsAccountWaitsAndANewerOneReplacesIt) {
  m_Manager->Brokers().FindOrCreateBroker(5);
  // Two lists for the same account, with title codes 1 and 2, are both handled before the account
  // exists.
  for (const std::int32_t code : {1, 2}) {
    TesouroAccountListRec titles{.nBrokerID = 5, .strAccountID = "A1"};
    titles.lstData.push_back({.nCode = code});
    m_Manager->Intake().SafeAddTesouroUserTitles(std::move(titles));
  }
  PumpMessages();
  Broker(5, {"A1"});
  // Parked lists come back through the replay, which puts them to the manager again; the pump
  // after it applies them.
  m_Manager->ParkedReplay().RequeuePendingByBroker(5);
  PumpMessages();
  const auto& titles = Account(5, "A1").Treasury().TesouroTitles();
  // A size of 1 shows replacement and not joining: the list with code 1 was dropped as a whole
  // when the one with code 2 came.
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].nCode, 2);
}

TEST_F(BackOfficeResults, OnlySomeTreasuryResultCodesReachTheHost) {
  // The text of each message is its own code, so the host's list reads as the codes that got
  // through. Of those sent, 0, 10, 11, 13 and 18 stay silent. 200 is told, so a code is not held
  // back merely for being high.
  for (const std::uint8_t code : {0, 1, 9, 10, 11, 12, 13, 14, 16, 17, 18, 200}) {
    Post(TMessage(WM_TESOURO_RESULT_RETURN,
                  TesouroResultMessage{.ResultCode = code, .strMessage = std::to_string(code)}, std::int32_t{5}));
  }
  PumpMessages();
  EXPECT_THAT(m_Callbacks.lstTexts, ElementsAre("1", "9", "12", "14", "16", "17", "200"));
}

TEST_F(BackOfficeResults, AWalletsTradeHistoryCreatesNoBroker) {
  // The wallet id 3 is the one difference from the second message of this test. It makes the
  // handler leave out the step that would create broker 9.
  Post(TMessage(WM_KROVAN_TRADE_HISTORY_RETURN,
                KrovanTradeHistoryListRec{.nBrokerID = 9, .strAccount = "A1", .nWalletID = 3}));
  PumpMessages();
  TCorretora* broker = nullptr;
  // Has to be checked before the second message, which does create the broker. TryGetBrokerByID
  // looks without creating, so the check does not disturb the result.
  EXPECT_FALSE(m_Manager->Brokers().TryGetBrokerByID(9, broker));
  // Without a wallet id the broker comes into being, and the missing account is reported.
  Post(TMessage(WM_KROVAN_TRADE_HISTORY_RETURN, KrovanTradeHistoryListRec{.nBrokerID = 9, .strAccount = "A1"}));
  PumpMessages();
  EXPECT_TRUE(m_Manager->Brokers().TryGetBrokerByID(9, broker));
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessTradeHistory : Error : AccountNotFound BrokerID=9 Conta=A1 TotalTrades=0"));
}

// Simulation mode stays on only while some test broker holds an account.
TEST_F(BackOfficeResults, SimulationModeNeedsATestBrokerWithAnAccount) {
  // Setting the mode just switches it on; the refresh checks whether it may stay. With no test
  // broker holding an account, the refresh switches it off again.
  m_Manager->Simulation().SetSimulationMode(true);
  m_Manager->Simulation().RefreshSimulationMode();
  EXPECT_FALSE(m_Manager->Simulation().SimulationMode());

  TCorretora& broker = Broker(7, {"S1"});
  BrokerDesc definition = Definition(7);
  // The access type is what makes broker 7 a test broker. Its account S1 comes from the line that
  // created it, so both conditions are met from here on.
  definition.batAccessType = TBrokerAccessType::batSimulator;
  broker.UpdateBrokerDefinition(definition);
  // Set a second time, because the first refresh has switched the mode off.
  m_Manager->Simulation().SetSimulationMode(true);
  m_Manager->Simulation().RefreshSimulationMode();
  EXPECT_TRUE(m_Manager->Simulation().SimulationMode());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.RefreshSimulationMode: SimulationMode=True"));
}

// What a simulator broker sends for its accounts reaches the account or the broker that exists; for one that does not,
// nothing is created and the error line names what was missing.
TEST_F(BackOfficeResults, SimulatorRiskSettingsReachOnlyAnAccountThatExists) {
  Broker(5, {"A1"});
  // One target that exists, one with a missing account and one with a missing broker. The settings
  // are the same for all three, so the target alone decides the outcome.
  for (const auto& [nBroker, account] : {std::pair(5, "A1"), std::pair(5, "ZZ"), std::pair(9, "A1")}) {
    Post(TMessage(WM_KROVAN_RISK_SIM_UPDATE_RETURN, TKrovanSimRiskUpdateRec{.nBrokerID = nBroker,
                                                                            .strAccountID = account,
                                                                            .dMaxLossRule = 250.5,
                                                                            .nLeverage = 10,
                                                                            .bCheckLoss = true,
                                                                            .pcTradedCurrency = 2}));
  }
  PumpMessages();
  // The values differ from zero and false, so they show that the record was taken over. The gain
  // rule was not sent, and the log shows it as 0.
  const TKrovanSimRiskUpdateRec& risk = Account(5, "A1").RiskState().SimRisk();
  EXPECT_EQ(risk.dMaxLossRule, 250.5);
  EXPECT_EQ(risk.nLeverage, 10);
  EXPECT_TRUE(risk.bCheckLoss);
  EXPECT_EQ(risk.pcTradedCurrency, 2);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessSimRiskUpdate: nBroker=5 strAccount=A1 dMaxGainRule=0 "
                     "dMaxLossRule=250.5 dStopOutRule=0"));
  EXPECT_TRUE(m_Log.Contains("nLeverage=10 nProfileID=0"));
  EXPECT_TRUE(m_Log.Contains("bCheckGain=False bCheckLoss=True"));
  EXPECT_TRUE(m_Log.Contains("pcTradedCurrency=2 bRiskEnabled=False"));
  EXPECT_TRUE(m_Log.Contains(
      "#Log#Error       TRoteamentoManager.ProcessSimRiskUpdate AccountNotFound: nBroker=5strAccount=ZZ"));
  EXPECT_TRUE(m_Log.Contains(
      "#Log#Error       TRoteamentoManager.ProcessSimRiskUpdate CorretoraNotFound: nBroker=9strAccount=A1"));
  // Looks with alFind, which gives null and creates nothing. The helper Account() would not do,
  // since it dereferences the result.
  EXPECT_EQ(m_Manager->Brokers().FindBroker(5)->Accounts().GetAccountByID("ZZ", TAccountLookup::alFind, "Test"),
            nullptr);
  // FindBroker leaves a missing broker missing. Account(9, ...) would create it and hide a handler
  // that does the same.
  EXPECT_EQ(m_Manager->Brokers().FindBroker(9), nullptr);
}

TEST_F(BackOfficeResults, SimulatorAssetRulesUpdateOrReplaceTheAccountsTable) {
  Broker(5, {"A1"});
  TKrovanSimAssetRuleResponse rules{.nBrokerId = 5, .strAccountID = "A1"};
  // The first rule fills many fields and the second sets just its group id. One log line then
  // shows both a list of multipliers and "nil" for an empty one, along with the defaults for the
  // type of commission and swap.
  rules.lstRulesConfig.push_back({.bActive = true,
                                  .nExposureQty = 20,
                                  .dBaseCommission = 1.5,
                                  .nGroupID = 3,
                                  .ctCommissionType = TCommissoinType::ctVolume,
                                  .stSwapType = TSwapType::stPoints,
                                  .lstMultipliers = {2, 4}});
  rules.lstRulesConfig.push_back({.nGroupID = 4});
  Post(TMessage(WM_KROVAN_ASSET_RULE_UPDATE_RETURN, rules));
  PumpMessages();
  // The same reference is used again after the whole list has come, so the second count must be
  // reached in this same account.
  const TRoteamentoAccount& account = Account(5, "A1");
  ASSERT_EQ(account.BrokerageRules().BrokerageMarlowV2().Count(), 2u);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessSimAssetRuleUpdate: nBroker=5 strAccountId=A1 bFull=False bActive=True "
                     "nExposureQty=20 dBaseCommission=1.5 dBuySwap=0 dSellSwap=0 nGroupID=3 ctCommissionType=Volume "
                     "stSwapType=Points (pts) lstMultipliers=[ 2 4] bActive=False"));
  EXPECT_TRUE(m_Log.Contains("nGroupID=4 ctCommissionType=Volume stSwapType=Points (pts) lstMultipliers=nil"));

  // A whole list without rules empties the table, and its line is the header alone.
  Post(TMessage(WM_KROVAN_ASSET_RULE_UPDATE_RETURN,
                TKrovanSimAssetRuleResponse{.nBrokerId = 5, .strAccountID = "A1", .bFull = true}));
  // The next two answers miss their account and their broker in turn. Neither may touch the rules
  // of A1 or create broker 9.
  Post(TMessage(WM_KROVAN_ASSET_RULE_UPDATE_RETURN, TKrovanSimAssetRuleResponse{.nBrokerId = 5, .strAccountID = "ZZ"}));
  Post(TMessage(WM_KROVAN_ASSET_RULE_UPDATE_RETURN, TKrovanSimAssetRuleResponse{.nBrokerId = 9, .strAccountID = "A1"}));
  PumpMessages();
  // The count goes from 2 to 0 because bFull makes the answer the whole table. An empty answer is
  // then an instruction to clear it.
  EXPECT_EQ(account.BrokerageRules().BrokerageMarlowV2().Count(), 0u);
  const std::vector<std::string> lines = m_Log.Lines();
  // A search for contained text cannot show that nothing follows "bFull=True". Matching the end of
  // the line can, and the count of 1 shows that it was written once.
  EXPECT_EQ(std::ranges::count_if(lines,
                                  [](const std::string& line) {
                                    return line.ends_with(
                                        "TRoteamentoManager.ProcessSimAssetRuleUpdate: nBroker=5 strAccountId=A1 "
                                        "bFull=True");
                                  }),
            1);
  EXPECT_TRUE(m_Log.Contains(
      "#Log#Error       TRoteamentoManager.ProcessSimAssetRuleUpdate AccountNotFound: nBroker=5strAccount=ZZ"));
  EXPECT_TRUE(m_Log.Contains(
      "#Log#Error       TRoteamentoManager.ProcessSimAssetRuleUpdate CorretoraNotFound: nBroker=9strAccount=A1"));
  EXPECT_EQ(m_Manager->Brokers().FindBroker(9), nullptr);
}

TEST_F(BackOfficeResults, SimulatorAssetGroupsReachTheirBrokerAndAWholeListReplacesThem) {
  TCorretora& broker = Broker(5, {"A1"});
  // The first answer brings groups 1 and 2, and the second brings 2 alone, under a new name.
  // Neither is marked as whole, so group 1 must survive and group 2 must change from "FX" to
  // "Forex".
  Post(TMessage(WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN,
                TKrovanSimAssetGroupsResponse{.nBrokerId = 5, .dctAssetGroups = {{1, "Index"}, {2, "FX"}}}));
  Post(TMessage(WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN,
                TKrovanSimAssetGroupsResponse{.nBrokerId = 5, .dctAssetGroups = {{2, "Forex"}}}));
  PumpMessages();
  // The groups are reached through a pointer and dereferenced right after, so the test ends here
  // if the broker has none.
  ASSERT_NE(broker.Definition().AssetGroups(), nullptr);
  EXPECT_EQ(*broker.Definition().AssetGroups(),
            (std::unordered_map<std::uint8_t, std::string>{{1, "Index"}, {2, "Forex"}}));
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoManager.ProcessSimAssetGroupsUpdate: nBroker=5 bFull=False dctAssetGroups=[ Index=1 FX=2]"));

  // Marked as the whole list, so it removes groups 1 and 2 instead of adding 7 to them.
  Post(TMessage(WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN,
                TKrovanSimAssetGroupsResponse{.nBrokerId = 5, .bFull = true, .dctAssetGroups = {{7, "Crypto"}}}));
  Post(TMessage(WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN,
                TKrovanSimAssetGroupsResponse{.nBrokerId = 9, .dctAssetGroups = {{1, "Index"}}}));
  PumpMessages();
  EXPECT_EQ(*broker.Definition().AssetGroups(), (std::unordered_map<std::uint8_t, std::string>{{7, "Crypto"}}));
  EXPECT_TRUE(
      m_Log.Contains("#Log#Error       TRoteamentoManager.ProcessSimAssetGroupsUpdate CorretoraNotFound: nBroker=9"));
  EXPECT_EQ(m_Manager->Brokers().FindBroker(9), nullptr);
}

// An order's event history reaches the routing listeners with the order when the account holds it; an account that is
// not found is counted and named only in the optional log.
TEST_F(BackOfficeResults, AnOrdersEventHistoryIsToldWithoutAnOrderThatTheAccountDoesNotHold) {
  // Joins two interfaces in one object, so that event and trade histories land in the same list
  // and their order can be checked. It is registered once, as a routing subscriber, and hears
  // both.
  class TEventListener final : public TQuietRoutingListener, public IAccountManagerNotifiable {
   public:
    void OnAccountTradeHistory(TCorretora*, TRoteamentoAccount* Account) override {
      lstHeard.push_back("trades " + Account->AccountID());
    }
    std::vector<std::string> lstHeard;
    // Order is null when the account does not hold the order that the events belong to. It is
    // written as "nil", and the events are still told.
    void OnOrderEventListChange(TCorretora*, TRoteamentoAccount* Account,
                                const std::vector<KrovanOrderEventRec>& Events, TRoteamentoOrder* Order) override {
      lstHeard.push_back(
          fmt::format("{} {} {}", Account->AccountID(), Events.size(), Order ? Order->ClOrdID() : "nil"));
    }
  } listener;
  const TStatisticCapture statistics;
  Broker(5, {"A1"});
  m_Manager->Subscribers().AddRoteamentoSubscriber(&listener);
  // The account holds no order C404, so the two events must arrive without an order: "A1 2 nil".
  Post(TMessage(WM_KROVAN_EVENT_HISTORY_RETURN,
                KrovanOrderEventHistoryReturnRec{.nBrokerID = 5,
                                                 .strAccountID = "A1",
                                                 .strClOrdID = "C404",
                                                 .lstEvent = {{.strClOrdID = "C404"}, {.strClOrdID = "C404"}}}));
  // The account ZZ does not exist. This history must reach no listener and leave just a count and
  // a line in the optional log.
  Post(TMessage(WM_KROVAN_EVENT_HISTORY_RETURN,
                KrovanOrderEventHistoryReturnRec{.nBrokerID = 5, .strAccountID = "ZZ", .lstEvent = {{}}}));
  // A trade history that adds a trade is told; one that adds nothing is not.
  Post(
      TMessage(WM_KROVAN_TRADE_HISTORY_RETURN,
               KrovanTradeHistoryListRec{.nBrokerID = 5,
                                         .strAccount = "A1",
                                         .lstTrades = {{.strClOrdID = "C1", .AssetID = {"PETR4", 'B'}, .nQtd = 100}}}));
  // Has no trades to add. It is handled and logged with TotalTrades=0, but the listener is not
  // told.
  Post(TMessage(WM_KROVAN_TRADE_HISTORY_RETURN, KrovanTradeHistoryListRec{.nBrokerID = 5, .strAccount = "A1"}));
  PumpMessages();
  // The listener is a local object and ends before the fixture's manager, so it has to be removed
  // here, ahead of the checks.
  m_Manager->Subscribers().RemoveRoteamentoSubscriber(&listener);
  EXPECT_THAT(listener.lstHeard, ElementsAre("A1 2 nil", "trades A1"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessTradeHistory : BrokerID=5 Conta=A1 TotalTrades=0"));
  // The event history alone is counted, since both trade histories found their account.
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stRotAccountNotFound), ElementsAre("ProcessEventHistoryReturn|0|0"));
  EXPECT_TRUE(m_Log.Contains(
      "#Log#RotOptional TRoteamentoManager.ProcessEventHistoryReturn : Error : AccountNotFound BrokerID=5 Conta=ZZ"));
  // The same miss must not show on the error log, which is where the other handlers report an
  // account that is not found.
  EXPECT_FALSE(m_Log.Contains("#Log#Error       TRoteamentoManager.ProcessEventHistoryReturn"));
}

// The wallets of an account take their trades again from the account's after each trade answer and after each trade
// checksum that agrees; one that disagrees waits for the trades asked again.
TEST_F(BackOfficeResults, TheWalletsTakeTheAccountsTradesAfterATradeAnswerAndAnAgreeingChecksum) {
  Broker(5, {"A1"});
  TRoteamentoAccount& account = Account(5, "A1");
  // A refresh is recognised by the line it writes, so the count rests on that text. The counts add
  // up over the test: 1, then 2, then still 2.
  const auto refreshes = [&] { return m_Log.Count("TRoteamentoAccount.RefreshWalletTradeList : "); };
  KrovanTradeHistoryListRec answer{
      .nBrokerID = 5, .strAccount = "A1", .lstTrades = {{.strClOrdID = "C1", .AssetID = {"PETR4", 'B'}, .nQtd = 100}}};
  // Calls the account's history directly and not through a message, so the effect is there at once
  // and no pump is needed.
  account.History().TradeHistory(answer);
  EXPECT_EQ(refreshes(), 1) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" nCount=1")) << m_Log.Text();
  // The server vouches for more trades than the account has: both sums are 0.
  account.History().TradeChecksum({.nBrokerID = 5, .strAccount = "A1", .nChecksum = 0, .nCount = 5});
  EXPECT_EQ(refreshes(), 2) << m_Log.Text();
  // A checksum of 1 does not match the account's 0, so the count of refreshes stays at 2. The
  // number of trades is the same 5 as before; the sum makes the difference.
  account.History().TradeChecksum({.nBrokerID = 5, .strAccount = "A1", .nChecksum = 1, .nCount = 5});
  EXPECT_EQ(refreshes(), 2) << m_Log.Text();
}

// Each handler that needs an existing account counts one that is not found under its own name and says so on the
// error log.
TEST_F(BackOfficeResults, AnAccountNotFoundIsCountedAndNamedByEachHandler) {
  const TStatisticCapture statistics;
  Broker(5, {"A1"});
  // 4,000,000,000 does not fit a signed 32-bit number, where it would read as -294967296. The line
  // expected for A1 shows that it is handled and printed as unsigned.
  Post(TMessage(WM_KROVAN_TRADE_CHECKSUM_RETURN,
                KrovanTradeHistoryChecksumRec{.nBrokerID = 5, .strAccount = "ZZ", .nChecksum = 4'000'000'000U}));
  // This message carries broker, account and list as three separate values, not as one record like
  // its neighbours.
  Post(TMessage(WM_TESOURO_USERORDER_LIST, std::int32_t{5}, std::string("ZZ"), std::vector<TesouroUserOrderRec>{}));
  // Two trades on different days, so the first and the last date in the expected line cannot be
  // mistaken for each other.
  Post(TMessage(WM_KROVAN_TRADE_HISTORY_RETURN,
                KrovanTradeHistoryListRec{.nBrokerID = 5,
                                          .strAccount = "ZZ",
                                          .lstTrades = {{.dtDate = EncodeDateTime(2026, 12, 21, 10, 0, 0, 0)},
                                                        {.dtDate = EncodeDateTime(2026, 12, 22, 11, 0, 0, 0)}}}));
  // The account that exists hears its checksum.
  Post(TMessage(WM_KROVAN_TRADE_CHECKSUM_RETURN,
                KrovanTradeHistoryChecksumRec{.nBrokerID = 5, .strAccount = "A1", .nChecksum = 4'000'000'000U}));
  PumpMessages();
  // One count for each missing account, in the order of posting. The checksum for A1 found its
  // account and adds nothing.
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stRotAccountNotFound),
              ElementsAre("ProcessTradeChecksum|0|0", "ProcessTesouroUserOrderList|0|0", "ProcessTradeHistory|0|0"));
  for (const char* line :
       {"#Log#Error       TRoteamentoManager.ProcessTradeChecksum : Error : AccountNotFound BrokerID=5 Conta=ZZ",
        "#Log#Error       TRoteamentoManager.ProcessTesouroUserOrderList : Error : AccountNotFound BrokerID=5 Conta=ZZ",
        "TRoteamentoManager.ProcessTradeChecksum : BrokerID=5 Conta=A1 Checksum=4000000000"}) {
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
  // The summary names the first and the last trade.
  EXPECT_TRUE(m_Log.Contains(
      "#Log#Error       TRoteamentoManager.ProcessTradeHistory : Error : AccountNotFound BrokerID=5 Conta=ZZ "
      "TotalTrades=2 FistDate=" +
      DateTimeToLogStr(EncodeDateTime(2026, 12, 21, 10, 0, 0, 0)) +
      " LastDate=" + DateTimeToLogStr(EncodeDateTime(2026, 12, 22, 11, 0, 0, 0))));
}

// The challenge state of an account reaches it and its back-office listeners; for an account that is not found
// nothing is told.
TEST_F(BackOfficeResults, ChallengeAnswersTellTheBackOfficeListenersOfTheirAccountOnly) {
  Broker(5, {"A1"});
  KrovanAccountChallengeUpdateRec update;
  update.nBrokerID = 5;
  update.strAccount = "A1";
  update.nChallengeID = 12;
  KrovanAccountChallengeInfoRec info;
  info.nBrokerID = 5;
  info.strAccount = "A1";
  info.dBalance = 900;
  // The messages get copies of both records, so changing the records below does not affect what
  // has already been posted.
  Post(TMessage(WM_KROVAN_ACCOUNT_CHALLENGE_RESULT, update));
  Post(TMessage(WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT, info));
  // The second round misses in two ways: the update names an unknown account of a known broker,
  // the info a broker that does not exist.
  update.strAccount = "ZZ";
  info.nBrokerID = 6;
  Post(TMessage(WM_KROVAN_ACCOUNT_CHALLENGE_RESULT, update));
  Post(TMessage(WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT, info));
  PumpMessages();
  // One call for each of the two kinds of answer to A1, and none for the two that missed.
  EXPECT_THAT(m_Listener.lstHeard, ElementsAre("info A1", "info A1"));
  EXPECT_EQ(Account(5, "A1").RiskState().ChallengeData().nChallengeID, 12);
  EXPECT_EQ(Account(5, "A1").RiskState().ChallengeInfo().dBalance, 900);
  TCorretora* broker = nullptr;
  // Looking for the account of broker 6 must not have created that broker.
  EXPECT_FALSE(m_Manager->Brokers().TryGetBrokerByID(6, broker));
}

// A simulator account's reset names its broker in the low half of 64 bits, and frees the orders of that account.
TEST_F(BackOfficeResults, ASimulatorResetFreesTheOrdersOfItsAccount) {
  Broker(5, {"A1"});
  KrovanOrderRec report;
  report.nBrokerID = 5;
  report.strAccountID = "A1";
  report.AssetID = {"PETR4", 'B'};
  report.strClOrdID = "C1";
  report.nVelmarID = 9'001;
  report.Status = TOrderStatus::bstNew;
  report.nQtd = 100;
  report.nTaskID = -1;
  TOrderUpdateType type{};
  bool changed = false;
  // The order is put into the account directly. The two output arguments are required by the call,
  // but their values play no part in this test.
  Account(5, "A1").NewOrderFull(report, type, changed);
  // Makes sure there is an order to free. Without it, the empty list at the end would prove
  // nothing.
  ASSERT_EQ(Account(5, "A1").OrdersToday().size(), 1u);
  // (1 << 32) | 5 is 4294967301. Its low 32 bits are 5, the broker of the account; the 1 in the
  // high half must be ignored, or no broker would be found.
  Post(TMessage(WM_SIMRESETACCOUNT_RESULT,
                TSimResetAccount{.nBrokerID = (std::int64_t{1} << 32) | 5, .strAccount = "A1"}));
  PumpMessages();
  EXPECT_TRUE(Account(5, "A1").OrdersToday().empty());
}

// The back office shows as soon as one broker offers one of its five services; its mere presence is not enough.
TEST_F(BackOfficeResults, TheBackOfficeShowsWhileAnyBrokerOffersOneOfItsServices) {
  // Each call replaces the broker's whole description and returns whether the back office shows
  // afterwards. An empty description therefore withdraws every service offered before.
  const auto describe = [&](std::int32_t nBrokerID, BackOfficeDesc desc) {
    Post(TMessage(WM_KROVAN_BACKOFFICE_DESC, nBrokerID, std::move(desc)));
    PumpMessages();
    return m_Manager->BrokerStates().ShowBackoffice();
  };
  // Three flags are set, among them the one that says a back office exists, but none of them is
  // one of the five services.
  EXPECT_FALSE(describe(5, {.bHasBackOffice = true, .bTestBroker = true, .bHasRendaFixa = true}));
  EXPECT_FALSE(describe(6, {}));
  const std::vector<BackOfficeDesc> services = {{.bHasNotas = true},
                                                {.bHasExtratoCC = true},
                                                {.bHasBalance = true},
                                                {.bHasProventos = true},
                                                {.bHasRelCorretagem = true}};
  for (std::size_t i = 0; i < services.size(); ++i) {
    // One service at a time on broker 7, so each must be enough alone. The empty description after
    // it switches the back office off again, so the next round starts from nothing. The index
    // names the service in a failure.
    EXPECT_TRUE(describe(7, services[i])) << i;
    EXPECT_FALSE(describe(7, {})) << i;
  }
  // Brokers 6 and 5 now both offer a service. When 6 withdraws, 5 still keeps the back office
  // visible, and it goes when 5 withdraws too, so the answer depends on all brokers and not just
  // on the one described last.
  EXPECT_TRUE(describe(6, {.bHasBalance = true}));
  EXPECT_TRUE(describe(5, {.bHasNotas = true}));
  EXPECT_TRUE(describe(6, {}));
  EXPECT_FALSE(describe(5, {}));
}

}  // namespace
}  // namespace velmar::test
