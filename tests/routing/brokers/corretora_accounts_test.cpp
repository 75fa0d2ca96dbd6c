/*
 * Checks how a broker keeps its accounts: how definitions add, change or delete them, how they are
 * looked up, and how a message id leads back to the account of its request. The tests act through
 * m_Broker.Accounts() and then read the account list, the captured log or the returned values.
 * Update calls return whether anything changed, so repeating one with the same data is part of
 * several tests. GetAccountByMessageID can drop the entry it has just answered from, so the order
 * and number of its calls matter: a second call shows what the first one did.
 */
#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/strategy_records.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// Equal arguments give equal definitions, which the tests rely on when they send a known account
// again and expect no change.
AccountDesc Definition(std::string id, bool valid = true, std::string holder = "Ana") {
  AccountDesc account;
  account.strContaID = std::move(id);
  account.strTitular = std::move(holder);
  account.bValid = valid;
  account.pcCurrency = 1;
  account.atAccType = TAccountType::atCash;
  account.aotAccountOperationType = TAccountOperationType::aotFunded;
  return account;
}

// Returns the ids in the order of the container, so a comparison with a list checks the order as
// well as the content.
std::vector<std::string> AccountIDs(const TCorretora& broker) {
  std::vector<std::string> ids;
  for (const auto& id : broker.Accounts().AccountItems().Keys()) ids.push_back(id);
  return ids;
}

// The broker is built from the owner's services, so m_Owner is declared before it and destroyed
// after it. The language is set in the constructor body, when the members already exist.
class CorretoraAccounts : public testing::Test {
 protected:
  CorretoraAccounts() { UseLanguage(TVelmarLanguage::EN_US); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRoutingOwner m_Owner;
  TCorretora m_Broker{m_Owner.BrokerServices(), 7};
  std::string m_strMessage;
};

// The result tells whether the list changed anything. An account missing from a later list stays,
// so a list may be partial.
TEST_F(CorretoraAccounts, AListAddsAndUpdatesButNeverRemoves) {
  EXPECT_TRUE(m_Broker.Accounts().UpdateAccountList({Definition("100"), Definition("200")}, m_strMessage));
  EXPECT_EQ(AccountIDs(m_Broker), (std::vector<std::string>{"100", "200"}));
  EXPECT_TRUE(m_Broker.Accounts().AccountItems().Find("100")->get()->RequestState().IsValid());
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateAccountList : CorretoraID=7 Completo= ContasAdicionadas=2"));

  // 100 is left out, 300 is named twice: first invalid, then valid.
  EXPECT_TRUE(m_Broker.Accounts().UpdateAccountList({Definition("200"), Definition("300", false), Definition("300")},
                                                    m_strMessage));
  // The invalid 300 is logged and passed over without blocking the valid one behind it, so one
  // account is added in this round.
  EXPECT_EQ(AccountIDs(m_Broker), (std::vector<std::string>{"100", "200", "300"}));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.UpdateAccountList : Account=300 CorretoraID=7 m_bCanEraseAccTrue bValid=False"));
  EXPECT_TRUE(m_Log.Contains("ContasAdicionadas=1"));

  // Known and unchanged, or invalid and unknown: no change.
  EXPECT_FALSE(m_Broker.Accounts().UpdateAccountList({Definition("200"), Definition("900", false)}, m_strMessage));
  // 100, 200 and 300 remain, though the last list named neither 100 nor 300; the invalid 900 was
  // not taken in.
  EXPECT_EQ(m_Broker.Accounts().AccountItems().Count(), 3u);
}

TEST_F(CorretoraAccounts, FiveThousandDefinitionsEachBecomeOneAccountInOrder) {
  std::vector<AccountDesc> definitions;
  for (int i = 0; i < 5000; ++i) definitions.push_back(Definition(std::to_string(100'000 + i)));
  const TStopwatch watch;
  EXPECT_TRUE(m_Broker.Accounts().UpdateAccountList(definitions, m_strMessage));
  // The time is taken before the checks, so it covers the update alone. It is only recorded as a
  // test property; no limit is set, so a slow machine cannot fail the test.
  const std::int64_t elapsed = watch.ElapsedNanos();
  ASSERT_EQ(m_Broker.Accounts().AccountItems().Count(), 5000u);
  EXPECT_EQ(m_Broker.Accounts().AccountItems().At(0).first, "100000");
  EXPECT_EQ(m_Broker.Accounts().AccountItems().At(4999).first, "104999");
  for (const auto& [id, account] : m_Broker.Accounts().AccountItems()) {
    ASSERT_EQ(account->AccountID(), id);
    // Compares addresses, so each account must refer to this very broker and not to a copy of it.
    ASSERT_EQ(&account->Corretora(), &m_Broker);
  }
  EXPECT_TRUE(m_Log.Contains("ContasAdicionadas=5000"));
  // Taken again, the same list finds every account and adds none.
  EXPECT_FALSE(m_Broker.Accounts().UpdateAccountList(definitions, m_strMessage));
  RecordProperty("MillisecondsFor5000", std::to_string(elapsed / 1'000'000));
}

// Runs through the outcomes in turn: null and an unknown invalid definition change nothing, a
// valid one adds, the same one again changes nothing, a new holder updates, and an invalid one for
// a known account deletes it. Deletion is the difference from UpdateAccountList, which keeps
// accounts.
TEST_F(CorretoraAccounts, OneDefinitionAddsUpdatesOrDeletesItsAccount) {
  EXPECT_FALSE(m_Broker.Accounts().UpdateAccountDefinition(nullptr));
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateAccountDefinition AccountDef = nil"));

  const AccountDesc invalid = Definition("100", false);
  EXPECT_FALSE(m_Broker.Accounts().UpdateAccountDefinition(&invalid));
  EXPECT_TRUE(m_Broker.Accounts().AccountItems().IsEmpty());

  const AccountDesc valid = Definition("100");
  EXPECT_TRUE(m_Broker.Accounts().UpdateAccountDefinition(&valid));
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateAccountDefinition: [Added] | Broker=7 Account=100 Valid=True"));
  const TRoteamentoAccount* account = m_Broker.Accounts().AccountItems().Find("100")->get();
  EXPECT_TRUE(account->RequestState().IsValid());
  EXPECT_TRUE(account->RequestState().CanRequestData());

  EXPECT_FALSE(m_Broker.Accounts().UpdateAccountDefinition(&valid));
  const AccountDesc renamed = Definition("100", true, "Beatriz");
  EXPECT_TRUE(m_Broker.Accounts().UpdateAccountDefinition(&renamed));
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateAccountDefinition: [Updated] | Broker=7 Account=100 Valid=True"));

  // The account leaves the list here, so the pointer taken above must not be used from this point
  // on.
  EXPECT_TRUE(m_Broker.Accounts().UpdateAccountDefinition(&invalid));
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateAccountDefinition: [Deleted] | Broker=7 Account=100 Valid=False"));
  EXPECT_TRUE(m_Broker.Accounts().AccountItems().IsEmpty());
}

TEST_F(CorretoraAccounts, LookupAndCreationOnDemand) {
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("100", TAccountLookup::alFind, "Test"), nullptr);
  // An empty id is refused even when creation is allowed, so callers must check for null with
  // alFindOrCreate too.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("", TAccountLookup::alFindOrCreate, "Test"), nullptr);
  TRoteamentoAccount* created = m_Broker.Accounts().GetAccountByID("100", TAccountLookup::alFindOrCreate, "Test");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->AccountID(), "100");
  // No definition has arrived for this account, so these ordinals are its starting values and not
  // data from a server.
  EXPECT_EQ(Ord(created->OperationType()), 255);
  EXPECT_EQ(Ord(created->AccountType()), 3);
  // A second call finds the first account and does not replace it, so pointers handed out earlier
  // stay usable.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("100", TAccountLookup::alFindOrCreate, "Test"), created);
  EXPECT_EQ(m_Broker.Accounts().GetBasicAccountByID("100", ""), created);
  // The sub-account has to match too; the main account is not given as a substitute.
  EXPECT_EQ(m_Broker.Accounts().GetBasicAccountByID("100", "SUB"), nullptr);
  EXPECT_EQ(m_Broker.Accounts().GetBasicAccountByID("ACCOUNT", ""), nullptr);
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("1000", TAccountLookup::alFind, "Test"), nullptr);  // ids match exactly

  EXPECT_TRUE(m_Broker.Accounts().RemoveAccountByID("100"));
  // The result tells whether there was an account to remove, so removing twice is harmless and
  // gives false.
  EXPECT_FALSE(m_Broker.Accounts().RemoveAccountByID("100"));
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("100", TAccountLookup::alFind, "Test"), nullptr);
}

// Unlike the lookups, which give null, this returns a filled description for an unknown account,
// made of the broker's own id and the two ids passed in.
TEST_F(CorretoraAccounts, TheDescriptionOfAnUnknownAccountComesFromTheBroker) {
  const TAccountDescription unknown = m_Broker.Accounts().GetAccDescByID("100", "SUB");
  EXPECT_EQ(unknown.nCorretoraID, 7);
  EXPECT_EQ(unknown.strAccountID, "100");
  EXPECT_EQ(unknown.strSubAccountID, "SUB");
  EXPECT_FALSE(unknown.bCorretoraIsTest);  // an access type of batUnknown is no test
  EXPECT_FALSE(unknown.bIsCripto);

  m_Broker.Accounts().UpdateAccountList({Definition("100")}, m_strMessage);
  EXPECT_EQ(m_Broker.Accounts().GetAccDescByID("100", "").strAccountID, "100");
}

// The closing result itself still gets its account; the entry is dropped with that same call. A
// handler therefore has to keep the pointer and not ask again.
TEST_F(CorretoraAccounts, AResultThatClosesARequestForgetsItsAccount) {
  m_Broker.Accounts().UpdateAccountList({Definition("100")}, m_strMessage);
  const TRoteamentoAccount* account = m_Broker.Accounts().AccountItems().Find("100")->get();
  m_Broker.Accounts().RememberMessageAccount(55, "100");

  using enum TMessageResultCode;
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcSentToKrovanProxy, 55), account);
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcSentToMarket, 55), account);
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcAccepted, 55), account);
  // Now only an account that knows the message can answer, and none does.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcAccepted, 55), nullptr);

  for (const TMessageResultCode code : {mrcNotConnectedServer, mrcRejectedKrovan, mrcBlockedByRisk}) {
    // The id 56 can be used in each round because the round before has closed it.
    m_Broker.Accounts().RememberMessageAccount(56, "100");
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(code, 56), account);
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(code, 56), nullptr) << ToString(code);
  }
  m_Broker.Accounts().RememberMessageAccount(57, "100");
  // Neither code 200 nor a demand to update closes the request, so 57 still answers on the second
  // call.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(TMessageResultCode{200}, 57), account);
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcNeedUpdateFromServer, 57), account);
}

// The codes near the edges, such as 199 beside 200, fix where the open ranges begin and end.
TEST_F(CorretoraAccounts, OnlyTheResultsThatEndARequestForgetItsAccount) {
  m_Broker.Accounts().UpdateAccountList({Definition("100")}, m_strMessage);
  const TRoteamentoAccount* account = m_Broker.Accounts().AccountItems().Find("100")->get();
  // Starting, sent on to the proxy, the server, the broker or the market, asked to update, and the codes from 200 on
  // leave the request open; every other code ends it.
  const std::pair<int, bool> cases[] = {{0, true},   {1, false},   {2, true},   {3, false},  {4, true},
                                        {5, false},  {6, true},    {7, false},  {8, true},   {9, false},
                                        {10, false}, {11, false},  {12, false}, {13, true},  {14, false},
                                        {24, false}, {199, false}, {200, true}, {201, true}, {255, true}};
  std::int64_t message = 1000;
  for (const auto& [code, keeps] : cases) {
    SCOPED_TRACE(code);
    // Each code gets a message id of its own, so an entry left open by an earlier case cannot
    // answer for this one.
    ++message;
    m_Broker.Accounts().RememberMessageAccount(message, "100");
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(TMessageResultCode(code), message), account);
    // The first call returns the account in both cases; only this repeated call shows whether the
    // code closed the request.
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(TMessageResultCode(code), message), keeps ? account : nullptr);
  }
}

TEST_F(CorretoraAccounts, RequestsRememberedAfterOthersClosedFindTheirOwnAccounts) {
  // At 30 characters the id is too long for the inline buffer of the common std::string
  // implementations, while "100" and "200" fit. Reusing an entry thus has to work between both
  // kinds of storage.
  const std::string longID = "ACCOUNT-WITH-A-LONG-IDENTIFIER";
  m_Broker.Accounts().UpdateAccountList({Definition("100"), Definition("200"), Definition(longID)}, m_strMessage);
  const TRoteamentoAccount* short100 = m_Broker.Accounts().AccountItems().Find("100")->get();
  const TRoteamentoAccount* short200 = m_Broker.Accounts().AccountItems().Find("200")->get();
  const TRoteamentoAccount* long300 = m_Broker.Accounts().AccountItems().Find(longID)->get();
  using enum TMessageResultCode;

  // More requests close at once than are kept for the next ones.
  for (std::int64_t message = 1; message <= 40; ++message) {
    // Odd messages belong to the long id and even ones to 100. The second batch turns this round,
    // with even ones on the long id and odd ones on 200, so an account left over in a reused entry
    // would be noticed.
    m_Broker.Accounts().RememberMessageAccount(message, message % 2 ? longID : "100");
  }
  for (std::int64_t message = 1; message <= 40; ++message) {
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcAccepted, message), message % 2 ? long300 : short100);
  }
  // New requests, each of another account than the one closed before it; one is remembered again for a third.
  for (std::int64_t message = 41; message <= 80; ++message) {
    m_Broker.Accounts().RememberMessageAccount(message, message % 2 ? "200" : longID);
  }
  // Message 42 was remembered for the long id just before; the later call must replace that
  // account.
  m_Broker.Accounts().RememberMessageAccount(42, "100");
  for (std::int64_t message = 1; message <= 40; ++message) {
    // This code does not close a request, so the question itself cannot be the reason for the
    // null.
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcSentToMarket, message), nullptr) << message;
  }
  for (std::int64_t message = 41; message <= 80; ++message) {
    const TRoteamentoAccount* expected = message == 42 ? short100 : message % 2 ? short200 : long300;
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcSentToMarket, message), expected) << message;
    // The open code before this left the entry in place; this closing code still answers and drops
    // it, and the next call finds nothing.
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcRejectedKrovan, message), expected) << message;
    EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(mrcRejectedKrovan, message), nullptr) << message;
  }
}

// Account and wallet are remembered separately under the same message id. Asking for the wallet
// ends the account's entry, while the wallet can be asked for again.
TEST_F(CorretoraAccounts, AWalletResultForgetsTheAccountButKeepsTheWallet) {
  m_Broker.Accounts().UpdateAccountList({Definition("100")}, m_strMessage);
  m_Broker.Accounts().RememberMessageAccount(60, "100");
  m_Broker.Accounts().RememberMessageWallet(60, 12);
  StrategyResultRec result;
  result.nMessageID = 60;
  EXPECT_EQ(m_Broker.Accounts().GetWalletByMessageID(result), 12);
  // This code would leave a request open, so the null comes from the wallet call above.
  EXPECT_EQ(m_Broker.Accounts().GetAccountByMessageID(TMessageResultCode::mrcSentToBroker, 60), nullptr);
  EXPECT_EQ(m_Broker.Accounts().GetWalletByMessageID(result), 12);
  result.nMessageID = 61;
  // For a message without a wallet the answer is 0, not an error.
  EXPECT_EQ(m_Broker.Accounts().GetWalletByMessageID(result), 0);
}

TEST_F(CorretoraAccounts, MockedAndPendingAccounts) {
  EXPECT_TRUE(m_Broker.Accounts().AddMockedAccount(Definition("M1"), 'F'));
  // The second call is refused as a whole: the exchange reference stays 'F' and does not become
  // 'B'.
  EXPECT_FALSE(m_Broker.Accounts().AddMockedAccount(Definition("M1"), 'B'));
  EXPECT_EQ(m_Broker.Accounts().AccountItems().Find("M1")->get()->Display().ExchangeReference(), 'F');
  EXPECT_FALSE(m_Broker.Accounts().AddMockedAccount(Definition("M2", false), 'F'));
  // The log text has no separators between its parts and is matched exactly as it is written.
  EXPECT_TRUE(m_Log.Contains("TCorretora.AddMockedAccount: Account=M2CorretoraID=7m_bCanEraseAccTruebValid=False"));

  EXPECT_TRUE(m_Broker.Accounts().AddPendingAccount(Definition("P1")));
  const TRoteamentoAccount* pending = m_Broker.Accounts().AccountItems().Find("P1")->get();
  EXPECT_TRUE(pending->RequestState().IsPending());
  // A pending account must not write its files, which is what sets it apart from the accounts
  // added by a list.
  EXPECT_FALSE(pending->Files().CanSave());
  EXPECT_FALSE(m_Broker.Accounts().AddPendingAccount(Definition("P1")));
  EXPECT_FALSE(m_Broker.Accounts().AddPendingAccount(Definition("P2", false)));
  EXPECT_TRUE(m_Log.Contains("TCorretora.AddPendingAccount: Account=P2CorretoraID=7"));
  EXPECT_EQ(AccountIDs(m_Broker), (std::vector<std::string>{"M1", "P1"}));
}

// Two conditions have to hold together: exchange 52 among the account's allowed exchanges and a
// simulator as the broker. 100 fails the second at first, 200 fails the first throughout, and the
// unknown 300 gives false.
TEST_F(CorretoraAccounts, ANewTestAccountTradesOnExchange52AtASimulator) {
  AccountDesc onSimulator = Definition("100");
  onSimulator.lstAllowExchange = {'B', 52};
  m_Broker.Accounts().UpdateAccountList({onSimulator, Definition("200")}, m_strMessage);
  EXPECT_FALSE(m_Broker.Accounts().GetIsNewTest("100"));  // not a simulator broker

  BrokerDesc simulator;
  simulator.batAccessType = TBrokerAccessType::batSimulatorV2;
  // The broker's access type changes after the accounts were added, so the answer must follow the
  // current type and not one stored when the account was made.
  m_Broker.UpdateBrokerDefinition(simulator);
  EXPECT_TRUE(m_Broker.Accounts().GetIsNewTest("100"));
  EXPECT_FALSE(m_Broker.Accounts().GetIsNewTest("200"));
  EXPECT_FALSE(m_Broker.Accounts().GetIsNewTest("300"));
}

TEST_F(CorretoraAccounts, TheDescriptionCacheOfEveryAccountCanBeDropped) {
  m_Broker.Accounts().UpdateAccountList({Definition("100"), Definition("200")}, m_strMessage);
  for (const auto& account : m_Broker.Accounts().AccountItems().Values()) {
    // Called only for its side effect of filling the cache; without it the check after the
    // invalidation would prove nothing.
    account->GetAccountDescription();
    EXPECT_TRUE(account->Identity().AccDescriptionCachedValid());
  }
  m_Broker.Accounts().InvalidateAllAccountCache();
  for (const auto& account : m_Broker.Accounts().AccountItems().Values())
    EXPECT_FALSE(account->Identity().AccDescriptionCachedValid());
}

}  // namespace
}  // namespace velmar
