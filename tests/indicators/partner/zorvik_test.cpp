// The Zorvik power, its power averages and the scalp value, through an asset's manager on the real calculation
// thread: what they combine, what they request, and what they give back.
#include <gtest/gtest.h>

#include "indicators/partner/partner_fixture.h"
#include "indicators/partner/sepkin_calc.h"
#include "indicators/partner/zorvik_force_calc.h"
#include "indicators/partner/zorvik_power_calc.h"
#include "indicators/partner/zorvik_scalp_calc.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class Zorvik : public TPartnerTest {};

TEST_F(Zorvik, ThePowerIsTheCommonValueOfItsThreeAverages) {
  struct TCase {
    double a1, a2, a3, power;
  };
  for (const TCase c : {TCase{1, 1, 0, 0}, TCase{-1, -1, -1, -1}, TCase{1, 1, 1, 1}, TCase{0, -1, 1, 0}}) {
    EXPECT_EQ(TZorvikPowerCalc::PowerValue(c.a1, c.a2, c.a3), c.power) << c.a1 << c.a2 << c.a3;
  }
  // Above the average of the highs +1, below that of the lows -1; an average without a value is not compared.
  EXPECT_EQ(TZorvikPowerAverageCalc::PowerValue(10, true, 9.5, true, 9), 1);
  EXPECT_EQ(TZorvikPowerAverageCalc::PowerValue(10, true, 11, true, 10.5), -1);
  EXPECT_EQ(TZorvikPowerAverageCalc::PowerValue(10, true, 11, true, 9), 0);
  EXPECT_EQ(TZorvikPowerAverageCalc::PowerValue(10, false, 9, false, 11), 0);
  EXPECT_EQ(TZorvikPowerAverageCalc::PowerValue(10, true, 10, true, 10), 0);
}

TEST_F(Zorvik, ThePowerHoldsThreeMinuteSeriesWithTwoAveragesEachAndGivesThemBack) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12, 11, 10});
    const ParamArray params{IntParam("nFirstPeriod", 2), IntParam("nSecondPeriod", 5), IntParam("nThirdPeriod", 15),
                            IntParam("nAverage", 3)};
    TCalcIndicatorData* power = Request(1, serie, itZorvikPower, params);
    ASSERT_NE(power, nullptr);
    // The power, three averages of it, and the highs' and lows' averages of each average's own minute series.
    EXPECT_EQ(Manager().IndicatorCount(), 1 + 3 + 6);
    EXPECT_EQ(Manager().SGDBCount(), 3);
    // A second power shares none of the first one's power averages, even those of the same periods; the averages of
    // the highs and lows over the minute series of 2 and 5 are the same ones.
    ParamArray other = params;
    other[2] = IntParam("nThirdPeriod", 30);
    ASSERT_NE(Request(2, serie, itZorvikPower, other), nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), 10 + 1 + 3 + 2);
    EXPECT_EQ(Manager().SGDBCount(), 4);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

TEST_F(Zorvik, TheScalpValueCombinesTheFinancialSignWithTheQuantityDirection) {
  struct TCase {
    double fin0, q0, q2, value;
  };
  for (const TCase c : {TCase{5, 3, 1, 2}, TCase{5, 1, 3, 1}, TCase{-5, 1, 3, -2}, TCase{-5, 3, 1, -1},
                        TCase{0, 3, 1, 0}, TCase{5, 2, 2, 0}}) {
    EXPECT_EQ(TZorvikScalpCalc::ScalpValue(c.fin0, c.q0, c.q2), c.value) << c.fin0 << " " << c.q0 << " " << c.q2;
  }
  OnCalc([&] {
    // With three bars the balances' series is too short: not valid, and GetValue says so.
    TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12});
    TCalcIndicatorData* scalp = Request(1, serie, itZorvikScalp, {});
    ASSERT_NE(scalp, nullptr);
    ASSERT_EQ(scalp->Values()[0].size(), 2U);
    EXPECT_EQ(scalp->Values()[0][1], 0);
    double value = 7;
    EXPECT_FALSE(scalp->GetValue(nullptr, value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Manager().IndicatorCount(), 3);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(Zorvik, TheSepkinEntryHoldsOnceTheRiskFilterHasSeenItsBars) {
  OnCalc([&] {
    // A rising close stands above all four averages: every bar from 5 on qualifies as a buy.
    std::vector<double> closes;
    for (int i = 0; i < 14; ++i) closes.push_back(10 + i);
    TBarCalcSerie& serie = Serie(closes);
    TCalcIndicatorData* none = Request(1, serie, itSepkin, {});
    TCalcIndicatorData* high = Request(2, serie, itSepkin, {IntParam("rfRisk", Ord(TRiskFilter::rfHigh))});
    ASSERT_EQ(none->Values().size(), 7U);
    const std::vector<double> held{4, 4, 4, 4, 4, 0, 2, 2, 2, 2, 2, 2, 2, 2};
    const std::vector<double> risky{4, 4, 4, 4, 4, 0, 0, 0, 0, 2, 2, 2, 2, 2};
    EXPECT_EQ(none->Values()[1], held);
    EXPECT_EQ(high->Values()[1], risky);
    // The close, and the date split into day, time and millisecond.
    EXPECT_EQ(none->Values()[6].back(), 23);
    EXPECT_EQ(none->Values()[3][0], 46'183);
    EXPECT_NEAR(none->Values()[4][1], 10.0 / 24 + 1.0 / 1440, 1e-9);
    EXPECT_EQ(none->Values()[2].back(), 4);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
  // An RSI of exactly 31 refuses a buy and lets a sell pass; 70 the other way round.
  EXPECT_FALSE(TSepkinCalc::RsiPasses(false, 31));
  EXPECT_TRUE(TSepkinCalc::RsiPasses(true, 31));
  EXPECT_TRUE(TSepkinCalc::RsiPasses(false, 70));
  EXPECT_FALSE(TSepkinCalc::RsiPasses(true, 70));
}

// The Zorvik force: its states, its filters, its wait for the power and what it gives back.

// A force whose only parameters are the trevane mode and those given.
ParamArray Trevane(ParamArray params = {}) {
  params.insert(params.begin(), IntParam("fmCalcMode", Ord(TForceMode::fmTrevane)));
  return params;
}

TEST_F(Zorvik, TheForceStartsItsStatesAtTheThirdBarAndItsForceAtTheSecond) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(std::vector<double>{10, 11});
    auto* force = dynamic_cast<TZorvikForceCalc*>(Request(1, serie, itZorvikForce, {}));
    ASSERT_NE(force, nullptr);
    EXPECT_TRUE(force->ForceCalculated());
    const TDoubleListArray& lines = force->Values();
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[1], (std::vector<double>{6, 6}));
    EXPECT_EQ(lines[6], (std::vector<double>{6, 6}));
    // No MACD bar before the first: no force; the second bar votes.
    EXPECT_EQ(lines[0][0], 0);
    EXPECT_NE(lines[0][1], 0);
    // The bar's date: day, time of day, milliseconds.
    EXPECT_EQ(lines[2][1], 46'183);
    EXPECT_NEAR(lines[3][1], 10.0 / 24 + 1.0 / 1440, 1e-9);
    EXPECT_EQ(lines[4][1], 0);
    // The power, the MACDs, averages, stops, balance, prior close, VWAPs, TRIX and RSI.
    EXPECT_GT(Manager().IndicatorCount(), 19);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

TEST_F(Zorvik, TheForceStatesEnterHoldAndLeave) {
  struct TCase {
    const char* name;
    std::vector<double> closes;
    ParamArray params;
    std::vector<double> states;
  };
  const TCase cases[] = {
      // The first rise buys, the next rising bar holds, the first fall leaves and the one after waits.
      {"trevane", {10, 10, 10, 11, 12, 11, 11}, Trevane(), {6, 6, 6, 0, 2, 4, 6}},
      {"trevane short", {10, 10, 10, 9, 8, 9, 9}, Trevane(), {6, 6, 6, 1, 3, 5, 6}},
      // A fixed trigger keeps a buy only above its price; a refused entry is tried again on the next bar.
      {"trigger above",
       {10, 10, 10, 11, 12},
       Trevane({IntParam("UseTriggerBuy", 1), FloatParam("TriggerBuy", 10.5),
                IntParam("zttTriggerType", Ord(TZorvikTriggerType::zttFixed))}),
       {6, 6, 6, 0, 2}},
      {"trigger at the close",
       {10, 10, 10, 11, 12},
       Trevane({IntParam("UseTriggerBuy", 1), FloatParam("TriggerBuy", 11),
                IntParam("zttTriggerType", Ord(TZorvikTriggerType::zttFixed))}),
       {6, 6, 6, 15, 0}},
      // A fixed oscillation price of 100 refuses every sell below 100, and only those.
      {"oscillation",
       {102, 102, 102, 101, 102, 99, 98},
       Trevane({IntParam("bUseOscillationSell", 1), FloatParam("dPercOscillationSell", 100),
                IntParam("zotValueOscillator", Ord(TZorvikOscilationType::zotFixed))}),
       {6, 6, 6, 1, 5, 6, 11}},
      // A fixed oscillation price of 10.5 refuses every buy above it, the one tried again on the next bar too.
      {"oscillation of the buys",
       {10, 10, 10, 11, 12},
       Trevane({IntParam("bUseOscillationBuy", 1), FloatParam("dPercOscillationBuy", 10.5),
                IntParam("zotValueOscillator", Ord(TZorvikOscilationType::zotFixed))}),
       {6, 6, 6, 11, 11}},
      // A trigger for the other side changes nothing.
      {"sell trigger on a buy",
       {10, 10, 10, 11, 12},
       Trevane({IntParam("UseTriggerSell", 1), FloatParam("TriggerSell", 50),
                IntParam("zttTriggerType", Ord(TZorvikTriggerType::zttFixed))}),
       {6, 6, 6, 0, 2}},
  };
  std::int32_t nMainID = 1;
  for (const TCase& c : cases) {
    std::vector<double> states;
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(c.closes);
      TCalcIndicatorData* force = Request(nMainID, serie, itZorvikForce, c.params);
      if (force) states = force->Values()[1];
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
    EXPECT_EQ(states, c.states) << c.name;
  }
}

TEST_F(Zorvik, TheForceFiltersRefuseEntriesByTheirRules) {
  using F = TZorvikForceCalc;
  // With the alignment at 6 a buy needs a force of 6 and a sell one of -6.
  EXPECT_EQ(F::AlignedState(F::c_nBuy, 5, 6), F::c_nNothing);
  EXPECT_EQ(F::AlignedState(F::c_nBuy, 6, 6), F::c_nBuy);
  EXPECT_EQ(F::AlignedState(F::c_nSell, -5, 6), F::c_nNothing);
  EXPECT_EQ(F::AlignedState(F::c_nSell, -6, 6), F::c_nSell);
  EXPECT_EQ(F::AlignedState(F::c_nLong, 0, 6), F::c_nLong);
  // A trigger of 1 % over a prior close of 100: a buy stays only above 101, a sell only below 99.
  EXPECT_EQ(F::TriggerState(F::c_nBuy, 1.01 * 100, 101.5), F::c_nBuy);
  EXPECT_EQ(F::TriggerState(F::c_nBuy, 1.01 * 100, 101), F::c_nRefusedTrigger);
  EXPECT_EQ(F::TriggerState(F::c_nBuy, 1.01 * 100, 100.5), F::c_nRefusedTrigger);
  EXPECT_EQ(F::TriggerState(F::c_nSell, 0.99 * 100, 98), F::c_nSell);
  EXPECT_EQ(F::TriggerState(F::c_nSell, 0.99 * 100, 99), F::c_nRefusedTrigger);
  EXPECT_EQ(F::TriggerState(F::c_nLong, 200, 100), F::c_nLong);
  // The oscillation refuses a sell below its reference and a buy above it, and nothing at it.
  EXPECT_EQ(F::OscillationState(F::c_nSell, 100, 99.99), F::c_nRefusedPrior);
  EXPECT_EQ(F::OscillationState(F::c_nSell, 100, 100), F::c_nSell);
  EXPECT_EQ(F::OscillationState(F::c_nBuy, 100, 100.01), F::c_nRefusedPrior);
  EXPECT_EQ(F::OscillationState(F::c_nBuy, 100, 100), F::c_nBuy);
}

TEST_F(Zorvik, TheSideFlagIsTheUserHiLosAndThePowerTakesTheForcesPeriods) {
  OnCalc([&] {
    // With price above its HiLo the flag is 1, below it 0. The two series are asked one after the other: the manager
    // shares calculators of equal requests over series of one level.
    const ParamArray params{IntParam("bUseHILO", 1), IntParam("nHiLoPeriod", 2), IntParam("nThirdPeriod", 30),
                            IntParam("nAverage", 5)};
    struct TCase {
      std::vector<double> closes;
      double dFlag;
    };
    for (const TCase& c : {TCase{{10, 11, 12, 13, 14, 15}, 1}, TCase{{15, 14, 13, 12, 11, 10}, 0}}) {
      auto* force = dynamic_cast<TZorvikForceCalc*>(Request(1, Serie(c.closes), itZorvikForce, params));
      ASSERT_NE(force, nullptr);
      EXPECT_EQ(force->Values()[5].back(), c.dFlag);
      // The third power average looks at bars of 30 minutes, the first at bars of 2.
      const auto& averages = force->Power()->Averages();
      ASSERT_TRUE(averages[0] && averages[2] && averages[0]->PriceSerie() && averages[2]->PriceSerie());
      EXPECT_EQ(averages[2]->PriceSerie()->GetOffset(), 30);
      EXPECT_EQ(averages[0]->PriceSerie()->GetOffset(), 2);
      Manager().UnrequestIndicatorDataSerie(1);
      EXPECT_EQ(Manager().IndicatorCount(), 0);
      EXPECT_EQ(Manager().SGDBCount(), 0);
    }
  });
}

TEST_F(Zorvik, TheVolatilityModeStartsFromTheStateStoredAtTheBarItself) {
  OnCalc([&] {
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i) closes.push_back(100 + (i % 6) - (i % 4));
    TBarCalcSerie& serie = Serie(closes);
    auto* force = dynamic_cast<TZorvikForceCalc*>(
        Request(1, serie, itZorvikForce, {IntParam("fmCalcMode", Ord(TForceMode::fmVolatility))}));
    ASSERT_NE(force, nullptr);
    // A bar computed for the first time reads 0 at its own place, so it takes the long branch.
    const std::vector<double> first = force->Values()[1];
    ASSERT_EQ(first.size(), closes.size());
    bool bExits = false;
    for (std::size_t i = 2; i < first.size(); ++i) {
      EXPECT_TRUE(first[i] == 2 || first[i] == 4) << i << ": " << first[i];
      bExits = bExits || first[i] == 4;
    }
    EXPECT_TRUE(bExits);
    // Computed again, a bar that left the long side waits.
    force->CreateIndicatorValues();
    const std::vector<double>& second = force->Values()[1];
    for (std::size_t i = 2; i < first.size(); ++i) {
      if (first[i] == 4) {
        EXPECT_EQ(second[i], 6) << i;
      }
    }
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(Zorvik, TheForceWaitsForItsPowerAndHearsWhenItsDataIsConsistent) {
  TLogCapture log;
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12, 11, 12});
    auto* force = dynamic_cast<TZorvikForceCalc*>(Request(1, serie, itZorvikForce, Trevane()));
    ASSERT_NE(force, nullptr);
    ASSERT_NE(force->Power(), nullptr);
    EXPECT_EQ(force->Power()->ParentID(), force->ID());
    // Recomputing bars that did not change tells nothing.
    EXPECT_EQ(force->CreateIndicatorValuesRT(3), -1);
    // Before the power is ready nothing is calculated and the lines stay as they are.
    force->SetForceCalculated(false);
    serie.AddBar(9);
    serie.AddBar(8);
    EXPECT_EQ(force->Values()[1].size(), 5U);
    EXPECT_EQ(force->CreateIndicatorValuesRT(0), -1);
    // The power hears that its base series is consistent and lets the force calculate.
    serie.NotificaDataConsistent();
    EXPECT_TRUE(force->ForceCalculated());
    // A power average's news of the last bar reaches the force through its power, and the force computes the bars
    // that came while it waited too.
    force->Power()->Averages()[1]->OnNewData(nullptr, 6, TDataChangeAction::caNothing, 0);
    EXPECT_EQ(force->Values()[1], (std::vector<double>{6, 6, 0, 4, 6, 1, 3}));
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
  EXPECT_TRUE(log.Contains("TZorvikPowerCalc.OnDataConsistent : ")) << log.Text();
}

TEST_F(Zorvik, BarsThatCameWhileTheForceWaitedAreComputedByItsNextUpdate) {
  OnCalc([&] {
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i) closes.push_back(100 + (i % 7) - (i % 3));
    TBarCalcSerie& serie = Serie(closes);
    auto* force = dynamic_cast<TZorvikForceCalc*>(Request(1, serie, itZorvikForce, Trevane()));
    ASSERT_NE(force, nullptr);
    force->SetForceCalculated(false);
    serie.AddBar(95);
    serie.AddBar(97);
    force->SetForceCalculated(true);
    force->CreateIndicatorValuesRT(41);
    ExpectLines(force->Values(), FullLines(serie, itZorvikForce, Trevane()), "after the wait");
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(Zorvik, APowerOutlivingItsForceForgetsIt) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(std::vector<double>{10, 11, 12});
    const ParamArray power{IntParam("nFirstPeriod", 2), IntParam("nSecondPeriod", 5), IntParam("nThirdPeriod", 15),
                           IntParam("nAverage", 17),    IntParam("nVTypeH", 2),       IntParam("nVTypeL", 3)};
    // The force's power with its defaults, requested by a holder of its own first.
    auto* held = dynamic_cast<TZorvikPowerCalc*>(Request(1, serie, itZorvikPower, power));
    ASSERT_NE(held, nullptr);
    auto* force = dynamic_cast<TZorvikForceCalc*>(Request(2, serie, itZorvikForce, {}));
    ASSERT_NE(force, nullptr);
    EXPECT_EQ(force->Power(), held);
    EXPECT_EQ(held->Parent(), force);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(held->Parent(), nullptr);
    EXPECT_EQ(held->ParentID(), -1);
    // Its averages' news no longer reach a force.
    serie.AddBar(13);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

}  // namespace
}  // namespace velmar::test
