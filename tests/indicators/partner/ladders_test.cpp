// The calculators over ladders of Nerav lines and over the Vessak fractal, and the Vyk and Skav calculators, through
// an asset's manager on the real calculation thread.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/partner_fixture.h"
#include "indicators/partner/vol_skav_index_calc.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class Ladders : public TPartnerTest {};

TTestBar Swing(int i, double dExtra = 0) {
  const double close = 50 + 4 * std::sin(i * 0.11) + 1.5 * std::sin(i * 0.7) + dExtra;
  return {.dtDate = TBarCalcSerie::MinuteDate(static_cast<std::size_t>(i)),
          .dOpen = close - 0.2,
          .dHigh = close + 0.6,
          .dLow = close - 0.5,
          .dClose = close,
          .dVolume = 1000.0 + i};
}

std::vector<TTestBar> Swings(int count) {
  std::vector<TTestBar> bars;
  for (int i = 0; i < count; ++i) bars.push_back(Swing(i));
  return bars;
}

TEST_F(Ladders, ACalculatorWithoutItsAssetsManagerKeepsEmptyLines) {
  const IndicatorType types[] = {itNerav,       itNeravSerie,    itNeravRoc,    itNeravRocSerie,   itRocNerav,
                                 itVessak,      itNeravBand,     itNeravSar,    itVessakNeravSar,  itNeravSuperSar,
                                 itPVPC,        itPVPCFull,      itVessakBanda, itVessakDecisao,   itVolSkavIndex,
                                 itVykCloud,    itVykZones,      itMACDVyk,     itMACDVykIntraday, itSepkin,
                                 itZorvikPower, itZorvikPowerAvg};
  OnCalc([&] {
    // No calculation asset of this ticker: no manager serves the sub-calculators.
    TBarCalcSerie serie(Swings(40), TSerieLevel::lvMinute);
    serie.SetAssetID({});
    for (const IndicatorType type : types) {
      TCalcIndicatorPtr calculator = Calculator(type, serie, {});
      ASSERT_NE(calculator, nullptr) << Ord(type);
      for (const auto& line : calculator->Values()) EXPECT_TRUE(line.empty()) << Ord(type);
      EXPECT_EQ(calculator->Progress(), 100) << Ord(type);
      serie.AddBar(Swing(40));
      for (const auto& line : calculator->Values()) EXPECT_TRUE(line.empty()) << Ord(type);
    }
  });
}

TEST_F(Ladders, TheBandBeforeItsWidthIsTheNeravLineAndTheDisplayTypesChangeNothing) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Swings(200));
    TCalcIndicatorData* band = Request(1, serie, itNeravBand, {});
    TCalcIndicatorData* shown = Request(2, serie, itNeravBand, {IntParam("itType", Ord(itNeravBandSAR))});
    TCalcIndicatorData* nerav8 = Request(3, serie, itNerav, {IntParam("nPeriod", 8)});
    TCalcIndicatorData* nerav2 = Request(4, serie, itNerav, {IntParam("nPeriod", 2)});
    ASSERT_EQ(band->Values().size(), 54U);
    ExpectLines(shown->Values(), band->Values(), "itType 404");
    // Before bar 305 the width is 0: line 0, the upper envelope of interval 8, is its Nerav line, and line 27 too.
    EXPECT_NEAR(band->Values()[0].back(), nerav8->Values()[0].back(), 1e-12);
    EXPECT_NEAR(band->Values()[27].back(), nerav8->Values()[0].back(), 1e-12);
    // Line 1 flags the Nerav of 8 above that of 2; the flag is 1 or nothing.
    const double flag = nerav8->Values()[0].back() > nerav2->Values()[0].back() ? 1 : NoValue;
    EXPECT_EQ(band->Values()[1].back(), flag);
    EXPECT_EQ(band->Values()[28].back(), flag == 1 ? NoValue : 1);
    // Bars where the Nerav of 8 has no value yet are left unwritten.
    EXPECT_EQ(band->Values()[0][10], 0);
    // The interval of 2584 has no value in 200 bars: its envelopes and every flag on them are empty.
    EXPECT_EQ(band->Values()[24].back(), NoValue);
    EXPECT_EQ(band->Values()[25].back(), NoValue);
    for (std::int32_t id = 1; id <= 4; ++id) Manager().UnrequestIndicatorDataSerie(id);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

// An update that covers the last bar, already seen, and a new one: the framework hears of both at once when trades
// of the two bars arrive in one batch.
void CoverLastAndNew(TBarCalcSerie& serie, TCalcIndicatorData& calculator, const TTestBar& last, const TTestBar& next) {
  serie.RemoveNotifiable(&calculator, false);
  const auto nLast = static_cast<std::size_t>(serie.GetSize() - 1);
  serie.ChangeBar(nLast, last);
  serie.AddBar(next);
  calculator.OnNewData(&serie, static_cast<std::int32_t>(nLast), TDataChangeAction::caAdded, 0);
  serie.AddNotifiable(&calculator, calculator.Priority());
}

TEST_F(Ladders, RepeatedLastBarsAndAnUpdateOverTheLastAndANewBarEqualAFullPass) {
  struct TCase {
    const char* name;
    IndicatorType type;
    ParamArray params;
  };
  const TCase cases[] = {
      {"band", itVessakBanda, {IntParam("nFractal", 5), IntParam("nBand1", 2), IntParam("nBand2", 4)}},
      {"decision", itVessakDecisao, {IntParam("nFractal", 5), IntParam("nBand1", 2), IntParam("nBand2", 4)}},
      {"SAR", itNeravSar, {}},
      {"super SAR", itNeravSuperSar, {}},
  };
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(Swings(150));
      TCalcIndicatorData* live = Request(1, serie, c.type, c.params);
      ASSERT_NE(live, nullptr) << c.name;
      for (const double extra : {0.3, -0.4, 0.1}) serie.ChangeBar(149, Swing(149, extra));
      ExpectLines(live->Values(), FullLines(serie, c.type, c.params), std::string(c.name) + " repeated");
      CoverLastAndNew(serie, *live, Swing(149, 0.2), Swing(150));
      ExpectLines(live->Values(), FullLines(serie, c.type, c.params), std::string(c.name) + " last and new");
      EXPECT_FALSE(live->Values()[0].empty()) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
      EXPECT_EQ(Manager().IndicatorCount(), 0) << c.name;
    });
  }
}

TEST_F(Ladders, TheVessakBandsStandTheDefaultDistancesBehindTheFractal) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Swings(500));
    TCalcIndicatorData* band = Request(1, serie, itVessakBanda, {});
    TCalcIndicatorData* vessak = Request(2, serie, itVessak, {IntParam("nPeriod", 17)});
    const auto fractal = static_cast<std::int32_t>(vessak->Values()[0].size()) - 13;
    // The fast line of interval 2 is 7 shorter than the fractal, band 1 (17) 71 and band 2 (72) 304.
    EXPECT_EQ(std::ssize(band->Values()[0]), fractal - 7);
    EXPECT_EQ(std::ssize(band->Values()[1]), fractal - 71);
    EXPECT_EQ(std::ssize(band->Values()[2]), fractal - 304);
    EXPECT_EQ(band->Values()[3].size(), band->Values()[2].size());
    // A signal repeats the fast line or shows -1.
    for (std::size_t p = 0; p < band->Values()[4].size(); ++p) {
      const double fast = band->Values()[0][band->Values()[0].size() - band->Values()[4].size() + p];
      EXPECT_TRUE(band->Values()[4][p] == -1 || band->Values()[4][p] == fast);
      EXPECT_FALSE(band->Values()[4][p] != -1 && band->Values()[5][p] != -1);
    }
    TCalcIndicatorData* decision = Request(3, serie, itVessakDecisao, {});
    ASSERT_EQ(decision->Values().size(), 2U);
    EXPECT_FALSE(decision->Values()[0].empty());
  });
}

TEST_F(Ladders, TheSkavIndexIsTheDistanceFromTheAverageInUnitsOfVolatility) {
  EXPECT_NEAR(TVolSkavIndexCalc::IndexValue(110, 100, 5), 200, 1e-9);
  EXPECT_NEAR(TVolSkavIndexCalc::IndexValue(90, 100, 5), 200, 1e-9);
  EXPECT_EQ(TVolSkavIndexCalc::IndexValue(100, 100, 5), 0);
  EXPECT_EQ(TVolSkavIndexCalc::IndexValue(110, 0, 5), 0);
  EXPECT_EQ(TVolSkavIndexCalc::IndexValue(110, 100, 0), 0);
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Swings(80));
    TCalcIndicatorData* skav = Request(1, serie, itVolSkavIndex, {});
    // The volatility, the price average and the average of the volatility.
    EXPECT_EQ(Manager().IndicatorCount(), 4);
    EXPECT_FALSE(skav->Values()[0].empty());
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(Ladders, TheVolumeFrequencyAddsTheVolumeOfEachWave) {
  OnCalc([&] {
    const double closes[] = {10, 10, 11, 12, 11, 11};
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < std::size(closes); ++i) {
      TTestBar bar = TBarCalcSerie::BarAt(i, closes[i]);
      bar.dVolume = 100.0 * static_cast<double>(i + 1);  // V0 = 100 … V5 = 600
      bars.push_back(bar);
    }
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* frequency = Request(1, serie, itVykVolFrequency, {});
    ExpectLines(frequency->Values(), {{300, 300 + 400, -500, -(500 + 600)}}, "full");
    // A flat close after a fall keeps the wave and adds its volume.
    TTestBar flat = TBarCalcSerie::BarAt(6, 11);
    flat.dVolume = 50;
    serie.AddBar(flat);
    ExpectLines(frequency->Values(), {{300, 700, -500, -1100, -1150}}, "flat");
  });
}

TEST_F(Ladders, TheVykMACDNeedsMoreBarsThanItsTrigger) {
  OnCalc([&] {
    std::vector<TTestBar> bars = Swings(9);
    TBarCalcSerie& serie = Serie(bars);
    const ParamArray params{IntParam("nFast", 2), IntParam("nSlow", 4), IntParam("nTrigger", 9)};
    TCalcIndicatorData* macd = Request(1, serie, itMACDVyk, params);
    EXPECT_TRUE(macd->Values()[0].empty());
    EXPECT_TRUE(macd->Values()[1].empty());
    serie.AddBar(Swing(9));
    EXPECT_EQ(macd->Values()[0].size(), 10U);
    EXPECT_EQ(macd->Values()[1].size(), 2U);
    // A trigger below 2 counts as 1: the signal is the line itself.
    TCalcIndicatorData* flat = Request(2, serie, itMACDVyk, {IntParam("nFast", 2), IntParam("nSlow", 4)});
    EXPECT_EQ(flat->Values()[1], flat->Values()[0]);
    serie.ChangeBar(9, Swing(9, 0.5));
    EXPECT_EQ(flat->Values()[1], flat->Values()[0]);
  });
}

TEST_F(Ladders, TheVykOverlaysShowMinusOneWhereTheirSourcesHaveNoValue) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Swings(100));
    TCalcIndicatorData* cloud = Request(1, serie, itVykCloud, {});
    ASSERT_EQ(cloud->Values().size(), 13U);
    // The Keltner channels of 177 and 187 bars have not warmed up.
    for (std::size_t line = 0; line < 4; ++line) {
      for (const double value : cloud->Values()[line]) EXPECT_EQ(value, -1) << line;
    }
    EXPECT_NE(cloud->Values()[4].back(), -1);  // the adaptive average of 34
    // A series without calculation data has no pivot: every zone is -1, and an update changes nothing.
    TCalcIndicatorData* zones = Request(2, serie, itVykZones, {});
    ASSERT_EQ(zones->Values().size(), 43U);
    for (const double value : zones->Values()[42]) EXPECT_EQ(value, -1);
    EXPECT_EQ(zones->CreateIndicatorValuesRT(99), -1);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

}  // namespace
}  // namespace velmar::test
