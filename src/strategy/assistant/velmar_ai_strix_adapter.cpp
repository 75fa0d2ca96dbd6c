/*
 * Turns a text of Strix code into a program description that carries the assistant's session.
 * Constructing an adapter or calling SetCode normalises the text into m_Lines, which the parser
 * reads, and then runs parser, optimiser and code generation in that order. Each run replaces the
 * previous description, so a pointer taken from Description() does not outlive the next SetCode.
 */
#include "strategy/assistant/velmar_ai_strix_adapter.h"

#include "chat/velmar_ai_strix_item.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_lexer.h"
#include "strategy/compiler/language_parser.h"
#include "strategy/compiler/language_symbol_table.h"

namespace velmar {

TStrings VelmarAISplitLines(std::string_view text) {
  TStrings lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is skipped as one break, so "a\r\n\r\nb" gives "a", "" and "b", while "a\n" gives just
    // "a".
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// The parser gets the address of m_Lines and the lexer that of the symbol table, so both members
// must stay declared before their users: members are built in declaration order and destroyed in
// reverse.
TVelmarAIStrixAdapter::TVelmarAIStrixAdapter(std::string a_strSessionID, const std::string& a_strCode)
    : m_strSessionID(std::move(a_strSessionID)),
      m_SymbolTable(std::make_unique<TLanguageSymbolTable>()),
      m_Lexer(std::make_unique<TLanguageLexer>(m_SymbolTable.get())),
      m_Parser(std::make_unique<TLanguageParser>(&m_Lines, nullptr, false)) {
  m_Lexer->SetReturnComments(true);
  SetCode(a_strCode);
}

// Defaulted here because the unique_ptr members need the complete lexer, parser and symbol table
// types, which the header only forward-declares.
TVelmarAIStrixAdapter::~TVelmarAIStrixAdapter() = default;

FunctionTypeSet TVelmarAIStrixAdapter::TypeSet() const {
  return m_Description ? m_Description->FunctionType() : FunctionTypeSet();
}

void TVelmarAIStrixAdapter::SetCode(const std::string& code) {
  m_Markup.clear();
  m_Color = c_clVelmarAINoColor;
  m_FontColor = c_clVelmarAINoColor;
  m_ParseSuccess = false;
  m_Lines = VelmarAISplitLines(VelmarAICodeLineBreaks(code));
  m_Code.clear();
  // Every line gets a CR LF, the last one too: "a\nb" is kept as "a\r\nb\r\n", so Code() can
  // differ from the text passed in.
  for (const auto& line : m_Lines) m_Code += line + "\r\n";
  Compile();
}

// The code is generated and described whatever the parse gave, so that a text with errors still opens as a program.
void TVelmarAIStrixAdapter::Compile() {
  m_Parser->SetEntry(&m_Lines);
  m_ParseSuccess = m_Parser->Parse();
  TLanguageCodeGenerator& coder = *m_Parser->Coder();
  coder.OptimizeCode();
  coder.GenerateVMCode(false);
  m_Description = coder.GetProgramDescription({}, {}, {});
  m_Description->SetKind(StrategyKind::skVelmarAI);
  m_Description->SetSessionID(m_strSessionID);
  m_Description->SetSourceCode(&m_Lines);
  m_Description->RefreshFunctionType();
}

std::unique_ptr<IVelmarAIStrixAdapter> TVelmarAIStrixCompiler::CreateAdapter(const std::string& strSessionID,
                                                                             const std::string& strCode) {
  return std::make_unique<TVelmarAIStrixAdapter>(strSessionID, strCode);
}

// The instance is built on the first call, and the language guarantees a single construction even
// when threads call at once.
TVelmarAIStrixCompiler& VelmarAIStrixCompiler() {
  static TVelmarAIStrixCompiler compiler;
  return compiler;
}

}  // namespace velmar
