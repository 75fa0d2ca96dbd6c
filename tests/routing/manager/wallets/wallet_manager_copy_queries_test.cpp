// Which copies of an account's asset the wallet manager counts and stops, and how wallets leave with their broker or
// account.
#include <gtest/gtest.h>

#include "core/safe_post.h"
#include "model/routing/copy_trade_records.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "support/trading_day.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using enum TWalletType;

// Every test starts with broker 10 connected, a password at hand and instance 3 marked valid, so a
// zero count or a refused start comes from what the test itself changes and not from the setup.
class WalletCopyQueries : public OrderEntryFixture {
 protected:
  WalletCopyQueries() {
    m_Broker.ServiceState().ChangeWalletState(TBrokerConnectionState::hcsBrokerConnected);
    m_Manager->RoutingPassword().SetSavePassword(true);
    m_Manager->RoutingPassword().SetPassword("digest");
    Wallets().AfterCreate();
    Wallets().CopyQueries().GetInstanceInfo(3, true)->SetIsValid(true);
    // Drops what the setup put into the feed, so that a later TakeAll sees the test's own messages
    // alone.
    m_Feed.Take();
  }
  // The multi-account manager is reached through free functions and is no member of the fixture,
  // so it would outlive the test without this call. The body runs before the inherited members are
  // destroyed, while m_Manager still exists.
  ~WalletCopyQueries() override { DestroyMultiAccountManagementManager(); }

  TWalletManager& Wallets() { return *m_Manager->GetWalletManager(); }

  // A running copy of the account that holds 100 of the stock.
  TWalletPosition& Copy(std::int64_t nWalletID, TWalletType wtWallet, const std::string& strAccount = "A1") {
    TNewWallet definition;
    definition.nWalletID = nWalletID;
    definition.wtWallet = wtWallet;
    definition.strWalletName = "W" + std::to_string(nWalletID);
    definition.nBrokerID = 10;
    definition.strAccountID = strAccount;
    definition.nInstanceID = 3;
    definition.nSignalWalletID = 8;
    definition.nSignalUserID = 15;
    definition.wssStatus = TWalletRunStatus::wssRunning;
    definition.dctAssets = TAssetClassLists{{TAssetClassType::actSpot, {{.nBolsa = 'B', .strTicker = "PETR4"}}}};
    TWalletPosition* wallet = Wallets().CreateNewWallet(definition, true);
    EXPECT_NE(wallet, nullptr);
    AccountOpenPositionRec open;
    open.nBrokerID = 10;
    open.strAccountID = strAccount;
    open.nWalletID = nWalletID;
    open.AssetID = m_Stock.AssetID();
    open.apIntraday = {TOrderSide::bosBuy, 100, 10};
    open.apConsolidated = {TOrderSide::bosBuy, 100, 10};
    wallet->UpdateOpenPosition(open);
    return *wallet;
  }

  // A follower copy paused by risk, with the given daily limits.
  static TNewWallet PausedCopyDefinition(std::int64_t nWalletID, double dDailyGainLimit) {
    TNewWallet definition;
    definition.nWalletID = nWalletID;
    definition.wtWallet = wtSignalFollower;
    definition.nBrokerID = 10;
    definition.strAccountID = "A1";
    definition.nInstanceID = 3;
    definition.wssStatus = TWalletRunStatus::wssPausedByRisk;
    definition.dDailyGainLimit = dDailyGainLimit;
    // Loss limits are negative amounts: a day at -10 is still within -50, but it reaches a limit
    // of -10.
    definition.dDailyLossLimit = -50;
    definition.bSignalEnabled = true;
    return definition;
  }

  // The day of a copy that bought 100 of the stock at 10 and sold them at the given price.
  AccountTotalPositionRec RoundTripDay(std::int64_t nWalletID, double dSellPrice) const {
    // The same round trip is entered as intraday, consolidated and today's figures, so the result
    // does not depend on which set is read. Nothing stays open, and the day's result is 100 *
    // (dSellPrice - 10): 10.10 gives +10 and 9.90 gives -10.
    AccountTotalPositionRec day;
    day.nBrokerID = 10;
    day.strAccountID = "A1";
    day.nWalletID = nWalletID;
    day.AssetID = m_Stock.AssetID();
    day.nIntradayBuyQtd = 100;
    day.dIntradayBuyAvgPrice = 10;
    day.nIntradaySellQtd = 100;
    day.dIntradaySellAvgPrice = dSellPrice;
    day.nConsolBuyQtd = day.nBuyToday = 100;
    day.dConsolBuyAvgPrice = day.dAvgBuy = 10;
    day.nConsolSellQtd = day.nSellToday = 100;
    day.dConsolSellAvgPrice = day.dAvgSell = dSellPrice;
    return day;
  }

  // The copy of the definition, on a trading day on which it bought 100 at 10 and sold them at the stock's last
  // price; none if it could not be made.
  TWalletPosition* PausedCopyAfterARoundTrip(TNewWallet& definition, double dSellPrice) {
    // The session time, the local clock and the last price are in place before the wallet is made
    // and its day is applied.
    SetServerTimeMarker(AliveAt(c_dtTradingSession));
    m_Clock.SetLocal(c_dtTradingSession);
    TTestLoader::SetPrice(m_Stock, dSellPrice);
    TWalletPosition* paused = Wallets().CreateNewWallet(definition, true);
    if (paused == nullptr) return nullptr;
    const TRotResultType result = paused->UpdateDailyPosition(RoundTripDay(definition.nWalletID, dSellPrice));
    EXPECT_EQ(result, TRotResultType::rrSucess);
    // EXPECT_EQ records a failure but lets the test run on. Returning null gives the caller's
    // ASSERT_NE something to stop at, before limits are checked on a day that was not taken over.
    return result == TRotResultType::rrSucess ? paused : nullptr;
  }

  // Members are initialised before the constructor body runs, which already needs m_Broker. The
  // queries name account A1; B2 is there to show that they leave other accounts alone.
  TCorretora& m_Broker = Broker(10, {"A1", "B2"});
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  const TAccountDescription m_Account{10, "A1"};
};

// Of three running copies, 41 alone qualifies for the account: 42 is of the multi-account kind and
// 43 lies in B2. The count over all accounts takes 43 in as well, which makes 2.
TEST_F(WalletCopyQueries, OnlyRunningFollowerCopiesThatHoldTheAssetAreCounted) {
  Copy(41, wtSignalFollower);
  Copy(42, wtFollowerMAM);
  Copy(43, wtSignalFollower, "B2");
  EXPECT_EQ(Wallets().CopyQueries().GetCopytradingQtdRunningWithParam(m_Account, m_Stock.AssetID()), 1);
  EXPECT_EQ(
      Wallets().CopyQueries().GetCopytradingQtdRunningWithParam(m_Account, TAssetIdentifier::FromString("VALE3_66_0")),
      0);
  EXPECT_EQ(Wallets().CopyQueries().CopytradingQtdRunning(), 2) << "a multi-account follower is no copy";

  // Validity belongs to the instance and not to the wallet. All three copies name instance 3, so
  // this one flag brings both counts to 0 although the wallets still have the running status.
  Wallets().CopyQueries().GetInstanceInfo(3, false)->SetIsValid(false);
  EXPECT_EQ(Wallets().CopyQueries().GetCopytradingQtdRunningWithParam(m_Account, m_Stock.AssetID()), 0);
  EXPECT_EQ(Wallets().CopyQueries().CopytradingQtdRunning(), 0);
}

// Stopping reaches further than counting: the multi-account follower 42, which the count leaves
// out, is paused too. Wallet 43 gets no action because it belongs to B2.
TEST_F(WalletCopyQueries, StoppingTheCopiesOfAnAssetPausesFollowersOfBothKinds) {
  Copy(41, wtSignalFollower);
  Copy(42, wtFollowerMAM);
  Copy(43, wtSignalFollower, "B2");
  Wallets().CopyCommands().SendStopTradingWithParam(m_Account, m_Stock.AssetID(), nullptr);
  auto actions = m_Feed.TakeAll<CopyTradeActionRec>(WM_WALLET_STRATEGY_ACTION);
  // ASSERT rather than EXPECT, since the indexing below needs both entries.
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].nWalletID, 41);
  EXPECT_EQ(actions[1].nWalletID, 42);
  EXPECT_EQ(actions[0].caAction, TCopyAction::caPause);
}

TEST_F(WalletCopyQueries, ABrokerThatGoesTakesItsWalletsOutOfTheGroups) {
  TWalletPosition& grouped = Copy(41, wtSignalFollower);
  TWalletPosition& other = Copy(42, wtCreatedByUser);
  ASSERT_NE(Wallets().WalletGroup(), nullptr);
  // The groups are given pointers to the wallets, so they have to let go of them when the broker's
  // wallets are removed.
  Wallets().WalletGroup()->WalletPositionChange(grouped.GetAccDesc(), &grouped, nullptr);
  Wallets().WalletGroup()->WalletPositionChange(other.GetAccDesc(), &other, nullptr);
  // From here on the references grouped and other may not be used, as the manager no longer holds
  // those wallets. The checks read the containers and the log instead.
  Wallets().OnDestroyBroker(10);
  for (const auto& [strGroupID, group] : Wallets().WalletGroup()->GroupPosition()) {
    EXPECT_TRUE(group->WalletPositions().empty()) << strGroupID;
  }
  EXPECT_TRUE(Wallets().Wallets().empty());
  EXPECT_TRUE(
      m_Log.Contains("TWalletManager.OnDestroyBroker nBrokerID=10: REMOVED : WalletID=41 WalletName=W41 "
                     "WalletType="));
  EXPECT_TRUE(m_Log.Contains("REMOVED : WalletID=42"));
}

// Wallets 41, 42 and 43 of account A1 go whatever their kind, while 44 stays for being a
// wtSignalMAM wallet and 45 for belonging to B2.
TEST_F(WalletCopyQueries, AnAccountThatGoesTakesItsWalletsButNotItsMultiAccountOnes) {
  Copy(41, wtSignalFollower);
  Copy(42, wtCreatedByUser);
  Copy(43, wtAutomatedStrategies);
  Copy(44, wtSignalMAM);
  Copy(45, wtCreatedByUser, "B2");
  Wallets().RemoveWalletsByAccount("A1", 10);
  std::vector<std::int64_t> left;
  for (const auto& [nWalletID, wallet] : Wallets().Wallets()) left.push_back(nWalletID);
  EXPECT_EQ(left, (std::vector<std::int64_t>{44, 45}));
}

TEST_F(WalletCopyQueries, ABrokerLeftOutOfTheLoginListTakesItsWalletsAlong) {
  Copy(41, wtSignalFollower);
  // The list names broker 11 alone, so broker 10 counts as gone. The message is just queued here;
  // its handler runs in PumpMessages.
  SafePostMessage(m_Manager->GetHandle(), WM_LOGIN_BROKER_LIST, std::vector<std::int32_t>{11});
  PumpMessages();
  EXPECT_TRUE(Wallets().Wallets().empty());
  EXPECT_TRUE(m_Log.Contains("TWalletManager.OnDestroyBroker nBrokerID=10: REMOVED : WalletID=41"));
}

TEST_F(WalletCopyQueries, AnAccountThatTurnsInvalidTakesItsWalletsAlong) {
  Copy(41, wtSignalFollower);
  Copy(45, wtCreatedByUser, "B2");
  AccountDesc invalid;
  invalid.strContaID = "A1";
  invalid.bValid = false;
  // The wallets are gone when this call returns; no message has to be pumped in between.
  ASSERT_TRUE(m_Broker.Accounts().UpdateAccountDefinition(&invalid));
  ASSERT_EQ(Wallets().Wallets().size(), 1u);
  EXPECT_EQ(Wallets().Wallets().begin()->first, 45);
}

TEST_F(WalletCopyQueries, ACopyPausedByRiskStaysPausedAtItsLimitAndTheRefusalIsNoAttempt) {
  TNewWallet definition = PausedCopyDefinition(46, 10);
  TWalletPosition* paused = PausedCopyAfterARoundTrip(definition, 10.10);
  ASSERT_NE(paused, nullptr);
  // Bought and sold 100: 10 gained, at the gain limit.
  EXPECT_TRUE(Wallets().CopyCommands().IsBlockedByRisk(paused->GetAccDesc()));
  // The values 15, 3 and 8 are those that Copy sets as signal user, instance and signal wallet.
  EXPECT_FALSE(Wallets().CopyCommands().SendStartTrading(paused->GetAccDesc(), 15, 3, 8, nullptr, true));
  EXPECT_TRUE(m_Log.Contains("TWalletManager.SendStartTrading : BlockByRisk : "));

  // The refusal did not count as an attempt: a start right after is no flood.
  TWalletPosition& running = Copy(41, wtSignalFollower);
  // Empties the log, so that the check below sees the lines of the second start and not those of
  // the refused one.
  m_Log.Take();
  Wallets().CopyCommands().SendStartTrading(running.GetAccDesc(), 15, 3, 8, nullptr, true);
  EXPECT_FALSE(m_Log.Contains("multiple consecutive attempts"));

  // Below the limit the paused copy may start again.
  definition.dDailyGainLimit = 20;
  // Only the limit changes, from 10 to 20. The day's gain of 10 stays with the wallet and is now
  // below the limit, so the check follows the current definition and not the moment of the pause.
  paused->Update(definition, true, false);
  EXPECT_FALSE(Wallets().CopyCommands().IsBlockedByRisk(paused->GetAccDesc()));
}

TEST_F(WalletCopyQueries, ACopyPausedByRiskAfterALossStaysPausedOnlyAtItsLossLimit) {
  // A gain limit does not hold a loss.
  TNewWallet definition = PausedCopyDefinition(47, 5);
  TWalletPosition* paused = PausedCopyAfterARoundTrip(definition, 9.90);
  ASSERT_NE(paused, nullptr);
  // Bought at 10 and sold at 9.90, 100 of them: 10 lost, within a loss limit of 50.
  EXPECT_FALSE(Wallets().CopyCommands().IsBlockedByRisk(paused->GetAccDesc()));
  // The limit is inclusive: a loss of exactly 10 against -10 already holds the copy.
  definition.dDailyLossLimit = -10;
  paused->Update(definition, true, false);
  EXPECT_TRUE(Wallets().CopyCommands().IsBlockedByRisk(paused->GetAccDesc()));
  // A copy that is not paused by risk is never held.
  definition.wssStatus = TWalletRunStatus::wssPaused;
  // The loss is still at its limit; the status alone lifts the block.
  paused->Update(definition, true, false);
  EXPECT_FALSE(Wallets().CopyCommands().IsBlockedByRisk(paused->GetAccDesc()));
}

}  // namespace
}  // namespace velmar::test
