// What a wallet and a published strategy learn of the copy-service instances and the favourite strategies of the
// wallet manager that made them, and what its financial listeners hear of a strategy's live positions.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/routing/copy_trade_records.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/copy_service.h"
#include "routing/positions/wallet_listeners.h"
#include "routing/positions/wallet_strategy.h"
#include "routing/positions/wallet_strategy_asset.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using enum TBrokerConnectionState;

// The tests build the wallet or strategy first and make the instance and the favourite afterwards.
// Reading the same object before and after shows that it looks these up when asked and keeps no
// copy from its construction.
class WalletManagerServices : public WalletFixture {
 protected:
  TWalletManager& Wallets() { return *m_Routing.GetWalletManager(); }

  // Instance 3, "Copy desk", valid and connected, and strategy 7 of user 15 at broker 10 a favourite.
  void MakeInstanceAndFavourite() {
    InstanceCopyRec instance{.nInstanceID = 3, .strInstanceName = "Copy desk"};
    Wallets().CopyQueries().ProcessInstanceInfo(instance);
    TWalletInstance* made = Wallets().CopyQueries().GetInstanceInfo(3, false);
    // A failed assertion in a helper returns from the helper alone, and the calling test goes on.
    // Here it keeps the null pointer from being used.
    ASSERT_NE(made, nullptr);
    // The record above carries just the id and the name, so validity and connection state are set
    // on the instance itself once it can be looked up.
    made->SetIsValid(true);
    made->ChangeCopyState(hcsBrokerConnected);
    ASSERT_TRUE(Wallets().Favorites().SendFavoriteWallet(10, 15, 7, 3, "A1", ""));
  }
};

TEST_F(WalletManagerServices, AFollowerSeesItsInstanceAndWhetherTheStrategyItCopiesIsAFavourite) {
  TNewWallet record = WalletRecord(5, TWalletType::wtSignalFollower);
  record.nInstanceID = 3;
  // The favourite is matched on these three signal ids, which name the copied strategy, and not on
  // the follower's own wallet id 5.
  record.nSignalBrokerID = 10;
  record.nSignalUserID = 15;
  record.nSignalWalletID = 7;
  const TWalletLinks& links = Wallet(record).Links();
  EXPECT_FALSE(links.GetFavorite());
  // An instance id that the manager does not know yet reads as invalid, disconnected and unnamed;
  // it is not an error.
  EXPECT_FALSE(links.GetIsValidInstance());
  EXPECT_EQ(links.GetInstanceConnectionState(), hcsDisconnected);
  EXPECT_EQ(links.GetInstanceName(), "");

  MakeInstanceAndFavourite();
  EXPECT_TRUE(links.GetFavorite());
  EXPECT_TRUE(links.GetIsValidInstance());
  EXPECT_EQ(links.GetInstanceConnectionState(), hcsBrokerConnected);
  EXPECT_EQ(links.GetInstanceName(), "Copy desk");
}

TEST_F(WalletManagerServices, AStrategySeesItsInstanceAndWhetherItIsAFavourite) {
  WalletStrategyRec entry;
  // Here the strategy's own user, wallet and broker ids are matched against the favourite, where a
  // follower goes by its signal ids.
  entry.nInstanceID = 3;
  entry.nUserID = 15;
  entry.nWalletID = 7;
  entry.nBrokerID = 10;
  const TWalletStrategy strategy(m_Routing.PositionServices(), Wallets().WalletServices(), entry);
  EXPECT_FALSE(strategy.Favorite());
  EXPECT_FALSE(strategy.IsValidInstance());
  EXPECT_EQ(strategy.InstanceConnectionState(), hcsDisconnected);
  EXPECT_EQ(strategy.InstanceName(), "");

  MakeInstanceAndFavourite();
  EXPECT_TRUE(strategy.Favorite());
  EXPECT_TRUE(strategy.IsValidInstance());
  EXPECT_EQ(strategy.InstanceConnectionState(), hcsBrokerConnected);
  EXPECT_EQ(strategy.InstanceName(), "Copy desk");
}

// What the wallet manager's financial listeners hear of strategies, as "user_wallet ticker change".
class TStrategyResults final : public IWalletFinancialNotifiable {
 public:
  // Wallet changes are dropped, so the list holds strategy changes alone.
  void NotifyWalletFinancialResultChange(TWalletPosition*, TRoteamentoWalletAsset*,
                                         TFinancialResultChangeType) override {}
  void NotifyWalletStrategyFinancialResultChange(TWalletStrategy* Strategy, TWalletStrategyAsset* StrategyAsset,
                                                 TFinancialResultChangeType frcType) override {
    // Null pointers are written as -1 and nil, so an unexpected null shows up as a readable
    // mismatch in the test and does not crash the listener.
    lstHeard.push_back(fmt::format("{}_{} {} {}", Strategy ? Strategy->UserID() : -1,
                                   Strategy ? Strategy->WalletID() : -1,
                                   StrategyAsset ? StrategyAsset->AssetID().strTicker : "nil", EnumName(frcType)));
  }
  std::vector<std::string> lstHeard;
};

TEST_F(WalletManagerServices, ANewDayOfAStrategysLivePositionTellsTheFinancialListeners) {
  WalletStrategyRec entry;
  entry.nInstanceID = 3;
  entry.nUserID = 15;
  entry.nWalletID = 7;
  TWalletStrategy strategy(m_Routing.PositionServices(), Wallets().WalletServices(), entry);
  RealTimePacket packet;
  packet.AssetID = m_Stock->AssetID();
  packet.bosOpenSide = TOrderSide::bosBuy;
  packet.nDailyBuyQtd = 5;
  packet.dDailyBuyAvgPrice = 10;
  // The live position has to be there before the day changes, or there would be no asset to report
  // on. The listener is added after this update, so whatever the update itself announces is not
  // counted.
  ASSERT_TRUE(strategy.UpdateStrategyRealTime(packet));
  TStrategyResults heard;
  Wallets().AddFinancialSubscriber(&heard);
  strategy.DateChanged();
  // The manager was given the address of a local object, so it is taken off the list before that
  // object goes out of scope.
  Wallets().RemoveFinancialSubscriber(&heard);
  // Asks for exactly one notice: a second one for the same day change would fail as surely as
  // none.
  EXPECT_THAT(heard.lstHeard, testing::ElementsAre("15_7 PETR4 frcBoth"));
}

}  // namespace
}  // namespace velmar::test
