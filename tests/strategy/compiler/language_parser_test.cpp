// Strix programs compiled as a whole: program structure, statements, expressions, calls and declarations, the code
// they leave and the errors that bad text records with its line and columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/market/ticker_info.h"
#include "strategy/compiler/language_texts.h"
#include "support/log_capture.h"
#include "support/serie_fixture.h"
#include "support/strix_fixture.h"

namespace velmar::test {
namespace {

using enum InstructionType;

// The static shared_ptr is filled on the first call and held until the process ends, so the
// returned reference stays valid in any test. Expected messages come from this table, so a change
// of wording there needs no change in the tests that use it.
const TLanguageParserTexts& Texts() {
  static const std::shared_ptr<const TLanguageParserTexts> texts = LanguageParserTexts();
  return *texts;
}

// Fills the first "%s" of a message. If the text has none, find gives npos and replace throws
// std::out_of_range, so a message that lost its placeholder fails the test instead of being
// compared unfilled.
std::string Formatted(const std::string& strFormat, const std::string& strArgument) {
  std::string text = strFormat;
  text.replace(text.find("%s"), 2, strArgument);
  return text;
}

// Drops lines and columns but keeps the order, so comparing the result with a whole vector checks
// the number and sequence of events as well as their wording.
std::vector<std::string> Messages(const std::vector<ParseEventRec>& events) {
  std::vector<std::string> messages;
  for (const ParseEventRec& event : events) messages.push_back(event.strMessage);
  return messages;
}

// For the message of a failed expectation.
std::string First(const std::vector<ParseEventRec>& events) { return events.empty() ? "" : events[0].strMessage; }

// Looks for the whole message anywhere in the list. Equality is exact, not a substring match, and
// events before or after it do not matter. That suits cases where one bad token leads to further
// errors.
bool Holds(const std::vector<ParseEventRec>& events, const std::string& message) {
  const auto messages = Messages(events);
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Works on the parser's intermediate code; from is inclusive, so a search for the next match
// passes the last index plus one. A miss returns -1, and adding one to that restarts the search at
// 0, so callers check the index before they build on it.
int IndexOf(const TIntermediateCodeList& code, InstructionType instruction, int from = 0) {
  for (int i = from; i < static_cast<int>(code.size()); ++i) {
    if (code[i]->Instruction == instruction) return i;
  }
  return -1;
}

// Counts in the generated VM code, whose records are of another type than the intermediate code
// that IndexOf searches.
int CountOf(const TVMCodeList& code, InstructionType instruction) {
  return static_cast<int>(
      std::count_if(code.begin(), code.end(), [&](const auto& record) { return record->Instruction == instruction; }));
}

// Names are looked up in upper case whatever the program's spelling: a constant written Pi is
// found as "PI". The result is the table's own record, which lets tests compare operands with it
// by pointer.
PNameRecord Name(const TStrixCompilation& compiled, const std::string& name) {
  return compiled.Parser->SymbolTable()->FindName(name);
}

// For tests that look only at what the parser emitted: no VM code is generated, and the other
// options keep their defaults.
TStrixOptions Raw() { return {.bGenerate = false}; }

// The integer arguments 1 and 2 meet FLOAT parameters, so the call has to convert both. The body
// assigns to Result and to F, the two names under which a function's result can be written.
const char* const c_strTwoParameters =
    "VAR Y: FLOAT;\n"
    "FUNCTION F(A: FLOAT; B: FLOAT): FLOAT;\n"
    "BEGIN\n"
    "  Result := A + B;\n"
    "  F := Result;\n"
    "END;\n"
    "BEGIN\n"
    "  Y := F(1, 2);\n"
    "END";

// "Instruction label>target" for each instruction the parser emitted.
std::vector<std::string> Shape(const TStrixCompilation& compiled) {
  std::vector<std::string> shape;
  for (const auto& code : compiled.Coder().IntermediateCode()) {
    // InstructionTypeToStr takes a whole record, so a blank one with nothing but the instruction
    // set is passed; operands would otherwise be able to affect the text.
    VMCode named;
    named.Instruction = code->Instruction;
    // An instruction labelled L1 that jumps to L2 reads "JmpIG L1>L2". One with neither reads
    // "CopOp >", with the space and the bracket still there, so expected shapes must keep them.
    shape.push_back(InstructionTypeToStr(named) + " " + code->strLabel + ">" + code->strOpLabel);
  }
  return shape;
}

// --- Program structure ---

TEST(StrixProgram, TextWithoutTokensIsEmptyCode) {
  // Blanks and a comment leave no token, just like the empty string. The vector comparison asks
  // for one error and no more: the missing main block is not reported on top.
  for (const char* text : {"", "   ", "{ only a comment }"}) {
    const auto compiled = CompileStrix(text);
    EXPECT_FALSE(compiled.bParsed) << text;
    EXPECT_EQ(Messages(compiled.Errors()), std::vector<std::string>{Texts().CodeEmpty}) << text;
  }
}

// The semicolon after the last END belongs to the program and draws no warning. Any token behind
// it, here X, is only warned about, and the parse still succeeds.
TEST(StrixProgram, TextAfterTheFinalEndIsAWarning) {
  const auto bare = CompileStrix("BEGIN END;");
  EXPECT_TRUE(bare.bParsed);
  EXPECT_TRUE(bare.Warnings().empty());
  const auto more = CompileStrix("BEGIN END; X");
  EXPECT_TRUE(more.bParsed);
  EXPECT_EQ(Messages(more.Warnings()), std::vector<std::string>{Texts().CodeAfterFinalEnd});
}

// Each text breaks the order of sections in its own way: CONST after INPUT, an initialisation
// section after a routine, a second such section after the main block, and a stray X where the
// section should have ended.
TEST(StrixProgram, SectionsOutOfOrderOrMisplacedFail) {
  struct TCase {
    const char* text;
    std::string strError;
  };
  const TCase cases[] = {
      {"INPUT A(1);\nCONST C = 1;\nBEGIN\nEND", Texts().CodeStart},
      {"FUNCTION F: INTEGER;\nINITIALIZATION BEGIN END;\nBEGIN\nEND;\nBEGIN\nEND",
       Texts().tr_InitializationIsNotAccepted},
      {"INITIALIZATION BEGIN END\nBEGIN END;\nINITIALIZATION BEGIN END", Texts().tr_OnlyOneInitialization},
      {"INITIALIZATION BEGIN END X\nBEGIN END", Texts().tr_InitializationBegin},
  };
  for (const TCase& test : cases) {
    const auto compiled = CompileStrix(test.text);
    EXPECT_FALSE(compiled.bParsed) << test.text;
    EXPECT_TRUE(Holds(compiled.Errors(), test.strError)) << test.text;
    // Whatever was found first, the list closes with CodeStart, because the parser cannot reach a
    // valid main block. In the first case that is also the specific error, so both checks read the
    // same message.
    EXPECT_EQ(compiled.Errors().back().strMessage, Texts().CodeStart) << test.text;
  }
}

// The lexer's error token bore the keyword's code, so an illegal character opened an initialisation section.
TEST(StrixProgram, AnIllegalCharacterOpensNoInitialisation) {
  // The illegal character stands where INITIALIZATION could, directly before a BEGIN END block. If
  // it were taken for the keyword, the program would parse as a section followed by a main block
  // and HasInitialization would be true.
  const auto compiled = CompileStrix("! BEGIN END\nBEGIN END");
  EXPECT_FALSE(compiled.bParsed);
  EXPECT_EQ(compiled.Errors().back().strMessage, Texts().CodeStart);
  EXPECT_FALSE(compiled.Coder().HasInitialization());
}

// The section is written last but its code must run first. Expected order is the constants, then
// the code of X := 5 in the half-open range from start to end, then the main block.
TEST(StrixProgram, InitialisationAfterTheMainBlockOpensTheProgramsCode) {
  const auto compiled =
      CompileStrix("VAR X: INTEGER;\nBEGIN\n  X := X + 1;\nEND;\nINITIALIZATION\nBEGIN\n  X := 5;\nEND");
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const auto& code = compiled.Code();
  const int start = compiled.Description->StartInitializationPtr();
  const int end = compiled.Description->EndInitializationPtr();
  // These guards come before the indexing below: start and end must be real positions, the range
  // must not be empty, and code[end] must exist because the main block follows it.
  ASSERT_GE(start, 0);
  ASSERT_GT(end, start);
  ASSERT_LT(end, static_cast<int>(code.size()));
  for (int i = 0; i < start; ++i) EXPECT_EQ(code[i]->Instruction, CopCt) << i;  // the constants come first
  // The flag must agree with the range for each record in both directions, so constants and main
  // code are checked to be unmarked too.
  for (int i = 0; i < static_cast<int>(code.size()); ++i) {
    EXPECT_EQ(code[i]->bFromInitSection, i >= start && i < end) << i;
  }
  EXPECT_EQ(code[start]->Instruction, CopOp);
  // Operands of generated code are numbers, not name records, so the constant 5 is compared by its
  // offset. The copy at start is X := 5, and the AddI at end opens X := X + 1.
  EXPECT_EQ(code[start]->Op1, compiled.Parser->SymbolTable()->GetIntegerConstant(5)->nOffset);
  EXPECT_EQ(code[end]->Instruction, AddI);
}

// Same rule as above with the section in its natural place. Subtraction occurs only in the main
// block, so a marked SubI would mean that the section's mark had leaked into the code after it.
TEST(StrixProgram, InitialisationBeforeTheMainBlockMarksOnlyItsOwnCode) {
  const auto compiled = CompileStrix("VAR X: INTEGER;\nINITIALIZATION BEGIN X := 5; END;\nBEGIN\n  X := X - 1;\nEND");
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const auto& code = compiled.Code();
  const int start = compiled.Description->StartInitializationPtr();
  const int end = compiled.Description->EndInitializationPtr();
  ASSERT_GE(start, 0);
  ASSERT_GT(end, start);
  for (int i = 0; i < static_cast<int>(code.size()); ++i) {
    EXPECT_EQ(code[i]->bFromInitSection, i >= start && i < end) << i;
  }
  EXPECT_FALSE(std::any_of(code.begin(), code.end(),
                           [](const auto& record) { return record->Instruction == SubI && record->bFromInitSection; }));
}

// The comment runs to the end of the text and swallows the missing END, so the parse fails. The
// lexer's warning explains why, and it has to survive that failure.
TEST(StrixProgram, AFailedParseKeepsTheLexersWarnings) {
  const auto compiled = CompileStrix("VAR X: INTEGER;\nBEGIN\n  X := 1;\n{ never closed");
  EXPECT_FALSE(compiled.bParsed);
  EXPECT_TRUE(Holds(compiled.Warnings(), LanguageLexerTexts()->WarningEndStreamWithinComment));
  // This argument error ends up as IncompleteString in place of DifferentType. The output list
  // must follow that exchange, hence the check that it has as many lines as there are errors.
  const auto replaced = CompileStrix("VAR X: FLOAT;\nBEGIN\n  ConsoleLog(X > 1);\nEND", {.bWithOutput = true});
  EXPECT_EQ(replaced.Output->size(), replaced.Errors().size());
}

TEST(StrixProgram, EveryEventGoesToTheOutputListToo) {
  const auto compiled = CompileStrix("VAR X: INTEGER;\nBEGIN\n  X := TRUE;\nEND", {.bWithOutput = true});
  ASSERT_EQ(compiled.Output->size(), compiled.Errors().size());
  // An output line carries line and column before the message. In "  X := TRUE;" the value fills
  // columns 8 to 11, so 12 is the semicolon: the type is judged once the parser has moved on to
  // the token after the expression.
  EXPECT_EQ(compiled.Output->front(), "Parser[3,12]: " + Texts().DifferentType);
}

// The capture must exist before the compilation starts, since the messages are written during the
// parse. The summary line comes with one line per error, indented by 23 spaces.
TEST(StrixProgram, AFailedParseLogsEachError) {
  TLogCapture log;
  const auto compiled = CompileStrix("VAR X: INTEGER;\nBEGIN\n  X := TRUE;\nEND");
  EXPECT_TRUE(log.Contains("TLanguageParser.Parse: Finished parsing Test - Code problems found"));
  EXPECT_TRUE(log.Contains(std::string(23, ' ') + Texts().DifferentType));
}

TEST(StrixProgram, TheEarliestBlockWithoutItsEndIsShown) {
  const auto compiled = CompileStrix("VAR X: INTEGER;\nBEGIN\n  BEGIN\n  X := 1;\nEND");
  EXPECT_FALSE(compiled.bParsed);
  EXPECT_EQ(compiled.Parser->OpenBlockLine(), 2);
}

// Text from a server could nest deeply enough to overflow the stack.
TEST(StrixProgram, NestingBeyondTheLimitFails) {
  // Builds the long runs of a token for the cases below, such as "((" and "))" for a depth of 2.
  const auto repeat = [](const std::string& part, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += part;
    return text;
  };
  // Wraps the statement from the inside out. The main block adds one more BEGIN around the result,
  // so a depth of 200 opens 201 blocks in the text.
  const auto blocks = [&](int depth) {
    std::string body = "X := 1;";
    for (int k = 0; k < depth; ++k) body = "BEGIN " + body + " END;";
    return "VAR X: INTEGER;\nBEGIN " + body + " END";
  };
  struct TCase {
    const char* name;
    std::function<std::string(int)> text;
  };
  // Four kinds of recursion in the grammar: nested parentheses, chained NOT, IF within IF, and
  // blocks. Each must be counted against the limit, or that form alone could still recurse without
  // bound.
  const TCase cases[] = {
      {"parentheses",
       [&](int depth) {
         return "VAR X: INTEGER;\nBEGIN X := " + repeat("(", depth) + "1" + repeat(")", depth) + "; END";
       }},
      {"NOT", [&](int depth) { return "VAR B: BOOLEAN;\nBEGIN B := " + repeat("NOT ", depth) + "TRUE; END"; }},
      {"IF", [&](int depth) { return "VAR X: INTEGER;\nBEGIN " + repeat("IF X = 1 THEN ", depth) + "X := 2; END"; }},
      {"BEGIN", blocks},
  };
  for (const TCase& test : cases) {
    // 300 levels must fail and 200 must pass, so the limit lies between them for each form. The
    // failure leaves exactly one error: the rules that are still open add none of their own while
    // the parser unwinds.
    const auto deep = CompileStrix(test.text(300));
    EXPECT_FALSE(deep.bParsed) << test.name;
    EXPECT_EQ(Messages(deep.Errors()), std::vector<std::string>{Texts().NestingTooDeep}) << test.name;
    const auto fine = CompileStrix(test.text(200));
    EXPECT_TRUE(fine.bParsed) << test.name;
  }
}

// Portuguese ATE serves both as TO in a loop's bounds and as UNTIL after REPITA, and the single
// letter E is AND, so the second program also checks that the words are told apart by their place.
TEST(StrixProgram, EnglishAndPortugueseKeywordsGiveTheSameCode) {
  const auto english = CompileStrix(
      "VAR I, S: INTEGER;\n"
      "BEGIN\n"
      "  S := 0;\n"
      "  FOR I := 1 TO 10 DO\n"
      "    IF I > 5 THEN S := S + I ELSE S := S - 1;\n"
      "  REPEAT S := S - 1 UNTIL S < 3;\n"
      "  WHILE (S > 0) AND NOT (S = 7) DO BEGIN S := S - 1; END;\n"
      "END");
  const auto portuguese = CompileStrix(
      "VAR I, S: INTEIRO;\n"
      "INICIO\n"
      "  S := 0;\n"
      "  PARA I := 1 ATE 10 FACA\n"
      "    SE I > 5 ENTAO S := S + I SENAO S := S - 1;\n"
      "  REPITA S := S - 1 ATE S < 3;\n"
      "  ENQUANTO (S > 0) E NAO (S = 7) FACA INICIO S := S - 1; FIM;\n"
      "FIM");
  ASSERT_TRUE(english.bParsed);
  ASSERT_TRUE(portuguese.bParsed) << First(portuguese.Errors());
  ASSERT_EQ(english.Code().size(), portuguese.Code().size());
  // The dereferenced records are compared, thus instructions and operands by value. The ASSERT on
  // the sizes keeps the index valid in both lists.
  for (std::size_t i = 0; i < english.Code().size(); ++i) EXPECT_EQ(*english.Code()[i], *portuguese.Code()[i]) << i;
}

// --- Statements ---

TEST(StrixStatements, TwoBadStatementsAreBothRecordedWithTheirPlaces) {
  const auto compiled = CompileStrix("VAR X: INTEGER;\nBEGIN\n  X := \"a\" - 1;\n  Y := 2;\nEND");
  EXPECT_FALSE(compiled.bParsed);
  struct TEvent {
    std::string strMessage;
    int nLine, nStart, nEnd;
  };
  const TEvent expected[] = {{"Operador - incompatível com String", 3, 15, 16},
                             {Texts().DifferentType, 3, 15, 16},
                             {"Y" + Texts().InvalidIdentifier, 4, 3, 4},
                             {Texts().CodeStart, 5, 1, 4}};
  ASSERT_EQ(compiled.Errors().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ParseEventRec& event = compiled.Errors()[i];
    EXPECT_EQ(event.strMessage, expected[i].strMessage) << i;
    EXPECT_EQ(event.nLine, expected[i].nLine) << i;
    EXPECT_EQ(event.nStartCol, expected[i].nStart) << i;
    EXPECT_EQ(event.nEndCol, expected[i].nEnd) << i;
  }
}

TEST(StrixStatements, BadStatementsRecordTheirError) {
  struct TCase {
    const char* statement;
    std::string strError;
  };
  // The declarations around each statement give K as a constant, P as an input, A as an INTEGER
  // and F as a FLOAT. A semicolon before UNTIL separates statements, so UNTIL is read as the start
  // of a new one and refused. A constant, an input and a built-in series as the target of an
  // assignment each have their own message.
  const TCase cases[] = {
      {"REPEAT A := 1; UNTIL A > 0;", Formatted(Texts().StatementStartingWithInvalidToken, "UNTIL")},
      {"1 := 2;", Formatted(Texts().StatementStartingWithInvalidToken, "1")},
      {"K := 2;", Formatted(Texts().StatementStartingWithInvalidToken, "K")},
      {"P := 2;", Texts().NotPossible + "P"},
      {"Close := 1;", Texts().CannotCopy + "CLOSE"},
      {"FOR F := 1 TO 2 DO A := 1;", Texts().VariableWithinFor},
      {"FOR A := 1.5 TO 2 DO A := 1;", Texts().DistinctTypes},
      {"FOR A := 1 2 DO A := 1;", Texts().AfterFirstExpression},
      {"FOR A := 1 TO 2 A := 1;", Texts().AfterSecondExpression},
      {"IF A THEN A := 1;", Texts().InIf},
      {"IF A > 1 A := 1;", Texts().AfterIf},
      {"WHILE A DO A := 1;", Texts().ExpressionAfterWhile},
      {"REPEAT A := 1 UNTIL A;", Texts().ExpressionAfterUntil},
      {"REPEAT A := 1 A := 2;", Texts().UntilAfterRepeat},
      {"A := TRUE;", Texts().DifferentType},
      {"A 1;", Texts().AfterVariable},
      {"A := 1 A := 2;", Texts().AfterStatement},
  };
  for (const TCase& test : cases) {
    const std::string text =
        std::string("CONST K = 3;\nINPUT P(1);\nVAR A: INTEGER;\nF: FLOAT;\nBEGIN\n  ") + test.statement + "\nEND";
    const auto compiled = CompileStrix(text);
    EXPECT_FALSE(compiled.bParsed) << test.statement;
    // The expected error may have company, such as the one that closes a failed program, so the
    // list is searched and not compared as a whole.
    EXPECT_TRUE(Holds(compiled.Errors(), test.strError)) << test.statement << ": " << First(compiled.Errors());
  }
}

TEST(StrixStatements, ForLoopsCountInTheVariableOrInTheElement) {
  struct TCase {
    const char* statement;
    std::vector<std::string> shape;
  };
  const TCase cases[] = {
      {"FOR I := 1 TO 3 DO S := S + I;",
       {"CopOp >", "JmpIG L1>L2", "AddI >", "CopOp >", "AddI >", "Jmp >L1", "Nop L2>", "Nop >"}},
      {"FOR I := 3 DOWNTO 1 DO S := 1;",
       {"CopOp >", "JmpIL L1>L2", "CopOp >", "SubI >", "Jmp >L1", "Nop L2>", "Nop >"}},
      {"FOR V[1] := 1 TO 3 DO S := 1;",
       {"CopToAr >", "CopFromAr L1>", "JmpIG >L2", "CopOp >", "CopFromAr >", "AddI >", "CopToAr >", "Jmp >L1",
        "Nop L2>", "Nop >"}},
  };
  for (const TCase& test : cases) {
    const auto compiled = CompileStrix(
        std::string("VAR I, S: INTEGER;\nV: ARRAY[0..2] OF INTEGER;\nBEGIN\n  ") + test.statement + "\nEND", Raw());
    ASSERT_TRUE(compiled.bParsed) << test.statement << ": " << First(compiled.Errors());
    EXPECT_EQ(Shape(compiled), test.shape) << test.statement;
  }
}

// A counter that is a series variable is read and written at offset 0.
TEST(StrixStatements, AForOverASeriesVariableCountsInItsCurrentValue) {
  const auto compiled =
      CompileStrix("VAR I, K: INTEGER;\nBEGIN\n  K := I[1];\n  FOR I := 1 TO 3 DO K := 1;\nEND", Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  EXPECT_EQ(Shape(compiled),
            (std::vector<std::string>{"CopFrVrSr >", "CopOp >", "CopToVrSr >", "CopFrVrSr L1>", "JmpIG >L2", "CopOp >",
                                      "CopFrVrSr >", "AddI >", "CopToVrSr >", "Jmp >L1", "Nop L2>", "Nop >"}));
  const auto& code = compiled.Coder().IntermediateCode();
  const PNameRecord zero = compiled.Parser->SymbolTable()->GetIntegerConstant(0);
  EXPECT_EQ(code[2]->ResultOp, Name(compiled, "I"));
  EXPECT_EQ(code[2]->Op1, zero);
  EXPECT_EQ(code[3]->Op1, Name(compiled, "I"));
  EXPECT_EQ(code[3]->Op2, zero);
}

// The keyword names a type, not a property of the storage: S stays outside any series until
// something reads it with an offset.
TEST(StrixDeclarations, TheTypeSerieDeclaresAPlainFloat) {
  const auto compiled = CompileStrix("VAR S: SERIE;\nBEGIN\n  S := 1.5;\nEND");
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  EXPECT_EQ(Name(compiled, "S")->Id_DataType, TLanguageDataType::dtFloat);
  EXPECT_EQ(Name(compiled, "S")->Serie, SerieType::NoSerie);
}

// Dividing two integers gives a FLOAT, so 7 / 2 is 3.5 in both programs. A FLOAT variable takes
// the temporary as it is. An INTEGER one needs FtoI in between, with a temporary of its own,
// before CopOp may store the value.
TEST(StrixStatements, AFloatValueOfAnIntegerIsTruncatedBeforeTheCopy) {
  const auto floating = CompileStrix("VAR X: FLOAT;\nBEGIN\n  X := 7 / 2;\nEND", Raw());
  ASSERT_TRUE(floating.bParsed);
  const auto& code = floating.Coder().IntermediateCode();
  ASSERT_EQ(code[0]->Instruction, DivI);
  EXPECT_EQ(code[0]->ResultOp->Id_DataType, TLanguageDataType::dtFloat);
  EXPECT_EQ(code[0]->ResultOp->Id_Type, IDType::Temp_Type);
  EXPECT_EQ(code[1]->Instruction, CopOp);
  EXPECT_EQ(code[1]->Op1, code[0]->ResultOp);

  const auto integer = CompileStrix("VAR X: INTEGER;\nBEGIN\n  X := 7 / 2;\nEND", Raw());
  ASSERT_TRUE(integer.bParsed);
  const auto& truncated = integer.Coder().IntermediateCode();
  ASSERT_EQ(truncated[0]->Instruction, DivI);
  ASSERT_EQ(truncated[1]->Instruction, FtoI);
  EXPECT_EQ(truncated[1]->Op1, truncated[0]->ResultOp);
  EXPECT_EQ(truncated[1]->ResultOp->Id_DataType, TLanguageDataType::dtInteger);
  ASSERT_EQ(truncated[2]->Instruction, CopOp);
  EXPECT_EQ(truncated[2]->ResultOp, Name(integer, "X"));
  EXPECT_EQ(truncated[2]->Op1, truncated[1]->ResultOp);
}

// On the first pass X is a plain variable until X[1] is read. The parse then runs again with X
// known as a series from the start, so the assignment is compiled as a series write as well.
TEST(StrixStatements, AVariableReadWithAnOffsetIsASeriesFromTheSecondPass) {
  TLogCapture log;
  const auto compiled = CompileStrix("VAR X: FLOAT;\nBEGIN\n  X := X[1] + Close;\nEND");
  ASSERT_TRUE(compiled.bParsed);
  EXPECT_TRUE(log.Contains("TLanguageParser.Parse: Reparsing Test Count=1"));
  const PNameRecord x = Name(compiled, "X");
  EXPECT_EQ(x->Serie, SerieType::VariableSerie);
  TLanguageSymbolTable& table = *compiled.Parser->SymbolTable();
  const auto& code = compiled.Coder().IntermediateCode();
  const int read = IndexOf(code, CopFrVrSr);
  ASSERT_GE(read, 0);
  // The read uses the written offset, 1, and the write uses 0, the current bar. If both used the
  // same offset, X would never refer to its previous value.
  EXPECT_EQ(code[read]->Op1, x);
  EXPECT_EQ(code[read]->Op2, table.GetIntegerConstant(1));
  const int write = IndexOf(code, CopToVrSr);
  ASSERT_GE(write, 0);
  EXPECT_EQ(code[write]->ResultOp, x);
  EXPECT_EQ(code[write]->Op1, table.GetIntegerConstant(0));
  // One creation for X, although the program was parsed twice: nothing of the first pass may
  // remain in the code. The count also makes sure that the check in the loop below runs.
  EXPECT_EQ(CountOf(compiled.Code(), CrtSr), 1);
  for (const auto& record : compiled.Code()) {
    if (record->Instruction == CrtSr) {
      EXPECT_EQ(record->Op1, 1);
    }
  }
}

// With reparsing turned off, the late discovery of a series is not an error: the parse succeeds
// and no second pass is logged.
TEST(StrixStatements, WithoutReparsingTheFirstPassStands) {
  TLogCapture log;
  const auto compiled = CompileStrix("VAR X: FLOAT;\nBEGIN\n  X := X[1] + Close;\nEND", {.bReParse = false});
  EXPECT_TRUE(compiled.bParsed);
  EXPECT_FALSE(log.Contains("Reparsing"));
}

TEST(StrixStatements, ASecondPassNeverAsksForAThird) {
  // The routine's variable turns into a series in both passes: the program's VAR section, which comes first,
  // empties the list of such variables before the routine's is read.
  TLogCapture log;
  const auto compiled = CompileStrix(
      "VAR Y: FLOAT;\nFUNCTION F(A: FLOAT): FLOAT;\nVAR S: FLOAT;\nBEGIN\n  S := A;\n  Result := S[1];\nEND;\n"
      "BEGIN\n  Y := F(1);\nEND");
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  // One reparse line means two passes, and one closing line means that the result was reported
  // only after the last of them. A third pass would raise the first count to 2.
  EXPECT_EQ(log.Count("TLanguageParser.Parse: Reparsing Test"), 1);
  EXPECT_EQ(log.Count("TLanguageParser.Parse: Finished parsing Test"), 1);
}

TEST(StrixStatements, ParsingAgainGivesTheSameCode) {
  // The parser is used directly here because it has to parse twice. It receives the address of
  // lines, so the lines must outlive it.
  const TStrings lines = StrixLines("VAR X: FLOAT;\nBEGIN\n  X := X[1] + 7 / 2;\n  IF X > 1 THEN X := 0;\nEND");
  TLanguageParser parser(&lines, nullptr, false);
  // Labels are part of the shape, so the second run has to number them from the start again.
  // Instructions appear as numbers, which is enough because the runs are only compared with each
  // other.
  const auto shape = [&] {
    std::vector<std::string> result;
    for (const auto& code : parser.Coder()->IntermediateCode()) {
      result.push_back(std::to_string(static_cast<int>(code->Instruction)) + code->strLabel + ">" + code->strOpLabel);
    }
    return result;
  };
  ASSERT_TRUE(parser.Parse());
  const std::vector<std::string> first = shape();
  ASSERT_TRUE(parser.Parse());
  EXPECT_EQ(shape(), first);
  EXPECT_TRUE(parser.Errors().empty());
}

// --- Expressions ---

TEST(StrixExpressions, BadExpressionsRecordTheirError) {
  struct TCase {
    const char* statement;
    std::string strError;
  };
  // A comparison must stand in parentheses before AND or OR can join it, so in A > 1 AND A > 2 the
  // statement is taken to end before AND. A minus sign is not accepted right after *, and an input
  // such as P cannot be read with an offset.
  const TCase cases[] = {
      {"B := NOT A;", Texts().AfterNot},
      {"B := A > 1 AND A > 2;", Texts().AfterStatement},
      {"A := A * -1;", Texts().InvalidIdentifierType},
      {"A := 2 * (A > 1);", Texts().MultiplicationAndDivision},
      {"A := -B;", Texts().TypeNumericAfter},
      {"A := Z + 1;", Texts().InvalidName + "Z"},
      {"A := V[1.5];", Texts().IndexArray},
      {"A := P[1];", Texts().AreOnlyAllowed},
      {"B := A > TRUE;", Texts().ComparisonBetween},
      {"B := (A > 1;", Texts().Missed},
      {"B := B OR A;", Texts().LogicalOperationsMust},
      {"S := S - 1;", "Operador - incompatível com String"},
  };
  for (const TCase& test : cases) {
    const std::string text =
        std::string("INPUT P(1);\nVAR A: INTEGER;\nB: BOOLEAN;\nS: STRING;\nV: ARRAY[0..4] OF INTEGER;\nBEGIN\n  ") +
        test.statement + "\nEND";
    const auto compiled = CompileStrix(text);
    EXPECT_FALSE(compiled.bParsed) << test.statement;
    EXPECT_TRUE(Holds(compiled.Errors(), test.strError)) << test.statement << ": " << First(compiled.Errors());
  }
}

TEST(StrixExpressions, AnErrorInsideATailIsFollowedByTheEnclosingRulesOwn) {
  // The inner rule reports the product of a number and a Boolean, and the assignment then finds
  // the value unfit for A. This order matters because messages that quote the first error should
  // show the cause.
  const auto compiled = CompileStrix("VAR A: INTEGER;\nBEGIN\n  A := 2 * (A > 1);\nEND");
  const auto messages = Messages(compiled.Errors());
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], Texts().MultiplicationAndDivision);
  EXPECT_EQ(messages[1], Texts().DifferentType);
}

TEST(StrixExpressions, ComparisonsInParenthesesJoinWithAndAndOr) {
  // Every condition is compiled twice, as a value to store and as the test of an IF. The last one
  // needs no parentheses, since it holds a single comparison between two arithmetic sides, the
  // right one with a leading minus.
  for (const char* condition : {"(A > 1) AND (A < 5)", "(A > 1) OR (A < 5)", "NOT (A > 1)", "A - 1 * 2 <> -A"}) {
    const auto compiled = CompileStrix(std::string("VAR A: INTEGER;\nB: BOOLEAN;\nBEGIN\n  B := ") + condition +
                                       ";\n  IF " + condition + " THEN A := 1;\nEND");
    EXPECT_TRUE(compiled.bParsed) << condition << ": " << First(compiled.Errors());
  }
}

TEST(StrixExpressions, ANegativeIndexWarnsAndAnArrayWithAnotherStartIsRebased) {
  // Elements are addressed from 0 in the code, so an array with another start has it subtracted
  // from the index: V[-2] in -2..2 becomes -2 - (-2) = 0.
  const auto compiled = CompileStrix("VAR A: INTEGER;\nV: ARRAY[-2..2] OF INTEGER;\nBEGIN\n  A := V[-2];\nEND", Raw());
  ASSERT_TRUE(compiled.bParsed);
  EXPECT_TRUE(Holds(compiled.Warnings(), Texts().WarningNegativeDes));
  const auto& code = compiled.Coder().IntermediateCode();
  const int read = IndexOf(code, CopFromAr);
  ASSERT_GT(read, 0);
  // The subtraction must come directly before the read, which takes its result as the index. The
  // ASSERT above makes read - 1 a valid position.
  EXPECT_EQ(code[read - 1]->Instruction, SubI);
  EXPECT_EQ(code[read - 1]->Op2, compiled.Parser->SymbolTable()->GetIntegerConstant(-2));
  EXPECT_EQ(code[read]->Op2, code[read - 1]->ResultOp);

  // An array that starts at 0 needs no subtraction, so the constant 3 is the index as written and
  // the read is the very first instruction. The element goes to a temporary, which the assignment
  // then copies.
  const auto zero = CompileStrix("VAR A: INTEGER;\nV: ARRAY[0..4] OF INTEGER;\nBEGIN\n  A := V[3];\nEND", Raw());
  const auto& plain = zero.Coder().IntermediateCode();
  EXPECT_EQ(plain[0]->Instruction, CopFromAr);
  EXPECT_EQ(plain[0]->Op2, zero.Parser->SymbolTable()->GetIntegerConstant(3));
  EXPECT_EQ(plain[0]->ResultOp->Id_Type, IDType::Temp_Type);
  EXPECT_EQ(plain[1]->Op1, plain[0]->ResultOp);
}

TEST(StrixExpressions, AStringComparesWithNumbersAsTextAndHasNoOrder) {
  // S = 1 turns the number into text and compares strings. S < "x" is accepted by the parser but
  // yields no comparing jump, neither a string one nor the numeric kind.
  const auto compiled =
      CompileStrix("VAR S: STRING;\nB: BOOLEAN;\nBEGIN\n  B := S = 1;\n  B := S < \"x\";\nEND", Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const auto& code = compiled.Coder().IntermediateCode();
  const int text = IndexOf(code, ItoStr);
  const int equal = IndexOf(code, JmpStrE);
  ASSERT_GE(text, 0);
  ASSERT_GT(equal, text);
  EXPECT_EQ(code[equal]->Op1, Name(compiled, "S"));
  EXPECT_EQ(code[equal]->Op2, code[text]->ResultOp);
  EXPECT_EQ(IndexOf(code, JmpStrE, equal + 1), -1);
  EXPECT_EQ(IndexOf(code, JmpStrD), -1);
  // B := (S = 1) produces three CopOps: one for each of the two outcomes and one into B. The
  // nested searches step to the third, so the scan that follows covers only the second statement.
  const int second = IndexOf(code, CopOp, IndexOf(code, CopOp, IndexOf(code, CopOp) + 1) + 1);  // past B := (S = 1)
  ASSERT_GT(second, equal);
  for (int i = second; i < static_cast<int>(code.size()); ++i) {
    EXPECT_FALSE(code[i]->Instruction == JmpIL || code[i]->Instruction == JmpFL) << i;
  }
}

TEST(StrixExpressions, BooleansCompileToJumps) {
  struct TCase {
    const char* statement;
    std::vector<std::string> shape;
  };
  // For B := C, JmpE goes to L1 when C holds and from there to the copy at L3; otherwise the path
  // is L2, then the copy at L5. Both meet at L6, where the last CopOp stores the value in B. The
  // final Nop closes the program.
  const TCase cases[] = {
      {"B := C;",
       {"JmpE >L1", "Jmp >L2", "Nop L1>", "Jmp >L3", "Nop L4>", "Nop L2>", "Jmp >L5", "CopOp L3>", "Jmp >L6",
        "CopOp L5>", "Nop L6>", "CopOp >", "Nop >"}},
      // Both operands of AND are evaluated: each keeps its value, and the chain tests them all.
      {"B := C AND D;", {"JmpE >L1", "Jmp >L2",   "Nop L1>",  "CopOp >",    "Jmp >L3",  "Nop L2>", "CopOp >",
                         "Nop L3>",  "JmpE >L5",  "Jmp >L4",  "Nop L5>",    "CopOp >",  "Jmp >L6", "Nop L4>",
                         "CopOp >",  "Nop L6>",   "JmpE >L9", "JmpE >L9",   "Jmp >L8",  "Nop L9>", "Nop L7>",
                         "Jmp >L10", "CopOp L8>", "Jmp >L11", "CopOp L10>", "Nop L11>", "CopOp >", "Nop >"}},
      // OR jumps to its true label at the first operand that holds.
      {"B := C OR D;",
       {"JmpE >L1", "Jmp >L2", "Nop L1>", "Jmp >L3", "Nop L4>", "Nop L2>", "JmpE >L6", "Jmp >L5", "Nop L6>", "Jmp >L3",
        "Nop L7>", "Nop L5>", "Jmp >L8", "CopOp L3>", "Jmp >L9", "CopOp L8>", "Nop L9>", "CopOp >", "Nop >"}},
  };
  for (const TCase& test : cases) {
    const auto compiled =
        CompileStrix(std::string("VAR B, C, D: BOOLEAN;\nBEGIN\n  ") + test.statement + "\nEND", Raw());
    ASSERT_TRUE(compiled.bParsed) << test.statement << ": " << First(compiled.Errors());
    EXPECT_EQ(Shape(compiled), test.shape) << test.statement;
  }
  const auto chained = CompileStrix("VAR B, C, D: BOOLEAN;\nBEGIN\n  B := C AND D;\nEND", Raw());
  const auto& code = chained.Coder().IntermediateCode();
  const PNameRecord falseValue = chained.Parser->SymbolTable()->FindName("FALSE");
  // Indexes into the AND shape: 0 and 8 test C and D, 3 and 11 keep their values when they hold,
  // and 6 stores FALSE when C does not. Then 16 and 17 compare the kept values with FALSE, and
  // either match jumps to L9 and on to the false outcome at L10. With no match, 18 jumps to the
  // true one at L8.
  EXPECT_EQ(code[0]->Op1, Name(chained, "C"));
  EXPECT_EQ(code[8]->Op1, Name(chained, "D"));
  EXPECT_EQ(code[16]->Op1, code[3]->ResultOp);
  EXPECT_EQ(code[16]->Op2, falseValue);
  EXPECT_EQ(code[17]->Op1, code[11]->ResultOp);
  EXPECT_EQ(code[6]->Op1, falseValue);
}

// Every label stands on one instruction, and every jump lands on one.
TEST(StrixExpressions, LabelsAreUniqueAndEveryJumpLands) {
  // Chosen to make many labels: nested Boolean expressions, the three kinds of loop with joined
  // conditions, and a program with a routine.
  const char* const programs[] = {
      "VAR B, C, D: BOOLEAN;\nBEGIN\n  B := (C = D) OR NOT (C <> (D AND C));\n  B := C = D;\nEND",
      "VAR I, S: INTEGER;\nBEGIN\n  FOR I := 1 TO 10 DO IF (I > 5) AND (S < 3) THEN S := S + I ELSE S := S - 1;\n"
      "  REPEAT S := S - 1 UNTIL (S < 3) OR (S > 9);\n  WHILE NOT (S = 0) DO S := S - 1;\nEND",
      c_strTwoParameters,
  };
  for (const char* text : programs) {
    const auto compiled = CompileStrix(text, Raw());
    ASSERT_TRUE(compiled.bParsed) << text << ": " << First(compiled.Errors());
    std::map<std::string, int> labels;
    // All labels are gathered before any jump is checked, because a jump may lead forward to a
    // label that comes later in the list.
    for (const auto& code : compiled.Coder().IntermediateCode()) {
      if (!code->strLabel.empty()) ++labels[code->strLabel];
    }
    for (const auto& [label, count] : labels) EXPECT_EQ(count, 1) << label << " in " << text;
    for (const auto& code : compiled.Coder().IntermediateCode()) {
      // A Call also fills the target field, but with the name of the function and not with a
      // label, so it is left out.
      if (code->strOpLabel.empty() || code->Instruction == Call) continue;
      EXPECT_TRUE(labels.contains(code->strOpLabel)) << code->strOpLabel << " in " << text;
    }
  }
}

TEST(StrixExpressions, TextThatEndsInsideAnExpression) {
  // The text stops at different depths: before an operand, after an operator, in a parenthesis or
  // in an index. The parser must run out of tokens without a crash and report it.
  for (const char* statement : {"X := ", "X := 1 +", "X := (1", "X := CurrentBar", "X := V[", "X := 2 *"}) {
    const auto compiled =
        CompileStrix(std::string("VAR X: INTEGER;\nV: ARRAY[0..2] OF INTEGER;\nBEGIN\n  ") + statement);
    EXPECT_FALSE(compiled.bParsed) << statement;
    EXPECT_TRUE(Holds(compiled.Errors(), Texts().IncompleteCode) || Holds(compiled.Errors(), Texts().IncompleteBlock))
        << statement << ": " << First(compiled.Errors());
    // The missing END of the main block is reported last, after whatever the unfinished expression
    // itself has recorded.
    EXPECT_EQ(compiled.Errors().back().strMessage, Texts().IncompleteBlock) << statement;
  }
}

TEST(StrixExpressions, ArithmeticConvertsTheIntegerSide) {
  struct TCase {
    const char* statement;
    std::vector<InstructionType> code;
  };
  // When one side is a FLOAT, the integer side gets an ItoF before the operation. A leading minus
  // is compiled as a subtraction. In A - 1 * 2 the MulI precedes the SubI, which shows that the
  // product binds tighter.
  const TCase cases[] = {
      {"F := F + 1;", {ItoF, AddF, CopOp}}, {"F := 1 + F;", {ItoF, AddF, CopOp}},
      {"F := F - A;", {ItoF, SubF, CopOp}}, {"A := A + 1;", {AddI, CopOp}},
      {"A := 7 * 2;", {MulI, CopOp}},       {"F := F * 2;", {ItoF, MulF, CopOp}},
      {"F := F / F;", {DivF, CopOp}},       {"A := -A;", {SubI, CopOp}},
      {"F := -F;", {SubF, CopOp}},          {"A := A - 1 * 2;", {MulI, SubI, CopOp}},
  };
  for (const TCase& test : cases) {
    const auto compiled =
        CompileStrix(std::string("VAR A: INTEGER;\nF: FLOAT;\nBEGIN\n  ") + test.statement + "\nEND", Raw());
    ASSERT_TRUE(compiled.bParsed) << test.statement << ": " << First(compiled.Errors());
    const auto& code = compiled.Coder().IntermediateCode();
    // One more than the listed instructions, for the Nop that closes the program. Checking the
    // size first keeps the indexes in range and rules out extra instructions.
    ASSERT_EQ(code.size(), test.code.size() + 1) << test.statement;
    for (std::size_t i = 0; i < test.code.size(); ++i) EXPECT_EQ(code[i]->Instruction, test.code[i]) << test.statement;
  }
  const auto left = CompileStrix("VAR F: FLOAT;\nBEGIN\n  F := 1 + F;\nEND", Raw());
  const auto& code = left.Coder().IntermediateCode();
  // Converting the left side must not swap the operands: the converted 1 stays on the left and F
  // on the right. In an addition a swap would go unnoticed, but the order decides the value of a
  // subtraction.
  EXPECT_EQ(code[0]->Op1, left.Parser->SymbolTable()->GetIntegerConstant(1));
  EXPECT_EQ(code[1]->Op1, code[0]->ResultOp);
  EXPECT_EQ(code[1]->Op2, Name(left, "F"));
  const auto negated = CompileStrix("VAR F: FLOAT;\nBEGIN\n  F := -F;\nEND", Raw());
  // The zero that F is subtracted from is already a FLOAT constant, which is why -F needs no ItoF.
  EXPECT_EQ(negated.Coder().IntermediateCode()[0]->Op1, negated.Parser->SymbolTable()->GetFloatConstant(0.0));
}

TEST(StrixExpressions, StringsConcatenateNumbers) {
  const auto compiled = CompileStrix("VAR S: STRING;\nBEGIN\n  S := \"n=\" + 2;\nEND", Raw());
  ASSERT_TRUE(compiled.bParsed);
  const auto& code = compiled.Coder().IntermediateCode();
  // The number becomes text first, and AddStr takes that temporary as its right side.
  EXPECT_EQ(code[0]->Instruction, ItoStr);
  EXPECT_EQ(code[1]->Instruction, AddStr);
  EXPECT_EQ(code[1]->Op2, code[0]->ResultOp);
}

// --- Declarations ---

TEST(StrixDeclarations, InputsLieBelowTheFrameAndBecomeParameters) {
  const auto compiled = CompileStrix("INPUT A(1); B(CLOSE); C(2);\nBEGIN\nEND");
  ASSERT_TRUE(compiled.bParsed);
  // Inputs are laid out in the order of declaration and end at -4. The series input B takes two
  // places, -6 and -5, which pushes A down to -7.
  EXPECT_EQ(Name(compiled, "A")->nOffset, -7);
  EXPECT_EQ(Name(compiled, "B")->nOffset, -6);
  EXPECT_EQ(Name(compiled, "C")->nOffset, -4);
  const ParamArray& params = compiled.Description->Parameters();
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].Name, "A");
  EXPECT_EQ(params[0].DefaultValue, 1);
  EXPECT_EQ(params[1].Name, "B");
  // An input whose value is a series is listed with the type dtSerie and a default of 0, as there
  // is no single number to show.
  EXPECT_EQ(params[1].ParamType, TLanguageDataType::dtSerie);
  EXPECT_EQ(params[1].DefaultValue, 0);
  EXPECT_EQ(params[2].Name, "C");
}

TEST(StrixDeclarations, InputsTakeTheirValuesSign) {
  // The type of an input follows from its value, and a minus sign counts as part of that value.
  // TRUE is stored as 1, and a built-in colour name is replaced by its number.
  const auto compiled = CompileStrix("INPUT A(-5); B(-2.5); C(\"t\"); D(TRUE); K(clRed);\nBEGIN\nEND");
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  EXPECT_EQ(Name(compiled, "A")->nValue, -5);
  EXPECT_EQ(Name(compiled, "A")->Id_DataType, TLanguageDataType::dtInteger);
  EXPECT_EQ(Name(compiled, "B")->dValue, -2.5);
  EXPECT_EQ(Name(compiled, "B")->Id_DataType, TLanguageDataType::dtFloat);
  EXPECT_EQ(Name(compiled, "C")->strValue, "t");
  EXPECT_EQ(Name(compiled, "D")->Id_DataType, TLanguageDataType::dtBoolean);
  EXPECT_EQ(Name(compiled, "D")->nValue, 1);
  EXPECT_EQ(Name(compiled, "K")->nValue, 0x3030CC);
}

TEST(StrixDeclarations, BadInputValues) {
  struct TCase {
    const char* input;
    std::vector<std::string> errors;
  };
  // clRed is a valid value without a sign, as the test above shows, but not with a minus before
  // it. In "A, B(X)" the two names share one value, so its error comes once for each of them.
  const TCase cases[] = {
      {"A();", {Texts().EmptyParameter}},
      {"A(-);", {Texts().SingleMinus}},
      {"A(-clRed);", {Texts().InvalidValue, Texts().AfterValueMust}},
      {"A, B(X);", {Texts().InvalidValue, Texts().InvalidValue, Texts().AfterValueMust}},
      {"A(1;", {Texts().AfterValueMust}},
      {"A(1)", {Texts().After}},
  };
  for (const TCase& test : cases) {
    const auto compiled = CompileStrix(std::string("INPUT ") + test.input + "\nBEGIN\nEND");
    EXPECT_FALSE(compiled.bParsed) << test.input;
    auto messages = Messages(compiled.Errors());
    // Only the first errors are compared, in order, since others may follow them. If there are
    // fewer than expected, min keeps the shorter size and the comparison fails.
    messages.resize(std::min(messages.size(), test.errors.size()));
    EXPECT_EQ(messages, test.errors) << test.input;
  }
}

// 64-bit bounds once wrapped in the array's 32-bit fields.
TEST(StrixDeclarations, ArrayBounds) {
  struct TCase {
    const char* type;
    // The two numbers below are read only when this is empty.
    std::string strError;  // empty: declared
    int nInitial = 0;
    int nSize = 0;
  };
  // The bounds and the number of elements must both fit in 32 bits. From -2147483648 to -1 there
  // are 2147483648 elements, one too many, although each bound fits; from 1 to 2147483647 there
  // are 2147483647, which just fits. The size is last - first + 1, so 2..2 holds 1 element and
  // -2..2 holds 5.
  const TCase cases[] = {
      {"ARRAY[0..3000000000] OF INTEGER", Texts().IntervalOfArrayInteger},
      {"ARRAY[-3000000000..0] OF INTEGER", Texts().IntervalOfArrayInteger},
      {"ARRAY[-2147483648..-1] OF INTEGER", Texts().IntervalOfArrayInteger},
      {"ARRAY[1..2147483647] OF INTEGER", "", 1, 2147483647},
      {"ARRAY[5..1] OF INTEGER", Texts().IntervalOfArrayIncreasing},
      {"ARRAY[1.5..3] OF INTEGER", Texts().IntervalOfArrayInteger},
      {"ARRAY[2..2] OF FLOAT", "", 2, 1},
      {"ARRAY[-2..2] OF INTEGER", "", -2, 5},
      {"ARRAY(1..2) OF INTEGER", Texts().AfterArrayMust + "("},
      {"ARRAY[1 2] OF INTEGER", Texts().ArrayAfterFirst},
      {"ARRAY[1..2 OF INTEGER", Texts().AfterDefinitionInterval},
      {"ARRAY[1..2] INTEGER", Texts().DefinitionOfArray},
      {"ARRAY[1..2] OF 3", Texts().AfterOf},
  };
  for (const TCase& test : cases) {
    const auto compiled = CompileStrix(std::string("VAR V: ") + test.type + ";\nBEGIN\nEND");
    if (test.strError.empty()) {
      ASSERT_TRUE(compiled.bParsed) << test.type;
      EXPECT_EQ(Name(compiled, "V")->nArrayInitial, test.nInitial) << test.type;
      EXPECT_EQ(Name(compiled, "V")->nArraySize, test.nSize) << test.type;
    } else {
      EXPECT_FALSE(compiled.bParsed) << test.type;
      EXPECT_TRUE(Holds(compiled.Errors(), test.strError)) << test.type << ": " << First(compiled.Errors());
    }
  }
}

TEST(StrixDeclarations, ARedeclaredVariableIsReportedAndTheSectionGoesOn) {
  const auto compiled = CompileStrix("VAR X: INTEGER;\nX: FLOAT;\nY: INTEGER;\nBEGIN\nEND");
  EXPECT_FALSE(compiled.bParsed);
  // The repeated name is the first error. The first declaration stands, so X stays an INTEGER, and
  // Y after it is still entered in the table.
  EXPECT_EQ(compiled.Errors()[0].strMessage, Texts().Variable + "X" + Texts().RedeclaredA);
  EXPECT_EQ(Name(compiled, "Y")->Id_Type, IDType::Variable_Type);
  EXPECT_EQ(Name(compiled, "X")->Id_DataType, TLanguageDataType::dtInteger);
}

TEST(StrixDeclarations, ALocalNameHidesABuiltInOne) {
  const auto compiled = CompileStrix("VAR Close: INTEGER;\nBEGIN\n  Close := 1;\nEND");
  ASSERT_TRUE(compiled.bParsed);
  EXPECT_EQ(Name(compiled, "CLOSE")->Id_DataType, TLanguageDataType::dtInteger);
  // Passing true reaches the built-in record behind the program's own name. It must still be the
  // data series, so the new variable hides it without changing it.
  EXPECT_EQ(compiled.Parser->SymbolTable()->FindName("CLOSE", true)->Serie, SerieType::DataSerie);
}

TEST(StrixDeclarations, ConstantsTakeTheirValue) {
  const auto compiled = CompileStrix("CONST N = -3; Pi = 3.5; T = \"x\";\nBEGIN\nEND");
  ASSERT_TRUE(compiled.bParsed);
  EXPECT_EQ(Name(compiled, "N")->nValue, -3);
  EXPECT_EQ(Name(compiled, "PI")->dValue, 3.5);
  EXPECT_EQ(Name(compiled, "T")->strValue, "x");
  // The second N is refused at its name and the rest of that declaration is not skipped, so the =
  // that comes next is reported as an invalid token.
  const auto twice = CompileStrix("CONST N = 1; N = 2;\nBEGIN\nEND");
  ASSERT_GE(twice.Errors().size(), 2u);
  EXPECT_EQ(Messages(twice.Errors())[0], Texts().Constant + "N" + Texts().RedeclaredA);
  EXPECT_EQ(Messages(twice.Errors())[1], Texts().InvalidToken + "=");
}

TEST(StrixDeclarations, BadRoutines) {
  struct TCase {
    const char* text;
    std::string strError;
  };
  // Several rules meet here. A routine does not see the program's variables, takes no VAR
  // parameters, and may not name a parameter after a built-in series, although the program may do
  // so with a variable. Errors that quote a token give it as it stands in the text, while declared
  // names appear in upper case.
  const TCase cases[] = {
      {"VAR X: INTEGER;\nPROCEDURE P;\nBEGIN\n  X := 1;\nEND;\nBEGIN\nEND", "X" + Texts().InvalidIdentifier},
      {"PROCEDURE P(A: INTEGER; VAR B: INTEGER);\nBEGIN\nEND;\nBEGIN\nEND", Texts().ParametersStatement},
      {"VAR P: INTEGER;\nPROCEDURE P;\nBEGIN\nEND;\nBEGIN\nEND", Texts().Procedure + "P" + Texts().RedeclaredA + "."},
      {"PROCEDURE P(Close: INTEGER);\nBEGIN\nEND;\nBEGIN\nEND", Texts().Variable + "CLOSE" + Texts().RedeclaredA},
      {"FUNCTION F(A: INTEGER) INTEGER;\nBEGIN\nEND;\nBEGIN\nEND", Texts().AfterFunctionParameters},
      {"FUNCTION F: 3;\nBEGIN\nEND;\nBEGIN\nEND", "3" + Texts().InvalidType},
      {"FUNCTION F: INTEGER\nBEGIN\nEND;\nBEGIN\nEND", Texts().AfterFunctionType},
      {"FUNCTION F: INTEGER;\nBEGIN\nEND\nBEGIN\nEND", Texts().AfterFunctionBody},
      {"PROCEDURE 1;\nBEGIN\nEND;\nBEGIN\nEND", Texts().AfterProcedure},
      {"PROCEDURE P(A: INTEGER B: INTEGER);\nBEGIN\nEND;\nBEGIN\nEND", Texts().AfterComeName},
      {"PROCEDURE P(A, 1: INTEGER);\nBEGIN\nEND;\nBEGIN\nEND", Texts().ParameterDeclaration},
      {"PROCEDURE P(1: INTEGER);\nBEGIN\nEND;\nBEGIN\nEND", "1" + Texts().IsNotIdentifier},
      {"PROCEDURE P(A INTEGER);\nBEGIN\nEND;\nBEGIN\nEND", Texts().InvalidToken + "INTEGER"},
      {"PROCEDURE P(A: INTEGER;\nBEGIN\nEND;\nBEGIN\nEND", Texts().ParameterDeclaration},
      {"CONST N = X;\nBEGIN\nEND", "X" + Texts().IsNotConstant},
      {"CONST N 1;\nBEGIN\nEND", Texts().InvalidToken + "1"},
      {"CONST N = 1\nBEGIN\nEND", Texts().AfterValue},
      {"CONST 1 = 1;\nBEGIN\nEND", Texts().ConstantDeclaration},
      {"VAR 1: INTEGER;\nBEGIN\nEND", Texts().VariableDeclaration},
      {"VAR X INTEGER;\nBEGIN\nEND", Texts().InvalidToken + "INTEGER"},
      {"VAR X: 3;\nBEGIN\nEND", "3" + Texts().IsNotAType},
      {"VAR X: INTEGER\nBEGIN\nEND", Texts().AfterType},
      {"INPUT 1;\nBEGIN\nEND", Texts().InputDeclaration},
      {"INPUT A 1;\nBEGIN\nEND", Texts().InvalidToken + "1"},
      {"INPUT A: INTEGER;\nA: FLOAT;\nBEGIN\nEND", "Input A" + Texts().Redeclared},
  };
  for (const TCase& test : cases) {
    const auto compiled = CompileStrix(test.text);
    EXPECT_FALSE(compiled.bParsed) << test.text;
    EXPECT_TRUE(Holds(compiled.Errors(), test.strError)) << test.text << ": " << First(compiled.Errors());
  }
  // The empty group between the semicolons changes the outcome: the same VAR group that is an
  // error in the cases above passes here.
  const auto emptyGroup = CompileStrix("PROCEDURE P(A: INTEGER;; VAR B: INTEGER);\nBEGIN\nEND;\nBEGIN\nEND");
  EXPECT_TRUE(emptyGroup.bParsed) << First(emptyGroup.Errors());
}

// --- Routines and calls ---

TEST(StrixCalls, AFunctionsParametersAndResultLieBelowItsFrame) {
  // Generated code is needed here, because the names and offsets are read from the function's
  // debug information.
  const auto compiled = CompileStrix(c_strTwoParameters);
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const PNameRecord function = Name(compiled, "F");
  ASSERT_EQ(function->Id_Type, IDType::Function_Type);
  ASSERT_TRUE(function->FunctionDesc && function->FunctionDesc->DebugInfo());
  EXPECT_TRUE(function->bInnerFunction);
  EXPECT_EQ(function->FunctionDesc->ParamCount(), 2);
  std::map<std::string, std::int32_t> offsets;
  // The map gives 0 for a name that is absent, which equals none of the expected offsets, so a
  // missing name fails the checks below.
  for (const auto& name : function->FunctionDesc->DebugInfo()->lstNames) offsets[name->strName] = name->nOffset;
  EXPECT_EQ(offsets["A"], -5);
  EXPECT_EQ(offsets["B"], -4);
  // The result lies just under the first parameter. RESULT and F share the offset, so the two
  // assignments in the body write the same place.
  EXPECT_EQ(offsets["RESULT"], -6);
  EXPECT_EQ(offsets["F"], -6);
}

TEST(StrixCalls, FunctionCodeFollowsOneJumpOverIt) {
  const auto compiled = CompileStrix(c_strTwoParameters);
  ASSERT_TRUE(compiled.bParsed);
  const auto& code = compiled.Coder().VMCodeList();
  std::vector<std::size_t> jumps;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // A debug line of -1 marks a jump that belongs to no source line, which tells the jump over
    // the functions from those that statements produce.
    if (code[i]->Instruction == Jmp && code[i]->nDebugLine == -1) jumps.push_back(i);
  }
  ASSERT_EQ(jumps.size(), 1u);
  // The jump lands on the program's own code, whose range the generator adds last.
  const auto& ranges = compiled.Coder().FunctionRanges();
  ASSERT_FALSE(ranges.empty());
  const int jump = static_cast<int>(jumps[0]);
  // Jump targets are relative: the operand is the distance from the jump itself, so position plus
  // operand gives the place where it lands.
  EXPECT_EQ(jump + code[jump]->ResultOp, ranges.back().nStart);
  // If there is no Call, find_if returns the end and call equals the size of the code, which the
  // ASSERT below catches before the index is used.
  const int call = static_cast<int>(
      std::find_if(code.begin(), code.end(), [](const auto& record) { return record->Instruction == Call; }) -
      code.begin());
  ASSERT_LT(call, static_cast<int>(code.size()));
  EXPECT_GT(call, ranges.back().nStart);
  // A call continues one past its target: the function's first instruction, right after the jump.
  EXPECT_EQ(call + code[call]->ResultOp + 1, jump + 1);
}

TEST(StrixCalls, AUserCallReservesItsResultPassesItsArgumentsAndEndsTheCall) {
  const auto compiled = CompileStrix(c_strTwoParameters, Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const auto& code = compiled.Coder().IntermediateCode();
  std::vector<std::string> shape;
  for (const auto& instruction : code) {
    VMCode named;
    named.Instruction = instruction->Instruction;
    shape.push_back(InstructionTypeToStr(named));
  }
  // The first Push reserves a place for the result; then each argument is converted and pushed in
  // order. After Call, the three Pops clear the stack from the top: both arguments first, the
  // result last.
  EXPECT_EQ(shape, (std::vector<std::string>{"CallBgn", "Push", "ItoF", "Push", "ItoF", "Push", "Call", "Pop", "Pop",
                                             "Pop", "CallEnd", "CopOp", "Nop"}));
  ASSERT_EQ(shape.size(), 13u);
  TLanguageSymbolTable& table = *compiled.Parser->SymbolTable();
  const PNameRecord function = Name(compiled, "F");
  // CallBgn and CallEnd carry the same first operand, so the end matches its beginning. The second
  // operand is the output selector, which is 1 when the call names none.
  EXPECT_EQ(code[0]->Op1, table.GetIntegerConstant(5));
  EXPECT_EQ(code[0]->Op2, table.GetIntegerConstant(1));
  EXPECT_EQ(code[1]->Op1, nullptr);  // the result's slot
  EXPECT_EQ(code[3]->Op1, code[2]->ResultOp);
  EXPECT_EQ(code[5]->Op1, code[4]->ResultOp);
  EXPECT_EQ(code[6]->Op1, table.GetIntegerConstant(function->FunctionDesc->DataSize()));
  EXPECT_EQ(code[6]->Op2, function);
  EXPECT_EQ(code[6]->strOpLabel, "F");
  EXPECT_EQ(code[7]->ResultOp, nullptr);
  // The last Pop moves the result into the temporary that the final CopOp copies to Y. The Pop at
  // index 7 has no target, so what it takes off is dropped.
  EXPECT_EQ(code[9]->ResultOp, code[11]->Op1);
  EXPECT_EQ(code[10]->Op1, table.GetIntegerConstant(5));
}

TEST(StrixCalls, EachCalledFunctionGetsItsOwnIdAndSeriesNumber) {
  // F keeps a series of its own through S[1], G has none, and Y[1] makes the program's variable a
  // series as well. So two calls but only one function's series are to be numbered.
  const auto compiled = CompileStrix(
      "VAR Y: FLOAT;\n"
      "FUNCTION F(A: FLOAT): FLOAT;\n"
      "VAR S: FLOAT;\n"
      "BEGIN\n"
      "  S := A;\n"
      "  Result := S[1];\n"
      "END;\n"
      "FUNCTION G(A: FLOAT): FLOAT;\n"
      "BEGIN\n"
      "  Result := A * 2;\n"
      "END;\n"
      "BEGIN\n"
      "  Y := F(1) + G(2) + Y[1];\n"
      "END");
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  std::vector<std::int32_t> calls;
  std::vector<std::int32_t> series;
  for (const auto& record : compiled.Code()) {
    if (record->Instruction == Call) calls.push_back(record->Op2);
    if (record->Instruction == CrtSr) series.push_back(record->ResultOp);
  }
  // Identifiers run from 1 in the order of the calls, so F is 1 and G is 2.
  EXPECT_EQ(calls, (std::vector<std::int32_t>{1, 2}));
  // The program's own series first, with the start-up code; then the copy of F's.
  EXPECT_EQ(series, (std::vector<std::int32_t>{0, 1}));
}

TEST(StrixCalls, AnOffsetInsideAConditionWarnsAndWritesTheSeriesBeforeCallEnd) {
  // The offset applies to the result of the call, so that result has to be kept in a series.
  // Inside an IF the call may be skipped on some bars, which is the situation the warning is
  // about.
  const auto compiled = CompileStrix(
      "VAR Y: FLOAT;\nFUNCTION F(A: FLOAT): FLOAT;\nBEGIN\n  Result := A;\nEND;\nBEGIN\n"
      "  IF Y = 0 THEN Y := F(Y)[1];\nEND",
      Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  EXPECT_TRUE(Holds(compiled.Warnings(), Texts().WarningSubscopeSeries));
  EXPECT_TRUE(compiled.Parser->HasSubScopeWarning());
  const auto& code = compiled.Coder().IntermediateCode();
  // Storing the result must be the last step within the call and reading it with the offset the
  // first step after it. Both have to name the same series record.
  const int end = IndexOf(code, CallEnd);
  ASSERT_GT(end, 0);
  EXPECT_EQ(code[end - 1]->Instruction, CopToVrSr);
  EXPECT_EQ(code[end - 1]->ResultOp->Serie, SerieType::VariableSerie);
  EXPECT_EQ(code[end + 1]->Instruction, CopFrVrSr);
  EXPECT_EQ(code[end + 1]->Op1, code[end - 1]->ResultOp);
}

// The selector's code once ran after the CallBgn that reads it.
TEST(StrixCalls, TheOutputSelectorIsComputedBeforeTheCall) {
  // The first selector is an expression and needs code of its own, N + 1; the second is a constant
  // and is passed on as it is.
  const auto compiled = CompileStrix(
      "VAR N, Y: INTEGER;\nFUNCTION F(A: INTEGER): INTEGER;\nBEGIN\n  Result := A;\nEND;\nBEGIN\n"
      "  Y := F(1)|N + 1|;\n  Y := F(2)|2|;\nEND",
      Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const auto& code = compiled.Coder().IntermediateCode();
  const int add = IndexOf(code, AddI);
  const int begin = IndexOf(code, CallBgn);
  ASSERT_GE(add, 0);
  // CallBgn reads the selector, so its AddI has to come earlier in the list, with its result as
  // the operand.
  ASSERT_GT(begin, add);
  EXPECT_EQ(code[add]->Op1, Name(compiled, "N"));
  EXPECT_EQ(code[begin]->Op2, code[add]->ResultOp);
  const int second = IndexOf(code, CallBgn, begin + 1);
  ASSERT_GT(second, begin);
  EXPECT_EQ(code[second]->Op2, compiled.Parser->SymbolTable()->GetIntegerConstant(2));
}

TEST(StrixCalls, BadCalls) {
  struct TCase {
    const char* statement;
    std::string strError;
  };
  // The empty message marks a case that must compile: a procedure may be called with empty
  // parentheses. Arguments are separated by commas only, the selector must be an integer between
  // two bars, and a function's result may not be dropped by calling it as a statement.
  const TCase cases[] = {
      {"Y := F(1);", Texts().WrongNumberParameters + "F"},
      {"Y := F(1, 2, 3);", Texts().EndOfFunction},
      {"Y := F(1; 2);", Texts().AfterFunctionParametersMust},
      {"P[1];", Texts().ProcedureHistorical},
      {"P();", ""},
      {"Y := F(1, 2)|1.5|;", Texts().IndexArray},
      {"Y := F(1, 2)|1;", Texts().IsMissingModule},
      {"F(1, 2);", Formatted(Texts().StatementStartingWithReturningFunctionCall, "F")},
  };
  for (const TCase& test : cases) {
    const std::string text =
        std::string(
            "VAR Y: INTEGER;\nFUNCTION F(A: INTEGER; B: INTEGER): INTEGER;\nBEGIN\n  Result := A;\n"
            "END;\nPROCEDURE P;\nBEGIN\nEND;\nBEGIN\n  ") +
        test.statement + "\nEND";
    const auto compiled = CompileStrix(text);
    if (test.strError.empty()) {
      EXPECT_TRUE(compiled.bParsed) << test.statement << ": " << First(compiled.Errors());
    } else {
      EXPECT_FALSE(compiled.bParsed) << test.statement;
      EXPECT_TRUE(Holds(compiled.Errors(), test.strError)) << test.statement << ": " << First(compiled.Errors());
    }
  }
}

}  // namespace
}  // namespace velmar::test

namespace velmar {

// Single rules, on a parser whose components exist: its tables are those of its last parse.
class TLanguageParserProbe {
 public:
  static bool CheckRecursion(TLanguageParser& parser, PNameRecord name) { return parser.CheckRecursion(name); }
  // Gives a reference and not a copy, so a test can push a name onto the parser's own stack.
  static TStrings& FunctionStack(TLanguageParser& parser) { return parser.m_lstFunctionStack; }
  // Puts the function's record in the look-ahead, as if its name had just been read, and runs the
  // call rule on it. The type and operand that the rule fills in are dropped; tests judge by the
  // return value and the parser's errors.
  static bool Call(TLanguageParser& parser, PNameRecord name) {
    parser.m_LookAhead = name;
    TLanguageDataType type{};
    PNameRecord operand = nullptr;
    return parser.ParseFunctionCall(type, operand);
  }
};

namespace test {
namespace {

// At namespace scope because the parsers below keep its address while they parse; it outlives all
// of them.
const TStrings c_lstEmptyProgram = {"BEGIN", "END"};

// A function of the library, outside the program, that carries its source text.
struct TLibraryFunction {
  explicit TLibraryFunction(TLanguageParser& parser, const TStrings& source) : lstSource(source) {
    // Parsing the empty program comes first: it builds the symbol table to which the function's
    // record is added below. Another Parse on this parser would rebuild the tables, so tests use
    // the record right after construction.
    EXPECT_TRUE(parser.Parse());
    Description = std::make_shared<TLanguageFunctionDescription>("LIBF", StrategyKind::skUser, nullptr, nullptr,
                                                                 nullptr, nullptr, "LibF", "LibF");
    // The description receives the address of the member, not of the constructor's argument, which
    // may be a temporary. This object must therefore stay where it is for as long as its source
    // can be compiled.
    Description->SetSourceCode(&lstSource);
    TLanguageSymbolTable& table = *parser.SymbolTable();
    // The record comes from the parser's table, so Name must not be used once that parser is gone.
    Name = table.AllocName();
    Name->strName = "LIBF";
    Name->Token = TLanguageToken::tkIdentifier;
    Name->Id_Type = IDType::Function_Type;
    Name->Id_DataType = TLanguageDataType::dtFloat;
    Name->FunctionDesc = Description;
    table.AddName(Name, SymbolTableType::sstSeries);
  }

  TStrings lstSource;
  std::shared_ptr<TLanguageFunctionDescription> Description;
  PNameRecord Name = nullptr;
};

TEST(StrixLibraryCalls, ALibraryFunctionIsCompiledOnItsFirstCall) {
  TLanguageParser parser(&c_lstEmptyProgram, nullptr, false);
  TLibraryFunction library(parser, {"INPUT N(3);", "VAR X: INTEGER;", "BEGIN", "  X := N + 1;", "END"});
  ASSERT_TRUE(TLanguageParserProbe::CheckRecursion(parser, library.Name));
  const std::shared_ptr<TLanguageFunctionDescription> compiled = library.Name->FunctionDesc;
  // Compiling puts a new description in the name record and leaves the one that only carried
  // source text alone. The single input N becomes its one parameter.
  ASSERT_NE(compiled, library.Description);
  EXPECT_EQ(compiled->Name(), "LIBF");
  EXPECT_EQ(compiled->SourceFileName(), "LibF");
  EXPECT_GT(compiled->CodeCount(), 0);
  EXPECT_TRUE(compiled->HasDebugInfo());
  EXPECT_EQ(compiled->ParamCount(), 1);
  // Compiled once: the next call finds it so.
  ASSERT_TRUE(TLanguageParserProbe::CheckRecursion(parser, library.Name));
  // The same pointer as before shows that the second check found compiled code and did not build
  // it anew.
  EXPECT_EQ(library.Name->FunctionDesc, compiled);
}

TEST(StrixLibraryCalls, ALibraryFunctionsErrorsBecomeTheCallersAndItsCallsMayNotLoop) {
  TLanguageParser parser(&c_lstEmptyProgram, nullptr, false);
  TLibraryFunction broken(parser, {"BEGIN", "  X := 1;", "END"});
  EXPECT_FALSE(TLanguageParserProbe::CheckRecursion(parser, broken.Name));
  EXPECT_TRUE(Holds(parser.Errors(), "X" + Texts().InvalidIdentifier));
  // After a failed compilation the record still has its old description, so no half-built function
  // can be called.
  EXPECT_EQ(broken.Name->FunctionDesc, broken.Description);

  // A parser up the chain compiles LIBF's source, LibF: calling LIBF again would compile it once more.
  TLanguageParser caller(&c_lstEmptyProgram, nullptr, false);
  TLibraryFunction looping(caller, {"BEGIN", "END"});
  // Stands in for the chain of parsers: with the source's name on the stack, the check refuses
  // before it compiles anything and leaves a single error.
  TLanguageParserProbe::FunctionStack(caller).push_back("LibF");
  EXPECT_FALSE(TLanguageParserProbe::CheckRecursion(caller, looping.Name));
  EXPECT_EQ(Messages(caller.Errors()), std::vector<std::string>{Texts().NoRecursionAllowed});
}

// The stack is of the source names that each parse compiles. LIBF's own source (LibF) calling LIBF is a loop; a
// program of another source calling it compiles it, and its own stack stays as it was.
TEST(StrixLibraryCalls, AFunctionsOwnSourceMayNotCallIt) {
  TLanguageParser own(&c_lstEmptyProgram, nullptr, false);
  // The name is set before TLibraryFunction is built, because its constructor runs the parse that
  // is to go under this name.
  own.SetSourceName("LibF");
  TLibraryFunction looping(own, {"BEGIN", "END"});
  EXPECT_FALSE(TLanguageParserProbe::CheckRecursion(own, looping.Name));
  EXPECT_EQ(Messages(own.Errors()), std::vector<std::string>{Texts().NoRecursionAllowed});
  EXPECT_EQ(looping.Name->FunctionDesc, looping.Description);

  TLanguageParser other(&c_lstEmptyProgram, nullptr, false);
  other.SetSourceName("Main");
  TLibraryFunction called(other, {"BEGIN", "END"});
  EXPECT_TRUE(TLanguageParserProbe::CheckRecursion(other, called.Name));
  EXPECT_TRUE(other.Errors().empty());
  // The name of the called source must not stay behind on the caller's stack, or a second function
  // from that source would look like a loop.
  EXPECT_EQ(TLanguageParserProbe::FunctionStack(other), (TStrings{"Main"}));
}

TEST(StrixLibraryCalls, CodeOfANewerCompilerIsRefused) {
  TLanguageParser parser(&c_lstEmptyProgram, nullptr, false);
  TLibraryFunction newer(parser, {"BEGIN", "END"});
  newer.Description->SetCompiledVersion(6);
  // Goes through the call rule and not the recursion check. The version set above is higher than
  // the parser accepts, and the one error names the function.
  EXPECT_FALSE(TLanguageParserProbe::Call(parser, newer.Name));
  EXPECT_EQ(Messages(parser.Errors()), std::vector<std::string>{Formatted(Texts().NewerCompilerCode, "LIBF")});
}

TEST(StrixLibraryCalls, AnAwaitedAssetAsksForAnotherParseOnceItIsKnown) {
  TSerieFixture fixture;
  TCustomAsset& asset = fixture.Asset();
  // Declared outside the block below, since the parser's callback counts in it and it is read
  // again after the parser is gone.
  int reparses = 0;
  {
    TLanguageParser parser(&c_lstEmptyProgram, nullptr, false);
    parser.OnNeedReparse = [&] { ++reparses; };
    parser.WaitForAssetInfo(asset);
    parser.AssetInfoChange(asset);  // not from the server yet
    EXPECT_EQ(reparses, 0);
    // The description now comes from the server. Once validity has gone off and on again, exactly
    // one new parse must have been asked for.
    TNewTickerInfo info;
    info.AssetID = asset.AssetID();
    info.bFromServer = true;
    asset.AddDescription(info);
    asset.SetIsValid(false);
    asset.SetIsValid(true);
    EXPECT_EQ(reparses, 1);
    // No longer awaited: the parser has left the asset's listeners.
    asset.SetIsValid(false);
    asset.SetIsValid(true);
    EXPECT_EQ(reparses, 1);
    // Waits again and then leaves the scope, so the parser is destroyed while it is still
    // registered with the asset. If it stayed there, the next change would call into a destroyed
    // object.
    parser.WaitForAssetInfo(asset);
  }
  // A parser that goes while it waits leaves the listeners too.
  asset.SetIsValid(false);
  asset.SetIsValid(true);
  EXPECT_EQ(reparses, 1);
}

TEST(StrixBuiltInCalls, OmittedOptionalParametersPushTheirDefaults) {
  const auto compiled =
      CompileStrix("VAR X: FLOAT;\nBEGIN\n  X := AskPrice;\n  BuyAtMarket;\n  X := Sqrt(4);\nEND", Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  TLanguageSymbolTable& table = *compiled.Parser->SymbolTable();
  const auto& code = compiled.Coder().IntermediateCode();
  int lib = IndexOf(code, CallLib);
  ASSERT_GT(lib, 0);
  EXPECT_EQ(code[lib]->Op1, table.FindName("ASKPRICE"));
  ASSERT_EQ(code[lib - 1]->Instruction, Push);
  // An omitted asset is pushed as a record of its own type with no value set, so the library
  // function still finds its full number of arguments.
  EXPECT_EQ(code[lib - 1]->Op1->Id_DataType, TLanguageDataType::dtAsset);  // the program's own asset
  EXPECT_EQ(code[lib - 1]->Op1->nValue, c_nNoValue);
  EXPECT_EQ(code[lib + 1]->Instruction, Pop);
  lib = IndexOf(code, CallLib, lib + 1);
  ASSERT_GT(lib, 0);
  EXPECT_EQ(code[lib]->Op1, table.FindName("BUYATMARKET"));
  // A left-out price has a numeric default instead, pushed as the FLOAT constant -9999.0.
  EXPECT_EQ(code[lib - 1]->Op1, table.GetFloatConstant(-9999.0));
  lib = IndexOf(code, CallLib, lib + 1);
  // Greater than 1 and not 0, because two instructions before the call are read: the conversion of
  // 4 and its Push.
  ASSERT_GT(lib, 1);
  EXPECT_EQ(code[lib - 2]->Instruction, ItoF);  // the INTEGER 4 for a FLOAT parameter
  EXPECT_EQ(code[lib - 1]->Op1, code[lib - 2]->ResultOp);
}

TEST(StrixBuiltInCalls, AVarParameterIsCopiedBack) {
  const auto compiled = CompileStrix("VAR N, M: INTEGER;\nBEGIN\n  N := Random(M);\nEND", Raw());
  ASSERT_TRUE(compiled.bParsed) << First(compiled.Errors());
  const auto& code = compiled.Coder().IntermediateCode();
  const int lib = IndexOf(code, CallLib);
  // Sequence for Random(M): Push M, CallLib, Pop into M, then the copy to N. The Pop has M as its
  // target, so a value changed by the library comes back to the variable. The function's result
  // travels apart from it, in the result operand of CallLib.
  ASSERT_EQ(lib, 1);
  EXPECT_EQ(code[0]->Instruction, Push);
  EXPECT_EQ(code[0]->Op1, Name(compiled, "M"));
  EXPECT_EQ(code[2]->Instruction, Pop);
  EXPECT_EQ(code[2]->ResultOp, Name(compiled, "M"));
  EXPECT_EQ(code[3]->Op1, code[1]->ResultOp);
}

TEST(StrixBuiltInCalls, TradeHistoryAndPendingOrdersAreFlagged) {
  // Returns history, daily and condition-only in this order. It uses EXPECT because ASSERT returns
  // without a value, which a function that returns a vector does not allow.
  const auto flags = [](const char* statement) {
    const auto compiled = CompileStrix(std::string("VAR X: FLOAT;\nBEGIN\n  ") + statement + "\nEND");
    EXPECT_TRUE(compiled.bParsed) << statement << ": " << First(compiled.Errors());
    return std::vector<bool>{compiled.Parser->HasOperationsHistory(), compiled.Parser->HasOperationsDaily(),
                             compiled.Parser->HasFunctionConditionOnly()};
  };
  EXPECT_EQ(flags("X := LastTradeResult;"), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(flags("X := AutomationResult;"), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(flags("X := AvgTradeResultDaily;"), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(flags("X := NumberOfPendingOrders;"), (std::vector<bool>{false, false, true}));
  // An ordinary function must leave all three flags off, which shows that they depend on the
  // function called and not on calling the library at all.
  EXPECT_EQ(flags("X := Sqrt(2);"), (std::vector<bool>{false, false, false}));
}

TEST(StrixBuiltInCalls, ABadTextArgumentIsReportedAsAnUnclosedString) {
  const auto compiled = CompileStrix("VAR X: FLOAT;\nBEGIN\n  ConsoleLog(X > 1);\nEND");
  // ConsoleLog wants text, and a comparison is not text. The general type error is exchanged for
  // the string one, so it must be gone from the list and not merely come later.
  ASSERT_FALSE(compiled.Errors().empty());
  EXPECT_EQ(compiled.Errors()[0].strMessage, Texts().IncompleteString);
  EXPECT_FALSE(Holds(compiled.Errors(), Texts().DifferentType));
}

TEST(StrixBuiltInCalls, BadBuiltInCalls) {
  struct TCase {
    const char* statement;
    std::string strError;
    // Turns the case round: the program must then compile, and the message is looked for among the
    // warnings instead of the errors.
    bool bWarning = false;
  };
  // An output selector is refused on a built-in function, unlike on a user's own. An offset is
  // accepted, with a warning that depends on the function and on whether the call stands under a
  // condition.
  const TCase cases[] = {
      {"X := Round;", Texts().WrongNumberParameters + "Round"},
      {"X := Round(1.5)|2|;", Texts().InvalidValue},
      {"X := CurrentBar(1);", Texts().Missed},
      {"X := Sqrt(\"a\");", Texts().DifferentType},
      {"ConsoleLog(X > 1);", Texts().IncompleteString},
      {"X := AskPrice[1];", Texts().WarningFunctionWithPosContext, true},
      {"IF X > 0 THEN X := Sqrt(X)[2];", Texts().WarningSubscopeSeries, true},
      {"X := NumberOfPendingOrders;", Texts().WarningHasFunctionConditionOnly, true},
  };
  for (const TCase& test : cases) {
    const auto compiled = CompileStrix(std::string("VAR X: FLOAT;\nBEGIN\n  ") + test.statement + "\nEND");
    EXPECT_EQ(compiled.bParsed, test.bWarning) << test.statement << ": " << First(compiled.Errors());
    EXPECT_TRUE(Holds(test.bWarning ? compiled.Warnings() : compiled.Errors(), test.strError)) << test.statement;
  }
}

TEST(StrixDeclarations, AnInputTravelsInTheParameterStream) {
  const auto compiled = CompileStrix("INPUT Period(14);\nBEGIN\nEND");
  ASSERT_TRUE(compiled.bParsed);
  // Begins with one foreign byte, which must be overwritten because start is 0. The stream grows
  // as needed, and start moves to 20, just past the last byte written, ready for whatever follows.
  TBytes stream(1, 0xFF);
  std::int32_t start = 0;
  compiled.Description->ParametersToStream(stream, start);
  const TBytes expected = {0x01, 0x01, 0x00, 0x06, 0x00, 'P',  'e',  'r',  'i',  'o',
                           'd',  0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(start, 20);
}

}  // namespace
}  // namespace test
}  // namespace velmar
