// What calculators read of a bar under a program: every value kind of the program's series as the chart's own series
// gives it, on the calculation thread and on the connector's, and a VWAP that weighs each bar's average price.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "indicators/market/market_fixture.h"
#include "platform/date_time.h"
#include "strategy/vm/language_calc_serie.h"
#include "support/asset_data_fixture.h"
#include "support/strix_fixture.h"

namespace velmar {
namespace {

// Three minute bars. The first two have their closes away from their average prices (financial volume over
// quantity: 3150 / 300 = 10.5 and 1080 / 100 = 10.8) and aggressors and open contracts of their own; the third has
// no quantity at all.
std::vector<QuoteRec> KindBars() {
  const TDateTime ten = EncodeDateTime(2024, 1, 2, 10, 0, 0, 0);
  std::vector<QuoteRec> bars = {test::TSerieFixture::Bar(ten, 10, 12, 9, 11, 3150),
                                test::TSerieFixture::Bar(ten + OneMinute, 11, 11.5, 10, 10.2, 1080),
                                test::TSerieFixture::Bar(ten + 2 * OneMinute, 10, 10.6, 10, 10.3, 0)};
  bars[0].nQtd = 300;
  bars[0].nNegocios = 4;
  bars[0].sAgrVolBuy = 2000;
  bars[0].sAgrVolSell = 1000;
  bars[0].nAgrQtdBuy = 190;
  bars[0].nAgrQtdSell = 95;
  bars[0].nContOpen = 5000;
  bars[1].nQtd = 100;
  bars[1].nNegocios = 2;
  bars[1].sAgrVolBuy = 500;
  bars[1].sAgrVolSell = 580;
  bars[1].nAgrQtdBuy = 46;
  bars[1].nAgrQtdSell = 54;
  bars[1].nContOpen = 5100;
  return bars;
}

struct TKindRow {
  TSerieValueType Kind;
  std::array<double, 3> arValues;  // at the three bars, worked out from KindBars
};

const std::vector<TKindRow>& KindRows() {
  static const std::vector<TKindRow> rows = {
      {0, {11, 10.2, 10.3}},
      {1, {10, 11, 10}},
      {2, {12, 11.5, 10.6}},
      {3, {9, 10, 10}},
      {4, {4, 2, 1}},
      {5, {3150, 1080, 0}},
      {6, {300, 100, 0}},
      {7, {3000, 1080, 0}},
      {8, {285, 100, 0}},
      {9, {5000, 5100, 0}},
      {10, {32.0 / 3, 31.7 / 3, 10.3}},
      {11, {42.0 / 4, 42.7 / 4, 40.9 / 4}},
      {12, {10.5, 10.75, 10.3}},
      {13, {43.0 / 4, 41.9 / 4, 41.2 / 4}},
      {14, {10.5, 10.8, 10.3}},  // the last without a quantity: its typical price, (10.6 + 10 + 10.3) / 3
      {15, {11, 10.2, 10.3}},
      {255, {11, 10.2, 10.3}},
  };
  return rows;
}

class StrixCalcSerieKindsOnTheCalcThread : public test::TMarketTest {};

TEST_F(StrixCalcSerieKindsOnTheCalcThread, EveryKindReadsWhatTheChartsSeriesReads) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& chart = Load(TSerieLevel::lvMinute, KindBars());
    ASSERT_EQ(chart.GetSize(), 3);
    TLanguageCalcSerie view(chart);
    for (std::int32_t bar = 0; bar < 3; ++bar) {
      ASSERT_TRUE(chart.GoToIndex(bar));
      ASSERT_TRUE(view.GoToIndex(bar));
      for (const TKindRow& row : KindRows()) {
        const double expected = row.arValues[static_cast<std::size_t>(bar)];
        const std::string where = "kind " + std::to_string(row.Kind) + " bar " + std::to_string(bar);
        EXPECT_DOUBLE_EQ(chart.GetValueByType(row.Kind), expected) << where;
        chart.SetCurrIndex((bar + 1) % 3);
        EXPECT_DOUBLE_EQ(view.GetValueByType(row.Kind), expected) << where;
        EXPECT_EQ(chart.CurrIndex(), (bar + 1) % 3) << "the program's cursor stays, " << where;
        chart.SetCurrIndex(bar);
      }
    }
    double value = -1;
    EXPECT_FALSE(chart.GetBasicValue(3, value, 14));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(chart.GetBasicValue(-1, value, 0));
  });
}

class StrixCalcSerieKindsOnTheConnector : public test::TAssetDataTest {
 protected:
  StrixCalcSerieKindsOnTheConnector() { RegisterClassicCalculators(); }

  // A minute view of the asset that holds the bars; it registers first, so that the delivery reaches it.
  TCustomPriceSGDB& Minutes(const std::vector<QuoteRec>& bars) {
    chart =
        std::make_unique<TCustomPriceSGDB>(&data, TSerieLevel::lvMinute, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    Deliver(TDataSerieIdentifier{asset.AssetID(), TSerieLevel::lvMinute, 1, 1}, bars);
    return *chart;
  }

  std::unique_ptr<TCustomPriceSGDB> chart;
};

TEST_F(StrixCalcSerieKindsOnTheConnector, EveryKindReadsWhatTheChartsSeriesReads) {
  TCustomPriceSGDB& serie = Minutes(KindBars());
  ASSERT_EQ(serie.Count(), 3);
  TLanguageCalcSerie view(serie);
  serie.SetCurrIndex(0);
  for (std::int32_t bar = 0; bar < 3; ++bar) {
    ASSERT_TRUE(view.GoToIndex(bar));
    for (const TKindRow& row : KindRows()) {
      EXPECT_DOUBLE_EQ(view.GetValueByType(row.Kind), row.arValues[static_cast<std::size_t>(bar)])
          << "kind " << int{row.Kind} << " bar " << bar;
    }
  }
  EXPECT_EQ(serie.CurrIndex(), 0) << "the program's cursor stays";
  double value = -1;
  EXPECT_FALSE(serie.GetBasicValue(3, value, 14));
  EXPECT_EQ(value, 0);
}

// Two days of minute bars whose closes are not their average prices. VWAP restarts each day; the weekly and the monthly
// take both days, which share a week and a month.
TEST_F(StrixCalcSerieKindsOnTheConnector, TheVwapsWeighEachBarsAveragePriceByItsQuantity) {
  const TDateTime day = EncodeDateTime(2024, 1, 2, 10, 0, 0, 0);
  std::vector<QuoteRec> bars;
  const auto add = [&](TDateTime date, double close, double volume, std::int64_t quantity) {
    QuoteRec bar = test::TSerieFixture::Bar(date, close, close, close, close, volume);
    bar.nQtd = quantity;
    bars.push_back(bar);
  };
  add(day, 10, 1030, 100);                  // average 10.3
  add(day + OneMinute, 12, 3450, 300);      // 11.5
  add(day + 2 * OneMinute, 11, 1090, 100);  // 10.9
  add(day + 1, 20, 4100, 200);              // 20.5
  add(day + 1 + OneMinute, 17, 1680, 100);  // 16.8
  TCustomPriceSGDB& serie = Minutes(bars);
  ASSERT_EQ(serie.Count(), 5);

  const auto compiled = test::CompileStrix("BEGIN Plot(VWAP(1)); Plot2(VWAPWeekly); Plot3(VWAPMonthly); END");
  ASSERT_TRUE(compiled.bParsed);
  test::TRecordingMachine vm;
  test::TStrixSerie result;
  vm.SetDataSerie(&serie);
  vm.SetResultSerie(&result);
  vm.AddProgram(compiled.Description.get());
  for (std::int32_t bar = 0; bar < serie.Count(); ++bar) {
    result.SetBar(bar);
    vm.SetCurrentPos(bar);
    ASSERT_TRUE(vm.Run());
  }
  // The day's financial volume over its quantity: 1030 / 100; 4480 / 400; 5570 / 500; then 4100 / 200 and 5780 / 300.
  // Weighing the closes instead would give 10, 11.5, 11.4, 20 and 19.
  const std::vector<double> daily = {10.3, 11.2, 11.14, 20.5, 5780.0 / 300};
  // Both days: 9670 / 700 and 11350 / 800 after the first.
  const std::vector<double> both = {10.3, 11.2, 11.14, 9670.0 / 700, 11350.0 / 800};
  const std::array<std::pair<int, const std::vector<double>*>, 3> lines = {{{0, &daily}, {1, &both}, {2, &both}}};
  for (const auto& [line, expected] : lines) {
    const std::vector<double> plotted = result.Line(line);
    ASSERT_EQ(plotted.size(), expected->size()) << "line " << line;
    for (std::size_t i = 0; i < plotted.size(); ++i)
      EXPECT_NEAR(plotted[i], (*expected)[i], 1e-12) << "line " << line << " bar " << i;
  }
}

}  // namespace
}  // namespace velmar
