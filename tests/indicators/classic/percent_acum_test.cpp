// The accumulations over the whole series, worked out by hand, and a view of the calculation thread deflated by an
// inflation index through them.
#include <gtest/gtest.h>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "core/translator.h"
#include "indicators/classic/percent_acum_calc_sgdb.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// Checks two running accumulations against hand-made numbers on a plain bar series, then a daily
// price view that deflates its prices by such an accumulation. For the view, the fixture loads the
// closes of a rate index and of a stock; the view under test compounds the first through its own
// percent indicator and applies the result to the second.
struct TPercentCase {
  std::vector<double> percentages;
  std::vector<double> expected;
};

TEST(PercentAcum, CompoundsThePercentagesOfTheCloses) {
  // The closes are read as percentages and compounded, not added: 50 and then -50 give 1.5 × 0.5 -
  // 1 = -25 %. An empty series gives one empty line.
  const TPercentCase cases[] = {
      {{10, 10}, {10, 21}},
      {{50, -50}, {50, -25}},
      {{0, 0, 0}, {0, 0, 0}},
      {{}, {}},
  };
  for (const TPercentCase& c : cases) {
    TBarCalcSerie serie(c.percentages);
    ExpectLines(Calculator(itPercentAcum, serie, {})->Values(), {c.expected}, std::to_string(c.percentages.size()));
  }
  TBarCalcSerie serie({10, 10});
  auto percent = Calculator(itPercentAcum, serie, {});
  serie.AddBar(-10);  // 1.21 · 0.9 - 1
  ExpectLines(percent->Values(), {{10, 21, 8.9}}, "a new bar");
  // A change in the first bar runs through all later ones: 0, then 10, then 1.1 × 0.9 - 1 = -1 %.
  serie.ChangeBar(0, TBarCalcSerie::BarAt(0, 0));
  ExpectLines(percent->Values(), {{0, 10, -1}}, "the first bar changed");
}

// The open takes the close's value, since these cases turn only on the distance between high and
// low.
TTestBar Range(std::size_t i, double high, double low, double close) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = close, .dHigh = high, .dLow = low, .dClose = close};
}

// Ranges 2, 1 and 3 give 0, (2 + 1) / 1 and (2 + 1 + 3) / 2.
TEST(CumulativeMeanRange, DividesTheSumOverBarsZeroToIByI) {
  TBarCalcSerie serie({Range(0, 12, 10, 10), Range(1, 11, 10, 10), Range(2, 10, 7, 10)}, TSerieLevel::lvMinute);
  auto cmr = Calculator(itCMR, serie, {});
  // Bar 0 would divide by zero and gets 0 instead.
  ExpectLines(cmr->Values(), {{0, 3, 3}}, "full");
  EXPECT_EQ(cmr->CreateIndicatorValuesRT(1), 0);
  // Only the last value moves, to (2 + 1 + 5) / 2 = 4.
  serie.ChangeBar(2, Range(2, 10, 5, 10));  // a range of 5
  ExpectLines(cmr->Values(), {{0, 3, 4}}, "the last bar");
  EXPECT_EQ(cmr->CreateIndicatorValuesRT(2), 2);
  // Index 3 lies past the last bar, so there is nothing to calculate and the answer is -1.
  EXPECT_EQ(cmr->CreateIndicatorValuesRT(3), -1);
}

// A daily view of PETR4 deflated by the accumulated rates of an inflation index.
class InflationIndexedView : public TEngineTest {
 protected:
  InflationIndexedView() {
    AddStock(c_Petr);
    AddStock(c_Ipca);
    OnCalc([this] {
      RegisterClassicCalculators();
      for (const TAssetIdentifier& id : {c_Petr, c_Ipca}) Loader().CreateData(*Loader().GetAsset(id));
      TNewTickerInfo info = TTestLoader::StockInfo(c_Ipca.strTicker);
      // The segment marks the asset as a rate index, whose closes are percentages to accumulate.
      // It is written through Translate so that it matches the text in the language in use.
      info.strSegmento = Translate("CustomCalcPriceSGDBU", "Inflation");
      Loader().GetAsset(c_Ipca)->AddDescription(info);
      m_Index = DailyView(c_Ipca, {10, 10});
      m_Prices = DailyView(c_Petr, {100, 121});
    });
    Flush();
  }
  // The views are released inside OnCalc, where they were made, and before the base class is torn
  // down.
  ~InflationIndexedView() override {
    OnCalc([this] {
      m_Prices.reset();
      m_Index.reset();
    });
  }

  static std::unique_ptr<TCustomCalcPriceSGDB> DailyView(const TAssetIdentifier& id, std::vector<double> closes,
                                                         const TAssetIndexer* indexer = nullptr) {
    auto view =
        std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(id)->CalcData(), false,
                                               TFrequencySerieUpdate::fsuRealTime, indexer, 1, 1, TSerieLevel::lvDay);
    // Without closes nothing is loaded, and the view shows the days already held by m_Prices. That
    // is how the tests put an indexed view over the same prices.
    if (!closes.empty()) {
      std::vector<DailyQuoteRec> days;
      for (const double close : closes) {
        // Days run on from 8 June, one per close, so the index and the prices fall on the same
        // dates.
        days.push_back(TSerieFixture::Day(June(8 + static_cast<int>(days.size())), close, close, close, close));
      }
      TSerieFixture::Load<DailyQuoteRec>(*view->DataSerie(), days);
    }
    view->RefreshData();
    return view;
  }

  inline static const TAssetIdentifier c_Ipca{"IPCA", 'B'};
  TCalcDataRefusalLifted m_Lifted;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Index;   // keeps the index's days loaded
  std::unique_ptr<TCustomCalcPriceSGDB> m_Prices;  // keeps the prices loaded
};

// Rates 10 and 10 accumulate to 10 % and 21 %: 100 / 1.1 · 1.21 and 121 / 1.21 · 1.21.
TEST_F(InflationIndexedView, ShowsThePricesInTheLastDaysMoney) {
  OnCalc([] {
    const TAssetIndexer inflation{c_Ipca, TIndexingType::itDivision, 1, 1};
    auto view = DailyView(c_Petr, {}, &inflation);
    ASSERT_TRUE(view->IsIndexed());
    ASSERT_NE(view->PercentIndex(), nullptr);
    ExpectLines(view->PercentIndex()->Values(), {{10, 21}}, "accumulated");
    // The multiplier is the last accumulated value as a percentage, not the factor 1.21.
    EXPECT_NEAR(view->IndexMultiply(), 21, 1e-9);
    EXPECT_EQ(view->IndexAssetID(), c_Ipca);
    EXPECT_TRUE(view->GetName().ends_with("/IPCA")) << view->GetName();
    view->PriorAll();
    // Close() gives the deflated price, while CloseRaw() still gives the stored one.
    EXPECT_DOUBLE_EQ(view->Close(), 110);
    EXPECT_DOUBLE_EQ(view->CloseRaw(), 100);
    view->Next();
    EXPECT_DOUBLE_EQ(view->Close(), 121);
    // Stepping back has to give the same price as before, so the deflation follows the position
    // and does not pile up.
    view->Prior();
    EXPECT_DOUBLE_EQ(view->Close(), 110);

    // Another index in its place leaves nothing of the first.
    const std::int64_t nLive = TCalcIndicatorData::LiveCount();
    // The stock has no rate segment, so no percent indicator takes the old one's place, and the
    // live count falls by exactly one.
    view->SetIndex(c_Petr, true, TIndexingType::itDivision, 1, 1);
    EXPECT_EQ(view->PercentIndex(), nullptr);
    EXPECT_EQ(TCalcIndicatorData::LiveCount(), nLive - 1);
    view.reset();
  });
}

// An index without days changes nothing.
TEST_F(InflationIndexedView, AnIndexWithoutRatesLeavesThePrices) {
  OnCalc([] {
    const TAssetIdentifier empty{"IGPM", 'B'};
    // This asset was not added by the fixture, so the lookup is told to create it.
    TCalcAsset* asset = Loader().GetAsset(empty, {.bCreateAsset = true});
    ASSERT_NE(asset, nullptr);
    Loader().CreateData(*asset);
    TNewTickerInfo info = TTestLoader::StockInfo(empty.strTicker);
    info.strSegmento = Translate("CustomCalcPriceSGDBU", "Interest");
    asset->AddDescription(info);
    const TAssetIndexer interest{empty, TIndexingType::itDivision, 1, 1};
    auto view = DailyView(c_Petr, {}, &interest);
    // The percent indicator exists even though it has no values, and the price must then pass
    // through undivided.
    ASSERT_NE(view->PercentIndex(), nullptr);
    view->PriorAll();
    EXPECT_DOUBLE_EQ(view->Close(), 100);
    view.reset();
  });
}

}  // namespace
}  // namespace velmar::test
