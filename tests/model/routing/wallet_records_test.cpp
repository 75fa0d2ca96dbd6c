#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/translator.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"

namespace velmar {
namespace {

TEST(WalletNames, KnownAndUnknownValues) {
  const std::pair<std::string, std::string> cases[] = {
      {ToString(TWalletType{0}), "CreatedByUser"},
      {ToString(TWalletType{7}), "UnknownWallet"},
      {ToString(TWalletType{8}), "SubAccountFollower"},
      {ToString(TWalletType{10}), "FollowerMAM"},
      {ToString(TWalletType{255}), "UnknownWallet"},
      {ToString(TStrategyRunState{8}), "NotAssociated"},
      {ToString(TStrategyRunState{9}), "UnknownState"},
      {ToString(TStrategyRunState{255}), "Unknown"},
      {WalletRunStatusToString(TWalletRunStatus{201}), "wssWaiting"},
      {WalletRunStatusToString(TWalletRunStatus{6}), ""},
      {OrderCloseTypeToString(TCopyOrderStrategy{0}), ""},
      {CopyActionToString(TCopyAction{4}), "caDeleteWallet"},
      {CopyActionToString(TCopyAction::caTransfer), ""},
      {CopyKindToString(TCopyKind{2}), "Copy Invest"},
      {CopyKindToString(TCopyKind{255}), ""},
      {CopyResultToString(TCopyResultCode{2}), "RiskRejection"},
      {CopyResultToString(TCopyResultCode{7}), "UnknownError:7"},
      {CopyResultToString(TCopyResultCode{255}), "None"},
      {RequestTypeToString(TRequestType{2}), "rtUnsubscribe"},
      {RequestTypeToString(TRequestType{3}), "Unknown"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(WalletNames, EveryCaptionHasItsOwnText) {
  UseLanguage(TVelmarLanguage::EN_US);
  std::set<std::string> seen{"DUMMY"};
  for (int value = 0; value <= Ord(TWalletCaption::wcLinkAccountFollower); ++value) {
    EXPECT_TRUE(seen.insert(WalletCaption(static_cast<TWalletCaption>(value))).second) << value;
  }
  EXPECT_EQ(WalletCaption(TWalletCaption::wcRunningMAM), "Replicating");
  EXPECT_EQ(WalletCaption(TWalletCaption::wcOpenResultPercent), WalletCaption(TWalletCaption::wcOpenResult) + " (%)");
}

TEST(WalletTexts, AClearedWalletShowsItsDefaults) {
  TNewWallet wallet;
  wallet.nPlanID = 4;
  wallet.dctAssets.emplace();
  wallet.Clear();
  const std::string text = wallet.ToString();
  EXPECT_TRUE(
      text.starts_with(" nInstanceID=-1 nMessageID=-1 strWalletName= nWalletID=-1 wtWallet=CreatedByUser "
                       "nUserID=-1 BrokerID=0 AccountID= SubAccountID= wssStatus=wssNone "
                       "bFromThisLicense=True\r\n bDelete=False\r\n"))
      << text;
  EXPECT_NE(text.find("\r\n pcCurrency=R$\r\n dTotalLossLimit=-1\r\n dDailyLossLimit=0\r\n"), text.npos);
  EXPECT_TRUE(
      text.ends_with(" nMaxSpreadValue=-1\r\n tstTickSpreadType=tstUnknown\r\n bDayTradeStrat=True\r\n"
                     " nTotalFollowersMultp=0\r\n nTotalInvertedFollowersMultp=0\r\n nPlanID=-1\r\n"
                     " strTitular="));

  wallet.dctAssets = TAssetClassLists{{TAssetClassType::actSpot, {{'B', "ABCD3"}, {'B', "WXYZ4"}}}};
  EXPECT_TRUE(wallet.ToString().ends_with("\r\n dctAssets.Count=1"));
}

TEST(WalletTexts, FollowRequest) {
  FollowStrategyRequestRec request;
  request.nSignalWalletID = 5'000'000'000;
  request.strFollowAccountID = "ACC";
  request.dtStartOperation = EncodeTime(9, 30, 15, 0);
  request.dMultiplier = 1.5;
  request.bAllowFuture = true;
  request.cosOutStrategy = TCopyOrderStrategy::cosLimit;
  EXPECT_EQ(request.ToString(),
            " bCreate=False nInstanceID=0 nMessageID=0 nSignalUserID=0 nSignalWalletID=5000000000 nFollowBrokerID=0"
            " strFollowAccountID=ACC strFollowSubAccountID= dtStartOperation=09:30 dtEndOperation=00:00 pcCurrency=R$"
            " dTotalLossLimit=-1 dDailyLossLimit=0 dMonthlyLossLimit=0 dDailyGainLimit=0 dDailyDrawdown=0"
            " dMonthlyDrawdown=0 dFinancialTotal=0 dMarginFutures=0 dMarginSpot=0 dOptionsLimit=0 dMultiplier=1.5"
            " bAllowSpot=False bAllowFuture=True bAllowOptions=False bAllowOptionSell=False cosEntryStrategy=cosMarket"
            " dEntrySpread=0 nEntrySpreadTimer=0 cosOutStrategy=cosLimit dOutSpread=0 nOutSpreadTimer=0"
            " bCopyWhenFollow=False bFollowInverted=False bMaxSpreadEnabled=False nMaxSpreadValue=-1"
            " bPlayOnFollow=False");
}

TEST(WalletTexts, StrategyDetailsListOnlyTheFirst401Brokers) {
  StrategyInfoResultRec info;
  for (int id = 1; id <= 500; ++id) info.lstAllowedBrokers.push_back(id);
  info.lstAssetGroups = {TBrivantoType::btFutures, TBrivantoType::btStock};
  const std::string text = info.ToString();
  EXPECT_NE(text.find("\n\r Brokers=1 2 3 "), text.npos);
  EXPECT_NE(text.find(" 400 401 \n\r ptPlanType=cptFree\n\r dMaxDrawDown=0"), text.npos);
  EXPECT_TRUE(text.ends_with("=btFutures btStock "));
}

TEST(WalletTexts, AClearedStrategyOfTheStore) {
  WalletStrategyRec strategy;
  strategy.nWalletID = 9;
  strategy.bAllowSpot = true;
  strategy.Clear();
  EXPECT_EQ(strategy.wtWallet, TWalletType::wtUnknown);
  EXPECT_EQ(strategy.apType, TCopyKind::apUnknown);
  EXPECT_EQ(strategy.dRecommendedFinancial, 1000.0);
  EXPECT_EQ(strategy.dRecommendedMin, 1000.0);
  EXPECT_EQ(strategy.nWalletID, 0);
  EXPECT_FALSE(strategy.bAllowSpot);

  strategy.nStoreID = 5;
  strategy.strStrategyName = "Trend";
  strategy.bEnabled = true;
  EXPECT_EQ(strategy.ToString(),
            "nInstanceID=0 nUserID=0 nStoreID=5 nWalletID=0 strStrategyName=Trend nBrokerID=-1 ptPlanType=cptFree"
            " bEnabled=True bVisible=True bRemoveWallet=False");
}

TEST(WalletTexts, SubAccountPlans) {
  const TCopySubAccountRequest request{1, 2, true, 3, "FOL", "F1", 4, "SIG", "", false, 9};
  EXPECT_EQ(request.ToString(),
            " InstanceID=1 MessageID=2 Create=True Follower=(3, FOL, F1) Signal=(4, SIG, ) Create=False RiskGroupID=9");

  const TCopySubAccountPlanDescription plan{.CloseStrategy = TCopyOrderStrategy::cosLimit};
  const std::string text = plan.ToString();
  EXPECT_TRUE(text.starts_with("\r\n InstanceID=-1\r\n MessageID=-1\r\n PlanID=-1\r\n Name=\r\n")) << text;
  EXPECT_NE(text.find(" OpenStrategy=Market\r\n CloseStrategy=Limit\r\n OpenSpread=-1\r\n"), text.npos);
  EXPECT_EQ(std::ranges::count(text, '\n'), 29);

  // A plan that was only initialised: every limit unset, copied one to one, in every market.
  TCopySubAccountPlanDescription initialised{.ID = 5, .Multiplier = 3, .Options = false};
  initialised.Initialize();
  EXPECT_EQ(initialised.ToString(),
            "\r\n InstanceID=-1\r\n MessageID=-1\r\n PlanID=-1\r\n Name=\r\n Inverted=False\r\n Deleted=False\r\n"
            " StartOperation=00:00\r\n EndOperation=00:00\r\n OpenStrategy=Market\r\n CloseStrategy=Market\r\n"
            " OpenSpread=-1\r\n OpenSpreadTime=-1\r\n CloseSpread=-1\r\n CloseSpreadTime=-1\r\n PriceCurrency=R$\r\n"
            " GainLimit=-1\r\n LossLimit=-1\r\n MonthlyLossLimit=-1\r\n DailyDrawdown=-1\r\n MonthlyDrawdown=-1\r\n"
            " OperationalLimit=-1\r\n FuturesMargin=-1\r\n SpotMargin=-1\r\n OptionsMargin=-1\r\n Multiplier=1\r\n"
            " Spot=True\r\n Futures=True\r\n Options=True\r\n OptionsShortselling=True");
  EXPECT_EQ(initialised.ToStringFull(), initialised.ToString());

  TCopySubAccountResult result{.ResultCode = TCopyResultCode::crcSuccess, .PlanID = 3, .SignalBrokerID = 4};
  result.Initialize();
  EXPECT_EQ(Ord(result.ResultCode), 255);
  EXPECT_EQ(result.PlanID, -1);
  EXPECT_EQ(result.FollowerBrokerID, -1);
  EXPECT_EQ(result.SignalBrokerID, -1);

  const TCopyPositionResumeRequest resume{1, 2, 3, 4, "ACC", "SUB", true};
  EXPECT_EQ(resume.ToString(),
            "\r\n MessageID=1\r\n InstanceID=2\r\n BrokerID=3\r\n WalletID=4\r\n Account=ACC\r\n SubAccount=SUB\r\n"
            " Subscribe=True");
}

}  // namespace
}  // namespace velmar
