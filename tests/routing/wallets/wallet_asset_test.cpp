#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "model/market/currency.h"
#include "model/routing/order_records.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/wallet_listeners.h"
#include "support/daily_calc_log.h"
#include "support/financial_listeners.h"
#include "support/order_account.h"
#include "support/running_replay.h"
#include "wallet_fixture.h"

namespace velmar::test {
namespace {

using enum TPositionType;
using enum TOrderSide;

class WalletAsset : public WalletFixture {
 protected:
  TRoteamentoWalletAsset& Asset() {
    TRoteamentoWalletAsset* asset = Wallet().GetAsset(m_Stock->AssetID());
    EXPECT_NE(asset, nullptr);
    return *asset;
  }
  // VALE3 at 48 beside PETR4 at 105.
  TAsset& PricedStocks() {
    m_Loader.AddStock("VALE3");
    TAsset& vale = *m_Loader->GetAsset({"VALE3", 'B'});
    TTestLoader::SetPrice(*m_Stock, 105);
    TTestLoader::SetPrice(vale, 48);
    return vale;
  }

  // The account of the orders that the tests give the wallets.
  TOrderAccount m_Orders{m_Routing};
  TRoteamentoAccount& m_OrderAccount = m_Orders.Account();
};

// Intake.

TEST_F(WalletAsset, AnEmptyOpenRecordDropsTheKeptPositionOnce) {
  TRoteamentoWalletAsset& asset = Asset();
  ASSERT_TRUE(asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 20)));
  ASSERT_NE(asset.ServerPosition().Record(), nullptr);
  // A wallet's kept record names no account of its own.
  EXPECT_EQ(asset.ServerPosition().Record()->nCorretora, -1);
  const AccountOpenPositionRec empty = OpenRecord(m_Stock->AssetID(), bosUnknown, 0, 0);
  EXPECT_TRUE(asset.UpdateOpenPosition(empty));
  EXPECT_EQ(asset.ServerPosition().Record(), nullptr);
  EXPECT_FALSE(asset.UpdateOpenPosition(empty));
}

TEST_F(WalletAsset, ARecordThatDiffersOnlyInItsCollateralFlagChangesNothing) {
  TRoteamentoWalletAsset& asset = Asset();
  AccountOpenPositionRec record = OpenRecord(m_Stock->AssetID(), bosSell, 10, 20);
  ASSERT_TRUE(asset.UpdateOpenPosition(record));
  record.bIsCollateral = true;
  EXPECT_FALSE(asset.UpdateOpenPosition(record));
  record.nLastEventID = 3;
  EXPECT_TRUE(asset.UpdateOpenPosition(record));
  EXPECT_EQ(asset.GetQtdOpenPosition(ptConsolidated), -10);
}

// The coin in which the wallets keep their balances is worth one of itself, whatever average the server sends. The
// assets are made under their own ids: a wallet files a crypto asset under its balance id.
TEST_F(WalletAsset, TheCoinOfTheAccountCurrencyKeepsAnAverageOfOne) {
  const std::string strCoin = CurrencyToStr(GetDefaultCurrency());
  const TAsset& coin = m_Loader.Add(TTestLoader::PairInfo(strCoin, 'K'));
  const TAsset& other = m_Loader.Add(TTestLoader::PairInfo("ETH", 'K'));
  ASSERT_TRUE(coin.IsCripto());
  ASSERT_EQ(m_Routing.GetWalletManager()->AccCurrencyStr(), strCoin);
  TWalletPosition& wallet = Wallet();
  for (const TAsset* asset : {&coin, &other, static_cast<const TAsset*>(m_Stock)}) {
    const std::unique_ptr<TRoteamentoWalletAsset> position = TRoteamentoWalletAsset::Create(wallet, asset->AssetID());
    ASSERT_EQ(position->Asset(), asset);
    ASSERT_TRUE(position->UpdateOpenPosition(OpenRecord(asset->AssetID(), bosBuy, 10, 5.25)));
    ASSERT_NE(position->ServerPosition().Record(), nullptr);
    EXPECT_EQ(position->ServerPosition().Record()->apConsolidated.dAvgPrice, asset == &coin ? 1.0 : 5.25)
        << asset->Ticker();
    EXPECT_EQ(position->ServerPosition().Record()->apIntraday.dAvgPrice, 5.25) << "only the consolidated average";
  }
}

// The wallet files the coin under its balance id, the pair of the coin in the currency view: filed so, the coin of
// the account currency is still worth one of itself. A pair of it in another currency keeps the server's average.
TEST_F(WalletAsset, TheCoinOfTheAccountCurrencyFiledUnderItsBalanceIdKeepsAnAverageOfOne) {
  const std::string strCoin = CurrencyToStr(GetDefaultCurrency());
  const TAsset& coin = m_Loader.Add(TTestLoader::PairInfo(strCoin, 'K'));
  const TAsset& other = m_Loader.Add(TTestLoader::PairInfo(strCoin + "/USD", 'K'));
  TWalletPosition& wallet = Wallet();
  TRoteamentoWalletAsset* filed = wallet.GetAsset(coin.AssetID());
  ASSERT_NE(filed, nullptr);
  ASSERT_EQ(filed->AssetID().strTicker, strCoin + "/" + strCoin);
  ASSERT_TRUE(filed->UpdateOpenPosition(OpenRecord(filed->AssetID(), bosBuy, 10, 5.25)));
  EXPECT_EQ(filed->ServerPosition().Record()->apConsolidated.dAvgPrice, 1.0);

  const std::unique_ptr<TRoteamentoWalletAsset> pair = TRoteamentoWalletAsset::Create(wallet, other.AssetID());
  ASSERT_TRUE(pair->UpdateOpenPosition(OpenRecord(other.AssetID(), bosBuy, 10, 5.25)));
  EXPECT_EQ(pair->ServerPosition().Record()->apConsolidated.dAvgPrice, 5.25);
}

TEST_F(WalletAsset, ACommonForwardIsPricedByItsFirstUnderlyingWhileThatExists) {
  TNewTickerInfo forward = TTestLoader::StockInfo("PETR4T");
  forward.stSecurityType = TSecurityType::stForward;
  forward.ssSecuritySubType = TSecuritySubType::ssCommonForward;
  forward.arInfoUnderlying = {{.strTicker = "PETR4"}, {.strTicker = "VALE3"}};
  TNewTickerInfo orphan = forward;
  orphan.AssetID.strTicker = "ABCD4T";
  orphan.arInfoUnderlying = {{.strTicker = ""}};  // names no asset that could exist
  TNewTickerInfo flexible = forward;
  flexible.AssetID.strTicker = "PETR4F";
  flexible.ssSecuritySubType = TSecuritySubType::ssFlexibleForward;
  const TAsset& priced = m_Loader.Add(forward);
  const TAsset& alone = m_Loader.Add(orphan);
  const TAsset& other = m_Loader.Add(flexible);
  TWalletPosition& wallet = Wallet();
  EXPECT_EQ(wallet.GetAsset(priced.AssetID())->AssetReference(), m_Stock);
  EXPECT_EQ(wallet.GetAsset(alone.AssetID())->AssetReference(), &alone) << "no underlying asset: the forward itself";
  EXPECT_EQ(wallet.GetAsset(other.AssetID())->AssetReference(), &other) << "only a common forward";
}

TEST_F(WalletAsset, TheGridKeyIsTheWalletIdAndTheAssetAndAnInvalidAssetIdIsLogged) {
  EXPECT_EQ(Asset().GridDictionaryKey(), "5_" + m_Stock->AssetID().ToString());
  const TAssetIdentifier unknown{"", 'B'};
  const std::unique_ptr<TRoteamentoWalletAsset> lost = TRoteamentoWalletAsset::Create(Wallet(), unknown);
  EXPECT_EQ(lost->Asset(), nullptr);
  EXPECT_EQ(lost->AssetReference(), nullptr);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoWalletAsset.CreateAssets: Invalid AssetID: " + unknown.ToString()))
      << m_Log.Text();
}

TEST_F(WalletAsset, TheDayTotalsChangeOnlyWithNewFiguresAndCustodyLinesAddUp) {
  TRoteamentoWalletAsset& asset = Asset();
  const AccountTotalPositionRec day = DayRecord(m_Stock->AssetID(), 5, 10, 8, 12);
  EXPECT_TRUE(asset.UpdateDailyPosition(day));
  EXPECT_FALSE(asset.UpdateDailyPosition(day));

  KrovanAccountPositionRec line;
  line.nQtd = 100;
  line.nQtdProvision = 7;
  line.nCodCarteira = 21;
  asset.AddPosition(line);
  asset.AddPosition(line);
  EXPECT_EQ(asset.Custody().Qtd(), 200);
  EXPECT_EQ(asset.Custody().QtdProvision(), 14);
  EXPECT_EQ(asset.Custody().CodCarteira(), 0);
}

TEST_F(WalletAsset, TheAvailableQuantityIsTheSignedOpenQuantity) {
  TRoteamentoWalletAsset& asset = Asset();
  EXPECT_EQ(asset.GetQtdAvailablePosition(ptUndefined), 0);
  asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosSell, 30, 20));
  EXPECT_EQ(asset.GetQtdAvailablePosition(ptUndefined), -30);
  EXPECT_TRUE(m_Log.Contains("NewQtdAvailable=-30 LastQtdAvailable=0"));
}

// Results, with multiplier and quantity increment 1.

TEST_F(WalletAsset, ADayIsValuedWithTheExcessAtTheClose) {
  TTestLoader::SetPrice(*m_Stock, 11);
  TRoteamentoWalletAsset& asset = Asset();
  asset.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 5, 10, 8, 12));
  TPositionResult result;
  TCurrencyConvertResult status{};
  ASSERT_TRUE(asset.CalculateDailyResult(result, status, ptIntraday, nullptr, "", {}));
  // Bought 5 x 10 + the 3 sold in excess x 11 = 83; sold 8 x 12 = 96.
  EXPECT_DOUBLE_EQ(result.dResult, 13);
  EXPECT_DOUBLE_EQ(result.dResultRS, 13);
  EXPECT_NEAR(result.dResultPerc, 13.0 / 96 * 100, 1e-9);
  // The position type must be given.
  EXPECT_FALSE(asset.CalculateDailyResult(result, status, ptUndefined, nullptr, "", {}));
}

TEST_F(WalletAsset, AFlatDayNeedsNoClose) {
  TRoteamentoWalletAsset& asset = Asset();
  asset.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 10, 10, 10, 11));
  TPositionResult result;
  TCurrencyConvertResult status{};
  ASSERT_TRUE(asset.CalculateDailyResult(result, status, ptIntraday, nullptr, "", {}));
  EXPECT_DOUBLE_EQ(result.dResult, 10);
}

TEST_F(WalletAsset, OpenResultsOfLongAndShortPositions) {
  struct TCase {
    TOrderSide side;
    double close;
    double result;
    double points;
    double percent;
  };
  const TCase cases[] = {
      {bosBuy, 105, 50, 5, 5},
      {bosSell, 95, 50, 5, 5},
      {bosSell, 105, -50, -5, -5},
  };
  for (const TCase& c : cases) {
    TTestLoader::SetPrice(*m_Stock, c.close);
    TRoteamentoWalletAsset& asset =
        *Wallet(WalletRecord(static_cast<std::int64_t>(c.close) + Ord(c.side), TWalletType::wtCreatedByUser))
             .GetAsset(m_Stock->AssetID());
    asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), c.side, 10, 100));
    TPositionResult result;
    ASSERT_TRUE(asset.CalculateOpenResult(result, ptConsolidated, nullptr, ""));
    EXPECT_DOUBLE_EQ(result.dResult, c.result) << c.close;
    EXPECT_DOUBLE_EQ(result.dResultPt, c.points) << c.close;
    EXPECT_DOUBLE_EQ(result.dResultPerc, c.percent) << c.close;
    EXPECT_DOUBLE_EQ(result.dResultTick, c.points / m_Stock->MinPriceIncrement()) << c.close;
  }
}

TEST_F(WalletAsset, TheCustomPercentOfAnIntradayPositionWithoutConsolidatedQuantityIsZeroNotInfinite) {
  TTestLoader::SetPrice(*m_Stock, 110);
  TRoteamentoWalletAsset& asset = Asset();
  AccountOpenPositionRec record = OpenRecord(m_Stock->AssetID(), bosBuy, 10, 100);
  record.apConsolidated = {};
  asset.UpdateOpenPosition(record);
  TPositionResult result;
  ASSERT_TRUE(asset.CalculateCustomOpenResult(result, ptIntraday, 5, TRoteamentoBasicAsset::c_dNoPrice, false,
                                              TRoteamentoBasicAsset::c_dNoPrice));
  EXPECT_DOUBLE_EQ(result.dResult, 50);
  EXPECT_TRUE(std::isfinite(result.dResultPt));
  EXPECT_EQ(result.dResultPt, 0);
}

// A given close and average price, and a part of the position; the percent is that of the part against the whole.
TEST_F(WalletAsset, TheCustomOpenResultValuesTheGivenQuantityAtTheGivenPrices) {
  TTestLoader::SetPrice(*m_Stock, 120);
  m_Settings.Results().SetUseBrokerageValues(false);
  TRoteamentoWalletAsset& asset = Asset();
  asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 100));
  struct Case {
    std::int64_t nQtd;
    double dClose, dAvg, dResult, dPercent;
  };
  const Case cases[] = {
      // 4 x (110 - 105); (110 / 105 x 100 - 100) x 4 / 10.
      {4, 110, 105, 20, (110.0 / 105 * 100 - 100) * 0.4},
      {-4, 110, 105, -20, -(110.0 / 105 * 100 - 100) * 0.4},
      // The position's own prices: the last 120 and the average 100.
      {10, TRoteamentoBasicAsset::c_dNoPrice, TRoteamentoBasicAsset::c_dNoPrice, 200, 20},
  };
  for (const Case& c : cases) {
    TPositionResult result;
    ASSERT_TRUE(asset.CalculateCustomOpenResult(result, ptConsolidated, c.nQtd, c.dClose, false, c.dAvg)) << c.nQtd;
    EXPECT_DOUBLE_EQ(result.dResult, c.dResult) << c.nQtd;
    EXPECT_DOUBLE_EQ(result.dResultRSGross, c.dResult) << c.nQtd;
    EXPECT_NEAR(result.dResultPt, c.dPercent, 1e-9) << c.nQtd;
  }
  // Without an open position of the type there is nothing.
  TPositionResult result;
  EXPECT_FALSE(asset.CalculateCustomOpenResult(result, ptCustody, 4, 110, false, 105));
}

// The day's result scaled to a quantity: bought 5 x 10 + the 3 sold in excess x 11 = 83, sold 8 x 12 = 96, so 13 for
// the 8 units of the larger side.
TEST_F(WalletAsset, TheCustomDailyResultScalesTheDayToTheGivenQuantity) {
  TTestLoader::SetPrice(*m_Stock, 11);
  m_Settings.Results().SetUseBrokerageValues(false);
  TRoteamentoWalletAsset& asset = Asset();
  asset.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 5, 10, 8, 12));
  TPositionResult result;
  ASSERT_TRUE(asset.CalculateCustomDailyResult(result, ptIntraday, 4, 0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(result.dResult, 13.0 / 8 * 4);
  EXPECT_DOUBLE_EQ(result.dResultRSGross, 13.0 / 8 * 4);
  EXPECT_DOUBLE_EQ(result.dResultPt, 13.0 / 8 * 4 / 96 * 100);
  // No close, no custom result, even for a day that sold more than it bought.
  TTestLoader::SetPrice(*m_Stock, 0);
  EXPECT_FALSE(asset.CalculateCustomDailyResult(result, ptIntraday, 4, 0, 0, 0, 0));
  EXPECT_FALSE(asset.CalculateCustomDailyResult(result, ptUndefined, 4, 0, 0, 0, 0));
}

// With opposite values on, what a day bought in excess is closed at the best bid and what it sold in excess at the
// best ask, or at the bid when the wallet holds the asset long.
TEST_F(WalletAsset, WithOppositeValuesTheDaysExcessIsClosedAtTheSideOfTheBookThatWouldTakeIt) {
  TTestLoader::SetPrice(*m_Stock, 11);
  TTestLoader::SetBestOffers(*m_Stock, 10.5, 11.5);
  m_Settings.Results().SetUseOppositeValues(true);
  m_Settings.Results().SetUseBrokerageValues(false);
  struct Case {
    const char* name;
    std::int64_t nBought, nSold;
    bool bLong;
    double dResult;
  };
  const Case cases[] = {
      // Sold 5 x 12 + 3 x 10.5 = 91.5 against 8 x 10.
      {"more bought", 8, 5, false, 11.5},
      // Sold 8 x 12 = 96 against 5 x 10 + 3 x 11.5.
      {"more sold", 5, 8, false, 11.5},
      // Against 5 x 10 + 3 x 10.5.
      {"more sold while long", 5, 8, true, 14.5},
  };
  std::int64_t nWalletID = 20;
  for (const Case& c : cases) {
    TRoteamentoWalletAsset& asset =
        *Wallet(WalletRecord(++nWalletID, TWalletType::wtCreatedByUser)).GetAsset(m_Stock->AssetID());
    if (c.bLong) asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 10));
    asset.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), c.nBought, 10, c.nSold, 12));
    TPositionResult result;
    TCurrencyConvertResult status{};
    ASSERT_TRUE(asset.CalculateDailyResult(result, status, ptIntraday, nullptr, "", {})) << c.name;
    EXPECT_DOUBLE_EQ(result.dResult, c.dResult) << c.name;
  }
}

// An option past its validity is worth nothing: a long of 10 at 2 loses all of it.
TEST_F(WalletAsset, AnOptionPastItsValidityIsValuedAtZero) {
  TNewTickerInfo info = TTestLoader::StockInfo("PETRA30");
  info.stSecurityType = TSecurityType::stOption;
  info.dtValidity = EncodeDateTime(2026, 12, 27, 0, 0, 0, 0);
  TAsset& option = m_Loader.Add(info);
  TTestLoader::SetPrice(option, 3);
  m_Settings.Results().SetUseBrokerageValues(false);
  TRoteamentoWalletAsset& asset = *Wallet().GetAsset(option.AssetID());
  asset.UpdateOpenPosition(OpenRecord(option.AssetID(), bosBuy, 10, 2));
  TPositionResult result;
  ASSERT_TRUE(asset.CalculateOpenResult(result, ptConsolidated, nullptr, ""));
  EXPECT_DOUBLE_EQ(result.dResult, -20);
}

// Prices and values.

// An odd lot is valued in the fractional market while that market has a last price; a round lot, no position, or a
// fractional market without a price leave the valuation with the asset itself.
TEST_F(WalletAsset, AnOddLotIsValuedInTheFractionalMarketWhileThatHasAPrice) {
  TAsset& lot = m_Loader.Add(TTestLoader::StockInfo("VALE3"));
  TNewTickerInfo fractionalInfo = TTestLoader::StockInfo("VALE3F");
  fractionalInfo.stSecurityType = TSecurityType::stUnknown;
  fractionalInfo.ssSecuritySubType = TSecuritySubType::ssFractionary;
  TAsset& fractional = m_Loader.Add(fractionalInfo);
  TRoteamentoWalletAsset& asset = *Wallet().GetAsset(lot.AssetID());
  ASSERT_TRUE(lot.HasFracionary());

  EXPECT_EQ(asset.GetAssetRef(), &lot) << "no position";
  asset.UpdateOpenPosition(OpenRecord(lot.AssetID(), bosBuy, 30, 10));
  EXPECT_EQ(asset.GetAssetRef(), &lot) << "the fractional market has no price";
  TTestLoader::SetPrice(fractional, 10.5);
  EXPECT_EQ(asset.GetAssetRef(), &fractional) << "an odd lot";
  asset.UpdateOpenPosition(OpenRecord(lot.AssetID(), bosBuy, 200, 10));
  EXPECT_EQ(asset.GetAssetRef(), &lot) << "a round lot";
}

TEST_F(WalletAsset, TheOppositePriceIsTheBidForALongTheAskForAShortAndTheLastWithoutThatSide) {
  TTestLoader::SetPrice(*m_Stock, 20);
  TTestLoader::SetBestOffers(*m_Stock, 19.9, 20.1);
  TRoteamentoWalletAsset& asset = Asset();
  asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 18));
  EXPECT_DOUBLE_EQ(asset.GetOppositePrice(nullptr, false, ptConsolidated, false, ""), 19.9);
  asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosSell, 10, 18));
  EXPECT_DOUBLE_EQ(asset.GetOppositePrice(nullptr, false, ptConsolidated, false, ""), 20.1);
  // A reference of a non-crypto exchange is ignored.
  const TAssetIdentifier other{"VALE3", 'B'};
  EXPECT_DOUBLE_EQ(asset.GetOppositePrice(&other, false, ptConsolidated, false, ""), 20.1);
  TTestLoader::SetBestOffers(*m_Stock, 19.9, 0, 0);
  EXPECT_DOUBLE_EQ(asset.GetOppositePrice(nullptr, false, ptConsolidated, false, ""), 20);
}

TEST_F(WalletAsset, ACustodyIsValuedAtThePreviousCloseAndTheWholePositionKeepsItsSign) {
  TTestLoader::SetPrice(*m_Stock, 20);
  TTestLoader::SetLastClose(*m_Stock, 19);
  TRoteamentoWalletAsset& asset = Asset();
  asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosSell, 10, 18));
  double value = 0;
  double valueRS = 0;
  ASSERT_TRUE(asset.GetActualValuePosition(value, valueRS, ptCustody, 4, ""));
  EXPECT_DOUBLE_EQ(value, 4 * 19);
  ASSERT_TRUE(
      asset.GetActualValuePosition(value, valueRS, ptConsolidated, TRoteamentoBasicAsset::c_nWholePosition, ""));
  EXPECT_DOUBLE_EQ(value, -10 * 20);
  ASSERT_TRUE(asset.GetStartValuePosition(value, valueRS, ptConsolidated, TRoteamentoBasicAsset::c_nWholePosition));
  EXPECT_DOUBLE_EQ(value, -10 * 18);
  // Without custody there is no start value of it.
  EXPECT_FALSE(asset.GetStartValuePosition(value, valueRS, ptCustody, 3));
  EXPECT_EQ(value, 0);
}

// What earlier days left open enters the rebuilt open operations first, as one custody operation at the previous
// close, also when the wallet's broker is not known.
TEST_F(WalletAsset, TheRebuiltOpenOperationsStartWithTheCustodyOfEarlierDays) {
  struct Case {
    std::int64_t nConsolBuy, nConsolSell;
    TOrderSide Side;
    std::int64_t nQtd;
  };
  for (const Case& c : {Case{300, 8, bosBuy, 295}, Case{5, 58, bosSell, 50}}) {
    TTestLoader::SetLastClose(*m_Stock, 19);
    TRoteamentoWalletAsset& asset = Asset();
    AccountTotalPositionRec day = DayRecord(m_Stock->AssetID(), 5, 10, 8, 12);
    day.nConsolBuyQtd = c.nConsolBuy;
    day.nConsolSellQtd = c.nConsolSell;
    ASSERT_TRUE(asset.UpdateDailyPosition(day));
    asset.Brokerage().RecalcOpenBrokerage();
    const auto& operations = asset.Trades().OpenOperations();
    ASSERT_EQ(operations.size(), 1u) << c.nConsolBuy;
    EXPECT_EQ(operations[0]->strClOrdID, "Custody");
    EXPECT_EQ(operations[0]->Side, c.Side);
    EXPECT_EQ(operations[0]->nQtd, c.nQtd);
    EXPECT_DOUBLE_EQ(operations[0]->dPrice, 19);
    EXPECT_EQ(operations[0]->curBrokerage.nUnits, 0);
    EXPECT_EQ(asset.Trades().OpenBrokerage(), 0);
  }
}

TEST_F(WalletAsset, ADayWithoutEarlierQuantityRebuildsNoCustodyOperation) {
  TRoteamentoWalletAsset& asset = Asset();
  ASSERT_TRUE(asset.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 5, 10, 8, 12)));
  asset.Brokerage().RecalcOpenBrokerage();
  EXPECT_TRUE(asset.Trades().OpenOperations().empty());
}

// Quotes.

// A served update tells of the results where the wallet's asset holds a position: the consolidated one first, then
// the day's, then custody; with none, both.
TEST_F(WalletAsset, AServedUpdateTellsTheResultsWhereTheAssetHoldsAPosition) {
  using enum TFinancialResultChangeType;
  struct TCase {
    const char* strName;
    std::int64_t nCustody, nIntraday, nConsolidated;
    TFinancialResultChangeType frcExpected;
  };
  TWalletManager& wallets = *m_Routing.GetWalletManager();
  TWalletPosition& wallet = Wallet();
  for (const TCase& test :
       {TCase{"none", 0, 0, 0, frcBoth}, TCase{"consolidated", 0, 0, 10, frcBoth},
        TCase{"all three", 7, 5, 12, frcBoth}, TCase{"day only", 0, 5, 0, frcIntraday},
        TCase{"day and custody", 7, -5, 0, frcIntraday}, TCase{"custody only", 7, 0, 0, frcCustody}}) {
    SCOPED_TRACE(test.strName);
    const std::unique_ptr<TRoteamentoWalletAsset> asset = TRoteamentoWalletAsset::Create(wallet, m_Stock->AssetID());
    if (test.nCustody != 0) asset->AddPosition({.AssetID = m_Stock->AssetID(), .nQtd = test.nCustody});
    if (test.nIntraday != 0 || test.nConsolidated != 0) {
      AccountOpenPositionRec open = OpenRecord(m_Stock->AssetID(), bosBuy, test.nConsolidated, 20);
      open.apIntraday = {test.nIntraday < 0 ? bosSell : bosBuy, std::abs(test.nIntraday), 20};
      asset->UpdateOpenPosition(open);
    }
    TWalletFinancialListener heard;
    wallets.AddFinancialSubscriber(&heard);
    wallets.AddFinancialSubscriber(&heard);
    asset->UpdateFinancialResult();
    wallets.RemoveFinancialSubscriber(&heard);
    asset->UpdateFinancialResult();
    ASSERT_EQ(heard.lstCalls.size(), 1U) << "heard once, and no more once removed";
    EXPECT_EQ(heard.lstCalls[0].Wallet, &wallet);
    EXPECT_EQ(heard.lstCalls[0].Asset, asset.get());
    EXPECT_EQ(heard.lstCalls[0].frcType, test.frcExpected);
  }
}

TEST_F(WalletAsset, QuotesAskForOneUpdateAtATimeAndAFlatAssetOnlyOnANewDay) {
  TRoteamentoWalletAsset& asset = Asset();
  TTestLoader::SetPrice(*m_Stock, 20);
  EXPECT_TRUE(asset.HasSendUpdate());
  asset.UpdateFinancialResult();
  EXPECT_FALSE(asset.HasSendUpdate());
  TTestLoader::SetPrice(*m_Stock, 21);
  EXPECT_FALSE(asset.HasSendUpdate());

  asset.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 18));
  TTestLoader::SetPrice(*m_Stock, 22);
  EXPECT_TRUE(asset.HasSendUpdate());
  TTestLoader::SetPrice(*m_Stock, 23);
  EXPECT_TRUE(asset.HasSendUpdate());
}

// Orders and trades.

std::unique_ptr<TRoteamentoOrder> ClosedOrder(TRoteamentoAccount& Account, const TAssetIdentifier& AssetID,
                                              std::int64_t nEventID) {
  KrovanOrderRec report;
  report.AssetID = AssetID;
  report.strClOrdID = "Z1";
  report.Side = bosSell;
  report.TipoOrdem = TOrderType::botMarket;
  report.Status = TOrderStatus::bstFilled;
  report.nQtd = report.nCumQtd = 10;
  report.nEventID = nEventID;
  report.dtCreationDate = report.dtLastUpdate = report.dtCloseDate = c_dtTradingSession;
  return std::make_unique<TRoteamentoOrder>(Account.OrderServices(), &report);
}

TEST_F(WalletAsset, AClosedZeroOrderWaitsForThePositionEventItCausedOnlyWhenThatIsNewer) {
  TRoteamentoWalletAsset& asset = Asset();
  AccountOpenPositionRec record = OpenRecord(m_Stock->AssetID(), bosBuy, 10, 18);
  record.nLastEventID = 5;
  asset.UpdateOpenPosition(record);

  const auto stale = ClosedOrder(m_OrderAccount, m_Stock->AssetID(), 4);
  asset.ZeroRequest().AddZeroPositionOrder(stale.get());
  ASSERT_EQ(asset.ZeroRequest().ZeroOrderClOrdID(), "Z1");
  asset.UpdateZeroOrder(*stale);
  EXPECT_EQ(asset.ZeroRequest().ZeroOrderClOrdID(), "");

  const auto fresh = ClosedOrder(m_OrderAccount, m_Stock->AssetID(), 9);
  asset.ZeroRequest().AddZeroPositionOrder(fresh.get());
  asset.UpdateZeroOrder(*fresh);
  EXPECT_EQ(asset.ZeroRequest().ZeroOrderClOrdID(), "Z1");
  record.nLastEventID = 9;
  record.apConsolidated = record.apIntraday = {};
  asset.UpdateOpenPosition(record);
  EXPECT_EQ(asset.ZeroRequest().ZeroOrderClOrdID(), "");
}

TEST_F(WalletAsset, RestoringTheTradesOfAnAccountKeepsThoseOfOthers) {
  TRoteamentoWalletAsset& asset = Asset();
  PositionTradeRec trade;
  trade.AssetID = m_Stock->AssetID();
  trade.strAccID = "4321";
  asset.AddTradesHistory(trade);
  EXPECT_EQ(asset.HistoryTrades().size(), 1u);
  asset.DateChanged();
  asset.RestoreTradesByAccID("4321");
  EXPECT_EQ(asset.HistoryTrades().size(), 1u);
  asset.ClearHistoryTradesAll();
  EXPECT_TRUE(asset.HistoryTrades().empty());
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// The report of a limit buy of 10 at 20, filled in one trade on the given day.
KrovanOrderRec FilledBuy(const TAssetIdentifier& AssetID, const std::string& strClOrdID, TDateTime dtDate) {
  KrovanOrderRec report;
  report.AssetID = AssetID;
  report.strClOrdID = strClOrdID;
  report.Side = bosBuy;
  report.TipoOrdem = TOrderType::botLimit;
  report.Status = TOrderStatus::bstFilled;
  report.dPrice = report.sAvgPrice = 20;
  report.nQtd = report.nCumQtd = 10;
  report.nEventID = 1;
  report.dtCreationDate = report.dtLastUpdate = report.dtCloseDate = dtDate;
  report.lstTrade.push_back({.dtDate = dtDate, .dPrice = 20, .nQtd = 10});
  return report;
}

TEST_F(WalletAsset, AnOrderOfTheWalletBringsItsTradesAndItsBrokerageChange) {
  KrovanOrderRec report = FilledBuy(m_Stock->AssetID(), "B1", c_dtTradingSession);
  report.curBrokerage = Currency::FromFloat(3.5);
  TRoteamentoOrder order(m_OrderAccount.OrderServices(), &report);
  ASSERT_NE(order.TradedQtd(), order.PrevTradedQtd());

  TWalletPosition& wallet = Wallet();
  wallet.UpdateOrder(order, false, 1.25);
  TRoteamentoWalletAsset* asset = wallet.GetPositionAsset(m_Stock->AssetID());
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->Trades().TodayTrades().size(), 1u);
  EXPECT_DOUBLE_EQ(asset->Trades().TodayBrokerage(), 3.5 - 1.25);
  EXPECT_DOUBLE_EQ(asset->Trades().OpenBrokerage(), 3.5);
  EXPECT_EQ(asset->Trades().OpenOperations().size(), 1u);

  // The day change moves today's trades to the history and starts a new day.
  wallet.DateChanged();
  EXPECT_TRUE(asset->Trades().TodayTrades().empty());
  EXPECT_EQ(asset->HistoryTrades().size(), 1u);
  EXPECT_EQ(wallet.TotalNumberTrades(), 0);
}

// The wallet's last trade of the day is the latest over its assets; a wallet without trades has none.
TEST_F(WalletAsset, TheWalletsLastTradeIsTheLatestOverItsAssets) {
  const TAsset& other = m_Loader.AddStock("VALE3");
  TWalletPosition& wallet = Wallet();
  EXPECT_EQ(wallet.GetLastOrderTraded(), 0);
  const TDateTime dtLater = c_dtTradingSession + 1.0 / 24;
  KrovanOrderRec late = FilledBuy(other.AssetID(), "B1", dtLater);
  KrovanOrderRec early = FilledBuy(m_Stock->AssetID(), "B2", c_dtTradingSession);
  TRoteamentoOrder lateOrder(m_OrderAccount.OrderServices(), &late);
  TRoteamentoOrder earlyOrder(m_OrderAccount.OrderServices(), &early);
  wallet.UpdateOrder(lateOrder, false, 0);
  wallet.UpdateOrder(earlyOrder, false, 0);
  ASSERT_EQ(wallet.AssetCount(), 2u);
  EXPECT_EQ(wallet.GetLastOrderTraded(), dtLater);
}

// An order of a later day moves what was today's to the history before its own trades come in; a second order of
// that day finds its day started.
TEST_F(WalletAsset, AnOrderOfALaterDayStartsTheDayOfTheWalletsTrades) {
  const auto filled = [&](const std::string& strClOrdID, TDateTime dtDate) {
    KrovanOrderRec report = FilledBuy(m_Stock->AssetID(), strClOrdID, dtDate);
    return std::make_unique<TRoteamentoOrder>(m_OrderAccount.OrderServices(), &report);
  };
  TWalletPosition& wallet = Wallet();
  const auto today = filled("T1", c_dtTradingSession);
  wallet.UpdateOrder(*today, false, 0);
  TRoteamentoWalletAsset* asset = wallet.GetPositionAsset(m_Stock->AssetID());
  ASSERT_NE(asset, nullptr);
  ASSERT_EQ(asset->Trades().TodayTrades().size(), 1u);
  EXPECT_TRUE(asset->HistoryTrades().empty());

  const auto next = filled("N1", c_dtTradingSession + 1);
  wallet.UpdateOrder(*next, false, 0);
  EXPECT_EQ(asset->HistoryTrades().size(), 1u);
  ASSERT_EQ(asset->Trades().TodayTrades().size(), 1u);
  EXPECT_EQ(asset->Trades().TodayTrades()[0]->strClOrdID, "N1");

  const auto second = filled("N2", c_dtTradingSession + 1);
  wallet.UpdateOrder(*second, false, 0);
  EXPECT_EQ(asset->HistoryTrades().size(), 1u);
  EXPECT_EQ(asset->Trades().TodayTrades().size(), 2u);
}

TEST_F(WalletAsset, TheEndOfAPositionListClearsTheWalletsAssetsAndTellsWhetherOneWasOpen) {
  TWalletPosition& wallet = Wallet();
  ASSERT_EQ(wallet.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 20)), TRotResultType::rrSucess);
  EXPECT_TRUE(wallet.Flags().UpdatedFullPosition());
  EXPECT_FALSE(wallet.ClearAccountPositions(TKrovanResultType::hrtPositionEndAll));
  EXPECT_FALSE(wallet.ClearAccountPositions(TKrovanResultType::hrtPositionReplayEnd));
  EXPECT_TRUE(wallet.ClearAccountPositions(TKrovanResultType::hrtPositionEnd));
  EXPECT_EQ(wallet.GetPositionAsset(m_Stock->AssetID())->ServerPosition().Record(), nullptr);
  EXPECT_FALSE(wallet.ClearAccountPositions(TKrovanResultType::hrtPositionEnd));
  // A record that changes nothing is not applied.
  EXPECT_EQ(wallet.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 0, 0, 0, 0)), TRotResultType::rrFail);
}

TEST_F(WalletAsset, TheWalletSumsItsAssetsResults) {
  TAsset& vale = PricedStocks();
  TWalletPosition& wallet = Wallet();
  wallet.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 100));
  wallet.UpdateOpenPosition(OpenRecord(vale.AssetID(), bosBuy, 100, 50));
  double result = 0, resultRS = 0, gross = 0, points = 0, percent = 0, pips = 0;
  ASSERT_TRUE(wallet.GetOpenResult(result, resultRS, gross, points, percent, pips));
  EXPECT_DOUBLE_EQ(result, 50 - 200);
  EXPECT_DOUBLE_EQ(resultRS, 50 - 200);
  EXPECT_DOUBLE_EQ(percent, 5 - 4);
  ASSERT_TRUE(wallet.GetOpenResult(vale.AssetID(), result, resultRS, gross, points));
  EXPECT_DOUBLE_EQ(result, -200);
  EXPECT_FALSE(wallet.GetOpenResult({"ITUB4", 'B'}, result, resultRS, gross, points));
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

TEST_F(WalletAsset, ARateQuotedContractGainsWithItsRateGrossResultIncluded) {
  TAsset& di1 = m_Loader.AddFuture("DI1F28", 0.005, 1);
  TTestLoader::SetPrice(di1, 12.50);
  TRoteamentoWalletAsset* asset = Wallet().GetAsset(di1.AssetID());
  ASSERT_NE(asset, nullptr);
  ASSERT_TRUE(asset->IsDI1());
  asset->UpdateOpenPosition(OpenRecord(di1.AssetID(), bosBuy, 10, 12.00));
  TPositionResult result;
  ASSERT_TRUE(asset->CalculateOpenResult(result, ptConsolidated, nullptr, ""));
  // A higher rate is a lower unit price; the figures come out with the sign of the rate difference.
  EXPECT_GT(result.dResult, 0);
  EXPECT_GT(result.dResultRSGross, 0);
  EXPECT_DOUBLE_EQ(result.dResultPt, 0.50);

  TTestLoader::SetPrice(di1, 11.50);
  ASSERT_TRUE(asset->CalculateOpenResult(result, ptConsolidated, nullptr, ""));
  EXPECT_LT(result.dResult, 0);
  EXPECT_LT(result.dResultRSGross, 0);
  EXPECT_DOUBLE_EQ(result.dResultPt, -0.50);
}

}  // namespace
}  // namespace velmar::test
namespace velmar::test {
namespace {

// A change of the day's totals writes how the daily result was found: the prices looked at and the figures, or why
// there is none.
TEST_F(WalletAsset, TheDailyCalculationLogTellsHowTheResultWasFoundOrWhyThereIsNone) {
  const std::string& head = c_strDailyLogHead;
  const std::string asset = "WalletID=5 AssetID=PETR4_B_0";
  const std::vector<TDailyLogCase> cases = {
      // Bought 5 x 10 + 3 x 11 = 83, sold 8 x 12 = 96: 13, or 13 / 8 points; the average price of the day is
      // (50 + 96) / 13, 3 / 13 above the close, which makes 300 / 13 ticks of 0.01.
      {"valued at the close",
       11,
       c_dtTradingSession,
       {asset + " AssetRef=PETR4_B_0 IsD1=False UseOppositeValues=False Close=11 BidPrice=0 AskPrice=0 Result=True "
                "dResult=13 dResultRS=13 dResultRSGross=13 ccrRes=ccrOK dConversionRate=1 CurrencyAsset=BRL "
                "dResultPt=1.625 dResultPerc=13.5416666666667 dResultPip=16250 dResultTick=23.0769230769",
        " dContractMult=1 dRotInc=1"},
       true},
      {"without a close",
       0,
       c_dtTradingSession,
       {head + " CalculateDaily=Fail BrokerID=12",
        asset + " AssetRef=PETR4_B_0 IsD1=False UseOppositeValues=False Close=0 BidPrice=0 AskPrice=0"},
       false},
      {"before the session opens",
       11,
       EncodeDateTime(2026, 12, 28, 5, 0, 0, 0),
       {head + " CalculateDaily=Fail BrokerID=12", asset + " bIsMarketOpen=False AssetRef=PETR4_B_0 IsD1=False "
                                                           "MarketSession="},
       false},
  };
  for (const TDailyLogCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_Wallets.clear();
    SetServerTimeMarker(AliveAt(c.dtServer));
    TTestLoader::SetPrice(*m_Stock, c.dPrice);
    m_Log.Take();
    TRoteamentoWalletAsset& wallet = Asset();
    ASSERT_TRUE(wallet.UpdateDailyPosition(DayRecord(m_Stock->AssetID(), 5, 10, 8, 12)));
    ExpectDailyLog(m_Log.Lines(), c);
  }
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// Each ticker's position value, when the wallet is asked to keep them: a short one counts against.
TEST_F(WalletAsset, TheTickerPositionsAreTheValuesOfTheWalletsTickersWhileItKeepsThem) {
  TAsset& vale = PricedStocks();
  TWalletPosition& wallet = Wallet();
  wallet.CalculateTickerPosition();
  EXPECT_TRUE(wallet.TickerPosition().empty());
  wallet.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 100));
  wallet.UpdateOpenPosition(OpenRecord(vale.AssetID(), bosSell, 100, 50));

  wallet.CalculateTickerPosition();
  EXPECT_TRUE(wallet.TickerPosition().empty());
  EXPECT_TRUE(wallet.NeedUpdate());

  wallet.SetUseTickerPosition(true);
  wallet.CalculateTickerPosition();
  EXPECT_EQ(wallet.TickerPosition(), (std::unordered_map<std::string, double>{{"PETR4", 1050}, {"VALE3", -4800}}));
  EXPECT_FALSE(wallet.NeedUpdate());

  // Each reckoning starts anew.
  TTestLoader::SetPrice(vale, 50);
  wallet.CalculateTickerPosition();
  EXPECT_EQ(wallet.TickerPosition(), (std::unordered_map<std::string, double>{{"PETR4", 1050}, {"VALE3", -5000}}));
}

// The earliest opening of the wallet's exchanges, and never later than the futures exchange's (09:00 here; stocks
// open at 10:00, exchange 'M' the evening before); while the replay manager has an active replay, a minute before
// the server's time (14:00 here), whether the replay's clock runs or not.
TEST_F(WalletAsset, TheMarketTimeLimitIsTheEarliestOpeningOfTheWalletsExchanges) {
  TWalletPosition& wallet = Wallet();
  EXPECT_EQ(wallet.GetLimitMarketTime(), EncodeDateTime(2026, 12, 28, 9, 0, 0, 0));
  wallet.UpdateOpenPosition(OpenRecord(m_Stock->AssetID(), bosBuy, 10, 100));
  EXPECT_EQ(wallet.GetLimitMarketTime(), EncodeDateTime(2026, 12, 28, 9, 0, 0, 0));
  wallet.UpdateOpenPosition(OpenRecord({"ESH27", 'M'}, bosBuy, 1, 6000));
  ASSERT_NE(wallet.GetPositionAsset({"ESH27", 'M'}), nullptr);
  EXPECT_EQ(wallet.GetLimitMarketTime(), EncodeDateTime(2026, 12, 27, 17, 0, 0, 0));

  const ReplayClockRec before = GetReplayClock();
  {
    // A replay clock that runs with no active replay holds nothing back.
    SetReplayClock({.dtReplay = EncodeDateTime(2026, 12, 10, 11, 30, 0, 0), .bRunning = true});
    EXPECT_EQ(wallet.GetLimitMarketTime(), EncodeDateTime(2026, 12, 27, 17, 0, 0, 0));
    // An active replay whose clock is paused: 14:00 less 60 seconds.
    SetReplayClock({.dtReplay = EncodeDateTime(2026, 12, 10, 11, 30, 0, 0), .bRunning = false});
    const TRunningReplay replay;
    EXPECT_NEAR(wallet.GetLimitMarketTime(), EncodeDateTime(2026, 12, 28, 13, 59, 0, 0), OneSecond / 1000);
  }
  SetReplayClock(before);
}

}  // namespace
}  // namespace velmar::test
