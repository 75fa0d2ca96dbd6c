// The Zorvik power, its power averages and the scalp value, through an asset's manager on the real calculation
// thread: what they combine, what they request, and what they give back.
#include <gtest/gtest.h>

#include <optional>

#include "indicators/partner/partner_fixture.h"
#include "indicators/partner/partner_support.h"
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

// Closes one minute apart, each traded with the given quantity: the day's VWAP weighs them by it.
std::vector<TTestBar> Traded(const std::vector<double>& closes, const std::vector<double>& quantities) {
  std::vector<TTestBar> bars;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    TTestBar bar = TBarCalcSerie::BarAt(i, closes[i]);
    bar.dQuantity = i < quantities.size() ? quantities[i] : 1;
    bars.push_back(bar);
  }
  return bars;
}

// Twenty level closes, then these: every average and MACD line stands at 10 before them, whatever its periods.
std::vector<TTestBar> AfterTwentyLevel(const std::vector<double>& closes) {
  std::vector<double> all(20, 10);
  all.insert(all.end(), closes.begin(), closes.end());
  return Traded(all, {});
}

TEST_F(Zorvik, EachFilterRefusesAFreshEntryWithItsOwnCode) {
  struct TCase {
    const char* name;
    std::vector<TTestBar> bars;
    ParamArray params;
    std::vector<double> states;
  };
  // Bar 2 repeats bar 1 in most fixtures, so that bar 3 is the first entry; level quantities unless given.
  const auto zttFixed = IntParam("zttTriggerType", Ord(TZorvikTriggerType::zttFixed));
  const auto zttVWAP = IntParam("zttTriggerType", Ord(TZorvikTriggerType::zttVWAP));
  const auto zotVWAP = IntParam("zotValueOscillator", Ord(TZorvikOscilationType::zotVWAP));
  const auto macd = [](ParamArray params) {
    for (ParamRec p : {IntParam("bUseMACD", 1), IntParam("nFastPeriod", 2), IntParam("nSlowPeriod", 4),
                       IntParam("nTriggerPeriod", 3), IntParam("nDifusorPeriod", 3)}) {
      params.push_back(p);
    }
    return Trevane(params);
  };
  const auto average = [](const char* use, const char* period, const char* kind) {
    return Trevane({IntParam(use, 1), IntParam(period, 3), IntParam(kind, Ord(RuvAverageType::kaArithmetic))});
  };
  const std::vector<double> level20(20, 6);
  const auto states = [&](std::vector<double> tail) {
    std::vector<double> all = level20;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const TCase cases[] = {
      // The user averages of the last three closes, valid from the third bar on, where the first entry is tried: a
      // buy refused below (20 + 10 + 11) / 3 = 13.67, a sell above (4 + 10 + 9) / 3 = 7.67, a buy kept above 10.33.
      {"average over a buy",
       Traded({20, 10, 11, 11, 11}, {}),
       average("bUseAvg", "nAvgPeriod", "ruvAvgCalcMode"),
       {6, 6, 10, 6, 6}},
      {"average under a sell",
       Traded({4, 10, 9, 9, 9}, {}),
       average("bUseAvg", "nAvgPeriod", "ruvAvgCalcMode"),
       {6, 6, 10, 6, 6}},
      {"average under a buy",
       Traded({10, 10, 11, 11, 11}, {}),
       average("bUseAvg", "nAvgPeriod", "ruvAvgCalcMode"),
       {6, 6, 0, 2, 2}},
      {"second average over a buy",
       Traded({20, 10, 11, 11, 11}, {}),
       average("UseAvg2", "nAvgPeriod2", "AvgCalcMode2"),
       {6, 6, 10, 6, 6}},
      {"second average under a sell",
       Traded({4, 10, 9, 9, 9}, {}),
       average("UseAvg2", "nAvgPeriod2", "AvgCalcMode2"),
       {6, 6, 10, 6, 6}},
      // An average without a value yet is read as 0: below every sell, under every buy.
      {"average of more bars than there are, on a sell",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("bUseAvg", 1), IntParam("nAvgPeriod", 50), IntParam("ruvAvgCalcMode", 0)}),
       {6, 6, 6, 10}},
      {"average of more bars than there are, on a buy",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("bUseAvg", 1), IntParam("nAvgPeriod", 50), IntParam("ruvAvgCalcMode", 0)}),
       {6, 6, 6, 0}},
      // The day's VWAP: (3 x 20 + 10 + 10 + 11) / 6 = 15.17 over a buy at 11, (3 x 4 + 10 + 10 + 9) / 6 = 6.83 under
      // a sell at 9, 10.25 under a buy at 11.
      {"VWAP over a buy", Traded({20, 10, 10, 11}, {3, 1, 1, 1}), Trevane({IntParam("bUseVWAP", 1)}), {6, 6, 6, 9}},
      {"VWAP under a sell", Traded({4, 10, 10, 9}, {3, 1, 1, 1}), Trevane({IntParam("bUseVWAP", 1)}), {6, 6, 6, 9}},
      {"VWAP under a buy", Traded({10, 10, 10, 11}, {}), Trevane({IntParam("bUseVWAP", 1)}), {6, 6, 6, 0}},
      // The histogram follows a jump with the jump's sign: a buy after a rise passes; after a fall a buy is refused,
      // and after a rise a sell, the first move's entry being refused by a fixed trigger.
      {"MACD after a rise", AfterTwentyLevel({15}), macd({}), states({0})},
      {"MACD after a fall", AfterTwentyLevel({5, 5.01}),
       macd({IntParam("UseTriggerSell", 1), FloatParam("TriggerSell", 1), zttFixed}), states({15, 12})},
      {"MACD after a rise, on a sell", AfterTwentyLevel({15, 14.99}),
       macd({IntParam("UseTriggerBuy", 1), FloatParam("TriggerBuy", 1000), zttFixed}), states({15, 12})},
      // An RSI of 2 bars is 100 while nothing fell and 0 while nothing rose. A refusal by the RSI is no state an
      // entry follows: the next bar waits.
      {"entry RSI over a buy",
       Traded({10, 10, 10, 11, 12, 13}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2)}),
       {6, 6, 6, 16, 6, 16}},
      {"entry RSI under a sell",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2)}),
       {6, 6, 6, 16}},
      // Wilder's RSI of 2 bars: a fall of 1 then a rise of 1.5 gives 75, above the default 70; a rise of 1 then a fall
      // of 1.5 gives 25, below the default 30.
      {"entry RSI of 75 over a buy",
       Traded({10, 9, 9, 10.5}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2)}),
       {6, 6, 6, 16}},
      {"entry RSI of 75 under a higher bound",
       Traded({10, 9, 9, 10.5}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2), IntParam("EntryIFRSup", 80)}),
       {6, 6, 6, 0}},
      {"entry RSI of 25 under a sell",
       Traded({10, 11, 11, 9.5}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2)}),
       {6, 6, 6, 16}},
      {"entry RSI of 25 over a lower bound",
       Traded({10, 11, 11, 9.5}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2), IntParam("EntryIFRInf", 20)}),
       {6, 6, 6, 1}},
      {"entry RSI at its upper bound",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2), IntParam("EntryIFRSup", 100)}),
       {6, 6, 6, 0}},
      {"entry RSI at its lower bound",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2), IntParam("EntryIFRInf", 0)}),
       {6, 6, 6, 1}},
      {"close RSI over a buy",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2)}),
       {6, 6, 6, 16}},
      {"close RSI under a sell",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2)}),
       {6, 6, 6, 16}},
      {"close RSI at its upper bound",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2), IntParam("CloseIFRSup", 100)}),
       {6, 6, 6, 0}},
      // Trigger and oscillation around the day's VWAP of 10.25 (a buy at 11) and 9.75 (a sell at 9), in percent.
      {"trigger 10 % over the VWAP",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("UseTriggerBuy", 1), FloatParam("TriggerBuy", 10), zttVWAP}),
       {6, 6, 6, 15}},
      {"trigger 5 % over the VWAP",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("UseTriggerBuy", 1), FloatParam("TriggerBuy", 5), zttVWAP}),
       {6, 6, 6, 0}},
      {"trigger 5 % under the VWAP",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("UseTriggerSell", 1), FloatParam("TriggerSell", 5), zttVWAP}),
       {6, 6, 6, 1}},
      {"trigger 10 % under the VWAP",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("UseTriggerSell", 1), FloatParam("TriggerSell", 10), zttVWAP}),
       {6, 6, 6, 15}},
      {"oscillation 5 % over the VWAP",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("bUseOscillationBuy", 1), FloatParam("dPercOscillationBuy", 5), zotVWAP}),
       {6, 6, 6, 11}},
      {"oscillation 10 % over the VWAP",
       Traded({10, 10, 10, 11}, {}),
       Trevane({IntParam("bUseOscillationBuy", 1), FloatParam("dPercOscillationBuy", 10), zotVWAP}),
       {6, 6, 6, 0}},
      {"oscillation 5 % under the VWAP",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("bUseOscillationSell", 1), FloatParam("dPercOscillationSell", 5), zotVWAP}),
       {6, 6, 6, 11}},
      {"oscillation 10 % under the VWAP",
       Traded({10, 10, 10, 9}, {}),
       Trevane({IntParam("bUseOscillationSell", 1), FloatParam("dPercOscillationSell", 10), zotVWAP}),
       {6, 6, 6, 1}},
  };
  std::int32_t nMainID = 1;
  for (const TCase& c : cases) {
    std::vector<double> found;
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(c.bars, TSerieLevel::lvMinute);
      TCalcIndicatorData* force = Request(nMainID, serie, itZorvikForce, c.params);
      if (force) found = force->Values()[1];
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
    EXPECT_EQ(found, c.states) << c.name;
  }
}

TEST_F(Zorvik, TheCloseSignalTellsWhereTheCloseRsiStands) {
  struct TCase {
    std::vector<double> closes;
    ParamArray params;
    std::vector<double> signals;
  };
  // An RSI of 2 bars: 100 while nothing fell (17 above 70), 0 once only falls are left (18 below 30).
  const TCase cases[] = {
      {{10, 10, 10, 11}, {IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2)}, {6, 6, 17, 17}},
      {{10, 10, 10, 9}, {IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2)}, {6, 6, 17, 18}},
      {{10, 10, 10, 9},
       {IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2), IntParam("CloseIFRSup", 100),
        IntParam("CloseIFRInf", 0)},
       {6, 6, 6, 6}},
      // After a fall of 1, 0 and then 75; after a rise of 1, 100 and then 25: beyond the default bounds.
      {{10, 9, 9, 10.5}, {IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2)}, {6, 6, 18, 17}},
      {{10, 11, 11, 9.5}, {IntParam("UseCloseIFR", 1), IntParam("ClosePeriodIFR", 2)}, {6, 6, 17, 18}},
      // The entry RSI gives no close signal.
      {{10, 10, 10, 9}, {IntParam("UseEntryIFR", 1), IntParam("EntryPeriodIFR", 2)}, {6, 6, 6, 6}},
  };
  std::int32_t nMainID = 1;
  for (const TCase& c : cases) {
    std::vector<double> found;
    OnCalc([&] {
      TCalcIndicatorData* force = Request(nMainID, Serie(c.closes), itZorvikForce, Trevane(c.params));
      if (force) found = force->Values()[6];
      Manager().UnrequestIndicatorDataSerie(nMainID++);
    });
    EXPECT_EQ(found, c.signals) << c.closes.back() << " " << c.params.size();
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

// The force over the asset's own minute and daily series.
class ZorvikSeries : public TPartnerSeriesTest {
 protected:
  // The last bar's state of a force over these minutes of 10 June, after days 9 and 10 closed at 100 and 104, the
  // 9th settled at 101 and the 10th opened at 102.
  std::vector<double> StatesAfterTwoDays(const std::vector<double>& closes, const ParamArray& params) {
    std::vector<double> states;
    OnCalc([&] {
      Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(June(9), 98, 104, 96, 100, 101), Day(June(10), 102, 106, 96, 104)});
      std::vector<QuoteRec> minutes;
      for (std::size_t i = 0; i < closes.size(); ++i) {
        minutes.push_back(Minute(June(10, 10, static_cast<int>(i)), closes[i], closes[i], closes[i]));
      }
      Load<QuoteRec>(TSerieLevel::lvMinute, minutes);
      TCalcIndicatorData* force = RequestMinutes(1, itZorvikForce, params);
      if (force) states = force->Values()[1];
      Manager().UnrequestIndicatorDataSerie(1);
      m_lstViews.clear();
    });
    return states;
  }
};

TEST_F(ZorvikSeries, TriggerAndOscillationMeasureFromThePriorCloseTheSettlementOrTheOpen) {
  struct TCase {
    const char* name;
    std::vector<double> closes;
    ParamArray params;
    double dState;
  };
  const auto trigger = [](TZorvikTriggerType Type, double dPct) {
    return Trevane(
        {IntParam("UseTriggerBuy", 1), FloatParam("TriggerBuy", dPct), IntParam("zttTriggerType", Ord(Type))});
  };
  const auto oscillation = [](TZorvikOscilationType Type, double dPct) {
    return Trevane({IntParam("bUseOscillationBuy", 1), FloatParam("dPercOscillationBuy", dPct),
                    IntParam("zotValueOscillator", Ord(Type))});
  };
  const auto prior = [](std::int32_t nType) {
    return Trevane({IntParam("bUsePriorCote", 1), IntParam("PriorCoteType", nType),
                    IntParam("PriorCotePriorInterval", Ord(TSerieLevel::lvDay))});
  };
  using enum TZorvikTriggerType;
  using enum TZorvikOscilationType;
  // A buy at 104 after 103: the prior close 100, the settlement 101 and the open 102 give different references.
  const std::vector<double> rise{103, 103, 103, 104};
  const TCase cases[] = {
      {"trigger 3 % over the close", rise, trigger(zttLastClose, 3), 0},         // 103
      {"trigger 5 % over the close", rise, trigger(zttLastClose, 5), 15},        // 105
      {"trigger 3 % over the settlement", rise, trigger(zttLastAdjust, 3), 15},  // 104.03
      {"trigger 2 % over the settlement", rise, trigger(zttLastAdjust, 2), 0},   // 103.02
      {"trigger 2 % over the open", rise, trigger(zttOpen, 2), 15},              // 104.04
      {"trigger 1 % over the open", rise, trigger(zttOpen, 1), 0},               // 103.02
      {"oscillation 3 % over the close", rise, oscillation(zotLastClose, 3), 11},
      {"oscillation 3 % over the settlement", rise, oscillation(zotLastAdjust, 3), 0},
      {"oscillation 2 % over the open", rise, oscillation(zotOpen, 2), 0},
      {"oscillation 1 % over the open", rise, oscillation(zotOpen, 1), 11},
      // The prior-close filter: the prior close 100 over a buy at 98 refuses it, under a sell at 105 too; the prior
      // open 98 is not above 98.
      {"prior close over a buy", {97, 97, 97, 98}, prior(Ord(TPriorType::ptClose)), 11},
      {"prior close under a sell", {106, 106, 106, 105}, prior(Ord(TPriorType::ptClose)), 11},
      {"prior close under a buy", rise, prior(Ord(TPriorType::ptClose)), 0},
      {"prior open at a buy", {97, 97, 97, 98}, prior(Ord(TPriorType::ptOpen)), 0},
  };
  for (const TCase& c : cases) {
    const std::vector<double> states = StatesAfterTwoDays(c.closes, c.params);
    ASSERT_EQ(states.size(), c.closes.size()) << c.name;
    EXPECT_EQ(states.back(), c.dState) << c.name;
  }
  OnCalc([&] {
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

// What each filter requests when only its switch is given, against the same request made here: the manager shares an
// equal calculator, so the count stays.
TEST_F(ZorvikSeries, AFilterSwitchedOnAloneTakesItsDefaults) {
  struct TCase {
    const char* name;
    ParamArray force;
    IndicatorType type;
    ParamArray expected;
  };
  const auto prior = [](std::int32_t nType, std::int32_t nInterval) {
    return ParamArray{IntegerParam("PriorCoteType", nType), IntegerParam("PriorCotePriorInterval", nInterval),
                      BooleanParam("PriorCoteShowAllLines", false)};
  };
  const auto vwap = [](std::int32_t nInterval, std::int32_t nPeriod) {
    return ParamArray{IntegerParam("IntervalType", nInterval), IntegerParam("IntradayPeriod", nPeriod),
                      BooleanParam("BarMode", false), BooleanParam("FromTime", false), DoubleParam("FromDateTime", 0)};
  };
  const auto rsi = ParamArray{IntegerParam("Periodo", 20), IntegerParam("Tipo", 0)};
  const TCase cases[] = {
      {"average", {IntParam("bUseAvg", 1)}, itAverage, {IntegerParam("nDays", 20), IntegerParam("kaType", 1)}},
      {"second average", {IntParam("UseAvg2", 1)}, itAverage, {IntegerParam("nDays", 0), IntegerParam("kaType", 1)}},
      // The minutes count only with an interval of minutes.
      {"VWAP of 15 minutes", {IntParam("bUseVWAP", 1), IntParam("VWAPInterval", 1)}, itVWAP, vwap(1, 15)},
      {"weekly VWAP",
       {IntParam("bUseVWAP", 1), IntParam("VWAPInterval", 3), IntParam("VWAPMinutes", 5)},
       itVWAP,
       vwap(3, 1)},
      {"ATR stop",
       {IntParam("bCloseATR", 1)},
       itATR,
       {DoubleParam("sDevs", 2.0), IntegerParam("kaType", 1), IntegerParam("nSmoothPeriod", 20)}},
      {"MACD",
       {IntParam("bUseMACD", 1)},
       itMACDHisto,
       {IntegerParam("nFastPeriod", 10), IntegerParam("nSlowPeriod", 0), IntegerParam("nTriggerPeriod", 0),
        IntegerParam("nDifusorPeriod", 0), IntegerParam("itType", 6)}},
      {"entry RSI", {IntParam("UseEntryIFR", 1)}, itRSI, rsi},
      {"close RSI", {IntParam("UseCloseIFR", 1)}, itRSI, rsi},
      {"close HiLo", {IntParam("bUseCloseHilo", 1)}, itHiLoActivator, {IntegerParam("nPeriod", 0)}},
      {"prior close", {IntParam("bUsePriorCote", 1)}, itPriorCote, prior(0, 0)},
      {"trigger from the close", {IntParam("UseTriggerBuy", 1)}, itPriorCote, prior(0, 2)},
      {"trigger from the settlement",
       {IntParam("UseTriggerSell", 1), IntParam("zttTriggerType", 1)},
       itPriorCote,
       prior(4, 2)},
      {"oscillation from the settlement",
       {IntParam("bUseOscillationSell", 1), IntParam("zotValueOscillator", 1)},
       itPriorCote,
       prior(4, 2)},
      {"aggressor balance", {IntParam("bUseAccAgres", 1)}, itVolAccAgressSaldo, BalanceParams(TAgressAccVolType{0})},
  };
  OnCalc([&] {
    std::vector<QuoteRec> minutes;
    for (int i = 0; i < 5; ++i) minutes.push_back(Minute(June(10, 10, i), 100, 100, 100 + i));
    Load<QuoteRec>(TSerieLevel::lvMinute, minutes);
    for (const TCase& c : cases) {
      ASSERT_NE(RequestMinutes(1, itZorvikForce, c.force), nullptr) << c.name;
      const std::int32_t nCount = Manager().IndicatorCount();
      EXPECT_NE(Manager().RequestIndicatorDataSerie(2, TSerieLevel::lvMinute, 1, 1, c.type, c.expected, nullptr),
                nullptr)
          << c.name;
      EXPECT_EQ(Manager().IndicatorCount(), nCount) << c.name;
      Manager().UnrequestIndicatorDataSerie(2);
      Manager().UnrequestIndicatorDataSerie(1);
      EXPECT_EQ(Manager().IndicatorCount(), 0) << c.name;
    }
  });
}

// In the volatility mode a bar starts from the state stored at its own place, so a bar reaches the entry rule only on
// its third calculation: once it left the long side and then waited. The bar's VWAP is its financial volume over its
// quantity; the default bands are 0.15 % wide.
TEST_F(ZorvikSeries, TheVolatilityModeSellsAboveTheBarsVwap) {
  OnCalc([&] {
    // Closes of 100 over VWAPs of 100, 100, 99.9, 99.8, 100.2 and 100.
    std::vector<QuoteRec> minutes;
    for (const double dVWAP : {100.0, 100.0, 99.9, 99.8, 100.2, 100.0}) {
      QuoteRec bar =
          TSerieFixture::Bar(June(10, 10, static_cast<int>(minutes.size())), 100, 100, 100, 100, 1'000 * dVWAP);
      bar.nQtd = 1'000;
      minutes.push_back(bar);
    }
    Load<QuoteRec>(TSerieLevel::lvMinute, minutes);
    const ParamArray volatility{IntParam("fmCalcMode", Ord(TForceMode::fmVolatility))};
    TCalcIndicatorData* force = RequestMinutes(1, itZorvikForce, volatility);
    ParamArray level = volatility;
    level.push_back(FloatParam("VolFactorPos", 0));
    TCalcIndicatorData* atLevel = RequestMinutes(2, itZorvikForce, level);
    ASSERT_TRUE(force && atLevel);
    // Long: leaves above VWAP x 0.9985, that is 99.75, 99.65 and 99.85, not 100.05.
    EXPECT_EQ(force->Values()[1], (std::vector<double>{6, 6, 4, 4, 2, 4}));
    force->CreateIndicatorValues();
    EXPECT_EQ(force->Values()[1], (std::vector<double>{6, 6, 6, 6, 2, 6}));
    // The entry: a sell from VWAP x 1.0015, 100.05, 99.95 and 100.15; with no band, from the VWAP itself.
    force->CreateIndicatorValues();
    EXPECT_EQ(force->Values()[1], (std::vector<double>{6, 6, 6, 1, 2, 6}));
    atLevel->CreateIndicatorValues();
    atLevel->CreateIndicatorValues();
    EXPECT_EQ(atLevel->Values()[1], (std::vector<double>{6, 6, 1, 1, 2, 1}));
    // Short: left below VWAP x 1.0015 only.
    force->CreateIndicatorValues();
    EXPECT_EQ(force->Values()[1], (std::vector<double>{6, 6, 6, 3, 2, 6}));
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

// The power meter of the last minutes refuses entries only in updates: a full calculation has no running totals.
TEST_F(ZorvikSeries, ThePowerMeterRefusesEntriesOnlyInUpdates) {
  using enum TTradeType;
  struct TDeal {
    double dPrice;
    std::int64_t nQtd;
    TTradeType Type;
  };
  // One buy of 50 at 1 against two sells of 10 at 100: more bought, fewer trades, less money.
  const std::vector<TDeal> fewBuys{{1, 50, ttBuyer}, {100, 10, ttSeller}, {100, 10, ttSeller}};
  // Three buys of 1 at 1000 against one sell of 10 at 1: less bought, more trades, more money.
  const std::vector<TDeal> manyBuys{{1000, 1, ttBuyer}, {1000, 1, ttBuyer}, {1000, 1, ttBuyer}, {1, 10, ttSeller}};
  // Even on both sides.
  const std::vector<TDeal> even{{100, 10, ttBuyer}, {100, 10, ttSeller}};
  const std::vector<double> buy{103, 103, 103, 104};
  const std::vector<double> sell{105, 105, 105, 104};
  struct TCase {
    const std::vector<TDeal>* trades;
    TAgressAccVolType kind;
    const std::vector<double>* closes;
    double dState;
  };
  using enum TAgressAccVolType;
  const TCase cases[] = {
      {&fewBuys, accQtd, &buy, 0},   {&fewBuys, accNegocios, &buy, 14}, {&fewBuys, accFinanc, &buy, 14},
      {&manyBuys, accQtd, &buy, 14}, {&manyBuys, accNegocios, &buy, 0}, {&manyBuys, accFinanc, &buy, 0},
      {&fewBuys, accQtd, &sell, 14}, {&fewBuys, accNegocios, &sell, 1}, {&manyBuys, accFinanc, &sell, 14},
      {&even, accQtd, &buy, 0},      {&even, accFinanc, &sell, 1},
  };
  // Each case trades a second apart from 11:00 plus ten minutes a case, so that the cases before it have left the
  // window of five minutes.
  std::uint32_t nNumber = 0;
  TDateTime dtCase = June(10, 11);
  for (const TCase& c : cases) {
    std::vector<IntraSignal> trades;
    for (const TDeal& deal : *c.trades) {
      const TDateTime dtDate = dtCase + static_cast<double>(trades.size()) / 86'400;
      trades.push_back(TSerieFixture::Trade(dtDate, ++nNumber, deal.dPrice, deal.nQtd, deal.Type));
    }
    dtCase += 10.0 / 1'440;
    const std::string name = std::to_string(c.trades->size()) + " trades, kind " + std::to_string(Ord(c.kind)) +
                             ", close " + std::to_string(c.closes->back());
    OnCalc([&] {
      // The meter stands on the day's series and reads the asset's trades.
      Load<IntraSignal>(TSerieLevel::lvTrade, trades);
      Load<DailyQuoteRec>(TSerieLevel::lvDay, {Day(June(10), 100, 105, 95, 104)});
      std::vector<QuoteRec> minutes;
      for (const double dClose : *c.closes) {
        minutes.push_back(Minute(June(10, 10, static_cast<int>(minutes.size())), dClose, dClose, dClose));
      }
      Load<QuoteRec>(TSerieLevel::lvMinute, minutes);
      TCalcIndicatorData* force = RequestMinutes(
          1, itZorvikForce,
          Trevane({IntParam("bUseAccAgres", 1), IntParam("nTimeAgress", 5), IntParam("avtVolType", Ord(c.kind))}));
      ASSERT_NE(force, nullptr) << name;
      const double dEntry = c.closes == &buy ? 0 : 1;
      EXPECT_EQ(force->Values()[1].back(), dEntry) << name;
      EXPECT_EQ(force->CreateIndicatorValuesRT(3), c.dState == dEntry ? -1 : 3) << name;
      EXPECT_EQ(force->Values()[1].back(), c.dState) << name;
      Manager().UnrequestIndicatorDataSerie(1);
      m_lstViews.clear();
    });
  }
}

// Flat minute bars of 10 June from 10:00 at these closes, and the force over them with its power over minutes of 1
// and averages of 3. On the calculation thread.
TEST_F(ZorvikSeries, TheForceVotesWithTheTrendOfEveryOneOfItsCalculators) {
  struct TCase {
    const char* name;
    double dFirst;
    double dStep;
    double dForce;
  };
  // Rising: MACD, VWAP, TRIX, the 17 over the 55, the 200, MACD3, the ATR stop and the RSI vote +1, and no prior
  // close (0 is not above the close) +1 too; the aggressor balance, 0 on every bar, votes 0. Falling: -1 for all but
  // the prior close.
  for (const TCase& c : {TCase{"rising", 100, 0.1, 9}, TCase{"falling", 200, -0.1, -7}}) {
    OnCalc([&] {
      std::vector<QuoteRec> minutes;
      for (int i = 0; i < 250; ++i) {
        const double dClose = c.dFirst + c.dStep * i;
        minutes.push_back(Minute(June(10, 10) + i / 1440.0, dClose, dClose, dClose));
      }
      Load<QuoteRec>(TSerieLevel::lvMinute, minutes);
      TCalcIndicatorData* force = RequestMinutes(1, itZorvikForce, Trevane());
      ASSERT_NE(force, nullptr) << c.name;
      ASSERT_EQ(force->Values()[0].size(), 250U) << c.name;
      EXPECT_EQ(force->Values()[0].back(), c.dForce) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
      m_lstViews.clear();
    });
  }
}

// 210 minutes at 100, then a tail of flat minutes that a mode reads in its own way. Before the tail every average and
// MACD line stands at 100 or 0, and the ATR stop at 100 above the price; the bars being flat, the HiLo of 4 is the
// average of the 4 closes before the bar. The power looks at minutes of 1 with averages of 3. Tail bars count from 0.
TEST_F(ZorvikSeries, EachEntryModeEntersByItsOwnRule) {
  struct TCase {
    const char* name;
    std::optional<TForceMode> mode;
    std::vector<double> tail;
    std::vector<double> states;  // of the tail's bars
  };
  using enum TForceMode;
  const std::vector<double> defaultTail{99, 101, 100, 99, 102, 103, 100, 101, 100, 98, 96, 94, 91, 88};
  const std::vector<double> defaultStates{6, 6, 6, 6, 6, 0, 2, 2, 2, 4, 6, 1, 3, 3};
  const TCase cases[] = {
      // No mode given: the moderate one. At bar 11, 99 after 101 stays over its HiLo of 97.5; at 12, 100 after 99
      // has a power of 0 (its average of 3 is 100); at 13, 101 after 100 buys over an average of 100 and a HiLo of
      // 99.5. At 17, 99 after 96 is not over its HiLo of 99; at 18, 98 after 99 has the power at +1 (97.67); at 19,
      // 97 after 98 sells under an average and a HiLo of 98.
      {"moderate, the default",
       std::nullopt,
       {102, 103, 104, 102, 101, 99, 96, 95, 96, 98, 101, 99, 100, 101, 100, 99, 96, 99, 98, 97, 96, 93},
       {0, 2, 2, 2, 4, 6, 1, 3, 3, 5, 6, 6, 6, 0, 2, 4, 6, 6, 6, 1, 3, 3}},
      // With the stop of the bar before and MACD(21, 55) against its value two bars back. At bar 0, 97 after 100:
      // the stop of 100 is not above the close before. At 3, 100 after 99: the MACD fell to -0.157 from -0.145. At 4,
      // 103 after 100 buys, the stop under the price at 98.51 and the MACD up from -0.18 to 0.03. At 8, 100 after 101:
      // the MACD rose from 0.020 to 0.067. At 9, 102 after 100: the stop of 101.36 stands above the price. At 10, 103
      // after 102 buys.
      {"agressive",
       fmAgressive,
       {97, 100, 99, 100, 103, 101, 99, 101, 100, 102, 103, 105, 106, 108},
       {6, 6, 6, 6, 0, 2, 4, 6, 6, 6, 0, 2, 2, 2}},
      // Against the average of 13 lows and that of 200 closes. At bar 5, 99 after 96 is over the 13's 98.92 and under
      // the 200's 99.93; at 6, 97 after 99 sells under 98.69 and 99.92; at 10, 99 after 100 is over the 13's 98.69;
      // at 11, 101 after 99 buys; at 21, 104 after 105 is under the 13's 105.92 and over the 200's 100.31.
      {"conservative",
       fmConservative,
       {101, 99, 96, 95, 96, 99, 97, 99, 102, 100, 99, 101, 104, 106, 109, 108, 110, 112, 111, 108, 105, 104},
       {0, 2, 4, 6, 6, 6, 1, 3, 5, 6, 6, 0, 2, 2, 2, 2, 2, 2, 2, 4, 6, 6}},
      // At bar 8, 102 after 104 is under the 13's 103.85 and over the 200's 100.25; at 10, 102 after 101 is under the
      // 13's 104.08; at 11, 99 after 102 sells; at 18, 100 after 99 is over the 13's 99.85 and under the 200's 100.18.
      {"conservative, the 13 over the 200",
       fmConservative,
       {101, 104, 107, 108, 109, 108, 107, 104, 102, 101, 102, 99, 98, 95, 96, 97, 98, 99, 100, 99},
       {0, 2, 2, 2, 2, 2, 4, 6, 6, 6, 6, 1, 3, 3, 3, 5, 6, 6, 6, 1}},
      // The close before against the average of 20 highs or lows. At bar 0, 99 after 100 over 99.95; at 1, 101 after
      // 99 under 100; at 5, 103 after 102 buys over 100.2; at 11, 94 after 96 sells under 99.65.
      {"default", fmDefault, defaultTail, defaultStates},
      {"an unknown mode", TForceMode{9}, defaultTail, defaultStates},
  };
  for (const TCase& c : cases) {
    OnCalc([&] {
      std::vector<double> closes(210, 100);
      closes.insert(closes.end(), c.tail.begin(), c.tail.end());
      std::vector<QuoteRec> minutes;
      for (std::size_t i = 0; i < closes.size(); ++i) {
        minutes.push_back(Minute(June(10, 10) + static_cast<double>(i) / 1440, closes[i], closes[i], closes[i]));
      }
      Load<QuoteRec>(TSerieLevel::lvMinute, minutes);
      ParamArray params{IntParam("nFirstPeriod", 1), IntParam("nSecondPeriod", 1), IntParam("nThirdPeriod", 1),
                        IntParam("nAverage", 3)};
      if (c.mode) params.push_back(IntParam("fmCalcMode", Ord(*c.mode)));
      TCalcIndicatorData* force = RequestMinutes(1, itZorvikForce, params);
      ASSERT_NE(force, nullptr) << c.name;
      const std::vector<double>& states = force->Values()[1];
      ASSERT_EQ(states.size(), closes.size()) << c.name;
      EXPECT_EQ(std::vector<double>(states.begin(), states.begin() + 210), std::vector<double>(210, 6)) << c.name;
      EXPECT_EQ(std::vector<double>(states.begin() + 210, states.end()), c.states) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
      m_lstViews.clear();
    });
  }
}

}  // namespace
}  // namespace velmar::test
