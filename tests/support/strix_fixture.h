// Compiles a Strix program text as the library's one caller does: parse, then optimise, generate and describe, also
// after a failed parse. The parser stays with the result, so that its events, its tables and its code generator can
// be looked at.
//
//   const auto compiled = test::CompileStrix("VAR X: FLOAT;\nBEGIN X := 7 / 2; END");
//   EXPECT_TRUE(compiled.bParsed);
//   EXPECT_EQ(compiled.Code()[0].Instruction, InstructionType::CopCt);
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_parser.h"
#include "strategy/library/language_function_description.h"

namespace velmar::test {

// The lines of a text, cut at LF; a CR before the LF goes with it.
inline TStrings StrixLines(std::string_view text) {
  TStrings lines;
  for (;;) {
    const auto end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

struct TStrixCompilation {
  std::unique_ptr<TStrings> Lines;
  std::unique_ptr<TStrings> Output;
  std::unique_ptr<TLanguageParser> Parser;
  bool bParsed = false;
  std::unique_ptr<TLanguageFunctionDescription> Description;

  TLanguageCodeGenerator& Coder() const { return *Parser->Coder(); }
  const TVMCodeList& Code() const { return Description->CodeList(); }
  const std::vector<ParseEventRec>& Errors() const { return Parser->Errors(); }
  const std::vector<ParseEventRec>& Warnings() const { return Parser->Warnings(); }
};

struct TStrixOptions {
  bool bReParse = true;
  bool bWithOutput = false;
  std::string strSourceName = "Test";
  // Without it the code generator keeps the intermediate code as the parser emitted it.
  bool bGenerate = true;
};

inline TStrixCompilation CompileStrix(std::string_view text, const TStrixOptions& options = {}) {
  TStrixCompilation result;
  result.Lines = std::make_unique<TStrings>(StrixLines(text));
  if (options.bWithOutput) result.Output = std::make_unique<TStrings>();
  result.Parser = std::make_unique<TLanguageParser>(result.Lines.get(), result.Output.get(), false);
  result.Parser->SetSourceName(options.strSourceName);
  result.Parser->SetReParse(options.bReParse);
  result.bParsed = result.Parser->Parse();
  if (!options.bGenerate) return result;
  TLanguageCodeGenerator& coder = *result.Parser->Coder();
  coder.OptimizeCode();
  coder.GenerateVMCode(false);
  result.Description = coder.GetProgramDescription({}, {}, {});
  return result;
}

}  // namespace velmar::test
