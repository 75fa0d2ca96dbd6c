/*
 * Checks how a conversion rate between two currencies is found, where it came from and who is told
 * when it changes. A test puts prices on pairs or futures, then asks the global converter and
 * compares both the number and its origin. Rates still awaited or not to be had come back as 1, so
 * the number alone does not tell success from failure. A restart saves the rates and reads them
 * back, while changes reach the listeners through a clock that the tests move by hand.
 */
#include "assets/adjustment_data.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "loaders/published_assets.h"
#include "main_loader_fixture.h"
#include "model/market/currency.h"
#include "platform/files.h"
#include "support/idle_market_data_feed.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using enum TCurrencyConvertResult;

class CurrencyConverter : public TMainLoaderTest {
 protected:
  TAsset& Quoted(const std::string& pair, double price, std::uint8_t exchange = 'O') {
    TAsset& asset = market.Add(market.PairInfo(pair, exchange));
    market.SetPrice(asset, price);
    return asset;
  }

  // The tolerance is relative, since inverted and chained rates are not exact in floating point.
  // The path is printed on failure to show which quotes were used.
  static void ExpectRate(const TConversionRequest& request, double rate, TCurrencyConvertResult origin) {
    const TConversionRate found = g_CurrencyConverter->GetConversionRate(request);
    EXPECT_NEAR(found.dRate, rate, rate * 1e-12) << found.strPath;
    EXPECT_EQ(EnumName(found.ccrOrigin), EnumName(origin)) << found.strPath;
  }
};

struct TRateListener : ICurrencyConverterNotifiable {
  void AssetCurrencyConverterChange(TAsset&, TDateTime, const std::vector<TSourceConvType>&) override {
    // Counted before the throw, so a call that fails is counted as well.
    ++nCalls;
    if (bThrows) throw Exception("broken");
  }
  bool bThrows = false;
  int nCalls = 0;
};

TEST_F(CurrencyConverter, InvertsAPairAndRemembersItForTheNextRun) {
  ExpectRate({"USD", "USD", 'O'}, 1, ccrOK);
  // Converting a currency to itself needs no quote and must not create an asset.
  EXPECT_EQ(market->Count(), 0);

  Quoted("BRL/USD", 0.2);
  // Only BRL/USD is quoted, so the rate is inverted: 1 / 0.2 = 5.
  ExpectRate({"USD", "BRL", 'O'}, 5, ccrOK);
  EXPECT_EQ(g_CurrencyConverter->GetConversionRate({"BRL", "USD", 'O'}).strPath, "BRL->BRL/USD|->USD");

  market.Restart();
  EXPECT_EQ(ReadFileText(folder.Path("database/ConvertionCurrency.dat")),
            "BRL:USD:O:0:0,2:ccrOK\r\nUSD:BRL:O:0:5:ccrOK\r\n");
  // The quotes are gone after the restart, so the answer comes from the file and says so in its
  // origin.
  ExpectRate({"BRL", "USD", 'O'}, 0.2, ccrFromFile);
  ExpectRate({"EUR", "USD", 'O'}, 1, ccrWait);

  market.Restart();
  // Only the rate asked for in this run is kept: USD to BRL was not asked again, and the EUR rate
  // was merely awaited.
  EXPECT_EQ(ReadFileText(folder.Path("database/ConvertionCurrency.dat")), "BRL:USD:O:0:0,2:ccrOK\r\n");
}

TEST_F(CurrencyConverter, ReadsTheRateFileLeniently) {
  ReplaceFile(folder.Path("database/ConvertionCurrency.dat"),
              "/EUR:USD:O:0:9\n\nEUR:USD:O:0\n EUR:USD:O:0:1.005,25 \nEUR:USD:O:0:7:ccrOK\nGBP:USD:O:45.000,5:3:ccrOK");
  TRememberedRates rates;
  rates.LoadConversionRateFromFile();
  // The slashed line and the one without a rate are skipped, and blanks around a line are ignored.
  // "1.005,25" reads as 1005.25, and the later line with 7 does not replace it.
  EXPECT_EQ(rates.GetConversionRateFromFile({"EUR", "USD", 'O'}), 1005.25);
  // The GBP rate belongs to a date, so asking without one finds nothing and gives 0.
  EXPECT_EQ(rates.GetConversionRateFromFile({"GBP", "USD", 'O'}), 0);

  const TRateDate dated{"GBP", "USD", 'O', 45'000.5};
  // A fallback price must not overwrite a remembered rate, whereas ccrOK does.
  rates.SetConversionRate(dated, ccrFallBackMoment, 4);
  EXPECT_EQ(rates.GetConversionRateFromFile(dated), 3);
  rates.SetConversionRate(dated, ccrOK, 5);
  EXPECT_EQ(rates.GetConversionRateFromFile(dated), 5);
}

TEST_F(CurrencyConverter, CoinsGoThroughABridgeOrTheirReferencePrices) {
  Quoted("AAA/USDT", 8, 'Q');
  Quoted("BBB/USDT", 2, 'Q');
  // Both coins are priced in USDT, so the rate is 8 / 2 = 4.
  ExpectRate({"AAA", "BBB", 'U'}, 4, ccrOK);

  Quoted("BTC/RR", 40'000, 'K');
  Quoted("ETH/RR", 2'000, 'K');
  Quoted("USD/JPY", 150);
  Quoted("JPY/USD", 0.008);
  ExpectRate({"BTC", "ETH", 'Q'}, 20, ccrOK);
  // A reference price counts as dollars. The yen then chains onto it: 2000 * 150 = 300000.
  ExpectRate({"ETH", "USD", 'Q'}, 2'000, ccrOK);
  ExpectRate({"ETH", "JPY", 'Q'}, 300'000, ccrOK);
  // The JPY/USD quote is used here, 0.008 / 2000 = 0.000004. Inverting USD/JPY would give about
  // 0.0000033.
  ExpectRate({"JPY", "ETH", 'Q'}, 0.000004, ccrOK);
}

TEST_F(CurrencyConverter, ALocalExchangeUsesTheRatesFeedOnlyWhenGranted) {
  Quoted("USD/BRL", 5);
  // The pair is quoted at 5 on 'O', but without access to that exchange it is not used.
  ExpectRate({"USD", "BRL", 'B'}, 1, ccrFail);
  TAsset* reference = FindAsset({"DOLPT", 'E'});
  ASSERT_NE(reference, nullptr);
  // The close is stored multiplied by the quote factor of the currency, which the converter takes
  // out again.
  market.SetLastClose(*reference, 4.9 * CurrencyQuoteFactor(StrToCurrency("USD")));
  ExpectRate({"USD", "BRL", 'B'}, 4.9, ccrOK);

  // From this declaration on, the feed grants 'O', and the pair wins over the reference asset.
  struct : TIdleMarketDataFeed {
    bool HasExchange(std::uint8_t nExchange) const override { return nExchange == 'O'; }
  } feed;
  ExpectRate({"USD", "BRL", 'B'}, 5, ccrOK);
}

// A future of the currency has no close before its first trade; the settlement price that the calculation side
// announced for it is the rate then.
TEST_F(CurrencyConverter, WithoutARatesFeedACurrencyFutureGivesItsSettlementBeforeAnyClose) {
  ExpectRate({"CAD", "BRL", 'B'}, 1, ccrFail);
  TAsset* future = FindAsset({"CANFUT", 'F'});
  ASSERT_NE(future, nullptr);
  TAdjustmentData* settlement = future->IndicatorManager().AdjustmentData();
  ASSERT_NE(settlement, nullptr);
  // The future is quoted per thousand, so 3950 means 3.95. Once there is a close, it replaces the
  // settlement.
  settlement->NewAdjustmentData(3'950, true);
  ExpectRate({"CAD", "BRL", 'B'}, 3.95, ccrOK);
  market.SetLastClose(*future, 3'900);
  ExpectRate({"CAD", "BRL", 'B'}, 3.9, ccrOK);
}

TEST_F(CurrencyConverter, APastPriceOfACoinFallsBackToTheOpenUnlessThatIsZero) {
  struct : TIdleMarketDataFeed {
    void RequestAssetMomentPrice(const std::string&, std::uint8_t, TDateTime) override { ++nRequests; }
    int nRequests = 0;
  } feed;
  TAsset& pair = Quoted("AAA/USDT", 8, 'Q');
  ExpectRate({"USDT", "AAA", 'Q', Day(10)}, 0.125, ccrFallBackMoment);
  ExpectRate({"AAA", "USDT", 'Q', Day(10)}, 8, ccrFallBackMoment);
  // Both directions need the same past price, which is requested only once.
  EXPECT_EQ(feed.nRequests, 1);

  auto withoutOpen = market.QuoteOf(pair.AssetID(), 9);
  // A zero open cannot serve as a price, so the converter goes on waiting although the quote has a
  // last price of 9.
  withoutOpen.curOpen = 0;
  pair.Quote().AddQuote(withoutOpen);
  EXPECT_EQ(g_CurrencyConverter->GetClose(pair.AssetID(), 200, Day(11)).Status, ccrWait);
  EXPECT_EQ(g_CurrencyConverter->GetConversionRate({"USDT", "AAA", 'Q', Day(11)}).dRate, 1);
}

TEST_F(CurrencyConverter, TellsEachListenerOncePerInterval) {
  TAsset& dollar = Quoted("USD/BRL", 5);
  TAsset& euro = Quoted("EUR/BRL", 6);
  TRateListener both;
  TRateListener broken;
  TRateListener ofThePast;
  broken.bThrows = true;
  // The request itself registers its listener on the dollar pair; the next line adds the same
  // listener to the euro pair.
  ExpectRate({.strSource = "USD", .strDest = "BRL", .nExchange = 'O', .Listener = &both}, 5, ccrOK);
  g_CurrencyConverter->AddNotify(&both, &euro, {}, 0);
  g_CurrencyConverter->AddNotify(&broken, &euro, {}, 0);
  g_CurrencyConverter->AddNotify(&ofThePast, &dollar, {}, Day(10));

  // Two rounds of 149 ms make 298 ms, just short of the 300 ms interval. The four price changes
  // then end in a single call.
  for (const double price : {5.1, 5.2}) {
    market.SetPrice(dollar, price);
    market.SetPrice(euro, price + 1);
    clock.RunFor(149ms);
  }
  EXPECT_EQ(both.nCalls, 0);
  clock.RunFor(2ms);
  EXPECT_EQ(both.nCalls, 1);
  EXPECT_TRUE(log.Contains("#Silent#TCurrencyconverter.NotifyConversion : nIndex=1\r\nAssetID=EUR/BRL_O_0"));

  // Another date's last listener leaves without taking the quote's subscription along.
  g_CurrencyConverter->RemoveNotifiable(&ofThePast);
  market.SetPrice(dollar, 5.3);
  clock.RunFor(300ms);
  market.SetPrice(euro, 6.3);
  clock.RunFor(300ms);
  // The dollar and the euro each add one call for both. The listener that threw was dropped after
  // its first.
  EXPECT_EQ(std::pair(both.nCalls, broken.nCalls), std::pair(3, 1));

  g_CurrencyConverter->RemoveNotifiable(&both);
  // When the last listener leaves, the converter must also let go of the quotes.
  EXPECT_EQ(dollar.Quote().CotationSubscriberCount() + euro.Quote().CotationSubscriberCount(), 0);
}

}  // namespace
}  // namespace velmar::test
