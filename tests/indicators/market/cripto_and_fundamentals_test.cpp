// Crypto dominance and metric series over the real daily data of the assets they read, the dividend yield over the
// base asset's corporate events, and the Qvl fundamentals answer turned into lines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calc/calc_data.h"
#include "indicators/market/cripto_metric_calc_sgdb.h"
#include "indicators/market/dividend_yield_calc_sgdb.h"
#include "indicators/market/market_dominance_calc.h"
#include "indicators/market/market_fixture.h"
#include "indicators/market/qvl_arrg_calc_sgdb.h"
#include "platform/bytes.h"
#include "series/calc_adjust_asset.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

const TAssetIdentifier c_Btc{"BTC/USD", 16};
const TAssetIdentifier c_Eth{"ETH/USD", 16};
const TAssetIdentifier c_Sol{"SOL/USD", 16};
const TAssetIdentifier c_HashRate{"BTCHASHRATE", 16};

class CriptoFundamentals : public TMarketTest {
 protected:
  static TDateTime Day(std::size_t i) { return June(1) + static_cast<double>(i); }
  TCustomCalcPriceSGDB& LoadDaily(const TAssetIdentifier& AssetID,
                                  const std::vector<std::pair<std::size_t, double>>& closes) {
    std::vector<DailyQuoteRec> days;
    for (const auto& [day, close] : closes) days.push_back(TSerieFixture::Day(Day(day), close, close, close, close));
    return LoadAsset<DailyQuoteRec>(AssetID, TSerieLevel::lvDay, days);
  }
  TBarCalcSerie& DailyChart(std::size_t n, std::size_t nFirst = 0, double dClose = 1) {
    std::vector<TTestBar> bars;
    for (std::size_t i = nFirst; i < nFirst + n; ++i) bars.push_back({.dtDate = Day(i), .dClose = dClose});
    return Serie(bars, TSerieLevel::lvDay);
  }
};

TEST_F(CriptoFundamentals, DominanceWithinTheNamedSet) {
  OnCalc([&] {
    LoadDaily(c_Btc, {{0, 60}, {1, 50}, {2, 40}});
    // The second asset has no bar on day 1: it repeats its dominance there, and the day's sum lacks it.
    LoadDaily(c_Eth, {{0, 30}, {2, 40}});
    TCustomCalcPriceSGDB& sol = LoadDaily(c_Sol, {{0, 10}, {1, 50}, {2, 20}});
    // A chart of the crypto exchange: no date moves between zones.
    TBarCalcSerie& chart = DailyChart(3);
    chart.SetAssetID(c_Btc);
    TCalcIndicatorData* calc =
        Request(1, chart, itCriptoMarketDominance,
                {IntParam(c_Btc.ToString(), 0), IntParam(c_Eth.ToString(), 0), IntParam(c_Sol.ToString(), -1)});
    ASSERT_NE(calc, nullptr);
    auto& dominance = dynamic_cast<TMarketDominanceCalc&>(*calc);
    EXPECT_EQ(dominance.CandleSums(), (std::vector<double>{100, 100, 100}));
    // Three lines; the asset named with -1 raises the sums and has none of its own.
    ExpectLines(calc->Values(), {{60, 50, 40}, {30, 30, 40}, {}}, "dominance");
    // A tick on a close divides again by the new sum, and the calculator tells what changed.
    TNewDataListener listener;
    calc->AddNotifiable(&listener, 0);
    sol.DataSerie()->AddQuote(RecordBytes(TSerieFixture::Day(Day(2), 20, 120, 20, 120)), true);
    EXPECT_EQ(dominance.CandleSums(), (std::vector<double>{100, 100, 200}));
    ExpectLines(calc->Values(), {{60, 50, 20}, {30, 30, 20}, {}}, "after the tick");
    ASSERT_FALSE(listener.lstNewData.empty());
    calc->RemoveNotifiable(&listener, false);
  });
}

TEST_F(CriptoFundamentals, DominanceOnlyOnADailyChart) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Btc, TSerieLevel::lvMinute, {TSerieFixture::Bar(TBarCalcSerie::MinuteDate(0), 5, 5, 5, 5)});
    LoadDaily(c_Btc, {{0, 60}});
    TBarCalcSerie& minutes = Serie({HighLow(0, 1, 1), HighLow(1, 1, 1)});
    minutes.SetAssetID(c_Btc);
    TCalcIndicatorData* calc = Request(1, minutes, itCriptoMarketDominance, {IntParam(c_Btc.ToString(), 0)});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Values()[0], (std::vector<double>{0, 0}));
  });
}

TEST_F(CriptoFundamentals, MetricSeriesOnDailyAndIntradayCharts) {
  OnCalc([&] {
    LoadDaily(c_HashRate, {{0, 5}, {1, 6}, {2, 7}, {3, 8}});
    // Every metric type is this class, given the requested type.
    for (const IndicatorType type :
         {itCriptoUSDPrice, itCriptoMiningDifficulty, itCriptoAddressBalance1in100K, itCriptoTTCTokens}) {
      EXPECT_TRUE(TCriptoCalcSGDB::IsMetricType(type));
    }
    EXPECT_FALSE(TCriptoCalcSGDB::IsMetricType(itCripto));
    EXPECT_FALSE(TCriptoCalcSGDB::IsMetricType(itCriptoMarketDominance));
    // A daily chart that starts after the metric: the metric is moved to the chart's first day.
    TCalcIndicatorData* daily =
        Request(1, DailyChart(3, 1), itCriptoHashRate, {IntParam(c_HashRate.ToString(), 0), IntParam("itType", 3)});
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->IndType(), itCriptoHashRate);
    EXPECT_EQ(daily->Values()[0], (std::vector<double>{6, 7, 8}));
    // Intraday: each bar holds its day's metric; the day that the metric lacks holds none.
    LoadDaily(c_Btc, {{9, 100}, {11, 300}});
    std::vector<TTestBar> bars;
    for (const double day : {9.0, 9.5, 10.25, 10.5, 11.5}) bars.push_back({.dtDate = June(1) + day, .dClose = 1});
    TCalcIndicatorData* intraday =
        Request(2, Serie(bars, TSerieLevel::lvMinute), itCriptoMarketCap, {IntParam(c_Btc.ToString(), 0)});
    ASSERT_NE(intraday, nullptr);
    EXPECT_TRUE(dynamic_cast<TCriptoCalcSGDB&>(*intraday).IsIntraday());
    EXPECT_EQ(intraday->Values()[0], (std::vector<double>{100, 100, NoValue, NoValue, 300}));
  });
}

class DividendYield : public CriptoFundamentals {
 protected:
  // The asset's events, as the server sends them.
  void Events(const TAssetIdentifier& AssetID, std::vector<TAdjustmentRec> events) {
    TCalcAsset* asset = Loader().GetAsset(AssetID, {.bCreateAsset = true, .bCreateData = true});
    if (AssetID != c_Petr) m_lstOtherAssets.push_back(AssetID);
    TCalcAdjustAsset* adjusts = asset->CalcData()->AdjustAsset();
    ASSERT_NE(adjusts, nullptr);
    for (TAdjustmentRec& event : events) event.AssetID = AssetID;
    adjusts->AddAdjustList(events, ListChecksum(events));
  }
  static TAdjustmentRec Event(AdjustType type, TDateTime date, double value, bool bAffects = true) {
    return {.atTipo = type, .dValue = value, .dtAjuste = date, .bAfetaPreco = bAffects};
  }
  // One bar of the asset at the date with close 50.
  TBarCalcSerie& OneBar(const TAssetIdentifier& AssetID, TDateTime date) {
    TBarCalcSerie& serie = Serie({{.dtDate = date, .dClose = 50}}, TSerieLevel::lvDay);
    serie.SetAssetID(AssetID);
    return serie;
  }
};

TEST_F(DividendYield, TheLastTwelveMonthsOverTheClose) {
  OnCalc([&] {
    const TDateTime bar = EncodeDate(2026, 6, 10);
    struct TCase {
      const char* name;
      std::vector<TAdjustmentRec> events;
      ParamArray params;
      double dLine0;
      double dLine1;
    };
    using enum AdjustType;
    const TCase cases[] = {
        {"a dividend ten months before", {Event(ajtDividendo, EncodeDate(2025, 8, 10), 1.0)}, {}, 2, 0},
        {"thirteen months before", {Event(ajtDividendo, EncodeDate(2025, 5, 10), 1.0)}, {}, 0, 0},
        {"not affecting prices", {Event(ajtDividendo, EncodeDate(2025, 8, 10), 1.0, false)}, {}, 0, 0},
        {"a split of 2 after 0.50",
         {Event(ajtDividendo, EncodeDate(2025, 8, 10), 0.5), Event(ajtDesdobramento, EncodeDate(2025, 9, 10), 2)},
         {},
         2,
         0},
        {"four payments annualised",
         {Event(ajtDividendo, EncodeDate(2025, 7, 1), 0.25), Event(ajtDividendo, EncodeDate(2025, 10, 1), 0.25),
          Event(ajtDividendo, EncodeDate(2026, 1, 1), 0.25), Event(ajtDividendo, EncodeDate(2026, 4, 1), 0.25)},
         {IntParam("TypeTime", 2)},
         0.75 / 50 * 100,
         2},
        {"a bonus share by default not", {Event(ajtBonificacao, EncodeDate(2025, 8, 10), 1.0)}, {}, 0, 0},
        {"a bonus share when asked",
         {Event(ajtBonificacao, EncodeDate(2025, 8, 10), 1.0)},
         {IntParam("EventTypeSubsidies", 1)},
         2,
         0},
        {"priority subscription, its key ending in a blank",
         {Event(ajtPrioridadeSubs, EncodeDate(2025, 8, 10), 1.0)},
         {IntParam("EventTypePrioridadeSubs ", 1)},
         2,
         0},
        {"an event after the bar", {Event(ajtDividendo, EncodeDate(2026, 6, 11), 1.0)}, {}, 0, 0},
    };
    std::int32_t nID = 1;
    for (const TCase& c : cases) {
      const TAssetIdentifier AssetID{"DIV" + std::to_string(nID), 'B'};
      Events(AssetID, c.events);
      TCalcIndicatorData* calc = Request(nID++, OneBar(AssetID, bar), itDividendYield, c.params);
      ASSERT_NE(calc, nullptr) << c.name;
      ASSERT_EQ(calc->Values()[0].size(), 1u) << c.name;
      EXPECT_NEAR(calc->Values()[0][0], c.dLine0, 1e-12) << c.name;
      EXPECT_EQ(calc->Values()[1][0], c.dLine1) << c.name;
      Manager().UnrequestIndicatorDataSerie(calc);
    }
  });
}

TEST_F(DividendYield, PastCloseAndUpdates) {
  OnCalc([&] {
    Events(c_Petr, {Event(AdjustType::ajtDividendo, EncodeDate(2026, 3, 1), 2.0)});
    // Over the close of a year before; a bar less than a year after the first bar has none.
    TBarCalcSerie& chart = Serie({{.dtDate = EncodeDate(2025, 6, 1), .dClose = 40},
                                  {.dtDate = EncodeDate(2025, 6, 5), .dClose = 80},
                                  {.dtDate = EncodeDate(2026, 6, 10), .dClose = 50}},
                                 TSerieLevel::lvDay);
    TCalcIndicatorData* calc = Request(1, chart, itDividendYield, {IntParam("TypeTime", 1)});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Values()[0], (std::vector<double>{0, 0, 2.0 / 80 * 100}));
    // An update that changes the last bar's close under the current rule reports that bar.
    TCalcIndicatorData* actual = Request(2, chart, itDividendYield, {});
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->Values()[0], (std::vector<double>{0, 0, 4}));
    chart.ChangeBar(2, {.dtDate = EncodeDate(2026, 6, 10), .dClose = 40});
    EXPECT_EQ(actual->Values()[0], (std::vector<double>{0, 0, 5}));
    EXPECT_EQ(actual->CreateIndicatorValuesRT(1), -1);
    chart.ChangeBar(2, {.dtDate = EncodeDate(2026, 6, 10), .dClose = 50});
  });
}

class QvlARRG : public CriptoFundamentals {};

TEST_F(QvlARRG, QuartersAndForecastAsRows) {
  OnCalc([&] {
    TCalcIndicatorData* calc = Request(1, DailyChart(5), itQvlARRG, {});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->IndType(), itQvlARRG);
    auto& qvl = dynamic_cast<TQvlARRGCalcSGDB&>(*calc);
    for (const std::vector<double>& line : calc->Values()) EXPECT_TRUE(line.empty());
    const double pi = std::numbers::pi;
    const auto quarter = [](double d, double c, TDateTime results) {
      return TQvlQuarter{.dCompanyDirection = d, .dCompanyAcceleration = c, .dtResults = results};
    };
    const std::vector<TQvlQuarter> quarters{quarter(1, 1, 46000), quarter(1, -1, 46090), quarter(0, 0, 46180)};
    const TQuarterForecast forecast{.qvlQuarter = quarter(-1, 1, 46270)};
    qvl.OnARRGData("PETR4", &quarters, &forecast, c_qvlAnswered);
    const TDoubleListArray& v = calc->Values();
    ASSERT_EQ(v[0].size(), 4u);
    EXPECT_DOUBLE_EQ(v[0][0], pi / 4);
    EXPECT_DOUBLE_EQ(v[1][0], 3 * pi / 4);
    EXPECT_EQ(v[3][0], 3);
    EXPECT_DOUBLE_EQ(v[0][1], 3 * pi / 4);
    EXPECT_DOUBLE_EQ(v[1][1], -3 * pi / 4);
    EXPECT_EQ(v[3][1], 1);
    EXPECT_EQ(v[0][2], 0);
    EXPECT_DOUBLE_EQ(v[1][2], pi / 2);
    EXPECT_EQ(v[3][2], 101);
    EXPECT_EQ(v[2][1], 46090);
    // The forecast: direction -1, acceleration 1 is -pi/4, turned pi/4 both ways; no results date.
    EXPECT_DOUBLE_EQ(v[0][3], pi / 4);
    EXPECT_DOUBLE_EQ(v[1][3], pi / 4);
    EXPECT_EQ(v[2][3], -1.0);
    EXPECT_EQ(v[3][3], 2);
    EXPECT_EQ(calc->Progress(), 100);
    // Another ticker or a pending status leaves the lines as they are.
    const std::vector<TQvlQuarter> one{quarter(1, 1, 1)};
    qvl.OnARRGData("VALE3", &one, nullptr, c_qvlAnswered);
    qvl.OnARRGData("PETR4", &one, nullptr, c_qvlPending);
    EXPECT_EQ(v[0].size(), 4u);
    // A forecast whose turned angle passes pi keeps it in line 0 and brings it back in line 1.
    const TQuarterForecast back{.qvlQuarter = quarter(1, -1, 0)};
    qvl.OnARRGData("PETR4", nullptr, &back, c_qvlAnswered);
    ASSERT_EQ(v[0].size(), 1u);
    EXPECT_DOUBLE_EQ(v[0][0], 5 * pi / 4);
    EXPECT_DOUBLE_EQ(v[1][0], -3 * pi / 4);
  });
}

}  // namespace
}  // namespace velmar::test
