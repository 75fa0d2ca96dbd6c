#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_writer.h"
#include "model/market/exchange_manager.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_listeners.h"
#include "routing/positions/wallet_position.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using enum TWalletType;

class WalletDefinition : public WalletFixture {};

TEST_F(WalletDefinition, ASignalSourceThatSaysRunningIsCreatedStoppedAndTheRecordSaysSoToo) {
  for (const TWalletType type : {wtSignalAdmin, wtAutomatedStrategies, wtRobot, wtSignalMAM}) {
    TNewWallet record = WalletRecord(5, type);
    record.wsStatus = TStrategyRunState::wsRunning;
    const TWalletPosition wallet(m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), record,
                                 true);
    EXPECT_EQ(wallet.Status(), TStrategyRunState::wsStopped) << ToString(type);
    EXPECT_EQ(record.wsStatus, TStrategyRunState::wsStopped) << ToString(type);
  }
  TNewWallet follower = WalletRecord(6, wtSignalFollower);
  follower.wsStatus = TStrategyRunState::wsRunning;
  EXPECT_EQ(
      TWalletPosition(m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), follower, true)
          .Status(),
      TStrategyRunState::wsRunning);
}

TEST_F(WalletDefinition, ALaterRecordMayRunASignalButTheUnknownStatusChangesNothing) {
  TNewWallet record = WalletRecord(5, wtSignalAdmin);
  record.wsStatus = TStrategyRunState::wsRunning;
  TWalletPosition& wallet = Wallet(record);
  record.wsStatus = TStrategyRunState::wsRunning;
  wallet.Update(record, true, false);
  EXPECT_EQ(wallet.Status(), TStrategyRunState::wsRunning);
  record.wsStatus = TStrategyRunState::wsUnknown;
  wallet.Update(record, true, false);
  EXPECT_EQ(wallet.Status(), TStrategyRunState::wsRunning);
}

TNewWallet CopyRecord(TWalletType type) {
  TNewWallet record = WalletRecord(5, type);
  record.nSignalWalletID = 900;
  record.nSignalUserID = 901;
  record.dDailyLossLimit = 250;
  record.dTotalLossLimit = 1000;
  record.dctAssets = TAssetClassLists{{TAssetClassType::actSpot, {{'B', "PETR4", TAssetClassType::actSpot}}}};
  record.bDayTradeStrat = false;
  record.cosOutStrategy = TCopyOrderStrategy::cosLimit;
  return record;
}

TEST_F(WalletDefinition, ANonCopyUpdateKeepsTheCopyFieldsOfAFollowerAndResetsThoseOfAnOrdinaryWallet) {
  TWalletPosition& follower = Wallet(CopyRecord(wtSignalFollower));
  TWalletPosition& ordinary = Wallet(CopyRecord(wtCreatedByUser));
  EXPECT_EQ(ordinary.CopyFields().SignalWalletID(), 900);

  follower.Update(WalletRecord(5, wtSignalFollower), false, false);
  EXPECT_EQ(follower.CopyFields().SignalWalletID(), 900);
  EXPECT_EQ(follower.CopySettings().DailyLossLimit(), 250);
  ASSERT_NE(follower.AllowedAssets().TypeAssets(), nullptr);
  EXPECT_FALSE(follower.CopyFields().DayTradeStrat());

  ordinary.Update(WalletRecord(5, wtCreatedByUser), false, false);
  EXPECT_EQ(ordinary.CopyFields().SignalWalletID(), -1);
  EXPECT_EQ(ordinary.CopyFields().SignalUserID(), -1);
  EXPECT_EQ(ordinary.CopySettings().DailyLossLimit(), 0);
  EXPECT_EQ(ordinary.CopySettings().TotalLossLimit(), -1);
  EXPECT_EQ(ordinary.AllowedAssets().TypeAssets(), nullptr);
  EXPECT_TRUE(ordinary.CopyFields().DayTradeStrat());
  EXPECT_EQ(ordinary.CopyFields().CopyStatus(), TWalletRunStatus::wssNone);
  EXPECT_EQ(ordinary.CopyFields().PlanID(), -1);
}

// A copy update of an ordinary wallet is a mistake of the sender: it is logged, and the record is still taken.
TEST_F(WalletDefinition, ACopyUpdateOfAnOrdinaryWalletIsLoggedAndTaken) {
  TWalletPosition& ordinary = Wallet(WalletRecord(5, wtCreatedByUser));
  TNewWallet record = CopyRecord(wtCreatedByUser);
  record.strWalletName = "Plain";
  ordinary.Update(record, true, false);
  EXPECT_TRUE(m_Log.Contains("TWalletManager.Update : CopyWallet updating normal wallet Name=Plain WalletID=5"))
      << m_Log.Text();
  EXPECT_EQ(ordinary.CopyFields().SignalWalletID(), 900);

  TWalletPosition& follower = Wallet(WalletRecord(6, wtSignalFollower));
  m_Log.Take();
  follower.Update(CopyRecord(wtSignalFollower), true, false);
  EXPECT_FALSE(m_Log.Contains("CopyWallet updating normal wallet"));
}

// Every copy field of the record has its own value, so a field read into the wrong member shows.
TEST_F(WalletDefinition, ACopyUpdateTakesEveryCopyFieldIntoItsOwnMember) {
  TWalletPosition& wallet = Wallet(WalletRecord(5, wtSignalFollower));
  TNewWallet record = WalletRecord(5, wtSignalFollower);
  record.nInstanceID = 31;
  record.nSignalUserID = 32;
  record.nSignalWalletID = 33;
  record.nSignalBrokerID = 34;
  record.strSignalAccountID = "SA";
  record.strSignalSubAccountID = "SS";
  record.bSignalEnabled = true;
  record.wssStatus = TWalletRunStatus::wssPausedByRisk;
  record.dOperationalLimit = 1001;
  record.dMarginFutures = 1002;
  record.dMarginSpot = 1003;
  record.dMarginOptions = 1004;
  record.dtStartOperation = 0.375;
  record.dtEndOperation = 0.75;
  record.bAllowSpot = true;
  record.bAllowFuture = false;
  record.bAllowOptions = true;
  record.bAllowOptionSell = false;
  record.bVisible = true;
  record.bEnabled = false;
  record.nChatID = 41;
  record.nChatAdminID = 42;
  record.dCostToFollow = 43.5;
  record.nMaxFollowers = 44;
  record.dRecommendedFinancial = 4500;
  record.dMinimumFinancial = 4600;
  record.dTotalFollowersMultp = 4.7;
  record.dTotalInvertedFollowersMultp = 4.8;
  record.strWalletDescription = "Desc";
  record.lstAllowedBrokers = {12, 13};
  record.lstAssetGroups = {TBrivantoType::btFutures};
  record.dTotalLossLimit = 51;
  record.dDailyLossLimit = 52;
  record.dMonthlyLossLimit = 53;
  record.dDailyGainLimit = 54;
  record.dDailyDrawdown = 55;
  record.dMonthlyDrawdown = 56;
  record.dMultiplier = 2.5;
  record.cosEntryStrategy = TCopyOrderStrategy::cosLimit;
  record.dEntrySpread = 0.61;
  record.nEntrySpreadTimer = 62;
  record.dOutSpread = 0.63;
  record.nOutSpreadTimer = 64;
  record.bCopyWhenFollow = true;
  record.nPlanID = 71;
  record.bFollowInverted = true;
  record.bDayTradeStrat = false;
  record.bMaxSpreadEnabled = true;
  record.nMaxSpreadValue = 72;
  record.tstTickSpreadType = TTickSpreadType::tstBA;
  wallet.Update(record, true, false);

  EXPECT_EQ(wallet.CopyFields().InstanceID(), 31);
  EXPECT_EQ(wallet.CopyFields().SignalUserID(), 32);
  EXPECT_EQ(wallet.CopyFields().SignalWalletID(), 33);
  EXPECT_EQ(wallet.CopyFields().SignalBrokerID(), 34);
  EXPECT_EQ(wallet.CopyFields().SignalAccountID(), "SA");
  EXPECT_EQ(wallet.CopyFields().SignalSubAccountID(), "SS");
  EXPECT_TRUE(wallet.CopyFields().SignalEnabled());
  EXPECT_EQ(wallet.CopyFields().CopyStatus(), TWalletRunStatus::wssPausedByRisk);
  EXPECT_EQ(wallet.CopySettings().FinancialTotal(), 1001);
  EXPECT_EQ(wallet.CopySettings().MarginFutures(), 1002);
  EXPECT_EQ(wallet.CopySettings().MarginSpot(), 1003);
  EXPECT_EQ(wallet.CopySettings().MarginOptions(), 1004);
  EXPECT_EQ(wallet.CopySettings().StartOperation(), 0.375);
  EXPECT_EQ(wallet.CopySettings().EndOperation(), 0.75);
  EXPECT_TRUE(wallet.AllowSpot());
  EXPECT_FALSE(wallet.AllowFuture());
  EXPECT_TRUE(wallet.AllowOptions());
  EXPECT_FALSE(wallet.AllowOptionSell());
  EXPECT_TRUE(wallet.CopyFields().Visible());
  EXPECT_FALSE(wallet.CopyFields().Enabled());
  EXPECT_EQ(wallet.CopyFields().ChatID(), 41);
  EXPECT_EQ(wallet.CopyFields().ChatAdminID(), 42);
  EXPECT_EQ(wallet.CopyFields().FollowCost(), 43.5);
  EXPECT_EQ(wallet.CopyFields().MaxFollowers(), 44);
  EXPECT_EQ(wallet.CopyFields().RecommendedFinancial(), 4500);
  EXPECT_EQ(wallet.CopyFields().MinimumFinancial(), 4600);
  EXPECT_EQ(wallet.CopyFields().TotalFollowersMultp(), 4.7);
  EXPECT_EQ(wallet.CopyFields().TotalInvertedFollowersMultp(), 4.8);
  EXPECT_EQ(wallet.CopyFields().WalletDesc(), "Desc");
  EXPECT_EQ(wallet.AllowedAssets().AllowedBrokers(), (std::vector<std::int32_t>{12, 13}));
  EXPECT_EQ(wallet.AllowedAssets().AssetGroups(), std::vector<TBrivantoType>{TBrivantoType::btFutures});
  EXPECT_EQ(wallet.AllowedAssets().TypeAssets(), nullptr) << "a record without assets leaves none";
  EXPECT_EQ(wallet.CopySettings().TotalLossLimit(), 51);
  EXPECT_EQ(wallet.CopySettings().DailyLossLimit(), 52);
  EXPECT_EQ(wallet.CopySettings().MonthlyLossLimit(), 53);
  EXPECT_EQ(wallet.CopySettings().DailyGainLimit(), 54);
  EXPECT_EQ(wallet.CopySettings().DailyDrawdown(), 55);
  EXPECT_EQ(wallet.CopySettings().MonthlyDrawdown(), 56);
  EXPECT_EQ(wallet.CopySettings().Multiplier(), 2.5);
  EXPECT_EQ(wallet.CopySettings().EntryStrategy(), TCopyOrderStrategy::cosLimit);
  EXPECT_EQ(wallet.CopySettings().EntrySpread(), 0.61);
  EXPECT_EQ(wallet.CopySettings().EntrySpreadTimer(), 62);
  EXPECT_EQ(wallet.CopySettings().OutSpread(), 0.63);
  EXPECT_EQ(wallet.CopySettings().OutSpreadTimer(), 64);
  EXPECT_TRUE(wallet.CopySettings().CopyWhenFollow());
  EXPECT_EQ(wallet.CopyFields().PlanID(), 71);
  EXPECT_TRUE(wallet.CopySettings().FollowInverted());
  EXPECT_FALSE(wallet.CopyFields().DayTradeStrat());
  EXPECT_TRUE(wallet.CopySettings().MaxSpreadEnabled());
  EXPECT_EQ(wallet.CopySettings().MaxSpreadValue(), 72);
  EXPECT_EQ(wallet.CopySettings().TickSpreadType(), TTickSpreadType::tstBA);
}

TEST_F(WalletDefinition, CreationUpdateAndEndOfAWalletAreLoggedWithItsDefinition) {
  TNewWallet record = WalletRecord(5, wtSignalAdmin);
  record.nInstanceID = 9;
  record.strSubAccountID = "S2";
  record.wsStatus = TStrategyRunState::wsRunning;
  record.dTotalLossLimit = 1000;
  record.dDailyLossLimit = 250;
  record.dMultiplier = 1.5;
  record.bAllowSpot = true;
  record.cosEntryStrategy = TCopyOrderStrategy::cosLimit;
  record.cosOutStrategy = TCopyOrderStrategy::cosLimit;
  record.dEntrySpread = 0.5;
  record.nEntrySpreadTimer = 3;
  record.dOutSpread = 0.25;
  record.nOutSpreadTimer = 4;
  record.dTotalFollowersMultp = 2.5;
  record.dTotalInvertedFollowersMultp = 0.75;
  const std::string identity =
      " : nInstanceID=9 UserID=77 WalletID=5 WalletName=Swing WalletType=SignalAdmin BrokerID=12 AccountID=4321 "
      "SubAccountID=S2";
  const std::string definition =
      " dTotalLossLimit=1000 dDailyLossLimit=250 dMonthlyLossLimit=0 dDailyGainLimit=0 dDailyDrawdown=0 "
      "dMonthlyDrawdown=0 dFinancialTotal=0 dMarginFutures=0 dMarginSpot=0 dMarginOptions=0 dtStartOperation=";
  const std::string copying =
      " dMultiplier=1.5 bAllowSpot=-1 bAllowFuture=0 bAllowOptions=0 bAllowOptionSell=0 cosEntryStrategy=cosLimit "
      "dEntrySpread=0.5 nEntrySpreadTimer=3 cosOutStrategy=cosMarket dOutSpread=0.25 nOutSpreadTimer=4 "
      "dTotalFollowersMultp=2.5 dTotalInvertedFollowersMultp=0.75";
  {
    TWalletPosition wallet(m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), record, true);
    EXPECT_TRUE(m_Log.Contains("TWalletPosition.EvaluateInitialStatus : nInstanceID=9 UserID=77 WalletID=5"))
        << m_Log.Text();
    EXPECT_TRUE(m_Log.Contains("TWalletPosition.Create" + identity + definition)) << m_Log.Text();
    EXPECT_TRUE(m_Log.Contains(copying)) << m_Log.Text();
    m_Log.Take();
    wallet.Update(record, true, false);
    EXPECT_TRUE(m_Log.Contains("TWalletPosition.Update" + identity + definition)) << m_Log.Text();
    EXPECT_EQ(m_Log.Count(copying), 1) << m_Log.Text();
    m_Log.Take();
  }
  EXPECT_TRUE(m_Log.Contains("TWalletPosition.Destroy" + identity)) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("TWalletPosition.Destroy" + identity + " ")) << "the end names only the wallet";
}

TEST_F(WalletDefinition, ExitsAreAlwaysCopiedAtMarket) {
  TWalletPosition& wallet = Wallet(CopyRecord(wtSignalFollower));
  EXPECT_EQ(wallet.CopySettings().OutStrategy(), TCopyOrderStrategy::cosMarket);
  wallet.Update(CopyRecord(wtSignalFollower), true, false);
  EXPECT_EQ(wallet.CopySettings().OutStrategy(), TCopyOrderStrategy::cosMarket);
}

TEST_F(WalletDefinition, OnlyAChangeOfIdentityIsAFullUpdate) {
  struct TCase {
    const char* strName;
    void (*change)(TNewWallet&);
    TWalletUpdateType expected;
  };
  const TCase cases[] = {
      {"limits", [](TNewWallet& r) { r.dDailyLossLimit = 99; }, TWalletUpdateType::wutUpdatedLight},
      {"name", [](TNewWallet& r) { r.strWalletName = "Other"; }, TWalletUpdateType::wutUpdated},
      {"account", [](TNewWallet& r) { r.strAccountID = "9999"; }, TWalletUpdateType::wutUpdated},
      {"copy status", [](TNewWallet& r) { r.wssStatus = TWalletRunStatus::wssRunning; }, TWalletUpdateType::wutUpdated},
      {"license", [](TNewWallet& r) { r.bFromThisLicense = false; }, TWalletUpdateType::wutUpdated},
  };
  for (const TCase& c : cases) {
    TWalletPosition& wallet = Wallet(CopyRecord(wtSignalFollower));
    TNewWallet record = CopyRecord(wtSignalFollower);
    c.change(record);
    EXPECT_EQ(wallet.Update(record, true, false), c.expected) << c.strName;
  }
}

TEST_F(WalletDefinition, AnEmptyHolderNameNeverOverwritesTheKnownOneOfAMultiAccountWallet) {
  TNewWallet record = WalletRecord(5, wtFollowerMAM);
  record.strTitular = "Maria";
  TWalletPosition& wallet = Wallet(record);
  record.strTitular.clear();
  EXPECT_EQ(wallet.Update(record, true, false), TWalletUpdateType::wutUpdatedLight);
  EXPECT_EQ(wallet.Titular(), "Maria");
  record.strTitular = "Joana";
  EXPECT_EQ(wallet.Update(record, true, false), TWalletUpdateType::wutUpdated);
  EXPECT_EQ(wallet.Titular(), "Joana");
}

TEST_F(WalletDefinition, AWalletFromTheFileEvaluatesItsStatusOnItsFirstFullUpdateOnly) {
  TNewWallet record = WalletRecord(5, wtRobot);
  TWalletPosition wallet(m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), record, false);
  EXPECT_TRUE(wallet.Flags().FirstAfterCreate());
  EXPECT_FALSE(wallet.Flags().UpdatedOpenPosition());
  record.wsStatus = TStrategyRunState::wsRunning;
  wallet.UpdateFromFull(record, false);
  EXPECT_EQ(wallet.Status(), TStrategyRunState::wsStopped);
  EXPECT_FALSE(wallet.Flags().FirstAfterCreate());
  EXPECT_TRUE(wallet.Flags().UpdatedOpenPosition());
  record.wsStatus = TStrategyRunState::wsRunning;
  wallet.UpdateFromFull(record, false);
  EXPECT_EQ(wallet.Status(), TStrategyRunState::wsRunning);
}

TEST_F(WalletDefinition, NamesAndGroups) {
  EXPECT_EQ(Wallet(WalletRecord(1, wtGeneralWallet, "Stored")).GetWalletName(), "Default");
  EXPECT_EQ(Wallet(WalletRecord(2, wtSignalFollower, "Copy Alpha Fund")).GetWalletNamePretty(), "Alpha Fund");
  EXPECT_EQ(Wallet(WalletRecord(3, wtFollowerMAM, "Single")).GetWalletNamePretty(), "Single");
  EXPECT_EQ(Wallet(WalletRecord(4, wtCreatedByUser, "Copy Alpha")).GetWalletNamePretty(), "Copy Alpha");

  // Without an account the description is made of the wallet's own ids.
  const TAccountDescription desc = Wallet(WalletRecord(7, wtCreatedByUser, "Swing")).GetAccDesc();
  EXPECT_EQ(desc.nCorretoraID, 12);
  EXPECT_EQ(desc.strAccountID, "4321");
  EXPECT_EQ(desc.nWalletID, 7);
  EXPECT_EQ(desc.strWalletName, "Swing");

  EXPECT_EQ(Wallet(WalletRecord(8, wtSignalMAM)).GetGroupID(), "12_4321_FollowerMAM");
  EXPECT_EQ(Wallet(WalletRecord(9, wtFollowerMAM)).GetGroupID(), "12_4321_FollowerMAM");
  EXPECT_EQ(Wallet(WalletRecord(10, wtRobot)).GetGroupID(), "12_4321_Robot");
  EXPECT_TRUE(Wallet(WalletRecord(11, wtSignalFollower)).GetFollowing());
  EXPECT_FALSE(Wallet(WalletRecord(12, wtSubAccountFollower)).GetFollowing());
}

TEST_F(WalletDefinition, TheRiskRulesOfAWalletLiveUnderItsUserAndWalletIDs) {
  EXPECT_TRUE(Wallet().GetPathControlRisk(false).ends_with("\\ControlRisk\\Wallets\\77\\5"));
}

// Allowed assets.

TNewWallet Allowing(TAssetClassLists lists) {
  TNewWallet record = CopyRecord(wtSignalFollower);
  record.dctAssets = std::move(lists);
  return record;
}

TEST_F(WalletDefinition, AllowedAssets) {
  m_Loader.AddFuture("WINZ26");
  m_Loader.AddFuture("WING27");
  m_Loader.AddStock("PETR3");
  m_Loader.AddStock("VALE3");
  TNewTickerInfo elsewhere = TTestLoader::StockInfo("WING27");
  elsewhere.AssetID.nBolsa = 'B';
  m_Loader.Add(elsewhere);
  using enum TAssetClassType;
  const TradedAssetRec any{'B', "", actSpot};
  const TradedAssetRec petr4{'B', "PETR4", actSpot};
  const TradedAssetRec win{'F', "WINZ26", actFutures};
  struct TCase {
    const char* strName;
    TAssetClassLists lists;
    TAssetIdentifier asset;
    bool bAllowed;
  };
  const TCase cases[] = {
      {"one empty entry allows all", {{actSpot, {any}}}, {"VALE3", 'B'}, true},
      {"an empty entry beside another allows nothing by itself", {{actSpot, {any, petr4}}}, {"VALE3", 'B'}, false},
      {"a spot entry allows its ticker", {{actSpot, {petr4}}}, {"PETR4", 'B'}, true},
      {"a spot entry allows no other ticker of its root", {{actSpot, {petr4}}}, {"PETR3", 'B'}, false},
      {"a futures entry allows its root", {{actFutures, {win}}}, {"WING27", 'F'}, true},
      {"but only on the futures exchange", {{actFutures, {win}}}, {"WING27", 'B'}, false},
      {"classes are walked in turn", {{actSpot, {petr4}}, {actFutures, {win}}}, {"WING27", 'F'}, true},
      {"no classes allow nothing", {}, {"PETR4", 'B'}, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Wallet(Allowing(c.lists)).AllowedAssets().IsAllowedAsset(c.asset), c.bAllowed) << c.strName;
  }
  EXPECT_FALSE(Wallet(WalletRecord(5, wtCreatedByUser)).AllowedAssets().IsAllowedAsset({"PETR4", 'B'}));
}

TEST_F(WalletDefinition, AllowedTickersAndGroupsShowThreeNamesThenDots) {
  using enum TAssetClassType;
  TNewWallet record =
      Allowing({{actSpot, {{'B', "A1", actSpot}, {'B', "B2", actSpot}, {'B', "C3", actSpot}, {'B', "D4", actSpot}}},
                {actFutures, {{'F', "WINZ26", actFutures}}}});
  record.lstAssetGroups = {TBrivantoType::btSpot, TBrivantoType::btFutures, TBrivantoType::btStock,
                           TBrivantoType::btSpotOption};
  TWalletPosition& wallet = Wallet(record);
  EXPECT_EQ(wallet.AllowedAssets().AllowedAssetsTickers(), "A1, B2, C3..., WINZ26");
  const std::string stock = BrivantoTypeDisplayName(TBrivantoType::btStock);
  EXPECT_EQ(wallet.AllowedAssets().AllowedAssetGroups(),
            stock + ", " + BrivantoTypeDisplayName(TBrivantoType::btFutures) + ", " + stock + "...");
  EXPECT_EQ(Wallet(WalletRecord(6, wtCreatedByUser)).AllowedAssets().AllowedAssetsTickers(), "");
}

TEST_F(WalletDefinition, TheFirstAssetIsTheOnlyOneADefinitionAllows) {
  using enum TAssetClassType;
  const TAssetIdentifier first =
      Wallet(Allowing({{actSpot, {{'B', "PETR4", actSpot}}}})).AllowedAssets().GetFirstAssetID();
  EXPECT_EQ(first.strTicker, "PETR4");
  EXPECT_EQ(first.nBolsa, 'B');
  EXPECT_TRUE(Wallet(Allowing({{actSpot, {{'B', "PETR4", actSpot}, {'B', "VALE3", actSpot}}}}))
                  .AllowedAssets()
                  .GetFirstAssetID()
                  .IsClear());
}

// The asset map.

TEST_F(WalletDefinition, AnAssetWithoutDescriptorNeverEntersAWalletAndAFractionalTickerFindsItsLot) {
  TNewTickerInfo fractional = TTestLoader::StockInfo("PETR4F");
  fractional.stSecurityType = TSecurityType::stUnknown;
  fractional.ssSecuritySubType = TSecuritySubType::ssFractionary;
  m_Loader.Add(fractional);
  TWalletPosition& wallet = Wallet();
  // The loader has no asset for a malformed identifier.
  EXPECT_EQ(wallet.GetAsset({"", 'B'}), nullptr);
  EXPECT_EQ(wallet.AssetCount(), 0u);

  TRoteamentoWalletAsset* asset = wallet.GetAsset({"PETR4", 'B'});
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(wallet.GetAsset({"PETR4", 'B'}), asset);
  EXPECT_EQ(wallet.GetPositionAsset({"PETR4F", 'B'}), asset);
  EXPECT_EQ(asset->GridDictionaryKey(), "5_" + m_Stock->AssetID().ToString());

  std::string message;
  EXPECT_FALSE(wallet.CanZeroPosition({"VALE3", 'B'}, 0, message, TPositionType::ptUndefined));
  EXPECT_EQ(message, "There are no trades for this asset");
}

// The broker's answers stand for the wallet's: with no broker there is no test broker and no day trade.
TEST_F(WalletDefinition, TheBrokerAnswersForTheWalletsTestAndDayTradeQuestions) {
  struct TCase {
    const char* strName;
    bool bBroker;
    TBrokerAccessType Access;
    bool bTest, bHasDayTrade, bIsDayTrade;
  };
  using enum TBrokerAccessType;
  for (const TCase& test :
       {TCase{"none", false, batUnknown, false, false, false}, TCase{"Broker12", true, batUnknown, false, false, false},
        TCase{"Broker12 DayTrade", true, batTeste, true, true, true}}) {
    SCOPED_TRACE(test.strName);
    TRoteamentoManager routing{&m_Settings, g_DataLoader};
    if (test.bBroker) {
      auto broker = std::make_unique<TCorretora>(routing.Brokers().Services(), 12);
      broker->UpdateBrokerDefinition({.strNome = test.strName, .nAgenteID = 100, .batAccessType = test.Access});
      routing.Brokers().AddBroker(12, std::move(broker));
    }
    TNewWallet record = WalletRecord(5, wtCreatedByUser);
    TWalletPosition wallet(routing.PositionServices(), routing.GetWalletManager()->WalletServices(), record, true);
    EXPECT_EQ(wallet.GetBrokerIsTest(), test.bTest);
    EXPECT_EQ(wallet.HasDayTrade('B'), test.bHasDayTrade);
    EXPECT_EQ(wallet.IsDayTrade(), test.bIsDayTrade);
  }
}

// What the wallet manager's financial listeners hear of wallets.
class TWalletResults final : public IWalletFinancialNotifiable {
 public:
  void NotifyWalletFinancialResultChange(TWalletPosition* Wallet, TRoteamentoWalletAsset* WalletAsset,
                                         TFinancialResultChangeType frcType) override {
    lstHeard.push_back(
        fmt::format("{} {} {}", Wallet ? Wallet->WalletID() : -1, WalletAsset ? "asset" : "nil", EnumName(frcType)));
  }
  void NotifyWalletStrategyFinancialResultChange(TWalletStrategy*, TWalletStrategyAsset*,
                                                 TFinancialResultChangeType) override {}
  std::vector<std::string> lstHeard;
};

// A new day starts the day of every asset, tells the financial listeners of both results of the whole wallet, and
// sums the assets' risk counters again.
TEST_F(WalletDefinition, ANewDayTellsTheFinancialListenersOfTheWholeWallet) {
  TWalletPosition& wallet = Wallet();
  ASSERT_NE(wallet.GetAsset(m_Stock->AssetID()), nullptr);
  TWalletResults heard;
  TWalletManager& wallets = *m_Routing.GetWalletManager();
  wallets.AddFinancialSubscriber(&heard);
  constexpr std::string_view c_strSums = "TWalletPosition.RefreshRiskConfig : ConsecGain=0 ConsecLoss=0 NumTrades=0";
  const int nSums = m_Log.Count(c_strSums);
  wallet.DateChanged();
  wallets.RemoveFinancialSubscriber(&heard);
  EXPECT_THAT(heard.lstHeard, testing::ElementsAre("5 nil frcBoth"));
  EXPECT_EQ(m_Log.Count(c_strSums), nSums + 1) << m_Log.Text();
}

TEST_F(WalletDefinition, TheRiskCountersAreTheSumsOfTheAssets) {
  TWalletPosition& wallet = Wallet();
  ASSERT_NE(wallet.GetAsset({"PETR4", 'B'}), nullptr);
  wallet.RefreshRiskConfig();
  EXPECT_EQ(wallet.TotalNumberTrades(), 0);
  EXPECT_EQ(wallet.ConsecutiveLoss(), 0);
}

// The record of the wallet file.

TEST_F(WalletDefinition, TheFileRecordKeepsTheLowHalfOfTheChatIdsAndListsWithoutTheirKeys) {
  TNewWallet record = WalletRecord(0x0102, wtSignalFollower, "W");
  record.nInstanceID = -1;
  record.strStrategyName.clear();
  record.nChatID = 0x1'0000'0005;
  record.nChatAdminID = -2;
  record.dctAssets = TAssetClassLists{{TAssetClassType::actFutures, {{'F', "WIN", TAssetClassType::actFutures}}}};
  record.lstAllowedBrokers = {12, 13};
  record.lstAssetGroups = {TBrivantoType::btStock};
  TByteWriter out;
  Wallet(record).SaveToFile(out);
  const auto bytes = out.Written();
  // Instance id, wallet id, the name "W" as one UTF-16 unit behind its byte count, an empty strategy name.
  ASSERT_GE(bytes.size(), 21u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[8], 0x02);
  EXPECT_EQ(bytes[9], 0x01);
  EXPECT_EQ(bytes[16], 2);
  EXPECT_EQ(bytes[17], 'W');
  EXPECT_EQ(bytes[18], 0);
  EXPECT_EQ(bytes[19], 0);
  EXPECT_EQ(bytes[20], Ord(wtSignalFollower));
  // After type, user, broker and the account "4321" (8 text bytes) and an empty sub-account come four Doubles, two
  // dates and six Booleans; then the two chat ids as 32 bits each.
  const std::size_t chats = 21 + 8 + 4 + 1 + 8 + 1 + 4 * 8 + 2 * 8 + 6;
  std::int32_t chat = 0;
  std::int32_t admin = 0;
  std::memcpy(&chat, &bytes[chats], 4);
  std::memcpy(&admin, &bytes[chats + 4], 4);
  EXPECT_EQ(chat, 5);
  EXPECT_EQ(admin, -2);
  // Cost, maximum followers, four Doubles and an empty description; then one list of one item without its key.
  const std::size_t lists = chats + 8 + 8 + 4 + 4 * 8 + 1;
  const std::vector<std::uint8_t> expected{1, 0, 0, 0, 1, 0, 0,  0, 'F', 6, 'W', 0, 'I', 0, 'N',
                                           0, 1, 2, 0, 0, 0, 12, 0, 0,   0, 13,  0, 0,   0};
  ASSERT_GE(bytes.size(), lists + expected.size());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + lists, bytes.begin() + lists + expected.size()), expected);
  // The asset groups close the record.
  EXPECT_EQ(bytes.back(), Ord(TBrivantoType::btStock));
  std::int32_t groups = 0;
  std::memcpy(&groups, &bytes[bytes.size() - 5], 4);
  EXPECT_EQ(groups, 1);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

TEST_F(WalletDefinition, AReplayAssetWithoutAnActiveReplayIsNotTaken) {
  g_ExchangeManager.load()->AddExchangeInfo(
      {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B'});
  const TAssetIdentifier replay{"PETR4", '1'};
  TWalletPosition& wallet = Wallet();
  EXPECT_EQ(wallet.UpdateDailyPosition(DayRecord(replay, 5, 10, 0, 0)), TRotResultType::rrFail);
  EXPECT_EQ(wallet.AssetCount(), 0u);
  EXPECT_TRUE(wallet.NeedUpdate());
  // Removing an asset that the wallet never held removes nothing.
  ASSERT_NE(wallet.GetAsset(m_Stock->AssetID()), nullptr);
  EXPECT_FALSE(wallet.AssetRemoved(replay));
  EXPECT_EQ(wallet.AssetCount(), 1u);
}

TEST_F(WalletDefinition, APositionSummaryOfTheWalletReplacesTheTickersItCarriesAndOthersAreIgnored) {
  TWalletPosition& wallet = Wallet();
  TPositionResumeRec summary{.nWalletID = 5, .nUserID = 77, .nBrokerID = 12};
  summary.dctPositionResume["PETR4"] = {.dAvgPrice = 10};
  summary.dctPositionResume["VALE3"] = {.dAvgPrice = 50};
  wallet.PositionSummary().UpdatePositionResume(summary);

  TPositionResumeRec update{.nWalletID = 5, .nUserID = 77, .nBrokerID = 12, .strAccountID = "other"};
  update.dctPositionResume["PETR4"] = {.dAvgPrice = 11};
  wallet.PositionSummary().UpdatePositionResume(update);
  TPositionResumeRec stranger = update;
  stranger.nUserID = 78;
  stranger.dctPositionResume["PETR4"] = {.dAvgPrice = 99};
  wallet.PositionSummary().UpdatePositionResume(stranger);

  ASSERT_EQ(wallet.PositionSummary().PositionResume().size(), 2u);
  EXPECT_EQ(wallet.PositionSummary().PositionResume().at("PETR4").dAvgPrice, 11);
  EXPECT_EQ(wallet.PositionSummary().PositionResume().at("VALE3").dAvgPrice, 50);
}

}  // namespace
}  // namespace velmar::test
