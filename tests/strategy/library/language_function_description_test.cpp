/*
 * Builds function descriptions from short hand-written instruction lists and symbol tables, then
 * checks what the description derives from them. The constructor takes parameters from the table's
 * inputs and its own copies of the code and of the names in use; later calls count plots, rewrite
 * code into a function that returns results, write parameters to bytes, and produce fingerprints.
 * Several tests look at identity as well as value, because copied instructions must point at the
 * copied names and not at the originals. The last two tests cover name records and instruction
 * names on their own.
 */
#include "strategy/library/language_function_description.h"

#include <gtest/gtest.h>

#include <bit>

#include "core/md5.h"
#include "platform/files.h"
#include "strategy/compiler/language_symbol_table.h"
#include "support/log_capture.h"
#include "support/strix_language.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum InstructionType;

TVMCodeList Code(std::initializer_list<VMCode> instructions) {
  TVMCodeList code;
  // The elements of an initializer list are const and cannot be moved out, so each instruction is
  // copied into an object the list owns.
  for (const auto& instruction : instructions) code.push_back(std::make_unique<VMCode>(instruction));
  return code;
}

// Op1 carries the number of the library function. The -9999 in Op2 is not neutral: it appears in
// CodeAsString and is added by CodeSummation, so the fingerprint test depends on it.
VMCode LibraryCall(std::int32_t nID) { return {.Instruction = CallLib, .ResultOp = 0, .Op1 = nID, .Op2 = -9999}; }
VMCode Pushed(std::int32_t nSlot) { return {.Instruction = Push, .ResultOp = nSlot, .Op1 = -9999, .Op2 = -9999}; }
VMCode Jump(InstructionType instruction, std::int32_t nDistance) {
  // ResultOp holds a distance relative to the jump itself: a jump at index 4 with -2 lands on
  // index 2. The two operands are just filler that must survive the rewriting.
  return {.Instruction = instruction, .ResultOp = nDistance, .Op1 = 1, .Op2 = 2};
}

// Callers often pass a temporary list that dies at the end of the statement, so the description
// has to hold its own copy of the code. An empty list still arrives as a valid pointer, unlike the
// null that some tests pass directly.
std::unique_ptr<TLanguageFunctionDescription> Program(const TVMCodeList& code, TLanguageSymbolTable* table = nullptr) {
  return std::make_unique<TLanguageFunctionDescription>("PROGRAM", StrategyKind::skUser, nullptr, table, nullptr, &code,
                                                        "", "Program");
}

// Reduces the code to its sequence of instructions, so a rewrite can be compared as a whole before
// single operands are checked.
std::vector<InstructionType> Instructions(const TLanguageFunctionDescription& description) {
  std::vector<InstructionType> result;
  for (const auto& code : description.CodeList()) result.push_back(code->Instruction);
  return result;
}

// The language base is constructed before m_Table and destroyed after it, so the table is created
// with the English language already in place.
class LanguageFunctionDescription : public testing::Test, private test::TEnglishLanguage {
 protected:
  // An offset of -4 is slot 0, -5 is slot 1 and so on downwards. The returned record is the one in
  // the table, so a test can still fill in its default value, as long as it does so before
  // building the description that reads it.
  PNameRecord Input(const std::string& strName, std::int32_t nOffset, TLanguageDataType type) {
    const auto name = m_Table.AllocName();
    name->strName = strName;
    name->Token = TLanguageToken::tkIdentifier;
    name->Id_Type = IDType::Input_Type;
    name->Id_DataType = type;
    m_Table.AddName(name, SymbolTableType::sstLocal);
    // Set after AddName, so the offset asked for is the one that stands when the description is
    // built.
    name->nOffset = nOffset;
    return name;
  }

  TLanguageSymbolTable m_Table;
};

TEST_F(LanguageFunctionDescription, StartsEmptyWithoutTableOrCode) {
  const auto description = Program({});
  EXPECT_EQ(description->ParamCount(), 0);
  EXPECT_FALSE(description->HasDebugInfo());
  EXPECT_EQ(description->ID(), -9999);
  EXPECT_EQ(description->PlotCount(), 0);
  EXPECT_EQ(description->Help(), "*.htm");
  EXPECT_EQ(description->FileVersion(), 17);
  EXPECT_EQ(description->CompiledVersion(), -1);
  EXPECT_EQ(description->FillConfig().Color, 0x20000000);
  EXPECT_EQ(description->FillConfig().Style, TFillConfigStyle::fcsLines);
  EXPECT_EQ(description->StartInitializationPtr(), -1);
  EXPECT_NE(description->RandomSeed(), 0);
  // An index outside the list, negative or past the end, gives a record of type dtError rather
  // than failing, and GetCode gives null.
  const auto none = description->GetParam(-1);
  EXPECT_EQ(none.ParamType, TLanguageDataType::dtError);
  EXPECT_TRUE(none.Name.empty());
  EXPECT_EQ(description->GetParam(0).ParamType, TLanguageDataType::dtError);
  EXPECT_EQ(description->GetCode(0), nullptr);
}

TEST_F(LanguageFunctionDescription, TakesParametersFromTheInputsHighestSlotFirst) {
  const auto period = Input("Period", -4, TLanguageDataType::dtInteger);
  period->nValue = 14;
  const auto ratio = Input("Ratio", -5, TLanguageDataType::dtFloat);
  ratio->dValue = 1.5;
  const auto serie = Input("Source", -7, TLanguageDataType::dtFloat);
  // A series input loses its declared dtFloat: the parameter becomes dtSerie and its value is the
  // entry position, 3.
  serie->Serie = SerieType::VariableSerie;
  serie->nEntryPos = 3;
  const auto text = Input("Label", -8, TLanguageDataType::dtString);
  text->strValue = "abc";
  const auto description = Program({}, &m_Table);
  ASSERT_EQ(description->ParamCount(), 4);  // slot 2 has no input and is dropped
  EXPECT_EQ(description->GetParam(0).Name, "Label");
  EXPECT_EQ(description->GetParam(0).DefaultStr, "abc");
  EXPECT_EQ(description->GetParam(0).ValueStr, "abc");
  EXPECT_EQ(description->GetParam(1).ParamType, TLanguageDataType::dtSerie);
  EXPECT_EQ(description->GetParam(1).Value, 3);
  EXPECT_EQ(description->GetParam(2).Name, "Ratio");
  // Parameter values share one 64-bit integer field, so a float default is kept as its bit pattern
  // and not rounded to 1.
  EXPECT_EQ(description->GetParam(2).DefaultValue, std::bit_cast<std::int64_t>(1.5));
  EXPECT_EQ(description->GetParam(3).Name, "Period");
  EXPECT_EQ(description->GetParam(3).Value, 14);
}

TEST_F(LanguageFunctionDescription, ReadsPlotFactsFromTheCode) {
  // Call 19 is plot 3 and call 172 is plot 9. PlotCount is the highest plot number used, here 9,
  // and not the number of plot calls; the array marks the ones really present, at number minus
  // one.
  const auto plots = Program(Code({LibraryCall(19), LibraryCall(172), LibraryCall(141), LibraryCall(139)}));
  EXPECT_EQ(plots->PlotCount(), 9);
  EXPECT_TRUE(plots->NoPlot());
  EXPECT_TRUE(plots->SetPlot());
  const auto array = plots->PlotCountArray();
  EXPECT_TRUE(array[2]);
  EXPECT_TRUE(array[8]);
  EXPECT_EQ(std::count(array.begin(), array.end(), true), 2);
  EXPECT_EQ(Program(Code({LibraryCall(19), LibraryCall(170)}))->PlotCount(), 7);
  // Call 263 picks its plot at run time, so no exact count can be read from the code and 99 is
  // reported.
  EXPECT_EQ(Program(Code({LibraryCall(263)}))->PlotCount(), 99);
  EXPECT_EQ(Program(Code({LibraryCall(264)}))->PlotCount(), 1);
  // Call 264 raises the count to 1 without marking any entry of the array, so the two must not be
  // taken as equivalent.
  EXPECT_FALSE(Program(Code({LibraryCall(264)}))->PlotCountArray()[0]);
}

TEST_F(LanguageFunctionDescription, CountsStudiesWithTheirLimits) {
  TVMCodeList code;
  for (int i = 0; i < 11; ++i) code.push_back(std::make_unique<VMCode>(LibraryCall(318)));
  for (int i = 0; i < 25; ++i) code.push_back(std::make_unique<VMCode>(LibraryCall(322)));
  code.push_back(std::make_unique<VMCode>(LibraryCall(310)));
  code.push_back(std::make_unique<VMCode>(LibraryCall(304)));
  const auto description = Program(code);
  EXPECT_EQ(description->LineSegmentCount(), 11);
  // The 25 calls are held at a limit of 20, while the 11 line segments stay below any limit shown
  // here. StudyCount is not the sum of the limited counts: it takes every call, 11 + 25 + 1 + 1 =
  // 38.
  EXPECT_EQ(description->PlotCandleCount(), 20);
  EXPECT_EQ(description->VertLineCount(), 1);
  EXPECT_EQ(description->HorzLineCount(), 1);
  EXPECT_EQ(description->StudyCount(), 38);
}

TEST_F(LanguageFunctionDescription, WritesTheParameterBlock) {
  const auto period = Input("Period", -4, TLanguageDataType::dtInteger);
  period->nValue = 14;
  const auto description = Program({}, &m_Table);
  TBytes stream = {0xAA, 0x00};
  // Writing starts at index 1, over the zero already there, and leaves the 0xAA before it alone;
  // the stream grows as needed and nStart ends just past the last byte.
  std::int32_t nStart = 1;
  description->ParametersToStream(stream, nStart);
  // After 0xAA come a byte saying that parameters follow, the count in 16 bits with the low byte
  // first, the length and text of the name, a type byte, and the value in 8 bytes. That makes 1 +
  // 1 + 2 + 2 + 6 + 1 + 8 = 21, the expected nStart.
  const TBytes expected = {0xAA, 0x01, 0x01, 0x00, 0x06, 0x00, 'P',  'e',  'r',  'i', 'o',
                           'd',  0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(nStart, 21);
}

TEST_F(LanguageFunctionDescription, WritesTextParametersAsAnsiBytes) {
  const auto name = Input("Preço", -4, TLanguageDataType::dtAsset);
  name->strValue = "PETR4€";
  const auto description = Program({}, &m_Table);
  TBytes stream = {0x00};
  std::int32_t nStart = 0;
  description->ParametersToStream(stream, nStart);
  // Lengths count the converted bytes: "ç" and "€" take one byte each, 0xE7 and 0x80, so the name
  // has length 5 and the value 6. Counting the UTF-8 text instead would shift everything a reader
  // takes after it.
  const TBytes expected = {0x01, 0x01, 0x00, 0x05, 0x00, 'P', 'r', 'e', 0xE7, 'o',
                           0x07, 0x06, 0x00, 'P',  'E',  'T', 'R', '4', 0x80};
  EXPECT_EQ(stream, expected);
  TBytes empty = {0x00};
  nStart = 0;
  // With no parameters the block is the single byte 0, and nStart still moves past it.
  Program({})->ParametersToStream(empty, nStart);
  EXPECT_EQ(empty, TBytes{0x00});
  EXPECT_EQ(nStart, 1);
}

// A 16-bit length cannot count more: a longer text is cut rather than let the length wrap.
TEST_F(LanguageFunctionDescription, CutsATextTooLongForItsLength) {
  const auto text = Input("T", -4, TLanguageDataType::dtString);
  text->strValue = std::string(40'000, 'x');
  const auto description = Program({}, &m_Table);
  TBytes stream = {0x00};
  std::int32_t nStart = 0;
  description->ParametersToStream(stream, nStart);
  // In order: presence byte, count, name length, name, type, text length, and the text cut to
  // 32,767 bytes.
  ASSERT_EQ(stream.size(), 1u + 2 + 2 + 1 + 1 + 2 + 32'767);
  // These two bytes are the text length, low byte first: 0x7FFF is 32,767, the largest value of a
  // signed 16-bit number.
  EXPECT_EQ(stream[7], 0xFF);
  EXPECT_EQ(stream[8], 0x7F);
  EXPECT_EQ(nStart, static_cast<std::int32_t>(stream.size()));
}

TEST_F(LanguageFunctionDescription, RenumbersCollidingFunctionIds) {
  const auto program = Program(Code({{.Instruction = Call, .ResultOp = 3, .Op2 = 1},
                                     {.Instruction = Call, .ResultOp = 2, .Op2 = 1},
                                     {.Instruction = Call, .ResultOp = 1, .Op2 = 5},
                                     {.Instruction = Ret}}),
                               &m_Table);
  // The list holds the numbers already taken and is also the result: numbers given out here are
  // added to it for the next program.
  std::vector<std::int32_t> ids = {0, 1};
  program->ResetFunctionIDs(ids);
  // Both calls to function 1 must move to the same new number, 2, or they would no longer reach
  // the same function. The call to 5 collides with nothing and keeps its number, which is not
  // added to the list.
  EXPECT_EQ(program->CodeList()[0]->Op2, 2);
  EXPECT_EQ(program->CodeList()[1]->Op2, 2);
  EXPECT_EQ(program->CodeList()[2]->Op2, 5);
  // The program itself takes the next number after its functions, and its debug information has to
  // follow, since it stores the number too.
  EXPECT_EQ(program->ID(), 3);
  EXPECT_EQ(program->DebugInfo()->nFunctionID, 3);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(LanguageFunctionDescription, ConvertsPlotsIntoResults) {
  Input("Length", -4, TLanguageDataType::dtInteger);
  // 0: Jmp to 2 (the push); 1: Nop; 2: Push; 3: CallLib PLOT2; 4: JmpE back to 2; 5: CopOp.
  const auto program = Program(
      Code({Jump(Jmp, 2), {.Instruction = Nop}, Pushed(7), LibraryCall(18), Jump(JmpE, -2), {.Instruction = CopOp}}),
      &m_Table);
  // The push and the plot call become four instructions, so everything after them moves down by
  // two. The backward jump goes from index 4 to 6 and its distance must grow from -2 to -4 to
  // reach the same place; the forward jump ends before the insertion and keeps its 2.
  program->ConvertSerieToFunction(false);
  EXPECT_EQ(Instructions(*program), (std::vector{Jmp, Nop, PushMRet, Push, CopMRet, Pop, JmpE, CopOp, Ret}));
  EXPECT_EQ(program->CodeList()[0]->ResultOp, 2);  // to the PushMRet
  // Op1 carries the plot number, so PLOT2 fills result 2.
  EXPECT_EQ(program->CodeList()[2]->Op1, 2);
  // An inserted instruction belongs to no source line and is marked with -1.
  EXPECT_EQ(program->CodeList()[2]->nDebugLine, -1);
  // The result lies just beyond the parameters, at -4 minus their count; without parameters it is
  // -4, as in the next test.
  EXPECT_EQ(program->CodeList()[4]->ResultOp, -5);  // one parameter
  EXPECT_EQ(program->CodeList()[5]->ResultOp, -9999);
  EXPECT_EQ(program->CodeList()[6]->ResultOp, -4);  // still to the PushMRet, which took the push's place
}

TEST_F(LanguageFunctionDescription, RemovesSpecialCallsAndMendsTheJumps) {
  // 0: JmpE to 2 (removed push); 1: Jmp to 5; 2: Push; 3: CallLib PAINTBAR; 4: Pop; 5: CopOp; 6: CallLib PLOTN.
  const auto program = Program(Code({Jump(JmpE, 2),
                                     Jump(Jmp, 4),
                                     Pushed(1),
                                     LibraryCall(5),
                                     Pushed(2),
                                     {.Instruction = CopOp, .nDebugLine = 9},
                                     LibraryCall(263)}));
  // With true, the special call goes together with the instructions that serve it, indexes 2 to 4
  // here. With false it is left in place, as the last case of this test shows.
  program->ConvertSerieToFunction(true);
  EXPECT_EQ(Instructions(*program), (std::vector{JmpE, Jmp, CopOp, CopMRet, Ret}));
  // The target was removed, so the jump now lands on the first instruction that survives after it,
  // the CopOp at index 2.
  EXPECT_EQ(program->CodeList()[0]->ResultOp, 2);
  // Three instructions between the jump and its target are gone, so the distance falls from 4 to
  // 1.
  EXPECT_EQ(program->CodeList()[1]->ResultOp, 1);
  EXPECT_EQ(program->CodeList()[3]->ResultOp, -4);
  EXPECT_EQ(program->CodeList()[4]->nDebugLine, 0);
  // The special call is the last instruction, so nothing follows it to remove and the removal has
  // to stop at the end of the list. The Ret then comes right after the CopOp and takes over its
  // line, 3.
  const auto last = Program(Code({{.Instruction = CopOp, .nDebugLine = 3}, Pushed(1), LibraryCall(29)}));
  last->ConvertSerieToFunction(true);
  EXPECT_EQ(Instructions(*last), (std::vector{CopOp, Ret}));
  EXPECT_EQ(last->CodeList()[1]->nDebugLine, 3);
  // Call 28 carries no plot number of its own and is treated as plot 1; it is converted and not
  // removed, even with true.
  const auto unnamed = Program(Code({{.Instruction = Nop}, Pushed(1), LibraryCall(28)}));
  unnamed->ConvertSerieToFunction(true);
  EXPECT_EQ(Instructions(*unnamed), (std::vector{Nop, PushMRet, Push, CopMRet, Pop, Ret}));
  EXPECT_EQ(unnamed->CodeList()[1]->Op1, 1);
  const auto kept = Program(Code({Pushed(1), LibraryCall(5), Pushed(2)}));
  kept->ConvertSerieToFunction(false);
  EXPECT_EQ(Instructions(*kept), (std::vector{Push, CallLib, Push, Ret}));
}

TEST_F(LanguageFunctionDescription, DerivesTheFunctionKindFromItsCalls) {
  struct TCase {
    std::int32_t nID;
    FunctionTypeSet Expected;
  };
  // Each program makes a single call, so the whole set must come from that one number; a stray
  // extra kind fails the comparison too.
  const TCase cases[] = {
      {0, {TFunctionType::ftSerie}},       {263, {TFunctionType::ftSerie}}, {5, {TFunctionType::ftColor}},
      {291, {TFunctionType::ftExecution}}, {29, {TFunctionType::ftAlarm}},  {30, {TFunctionType::ftSelect}},
      {279, {TFunctionType::ftText}},      {322, {TFunctionType::ftStudy}},
  };
  for (const auto& test : cases) {
    const auto program = Program(Code({LibraryCall(test.nID)}));
    // The kind is worked out on request, so the refresh must come before FunctionType is read.
    program->RefreshFunctionType();
    EXPECT_EQ(program->FunctionType(), test.Expected) << test.nID;
  }
  // A book function sets a flag of its own and adds no kind, and neither does call 1, so the set
  // stays empty.
  const auto book = Program(Code({LibraryCall(284), LibraryCall(1)}));
  book->RefreshFunctionType();
  EXPECT_TRUE(book->HasBookFunctions());
  EXPECT_TRUE(book->FunctionType().IsEmpty());
}

TEST_F(LanguageFunctionDescription, ComparesForCalculation) {
  // The two lists differ only in nDebugLine, 4 against 8, which does not affect a calculation and
  // must not make them unequal.
  const auto code = Code({LibraryCall(0), {.Instruction = AddI, .ResultOp = 1, .Op1 = 2, .Op2 = 3, .nDebugLine = 4}});
  auto other = Code({LibraryCall(0), {.Instruction = AddI, .ResultOp = 1, .Op1 = 2, .Op2 = 3, .nDebugLine = 8}});
  const auto a = Program(code);
  const auto b = Program(other);
  EXPECT_TRUE(a->EqualsForCalc(*b, false));
  b->SetPlotCount(2);
  EXPECT_FALSE(a->EqualsForCalc(*b, false));
  other[1]->Op2 = 4;
  // Changing the list does not reach b, which holds its own copy, so a new description is built to
  // see the changed operand.
  EXPECT_FALSE(a->EqualsForCalc(*Program(other), false));
  ParamRec param;
  param.Name = "Period";
  param.Value = 1;
  a->AddParameter(param);
  const auto c = Program(code);
  param.Value = 2;
  c->AddParameter(param);
  EXPECT_FALSE(a->EqualsForCalc(*c, false));
  // The flag leaves parameter values out of the comparison: 1 and 2 differ without it and match
  // with it.
  EXPECT_TRUE(a->EqualsForCalc(*c, true));
}

TEST_F(LanguageFunctionDescription, FingerprintsTheCode) {
  const auto program = Program(Code({{.Instruction = AddI, .ResultOp = 1, .Op1 = 2, .Op2 = -3}, LibraryCall(0)}));
  // Operands are joined without separators, so 1, 23 and 12, 3 would both read as 123. The second
  // MD5 form puts spaces and line ends between them for that reason.
  EXPECT_EQ(program->CodeAsString(), "AddI12-3CallLib00-9999");
  // The sum adds the numeric value of each instruction, 1 for AddI and 26 for CallLib, to its
  // three operands; changing the order of the instruction enumeration would change it.
  EXPECT_EQ(program->CodeSummation(), 1 + 1 + 2 - 3 + 26 + 0 + 0 - 9999);
  // This form hashes just the instruction names, so programs that differ in operands alone share
  // it.
  EXPECT_EQ(program->CodeAsMD5(), GetMD5TextUpper("AddICallLib"));
  // A known MD5 test value, which ties the helper used for the expected texts to something outside
  // this code.
  EXPECT_EQ(GetMD5TextUpper("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(program->CodeAsMD5V2(), GetMD5TextUpper("AddI 1 2 -3\nCallLib 0 0 -9999\n") + " (legacy bytecode)");
  program->SetCompiledVersion(2);
  // The default version -1 and version 2 both carry the suffix; from version 3 it is dropped.
  EXPECT_TRUE(program->CodeAsMD5V2().ends_with(" (legacy bytecode)"));
  program->SetCompiledVersion(3);
  ParamRec param;
  param.Name = "P";
  param.DefaultValue = 7;
  program->AddParameter(param);
  // Parameters come before the code, so a changed default changes the fingerprint even when the
  // instructions are the same.
  EXPECT_EQ(program->CodeAsMD5V2(), GetMD5TextUpper("P|0|7;AddI 1 2 -3\nCallLib 0 0 -9999\n"));
  EXPECT_EQ(program->CodeAsMD5Full(),
            "SourceCodeMD5=EmptySourceCode MachineCodeFull=" + GetMD5TextUpper("AddI12-3CallLib00-9999") +
                " (Valid for current session only)");
  const TStrings source = {"begin", "end;"};
  program->SetSourceCode(&source);
  // Each source line ends in a carriage return and line feed, the last one included. The second
  // hash runs over the source followed directly by the code text, so a change in either shows
  // there.
  EXPECT_EQ(program->CodeAsMD5Full(), "SourceCodeMD5=" + GetMD5TextUpper("begin\r\nend;\r\n") + " MachineCodeFull=" +
                                          GetMD5TextUpper("begin\r\nend;\r\nAddI12-3CallLib00-9999") +
                                          " (Valid for current session only)");
  EXPECT_TRUE(program->HasSourceCode());
  EXPECT_FALSE(program->IsUsingSeries());
}

TEST_F(LanguageFunctionDescription, LoadsItsSourceFromTheFile) {
  TTempDataFolder folder;
  const auto base = folder.Path("program");
  const auto description = std::make_unique<TLanguageFunctionDescription>("P", StrategyKind::skStore, nullptr, nullptr,
                                                                          nullptr, nullptr, base, "P");
  EXPECT_FALSE(description->HasSourceCode());
  EXPECT_EQ(description->GetSourceCode(), nullptr);
  // The failed look-up above is not remembered: once the file exists, the same object finds it and
  // loads it by itself.
  ReplaceFile(base + ".src", std::string_view("begin\nend;\n"));
  EXPECT_TRUE(description->HasSourceCode());
  ASSERT_NE(description->GetSourceCode(), nullptr);
  EXPECT_EQ(*description->GetSourceCode(), (TStrings{"begin", "end;"}));
}

TEST_F(LanguageFunctionDescription, CopiesUsedNamesAndClonesTheirFunctions) {
  const auto variable = m_Table.AllocName();
  variable->strName = "X";
  variable->Id_Type = IDType::Variable_Type;
  m_Table.AddName(variable, SymbolTableType::sstLocal);
  // Only names with a use count are copied. Y keeps none and is left out, which is why F comes
  // second in the copied list.
  variable->nUse = 1;
  const auto unused = m_Table.AllocName();
  unused->strName = "Y";
  unused->Id_Type = IDType::Variable_Type;
  m_Table.AddName(unused, SymbolTableType::sstLocal);
  const auto inner = m_Table.AllocName();
  inner->strName = "F";
  inner->Id_Type = IDType::Function_Type;
  inner->FunctionDesc = Program(Code({{.Instruction = Ret}}));
  inner->FunctionDesc->SetID(4);
  m_Table.AddName(inner, SymbolTableType::sstLocal);
  inner->nUse = 2;
  TIntermediateCodeList intermediate;
  intermediate.push_back(
      std::make_unique<ThreeAddresCode>(ThreeAddresCode{.Instruction = CopOp, .ResultOp = variable}));
  intermediate.push_back(std::make_unique<ThreeAddresCode>(ThreeAddresCode{.Instruction = CopFrDtSr,
                                                                           .ResultOp = variable,
                                                                           .Op1 = m_Table.FindName("CLOSE"),
                                                                           .Op2 = m_Table.GetIntegerConstant(2)}));
  const TVMCodeList code = Code({{.Instruction = Ret}});
  const auto program = std::make_unique<TLanguageFunctionDescription>("P", StrategyKind::skUser, nullptr, &m_Table,
                                                                      &intermediate, &code, "file", "P");
  // One more than the highest number among the functions it uses, 4 for F.
  EXPECT_EQ(program->ID(), 5);
  const auto& names = program->DebugInfo()->lstNames;
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0]->strName, "X");
  EXPECT_EQ(names[1]->strName, "F");
  // The function is cloned with its number kept, so calls by number still resolve while the two
  // descriptions no longer share state.
  EXPECT_NE(names[1]->FunctionDesc, inner->FunctionDesc);
  EXPECT_EQ(names[1]->FunctionDesc->ID(), 4);
  const auto& copied = program->IntermediateCode();
  // The copied instruction points to the copied name, and not to the record in m_Table.
  EXPECT_EQ(copied[0]->ResultOp, names[0].get());
  ASSERT_NE(copied[1]->Op1, nullptr);
  EXPECT_EQ(copied[1]->Op1->strName, "CLOSE");
  EXPECT_EQ(copied[1]->Op1->nParameter, 2);
  EXPECT_NE(copied[1]->Op1, m_Table.FindName("CLOSE"));
  // The number is searched among the functions held in the names, not just compared with the
  // program's own 5.
  EXPECT_EQ(program->GetDebugInfo(4), names[1]->FunctionDesc->DebugInfo());
  EXPECT_EQ(program->GetFunctionName(4), nullptr);  // the clone has no debug table of its own

  program->SetHelp("Page.htm");
  program->SetSummary({"line"});
  program->SetCategories({"Mine"});
  ParamRec param;
  param.Name = "Length";
  program->AddParameter(param);
  const auto clone = program->Clone();
  EXPECT_EQ(clone->ID(), 5);
  EXPECT_EQ(clone->Help(), "Page.htm");
  EXPECT_EQ(clone->Summary(), TStrings{"line"});
  EXPECT_EQ(clone->Categories(), TStrings{"Mine"});
  EXPECT_EQ(clone->Parameters(), program->Parameters());
  ASSERT_EQ(clone->DebugInfo()->lstNames.size(), names.size());
  EXPECT_NE(clone->DebugInfo()->lstNames[0].get(), names[0].get());
  // Cloning has to redirect the operands to the clone's own names; keeping the old pointers would
  // tie the clone to the life of the original.
  EXPECT_EQ(clone->IntermediateCode()[0]->ResultOp, clone->DebugInfo()->lstNames[0].get());
  EXPECT_EQ(clone->CodeCount(), 1);
  EXPECT_NE(clone->CodeList()[0].get(), program->CodeList()[0].get());
}

TEST_F(LanguageFunctionDescription, LogsChangesThatMayLoseWork) {
  TLogCapture log;
  const auto description = Program({});
  // Setting the name it already has is no change and leaves no trace in the log.
  description->SetPrettyName("Program");
  EXPECT_FALSE(log.Contains("SetPrettyName"));
  description->SetPrettyName("Other");
  EXPECT_TRUE(
      log.Contains("#Log#Velmar      TLanguageFunctionDescription.SetPrettyName: OldPrettyName=\"Program\" "
                   "NewPrettyName=\"Other\""))
      << log.Text();
  description->SetSourceFileName("base");
  const TStrings lines = {"begin", "end;"};
  description->SetSourceCode(&lines);
  // Null empties the source but does not make it absent: GetSourceCode still returns a list, with
  // no lines. Going from two lines to none is logged as an error with both counts.
  description->SetSourceCode(nullptr);
  EXPECT_TRUE(
      log.Contains("#Log#Error       TLanguageFunctionDescription.SetSourceCode: SUSPICIOUS clear Name=base "
                   "OldCount=2 NewCount=0"))
      << log.Text();
  ASSERT_NE(description->GetSourceCode(), nullptr);
  EXPECT_TRUE(description->GetSourceCode()->empty());
  // Without a file name HasSourceCode answers false even though a list is still held, and the log
  // line records both facts.
  description->SetSourceFileName("");
  EXPECT_FALSE(description->HasSourceCode());
  EXPECT_TRUE(
      log.Contains("TLanguageFunctionDescription.HasSourceCode: False - SourceFileName empty m_strName=PROGRAM "
                   "m_lstSource=OK"))
      << log.Text();
}

TEST_F(LanguageFunctionDescription, ListsTheSourceFilesOfTheFunctionsItCalls) {
  const auto add = [&](const char* strName, const char* strFile) {
    const auto name = m_Table.AllocName();
    name->strName = strName;
    name->Id_Type = IDType::Function_Type;
    name->FunctionDesc = Program(Code({{.Instruction = Ret}}), &m_Table);
    name->FunctionDesc->SetSourceFileName(strFile);
    m_Table.AddName(name, SymbolTableType::sstLocal);
    name->nUse = 1;
  };
  add("F", "lib/f");
  add("G", "lib/g");
  // H lives in the program's own file, so it counts among the source files but must not appear as
  // a dependency of the program on itself.
  add("H", "own");
  const auto program = std::make_unique<TLanguageFunctionDescription>("P", StrategyKind::skUser, nullptr, &m_Table,
                                                                      nullptr, nullptr, "own", "P");
  const auto files = program->GetAllSourceFiles();
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[0].strFilename, "lib/f");
  EXPECT_EQ((*files)[0].nrName->strName, "F");
  // With false, GetAllDependencies just returns what is already there, null at first; with true it
  // builds the list.
  EXPECT_EQ(program->GetAllDependencies(false), nullptr);
  const auto dependencies = program->GetAllDependencies(true);
  ASSERT_NE(dependencies, nullptr);
  EXPECT_EQ(*dependencies, (std::vector<std::string>{"lib/f", "lib/g"}));
  const auto clone = program->Clone();
  ASSERT_NE(clone->SymbolDeps(), nullptr);
  // The clone receives the built list and does not need to collect it again.
  EXPECT_EQ(*clone->SymbolDeps(), *dependencies);
  // Without a symbol table there is no answer at all, which differs from an empty list.
  EXPECT_FALSE(Program({})->GetAllSourceFiles().has_value());
}

TEST(LanguageDataTypes, ComparesNameRecords) {
  NameRecord a{.strName = "1.5",
               .Token = TLanguageToken::tkNumber,
               .Id_DataType = TLanguageDataType::dtFloat,
               .Id_Type = IDType::Constant_Type,
               .dValue = 1.5};
  NameRecord b = a;
  EXPECT_TRUE(a == b);
  // NaN is not equal to itself, so a NaN constant does not even match a record with the same
  // contents.
  a.dValue = b.dValue = std::nan("");
  EXPECT_FALSE(a == b);
  NameRecord text{.strName = "\"x\"",
                  .Id_DataType = TLanguageDataType::dtString,
                  .Id_Type = IDType::Constant_Type,
                  .strValue = "x"};
  NameRecord other = text;
  other.strValue = "y";
  EXPECT_FALSE(text == other);
  NameRecord variable{.strName = "V", .Id_Type = IDType::Variable_Type, .nValue = 1};
  NameRecord same = variable;
  // For a variable the value is left out of the comparison, as it is not part of what the name
  // stands for; the offset does count.
  same.nValue = 2;
  EXPECT_TRUE(variable == same);
  same.nOffset = 3;
  EXPECT_FALSE(variable == same);
}

TEST(LanguageDataTypes, NamesInstructions) {
  EXPECT_EQ(InstructionTypeToStr({.Instruction = CrtIndCustom}), "CrtIndCustom");
  EXPECT_EQ(InstructionTypeToStr({.Instruction = Call}), "Call");
  EXPECT_EQ(InstructionTypeToStr({.Instruction = Nop}), "Nop");
  // A value that has no name gives an empty text rather than an error.
  EXPECT_EQ(InstructionTypeToStr({.Instruction = static_cast<InstructionType>(56)}), "");
  EXPECT_TRUE(IsJumpInstruction(JmpStrD));
  EXPECT_TRUE(IsJumpInstruction(JmpILE));
  // Calls transfer control but are not jumps, so their ResultOp must not be taken for a distance.
  EXPECT_FALSE(IsJumpInstruction(Call));
  EXPECT_FALSE(IsJumpInstruction(CallBgn));
}

}  // namespace
}  // namespace velmar
