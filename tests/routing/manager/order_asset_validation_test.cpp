/*
 * Tests two checks on an order's asset: whether the order's total value is within bounds, and
 * whether the asset can be traded at all. Both look the asset up through the routing manager they
 * are given, return the verdict and hand the reason back in a string argument. Tests that need
 * assets register them in the fixture's market and build a manager on g_DataLoader; a manager on a
 * null loader shows what happens when no asset can be found. In that state the value check lets
 * the order through, while the asset check refuses the ticker tried unless test tickers are
 * accepted.
 */
#include "routing/manager/order_asset_validation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "core/log_text.h"
#include "core/translator.h"
#include "model/market/exchange_manager.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

class OrderAssetValidationTest : public testing::Test {
 protected:
  // The expected messages below are written out in English, so the language has to be set before a
  // validator runs.
  OrderAssetValidationTest() { UseLanguage(TVelmarLanguage::EN_US); }

  TTempDataFolder m_Folder;
  // Members are initialised in the order they are declared, so the market must stay above the two
  // references that are filled from it.
  test::TTestLoader m_Market;
  TAsset& m_Stock = m_Market.AddStock("PETR4");
  TAsset& m_Future = m_Market.AddFuture("WINZ24", 5, 0.2);  // a future that may be traded
};

TEST_F(OrderAssetValidationTest, TotalValueAgainstTheMinimum) {
  TNewTickerInfo info = test::TTestLoader::PairInfo("BTC/USDT", 'Q');
  info.dMinNotional = 5;
  TAsset& pair = m_Market.Add(info);
  ASSERT_TRUE(pair.IsCripto());
  // The quantity is passed in routing units, not coins: with an increment of 0.01, for example,
  // one coin would be 100 units.
  const double unit = 1 / pair.QtdRotIncrement();  // routing units of one coin
  const TRoteamentoManager routing(nullptr, g_DataLoader);
  std::string message;
  // Two coins at 2.5 is 5, the minimum itself.
  EXPECT_TRUE(ValidateTotalValueOrder(routing, message, pair.AssetID(), 1, 2.5, static_cast<std::int64_t>(2 * unit)));
  EXPECT_EQ(message, "");
  const TLogCapture log;
  // One coin at 2.5 is worth 2.5, below the minimum of 5; the text gives that minimum with two
  // decimals and the pair's quote currency.
  EXPECT_FALSE(ValidateTotalValueOrder(routing, message, pair.AssetID(), 1, 2.5, static_cast<std::int64_t>(unit)));
  EXPECT_EQ(message, "The exchange only allows transactions in this asset with values above 5.00 USDT");
  EXPECT_TRUE(log.Contains("TRoteamentoUtils.ValidateTotalValueOrder : AssetID=BTC/USDT_Q_0 | Message=The exchange"))
      << log.Text();

  TNewTickerInfo stockInfo = test::TTestLoader::StockInfo("VALE3");
  stockInfo.dMinNotional = 1000;
  const TAssetIdentifier stock = m_Market.Add(stockInfo).AssetID();
  message = "caller's";
  // 9 times 100 is 900, under this stock's minimum of 1000. The order is refused but the string is
  // left as it was, so a caller must go by the return value and not by the text.
  EXPECT_FALSE(ValidateTotalValueOrder(routing, message, stock, 1, 9, 100));
  EXPECT_EQ(message, "caller's");
  message.clear();
  // 30,000,000 times 100 is 3 billion, which is over the upper limit; this refusal does write its
  // text.
  EXPECT_FALSE(ValidateTotalValueOrder(routing, message, m_Stock.AssetID(), 1, 30'000'000, 100));
  EXPECT_EQ(message, "Total order value exceeds the allowed limit.");
  // The value is far higher still, yet an asset that the loader does not know is not refused here.
  EXPECT_TRUE(ValidateTotalValueOrder(routing, message, {"NOSUCH3", 'B'}, 1, 3e9, 100));

  // The asset is the one of the manager's loader: one whose loader is not there yet knows none, so nothing is refused.
  const std::atomic<TBaseDataLoader*> none{nullptr};
  const TRoteamentoManager early(nullptr, none);
  message.clear();
  EXPECT_TRUE(ValidateTotalValueOrder(early, message, m_Stock.AssetID(), 1, 30'000'000, 100));
  EXPECT_EQ(message, "");
}

TEST_F(OrderAssetValidationTest, AssetsThatCannotBeTraded) {
  // The clock is fixed so that WINZ23, valid until 15 December 2023, has already expired whenever
  // the test runs.
  const test::TTestClock clock(EncodeDateTime(2024, 1, 17, 12, 0, 0, 0));
  TNewTickerInfo index = test::TTestLoader::StockInfo("IBOV");
  index.stSecurityType = TSecurityType::stIndex;
  m_Market.Add(index);
  TNewTickerInfo expired = test::TTestLoader::FutureInfo("WINZ23", 5, 0.2);
  expired.dtValidity = EncodeDateTime(2023, 12, 15, 18, 0, 0, 0);
  m_Market.Add(expired);
  m_Market.AddFuture("DOLPRO", 0.5, 50);
  m_Market.AddFuture("WINFUT", 5, 0.2);  // the continuous series of a future
  TNewTickerInfo etfIndex = test::TTestLoader::StockInfo("XBOV11I");
  // With the type left unknown, the subtype is what marks this ticker as an index.
  etfIndex.stSecurityType = TSecurityType::stUnknown;
  etfIndex.ssSecuritySubType = TSecuritySubType::ssNonTradeableETFIndex;
  m_Market.Add(etfIndex);
  TNewTickerInfo loan = test::TTestLoader::StockInfo("PETR4L");
  loan.stSecurityType = TSecurityType::stSecurityLoan;
  m_Market.Add(loan);
  TNewTickerInfo expiredPair = test::TTestLoader::PairInfo("ETH/BRL", 'Q');
  expiredPair.bIsInvalid = true;
  // Makes sure the pair really is invalid, or its row in the table would prove nothing.
  ASSERT_FALSE(m_Market.Add(expiredPair).IsValid());
  // Exchange N delivers its data 900 seconds, or 15 minutes, late; that is what gets AAPL refused
  // in the table and accepted in the last call.
  g_ExchangeManager.load()->AddExchangeInfo({.nExchange = 'N', .bIsDeferred = true, .nDeferringSeconds = 900});
  TNewTickerInfo deferred = test::TTestLoader::StockInfo("AAPL");
  deferred.AssetID.nBolsa = 'N';
  m_Market.Add(deferred);
  struct TCase {
    TAssetIdentifier AssetID;
    bool bExpected;
    std::string strMessage;
  };
  // The message is compared whole, so each row also fixes which reason is given. A blank exchange
  // gives another text than a ticker that is not found, and DOLPRO gets the same one under F and
  // #, while WDOFUT under # gets the general refusal.
  const TCase cases[] = {
      {{"PETR4", ' '}, false, "Unknown asset"},
      {{"NOSUCH3", 'B'}, false, "Non-tradeable asset"},
      {{"IBOV", 'B'}, false, RotText("SymbolCannotBeIndex")},
      {{"WINZ23", 'F'}, false, "Asset expired in " + DateTimeToLogStr(EncodeDateTime(2023, 12, 15, 18, 0, 0, 0))},
      {{"DOLPRO", 'F'}, false, RotText("SymbolCannotBeHistoricalSeriesUseCurrent")},
      {{"DOLPRO", '#'}, false, RotText("SymbolCannotBeHistoricalSeriesUseCurrent")},
      {{"WDOFUT", '#'}, false, "Non-tradeable asset"},
      {{"WINFUT", 'F'}, false, RotText("SymbolCannotBeHistoricalSeries")},
      {{"XBOV11I", 'B'}, false, RotText("SymbolCannotBeIndex")},
      {{"PETR4L", 'B'}, false, RotText("SymbolMustBeStockOptionFrac")},
      {{"ETH/BRL", 'Q'}, false, "Pair expired"},
      {{"AAPL", 'N'}, false, "Non-tradeable asset"},
      {{"PETR4", 'B'}, true, ""},
      {{"WINZ24", 'F'}, true, ""},
  };
  const TRoteamentoManager routing(nullptr, g_DataLoader);
  for (const TCase& entry : cases) {
    // The old text must be gone after every call: replaced on refusal and emptied on acceptance,
    // as the last two rows expect.
    std::string message = "stale";
    EXPECT_EQ(ValidateAtivo(routing, message, entry.AssetID, false, {}, false, 255), entry.bExpected)
        << entry.AssetID.strTicker;
    EXPECT_EQ(message, entry.strMessage) << entry.AssetID.strTicker;
  }
  // Deferred data is no reason to refuse when the caller says so.
  std::string message;
  EXPECT_TRUE(ValidateAtivo(routing, message, {"AAPL", 'N'}, true, {}, false, 255)) << message;
}

TEST_F(OrderAssetValidationTest, TestTickersAreAcceptedWhenAskedAndKeepTheirText) {
  std::string message;
  const TLogCapture log;
  // A manager without a data loader knows no asset.
  const std::atomic<TBaseDataLoader*> noLoader{nullptr};
  const TRoteamentoManager routing(nullptr, noLoader);
  EXPECT_FALSE(ValidateAtivo(routing, message, {"TF473", 'B'}, false, {}, false, 255));
  EXPECT_TRUE(log.Contains("#Log#Error       RoteamentoUtilsU.ValidateAtivo Non-tradeable asset Asset = nil TF473_B_0"))
      << log.Text();
  // Only the sixth argument differs from the refused call. The order is accepted while the string
  // still holds the refusal text, so an empty message is not the sign of success.
  EXPECT_TRUE(ValidateAtivo(routing, message, {"TF473", 'B'}, false, {}, true, 255));
  EXPECT_EQ(message, "Non-tradeable asset");
}

}  // namespace
}  // namespace velmar
