// Crypto futures against their coin's spot price, over the real calculation data of the future, the spot pair and
// the exchange rate: the members' lines, the bars before both references start, and the missing references.
#include <gtest/gtest.h>

#include "indicators/market/cripto_spot_calcs.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// The bitcoin future is compared in reais and the ether future in dollars, so each coin has a spot
// pair in both currencies. USD/BRL converts bitcoin's dollar spot and BRL/USD converts ether's
// real spot.
const TAssetIdentifier c_BitFut{"BITFUT", 'F'};
const TAssetIdentifier c_BtcBrl{"BTC/BRL", 16};
const TAssetIdentifier c_BtcUsd{"BTC/USD", 16};
const TAssetIdentifier c_UsdBrl{"USD/BRL", 'O'};
const TAssetIdentifier c_EthFut{"ETRFUT", 'F'};
const TAssetIdentifier c_EthUsd{"ETH/USD", 16};
const TAssetIdentifier c_EthBrl{"ETH/BRL", 16};
const TAssetIdentifier c_BrlUsd{"BRL/USD", 'O'};

class CriptoSpot : public TMarketTest {
 protected:
  static TDateTime Day(std::size_t i) { return June(1) + static_cast<double>(i); }
  // Daily closes from day nFirst on.
  void Load(const TAssetIdentifier& AssetID, const std::vector<double>& closes, std::size_t nFirst = 0) {
    std::vector<DailyQuoteRec> days;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      // The inner Day is this class's date helper, the qualified one builds the record. All four
      // prices are the close, so the expected lines follow from the closes alone.
      days.push_back(TSerieFixture::Day(Day(nFirst + i), closes[i], closes[i], closes[i], closes[i]));
    }
    LoadAsset<DailyQuoteRec>(AssetID, TSerieLevel::lvDay, days);
  }
  TBarCalcSerie& Chart(std::size_t n, TSerieLevel level = TSerieLevel::lvDay) {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < n; ++i) bars.push_back({.dtDate = Day(i), .dClose = 1});
    return Serie(bars, level);
  }
};

TEST_F(CriptoSpot, PriceMembersInTheFuturesCurrency) {
  OnCalc([&] {
    Load(c_BitFut, {100, 110, 120});
    Load(c_BtcBrl, {90, 95, 99});
    Load(c_BtcUsd, {20, 21, 22});
    Load(c_UsdBrl, {5, 5, 4});
    Load(c_EthFut, {30, 31, 32});
    Load(c_EthUsd, {25, 26, 27});
    Load(c_EthBrl, {150, 140, 130});
    Load(c_BrlUsd, {0.2, 0.25, 0.2});
    TBarCalcSerie& chart = Chart(3);
    struct TCase {
      const char* name;
      IndicatorType type;
      // 0 reads the spot pair in reais, 1 the pair in dollars. The rate is applied only where that
      // is not the future's own currency.
      std::int64_t nSignal;
      TDoubleListArray lines;
    };
    // Lines are future, spot, and future minus spot; a spread has the difference alone. On the
    // last day bitcoin in dollars is 22 * 4 = 88 and 120 - 88 = 32; on the second day ether in
    // reais is 140 * 0.25 = 35 and 31 - 35 = -4.
    const TCase cases[] = {
        {"bitcoin in reais", itBTCPrice, 0, {{100, 110, 120}, {90, 95, 99}, {10, 15, 21}}},
        {"bitcoin in dollars times the dollar", itBTCPrice, 1, {{100, 110, 120}, {100, 105, 88}, {0, 5, 32}}},
        {"ether in dollars", itETHPrice, 1, {{30, 31, 32}, {25, 26, 27}, {5, 5, 5}}},
        {"ether in reais times the real", itETHPrice, 0, {{30, 31, 32}, {30, 35, 26}, {0, -4, 6}}},
        {"bitcoin spread", itBTCSpread, 1, {{0, 5, 32}}},
    };
    std::int32_t nID = 1;
    for (const TCase& c : cases) {
      // Each case takes a new ID because the earlier calculators stay requested on the same chart.
      TCalcIndicatorData* calc = Request(nID++, chart, c.type, {IntParam("SignalType", c.nSignal)});
      ASSERT_NE(calc, nullptr) << c.name;
      ExpectLines(calc->Values(), c.lines, c.name);
      EXPECT_EQ(calc->Progress(), 100) << c.name;
      auto& member = dynamic_cast<TCriptoSpotCalc&>(*calc);
      EXPECT_EQ(member.DifBMF(), 0) << "no shift on daily bars";
      EXPECT_EQ(member.DifCripto(), 0);
      // The spread has no spot line to compare with, so it skips these reads.
      if (c.lines.size() == 3) {
        // Whatever line is asked for, the spot price.
        double value = 0;
        ASSERT_TRUE(calc->GetBasicItem(1, value, 0)) << c.name;
        EXPECT_DOUBLE_EQ(value, c.lines[1][1]) << c.name;
        // Bars run from 0 to 2, so one position before and one past the end are both refused.
        EXPECT_FALSE(calc->GetBasicItem(-1, value, 1));
        EXPECT_FALSE(calc->GetBasicItem(3, value, 1));
      }
    }
  });
}

TEST_F(CriptoSpot, EmptyUntilBothReferencesStartAndWithoutThem) {
  OnCalc([&] {
    // The future starts on day 1 and the spot on day 2, so day 1 has a future price but still no
    // value. The first spread is 110 - 90 = 20 on day 2.
    Load(c_BitFut, {100, 110, 120, 130}, 1);
    Load(c_BtcBrl, {90, 95, 99}, 2);
    Load(c_BtcUsd, {20, 21, 22, 23, 24});
    TBarCalcSerie& chart = Chart(5);
    TCalcIndicatorData* calc = Request(1, chart, itBTCSpread, {});
    ASSERT_NE(calc, nullptr);
    ExpectLines(calc->Values(), {{NoValue, NoValue, 20, 25, 31}}, "started on the third day");
    // Without the rate the dollar spot is taken as it stands; a rate of 0 gives a spot of 0.
    Load(c_UsdBrl, {5, 0, 5, 5, 5});
    TCalcIndicatorData* dollar = Request(2, chart, itBTCPrice, {IntParam("SignalType", 1)});
    ASSERT_NE(dollar, nullptr);
    // Day 0 has a dollar spot and a rate but no future, so even the spot line is empty there. Day
    // 1 is 21 * 0 = 0, a real value and not NoValue; day 2 is 22 * 5 = 110.
    EXPECT_EQ(dollar->Values()[1], (std::vector<double>{NoValue, 0, 110, 115, 120}));
    // No spot for a signal above 1, and no bars of the solana future: every bar empty.
    for (const auto& [type, nSignal] : {std::pair{itBTCPrice, 2}, std::pair{itSOLSpread, 1}}) {
      TCalcIndicatorData* none = Request(3, chart, type, {IntParam("SignalType", nSignal)});
      ASSERT_NE(none, nullptr);
      for (const std::vector<double>& line : none->Values()) EXPECT_EQ(line, std::vector<double>(5, NoValue));
      // A bar added live must extend every line with another empty value, not leave the lines a
      // bar short.
      chart.AddBar({.dtDate = Day(5), .dClose = 1});
      for (const std::vector<double>& line : none->Values()) EXPECT_EQ(line, std::vector<double>(6, NoValue));
      // The next pass requests ID 3 again and expects five bars, so the calculator is released and
      // the added bar taken off the chart before it.
      Manager().UnrequestIndicatorDataSerie(3);
      std::vector<TTestBar> bars = chart.Bars();
      bars.pop_back();
      chart.Reload(bars);
    }
  });
}

TEST_F(CriptoSpot, RenkoBarsMatchQuotesAndNeedPrices) {
  OnCalc([&] {
    // The references are read in the chart's kind of bars.
    const auto renko = [&](const TAssetIdentifier& AssetID, const std::vector<double>& closes) {
      // Renko references are loaded as QuoteRec, unlike the daily ones, and at lvRenko to agree
      // with the chart's level.
      std::vector<QuoteRec> bars;
      for (std::size_t i = 0; i < closes.size(); ++i) {
        bars.push_back(TSerieFixture::Bar(Day(i), closes[i], closes[i], closes[i], closes[i]));
      }
      LoadAsset<QuoteRec>(AssetID, TSerieLevel::lvRenko, bars);
    };
    // The future's close of 0 on bar 1 counts as no price: the whole bar is empty, the spot line
    // too, although the spot has 95 there.
    renko(c_BitFut, {100, 0, 120});
    renko(c_BtcBrl, {90, 95, 99});
    TCalcIndicatorData* calc = Request(1, Chart(3, TSerieLevel::lvRenko), itBTCPrice, {});
    ASSERT_NE(calc, nullptr);
    ExpectLines(calc->Values(), {{100, NoValue, 120}, {90, NoValue, 99}, {10, NoValue, 21}}, "renko");
  });
}

}  // namespace
}  // namespace velmar::test
