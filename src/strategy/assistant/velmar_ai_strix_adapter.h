// The Strix compiler behind the assistant's code items: an adapter compiles one item's code and describes it as a
// program that came from the assistant, so that it can be saved as a strategy, opened or applied. Used on the thread
// that builds the item, which owns the adapter. The compiler is stateless; the start-up owns the one instance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chat/oskin_utils.h"
#include "model/ports/velmar_ai_strix_compiler.h"
#include "strategy/compiler/language_data_types.h"
#include "strategy/library/language_function_description.h"

namespace velmar {

class TLanguageLexer;
class TLanguageParser;
class TLanguageSymbolTable;

class TVelmarAIStrixAdapter final : public IVelmarAIStrixAdapter {
 public:
  TVelmarAIStrixAdapter(std::string a_strSessionID, const std::string& a_strCode);
  ~TVelmarAIStrixAdapter() override;
  TVelmarAIStrixAdapter(const TVelmarAIStrixAdapter&) = delete;
  TVelmarAIStrixAdapter& operator=(const TVelmarAIStrixAdapter&) = delete;

  const std::string& SessionID() const override { return m_strSessionID; }
  const std::string& Code() const override { return m_Code; }
  void SetCode(const std::string& code) override;
  const std::vector<TMarkupInfo>& Markup() const override { return m_Markup; }
  std::uint32_t Color() const override { return m_Color; }
  std::uint32_t FontColor() const override { return m_FontColor; }
  bool ParseSuccess() const override { return m_ParseSuccess; }

  // Empty before the first compilation.
  FunctionTypeSet TypeSet() const;
  // The compiled program; null before the first compilation. The adapter's.
  TLanguageFunctionDescription* Description() const { return m_Description.get(); }
  // Kept for syntax colouring: the lexer returns comments.
  TLanguageLexer& Lexer() const { return *m_Lexer; }
  TLanguageParser& Parser() const { return *m_Parser; }

 private:
  void Compile();

  std::string m_strSessionID;
  TStrings m_Lines;
  std::unique_ptr<TLanguageSymbolTable> m_SymbolTable;
  std::unique_ptr<TLanguageLexer> m_Lexer;
  std::unique_ptr<TLanguageParser> m_Parser;
  std::unique_ptr<TLanguageFunctionDescription> m_Description;
  std::string m_Code;
  std::vector<TMarkupInfo> m_Markup;
  std::uint32_t m_Color = 0;
  std::uint32_t m_FontColor = 0;
  bool m_ParseSuccess = false;
};

class TVelmarAIStrixCompiler final : public IVelmarAIStrixCompiler {
 public:
  std::unique_ptr<IVelmarAIStrixAdapter> CreateAdapter(const std::string& strSessionID,
                                                       const std::string& strCode) override;
};

// The one compiler, which lives as long as the process.
TVelmarAIStrixCompiler& VelmarAIStrixCompiler();

// The lines of a text as a string list takes them: cut at CR LF, LF or CR, no empty line after a last break.
TStrings VelmarAISplitLines(std::string_view text);

}  // namespace velmar
