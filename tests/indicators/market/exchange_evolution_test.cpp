// The volume of one instrument on several exchanges, accumulated by period or from a date, over the real daily data
// of the assets that name it on each exchange.
#include <gtest/gtest.h>

#include "indicators/market/exchange_evolution_calc_sgdb.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// The futures exchange shares the stock exchange's zone.
const TAssetIdentifier c_ValeNy{"VALEF", 'F'};
const TAssetIdentifier c_Itub{"ITUB4", 'B'};

class ExchangeEvolution : public TMarketTest {
 protected:
  // The year's turn: two days of 2025, then three of 2026.
  static inline const TDateTime c_Days[] = {EncodeDate(2025, 12, 30), EncodeDate(2025, 12, 31), EncodeDate(2026, 1, 2),
                                            EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 6)};
  void LoadVolumes(const TAssetIdentifier& AssetID, const std::vector<std::pair<std::size_t, double>>& volumes) {
    std::vector<DailyQuoteRec> days;
    for (const auto& [day, volume] : volumes) days.push_back(TSerieFixture::Day(c_Days[day], 10, 10, 10, 10, volume));
    LoadAsset<DailyQuoteRec>(AssetID, TSerieLevel::lvDay, days);
  }
  TBarCalcSerie& Chart() {
    std::vector<TTestBar> bars;
    for (const TDateTime day : c_Days) bars.push_back({.dtDate = day, .dClose = 1});
    return Serie(bars, TSerieLevel::lvDay);
  }
  static ParamArray Params(std::vector<TAssetIdentifier> assets, ParamArray more = {}) {
    ParamArray params{IntParam("vType", 0)};
    for (const TAssetIdentifier& asset : assets) params.push_back(IntParam(asset.ToString(), 0));
    params.insert(params.end(), more.begin(), more.end());
    return params;
  }
};

// The second exchange has no bar on the year's first day: it repeats the sum so far, which the next days add to.
TEST_F(ExchangeEvolution, AYearsFirstBarRestartsTheSumAndAMissingBarRepeatsIt) {
  OnCalc([&] {
    LoadVolumes(c_Vale, {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {4, 500}});
    LoadVolumes(c_ValeNy, {{0, 10}, {1, 20}, {3, 40}, {4, 50}});
    TCalcIndicatorData* calc = Request(1, Chart(), itExchangeEvolution, Params({c_Vale, c_ValeNy}));
    ASSERT_NE(calc, nullptr);
    ExpectLines(calc->Values(), {{100, 300, 300, 700, 1200}, {10, 30, 30, 70, 120}, {1, 1}}, "accumulated");
    EXPECT_EQ(dynamic_cast<TExchangeEvolutionCalcSGDB&>(*calc).Exchanges(), (std::vector<std::uint8_t>{'B', 'F'}));
    EXPECT_EQ(calc->Progress(), 100);
  });
}

TEST_F(ExchangeEvolution, FromAnInitialDateAfterEveryBarEachBarHoldsItsOwn) {
  OnCalc([&] {
    LoadVolumes(c_Vale, {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {4, 500}});
    const auto after = static_cast<std::int64_t>(EncodeDate(2026, 2, 1));
    TCalcIndicatorData* calc = Request(1, Chart(), itExchangeEvolution,
                                       Params({c_Vale}, {IntParam("bAccumulate", 0), IntParam("dInitialDate", after)}));
    ASSERT_NE(calc, nullptr);
    ExpectLines(calc->Values(), {{100, 200, 300, 400, 500}, {1}}, "own measures");
    // From a date before the chart, everything accumulates, also across the year.
    const auto before = static_cast<std::int64_t>(EncodeDate(2025, 1, 1));
    TCalcIndicatorData* from =
        Request(2, Chart(), itExchangeEvolution,
                Params({c_Vale}, {IntParam("bAccumulate", 0), IntParam("dInitialDate", before), IntParam("vType", 2)}));
    ASSERT_NE(from, nullptr);
    ExpectLines(from->Values(), {{1, 2, 3, 4, 5}, {1}}, "trades from a date");
  });
}

// An asset that starts after the chart counts from its first bar on.
TEST_F(ExchangeEvolution, AnAssetThatStartsLaterCountsItsFirstBar) {
  OnCalc([&] {
    LoadVolumes(c_ValeNy, {{1, 20}, {2, 30}, {3, 40}, {4, 50}});
    TCalcIndicatorData* calc = Request(1, Chart(), itExchangeEvolution, Params({c_ValeNy}));
    ASSERT_NE(calc, nullptr);
    ExpectLines(calc->Values(), {{NoValue, 20, 30, 70, 120}, {1}}, "later start");
  });
}

// The later asset of one exchange writes the shared line; the other line stays unfilled, and an asset without data
// keeps its exchange with 0.
TEST_F(ExchangeEvolution, AssetsOfOneExchangeShareALine) {
  OnCalc([&] {
    LoadVolumes(c_Vale, {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {4, 500}});
    LoadVolumes(c_Itub, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}});
    TCalcIndicatorData* calc = Request(1, Chart(), itExchangeEvolution, Params({c_Vale, c_Itub}));
    ASSERT_NE(calc, nullptr);
    auto& evolution = dynamic_cast<TExchangeEvolutionCalcSGDB&>(*calc);
    EXPECT_EQ(evolution.Exchanges(), (std::vector<std::uint8_t>{'B', 'B'}));
    ExpectLines(calc->Values(), {{1, 3, 3, 7, 12}, {0, 0, 0, 0, 0}, {1, 0}}, "shared");
  });
}

}  // namespace
}  // namespace velmar::test
