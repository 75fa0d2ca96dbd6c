/*
 * Pins the user-visible wording of the parser and lexer messages under the language that the
 * fixture's base sets up. Each test fetches its own text set and compares fields with literals, so
 * a changed blank, quote or placeholder fails here. The parser set is also walked through its key
 * list, which covers keys that have no literal above.
 */
#include "strategy/compiler/language_texts.h"

#include <gtest/gtest.h>

#include "support/strix_language.h"

namespace velmar {
namespace {

// The base is inherited for what its constructor and destructor do around each test; the tests
// call nothing on it.
class LanguageTexts : public testing::Test, private test::TEnglishLanguage {};

// Fragments keep their outer blanks and quotes, which the parser joins with names and tokens.
TEST_F(LanguageTexts, KeepsTheParserTextsAsWritten) {
  const auto texts = LanguageParserTexts();
  EXPECT_EQ(texts->CodeStart, "The code must start with begin");
  EXPECT_EQ(texts->AfterStatement, "After a statement must come \" ; \"");
  EXPECT_EQ(texts->Redeclared, " redeclared");
  EXPECT_EQ(texts->InvalidToken, "Invalid Token ");
  EXPECT_EQ(texts->Variable, "Variable ");
  EXPECT_EQ(texts->IsMissingModule, "Is missing one \" | \"");
  EXPECT_EQ(texts->AreOnlyAllowed, "\" [] \" are only allowed after array or series");
  EXPECT_EQ(texts->ArrayAfterFirst, "In the array after the first number must come \" .. \" ");
  EXPECT_EQ(texts->AfterArrayMust, "After array must come \" [ \" and not ");
  EXPECT_EQ(texts->IncompleteString, "A string needs to be enclosed in double quotes \"\"");
  // Placeholders come back unfilled: the value goes into the first %s and the parameter's name
  // into the second, so their order is part of the text.
  EXPECT_EQ(texts->InvalidParameterValue, "The value %s is not valid for the parameter \"%s\".");
  EXPECT_EQ(texts->StatementStartingWithInvalidToken, "Can't start a statement with \" %s \"");
  EXPECT_EQ(texts->CodeAfterFinalEnd, "Code found after the final \"end\" of the scope. This content will be ignored.");
  EXPECT_EQ(texts->NestingTooDeep, "The code is nested too deeply");
  EXPECT_EQ(texts->tr_InitializationBegin, "Initialization should be followed by the main block");
}

TEST_F(LanguageTexts, HasATextForEveryParserKey) {
  const auto texts = LanguageParserTexts();
// The key serves both as the member to read and, through #key, as the name printed on failure.
// EXPECT rather than ASSERT lets one run report every bad key.
#define VELMAR_CHECK_TEXT(key)              \
  EXPECT_FALSE(texts->key.empty()) << #key; \
  EXPECT_NE(texts->key, "DUMMY") << #key;
  VELMAR_PARSER_TEXT_KEYS(VELMAR_CHECK_TEXT)
#undef VELMAR_CHECK_TEXT
}

TEST_F(LanguageTexts, HoldsTheLexerTexts) {
  const auto texts = LanguageLexerTexts();
  EXPECT_EQ(texts->IllegalChar, "Illegal character at line %s: \" %s \"");
  EXPECT_EQ(texts->WarningEndStreamWithinComment, "Unexpected end of code within comment");
}

}  // namespace
}  // namespace velmar
