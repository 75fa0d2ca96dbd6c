/*
 * Runs the math, random and text functions of the Strix language, mostly through small compiled
 * programs whose variable X is read back as a raw 64-bit cell. A few tests call the mathlib
 * functions directly, where the exact cell or the random state matters. The cases fix the results
 * at the edges: rounding ties, invalid arguments, overflow, NaN and infinity. Some of these answer
 * a marker such as -1, others end the run with an exception.
 */
#include "strategy/library/language_math_functions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "platform/format_settings.h"
#include "platform/numbers.h"
#include "support/format_settings_scope.h"
#include "support/strix_fixture.h"

namespace velmar {
namespace {

using test::TStrixRun;

// Runs X := <expression> on one bar of the closes 10, 11, 12 and answers X's cell.
struct TExpression {
  std::string strType;
  std::string strExpression;
};

std::int64_t Evaluate(const TExpression& e, std::int32_t nBar = 0) {
  TStrixRun run("VAR X: " + e.strType + "; BEGIN X := " + e.strExpression + "; END", {10, 11, 12});
  EXPECT_TRUE(run.compiled.bParsed) << e.strExpression;
  // Runs every bar up to nBar in order, so the cell read afterwards is the one left by the last
  // bar.
  for (std::int32_t bar = 0; bar <= nBar; ++bar) EXPECT_TRUE(run.RunBar(bar)) << e.strExpression;
  // The text after << is built only when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(run.vm.exceptions.empty()) << e.strExpression << ": " << run.vm.exceptions.front();
  return run.Slot("X");
}

double EvaluateFloat(const std::string& strExpression) {
  // A FLOAT cell holds the bits of a double. Converting it as a number would turn 1.0 into
  // 4607182418800017408.
  return std::bit_cast<double>(Evaluate({"FLOAT", strExpression}));
}

std::int64_t EvaluateInteger(const std::string& strExpression) { return Evaluate({"INTEGER", strExpression}); }

TEST(StrixMathFunctions, IntegerResults) {
  // Round takes ties to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Mod keeps the sign of
  // its first argument. Combination answers -1 when more are picked than there are, and also for 0
  // of 0. In Rgb red is the lowest byte, and a red of 256 does not carry into green: 1 * 256 + 1 *
  // 65536 = 65792. With 2 as its third argument CompareFloat takes 1.001 and 1 as equal, but not
  // 1.1 and 1.
  const struct {
    const char* expression;
    std::int64_t expected;
  } cases[] = {
      {"Round(2.5)", 2},
      {"Round(3.5)", 4},
      {"Round(-2.5)", -2},
      {"Mod(-7, 3)", -1},
      {"Mod(7, -1)", 0},
      {"Combination(5, 2)", 10},
      {"Combination(2, 5)", -1},
      {"Combination(0, 0)", -1},
      {"Combination(60, 30)", 118264581564861424},
      {"Permutation(5, 2)", 20},
      {"Rgb(255, 0, 0)", 255},
      {"Rgb(256, 1, 1)", 65792},
      {"Ceiling(-1.5)", -1},
      {"Floor(-1.5)", -2},
      {"Ceiling(2.25)", 3},
      {"CompareFloat(1.0000000001, 1)", 0},
      {"CompareFloat(1.001, 1, 2)", 0},
      {"CompareFloat(1.1, 1, 2)", 1},
      {"CompareFloat(0.9, 1, 2)", -1},
      {"CurrentBar", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(EvaluateInteger(c.expression), c.expected) << c.expression;
  // Bars count from zero, so the third bar is 2.
  EXPECT_EQ(Evaluate({"INTEGER", "CurrentBar"}, 2), 2);
}

TEST(StrixMathFunctions, FloatResults) {
  // Neg gives the negative of the magnitude, so 3 and -3 both answer -3. Factorial drops the
  // fraction: 5.9 counts as 5, giving 120. Logarithms without a value, of 0 or to base 1, answer
  // -1. With no days left Delta is a step: 1 or -1 in the two cases here, by the last argument and
  // the side of 100 the third one lies on.
  const struct {
    const char* expression;
    double expected;
  } cases[] = {
      {"Power(2, -2)", 0.25},
      {"PowerF(0, 0.5)", 0.0},
      {"PowerF(5, 0)", 1.0},
      {"Power(0, 0)", 1.0},
      {"PowerF(4, 0.5)", 2.0},
      {"Sqrt(9)", 3.0},
      {"Abs(-3)", 3.0},
      {"Neg(-3)", -3.0},
      {"Neg(3)", -3.0},
      {"Sign(-0.0)", 0.0},
      {"Sign(-4)", -1.0},
      {"Square(3)", 9.0},
      {"Min(2, 1)", 1.0},
      {"Max(2, 1)", 2.0},
      {"FracPortion(-1.25)", -0.25},
      {"IntPortion(-1.75)", -1.0},
      {"Factorial(5.9)", 120.0},
      {"Factorial(0)", 1.0},
      {"Factorial(-1)", -1.0},
      {"Gcd(12, 18)", 6.0},
      {"Gcd(4, 4)", 4.0},
      {"Gcd(0, 5)", 0.0},
      {"Gcd(2.5, 1)", 0.5},
      {"Log(0)", -1.0},
      {"LogN(1, 8)", -1.0},
      {"LogN(2, 8)", 3.0},
      {"Exp(0)", 1.0},
      {"ArcTangent(1)", 45.0},
      {"Delta(0, 100, 110, 0.1, 0.2, 3)", 1.0},
      {"Delta(0, 100, 90, 0.1, 0.2, 2)", -1.0},
      {"Delta(30, 100, 100, 0, 0.3, 1)", 0.0},
      {"Gamma(0, 100, 100, 0.1, 0.3, 3)", 0.0},
      {"Range", 3.0},
      {"Round2Fraction(1.234)", 1.23},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(EvaluateFloat(c.expression), c.expected) << c.expression;
  // The angles are in degrees, and their conversion to radians is inexact in a double, hence a
  // tolerance.
  EXPECT_NEAR(EvaluateFloat("Cosine(60)"), 0.5, 1e-15);
  EXPECT_NEAR(EvaluateFloat("Tangent(45)"), 1.0, 1e-15);
  EXPECT_NEAR(EvaluateFloat("Cotangent(45)"), 1.0, 1e-15);
  // At the money with no rate the call's delta is N(d1), d1 = sigma sqrt(T) / 2.
  const double T = 30.0 / 252;
  // With equal prices and no rate the other terms of d1 vanish: it is about 0.0518, and N(d1)
  // about 0.5206.
  const double d1 = 0.3 * std::sqrt(T) / 2;
  EXPECT_NEAR(EvaluateFloat("Delta(30, 100, 100, 0, 0.3, 3)"), 0.5 * std::erfc(-d1 / std::sqrt(2.0)), 1e-6);
}

// The ties of MIN and MAX return the first argument's cell, NaN goes to the second.
TEST(StrixMathFunctions, MinAndMaxKeepTheirCells) {
  TStrixRun run("VAR X: INTEGER; BEGIN X := 0; END", {10});
  // The two zeros compare equal as numbers but differ as cells, so the cell returned tells which
  // argument was taken.
  const std::int64_t zeros[] = {LibFloat(-0.0), LibFloat(0.0)};
  EXPECT_EQ(mathlib::Min(run.vm, zeros, 1), zeros[0]);
  EXPECT_EQ(mathlib::Max(run.vm, zeros, 1), zeros[0]);
  EXPECT_EQ(EvaluateFloat("Max(Sqrt(-1), 1)"), 1.0);
  EXPECT_EQ(EvaluateFloat("Min(Sqrt(-1), 1)"), 1.0);
}

// Results that pass 32 bits are not cut; those that pass 64 bits are marked or end the run.
TEST(StrixMathFunctions, WideResultsAreNotCut) {
  EXPECT_EQ(EvaluateInteger("Floor(3000000000.5)"), 3000000000);
  EXPECT_EQ(EvaluateInteger("Ceiling(-3000000000.5)"), -3000000000);
  EXPECT_EQ(EvaluateFloat("Factorial(21)"), 51090942171709440000.0);
  EXPECT_TRUE(std::isinf(EvaluateFloat("Factorial(1000)")));
  // The product is infinite from 171! on, so the answer must come without counting up to 1e300.
  EXPECT_TRUE(std::isinf(EvaluateFloat("Factorial(PowerF(10, 300))")));
  EXPECT_EQ(EvaluateInteger("Permutation(20, 20)"), 2432902008176640000);
  // 20! is the last factorial that fits a signed 64-bit integer; 21! does not, and is marked by
  // -1.
  EXPECT_EQ(EvaluateInteger("Permutation(21, 21)"), -1);
  EXPECT_EQ(EvaluateInteger("Permutation(3000000000, 3)"), -1);
}

// GCD ends for every argument: non-finite ones give 0.0, far apart ones go by remainder.
TEST(StrixMathFunctions, GcdEnds) {
  // Repeated subtraction would not end here: 1e20 - 1 rounds back to 1e20.
  EXPECT_EQ(EvaluateFloat("Gcd(PowerF(10, 20), 1)"), 1.0);
  EXPECT_EQ(EvaluateFloat("Gcd(PowerF(10, 300), 3)"), LibGreatestCommonDivisor(1e300, 3));
  EXPECT_EQ(EvaluateFloat("Gcd(Sqrt(-1), 4)"), 0.0);
  EXPECT_EQ(EvaluateFloat("Gcd(PowerF(10, 308) * 10, 4)"), 0.0);
  EXPECT_EQ(LibGreatestCommonDivisor(Infinity, Infinity), 0.0);
  // By remainders: 1071 and 462 leave 147, 462 and 147 leave 21, and 147 is a multiple of 21.
  EXPECT_EQ(LibGreatestCommonDivisor(1071, 462), 21.0);
}

// Errors of the platform's settings end the run as the machine's run-time error.
TEST(StrixMathFunctions, RunTimeErrors) {
  // A division by zero, two NaN arguments and a value beyond 64 bits: none has an integer to
  // answer.
  for (const char* expression : {"Mod(1, 0)", "Round(Sqrt(-1))", "Floor(PowerF(10, 30))", "Ceiling(Sqrt(-1))"}) {
    TStrixRun run(std::string("VAR X: INTEGER; BEGIN X := ") + expression + "; END", {10});
    ASSERT_TRUE(run.compiled.bParsed) << expression;
    run.RunBar(0);
    ASSERT_EQ(run.vm.exceptions.size(), 1u) << expression;
    EXPECT_TRUE(run.vm.exceptions[0].starts_with("Exception in code line ")) << run.vm.exceptions[0];
  }
}

TEST(StrixMathFunctions, RandomRepeatsPerCallSiteAndBar) {
  TStrixRun run(
      "VAR A, B, C, Z: INTEGER; BEGIN A := Random(10); B := Random(10); C := Random(1000000); Z := Random(0); END",
      {10, 11, 12});
  ASSERT_TRUE(run.RunBar(1));
  const std::int64_t a = run.Slot("A");
  const std::int64_t c = run.Slot("C");
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 10);
  EXPECT_GE(run.Slot("B"), 0);
  EXPECT_LT(run.Slot("B"), 10);
  // The state is reduced modulo 27943 before the range applies, so a range of 1000000 still yields
  // at most 27942.
  EXPECT_LT(c, 27943);
  EXPECT_EQ(run.Slot("Z"), 0);
  // Running the same bar again must give the same numbers, so a recalculation does not change a
  // script's result.
  ASSERT_TRUE(run.RunBar(1));
  EXPECT_EQ(run.Slot("A"), a);
  EXPECT_EQ(run.Slot("C"), c);
  ASSERT_TRUE(run.RunBar(2));
  EXPECT_NE(run.Slot("C"), c);
}

// The seed rule worked by hand: s^3 mod 27943 for a small state, s^2 for a middle one.
TEST(StrixMathFunctions, RandomFollowsTheState) {
  TStrixRun run("VAR X: INTEGER; BEGIN X := 0; END", {10});
  const std::int64_t cell = 1000000;
  run.vm.SetRandomState(1000);
  // 1000 cubed is 1000000000, which leaves 3859; the range of 1000000 does not alter it.
  EXPECT_EQ(mathlib::Random(run.vm, &cell, 0), (1000LL * 1000 * 1000) % 27943);
  run.vm.SetRandomState(3000000);
  // The cube of 3000000, 2.7e19, would overflow a signed 64-bit integer; the square, 9e12, fits.
  EXPECT_EQ(mathlib::Random(run.vm, &cell, 0), (3000000LL * 3000000) % 27943);
  const std::int64_t seven = 7;
  run.vm.SetRandomState(4000000000);
  // Here even the square would overflow, so the state is used as it is: 4000000000 leaves 15436,
  // and that modulo 7 is 1.
  EXPECT_EQ(mathlib::Random(run.vm, &seven, 0), (4000000000LL % 27943) % 7);
}

TEST(StrixMathFunctions, Texts) {
  const auto text = [](const std::string& expression) {
    TStrixRun run("VAR S: STRING; BEGIN S := " + expression + "; END", {10});
    EXPECT_TRUE(run.RunBar(0)) << expression;
    // The cell of a STRING variable is a handle, which has to be resolved by the machine that made
    // it, while run exists.
    return run.vm.GetVarString(run.Slot("S"));
  };
  EXPECT_EQ(text("FloatToString(0.5)"), "0.50");
  EXPECT_EQ(text("FloatToString(1234.5, 1)"), "1,234.5");
  EXPECT_EQ(text("FloatToString(12.75, 0)"), "13");
  // An argument left out counts as True.
  EXPECT_EQ(text("BoolToString()"), "True");
  EXPECT_EQ(text("BoolToString(False)"), "False");
  EXPECT_EQ(text("BoolToString(True)"), "True");
  // The host's separators decide which characters go.
  const test::TScopedFormatSettings local([](TFormatSettings& settings) {
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
  });
  // The same calls now give other texts, so the separators are read when the function runs and not
  // fixed beforehand.
  EXPECT_EQ(text("FloatToString(0.5)"), "0,50");
  EXPECT_EQ(text("FloatToString(1234.5, 1)"), "1.234,5");
}

TEST(StrixMathFunctions, BoolToStringReadsTheLowByte) {
  TStrixRun run("VAR X: INTEGER; BEGIN X := 0; END", {10});
  for (const auto& [cell, expected] :
       {std::pair<std::int64_t, const char*>{256, "False"}, {-9999, "True"}, {1, "True"}, {0, "False"}}) {
    // 256 has a low byte of 0 and reads as False although the cell is not zero; the low byte of
    // -9999 is 241, hence True.
    const std::int64_t handle = mathlib::BoolToString(run.vm, &cell, 0);
    EXPECT_EQ(run.vm.GetVarString(handle), expected) << cell;
  }
}

}  // namespace
}  // namespace velmar
