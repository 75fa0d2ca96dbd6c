// Conditions and loops compiled and run on the machine: the values that they leave, bar by bar, as a program sees
// them. The code that they emit is looked at in language_parser_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/strix_fixture.h"

namespace velmar::test {
namespace {

// The closes of the bars; Close > 11 holds from the third bar on, Close < 14 up to the fourth.
const std::vector<double> c_arCloses = {10, 11, 12, 13, 14, 15};

// 1 at each bar where the condition holds, else 0, as the program plots it.
std::vector<double> Holds(const std::string& strCondition) {
  TStrixRun run("BEGIN\n  IF " + strCondition + " THEN Plot(1) ELSE Plot(0);\nEND", c_arCloses);
  EXPECT_TRUE(run.compiled.bParsed) << strCondition << ": " << run.FirstError();
  EXPECT_TRUE(run.RunAll()) << strCondition;
  return run.result.Line(0);
}

TEST(StrixControlFlowRun, ConditionsJoinedByAndOrAndNot) {
  const struct {
    const char* condition;
    std::vector<double> expected;
  } cases[] = {
      {"(Close > 11) AND (Close < 14)", {0, 0, 1, 1, 0, 0}},
      {"(Close < 11) AND (Close > 13)", {0, 0, 0, 0, 0, 0}},
      {"(Close < 11) OR (Close > 13)", {1, 0, 0, 0, 1, 1}},
      {"(Close > 9) OR (Close > 100)", {1, 1, 1, 1, 1, 1}},
      {"(Close > 100) OR (Close = 12)", {0, 0, 1, 0, 0, 0}},
      {"NOT (Close > 12)", {1, 1, 1, 0, 0, 0}},
      {"NOT ((Close > 11) AND (Close < 14))", {1, 1, 0, 0, 1, 1}},
      {"NOT ((Close < 11) OR (Close > 13))", {0, 1, 1, 1, 0, 0}},
      {"NOT (NOT (Close = 13))", {0, 0, 0, 1, 0, 0}},
      {"((Close = 10) OR (Close = 12)) AND NOT (Close = 10)", {0, 0, 1, 0, 0, 0}},
      {"(Close > 10) AND (Close < 15) AND (Close <> 12)", {0, 1, 0, 1, 1, 0}},
  };
  for (const auto& test : cases) EXPECT_EQ(Holds(test.condition), test.expected) << test.condition;
}

// Each comparison of two integers, two floats and two texts, as IF sees it: bit 1 for =, 2 for <>, 4 for <, 8 for
// <=, 16 for > and 32 for >=. Texts have no order, so only = and <> apply to them.
TEST(StrixControlFlowRun, ComparisonsOfEachType) {
  const auto mask = [](auto a, auto b) {
    return (a == b ? 1 : 0) | (a != b ? 2 : 0) | (a < b ? 4 : 0) | (a <= b ? 8 : 0) | (a > b ? 16 : 0) |
           (a >= b ? 32 : 0);
  };
  const auto compared = [](const std::string& strType, const std::string& strA, const std::string& strB,
                           bool bOrdered) {
    std::string text = "VAR A, B: " + strType + ";\nX: INTEGER;\nBEGIN\n  A := " + strA + ";\n  B := " + strB +
                       ";\n  X := 0;\n  IF A = B THEN X := X + 1;\n  IF A <> B THEN X := X + 2;\n";
    if (bOrdered) {
      text +=
          "  IF A < B THEN X := X + 4;\n  IF A <= B THEN X := X + 8;\n  IF A > B THEN X := X + 16;\n"
          "  IF A >= B THEN X := X + 32;\n";
    }
    TStrixRun run(text + "END", {10});
    EXPECT_TRUE(run.compiled.bParsed) << strType << " " << strA << " " << strB << ": " << run.FirstError();
    EXPECT_TRUE(run.RunBar(0));
    return run.Slot("X");
  };
  for (const auto& [a, b] : {std::pair{1, 2}, {2, 2}, {3, 2}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(compared("INTEGER", std::to_string(a), std::to_string(b), true), mask(a, b)) << a << " " << b;
  }
  for (const auto& [a, b] : {std::pair{"1.5", "2.5"}, {"2.5", "2.5"}, {"3.5", "2.5"}, {"-0.5", "0.25"}}) {
    EXPECT_EQ(compared("FLOAT", a, b, true), mask(std::stod(a), std::stod(b))) << a << " " << b;
  }
  for (const auto& [a, b] : {std::pair{"\"ab\"", "\"ab\""}, {"\"ab\"", "\"abc\""}, {"\"b\"", "\"a\""}}) {
    EXPECT_EQ(compared("STRING", a, b, false), std::string(a) == b ? 1 : 2) << a << " " << b;
  }
}

// Boolean variables keep what a condition gave and join as the conditions do: the whole truth table.
TEST(StrixControlFlowRun, BooleanVariablesFollowTheirTruthTables) {
  for (const bool c : {false, true}) {
    for (const bool d : {false, true}) {
      const std::string text = std::string("VAR C, D, A, O, N, M: BOOLEAN;\nX: INTEGER;\nBEGIN\n  C := ") +
                               (c ? "TRUE" : "FALSE") + ";\n  D := " + (d ? "TRUE" : "FALSE") +
                               ";\n  A := C AND D;\n  O := C OR D;\n  N := NOT C;\n  M := NOT (C AND NOT D);\n"
                               "  X := 0;\n  IF A THEN X := X + 1;\n  IF O THEN X := X + 10;\n"
                               "  IF N THEN X := X + 100;\n  IF M THEN X := X + 1000;\nEND";
      TStrixRun run(text, {10});
      ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
      ASSERT_TRUE(run.RunBar(0));
      const std::int64_t expected = (c && d ? 1 : 0) + (c || d ? 10 : 0) + (!c ? 100 : 0) + (!(c && !d) ? 1000 : 0);
      EXPECT_EQ(run.Slot("X"), expected) << "C " << c << " D " << d;
    }
  }
}

// X after one bar of each loop.
std::int64_t After(const std::string& strStatements) {
  TStrixRun run(
      "VAR I, J, N, S: INTEGER;\nA: ARRAY[0..2] OF INTEGER;\nBEGIN\n  S := 0;\n  N := 0;\n" + strStatements + "\nEND",
      {10});
  EXPECT_TRUE(run.compiled.bParsed) << strStatements << ": " << run.FirstError();
  EXPECT_TRUE(run.RunBar(0)) << strStatements;
  return run.Slot("S");
}

TEST(StrixControlFlowRun, ForCountsUpAndDownOverItsWholeRange) {
  const struct {
    const char* statements;
    std::int64_t expected;
  } cases[] = {
      {"FOR I := 1 TO 4 DO S := S + I;", 10},
      // The order of the passes: digits in the order the counter took them.
      {"FOR I := 1 TO 4 DO S := S * 10 + I;", 1234},
      {"FOR I := 4 DOWNTO 1 DO S := S * 10 + I;", 4321},
      {"FOR I := 2 TO 2 DO S := S + 7;", 7},
      {"FOR I := 3 TO 1 DO S := S + 1;", 0},
      {"FOR I := 1 DOWNTO 3 DO S := S + 1;", 0},
      {"FOR I := -2 TO 2 DO S := S * 10 + I + 3;", 12345},
      {"FOR I := 1 TO 3 DO FOR J := 1 TO I DO S := S + 1;", 6},
      {"FOR I := 1 TO 3 DO BEGIN S := S + I; S := S * 2; END;", 22},
      // The end is a variable: each pass compares with its value of the moment, 10 down to 5, where it ends.
      {"N := 10;\n  FOR I := 1 TO N DO BEGIN N := N - 1; S := S + 1; END;", 5},
      // The counter kept in an array element.
      {"FOR A[1] := 1 TO 3 DO S := S * 10 + A[1];", 123},
      {"FOR A[2] := 3 DOWNTO 1 DO S := S * 10 + A[2];", 321},
  };
  for (const auto& test : cases) EXPECT_EQ(After(test.statements), test.expected) << test.statements;
}

TEST(StrixControlFlowRun, RepeatRunsItsBodyBeforeItsTest) {
  const struct {
    const char* statements;
    std::int64_t expected;
  } cases[] = {
      {"REPEAT S := S + 1 UNTIL S >= 0;", 1},
      {"REPEAT S := S + 3 UNTIL S > 10;", 12},
      {"REPEAT S := S + 1; S := S * 2 UNTIL S > 20;", 30},
      {"REPEAT S := S + 1 UNTIL (S = 4) OR (S > 100);", 4},
      {"REPEAT S := S + 1 UNTIL (S > 2) AND (S <> 3) AND (S <> 4);", 5},
      {"REPEAT S := S + 1 UNTIL NOT (S < 6);", 6},
  };
  for (const auto& test : cases) EXPECT_EQ(After(test.statements), test.expected) << test.statements;
}

TEST(StrixControlFlowRun, WhileTestsBeforeEachPass) {
  const struct {
    const char* statements;
    std::int64_t expected;
  } cases[] = {
      {"WHILE S < 0 DO S := S + 1;", 0},
      {"WHILE S < 10 DO S := S + 3;", 12},
      {"WHILE (S < 100) AND (S <> 9) DO S := S + 3;", 9},
      {"WHILE (S < 5) OR (S = 6) DO S := S + 2;", 8},
      {"WHILE NOT (S >= 7) DO S := S + 2;", 8},
      {"WHILE S < 3 DO BEGIN N := N + 1; S := S + N; END;", 3},
      {"WHILE S < 20 DO BEGIN S := S + 1; N := 0; WHILE N < S DO N := N + 1; S := S + N; END;", 30},
  };
  for (const auto& test : cases) EXPECT_EQ(After(test.statements), test.expected) << test.statements;
}

// A loop's state starts afresh on every bar: the variables keep the last bar's values, and the loop runs again.
TEST(StrixControlFlowRun, LoopsRunAgainOnEveryBar) {
  TStrixRun run(
      "VAR I, S: INTEGER;\nBEGIN\n  S := 0;\n  FOR I := 1 TO 3 DO\n    IF (Close > 10) AND (I <> 2) THEN S := S + I;\n"
      "  Plot(S);\nEND",
      {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
  EXPECT_TRUE(run.RunAll());
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{0, 4, 4}));
}

}  // namespace
}  // namespace velmar::test
