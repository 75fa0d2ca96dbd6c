/*
 * Tests a routing account through the parts reached from it: its waiting cancels, its sub-accounts
 * with their file, and its definitions. Most accounts are owned by the test and not by a broker,
 * so the test decides when one is destroyed. Results are read from accessors, from captured log
 * lines and from messages caught by a recording feed or window. Sub-accounts arrive in two steps,
 * reading the file and then placing what was read in the map, and lookups find nothing until the
 * second step. Tests that touch process-wide counts or handles compare with a starting value or
 * put the old one back.
 */
#include <gmock/gmock.h>

#include "account_fixture.h"
#include "core/deferred_release.h"
#include "core/globals.h"
#include "logging/log_sink.h"
#include "model/routing/history_records.h"
#include "model/routing/live_counts.h"
#include "platform/files.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/common/routing_listeners.h"
#include "support/loops.h"
#include "support/recording_routing_feed.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

using RoutingAccount = AccountFixture;

TEST_F(RoutingAccount, LogsItsCreationWithTheHolderMasked) {
  // The letters kept at each end grow with the length: one for three or four letters, two for six
  // or seven, three from ten on. The stars are always three, so they do not tell how much is
  // hidden: one letter of "ABC", nine of the longest name. A single letter is shown as it is.
  const struct {
    std::string holder;
    std::string masked;
  } cases[] = {{"A", "A"},
               {"ABC", "A***C"},
               {"ABCD", "A***D"},
               {"ABCDEF", "AB***EF"},
               {"ABCDEFG", "AB***FG"},
               {"ABCDEFGHIJ", "ABC***HIJ"},
               {"ABCDEFGHIJKLMNO", "ABC***MNO"}};
  for (const auto& item : cases) {
    const auto account = NewAccount("4321", TUserType::utMaster, {'B', 'F'}, item.holder);
    // The allowed exchanges are logged as character codes, so 'B' and 'F' appear as 66 and 70.
    EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.Create : CorretoraID=12 AccountID=4321 Titular=" + item.masked +
                               " Feed=0 UserType=utMaster Currency=BRL Visible=True Allowed=66,70 Origin=Test"))
        << m_Log.Text();
  }
}

// Moves the stopped clock on by a set time whenever a line holding a text is logged, then passes the line on.
class TClockPushingSink final : private ILogSink {
 public:
  // Members are initialised in the order of their declaration, so the text and the push are ready
  // before this object is installed and can receive a line. Each SetLogSink call returns the sink
  // that it replaces, which is kept for the destructor.
  TClockPushingSink(std::string strText, std::chrono::nanoseconds Push)
      : m_strText(std::move(strText)),
        m_Push(Push),
        m_pDesktop(SetLogSink(TLogFile::lfDesktop, this)),
        m_pMessages(SetLogSink(TLogFile::lfMessages, this)) {}
  // Puts both earlier sinks back; without this the log would go on writing to an object that no
  // longer exists.
  ~TClockPushingSink() override {
    SetLogSink(TLogFile::lfDesktop, m_pDesktop);
    SetLogSink(TLogFile::lfMessages, m_pMessages);
  }

 private:
  void WriteMsg(std::string strMessage) override {
    // The line is written from inside the creation, so the push falls between its start and its
    // end, and the test need not wait a real second. The search has to come before the move below,
    // which gives the text away.
    if (strMessage.find(m_strText) != std::string::npos) clock_control::Advance(m_Push);
    // Lines of both files reach the capture, which takes them from either.
    if (m_pDesktop) m_pDesktop->WriteMsg(std::move(strMessage));
  }

  std::string m_strText;
  std::chrono::nanoseconds m_Push;
  ILogSink* m_pDesktop;
  ILogSink* m_pMessages;
};

// A creation that took more than a second is reported as slow; one of exactly a second is not.
TEST_F(RoutingAccount, ACreationOfMoreThanASecondIsReportedAsSlow) {
  using namespace std::chrono_literals;
  const TTestClock clock;
  // The count covers the whole log of the test, so the case that expects no line has to run before
  // the one that expects one.
  for (const auto& [push, nLines] : {std::pair(std::chrono::nanoseconds(1s), 0), std::pair(1s + 1ns, 1)}) {
    {
      // The inner block ends the sink's life, and so restores the log, before the captured lines
      // are counted.
      const TClockPushingSink sink("TRoteamentoAccount.Create : CorretoraID=", push);
      NewAccount();
    }
    EXPECT_EQ(m_Log.Count("#Per#Main        TRoteamentoAccount.Create :  |"), nLines) << m_Log.Text();
  }
}

// A new protocol version of the routing server changes how the orders' checksums are made, so every account of
// the broker makes them again.
TEST_F(RoutingAccount, ANewProtocolVersionRemakesTheChecksumsOfTheBrokersAccounts) {
  // The broker takes the account over and returns a plain pointer to it. The account has to be in
  // the broker's dictionary, because the version change below is given to the broker and not to
  // the account.
  TRoteamentoAccount* account = m_Broker.Accounts().AddAccountToDictionary(NewAccount(), true, false);
  ASSERT_NE(account, nullptr);
  TRoteamentoOrder& order = AddToday(*account, {.strClOrdID = "C1", .nMessageID = 5});
  ASSERT_EQ(account->Checksum(), 0U);  // the order was put in the list by hand
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
  EXPECT_NE(account->Checksum(), 0U);
  // With a single order of the day, the account's checksum equals that order's.
  EXPECT_EQ(account->Checksum(), order.m_Checksum.Checksum());
}

TEST_F(RoutingAccount, OnlyTheMockedBrokersAccountsStartConsistent) {
  EXPECT_FALSE(NewAccount()->History().OrdersConsistent());
  // Declared before the account that is tied to it, so it is destroyed after that account.
  TCorretora mocked(m_Routing.Brokers().Services(), TCorretora::c_nMockedBrokerID);
  // Built by hand, since the account has to hang on the mocked broker instead of the fixture's.
  const TRoteamentoAccount account(m_Routing.AccountServices(), "Test",
                                   AccountDesc{.strContaID = "1",
                                               .strTitular = "Holder",
                                               .utUserType = TUserType::utOwner,
                                               .pcCurrency = 1,
                                               .atAccType = TAccountType::atCash,
                                               .aotAccountOperationType = TAccountOperationType::aotSimulator},
                                   mocked.AccountBroker());
  EXPECT_TRUE(account.History().OrdersConsistent());
}

TEST_F(RoutingAccount, CountsTheLiveAccountsAndLogsItsEnd) {
  // The count covers the whole process, so the test looks at the difference and not at an absolute
  // number.
  const auto alive = TRoteamentoAccount::LiveCount();
  auto account = NewAccount("4321");
  EXPECT_EQ(TRoteamentoAccount::LiveCount(), alive + 1);
  account.reset();
  EXPECT_EQ(TRoteamentoAccount::LiveCount(), alive);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoAccount.Destroy : CorretoraID=12 AccountID=4321 Feed=0 UserType=utOwner "
                     "CanSave=True SubAccountCount=0 PendingListPosition=nil"))
      << m_Log.Text();
}

TEST_F(RoutingAccount, TheHundredAndFirstAccountTurnsTheDetailedLogsOffForGood) {
  g_bDetailedAccountLog = true;
  std::vector<std::unique_ptr<TRoteamentoAccount>> accounts;
  // Fills up to the limit, counting accounts that were alive before. At exactly the limit the
  // detailed logs are still on; the next account turns them off.
  while (TRoteamentoAccount::LiveCount() < c_nMaxDetailedLogAccounts) {
    accounts.push_back(NewAccount(std::to_string(accounts.size())));
  }
  EXPECT_TRUE(TRoteamentoAccount::DetailedOrderLogging());
  accounts.push_back(NewAccount("last"));
  EXPECT_FALSE(TRoteamentoAccount::DetailedOrderLogging());
  // The count falls below the limit again, yet the logs stay off: the switch works in one
  // direction only.
  accounts.clear();
  EXPECT_FALSE(TRoteamentoAccount::DetailedOrderLogging());
  g_bDetailedAccountLog = true;  // for the tests that follow
}

// A reset used to free the orders while the list of cancels still pointed at them.
TEST_F(RoutingAccount, AResetTakesItsOrdersOutOfTheCancelsThatWait) {
  const auto account = NewAccount("4321", TUserType::utPropOffice);
  auto& a = AddToday(*account, {.strClOrdID = "A", .nVelmarID = 1});
  auto& b = AddToday(*account, {.strClOrdID = "B", .nVelmarID = 2});
  // The first order is handed over twice. The waiting list keeps it once, while the log line
  // repeats the request as it came: "1 2 1" and a count of 3.
  const std::vector<TRoteamentoOrder*> pending{&a, &b, &a};
  account->CancelThenZero().AddPendingCancelOrders(&pending, TOrderOrigin{}, "digest", "");
  ASSERT_NE(account->CancelThenZero().WaitingToCancelOrders(), nullptr);
  EXPECT_THAT(*account->CancelThenZero().WaitingToCancelOrders(), ElementsAre(&a, &b));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoAccount.AddPendingCancelOrders : AccountID=4321 SubAccountID= Feed=0 "
                     "UserType=utPropOffice VelmarID= 1 2 1 QtdPeding=3"))
      << m_Log.Text();

  account->ClearAccountReset("");
  // After the reset the list itself is gone and not just emptied, so a caller has to check the
  // pointer before reading it.
  EXPECT_EQ(account->CancelThenZero().WaitingToCancelOrders(), nullptr);
  EXPECT_TRUE(account->OrdersToday().empty());
  EXPECT_FALSE(account->CancelThenZero().HasWaitingToCancelOrders());
}

TEST_F(RoutingAccount, AResetOfAnUnknownSubAccountClearsTheAccount) {
  const auto account = NewAccount();
  AddToday(*account, {.strClOrdID = "A"});
  // No sub-account was loaded, so the id finds none. The reset then widens to the whole account
  // instead of doing nothing, so an id that does not match costs the account its orders of the
  // day.
  account->ClearAccountReset("nobody");
  EXPECT_TRUE(account->OrdersToday().empty());
}

TEST_F(RoutingAccount, AResetOfASubAccountLeavesTheAccountsOrders) {
  const auto account = NewAccount("4321", TUserType::utPropOffice);
  auto& kept = AddToday(*account, {.strClOrdID = "A", .strSubAccountID = "S1"});
  // The sub-account has to be known before the reset: with an unknown id the reset would clear the
  // whole account, as the test above shows.
  ReplaceFile(SubAccountFilePath(c_nBrokerID, "4321"),
              WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{.strSubAccountID = "S1"}}));
  account->SubAccounts().LoadSubAccountsFromFile();
  account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  ASSERT_NE(account->SubAccounts().GetSubAccountByID("S1"), nullptr);
  const std::vector<TRoteamentoOrder*> pending{&kept};
  account->CancelThenZero().AddPendingCancelOrders(&pending, TOrderOrigin{}, "", "S1");
  // The order carries the id S1 itself, yet it stays in the account's list, and the waiting list
  // goes on pointing at a live order.
  account->ClearAccountReset("S1");
  EXPECT_EQ(account->OrdersToday().size(), 1U);
  EXPECT_THAT(*account->CancelThenZero().WaitingToCancelOrders(), ElementsAre(&kept));
}

// The waiting list only points at orders that the account owns: destroying the account frees each of them once, the
// one waiting for its cancel too, and forgets it before it is freed (under the sanitizers, a freed order read through
// the list would show here).
TEST_F(RoutingAccount, DestroyingAnAccountWithWaitingCancelsFreesThemInOrder) {
  const std::int64_t nLiveBefore = TRoteamentoOrder::LiveCount();
  auto account = NewAccount();
  auto& a = AddToday(*account, {.strClOrdID = "A"});
  AddToday(*account, {.strClOrdID = "B"});
  const std::vector<TRoteamentoOrder*> pending{&a};
  account->CancelThenZero().AddPendingCancelOrders(&pending, TOrderOrigin{}, "", "");
  // A null list of orders is accepted and leaves the waiting list as it was.
  account->CancelThenZero().AddPendingCancelOrders(nullptr, TOrderOrigin{}, "", "");
  EXPECT_THAT(*account->CancelThenZero().WaitingToCancelOrders(), ElementsAre(&a));
  EXPECT_EQ(TRoteamentoOrder::LiveCount(), nLiveBefore + 2);
  account.reset();
  EXPECT_EQ(TRoteamentoOrder::LiveCount(), nLiveBefore);
}

// At DLLFinalize an account's orders outlast it until the teardown has ended, and are freed on another thread then.
TEST_F(RoutingAccount, InATeardownAnAccountsOrdersAreFreedOnceItHasEnded) {
  const std::int64_t nLiveBefore = TRoteamentoOrder::LiveCount();
  {
    const TDeferredRelease teardown;
    auto account = NewAccount();
    AddToday(*account, {.strClOrdID = "A"});
    AddToday(*account, {.strClOrdID = "B"});
    account.reset();
    // The account is already gone here, while both of its orders still count as alive.
    EXPECT_EQ(TRoteamentoOrder::LiveCount(), nLiveBefore + 2);
  }
  // The count may be read only after this wait, because the orders are freed on another thread and
  // could still be alive.
  JoinDeferredRelease();
  EXPECT_EQ(TRoteamentoOrder::LiveCount(), nLiveBefore);
}

// Gives each test an office account with the id 4321 and a way to write the file that this account
// reads. The file has to be written before the load, and the load has to come before the placing.
class SubAccountStore : public AccountFixture {
 protected:
  void WriteFile(TBytes bytes) const { ReplaceFile(SubAccountFilePath(c_nBrokerID, "4321"), bytes); }

  std::unique_ptr<TRoteamentoAccount> m_Account = NewAccount("4321", TUserType::utPropOffice);
};

TEST_F(SubAccountStore, SavesAndLoadsItsSubAccountsInTwoSteps) {
  WriteFile(WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{"S1", "Ana", true, 3}, {"S2", "Bia", false, 4}}));
  m_Account->SubAccounts().LoadSubAccountsFromFile();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadSubAccountsFromFile: Loading 2 SubAccounts from file "));
  // Read but not yet placed.
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1"), nullptr);
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.PopulateDictionaryWithLoadedSubAccountsFromFile Count=2"));
  ASSERT_NE(m_Account->SubAccounts().GetSubAccountByID("S2"), nullptr);
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S2")->SubTitular(), "Bia");
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->SubAccountPlanoID(), 3);
  // A placed sub-account points back at the account whose map holds it.
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->GetMasterAccount(), m_Account.get());

  // Removing hands the sub-account back to the caller instead of destroying it on the spot.
  auto removed = m_Account->SubAccounts().RemoveSubAccountToDictionary("S1");
  ASSERT_NE(removed, nullptr);
  // Saving writes what the map holds now, so the file that began with two records ends with S2
  // alone.
  m_Account->SubAccounts().SaveSubAccountsToFile();
  const auto saved = ReadFileBytes(m_Account->SubAccounts().SubAccountsFileName());
  TSubAccountFileReader reader(saved);
  EXPECT_EQ(reader.Count(), 1);
  EXPECT_EQ(reader.Next().strSubAccountID, "S2");
}

TEST_F(SubAccountStore, ADuplicateIdInTheFileEntersOnce) {
  WriteFile(WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{"S1", "first"}, {"S1", "second"}}));
  const auto alive = TRoteamentoSubAccount::LiveCount();
  m_Account->SubAccounts().LoadSubAccountsFromFile();
  // Loading creates an object for each record without comparing the records with each other, so
  // both S1 objects are alive at this point.
  EXPECT_EQ(TRoteamentoSubAccount::LiveCount(), alive + 2);
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  // Placing keeps the first of the two and destroys the second, whose holder is lost with it.
  EXPECT_EQ(TRoteamentoSubAccount::LiveCount(), alive + 1);
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S1")->SubTitular(), "first");
  EXPECT_EQ(m_Account->SubAccounts().SubAccountItems()->Count(), 1U);
}

TEST_F(SubAccountStore, AnIdThatTheMapHoldsIsSkipped) {
  WriteFile(WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{"S1"}}));
  m_Account->SubAccounts().LoadSubAccountsFromFile();
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  // The id is in the map by now, so this second load logs and skips it while reading. That differs
  // from a duplicate within one file, which is found only when placing.
  m_Account->SubAccounts().LoadSubAccountsFromFile();
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoAccount.LoadSubAccountsFromFile : CorretoraIDCorretora AccountID=4321 "
                     "SubAccountID=S1"))
      << m_Log.Text();
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  EXPECT_EQ(m_Account->SubAccounts().SubAccountItems()->Count(), 1U);
}

TEST_F(SubAccountStore, AnEmptyFileCreatesNoMap) {
  WriteFile(WriteSubAccountFile({}));
  m_Account->SubAccounts().LoadSubAccountsFromFile();
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  // The map is made only when there is something to put in it, so callers have to expect null here
  // and not an empty map.
  EXPECT_EQ(m_Account->SubAccounts().SubAccountItems(), nullptr);
  EXPECT_TRUE(m_Log.Contains("PopulateDictionaryWithLoadedSubAccountsFromFile Count=0"));
}

TEST_F(SubAccountStore, ADamagedFileKeepsTheSubAccountsBeforeTheDamage) {
  auto bytes = WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{"S1"}, {"S2"}});
  // Three bytes off the end leave the record of S1 whole and cut into that of S2.
  bytes.resize(bytes.size() - 3);
  WriteFile(bytes);
  // The exception does not undo the records already read: they wait for the placing step, which
  // still works after the failure.
  EXPECT_THROW(m_Account->SubAccounts().LoadSubAccountsFromFile(), EReadError);
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  EXPECT_NE(m_Account->SubAccounts().GetSubAccountByID("S1"), nullptr);
  EXPECT_EQ(m_Account->SubAccounts().GetSubAccountByID("S2"), nullptr);
}

TEST_F(SubAccountStore, DeletingAllKeepsTheLastSavedFile) {
  WriteFile(WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{"S1"}}));
  m_Account->SubAccounts().LoadSubAccountsFromFile();
  m_Account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  m_Account->SubAccounts().DeleteAllSubAccounts();
  EXPECT_EQ(m_Account->SubAccounts().SubAccountItems(), nullptr);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.DeleteAllSubAccounts: Removendo todas as Subcontas : AccountID=4321"));
  // With no map there is nothing to write, and the file keeps its one record, so a later load can
  // bring the deleted sub-account back.
  m_Account->SubAccounts().SaveSubAccountsToFile();
  const auto saved = ReadFileBytes(m_Account->SubAccounts().SubAccountsFileName());
  EXPECT_EQ(TSubAccountFileReader(saved).Count(), 1);
}

TEST_F(SubAccountStore, TheFileNameEscapesTheAccountId) {
  // The name is the broker's id, an underscore, the escaped account id and the extension.
  // Unescaped, the slash would be taken for a folder, and the file name would lose its first part.
  EXPECT_EQ(ExtractFileName(SubAccountFilePath(7, "a/b")), "7_" + EscapeFileName("a/b") + ".sac");
  EXPECT_EQ(ExtractFileName(m_Account->SubAccounts().SubAccountsFileName()), "12_4321.sac");
}

// Pairs an account with a definition that describes it exactly, so a test can change one field and
// know what made the difference. The account and Definition() have to be edited together: if they
// drift apart, the tests of an equal definition would see a change.
class AccountDefinition : public AccountFixture {
 protected:
  AccountDesc Definition() const {
    return {.strContaID = "4321",
            .strTitular = "Maria Silva",
            .utUserType = TUserType::utOwner,
            .pcCurrency = 1,
            .lstAllowExchange = {'B', 'F'},
            .atAccType = TAccountType::atCash,
            .aotAccountOperationType = TAccountOperationType::aotFunded};
  }

  std::unique_ptr<TRoteamentoAccount> m_Account = NewAccount("4321", TUserType::utOwner, {'B', 'F'}, "Maria Silva");
};

TEST_F(AccountDefinition, AnEqualDefinitionChangesNothingYetEndsThePendingState) {
  m_Account->RequestState().SetIsPending(true);
  m_Account->Files().SetCanSave(false);
  // The result tells whether a value changed. It is false here, yet the call still ends the
  // pending state and allows saving again.
  EXPECT_FALSE(m_Account->Definitions().UpdateDefinition(Definition()));
  EXPECT_FALSE(m_Account->RequestState().IsPending());
  EXPECT_TRUE(m_Account->Files().CanSave());
  // The holder has eleven characters with the space, so three are kept at each end: "Maria Silva"
  // becomes "Mar***lva".
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoAccount.UpdateDefinition IsPendig: CorretoraID=12 AccountID=4321 "
                     "Titular=Mar***lva UserType=utOwner Currency=BRL Allowed=66,70 AccountType="))
      << m_Log.Text();
  // The space before the colon matters: only the line for a real change has it, while the pending
  // line checked above goes on with "IsPendig:".
  EXPECT_FALSE(m_Log.Contains("TRoteamentoAccount.UpdateDefinition : "));
}

TEST_F(AccountDefinition, TheSameExchangesInAnotherOrderAreAChange) {
  auto definition = Definition();
  // The exchanges are compared position by position and not as a set, and the new order is then
  // stored as it came.
  definition.lstAllowExchange = {'F', 'B'};
  EXPECT_TRUE(m_Account->Definitions().UpdateDefinition(definition));
  EXPECT_THAT(m_Account->AllowExchanges(), ElementsAre('F', 'B'));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoAccount.UpdateDefinition : CorretoraID=12 AccountID=4321 Titular=Mar***lva "
                     "UserType=utOwner Currency=BRL Allowed=70,66"));
}

TEST_F(AccountDefinition, AChangeStoresTheValuesAndRefreshesTheDescription) {
  const auto before = TRoteamentoBasicAccount::OfficeOrManagerCount();
  // Asked for once before the change, so that a description kept from this call would show up as
  // outdated afterwards.
  EXPECT_EQ(m_Account->GetAccountDescription().strTitular, "Maria Silva");
  auto definition = Definition();
  definition.strTitular = "Joana";
  definition.utUserType = TUserType::utPropManager;
  definition.aotAccountOperationType = TAccountOperationType::aotChallenge;
  EXPECT_TRUE(m_Account->Definitions().UpdateDefinition(definition));
  EXPECT_EQ(m_Account->GetAccountDescription().strTitular, "Joana");
  EXPECT_EQ(m_Account->UserType(), TUserType::utPropManager);
  EXPECT_TRUE(m_Account->GetIsChallenge());
  // The account turns from an owner into a manager, which adds one to the count. Other accounts
  // may be counted too, hence the difference.
  EXPECT_EQ(TRoteamentoBasicAccount::OfficeOrManagerCount(), before + 1);
}

TEST_F(AccountDefinition, AnAccountThatIsNoOfficeDropsItsSubAccounts) {
  const auto office = NewAccount("4321", TUserType::utPropOffice, {'B', 'F'}, "Maria Silva");
  ReplaceFile(office->SubAccounts().SubAccountsFileName(),
              WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{.strSubAccountID = "S1"}}));
  office->SubAccounts().LoadSubAccountsFromFile();
  office->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  ASSERT_NE(office->SubAccounts().SubAccountItems(), nullptr);
  // The definition names an owner, so the account stops being an office, and its whole map goes
  // with the change of type.
  EXPECT_TRUE(office->Definitions().UpdateDefinition(Definition()));
  EXPECT_EQ(office->SubAccounts().SubAccountItems(), nullptr);
}

TEST_F(AccountDefinition, ASubAccountUserAsksForBothChecksumsEvenWithoutAChange) {
  TRecordingRoutingFeed feed;
  const auto account = NewAccount("4321", TUserType::utSubAccount, {'B', 'F'}, "Maria Silva");
  auto definition = Definition();
  definition.utUserType = TUserType::utSubAccount;
  EXPECT_FALSE(account->Definitions().UpdateDefinition(definition));
  const auto orders = feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_ORDER_CHECKSUM);
  const auto trades = feed.TakeAll<KrovanTradeHistoryRec>(WM_KROVAN_TRADE_CHECKSUM);
  ASSERT_EQ(orders.size(), 1U);
  ASSERT_EQ(trades.size(), 1U);
  EXPECT_EQ(orders[0].nBrokerID, c_nBrokerID);
  EXPECT_EQ(orders[0].strAccountID, "4321");
  // The two requests name the same account but carry different message ids.
  EXPECT_NE(orders[0].nMessageID, trades[0].nMessageID);
  // An owner with an equal definition sends nothing. The earlier requests were already taken out
  // of the feed, so whatever was left would come from this call.
  EXPECT_FALSE(
      NewAccount("1", TUserType::utOwner, {'B', 'F'}, "Maria Silva")->Definitions().UpdateDefinition(Definition()));
  EXPECT_TRUE(feed.Take().empty());
}

TEST_F(AccountDefinition, AnOfficeOrManagerAsksForItsSubAccountsOnAChange) {
  TRecordingRoutingFeed feed;
  for (const auto type : {TUserType::utPropOffice, TUserType::utPropManager}) {
    const auto account = NewAccount("4321", type, {'B', 'F'}, "Maria Silva");
    auto definition = Definition();
    definition.utUserType = type;
    definition.strTitular = "Joana";
    EXPECT_TRUE(account->Definitions().UpdateDefinition(definition));
    // Taking the requests empties them from the feed, so the second check below sees only what the
    // equal definition sends.
    const auto requests = feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_REQUEST_ACCOUNT_SUBACCOUNTS);
    ASSERT_EQ(requests.size(), 1U) << Ord(type);
    EXPECT_EQ(requests[0].nBrokerID, c_nBrokerID);
    EXPECT_EQ(requests[0].strAccountID, "4321");
    // An equal definition asks for nothing.
    EXPECT_FALSE(account->Definitions().UpdateDefinition(definition));
    EXPECT_TRUE(feed.TakeAll<KrovanOrderHistoryRec>(WM_KROVAN_REQUEST_ACCOUNT_SUBACCOUNTS).empty());
  }
}

// The host hears of a rename it asked for once the holder comes back changed, and only then.
TEST_F(AccountDefinition, ARequestedRenameIsToldWhenTheHolderChanges) {
  TRecordingWindow results;
  // A process-wide handle now points at a window that lives only as long as this test.
  g_ApiResultsWindowHandle = results.Handle();
  auto definition = Definition();
  definition.lstAllowExchange = {'B'};
  EXPECT_TRUE(m_Account->Definitions().UpdateDefinition(definition));  // no rename was asked
  m_Account->Definitions().SetRequestedNameChange(true);
  definition.lstAllowExchange = {'B', 'F'};
  EXPECT_TRUE(m_Account->Definitions().UpdateDefinition(definition));  // a change, yet the holder is the same
  // Any change uses up the request, even one that leaves the holder as it was, which is why the
  // request is made again below.
  EXPECT_FALSE(m_Account->Definitions().RequestedNameChange());
  m_Account->Definitions().SetRequestedNameChange(true);
  definition.strTitular = "Joana";
  EXPECT_TRUE(m_Account->Definitions().UpdateDefinition(definition));
  EXPECT_FALSE(m_Account->Definitions().RequestedNameChange());
  auto& messages = results.Messages();
  // Reset before the ASSERT, which on failure leaves the test at once and would keep the handle on
  // a window that is gone.
  g_ApiResultsWindowHandle = NoWindow;
  // Three updates changed something, but only the last one had both an open request and a new
  // holder.
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].ID(), WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN);
  EXPECT_EQ(messages[0].Take<std::int32_t>(), 200);
}

// Notes the accounts whose brokerage is to be computed again. Notices without the brokerage flag
// or of another change type are ignored, so they cannot disturb the expected count.
class TBrokerageListener final : public IFinancialNotifiable {
 public:
  void FinancialResultChange(TCorretora*, TRoteamentoBasicAccount* Account, TFinancialResultChangeType frcType,
                             bool bUpdateBrokerage, const TAssetIdentifier*) override {
    if (bUpdateBrokerage && frcType == TFinancialResultChangeType::frcBoth) lstAccounts.push_back(Account);
  }
  std::vector<TRoteamentoBasicAccount*> lstAccounts;
};

TEST_F(AccountDefinition, EveryDefinitionRecomputesTheBrokerage) {
  TBrokerageListener listener;
  m_Routing.Subscribers().AddFinancialSubscriber(&listener);
  EXPECT_FALSE(m_Account->Definitions().UpdateDefinition(Definition()));
  auto definition = Definition();
  definition.strTitular = "Joana";
  EXPECT_TRUE(m_Account->Definitions().UpdateDefinition(definition));
  // The subscription holds the address of a local object, so it has to end before the test
  // returns; the account is destroyed only after that.
  m_Routing.Subscribers().RemoveFinancialSubscriber(&listener);
  // The account appears twice: once for the definition that changed nothing and once for the new
  // holder.
  EXPECT_THAT(listener.lstAccounts, ElementsAre(m_Account.get(), m_Account.get()));
}

TEST_F(AccountDefinition, BackOfficeDataChangesOnlyWhenAFieldDiffers) {
  BackOfficeAccountDesc data{.strAccountID = "4321", .strEmail = "a@b.c", .nPerfilID = 2};
  // No data was held before, so the first record counts as a change; the same record again does
  // not.
  EXPECT_TRUE(m_Account->Definitions().UpdateBackOfficeDefinition(data));
  EXPECT_FALSE(m_Account->Definitions().UpdateBackOfficeDefinition(data));
  data.nCelular1 = 999;
  EXPECT_TRUE(m_Account->Definitions().UpdateBackOfficeDefinition(data));
  EXPECT_EQ(m_Account->Definitions().AccountInfo()->nCelular1, 999);
  EXPECT_EQ(m_Account->Definitions().AccountInfo()->strAccountID, "4321");
}

TEST_F(AccountDefinition, ARiskUpdateKeepsTheThresholdOfTheHeldRecord) {
  KrovanRiskAccountRec risk{
      .nGroupID = 5, .tmUpdate = TTypeMargem::tmThreshold, .dThreshold = 0.7, .dtLastUpdateThreshold = 46'000};
  EXPECT_TRUE(m_Account->Definitions().UpdateRiskDefinition(&risk));
  // The second record is of another kind and brings a threshold of 0.1. The account still reports
  // a change, but keeps the 0.7 and the date that came with the threshold record.
  risk.tmUpdate = TTypeMargem::tmL1;
  risk.dThreshold = 0.1;
  EXPECT_TRUE(m_Account->Definitions().UpdateRiskDefinition(&risk));
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dThreshold, 0.7);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->dtLastUpdateThreshold, 46'000);
  EXPECT_EQ(m_Account->Definitions().AccountRisk()->tmZeroType, TTypeMargem::tmUnknown);
  // Null removes the held record and counts as a change.
  EXPECT_TRUE(m_Account->Definitions().UpdateRiskDefinition(nullptr));
  EXPECT_EQ(m_Account->Definitions().AccountRisk(), nullptr);
}

TEST_F(AccountDefinition, RiskLimitsAreReplacedOrCleared) {
  const KrovanRiskLimitsUpdateRec limits{.dTotalGuarantee = 100, .dLossLimit = 5};
  EXPECT_TRUE(m_Account->Definitions().UpdateRiskLimits(&limits));
  EXPECT_EQ(m_Account->Definitions().AccountRiskLimits()->dLossLimit, 5);
  EXPECT_TRUE(m_Account->Definitions().UpdateRiskLimits(nullptr));
  // The accessor returns null while no limits are held, so readers have to check it first.
  EXPECT_EQ(m_Account->Definitions().AccountRiskLimits(), nullptr);
}

}  // namespace
}  // namespace velmar::test
