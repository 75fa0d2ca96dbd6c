// How multi-account management keeps its masters and followers, answers for active followers, and sends follows.
#include <gtest/gtest.h>

#include "model/routing/copy_trade_records.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_position.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using enum TWalletType;

// Builds a definition whose owner (user 500) and signal owner (user 600) differ, so a request
// shows which side its user id was taken from. A signal id of -1 names no master. The name follows
// the id: 21 gives "W21".
TNewWallet WalletDefinition(std::int64_t nWalletID, TWalletType wtWallet, std::int64_t nSignalWalletID = -1,
                            bool bFromThisLicense = true) {
  TNewWallet wallet;
  wallet.nWalletID = nWalletID;
  wallet.wtWallet = wtWallet;
  wallet.strWalletName = "W" + std::to_string(nWalletID);
  wallet.nBrokerID = 10;
  wallet.strAccountID = "A1";
  wallet.nInstanceID = 3;
  wallet.nUserID = 500;
  wallet.nSignalWalletID = nSignalWalletID;
  wallet.nSignalUserID = 600;
  wallet.bFromThisLicense = bFromThisLicense;
  return wallet;
}

// Runs the multi-account manager against a real wallet manager. Wallets are created through the
// latter and handed to the former by each test, which therefore controls the order in which
// masters and followers arrive.
class MultiAccountTest : public OrderEntryFixture {
 protected:
  // The broker's wallet service is connected before the wallet manager is set up. Whatever the
  // setup sent is then taken off the feed, so a test counts its own messages alone.
  MultiAccountTest() {
    m_Broker.ServiceState().ChangeWalletState(TBrokerConnectionState::hcsBrokerConnected);
    Wallets().AfterCreate();
    m_Feed.Take();
  }
  // The manager is reached through a free function and not owned by the fixture, so it has to be
  // destroyed here. This body runs before the base fixture is torn down, and the next test starts
  // without this one's wallet pointers.
  ~MultiAccountTest() override { DestroyMultiAccountManagementManager(); }

  TWalletManager& Wallets() { return *m_Manager->GetWalletManager(); }
  TMultiAccountManagementManager& Manager() { return *MultiAccountManagementManager(); }

  // A failed creation is reported but does not stop the test, so the caller would then receive
  // null.
  TWalletPosition* Add(TNewWallet definition) {
    TWalletPosition* wallet = Wallets().CreateNewWallet(definition, true);
    EXPECT_NE(wallet, nullptr);
    return wallet;
  }

  // Returns a copy, which later changes of the structure leave alone. An empty result has three
  // possible causes: no structure, no entry for the master, or an entry without followers. A test
  // that must tell them apart looks at Structure() itself.
  std::vector<TWalletPosition*> Followers(std::int64_t nMasterID) {
    const auto* structure = Manager().Structure();
    if (!structure || !structure->contains(nMasterID)) return {};
    return structure->at(nMasterID).second;
  }

  // Wallets live on account A1, while follows and edits are requested for B2, so the two accounts
  // cannot be confused in a request. The initializer runs before the constructor body, which
  // already uses the broker.
  TCorretora& m_Broker = Broker(10, {"A1", "B2"});
};

TEST_F(MultiAccountTest, AFollowerBeforeItsMasterWaitsInAnEntryThatTheMasterFills) {
  ASSERT_NE(MultiAccountManagementManager(), nullptr);
  TWalletPosition* follower = Add(WalletDefinition(21, wtFollowerMAM, 20));
  // The entry is keyed by the follower's signal id, 20, and its master stays null until wallet 20
  // is added. Code that walks the structure must expect a null master.
  Manager().AddWallet(follower, false);
  ASSERT_EQ(Followers(20), std::vector<TWalletPosition*>{follower});
  EXPECT_EQ(Manager().Structure()->at(20).first, nullptr);

  Manager().AddWallet(follower, false);
  EXPECT_EQ(Followers(20).size(), 1u) << "the same follower once";

  TWalletPosition* master = Add(WalletDefinition(20, wtSignalMAM, -1, false));
  Manager().AddWallet(master, false);
  EXPECT_EQ(Manager().Structure()->at(20).first, master);

  // Removing the master erases the whole entry, although follower 21 still exists as a wallet.
  Manager().RemoveWallet(master);
  EXPECT_FALSE(Manager().Structure()->contains(20)) << "the entry goes with its followers";
}

// Each change of the structure writes one line; a follower that is already listed changes nothing and writes none.
TEST_F(MultiAccountTest, EveryChangeOfTheStructureIsLoggedOnceWithTheWalletItAdded) {
  TWalletPosition* follower = Add(WalletDefinition(21, wtFollowerMAM, 20));
  // Drops what the creation of the wallet logged, so that the counts below cover the three calls
  // that follow.
  m_Log.Take();
  Manager().AddWallet(follower, false);
  Manager().AddWallet(follower, false);
  Manager().WalletUpdated(follower);
  EXPECT_EQ(m_Log.Count("TMultiAccountManagementManager.AddWallet - WalletID: 21 |WalletName: W21 |WalletType: "
                        "FollowerMAM |SignalWalletID: 20 |bUpdated: False"),
            1)
      << m_Log.Text();
  // The shorter prefix matches a line for any wallet, so this also rules out a second line with
  // other contents.
  EXPECT_EQ(m_Log.Count("TMultiAccountManagementManager.AddWallet - "), 1);

  TWalletPosition* master = Add(WalletDefinition(20, wtSignalMAM, -1, false));
  m_Log.Take();
  // WalletUpdated ends in the same log line as AddWallet, here with bUpdated True where the direct
  // call with false gave False.
  Manager().WalletUpdated(master);
  EXPECT_EQ(m_Log.Count("TMultiAccountManagementManager.AddWallet - WalletID: 20 |WalletName: W20 |WalletType: "
                        "SignalMAM |SignalWalletID: -1 |bUpdated: True"),
            1)
      << m_Log.Text();

  // The old count is of entries, not of wallets: master 20 and follower 21 share one entry. After
  // clearing, the structure is null rather than an empty map.
  Manager().ClearStructure("Test");
  EXPECT_TRUE(m_Log.Contains("TMultiAccountManagementManager.ClearStructure - nOldCount:1 Called From: Test"));
  EXPECT_EQ(Manager().Structure(), nullptr);
}

TEST_F(MultiAccountTest, ARunningFollowerAndOneOfStatusSevenAreActive) {
  const TWalletRunStatus statuses[] = {TWalletRunStatus::wssRunning, TWalletRunStatus{7}};
  std::int64_t nMasterID = 30;
  // Each status gets a master of its own, first 30 with follower 31, then 40 with follower 41. A
  // shared master would still count as active through the first follower and hide a failure of the
  // second.
  for (const TWalletRunStatus status : statuses) {
    TNewWallet follower = WalletDefinition(nMasterID + 1, wtFollowerMAM, nMasterID);
    follower.wssStatus = status;
    Manager().AddWallet(Add(follower), false);
    EXPECT_TRUE(Manager().HasWalletFollowerActive(nMasterID)) << Ord(status);
    EXPECT_FALSE(Manager().HasWalletFollowerActive(nMasterID + 1)) << "a follower is no master";
    nMasterID += 10;
  }
}

TEST_F(MultiAccountTest, AFollowerWithoutSignalWaitsForTheUpdateThatNamesIt) {
  TNewWallet definition = WalletDefinition(21, wtFollowerMAM);
  TWalletPosition* follower = Add(definition);
  // Without a signal id there is no master to file the follower under, so it is kept in the
  // waiting list.
  Manager().AddWallet(follower, false);
  EXPECT_EQ(Manager().WaitingUpdate(), std::vector<TWalletPosition*>{follower});
  EXPECT_TRUE(Followers(20).empty());

  definition.nSignalWalletID = 20;
  follower->Update(definition, true, false);
  // Update changes the wallet alone. This notice makes the manager read the signal id again and
  // move the follower from the waiting list to the entry of master 20.
  Manager().WalletDefinitionChange(follower->GetAccDesc(), follower, TWalletUpdateType::wutUpdatedLight, nullptr);
  EXPECT_TRUE(Manager().WaitingUpdate().empty());
  EXPECT_EQ(Followers(20), std::vector<TWalletPosition*>{follower});
}

TEST_F(MultiAccountTest, OnlyARunningOrStartingFollowerIsActive) {
  // A master that was never listed has no active follower; asking for it is allowed.
  EXPECT_FALSE(Manager().HasWalletFollowerActive(20));
  TNewWallet paused = WalletDefinition(21, wtFollowerMAM, 20);
  paused.wssStatus = TWalletRunStatus::wssPaused;
  Manager().AddWallet(Add(paused), false);
  EXPECT_FALSE(Manager().HasWalletFollowerActive(20));

  TNewWallet starting = WalletDefinition(22, wtFollowerMAM, 20);
  starting.wssStatus = TWalletRunStatus::wssStarting;
  Manager().AddWallet(Add(starting), false);
  // One active follower is enough: 21 is still paused, 22 is starting.
  EXPECT_TRUE(Manager().HasWalletFollowerActive(20));
}

TEST_F(MultiAccountTest, ABuildListsFollowersUnderTheirMastersAndReportsTheOrphans) {
  TWalletPosition* master = Add(WalletDefinition(20, wtSignalMAM, -1, false));
  TWalletPosition* follower = Add(WalletDefinition(21, wtFollowerMAM, 20));
  // Its signal wallet 30 does not exist. AddWallet would open an entry with a null master for it,
  // but a build leaves it out and names it in the log instead.
  Add(WalletDefinition(31, wtFollowerMAM, 30));
  // A plain user wallet is neither master nor follower: it gets no entry and is not reported as an
  // orphan.
  Add(WalletDefinition(40, wtCreatedByUser));
  Manager().ClearStructure("Test");
  EXPECT_EQ(Manager().Structure(), nullptr);
  // The build takes no arguments and works from the wallets that the wallet manager holds. The
  // structure is cleared first, so what is found below comes from this call.
  Manager().BuildStructure();
  ASSERT_NE(Manager().Structure(), nullptr);
  EXPECT_EQ(Manager().Structure()->size(), 1u);
  EXPECT_EQ(Manager().Structure()->at(20).first, master);
  EXPECT_EQ(Followers(20), std::vector<TWalletPosition*>{follower});
  EXPECT_TRUE(m_Log.Contains("TMultiAccountManagementManager.BuildStructure - Nova contagem: 1"));
  EXPECT_TRUE(
      m_Log.Contains("TMultiAccountManagementManager.BuildStructure - Carteiras não processadas:  | "
                     "31(Signal: 30)-"));
  EXPECT_TRUE(m_Log.Contains("TMultiAccountManagementManager.ClearStructure - nOldCount:"));
}

TEST_F(MultiAccountTest, ARemovedWalletLeavesEveryListBeforeItIsFreed) {
  TNewWallet definition = WalletDefinition(21, wtFollowerMAM, 20);
  TWalletPosition* follower = Add(definition);
  Manager().AddWallet(follower, false);
  // The signal wallet changes: the follower is listed under both masters now.
  definition.nSignalWalletID = 25;
  follower->Update(definition, true, false);
  // The update adds the follower under 25 without taking it out from under 20.
  Manager().WalletUpdated(follower);
  ASSERT_EQ(Followers(25), std::vector<TWalletPosition*>{follower});

  // The wallet now names only 25 as its signal, so a removal that went by the current signal id
  // would miss the list of 20 and leave a pointer there to a wallet about to be freed.
  Manager().RemoveWallet(follower);
  EXPECT_TRUE(Followers(20).empty());
  EXPECT_TRUE(Followers(25).empty());
  EXPECT_FALSE(Manager().HasWalletFollowerActive(20));
}

TEST_F(MultiAccountTest, AFollowOfAMasterAsksTheWalletManagerForAPrivateFollow) {
  // The follow passes the password gate only with a password held; without one it would be
  // dropped.
  m_Manager->RoutingPassword().SetSavePassword(true);
  m_Manager->RoutingPassword().SetPassword("digest");
  TWalletPosition* master = Add(WalletDefinition(20, wtSignalMAM));
  // With false as the last argument this is a new follow. The master's own user 500 and wallet 20
  // become the signal ids, while the account and the quantity, sent as the multiplier, come from
  // the parameters.
  Manager().FollowAccount(master, {.AccountDesc = TAccountDescription(10, "B2"), .dQuantity = 2}, false);
  auto follows = m_Feed.TakeAll<FollowStrategyRequestRec>(WM_WALLET_STRATEGY_FOLLOW);
  ASSERT_EQ(follows.size(), 1u);
  const FollowStrategyRequestRec& request = follows[0];
  EXPECT_TRUE(request.bCreate);
  EXPECT_EQ(request.nInstanceID, 3);
  EXPECT_EQ(request.nSignalUserID, 500);
  EXPECT_EQ(request.nSignalWalletID, 20);
  // No follower wallet exists yet, hence -1; an edit carries the follower's id here.
  EXPECT_EQ(request.nFollowWalletID, -1);
  EXPECT_EQ(request.strFollowAccountID, "B2");
  EXPECT_EQ(request.dMultiplier, 2);
  EXPECT_EQ(request.dDailyLossLimit, -1.0);
  EXPECT_EQ(request.dFinancialTotal, 1'000'000'000.0);
  EXPECT_TRUE(request.bAllowOptionSell);
  EXPECT_TRUE(request.bCopyWhenFollow);
  EXPECT_EQ(request.cosEntryStrategy, TCopyOrderStrategy::cosMarket);
  EXPECT_TRUE(m_Log.Contains("TWalletManager.SendFollowStrategy : InstanceID=3 UserID=500 WalletID=20"));
  EXPECT_TRUE(m_Log.Contains("bPrivate=True"));
}

TEST_F(MultiAccountTest, AnEditGoesThroughTheBrokerOrElseTheHub) {
  m_Manager->RoutingPassword().SetSavePassword(true);
  m_Manager->RoutingPassword().SetPassword("digest");
  TWalletPosition* follower = Add(WalletDefinition(21, wtFollowerMAM, 20));
  // For an edit the wallet passed in is the follower, so the signal ids 600 and 20 come from its
  // definition and its own id 21 goes out as the follow wallet.
  Manager().FollowAccount(follower, {.AccountDesc = TAccountDescription(10, "B2"), .dQuantity = 1}, true);
  auto edits = m_Feed.TakeAll<FollowStrategyRequestRec>(WM_WALLET_STRATEGY_FOLLOW_EDIT);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_FALSE(edits[0].bCreate);
  EXPECT_EQ(edits[0].nSignalUserID, 600);
  EXPECT_EQ(edits[0].nSignalWalletID, 20);
  EXPECT_EQ(edits[0].nFollowWalletID, 21);
  // The log names signal wallet 20, not the edited wallet 21.
  EXPECT_TRUE(m_Log.Contains("TMultiAccountManagementManager.FollowEdit :  BrokerID=10 Conta=B2 WalletID20"));
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendFollowEdit : Corretora="));

  // A broker without its wallet service leaves the edit to the hub, under an id of its own.
  m_Broker.ServiceState().ChangeWalletState(TBrokerConnectionState::hcsDisconnected);
  Manager().FollowAccount(follower, {.AccountDesc = TAccountDescription(10, "B2"), .dQuantity = 1}, true);
  // The first edit was already taken from the feed, so a size of one means that the second call
  // sent exactly one.
  edits = m_Feed.TakeAll<FollowStrategyRequestRec>(WM_WALLET_STRATEGY_FOLLOW_EDIT);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_GT(edits[0].nMessageID, 0);
}

// The fixture sets no password, and this test leaves it so. The edit is neither sent nor kept for
// a later password.
TEST_F(MultiAccountTest, AnEditThatNeedsTheMissingPasswordIsDropped) {
  TWalletPosition* follower = Add(WalletDefinition(21, wtFollowerMAM, 20));
  Manager().FollowAccount(follower, {.AccountDesc = TAccountDescription(10, "B2"), .dQuantity = 1}, true);
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_EQ(Manager().WaitingRequestCount(), 0u);
}

TEST_F(MultiAccountTest, APasswordOutcomeRunsEveryWaitingRequestWithItsVerdict) {
  std::vector<bool> verdicts;
  // Records the verdict alone. The requests run inside AuthResult, so the list can be checked
  // right after that call.
  const auto record = [&](TParamRequestPool&, bool bAuthorized) { verdicts.push_back(bAuthorized); };
  // With the password at hand the answer is not final, so the requests wait for the outcome.
  m_Manager->RoutingPassword().SetSavePassword(true);
  m_Manager->RoutingPassword().SetPassword("digest");
  Manager().EnqueueRequest({}, record);
  Manager().EnqueueRequest({}, record);
  EXPECT_EQ(Manager().WaitingRequestCount(), 2u);
  // A result code other than 0 refuses both requests, even though a password is held.
  Manager().AuthResult(1, "");
  EXPECT_EQ(verdicts, (std::vector<bool>{false, false}));

  Manager().EnqueueRequest({}, record);
  // The password is cleared only after the request was queued, since the request waits because a
  // password was at hand.
  m_Manager->RoutingPassword().SetPassword("");
  Manager().AuthResult(0, "");
  EXPECT_EQ(verdicts.back(), false) << "a success without a password held still drops";

  m_Manager->RoutingPassword().SetPassword("digest");
  Manager().EnqueueRequest({}, record);
  // Code 0 together with a held password is the combination that authorizes a request.
  Manager().AuthResult(0, "");
  EXPECT_EQ(verdicts.back(), true);
  EXPECT_EQ(Manager().WaitingRequestCount(), 0u);
}

TEST_F(MultiAccountTest, AnUpdateChangesTheStructureWithoutAnyNotice) {
  TWalletPosition* master = Add(WalletDefinition(20, wtSignalMAM));
  Manager().WalletDefinitionChange(master->GetAccDesc(), master, TWalletUpdateType::wutCreated, nullptr);
  EXPECT_EQ(Manager().Structure()->at(20).first, master);
  // This notice leaves the entry in place; erasing it takes a call of RemoveWallet.
  Manager().WalletDefinitionChange(master->GetAccDesc(), master, TWalletUpdateType::wutRemoved, nullptr);
  EXPECT_TRUE(Manager().Structure()->contains(20)) << "the wallet manager removes it itself";
}

}  // namespace
}  // namespace velmar::test
