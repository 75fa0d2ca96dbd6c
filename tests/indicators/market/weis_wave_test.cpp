// The Weis wave over the asset's minute bars: the ramps of aggressor imbalance between the detector's pivots, their
// update from the open wave, and the table of the latest rising and falling waves.
#include <gtest/gtest.h>

#include "indicators/market/market_fixture.h"
#include "indicators/market/top_bottom_detector_calc_sgdb.h"
#include "indicators/market/weis_wave_calc_sgdb.h"

namespace velmar {

// Plants pivots in a detector's line, to reach what the detector itself never draws.
struct TCalcIndicatorDataProbe {
  static std::vector<double>& Line(TCalcIndicatorData& Calculator) { return Calculator.m_arValues[0]; }
};

namespace test {
namespace {

using enum IndicatorType;

using WeisWave = TMarketTest;

struct TWaveBar {
  double dHigh;
  double dLow;
  std::int64_t nBuy;  // aggressor quantities
  std::int64_t nSell;
  std::int64_t nQtd = 0;
};

// Minute bar i, opened one above its low.
QuoteRec Bar(std::size_t i, const TWaveBar& b) {
  QuoteRec bar = TSerieFixture::Bar(TBarCalcSerie::MinuteDate(i), b.dLow + 1, b.dHigh, b.dLow, (b.dHigh + b.dLow) / 2);
  bar.nAgrQtdBuy = b.nBuy;
  bar.nAgrQtdSell = b.nSell;
  bar.nQtd = b.nQtd;
  return bar;
}

std::vector<QuoteRec> Bars(const std::vector<TWaveBar>& bars) {
  std::vector<QuoteRec> items;
  for (const TWaveBar& b : bars) items.push_back(Bar(items.size(), b));
  return items;
}

ParamArray Period(std::int64_t nPeriod) { return {IntParam("nPeriod", nPeriod)}; }

TEST_F(WeisWave, RampsOfImbalanceBetweenPivots) {
  OnCalc([&] {
    // With two counter bars the top of 12 (bar 1) and the bottom of 9 (bar 3) are the pivots. The imbalances
    // 3, 4 | 6, 0 | 8, 3: the first wave counts up, the second down from the top, the open one up from the bottom.
    Load<QuoteRec>(
        TSerieLevel::lvMinute,
        Bars({{10, 8, 5, 2}, {12, 10, 4, 8}, {11, 9.5, 1, 7}, {10.5, 9, 6, 6}, {11, 9.2, 9, 1}, {13, 11, 2, 5}}));
    auto* wave = dynamic_cast<TWeisWaveCalcSGDB*>(RequestMinutes(1, itWeisWave, Period(2)));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(wave->Detector(), nullptr);
    EXPECT_EQ(wave->Detector()->Period(), 2);
    ExpectLines(wave->Values(), {{3.5, 7, -3, -6, 5.5, 11}}, "full");
    EXPECT_EQ(wave->Progress(), 100);

    // A new bar lengthens the open wave from its first bar: 8 + 3 + 2 over three bars.
    Arrive(TSerieLevel::lvMinute, Bar(6, {14, 12, 3, 1}));
    ExpectLines(wave->Values(), {{3.5, 7, -3, -6, 13.0 / 3, 26.0 / 3, 13}}, "new bar");
    EXPECT_EQ(wave->CreateIndicatorValuesRT(6), -1);  // nothing changed since

    // Dropped, it gives its detector back.
    EXPECT_EQ(Manager().IndicatorCount(), 2);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);

    // Without a pivot one ramp runs over the whole series to its total.
    Load<QuoteRec>(TSerieLevel::lvMinute, Bars({{10, 9, 4, 0}, {11, 10, 0, 2}, {12, 11, 3, 3}}));
    ExpectLines(RequestMinutes(2, itWeisWave, Period(1))->Values(), {{2, 4, 6}}, "no pivot");
  });
}

// Ten alternating pivots with P = 1: tops at bars 1, 3, 5, 7, 9 and bottoms at 2, 4, 6, 8, 10.
std::vector<TWaveBar> Zigzag() {
  const double highs[] = {10, 12, 11, 13, 12, 14, 13, 15, 14, 16, 15, 15.5};
  const double lows[] = {9, 11, 8, 10, 7, 9, 6, 8, 5, 7, 6.5, 6.8};
  std::vector<TWaveBar> bars;
  for (std::size_t i = 0; i < std::size(highs); ++i) {
    bars.push_back({highs[i], lows[i], 0, 0, 10 * static_cast<std::int64_t>(i + 1)});
  }
  return bars;
}

TEST_F(WeisWave, TableOfTheLatestWaves) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& serie = Load<QuoteRec>(TSerieLevel::lvMinute, Bars(Zigzag()));
    TCalcIndicatorData* table = RequestMinutes(1, itWeisWaveForm, Period(1));
    ASSERT_NE(table, nullptr);
    auto* wave = dynamic_cast<TWeisWaveCalcSGDB*>(table);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(wave->Detector(), nullptr);
    ExpectLines(wave->Detector()->Values(), {{0, 12, 8, 13, 7, 14, 6, 15, 5, 16, 6.5, 0}}, "pivots");
    // Walking back from the last bar: a wave's quantity runs from the bar after its older pivot to its newer one,
    // its travel from the open of its first bar (one above that bar's low) to the newer pivot, in ticks here.
    const double tick = serie.PriceIncrement();
    ASSERT_GT(tick, 0);
    const auto ticks = [&](std::vector<double> points) {
      for (double& value : points) value /= tick;
      return points;
    };
    ExpectLines(table->Values(), {{100, 80, 60, 110, 90, 70}, ticks({8, 6, 4, 1, 1, 1}), {}}, "table");
    EXPECT_EQ(table->Progress(), 100);

    // A new low confirms the top of 15.5: a rising wave enters first and the oldest rising one drops out.
    Arrive(TSerieLevel::lvMinute, Bar(12, {14, 5.5, 0, 0, 130}));
    ExpectLines(wave->Detector()->Values(), {{0, 12, 8, 13, 7, 14, 6, 15, 5, 16, 6.5, 15.5, 0}}, "new pivot");
    ExpectLines(table->Values(), {{120, 100, 80, 110, 90, 70}, ticks({7.7, 8, 6, 1, 1, 1}), {}}, "update");
    // The same newest pivot changes nothing.
    EXPECT_EQ(table->CreateIndicatorValuesRT(12), -1);

    // Equal pivot prices make every wave a falling one: the group takes three and the rest are left out.
    std::vector<double>& pivots =
        TCalcIndicatorDataProbe::Line(*const_cast<TTopBottomDetectorCalcSGDB*>(wave->Detector()));
    pivots.assign(pivots.size(), 10);
    pivots.front() = pivots.back() = 0;
    table->CreateIndicatorValues();
    ExpectLines(table->Values(), {{0, 0, 0, 120, 110, 100}, ticks({0, 0, 0, 2.2, 2.5, 2}), {}}, "equal pivots");
  });
}

TEST_F(WeisWave, WithoutAPivotDetectorNothingIsDrawn) {
  OnCalc([&] {
    // A series of no valid asset, which the calculation thread cannot have: no detector can be had.
    TBarCalcSerie serie({10, 11, 12});
    serie.SetAssetID({"", 'B'});
    for (const IndicatorType type : {itWeisWave, itWeisWaveForm}) {
      TCalcIndicatorPtr wave = TCalcIndicatorManager::CreateIndicatorByType(
          TCalcIndicatorManager::NewIndicatorID(), &serie, type, Period(1), TBaseSerieReference::bsrNone);
      ASSERT_NE(wave, nullptr);
      EXPECT_EQ(dynamic_cast<TWeisWaveCalcSGDB&>(*wave).Detector(), nullptr);
      for (const std::vector<double>& line : wave->Values()) EXPECT_TRUE(line.empty());
      EXPECT_EQ(wave->Progress(), 100);
      serie.AddBar(13);
      EXPECT_EQ(wave->CreateIndicatorValuesRT(3), -1);
    }
  });
}

}  // namespace
}  // namespace test
}  // namespace velmar
