// The divergence detector with the RSI alone: a higher high with a lower RSI completes the pivot's entry, hidden mode
// does not see it, and a pivot that an update no longer confirms is erased in place.
#include <gtest/gtest.h>

#include "indicators/market/divergence_detector_calc_sgdb.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

using DivergenceDetector = TMarketTest;

// Bars half a point above and below their closes.
std::vector<TTestBar> Bars(const std::vector<double>& closes) {
  std::vector<TTestBar> bars;
  for (const double close : closes) {
    bars.push_back({.dtDate = TBarCalcSerie::MinuteDate(bars.size()),
                    .dOpen = close,
                    .dHigh = close + 0.5,
                    .dLow = close - 0.5,
                    .dClose = close,
                    .dVolume = 1000});
  }
  return bars;
}

// A steady rise to the top of 26 at bar 15, a fall to the low at bar 17, and a slow climb to a higher top of 26.2
// at bar 23 with an RSI that no longer follows.
std::vector<double> Closes() {
  std::vector<double> closes;
  for (int i = 0; i < 15; ++i) closes.push_back(10 + i);
  for (const double close : {26.0, 22.0, 20.0, 21.0, 22.0, 23.0, 24.0, 25.0, 26.2, 25.8, 25.9}) closes.push_back(close);
  return closes;
}

ParamArray RSIOnly(bool bHidden) {
  ParamArray params{IntParam("PivotLeft", 2), IntParam("PivotRight", 2), IntParam("ShowHidden", bHidden ? 1 : 0)};
  for (const char* name : {"MACD", "MACDH", "CCI", "Stoch", "Momentum", "OBV", "DIOSC", "VWMACD", "Chaikin", "MFI"}) {
    params.push_back(IntParam(name, 0));
  }
  return params;
}

TEST_F(DivergenceDetector, AHigherHighWithALowerRSI) {
  const double d15 = TBarCalcSerie::MinuteDate(15);
  const double d17 = TBarCalcSerie::MinuteDate(17);
  const double d23 = TBarCalcSerie::MinuteDate(23);
  struct TCase {
    bool bHidden;
    std::vector<double> line;
  };
  // The top at 15, the low at 17, the top at 23; regular mode completes the first top's entry at bar 23.
  const TCase cases[] = {
      {false, {d15, 0, 26.5, 1, d23, 0, 26.7, d17, 0, 19.5, 0, 0, 0, 0, d23, 0, 26.7, 0, 0, 0, 0}},
      {true, {d15, 0, 26.5, 0, 0, 0, 0, d17, 0, 19.5, 0, 0, 0, 0, d23, 0, 26.7, 0, 0, 0, 0}},
  };
  std::int32_t nMainID = 1;
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(Bars(Closes()));
      auto* detector =
          dynamic_cast<TDivergenceDetectorCalcSGDB*>(Request(nMainID, serie, itDivergenceDetector, RSIOnly(c.bHidden)));
      ASSERT_NE(detector, nullptr);
      EXPECT_EQ(detector->OscillatorBits(), 1);
      EXPECT_EQ(detector->Tolerance(), 0.001);
      ExpectLines(detector->Values(), {c.line}, c.bHidden ? "hidden" : "regular");
      EXPECT_EQ(detector->LastIndexCalc(), 26 - 2 - 1);
      double value = 0;
      ASSERT_TRUE(detector->GetBasicItem(15, value, 0));
      EXPECT_EQ(value, 1.0);
      ASSERT_TRUE(detector->GetBasicItem(17, value, 0));
      EXPECT_EQ(value, -1.0);
      ASSERT_TRUE(detector->GetBasicItem(16, value, 0));
      EXPECT_EQ(value, 0);
      EXPECT_FALSE(detector->GetBasicItem(15, value, 2));
      // Bar 23 completes the first top's entry and starts its own.
      ASSERT_TRUE(detector->GetBasicItem(23, value, 1));
      EXPECT_EQ(value, c.bHidden ? 0 : 1.0);
      ASSERT_TRUE(detector->GetBasicItem(23, value, 0));
      EXPECT_EQ(value, 1.0);
      Manager().UnrequestIndicatorDataSerie(nMainID++);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
    });
  }
}

TEST_F(DivergenceDetector, APivotNoLongerConfirmedIsErased) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Bars(Closes()));
    TCalcIndicatorData* detector = Request(1, serie, itDivergenceDetector, RSIOnly(false));
    ASSERT_EQ(detector->Values()[0].size(), 21u);
    // Bar 16 now reaches above the top of bar 15, which is no pivot any more.
    TTestBar bar = serie.Bars()[16];
    bar.dHigh = 27;
    serie.ChangeBar(16, bar);
    const std::vector<double>& line = detector->Values()[0];
    ASSERT_GE(line.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(line[k], 0) << k;
  });
}

TEST_F(DivergenceDetector, WithoutItsAssetPivotsWithNoOscillators) {
  OnCalc([&] {
    // A series of no valid asset, which the calculation thread cannot have.
    TBarCalcSerie serie(Bars(Closes()), TSerieLevel::lvMinute);
    serie.SetAssetID({"", 'B'});
    TCalcIndicatorPtr detector = TCalcIndicatorManager::CreateIndicatorByType(
        TCalcIndicatorManager::NewIndicatorID(), &serie, itDivergenceDetector, RSIOnly(false),
        TBaseSerieReference::bsrNone);
    ASSERT_NE(detector, nullptr);
    auto& divergences = dynamic_cast<TDivergenceDetectorCalcSGDB&>(*detector);
    EXPECT_EQ(divergences.OscillatorBits(), 0);
    EXPECT_EQ(divergences.Tolerance(), 0.001);
    // The three pivots, none completed.
    EXPECT_EQ(detector->Values()[0].size(), 21u);
    EXPECT_EQ(detector->Values()[0][3], 0);
    EXPECT_EQ(detector->Progress(), 100);
  });
}

}  // namespace
}  // namespace velmar::test
