// The results of a position asset: how they are asked of the calculation and cached, re-expressed by result mode,
// the prices and averages they start from, and the trade statistics.
#include <gtest/gtest.h>

#include "basic_asset_fixture.h"
#include "loaders/published_assets.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar::test {
namespace {

using enum TPositionType;
using enum TOrderSide;

// Drives the result, price and statistics parts of a position asset through TTestAsset, whose
// calculation hands back the figures a test puts in Calculated and counts how often it is asked.
// Tests set a quote or a close on the market's asset first, then request a result and compare both
// the figures and the counters, so a cached answer can be told from a fresh one. The statistics
// tests feed trades straight into DayTotals or through an order. PETR4 is added in the
// constructor, so a test can look it up with FindAsset before it creates a position.
class AssetResults : public BasicAssetFixture {
 protected:
  AssetResults() { m_Market.AddStock("PETR4"); }

  // The trades share one order ID, so only side, quantity and price tell them apart in the
  // statistics tests.
  static PositionTradeRec Trade(TOrderSide Side, std::int64_t nQtd, double dPrice) {
    return {.strClOrdID = "C", .Side = Side, .nQtd = nQtd, .dPrice = dPrice};
  }
};

TEST_F(AssetResults, TheFiguresOfOneResult) {
  using R = TAssetResults;
  // The price is 10.50 against an average of 10.00. The side only flips the sign, so the same move
  // is a gain of 0.50 for a buy and a loss of 0.50 for a sell.
  EXPECT_DOUBLE_EQ(R::GetOpenPtsResult(bosBuy, 10.50, 10.00, 0), 0.50);
  EXPECT_DOUBLE_EQ(R::GetOpenPtsResult(bosSell, 10.50, 10.00, 0), -0.50);
  // The last argument is taken off the result: 0.50 - 0.10 = 0.40.
  EXPECT_DOUBLE_EQ(R::GetOpenPtsResult(bosBuy, 10.50, 10.00, 0.10), 0.40);
  // 0.50 / 0.0001 = 5000 pips. The comparison has a tolerance because neither decimal is exact in
  // binary.
  EXPECT_NEAR(R::GetOpenPipsResult(bosBuy, 10.50, 10.00, 0.0001, 0), 5000, 1e-9);
  // A pip size of zero gives a result of 0 instead of a division by zero. The tick, percent and
  // daily figures below keep the same rule for their own divisors.
  EXPECT_EQ(R::GetOpenPipsResult(bosBuy, 10.50, 10.00, 0, 0), 0);
  // 0.50 / 0.01 = 50 ticks.
  EXPECT_DOUBLE_EQ(R::GetTickResult(bosBuy, 10.50, 10.00, 0.01, 0), 50);
  EXPECT_EQ(R::GetTickResult(bosBuy, 10.50, 10.00, 0, 0), 0);
  // 50 on a cost of 1000 is 5 percent, negated for a short position.
  EXPECT_DOUBLE_EQ(R::GetOpenPercResult(bosBuy, 10, 50, 100), 5);
  EXPECT_DOUBLE_EQ(R::GetOpenPercResult(bosSell, 10, 50, 100), -5);
  // Without a quantity there is no cost to relate the 50 to, so the percentage is 0.
  EXPECT_EQ(R::GetOpenPercResult(bosBuy, 0, 50, 100), 0);
  // The daily figure is first brought to one unit, 30 / 3 = 10, and then divided by the pip size:
  // 10 / 0.0001 = 100,000.
  EXPECT_DOUBLE_EQ(R::GetDailyPipsResult(30, 3, 0.0001), 100'000);
  EXPECT_EQ(R::GetDailyPipsResult(30, 0, 0.0001), 0);
  // 14 on a base of 200 is 7 percent.
  EXPECT_DOUBLE_EQ(R::GetDailyPercResult(14, 200), 7);
  EXPECT_EQ(R::GetDailyPercResult(14, 0), 0);
  // 30 / 3 = 10 per unit, and 10 / 0.5 = 20 ticks.
  EXPECT_DOUBLE_EQ(R::GetTickResultDaily(30, 3, 0.5), 20);
  EXPECT_EQ(R::GetTickResultDaily(30, 3, 0), 0);
}

TEST_F(AssetResults, DailyPointsArePerUnitOnlyWhenTheSettingSaysSo) {
  const TAsset& winz = m_Market.AddFuture("WINZ26", 5, 0.2);
  // The figures below are worked out for an increment of 1. The assertion stops the test if the
  // contract is ever set up otherwise.
  ASSERT_EQ(winz.QtdRotIncrement(), 1);
  m_Settings.Results().SetUseResultPtsAvg(false);
  // With averaging off the quantity plays no part: 300 comes out as 1500 points for this contract.
  // With averaging on, the same 1500 is spread over the 2 units, which gives 750.
  EXPECT_DOUBLE_EQ(TAssetResults::GetDailyPtsResult(&m_Settings, 300, 2, &winz), 1500);
  m_Settings.Results().SetUseResultPtsAvg(true);
  EXPECT_DOUBLE_EQ(TAssetResults::GetDailyPtsResult(&m_Settings, 300, 2, &winz), 750);
  // Averaging is still on here, so a quantity of zero would be the divisor; the answer is 0. A
  // null asset gives 0 as well.
  EXPECT_EQ(TAssetResults::GetDailyPtsResult(&m_Settings, 300, 0, &winz), 0);
  EXPECT_EQ(TAssetResults::GetDailyPtsResult(&m_Settings, 300, 2, nullptr), 0);
}

// A cached result stays valid while the position type and the close are the same. The result mode
// is no part of that key, because it only picks which figure is shown once the calculation is
// done.
TEST_F(AssetResults, TheOpenResultIsComputedOncePerPositionTypeAndClose) {
  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  TTestLoader::SetPrice(petr4, 10.50);
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  // The three figures differ from one another, so the expectations show which of them ended up in
  // which field.
  asset->Calculated = {.dResult = 50, .dResultPt = 0.5, .dResultPerc = 5};
  TPositionResult result;
  EXPECT_TRUE(asset->Results().GetOpenResult(result, nullptr, ptConsolidated, TResultMode::rmPt));
  // This request differs in spelling only: the asset's own ID instead of no reference, and
  // ptUndefined, which resolves to the configured consolidated type. It must therefore reuse the
  // first calculation even though the mode is now percent.
  EXPECT_TRUE(asset->Results().GetOpenResult(result, &petr4.AssetID(), ptUndefined, TResultMode::rmPercent));
  EXPECT_EQ(asset->nOpenCalculations, 1);
  EXPECT_EQ(result.dResult, 50);
  EXPECT_EQ(result.dResultPt, 5);  // the figure of the result mode

  // Another position type, and then another close, are computed anew.
  asset->Results().GetOpenResult(result, nullptr, ptIntraday, TResultMode::rmPt);
  EXPECT_EQ(asset->nOpenCalculations, 2);
  // The position type is unchanged since the last request, so the new close alone causes the third
  // calculation.
  TTestLoader::SetPrice(petr4, 10.60);
  asset->Results().GetOpenResult(result, nullptr, ptIntraday, TResultMode::rmPt);
  EXPECT_EQ(asset->nOpenCalculations, 3);

  // Priced against another asset: never cached, and the cache stays as it was.
  m_Market.AddStock("VALE3");
  const TAssetIdentifier vale3{"VALE3", 'B'};
  // The calculation now answers 99. Had a result against VALE3 been stored, the last request of
  // this test would return 99 and not the 50 that was cached before.
  asset->Calculated.dResult = 99;
  asset->Results().GetOpenResult(result, &vale3, ptIntraday, TResultMode::rmPt);
  asset->Results().GetOpenResult(result, &vale3, ptIntraday, TResultMode::rmPt);
  // Both requests against VALE3 were calculated: 3 + 2 = 5.
  EXPECT_EQ(asset->nOpenCalculations, 5);
  asset->Results().GetOpenResult(result, nullptr, ptIntraday, TResultMode::rmPt);
  EXPECT_EQ(asset->nOpenCalculations, 5);
  EXPECT_EQ(result.dResult, 50);
}

TEST_F(AssetResults, NoDailyResultWhileTheQuoteStillShowsAnEarlierSession) {
  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  FullQuoteAssetSignal yesterday = TTestLoader::QuoteOf(petr4.AssetID(), 10);
  // The date, the session and the today flag go back together, so the quote is consistently one of
  // the previous day.
  yesterday.dtDate -= 1;
  yesterday.qidLastSession = {yesterday.dtDate, 0};
  yesterday.bQuoteToday = false;
  petr4.Quote().AddQuote(yesterday);
  // If the quote counted as today's, the refusal below would have another cause, so the test stops
  // here.
  ASSERT_LT(DateOf(petr4.Quote().Date()), DateOf(c_dtNow));
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  asset->Calculated = {.dResult = 14};
  TPositionResult result;
  // The request is refused before the calculation is asked: the result stays zero and the counter
  // does not move, although Calculated holds 14.
  EXPECT_FALSE(asset->Results().GetDailyResult(result, nullptr, ptConsolidated, TResultMode::rmAuto));
  EXPECT_EQ(result.dResult, 0);
  EXPECT_EQ(asset->nDailyCalculations, 0);

  // A price of the current session replaces the old quote, and the same request now goes through.
  TTestLoader::SetPrice(petr4, 10);
  EXPECT_TRUE(asset->Results().GetDailyResult(result, nullptr, ptConsolidated, TResultMode::rmAuto));
  EXPECT_EQ(result.dResult, 14);
}

// In the automatic mode one of the three figures is kept, chosen by the asset's kind: percent for
// the stock, pips for the forex pair and points for the future. The other two must stay at zero.
TEST_F(AssetResults, TheAutomaticFigureGoesWhereTheAssetsKindShowsIt) {
  TNewTickerInfo forex = TTestLoader::PairInfo("EUR/USD", 'O');
  forex.btBrivantoType = TBrivantoType::btForex;
  m_Market.Add(forex);
  m_Market.AddFuture("WINZ26");
  struct TCase {
    TAssetIdentifier AssetID;
    double dPt, dPerc, dPip;
  };
  // The calculation gives 0.5 points, 5 percent and 5000 pips.
  const TCase cases[] = {
      {{"PETR4", 'B'}, 0, 5, 0},
      {{"EUR/USD", 'O'}, 0, 0, 5000},
      {{"WINZ26", 'F'}, 0.5, 0, 0},
  };
  for (const TCase& entry : cases) {
    const auto asset = TTestAsset::Create(m_Position, entry.AssetID);
    asset->Calculated = {.dResult = 50, .dResultPt = 0.5, .dResultPerc = 5, .dResultPip = 5000};
    TPositionResult result;
    // The result mode is left out, which leaves the choice of the figure to the default.
    asset->Results().GetOpenResult(result, nullptr, ptConsolidated);
    EXPECT_EQ(result.dResultPt, entry.dPt) << entry.AssetID.ToString();
    EXPECT_EQ(result.dResultPerc, entry.dPerc) << entry.AssetID.ToString();
    EXPECT_EQ(result.dResultPip, entry.dPip) << entry.AssetID.ToString();
  }
}

// Custody was carried in from an earlier session, so it takes that session's price and not an
// average of its own. A stock takes the last close. A future takes the previous settlement.
TEST_F(AssetResults, CustodyIsValuedAtThePreviousSession) {
  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  TAsset& winz = m_Market.AddFuture("WINZ26");
  TTestLoader::SetLastClose(petr4, 9.80);
  TTestLoader::SetLastClose(winz, 120'000);
  FullQuoteAssetSignal settled = TTestLoader::QuoteOf(winz.AssetID(), 121'000);
  // The future has a last close of 120,000, a price of 121,000 and this settlement of 119,500. All
  // three differ, so the expectation shows which one is used.
  settled.curAjusteAnterior = 119'500;
  winz.Quote().AddQuote(settled);

  const auto stock = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  stock->AddPosition({.nQtd = 300});
  EXPECT_DOUBLE_EQ(stock->AvgPrices().GetAvgPriceOpenPosition(std::string(), ptCustody), 9.80);
  // The custody is long, so it counts as bought at the last close, and the sell side has no
  // average.
  EXPECT_DOUBLE_EQ(stock->DayTotals().GetBuyAvgPriceDaily(std::string(), ptCustody), 9.80);
  EXPECT_EQ(stock->DayTotals().GetSellAvgPriceDaily(std::string(), ptCustody), 0);
  const auto future = TTestAsset::Create(m_Position, {"WINZ26", 'F'});
  // A short quantity gives the same positive price; the sign stays with the quantity.
  future->AddPosition({.nQtd = -2});
  EXPECT_DOUBLE_EQ(future->AvgPrices().GetAvgPriceOpenPosition(std::string(), ptCustody), 119'500);

  m_Market.AddStock("VALE3");
  const auto unpriced = TTestAsset::Create(m_Position, {"VALE3", 'B'});
  unpriced->AddPosition({.nQtd = 100});
  // An asset without a previous close has nothing to value the custody with, and the price is 0.
  EXPECT_EQ(unpriced->AvgPrices().GetAvgPriceOpenPosition(std::string(), ptCustody), 0);
  // The server's record gives the other types.
  stock->SetOpenRecord(OpenRecord(100, 10.25));
  EXPECT_DOUBLE_EQ(stock->AvgPrices().GetAvgPriceOpenPosition(std::string(), ptIntraday), 10.25);
}

TEST_F(AssetResults, TheCloseOfAnInvertedPairIsItsInverse) {
  m_Market.Add(TTestLoader::PairInfo("BTC/USDT", 'Q'));
  TAsset& inverted = m_Market.Add(TTestLoader::PairInfo("USDT/BTC", 'Q'));
  TTestLoader::SetPrice(inverted, 0.00002);
  const auto asset = TTestAsset::Create(m_Position, {"BTC/USDT", 'Q'});
  // The position is in BTC/USDT but the quote comes from USDT/BTC: 1 / 0.00002 = 50,000.
  EXPECT_DOUBLE_EQ(asset->GetClose(&inverted, true, {}), 50'000);

  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  const auto stock = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  // The close is looked for in steps: 0 while nothing is known, then the last close, and the
  // current price as soon as there is one.
  EXPECT_EQ(stock->GetClose(), 0);
  TTestLoader::SetLastClose(petr4, 9.80);
  EXPECT_DOUBLE_EQ(stock->GetClose(), 9.80);
  TTestLoader::SetPrice(petr4, 10.10);
  EXPECT_DOUBLE_EQ(stock->GetClose(), 10.10);
}

TEST_F(AssetResults, AConversionCoinCountsOnlyForAnInternationalAsset) {
  m_Market.Add(TTestLoader::PairInfo("BTC/USDT", 'Q'));
  const auto stock = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  const auto coin = TTestAsset::Create(m_Position, {"BTC/USDT", 'Q'});
  // The stock answers BRL whatever coin it is given, while the crypto pair keeps the BTC it was
  // asked for.
  EXPECT_EQ(stock->Conversions().NormalizeConversionCoin("BTC"), "BRL");
  EXPECT_EQ(stock->Conversions().NormalizeConversionCoin(""), "BRL");
  EXPECT_EQ(coin->Conversions().NormalizeConversionCoin("BTC"), "BTC");
  EXPECT_TRUE(stock->Kind().GetIsVisible());
}

// Each case starts from 10 bought at 100 and adds one more trade. A finished trade is counted when
// the followed position is closed, so a partial close or an addition leaves all three counters at
// zero.
TEST_F(AssetResults, StatisticsFollowThePositionThatTheTradesBuild) {
  struct TCase {
    PositionTradeRec second;
    std::int32_t nTrades, nGain, nLoss;
    std::int64_t nQtd;
    TOrderSide Side;
    double dPrice;
  };
  // Selling 10 at 110 closes everything with a gain. Selling 15 at 90 closes the 10 with a loss
  // and leaves 5 short at the price of that sale. Buying 10 more at 110 averages the price: (1000
  // + 1100) / 20 = 105.
  const TCase cases[] = {
      {Trade(bosSell, 10, 110), 1, 1, 0, 0, bosUnknown, 0},
      // A partial close moves the price of what is left: (1000 - 440) / 6.
      {Trade(bosSell, 4, 110), 0, 0, 0, 6, bosBuy, 560.0 / 6},
      {Trade(bosSell, 15, 90), 1, 0, 1, 5, bosSell, 90},
      {Trade(bosBuy, 10, 110), 0, 0, 0, 20, bosBuy, 105},
  };
  for (const TCase& entry : cases) {
    const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
    asset->DayTotals().AddToStatistics(Trade(bosBuy, 10, 100), false);
    asset->DayTotals().AddToStatistics(entry.second, false);
    EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), entry.nTrades) << entry.second.nQtd;
    EXPECT_EQ(asset->DayTotals().ConsecutiveGain(), entry.nGain) << entry.second.nQtd;
    EXPECT_EQ(asset->DayTotals().ConsecutiveLoss(), entry.nLoss) << entry.second.nQtd;
    const TypeFinancialControl* fc = asset->DayTotals().FinancialControl();
    // A flat position is told by a null pointer, not by a record with zero quantity. The side and
    // price of such a case are not compared.
    ASSERT_EQ(fc != nullptr, entry.nQtd != 0) << entry.second.nQtd;
    if (!fc) continue;
    EXPECT_EQ(fc->nQtd, entry.nQtd);
    EXPECT_EQ(fc->Side, entry.Side);
    EXPECT_NEAR(fc->dPrice, entry.dPrice, 1e-9);
  }
}

TEST_F(AssetResults, ConsecutiveLossesCountUntilAGain) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  // Both rounds buy at 100 and sell lower, so each ends in a loss and the streak reaches 2.
  for (double price : {90.0, 80.0}) {
    asset->DayTotals().AddToStatistics(Trade(bosBuy, 10, 100), false);
    asset->DayTotals().AddToStatistics(Trade(bosSell, 10, price), false);
  }
  EXPECT_EQ(asset->DayTotals().ConsecutiveLoss(), 2);
  asset->DayTotals().AddToStatistics(Trade(bosBuy, 10, 100), false);
  asset->DayTotals().AddToStatistics(Trade(bosSell, 10, 100), false);  // at the price: neither
  // A close at the entry price ends the losing streak without starting a winning one, yet it still
  // counts as the third finished trade.
  EXPECT_EQ(asset->DayTotals().ConsecutiveLoss(), 0);
  EXPECT_EQ(asset->DayTotals().ConsecutiveGain(), 0);
  EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), 3);
}

TEST_F(AssetResults, TheCarriedPositionEntersTheStatisticsFirst) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  // 300 bought in all at 10, 100 of them today at 12: 200 were carried at (3000 - 1200) / 200 = 9.
  asset->SetDay(100, 12, 300, 10);
  // The day's 100 are in the totals, but no execution was reported for them. The rebuilt position
  // therefore holds just the 200 carried in.
  asset->DayTotals().RecalcStatistics();
  const TypeFinancialControl* fc = asset->DayTotals().FinancialControl();
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->nQtd, 200);
  EXPECT_EQ(fc->Side, bosBuy);
  EXPECT_DOUBLE_EQ(fc->dPrice, 9);
  // The carried quantity is entered as a single trade of its own, ahead of those of the day.
  EXPECT_TRUE(m_Log.Contains("CustodyTradesAdded=1")) << m_Log.Text();
}

// The day's first trade has no earlier trade: the statistics are rebuilt, so the carried position is what it closes.
TEST_F(AssetResults, TheFirstTradeOfTheDayClosesTheCarriedPosition) {
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  // 200 carried at 9; today 200 sold at 10.
  asset->SetDay(0, 0, 200, 9, 200, 10, 200, 10);
  // The execution lies one hour before now, since a date value counts in days. If the sale were
  // simply added to empty statistics it would open a short of 200, and no finished trade would be
  // counted.
  asset->Trades().UpdateOrderTrades(*OrderWith("S1", bosSell, 200, {{200, 10, c_dtNow - 1.0 / 24}}));
  ASSERT_EQ(asset->Trades().TodayTrades().size(), 1u);
  EXPECT_EQ(asset->DayTotals().TotalNumberTrades(), 1);
  // Bought at 9 and sold at 10, so the finished trade is a gain, and nothing is left to follow.
  EXPECT_EQ(asset->DayTotals().ConsecutiveGain(), 1);
  EXPECT_EQ(asset->DayTotals().FinancialControl(), nullptr);
}

TEST_F(AssetResults, TheHighestDailyResultOfTheDayIsKept) {
  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  TTestLoader::SetPrice(petr4, 10);
  const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
  for (double value : {30.0, 80.0, 50.0}) {
    // The maximum is taken from this money figure. The 50 that follows the 80 must not lower it.
    asset->Calculated.dResultRS = value;
    asset->DailyPositionChanged();
  }
  EXPECT_EQ(asset->MaxTotal(), 80);
  // A change whose calculation is flagged as not done must neither clear nor replace the maximum.
  asset->bCalculated = false;
  asset->DailyPositionChanged();
  EXPECT_EQ(asset->MaxTotal(), 80);
}

// The reference that could not be read is dropped for the next request to choose again; it stops telling the
// position of its quotes first, so that a quote after the position is gone reaches nobody.
TEST_F(AssetResults, AReferenceWhoseCloseCannotBeReadIsDroppedAndStopsTellingThePosition) {
  TAsset& petr4 = *FindAsset({"PETR4", 'B'});
  TTestLoader::SetPrice(petr4, 10);
  // The count is taken before the position exists, because creating it adds one listener of its
  // own.
  const std::int32_t nListeners = petr4.Quote().CotationSubscriberCount();
  {
    const auto asset = TTestAsset::Create(m_Position, {"PETR4", 'B'});
    ASSERT_EQ(petr4.Quote().CotationSubscriberCount(), nListeners + 1);
    asset->bCloseFails = true;
    TPositionResult result;
    asset->Results().GetDailyResult(result, nullptr, ptConsolidated, TResultMode::rmAuto);
    EXPECT_EQ(asset->AssetReference(), nullptr);
    EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAsset.GetDailyResult1: no close")) << m_Log.Text();
    // The position is still alive here, so the listener was removed by dropping the reference and
    // not by the destructor.
    EXPECT_EQ(petr4.Quote().CotationSubscriberCount(), nListeners);
  }
  TTestLoader::SetPrice(petr4, 10.10);
}

}  // namespace
}  // namespace velmar::test
