/*
 * Feeds short source texts to the lexer and checks its tokens, positions and messages. A test
 * loads lines with Read, then pulls tokens with GetNextToken until it returns null. The lexer
 * moves on with each call and the position getters speak of the last token, so the order of the
 * calls is part of what is expected. Literals and identifiers are records of the fixture's symbol
 * table, so equal pointers show that two spellings share one record.
 */
#include "strategy/compiler/language_lexer.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "platform/format_settings.h"
#include "strategy/compiler/language_symbol_table.h"
#include "support/format_settings_scope.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

// The language base and then the table are built before the lexer, which takes the table's address
// in its initializer, so the table must stay declared above it.
class LanguageLexer : public testing::Test, private test::TEnglishLanguage {
 protected:
  // The lines move into a member because the lexer is given their address; a local would be gone
  // by the first GetNextToken. Another call starts a new text over the same table.
  void Read(TStrings lines) {
    m_lstLines = std::move(lines);
    m_Lexer.SetEntryText(&m_lstLines);
  }

  // The codes of every token up to the end of the text.
  std::vector<int> Codes() {
    std::vector<int> codes;
    while (const auto token = m_Lexer.GetNextToken()) codes.push_back(static_cast<int>(token->Token));
    return codes;
  }

  TLanguageSymbolTable m_Table;
  TLanguageLexer m_Lexer{&m_Table};
  TStrings m_lstLines;
};

TEST_F(LanguageLexer, GivesTheTokenCodesOfAStatement) {
  Read({"a:=b+1;"});
  const std::vector<std::string> names = {"A", ":=", "B", "+", "1", ";"};
  const std::vector<int> codes = {28, 33, 28, 31, 27, 35};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto token = m_Lexer.GetNextToken();
    ASSERT_NE(token, nullptr) << i;
    EXPECT_EQ(token->strName, names[i]);
    EXPECT_EQ(static_cast<int>(token->Token), codes[i]) << names[i];
  }
  EXPECT_EQ(m_Lexer.GetNextToken(), nullptr);
}

TEST_F(LanguageLexer, ReadsOperatorsAsSingleTokens) {
  struct TCase {
    std::string strText;
    std::vector<int> lstCodes;
  };
  // Operators of one kind share a code: comparisons give 30, * and / 32, + and - 31. In 1..5 the
  // first dot must not be taken for a decimal point, so the codes are 27, 37, 27. The text with
  // control characters is cut into pieces because a hex escape would swallow a following c or d.
  const TCase cases[] = {
      {"x <> y", {28, 30, 28}},
      {"x>=y<=z", {28, 30, 28, 30, 28}},
      {"x>y<z=w", {28, 30, 28, 30, 28, 30, 28}},
      {"a:b", {28, 34, 28}},
      {"f(a,b)[1]|2|", {28, 38, 28, 36, 28, 39, 40, 27, 41, 42, 27, 42}},
      {"a*b/c-d", {28, 32, 28, 32, 28, 31, 28}},
      {"1..5", {27, 37, 27}},
      {"end.", {11, 25}},
      {"\"text\"", {43}},
      {"a\tb\x08"
       "c\x0B"
       "d\x0C"
       "g\rh",
       {28, 28, 28, 28, 28, 28}},
  };
  for (const auto& test : cases) {
    Read({test.strText});
    EXPECT_EQ(Codes(), test.lstCodes) << test.strText;
  }
}

// nValue of a decimal is its whole part, 2 for 2.75. The last literal has 20 digits, more than 64
// bits can hold, and gives c_nNoValue instead of a wrapped number.
TEST_F(LanguageLexer, ReadsNumberLiterals) {
  Read({"1.5 2.75 1..5 42 99999999999999999999"});
  const auto first = m_Lexer.GetNextToken();
  EXPECT_EQ(first->Id_DataType, TLanguageDataType::dtFloat);
  EXPECT_EQ(first->dValue, 1.5);
  EXPECT_EQ(first->nValue, 1);
  const auto second = m_Lexer.GetNextToken();
  EXPECT_EQ(second->dValue, 2.75);
  EXPECT_EQ(second->nValue, 2);
  const auto one = m_Lexer.GetNextToken();
  EXPECT_EQ(one->Id_DataType, TLanguageDataType::dtInteger);
  EXPECT_EQ(one->nValue, 1);
  EXPECT_EQ(m_Lexer.GetNextToken()->Token, TLanguageToken::tkRange);
  EXPECT_EQ(m_Lexer.GetNextToken()->nValue, 5);
  const auto answer = m_Lexer.GetNextToken();
  EXPECT_EQ(answer->Id_Type, IDType::Constant_Type);
  EXPECT_EQ(answer->nValue, 42);
  EXPECT_EQ(answer->dValue, 42.0);
  EXPECT_EQ(m_Lexer.GetNextToken()->nValue, c_nNoValue);
}

TEST_F(LanguageLexer, ReadsADecimalUnderTheProcessDecimalComma) {
  const test::TScopedFormatSettings comma([](TFormatSettings& settings) {
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
  });
  Read({"1.25"});
  EXPECT_EQ(m_Lexer.GetNextToken()->dValue, 1.25);
}

TEST_F(LanguageLexer, GivesTheLiteralOfTheTableConstant) {
  const auto five = m_Table.GetIntegerConstant(5);
  Read({"5"});
  EXPECT_EQ(m_Lexer.GetNextToken(), five);
  EXPECT_EQ(m_Table.GetIntegerConstant(5), five);
}

// The digit and the letter end in one error token that names the letter; no token for the 1 comes
// first. Reading resumes at column 4, where b stands.
TEST_F(LanguageLexer, MakesAnErrorTokenOfALetterAfterDigitsAndGoesOn) {
  Read({"1a b"});
  const auto error = m_Lexer.GetNextToken();
  EXPECT_EQ(error->strPrettyName, "Illegal character at line 1: \" a \"");
  EXPECT_EQ(error->Token, TLanguageToken::tkInitialization);
  const auto next = m_Lexer.GetNextToken();
  EXPECT_EQ(next->strName, "B");
  EXPECT_EQ(m_Lexer.StartPos(), 4);
}

// The last two characters take several bytes in UTF-8; the null after the error shows that each
// gives one error, with the whole character in the message.
TEST_F(LanguageLexer, MakesErrorTokensOfIllegalCharacters) {
  for (const std::string text : {"}", "!", "#", "$", "%", "&", "'", "?", "@", "\\", "^", "`", "~", "ñ", "€"}) {
    Read({"x " + text});
    m_Lexer.GetNextToken();
    const auto error = m_Lexer.GetNextToken();
    ASSERT_NE(error, nullptr) << text;
    EXPECT_EQ(error->strPrettyName, "Illegal character at line 1: \" " + text + " \"");
    EXPECT_EQ(m_Lexer.GetNextToken(), nullptr);
  }
}

TEST_F(LanguageLexer, EndsAStringAtItsLineWithAnErrorToken) {
  Read({"\"open", "x"});
  const auto error = m_Lexer.GetNextToken();
  EXPECT_EQ(error->strPrettyName, "Illegal character at line 1: \" \r \"");
  EXPECT_EQ(m_Lexer.GetNextToken()->strName, "X");
  EXPECT_EQ(m_Lexer.LinePos(), 2);
}

TEST_F(LanguageLexer, KeepsTheTextOfStringLiterals) {
  Read({"\"Ação\" \"Acao\" \"Ação\""});
  const auto first = m_Lexer.GetNextToken();
  const auto second = m_Lexer.GetNextToken();
  EXPECT_EQ(first->strValue, "Ação");
  EXPECT_EQ(second->strValue, "Acao");
  EXPECT_NE(first, second);
  EXPECT_EQ(m_Lexer.GetNextToken(), first);
}

TEST_F(LanguageLexer, FoldsAccentsOfIdentifiersAndKeepsTheFirstForm) {
  Read({"preço preco PRECO"});
  const auto first = m_Lexer.GetNextToken();
  EXPECT_EQ(first->strPrettyName, "preço");
  EXPECT_EQ(m_Lexer.GetNextToken(), first);
  EXPECT_EQ(m_Lexer.GetNextToken(), first);
  // Three words of 5 characters and two spaces make 17, and the end is the column after the last
  // one: 18.
  EXPECT_EQ(m_Lexer.EndPos(), 18);  // columns count characters, not bytes
}

TEST_F(LanguageLexer, FindsPortugueseKeywords) {
  Read({"E DE ATE SE ENTAO"});
  EXPECT_EQ(Codes(), (std::vector<int>{17, 21, 4, 0, 1}));
}

TEST_F(LanguageLexer, SkipsComments) {
  Read({"a // b", "{ c", "d } e"});
  const auto a = m_Lexer.GetNextToken();
  EXPECT_EQ(a->strName, "A");
  const auto e = m_Lexer.GetNextToken();
  EXPECT_EQ(e->strName, "E");
  EXPECT_EQ(m_Lexer.LinePos(), 3);
  EXPECT_EQ(m_Lexer.GetNextToken(), nullptr);
  EXPECT_EQ(m_Lexer.WarningCount(), 0);
}

// A brace comment over two lines comes as one token per line, the first ending in a space that its
// line does not have.
TEST_F(LanguageLexer, ReturnsCommentsWhenAsked) {
  m_Lexer.SetReturnComments(true);
  Read({"{ a", "b }", "x // note"});
  const auto first = m_Lexer.GetNextToken();
  EXPECT_EQ(first->strPrettyName, "{ a ");
  EXPECT_EQ(first->Token, TLanguageToken::tkComment);
  const auto second = m_Lexer.GetNextToken();
  EXPECT_EQ(second->strPrettyName, "b }");
  EXPECT_EQ(second->Token, TLanguageToken::tkComment);
  EXPECT_EQ(m_Lexer.GetNextToken()->strName, "X");
  EXPECT_EQ(m_Lexer.GetNextToken()->strPrettyName, "// note");
}

TEST_F(LanguageLexer, WarnsOfACommentOpenAtTheEnd) {
  Read({"x", "  { never closed", "more"});
  m_Lexer.GetNextToken();
  EXPECT_EQ(m_Lexer.GetNextToken(), nullptr);
  ASSERT_EQ(m_Lexer.WarningCount(), 1);
  const auto warning = m_Lexer.GetLexerWarning(0);
  EXPECT_EQ(warning.strMessage, "Unexpected end of code within comment");
  EXPECT_EQ(warning.nLine, 2);
  EXPECT_EQ(warning.nStartCol, 3);
  EXPECT_EQ(warning.nEndCol, 4);
}

// The loop takes 1,048,577 nulls, the first and 1,048,576 repetitions. One more throws, so a
// caller that never stops at the end does not spin forever.
TEST_F(LanguageLexer, RaisesWhenTheEndIsAskedForTooOften) {
  Read({"x"});
  m_Lexer.GetNextToken();
  // The first nil is new; the count of repetitions may then reach the limit but not pass it.
  for (int i = 0; i <= 1'048'576; ++i) ASSERT_EQ(m_Lexer.GetNextToken(), nullptr) << i;
  EXPECT_THROW(m_Lexer.GetNextToken(), ELexerException);
}

TEST_F(LanguageLexer, ReportsThePositionsOfTheLastToken) {
  Read({"  abc  de"});
  m_Lexer.GetNextToken();
  EXPECT_EQ(m_Lexer.StartPos(), 3);
  EXPECT_EQ(m_Lexer.EndPos(), 6);
  m_Lexer.GetNextToken();
  EXPECT_EQ(m_Lexer.LastEndPos(), 6);
  EXPECT_EQ(m_Lexer.StartPos(), 8);
  EXPECT_EQ(m_Lexer.LinePos(), 1);
}

}  // namespace
}  // namespace velmar
