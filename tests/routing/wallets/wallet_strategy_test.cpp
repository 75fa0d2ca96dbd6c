// What a published strategy keeps of the catalogue, the details and the charts, and how its live positions value the
// day.
#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "model/market/currency.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/wallet_strategy.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"
#include "tests/routing/positions/priced_stock_fixture.h"

namespace velmar::test {
namespace {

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

TEST(WalletStrategyKeys, TheKeysKeepTheTwoIdsApart) {
  EXPECT_EQ(MakeStrategyKey(15, 7), "15_7");
  EXPECT_NE(MakeStrategyKey(15, 7), MakeStrategyKey(1, 57));

  WalletStrategyRec entry = CatalogueEntry(15, 7);
  const TWalletStrategy free(nullptr, entry);
  EXPECT_EQ(free.KeyCode(), "15_7");
  EXPECT_EQ(free.KeyPlan(), "P15");

  entry.ptPlanType = TCopyPlanType::cptSigned;
  entry.nStoreID = 900;
  EXPECT_EQ(TWalletStrategy(nullptr, entry).KeyPlan(), "900");
  entry.ptPlanType = TCopyPlanType::cptUnknown;
  EXPECT_EQ(TWalletStrategy(nullptr, entry).KeyPlan(), "P15");
}

TEST(WalletStrategyKeys, OnlyAStrategyOfOneAssetNamesIt) {
  WalletStrategyRec entry = CatalogueEntry(15, 7);
  entry.dctAssets[TAssetClassType::actSpot] = {{.nBolsa = 'B', .strTicker = "PETR4"}};
  TAssetIdentifier single = TAssetIdentifier::Clear();
  single.strTicker = "PETR4";
  single.nBolsa = 'B';
  EXPECT_EQ(TWalletStrategy(nullptr, entry).AssetID(), single);

  entry.dctAssets[TAssetClassType::actFutures] = {{.nBolsa = 'F', .strTicker = "WINZ26"}};
  EXPECT_EQ(TWalletStrategy(nullptr, entry).AssetID(), TAssetIdentifier::Clear());
  entry.dctAssets.erase(TAssetClassType::actFutures);
  entry.dctAssets[TAssetClassType::actSpot].push_back({.nBolsa = 'B', .strTicker = "VALE3"});
  EXPECT_EQ(TWalletStrategy(nullptr, entry).AssetID(), TAssetIdentifier::Clear());
}

TEST(WalletStrategyUpdates, DetailsKeepTheBrokerAndACatalogueSearchKeepsTheDescription) {
  TWalletStrategy strategy(nullptr, CatalogueEntry(15, 7));
  EXPECT_TRUE(strategy.DayTradeStrat());
  EXPECT_FALSE(strategy.PlayOnFollow());

  StrategyInfoResultRec details;
  details.nUserID = 15;
  details.nWalletID = 7;
  details.nBrokerID = 99;
  details.strStrategyName = "Trend II";
  details.strStrategyDefinition = "Now with stops";
  details.dMinimumFinancial = 500;
  details.nPositiveDays = 12;
  details.lstAllowedBrokers = {1};
  strategy.UpdateWalletStrategyAdminInfo(details);
  EXPECT_EQ(strategy.BrokerID(), 7);
  EXPECT_EQ(strategy.AccountID(), "A1");
  EXPECT_EQ(strategy.WeeklyPerct(), 1.5) << "the catalogue's results stay";
  EXPECT_EQ(strategy.StrategyName(), "Trend II");
  EXPECT_EQ(strategy.StrategyDescription(), "Now with stops");
  EXPECT_EQ(strategy.RecommendedMin(), 500);
  EXPECT_EQ(strategy.PosDays(), 12);
  EXPECT_EQ(strategy.AllowedBrokers(), std::vector<std::int32_t>{1});
  EXPECT_FALSE(strategy.DayTradeStrat());

  WalletStrategyRec found = CatalogueEntry(15, 7);
  found.bFromSearch = true;
  found.strStrategyDescription = "";
  found.lstAllowedBrokers.clear();
  strategy.UpdateWalletStrategyFull(found);
  EXPECT_EQ(strategy.StrategyDescription(), "Now with stops");
  EXPECT_TRUE(strategy.AllowedBrokers().empty());

  const TWalletStrategy fromDetails(nullptr, details);
  EXPECT_EQ(fromDetails.UserID(), 15);
  EXPECT_EQ(fromDetails.BrokerID(), 0) << "details carry no broker";
}

TEST(WalletStrategyUpdates, AChartReplacesItsPeriodAndCountsTheDaysThatWereNotFlat) {
  TWalletStrategy strategy(nullptr, CatalogueEntry(15, 7));
  ChartInfoResultRec chart;
  chart.nDaysCount = 30;
  chart.lstDailyResults = {{.dResult = 5}, {.dResult = -2}, {.dResult = 0}, {.dResult = 1}};
  strategy.UpdateWalletStrategyChartInfo(chart);
  EXPECT_TRUE(chart.lstDailyResults.empty()) << "the strategy takes the days over";

  const WalletStrategyChartInfo& month = strategy.ChartInfo().at(30);
  EXPECT_EQ(month.nDays, 30);
  EXPECT_EQ(month.nDaysPositive, 2);
  EXPECT_EQ(month.nDaysNegative, 1);
  EXPECT_EQ(month.lstDailyResults.size(), 4u);

  chart.lstDailyResults = {{.dResult = -1}};
  strategy.UpdateWalletStrategyChartInfo(chart);
  EXPECT_EQ(strategy.ChartInfo().at(30).nDaysPositive, 0);
  EXPECT_EQ(strategy.ChartInfo().at(30).nDaysNegative, 1);
  EXPECT_EQ(strategy.ChartInfo().at(30).lstDailyResults.size(), 1u);
  EXPECT_EQ(strategy.ChartInfo().size(), 1u);
}

class WalletStrategyPositions : public PricedStockFixture {
 protected:
  TStrategyDailyResult DailyResult() const {
    TStrategyDailyResult result;
    EXPECT_TRUE(m_Strategy->GetDailyResult(result));
    return result;
  }

  // The strategy's manager, through which it takes the loader's assets.
  TRoteamentoManager m_Routing{&m_Settings, g_DataLoader};
  std::unique_ptr<TWalletStrategy> m_Strategy =
      std::make_unique<TWalletStrategy>(&m_Routing, CatalogueEntry(15, 7), &m_Settings);
};

TEST_F(WalletStrategyPositions, ADayThatSoldMoreValuesTheRestAtTheClose) {
  TTestLoader::SetPrice(*m_Asset, 11);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 8, 12)));
  // Bought 5 x 10 and the 3 short at 11: 83; sold 8 x 12: 96.
  const TStrategyDailyResult result = DailyResult();
  EXPECT_DOUBLE_EQ(result.dResult, 13);
  EXPECT_DOUBLE_EQ(result.dResultRS, 13);
  EXPECT_DOUBLE_EQ(result.dResultPerc, 13.0 / 96.0 * 100.0);
  EXPECT_EQ(result.dResultPt, 0);
  EXPECT_TRUE(m_Log.Contains("TWalletStrategy.LogDailyResult: nWalletID=7 nUserID=15 dDailyResult=13"));
  EXPECT_TRUE(m_Log.Contains("TradedAssetsCount=1"));
}

TEST_F(WalletStrategyPositions, EqualBuysAndSellsNeedNoPriceAndABuyOnlyDayIsValuedAtTheClose) {
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 4, 10, 4, 10.5)));
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 2);

  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 4, 10, 0, 0)));
  TStrategyDailyResult result;
  EXPECT_FALSE(m_Strategy->GetDailyResult(result)) << "no price to value what was bought";
  EXPECT_EQ(result.dResult, 0);

  TTestLoader::SetPrice(*m_Asset, 9);
  EXPECT_DOUBLE_EQ(DailyResult().dResult, -4);
  EXPECT_DOUBLE_EQ(DailyResult().dResultPerc, -10);
}

TEST_F(WalletStrategyPositions, OppositeValuesTakeTheBookSideAndFallBackToTheLastPrice) {
  m_Settings.SetUseOppositeValues(true);
  TTestLoader::SetPrice(*m_Asset, 11);
  TTestLoader::SetBestOffers(*m_Asset, 10.5, 11.5);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 6, 10, 2, 10)));
  // Long 4 at the best bid.
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 2);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 2, 12, 6, 12)));
  // Short 4 at the best ask.
  EXPECT_DOUBLE_EQ(DailyResult().dResult, 2);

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
  TTestLoader::SetPrice(option, 3);
  auto strategy = std::make_unique<TWalletStrategy>(&m_Routing, CatalogueEntry(16, 8), &m_Settings);
  ASSERT_TRUE(strategy->UpdateStrategyRealTime(Packet(option.AssetID(), 10, 2, 0, 0)));
  TStrategyDailyResult result;
  ASSERT_TRUE(strategy->GetDailyResult(result));
  EXPECT_DOUBLE_EQ(result.dResult, -20);
}

TEST_F(WalletStrategyPositions, NoResultBeforeTheSessionOpens) {
  TTestLoader::SetPrice(*m_Asset, 11);
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 5, 11)));
  SetServerTimeMarker(AliveAt(EncodeDateTime(2026, 12, 28, 5, 0, 0, 0)));
  TStrategyDailyResult result;
  EXPECT_FALSE(m_Strategy->GetDailyResult(result));
}

TEST_F(WalletStrategyPositions, PacketsOpenOnePositionPerAssetAndOnlyRealChangesCount) {
  const TAssetIdentifier petr4 = m_Asset->AssetID();
  RealTimePacket flat = Packet(petr4, 0, 0, 0, 0);
  EXPECT_FALSE(m_Strategy->UpdateStrategyRealTime(flat)) << "nothing to hold";
  EXPECT_TRUE(m_Strategy->lstStratPosition().empty());

  RealTimePacket open = flat;
  open.nOpenQtd = 100;
  open.dOpenAvgPrice = 10;
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(open));
  m_Log.Take();
  open.dOpenAvgPrice = 10.5;
  EXPECT_FALSE(m_Strategy->UpdateStrategyRealTime(open)) << "the open average alone is no change";
  EXPECT_EQ(m_Strategy->lstStratPosition()[0]->OpenAvgPrice(), 10.5);
  EXPECT_FALSE(m_Log.Contains("LogDailyResult"));

  EXPECT_TRUE(m_Strategy->UpdateStrategyRealTime(flat)) << "a held asset takes an empty packet";
  EXPECT_EQ(m_Strategy->lstStratPosition()[0]->OpenQtd(), 0);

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
  EXPECT_EQ(position.GetQtdOpenPosition(), -5);
  EXPECT_EQ(position.Asset(), m_Asset);

  m_Strategy->DateChanged();
  EXPECT_EQ(position.DailyBuyQtd(), 0);
  EXPECT_EQ(position.DailySellAvgPrice(), 0);
  EXPECT_EQ(position.GetQtdOpenPosition(), -5);
}

TEST_F(WalletStrategyPositions, AFutureShowsPointsInTheStrategysSumAndPercentStaysEmpty) {
  TAsset& future = m_Loader.AddFuture("WINZ26", 5, 0.2);
  TTestLoader::SetPrice(future, 100'000);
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
  EXPECT_DOUBLE_EQ(result.dResult, 10);
  EXPECT_DOUBLE_EQ(result.dResultRS, 2);
}

TEST_F(WalletStrategyPositions, AGoneLivePositionIsNoLongerToldOfQuotesOrRates) {
  const TRatesFeed feed;
  TAsset& dollar = m_Loader.Add(TTestLoader::PairInfo("BRL/USD"));
  TTestLoader::SetPrice(dollar, 0.2);
  m_Settings.SetCurrency(StrToCurrency("USD"));
  ASSERT_TRUE(m_Strategy->UpdateStrategyRealTime(Packet(m_Asset->AssetID(), 5, 10, 8, 12)));
  TTestLoader::SetPrice(*m_Asset, 11);
  TStrategyDailyResult result;
  ASSERT_TRUE(m_Strategy->GetDailyResult(result)) << "this asks the converter for a rate";
  m_Strategy.reset();
  // Under the address sanitizer a listener left behind would be called here after it was freed.
  TTestLoader::SetPrice(*m_Asset, 12);
  TTestLoader::SetBestOffers(*m_Asset, 11.5, 12.5);
  TTestLoader::SetPrice(dollar, 0.19);
  m_Clock.RunFor(std::chrono::seconds(1));
}

}  // namespace
}  // namespace velmar::test
