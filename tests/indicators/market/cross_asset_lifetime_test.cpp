// Every type of the calculators that read other assets, the crypto metrics among them, comes from an asset's manager,
// computes, and gives back on its end every series and listener it took.
#include <gtest/gtest.h>

#include "calc/calc_data.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/market/cripto_metric_calc_sgdb.h"
#include "indicators/market/market_fixture.h"
#include "series/custom_data_serie.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class CrossAssetLifetime : public TMarketTest {
 protected:
  // What listens to the series of these assets' data.
  static std::int32_t Subscribers(const std::vector<TAssetIdentifier>& assets) {
    // An asset that the loader does not hold, or that has no calculation data yet, counts as 0. A
    // reference first created by a request therefore has to end with no listener for the total to
    // return to its earlier value.
    std::int32_t n = 0;
    for (const TAssetIdentifier& AssetID : assets) {
      TCalcAsset* asset = Loader().GetAsset(AssetID);
      if (!asset || !asset->CalcData()) continue;
      for (const auto& serie : asset->CalcData()->DataSeries()) n += serie->GetTotalSubscriberCount();
    }
    return n;
  }
};

TEST_F(CrossAssetLifetime, EveryTypeComputesAndGivesBackWhatItTook) {
  OnCalc([&] {
    std::vector<QuoteRec> bars;
    for (std::size_t i = 0; i < 30; ++i)
      bars.push_back(TSerieFixture::Bar(TBarCalcSerie::MinuteDate(i), 10, 11, 9, 10.5));
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, bars);
    std::vector<TTestBar> chart;
    for (std::size_t i = 0; i < 30; ++i) chart.push_back(HighLow(i, 11, 9));
    TBarCalcSerie& serie = Serie(chart);
    // One list serves every type. The dominance and metric calculators take the asset from a
    // parameter's key, hence the asset's text as a name with the value 0.
    const ParamArray params{IntParam(c_Vale.ToString(), 0), TextParam("AssetName", c_Vale.ToString()),
                            IntParam("Interval", 1), IntParam("Offset", 1), IntParam("Factor", 1)};
    std::vector<IndicatorType> types{itAssetPriceOverlay,
                                     itComparePrice,
                                     itCorrelation,
                                     itLSPair,
                                     itExchangeEvolution,
                                     itCriptoMarketDominance,
                                     itDividendYield,
                                     itIndexPair,
                                     itBTCSpread,
                                     itBTCPrice,
                                     itETHSpread,
                                     itETHPrice,
                                     itSOLSpread,
                                     itSOLPrice,
                                     itBetaIndex,
                                     itQvlARRGFlat,
                                     itQvlARRG};
    // Metric types are found by walking the whole enumeration, so a new one joins the test by
    // itself.
    for (int n = 0; n < c_nIndicatorTypeCount; ++n) {
      if (TCriptoCalcSGDB::IsMetricType(static_cast<IndicatorType>(n))) types.push_back(static_cast<IndicatorType>(n));
    }
    // Pins both counts, so that a metric type dropped from IsMetricType cannot silently shrink the
    // test. Adding a type here or to the metrics means changing these numbers.
    ASSERT_EQ(types.size(), 17u + 162u);
    // Only listeners on these assets are counted. A calculator that reads a further asset needs it
    // listed here, or a subscription left on it goes unnoticed.
    const std::vector<TAssetIdentifier> touched{c_Vale,           {"BITFUT", 'F'}, {"BTC/BRL", 16}, {"BTC/USD", 16},
                                                {"USD/BRL", 'O'}, {"ETRFUT", 'F'}, {"ETH/BRL", 16}, {"BRL/USD", 'O'},
                                                {"SOLFUT", 'F'},  {"SOL/BRL", 16}, {"IBOV", 'B'}};
    // Both baselines are taken after the data is loaded and before the first request, so what the
    // setup itself holds is not charged to a calculator.
    const std::int64_t nLive = TCalcIndicatorData::LiveCount();
    const std::int32_t nSubscribers = Subscribers(touched);
    for (const IndicatorType type : types) {
      TCalcIndicatorData* calc = Request(1, serie, type, params);
      ASSERT_NE(calc, nullptr) << IndicatorTypeToStr(type);
      EXPECT_EQ(calc->IndType(), type);
      // Asks only that the calculator has lines, not that they hold numbers: c_Vale is the only
      // asset this test loads with bars.
      EXPECT_FALSE(calc->Values().empty()) << IndicatorTypeToStr(type);
      // Ends the calculator before the counts and frees ID 1 for the next type; calc must not be
      // used after this.
      Manager().UnrequestIndicatorDataSerie(calc);
      // The baselines are not renewed between types, so something left behind by one type also
      // fails those after it. The first type named in the output is the one to look at.
      EXPECT_EQ(TCalcIndicatorData::LiveCount(), nLive) << IndicatorTypeToStr(type);
      EXPECT_EQ(serie.GetNotifiableCount(), 0) << IndicatorTypeToStr(type);
      EXPECT_EQ(Subscribers(touched), nSubscribers) << IndicatorTypeToStr(type);
    }
    // Requests may have brought reference assets into the loader; those it now holds go on the
    // fixture's list, and names it does not know are passed over.
    for (const TAssetIdentifier& AssetID : touched) {
      if (AssetID != c_Vale && Loader().GetAsset(AssetID)) m_lstOtherAssets.push_back(AssetID);
    }
  });
}

}  // namespace
}  // namespace velmar::test
