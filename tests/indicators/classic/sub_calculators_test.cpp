// The classic calculators that read other calculators of their asset, on the real calculation thread: what they
// request, what they compute from it, and that an update from any bar keeps the values of the full calculation.
#include <gtest/gtest.h>

#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/classic_calculators.h"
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
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      RegisterClassicCalculators();
    });
    Flush();
  }
  ~SubCalculators() override {
    OnCalc([] { Loader().GetAsset(c_Petr)->DestroyIndicators(); });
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

TEST_F(SubCalculators, UpdatesFromAnyBarKeepTheFullCalculation) {
  const TSubCase cases[] = {
      {"VSS", itVSS, {Integer("nPeriod", 5), FloatParam("sMult", 2)}, 1},
      {"OBTR", itOBTR, {}, 1},
      {"Chaikin", itChaikinOsc, {Integer("nSlow", 6), Integer("nFast", 3)}, 3},
      {"Bull power", itBullPower, {Integer("nPeriod", 5), Integer("nSmoothPeriod", 3), Integer("kaType", 1)}, 1},
      {"Bear power", itBearPower, {Integer("nPeriod", 5), Integer("nSmoothPeriod", 2)}, 1},
      {"Price oscillator", itPriceOsc, {Integer("Period1", 3), Integer("Period2", 7)}, 2},
      {"ADX", itADX, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 3), Integer("kaType", 0)}, -1},
      {"ADX, Mirto", itADX, {Integer("nPeriod", 4), Integer("nSmoothPeriod", 3), Integer("bMirto", 1)}, -1},
      {"ADX unsmoothed", itADX, {Integer("nPeriod", 4)}, -1},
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

}  // namespace
}  // namespace velmar::test
