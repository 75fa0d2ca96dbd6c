/*
 * Pins down which prices, stop prices and quantities of an order are accepted, which are refused
 * and with what text, and how an amount of money becomes a quantity. The checks answer with a bool
 * and fill a message: a refusal or a rounding notice writes it, a plain pass empties it. Where
 * several rules fail at once the first one gives the text, so the order of the rules is tested
 * along with the limits. The fixture supplies a stock and a future; tests that need other assets
 * or routing settings build them on the spot.
 */
#include "routing/brokers/order_validation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/translator.h"
#include "model/routing/order_requests.h"
#include "routing/common/routing_texts.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

// gtest builds a new fixture for each test, so assets added or offers set in one test do not reach
// the next.
class OrderValidationTest : public testing::Test {
 protected:
  // The expected messages are English literals, and those fetched with RotText must come from the
  // same language as the ones under test.
  OrderValidationTest() { UseLanguage(TVelmarLanguage::EN_US); }

  // Declared first, so the folder is there before the market is built and is destroyed after it.
  TTempDataFolder m_Folder;
  test::TTestLoader m_Market;
  // Members are initialised in the order of their declaration, so this pointer and the two
  // references below must stay after m_Market, which they reach into.
  TBaseDataLoader* const m_Loader = &*m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TAsset& m_Future = m_Market.AddFuture("WINZ24", 5, 0.2);
};

// A price off the grid has three outcomes: it passes silently, it passes with a notice, or it is
// refused. The size of the tick and bAllowRounding decide which.
TEST_F(OrderValidationTest, PriceOffTheGridPassesOrIsRoundedAsTheTickSays) {
  const TAssetIdentifier& id = m_Stock.AssetID();
  std::string message;
  // With a tick below 1 and no rounding, a whole tick is tolerated.
  EXPECT_TRUE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.05},
                                 10.07, -1, id, {}));
  EXPECT_EQ(message, "");
  // With rounding allowed the result is still true, but the message is filled. A caller cannot
  // take a message that is not empty for a refusal.
  EXPECT_TRUE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.05},
                                 10.07, -1, id, {.bAllowRounding = true}));
  EXPECT_EQ(message, "Price 10.07 must be a multiple of 0.05 and will be rounded to 10.05");

  const TAssetIdentifier& future = m_Future.AssetID();
  // The tick of 5 is not below 1, so the tolerance of the first case does not apply and 103 is
  // refused.
  EXPECT_FALSE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 100, .nFloatDigits = 0, .dMinIncrement = 5}, 103,
                                  -1, future, {}));
  EXPECT_EQ(message, "Price 103 must be a multiple of 5");
  // 103 / 5 is 20.6 ticks. The notice names 100, which is 20 ticks, and not the nearer 105: the
  // price is cut down to the tick.
  EXPECT_TRUE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 100, .nFloatDigits = 0, .dMinIncrement = 5}, 103,
                                 -1, future, {.bAllowRounding = true}));
  EXPECT_EQ(message, "Price 103 must be a multiple of 5 and will be rounded to 100");
  // 105 is exactly 21 ticks. The notice left by the call before must be gone afterwards.
  EXPECT_TRUE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 100, .nFloatDigits = 0, .dMinIncrement = 5}, 105,
                                 -1, future, {}));
  EXPECT_EQ(message, "");
}

TEST_F(OrderValidationTest, PriceRefusalsInTheirOrder) {
  const TAssetIdentifier& id = m_Stock.AssetID();
  struct TCase {
    std::uint8_t nSide;
    double dPrice;
    // -1 is the stock's value for no price, so the rows with -1 carry no stop. Another negative
    // stop such as -5 is refused, even when the order is not a stop order.
    double dStop;
    bool bIsStop;
    bool bExpected;
    std::string_view strKey;
  };
  // The rows fix the precedence. 1e300 is far above the maximum price too, yet it reports
  // InvalidPrice, so the test for a number that can be carried comes before the one for the
  // maximum. The same test covers a stop of INFINITY with bIsStop false. For side 1 a stop order's
  // price may not lie below its stop (10 against 10.5 fails), for side 2 not above it (10 against
  // 9.5 fails).
  const TCase cases[] = {
      {1, 3e9, -1, false, false, "ErroMaxPrice"},
      // What cannot be carried is no price at all, as price or as stop.
      {1, NAN, -1, false, false, "InvalidPrice"},
      {1, INFINITY, -1, false, false, "InvalidPrice"},
      {1, -INFINITY, -1, false, false, "InvalidPrice"},
      {1, 1e300, -1, false, false, "InvalidPrice"},
      {1, 10, NAN, true, false, "InvalidPrice"},
      {2, 10, INFINITY, false, false, "InvalidPrice"},
      {2, 10, -INFINITY, true, false, "InvalidPrice"},
      {1, 0, -1, false, false, "PriceMustBeGreaterZero"},
      {1, -5, -1, false, false, "PriceMustBeGreaterZero"},
      {2, 10, 3e9, true, false, "ErroMaxStopPrice"},
      {2, 10, 9.5, true, false, "PriceMustBeLowerThanStop"},
      {1, 10, 10.5, true, false, "PriceMustBeGreaterThanStop"},
      {2, 10, 10.5, true, true, ""},
      {1, 10, 9.5, true, true, ""},
      {1, 10, 0, true, true, ""},  // a stop of 0 is no stop here
      {1, 10, -5, false, false, "InvalidStopPrice"},
  };
  for (const TCase& entry : cases) {
    // The text put in beforehand shows that a pass clears the message instead of leaving it alone.
    std::string message = "stale";
    EXPECT_EQ(
        ValidateOrderPrice(m_Loader, message, entry.nSide, {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01},
                           entry.dPrice, entry.dStop, id, {.bIsStop = entry.bIsStop}),
        entry.bExpected)
        << entry.dPrice << " / " << entry.dStop;
    EXPECT_EQ(message, entry.strKey.empty() ? "" : RotText(entry.strKey)) << entry.dPrice << " / " << entry.dStop;
  }
}

TEST_F(OrderValidationTest, PriceRefusalIsLoggedWhenAsked) {
  // The capture has to exist before the call whose line it is to hold.
  const TLogCapture log;
  std::string message;
  EXPECT_FALSE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 10.5, .nFloatDigits = 2, .dMinIncrement = 0.01},
                                  0, -1, m_Stock.AssetID(), {.bLogOnError = true}));
  // The line repeats the inputs of the refused call together with the message, so a refusal can be
  // understood from the log alone. The flag is written as the word False.
  EXPECT_TRUE(
      log.Contains("TRoteamentoUtils.ValidateOrderPrice : AssetID=PETR4_B_0 | Message=Price must be greater "
                   "than zero | dPreco=0 | dStopPrice=-1 | dLastPrice=10.5 | Side=1 | nFloatDigits=2 | "
                   "dMinPriceIncrement=0.01 | bIsStop=False"))
      << log.Text();
  // This capture must start without the line that the first call has logged, or the check below
  // would find it.
  const TLogCapture quiet;
  EXPECT_FALSE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 10.5, .nFloatDigits = 2, .dMinIncrement = 0.01},
                                  0, -1, m_Stock.AssetID(), {}));
  EXPECT_FALSE(quiet.Contains("ValidateOrderPrice")) << quiet.Text();
}

// The rules run from the stop itself, to the presence of a last price, to the side, to the tick.
// The last argument allows rounding.
TEST_F(OrderValidationTest, StopPriceAgainstTheLastPrice) {
  const TAssetIdentifier& id = m_Stock.AssetID();
  std::string message;
  EXPECT_FALSE(ValidateOrderStopPrice(m_Loader, message, 1,
                                      {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01}, 0, id, false));
  EXPECT_EQ(message, "Stop price must be greater than zero");
  EXPECT_FALSE(ValidateOrderStopPrice(m_Loader, message, 1,
                                      {.dLastPrice = -1, .nFloatDigits = 2, .dMinIncrement = 0.01}, 11, id, false));
  EXPECT_EQ(message, " without price");
  // A stop equal to the last price is refused for side 1 here and for side 2 below: the comparison
  // is strict both ways.
  EXPECT_FALSE(ValidateOrderStopPrice(m_Loader, message, 1,
                                      {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01}, 10, id, false));
  EXPECT_EQ(message, RotText("StopMustBeGreaterThanLast"));
  EXPECT_FALSE(ValidateOrderStopPrice(m_Loader, message, 2,
                                      {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01}, 10, id, false));
  EXPECT_EQ(message, RotText("StopMustBeLowerThanLast"));
  EXPECT_TRUE(ValidateOrderStopPrice(m_Loader, message, 1, {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01},
                                     10.5, id, false));
  EXPECT_EQ(message, "");
  // A last price of 0 is a price; only a negative one is missing.
  EXPECT_TRUE(ValidateOrderStopPrice(m_Loader, message, 1, {.dLastPrice = 0, .nFloatDigits = 2, .dMinIncrement = 0.01},
                                     10.5, id, false));

  const TAssetIdentifier& future = m_Future.AssetID();
  // 103 lies above the last price of 100, so the rule for side 1 is met and only the tick of 5 can
  // refuse it.
  EXPECT_FALSE(ValidateOrderStopPrice(m_Loader, message, 1, {.dLastPrice = 100, .nFloatDigits = 0, .dMinIncrement = 5},
                                      103, future, false));
  EXPECT_EQ(message, "Stop price 103 must be a multiple of 5");
  // With rounding allowed the stop passes, and the notice has the same wording as the one for a
  // price; only the refusal above says "Stop price".
  EXPECT_TRUE(ValidateOrderStopPrice(m_Loader, message, 1, {.dLastPrice = 100, .nFloatDigits = 0, .dMinIncrement = 5},
                                     103, future, true));
  EXPECT_EQ(message, "Price 103 must be a multiple of 5 and will be rounded to 100");
}

TEST_F(OrderValidationTest, NegativePricesOfSpreadsAndRolls) {
  TNewTickerInfo roll = test::TTestLoader::FutureInfo("WDOF25G25", 0.5, 10);
  roll.ssSecuritySubType = TSecuritySubType::ssUnknown;
  // The identifier is held as a value of its own, apart from the asset in the market.
  const TAssetIdentifier rollID = m_Market.Add(roll).AssetID();
  TNewTickerInfo spread = test::TTestLoader::FutureInfo("SPREAD1", 0.5, 10);
  spread.ssSecuritySubType = static_cast<TSecuritySubType>(88);
  const TAssetIdentifier spreadID = m_Market.Add(spread).AssetID();

  EXPECT_TRUE(AllowsNegativePrice(m_Loader, rollID));
  EXPECT_TRUE(AllowsNegativePrice(m_Loader, spreadID));
  EXPECT_FALSE(AllowsNegativePrice(m_Loader, m_Stock.AssetID()));
  // Where negative prices are allowed, -1 is a price like any other, so the absence of one needs a
  // value far outside the range in use.
  EXPECT_EQ(GetNoPriceValue(m_Loader, rollID), -999999);
  EXPECT_EQ(GetNoPriceValue(m_Loader, m_Stock.AssetID()), -1);
  EXPECT_TRUE(IsValidOrderPrice(m_Loader, rollID, false, -20));
  // The value for no price is refused even though the asset may have negative prices.
  EXPECT_FALSE(IsValidOrderPrice(m_Loader, rollID, false, -999999));
  // The third argument says whether zero counts as a price: the same 0 fails here and passes on
  // the next line.
  EXPECT_FALSE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), false, 0));
  EXPECT_TRUE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), true, 0));
  // -1e-13 is taken for zero, so it passes for an asset without negative prices as long as zero is
  // allowed. At -2e-12, in the last check of this group, it is negative and fails.
  EXPECT_TRUE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), true, -1e-13));
  // Within 1e-12 of zero a price is zero; beyond it, its sign counts.
  EXPECT_FALSE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), false, 1e-13));
  EXPECT_TRUE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), false, 2e-12));
  EXPECT_FALSE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), true, -2e-12));

  std::string message;
  // The stop of -5 passes for the roll, while the stock is refused the same stop with
  // InvalidStopPrice.
  EXPECT_TRUE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 0, .nFloatDigits = 1, .dMinIncrement = 0.5}, -20,
                                 -5, rollID, {}));
}

// A price goes out in ten-thousandths of an Int64: what is not finite, or does not fit, is no price for any asset.
TEST_F(OrderValidationTest, APriceThatCannotBeCarriedIsNeverValid) {
  TNewTickerInfo roll = test::TTestLoader::FutureInfo("WDOF25G25", 0.5, 10);
  roll.ssSecuritySubType = TSecuritySubType::ssUnknown;
  const TAssetIdentifier rollID = m_Market.Add(roll).AssetID();
  // The element type is spelled out because INFINITY and NAN are floats and the other numbers
  // doubles, and a plain braced list of mixed types cannot be deduced. 9.3e14 is there as a near
  // miss: times 10,000 it is 9.3e18, just above the 9.22e18 that an Int64 holds.
  for (const double price :
       std::initializer_list<double>{INFINITY, -INFINITY, NAN, DBL_MAX, 1e300, 9.3e18, 9.3e14, -9.3e14}) {
    EXPECT_FALSE(IsSendablePrice(price)) << price;
    // Zero is allowed here and negative prices are allowed for the roll below, so neither
    // permission opens a way round the range.
    EXPECT_FALSE(IsValidOrderPrice(m_Loader, m_Stock.AssetID(), true, price)) << price;
    EXPECT_FALSE(IsValidOrderPrice(m_Loader, rollID, false, price)) << price;
  }
  // 922,337,203,685,477.5807 is the last that fits. Doubles are an eighth apart there: 922,337,203,685,477.5 is the
  // last that passes (times 10,000 it is 808 below 2^63), 922,337,203,685,477.625 the first that fails (442 above).
  for (const double price : {9.2e14, -9.2e14, -1.0, 0.0, -0.0, 5e-324, 922'337'203'685'477.5, -922'337'203'685'477.5}) {
    // This function judges only whether the number fits. Negative prices, both zeros and the tiny
    // 5e-324 pass here; whether the asset may have them is for IsValidOrderPrice to say.
    EXPECT_TRUE(IsSendablePrice(price)) << price;
  }
  for (const double price : {922'337'203'685'477.625, -922'337'203'685'477.625}) {
    EXPECT_FALSE(IsSendablePrice(price)) << price;
  }
  EXPECT_TRUE(IsValidOrderPrice(m_Loader, rollID, false, -9.2e14));

  // The tickers of tests pass every check, but not with a number that cannot be carried.
  const TAssetIdentifier test{"TF473", 'B'};
  std::string message;
  // The test for a number that can be carried must come before the exemption of the test tickers,
  // or INFINITY would pass as -5 does in the next test.
  EXPECT_FALSE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 0, .nFloatDigits = 2, .dMinIncrement = 0.01},
                                  INFINITY, -1, test, {}));
  EXPECT_EQ(message, "Invalid price");
  EXPECT_FALSE(ValidateOrderStopPrice(m_Loader, message, 1,
                                      {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01}, NAN, test, false));
  EXPECT_EQ(message, "Invalid price");
}

// The values are chosen so that a stock would be refused each time: a price and a stop of -5, a
// quantity and a lot of 0, an apparent quantity of -3. The ticker is not added to the market, so
// the exemption cannot depend on finding the asset.
TEST_F(OrderValidationTest, TestTickersPassEveryCheck) {
  const TAssetIdentifier test{"TF473", 'B'};
  std::string message = "stale";
  EXPECT_TRUE(ValidateOrderPrice(m_Loader, message, 1, {.dLastPrice = 0, .nFloatDigits = 2, .dMinIncrement = 0.01}, -5,
                                 -1, test, {}));
  EXPECT_EQ(message, "");
  EXPECT_TRUE(ValidateOrderStopPrice(m_Loader, message, 1, {.dLastPrice = 10, .nFloatDigits = 2, .dMinIncrement = 0.01},
                                     -5, test, false));
  EXPECT_TRUE(ValidateOrderQtd(m_Loader, nullptr, message, test, true, 0, -3, {.nLote = 0, .nMinQtd = 0}));
  // This check takes no loader and has to know the test ticker from the identifier alone.
  EXPECT_TRUE(ValidateOrderMaxFloor(message, test, 100, -3, 0));
}

TEST_F(OrderValidationTest, QuantityRefusalsInTheirOrder) {
  const TAssetIdentifier& id = m_Stock.AssetID();
  // This ticker is not in the market. Its row shows that 150 in lots of 100 is let through when
  // the asset cannot be found.
  const TAssetIdentifier unknown{"NOSUCH3", 'B'};
  struct TCase {
    TAssetIdentifier AssetID;
    std::int64_t nQtd;
    std::int64_t nLote;
    std::int64_t nMinQtd;
    bool bExpected;
    std::string strMessage;
  };
  // After the block come the missing lot, the multiple of the lot and the minimum, in that order.
  // 100 is a whole lot, so with a minimum of 200 it is the minimum that speaks. Lot and minimum
  // come from the limits given to the call: a lot of 0 counts as missing although the stock itself
  // is loaded.
  const TCase cases[] = {
      // With the maximum ignored it is the quantity itself, so 0 blocks before anything else.
      {id, 0, 100, 100, false, RotText("SymbolBlocked")},
      {id, -100, 100, 100, false, RotText("SymbolBlocked")},
      {id, 100, 0, 100, false, " without lot information"},
      {id, 150, 100, 100, false,
       "The quantity must be a multiple of the lot size  (100). You entered a quantity of 150.00."},
      {unknown, 150, 100, 100, true, ""},
      {id, 100, 100, 200, false, "Minimum order quantity must be (200)"},
      {id, 200, 100, 100, true, ""},
  };
  for (const TCase& entry : cases) {
    std::string message = "stale";
    // The flag true ignores the configured maximum, so no settings are needed, and an apparent
    // quantity of 0 means none.
    EXPECT_EQ(ValidateOrderQtd(m_Loader, nullptr, message, entry.AssetID, true, entry.nQtd, 0,
                               {.nLote = entry.nLote, .nMinQtd = entry.nMinQtd}),
              entry.bExpected)
        << entry.nQtd;
    EXPECT_EQ(message, entry.strMessage) << entry.nQtd;
  }
}

// The minimum is shown in the asset's own units: whole, with four decimals on exchange '3', else with the asset's
// quantity digits (two at least).
TEST_F(OrderValidationTest, TheMinimumQuantityIsShownInTheAssetsUnits) {
  // The return type must be written out: a deduced one would drop the reference and return a copy
  // of the asset in place of the one in the market.
  const auto pair = [this](const std::string& ticker, std::uint8_t exchange) -> const TAsset& {
    TNewTickerInfo info = test::TTestLoader::PairInfo(ticker, exchange);
    info.nQtdDigits = 3;
    info.dQtdIncrement = 0.001;
    return m_Market.Add(info);
  };
  const TAsset& spot = pair("BTC/USDT", 'Q');
  const TAsset& future = pair("ETH/USDT", '3');
  // The table below is only meaningful if both assets really count in steps of 0.001, so this is
  // settled first.
  ASSERT_DOUBLE_EQ(spot.QtdRotIncrement(), 0.001);
  ASSERT_DOUBLE_EQ(future.QtdRotIncrement(), 0.001);
  ASSERT_TRUE(spot.HasNewInfoData());
  ASSERT_EQ(spot.QtdDigits(), 3);
  struct TCase {
    const TAsset& Asset;
    std::int64_t nMinQtd;  // in routing units of 0.001
    std::string strShown;
  };
  // 5,000 steps of 0.001 are 5, shown without decimals on both. 1,500 steps are 1.5, shown with
  // the three quantity digits of the spot pair and with four on exchange '3'.
  const TCase cases[] = {
      {spot, 5'000, "5"},
      {spot, 1'500, "1.500"},
      {future, 5'000, "5"},
      {future, 1'500, "1.5000"},
  };
  for (const TCase& entry : cases) {
    std::string message;
    // A quantity of 1 is a whole lot of 1, so it gets past the lot rule and fails at the minimum.
    EXPECT_FALSE(ValidateOrderQtd(m_Loader, nullptr, message, entry.Asset.AssetID(), true, 1, 0,
                                  {.nLote = 1, .nMinQtd = entry.nMinQtd}))
        << entry.Asset.Ticker() << " " << entry.nMinQtd;
    EXPECT_EQ(message, "Minimum order quantity must be (" + entry.strShown + ")") << entry.Asset.Ticker();
  }
}

TEST_F(OrderValidationTest, ApparentQuantity) {
  const TAssetIdentifier& id = m_Stock.AssetID();
  struct TCase {
    std::int64_t nLote;
    std::int64_t nMaxFloor;
    std::int64_t nQtd;
    bool bExpected;
    std::string strMessage;
  };
  // The least apparent quantity is ten lots: 100 for a lot of 10, 1,000 for a lot of 100. 1,050
  // clears that but is 10.5 lots. 200 out of 200 fails because the quantity must be strictly
  // higher. 0 means that no apparent quantity is set.
  const TCase cases[] = {
      {10, -1, 200, false, "Apparent Quantity must be a positive number"},
      {10, 0, 200, true, ""},
      {10, 50, 200, false, "Apparent Quantity must be at least 100 when apparent quantity is defined"},
      // Below ten lots, although it is a multiple of the lot.
      {100, 150, 200, false, "Apparent Quantity must be at least 1000 when apparent quantity is defined"},
      {10, 150, 200, true, ""},
      {100, 1050, 2000, false, "Apparent Quantity must be a multiple of the lot (100)"},
      {100, 1500, 2000, true, ""},
      {10, 200, 200, false, "Quantity must be Higher than the Apparent Quantity"},
  };
  for (const TCase& entry : cases) {
    std::string message = "stale";
    EXPECT_EQ(ValidateOrderMaxFloor(message, id, entry.nLote, entry.nMaxFloor, entry.nQtd), entry.bExpected)
        << entry.nMaxFloor;
    EXPECT_EQ(message, entry.strMessage) << entry.nMaxFloor;
  }
  std::string message;
  // The quantity check runs the apparent quantity's check as well. 200 is two good lots, so the
  // text can only come from there, and the rule of ten lots speaks before the one that the two are
  // equal.
  EXPECT_FALSE(ValidateOrderQtd(m_Loader, nullptr, message, id, true, 200, 200, {.nLote = 100, .nMinQtd = 100}));
  EXPECT_EQ(message, "Apparent Quantity must be at least 1000 when apparent quantity is defined");
}

TEST_F(OrderValidationTest, MarketOrderByTotalBuysAtTheBestOffer) {
  // The bid is 9.90 and the offer 10.00. They differ so that the results show which of the two a
  // side uses.
  test::TTestLoader::SetBestOffers(m_Stock, 9.90, 10.00);
  SendOrderRec request;
  request.AssetID = m_Stock.AssetID();
  // 1 is none of the computed results, so getting it back means that the quantity was left as it
  // was.
  request.nQtd = 1;
  request.dPrice = 5'050;  // the amount of money
  request.Side = TOrderSide::bosBuy;
  // 5050 / 10.00 is 505 shares: five lots of 100, halves to even.
  EXPECT_EQ(GetMarketOrderQtd(m_Loader, nullptr, request), 500);
  request.dPrice = 5'500;
  EXPECT_EQ(GetMarketOrderQtd(m_Loader, nullptr, request), 600);  // 550 is a half: to the even 6 lots
  // 500 buys 50 shares, less than a lot: whole units of the multiplier then.
  request.dPrice = 500;
  EXPECT_EQ(GetMarketOrderQtd(m_Loader, nullptr, request), 50);
  // A sale is valued at the best bid: 990 / 9.90 is 100 shares, exactly one lot.
  request.Side = TOrderSide::bosSell;
  request.dPrice = 990;
  EXPECT_EQ(GetMarketOrderQtd(m_Loader, nullptr, request), 100);

  // A side that is neither a buy nor a sell has no opposite offer: the quantity stays as given.
  request.Side = TOrderSide::bosBuyMinus;
  EXPECT_EQ(GetMarketOrderQtd(m_Loader, nullptr, request), 1);

  // The side is set back to a buy, so that only the unknown asset can explain why the quantity
  // stays at 1.
  request.Side = TOrderSide::bosBuy;
  request.AssetID = {"NOSUCH3", 'B'};
  EXPECT_EQ(GetMarketOrderQtd(m_Loader, nullptr, request), 1);
}

// A crypto asset is bought by whole lots of the value over the price; a contract by its contracts' worth, cut to the
// quantity digits: a linear one at the price times the multiplier, an inverse one at the multiplier alone.
TEST_F(OrderValidationTest, QuantityFromAValueOfCryptoAssetsAndContracts) {
  TNewTickerInfo spotInfo = test::TTestLoader::PairInfo("BTC/USDT", 'Q');
  spotInfo.nQtdDigits = 3;
  spotInfo.nLote = 10;
  spotInfo.dQtdIncrement = 0.001;
  const TAsset& spot = m_Market.Add(spotInfo);
  // The two contracts differ only in ticker and currency, which is enough to make one linear and
  // the other inverse. As above, the written return type keeps the reference.
  const auto contract = [this](const std::string& ticker, const std::string& currency) -> const TAsset& {
    TNewTickerInfo info = test::TTestLoader::PairInfo(ticker, 13);
    info.ctCryptoType = TCryptoType::ctFutures;
    info.strCurrency = currency;
    info.sContractMultiplier = 10;
    info.nQtdDigits = 3;
    info.dQtdIncrement = 0.001;
    return m_Market.Add(info);
  };
  const TAsset& linear = contract("BTCUSDT13", "USDT");
  const TAsset& inverse = contract("BTCUSD13", "USD");
  // The formula depends on how the asset is classed, so the classes, the lot of 10 x 0.001 = 0.01
  // and the digits are settled before any quantity is compared.
  ASSERT_TRUE(spot.IsCripto() && !spot.IsContractBased());
  ASSERT_DOUBLE_EQ(spot.LoteDouble(), 0.01);
  ASSERT_TRUE(linear.IsContractBased() && !linear.IsInverseContract());
  ASSERT_TRUE(inverse.IsInverseContract());
  ASSERT_EQ(linear.RealQtdDigits(), 3);
  ASSERT_EQ(inverse.RealQtdDigits(), 3);

  struct TCase {
    const TAsset& Asset;
    double dPrice;
    double dValue;
    std::int64_t nExpected;
  };
  // 1190 tells cutting from rounding: it gives 5.95 steps, which would round to 6, while the 5.15
  // steps of 1030 give 5 either way. Where the formula divides by the price, a price of 0 yields a
  // quantity of 0. In the last row 1030 / 10 is 103 contracts, or 103,000 steps.
  const TCase cases[] = {
      // 1030 / 20000 is 5.15 lots of 0.01: 5 lots, 50 steps of 0.001; 1110 is 5.55 lots: 6.
      {spot, 20000, 1030, 50},
      {spot, 20000, 1110, 60},
      {spot, 0, 1030, 0},
      // 1190 / (10 x 20000) is 0.00595, cut to 3 digits: 0.005, 5 steps.
      {linear, 20000, 1190, 5},
      {linear, 20000, 1030, 5},
      {linear, 0, 1030, 0},
      // 0.0595 / 10 is 0.00595 whatever the price: 0.005.
      {inverse, 20000, 0.0595, 5},
      {inverse, 40000, 0.0595, 5},
      {inverse, 20000, 1030, 103'000},
  };
  for (const TCase& entry : cases) {
    EXPECT_EQ(QtdFromValue(nullptr, entry.Asset, entry.dPrice, entry.dValue), entry.nExpected)
        << entry.Asset.Ticker() << " " << entry.dPrice << " " << entry.dValue;
  }
}

// The configured maximum; -1 means no limit also as the default maximum.
TEST_F(OrderValidationTest, TheConfiguredMaximumQuantity) {
  TRotConfigManager settings;
  const TAssetIdentifier& id = m_Stock.AssetID();
  struct TCase {
    bool bEnabled;
    double dMaxQtd;
    std::int64_t nQtd;
    bool bExpected;
    std::string strMessage;
  };
  // The limit is inclusive: 500 passes and 600 does not. Of the negative maxima only -1 means no
  // limit; -2 blocks the symbol as 0 does, whatever the quantity. When the default maximum is
  // switched off, the 500 is ignored.
  const TCase cases[] = {
      {true, 500, 600, false, "The chosen quantity cannot be higher than the configured max quantity (500)"},
      {true, 500, 500, true, ""},
      // A maximum above zero lets the quantity's own check speak.
      {true, 500, 0, false, RotText("QtyMustBeGreaterZero")},
      {true, 500, -100, false, RotText("QtyMustBeGreaterZero")},
      {true, 0, 100, false, RotText("SymbolBlocked")},
      {true, 0, 0, false, RotText("SymbolBlocked")},
      {true, -2, 100, false, RotText("SymbolBlocked")},
      {true, -1, 1'000'000, true, ""},
      {false, 500, 1'000'000, true, ""},  // no asset of its own: no limit
  };
  for (const TCase& entry : cases) {
    // One settings object serves all rows, so both values are set again each time and nothing
    // carries over from the row before.
    settings.OrderEntry().SetMaxDefaultQtdEnabled(entry.bEnabled);
    settings.OrderEntry().SetMaxQtd(entry.dMaxQtd);
    std::string message = "stale";
    // The flag false lets the configured maximum count. The positive quantities are whole lots at
    // or above the minimum, so nothing but the maximum can refuse them.
    EXPECT_EQ(ValidateOrderQtd(m_Loader, &settings, message, id, false, entry.nQtd, 0, {.nLote = 100, .nMinQtd = 100}),
              entry.bExpected)
        << entry.dMaxQtd;
    EXPECT_EQ(message, entry.strMessage) << entry.dMaxQtd;
  }
}

// An international asset's default maximum counts whole quantity units in routing steps, and is no limit it can carry
// when that product does not fit.
TEST_F(OrderValidationTest, TheDefaultMaximumOfAnInternationalAsset) {
  TRotConfigManager settings;
  TNewTickerInfo info = test::TTestLoader::PairInfo("BTC/USD", 'Q');
  info.nQtdDigits = 1;
  info.dQtdIncrement = 0.01;
  const TAsset& pair = m_Market.Add(info);
  // One quantity digit gives a unit of 0.1 while routing counts in steps of 0.01. The expected
  // limits rest on this ratio of 10.
  ASSERT_DOUBLE_EQ(pair.QtdIncrement(), 0.1);
  ASSERT_TRUE(pair.IsInternational());
  const TAssetIdentifier& id = pair.AssetID();
  settings.OrderEntry().SetMaxDefaultQtdEnabled(true);
  struct TCase {
    double dMaxQtd;
    std::int64_t nQtd;
    bool bExpected;
    std::string strMessage;
  };
  // The two large maxima overflow at different points: 1e18 / 0.1 is 1e19 and too big by itself,
  // while 2e17 / 0.1 is 2e18, which fits until it is multiplied by 10. Both block the symbol;
  // neither is taken for an unlimited maximum.
  const TCase cases[] = {
      // Round(0.1 / 0.01) x Round(5.04 / 0.1) = 10 x 50 = 500 steps of 0.01.
      {5.04, 500, true, ""},
      {5.04, 501, false, "The chosen quantity cannot be higher than the configured max quantity (5.0)"},
      // 5.06 / 0.1 rounds up to 51: 510 steps.
      {5.06, 510, true, ""},
      {5.06, 511, false, "The chosen quantity cannot be higher than the configured max quantity (5.1)"},
      // 10 x 1e19 does not fit in 64 bits, nor does 10 x 2e18.
      {1e18, 100, false, RotText("SymbolBlocked")},
      {2e17, 100, false, RotText("SymbolBlocked")},
  };
  for (const TCase& entry : cases) {
    settings.OrderEntry().SetMaxQtd(entry.dMaxQtd);
    std::string message = "stale";
    EXPECT_EQ(ValidateOrderQtd(m_Loader, &settings, message, id, false, entry.nQtd, 0, {.nLote = 1, .nMinQtd = 1}),
              entry.bExpected)
        << entry.dMaxQtd;
    EXPECT_EQ(message, entry.strMessage) << entry.dMaxQtd;
  }
  std::string message;
  // For an asset that is not in the market the symbol is blocked as well. The settings still hold
  // the 2e17 of the last row.
  EXPECT_FALSE(
      ValidateOrderQtd(m_Loader, &settings, message, {"NOSUCH/USD", 'Q'}, false, 100, 0, {.nLote = 1, .nMinQtd = 1}));
  EXPECT_EQ(message, RotText("SymbolBlocked"));
}

// The maximum in a refusal is shown with the asset's quantity digits on exchange '$', and with the digits that its lot
// needs elsewhere.
TEST_F(OrderValidationTest, TheMaximumInARefusalIsShownWithTheDigitsOfTheExchange) {
  TRotConfigManager settings;
  settings.OrderEntry().SetMaxDefaultQtdEnabled(true);
  settings.OrderEntry().SetMaxQtd(5.04);
  const auto pair = [this](const std::string& ticker, std::uint8_t exchange) -> const TAsset& {
    TNewTickerInfo info = test::TTestLoader::PairInfo(ticker, exchange);
    info.nQtdDigits = 3;
    info.dQtdIncrement = 0.001;
    info.nLote = 10;
    return m_Market.Add(info);
  };
  // The braces call the helper, so both assets are in the market before the loop starts, and the
  // entries refer to them there.
  const struct {
    const TAsset& Asset;
    std::string strShown;
  } cases[] = {{pair("BTC/USDT", '$'), "5.040"}, {pair("ETH/USDT", 'Q'), "5.04"}};
  for (const auto& entry : cases) {
    // The two digit counts must differ, or both exchanges would show the same text and the test
    // could not tell them apart.
    ASSERT_EQ(entry.Asset.QtdDigits(), 3);
    ASSERT_EQ(entry.Asset.RealQtdDigits(), 2) << "a lot of 0.01 needs two digits";
    std::string message;
    // 5.04 is 5,040 steps of 0.001.
    EXPECT_TRUE(ValidateOrderQtd(m_Loader, &settings, message, entry.Asset.AssetID(), false, 5'040, 0,
                                 {.nLote = 1, .nMinQtd = 1}))
        << message;
    // 5,050 steps are 5.05, just above the maximum of 5.04 that passed when it was met exactly.
    EXPECT_FALSE(ValidateOrderQtd(m_Loader, &settings, message, entry.Asset.AssetID(), false, 5'050, 0,
                                  {.nLote = 1, .nMinQtd = 1}));
    EXPECT_EQ(message, "The chosen quantity cannot be higher than the configured max quantity (" + entry.strShown + ")")
        << entry.Asset.Ticker();
  }
}

}  // namespace
}  // namespace velmar
