#include "strategy/library/language_bar_functions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "support/strix_fixture.h"

namespace velmar {
namespace {

using test::TStrixRun;

// The fixture's bars: close c, open c - 1, high c + 1, low c - 2, daily from 2 January 2023 at midnight.
std::int64_t Evaluate(const std::string& strExpression, std::int32_t nBar, const char* strType = "INTEGER") {
  TStrixRun run(std::string("VAR X: ") + strType + "; BEGIN X := " + strExpression + "; END", {10, 14, 11, 3});
  EXPECT_TRUE(run.compiled.bParsed) << strExpression;
  EXPECT_TRUE(run.RunBar(nBar)) << strExpression;
  return run.Slot("X");
}
double EvaluateFloat(const std::string& strExpression, std::int32_t nBar) {
  return std::bit_cast<double>(Evaluate(strExpression, nBar, "FLOAT"));
}

TEST(StrixBarFunctions, Prices) {
  const struct {
    const char* expression;
    std::int32_t bar;
    double expected;
  } cases[] = {
      {"TrueHigh", 0, 11},        // the bar's high on the first bar
      {"TrueRange", 0, 3},        // high - low
      {"TrueHigh", 2, 14},        // the previous close 14 is above the high 12
      {"TrueLow", 1, 10},         // the previous close 10 is below the low 12
      {"TrueRange", 1, 15 - 10},  // high 15, previous close 10
      {"TrueRangeCustom(10, 8, 11)", 0, 3},
      {"TrueRangeCustom(10, 8, 7)", 0, 3},
      {"TrueRangeCustom(10, 8, 9)", 0, 2},
      {"TypicalPrice", 0, (8 + 11 + 10) / 3.0},
      {"MyPrice", 0, (8 + 11 + 10) / 3.0},
      {"MedianPrice", 0, 9.5},
      {"WeightedClose", 0, (8 + 11 + 20) / 4.0},
      {"AvgPrice", 0, (8 + 11 + 10 + 9) / 4.0},
      {"BarAnnualization", 0, std::sqrt(365.0)},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(EvaluateFloat(c.expression, c.bar), c.expected) << c.expression;
}

TEST(StrixBarFunctions, PositionsAndCounts) {
  const struct {
    const char* expression;
    std::int32_t bar;
    std::int64_t expected;
  } cases[] = {
      {"BarCount", 1, 4},
      {"MaxBarsBack", 1, 1},
      {"MaxBarsForward", 1, 2},
      {"MaxBarsBack + MaxBarsForward + 1", 2, 4},
      {"Leader", 0, -1},
      {"RangeLeader", 0, -1},
      {"Leader", 1, 1},       // midpoint 13.5 above the previous high 11
      {"RangeLeader", 1, 0},  // same range
      {"Leader", 3, 1},       // midpoint 2 below the previous low 9
      {"RangeLeader", 3, 0},
      {"MinutesToTime(0)", 0, 0},
      {"MinutesToTime(1439)", 0, 2359},
      {"MinutesToTime(1440)", 0, 0},
      {"MinutesToTime(-90)", 0, -130},
      {"MinutesToTime(1500)", 0, 100},
      {"MinutesToTime(90)", 0, 130},
      {"FindBar(1230104, 0)", 2, 0},
      {"FindBar(1230103, 0)", 2, 1},
      {"FindBar(1230102, 0)", 2, 2},
      {"FindBar(1230103, 1200)", 2, -1},
      {"FindBar(1230104, 2460)", 2, -1},
      {"FindBar(1230105, 0)", 2, -1},
      {"NumUnits(1000, 100)", 3, 300},
      {"NumUnits(1000, 7)", 3, 329},
      {"BarDuration", 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Evaluate(c.expression, c.bar), c.expected) << c.expression;
  EXPECT_EQ(Evaluate("LastBarOnChart", 3, "BOOLEAN") & 0xFF, 1);
  EXPECT_EQ(Evaluate("LastBarOnChart", 2, "BOOLEAN") & 0xFF, 0);
}

// A series without an asset has no sessions to measure: both durations are 0, the last bar included.
TEST(StrixBarFunctions, DurationWithoutAnAssetIsZero) {
  for (const std::int32_t bar : {0, 3}) {
    EXPECT_EQ(Evaluate("BarDuration", bar), 0);
    EXPECT_EQ(EvaluateFloat("BarDurationF", bar), 0.0);
  }
}

TEST(StrixBarFunctions, NumUnitsByZeroEndsTheRun) {
  TStrixRun run("VAR X: INTEGER; BEGIN X := NumUnits(1000, 0); END", {10});
  run.RunBar(0);
  ASSERT_EQ(run.vm.exceptions.size(), 1u);
  EXPECT_TRUE(run.vm.exceptions[0].starts_with("Exception in code line ")) << run.vm.exceptions[0];
}

}  // namespace
}  // namespace velmar
