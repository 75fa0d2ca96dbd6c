/*
 * Tests the manager that decides whether an asset is valid and may be subscribed to, and that maps
 * replay assets to real ones and back. Each fixture test gets a new manager over an in-memory
 * store, and much of what it does is checked through the captured log. Translations carry a replay
 * number, by which they can be looked up or removed. The last two tests also use process-wide
 * managers, which they create and destroy themselves.
 */
#include "model/market/zephel_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "model/market/exchange_manager.h"
#include "model/ports/ticker_info_manager.h"
#include "support/log_capture.h"
#include "support/map_ticker_store.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class ZephelManager : public testing::Test {
 protected:
  TNewTickerInfo InfoOf(const TAssetIdentifier& asset) {
    TNewTickerInfo info;
    info.AssetID = asset;
    return info;
  }

  // Members are built in this order and destroyed in reverse, so the folder and the log capture
  // exist before the manager and outlive it.
  TTempDataFolder folder;
  TLogCapture log;
  TZephelManager manager{std::make_unique<TMapStore>()};
  const TAssetIdentifier petr{"PETR4", 'B'};
  const TAssetIdentifier vale{"VALE3", 'B'};
  const TAssetIdentifier first{"R1", 'I'};
  const TAssetIdentifier second{"R2", 'I'};
};

TEST_F(ZephelManager, AnAssetIsValidUntilTheServerOrTheStoreSaysOtherwise) {
  EXPECT_TRUE(manager.IsAssetValid(petr));
  manager.SetInvalidAsset(petr, nullptr);
  // Marking twice does not add up: a single SetValidAsset afterwards makes the asset valid again.
  manager.SetInvalidAsset(petr, nullptr);
  EXPECT_FALSE(manager.IsAssetValid(petr));
  manager.SetValidAsset(petr, nullptr);
  EXPECT_TRUE(manager.IsAssetValid(petr));
  for (const char* outcome : {"[Found]", "[NotFound]", "[InvalidFound]"}) {
    EXPECT_EQ(log.Count(std::string(outcome) + " | PETR4_B_0"), 1) << outcome;
  }

  TNewTickerInfo info = InfoOf(vale);
  // The flag in the stored record is enough to make the asset invalid, without a call to
  // SetInvalidAsset.
  info.bIsInvalid = true;
  manager.AddTickerInfo(info);
  EXPECT_FALSE(manager.IsAssetValid(vale));
}

TEST_F(ZephelManager, RefusesSyntheticAndInformativeAssets) {
  TNewTickerInfo info = InfoOf(petr);
  info.ctCryptoType = TCryptoType::ctReference;
  manager.AddTickerInfo(info);
  EXPECT_TRUE(manager.CanSubscribeByRules(petr, nullptr));
  // A reference asset alone may be subscribed to; it is the csInfo subtype, stored over the first
  // record, that turns the answer around.
  info.cstCryptoSubType = TCryptoSubType::csInfo;
  manager.AddTickerInfo(info);
  EXPECT_FALSE(manager.CanSubscribeByRules(petr, nullptr));
  EXPECT_TRUE(log.Contains("CanSubscribeByRules: CryptoTypeSyntetic=False CryptoTypeReference=True"));

  manager.AddSyntheticAsset(vale);
  EXPECT_FALSE(manager.CanSubscribeByRules(vale, nullptr));
}

TEST_F(ZephelManager, TheNewestTranslationMapsBothWays) {
  // Takes the asset by value, so the in-place change hits a copy and the fixture's constants stay
  // as they are.
  const auto inPlace = [&](TAssetIdentifier AssetID) {
    manager.TranslateInPlace(AssetID);
    return AssetID;
  };
  EXPECT_EQ(inPlace(first), first);
  manager.AddAssetIDTranslation(first, petr, nullptr, 1);
  EXPECT_EQ(manager.TranslateAssetID(first), petr);
  EXPECT_EQ(inPlace(first), petr);
  EXPECT_EQ(manager.DeTranslateAssetID(petr), first);
  EXPECT_EQ(manager.TranslateAssetID(second), second);
  EXPECT_EQ(inPlace(second), second);
  EXPECT_EQ(manager.DeTranslateAssetID(vale), vale);

  manager.AddAssetIDTranslation(first, vale, nullptr, 2);
  EXPECT_EQ(manager.TranslateAssetID(first), vale);
  // VALE3 can lead back to one original only. R2 takes it over from R1, so replay 3 is found and
  // replay 2 no longer is.
  manager.AddAssetIDTranslation(second, vale, nullptr, 3);
  EXPECT_TRUE(log.Contains("[Replace] | Original=R1_I_0 Translated=VALE3_B_0 New=R2_I_0 AssetTranslationCount=2"));
  EXPECT_EQ(manager.GetReplayID(second), 3);
  EXPECT_FALSE(manager.HasTranslation(2));

  // A late removal must not harm the newer owner: VALE3 now belongs to R2, so removing the pair
  // with R1 fails and replay 3 stays.
  manager.RemoveAssetIDTranslation(first, vale, nullptr);
  EXPECT_TRUE(log.Contains("[Failed] | Original=R2_I_0 Translated=VALE3_B_0 Old=R1_I_0"));
  EXPECT_TRUE(manager.HasTranslation(3));
  manager.RemoveAssetIDTranslation(second, vale, nullptr);
  manager.RemoveAssetIDTranslation(1, nullptr);
  // -1 is the answer for an asset without a replay.
  EXPECT_EQ(manager.GetReplayID(first), -1);
  EXPECT_EQ(manager.GetReplayID(second), -1);

  // A translation of an asset to itself or from a cleared identifier is not registered.
  manager.AddAssetIDTranslation(petr, petr, nullptr, 4);
  manager.AddAssetIDTranslation(TAssetIdentifier::Clear(), vale, nullptr, 5);
  EXPECT_FALSE(manager.HasTranslation(4));
  EXPECT_FALSE(manager.HasTranslation(5));
}

TEST_F(ZephelManager, TheSameTranslationAddedAgainTakesTheNewReplayWithoutGrowing) {
  manager.AddAssetIDTranslation(first, petr, nullptr, 1);
  manager.AddAssetIDTranslation(first, petr, nullptr, 2);
  EXPECT_TRUE(log.Contains("[Same] | Original=R1_I_0 Translated=PETR4_B_0 AssetTranslationCount=1"));
  EXPECT_EQ(manager.GetReplayID(first), 2);
  // The pair now belongs to replay 2, so removing replay 1 leaves it alone; removing 2 clears both
  // directions.
  manager.RemoveAssetIDTranslation(1, nullptr);
  EXPECT_EQ(manager.TranslateAssetID(first), petr);
  manager.RemoveAssetIDTranslation(2, nullptr);
  EXPECT_TRUE(log.Contains("[RemovedByID] | Original=R1_I_0 Translated=PETR4_B_0 AssetTranslationCountBefore=1"));
  EXPECT_EQ(manager.TranslateAssetID(first), first);
  EXPECT_EQ(manager.DeTranslateAssetID(petr), petr);
}

TEST_F(ZephelManager, OnlyAReplayAssetWithoutTranslationIsAnError) {
  CreateExchangeManager();
  g_ExchangeManager.load()->AddExchangeInfo({.nExchange = 'I', .bReplay = true, .nReplayOriginalExchange = 'B'});
  EXPECT_EQ(manager.TranslateAssetID(second), second);
  manager.AddAssetIDTranslation(first, petr, nullptr, 1);
  // VALE3 is not on the replay exchange 'I', so its missing translation is no error. Only the two
  // lookups of R2 are logged, first with no known translation, then with one.
  manager.TranslateAssetID(vale);
  manager.TranslateAssetID(second);
  // The exchange manager is global and must be gone before the test ends, or later tests would see
  // exchange 'I'.
  DestroyExchangeManager();
  EXPECT_EQ(log.Count("Translation Not Found"), 2);
  EXPECT_TRUE(log.Contains("OriginalAssetID=R2_I_0 TranslatedAssetsID= AssetTranslationCount=0"));
  EXPECT_TRUE(log.Contains("OriginalAssetID=R2_I_0 TranslatedAssetsID=(R1_I_0)  AssetTranslationCount=1"));
}

TEST_F(ZephelManager, IsCreatedOnce) {
  auto store = std::make_unique<TMapStore>();
  store->AddTickerInfo(InfoOf(petr));
  EXPECT_EQ(CreateZephelManager(std::move(store)).value().size(), 1U);
  const TZephelManager* created = g_ZephelManager;
  // A second creation returns nothing and leaves the existing manager in place, as the unchanged
  // pointer shows.
  EXPECT_FALSE(CreateZephelManager(std::make_unique<TMapStore>()));
  EXPECT_EQ(g_ZephelManager, created);
  DestroyZephelManager();
}

}  // namespace
}  // namespace velmar
