// The debugging machine: breakpoints, the steps by line and instruction, the local variables, the progress of long
// runs and the memory guard. Lines are those of the program texts below, counted from 1.
#include "strategy/vm/language_debug_virtual_machine.h"

#include <gmock/gmock.h>

#include <bit>
#include <chrono>

#include "support/strix_fixture.h"
#include "support/strix_language.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::Pair;
using TLocal = std::pair<std::string, std::string>;

// Line 9 sets A, line 10 calls Acc, whose lines are 5 and 6 and whose Ret stands on line 7, and line 11 uses B.
constexpr std::string_view c_strCallingProgram =
    "VAR A, B: FLOAT;\n"
    "FUNCTION Acc(V: FLOAT): FLOAT;\n"
    "VAR T: FLOAT;\n"
    "BEGIN\n"
    "  T := T[1] + V;\n"
    "  Result := T;\n"
    "END;\n"
    "BEGIN\n"
    "  A := Close;\n"
    "  B := Acc(A);\n"
    "  A := B + 1;\n"
    "END";

// A program compiled from the file "Test" and loaded into a debugging machine over a series of closes.
struct TDebugRun {
  // The program gets the name "Test" before it is loaded; breakpoints are matched by that name and
  // a line. A text that does not compile may leave no description, and then nothing is loaded, so
  // tests check bParsed where that matters.
  TDebugRun(std::string_view text, std::vector<double> closes)
      : compiled(test::CompileStrix(text)), data(std::move(closes)) {
    if (compiled.Description) compiled.Description->SetSourceFileName("Test");
    vm.SetDataSerie(&data);
    vm.SetResultSerie(&result);
    if (compiled.Description) vm.AddProgram(compiled.Description.get());
  }
  // Starts the bar from its beginning. To go on from a stop, the tests call vm.Run() alone,
  // without setting the position again.
  bool RunBar(std::int32_t nBar) {
    vm.SetCurrentPos(nBar);
    return vm.Run();
  }
  // A variable of the main program.
  double Float(std::string_view strName) {
    const PNameRecord name = compiled.Parser->SymbolTable()->FindName(strName);
    return std::bit_cast<double>(vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + name->nOffset)));
  }
  // The same flag goes to the count and to the lookup, because the watch list numbers its entries
  // without the constants.
  std::vector<TLocal> Locals(bool bIsWatchList = false) {
    std::vector<TLocal> locals;
    for (std::int32_t i = 0; i < vm.GetLocalVariablesCount(bIsWatchList); ++i) {
      std::string name, value;
      EXPECT_TRUE(vm.GetLocalVariable(i, name, value, bIsWatchList)) << i;
      locals.emplace_back(name, value);
    }
    return locals;
  }
  // The instruction that would run next, not the one that ran last.
  InstructionType AtPointer() const {
    return compiled.Code().at(static_cast<std::size_t>(vm.InstructionPtr()))->Instruction;
  }

  test::TStrixCompilation compiled;
  test::TStrixSerie data;
  test::TStrixSerie result;
  // Declared last, so that it is destroyed first, while the program and the two series it points
  // to still exist.
  TLanguageDebugVirtualMachine vm;
};

// The expected texts, such as "Division by Zero" and "True", are the English ones, hence the base
// class.
class DebugMachine : public testing::Test, private test::TEnglishLanguage {};

TEST_F(DebugMachine, ABreakpointOnTheFirstLineStopsBeforeAnythingRuns) {
  TDebugRun run("VAR A: FLOAT;\nBEGIN\n  A := A + 1;\n  A := A + 1;\nEND", {10, 11});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_EQ(run.vm.CodeLine(), 0) << "loaded";
  run.vm.AddBreakpoint(3, "Test");
  // A stop at a breakpoint is no failure: the run returns true, and Stopped() tells that the bar
  // is unfinished.
  EXPECT_TRUE(run.RunBar(0));
  EXPECT_TRUE(run.vm.Stopped());
  EXPECT_EQ(run.vm.CodeLine(), 3);
  EXPECT_EQ(run.Float("A"), 0);
  // Going on finishes the bar.
  EXPECT_TRUE(run.vm.Run());
  EXPECT_FALSE(run.vm.Stopped());
  EXPECT_EQ(run.Float("A"), 2);
  EXPECT_EQ(run.vm.CodeLine(), 0);
  // A finished bar puts the pointer back to the start of the main code, ready for the next bar.
  EXPECT_EQ(run.vm.InstructionPtr(), run.vm.InstructionStart());
}

TEST_F(DebugMachine, ABreakpointOnALineStopsBeforeIt) {
  TDebugRun run("VAR A: FLOAT;\nBEGIN\n  A := A + 1;\n  A := A + 1;\nEND", {10, 11});
  run.vm.AddBreakpoint(4, "Test");
  run.vm.AddBreakpoint(4, "Test");
  run.vm.AddBreakpoint(3, "Other");
  EXPECT_EQ(run.vm.Breakpoints().size(), 2u) << "a duplicate is refused";
  EXPECT_TRUE(run.RunBar(0));
  EXPECT_TRUE(run.vm.Stopped());
  EXPECT_EQ(run.vm.CodeLine(), 4);
  EXPECT_EQ(run.Float("A"), 1);
  EXPECT_TRUE(run.vm.Run());
  EXPECT_EQ(run.Float("A"), 2);
  // Without it the next bar runs through.
  run.vm.DeleteBreakpoint(4, "Test");
  EXPECT_TRUE(run.RunBar(1));
  EXPECT_FALSE(run.vm.Stopped());
  // Variables keep their values from bar to bar: 2 from bar 0, plus the two additions of bar 1.
  EXPECT_EQ(run.Float("A"), 4);
}

TEST_F(DebugMachine, StepsStopOnTheirLines) {
  TDebugRun run(c_strCallingProgram, {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed) << run.compiled.Errors().at(0).strMessage;
  run.vm.AddBreakpoint(10, "Test");
  ASSERT_TRUE(run.RunBar(0));
  ASSERT_EQ(run.vm.CodeLine(), 10);

  // Over the call: the whole of Acc runs, and B holds its result.
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 11);
  EXPECT_EQ(run.Float("B"), 10);
  EXPECT_FALSE(run.vm.FatalError());
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 12);
  EXPECT_EQ(run.Float("A"), 11);
  EXPECT_TRUE(run.vm.RunOver()) << "the bar ran to its end";

  // Into the call: the first line of Acc, in Acc's frame; until the return: before its Ret.
  run.vm.SetCurrentPos(1);
  ASSERT_TRUE(run.vm.Run());
  ASSERT_EQ(run.vm.CodeLine(), 10);
  EXPECT_FALSE(run.vm.RunInto());
  EXPECT_EQ(run.vm.CodeLine(), 5);
  // One entry for the main program and one for Acc.
  EXPECT_EQ(run.vm.DebugFunctionStack().size(), 2u);
  EXPECT_FALSE(run.vm.RunInto());
  EXPECT_EQ(run.vm.CodeLine(), 6);
  EXPECT_FALSE(run.vm.RunUntilReturn());
  EXPECT_EQ(run.vm.CodeLine(), 7);
  EXPECT_EQ(run.AtPointer(), InstructionType::Ret);
  // The Ret has not run yet, so the frame of Acc still counts.
  EXPECT_EQ(run.vm.DebugFunctionStack().size(), 2u);
  // Over the return: back on the caller's next line, with the call's result.
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 11);
  EXPECT_EQ(run.vm.DebugFunctionStack().size(), 1u);
  // T was 10 at bar 0 and takes the close of bar 1: 10 + 11 = 21.
  EXPECT_EQ(run.Float("B"), 21);
  EXPECT_TRUE(run.vm.Run());
  EXPECT_EQ(run.Float("A"), 22);
}

TEST_F(DebugMachine, AStepOverOutOfAFunctionStepsOverTheCallsLeftOnTheCallersLine) {
  TDebugRun run(
      "VAR A, B: FLOAT;\nFUNCTION Acc(V: FLOAT): FLOAT;\nVAR T: FLOAT;\nBEGIN\n  T := T[1] + V;\n  Result := T;\nEND;\n"
      "BEGIN\n  A := Close;\n  B := Acc(A) + Acc(1);\n  A := B + 1;\nEND",
      {10});
  run.vm.AddBreakpoint(10, "Test");
  ASSERT_TRUE(run.RunBar(0));
  EXPECT_FALSE(run.vm.RunInto());
  EXPECT_EQ(run.vm.CodeLine(), 5);
  EXPECT_FALSE(run.vm.RunUntilReturn());
  EXPECT_EQ(run.vm.CodeLine(), 7);
  // Out of the first call, over the second.
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 11);
  EXPECT_EQ(run.vm.DebugFunctionStack().size(), 1u);
  // Each call site has its own T: Acc(10) gives 10 and Acc(1) gives 1.
  EXPECT_EQ(run.Float("B"), 11);
  // A breakpoint in the second call stops that step in it.
  run.vm.AddBreakpoint(6, "Test");
  // Finishes the bar, so that the next run begins at its first line.
  EXPECT_TRUE(run.vm.Run());
  ASSERT_TRUE(run.RunBar(0));
  ASSERT_EQ(run.vm.CodeLine(), 10);
  EXPECT_FALSE(run.vm.RunInto());
  EXPECT_FALSE(run.vm.RunUntilReturn());
  EXPECT_EQ(run.vm.CodeLine(), 6) << "the breakpoint in the first call";
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 7);
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 6) << "the breakpoint in the second call";
  // Again two entries: the first call's was removed and the second call's added.
  EXPECT_EQ(run.vm.DebugFunctionStack().size(), 2u);
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 7);
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 11);
  EXPECT_EQ(run.vm.DebugFunctionStack().size(), 1u);
  EXPECT_EQ(run.Float("B"), 11) << "bar 0 again: T[1] is still nothing";
}

TEST_F(DebugMachine, GoingOnFromABreakpointOfTheFirstBarRunsNoInitializationAgain) {
  TDebugRun run("VAR X: INTEGER;\nINITIALIZATION BEGIN X := 5; END;\nBEGIN\n  X := X + 1;\n  X := X + 1;\nEND",
                {10, 11});
  ASSERT_TRUE(run.compiled.bParsed);
  run.vm.AddBreakpoint(5, "Test");
  ASSERT_TRUE(run.RunBar(0));
  ASSERT_EQ(run.vm.CodeLine(), 5);
  // X is 6 at this stop. Were the initialization run again on going on, X would be 5 and end as 6
  // instead of 7.
  EXPECT_TRUE(run.vm.Run());
  EXPECT_FALSE(run.vm.Stopped());
  EXPECT_EQ(std::bit_cast<std::int64_t>(run.Float("X")), 7);
  // Bar 0 from its start runs it again.
  run.vm.ClearBreakpoints();
  // X is 7 before this run. The initialization sets it to 5 again, and the two additions give 7;
  // without it the result would be 9.
  ASSERT_TRUE(run.RunBar(0));
  EXPECT_EQ(std::bit_cast<std::int64_t>(run.Float("X")), 7);
}

TEST_F(DebugMachine, ManySeriesBlocksAreAWarningThatNamesTheFunction) {
  // 1001 creation points of one series variable each: the last passes the 1000 blocks.
  std::vector<VMCode> code;
  for (std::int32_t i = 0; i < 1001; ++i)
    code.push_back({.Instruction = InstructionType::CrtSr, .ResultOp = i, .Op1 = 1, .Op2 = 0, .nDebugLine = 1});
  const auto program = test::HandMadeProgram(code, 1);
  test::TStrixSerie data({10, 11});
  TLanguageDebugVirtualMachine vm;
  vm.SetDataSerie(&data);
  vm.AddProgram(program.get());
  vm.SetCurrentPos(0);
  // Passing the limit gives a warning, not an error: the run succeeds and nothing stops.
  EXPECT_TRUE(vm.Run());
  EXPECT_FALSE(vm.Stopped());
  EXPECT_EQ(vm.ExecWarning(),
            "Excessive data serie creation could cause high memory footprint. Potential culprit calls detected: "
            "HandMade");
  EXPECT_EQ(vm.CountCrtSr(), 0u) << "taken by the warning";
}

TEST_F(DebugMachine, AnInstructionStepRunsOneInstruction) {
  TDebugRun run("VAR A: FLOAT;\nBEGIN\n  A := A + 1;\nEND", {10});
  run.vm.AddBreakpoint(3, "Test");
  ASSERT_TRUE(run.RunBar(0));
  const std::int32_t pointer = run.vm.InstructionPtr();
  // False, as for the other steps, because the bar is not finished; the line itself is not
  // finished either.
  EXPECT_FALSE(run.vm.RunInstruction());
  EXPECT_EQ(run.vm.InstructionPtr(), pointer + 1);
  EXPECT_TRUE(run.vm.Stopped());
}

TEST_F(DebugMachine, TheTradeStrategyHearsOfEachBarOnceAcrossABreakpoint) {
  TDebugRun run("VAR A: FLOAT;\nBEGIN\n  A := A + 1;\n  A := A + 1;\nEND", {10, 11});
  test::TRecordingTradeStrategy trade;
  run.vm.SetTradeStrategy(&trade);
  run.vm.AddBreakpoint(4, "Test");
  ASSERT_TRUE(run.RunBar(0));
  ASSERT_TRUE(run.vm.Stopped());
  // The end is not reported at the stop, since the bar is still running.
  EXPECT_THAT(trade.calls, ElementsAre("OnBeginLooping 0"));
  EXPECT_TRUE(run.vm.Run());
  // Going on reports the end without a second beginning, so the strategy sees one pair of calls
  // for the bar.
  EXPECT_THAT(trade.calls, ElementsAre("OnBeginLooping 0", "OnEndLooping 0"));
}

TEST_F(DebugMachine, AnInstructionErrorStopsTheProgram) {
  constexpr std::string_view text = "VAR A: INTEGER;\nB: FLOAT;\nBEGIN\n  A := 0;\n  B := 7 / A;\n  B := 5;\nEND";
  TDebugRun run(text, {10});
  ASSERT_TRUE(run.compiled.bParsed) << run.compiled.Errors().at(0).strMessage;
  // An error and a breakpoint both leave the machine stopped; the false result and the error text
  // tell them apart.
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_TRUE(run.vm.Stopped());
  EXPECT_EQ(run.vm.ExecError(), "Division by Zero");
  // The plain machine goes on past it.
  test::TStrixRun plain(text, {10});
  EXPECT_TRUE(plain.RunBar(0));
  // The division yields no error there, and the next line sets B to 5.
  EXPECT_EQ(plain.Float("B"), 5);
}

TEST_F(DebugMachine, ABuiltInsErrorStopsTheProgramWithItsText) {
  constexpr std::string_view text = "VAR B: FLOAT;\nBEGIN\n  PlotN(0, 5);\n  B := 5;\nEND";
  TDebugRun run(text, {10});
  ASSERT_TRUE(run.compiled.bParsed) << run.compiled.Errors().at(0).strMessage;
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_TRUE(run.vm.Stopped());
  EXPECT_EQ(run.vm.ExecError(), "Invalid index for plot found. Valid indexes are from 1 up to 99");
  EXPECT_EQ(run.Float("B"), 0);
  // The plain machine keeps the text and goes on.
  test::TStrixRun plain(text, {10});
  EXPECT_TRUE(plain.RunBar(0));
  EXPECT_EQ(plain.Float("B"), 5);
}

TEST_F(DebugMachine, AnEndlessLineStopsWithItsNumber) {
  TDebugRun run("VAR A: INTEGER;\nBEGIN\n  A := 1;\n  WHILE TRUE DO BEGIN END;\nEND", {10});
  // A small budget makes the endless loop end soon. The budget counts instructions, so the empty
  // loop body uses it up as well.
  run.vm.SetInstructionBudget(10'000);
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_EQ(run.vm.ExecError(), "Code with possible infinite loop! Check line 4");
}

TEST_F(DebugMachine, LocalVariablesOfTheFunctionCarryTheirBarOffset) {
  TDebugRun run(c_strCallingProgram, {10, 11, 12});
  run.vm.AddBreakpoint(6, "Test");
  // T is 10, 21 and 33 on the three bars; V is the close.
  const std::vector<TLocal> expected[] = {{{"V", "10.00"}, {"Result", "0"}, {"T", "0,00"}, {"T[1]", "0,00"}},
                                          {{"V", "11.00"}, {"Result", "0"}, {"T", "21.00"}, {"T[1]", "0,00"}},
                                          {{"V", "12.00"}, {"Result", "0"}, {"T", "33.00"}, {"T[1]", "21.00"}}};
  for (std::int32_t bar = 0; bar < 3; ++bar) {
    ASSERT_TRUE(run.RunBar(bar));
    ASSERT_EQ(run.vm.CodeLine(), 6) << bar;
    EXPECT_EQ(run.vm.GetDebugFileName(), "Test");
    EXPECT_EQ(run.Locals(), expected[bar]) << bar;
    // The bar must be finished before the next one starts, or T would not carry its sum on.
    EXPECT_TRUE(run.vm.Run());
  }
}

TEST_F(DebugMachine, LocalVariablesOfTheProgram) {
  TDebugRun run(
      "CONST K = 3;\nVAR A: FLOAT;\nR: ARRAY[0..2] OF FLOAT;\nF: BOOLEAN;\nN: INTEGER;\nBEGIN\n"
      "  A := Close[1];\n  R[1] := 1234.5;\n  F := TRUE;\n  N := K;\n  A := 0.00125;\nEND",
      {10, 11});
  ASSERT_TRUE(run.compiled.bParsed) << run.compiled.Errors().at(0).strMessage;
  run.vm.AddBreakpoint(11, "Test");
  ASSERT_TRUE(run.RunBar(0));
  // The entries come as constant, variables in the order of their declaration, then the series the
  // program reads, one for each offset used. A is 0 because bar 0 has no bar before it.
  EXPECT_THAT(run.Locals(),
              ElementsAre(Pair("K", "3"), Pair("A", "0"), Pair("R", "[0.00, 1,234.50, 0.00]"), Pair("F", "True"),
                          Pair("N", "3"), Pair("CLOSE", "10.00"), Pair("CLOSE[1]", "0,00")));
  EXPECT_TRUE(run.vm.Run());
  ASSERT_TRUE(run.RunBar(1));
  EXPECT_EQ(run.Locals().at(5), TLocal("CLOSE", "11.00"));
  EXPECT_EQ(run.Locals().at(6), TLocal("CLOSE[1]", "10.00"));
  EXPECT_EQ(run.Locals().at(1), TLocal("A", "10.00"));
  EXPECT_FALSE(run.vm.RunOver());
  EXPECT_EQ(run.vm.CodeLine(), 12);
  // Two decimals would hide this value, so it is shown with its five.
  EXPECT_EQ(run.Locals().at(1), TLocal("A", "0.00125"));
  // The watch list leaves the constants out.
  EXPECT_EQ(run.vm.GetLocalVariablesCount(true), 6);
  std::string name, value;
  // The seven entries have the indexes 0 to 6, so 7 is refused with false.
  EXPECT_FALSE(run.vm.GetLocalVariable(7, name, value, false));
}

TEST_F(DebugMachine, ARunGivesUpWhenTheAddressSpaceRunsShort) {
  test::TTestClock clock;
  TDebugRun run("VAR A: FLOAT;\nBEGIN\n  A := A + 1;\nEND", {10, 11, 12, 13});
  std::int64_t available = 200 * 1024 * 1024;
  int queries = 0;
  // The query reads a variable of the test, so that the amount can change between bars while the
  // calls are counted.
  run.vm.SetMemoryQuery([&] {
    ++queries;
    return available;
  });
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_EQ(run.vm.ExecError(), "Execution was aborted due to high memory usage");
  EXPECT_TRUE(run.vm.FatalError());
  EXPECT_TRUE(run.vm.Stopped());
  // Looked at no more than every half second.
  available = 200 * 1024 * 1024;
  // The amount is as low as before, but the clock has not moved, so it is not asked for again. The
  // run also shows that the earlier abort does not block a later bar.
  EXPECT_TRUE(run.RunBar(1));
  EXPECT_EQ(queries, 1);
  clock.Advance(std::chrono::milliseconds(501));
  // 300 MB are enough where 200 MB were not: the limit lies between the two.
  available = 300 * 1024 * 1024;
  EXPECT_TRUE(run.RunBar(2));
  EXPECT_EQ(queries, 2);
  clock.Advance(std::chrono::milliseconds(501));
  available = 0;
  // A query that gives 0 counts as no answer and not as no memory, so the run goes on.
  EXPECT_TRUE(run.RunBar(3)) << "unknown";
  EXPECT_EQ(queries, 3);
}

TEST_F(DebugMachine, ProgressIsReportedOnStepsAndACancelEndsTheRun) {
  TDebugRun run("BEGIN\nEND", {10});
  std::vector<std::int32_t> progress;
  std::atomic<bool> cancel = false;
  int repaints = 0;
  EXPECT_FALSE(run.vm.UpdateVisualProgress(0, 200, 5, 5)) << "no handler";
  run.vm.SetOnProgressUpdate([&](std::int32_t nProgress, const std::string& strText) {
    EXPECT_EQ(strText, "");
    progress.push_back(nProgress);
  });
  run.vm.SetCancelFlag(&cancel);
  run.vm.SetOnRepaint([&] { ++repaints; });
  // Position 50 would be a step of 1, so the number of bars alone keeps this call silent.
  EXPECT_FALSE(run.vm.UpdateVisualProgress(0, 100, 1, 50)) << "100 bars are few";
  // 200 bars are enough, but 7 is no multiple of the step 5.
  EXPECT_FALSE(run.vm.UpdateVisualProgress(0, 200, 5, 7));
  EXPECT_TRUE(progress.empty());
  // 2.5 and 7.5 go to the even neighbour.
  EXPECT_FALSE(run.vm.UpdateVisualProgress(0, 200, 5, 5));
  EXPECT_FALSE(run.vm.UpdateVisualProgress(0, 200, 5, 15));
  EXPECT_THAT(progress, ElementsAre(2, 8));
  EXPECT_EQ(repaints, 2);
  cancel = true;
  // The position is reported first, 20 of 200 as 10, then the cancel closes the progress with 100.
  // The true result tells the caller to end the run.
  EXPECT_TRUE(run.vm.UpdateVisualProgress(0, 200, 5, 20));
  EXPECT_THAT(progress, ElementsAre(2, 8, 10, 100));
  EXPECT_TRUE(run.vm.FatalError());
  EXPECT_EQ(run.vm.ExecError(), "Execution aborted by the user");
  // The cancel resets the flag, so it does not end a later run too.
  EXPECT_FALSE(cancel) << "the flag is taken";
}

}  // namespace
}  // namespace velmar
