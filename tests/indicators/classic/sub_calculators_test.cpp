// The classic calculators that read other calculators of their asset, on the real calculation thread: what they
// request, what they compute from it, and that an update from any bar keeps the values of the full calculation.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/classic/hull_adaptive_calc.h"
#include "indicators/classic/keltner_atr_calc_sgdb.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class SubCalculators : public TEngineTest {
 protected:
  SubCalculators() {
    AddStock(c_Petr);
    AddStock(c_Vale);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      Loader().CreateData(*Loader().GetAsset(c_Vale));
      RegisterClassicCalculators();
    });
    Flush();
  }
  ~SubCalculators() override {
    OnCalc([] {
      Loader().GetAsset(c_Petr)->DestroyIndicators();
      Loader().GetAsset(c_Vale)->DestroyIndicators();
    });
  }

  static TCalcIndicatorManager& Manager() { return *Loader().GetAsset(c_Petr)->IndicatorManager(); }
  static TCalcIndicatorData* Request(std::int32_t nMainID, IndicatorType type, ParamArray params) {
    return Manager().RequestIndicatorDataSerie(nMainID, TSerieLevel::lvMinute, 1, 1, type, std::move(params), nullptr);
  }
  // Minute bars from 10:00 that rise and fall, with volumes.
  static std::vector<QuoteRec> Minutes(int nCount) {
    std::vector<QuoteRec> bars;
    for (int i = 0; i < nCount; ++i) {
      const double close = 20 + 2 * std::sin(i * 0.6) + 0.1 * (i % 4);
      bars.push_back(TSerieFixture::Bar(June(10, 10 + i / 60, i % 60), close - 0.2, close + 0.5 + 0.1 * (i % 3),
                                        close - 0.4, close, 1'000 + 10.0 * i));
    }
    return bars;
  }
  // Loads the bars under the calculator's price series, which recalculates it.
  static void Load(TCalcIndicatorData& calculator, const std::vector<QuoteRec>& bars) {
    auto& prices = dynamic_cast<TCustomCalcPriceSGDB&>(*calculator.DataSource());
    TSerieFixture::Load<QuoteRec>(*prices.DataSerie(), bars);
    prices.RefreshData();
  }

  TCalcDataRefusalLifted m_Lifted;
};

struct TSubCase {
  const char* name;
  IndicatorType type;
  ParamArray params;
  std::int32_t nSubCalculators;  // what it requests of the manager
};

ParamRec Integer(std::string name, std::int64_t value) { return IntParam(std::move(name), value); }

// Bar i after tick k: a swing with ranges and volumes that grow by tick.
TTestBar Swing(int i, int k) {
  const double close = 50 + 4 * std::sin(i * 0.45) + 0.3 * k - (i % 6 == 2 ? 1.5 : 0);
  const double open = 50 + 4 * std::sin(i * 0.45);
  const double volume = 2'000 + 250.0 * k + 90.0 * (i % 5);
  return {.dtDate = TBarCalcSerie::MinuteDate(static_cast<std::size_t>(i)),
          .dOpen = open,
          .dHigh = std::max(open, close) + 0.4 + 0.2 * (i % 3),
          .dLow = std::min(open, close) - 0.3,
          .dClose = close,
          .dVolume = volume,
          .dQuantity = volume / 4,
          .dTrades = 3.0 + k};
}

// Over a series of the test, the calculator and what it requests read one cursor; the full calculation to compare
// with runs on another asset, so that it shares nothing with the live one.
TEST_F(SubCalculators, TickByTickEqualsAFullCalculation) {
  const TSubCase cases[] = {
      {"VSS", itVSS, {Integer("nPeriod", 5), FloatParam("sMult", 1.5)}, 1},
      {"OBTR", itOBTR, {}, 1},
      {"Chaikin", itChaikinOsc, {Integer("nSlow", 6), Integer("nFast", 3)}, 3},
      {"Bull power", itBullPower, {Integer("nPeriod", 5), Integer("nSmoothPeriod", 3), Integer("kaType", 1)}, 1},
      {"Bear power", itBearPower, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 2), Integer("kaType", 3)}, 1},
      {"Price oscillator", itPriceOsc, {Integer("Period1", 3), Integer("Period2", 7)}, 2},
      {"ADX", itADX, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 3), Integer("kaType", 0)}, -1},
      {"ADX, Mirto", itADX, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 3), Integer("bMirto", 1)}, -1},
      {"VWAP bands", itVWAPBands, {Integer("Deviation", 2)}, 1},
      // Their lines appear only once the series is longer than the period: the first update must fill every bar.
      {"Adaptive", itAdaptiveMovingAvg, {Integer("Period", 4), Integer("nFastSC", 2), Integer("nSlowSC", 20)}, 1},
      {"Hull", itHullMovingAvg, {Integer("Period", 9)}, 2},
      {"DT",
       itDTOscillator,
       {Integer("nPeriodStoch", 5), Integer("nKSmooth", 3), Integer("nDSmooth", 2), Integer("kaDType", 1)},
       3},
  };
  constexpr int c_nBars = 30;
  for (const TSubCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie live({Swing(0, 0)}, TSerieLevel::lvMinute);
      TCalcIndicatorData* calculator = Manager().RequestIndicatorDataSerie(1, live, c.type, c.params, nullptr);
      ASSERT_NE(calculator, nullptr) << c.name;
      TCalcIndicatorManager& other = *Loader().GetAsset(c_Vale)->IndicatorManager();
      const auto expectFull = [&](const std::string& where) {
        TBarCalcSerie copy(live.Bars(), TSerieLevel::lvMinute);
        copy.SetAssetID(c_Vale);
        TCalcIndicatorData* full = other.RequestIndicatorDataSerie(2, copy, c.type, c.params, nullptr);
        ExpectLines(calculator->Values(), full->Values(), std::string(c.name) + " " + where);
        other.UnrequestIndicatorDataSerie(2);
      };
      for (int i = 0; i < c_nBars; ++i) {
        for (int k = 0; k < 3; ++k) {
          const std::string where = "bar " + std::to_string(i) + " tick " + std::to_string(k);
          if (k == 0 && i > 0) {
            live.AddBar(Swing(i, k));
          } else if (k > 0) {
            live.ChangeBar(static_cast<std::size_t>(i), Swing(i, k));
          }
          expectFull(where);
          if (k == 1 && i % 4 == 1) {  // a cancelled trade takes the high back
            TTestBar bar = Swing(i, k);
            bar.dHigh = std::max(bar.dOpen, bar.dClose);
            bar.dVolume -= 300;
            live.ChangeBar(static_cast<std::size_t>(i), bar, TDataChangeAction::caDeleted);
            expectFull(where + " cancelled");
          }
          if (k == 2 && i % 5 == 4) {  // an edited trade two bars back
            TTestBar bar = live.Bars()[static_cast<std::size_t>(i - 2)];
            bar.dClose += 0.7;
            bar.dLow -= 0.8;
            bar.dVolume += 400;
            live.ChangeBar(static_cast<std::size_t>(i - 2), bar);
            expectFull(where + " edited");
          }
        }
      }
      EXPECT_FALSE(calculator->Values()[0].empty()) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
      EXPECT_EQ(Manager().IndicatorCount(), 0) << c.name;
    });
  }
}

TEST_F(SubCalculators, UpdatesFromAnyBarKeepTheFullCalculation) {
  const TSubCase cases[] = {
      {"VSS", itVSS, {Integer("nPeriod", 5), FloatParam("sMult", 2)}, 1},
      {"OBTR", itOBTR, {}, 1},
      {"Chaikin", itChaikinOsc, {Integer("nSlow", 6), Integer("nFast", 3)}, 3},
      {"Bull power", itBullPower, {Integer("nPeriod", 5), Integer("nSmoothPeriod", 3), Integer("kaType", 1)}, 1},
      {"Bear power", itBearPower, {Integer("nPeriod", 5), Integer("nSmoothPeriod", 2)}, 1},
      {"Price oscillator", itPriceOsc, {Integer("Period1", 3), Integer("Period2", 7)}, 2},
      {"Keltner", itKeltner, {Integer("nDays", 4), Integer("kaType", 1), FloatParam("sKeltnerMult", 2)}, 1},
      {"ATR stop", itATR, {Integer("nSmoothPeriod", 3), FloatParam("sDevs", 1.5)}, 1},
      {"Hull", itHullMovingAvg, {Integer("Period", 6)}, 2},
      {"Hull of period 1", itHullMovingAvg, {Integer("Period", 1)}, 2},
      {"Adaptive", itAdaptiveMovingAvg, {Integer("Period", 4), Integer("nFastSC", 2), Integer("nSlowSC", 20)}, 1},
      {"Separation", itAvgSeparation, {Integer("Period", 5)}, 1},
      {"ADX", itADX, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 3), Integer("kaType", 0)}, -1},
      {"ADX, Mirto", itADX, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 3), Integer("bMirto", 1)}, -1},
      {"ADX unsmoothed", itADX, {Integer("nPeriod", 4)}, -1},
      {"VWAP bands", itVWAPBands, {Integer("Deviation", 2)}, 1},
  };
  for (const TSubCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnCalc([&] {
      TCalcIndicatorData* calculator = Request(1, c.type, c.params);
      ASSERT_NE(calculator, nullptr);
      // The directional indicator requests a true range of its own.
      if (c.nSubCalculators >= 0) {
        EXPECT_EQ(Manager().IndicatorCount(), 1 + c.nSubCalculators);
      }
      Load(*calculator, Minutes(40));
      const TDoubleListArray full = calculator->Values();
      ASSERT_FALSE(full[0].empty());
      for (const std::int32_t nStart : {39, 37, 30, 12}) {
        // The last bar's entries are spoilt first: the update must give them back.
        for (auto& line : const_cast<TDoubleListArray&>(calculator->Values())) line.back() = 12'345;
        calculator->CreateIndicatorValuesRT(nStart);
        ExpectLines(calculator->Values(), full, std::string(c.name) + " from bar " + std::to_string(nStart));
      }
      Manager().UnrequestIndicatorDataSerie(1);
      EXPECT_EQ(Manager().IndicatorCount(), 0);  // its sub-calculators went with it
    });
  }
}

TEST_F(SubCalculators, TheDTOscillatorAveragesTheStochasticRSIAndGivesItAllBack) {
  OnCalc([] {
    TCalcIndicatorData* dt =
        Request(1, itDTOscillator, {Integer("nPeriodStoch", 5), Integer("nKSmooth", 3), Integer("nDSmooth", 2)});
    ASSERT_NE(dt, nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), 4);
    EXPECT_TRUE(dt->DoubleValued());
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    // Without periods it requests nothing and computes nothing.
    TCalcIndicatorData* none = Request(2, itDTOscillator, {});
    EXPECT_EQ(Manager().IndicatorCount(), 1);
    Load(*none, Minutes(10));
    EXPECT_TRUE(none->Values()[0].empty());
  });
}

TEST_F(SubCalculators, TheOpenOfTheDayAndTheHighestHighReadTheDailyBars) {
  OnCalc([] {
    TCalcIndicatorData* open = Request(1, itOpenDaily, {Integer("DaysBack", 1)});
    TCalcIndicatorData* high = Request(2, itAllTimeHigh, {});
    ASSERT_NE(open, nullptr);
    ASSERT_NE(high, nullptr);
    auto& prices = dynamic_cast<TCustomCalcPriceSGDB&>(*open->DataSource());
    TCustomCalcPriceSGDB daily(*prices.Data(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1,
                               TSerieLevel::lvDay);
    const std::vector<DailyQuoteRec> days{TSerieFixture::Day(June(8), 19, 30, 18, 20),
                                          TSerieFixture::Day(June(9), 21, 22, 18, 20),
                                          TSerieFixture::Day(June(10), 20, 23, 19, 21)};
    TSerieFixture::Load<DailyQuoteRec>(*daily.DataSerie(), days);
    daily.RefreshData();
    Load(*open, Minutes(5));
    // Every bar of the 10th carries the open of the day before.
    ExpectLines(open->Values(), {std::vector<double>(5, 21)}, "open of the day before");
    // The highs of the days before the first minute bar count: 30 on the 8th.
    high->CreateIndicatorValues();
    ExpectLines(high->Values(), {std::vector<double>(5, 30)}, "all-time high");
  });
}

TEST_F(SubCalculators, StopsAndPowersFromTheirFirstBars) {
  OnCalc([] {
    TCalcIndicatorData* stop = Request(1, itVSS, {Integer("nPeriod", 3), FloatParam("sMult", 1)});
    Load(*stop, Minutes(4));  // the period and one bar: too few
    EXPECT_TRUE(stop->Values()[0].empty());
    Load(*stop, Minutes(8));
    ASSERT_EQ(stop->Values()[0].size(), 8u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(stop->Values()[0][i], 0);
      EXPECT_EQ(stop->Values()[1][i], 0);
    }
    EXPECT_NE(stop->Values()[0][3], 0);

    // Exponential smoothing of 5: the raw value at bar 0, nothing until the window fills, then a step from 0. The
    // smoothing and the period must stay below the bars.
    TCalcIndicatorData* bull =
        Request(2, itBullPower, {Integer("nPeriod", 3), Integer("nSmoothPeriod", 5), Integer("kaType", 1)});
    EXPECT_TRUE(bull->Values()[0].empty());
    Load(*stop, Minutes(9));
    const std::vector<double>& raw = bull->Values()[1];
    const std::vector<double>& smoothed = bull->Values()[0];
    ASSERT_EQ(smoothed.size(), 9u);
    EXPECT_EQ(smoothed[0], raw[0]);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(smoothed[i], 0);
    EXPECT_NEAR(smoothed[4], raw[4] * 2 / 6, 1e-12);

    // The default periods, 12 and 21, need more than 21 bars.
    Load(*stop, Minutes(21));
    EXPECT_TRUE(Request(3, itPriceOsc, {})->Values()[0].empty());
    Load(*stop, Minutes(22));
    EXPECT_EQ(Manager().FindIndicator(3)->Values()[0].size(), 22u);
  });
}

TEST_F(SubCalculators, VWAPBandsStandAFixedShareFromTheVWAP) {
  OnCalc([] {
    std::vector<QuoteRec> flat;
    for (int i = 0; i < 5; ++i) flat.push_back(TSerieFixture::Bar(June(10, 10, i), 300, 300, 300, 300, 3'000));
    const auto bands = [&](std::int32_t nMainID, std::int64_t nDeviation) {
      TCalcIndicatorData* calculator =
          Request(nMainID, itVWAPBands, {Integer("Deviation", nDeviation), FloatParam("Level1", 5)});
      Load(*calculator, flat);
      TDoubleListArray last;
      for (const auto& line : calculator->Values()) last.push_back({line.empty() ? -1 : line.back()});
      return last;
    };
    ExpectLines(bands(1, 1), {{300.9999}, {301.9998}, {303}, {299.0001}, {298.0002}, {297}}, "deviation 1");
    ExpectLines(bands(2, 2), {{301.9998}, {303.9996}, {306}, {298.0002}, {296.0004}, {294}}, "deviation 2");
    ExpectLines(bands(3, 0), {{300}, {300}, {300}, {300}, {300}, {300}}, "deviation 0");
  });
}

TEST_F(SubCalculators, TwapWeighsEachMeanByTheTimeItsBarLasted) {
  OnCalc([] {
    TCalcIndicatorData* twap = Request(1, itTWAP, {});
    QuoteRec idle = TSerieFixture::Bar(June(10, 10, 2), 90, 90, 90, 90);
    idle.nNegocios = 0;
    // The last bar lasts until the server's clock, which runs on: about 57 minutes.
    Load(*twap,
         {TSerieFixture::Bar(June(10, 10, 0), 10, 10, 10, 10), TSerieFixture::Bar(June(10, 10, 1), 20, 20, 20, 20),
          idle, TSerieFixture::Bar(June(10, 10, 3), 30, 30, 30, 30)});
    const double before = 10.0 * 60 + 20.0 * 60;
    const std::vector<double>& line = twap->Values()[0];
    ASSERT_EQ(line.size(), 4u);
    ExpectLines({{line[0], line[1], line[2]}}, {{10, before / 120, before / 120}}, "one day");
    EXPECT_NEAR(line[3], (before + 30.0 * 57 * 60) / (120 + 57 * 60), 0.01);
  });
}

TEST_F(SubCalculators, AProjectionOfMinuteBarsKeepsTheirVolume) {
  OnCalc([] {
    TCalcIndicatorData* volume = Request(1, itVolume, {Integer("bVolProj", 1)});
    Load(*volume, Minutes(3));
    ExpectLines(volume->Values(), {{1'000, 1'010, 1'020}}, "minute volumes");
  });
}

TEST_F(SubCalculators, BidAndAskSideBySide) {
  const TAssetIdentifier ask{"PETR4.V", 'B'};
  AddStock(ask);
  OnCalc([&] {
    Loader().CreateData(*Loader().GetAsset(ask));
    TCustomCalcPriceSGDB askView(*Loader().GetAsset(ask)->CalcData(), false, TFrequencySerieUpdate::fsuRealTime,
                                 nullptr, 1, 1, TSerieLevel::lvMinute);
    // Asks at 10:00 and 10:02 only.
    const std::vector<QuoteRec> asks{TSerieFixture::Bar(June(10, 10, 0), 31, 31, 31, 31),
                                     TSerieFixture::Bar(June(10, 10, 2), 33, 33, 33, 33)};
    TSerieFixture::Load<QuoteRec>(*askView.DataSerie(), asks);
    askView.RefreshData();
    TCalcIndicatorData* bidAsk = Request(1, itBidAsk, {});
    ASSERT_NE(bidAsk, nullptr);
    Load(*bidAsk,
         {TSerieFixture::Bar(June(10, 10, 0), 20, 20, 20, 20), TSerieFixture::Bar(June(10, 10, 1), 21, 21, 21, 21),
          TSerieFixture::Bar(June(10, 10, 2), 22, 22, 22, 22)});
    ASSERT_EQ(bidAsk->Values().size(), 3u);
    ExpectLines({bidAsk->Values()[0], bidAsk->Values()[1]}, {{20, 21, 22}, {31, 21, 33}}, "bid and ask");
  });
}

TEST_F(SubCalculators, BearPowerIsTheLowLessTheAverageFromItsFirstCalculation) {
  OnCalc([] {
    TCalcIndicatorData* bear = Request(1, itBearPower, {Integer("nPeriod", 3)});
    Load(*bear, Minutes(10));
    TCalcIndicatorData* average = Request(2, itAverage, {Integer("nDays", 3), Integer("kaType", 1)});
    ASSERT_NE(average, nullptr);
    const std::vector<QuoteRec> bars = Minutes(10);
    TCustomCalcSGDB& prices = *bear->DataSource();
    prices.GoToIndex(6);
    double mean = 0;
    ASSERT_TRUE(average->GetValue(nullptr, mean));
    EXPECT_NEAR(bear->Values()[1][6], bars[6].dMin - mean, 1e-9);
  });
}

// Keltner channel and ATR stop.

TEST_F(SubCalculators, KeltnerBandsAroundTheAverageByTheTrueRange) {
  OnCalc([] {
    TCalcIndicatorData* keltner = Request(1, itKeltner, {Integer("nDays", 3), FloatParam("sKeltnerMult", 2)});
    TCalcIndicatorData* plain = Request(2, itKeltner, {Integer("nDays", 3)});
    Load(*keltner, Minutes(12));
    const TDoubleListArray& lines = keltner->Values();
    ASSERT_EQ(lines[1].size(), lines[0].size());
    EXPECT_EQ(lines[1][0], lines[1][1]);  // the true range starts a bar later
    double mid = 0, upper = 0, lower = 0;
    ASSERT_TRUE(keltner->GetBasicItem(11, mid, 2));
    EXPECT_EQ(mid, lines[0].back());
    ASSERT_TRUE(keltner->GetBasicItem(11, upper, 0));
    ASSERT_TRUE(keltner->GetBasicItem(11, lower, 1));
    EXPECT_DOUBLE_EQ(upper, mid + 2 * lines[1].back());
    EXPECT_DOUBLE_EQ(lower, mid - 2 * lines[1].back());
    EXPECT_FALSE(keltner->GetBasicItem(0, upper, 0));  // no average yet
    EXPECT_EQ(upper, 0);
    ASSERT_TRUE(plain->GetBasicItem(11, upper, 0));
    EXPECT_EQ(upper, mid);  // without a multiple the bands are the average
  });
}

// Closes 10, 11, 12, 11, 13 with high = low = close: the true ranges 1, 1, 1, 2 from bar 1. With k = 1 the stop
// starts at 11 - 1 = 10, rises to 11, goes above at 11 + 1 = 12 when the close falls to it, and below again at
// 13 - 2 = 11 when the close rises past it.
TEST_F(SubCalculators, TheATRStopChangesSideWhenTheCloseCrossesIt) {
  OnCalc([] {
    TCalcIndicatorData* atr = Request(1, itATR, {Integer("nSmoothPeriod", 1), FloatParam("sDevs", 1)});
    double value = -1;
    bool bAbove = false;
    EXPECT_FALSE(dynamic_cast<TATRCalcSGDB&>(*atr).GetIsAbove(nullptr, bAbove));
    EXPECT_TRUE(bAbove);
    std::vector<QuoteRec> bars;
    for (const double close : {10.0, 11.0, 12.0, 11.0, 13.0}) {
      bars.push_back(TSerieFixture::Bar(June(10, 10, static_cast<int>(bars.size())), close, close, close, close));
    }
    Load(*atr, bars);
    ExpectLines(atr->Values(), {{10, 11, 12, 11}, {0, 0, 1, 0}}, "stop and side");
    EXPECT_FALSE(atr->GetBasicItem(1, value, 0));  // the first stop has none before it
    ASSERT_TRUE(atr->GetBasicItem(3, value, 0));
    EXPECT_EQ(value, 11);  // the stop of bar 2
    ASSERT_TRUE(atr->GetBasicItem(4, value, 1));
    EXPECT_EQ(value, 1);  // above on bar 3
  });
}

// Hull, adaptive and separation averages.

TEST_F(SubCalculators, HullOfPeriodFourRequestsPeriodsFourAndTwo) {
  OnCalc([] {
    TCalcIndicatorData* hull = Request(1, itHullMovingAvg, {Integer("Period", 4)});
    EXPECT_EQ(Manager().IndicatorCount(), 3);
    Load(*hull, Minutes(12));
    const TDoubleListArray& lines = hull->Values();
    ASSERT_EQ(lines[0].size(), 12u);
    EXPECT_THAT(std::vector<double>(lines[0].begin(), lines[0].begin() + 3), ElementsAre(0, 0, 0));
    EXPECT_DOUBLE_EQ(lines[0][5], (2 * lines[1][5] + lines[1][4]) / 3);

    // Period 1: the half period 0 averages nothing away, so line 1 is the close, and line 0 follows it from entry 2.
    TCalcIndicatorData* one = Request(2, itHullMovingAvg, {Integer("Period", 1)});
    const std::vector<QuoteRec> bars = Minutes(12);
    const TDoubleListArray& plain = one->Values();
    ASSERT_EQ(plain[1].size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(plain[1][i], bars[i].dClose) << i;
    EXPECT_EQ(plain[0][1], 0);
    EXPECT_EQ(plain[0][2], plain[1][2]);
  });
}

TEST_F(SubCalculators, TheAdaptiveAverageOfAFlatAverageStepsSlowly) {
  OnCalc([] {
    TCalcIndicatorData* adaptive = Request(1, itAdaptiveMovingAvg, {Integer("Period", 2), Integer("nSlowSC", 0)});
    std::vector<QuoteRec> bars;
    for (int i = 0; i < 6; ++i) bars.push_back(TSerieFixture::Bar(June(10, 10, i), 8, 8, 8, 8));
    Load(*adaptive, bars);
    EXPECT_EQ(dynamic_cast<TAdaptiveMovingAverageCalc&>(*adaptive).SlowSC(), 30);
    // The weighted average is 0 on bar 0 and 8 after it; er is 0 from bar 2 on, so c = (2/31)².
    const double c = std::pow(2.0 / 31, 2);
    const TDoubleListArray& lines = adaptive->Values();
    ASSERT_EQ(lines[0].size(), 6u);
    EXPECT_DOUBLE_EQ(lines[0][3], lines[0][2] + c * (8 - lines[0][2]));
    EXPECT_LT(lines[0][3], 8);
  });
}

// A price series of the asset that is not its manager's own (one made for a program's call, of the shared series'
// level or of another factor) has a cursor of its own: the averages that Hull, the adaptive average and the
// separation request are made over it, and read what the same calculators read over the same bars of another asset's
// shared series. The separation of closes 11, 9, 11 against their average of period 2 is 10 % twice.
TEST_F(SubCalculators, OverASeriesThatIsNotTheManagersTheAveragesReadThatSeries) {
  const TSubCase cases[] = {
      {"Hull", itHullMovingAvg, {Integer("Period", 4)}, 2},
      {"Adaptive", itAdaptiveMovingAvg, {Integer("Period", 3), Integer("nFastSC", 2), Integer("nSlowSC", 20)}, 1},
      {"Separation", itAvgSeparation, {Integer("Period", 5), Integer("kaType", 0)}, 1},
  };
  for (const std::int32_t nFactor : {1, 2}) {
    for (const TSubCase& c : cases) {
      const std::string where = std::string(c.name) + ", factor " + std::to_string(nFactor);
      OnCalc([&] {
        TCustomCalcPriceSGDB own(*Loader().GetAsset(c_Petr)->CalcData(), false, TFrequencySerieUpdate::fsuRealTime,
                                 nullptr, nFactor, 1, TSerieLevel::lvMinute);
        TCalcIndicatorData* calculator = Manager().RequestIndicatorDataSerie(1, own, c.type, c.params, nullptr);
        ASSERT_NE(calculator, nullptr) << where;
        EXPECT_EQ(Manager().IndicatorCount(), 1 + c.nSubCalculators) << where;
        TCalcIndicatorManager& other = *Loader().GetAsset(c_Vale)->IndicatorManager();
        TCalcIndicatorData* shared =
            other.RequestIndicatorDataSerie(2, TSerieLevel::lvMinute, 1, nFactor, c.type, c.params, nullptr);
        ASSERT_NE(shared, nullptr) << where;
        Load(*shared, Minutes(24));
        Load(*calculator, Minutes(24));
        ASSERT_FALSE(shared->Values()[0].empty()) << where;
        ExpectLines(calculator->Values(), shared->Values(), where);
        other.UnrequestIndicatorDataSerie(2);
        Manager().UnrequestIndicatorDataSerie(1);
        EXPECT_EQ(Manager().IndicatorCount(), 0) << where;
      });
    }
  }
  OnCalc([] {
    TCustomCalcPriceSGDB own(*Loader().GetAsset(c_Petr)->CalcData(), false, TFrequencySerieUpdate::fsuRealTime, nullptr,
                             1, 1, TSerieLevel::lvMinute);
    // The manager's own series of that level exists and stays where it is.
    TCalcIndicatorData* average = Request(2, itAverage, {Integer("nDays", 2), Integer("kaType", 0)});
    TCalcIndicatorData* separation = Manager().RequestIndicatorDataSerie(
        1, own, itAvgSeparation, {Integer("Period", 2), Integer("kaType", 0)}, nullptr);
    ASSERT_NE(average, nullptr);
    ASSERT_NE(separation, nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), 3);  // its average is not the one over the manager's series
    std::vector<QuoteRec> bars;
    for (const double close : {11.0, 9.0, 11.0}) {
      bars.push_back(TSerieFixture::Bar(June(10, 10, static_cast<int>(bars.size())), close, close, close, close));
    }
    Load(*separation, bars);
    ExpectLines(separation->Values(), {{10, 10}}, "separation over a series of its own");
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
  });
}

// Closes 11, 9, 11 against their average of period 2, 10 both times: 10 % below and above.
TEST_F(SubCalculators, TheSeparationHasNoSign) {
  OnCalc([] {
    TCalcIndicatorData* separation = Request(1, itAvgSeparation, {Integer("Period", 2), Integer("kaType", 0)});
    std::vector<QuoteRec> bars;
    for (const double close : {11.0, 9.0, 11.0}) {
      bars.push_back(TSerieFixture::Bar(June(10, 10, static_cast<int>(bars.size())), close, close, close, close));
    }
    Load(*separation, bars);
    ExpectLines(separation->Values(), {{10, 10}}, "separation");
    // An update from a bar of the warm-up is the whole history again.
    EXPECT_EQ(separation->CreateIndicatorValuesRT(1), 0);
    ExpectLines(separation->Values(), {{10, 10}}, "after an update from the warm-up");
  });
}

}  // namespace
}  // namespace velmar::test
