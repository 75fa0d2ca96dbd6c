// What the wallet manager's copy-trading commands send, refuse and defer, and the copies it waits for.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/copy_trade_records.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_listeners.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// Counts list changes and keeps the definition notices in order of arrival. Position and status
// notices are ignored, so a test cannot conclude anything about them from this listener.
class TRecordingWallets final : public IWalletNotifiable {
 public:
  void WalletListChange() override { ++nListChanges; }
  void WalletDefinitionChange(const TAccountDescription& AccDesc, TWalletPosition* Wallet, TWalletUpdateType wutType,
                              const IRequestSender*) override {
    lstDefinitions.push_back({AccDesc, Wallet, wutType});
  }
  void WalletPositionChange(const TAccountDescription&, TWalletPosition*, TRoteamentoWalletAsset*) override {}
  void WalletStatusChange(const TAccountDescription&, TWalletPosition*) override {}

  struct TDefinition {
    TAccountDescription AccDesc;
    // Kept as received and not owned, so it may be used only while the wallet exists.
    TWalletPosition* Wallet;
    TWalletUpdateType wutType;
  };
  int nListChanges = 0;
  std::vector<TDefinition> lstDefinitions;
};

// Makes a catalogue entry for a strategy, identified by its user, wallet and instance. The
// defaults match the broker and the instance that the tests send with.
WalletStrategyRec Entry(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID = 3) {
  WalletStrategyRec entry;
  entry.nInstanceID = nInstanceID;
  entry.nUserID = nUserID;
  entry.nWalletID = nWalletID;
  entry.nBrokerID = 10;
  entry.strStrategyName = "Trend";
  return entry;
}

// A new request is built for each send, because the command takes over the pointer. Its signal
// wallet 8 is unlike the wallet ids passed to the command, and the log shows it as RiskWalletID.
std::unique_ptr<FollowStrategyRequestRec> Follow(bool bCreate = true) {
  auto request = std::make_unique<FollowStrategyRequestRec>();
  request->bCreate = bCreate;
  request->nInstanceID = 3;
  request->nSignalWalletID = 8;
  return request;
}

class WalletCopyCommands : public OrderEntryFixture {
 protected:
  // Leaves a connected broker, a password at hand and strategy 15/7 in the catalogue. The messages
  // are pumped before feed and log are emptied; a notice still queued would otherwise arrive in
  // the middle of a test.
  WalletCopyCommands() {
    m_Broker.ServiceState().ChangeWalletState(TBrokerConnectionState::hcsBrokerConnected);
    m_Manager->RoutingPassword().SetSavePassword(true);
    m_Manager->RoutingPassword().SetPassword("digest");
    Wallets().AfterCreate();
    Wallets().AddWalletSubscriber(&m_Listener);
    Wallets().Lists().SafeAddWalletStrategySingle(Entry(15, 7));
    PumpMessages();
    m_Feed.Take();
    m_Log.Take();
  }
  ~WalletCopyCommands() override {
    // The listener is a member of this class and is gone before the base fixture is torn down, so
    // the wallet manager must drop its pointer first.
    Wallets().RemoveWalletSubscriber(&m_Listener);
    DestroyMultiAccountManagementManager();
  }

  TWalletManager& Wallets() { return *m_Manager->GetWalletManager(); }

  // Counting takes the messages off the feed, so a second call sees only what was sent since the
  // first.
  std::size_t SentFollows() { return m_Feed.TakeAll<FollowStrategyRequestRec>(WM_WALLET_STRATEGY_FOLLOW).size(); }
  std::size_t SentActions() { return m_Feed.TakeAll<CopyTradeActionRec>(WM_WALLET_STRATEGY_ACTION).size(); }

  // Plays the service's refusal of a follow: the message is posted to the wallet manager's handle
  // and takes effect when the queue is pumped.
  void RefuseFollow(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID) {
    SafePostMessage(Wallets().Handle(), WM_WALLET_STRATEGY_REMOVE_WAITING,
                    FavoriteStrat{.nInstanceID = nInstanceID, .nUserID = nUserID, .nWalletID = nWalletID});
    PumpMessages();
  }

  TCorretora& m_Broker = Broker(10, {"A1"});
  // Wallet 42 is named as the follower but does not exist. The last test is the one that creates
  // it.
  const TAccountDescription m_Follower{10, "A1", "", 42};
  TRecordingWallets m_Listener;
};

TEST_F(WalletCopyCommands, AFollowOfAStrategyOutsideTheCatalogueIsNotSent) {
  // The ids are chosen to collide when joined carelessly: user 1 with wallet 57 and user 15 with
  // wallet 7 both read 157. A lookup that mixed them up would find the catalogue entry and send
  // the follow.
  EXPECT_EQ(Wallets().CopyCommands().SendFollowStrategy(m_Follower, 1, 57, Follow(), false), TRotResultType::rrFail);
  EXPECT_EQ(SentFollows(), 0u);
  EXPECT_TRUE(
      m_Log.Contains("TWalletManager.SendFollowStrategy : InstanceID=3 UserID=1 WalletID=57 RiskWalletID=8 "
                     "bPrivate=False"));
  EXPECT_TRUE(
      m_Log.Contains("TWalletManager.SendFollowStrategy : Corretora= WalletID=42 ERROR=Unable to complete "
                     "trade"));

  // A private follow needs no catalogue entry, but a broker.
  EXPECT_EQ(Wallets().CopyCommands().SendFollowStrategy(m_Follower, 1, 57, Follow(), true), TRotResultType::rrSucess);
  EXPECT_EQ(SentFollows(), 1u);
  // Broker 11 is not set up, and skipping the catalogue does not help without a broker.
  EXPECT_EQ(Wallets().CopyCommands().SendFollowStrategy(TAccountDescription(11, "A1"), 1, 57, Follow(), true),
            TRotResultType::rrFail);
}

TEST_F(WalletCopyCommands, ACreatingFollowWaitsForItsCopyUntilTheServiceRefusesIt) {
  TWalletStrategy* strategy = Wallets().CopyQueries().GetStrategyByID(15, 7);
  ASSERT_NE(strategy, nullptr);
  EXPECT_FALSE(Wallets().CopyCommands().IsWaitingCopy(strategy));
  // A creating follow that was sent is also noted as a waiting copy, under user 15, wallet 7 and
  // instance 3.
  ASSERT_EQ(Wallets().CopyCommands().SendFollowStrategy(m_Follower, 15, 7, Follow(), false), TRotResultType::rrSucess);
  EXPECT_EQ(SentFollows(), 1u);
  EXPECT_TRUE(Wallets().CopyCommands().IsWaitingCopy(strategy));

  // The refusal takes the copy off the waiting list and tells the listeners once that the list
  // changed.
  RefuseFollow(15, 7, 3);
  EXPECT_FALSE(Wallets().CopyCommands().IsWaitingCopy(strategy));
  EXPECT_EQ(m_Listener.nListChanges, 1);
  RefuseFollow(15, 7, 3);
  EXPECT_EQ(m_Listener.nListChanges, 1) << "nothing was waiting";

  // An edit creates no copy to wait for.
  ASSERT_EQ(Wallets().CopyCommands().SendFollowStrategy(m_Follower, 15, 7, Follow(false), false),
            TRotResultType::rrSucess);
  EXPECT_FALSE(Wallets().CopyCommands().IsWaitingCopy(strategy));
}

TEST_F(WalletCopyCommands, OneRemovalTakesEveryEqualWaitingCopy) {
  // Equal copies are not merged when added, so the removal has to take all of them: the first call
  // removes both, and the second finds nothing and returns false.
  Wallets().CopyCommands().AddWaitingCopy(15, 7, 3);
  Wallets().CopyCommands().AddWaitingCopy(15, 7, 3);
  // The instance belongs to the key, so this copy survives the removal for instance 3.
  Wallets().CopyCommands().AddWaitingCopy(15, 7, 4);
  EXPECT_TRUE(Wallets().CopyCommands().RemoveWaitingCopy(15, 7, 3));
  EXPECT_FALSE(Wallets().CopyCommands().RemoveWaitingCopy(15, 7, 3));
  EXPECT_TRUE(Wallets().CopyCommands().RemoveWaitingCopy(15, 7, 4));
  // A null strategy is allowed and is simply not waiting.
  EXPECT_FALSE(Wallets().CopyCommands().IsWaitingCopy(nullptr));
}

TEST_F(WalletCopyCommands, WithoutTheRoutingPasswordCommandsAreDeferredAndDropped) {
  m_Manager->RoutingPassword().SetPassword("");
  m_Log.Take();
  // A follow tells a deferral apart from a failure by rrPending. Stop and start return a bool, so
  // for them false covers both.
  EXPECT_EQ(Wallets().CopyCommands().SendFollowStrategy(m_Follower, 15, 7, Follow(), false), TRotResultType::rrPending);
  EXPECT_FALSE(Wallets().CopyCommands().SendStopTrading(m_Follower, 15, 3, 7, nullptr, true, false));
  EXPECT_FALSE(Wallets().CopyCommands().SendStartTrading(m_Follower, 15, 3, 7, nullptr, true));
  EXPECT_EQ(m_Feed.Take().size(), 0u);
  // Missing the password is not logged as an error, unlike a missing broker or a refused
  // confirmation.
  EXPECT_FALSE(m_Log.Contains("ERROR="));
  // Nothing was sent, so no copy may be awaited; no answer would ever come to clear it.
  EXPECT_FALSE(Wallets().CopyCommands().IsWaitingCopy(Wallets().CopyQueries().GetStrategyByID(15, 7)));
}

// Without a password at hand the gate drops the command at once: a later valid result has nothing left to send.
TEST_F(WalletCopyCommands, ACommandDroppedForWantOfThePasswordIsNotSentByALaterResult) {
  m_Manager->RoutingPassword().SetPassword("");
  EXPECT_EQ(Wallets().CopyCommands().SendFollowStrategy(m_Follower, 15, 7, Follow(), false), TRotResultType::rrPending);
  EXPECT_FALSE(Wallets().CopyCommands().SendStopTrading(m_Follower, 15, 3, 7, nullptr, true, false));
  m_Manager->RoutingPassword().SetPassword("digest");
  // The password is back and the result is a success, yet neither command was kept, so nothing
  // goes out.
  Wallets().AuthResult(0, "digest");
  EXPECT_EQ(SentFollows() + SentActions(), 0u);
  EXPECT_FALSE(Wallets().CopyCommands().IsWaitingCopy(Wallets().CopyQueries().GetStrategyByID(15, 7)));
  // A stop that skips the password check goes at once.
  m_Manager->RoutingPassword().SetPassword("");
  // The last argument skips the password check and the one before it the confirmation. With both
  // true, the stop is sent while no password is held.
  EXPECT_TRUE(Wallets().CopyCommands().SendStopTrading(m_Follower, 15, 3, 7, nullptr, true, true));
  EXPECT_EQ(SentActions(), 1u);
}

TEST_F(WalletCopyCommands, StopAndStartNeedTheirConfirmationSkipped) {
  // Without the skip the confirmation counts as declined, which gives the "canceled by user" line
  // for both the stop and the start. The ids go in as user, instance, wallet, an order unlike that
  // of a follow.
  EXPECT_FALSE(Wallets().CopyCommands().SendStopTrading(m_Follower, 15, 3, 7, nullptr, false, false));
  EXPECT_FALSE(Wallets().CopyCommands().SendStartTrading(m_Follower, 15, 3, 7, nullptr, false));
  EXPECT_EQ(SentActions(), 0u);
  EXPECT_EQ(m_Log.Count("BrokerID=10 ERROR=Trade canceled by user"), 2);
  EXPECT_TRUE(
      m_Log.Contains("TWalletManager.SendStopTrading : InstanceID=3 UserID=15 nSignalWalletID=7 "
                     "nFollowWalletID=42"));

  EXPECT_TRUE(Wallets().CopyCommands().SendStopTrading(m_Follower, 15, 3, 7, nullptr, true, false));
  EXPECT_EQ(SentActions(), 1u);
  // The confirmation is skipped here, so it is the missing broker 11 that refuses the stop.
  EXPECT_FALSE(Wallets().CopyCommands().SendStopTrading(TAccountDescription(11, "A1"), 15, 3, 7, nullptr, true, false));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.SendStopTrading : Corretora= BrokerID=11 ERROR=Unable to complete trade"));
}

TEST_F(WalletCopyCommands, StartsCloserThan200MillisecondsAreRefusedWhateverTheFirstGave) {
  // There is no wallet 42, so the first start fails for its signal; it still counts for the flood guard.
  EXPECT_FALSE(Wallets().CopyCommands().SendStartTrading(m_Follower, 15, 3, 7, nullptr, true));
  EXPECT_TRUE(m_Log.Contains("ERROR=Strategy ins disbaled, action cant be executed"));
  // 150 ms is below the limit of 200 ms, so the second start is refused before the strategy is
  // looked at.
  m_Clock.Advance(150ms);
  EXPECT_FALSE(Wallets().CopyCommands().SendStartTrading(m_Follower, 15, 3, 7, nullptr, true));
  EXPECT_TRUE(m_Log.Contains("ERROR=We detected multiple consecutive attempts of this action"));
  // Emptied so that the check for a missing flood message does not find the one logged just above.
  m_Log.Take();
  // The third start comes 250 ms after the second and 400 ms after the first, beyond the limit by
  // either measure. It fails for the strategy again, not for the flood guard.
  m_Clock.Advance(250ms);
  EXPECT_FALSE(Wallets().CopyCommands().SendStartTrading(m_Follower, 15, 3, 7, nullptr, true));
  EXPECT_FALSE(m_Log.Contains("multiple consecutive attempts"));
  EXPECT_TRUE(m_Log.Contains("ERROR=Strategy ins disbaled"));
  EXPECT_EQ(SentActions(), 0u);
}

TEST_F(WalletCopyCommands, AFavouriteTogglesAndIsPostedEachTime) {
  ASSERT_TRUE(Wallets().Favorites().SendFavoriteWallet(10, 15, 7, 3, "A1", ""));
  EXPECT_TRUE(Wallets().Favorites().IsFavorite(10, 15, 7, 3));
  // The broker is part of the key: the same strategy is no favourite at broker 11.
  EXPECT_FALSE(Wallets().Favorites().IsFavorite(11, 15, 7, 3));
  // The same four ids as before, so this call removes the favourite although the account and the
  // last text differ.
  ASSERT_TRUE(Wallets().Favorites().SendFavoriteWallet(10, 15, 7, 3, "other", "texts"));
  EXPECT_FALSE(Wallets().Favorites().IsFavorite(10, 15, 7, 3)) << "the texts are not compared";
  EXPECT_TRUE(Wallets().Favorites().Favorites().empty());

  // A wallet id of 0 is refused with a log line and changes nothing.
  EXPECT_FALSE(Wallets().Favorites().SendFavoriteWallet(10, 15, 0, 3, "A1", ""));
  EXPECT_TRUE(
      m_Log.Contains("TWalletManager.SendFavoriteWallet : ID inválido : Instance=3 UserID=15 WalletID=0 "
                     "BrokerID=10"));

  // Both toggles reach the listeners of the catalogue strategy; none is a wallet definition.
  PumpMessages();
  EXPECT_TRUE(m_Listener.lstDefinitions.empty());
  // User 1 with wallet 57 is not in the catalogue, so there is no strategy whose listeners could
  // be told. The notice goes to the wallet listeners as an update, once the queue is pumped.
  ASSERT_TRUE(Wallets().Favorites().SendFavoriteWallet(10, 1, 57, 3, "A1", ""));
  PumpMessages();
  ASSERT_EQ(m_Listener.lstDefinitions.size(), 1u) << "outside the catalogue the wallet listeners hear of it";
  EXPECT_EQ(m_Listener.lstDefinitions[0].wutType, TWalletUpdateType::wutUpdated);
  EXPECT_EQ(m_Listener.lstDefinitions[0].AccDesc.nWalletID, 57);
}

TEST_F(WalletCopyCommands, ASearchGoesOnlyWhileTheCopyServiceIsUp) {
  SearchQueryRequestRec search{.nMessageID = 9, .nCount = 20, .rtRequestType = TRequestType::rtRequest};
  // No state has been set for the copy service yet, so the search is refused and logged.
  EXPECT_FALSE(Wallets().CopyCommands().StrategySearchQuery(search));
  EXPECT_TRUE(
      m_Log.Contains("TWalletManager.StrategySearchQuery : Error=Pesquisa não enviada : nRequestID=9 "
                     "rtRequestType=rtRequest"));
  // A copy service that reports its broker as disconnected still takes searches, as it does in the
  // two connected states.
  for (const TBrokerConnectionState state :
       {TBrokerConnectionState::hcsConnected, TBrokerConnectionState::hcsBrokerDisconnected,
        TBrokerConnectionState::hcsBrokerConnected}) {
    Wallets().ChangeSarvellState(state);
    m_Feed.Take();
    EXPECT_TRUE(Wallets().CopyCommands().StrategySearchQuery(search));
    EXPECT_EQ(m_Feed.TakeAll<SearchQueryRequestRec>(WM_WALLET_SEARCH_QUERY).size(), 1u);
  }
  EXPECT_TRUE(m_Log.Contains("TWalletManager.StrategySearchQuery : nRequestID=9 nCount=20 rtRequestType=rtRequest"));
}

TEST_F(WalletCopyCommands, InstancesAreMadeOnlyWhenAskedTo) {
  EXPECT_FALSE(Wallets().CopyQueries().GetIsValidInstance(12));
  EXPECT_EQ(Wallets().CopyQueries().GetInstanceConnectionState(12), TBrokerConnectionState::hcsDisconnected);
  // With false the call only looks the instance up and returns null when there is none. With true
  // it creates the instance.
  EXPECT_EQ(Wallets().CopyQueries().GetInstanceInfo(12, false), nullptr);
  TWalletInstance* made = Wallets().CopyQueries().GetInstanceInfo(12, true);
  ASSERT_NE(made, nullptr);
  // The overload that takes a record finds the same instance by its id instead of making a second
  // one.
  EXPECT_EQ(Wallets().CopyQueries().GetInstanceInfo(InstanceCopyRec{.nInstanceID = 12}, true), made);
  // Being created does not make an instance valid; that needs SetIsValid, as the next test does.
  EXPECT_FALSE(Wallets().CopyQueries().GetIsValidInstance(12));
  made->ChangeCopyState(TBrokerConnectionState::hcsBrokerConnected);
  EXPECT_EQ(Wallets().CopyQueries().GetInstanceConnectionState(12), TBrokerConnectionState::hcsBrokerConnected);
}

TEST_F(WalletCopyCommands, AFavouriteWhoseCopyIsAwaitedCountsAsRunning) {
  EXPECT_EQ(Wallets().CopyQueries().CopytradingQtdRunning(), 0);
  ASSERT_TRUE(Wallets().Favorites().SendFavoriteWallet(10, 15, 7, 3, "A1", ""));
  Wallets().CopyCommands().AddWaitingCopy(15, 7, 3);
  EXPECT_EQ(Wallets().CopyQueries().CopytradingQtdRunning(), 0) << "the strategy's instance is not valid yet";
  // Three things now hold together: the strategy is a favourite, its copy is awaited and its
  // instance is valid. The count then rises to 1.
  Wallets().CopyQueries().GetInstanceInfo(3, true)->SetIsValid(true);
  EXPECT_EQ(Wallets().CopyQueries().CopytradingQtdRunning(), 1);
  Wallets().CopyCommands().RemoveWaitingCopy(15, 7, 3);
  // It is still a favourite, but without the awaited copy it no longer counts.
  EXPECT_EQ(Wallets().CopyQueries().CopytradingQtdRunning(), 0);
}

TEST_F(WalletCopyCommands, KeysAndEmptySummariesSendNothing) {
  // The separator keeps the keys apart: without it, 15 with 7 and 1 with 57 would both give "157".
  EXPECT_EQ(TWalletCopyQueries::MakePositionResumeKey(15, 7), "15_7");
  EXPECT_NE(TWalletCopyQueries::MakePositionResumeKey(15, 7), TWalletCopyQueries::MakePositionResumeKey(1, 57));
  // Nothing is subscribed, so requesting and unsubscribing everything must leave the feed empty.
  Wallets().CopyQueries().RequestAllSubscribedPositionResume();
  Wallets().CopyQueries().UnsubscribeAllSubscribedPositionResume();
  EXPECT_TRUE(m_Feed.Take().empty());
  // The test adds no strategy itself, so the single entry was there from the setup.
  EXPECT_EQ(Wallets().CopyQueries().TradeFollows().size(), 1u);
}

TEST_F(WalletCopyCommands, ACopyDefinitionThatWaitedForItsWalletStartsTheStrategyOnce) {
  TWalletStrategy* strategy = Wallets().CopyQueries().GetStrategyByID(15, 7);
  ASSERT_NE(strategy, nullptr);
  // Asks for the strategy to start as soon as its copy exists.
  strategy->SetPlayOnFollow(true);
  TNewWallet copy;
  copy.nWalletID = 42;
  copy.strWalletName = "copy";
  copy.nBrokerID = 10;
  copy.strAccountID = "A1";
  copy.wtWallet = TWalletType::wtSignalFollower;
  copy.nSignalUserID = 15;
  copy.nSignalWalletID = 7;
  copy.nInstanceID = 3;
  // The copy definition arrives before wallet 42 does. It creates no wallet and is kept, logged as
  // PENDING, until the wallet's own update comes.
  SafePostMessage(Wallets().Handle(), WM_WALLET_STRATEGY_HISTORY_UPDATE, copy);
  PumpMessages();
  EXPECT_FALSE(Wallets().Wallets().contains(42));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.ProcessWalletStrategyHistoryUpdate : WalletName=copy strText=PENDING"));
  EXPECT_TRUE(m_Listener.lstDefinitions.empty()) << "a definition that waits is not announced";

  // The same wallet as its own update describes it, with a plain type. The type found afterwards
  // therefore shows whether the kept definition was applied.
  TNewWallet wallet = copy;
  wallet.wtWallet = TWalletType::wtCreatedByUser;
  SafePostMessage(Wallets().Handle(), WM_WALLET_HISTORY_UPDATE, wallet);
  PumpMessages();
  ASSERT_TRUE(Wallets().Wallets().contains(42));
  // The kept definition was applied to the new wallet, and the strategy started for it once.
  EXPECT_EQ(Wallets().Wallets().at(42)->WalletType(), TWalletType::wtSignalFollower);
  // The start clears the flag, so a later update of the same wallet finds no start left to make.
  EXPECT_FALSE(strategy->PlayOnFollow());
  // Counts the attempts by their log line, so the test does not depend on whether the start
  // message was sent.
  EXPECT_EQ(
      m_Log.Count("TWalletManager.SendStartTrading : InstanceID=3 UserID=15 nSignalWalletID=7 nFollowWalletID=42"), 1);
  // A repeated update must not start the strategy again: the kept definition is used up and the
  // flag is off.
  SafePostMessage(Wallets().Handle(), WM_WALLET_HISTORY_UPDATE, wallet);
  PumpMessages();
  EXPECT_EQ(m_Log.Count("TWalletManager.SendStartTrading : InstanceID=3"), 1);
}

}  // namespace
}  // namespace velmar::test
