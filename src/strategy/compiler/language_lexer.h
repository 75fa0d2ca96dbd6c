// Turns the lines of a Strix source text into tokens: each token is the symbol table's record of its text, found or
// added there. Lines are UTF-8; columns count characters. A lexer lives inside one parser, on its thread, and owns
// neither the text nor the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "strategy/compiler/language_data_types.h"

namespace velmar {

class TLanguageSymbolTable;

struct LexerEventRec {
  std::string strMessage;
  std::int32_t nLine = 0;  // 1-based
  std::int32_t nStartCol = 0;
  std::int32_t nEndCol = 0;
};

VELMAR_EXCEPTION(ELexerException, Exception);

class TLanguageLexer {
 public:
  explicit TLanguageLexer(TLanguageSymbolTable* Table);

  // The lines must outlive the reading.
  void SetEntryText(const TStrings* lstEntryText);
  // Back to the first character; the no-advance count and the previous token stay.
  void Reset();
  // Null at the end of the text. Throws ELexerException when the same record keeps coming back.
  PNameRecord GetNextToken();
  LexerEventRec GetLexerWarning(std::int32_t nIndex) const;

  TLanguageSymbolTable* Table() const { return m_SymbolTable; }
  void SetTable(TLanguageSymbolTable* Table) { m_SymbolTable = Table; }
  std::int32_t LinePos() const { return m_nLinePos + 1; }
  std::int32_t LastTokenLinePos() const { return m_nLastTokenLine + 1; }
  std::int32_t StartPos() const { return m_nLastPos; }
  std::int32_t EndPos() const { return m_nBeginPos; }
  std::int32_t LastEndPos() const { return m_nLastEndPos; }
  std::int32_t LastTokenLine() const { return m_nLastTokenLine; }
  bool ReturnComments() const { return m_bReturnComments; }
  void SetReturnComments(bool Value) { m_bReturnComments = Value; }
  std::int32_t WarningCount() const { return static_cast<std::int32_t>(m_arLexerWarnings.size()); }

 private:
  char32_t NextChar();
  void BackChar();
  void SkipLexeme();
  std::string TakeLexeme();
  PNameRecord LookupToken(const std::string& strLexeme, TLanguageToken Token);
  PNameRecord IllegalCharToken(char32_t Character);
  PNameRecord IntegerLiteral(const std::string& strLexeme);
  PNameRecord DecimalLiteral(const std::string& strLexeme);
  PNameRecord StringLiteral(const std::string& strLexeme);
  const std::u32string& Line(std::int32_t nIndex);
  PNameRecord RunStates(int nState, char32_t& cLast);

  const TStrings* m_lstEntryText = nullptr;
  std::vector<std::u32string> m_lstDecoded;  // the lines as code points, decoded on first reading
  std::vector<bool> m_lstIsDecoded;
  std::int32_t m_nLinePos = 0;
  std::int32_t m_nBeginPos = 1;
  std::int32_t m_nForwardPos = 1;
  std::int32_t m_nLastEndPos = 0;
  std::int32_t m_nLastPos = 1;
  std::int32_t m_nLastTokenLine = 0;
  bool m_bReturnComments = false;
  bool m_bReturningComment = false;
  std::vector<LexerEventRec> m_arLexerWarnings;
  PNameRecord m_nrLastReadToken = nullptr;
  std::int64_t m_nNoAdvanceCount = 0;
  TLanguageSymbolTable* m_SymbolTable = nullptr;
  // Where the brace comment being read opened, for the warning of a text that ends inside it.
  std::int32_t m_nCommentLine = 0;
  std::int32_t m_nCommentColumn = 0;
};

}  // namespace velmar
