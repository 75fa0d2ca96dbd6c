// What a published strategy keeps of the catalogue, the details and the charts, and how its live positions value the
// day.
#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "model/market/currency.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_strategy.h"
#include "routing/positions/wallet_strategy_asset.h"
#include "routing/settings/rot_config_manager.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"
#include "tests/routing/positions/priced_stock_fixture.h"

namespace velmar::test {
namespace {

// The two ids are parameters because they identify a strategy; the other values are fixed so tests
// can compare against them. Fields not set here, such as the plan type and the assets, keep the
// record's defaults.
WalletStrategyRec CatalogueEntry(std::int64_t nUserID, std::int64_t nWalletID) {
  WalletStrategyRec entry;
  entry.nInstanceID = 3;
  entry.nUserID = nUserID;
  entry.nWalletID = nWalletID;
  entry.nBrokerID = 7;
  entry.strAccount = "A1";
  entry.strStrategyName = "Trend";
  entry.strStrategyDescription = "Follows the trend";
  entry.dWeeklyPerct = 1.5;
  entry.nFollowers = 20;
  entry.lstAllowedBrokers = {7, 9};
  return entry;
}

// Carries the day's totals for one asset, not single trades. The open quantity is left at its
// default, so a test about the open position sets nOpenQtd itself, and bosOpenSide too when the
// position is sold.
RealTimePacket Packet(const TAssetIdentifier& AssetID, std::int64_t nBought, double dBuyPrice, std::int64_t nSold,
                      double dSellPrice) {
  RealTimePacket packet;
  packet.AssetID = AssetID;
  packet.bosOpenSide = TOrderSide::bosBuy;
  packet.nDailyBuyQtd = nBought;
  packet.dDailyBuyAvgPrice = dBuyPrice;
  packet.nDailySellQtd = nSold;
  packet.dDailySellAvgPrice = dSellPrice;
  return packet;
}

// A strategy of the catalogue, kept by the wallet manager of a routing manager without brokers.
class TStrategyOwnerTest : public testing::Test {
 protected:
  IPositionServices& Services() { return m_Owner.Manager().PositionServices(); }
  IWalletServices& Wallets() { return m_Owner.Manager().GetWalletManager()->WalletServices(); }

  // Declared before the routing owner, so the folder is there when the owner is built and is
  // removed only after the owner is gone.
  TTempDataFolder m_Folder;
  test::TRoutingOwner m_Owner;
};
class WalletStrategyKeys : public TStrategyOwnerTest {};
class WalletStrategyUpdates : public TStrategyOwnerTest {};

TEST_F(WalletStrategyKeys, TheKeysKeepTheTwoIdsApart) {
  // The separator is what keeps the keys unique: without it, 15 with 7 and 1 with 57 would both
  // read 157.
  EXPECT_EQ(MakeStrategyKey(15, 7), "15_7");
  EXPECT_NE(MakeStrategyKey(15, 7), MakeStrategyKey(1, 57));

  WalletStrategyRec entry = CatalogueEntry(15, 7);
  const TWalletStrategy free(Services(), Wallets(), entry);
  EXPECT_EQ(free.KeyCode(), "15_7");
  // Without a signed plan the key is P followed by the user id, and the wallet id plays no part in
  // it.
  EXPECT_EQ(free.KeyPlan(), "P15");

  // A signed plan is keyed by its store id alone, with no prefix.
  entry.ptPlanType = TCopyPlanType::cptSigned;
  entry.nStoreID = 900;
  EXPECT_EQ(TWalletStrategy(Services(), Wallets(), entry).KeyPlan(), "900");
  // The store id is still 900 here, so the fallback to P15 shows that the plan type decides the
  // key and not the presence of a store id.
  entry.ptPlanType = TCopyPlanType::cptUnknown;
  EXPECT_EQ(TWalletStrategy(Services(), Wallets(), entry).KeyPlan(), "P15");
}

TEST_F(WalletStrategyKeys, OnlyAStrategyOfOneAssetNamesIt) {
  WalletStrategyRec entry = CatalogueEntry(15, 7);
  entry.dctAssets[TAssetClassType::actSpot] = {{.nBolsa = 'B', .strTicker = "PETR4"}};
  // Starting from the cleared identifier gives the fields not set below the same values that the
  // strategy's own identifier is expected to have.
  TAssetIdentifier single = TAssetIdentifier::Clear();
  single.strTicker = "PETR4";
  single.nBolsa = 'B';
  EXPECT_EQ(TWalletStrategy(Services(), Wallets(), entry).AssetID(), single);

  // One asset in each of two classes makes two in total, so the count runs across the classes and
  // the strategy answers with the cleared identifier.
  entry.dctAssets[TAssetClassType::actFutures] = {{.nBolsa = 'F', .strTicker = "WINZ26"}};
  EXPECT_EQ(TWalletStrategy(Services(), Wallets(), entry).AssetID(), TAssetIdentifier::Clear());
  // With the futures class gone, the second asset now sits in the same class as the first. This
  // covers the other way of having two.
  entry.dctAssets.erase(TAssetClassType::actFutures);
  entry.dctAssets[TAssetClassType::actSpot].push_back({.nBolsa = 'B', .strTicker = "VALE3"});
  EXPECT_EQ(TWalletStrategy(Services(), Wallets(), entry).AssetID(), TAssetIdentifier::Clear());
}

TEST_F(WalletStrategyUpdates, DetailsKeepTheBrokerAndACatalogueSearchKeepsTheDescription) {
  TWalletStrategy strategy(Services(), Wallets(), CatalogueEntry(15, 7));
  // The catalogue record has no such flags, so these are the strategy's own starting values. The
  // first one turns false below, once details have been taken.
  EXPECT_TRUE(strategy.DayTradeStrat());
  EXPECT_FALSE(strategy.PlayOnFollow());

  StrategyInfoResultRec details;
  details.nUserID = 15;
  details.nWalletID = 7;
  // Differs from the catalogue's broker 7 on purpose: the update must ignore it, and equal numbers
  // would hide a copy.
  details.nBrokerID = 99;
  details.strStrategyName = "Trend II";
  details.strStrategyDefinition = "Now with stops";
  details.dMinimumFinancial = 500;
  details.nPositiveDays = 12;
  details.lstAllowedBrokers = {1};
  strategy.UpdateWalletStrategyAdminInfo(details);
  EXPECT_EQ(strategy.BrokerID(), 7);
  EXPECT_EQ(strategy.AccountID(), "A1");
  EXPECT_EQ(strategy.Statistics().WeeklyPerct(), 1.5) << "the catalogue's results stay";
  EXPECT_EQ(strategy.StrategyName(), "Trend II");
  EXPECT_EQ(strategy.StrategyDescription(), "Now with stops");
  EXPECT_EQ(strategy.RecommendedMin(), 500);
  EXPECT_EQ(strategy.Statistics().PosDays(), 12);
  EXPECT_EQ(strategy.AllowedBrokers(), std::vector<std::int32_t>{1});
  // The flag was not set on the details, so their default of false has replaced the strategy's
  // true.
  EXPECT_FALSE(strategy.DayTradeStrat());

  WalletStrategyRec found = CatalogueEntry(15, 7);
  // A search result with an empty description must not wipe the one the details brought. The
  // protection is for the description and not for the lists: the empty broker list below does
  // replace the stored one.
  found.bFromSearch = true;
  found.strStrategyDescription = "";
  found.lstAllowedBrokers.clear();
  strategy.UpdateWalletStrategyFull(found);
  EXPECT_EQ(strategy.StrategyDescription(), "Now with stops");
  EXPECT_TRUE(strategy.AllowedBrokers().empty());

  // A strategy built straight from details has no earlier broker to keep, so it ends with 0 and
  // not with the 99 in the record.
  const TWalletStrategy fromDetails(Services(), Wallets(), details);
  EXPECT_EQ(fromDetails.UserID(), 15);
  EXPECT_EQ(fromDetails.BrokerID(), 0) << "details carry no broker";
}

// Every field of a catalogue entry has its own value, so a field read into the wrong member shows.
TEST_F(WalletStrategyUpdates, ACatalogueEntryIsTakenFieldByField) {
  WalletStrategyRec entry;
  entry.nInstanceID = 3;
  entry.nUserID = 15;
  entry.nWalletID = 7;
  entry.nBrokerID = 8;
  entry.strAccount = "A1";
  entry.strSubAccount = "S1";
  entry.strStrategyName = "Trend";
  entry.strTrader = "Ana";
  // Four flags cannot have four different values, so they alternate; a mix-up between neighbours
  // then still shows.
  entry.bAllowSpot = true;
  entry.bAllowFuture = false;
  entry.bAllowOptions = true;
  entry.bAllowOptionSell = false;
  entry.ptPlanType = TCopyPlanType::cptSigned;
  entry.pcCurrency = 2;
  entry.dFollowCost = 49.9;
  entry.nStars = 4;
  entry.nRatingAmount = 31;
  entry.nRanking = 6;
  entry.nFollowers = 20;
  entry.nMaxFollowers = 50;
  entry.bEnabled = true;
  entry.bVisible = false;
  entry.dRecommendedFinancial = 5000;
  entry.dRecommendedMin = 2500;
  // The tens digit separates percent, points and pips, and the decimal separates week, month and
  // year: 2.2 can only be the points of the month.
  entry.dWeeklyPerct = 1.1;
  entry.dMonthlyPerct = 1.2;
  entry.dYearlyPerct = 1.3;
  entry.dWeeklyPts = 2.1;
  entry.dMonthlyPts = 2.2;
  entry.dYearlyPts = 2.3;
  entry.dWeeklyPips = 3.1;
  entry.dMonthlyPips = 3.2;
  entry.dYearlyPips = 3.3;
  entry.dMaxDrawDown = 4.5;
  entry.nOperations = 70;
  entry.nPosTrades = 40;
  entry.nNegTrades = 30;
  entry.nStoreID = 900;
  entry.apType = TCopyKind::apCopyInvest;
  entry.strStrategyDescription = "Follows the trend";
  entry.dctAssets[TAssetClassType::actSpot] = {{.nBolsa = 'B', .strTicker = "PETR4"}};
  entry.lstAllowedBrokers = {8, 9};
  entry.lstAssetGroups = {TBrivantoType::btStock, TBrivantoType::btFutures};
  entry.wtWallet = TWalletType::wtSignalAdmin;
  entry.bRemove = true;

  TWalletStrategy strategy(Services(), Wallets(), entry);
  EXPECT_EQ(strategy.InstanceID(), 3);
  EXPECT_EQ(strategy.UserID(), 15);
  EXPECT_EQ(strategy.WalletID(), 7);
  EXPECT_EQ(strategy.BrokerID(), 8);
  EXPECT_EQ(strategy.AccountID(), "A1");
  EXPECT_EQ(strategy.SubAccountID(), "S1");
  EXPECT_EQ(strategy.StrategyName(), "Trend");
  EXPECT_EQ(strategy.Trader(), "Ana");
  EXPECT_TRUE(strategy.AllowSpot());
  EXPECT_FALSE(strategy.AllowFuture());
  EXPECT_TRUE(strategy.AllowOptions());
  EXPECT_FALSE(strategy.AllowOptionSell());
  EXPECT_EQ(strategy.PlanType(), TCopyPlanType::cptSigned);
  EXPECT_EQ(strategy.Currency(), 2);
  EXPECT_EQ(strategy.FollowCost(), 49.9);
  EXPECT_EQ(strategy.Statistics().StarRating(), 4);
  EXPECT_EQ(strategy.Statistics().RatingAmount(), 31);
  EXPECT_EQ(strategy.Statistics().Ranking(), 6);
  EXPECT_EQ(strategy.Followers(), 20);
  EXPECT_EQ(strategy.MaxFollowers(), 50);
  EXPECT_TRUE(strategy.Enabled());
  EXPECT_FALSE(strategy.Visible());
  EXPECT_EQ(strategy.RecommendedFinancial(), 5000);
  EXPECT_EQ(strategy.RecommendedMin(), 2500);
  EXPECT_EQ(strategy.Statistics().WeeklyPerct(), 1.1);
  EXPECT_EQ(strategy.Statistics().MonthlyPerct(), 1.2);
  EXPECT_EQ(strategy.Statistics().YearlyPerct(), 1.3);
  EXPECT_EQ(strategy.Statistics().WeeklyPts(), 2.1);
  EXPECT_EQ(strategy.Statistics().MonthlyPts(), 2.2);
  EXPECT_EQ(strategy.Statistics().YearlyPts(), 2.3);
  EXPECT_EQ(strategy.Statistics().WeeklyPips(), 3.1);
  EXPECT_EQ(strategy.Statistics().MonthlyPips(), 3.2);
  EXPECT_EQ(strategy.Statistics().YearlyPips(), 3.3);
  EXPECT_EQ(strategy.Statistics().MaxDrawDown(), 4.5);
  EXPECT_EQ(strategy.Statistics().Operations(), 70);
  EXPECT_EQ(strategy.Statistics().PosTrades(), 40);
  EXPECT_EQ(strategy.Statistics().NegTrades(), 30);
  EXPECT_EQ(strategy.StoreID(), 900);
  EXPECT_EQ(strategy.CopyKind(), TCopyKind::apCopyInvest);
  EXPECT_EQ(strategy.StrategyDescription(), "Follows the trend");
  ASSERT_EQ(strategy.Assets().size(), 1u);
  ASSERT_EQ(strategy.Assets().at(TAssetClassType::actSpot).size(), 1u);
  EXPECT_EQ(strategy.Assets().at(TAssetClassType::actSpot)[0].strTicker, "PETR4");
  EXPECT_EQ(strategy.AllowedBrokers(), (std::vector<std::int32_t>{8, 9}));
  EXPECT_EQ(strategy.AssetGroups(), (std::vector<TBrivantoType>{TBrivantoType::btStock, TBrivantoType::btFutures}));
  // True is the strategy's own default, left alone by an entry that has no field for it.
  EXPECT_TRUE(strategy.DayTradeStrat()) << "the catalogue entry does not carry it";

  // An entry without its lists leaves the strategy without them.
  WalletStrategyRec bare = entry;
  bare.dctAssets.clear();
  bare.lstAllowedBrokers.clear();
  bare.lstAssetGroups.clear();
  strategy.UpdateWalletStrategyFull(bare);
  EXPECT_TRUE(strategy.Assets().empty());
  EXPECT_TRUE(strategy.AllowedBrokers().empty());
  EXPECT_TRUE(strategy.AssetGroups().empty());
}

// The details change the statistics and the lists, and leave the broker, the account and the catalogue's results.
TEST_F(WalletStrategyUpdates, DetailsAreTakenFieldByField) {
  WalletStrategyRec entry;
  entry.nUserID = 15;
  entry.nWalletID = 7;
  entry.nBrokerID = 8;
  entry.strAccount = "A1";
  entry.strSubAccount = "S1";
  // One result for each unit and each period, enough to see whether the details overwrite the
  // catalogue's figures. They are checked again at the end of the test.
  entry.dWeeklyPerct = 1.1;
  entry.dMonthlyPts = 2.2;
  entry.dYearlyPips = 3.3;
  entry.nFollowers = 20;
  TWalletStrategy strategy(Services(), Wallets(), entry);

  StrategyInfoResultRec info;
  info.nUserID = 15;
  info.nWalletID = 7;
  // The broker and both account ids differ from the entry's, so taking over any of them would fail
  // the last group of checks.
  info.nBrokerID = 99;
  info.strAccountID = "OTHER";
  info.strSubAccountID = "OTHERSUB";
  info.strStrategyName = "Trend II";
  info.strStrategyDefinition = "Now with stops";
  info.apType = TCopyKind::apTradeFollow;
  info.nStoreID = 901;
  info.ptPlanType = TCopyPlanType::cptNeedSigning;
  info.dMaxDrawDown = 6.5;
  info.nOperations = 71;
  info.nPositiveTrades = 41;
  info.nNegativeTrades = 29;
  info.dBiggestGain = 300.5;
  // A loss stays negative as delivered; it is not turned into an amount.
  info.dBiggestLoss = -120.25;
  info.dAverageResult = 12.75;
  info.nAvgContractSize = 5;
  info.nPositiveDays = 12;
  info.nNegativeDays = 8;
  info.nTradedDays = 21;
  info.nAvgTradesWeek = 17;
  info.nAvgTradeTime = 45;
  // Dates count in days with the time as the fraction, so .25 is 06:00 and .5 is noon. The
  // operation times further down are fractions alone: 0.375 is 09:00 and 0.7 is 16:48.
  info.dtCreation = 46000.25;
  info.dtUpdate = 46100.5;
  info.dRecommendedFinancial = 6000;
  info.dMinimumFinancial = 1500;
  info.dtStartOperationTime = 0.375;
  info.dtEndOperationTime = 0.7;
  info.dWeekResultSpotPct = 0.11;
  info.dMonthResultSpotPct = 0.12;
  info.dYearResultSpotPct = 0.13;
  info.dWeekResultFuturesPts = 0.21;
  info.dMonthResultFuturesPts = 0.22;
  info.dYearResultFuturesPts = 0.23;
  info.dWeekResultFuturesPips = 0.31;
  info.dMonthResultFuturesPips = 0.32;
  info.dYearResultFuturesPips = 0.33;
  info.dAssetsUnderManagement = 250000;
  // The strategy starts with true, so false has to come from the details.
  info.bDayTradeStrat = false;
  info.dctAssets[TAssetClassType::actFutures] = {{.nBolsa = 'F', .strTicker = "WINZ26"}};
  info.lstAllowedBrokers = {3};
  TAssetIdentifier traded = TAssetIdentifier::Clear();
  traded.strTicker = "WINZ26";
  traded.nBolsa = 'F';
  info.lstTradedAssets = {traded};
  info.lstAssetGroups = {TBrivantoType::btFutures};
  info.nStars = 5;
  info.nRatingAmount = 44;
  strategy.UpdateWalletStrategyAdminInfo(info);

  EXPECT_EQ(strategy.StrategyName(), "Trend II");
  EXPECT_EQ(strategy.StrategyDescription(), "Now with stops");
  EXPECT_EQ(strategy.CopyKind(), TCopyKind::apTradeFollow);
  EXPECT_EQ(strategy.StoreID(), 901);
  EXPECT_EQ(strategy.PlanType(), TCopyPlanType::cptNeedSigning);
  EXPECT_EQ(strategy.Statistics().MaxDrawDown(), 6.5);
  EXPECT_EQ(strategy.Statistics().Operations(), 71);
  EXPECT_EQ(strategy.Statistics().PosTrades(), 41);
  EXPECT_EQ(strategy.Statistics().NegTrades(), 29);
  EXPECT_EQ(strategy.Statistics().BiggestGain(), 300.5);
  EXPECT_EQ(strategy.Statistics().BiggestLoss(), -120.25);
  EXPECT_EQ(strategy.Statistics().AverageResult(), 12.75);
  EXPECT_EQ(strategy.Statistics().AvgContractSize(), 5);
  EXPECT_EQ(strategy.Statistics().PosDays(), 12);
  EXPECT_EQ(strategy.Statistics().NegDays(), 8);
  EXPECT_EQ(strategy.Statistics().TradedDays(), 21);
  EXPECT_EQ(strategy.Statistics().AvgTradesWeek(), 17);
  EXPECT_EQ(strategy.Statistics().AvgTradeTime(), 45);
  EXPECT_EQ(strategy.Creation(), 46000.25);
  EXPECT_EQ(strategy.Update(), 46100.5);
  EXPECT_EQ(strategy.RecommendedFinancial(), 6000);
  EXPECT_EQ(strategy.RecommendedMin(), 1500);
  EXPECT_EQ(strategy.StartTime(), 0.375);
  EXPECT_EQ(strategy.EndTime(), 0.7);
  EXPECT_EQ(strategy.Statistics().WeekResultSpotPct(), 0.11);
  EXPECT_EQ(strategy.Statistics().MonthResultSpotPct(), 0.12);
  EXPECT_EQ(strategy.Statistics().YearResultSpotPct(), 0.13);
  EXPECT_EQ(strategy.Statistics().WeekResultFuturesPts(), 0.21);
  EXPECT_EQ(strategy.Statistics().MonthResultFuturesPts(), 0.22);
  EXPECT_EQ(strategy.Statistics().YearResultFuturesPts(), 0.23);
  EXPECT_EQ(strategy.Statistics().WeekResultFuturesPips(), 0.31);
  EXPECT_EQ(strategy.Statistics().MonthResultFuturesPips(), 0.32);
  EXPECT_EQ(strategy.Statistics().YearResultFuturesPips(), 0.33);
  EXPECT_EQ(strategy.Statistics().AssetsUnderManagement(), 250000);
  EXPECT_FALSE(strategy.DayTradeStrat());
  ASSERT_EQ(strategy.Assets().size(), 1u);
  ASSERT_EQ(strategy.Assets().at(TAssetClassType::actFutures).size(), 1u);
  EXPECT_EQ(strategy.Assets().at(TAssetClassType::actFutures)[0].strTicker, "WINZ26");
  EXPECT_EQ(strategy.AllowedBrokers(), std::vector<std::int32_t>{3});
  EXPECT_EQ(strategy.lstTradedAssets(), std::vector<TAssetIdentifier>{traded});
  EXPECT_EQ(strategy.AssetGroups(), std::vector<TBrivantoType>{TBrivantoType::btFutures});
  EXPECT_EQ(strategy.Statistics().StarRating(), 5);
  EXPECT_EQ(strategy.Statistics().RatingAmount(), 44);

  // From here on the expected values are those of the catalogue entry, which the details must not
  // have touched.
  EXPECT_EQ(strategy.BrokerID(), 8);
  EXPECT_EQ(strategy.AccountID(), "A1");
  EXPECT_EQ(strategy.SubAccountID(), "S1");
  EXPECT_EQ(strategy.Statistics().WeeklyPerct(), 1.1);
  EXPECT_EQ(strategy.Statistics().MonthlyPts(), 2.2);
  EXPECT_EQ(strategy.Statistics().YearlyPips(), 3.3);
  EXPECT_EQ(strategy.Followers(), 20);
}

TEST_F(WalletStrategyUpdates, AChartReplacesItsPeriodAndCountsTheDaysThatWereNotFlat) {
  TWalletStrategy strategy(Services(), Wallets(), CatalogueEntry(15, 7));
  ChartInfoResultRec chart;
  chart.nDaysCount = 30;
  // Days of 5 and 1 count as positive and -2 as negative. The day of 0 counts as neither but stays
  // in the list, so there are 4 days with 2 up and 1 down.
  chart.lstDailyResults = {{.dResult = 5}, {.dResult = -2}, {.dResult = 0}, {.dResult = 1}};
  strategy.UpdateWalletStrategyChartInfo(chart);
  EXPECT_TRUE(chart.lstDailyResults.empty()) << "the strategy takes the days over";

  // Charts are kept by their number of days, which is also stored in the chart itself.
  const WalletStrategyChartInfo& month = strategy.ChartInfo().at(30);
  EXPECT_EQ(month.nDays, 30);
  EXPECT_EQ(month.nDaysPositive, 2);
  EXPECT_EQ(month.nDaysNegative, 1);
  EXPECT_EQ(month.lstDailyResults.size(), 4u);

  // The first update emptied this list, so it must be filled again, while nDaysCount still says
  // 30. The new chart takes the place of the old one under that key: its counts start afresh
  // instead of adding up to 2 and 2.
  chart.lstDailyResults = {{.dResult = -1}};
  strategy.UpdateWalletStrategyChartInfo(chart);
  EXPECT_EQ(strategy.ChartInfo().at(30).nDaysPositive, 0);
  EXPECT_EQ(strategy.ChartInfo().at(30).nDaysNegative, 1);
  EXPECT_EQ(strategy.ChartInfo().at(30).lstDailyResults.size(), 1u);
  EXPECT_EQ(strategy.ChartInfo().size(), 1u);
}

// Gives a strategy a stock whose prices the tests set directly. The settings, loader, asset, log
// and clock come from the base fixture.
class WalletStrategyPositions : public PricedStockFixture {
 protected:
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. When the
  // strategy has no result, the test is marked as failed but goes on with whatever the record
  // holds.
  TStrategyDailyResult DailyResult() const {
    TStrategyDailyResult result;
    EXPECT_TRUE(m_Strategy->GetDailyResult(result));
    return result;
  }

  // The strategy's manager, through which it takes the loader's assets.
  TRoteamentoManager m_Routing{&m_Settings, g_DataLoader};
  // Declared after the routing manager because it is built on that manager's services; members are
  // destroyed in reverse order, so the strategy goes first. Being held by pointer lets a test end
  // it early.
  std::unique_ptr<TWalletStrategy> m_Strategy = std::make_unique<TWalletStrategy>(
      m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), CatalogueEntry(15, 7));
};

TEST_F(WalletStrategyPositions, ADayThatSoldMoreValuesTheRestAtTheClose) {
  TTestLoader::SetPrice(*m_Asset, 11);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 8, 12)));
  // Bought 5 x 10 and the 3 short at 11: 83; sold 8 x 12: 96.
  const TStrategyDailyResult result = DailyResult();
  EXPECT_DOUBLE_EQ(result.dResult, 13);
  EXPECT_DOUBLE_EQ(result.dResultRS, 13);
  // The percentage is taken over the 96 sold. On the day with purchases alone, in the next test,
  // it is taken over the 40 bought.
  EXPECT_DOUBLE_EQ(result.dResultPerc, 13.0 / 96.0 * 100.0);
  EXPECT_EQ(result.dResultPt, 0);
  EXPECT_TRUE(m_Log.Contains("TWalletStrategy.LogDailyResult: nWalletID=7 nUserID=15 dDailyResult=13"));
  EXPECT_TRUE(m_Log.Contains("TradedAssetsCount=1"));
}

TEST_F(WalletStrategyPositions, EqualBuysAndSellsNeedNoPriceAndABuyOnlyDayIsValuedAtTheClose) {
  // No price has been set yet. Bought 4 x 10 is 40 and sold 4 x 10.5 is 42, and with nothing left
  // over the result of 2 needs no valuation.
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 4, 10, 4, 10.5)));
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 2);

  // The packet's totals replace those of the previous one, so the strategy now has 4 bought and
  // none sold, and those 4 need a price.
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 4, 10, 0, 0)));
  TStrategyDailyResult result;
  EXPECT_FALSE(m_Strategy->GetDailyResult(result)) << "no price to value what was bought";
  EXPECT_EQ(result.dResult, 0);

  TTestLoader::SetPrice(*m_Asset, 9);
  // Valued at 4 x 9 = 36 against 40 paid, which gives -4, or -10 percent of the 40.
  EXPECT_DOUBLE_EQ(DailyResult().dResult, -4);
  EXPECT_DOUBLE_EQ(DailyResult().dResultPerc, -10);
}

TEST_F(WalletStrategyPositions, OppositeValuesTakeTheBookSideAndFallBackToTheLastPrice) {
  m_Settings.Results().SetUseOppositeValues(true);
  TTestLoader::SetPrice(*m_Asset, 11);
  TTestLoader::SetBestOffers(*m_Asset, 10.5, 11.5);
  // Bought 60, sold 20 and the remaining 4 at the bid of 10.5 give 42, so 62 - 60 = 2. The last
  // price of 11 would have given 4, so the two sources cannot be confused.
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 6, 10, 2, 10)));
  // Long 4 at the best bid.
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 2);
  // Sold 72, bought 24, and buying back the missing 4 at the ask of 11.5 costs 46, so 72 - 70 = 2.
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 2, 12, 6, 12)));
  // Short 4 at the best ask.
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 2);

  // With the book emptied the 4 are bought back at 11 for 44, so 72 - 68 = 4.
  TTestLoader::SetBestOffers(*m_Asset, 0, 0, 0);
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 4) << "short 4 at the last price";
}

// Without a last price the close is the previous close; an option past its validity is worth nothing.
TEST_F(WalletStrategyPositions, APreviousCloseStandsInForTheLastPriceAndAnExpiredOptionIsWorthNothing) {
  TTestLoader::SetLastClose(*m_Asset, 9);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 4, 10, 0, 0)));
  // Bought 4 x 10, valued 4 x 9.
  EXPECT_DOUBLE_EQ(DailyResult().dResult, -4);

  TNewTickerInfo info = TTestLoader::StockInfo("PETRA30");
  info.stSecurityType = TSecurityType::stOption;
  info.dtValidity = EncodeDateTime(2026, 12, 27, 0, 0, 0, 0);
  TAsset& option = m_Loader.Add(info);
  // The option does have a price. Were it used, the result would be 30 - 20 = 10; the expected -20
  // shows that the validity overrules the price.
  TTestLoader::SetPrice(option, 3);
  // A separate strategy keeps the stock position above out of the sum.
  auto strategy = std::make_unique<TWalletStrategy>(
      m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), CatalogueEntry(16, 8));
  ASSERT_TRUE(strategy->UpdateStrategyRealTime(Packet(option.AssetID(), 10, 2, 0, 0)));
  TStrategyDailyResult result;
  ASSERT_TRUE(strategy->GetDailyResult(result));
  EXPECT_DOUBLE_EQ(result.dResult, -20);
}

TEST_F(WalletStrategyPositions, NoResultBeforeTheSessionOpens) {
  TTestLoader::SetPrice(*m_Asset, 11);
  // Equal quantities and a known price would normally give a result, so the clock set below is the
  // one reason left for having none.
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 5, 11)));
  SetServerTimeMarker(AliveAt(EncodeDateTime(2026, 12, 28, 5, 0, 0, 0)));
  TStrategyDailyResult result;
  EXPECT_FALSE(m_Strategy->GetDailyResult(result));
}

TEST_F(WalletStrategyPositions, PacketsOpenOnePositionPerAssetAndOnlyRealChangesCount) {
  const TAssetIdentifier petr4 = m_Asset->AssetID();
  RealTimePacket flat = Packet(petr4, 0, 0, 0, 0);
  // A packet without any quantity opens no position for an asset not yet held. Once the asset is
  // held, the same packet is accepted further down, because it takes the open quantity from 100 to
  // 0.
  EXPECT_FALSE(m_Strategy->UpdateStrategyRealTime(flat)) << "nothing to hold";
  EXPECT_TRUE(m_Strategy->lstStratPosition().empty());

  RealTimePacket open = flat;
  open.nOpenQtd = 100;
  open.dOpenAvgPrice = 10;
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(open));
  // Empties the log so that the check for LogDailyResult below sees just what the next packet
  // writes.
  m_Log.Take();
  open.dOpenAvgPrice = 10.5;
  // The new average is stored all the same. The return value tells whether something that counts
  // has changed, not whether the packet was used.
  EXPECT_FALSE(m_Strategy->UpdateStrategyRealTime(open)) << "the open average alone is no change";
  EXPECT_EQ(m_Strategy->lstStratPosition()[0]->OpenAvgPrice(), 10.5);
  EXPECT_FALSE(m_Log.Contains("LogDailyResult"));

  EXPECT_TRUE(m_Strategy->UpdateStrategyRealTime(flat)) << "a held asset takes an empty packet";
  EXPECT_EQ(m_Strategy->lstStratPosition()[0]->OpenQtd(), 0);

  // Same ticker and exchange but another feed: the whole identifier tells positions apart, so this
  // opens a second one.
  RealTimePacket other = open;
  other.AssetID.ftFeed = TFeedType{1};
  EXPECT_TRUE(m_Strategy->UpdateStrategyRealTime(other));
  EXPECT_EQ(m_Strategy->lstStratPosition().size(), 2u);

  RealTimePacket cleared = open;
  cleared.AssetID = TAssetIdentifier::Clear();
  EXPECT_FALSE(m_Strategy->UpdateStrategyRealTime(cleared));
  EXPECT_TRUE(m_Log.Contains("TWalletStrategy.UpdateStrategyRealTime : Error : CLEAR ASSETID"));
  EXPECT_EQ(m_Strategy->lstStratPosition().size(), 2u);
}

TEST_F(WalletStrategyPositions, ASoldPositionIsNegativeAndANewDayForgetsOnlyTheDay) {
  RealTimePacket sold = Packet(m_Asset->AssetID(), 3, 10, 8, 11);
  sold.bosOpenSide = TOrderSide::bosSell;
  sold.nOpenQtd = 5;
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(sold));
  const TWalletStrategyAsset& position = *m_Strategy->lstStratPosition()[0];
  // The packet's quantity is a plain 5; the sign comes from the open side.
  EXPECT_EQ(position.GetQtdOpenPosition(), -5);
  EXPECT_EQ(position.Asset(), m_Asset);

  // The reference taken above stays in use, so the day change has to clear the daily totals inside
  // the position rather than replace it. The open quantity is carried into the new day.
  m_Strategy->DateChanged();
  EXPECT_EQ(position.DailyBuyQtd(), 0);
  EXPECT_EQ(position.DailySellAvgPrice(), 0);
  EXPECT_EQ(position.GetQtdOpenPosition(), -5);
}

TEST_F(WalletStrategyPositions, AFutureShowsPointsInTheStrategysSumAndPercentStaysEmpty) {
  TAsset& future = m_Loader.AddFuture("WINZ26", 5, 0.2);
  TTestLoader::SetPrice(future, 100'000);
  // Both quantities are 2, so the result rests on the two average prices and not on the price set
  // above.
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(future.AssetID(), 2, 100'000, 2, 100'050)));
  const TStrategyDailyResult result = DailyResult();
  // 0.2 x 2 x 50 points.
  EXPECT_DOUBLE_EQ(result.dResult, 20);
  // Averaged over the two traded: 20 / 2 / 0.2.
  EXPECT_DOUBLE_EQ(result.dResultPt, 50);
  EXPECT_EQ(result.dResultPerc, 0);
  EXPECT_EQ(result.dResultPip, 0);
}

// The rates feed carries the dollar.
struct TRatesFeed : TIdleMarketDataFeed {
  // Exchange 'O' is the one this feed claims to have; the rest of its behaviour is inherited from
  // the idle feed.
  bool HasExchange(std::uint8_t nExchange) const override { return nExchange == 'O'; }
};

TEST_F(WalletStrategyPositions, TheDisplayCurrencyConvertsTheResult) {
  const TRatesFeed feed;
  TAsset& dollar = m_Loader.Add(TTestLoader::PairInfo("USD/BRL"));
  TTestLoader::SetPrice(dollar, 5);
  m_Settings.SetCurrency(StrToCurrency("USD"));
  TTestLoader::SetPrice(*m_Asset, 11);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 5, 12)));
  const TStrategyDailyResult result = DailyResult();
  // Bought 50 and sold 60 leaves 10 in the asset's own currency. The converted figure is in
  // dResultRS: 10 / 5 = 2 dollars.
  EXPECT_DOUBLE_EQ(result.dResult, 10);
  EXPECT_DOUBLE_EQ(result.dResultRS, 2);
}

TEST_F(WalletStrategyPositions, AGoneLivePositionIsNoLongerToldOfQuotesOrRates) {
  const TRatesFeed feed;
  // This time the pair is quoted the other way round, 0.2 dollars for one real, which is the same
  // rate as 5 reais for a dollar.
  TAsset& dollar = m_Loader.Add(TTestLoader::PairInfo("BRL/USD"));
  TTestLoader::SetPrice(dollar, 0.2);
  m_Settings.SetCurrency(StrToCurrency("USD"));
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 8, 12)));
  TTestLoader::SetPrice(*m_Asset, 11);
  TStrategyDailyResult result;
  // Has to come before the reset: without the request for a rate there would be no link to the
  // converter whose removal could be tested.
  ASSERT_TRUE(m_Strategy->GetDailyResult(result)) << "this asks the converter for a rate";
  m_Strategy.reset();
  // Under the address sanitizer a listener left behind would be called here after it was freed.
  TTestLoader::SetPrice(*m_Asset, 12);
  // Last price, book and rate each change once after the strategy is gone, to reach the different
  // ways it could have been notified. No expectation follows; the test passes by getting through
  // these calls.
  TTestLoader::SetBestOffers(*m_Asset, 11.5, 12.5);
  TTestLoader::SetPrice(dollar, 0.19);
  // Moves the test clock on, so that work waiting for time to pass also runs while the strategy no
  // longer exists.
  m_Clock.RunFor(std::chrono::seconds(1));
}

}  // namespace
}  // namespace velmar::test
