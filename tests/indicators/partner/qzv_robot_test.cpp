// The Qzv setups and the robot calculators over series of a test asset on the calculation thread: the states that
// runs of candles give, the codes the robots read from them, and that nothing stays requested once they go.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "indicators/partner/partner_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class QzvRobots : public TPartnerTest {};

// Minute bar i of the test's day.
TTestBar Candle(std::size_t i, double open, double high, double low, double close) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = open, .dHigh = high, .dLow = low, .dClose = close};
}

double At(const TCalcIndicatorData& calc, std::size_t line, std::size_t i) { return calc.Values()[line][i]; }

TEST_F(QzvRobots, AlaskaSquareArmsTwoHundredPointsBelowARisingClose) {
  struct TCase {
    const char* name;
    double low;
    double state;
  };
  const TCase cases[] = {{"reached", 900, 16}, {"one cent short", 900.01, 20}, {"far above", 1050, 20}};
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie(
          {Candle(0, 1000, 1000, 1000, 1000), Candle(1, 1000, 1100, 1000, 1100), Candle(2, 1100, 1100, c.low, 1050)});
      TCalcIndicatorData* calc = Request(1, serie, itQzvAlaskaSquare, {});
      ASSERT_NE(calc, nullptr);
      EXPECT_EQ(At(*calc, 1, 2), c.state) << c.name;
      EXPECT_EQ(At(*calc, 0, 2), 900) << c.name;
      EXPECT_EQ(At(*calc, 1, 1), 0) << c.name;  // the bar before was flat
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
}

// A falling run of 900 points from a high of 10000 enters the 0800 buy at the run's high less 800; the 1300 and 1800
// setups still wait, at their own trigger levels.
TEST_F(QzvRobots, AFallingRunEntersTheBuyAndTheRobotCountsIt) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({Candle(0, 10000, 10000, 10000, 10000), Candle(1, 10000, 10000, 9500, 9500),
                                  Candle(2, 9500, 9500, 9100, 9100)});
    TCalcIndicatorData* robot = Request(1, serie, itQzvRobot, {});
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), 5);
    TCalcIndicatorData* setup = Manager().RequestIndicatorDataSerie(2, serie, itQzv0800, {}, nullptr);
    ASSERT_NE(setup, nullptr);
    // Bar 1: a run of -500, the buy trigger at 9200; bar 2: -900 enters the buy at 9200.
    EXPECT_EQ(At(*setup, 3, 1), -500);
    EXPECT_EQ(At(*setup, 1, 1), 13);
    EXPECT_EQ(At(*setup, 0, 1), 9200);
    EXPECT_EQ(At(*setup, 3, 2), -900);
    EXPECT_EQ(At(*setup, 1, 2), 1);
    EXPECT_EQ(At(*setup, 0, 2), 9200);
    EXPECT_EQ(At(*setup, 2, 2), 1);  // falling
    // The robot: one buy entered; the 1300 setup decides the approach, its level 9100 - (1300 - 900) = 8700 lies 400
    // below the close, too far for a code.
    EXPECT_EQ(At(*robot, 0, 2), 1);
    EXPECT_EQ(At(*robot, 1, 2), 0);
    EXPECT_EQ(At(*robot, 2, 2), 8700);
    EXPECT_EQ(At(*robot, 8, 2), 9100);
    double day = 0;
    double time = 0;
    double ms = 0;
    SplitDateTime(TBarCalcSerie::MinuteDate(2), day, time, ms);
    EXPECT_EQ(At(*robot, 5, 2), day);
    EXPECT_EQ(At(*robot, 6, 2), time);
    // Bar 1: the 0800 setup waits 300 points above its trigger, too far for a code.
    EXPECT_EQ(At(*robot, 1, 1), 0);
    EXPECT_EQ(At(*robot, 2, 1), 9200);
    Manager().UnrequestIndicatorDataSerie(2);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(QzvRobots, TheApproachIsDecidedByTheFirstWaitingSetup) {
  struct TCase {
    const char* name;
    TTestBar bar;
    ParamArray params;
    double code;
    double level;
  };
  // A fall of 300 leaves the 0800 buy trigger 500 below the close, one of 700 only 100; a rise of 700 leaves the sell
  // trigger 100 above it. The 1300 setup's triggers lie 500 points farther.
  const TCase cases[] = {
      {"fall of 300", Candle(1, 10000, 10000, 9700, 9700), {}, 0, 9200},
      {"fall of 700", Candle(1, 10000, 10000, 9300, 9300), {}, 2, 9200},
      {"rise of 700", Candle(1, 10000, 10700, 10000, 10700), {}, 1, 10800},
      {"fall of 700 without the 0800 setup", Candle(1, 10000, 10000, 9300, 9300), {IntParam("cbUse0800", 0)}, 0, 8700},
      {"rise of 1200 without the 0800 setup",
       Candle(1, 10000, 11200, 10000, 11200),
       {IntParam("cbUse0800", 0)},
       3,
       11300},
  };
  for (const TCase& c : cases) {
    OnCalc([&] {
      TBarCalcSerie& serie = Serie({Candle(0, 10000, 10000, 10000, 10000), c.bar});
      TCalcIndicatorData* robot = Request(1, serie, itQzvRobot, c.params);
      ASSERT_NE(robot, nullptr);
      EXPECT_EQ(At(*robot, 1, 1), c.code) << c.name;
      EXPECT_EQ(At(*robot, 2, 1), c.level) << c.name;
      EXPECT_EQ(At(*robot, 0, 1), 0) << c.name;
      Manager().UnrequestIndicatorDataSerie(1);
    });
  }
  OnCalc([&] {
    TBarCalcSerie& serie = Serie({Candle(0, 10000, 10000, 10000, 10000), Candle(1, 10000, 10000, 9300, 9300)});
    TCalcIndicatorData* robot = Request(1, serie, itQzvRobot,
                                        {IntParam("cbUse0800", 0), IntParam("cbUse1300", 0), IntParam("cbUse1800", 0),
                                         IntParam("cbUseAslakaSquare", 0)});
    for (std::size_t line = 0; line < 5; ++line) {
      EXPECT_EQ(robot->Values()[line], (std::vector<double>{0, 0})) << line;
    }
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(QzvRobots, ThresholdSetupsHoldOrSwitch) {
  OnCalc([&] {
    // Down 900 in two candles, then up 1000 in one: the 0800 setup enters the sell directly, the 1800 one was never
    // entered, and the 1300 setup measures 0 for a run holding a candle of 1300 points.
    TBarCalcSerie& serie = Serie({Candle(0, 10000, 10000, 10000, 10000), Candle(1, 10000, 10000, 9500, 9500),
                                  Candle(2, 9500, 9500, 9100, 9100), Candle(3, 9100, 10100, 9100, 10100),
                                  Candle(4, 10100, 11500, 10100, 11500)});
    TCalcIndicatorData* q0800 = Request(1, serie, itQzv0800, {});
    TCalcIndicatorData* q1200 = Request(2, serie, itQzv1200, {});
    ASSERT_NE(q0800, nullptr);
    ASSERT_NE(q1200, nullptr);
    // Bar 3 rises 1000 from the falling bar's low of 9100 with a high of 10100: sell entered at 9100 + 800.
    EXPECT_EQ(At(*q0800, 3, 3), 1000);
    EXPECT_EQ(At(*q0800, 1, 3), 4);
    EXPECT_EQ(At(*q0800, 0, 3), 9900);
    // Bar 4 spans 1400 points: the 1300 setup's run measures 0.
    EXPECT_EQ(At(*q1200, 3, 4), 0);
    EXPECT_EQ(At(*q1200, 1, 4), 0);
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(2);
  });
}

TEST_F(QzvRobots, ARunNeverCrossesIntoTheDayBefore) {
  OnCalc([&] {
    TTestBar yesterday = Candle(1, 10000, 10000, 9000, 9000);
    yesterday.dtDate -= 1;
    TBarCalcSerie& serie = Serie({Candle(0, 10000, 10000, 10000, 10000), yesterday, Candle(2, 9000, 9000, 8900, 8900)});
    // Bar 1 is dated a day earlier than bar 2, so bar 2's run is its own candle alone.
    TCalcIndicatorData* calc = Request(1, serie, itQzv0800, {});
    EXPECT_EQ(At(*calc, 3, 2), -100);
    Manager().UnrequestIndicatorDataSerie(1);
  });
}

TEST_F(QzvRobots, UlvaneCodesAroundTheKeltnerChannel) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < 30; ++i) bars.push_back(Candle(i, 100, 101, 99, 100));
    bars.push_back(Candle(30, 100, 200, 100, 200));  // far above the band
    bars.push_back(Candle(31, 100, 100, 60, 60));    // far below
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* robot = Request(
        1, serie, itUlvaneRobot, {IntParam("nUlvaneKeltnerPeriod", 5), FloatParam("dUlvaneKeltnerDeviation", 0.6)});
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(At(*robot, 0, 30), -1);
    EXPECT_EQ(At(*robot, 1, 30), 3);
    EXPECT_EQ(At(*robot, 0, 31), 1);
    EXPECT_EQ(At(*robot, 1, 31), 1);
    // Inside the channel on a flat close the average is reached: exit 5 and side 7 once both periods have passed.
    EXPECT_EQ(At(*robot, 0, 10), 0);
    EXPECT_EQ(At(*robot, 3, 10), 0);  // the average's period of 20 has not passed
    EXPECT_EQ(At(*robot, 2, 25), 5);
    EXPECT_EQ(At(*robot, 3, 25), 7);
    EXPECT_EQ(At(*robot, 2, 30), 6);
    EXPECT_EQ(At(*robot, 3, 30), 8);
    EXPECT_EQ(At(*robot, 7, 30), 200);
    // The warm-up of the channel.
    EXPECT_EQ(At(*robot, 1, 4), 0);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(QzvRobots, MorvaneLevelsBelongToTheLastBar) {
  OnCalc([&] {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < 25; ++i) bars.push_back(Candle(i, 100, 101 + i % 3, 99 - i % 2, 100));
    bars.push_back(Candle(25, 100, 140, 100, 140));  // breaks out above
    bars.push_back(Candle(26, 140, 141, 120, 135));
    TBarCalcSerie& serie = Serie(bars);
    TCalcIndicatorData* robot = Request(1, serie, itMorvaneRobot, {IntParam("nKeltnerInterval", 5)});
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(At(*robot, 0, 25), 1);
    EXPECT_EQ(At(*robot, 1, 26), 1);
    // Entry: the lowest low of the last bar and the one before; targets from the two bars before the last.
    EXPECT_EQ(At(*robot, 5, 26), 100);
    EXPECT_EQ(At(*robot, 6, 26), 99);
    EXPECT_EQ(At(*robot, 7, 26), 140);
    EXPECT_EQ(At(*robot, 8, 26), 135);
    // A new bar: the levels move to it, and the bar that was last shows none.
    serie.AddBar(Candle(27, 135, 136, 134, 135));
    for (const std::size_t line : {5, 6, 7}) {
      EXPECT_EQ(At(*robot, line, 26), 0) << line;
      EXPECT_EQ(robot->Values()[line], FullLines(serie, itMorvaneRobot, {IntParam("nKeltnerInterval", 5)})[line]);
    }
    Manager().UnrequestIndicatorDataSerie(1);
    // No target bars: the walks find no bar at all.
    robot = Request(1, serie, itMorvaneRobot, {IntParam("nKeltnerInterval", 5), IntParam("nTargetCandle", 0)});
    EXPECT_EQ(At(*robot, 6, 27), std::numeric_limits<double>::infinity());
    EXPECT_EQ(At(*robot, 7, 27), -std::numeric_limits<double>::infinity());
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

}  // namespace
}  // namespace velmar::test
