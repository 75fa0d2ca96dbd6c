// The Zorvik power, its power averages and the scalp value, through an asset's manager on the real calculation
// thread: what they combine, what they request, and what they give back.
#include <gtest/gtest.h>

#include "indicators/partner/partner_fixture.h"
#include "indicators/partner/sepkin_calc.h"
#include "indicators/partner/zorvik_power_calc.h"
#include "indicators/partner/zorvik_scalp_calc.h"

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

}  // namespace
}  // namespace velmar::test
