/*
 * Drives a wallet manager inside a routing manager, mostly the way the server would: records go
 * into its queues or are posted to its window, the message loop runs, and the outcome is read from
 * the wallet dictionaries, a listener's journal, the recorded feed or the log. Queued records take
 * effect when the loop is pumped, so the tests pump before they check. The user's own wallets and
 * those of other logins lie in two dictionaries with different rules. Tests that need stocks,
 * prices or a connected broker use two standalone environments, and the file tests work in a
 * temporary folder.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/byte_writer.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "model/routing/account_records.h"
#include "model/routing/krovan_order_requests.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/recording_routing_feed.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"

namespace velmar {
namespace {

using test::PumpMessages;

// By default the wallet has no broker (-1) and no account, which lets CreateNewWallet accept it
// without any account set up. The name W plus the id and the user 10 reappear in the expected log
// lines.
TNewWallet Wallet(std::int64_t nWalletID, std::int32_t nBrokerID = -1, std::string strAccount = {},
                  TWalletType Type = TWalletType::wtCreatedByUser) {
  TNewWallet record;
  record.nWalletID = nWalletID;
  record.strWalletName = "W" + std::to_string(nWalletID);
  record.nBrokerID = nBrokerID;
  record.strAccountID = std::move(strAccount);
  record.wtWallet = Type;
  record.nUserID = 10;
  return record;
}

// The cleared bFromThisLicense is what sends a record to MAMWallets: Wallet(7) keeps the type
// wtCreatedByUser and still lands there. The signal fields are filled so that they can be
// recognised in the log; a test that needs a certain signal wallet sets it afterwards.
TNewWallet OtherLogin(TNewWallet record) {
  record.bFromThisLicense = false;
  record.nSignalWalletID = 70;
  record.nSignalBrokerID = 71;
  record.strSignalAccountID = "SIG";
  return record;
}

// Lists for the strategy queue pass an empty account and, where wallets are compared, set
// nInstanceID on the result.
WalletHistoryListRec WalletList(std::int32_t nBrokerID, std::string strAccount, std::vector<TNewWallet> wallets) {
  WalletHistoryListRec list;
  list.nBrokerID = nBrokerID;
  list.strAccountID = std::move(strAccount);
  list.lstWallets = std::move(wallets);
  return list;
}

// Broker 3 and account A are fixed, yet the position also reaches wallets made without broker or
// account, because the wallet id finds the wallet. Quantities stay at their defaults; tests that
// look at amounts fill in apIntraday and apConsolidated.
AccountOpenPositionRec OpenPosition(std::int64_t nWalletID, std::string strTicker) {
  AccountOpenPositionRec position;
  position.nBrokerID = 3;
  position.strAccountID = "A";
  position.nWalletID = nWalletID;
  position.AssetID.strTicker = std::move(strTicker);
  position.AssetID.nBolsa = 'B';
  return position;
}

// Writes down what the wallet manager tells its listeners, in the order of the calls. The stored
// pointers are not owned and may outlive their wallets, so tests compare them and do not follow
// them.
class TWalletJournal final : public IWalletNotifiable {
 public:
  void WalletListChange() override { ++nListChanges; }
  void WalletDefinitionChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet, TWalletUpdateType wutType,
                              const IRequestSender*) override {
    lstDefinitions.push_back({AccDesc.nWalletID, Wallet, wutType});
  }
  void WalletPositionChange(const TAccountDescription&, TWalletPosition* Wallet,
                            TRoteamentoWalletAsset* WalletAsset) override {
    // -1 stands for a notification without a wallet. The asset is null when the change is not
    // about one asset, as after a full list.
    lstPositions.emplace_back(Wallet ? Wallet->WalletID() : -1, WalletAsset);
  }
  void WalletStatusChange(const TAccountDescription&, TWalletPosition*) override {}

  std::vector<std::pair<std::int64_t, TRoteamentoWalletAsset*>> lstPositions;
  // The id is kept beside the pointer because removals and refusals come with a null wallet, and
  // then the description alone tells which wallet is meant.
  struct TDefinition {
    std::int64_t nWalletID;
    TWalletPosition* Wallet;
    TWalletUpdateType wutType;
  };
  int nListChanges = 0;
  std::vector<TDefinition> lstDefinitions;
};

class WalletManagerTest : public testing::Test {
 protected:
  WalletManagerTest() {
    // The transfer and refusal tests compare English message texts, so the language is set before
    // anything can be logged by a test.
    UseLanguage(TVelmarLanguage::EN_US);
    Wallets().AfterCreate();
    Wallets().AddWalletSubscriber(&m_Journal);
  }
  // m_Journal is declared after m_Manager and is therefore destroyed first. Unsubscribing here
  // keeps the manager from holding a pointer to a dead listener while it shuts down.
  ~WalletManagerTest() override { Wallets().RemoveWalletSubscriber(&m_Journal); }

  TWalletManager& Wallets() { return *m_Manager.GetWalletManager(); }
  // SafePost merely queues the message; the pump runs its handler before Post returns, so a test
  // may check the result on its next line.
  void Post(TMessage message) {
    SafePost(Wallets().Handle(), std::move(message));
    PumpMessages();
  }
  // Broker 3 with the given accounts, as the server lists them.
  void Accounts(std::vector<std::string> ids) {
    // The list goes to the routing manager's window, not to the wallet manager's. Its arrival
    // makes broker 3 and its accounts known, and it also sets free the wallets that were waiting
    // for them.
    std::vector<AccountDesc> accounts;
    for (const std::string& id : ids) accounts.push_back(AccountDesc{.strContaID = id, .bValid = true});
    SafePost(m_Manager.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{3}, std::move(accounts)));
    PumpMessages();
  }
  bool Own(std::int64_t id) { return Wallets().Wallets().contains(id); }
  bool Managed(std::int64_t id) { return Wallets().MAMWallets().contains(id); }

  // Members are built in this order and destroyed in reverse, so the folder, the clock and the log
  // are there before the manager is made and are still there while it is taken down.
  test::TLeftoversDropped m_Leftovers;
  TTempDataFolder m_Folder;
  test::TTestClock m_Clock;
  TLogCapture m_Log;
  TRoteamentoManager m_Manager{nullptr, g_DataLoader};
  TWalletJournal m_Journal;
};

// Registry.

TEST_F(WalletManagerTest, OnlyTheUsersWalletsWithBrokerAndAccountAreChecked) {
  // Broker 3 and account A are the ones that exist; broker 9 and account B below are unknown.
  Accounts({"A"});
  struct TCase {
    TNewWallet Record;
    bool bCreated;
    const char* strError;
  };
  // This record names an existing broker and account, so the delete mark alone is the reason for
  // its refusal.
  TNewWallet deleted = Wallet(4, 3, "A");
  deleted.bDelete = true;
  const std::vector<TCase> cases = {
      {Wallet(1), true, nullptr},               // no broker
      {Wallet(2, 3), true, nullptr},            // no account
      {Wallet(3, 3, "A"), true, nullptr},       // both exist
      {deleted, false, " Error= Delete=True"},  // removed by the server
      {Wallet(5, 9, "A"), false, " Error= Corretora=nil"},
      {Wallet(6, 3, "B"), false, " Error= Account=nil"},
      {OtherLogin(Wallet(7, 9, "X")), true, nullptr},  // another login's: never checked
  };
  // Each case is copied out of the const vector, which gives CreateNewWallet a record that it may
  // modify.
  for (TCase c : cases) {
    TWalletPosition* wallet = Wallets().CreateNewWallet(c.Record, true);
    EXPECT_EQ(wallet != nullptr, c.bCreated) << c.Record.nWalletID;
    if (c.strError) {
      EXPECT_TRUE(m_Log.Contains("TWalletManager.CreateNewWallet : WalletID=" + std::to_string(c.Record.nWalletID) +
                                 " UserID=10 Name=W" + std::to_string(c.Record.nWalletID) + c.strError))
          << m_Log.Text();
    }
  }
  EXPECT_TRUE(Own(1) && Own(2) && Own(3));
  EXPECT_TRUE(Managed(7));
  EXPECT_FALSE(Own(7));
  EXPECT_TRUE(
      m_Log.Contains("WalletID=7 WalletName=W7 WalletType=CreatedByUser BrokerID=9 AccountID=X SubAccountID= "
                     "SignalWalletID=70 SignalBrokerID=71 SignalAccountID=SIG"))
      << m_Log.Text();
  // Wallets 1, 2 and 3 are counted. The refused ones and the managed wallet 7 do not enter the
  // count.
  EXPECT_EQ(g_nWalletCount, 3);
}

TEST_F(WalletManagerTest, LookupsAndSearchIds) {
  // Both wallets lie at broker 3 without an account. They differ in kind and sub-account, which is
  // what the two lookups below tell apart.
  TNewWallet general = Wallet(1, 3, "");
  general.wtWallet = TWalletType::wtGeneralWallet;
  general.strSubAccountID = "S";
  TNewWallet plain = Wallet(2, 3, "");
  Wallets().CreateNewWallet(general, true);
  Wallets().CreateNewWallet(plain, true);

  std::vector<TWalletPosition*> found;
  // Only wallet 2 answers to the empty sub-account; the general wallet carries S. No match returns
  // false and leaves the list empty.
  EXPECT_TRUE(Wallets().TryGetWallets(3, "", "", found));
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found.front()->WalletID(), 2);
  std::vector<TWalletPosition*> none;
  EXPECT_FALSE(Wallets().TryGetWallets(4, "", "", none));
  EXPECT_TRUE(none.empty());

  // The general wallet ignores the sub-account.
  TWalletPosition* byDefault = Wallets().GetWalletDefault(TAccountDescription(3, "", "other"));
  ASSERT_NE(byDefault, nullptr);
  EXPECT_EQ(byDefault->WalletID(), 1);
  // Broker 9 and account X fit no wallet here, but the description carries the id 2, and the id is
  // enough.
  EXPECT_EQ(Wallets().GetWalletByDescription(TAccountDescription(9, "X", "", 2))->WalletID(), 2);

  // Search ids start at 1 and rise by one with each call.
  EXPECT_EQ(Wallets().GetNewSearchID(), 1);
  EXPECT_EQ(Wallets().GetNewSearchID(), 2);
  EXPECT_EQ(Wallets().GetNewSearchID(), 3);
}

// Two records with the same id are added to each dictionary. Among the own wallets the second
// replaces the first and the count stays 1, whereas among the managed ones the second is dropped
// and the name stays W9.
TEST_F(WalletManagerTest, TheOwnDictionaryKeepsTheLastWalletOfAnIdAndTheManagedOneTheFirst) {
  TNewWallet first = Wallet(8);
  TNewWallet second = Wallet(8);
  second.strWalletName = "again";
  Wallets().CreateNewWallet(first, true);
  Wallets().CreateNewWallet(second, true);
  ASSERT_TRUE(Own(8));
  EXPECT_EQ(Wallets().Wallets().at(8)->WalletName(), "again");
  EXPECT_EQ(g_nWalletCount, 1);

  TNewWallet managed = OtherLogin(Wallet(9));
  TNewWallet managedAgain = OtherLogin(Wallet(9));
  managedAgain.strWalletName = "again";
  Wallets().CreateNewWallet(managed, true);
  Wallets().CreateNewWallet(managedAgain, true);
  ASSERT_TRUE(Managed(9));
  EXPECT_EQ(Wallets().MAMWallets().at(9)->WalletName(), "W9");
  EXPECT_EQ(g_nWalletCount, 1);  // the managed wallets are not counted

  // A wallet without an id is kept, and reported.
  TNewWallet unnamed = Wallet(0);
  TNewWallet managedUnnamed = OtherLogin(Wallet(0));
  Wallets().CreateNewWallet(unnamed, true);
  Wallets().CreateNewWallet(managedUnnamed, true);
  EXPECT_TRUE(Own(0) && Managed(0));
  // The own wallets 8 and 0 make 2; the managed wallet 0 adds nothing.
  EXPECT_EQ(g_nWalletCount, 2);
  EXPECT_TRUE(m_Log.Contains("#Silent#TWalletManager.AddWalletToDictionary : WalletID=0 ")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("#Silent#TWalletManager.AddWalletToMAMDictionary : WalletID=0 ")) << m_Log.Text();

  // A removal hands back the wallet that it took out, so a non-null result means that the id was
  // found. Taking out 8 leaves wallet 0 as the one counted.
  EXPECT_NE(Wallets().RemoveWalletFromDictionary(-1, "", 8), nullptr);
  EXPECT_EQ(g_nWalletCount, 1);
  EXPECT_NE(Wallets().RemoveWalletFromMAMDictionary(9), nullptr);
  EXPECT_FALSE(Own(8) || Managed(9));
}

// The window procedure.

TEST_F(WalletManagerTest, AHandlerThatFailsIsReportedWithItsMessageName) {
  // The handler expects a WalletResultRec and gets a string. The failure must be caught around the
  // handler and logged with the message's name, so that the loop can go on to the next message.
  Post(TMessage(WM_WALLET_MESSAGE_RETURN, std::string("not a result")));
  EXPECT_EQ(m_Log.Count("#Silent#TWalletManager.ProcessMessage : Message=WM_WALLET_MESSAGE_RETURN ERROR="), 1)
      << m_Log.Text();
  Post(TMessage(WM_WALLET_SEARCH_QUERY));  // not one of the window's
  // Still the one error from before: a message that the window does not handle is passed over
  // without a report.
  EXPECT_EQ(m_Log.Count("#Silent#"), 1);
}

// Position intake.

TEST_F(WalletManagerTest, AWakeUpTakesFiftyOnePositionsAndPostsItselfForTheRest) {
  // Wallet 500 does not exist, so each position that is processed leaves exactly one NOT FOUND
  // line, and counting these lines counts the positions taken.
  for (int i = 0; i < 60; ++i) Wallets().Intake().SafeAddWalletOpenPosition(OpenPosition(500, "T" + std::to_string(i)));
  // One wake-up for the burst.
  std::optional<TMessage> wakeUp = TMessageLoop::Current().TryGet();
  // One message is taken by hand instead of pumping, because the pump would also run the follow-up
  // that the first wake-up posts and hide the limit of 51.
  ASSERT_TRUE(wakeUp);
  TMessageLoop::Dispatch(*wakeUp);
  // Every one of them waits for wallet 500.
  EXPECT_EQ(m_Log.Count("TWalletManager.UpdateOpenPosition : WALLET NOT FOUND : WalletID=500"), 51) << m_Log.Text();
  // The follow-up takes the remaining 9: 51 + 9 = 60 lines in two rounds of processing.
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TWalletManager.UpdateOpenPosition : WALLET NOT FOUND : WalletID=500"), 60);
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessWalletOpenPosition : Processing"), 2);
}

TEST_F(WalletManagerTest, APositionWaitsForItsWalletAndALaterOneOfTheSameKeyReplacesIt) {
  Wallets().Intake().SafeAddWalletOpenPosition(OpenPosition(8, "PETR4"));
  Wallets().Intake().SafeAddWalletOpenPosition(OpenPosition(8, "PETR4"));
  Wallets().Intake().SafeAddWalletOpenPosition(OpenPosition(8, "VALE3"));
  PumpMessages();
  // Clears the NOT FOUND lines of the first attempt, so that the counts below cover only what
  // happens once wallet 8 exists.
  m_Log.Take();
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, Wallet(8)));
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessPendingPosition : Begin"), 1) << m_Log.Text();
  // Three positions waited, two of them for the same wallet and asset. The later PETR4 took the
  // place of the earlier one, so two are applied: PETR4 and VALE3.
  EXPECT_EQ(m_Log.Count("TWalletManager.UpdateOpenPosition : WalletID=8"), 2) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("WALLET NOT FOUND"), 0);
}

// List reconciliation.

TEST_F(WalletManagerTest, AFullListRemovesEveryUnnamedWalletOfItsBroker) {
  Accounts({"A", "B"});
  // Dereferencing the temporary unique_ptr yields a modifiable record without a named variable.
  // The temporary lives until the end of the statement, so the record is valid throughout the
  // call.
  Wallets().CreateNewWallet(*std::make_unique<TNewWallet>(Wallet(1, 3, "A")), true);
  TNewWallet otherAccount = Wallet(2, 3, "B");
  Wallets().CreateNewWallet(otherAccount, true);
  TNewWallet named = Wallet(3, 3, "A");
  Wallets().CreateNewWallet(named, true);
  TNewWallet otherBroker = Wallet(4);
  Wallets().CreateNewWallet(otherBroker, true);
  // A named wallet with the delete mark is removed just like one that is not named at all.
  TNewWallet removed = Wallet(3, 3, "A");
  removed.bDelete = true;

  Wallets().Intake().PositionChange();  // every wallet joins the group of its account and kind
  // The group's key is made of broker, account and kind. Wallets 1 and 3 share it, hence the size
  // of 2; wallet 2 belongs to account B.
  ASSERT_NE(Wallets().WalletGroup()->GetGroupPosition("3_A_CreatedByUser"), nullptr);
  ASSERT_EQ(Wallets().WalletGroup()->GetGroupPosition("3_A_CreatedByUser")->WalletPositions().size(), 2U);

  // The list is sent for account A, but the comparison covers all of broker 3. Wallets 1 and 2 go
  // because they are not named and 3 because it is marked deleted, which gives nRemoved=3; 5 is
  // new. Wallet 4 has no broker and is not touched.
  Wallets().Lists().SafeAddWalletHistoryFull(WalletList(3, "A", {Wallet(5, 3, "A"), removed}));
  PumpMessages();
  // The group lets go of the removed wallets; a later change finds only the ones that are left.
  EXPECT_TRUE(Wallets().WalletGroup()->GetGroupPosition("3_A_CreatedByUser")->WalletPositions().empty());
  Wallets().Intake().PositionChange();
  EXPECT_EQ(Wallets().WalletGroup()->GetGroupPosition("3_A_CreatedByUser")->WalletPositions().size(), 1U);
  EXPECT_FALSE(Own(1));
  EXPECT_FALSE(Own(2));  // of account B, yet of the same broker
  EXPECT_FALSE(Own(3));
  EXPECT_TRUE(Own(4));
  EXPECT_TRUE(Own(5));
  EXPECT_TRUE(m_Log.Contains("nNew=1 nRemoved=3 nUpdated=0 nPending=0")) << m_Log.Text();
  // One new and three removed wallets make a single notification for the list as a whole. The
  // direct CreateNewWallet calls at the start raised none.
  EXPECT_EQ(m_Journal.nListChanges, 1);
}

// A wake-up takes at most 51 lists; the broker's list wakes itself again only while lists remain, the strategy list
// always, and tells the wallet listeners on every wake-up.
TEST_F(WalletManagerTest, AFullListWakeUpTakesFiftyOneLists) {
  // Runs a single message and tells whether there was one. This separates one wake-up from the
  // next and shows when the queue has run dry.
  const auto dispatchOne = [] {
    std::optional<TMessage> message = TMessageLoop::Current().TryGet();
    if (!message) return false;
    TMessageLoop::Dispatch(*message);
    return true;
  };
  // One list more than a wake-up takes: the first handles 51 and posts itself again, the second
  // handles the last one and posts nothing.
  for (int i = 0; i < 52; ++i) Wallets().Lists().SafeAddWalletHistoryFull(WalletList(3, "A", {}));
  ASSERT_TRUE(dispatchOne());
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessWalletHistoryFull : BrokerID=3"), 51);
  EXPECT_EQ(m_Journal.nListChanges, 1);
  ASSERT_TRUE(dispatchOne());
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessWalletHistoryFull : BrokerID=3"), 52);
  EXPECT_EQ(m_Journal.nListChanges, 2);
  EXPECT_FALSE(dispatchOne()) << "the second wake-up emptied the queue and posted nothing";

  m_Journal.nListChanges = 0;
  // Exactly one wake-up's worth. The first takes all 51 and posts itself again all the same, which
  // is where this queue differs from the broker's.
  for (int i = 0; i < 51; ++i) Wallets().Lists().SafeAddWalletStrategyHistoryFull(WalletList(3, "", {}));
  ASSERT_TRUE(dispatchOne());
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessWalletStrategyHistoryFull : BrokerID=3"), 51);
  ASSERT_TRUE(dispatchOne()) << "posted again although nothing is left";
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessWalletStrategyHistoryFull : BrokerID=3"), 51);
  // The second wake-up finds no list and still tells the listeners, which makes 2. It then posts
  // no third message, so the chain ends here.
  EXPECT_EQ(m_Journal.nListChanges, 2);
  EXPECT_FALSE(dispatchOne());
}

TEST_F(WalletManagerTest, AWalletThatWaitsForItsAccountAppearsWithIt) {
  // Broker 3 is not known yet. A direct CreateNewWallet would refuse this record, but a list keeps
  // it as pending until the account list arrives, as otherwise the wallet would be lost whenever
  // the two lists come in this order.
  Wallets().Lists().SafeAddWalletHistoryFull(WalletList(3, "A", {Wallet(1, 3, "A")}));
  PumpMessages();
  EXPECT_FALSE(Own(1));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.UpdateFullHistory : PENDING : WalletID=1")) << m_Log.Text();
  Accounts({"A"});
  EXPECT_TRUE(Own(1));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.ProcessPendingFullHistory : TotalWallets=1 nNew=1 nPending=0"));
}

TEST_F(WalletManagerTest, AnAcceptedCreationGivesItsMessageIdToTheNextWalletOnly) {
  // The accepted result arrives before the definition of the wallet, so its message id has to be
  // remembered. The next wallet that is made uses it up, and wallet 2 is left with -1, which means
  // none.
  WalletResultRec accepted;
  accepted.nMessageID = 4711;
  accepted.nWalletID = 1;
  accepted.ResultCode = TMessageResultCode::mrcAccepted;
  Post(TMessage(WM_WALLET_MESSAGE_RETURN, accepted));
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, Wallet(1)));
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, Wallet(2)));
  ASSERT_TRUE(Own(1) && Own(2));
  EXPECT_EQ(Wallets().Wallets().at(1)->Flags().ReceivedMsgID(), 4711);
  EXPECT_EQ(Wallets().Wallets().at(2)->Flags().ReceivedMsgID(), -1);

  accepted.nMessageID = 4712;
  Post(TMessage(WM_WALLET_MESSAGE_RETURN, accepted));
  // Wallet 1 exists by now, so the new id goes straight to it and its listeners hear an update.
  EXPECT_EQ(Wallets().Wallets().at(1)->Flags().ReceivedMsgID(), 4712);
  // Two creations and this update. The first result found no wallet and told nobody.
  ASSERT_EQ(m_Journal.lstDefinitions.size(), 3U);
  EXPECT_EQ(m_Journal.lstDefinitions.back().wutType, TWalletUpdateType::wutUpdated);
}

TEST_F(WalletManagerTest, AnAcceptedResultRenamesAWalletNotBeingEditedAndARefusalNamesNoWallet) {
  Wallets().CreateNewWallet(*std::make_unique<TNewWallet>(Wallet(1)), true);
  Wallets().CreateNewWallet(*std::make_unique<TNewWallet>(Wallet(2)), true);
  // Wallet 2 gets an execution status that protects its name: the accepted result does not rename
  // it, though its message id is still taken over.
  Wallets().Wallets().at(2)->Flags().SetExecutionStatus(2);
  WalletResultRec accepted;
  accepted.nMessageID = 30;
  accepted.strWalletName = "renamed";
  accepted.ResultCode = TMessageResultCode::mrcAccepted;
  for (const std::int64_t id : {1, 2}) {
    accepted.nWalletID = id;
    Post(TMessage(WM_WALLET_MESSAGE_RETURN, accepted));
  }
  EXPECT_EQ(Wallets().Wallets().at(1)->WalletName(), "renamed");
  EXPECT_EQ(Wallets().Wallets().at(2)->WalletName(), "W2");
  EXPECT_EQ(Wallets().Wallets().at(2)->Flags().ReceivedMsgID(), 30);
  accepted.nWalletID = 1;
  // An empty name in an accepted result means that there is no new name; it must not wipe out the
  // existing one.
  accepted.strWalletName.clear();
  Post(TMessage(WM_WALLET_MESSAGE_RETURN, accepted));
  EXPECT_EQ(Wallets().Wallets().at(1)->WalletName(), "renamed");

  WalletResultRec refused;
  refused.nMessageID = 31;
  refused.nWalletID = 9;
  refused.ResultCode = TMessageResultCode::mrcRejectedKrovan;
  Post(TMessage(WM_WALLET_MESSAGE_RETURN, refused));
  // Three accepted results and the refusal make four entries. The two wallets made directly
  // through CreateNewWallet were not announced.
  ASSERT_EQ(m_Journal.lstDefinitions.size(), 4U);
  EXPECT_EQ(m_Journal.lstDefinitions.back().wutType, TWalletUpdateType::wutRejectedCreation);
  EXPECT_EQ(m_Journal.lstDefinitions.back().nWalletID, 9);
  // No wallet 9 was ever made, so listeners get a null wallet and must read the id from the
  // description.
  EXPECT_EQ(m_Journal.lstDefinitions.back().Wallet, nullptr);
  // A refusal leaves no message id for the next wallet.
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, Wallet(9)));
  ASSERT_TRUE(Own(9));
  EXPECT_EQ(Wallets().Wallets().at(9)->Flags().ReceivedMsgID(), -1);
}

TEST_F(WalletManagerTest, ARemovedWalletIsAnnouncedWithItsDescriptionAlone) {
  // With an empty account the record is accepted although broker 3 is not known, so this test
  // needs no account list.
  TNewWallet record = Wallet(6, 3, "");
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, record));
  record.bDelete = true;
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, record));
  EXPECT_FALSE(Own(6));
  ASSERT_EQ(m_Journal.lstDefinitions.size(), 2U);
  // The listener is told with a null wallet, so it has to identify what was removed by the
  // description and cannot read anything from the wallet itself.
  EXPECT_EQ(m_Journal.lstDefinitions[1].wutType, TWalletUpdateType::wutRemoved);
  EXPECT_EQ(m_Journal.lstDefinitions[1].nWalletID, 6);
  EXPECT_EQ(m_Journal.lstDefinitions[1].Wallet, nullptr);
}

TEST_F(WalletManagerTest, AStrategyListRemovesAFollowerThatItNoLongerNames) {
  TNewWallet master = OtherLogin(Wallet(20, 3, "M", TWalletType::wtSignalMAM));
  TNewWallet follower = OtherLogin(Wallet(21, 3, "F", TWalletType::wtFollowerMAM));
  // Master and follower share instance 4, and the list below speaks for that instance. Without the
  // shared id the list would say nothing about the follower.
  master.nInstanceID = follower.nInstanceID = 4;
  // Replaces the 70 that OtherLogin sets, so that the follower really follows wallet 20.
  follower.nSignalWalletID = 20;
  follower.wssStatus = TWalletRunStatus::wssRunning;
  Wallets().CreateNewWallet(master, true);
  Wallets().CreateNewWallet(follower, true);
  TMultiAccountManagementManager* mam = MultiAccountManagementManager();
  ASSERT_NE(mam, nullptr);
  // The follower relations are worked out from the wallets here; HasWalletFollowerActive answers
  // from that structure, so it has to be built before the check.
  mam->BuildStructure();
  ASSERT_TRUE(mam->HasWalletFollowerActive(20));

  // The list names the master alone. Wallet 21 is missing from it and is therefore removed,
  // although nothing marked it as deleted.
  WalletHistoryListRec list = WalletList(3, "", {master});
  list.nInstanceID = 4;
  Wallets().Lists().SafeAddWalletStrategyHistoryFull(std::move(list));
  PumpMessages();
  EXPECT_TRUE(Managed(20));
  EXPECT_FALSE(Managed(21));
  // The structure was built again without the freed follower.
  EXPECT_FALSE(mam->HasWalletFollowerActive(20));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.UpdateFullHistoryStrategy : INVALID : WalletID=21")) << m_Log.Text();
}

TEST_F(WalletManagerTest, ARemovalOfAnUnknownWalletOfAnotherLoginCreatesNothing) {
  // The record is both unknown and marked deleted. It has to be passed over with a log line;
  // treating it like any unknown wallet would create the very wallet that the server wants gone.
  TNewWallet removal = OtherLogin(Wallet(9));
  removal.bDelete = true;
  removal.nInstanceID = 4;
  WalletHistoryListRec list = WalletList(3, "", {removal});
  list.nInstanceID = 4;
  Wallets().Lists().SafeAddWalletStrategyHistoryFull(std::move(list));
  PumpMessages();
  EXPECT_FALSE(Managed(9));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.UpdateFullHistoryStrategy : NOT FOUND : WalletID=9")) << m_Log.Text();
}

TEST_F(WalletManagerTest, AManagedWalletThatWaitedMovesToTheOwnWallets) {
  // A wallet of another login is not checked against brokers and accounts, so it is held at once
  // even though broker 3 is unknown. The user's own definition of the same id has to wait.
  Wallets().CreateNewWallet(*std::make_unique<TNewWallet>(OtherLogin(Wallet(5, 3, "A"))), true);
  ASSERT_TRUE(Managed(5));
  // The user's own definition of the same wallet, before its account is known.
  Wallets().Lists().SafeAddWalletHistoryFull(WalletList(3, "A", {Wallet(5, 3, "A")}));
  PumpMessages();
  // The arrival of the account makes the own wallet and must take the managed one out in the same
  // course, since id 5 may be held by one dictionary only.
  Accounts({"A"});
  EXPECT_TRUE(Own(5));
  EXPECT_FALSE(Managed(5));  // one owner only; the sanitizer build catches a second free
}

// Service events.

TEST_F(WalletManagerTest, OnlyALeapFromDisconnectedToConnectedAsksForEverything) {
  using enum TBrokerConnectionState;
  struct TStep {
    TBrokerConnectionState State;
    bool bChanged;
    bool bAsks;
  };
  // The steps run one after another on the same manager, so each starts from the state that the
  // step before it left. The second hcsBrokerConnected is no change: it returns false and logs
  // nothing.
  const std::vector<TStep> steps = {
      {hcsConnecting, true, false}, {hcsBrokerConnected, true, true}, {hcsBrokerConnected, false, false},
      {hcsConnected, true, false},  {hcsDisconnected, true, false},   {hcsBrokerDisconnected, true, true},
  };
  for (const TStep& step : steps) {
    // The log is emptied before each step, so a line that is found belongs to this step.
    m_Log.Take();
    EXPECT_EQ(Wallets().ChangeSarvellState(step.State), step.bChanged) << EnumName(step.State);
    EXPECT_EQ(m_Log.Contains("TWalletManager.ChangeSarvellState : OldState="), step.bChanged);
  }
  EXPECT_EQ(Wallets().SarvellState(), hcsBrokerDisconnected);
}

TEST_F(WalletManagerTest, ANewDayReachesOnlyTheWalletsOfBrokersThatCountTimeAsItDoes) {
  Accounts({"A"});
  // Wallet 1 belongs to the existing broker 3. Wallet 2 names broker 9, which does not exist, and
  // is accepted because it has no account.
  TNewWallet local = Wallet(1, 3, "A");
  TNewWallet noBroker = Wallet(2, 9, "");
  Wallets().CreateNewWallet(local, true);
  Wallets().CreateNewWallet(noBroker, true);
  // An ended subscription is how the tests below see that a new day has reached a wallet.
  const auto subscribed = [&](std::int64_t id) {
    return Wallets().Wallets().at(id)->Reports().SubscribeStatus() != TOperationSubscribeStatus::ossNotSubscribed;
  };
  KrovanReportPerformance subscription;
  subscription.nMessageID = -1;  // the answer to a subscription
  const auto subscribeAll = [&] {
    for (const std::int64_t id : {1, 2})
      Wallets().Wallets().at(id)->Reports().SubscribeResultReportPerformance(subscription, false);
  };
  subscribeAll();
  ASSERT_TRUE(subscribed(1) && subscribed(2));

  // Of the three calls only the last fits broker 3: this one differs in its flag and the next one
  // in its time zone. All three write their start and end lines, whether or not a wallet was
  // concerned.
  Wallets().DateChanged(true, -100);  // broker 3 keeps local time
  EXPECT_TRUE(subscribed(1) && subscribed(2));
  Wallets().DateChanged(false, 5);  // no broker of that time zone
  EXPECT_TRUE(subscribed(1) && subscribed(2));
  Wallets().DateChanged(false, -100);
  EXPECT_FALSE(subscribed(1));
  EXPECT_TRUE(subscribed(2)) << "a wallet whose broker is not there has no day to start";
  EXPECT_EQ(m_Log.Count("TWalletManager.DateChanged : Start"), 3);
  EXPECT_EQ(m_Log.Count("TWalletManager.DateChanged : End"), 3);

  // A lost connection ends every subscription and every instance's validity, and drops the waiting positions.
  subscribeAll();
  Wallets().CopyQueries().GetInstanceInfo(4, true)->SetIsValid(true);
  // No wallet 77 exists, so this position is left waiting. When the wallet arrives after the
  // disconnect, no update is logged for it, which shows that the waiting position was dropped.
  Wallets().Intake().SafeAddWalletOpenPosition(OpenPosition(77, "PETR4"));
  PumpMessages();
  Wallets().OnDisconnect();
  EXPECT_FALSE(subscribed(1) || subscribed(2));
  EXPECT_FALSE(Wallets().CopyQueries().GetIsValidInstance(4));
  m_Log.Take();
  Post(TMessage(WM_WALLET_HISTORY_UPDATE, Wallet(77)));
  ASSERT_TRUE(Own(77));
  EXPECT_EQ(m_Log.Count("TWalletManager.UpdateOpenPosition : WalletID=77"), 0) << m_Log.Text();
}

TEST_F(WalletManagerTest, InstanceInfoUpdatesTheInstanceItNamesOrMakesIt) {
  Post(TMessage(WM_WALLET_INSTANCE_INFO, InstanceCopyRec{.nInstanceID = 12, .strInstanceName = "first"}));
  TWalletInstance* instance = Wallets().CopyQueries().GetInstanceInfo(12, false);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Name(), "first");
  Post(TMessage(WM_WALLET_INSTANCE_INFO, InstanceCopyRec{.nInstanceID = 12, .strInstanceName = "second"}));
  // The same object, not merely the same content: a second message for an id changes the instance
  // in place, so pointers obtained earlier stay usable.
  EXPECT_EQ(Wallets().CopyQueries().GetInstanceInfo(12, false), instance);
  EXPECT_EQ(instance->Name(), "second");
  EXPECT_EQ(Wallets().CopyQueries().Instances().size(), 1U);
  EXPECT_EQ(m_Log.Count("TWalletManager.ProcessInstanceInfo : "), 2);
}

TEST_F(WalletManagerTest, ARefusedReportRequestForgetsWhatTheWalletHadAskedFor) {
  Accounts({"A"});
  TNewWallet record = Wallet(1, 3, "A");
  Wallets().CreateNewWallet(record, true);
  TWalletPosition& wallet = *Wallets().Wallets().at(1);
  KrovanReportPerformance subscription;
  subscription.nMessageID = -1;
  wallet.Reports().SubscribeResultReportPerformance(subscription, false);
  wallet.Reports().RequestReport(false, 100, 101);
  // The request has left its mark, so the value of 0 at the end can only come from the failure
  // message.
  ASSERT_NE(wallet.Reports().LastStartRequestReport(), 0);

  RequestPerformance refused;
  refused.nBrokerID = 3;
  refused.strAccount = "A";
  // Same broker and account, different wallet: a failure must not reset the requests of a
  // neighbour.
  refused.nWalletID = 2;  // another wallet's
  Post(TMessage(WM_WALLET_PERFORMANCE_REQUEST_FAILED, refused));
  EXPECT_NE(wallet.Reports().LastStartRequestReport(), 0);
  refused.nWalletID = 1;
  Post(TMessage(WM_WALLET_PERFORMANCE_REQUEST_FAILED, refused));
  EXPECT_EQ(wallet.Reports().LastStartRequestReport(), 0);
}

TEST_F(WalletManagerTest, TheAllowedInstancesKeepEachIdOnce) {
  // Repeated ids are dropped and the order is kept: 5, 5, 7 becomes 5, 7. The log line is written
  // from the reduced list.
  Post(TMessage(WM_WALLET_INSTANCE_ALLOWED, std::vector<std::int64_t>{5, 5, 7}));
  EXPECT_EQ(Wallets().CopyQueries().AllowedInstances(), (std::vector<std::int64_t>{5, 7}));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.ProcessAllowedCopyInstanceList : [5,7,]")) << m_Log.Text();
}

TEST_F(WalletManagerTest, ARequestWaitsForThePasswordResultOnlyWhenItsAccountCanGoWithout) {
  std::vector<bool> calls;
  // Each run of a request adds one entry, its bProceed value. An empty vector therefore means that
  // the requests are still waiting, and false that one ran without leave to go on.
  auto remember = [&](TParamRequestPool&, bool bProceed) { calls.push_back(bProceed); };
  // The empty description always needs the password, and none is at hand.
  Wallets().CopyCommands().RunOrQueueRequest({.AccDesc = TAccountDescription::Empty()}, remember);
  EXPECT_EQ(calls, (std::vector<bool>{false}));

  calls.clear();
  TParamRequestPool param;
  param.AccDesc = TAccountDescription(42, "A");  // a broker that asks for no password
  Wallets().CopyCommands().RunOrQueueRequest(std::move(param), remember);
  Wallets().CopyCommands().RunOrQueueRequest({.AccDesc = TAccountDescription(42, "B")}, remember);
  EXPECT_TRUE(calls.empty());
  // A valid result, but the manager holds no password: both go, dropped.
  Wallets().AuthResult(0, {});
  EXPECT_EQ(calls, (std::vector<bool>{false, false}));
  // The queue was emptied by the first result, so a further one finds nothing to run and the size
  // stays 2.
  Wallets().AuthResult(0, {});
  EXPECT_EQ(calls.size(), 2U);
}

// A request whose procedure queues it again waits for the next result instead of running on in the same one.
TEST_F(WalletManagerTest, ARequestQueuedAgainByItsProcedureWaitsForTheNextResult) {
  int nCalls = 0;
  // A std::function rather than auto, because the lambda has to name itself in order to queue
  // itself again.
  std::function<void(TParamRequestPool&, bool)> retry = [&](TParamRequestPool& param, bool) {
    ++nCalls;
    Wallets().CopyCommands().RunOrQueueRequest(std::move(param), retry);
  };
  Wallets().CopyCommands().RunOrQueueRequest({.AccDesc = TAccountDescription(42, "A")}, retry);
  // The waiting requests must be set apart before they run. If the result worked through the live
  // queue until it was empty, this procedure would refill it each time and the call would not end.
  Wallets().AuthResult(1, {});
  EXPECT_EQ(nCalls, 1);
  Wallets().AuthResult(1, {});
  EXPECT_EQ(nCalls, 2);
}

// Orders.

TEST_F(WalletManagerTest, AnOrderWithoutWalletCountsForEveryWalletOfAnAccountWithAGeneralWallet) {
  Accounts({"A", "B"});
  TNewWallet general = Wallet(1, 3, "A", TWalletType::wtGeneralWallet);
  TNewWallet plain = Wallet(2, 3, "A");
  Wallets().CreateNewWallet(general, true);
  Wallets().CreateNewWallet(plain, true);
  TCorretora* broker = m_Manager.Brokers().FindBroker(3);
  ASSERT_NE(broker, nullptr);
  // A wallet id of 0 makes an order that names no wallet.
  const auto order = [&](const std::string& account, std::int64_t nWalletID) {
    KrovanOrderRec report;
    report.nBrokerID = 3;
    report.strAccountID = account;
    report.strClOrdID = "C" + std::to_string(nWalletID);
    report.nWalletID = nWalletID;
    report.AssetID = TAssetIdentifier{"PETR4", 'B'};
    return std::make_unique<TRoteamentoOrder>(
        broker->Accounts().GetAccountByID(account, TAccountLookup::alFind, "")->OrderServices(), &report);
  };
  const auto bare = order("A", 0);
  const auto ofTwo = order("A", 2);
  const auto bareOfB = order("B", 0);  // account B has no general wallet
  struct TCase {
    const TRoteamentoOrder* Order;
    bool bGeneral;
    std::int64_t nWalletID;
    bool bBelongs;
  };
  // Each row gives the order, bGeneral, the wallet asked about and the answer. With bGeneral false
  // the order's own wallet decides: the order of wallet 2 belongs to 2, and the bare one does not,
  // though it answers to -1. With bGeneral true a bare order belongs even to wallet 2, since
  // account A has a general wallet; account B has none. An order that names wallet 2 does not pass
  // to wallet 1.
  const std::vector<TCase> cases = {
      {bare.get(), false, -1, true}, {ofTwo.get(), false, 2, true}, {bare.get(), false, 2, false},
      {ofTwo.get(), true, 1, false}, {bare.get(), true, 2, true},   {bareOfB.get(), true, 2, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Wallets().Orders().OrderBelongsToWallet(*c.Order, c.bGeneral, c.nWalletID), c.bBelongs)
        << c.Order->AccDesc().strAccountID << " " << c.Order->WalletID() << " " << c.nWalletID;
  }
  // A bare order is assigned to the general wallet of its account, and to no wallet when the
  // account has none.
  EXPECT_EQ(Wallets().Orders().GetWalletByOrder(*bare)->WalletID(), 1);
  EXPECT_EQ(Wallets().Orders().GetWalletByOrder(*bareOfB), nullptr);
}

// Rebuilding one wallet passes the orders of the general wallet with the brokerage that it counted already.
TEST(WalletOrdersTest, RebuildingOneWalletLeavesTheGeneralWalletsBrokerageAsItWas) {
  TTempDataFolder folder;
  test::TTestClock clock;
  test::TTestLoader market;
  market.AddStock("PETR4");
  TRoteamentoManager routing(nullptr, g_DataLoader);
  SafePost(routing.GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{3},
                                         std::vector<AccountDesc>{AccountDesc{.strContaID = "A", .bValid = true}}));
  PumpMessages();
  TWalletManager& wallets = *routing.GetWalletManager();
  TNewWallet general = Wallet(1, 3, "A", TWalletType::wtGeneralWallet);
  TNewWallet own = Wallet(2, 3, "A");
  wallets.CreateNewWallet(general, true);
  wallets.CreateNewWallet(own, true);
  TRoteamentoAccount* account =
      routing.Brokers().FindBroker(3)->Accounts().GetAccountByID("A", TAccountLookup::alFind, "");
  ASSERT_NE(account, nullptr);
  const auto add = [&](std::int64_t nWalletID, std::int64_t nBrokerageUnits) {
    KrovanOrderRec report;
    report.nBrokerID = 3;
    report.strAccountID = "A";
    report.strClOrdID = "C" + std::to_string(nWalletID);
    report.nWalletID = nWalletID;
    report.AssetID = TAssetIdentifier{"PETR4", 'B'};
    report.curBrokerage = {nBrokerageUnits};  // the server's, in ten-thousandths
    // The order is put straight into the account's orders of the day, past the usual processing,
    // so nothing is counted until ReprocessAccountOrders runs.
    account->GetTodayOrders().push_back(std::make_unique<TRoteamentoOrder>(account->OrderServices(), &report));
  };
  add(0, 50'000);  // 5.00, for the general wallet
  add(2, 30'000);  // 3.00
  // -1 for a missing asset cannot be mistaken for a brokerage of 0, so a position that was not
  // built shows up as such in the failure.
  const auto today = [&](std::int64_t nWalletID) {
    const TRoteamentoWalletAsset* asset =
        wallets.GetPositionAsset(TAccountDescription(3, "A", "", nWalletID), TAssetIdentifier{"PETR4", 'B'});
    return asset ? asset->Trades().TodayBrokerage() : -1.0;
  };
  // With -1 both wallets are built: the general one gets 5.00 from the order without a wallet and
  // wallet 2 gets 3.00 from its own. The general wallet does not add the 3.00.
  wallets.Orders().ReprocessAccountOrders(account, -1);
  ASSERT_EQ(today(1), 5.0);
  ASSERT_EQ(today(2), 3.0);
  wallets.Orders().ReprocessAccountOrders(account, 2);
  EXPECT_EQ(today(2), 3.0);
  EXPECT_EQ(today(1), 5.0);  // not 10: the general wallet's order adds nothing a second time
}

// A routing manager at a moment of the trading session, over a market of PETR4, VALE3 and ITUB4 traded in lots of one,
// whose wallet manager tells a journal what its wallets hear from the manager's making to its end.
class THeardWallets {
 public:
  // The time and the stocks come before the manager, which is why the manager is made in the body
  // and not as an ordinary member.
  THeardWallets() {
    SetServerTimeMarker(test::AliveAt(test::c_dtTradingSession));
    for (const char* ticker : {"PETR4", "VALE3", "ITUB4"}) m_Market.Add(test::OneLotStockInfo(ticker));
    m_Routing.emplace(&m_Settings, g_DataLoader);
    Wallets().AddWalletSubscriber(&m_Journal);
  }
  ~THeardWallets() {
    // The journal is detached first, so nothing that the manager does on its way out reaches it.
    Wallets().RemoveWalletSubscriber(&m_Journal);
    m_Routing.reset();
  }
  // The manager has been given the addresses of m_Settings and m_Journal in this very object, so a
  // copy could not work on its own.
  THeardWallets(const THeardWallets&) = delete;
  THeardWallets& operator=(const THeardWallets&) = delete;
  TWalletManager& Wallets() { return *m_Routing->GetWalletManager(); }

  test::TTestClock m_Clock{test::c_dtTradingSession};
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TRotConfigManager m_Settings;
  test::TTestLoader m_Market;
  TWalletJournal m_Journal;

 private:
  // Optional, so that the constructor decides when the manager is made. Being the last member, it
  // would also be the first to be destroyed.
  std::optional<TRoteamentoManager> m_Routing;
};

// A burst of positions tells each wallet's listeners once, with the first asset that it touched.
TEST(WalletOrdersTest, ABurstOfPositionsNotifiesEachWalletOnce) {
  THeardWallets env;
  TWalletManager& wallets = env.Wallets();
  TWalletJournal& journal = env.m_Journal;
  const TLogCapture& log = env.m_Log;
  TNewWallet first = Wallet(8);
  TNewWallet second = Wallet(9);
  wallets.CreateNewWallet(first, true);
  wallets.CreateNewWallet(second, true);
  const char* tickers[] = {"VALE3", "PETR4", "ITUB4"};
  // The tickers take turns, so wallet 8 is touched through all three assets, first through VALE3.
  // Listeners must hear of it once, and VALE3 is the asset they are given.
  for (int i = 0; i < 10; ++i) {
    AccountOpenPositionRec position = OpenPosition(8, tickers[i % 3]);
    position.apIntraday = position.apConsolidated = {TOrderSide::bosBuy, 10 + i, 10.0};
    wallets.Intake().SafeAddWalletOpenPosition(std::move(position));
  }
  AccountOpenPositionRec other = OpenPosition(9, "PETR4");
  other.apIntraday = other.apConsolidated = {TOrderSide::bosSell, 5, 10.0};
  wallets.Intake().SafeAddWalletOpenPosition(std::move(other));
  // Eleven positions fit into one wake-up of 51, so wallets 8 and 9 are each told once for the
  // whole burst. Spread over two wake-ups, a wallet could be told twice.
  PumpMessages();
  ASSERT_EQ(journal.lstPositions.size(), 2U) << log.Text();
  EXPECT_EQ(journal.lstPositions[0].first, 8);
  ASSERT_NE(journal.lstPositions[0].second, nullptr);
  // The wallets were made without broker and account, hence -1 and empty texts in the description.
  EXPECT_EQ(journal.lstPositions[0].second,
            wallets.GetPositionAsset(TAccountDescription(-1, "", "", 8), TAssetIdentifier{"VALE3", 'B'}));
  EXPECT_EQ(journal.lstPositions[1].first, 9);
  EXPECT_TRUE(log.Contains("TWalletManager.ProcessWalletOpenPosition : dctToNotify.Count=2"));
}

// A full list clears each wallet that it names once, before the wallet's first record, whether the open or the daily
// part names it first; a record of a wallet not held waits for it; a list for no one wallet marks none as full, and
// each touched wallet is told once.
TEST(WalletOrdersTest, AFullListClearsEachNamedWalletOnceAndKeepsTheRecordsOfMissingWallets) {
  THeardWallets env;
  TWalletManager& wallets = env.Wallets();
  TWalletJournal& journal = env.m_Journal;
  const TLogCapture& log = env.m_Log;
  for (std::int64_t id : {8, 9}) {
    TNewWallet record = Wallet(id);
    wallets.CreateNewWallet(record, true);
  }
  const auto open = [](std::int64_t nWalletID, const char* ticker, std::int64_t nQtd) {
    AccountOpenPositionRec position = OpenPosition(nWalletID, ticker);
    position.apIntraday = position.apConsolidated = {TOrderSide::bosBuy, nQtd, 10.0};
    return position;
  };
  const auto daily = [](std::int64_t nWalletID, const char* ticker) {
    AccountTotalPositionRec position;
    position.nBrokerID = 3;
    position.strAccountID = "A";
    position.nWalletID = nWalletID;
    position.AssetID = TAssetIdentifier{ticker, 'B'};
    position.nIntradayBuyQtd = position.nConsolBuyQtd = 5;
    position.dIntradayBuyAvgPrice = position.dConsolBuyAvgPrice = 10.0;
    return position;
  };
  // Wallet 9 holds ITUB4 from before: the list's clearing of wallet 9 removes it.
  wallets.Intake().SafeAddWalletOpenPosition(open(9, "ITUB4", 7));
  PumpMessages();
  // Forgets the notification about the ITUB4 position, so that the journal holds what the full
  // list causes.
  journal.lstPositions.clear();

  WalletHistoryListRec list;
  list.nBrokerID = 3;
  list.strAccountID = "A";
  list.ResultType = TKrovanResultType::hrtPositionEnd;
  // Wallet 8 appears three times, twice here and once in the daily part, to show that it is
  // cleared before its first record and not again. Wallet 50 is not held, so its open and its
  // daily record both have to wait.
  list.lstOpen = {open(8, "PETR4", 10), open(8, "VALE3", 20), open(9, "PETR4", 30), open(50, "PETR4", 40)};
  list.lstDaily = {daily(8, "ITUB4"), daily(50, "VALE3")};
  wallets.Intake().SafeAddWalletPositionFull(std::move(list));
  PumpMessages();

  const auto qtd = [&](std::int64_t nWalletID, const char* ticker) -> std::int64_t {
    const TRoteamentoWalletAsset* asset =
        wallets.GetPositionAsset(TAccountDescription(-1, "", "", nWalletID), TAssetIdentifier{ticker, 'B'});
    // A missing asset counts as 0, so an asset that was cleared away and one that holds nothing
    // read the same.
    return asset ? asset->GetQtdOpenPosition(TPositionType::ptUndefined) : 0;
  };
  EXPECT_EQ(qtd(8, "PETR4"), 10);  // not cleared again by wallet 8's second record
  EXPECT_EQ(qtd(8, "VALE3"), 20);  // nor by its daily record
  EXPECT_EQ(qtd(9, "PETR4"), 30);
  EXPECT_EQ(qtd(9, "ITUB4"), 0);
  ASSERT_EQ(journal.lstPositions.size(), 2U) << log.Text();
  // A full list is not about one asset, so listeners get the wallet with a null asset. Wallet 8
  // comes first, as in the list, and the missing wallet 50 is not announced.
  EXPECT_EQ(journal.lstPositions[0], std::pair(std::int64_t{8}, static_cast<TRoteamentoWalletAsset*>(nullptr)));
  EXPECT_EQ(journal.lstPositions[1].first, 9);
  // The records of wallet 50 waited for it.
  TNewWallet later = Wallet(50);
  wallets.CreateNewWallet(later, true);
  // Called by hand, because the wallet was made directly and not by a WM_WALLET_HISTORY_UPDATE
  // message, whose handling applies the waiting positions itself.
  wallets.Intake().ProcessPendingPosition();
  EXPECT_EQ(qtd(50, "PETR4"), 40);
  const TRoteamentoWalletAsset* waited =
      wallets.GetPositionAsset(TAccountDescription(-1, "", "", 50), TAssetIdentifier{"VALE3", 'B'});
  // VALE3 came in the daily part alone, so its presence shows that daily records wait as well as
  // open ones.
  ASSERT_NE(waited, nullptr);

  // A list of one wallet marks that wallet as full; one for no wallet marks none.
  for (const std::int64_t nListWallet : {-1, 9}) {
    wallets.Wallets().at(9)->Flags().SetUpdatedFullPosition(false);  // its open record above set it
    WalletHistoryListRec dailyOnly;
    // Both rounds carry the same record of wallet 9 and differ only in this id. A record that
    // mentions a wallet is thus not enough to mark it as full; the list itself has to be for that
    // wallet.
    dailyOnly.nWalletID = nListWallet;
    dailyOnly.ResultType = TKrovanResultType::hrtPositionEnd;
    dailyOnly.lstDaily = {daily(9, "VALE3")};
    wallets.Intake().SafeAddWalletPositionFull(std::move(dailyOnly));
    PumpMessages();
    EXPECT_EQ(wallets.Wallets().at(9)->Flags().UpdatedFullPosition(), nListWallet == 9);
  }
}

// Broker 3 with its account "A" connected, on a routing manager of its own, over a market of PETR4 and VALE3 traded
// in lots of one.
class TConnectedAccount {
 public:
  TConnectedAccount() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetServerTimeMarker(test::AliveAt(test::c_dtTradingSession));
    m_Petr4 = &m_Market.Add(test::OneLotStockInfo("PETR4"));
    m_Market.Add(test::OneLotStockInfo("VALE3"));
    m_Routing.emplace(&m_Settings, g_DataLoader);
    // The account list makes broker 3 known and is posted before the message about its connection.
    // Both are handled in this order by the single pump below.
    SafePost(m_Routing->GetHandle(),
             TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{3},
                      std::vector<AccountDesc>{AccountDesc{.strContaID = "A", .bValid = true}}));
    SafePost(m_Routing->GetHandle(),
             TMessage(WM_WALLET_CONNECTION_STATE, std::int32_t{3}, TBrokerConnectionState::hcsBrokerConnected));
    PumpMessages();
  }
  // Takes the manager down while the settings, the market, the log and the feed are all still
  // there.
  ~TConnectedAccount() { m_Routing.reset(); }
  TRoteamentoManager& Routing() { return *m_Routing; }
  TWalletManager& Wallets() { return *m_Routing->GetWalletManager(); }
  // Wallets of account "A" of broker 3, with these ids.
  void CreateWallets(std::initializer_list<std::int64_t> ids) {
    for (const std::int64_t id : ids) {
      TNewWallet record = Wallet(id, 3, "A");
      Wallets().CreateNewWallet(record, true);
    }
  }
  // 100 PETR4 of a wallet of account "A", as the server reports it.
  void Hold(std::int64_t nWalletID, TOrderSide Side, double dAvgPrice) {
    AccountOpenPositionRec position = OpenPosition(nWalletID, "PETR4");
    position.apIntraday = position.apConsolidated = {Side, 100, dAvgPrice};
    // This only queues the position. The caller has to pump before the wallet holds anything, and
    // several calls can share one pump.
    Wallets().Intake().SafeAddWalletOpenPosition(std::move(position));
  }

  test::TTestClock m_Clock{test::c_dtTradingSession};
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TRotConfigManager m_Settings;
  test::TTestLoader m_Market;
  TAsset* m_Petr4 = nullptr;
  test::TRecordingRoutingFeed m_Feed;

 private:
  std::optional<TRoteamentoManager> m_Routing;
};

// A user's wallet that holds the opposite of the general wallet is zeroed by moving its position there, at the
// asset's current price rather than at the wallet's average, with no order and no refusal logged. The transfer carries
// the size of the position and its side: a short wallet's 100 go as a sell of 100, never as a negative quantity, which
// the wallet's check of its available quantity would let through.
TEST(WalletOrdersTest, AZeroOfAWalletAgainstTheGeneralWalletIsATransferAtTheQuotePrice) {
  const struct {
    TOrderSide WalletSide;
    TOrderSide GeneralSide;
  } cases[] = {{TOrderSide::bosBuy, TOrderSide::bosSell}, {TOrderSide::bosSell, TOrderSide::bosBuy}};
  for (const auto& c : cases) {
    // A new environment for each case, so that no position or message of the long wallet is left
    // when the short one is tried.
    TConnectedAccount env;
    TWalletManager& wallets = env.Wallets();
    TNewWallet general = Wallet(1, 3, "A", TWalletType::wtGeneralWallet);
    TNewWallet own = Wallet(2, 3, "A");
    wallets.CreateNewWallet(general, true);
    wallets.CreateNewWallet(own, true);
    // The quote of 12.5 differs from the average of 10.0 on purpose: the price of the transfer
    // then shows which of the two was used.
    test::TTestLoader::SetPrice(*env.m_Petr4, 12.5);
    env.Hold(2, c.WalletSide, 10.0);
    env.Hold(1, c.GeneralSide, 10.0);
    PumpMessages();
    // Drops the messages of the setup, so that the transfers and orders found below come from
    // ZeroPosition.
    env.m_Feed.Take();

    ZeroOrderRec zero;
    zero.AccDesc = TAccountDescription(3, "A", "", 2);
    zero.AssetID = TAssetIdentifier{"PETR4", 'B'};
    // With -1 here the whole position of 100 is moved, as the transfer below shows.
    zero.nParcQtd = -1;
    TRoteamentoOrder* order = nullptr;
    // False and a null order do not mean failure in this case. The position leaves by a transfer,
    // so there is no order to hand back, and the caller cannot tell success from the return value
    // alone.
    EXPECT_FALSE(env.Routing().ZeroPosition(zero, order));
    EXPECT_EQ(order, nullptr);
    EXPECT_FALSE(env.m_Log.Contains("TRoteamentoManager.ZeroPosition : ")) << env.m_Log.Text();
    EXPECT_TRUE(env.m_Feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER).empty());
    const auto transfers = env.m_Feed.TakeAll<TransferWalletAssetRec>(WM_WALLET_TRANSFER_ASSET);
    ASSERT_EQ(transfers.size(), 1U) << env.m_Log.Text();
    // The position goes from wallet 2 to the general wallet 1, with a positive 100 and the side
    // that wallet 2 holds.
    EXPECT_EQ(
        std::tuple(transfers[0].nWalletSenderID, transfers[0].nWalletReceiverID, transfers[0].nQtd, transfers[0].Side),
        std::tuple(2, 1, 100, c.WalletSide));
    EXPECT_DOUBLE_EQ(transfers[0].dPrice, 12.5);
  }
}

// Transfers.

TEST_F(WalletManagerTest, ATransferIsCheckedBeforeItIsSent) {
  Accounts({"A"});
  TAssetIdentifier asset;
  asset.strTicker = "PETR4";
  asset.nBolsa = 'B';
  struct TCase {
    TAccountDescription Origin, Destination;
    TAssetIdentifier AssetID;
    const char* strError;
  };
  // Each row breaks one rule and keeps those of the rows above it: the same wallet twice, two
  // sub-accounts, a cleared asset, and finally a broker that does not exist. No wallet is made in
  // this test, so none of these refusals depends on a position.
  const std::vector<TCase> cases = {
      {TAccountDescription(3, "A", "", 1), TAccountDescription(3, "A", "", 1), asset, "ERROR=Origin and Destination"},
      {TAccountDescription(3, "A", "S1", 1), TAccountDescription(3, "A", "S2", 2), asset,
       "ERROR=Wallets must belong to the same account!"},
      {TAccountDescription(3, "A", "", 1), TAccountDescription(3, "A", "", 2), TAssetIdentifier::Clear(),
       "ERROR=Invalid transfer asset!"},
      {TAccountDescription(8, "A", "", 1), TAccountDescription(8, "A", "", 2), asset, "ERROR=Unable to complete"},
  };
  for (const TCase& c : cases) {
    // Without this a text logged by an earlier row could satisfy the check of a later one.
    m_Log.Take();
    EXPECT_FALSE(Wallets().Orders().SendTransferWalletAsset(c.Origin, c.Destination, c.AssetID, 100, TOrderSide::bosBuy,
                                                            "", false));
    EXPECT_TRUE(m_Log.Contains(c.strError)) << m_Log.Text();
  }
}

// A wallet's transfer is checked against what that wallet holds, by its size whatever its side, and goes out at the
// average price of its consolidated position; a wallet or an account that does not exist fails without a text.
TEST(WalletTransfersTest, AWalletsTransferIsCheckedAgainstItsOwnPosition) {
  TConnectedAccount env;
  TWalletManager& wallets = env.Wallets();
  // Wallet 1 holds nothing and serves as receiver, 2 is long and 4 is short. There is no wallet 9.
  env.CreateWallets({1, 2, 4});
  // No quote is set in this test, so the 12.5 found in the transfers can come from the position's
  // average alone.
  env.Hold(2, TOrderSide::bosBuy, 12.5);
  env.Hold(4, TOrderSide::bosSell, 12.5);
  PumpMessages();
  env.m_Feed.Take();

  const TAssetIdentifier petr4{"PETR4", 'B'};
  struct TCase {
    TAccountDescription Origin;
    TAssetIdentifier AssetID;
    std::int64_t nQtd;
    const char* strError;  // nullptr when the transfer goes out
  };
  // The limit is the size held: 101 of 100 is refused and exactly 100 passes. VALE3 fails at 1
  // because wallet 2 holds none of it. The short wallet 4 passes with 100, since its size counts
  // and not its sign.
  const std::vector<TCase> cases = {
      {TAccountDescription(3, "A", "", 2), petr4, 101, "The wallet does not have enough position"},
      {TAccountDescription(3, "A", "", 2), TAssetIdentifier{"VALE3", 'B'}, 1,
       "The wallet does not have enough position"},
      {TAccountDescription(3, "A", "", 9), petr4, 1, ""},  // no such wallet
      {TAccountDescription(3, "Z", "", 0), petr4, 1, ""},  // no such account
      {TAccountDescription(3, "A", "", 2), petr4, 100, nullptr},
      {TAccountDescription(3, "A", "", 4), petr4, 100, nullptr},  // a short position, by its size
  };
  for (const TCase& c : cases) {
    env.m_Log.Take();
    const bool bSent =
        wallets.Orders().SendTransferWalletAsset(c.Origin, TAccountDescription(3, c.Origin.strAccountID, "", 1),
                                                 c.AssetID, c.nQtd, TOrderSide::bosBuy, "", false);
    const auto transfers = env.m_Feed.TakeAll<TransferWalletAssetRec>(WM_WALLET_TRANSFER_ASSET);
    EXPECT_EQ(bSent, c.strError == nullptr) << c.Origin.nWalletID << " " << c.nQtd;
    if (c.strError) {
      EXPECT_TRUE(transfers.empty());
      // The error text ends the line: a missing wallet or account has none.
      const std::string strLine =
          fmt::format("TWalletManager.SendTransferWalletAsset : WalletID={} ERROR={}", c.Origin.nWalletID, c.strError);
      const std::vector<std::string> lines = env.m_Log.Lines();
      EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) {
        const std::size_t at = line.find(strLine);
        // For an empty strError the search would match any error line of that wallet, because the
        // text is then just a prefix. The second condition asks that nothing but line ends
        // follows.
        return at != std::string::npos &&
               (*c.strError != 0 || line.find_first_not_of("\r\n", at + strLine.size()) == std::string::npos);
      })) << env.m_Log.Text();
    } else {
      ASSERT_EQ(transfers.size(), 1U) << env.m_Log.Text();
      EXPECT_EQ(std::tuple(transfers[0].nWalletSenderID, transfers[0].nQtd, transfers[0].dPrice),
                std::tuple(c.Origin.nWalletID, c.nQtd, 12.5));
    }
  }
}

// From the account itself only what no wallet on the transfer's side holds is free: 300 less 150 and 100 leaves 50,
// and the wallet on the other side takes nothing off.
TEST(WalletTransfersTest, AnAccountsTransferTakesOnlyWhatNoWalletOnItsSideHolds) {
  TConnectedAccount env;
  TWalletManager& wallets = env.Wallets();
  env.CreateWallets({2, 4, 5});
  // With a wallet id of 0 the record is one of the account itself, as used for the 300 below.
  const auto position = [](std::int64_t nWalletID, TOrderSide Side, std::int64_t nQtd) {
    AccountOpenPositionRec record = OpenPosition(nWalletID, "PETR4");
    record.apIntraday = record.apConsolidated = {Side, nQtd, 10.0};
    return record;
  };
  wallets.Intake().SafeAddWalletOpenPosition(position(2, TOrderSide::bosBuy, 150));
  wallets.Intake().SafeAddWalletOpenPosition(position(4, TOrderSide::bosBuy, 100));
  // The sell position of wallet 5 must not enter the sum: subtracting its 80 would leave -30 and
  // adding it back 130, instead of 50.
  wallets.Intake().SafeAddWalletOpenPosition(position(5, TOrderSide::bosSell, 80));
  PumpMessages();
  TRoteamentoAccount* account =
      env.Routing().Brokers().FindBroker(3)->Accounts().GetAccountByID("A", TAccountLookup::alFind, "");
  ASSERT_NE(account, nullptr);
  // The account's own position is applied to the account directly; the wallet manager's intake
  // serves the wallets. It takes effect at once, without a pump.
  ASSERT_EQ(account->Positions().UpdateOpenPosition(position(0, TOrderSide::bosBuy, 300)), TRotResultType::rrSucess);
  env.m_Feed.Take();

  const TAccountDescription origin(3, "A", "", 0);
  const TAccountDescription destination(3, "A", "", 2);
  const TAssetIdentifier petr4{"PETR4", 'B'};
  // 51 and 50 lie on either side of the free quantity, so an error of one in the sum or in the
  // comparison would show.
  EXPECT_FALSE(wallets.Orders().SendTransferWalletAsset(origin, destination, petr4, 51, TOrderSide::bosBuy, "", false));
  EXPECT_TRUE(env.m_Log.Contains("TWalletManager.SendTransferWalletAsset : WalletID=0 ERROR=The wallet does not have"))
      << env.m_Log.Text();
  EXPECT_TRUE(env.m_Feed.TakeAll<TransferWalletAssetRec>(WM_WALLET_TRANSFER_ASSET).empty());
  EXPECT_TRUE(wallets.Orders().SendTransferWalletAsset(origin, destination, petr4, 50, TOrderSide::bosBuy, "", false));
  const auto transfers = env.m_Feed.TakeAll<TransferWalletAssetRec>(WM_WALLET_TRANSFER_ASSET);
  ASSERT_EQ(transfers.size(), 1U) << env.m_Log.Text();
  EXPECT_EQ(std::tuple(transfers[0].nWalletSenderID, transfers[0].nWalletReceiverID, transfers[0].nQtd),
            std::tuple(0, 2, 50));
}

// Files.

TEST_F(WalletManagerTest, AManagerWithoutWalletsWritesFiveBytes) {
  Wallets().File().SaveToFile();
  const TBytes bytes = ReadFileBytes(m_Folder.Path("roteamento/Wallets/Position.dat"));
  // The head of the file: a count of 0 in four bytes, followed by the version byte 12. The tests
  // below build or change this head by hand.
  EXPECT_EQ(bytes, (TBytes{0, 0, 0, 0, 12}));
}

TEST_F(WalletManagerTest, ADamagedCountStopsAtTheEndOfTheFile) {
  TByteWriter file;
  // Two billion records are announced and three bytes follow. A loader that went by the count
  // alone would fail, and log, once for each announced record.
  file.Int32(2'000'000'000);
  file.Byte(12);
  file.Bytes(TBytes{1, 2, 3});
  // The folder has to exist before the file is put there, as nothing has been saved in this test
  // yet.
  ForceDirectories(m_Folder.Path("roteamento/Wallets"));
  ReplaceFile(m_Folder.Path("roteamento/Wallets/Position.dat"), file.Written());
  Wallets().File().LoadFromFile();
  EXPECT_TRUE(Wallets().Wallets().empty());
  // One failed read for each byte that is left at most, not one for each record announced.
  EXPECT_LE(m_Log.Count("TWalletManager.LoadFromFileV12 : Exception="), 3);
  EXPECT_TRUE(m_Log.Contains("TWalletManager.LoadFromFile : END"));
}

TEST_F(WalletManagerTest, ACutFileGivesTheWalletsBeforeTheCut) {
  // Two whole records of version 12 written by wallets, then the file ends inside the third.
  TNewWallet first = Wallet(31);
  TNewWallet second = Wallet(32);
  Wallets().CreateNewWallet(first, true);
  Wallets().CreateNewWallet(second, true);
  // Saving real wallets gives whole records without the test having to know their layout.
  Wallets().File().SaveToFile();
  TBytes bytes = ReadFileBytes(m_Folder.Path("roteamento/Wallets/Position.dat"));
  // The count is stored with its lowest byte first, so changing byte 0 turns 2 into 5.
  bytes[0] = 5;  // five announced
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ReplaceFile(m_Folder.Path("roteamento/Wallets/Position.dat"), bytes);

  // The first manager still holds wallets 31 and 32. A second one starts without them, so whatever
  // it holds after loading came from the file.
  TRoteamentoManager fresh(nullptr, g_DataLoader);
  TWalletManager& loaded = *fresh.GetWalletManager();
  m_Log.Take();
  loaded.File().LoadFromFile();
  EXPECT_EQ(loaded.Wallets().size(), 2U);
  EXPECT_TRUE(loaded.Wallets().contains(31) && loaded.Wallets().contains(32));
  // The reading stops at the broken third: one error line, not one for each record announced after it.
  EXPECT_EQ(m_Log.Count("TWalletManager.LoadFromFileV12 : Exception="), 1) << m_Log.Text();
}

TEST_F(WalletManagerTest, FavouritesComeBackInTheirOrder) {
  Post(TMessage(WM_WALLET_INSTANCE_ALLOWED, std::vector<std::int64_t>{}));
  ASSERT_TRUE(Wallets().Favorites().Favorites().empty());
  // Version 0 carries no account texts.
  TByteWriter v0;
  v0.Int32(2);
  v0.Byte(0);
  // The ids run downwards, so a list sorted on loading would give 3 before 7 and fail the check.
  // The wallet id is ten times the user id, which tells the two fields apart.
  for (std::int64_t id : {7, 3}) {
    v0.Int64(1);
    v0.Int64(id);
    v0.Int64(id * 10);
    v0.Int32(3);
  }
  ForceDirectories(m_Folder.Path("roteamento/Wallets"));
  ReplaceFile(m_Folder.Path("roteamento/Wallets/Favorites.dat"), v0.Written());
  Wallets().Favorites().LoadFavoritesFromFile();
  ASSERT_EQ(Wallets().Favorites().Favorites().size(), 2U);
  EXPECT_EQ(Wallets().Favorites().Favorites()[0].nUserID, 7);
  EXPECT_EQ(Wallets().Favorites().Favorites()[1].nWalletID, 30);
  // Version 0 has no account texts, so the loader has to leave them empty rather than read on into
  // the next entry.
  EXPECT_TRUE(Wallets().Favorites().Favorites()[1].strAccountID.empty());

  Wallets().Favorites().SaveFavoritesToFile();
  const TBytes saved = ReadFileBytes(m_Folder.Path("roteamento/Wallets/Favorites.dat"));
  // 5 bytes of head, then per entry 28 bytes of numbers and two empty texts of one byte each.
  EXPECT_EQ(saved.size(), 5U + 2 * 30);
  // Saving writes version 1 even though the entries were loaded from version 0, so an old file is
  // brought up to date by the next save.
  EXPECT_EQ(saved[4], 1);
}

TEST_F(WalletManagerTest, AFavouritesFileOfAnotherVersionOrCutShortKeepsWhatCameBeforeTheTrouble) {
  ForceDirectories(m_Folder.Path("roteamento/Wallets"));
  const std::string path = m_Folder.Path("roteamento/Wallets/Favorites.dat");
  // Writes one entry in the layout of version 0: 28 bytes of numbers and no texts.
  const auto entry = [](TByteWriter& file, std::int64_t nUserID) {
    file.Int64(1);
    file.Int64(nUserID);
    file.Int64(nUserID * 10);
    file.Int32(3);
  };
  TByteWriter later;
  later.Int32(1);
  // Version 2 lies above the version 1 that the manager writes. The entry after it is whole, yet
  // nothing may be taken from it, because the layout of an unknown version cannot be assumed.
  later.Byte(2);
  entry(later, 7);
  ReplaceFile(path, later.Written());
  Wallets().Favorites().LoadFavoritesFromFile();
  EXPECT_TRUE(Wallets().Favorites().Favorites().empty());

  // Two announced, the second cut inside its numbers.
  TByteWriter cut;
  cut.Int32(2);
  cut.Byte(0);
  entry(cut, 7);
  // The second entry has 8 of its 28 bytes. The reading ends there with one log line, the first
  // entry stays, and the half-read one is not added.
  cut.Int64(1);
  ReplaceFile(path, cut.Written());
  m_Log.Take();
  Wallets().Favorites().LoadFavoritesFromFile();
  ASSERT_EQ(Wallets().Favorites().Favorites().size(), 1U);
  EXPECT_EQ(Wallets().Favorites().Favorites()[0].nUserID, 7);
  EXPECT_EQ(m_Log.Count("TWalletManager.LoadFavoritesFromFile : Attempt to read past end of stream"), 1)
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TWalletManager.LoadFavoritesFromFile : END"));

  // Without a file there is nothing to read and nothing to report.
  DeleteFile(path);
  m_Log.Take();
  Wallets().Favorites().LoadFavoritesFromFile();
  // The entry loaded before is still there: a missing file leaves the list as it is and does not
  // empty it.
  EXPECT_EQ(Wallets().Favorites().Favorites().size(), 1U);
  EXPECT_FALSE(m_Log.Contains("nCount=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TWalletManager.LoadFavoritesFromFile : START"));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.LoadFavoritesFromFile : END"));
}

}  // namespace
}  // namespace velmar
