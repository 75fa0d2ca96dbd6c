/*
 * Gathers wallets into groups keyed by broker, account and wallet type, and checks how a group
 * adds up the positions its wallets hold in an asset. A helper opens a position in a wallet and
 * then reports the wallet to the group; the tests read the group's asset back by the group's
 * string id. A position changed after that report does not reach the aggregates by itself: the
 * tests report the wallet again or tell the group asset that the day changed. Recomputing on day
 * changes is throttled, which is why the last test steps a controlled clock.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "routing/positions/wallet_group.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using enum TOrderSide;
using enum TWalletType;

class WalletGroups : public WalletFixture {
 protected:
  // The position goes into the wallet's asset before the wallet is reported, because the report is
  // what brings the quantity into the group's aggregates. The returned reference lets a test
  // change the same wallet later and report it again.
  TWalletPosition& Holding(std::int64_t nWalletID, TWalletType Type, TOrderSide Side, std::int64_t nQtd,
                           double dAvgPrice) {
    TWalletPosition& wallet = Wallet(WalletRecord(nWalletID, Type));
    wallet.GetAsset(m_Stock->AssetID())->UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), Side, nQtd, dAvgPrice));
    m_Group.WalletPositionChange(wallet.GetAccDesc(), &wallet, nullptr);
    return wallet;
  }

  // Returns null both when the group id is unknown and when the group has no entry for the stock,
  // so a test that expects the asset asserts on the pointer first.
  TWalletGroupAsset* GroupAsset(const std::string& strGroupID) const {
    const TWalletGroupPosition* group = m_Group.GetGroupPosition(strGroupID);
    return group ? group->GetGroupAsset(m_Stock->AssetID().ToString()) : nullptr;
  }

  // As a member of the derived fixture it is destroyed before the base fixture's own members. That
  // order matters because the group is handed raw wallet pointers.
  TWalletGroup m_Group;
};

TEST_F(WalletGroups, TheWalletsOfAGroupAddUpPerAsset) {
  Holding(1, wtCreatedByUser, bosBuy, 100, 10);
  Holding(2, wtCreatedByUser, bosSell, 50, 12);
  const TWalletGroupAsset* asset = GroupAsset("12_4321_CreatedByUser");
  ASSERT_NE(asset, nullptr);
  // Quantities are netted by side, 100 bought less 50 sold, while the average on the next line
  // weighs both sides by their absolute quantity: 1600 / 150, about 10.67. Netting the average too
  // would divide by 50.
  EXPECT_EQ(asset->ConsolidatedPosition().nOpenQtd, 50);
  EXPECT_DOUBLE_EQ(asset->ConsolidatedPosition().dOpenAvgPrice, (1000.0 + 600.0) / 150);
  EXPECT_EQ(asset->IntradayPosition().nOpenQtd, 50);
  EXPECT_EQ(asset->QtdAssets(), 2);
  EXPECT_EQ(asset->QtdAssetsOpen(), 2);
  EXPECT_EQ(asset->GridDictionaryKey(), "12_4321_CreatedByUser_" + m_Stock->AssetID().ToString());
  EXPECT_EQ(asset->Asset(), m_Stock);

  const TWalletGroupPosition* group = m_Group.GetGroupPosition("12_4321_CreatedByUser");
  EXPECT_EQ(group->BrokerID(), 12);
  EXPECT_EQ(group->Account(), "4321");
  EXPECT_EQ(group->Type(), static_cast<TWalletType>(7));
}

TEST_F(WalletGroups, TheDaysTradesAddUpWithAveragesWeightedByQuantityAndOnlyHeldAssetsCountAsOpen) {
  TWalletPosition& first = Holding(1, wtCreatedByUser, bosBuy, 100, 10);
  TWalletPosition& second = Wallet(WalletRecord(2, wtCreatedByUser));
  // The numbers are bought quantity and average, then sold quantity and average: 5 at 10 and 8 at
  // 12. The wallet was already reported with its open position, so it has to be reported again
  // below for these trades to count.
  first.GetPositionAsset(m_Stock->AssetID())->UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 5, 10, 8, 12));
  second.GetAsset(m_Stock->AssetID())->UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 15, 14, 2, 9));
  m_Group.WalletPositionChange(second.GetAccDesc(), &second, nullptr);
  m_Group.WalletPositionChange(first.GetAccDesc(), &first, nullptr);

  const TWalletGroupAsset* asset = GroupAsset("12_4321_CreatedByUser");
  ASSERT_NE(asset, nullptr);
  for (const TAccPositionRec& rec : {asset->ConsolidatedPosition(), asset->IntradayPosition()}) {
    EXPECT_EQ(rec.nBuyQtdDaily, 20);
    EXPECT_EQ(rec.nSellQtdDaily, 10);
    // (5 x 10 + 15 x 14) / 20 and (8 x 12 + 2 x 9) / 10.
    EXPECT_DOUBLE_EQ(rec.dBuyAvgDaily, 13);
    EXPECT_DOUBLE_EQ(rec.dSellAvgDaily, 11.4);
    // The second wallet has trades of the day but no open quantity, so it adds nothing to the open
    // position and must not pull its average away from 10.
    EXPECT_EQ(rec.nOpenQtd, 100);
    EXPECT_DOUBLE_EQ(rec.dOpenAvgPrice, 10);
  }
  EXPECT_EQ(asset->QtdAssets(), 2);
  // Both wallets are entries of the group asset, but the second holds nothing open, so it is
  // missing from the open count.
  EXPECT_EQ(asset->QtdAssetsOpen(), 1);
}

TEST_F(WalletGroups, AGroupAssetStaysWithZeroAggregatesOnceItsLastWalletLeaves) {
  TWalletPosition& wallet = Holding(1, wtRobot, bosBuy, 100, 10);
  // Re-adding replaces the wallet's entries.
  m_Group.WalletPositionChange(wallet.GetAccDesc(), &wallet, nullptr);
  const TWalletGroupAsset* asset = GroupAsset("12_4321_Robot");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->QtdAssets(), 1);
  EXPECT_EQ(asset->ConsolidatedPosition().nOpenQtd, 100);

  m_Group.Remove(&wallet);
  // Compares the pointer, not just the contents: the emptied group asset is kept rather than
  // deleted and made anew, so a holder of the pointer can go on reading it.
  ASSERT_EQ(GroupAsset("12_4321_Robot"), asset);
  EXPECT_EQ(asset->QtdAssets(), 0);
  EXPECT_EQ(asset->ConsolidatedPosition().nOpenQtd, 0);
  // With no quantity left to divide by, the average has to come out as zero and not as the result
  // of 0 / 0.
  EXPECT_EQ(asset->ConsolidatedPosition().dOpenAvgPrice, 0);
  // With no wallet left to take them from, the stock, the prices and the account details fall back
  // to null, zero, -1 or empty text.
  EXPECT_EQ(asset->Asset(), nullptr);
  EXPECT_EQ(asset->CurrentClose(), 0);
  EXPECT_FALSE(asset->IsCripto());
  const TWalletGroupPosition* group = m_Group.GetGroupPosition("12_4321_Robot");
  EXPECT_EQ(group->BrokerID(), -1);
  EXPECT_EQ(group->Account(), "");
  EXPECT_EQ(group->LastCheck(), 0);
  EXPECT_EQ(asset->QtdDisp(), 0);
}

TEST_F(WalletGroups, AMultiAccountMasterAndItsFollowerShareAGroup) {
  Holding(1, wtSignalMAM, bosBuy, 10, 10);
  Holding(2, wtFollowerMAM, bosBuy, 30, 14);
  // The master is found under the follower's key, so the two types are folded into one before the
  // id is built. The average is (10 x 10 + 30 x 14) / 40 = 13.
  const TWalletGroupAsset* asset = GroupAsset("12_4321_FollowerMAM");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->ConsolidatedPosition().nOpenQtd, 40);
  EXPECT_DOUBLE_EQ(asset->ConsolidatedPosition().dOpenAvgPrice, 13);
}

TEST_F(WalletGroups, AWalletLeavesTheGroupOfItsEarlierIdToo) {
  TWalletPosition& wallet = Holding(1, wtCreatedByUser, bosBuy, 100, 10);
  TNewWallet moved = WalletRecord(1, wtCreatedByUser);
  moved.strAccountID = "9999";
  wallet.Update(moved, false, false);
  // The account is part of the key, so this report files the wallet under 9999. The entry made
  // under 4321 has to be cleared as well when the wallet leaves, though the wallet no longer
  // carries that account.
  m_Group.WalletPositionChange(wallet.GetAccDesc(), &wallet, nullptr);
  ASSERT_NE(GroupAsset("12_9999_CreatedByUser"), nullptr);

  m_Group.Remove(&wallet);
  EXPECT_EQ(GroupAsset("12_4321_CreatedByUser")->QtdAssets(), 0);
  EXPECT_EQ(GroupAsset("12_9999_CreatedByUser")->QtdAssets(), 0);
  EXPECT_TRUE(m_Group.GetGroupPosition("12_4321_CreatedByUser")->WalletPositions().empty());
}

TEST_F(WalletGroups, AWalletAssetFreedBeforeItsWalletLeavesIsNeverReadAgain) {
  TWalletPosition& wallet = Holding(1, wtCreatedByUser, bosBuy, 100, 10);
  Holding(2, wtCreatedByUser, bosBuy, 20, 10);
  // The group walks its wallet assets by wallet id, not through the wallet's own map.
  wallet.Assets().Clear();
  // The group's entry for wallet 1 now refers to an asset that is gone, so it must be dropped
  // before the sum is redone. What remains is wallet 2's 20.
  m_Group.Remove(&wallet);
  const TWalletGroupAsset* asset = GroupAsset("12_4321_CreatedByUser");
  EXPECT_EQ(asset->QtdAssets(), 1);
  EXPECT_EQ(asset->ConsolidatedPosition().nOpenQtd, 20);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

TEST_F(WalletGroups, ManyDayChangesWithinTheIntervalRecomputeAGroupAssetAtMostTwice) {
  TWalletPosition& wallet = Holding(1, wtCreatedByUser, bosBuy, 100, 10);
  TRoteamentoWalletAsset& asset = *wallet.GetPositionAsset(m_Stock->AssetID());
  TWalletGroupAsset& group = *GroupAsset("12_4321_CreatedByUser");
  // Changes the wallet's asset without reporting the wallet, so a new aggregate below can come
  // only from the day-change path.
  const auto hold = [&](std::int64_t nQtd) {
    asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, nQtd, 10));
  };

  hold(150);
  // The first change after a quiet spell recomputes at once, hence 150 without moving the clock.
  group.DateChanged();
  EXPECT_EQ(group.ConsolidatedPosition().nOpenQtd, 150);

  hold(200);
  // These 19 calls span 19 ms, inside the interval opened by the first one. They leave the
  // aggregate at 150 and together owe a single later recompute.
  for (int change = 0; change < 19; ++change) {
    group.DateChanged();
    m_Clock.Advance(1ms);
  }
  EXPECT_EQ(group.ConsolidatedPosition().nOpenQtd, 150);
  // Letting the clock run makes the owed recompute happen, and it reads the quantity held at that
  // moment, 200.
  m_Clock.RunFor(200ms);
  EXPECT_EQ(group.ConsolidatedPosition().nOpenQtd, 200);

  hold(250);
  // Nothing is owed any more, so the 250 goes unseen. This shows that the 20 changes led to two
  // recomputes, not to a queue of them.
  m_Clock.RunFor(200ms);
  EXPECT_EQ(group.ConsolidatedPosition().nOpenQtd, 200);
}

}  // namespace
}  // namespace velmar::test
