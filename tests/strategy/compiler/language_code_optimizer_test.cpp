// The peephole optimisation and the VM code of hand-made intermediate code: Nops, labels, jumps, dead code, the
// start-up conversions of indicator arguments and the initialisation bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_symbol_table.h"

namespace velmar::test {
namespace {

using enum InstructionType;

// A generator over a table with a few integer variables; code is written as (instruction, label, target) rows.
class TCodeFixture : public ::testing::Test {
 protected:
  // The operands come last and default to null, so that Nops and plain jumps can be written with
  // three fields. A conditional jump has no result and passes nullptr before its two operands.
  struct TRow {
    InstructionType Instruction;
    std::string strLabel;
    std::string strTarget;
    PNameRecord ResultOp = nullptr;
    PNameRecord Op1 = nullptr;
    PNameRecord Op2 = nullptr;
  };

  PNameRecord Variable(const std::string& strName) {
    const PNameRecord name = m_Table.AllocName();
    name->strName = strName;
    name->Token = TLanguageToken::tkIdentifier;
    name->Id_Type = IDType::Variable_Type;
    name->Id_DataType = TLanguageDataType::dtInteger;
    m_Table.AddName(name, SymbolTableType::sstLocal);
    return name;
  }

  void Write(const std::vector<TRow>& rows) {
    for (const TRow& row : rows) {
      m_Coder.AddInstruction(row.Instruction, row.ResultOp, row.Op1, row.Op2, row.strTarget, 1);
      // AddLabel puts the label on the instruction added last, so it has to follow AddInstruction.
      // The target, by contrast, is an argument of the instruction itself and may name a label
      // that is written later.
      if (!row.strLabel.empty()) m_Coder.AddLabel(row.strLabel);
    }
  }

  // "Instruction label>target" per instruction, so that a failure shows the whole code.
  std::vector<std::string> Shape() const {
    std::vector<std::string> shape;
    for (const auto& code : m_Coder.IntermediateCode()) {
      // InstructionTypeToStr takes a VMCode, so a temporary one carries the instruction over.
      // Operands are left out of the text; a test that must tell two AddI apart checks ResultOp as
      // well.
      VMCode named;
      named.Instruction = code->Instruction;
      shape.push_back(InstructionTypeToStr(named) + " " + code->strLabel + ">" + code->strOpLabel);
    }
    return shape;
  }

  // Members are initialised in the order of their declaration: the table has to come before the
  // generator that points to it and before the variables, whose initialisers call Variable() and
  // add names to it.
  TLanguageSymbolTable m_Table;
  TLanguageCodeGenerator m_Coder{&m_Table};
  PNameRecord a = Variable("A");
  PNameRecord b = Variable("B");
  PNameRecord t1 = Variable("T1");
  PNameRecord t2 = Variable("T2");
  PNameRecord t3 = Variable("T3");
};

using Optimisation = TCodeFixture;

TEST_F(Optimisation, DropsNopsAndPassesTheirLabelsOn) {
  // The jump is here to keep L1 in use, since a label that has lost its last jump also vanishes
  // from the shape. The Nop in the middle goes, while the one that ends the code stays.
  Write({{JmpIL, "", "L1", nullptr, a, b},
         {AddI, "", "", t1, a, b},
         {Nop, "", ""},
         {AddI, "L1", "", t2, a, b},
         {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"JmpIL >L1", "AddI >", "AddI L1>", "Nop >"}));
}

TEST_F(Optimisation, ALabelledNopGivesItsLabelToTheNextInstruction) {
  // The Nop is the target of L1 and can go only if the label survives it. The AddI behind it has
  // no label of its own and takes L1 over, so the jump needs no change.
  Write({{JmpIL, "", "L1", nullptr, a, b},
         {AddI, "", "", t1, a, b},
         {Nop, "L1", ""},
         {AddI, "", "", t2, a, b},
         {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"JmpIL >L1", "AddI >", "AddI L1>", "Nop >"}));
}

TEST_F(Optimisation, ALabelledNopBeforeALabelSendsItsJumpsThere) {
  // Here the instruction after the Nop already has the label L2, and an instruction holds one
  // label. The first jump is therefore redirected from L1 to L2 and L1 disappears. The second jump
  // uses L2 from the start.
  Write({{JmpIL, "", "L1", nullptr, a, b},
         {AddI, "", "", t1, a, b},
         {JmpIL, "", "L2", nullptr, b, a},
         {AddI, "", "", t3, a, b},
         {Nop, "L1", ""},
         {AddI, "L2", "", t2, a, b},
         {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"JmpIL >L2", "AddI >", "JmpIL >L2", "AddI >", "AddI L2>", "Nop >"}));
}

TEST_F(Optimisation, AConditionOnOneRecordIsDecidedAndTheUnreachableGoes) {
  // A record compared with itself has a known outcome: a >= a holds, b < b does not. The first
  // jump skips the addition to t1, which becomes unreachable; then it leads to the next
  // instruction and goes too. L1 loses its last jump and its name.
  Write({{JmpFGe, "", "L1", nullptr, a, a},
         {AddI, "", "", t1, a, b},
         {AddI, "L1", "", t2, a, b},
         {JmpFL, "", "L3", nullptr, b, b},
         {JmpE, "", "L3", nullptr, a, b},
         {AddI, "", "", t3, a, b},
         {Nop, "L3", ""}});
  m_Coder.OptimizeCode();
  // The JmpFGe always jumps, over code that goes with it; the JmpFL never does; the JmpE on two records stays.
  EXPECT_EQ(Shape(), (std::vector<std::string>{"AddI >", "JmpE >L3", "AddI >", "Nop L3>"}));
  // Every AddI looks alike in the shape, so the result operand proves that the addition to t1 went
  // and the one to t2 stayed.
  EXPECT_EQ(m_Coder.IntermediateCode()[0]->ResultOp, t2);
}

TEST_F(Optimisation, AJumpOverAJumpIsInverted) {
  // When a < b the first jump skips the Jmp, otherwise the Jmp leads to L3. One jump to L3 on a >=
  // b does the same and falls through to the addition to t1. L2 has no jump left and is cleared.
  Write({{JmpIL, "", "L2", nullptr, a, b},
         {Jmp, "", "L3"},
         {AddI, "L2", "", t1, a, b},
         {AddI, "", "", t2, a, b},
         {AddI, "L3", "", t3, a, b},
         {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"JmpIGe >L3", "AddI >", "AddI >", "AddI L3>", "Nop >"}));
}

TEST_F(Optimisation, JumpsToJumpsTakeTheFinalTargetAndASelfLoopStays) {
  // The first jump goes by way of L1 to L2, and the second by way of L4 to L3. Both Jmps passed
  // through then lead to the instruction right after them and go. L3 jumps to itself, so following
  // the chain has to stop there instead of going round without end.
  Write({{JmpIL, "", "L1", nullptr, a, b},
         {AddI, "", "", t1, a, b},
         {Jmp, "L1", "L2"},
         {AddI, "L2", "", t2, a, b},
         {JmpIL, "", "L4", nullptr, b, a},
         {AddI, "", "", t3, a, b},
         {Jmp, "L4", "L3"},
         {Jmp, "L3", "L3"}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"JmpIL >L2", "AddI >", "AddI L2>", "JmpIL >L3", "AddI >", "Jmp L3>L3"}));
}

TEST_F(Optimisation, DeadCodeRunsToTheNextLabelThatIsJumpedTo) {
  // Removal works in steps, each making the next possible. The two additions after the Jmp are
  // dead, for L9 has no jump to it; without them the Jmp leads to the next instruction and goes;
  // then the same holds for the JmpIL. The addition to t3 and the closing Nop are left.
  Write({{JmpIL, "", "L2", nullptr, a, b},
         {Jmp, "", "L2"},
         {AddI, "L9", "", t1, a, b},  // nothing jumps to L9
         {AddI, "", "", t2, a, b},
         {AddI, "L2", "", t3, a, b},
         {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"AddI >", "Nop >"}));
}

TEST_F(Optimisation, AJumpToTheNextInstructionGoes) {
  // Both outcomes of the condition reach the addition to t2, so the jump can go even though its
  // operands are two different records.
  Write({{AddI, "", "", t1, a, b}, {JmpIG, "", "L1", nullptr, a, b}, {AddI, "L1", "", t2, a, b}, {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"AddI >", "AddI >", "Nop >"}));
}

TEST_F(Optimisation, EveryConditionInvertsIntoItsOpposite) {
  const std::pair<InstructionType, InstructionType> pairs[] = {
      {JmpFGe, JmpFL}, {JmpFG, JmpFLE}, {JmpE, JmpD},    {JmpFLE, JmpFG}, {JmpFL, JmpFGe},    {JmpD, JmpE},
      {JmpIL, JmpIGe}, {JmpIGe, JmpIL}, {JmpIG, JmpILE}, {JmpILE, JmpIG}, {JmpStrE, JmpStrD}, {JmpStrD, JmpStrE}};
  for (const auto& [condition, opposite] : pairs) {
    // Each pair gets a generator of its own, because OptimizeCode rewrites the code it holds. They
    // share the fixture's table, where the operands live.
    TLanguageCodeGenerator coder(&m_Table);
    for (const TRow& row : std::vector<TRow>{{condition, "", "L2", nullptr, a, b},
                                             {Jmp, "", "L3"},
                                             {AddI, "L2", "", t1, a, b},
                                             {AddI, "L3", "", t3, a, b},
                                             {Nop, "", ""}}) {
      coder.AddInstruction(row.Instruction, row.ResultOp, row.Op1, row.Op2, row.strTarget, 1);
      if (!row.strLabel.empty()) coder.AddLabel(row.strLabel);
    }
    coder.OptimizeCode();
    // Five rows become four: the Jmp is merged into the inverted condition, and both additions and
    // the last Nop stay. The size is asserted first because the lines below index the code.
    ASSERT_EQ(coder.IntermediateCode().size(), 4u);
    EXPECT_EQ(coder.IntermediateCode()[0]->Instruction, opposite) << static_cast<int>(condition);
    EXPECT_EQ(coder.IntermediateCode()[0]->strOpLabel, "L3");
  }
}

TEST_F(Optimisation, ADecidedConditionKeepsNoOperands) {
  // The decided jump leads backwards, so it can't be dropped as a jump to the next instruction and
  // has to stay as a plain Jmp. The addition to t2 keeps it apart from the JmpIL, which would
  // otherwise be a jump over a jump and be inverted.
  Write({{AddI, "L1", "", t1, a, b},
         {JmpIL, "", "L3", nullptr, a, b},
         {AddI, "", "", t2, a, b},
         {JmpFGe, "", "L1", nullptr, a, a},
         {AddI, "L3", "", t3, a, b},
         {Nop, "", ""}});
  m_Coder.OptimizeCode();
  EXPECT_EQ(Shape(), (std::vector<std::string>{"AddI L1>", "JmpIL >L3", "AddI >", "Jmp >L1", "AddI L3>", "Nop >"}));
  // The jump no longer compares anything, so both references to a are cleared along with the
  // change of instruction.
  EXPECT_EQ(m_Coder.IntermediateCode()[3]->Op1, nullptr);
  EXPECT_EQ(m_Coder.IntermediateCode()[3]->Op2, nullptr);
}

// An indicator argument converted from INTEGER: the conversion runs once at start-up and the code's ItoF is blanked.
class CastLines : public TCodeFixture {
 protected:
  CastLines() {
    m_Indicator->Id_Type = IDType::Indicator_Type;
    // An arbitrary offset that is easy to recognise: it comes back as Op1 of the CrtIndCustom that
    // creates this indicator.
    m_Indicator->nOffset = 42;
    m_Argument->Id_DataType = TLanguageDataType::dtFloat;
    m_Argument->Id_Type = IDType::Temp_Type;
  }

  // The start-up ItoF and every ItoF, Nop and AddI of the unit's code.
  const VMCode* StartUpConversion() const {
    for (const auto& code : m_Coder.VMCodeList()) {
      // The conversion has to run before the indicator that takes its result is created. An ItoF
      // found after the first creation therefore doesn't count, and the answer is null. The
      // pointer returned belongs to the generator's list.
      if (code->Instruction == CrtIndCustom) return nullptr;
      if (code->Instruction == ItoF) return code.get();
    }
    return nullptr;
  }

  // These initialisers use the table of the base class, which is complete before the members of
  // this class are built.
  PNameRecord m_Indicator = m_Table.AllocName();
  PNameRecord m_Argument = m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
  PNameRecord m_Source = m_Table.GetIntegerConstant(5);
};

TEST_F(CastLines, ALiveConversionMovesToTheStartUp) {
  Write({{AddI, "", "", t1, a, b}, {ItoF, "", "", m_Argument, m_Source}, {AddI, "", "", t2, a, b}, {Nop, "", ""}});
  // The list {1} gives, for each converted argument, the line of its ItoF in the intermediate
  // code. The call has to be recorded before OptimizeCode, which keeps such lines up to date as it
  // deletes, and GenerateVMCode comes last because it reads them.
  m_Coder.IndicatorCall(m_Indicator, {m_Argument}, {1}, m_Coder.CreateGenericAsset());
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const VMCode* conversion = StartUpConversion();
  ASSERT_NE(conversion, nullptr);
  EXPECT_EQ(conversion->ResultOp, m_Argument->nOffset);
  EXPECT_EQ(conversion->Op1, m_Source->nOffset);
  // GenerateVMCode blanks the ItoF in place instead of erasing it, so the addition to t2 is still
  // at index 2.
  EXPECT_EQ(m_Coder.IntermediateCode()[1]->Instruction, Nop);
  EXPECT_EQ(m_Coder.IntermediateCode()[2]->Instruction, AddI);
}

TEST_F(CastLines, AConversionThatOptimisationDeletedKeepsItsSourceAndBlanksNothing) {
  Write({{JmpIL, "", "L3", nullptr, a, b},
         {AddI, "", "", t3, a, b},
         {Jmp, "L3", "L2"},
         {ItoF, "", "", m_Argument, m_Source},  // dead after the Jmp
         {AddI, "", "", t1, a, b},
         {AddI, "L2", "", t2, a, b},
         {Nop, "", ""}});
  m_Coder.IndicatorCall(m_Indicator, {m_Argument}, {3}, m_Coder.CreateGenericAsset());
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const VMCode* conversion = StartUpConversion();
  ASSERT_NE(conversion, nullptr);
  EXPECT_EQ(conversion->ResultOp, m_Argument->nOffset);
  EXPECT_EQ(conversion->Op1, m_Source->nOffset);
  // Deletions once moved the cast line onto the instructions before it; none of them is touched.
  EXPECT_EQ(Shape(), (std::vector<std::string>{"JmpIL >L2", "AddI >", "AddI L2>", "Nop >"}));
  int additions = 0;
  // Each comparison adds 0 or 1. The additions to t3 and t2 must both reach the VM code; a count
  // below two would mean that a stale cast line had blanked one.
  for (const auto& code : m_Coder.VMCodeList()) additions += code->Instruction == AddI;
  EXPECT_EQ(additions, 2);
}

TEST_F(CastLines, CastLinesFollowInsertionsAndMoves) {
  Write({{AddI, "", "", t1, a, b}, {ItoF, "", "", m_Argument, m_Source}, {AddI, "", "", t2, a, b}});
  m_Coder.IndicatorCall(m_Indicator, {m_Argument}, {1}, m_Coder.CreateGenericAsset());
  m_Coder.AddInstruction(CopToVrSr, t3, a, b, {}, 1, -1, 0);  // inserted in front
  m_Coder.UpdateReallocateLines(2, 0);                        // as if the ItoF moved to the front
  EXPECT_EQ(m_Coder.Indicators()[0]->lstCastLines[0].nLine, 0);
  m_Coder.UpdateCastLines(0);
  // A line of -1 means that the code has no ItoF left to blank. Source outlives it, since the
  // start-up conversion is still built from it.
  EXPECT_EQ(m_Coder.Indicators()[0]->lstCastLines[0].nLine, -1);
  EXPECT_EQ(m_Coder.Indicators()[0]->lstCastLines[0].Source, m_Source);
}

TEST_F(CastLines, AnEqualCallSharesItsIndexAndAnotherArgumentDoesNot) {
  PNameRecord other = m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
  const PAssetCallRec generic = m_Coder.CreateGenericAsset();
  EXPECT_EQ(m_Coder.CreateGenericAsset(), generic);
  EXPECT_EQ(m_Coder.IndicatorCall(m_Indicator, {m_Argument}, {}, generic), 0);
  EXPECT_EQ(m_Coder.IndicatorCall(m_Indicator, {m_Argument}, {}, generic), 0);
  // Arguments are compared as records, not by type: both are FLOAT temporaries, yet the second one
  // makes a new indicator.
  EXPECT_EQ(m_Coder.IndicatorCall(m_Indicator, {other}, {}, generic), 1);
  EXPECT_EQ(m_Coder.Indicators().size(), 2u);
}

TEST_F(CastLines, AnIndicatorIsCreatedAtStartUpWithItsAssetAndArguments) {
  const PNameRecord serie = m_Table.AllocName();
  serie->Id_Type = IDType::Input_Type;
  serie->Serie = SerieType::VariableSerie;
  serie->nEntryPos = 3;
  Write({{ItoF, "", "", m_Argument, m_Source}});
  const PAssetCallRec generic = m_Coder.CreateGenericAsset();
  // This call takes index 0, so that the one under test gets index 1 and can't pass by a default
  // of zero.
  m_Coder.IndicatorCall(m_Indicator, {m_Source}, {}, generic);
  const int index = m_Coder.IndicatorCall(m_Indicator, {m_Argument, serie}, {0}, generic);
  ASSERT_EQ(index, 1);
  m_Coder.AddInstruction(CopFrInd, t1, m_Indicator, nullptr, {}, 2, index);
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const auto& code = m_Coder.VMCodeList();
  std::size_t create = 0;
  while (create < code.size() && !(code[create]->Instruction == CrtIndCustom && code[create]->Op2 == 2)) ++create;
  ASSERT_LT(create, code.size());
  // Counting back from the creation there are seven instructions: four pushes of the asset's
  // constants, the ItoF, the push of its result and the PushIpSr for the input series. The check
  // also keeps the unsigned subtractions below from wrapping around.
  ASSERT_GE(create, 7u);
  EXPECT_EQ(code[create]->Op1, 42);
  EXPECT_EQ(code[create - 1]->Instruction, PushIpSr);
  // An input series is pushed by its entry position, 3 here, where an ordinary argument is pushed
  // by its offset.
  EXPECT_EQ(code[create - 1]->Op1, 3);
  EXPECT_EQ(code[create - 2]->Instruction, Push);
  EXPECT_EQ(code[create - 2]->Op1, m_Argument->nOffset);
  EXPECT_EQ(code[create - 3]->Instruction, ItoF);
  for (std::size_t k = create - 7; k < create - 3; ++k) {
    EXPECT_EQ(code[k]->Instruction, Push) << k;
    EXPECT_EQ(code[k]->Op1, generic->lstConstants[k - (create - 7)]->nOffset) << k;
  }
  // Six pops balance the stack: four for the asset's constants and two for the arguments. The ItoF
  // pushed nothing.
  for (std::size_t k = create + 1; k < create + 7; ++k) EXPECT_EQ(code[k]->Instruction, Pop) << k;
  EXPECT_EQ(code.back()->Instruction, CopFrInd);
  EXPECT_EQ(code.back()->Op1, 1);  // the indicator call's index
  // This Nop survives although OptimizeCode drops others like it, because the blanking happens
  // later, in GenerateVMCode.
  const auto& blanked = *code[code.size() - 2];
  EXPECT_EQ(blanked.Instruction, Nop);  // the code's own ItoF, which now runs at start-up
  EXPECT_EQ(blanked.Op1, c_nNoOperand);
  EXPECT_EQ(blanked.ResultOp, c_nNoOperand);
}

using Generation = TCodeFixture;

TEST_F(Generation, InitialisationCodeComesFirstAndItsBoundsFollowIt) {
  Write({{AddI, "", "", t1, a, b}});
  // Whatever is added until the switch is turned off belongs to the initialisation, wherever it is
  // written. Here it sits between two pieces of ordinary code, and generation has to bring it to
  // the front.
  m_Coder.SetAddingInitSection(true);
  Write({{AddI, "", "", t2, a, b}, {Nop, "", ""}});
  m_Coder.SetAddingInitSection(false);
  Write({{AddI, "", "", t3, a, b}});
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const auto& code = m_Coder.VMCodeList();
  ASSERT_GE(m_Coder.StartInitializationPtr(), 0);
  EXPECT_EQ(code[m_Coder.StartInitializationPtr()]->ResultOp, t2->nOffset);
  EXPECT_TRUE(code[m_Coder.StartInitializationPtr()]->bFromInitSection);
  ASSERT_LT(m_Coder.EndInitializationPtr(), static_cast<int>(code.size()));
  // The end bound is exclusive: it is the index of the first ordinary instruction, the addition to
  // t1, which was written before the initialisation but now follows it.
  EXPECT_FALSE(code[m_Coder.EndInitializationPtr()]->bFromInitSection);
  EXPECT_EQ(code[m_Coder.EndInitializationPtr()]->ResultOp, t1->nOffset);
}

TEST_F(Generation, CodeThatIsAllInitialisationEndsItsBlockAtZero) {
  m_Coder.SetAddingInitSection(true);
  Write({{AddI, "", "", t1, a, b}, {Nop, "", ""}});
  m_Coder.SetAddingInitSection(false);
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  EXPECT_GE(m_Coder.StartInitializationPtr(), 0);
  // No ordinary instruction follows, so there is no index to give and the end is 0 instead of the
  // size of the list. The end can thus be smaller than the start, and a loop from start to end
  // would run zero times.
  EXPECT_EQ(m_Coder.EndInitializationPtr(), 0);
}

TEST_F(Generation, WithoutInitialisationOrFunctionsThereAreNoBoundsAndNoJumpOver) {
  Write({{AddI, "", "", t1, a, b}, {Nop, "", ""}});
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  // -1 stands for no initialisation at all, unlike the end of 0 above, which goes with a valid
  // start.
  EXPECT_EQ(m_Coder.StartInitializationPtr(), -1);
  EXPECT_EQ(m_Coder.EndInitializationPtr(), -1);
  for (const auto& code : m_Coder.VMCodeList()) EXPECT_NE(code->Instruction, Jmp);
}

TEST_F(Generation, JumpsCarryTheirDistanceAndEmptyOperandsAreMarked) {
  Write({{JmpIL, "", "L1", nullptr, a, b}, {AddI, "", "", t1, a, b}, {AddI, "L1", "", t2, a, b}, {Nop, "", ""}});
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const auto& code = m_Coder.VMCodeList();
  // Start-up code comes before the unit's own, so the jump has to be searched for and the target
  // is checked relative to it.
  std::size_t jump = 0;
  while (jump < code.size() && code[jump]->Instruction != JmpIL) ++jump;
  ASSERT_LT(jump + 2, code.size());
  // Labels are gone in VM code: ResultOp holds the distance from the jump itself to its target, 2
  // here, over one addition.
  EXPECT_EQ(code[jump]->ResultOp, 2);
  EXPECT_EQ(code[jump]->Op1, a->nOffset);
  EXPECT_EQ(code[jump + 2]->ResultOp, t2->nOffset);
  EXPECT_EQ(code.back()->Op1, c_nNoOperand);
  EXPECT_EQ(code.back()->nDebugLine, 1);
}

TEST_F(Generation, AStringConstantTravelsEightBytesARecord) {
  const PNameRecord text = m_Table.GetStringConstant("abcdefghi");
  Write({{CopOp, "", "", t1, text}, {Nop, "", ""}});
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const auto& code = m_Coder.VMCodeList();
  std::size_t first = 0;
  while (first < code.size() && code[first]->Instruction != CopStr) ++first;
  ASSERT_LT(first + 2, code.size());
  // The CopStr gives the target offset and the length in bytes, 9. The bytes follow in ceil(9 / 8)
  // = 2 records, four in Op1 and four in Op2; the second one holds the "i" alone and is filled up
  // with zeros.
  EXPECT_EQ(code[first]->ResultOp, text->nOffset);
  EXPECT_EQ(code[first]->Op1, 9);
  EXPECT_EQ(code[first]->Op2, 0);
  EXPECT_EQ(code[first + 1]->Op1, 0x64636261);  // "abcd", the first byte lowest
  EXPECT_EQ(code[first + 1]->Op2, 0x68676665);
  EXPECT_EQ(code[first + 2]->Op1, 0x69);
  EXPECT_EQ(code[first + 2]->Op2, 0);
  EXPECT_EQ(code[first + 2]->ResultOp, 0);
}

TEST_F(Generation, AFloatConstantTravelsInTwoHalves) {
  // -2.5 is -1.25 x 2^1: the sign bit and the exponent 1 + 1023 = 0x400 give 0xC00, and the
  // fraction 0.25 gives the 4 after it.
  const PNameRecord half = m_Table.GetFloatConstant(-2.5);  // 0xC004000000000000
  Write({{AddF, "", "", t1, half, half}});
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  bool found = false;
  for (const auto& code : m_Coder.VMCodeList()) {
    if (code->Instruction != CopCt || code->ResultOp != half->nOffset) continue;
    found = true;
    EXPECT_EQ(code->Op1, 0);
    // Op1 carries the low half and Op2 the high one. The sign bit makes Op2 negative as an
    // integer, hence the cast before comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(code->Op2), 0xC0040000u);
  }
  EXPECT_TRUE(found);
}

TEST_F(Generation, AnAssetIsKeyedSharedWhenAnonymousAndCreatedAtStartUp) {
  const PNameRecord ticker = m_Table.GetStringConstant("PETR4");
  const PNameRecord interval = m_Table.GetIntegerConstant(2);
  const PNameRecord offset = m_Table.GetIntegerConstant(0);
  const PNameRecord factor = m_Table.GetIntegerConstant(1);
  const PNameRecord other = Variable("O");
  const PNameRecord input = Variable("I");
  EXPECT_EQ(m_Coder.AssetCall(a, "PETR4", "B", ticker, interval, offset, factor, true, false), a);
  EXPECT_EQ(a->Id_DataType, TLanguageDataType::dtAsset);
  // The key joins the ticker, the string after it, the interval 2, the offset 0 and the factor 1
  // with underscores. The next call has an equal key and is anonymous, so it gets a back as its
  // place and no new asset.
  EXPECT_EQ(a->strValue, "PETR4_B_2_0_1");
  EXPECT_EQ(m_Coder.AssetCall(other, "PETR4", "B", ticker, interval, offset, factor, true, false), a);
  EXPECT_EQ(other->strValue, "PETR4_B_2_0_1");
  // An input is never shared.
  EXPECT_EQ(m_Coder.AssetCall(input, "VALE3", "B", ticker, interval, offset, factor, false, true), input);
  // An anonymous call doesn't share an input's asset either, although the arguments are equal: b
  // stays its own place and becomes the third asset.
  EXPECT_EQ(m_Coder.AssetCall(b, "VALE3", "B", ticker, interval, offset, factor, true, false), b);
  EXPECT_EQ(m_Coder.Assets().size(), 3u);
  EXPECT_EQ(m_Coder.FindAsset(other)->Place, a);
  // SetAsset is what counts as a use here. Nothing refers to b, so it stays in the list of assets
  // but isn't created at start-up.
  Write({{SetAsset, "", "", nullptr, a}, {SetAsset, "", "", nullptr, input}, {Nop, "", ""}});
  m_Coder.OptimizeCode();
  m_Coder.GenerateVMCode(false);
  const auto& code = m_Coder.VMCodeList();
  std::vector<std::size_t> creations;
  for (std::size_t k = 0; k < code.size(); ++k) {
    if (code[k]->Instruction == CrtAssetCustom) creations.push_back(k);
  }
  ASSERT_EQ(creations.size(), 2u);  // b has no use
  EXPECT_EQ(m_Coder.AssetCount(), 2);
  const std::size_t first = creations[0];
  ASSERT_GE(first, 4u);
  EXPECT_EQ(code[first]->Op1, a->nOffset);
  EXPECT_EQ(code[first]->Op2, 0);
  EXPECT_EQ(code[creations[1]]->Op2, 1);  // the input
  const PNameRecord constants[] = {ticker, interval, offset, factor};
  // Around the creation the stack is balanced: the four constants are pushed in the order of the
  // call, and four pops follow.
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(code[first - 4 + k]->Instruction, Push);
    EXPECT_EQ(code[first - 4 + k]->Op1, constants[k]->nOffset);
    EXPECT_EQ(code[first + 1 + k]->Instruction, Pop);
  }
}

TEST_F(Generation, AVariableThatTurnsIntoASeriesIsReadAndWrittenThroughIt) {
  const PNameRecord zero = m_Table.GetIntegerConstant(0);
  const PNameRecord temp = m_Table.GetTempPlace(TLanguageDataType::dtInteger, SerieType::NoSerie);
  Write({{CopOp, "", "", a, t1},  // a := t1
         {CopOp, "", "", t2, a},  // t2 := a
         {AddI, "", "", t3, a, a},
         {Pop, "", "", a},
         {CallEnd, "", ""},
         {CopOp, "", "", temp, b}});
  // SetSerie rewrites code that is already there. Plain copies are replaced one for one; the
  // addition needs an extra read in front and the pop an extra write behind, so six instructions
  // become eight.
  m_Coder.SetSerie(a);
  m_Coder.SetSerie(temp);
  const auto& code = m_Coder.IntermediateCode();
  ASSERT_EQ(code.size(), 8u);
  EXPECT_EQ(code[0]->Instruction, CopToVrSr);
  EXPECT_EQ(code[0]->ResultOp, a);
  // The operand order differs by direction: a write has the series as its result, the offset in
  // Op1 and the value in Op2, while a read has the series in Op1 and the offset in Op2. The offset
  // is the constant 0, the current bar's element.
  EXPECT_EQ(code[0]->Op1, zero);
  EXPECT_EQ(code[0]->Op2, t1);
  EXPECT_EQ(code[1]->Instruction, CopFrVrSr);
  EXPECT_EQ(code[1]->ResultOp, t2);
  EXPECT_EQ(code[1]->Op1, a);
  EXPECT_EQ(code[1]->Op2, zero);
  // Both operands of one instruction through one read.
  EXPECT_EQ(code[2]->Instruction, CopFrVrSr);
  EXPECT_EQ(code[2]->Op1, a);
  EXPECT_EQ(code[2]->Op2, zero);
  EXPECT_EQ(code[3]->Instruction, AddI);
  EXPECT_EQ(code[3]->Op1, code[2]->ResultOp);
  EXPECT_EQ(code[3]->Op2, code[2]->ResultOp);
  // A pop lands in a temporary that is then written to the series.
  EXPECT_EQ(code[4]->Instruction, Pop);
  EXPECT_NE(code[4]->ResultOp, a);
  EXPECT_EQ(code[5]->Instruction, CopToVrSr);
  EXPECT_EQ(code[5]->ResultOp, a);
  EXPECT_EQ(code[5]->Op1, zero);
  EXPECT_EQ(code[5]->Op2, code[4]->ResultOp);
  // A temporary's write moves in front of the CallEnd before it.
  EXPECT_EQ(code[6]->Instruction, CopToVrSr);
  EXPECT_EQ(code[6]->ResultOp, temp);
  EXPECT_EQ(code[6]->Op2, b);
  EXPECT_EQ(code[7]->Instruction, CallEnd);
}

TEST_F(CastLines, MovingCodeInFrontOfACallTakesItsCastLinesAlong) {
  Write({{ItoF, "", "", m_Argument, m_Source},    // 0, stays
         {CallBgn, "", ""},                       // 1, moves to 3
         {AddI, "", "", t1, a, b},                // 2, moves to 4
         {ItoF, "L1", "", m_Argument, m_Source},  // 3, moves to 1
         {AddI, "", "", t2, a, b}});              // 4, moves to 2
  m_Coder.IndicatorCall(m_Indicator, {m_Argument}, {2}, m_Coder.CreateGenericAsset());
  m_Coder.IndicatorCall(m_Indicator, {m_Argument, m_Argument}, {3, 0}, m_Coder.CreateGenericAsset());
  m_Coder.MoveTailBefore(3, 1);
  EXPECT_EQ(Shape(), (std::vector<std::string>{"ItoF >", "ItoF L1>", "AddI >", "CallBgn >", "AddI >"}));
  EXPECT_EQ(m_Coder.Indicators()[0]->lstCastLines[0].nLine, 4);
  EXPECT_EQ(m_Coder.Indicators()[1]->lstCastLines[0].nLine, 1);
  EXPECT_EQ(m_Coder.Indicators()[1]->lstCastLines[1].nLine, 0);
}

}  // namespace
}  // namespace velmar::test
