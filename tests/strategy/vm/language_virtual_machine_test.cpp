#include "strategy/vm/language_virtual_machine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "support/log_capture.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

using test::CopCtOf;
using test::HandMadeProgram;
using test::TStrixRun;
using IT = InstructionType;

std::vector<double> AsFloats(const std::vector<std::int64_t>& slots) {
  std::vector<double> values;
  for (const std::int64_t slot : slots) values.push_back(std::bit_cast<double>(slot));
  return values;
}

// A hand-made program loaded over five bars.
struct THandRun {
  THandRun(const std::vector<VMCode>& code, std::int32_t nDataSize, std::int32_t nVersion = 5)
      : program(HandMadeProgram(code, nDataSize, nVersion)), data({10, 11, 12, 13, 14}) {
    vm.SetDataSerie(&data);
    vm.SetResultSerie(&result);
    vm.AddProgram(program.get());
  }
  bool Run(std::int32_t nBar = 0) {
    vm.SetCurrentPos(nBar);
    return vm.Run();
  }
  // Slot k of the main program's data.
  std::int64_t Data(std::int32_t k) const { return vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + k)); }
  double DataFloat(std::int32_t k) const { return std::bit_cast<double>(Data(k)); }

  std::unique_ptr<TLanguageFunctionDescription> program;
  test::TStrixSerie data;
  test::TStrixSerie result;
  test::TRecordingMachine vm;
};

class StrixMachine : public testing::Test, private test::TEnglishLanguage {
 protected:
  TLogCapture log;
};

TEST_F(StrixMachine, InputsLieBelowTheFrameOfTheMainProgram) {
  TStrixRun bare("BEGIN\nEND", {10});
  EXPECT_EQ(bare.vm.StackTop(), 3);

  TStrixRun inputs("INPUT P(CLOSE); N(14);\nBEGIN\nEND", {10});
  ASSERT_EQ(inputs.vm.StackTop(), 6);
  const auto& stack = inputs.vm.ControlStack();
  EXPECT_EQ(std::vector<std::int64_t>(stack.begin(), stack.begin() + 3), (std::vector<std::int64_t>{-1, 0, 14}));
}

TEST_F(StrixMachine, AnInputThatIsNotSetTakesItsDefault) {
  auto program = HandMadeProgram({}, 0);
  program->AddParameter(
      {.Name = "N", .ParamType = TLanguageDataType::dtInteger, .DefaultValue = 7, .Value = c_nInputNotSet});
  program->AddParameter({.Name = "M", .ParamType = TLanguageDataType::dtInteger, .DefaultValue = 7, .Value = 9});
  test::TRecordingMachine vm;
  vm.AddProgram(program.get());
  EXPECT_EQ(vm.ControlStack()[0], 7);
  EXPECT_EQ(vm.ControlStack()[1], 9);
  EXPECT_EQ(vm.StackTop(), 5);
}

TEST_F(StrixMachine, ASeriesVariableKeepsItsValueOfEachBar) {
  TStrixRun run("VAR S: FLOAT;\nBEGIN\n  S := S[1] + Close;\nEND", {10, 11, 12, 13, 14});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_TRUE(run.RunAll());
  ASSERT_EQ(run.vm.TempValues().size(), 1u);
  ASSERT_EQ(run.vm.TempValues()[0].arVariables.size(), 1u);
  EXPECT_EQ(AsFloats(run.vm.TempValues()[0].arVariables[0]), (std::vector<double>{10, 21, 33, 46, 60}));
}

TEST_F(StrixMachine, ASeriesVariablePlotsItsRunningSum) {
  TStrixRun run("VAR S: FLOAT;\nBEGIN\n  S := S[1] + Close;\n  Plot(S);\nEND", {10, 11, 12, 13, 14});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_TRUE(run.RunAll());
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{10, 21, 33, 46, 60}));
  EXPECT_EQ(run.result.Added().size(), 5u);
}

TEST_F(StrixMachine, EachCallOfAFunctionPlotsItsOwnSeries) {
  TStrixRun run(
      "FUNCTION Acc(V: FLOAT): FLOAT;\nVAR T: FLOAT;\nBEGIN\n  T := T[1] + V;\n  Result := T;\nEND;\n"
      "BEGIN\n  Plot(Acc(1));\n  Plot2(Acc(10));\nEND",
      {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed) << (run.compiled.Errors().empty() ? "" : run.compiled.Errors()[0].strMessage);
  EXPECT_TRUE(run.RunAll());
  EXPECT_EQ(run.result.Line(0), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(run.result.Line(1), (std::vector<double>{10, 20, 30}));
}

// Each call site keeps its own series inside the function.
TEST_F(StrixMachine, TwoCallSitesOfAFunctionKeepTwoSeries) {
  TStrixRun run(
      "VAR A, B: FLOAT;\nFUNCTION Acc(V: FLOAT): FLOAT;\nVAR T: FLOAT;\nBEGIN\n  T := T[1] + V;\n  Result := T;\nEND;\n"
      "BEGIN\n  A := Acc(1);\n  B := Acc(10);\nEND",
      {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed) << (run.compiled.Errors().empty() ? "" : run.compiled.Errors()[0].strMessage);
  std::vector<double> a, b;
  for (int bar = 0; bar < 3; ++bar) {
    ASSERT_TRUE(run.RunBar(bar));
    a.push_back(run.Float("A"));
    b.push_back(run.Float("B"));
  }
  EXPECT_EQ(a, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(b, (std::vector<double>{10, 20, 30}));
}

// A call in a branch not taken runs afterwards, so that its series has a value at every bar.
TEST_F(StrixMachine, ACallThatABarSkipsIsReplayed) {
  TStrixRun run(
      "VAR A: FLOAT;\nFUNCTION Acc(V: FLOAT): FLOAT;\nVAR T: FLOAT;\nBEGIN\n  T := T[1] + V;\n  Result := T;\nEND;\n"
      "BEGIN\n  IF Close > 11 THEN\n    A := Acc(1);\nEND",
      {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_TRUE(run.RunAll());
  EXPECT_EQ(run.Float("A"), 3);
}

TEST_F(StrixMachine, AnEndlessLoopStopsAfterTwoMillionInstructions) {
  TStrixRun run("BEGIN\n  WHILE TRUE DO\n  BEGIN\n  END;\nEND", {10, 11});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_TRUE(run.vm.ForceStoped());
  ASSERT_EQ(run.vm.exceptions.size(), 1u);
  EXPECT_TRUE(run.vm.exceptions[0].starts_with("Unknown error at line:")) << run.vm.exceptions[0];
  EXPECT_GT(run.vm.exceptions[0].size(), std::string_view("Unknown error at line:").size());
  EXPECT_TRUE(log.Contains("Code with possible infinite loop! Recoverable: False nLoop: 2000000")) << log.Text();
  EXPECT_EQ(run.vm.InstructionPtr(), run.vm.InstructionStart());

  // Stopped until the series is set again.
  EXPECT_FALSE(run.RunBar(1));
  EXPECT_EQ(run.vm.exceptions.size(), 1u);
  run.vm.SetDataSerie(&run.data);
  EXPECT_FALSE(run.RunBar(1));
  EXPECT_EQ(run.vm.exceptions.size(), 2u);
}

TEST_F(StrixMachine, AReplayThatNeverEndsFailsTheRun) {
  TStrixRun run(
      "VAR A: FLOAT;\nFUNCTION F(V: FLOAT): FLOAT;\nBEGIN\n  WHILE TRUE DO\n  BEGIN\n  END;\n  Result := V;\nEND;\n"
      "BEGIN\n  IF Close > 100 THEN\n    A := F(1);\nEND",
      {10});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_TRUE(run.vm.ForceStoped());
  EXPECT_EQ(run.vm.ExecError(), "Code with possible infinite loop!");
}

// MOD by 0 is a run-time error of its body, here inside a call that the bar skipped.
TEST_F(StrixMachine, AReplayThatFailsInsideACallLeavesTheMainFrame) {
  TStrixRun run(
      "VAR A, B: INTEGER;\nFUNCTION F(V: INTEGER): INTEGER;\nBEGIN\n  Result := MOD(V, 0);\nEND;\n"
      "BEGIN\n  B := B + 1;\n  IF Close > 100 THEN\n    A := F(1);\nEND",
      {10, 11});
  ASSERT_TRUE(run.compiled.bParsed);
  const std::int64_t base = run.vm.StackTop();
  const std::size_t length = run.vm.ControlStack().size();
  EXPECT_FALSE(run.RunBar(0));
  EXPECT_FALSE(run.vm.ForceStoped());
  EXPECT_EQ(run.vm.StackTop(), base);
  EXPECT_EQ(run.vm.ControlStack().size(), length);
  EXPECT_FALSE(run.RunBar(1));
  EXPECT_EQ(run.Slot("B"), 2);
  EXPECT_TRUE(log.Contains("TCustomLanguageVirtualMachine.ExecuteMissingCalls : Exception=")) << log.Text();
}

TEST_F(StrixMachine, AnArrayIndexOutsideTheStackChangesNothing) {
  TStrixRun run(
      "VAR A: ARRAY[0..2] OF INTEGER;\nX: INTEGER;\nBEGIN\n  A[1] := 7;\n  A[1000000] := 5;\n"
      "  X := A[1000000];\nEND",
      {10});
  ASSERT_TRUE(run.compiled.bParsed);
  const auto before = run.vm.ControlStack();
  EXPECT_TRUE(run.RunBar(0));
  EXPECT_EQ(run.Slot("X"), 0);
  auto after = run.vm.ControlStack();
  // Only A[1] changed.
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_EQ(changed, 1u);
}

// Code that a compiler did not make: each case ends the run as an exception, never touching memory outside the stack.
TEST_F(StrixMachine, HostileCodeEndsTheRun) {
  struct TCase {
    const char* strName;
    std::vector<VMCode> code;
  };
  const std::vector<TCase> cases = {
      {"operand above the stack", {{.Instruction = IT::AddI, .ResultOp = 0, .Op1 = 1000, .Op2 = 0}}},
      {"result below the stack", {{.Instruction = IT::CopOp, .ResultOp = -1000, .Op1 = 0}}},
      {"operand far beyond int range", {{.Instruction = IT::CopOp, .ResultOp = 0, .Op1 = 2147483647}}},
      {"pop of the frame's own data", {{.Instruction = IT::Pop, .ResultOp = c_nNoOperand}}},
      {"pop of a series of one slot",
       {{.Instruction = IT::Push, .Op1 = 0}, {.Instruction = IT::PopSerie, .ResultOp = c_nNoOperand}}},
      {"negative frame size", {CopCtOf(0, std::int64_t{-5}), {.Instruction = IT::Call, .ResultOp = 0, .Op1 = 0}}},
      {"frame past the cap",
       {CopCtOf(0, std::int64_t{16'777'216}), {.Instruction = IT::Call, .ResultOp = 0, .Op1 = 0}}},
      {"return without a call", {{.Instruction = IT::Ret}}},
      {"built-in outside the table", {{.Instruction = IT::CallLib, .ResultOp = 0, .Op1 = 343}}},
      {"negative built-in", {{.Instruction = IT::CallLib, .ResultOp = 0, .Op1 = -1}}},
      {"the empty built-in", {{.Instruction = IT::CallLib, .ResultOp = 0, .Op1 = 265}}},
      {"built-in without its argument", {{.Instruction = IT::CallLib, .ResultOp = 0, .Op1 = 4}}},
      {"result number with no stack", {{.Instruction = IT::CopMRet, .ResultOp = 0}}},
      {"custom asset with nothing pushed", {{.Instruction = IT::CrtAssetCustom, .Op1 = 0}}},
      {"custom indicator below the stack", {{.Instruction = IT::CrtIndCustom, .Op1 = 1, .Op2 = 1000}}},
      {"custom indicator negative count", {{.Instruction = IT::CrtIndCustom, .Op1 = 1, .Op2 = -3}}},
      {"string reference beyond the table",
       {CopCtOf(0, std::int64_t{1000}), {.Instruction = IT::AddStr, .ResultOp = 1, .Op1 = 0, .Op2 = 0}}},
      {"string of absurd length", {{.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 0, .Op2 = 0x7FFFFFFF}}},
      {"NaN to an integer", {CopCtOf(0, NaN), {.Instruction = IT::FtoI, .ResultOp = 1, .Op1 = 0}}},
      {"negative series variables", {{.Instruction = IT::CrtSr, .ResultOp = 0, .Op1 = -1}}},
      // Its frame size is the slot below each frame: 0 in the main program, then the saved return position, 1.
      {"a call into itself", {{}, {.Instruction = IT::Call, .ResultOp = -1, .Op1 = -3}}},
      {"a text that doubles",
       {{.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 1, .Op2 = 0},
        {.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 0x61, .Op2 = 0},
        {.Instruction = IT::AddStr, .ResultOp = 0, .Op1 = 0, .Op2 = 0},
        {.Instruction = IT::Jmp, .ResultOp = -1}}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.strName);
    THandRun run(test.code, 4);
    EXPECT_FALSE(run.Run());
    EXPECT_TRUE(run.vm.ForceStoped());
    ASSERT_EQ(run.vm.exceptions.size(), 1u);
    EXPECT_TRUE(run.vm.exceptions[0].starts_with("Exception in code line ")) << run.vm.exceptions[0];
  }
}

// A Ret trusts only what its Call stored: an array write into the frame's return slot is caught.
TEST_F(StrixMachine, ARetOverAFrameThatAnArrayWroteFails) {
  // The callee's frame has two slots: the element index -3, which from its base is the saved return position, and
  // the value written there.
  std::vector<VMCode> program = {
      CopCtOf(0, std::int64_t{2}),  // the callee's frame: two data slots
      {.Instruction = IT::Call, .ResultOp = 1, .Op1 = 0},
      {.Instruction = IT::Jmp, .ResultOp = 100},
      CopCtOf(0, std::int64_t{-3}),  // callee slot 0: the index
      CopCtOf(1, std::int64_t{99}),  // callee slot 1: the value
      {.Instruction = IT::CopToAr, .ResultOp = 0, .Op1 = 0, .Op2 = 1},
      {.Instruction = IT::Ret},
  };
  THandRun run(program, 4);
  EXPECT_FALSE(run.Run());
  ASSERT_EQ(run.vm.exceptions.size(), 1u);
  EXPECT_TRUE(run.vm.exceptions[0].starts_with("Exception in code line 6.")) << run.vm.exceptions[0];
  EXPECT_TRUE(log.Contains("frame of the returning function was overwritten")) << log.Text();
}

TEST_F(StrixMachine, AFunctionReturnsBehindItsCall) {
  const std::vector<VMCode> program = {
      CopCtOf(0, std::int64_t{1}),
      {.Instruction = IT::Push, .Op1 = 0},                 // the argument, 1
      {.Instruction = IT::Call, .ResultOp = 2, .Op1 = 0},  // into instruction 5, one data slot
      {.Instruction = IT::Pop, .ResultOp = 1},             // the argument back into slot 1
      {.Instruction = IT::Jmp, .ResultOp = 100},
      CopCtOf(0, std::int64_t{41}),                                    // the callee's slot 0
      {.Instruction = IT::AddI, .ResultOp = -4, .Op1 = -4, .Op2 = 0},  // the argument += 41
      {.Instruction = IT::Ret},
  };
  THandRun run(program, 2);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Data(1), 42);
  EXPECT_TRUE(run.vm.exceptions.empty());
  EXPECT_EQ(run.vm.ControlStack().size(), 5u);
}

TEST_F(StrixMachine, AProgramPastTheSlotCapDoesNotLoad) {
  THandRun run({{.Instruction = IT::AddI}}, 16'777'214);
  EXPECT_TRUE(run.vm.ForceStoped());
  ASSERT_EQ(run.vm.exceptions.size(), 1u);
  EXPECT_EQ(run.vm.exceptions[0], "The program needs more memory than a strategy may use");
  EXPECT_FALSE(run.Run());
  THandRun negative({{.Instruction = IT::AddI}}, -1);
  EXPECT_TRUE(negative.vm.ForceStoped());
  EXPECT_TRUE(negative.vm.ControlStack().empty());
}

TEST_F(StrixMachine, InstructionsComputeAsTheyAreDefined) {
  const double nan = NaN;
  const std::vector<VMCode> program = {
      {.Instruction = IT::CopCt, .ResultOp = 0, .Op1 = 0, .Op2 = 0x3FF00000},  // 0: 1.0
      {.Instruction = IT::CopCt, .ResultOp = 1, .Op1 = -1, .Op2 = -1},         // 1: -1
      CopCtOf(2, std::int64_t{7}),
      CopCtOf(3, std::int64_t{2}),
      {.Instruction = IT::DivI, .ResultOp = 4, .Op1 = 2, .Op2 = 3},  // 4: 3.5
      CopCtOf(5, std::int64_t{0}),
      CopCtOf(6, std::int64_t{9}),
      {.Instruction = IT::DivI, .ResultOp = 6, .Op1 = 2, .Op2 = 5},  // 6: 0, silently
      CopCtOf(7, 2.5),
      CopCtOf(8, 0.0),
      {.Instruction = IT::DivF, .ResultOp = 7, .Op1 = 0, .Op2 = 8},  // 7: stays 2.5
      CopCtOf(9, nan),
      CopCtOf(10, std::int64_t{0}),
      {.Instruction = IT::JmpFL, .ResultOp = 2, .Op1 = 9, .Op2 = 0},  // a NaN jumps over the next
      CopCtOf(10, std::int64_t{1}),
      {.Instruction = IT::JmpIL, .ResultOp = 2, .Op1 = 1, .Op2 = 5},  // -1 < 0 as signed: jumps
      CopCtOf(10, std::int64_t{2}),
      CopCtOf(11, std::int64_t{5000}),
      {.Instruction = IT::CopFromAr, .ResultOp = 12, .Op1 = 0, .Op2 = 11},  // 12: beyond the stack, 0
      {.Instruction = IT::Push, .Op1 = c_nNoOperand},
      {.Instruction = IT::Pop, .ResultOp = 13},                        // 13: 0 pushed for no operand
      {.Instruction = IT::JmpFGe, .ResultOp = 2, .Op1 = 8, .Op2 = 0},  // 0.0 >= 1.0 fails: advances
      CopCtOf(14, std::int64_t{3}),
      {.Instruction = static_cast<IT>(200)},                          // no instruction: advances
      {.Instruction = IT::MulI, .ResultOp = 15, .Op1 = 2, .Op2 = 2},  // 15: 49
  };
  THandRun run(program, 16);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.DataFloat(0), 1.0);
  EXPECT_EQ(run.Data(1), -1);
  EXPECT_EQ(run.DataFloat(4), 3.5);
  EXPECT_EQ(run.Data(6), 0);
  EXPECT_EQ(run.DataFloat(7), 2.5);
  EXPECT_EQ(run.Data(10), 0);
  EXPECT_EQ(run.Data(12), 0);
  EXPECT_EQ(run.Data(13), 0);
  EXPECT_EQ(run.Data(14), 3);
  EXPECT_EQ(run.Data(15), 49);
  // A division by zero sets no message: nothing is logged.
  EXPECT_FALSE(log.Contains("Recoverable")) << log.Text();
}

// A jump back to the first instruction runs it again: 0 is inside the code. The loop counts slot 0 up to 5.
TEST_F(StrixMachine, AJumpMayLandOnTheFirstInstruction) {
  const std::vector<VMCode> program = {
      {.Instruction = IT::AddI, .ResultOp = 0, .Op1 = 0, .Op2 = 1},
      CopCtOf(1, std::int64_t{1}),
      CopCtOf(2, std::int64_t{5}),
      {.Instruction = IT::JmpIL, .ResultOp = -3, .Op1 = 0, .Op2 = 2},
      CopCtOf(3, std::int64_t{7}),
  };
  THandRun run(program, 4);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Data(0), 5);
  EXPECT_EQ(run.Data(3), 7);
}

// The stack holds its cap of slots and not one more: of two pushes onto a stack one short of it, the second fails.
TEST_F(StrixMachine, TheStackFillsUpToItsCap) {
  const std::vector<VMCode> program = {
      {.Instruction = IT::Push, .Op1 = c_nNoOperand},
      {.Instruction = IT::Push, .Op1 = c_nNoOperand},
  };
  THandRun run(program, static_cast<std::int32_t>(c_nMaxStackSlots - 3 - 1));
  ASSERT_EQ(static_cast<std::int64_t>(run.vm.ControlStack().size()), c_nMaxStackSlots - 1);
  EXPECT_FALSE(run.Run());
  EXPECT_EQ(static_cast<std::int64_t>(run.vm.ControlStack().size()), c_nMaxStackSlots);
  ASSERT_EQ(run.vm.exceptions.size(), 1u);
  EXPECT_TRUE(run.vm.exceptions[0].starts_with("Exception in code line 1.")) << run.vm.exceptions[0];
}

// An array that does not start the frame: its elements lie from its own offset on, and nothing else moves.
TEST_F(StrixMachine, AnArrayLiesAtItsOwnOffset) {
  TStrixRun run(
      "VAR X, Y: INTEGER;\nA: ARRAY[0..2] OF INTEGER;\nI, S: INTEGER;\nBEGIN\n  X := 5;\n  Y := 6;\n"
      "  FOR I := 0 TO 2 DO A[I] := 10 * (I + 1);\n  S := A[0] + A[1] * 100 + A[2] * 10000;\nEND",
      {10});
  ASSERT_TRUE(run.compiled.bParsed) << run.FirstError();
  ASSERT_TRUE(run.RunBar(0));
  const PNameRecord array = run.compiled.Parser->SymbolTable()->FindName("A");
  ASSERT_NE(array, nullptr);
  ASSERT_GT(array->nOffset, 0);
  const auto element = [&](std::int32_t i) {
    return run.vm.ControlStack().at(static_cast<std::size_t>(run.vm.StackTop() + array->nOffset + i));
  };
  EXPECT_EQ(element(0), 10);
  EXPECT_EQ(element(1), 20);
  EXPECT_EQ(element(2), 30);
  EXPECT_EQ(run.Slot("S"), 302010);
  EXPECT_EQ(run.Slot("X"), 5);
  EXPECT_EQ(run.Slot("Y"), 6);
}

// The caller's code, then its call of a function that reads the series argument that Push passes a bar ago into the
// argument's top slot, which the caller pops into its slot 3: the callee's frame of one slot, the push, the call
// into the callee three instructions on, the pop, the jump past the callee, and the callee.
std::vector<VMCode> CallingAReaderOfABarAgo(std::vector<VMCode> Caller, const VMCode& Push) {
  const std::vector<VMCode> call = {
      CopCtOf(2, std::int64_t{1}),  // the callee's frame: one slot
      Push,
      {.Instruction = IT::Call, .ResultOp = 2, .Op1 = 2},
      {.Instruction = IT::PopSerie, .ResultOp = 3},
      {.Instruction = IT::Jmp, .ResultOp = 100},
      CopCtOf(0, std::int64_t{1}),  // the callee's slot 0: a bar ago
      {.Instruction = IT::CopFrIpSr, .ResultOp = -4, .Op1 = -5, .Op2 = 0},
      {.Instruction = IT::Ret},
  };
  Caller.insert(Caller.end(), call.begin(), call.end());
  return Caller;
}

// A series argument passed on to a function is read there bars back: the pair (-1, field 4) names the high of the
// data series, pushed as it stands (a series input or argument) or built from the field (a data series). The callee
// reads it a bar ago into the argument's top slot, which the caller pops. At bar 2 of closes 10, 11, 12 that is the
// high of bar 1, 12.
TEST_F(StrixMachine, ASeriesArgumentPassedOnIsReadBarsBack) {
  for (const VMCode& push :
       {VMCode{.Instruction = IT::PushIpSr, .Op1 = 0}, VMCode{.Instruction = IT::PushDtSr, .Op1 = 1}}) {
    SCOPED_TRACE(InstructionTypeToStr(push));
    THandRun run(CallingAReaderOfABarAgo({CopCtOf(0, std::int64_t{-1}), CopCtOf(1, std::int64_t{4})}, push), 4);
    EXPECT_TRUE(run.Run(2));
    EXPECT_EQ(run.DataFloat(3), 12);
    EXPECT_EQ(run.vm.ControlStack().size(), 7u);
  }
}

// A variable series passed on to a function is read there bars back: the caller keeps each bar's close in its
// variable 0 and passes (its block, variable 0); the callee reads it a bar ago. Bar 0 has no bar before it, so the
// argument keeps the 0 that was pushed for the variable's number.
TEST_F(StrixMachine, AVariableSeriesPassedOnIsReadBarsBack) {
  const std::vector<VMCode> caller = {
      {.Instruction = IT::CrtSr, .ResultOp = 0, .Op1 = 1},
      CopCtOf(1, std::int64_t{0}),
      {.Instruction = IT::CopFrDtSr, .ResultOp = 0, .Op1 = 0, .Op2 = 1},  // the close
      {.Instruction = IT::CopToVrSr, .ResultOp = 0, .Op1 = 1, .Op2 = 0},  // variable 0 at this bar
  };
  THandRun run(CallingAReaderOfABarAgo(caller, {.Instruction = IT::PushVrSr, .Op1 = 0}), 4);
  EXPECT_TRUE(run.Run(0));
  EXPECT_EQ(run.Data(3), 0);
  EXPECT_TRUE(run.Run(1));
  EXPECT_EQ(run.DataFloat(3), 10);
  EXPECT_TRUE(run.Run(2));
  EXPECT_EQ(run.DataFloat(3), 11);
  EXPECT_EQ(run.vm.ControlStack().size(), 7u);
}

// A call that wants result 2 takes the value that comes with the number 2, and none other; a number outside 1 to 99
// is reported.
TEST_F(StrixMachine, ANumberedResultIsTakenByTheCallThatWantsIt) {
  const std::vector<VMCode> program = {
      CopCtOf(0, std::int64_t{2}),
      CopCtOf(1, std::int64_t{41}),
      CopCtOf(2, std::int64_t{77}),
      CopCtOf(3, std::int64_t{-5}),
      {.Instruction = IT::CallBgn, .Op1 = c_nNoOperand, .Op2 = 0},
      {.Instruction = IT::PushMRet, .Op1 = 1},
      {.Instruction = IT::Push, .Op1 = 1},
      {.Instruction = IT::CopMRet, .ResultOp = 3},  // result 1: not wanted
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::PushMRet, .Op1 = 2},
      {.Instruction = IT::Push, .Op1 = 2},
      {.Instruction = IT::CopMRet, .ResultOp = 4},  // result 2: 77
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::PushMRet, .Op1 = 100},
      {.Instruction = IT::Push, .Op1 = 1},
      {.Instruction = IT::CopMRet, .ResultOp = 5},  // no result 100
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::CallEnd, .Op1 = c_nNoOperand},
  };
  THandRun run(program, 6);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Data(3), -5);
  EXPECT_EQ(run.Data(4), 77);
  EXPECT_EQ(run.Data(5), 0);
  EXPECT_EQ(run.vm.ControlStack().size(), 9u);
  EXPECT_TRUE(log.Contains("Invalid index (100) for accessing function. Valid range is from 1 to 99.")) << log.Text();
}

TEST_F(StrixMachine, AnInstructionErrorIsLoggedAndTheRunGoesOn) {
  const std::vector<VMCode> program = {
      CopCtOf(0, std::int64_t{-1}),
      {.Instruction = IT::CopFrDtSr, .ResultOp = 1, .Op1 = 0, .Op2 = 0},
      CopCtOf(2, std::int64_t{5}),
  };
  THandRun run(program, 3);
  for (int bar = 0; bar < 102; ++bar) EXPECT_TRUE(run.Run(bar % 5));
  EXPECT_EQ(run.Data(2), 5);
  EXPECT_TRUE(
      log.Contains("TCustomLanguageVirtualMachine.Run: Message: Negative value not allowed when indexing a "
                   "data serie (-1) Recoverable: True Serie: Strix:PETR4"))
      << log.Text();
  EXPECT_TRUE(log.Contains(" Pos: 0 Strategy: HandMade Line: 2 Intruction: CopCt Result: 2 Op1: 5 Op2: 0"))
      << log.Text();
  // The line names the instruction that the pointer reached. A machine writes a hundred such lines in its life.
  EXPECT_EQ(log.Count("Recoverable: True"), 100);
}

TEST_F(StrixMachine, DataSeriesFieldsAndOffsets) {
  const std::vector<VMCode> program = {
      CopCtOf(0, std::int64_t{1}),
      {.Instruction = IT::CopFrDtSr, .ResultOp = 1, .Op1 = 0, .Op2 = 0},  // close a bar ago
      CopCtOf(2, std::int64_t{0}),
      {.Instruction = IT::CopFrDtSr, .ResultOp = 3, .Op1 = 4, .Op2 = 2},  // high now
      CopCtOf(4, std::int64_t{3}),
      {.Instruction = IT::CopFrDtSr, .ResultOp = 5, .Op1 = 0, .Op2 = 4},  // three bars ago at bar 1: 0
  };
  THandRun run(program, 6);
  EXPECT_TRUE(run.Run(1));
  EXPECT_EQ(run.DataFloat(1), 10);
  EXPECT_EQ(run.DataFloat(3), 12);
  EXPECT_EQ(run.Data(5), 0);
  EXPECT_FALSE(log.Contains("Recoverable")) << log.Text();
}

TEST_F(StrixMachine, GeneratedStringsAreKeyedByTheirInstruction) {
  test::TRecordingMachine vm;
  EXPECT_EQ(vm.AddVarString("a"), -1);
  EXPECT_EQ(vm.GetString(-1), "a");
  EXPECT_EQ(vm.AddVarString("b"), -1);
  EXPECT_EQ(vm.GetString(-1), "b");
  EXPECT_EQ(vm.GetString(0), "");
  EXPECT_EQ(vm.GetString(5), "");
}

TEST_F(StrixMachine, StringsAreBuiltFromTheirRecords) {
  // "abcdefghij": a header of 10 bytes and two chunks; FtoStr and AddStr give generated strings.
  const std::vector<VMCode> program = {
      {.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 10, .Op2 = 0},
      {.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 0x64636261, .Op2 = 0x68676665},
      {.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 0x6A69, .Op2 = 0},
      CopCtOf(1, 1234.5),
      {.Instruction = IT::FtoStr, .ResultOp = 2, .Op1 = 1},
      CopCtOf(3, 0.00001),
      {.Instruction = IT::FtoStr, .ResultOp = 4, .Op1 = 3},
      CopCtOf(5, 0.0),
      {.Instruction = IT::FtoStr, .ResultOp = 6, .Op1 = 5},
      {.Instruction = IT::AddStr, .ResultOp = 7, .Op1 = 0, .Op2 = 6},
      CopCtOf(8, std::int64_t{-42}),
      {.Instruction = IT::ItoStr, .ResultOp = 9, .Op1 = 8},
  };
  THandRun run(program, 10);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Data(0), 1);
  EXPECT_EQ(run.vm.GetString(run.Data(0)), "abcdefghij");
  EXPECT_EQ(run.vm.GetString(run.Data(2)), "1,234.50");
  EXPECT_EQ(run.vm.GetString(run.Data(4)), "0.00001000");
  EXPECT_EQ(run.vm.GetString(run.Data(6)), "0.00");
  EXPECT_EQ(run.Data(7), -10);
  EXPECT_EQ(run.vm.GetString(run.Data(7)), "abcdefghij0.00");
  EXPECT_EQ(run.vm.GetString(run.Data(9)), "-42");
}

// An empty constant copies what its slot referred to.
TEST_F(StrixMachine, AnEmptyStringConstantTakesTheTextOfItsSlot) {
  const std::vector<VMCode> program = {
      {.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 2, .Op2 = 0},
      {.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = 0x6261, .Op2 = 0},
      {.Instruction = IT::CopOp, .ResultOp = 1, .Op1 = 0},
      {.Instruction = IT::CopStr, .ResultOp = 1, .Op1 = 0, .Op2 = 0},
      {.Instruction = IT::CopStr, .ResultOp = 2, .Op1 = 0, .Op2 = 0},
  };
  THandRun run(program, 3);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Data(1), 2);
  EXPECT_EQ(run.vm.GetString(2), "ab");
  EXPECT_EQ(run.Data(2), 3);
  EXPECT_EQ(run.vm.GetString(3), "");
}

// Such a call wants no result at all: not even result 1 is taken.
TEST_F(StrixMachine, AResultNumberOutsideItsRangeIsReported) {
  const std::vector<VMCode> program = {
      CopCtOf(0, std::int64_t{100}),
      CopCtOf(1, std::int64_t{41}),
      {.Instruction = IT::CallBgn, .Op1 = c_nNoOperand, .Op2 = 0},
      {.Instruction = IT::PushMRet, .Op1 = 1},
      {.Instruction = IT::Push, .Op1 = 1},
      {.Instruction = IT::CopMRet, .ResultOp = 2},
      {.Instruction = IT::PopSerie, .ResultOp = c_nNoOperand},
      {.Instruction = IT::CallEnd, .Op1 = c_nNoOperand},
  };
  THandRun run(program, 3);
  EXPECT_TRUE(run.Run());
  EXPECT_EQ(run.Data(2), 0);
  EXPECT_TRUE(log.Contains("Invalid index (100) for accessing function. Valid range is from 1 to 99.")) << log.Text();
}

TEST_F(StrixMachine, ABarRunAgainAfterRestoreSeesTheSavedState) {
  TStrixRun run("VAR N: INTEGER;\nBEGIN\n  N := N + 1;\nEND", {10, 11});
  ASSERT_TRUE(run.RunBar(0));
  run.vm.Save();
  EXPECT_TRUE(run.vm.HasSave());
  ASSERT_TRUE(run.RunBar(1));
  EXPECT_EQ(run.Slot("N"), 2);
  run.vm.Restore();
  EXPECT_EQ(run.Slot("N"), 1);
  EXPECT_EQ(run.vm.InstructionPtr(), run.vm.InstructionStart());
  ASSERT_TRUE(run.RunBar(1));
  EXPECT_EQ(run.Slot("N"), 2);

  // The generated strings come back too.
  const std::int64_t key = run.vm.AddVarString("before");
  run.vm.Save();
  run.vm.AddVarString("after");
  run.vm.Restore();
  EXPECT_EQ(run.vm.GetString(key), "before");
}

TEST_F(StrixMachine, ASeriesInputIsReadBarsBack) {
  TStrixRun run("INPUT P(HIGH);\nVAR X, Y: FLOAT;\nN: INTEGER;\nBEGIN\n  X := P[1];\n  N := -1;\n  Y := P[N];\nEND",
                {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_TRUE(run.RunAll());
  EXPECT_EQ(run.Float("X"), 12);
  EXPECT_EQ(run.Float("Y"), 0);
  EXPECT_TRUE(log.Contains("Negative value not allowed when indexing an input serie (-1)")) << log.Text();
}

TEST_F(StrixMachine, ALibraryExceptionStopsOnlyWhenAsked) {
  test::TRecordingMachine vm;
  vm.LibraryException("one", false);
  EXPECT_EQ(vm.ExecError(), "one");
  EXPECT_FALSE(vm.ForceStoped());
  vm.LibraryException("two", true);
  EXPECT_TRUE(vm.ForceStoped());
  vm.SetResultSerie(nullptr);
  EXPECT_FALSE(vm.ForceStoped());
}

TEST_F(StrixMachine, ExecWarningListsFunctionsPastTheirCount) {
  test::TRecordingMachine vm;
  vm.WarningFunctions()[12] = {.nCount = 256, .strWarn = "A"};
  EXPECT_EQ(vm.ExecWarning(), "");
  vm.WarningFunctions()[30] = {.nCount = 300, .strWarn = "C"};
  vm.WarningFunctions()[5] = {.nCount = 257, .strWarn = "B"};
  EXPECT_EQ(vm.ExecWarning(),
            "Excessive data serie creation could cause high memory footprint. Potential culprit calls detected: B, C");
}

TEST_F(StrixMachine, ATradeStrategyHearsOfEachBarAndEachBuiltInCall) {
  TStrixRun run("BEGIN\nEND", {10, 11});
  test::TRecordingTradeStrategy trade;
  run.vm.SetTradeStrategy(&trade);
  ASSERT_TRUE(run.RunBar(1));
  EXPECT_EQ(trade.calls, (std::vector<std::string>{"OnBeginLooping 1", "OnEndLooping 1"}));
}

// SQRT (id 4) reads its one argument at the top of the stack; the code pops it afterwards.
TEST_F(StrixMachine, ABuiltInReadsItsArgumentsInPlace) {
  const std::vector<VMCode> program = {
      CopCtOf(0, 16.0),
      {.Instruction = IT::Push, .Op1 = 0},
      {.Instruction = IT::CallLib, .ResultOp = 1, .Op1 = 4},
      {.Instruction = IT::Pop, .ResultOp = c_nNoOperand},
      {.Instruction = IT::CallLib, .ResultOp = 2, .Op1 = 24},
  };
  THandRun run(program, 3);
  test::TRecordingTradeStrategy trade;
  run.vm.SetTradeStrategy(&trade);
  // RANDOM's argument is missing: its call is refused after the state is set.
  EXPECT_FALSE(run.Run(2));
  // Each call's place is told first.
  EXPECT_EQ(trade.lines, (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(run.DataFloat(1), 4.0);
  EXPECT_EQ(run.vm.ControlStack().size(), 6u);
  // |seed + bar * 13 + pointer * 17|, in 32 bits.
  const std::int32_t state = run.program->RandomSeed() + 2 * 13 + 4 * 17;
  EXPECT_EQ(run.vm.RandomState(), state < 0 ? -std::int64_t{state} : state);
  EXPECT_TRUE(run.vm.exceptions.at(0).starts_with("Exception in code line 4.")) << run.vm.exceptions[0];
}

TEST_F(StrixMachine, AReplayLeavesOutThePlots) {
  TStrixRun run(
      "VAR A: FLOAT;\nFUNCTION F(V: FLOAT): FLOAT;\nBEGIN\n  Plot(V);\n  Result := V;\nEND;\n"
      "BEGIN\n  IF Close > 100 THEN\n    A := F(1);\nEND",
      {10, 11});
  ASSERT_TRUE(run.compiled.bParsed);
  EXPECT_TRUE(run.RunAll());
  EXPECT_TRUE(run.result.Added().empty());
  EXPECT_TRUE(run.vm.exceptions.empty());
}

// The start-up block builds the input's text as a constant; the user's text replaces it before the first bar.
TEST_F(StrixMachine, AStringInputTakesTheUsersText) {
  const auto compiled = test::CompileStrix("INPUT T(\"abc\");\nVAR S: STRING;\nBEGIN\n  S := T;\nEND");
  ASSERT_TRUE(compiled.bParsed);
  ASSERT_EQ(compiled.Description->ParamCount(), 1);
  compiled.Description->Parameters()[0].ValueStr = "xyz";
  test::TStrixSerie bars({10});
  test::TRecordingMachine vm;
  vm.SetDataSerie(&bars);
  vm.AddProgram(compiled.Description.get());
  ASSERT_TRUE(vm.Run());
  const PNameRecord name = compiled.Parser->SymbolTable()->FindName("S");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(vm.GetString(vm.ControlStack()[static_cast<std::size_t>(vm.StackTop() + name->nOffset)]), "xyz");
}

TEST_F(StrixMachine, TheInitializationSectionRunsOnTheFirstBarOnly) {
  TStrixRun run("VAR X: INTEGER;\nINITIALIZATION BEGIN X := 5; END;\nBEGIN\n  X := X + 1;\nEND", {10, 11, 12});
  ASSERT_TRUE(run.compiled.bParsed);
  std::vector<std::int64_t> values;
  for (int bar = 0; bar < 3; ++bar) {
    ASSERT_TRUE(run.RunBar(bar));
    values.push_back(run.Slot("X"));
  }
  EXPECT_EQ(values, (std::vector<std::int64_t>{6, 7, 8}));
  EXPECT_TRUE(run.vm.InitializationExecuted());
  // Bar 0 again runs it again, unless the bar is a re-run.
  ASSERT_TRUE(run.RunBar(0));
  EXPECT_EQ(run.Slot("X"), 6);
  run.vm.SetShouldRevaluate(true);
  ASSERT_TRUE(run.RunBar(0));
  EXPECT_EQ(run.Slot("X"), 7);
}

}  // namespace
}  // namespace velmar
