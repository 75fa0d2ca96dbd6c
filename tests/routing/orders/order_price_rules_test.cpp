#include "routing/orders/order_price_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "assets/ticker_info_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

constexpr std::string_view c_strPriceLog = "RoteamentoUtilsU.PriceToSendOrder";

class OrderPriceRulesTest : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  test::TTestLoader m_Market;
  TBaseDataLoader* const m_Loader = &*m_Market;
};

TEST(PriceToSendOrderTest, CutsTowardZeroOntoTheGrid) {
  struct TCase {
    int nDigits;
    double dPrice;
    double dTick;
    double dExpected;
    bool bLogs;
  };
  const TCase cases[] = {
      // Within a tick of the price, and its quotient rounds to the point that it is cut to: nothing to report.
      {2, 10.07, 0.05, 10.05, false},
      {2, 10.05, 0.05, 10.05, false},
      {0, 103, 5, 100, true},
      {2, -10.07, 0.05, -10.05, false},
      // Less than 0.000000005 of a tick short: the 8-decimal text of the quotient reads 1,000.00000000.
      {2, 9.99999999996, 0.01, 10.00, false},
      {2, -9.99999999996, 0.01, -10.00, false},
      // A ten-millionth of a tick short is not close enough, nor 0.000000006: 999.999999994 reads 999.99999999.
      {2, 9.999999999, 0.01, 9.99, true},
      {2, 9.99999999994, 0.01, 9.99, true},
      // 999.99999997999998 is written 999.99999998 and read as 999.
      {2, 9.9999999998, 0.01, 9.99, true},
      // Quotients of ten and eleven whole digits, whose texts keep 8 and 7 significant decimals: their whole parts.
      {1, 123456789.012345678, 0.1, 123456789.0, false},
      {0, 12345678901.2345678, 1, 12345678901, true},
      {2, 10.04, 0.05, 10.00, true},
      {1, 1234567.8, 0.1, 1234567.8, false},
      {2, 5, 0, 0, false},
      // A quotient of one digit before its separator: 7.40000000 reads as 7.
      {2, 0.074, 0.01, 0.07, false},
      {2, -0.074, 0.01, -0.07, false},
  };
  for (const TCase& entry : cases) {
    const TLogCapture log;
    EXPECT_DOUBLE_EQ(PriceToSendOrder(entry.nDigits, entry.dPrice, entry.dTick), entry.dExpected)
        << entry.dPrice << " at " << entry.dTick;
    EXPECT_EQ(log.Contains(c_strPriceLog), entry.bLogs) << entry.dPrice << " at " << entry.dTick << log.Text();
  }
}

TEST(PriceToSendOrderTest, LogsHowItGotThere) {
  struct TCase {
    int nDigits;
    double dPrice;
    double dTick;
    std::string_view strLine;  // what the line holds
  };
  const TCase cases[] = {
      {0, 103, 5,
       "RoteamentoUtilsU.PriceToSendOrder : Price=103.00000000 AuxPrice=100.00000000 dDiv=20.60000000 strDiv=20 "
       "Trunc=20 Round=21 FromStr=20 FloatDigits=0 Precision=0.00000000 RoundMode=rmNearest"},
      // Its numbers with thousands separators, and the quotient's text without them.
      {2, 12345.68, 0.05,
       "Price=12,345.68000000 AuxPrice=12,345.65000000 dDiv=246,913.60000000 strDiv=246913 Trunc=246913 "
       "Round=246914 FromStr=246913 FloatDigits=2 Precision=0.05000000"},
  };
  for (const TCase& entry : cases) {
    const TLogCapture log;
    PriceToSendOrder(entry.nDigits, entry.dPrice, entry.dTick);
    EXPECT_TRUE(log.Contains(entry.strLine)) << entry.dPrice << " at " << entry.dTick << ": " << log.Text();
  }
}

// Spreads and roll-overs may trade below zero by their sub-type; without one (sub-type 17) only a roll between two
// contracts of the futures exchange may.
TEST_F(OrderPriceRulesTest, NegativePricesBySubType) {
  struct TCase {
    std::string strTicker;
    int nSubType;
    bool bAllows;
  };
  const TCase cases[] = {
      {"SPREAD1", 14, true},    {"SPREAD1", 15, true},    {"SPREAD1", 88, true},   {"SPREAD1", 13, false},
      {"SPREAD1", 16, false},   {"SPREAD1", 0, false},    {"SPREAD1", 17, false},  {"WDOF25G25", 17, true},
      {"WDOF25G25", 14, true},  {"WDOF25G25", 1, false},  {"WDOF25X25", 17, true}, {"WDOA25G25", 17, false},
      {"WDOF2AG25", 17, false}, {"WDOF25G2A", 17, false}, {"WDOF25G2", 17, false},
  };
  for (const TCase& entry : cases) {
    TNewTickerInfo info = test::TTestLoader::FutureInfo(entry.strTicker, 0.5, 10);
    info.ssSecuritySubType = static_cast<TSecuritySubType>(entry.nSubType);
    const TAssetIdentifier id = m_Market.Add(info).AssetID();
    const std::string label = entry.strTicker + " " + std::to_string(entry.nSubType);
    EXPECT_EQ(AllowsNegativePrice(m_Loader, id), entry.bAllows) << label;
    EXPECT_EQ(GetNoPriceValue(m_Loader, id), entry.bAllows ? -999999 : -1) << label;
    EXPECT_EQ(IsValidOrderPrice(m_Loader, id, false, -20), entry.bAllows) << label;
  }
}

// An asset that has no ticker information yet is given one, which asks the server for it; until it comes, only a roll
// between two contracts may trade below zero.
TEST_F(OrderPriceRulesTest, AnAssetWithoutInformationGetsItAskedForAndOnlyARollGoesBelowZero) {
  const TAssetIdentifier roll{"WDOF25G25", 'F'};
  const TAssetIdentifier plain{"WDOF25", 'F'};
  ASSERT_EQ(m_Market->TickerInfoManager().GetTicker(roll), nullptr);
  EXPECT_TRUE(AllowsNegativePrice(m_Loader, roll));
  EXPECT_FALSE(AllowsNegativePrice(m_Loader, plain));
  EXPECT_NE(m_Market->TickerInfoManager().GetTicker(roll), nullptr);
  EXPECT_NE(m_Market->TickerInfoManager().GetTicker(plain), nullptr);
}

TEST(StrategyChecksTest, ClearTheTextAndAccept) {
  std::string message = "stale";
  EXPECT_TRUE(ValidateStrategyPrices(message));
  EXPECT_EQ(message, "");
  message = "stale";
  EXPECT_TRUE(ValidateStrategyBidAskLoss(message));
  EXPECT_EQ(message, "");
  message = "stale";
  EXPECT_TRUE(ValidateStrategyBidAskGain(message));
  EXPECT_EQ(message, "");
}

}  // namespace
}  // namespace velmar
