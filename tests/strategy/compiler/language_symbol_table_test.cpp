/*
 * Checks the symbol table that a strategy compiler looks words up in: how names are keyed, which
 * record wins when two share a key, and how temporaries, constants, labels and storage offsets are
 * handed out. Each test gets its own fixture table, in which the language's words can be found
 * before anything is declared. Tests then allocate records, fill them in, add them to the local or
 * default dictionary, and look them up again. Most checks compare record pointers rather than
 * contents, because finding the same record is the point. Storage tests mark names as used first,
 * since offsets are worked out from those marks.
 */
#include "strategy/compiler/language_symbol_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/translator.h"
#include "platform/format_settings.h"
#include "strategy/compiler/language_lexer.h"
#include "support/format_settings_scope.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

// The language base is constructed before m_Table and destroyed after it, so it spans the table's
// whole life. Swapping it for a member declared below m_Table would break that order.
class LanguageSymbolTable : public testing::Test, private test::TEnglishLanguage {
 protected:
  // Declares a float variable in the local dictionary and returns the very record that was added,
  // so tests can compare it by pointer. The fields are filled before AddName because the record is
  // filed under its name. nUse is left alone, so a test that wants an offset must set it itself.
  // An nArraySize of 0 means a plain variable, which still takes one slot.
  PNameRecord Variable(const std::string& strName, std::int32_t nArraySize = 0) {
    const auto name = m_Table.AllocName();
    name->strName = strName;
    name->Token = TLanguageToken::tkIdentifier;
    name->Id_Type = IDType::Variable_Type;
    name->Id_DataType = TLanguageDataType::dtFloat;
    name->nArraySize = nArraySize;
    m_Table.AddName(name, SymbolTableType::sstLocal);
    return name;
  }

  TLanguageSymbolTable m_Table;
};

TEST_F(LanguageSymbolTable, FindsKeywordsInBothLanguages) {
  struct TCase {
    const char* strWord;
    TLanguageToken Token;
  };
  const TCase cases[] = {
      {"if", TLanguageToken::tkIf},
      {"Se", TLanguageToken::tkIf},
      {"ENTAO", TLanguageToken::tkThen},
      {"senao", TLanguageToken::tkElse},
      {"para", TLanguageToken::tkFor},
      {"ATE", TLanguageToken::tkTo},
      {"faca", TLanguageToken::tkDo},
      {"repita", TLanguageToken::tkRepeat},
      {"inicio", TLanguageToken::tkBegin},
      {"fim", TLanguageToken::tkEnd},
      {"E", TLanguageToken::tkAnd},
      {"DE", TLanguageToken::tkOf},
      {"downto", TLanguageToken::tkDownTo},
      {".", TLanguageToken::tkProgramEnd},
      {"inicializacao", TLanguageToken::tkInitialization},
  };
  for (const auto& test : cases) {
    const auto found = m_Table.FindName(test.strWord);
    ASSERT_NE(found, nullptr) << test.strWord;
    EXPECT_EQ(found->Token, test.Token) << test.strWord;
    // LastFind reports where the latest FindName got its hit, so it has to be read before another
    // lookup.
    EXPECT_EQ(m_Table.LastFind(), SymbolTableType::sstDefault);
  }
}

TEST_F(LanguageSymbolTable, HangsUntilOnTheOverloadOfAte) {
  // One spelling serves two tokens here: the lookup yields tkTo, and tkUntil hangs one step down
  // the chain. Code that expects the second meaning must follow pOverloadRecord, as FindName alone
  // returns just the head.
  const auto ate = m_Table.FindName("ATE");
  ASSERT_NE(ate->pOverloadRecord, nullptr);
  EXPECT_EQ(ate->pOverloadRecord->Token, TLanguageToken::tkUntil);
  EXPECT_EQ(ate->pOverloadRecord->pOverloadRecord, nullptr);
  // The equal Portuguese words were dropped, not chained.
  EXPECT_EQ(m_Table.FindName("VAR")->pOverloadRecord, nullptr);
}

TEST_F(LanguageSymbolTable, MakesConstantsOfTheBooleanWordsAndTypesOfTheTypeNames) {
  for (const auto word : {"TRUE", "VERDADEIRO"}) {
    const auto name = m_Table.FindName(word);
    EXPECT_EQ(name->Id_Type, IDType::Constant_Type);
    EXPECT_EQ(name->Id_DataType, TLanguageDataType::dtBoolean);
    EXPECT_EQ(name->nValue, 1);
  }
  EXPECT_EQ(m_Table.FindName("falso")->nValue, 0);
  const auto asset = m_Table.FindName("ASSET");
  EXPECT_EQ(asset->Token, TLanguageToken::tkAsset);
  EXPECT_EQ(asset->Id_DataType, TLanguageDataType::dtAsset);
  // The head record carries the word's own token, and the type name sits behind it as the
  // overload. ATIVO below is built alike: its head has no Id_Type, and dtAsset is found on the
  // overload.
  ASSERT_NE(asset->pOverloadRecord, nullptr);
  EXPECT_EQ(asset->pOverloadRecord->Token, TLanguageToken::tkTypeName);
  const auto ativo = m_Table.FindName("ATIVO");
  EXPECT_EQ(ativo->Id_Type, IDType::ID_NoType);
  ASSERT_NE(ativo->pOverloadRecord, nullptr);
  EXPECT_EQ(ativo->pOverloadRecord->Id_DataType, TLanguageDataType::dtAsset);
  const auto serie = m_Table.FindName("SERIE");
  EXPECT_EQ(serie->Token, TLanguageToken::tkTypeName);
  EXPECT_EQ(serie->Id_DataType, TLanguageDataType::dtFloat);
  EXPECT_EQ(m_Table.FindName("inteiro")->Id_DataType, TLanguageDataType::dtInteger);
}

TEST_F(LanguageSymbolTable, FindsThePriceSeriesInAnyCase) {
  const auto close = m_Table.FindName("close");
  // Pointer equality shows that the spellings share one record, so a change made through one is
  // seen through the others.
  EXPECT_EQ(m_Table.FindName("Close"), close);
  EXPECT_EQ(m_Table.FindName("CLOSE"), close);
  EXPECT_EQ(close->Serie, SerieType::DataSerie);
  EXPECT_EQ(close->nEntryPos, 0);
  // The Portuguese word has a record of its own, yet both carry entry position 0 and so agree on
  // the position.
  const auto fechamento = m_Table.FindName("Fechamento");
  EXPECT_NE(fechamento, close);
  EXPECT_EQ(fechamento->nEntryPos, 0);
  EXPECT_EQ(m_Table.FindName("minima")->nEntryPos, 5);
  EXPECT_EQ(m_Table.FindName("QUANTITY")->nEntryPos, 2);
}

TEST_F(LanguageSymbolTable, HoldsTheNamedConstants) {
  struct TCase {
    const char* strName;
    std::int64_t nValue;
  };
  const TCase cases[] = {{"clRed", 0x3030CC},
                         {"clVermelho", 0x3030CC},
                         {"otStopLimitada", 3},
                         {"itSecond", 17},
                         {"optCall", 3},
                         {"tpBottomRight", 3},
                         {"LessThanValue", -1},
                         {"clOrange", 0x2468E5},
                         {"Math_MaxInt", INT64_MAX},
                         {"Math_MinInt", INT64_MIN},
                         {"Math_PI", 3}};
  for (const auto& test : cases) {
    const auto name = m_Table.FindName(test.strName);
    ASSERT_NE(name, nullptr) << test.strName;
    EXPECT_EQ(name->Id_Type, IDType::Constant_Type) << test.strName;
    EXPECT_EQ(name->nValue, test.nValue) << test.strName;
  }
  // An unregistered name gives null, so callers must test the result before using it.
  EXPECT_EQ(m_Table.FindName("itFifteen"), nullptr);
  // The integer view of this constant is 3, as listed above, while dValue keeps the fraction.
  // Reading nValue where a real number is wanted would lose everything after the point.
  EXPECT_EQ(m_Table.FindName("math_pi")->dValue, 3.141592653589793);
  const auto feed = m_Table.FindName("feedKestovaPRO");
  EXPECT_EQ(feed->Token, TLanguageToken::tkString);
  EXPECT_EQ(feed->strValue, "\\");
  EXPECT_EQ(m_Table.FindName("feedNYMEX")->strValue, "l");
}

TEST_F(LanguageSymbolTable, FoldsAccentsOfIdentifiersButNotOfStrings) {
  EXPECT_EQ(TLanguageSymbolTable::NormalizeName("açao"), "ACAO");
  // The first six letters lose their accents and end up in upper case, but ñ passes through
  // unchanged, neither folded nor raised.
  EXPECT_EQ(TLanguageSymbolTable::NormalizeName("ÀÉÎÕÜçñ"), "AEIOUCñ");
  // The quotes are what mark the text as a string, and they stay in the key. Folding here would
  // merge literals that differ just by case or accent.
  EXPECT_EQ(TLanguageSymbolTable::NormalizeName("\"Ação\""), "\"Ação\"");
  const auto name = Variable("açao");
  EXPECT_EQ(m_Table.FindName("ACAO"), name);
  // The helper sets strName alone, so the table itself keeps the spelling as declared, next to the
  // folded key it searches by.
  EXPECT_EQ(name->strPrettyName, "açao");
}

// A string literal and a string constant are keyed by their exact text, never by an identifier's key.
TEST_F(LanguageSymbolTable, KeysStringConstantsByTheirExactText) {
  const auto upper = m_Table.GetStringConstant("PETR4_M");
  const auto lower = m_Table.GetStringConstant("PETR4_m");
  EXPECT_NE(upper, lower);
  EXPECT_EQ(lower->strValue, "PETR4_m");
  EXPECT_EQ(m_Table.GetStringConstant("PETR4_m"), lower);
  const auto accented = m_Table.GetStringConstant("Ação");
  const auto plain = m_Table.GetStringConstant("Acao");
  EXPECT_NE(accented, plain);
  EXPECT_EQ(accented->strValue, "Ação");
  // Text that matches a keyword or a price series still gives a string constant, so a literal
  // never turns into the language word it spells.
  const auto keyword = m_Table.GetStringConstant("IF");
  EXPECT_EQ(keyword->Token, TLanguageToken::tkString);
  EXPECT_EQ(keyword->strValue, "IF");
  EXPECT_EQ(m_Table.GetStringConstant("close")->Id_Type, IDType::Constant_Type);
  // The lexer's literal of the same text is that constant.
  TStrings lines = {"\"PETR4_m\""};
  // The lexer works on the same table, so it finds the constant made above instead of adding a
  // second one.
  TLanguageLexer lexer(&m_Table);
  lexer.SetEntryText(&lines);
  EXPECT_EQ(lexer.GetNextToken(), lower);
}

TEST_F(LanguageSymbolTable, LetsALocalNameHideAGlobalOne) {
  const auto global = m_Table.FindName("CLOSE");
  const auto local = m_Table.AllocName();
  local->strName = "Close";
  local->Token = TLanguageToken::tkIdentifier;
  local->Id_Type = IDType::Input_Type;
  m_Table.AddName(local, SymbolTableType::sstLocal);
  EXPECT_EQ(m_Table.FindName("close"), local);
  EXPECT_EQ(m_Table.LastFind(), SymbolTableType::sstLocal);
  // Passing true skips the local dictionary, which is how the hidden language record stays
  // reachable.
  EXPECT_EQ(m_Table.FindName("close", true), global);
}

TEST_F(LanguageSymbolTable, ChainsADifferentFunctionOfTheSameName) {
  const auto first = m_Table.AllocName();
  first->strName = "MyFunc";
  first->Token = TLanguageToken::tkIdentifier;
  first->Id_Type = IDType::Function_Type;
  m_Table.AddName(first, SymbolTableType::sstDefault);
  const auto second = m_Table.AllocName();
  second->strName = "MYFUNC";
  // The two functions differ in Token, and that makes the second a separate overload. The first
  // stays at the head, so existing lookups keep their result.
  second->Token = TLanguageToken::tkTypeName;
  second->Id_Type = IDType::Function_Type;
  m_Table.AddName(second, SymbolTableType::sstDefault);
  EXPECT_EQ(m_Table.FindName("myfunc"), first);
  EXPECT_EQ(first->pOverloadRecord, second);
}

TEST_F(LanguageSymbolTable, ChainsADifferentLocalNameOntoTheLocalOne) {
  const auto first = m_Table.AllocName();
  first->strName = "P";
  first->Id_Type = IDType::Input_Type;
  m_Table.AddName(first, SymbolTableType::sstLocal);
  const auto second = m_Table.AllocName();
  second->strName = "p";
  second->Id_Type = IDType::Input_Type;
  // The data type is what sets this record apart from the first. Compare the redeclared variable
  // in the next test, which matches in type and replaces the old record instead of chaining.
  second->Id_DataType = TLanguageDataType::dtFloat;
  m_Table.AddName(second, SymbolTableType::sstLocal);
  EXPECT_EQ(m_Table.FindName("P"), first);
  EXPECT_EQ(first->pOverloadRecord, second);
}

TEST_F(LanguageSymbolTable, ReplacesARedeclaredVariableAndKeepsTheOldRecordValid) {
  const auto first = Variable("X");
  first->nUse = 7;
  const auto second = Variable("x");
  EXPECT_EQ(m_Table.FindName("X"), second);
  // Code may still hold a pointer to the replaced record, so its fields must survive the
  // redeclaration.
  EXPECT_EQ(first->strName, "X");
  EXPECT_EQ(first->nUse, 7);
}

TEST_F(LanguageSymbolTable, ReusesReleasedTemporariesOfTheSameType) {
  const auto t1 = m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
  const auto t2 = m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
  EXPECT_EQ(t1->strName, "_T1");
  EXPECT_EQ(t2->strName, "_T2");
  m_Table.ReleaseTempPlace(t1);
  // The second release must not put the record on offer twice. Otherwise both float requests below
  // would get t1, and two live values would share one place; instead the first gets t1 and the
  // next gets the new _T4.
  m_Table.ReleaseTempPlace(t1);
  // The free temporary is a float, so an integer request passes it over and takes the next number.
  EXPECT_EQ(m_Table.GetTempPlace(TLanguageDataType::dtInteger, SerieType::NoSerie)->strName, "_T3");
  EXPECT_EQ(m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie), t1);
  EXPECT_EQ(m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie)->strName, "_T4");
  // Series temporaries are never reused, nor made of released plain ones.
  m_Table.ReleaseTempPlace(t2);
  EXPECT_NE(m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::VariableSerie), t2);
  const auto serie = m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::VariableSerie);
  m_Table.ReleaseTempPlace(serie);
  EXPECT_NE(m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::VariableSerie), serie);
  // Releasing null must be harmless, so callers need no check of their own.
  m_Table.ReleaseTempPlace(nullptr);
}

TEST_F(LanguageSymbolTable, NamesNumberConstants) {
  const auto five = m_Table.GetIntegerConstant(5);
  EXPECT_EQ(five->strName, "5");
  EXPECT_EQ(five->Token, TLanguageToken::tkNumber);
  EXPECT_EQ(m_Table.GetIntegerConstant(5), five);
  EXPECT_EQ(m_Table.GetIntegerConstant(-3)->dValue, -3.0);
  const auto two = m_Table.GetFloatConstant(2.0);
  // The trailing .0 keeps the float 2 apart from the integer 2, which would otherwise share a key.
  EXPECT_EQ(two->strName, "2.0");
  EXPECT_EQ(two->nValue, 2);
  EXPECT_EQ(m_Table.GetFloatConstant(2.5)->nValue, 2);  // to even
  // Values beyond the 64-bit range stop at its top, and the NaN on the next line becomes 0, so
  // nValue is defined for both.
  EXPECT_EQ(m_Table.GetFloatConstant(1e300)->nValue, INT64_MAX);
  EXPECT_EQ(m_Table.GetFloatConstant(std::nan(""))->nValue, 0);
  // In double arithmetic 0.1 + 0.2 is 0.30000000000000004, so the name must carry enough digits to
  // keep it from meeting 0.3.
  EXPECT_NE(m_Table.GetFloatConstant(0.1 + 0.2), m_Table.GetFloatConstant(0.3));
}

TEST_F(LanguageSymbolTable, NamesAFloatConstantUnderADecimalComma) {
  const test::TScopedFormatSettings comma([](TFormatSettings& settings) {
    settings.DecimalSeparator = ',';
    settings.ThousandSeparator = '.';
  });
  EXPECT_EQ(m_Table.GetFloatConstant(1.5)->strName, "1,5.0");
}

TEST_F(LanguageSymbolTable, CountsLabelsFromOneAfterClear) {
  EXPECT_EQ(m_Table.GetNewLabel(), "L1");
  EXPECT_EQ(m_Table.GetNewLabel(), "L2");
  // Uses up _T1 so that getting _T1 again after Clear proves the temporary counter restarted along
  // with the labels.
  m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
  m_Table.Clear("");
  EXPECT_EQ(m_Table.GetNewLabel(), "L1");
  EXPECT_EQ(m_Table.GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie)->strName, "_T1");
  EXPECT_NE(m_Table.FindName("close"), nullptr);
  // With true the language's own words go as well; the call above left them in place.
  m_Table.Clear("", true);
  EXPECT_EQ(m_Table.FindName("close"), nullptr);
}

// A takes slots 0 to 9, B follows at 10, and the data size is 10 + 1 = 11. C is unused and takes
// no room. Series are numbered from 0 in a count of their own that adds nothing to DataSize, and
// an input keeps the offset it was given.
TEST_F(LanguageSymbolTable, GivesOffsetsToUsedNamesInListingOrder) {
  const auto a = Variable("A", 10);
  const auto b = Variable("B");
  const auto unused = Variable("C");
  const auto serie1 = Variable("S1");
  const auto serie2 = Variable("S2");
  // The use marks must be set before CalcOffsets, which gives no storage to a name whose nUse is
  // 0.
  for (const auto name : {a, b, serie1, serie2}) name->nUse = 1;
  serie1->Serie = serie2->Serie = SerieType::VariableSerie;
  const auto input = m_Table.AllocName();
  input->strName = "P";
  input->Id_Type = IDType::Input_Type;
  m_Table.AddName(input, SymbolTableType::sstLocal);
  input->nOffset = -4;
  input->nUse = 1;
  m_Table.CalcOffsets();
  EXPECT_EQ(a->nOffset, 0);
  EXPECT_EQ(b->nOffset, 10);
  EXPECT_EQ(unused->nOffset, 0);
  EXPECT_EQ(serie1->nOffset, 0);
  EXPECT_EQ(serie2->nOffset, 1);
  EXPECT_EQ(input->nOffset, -4);
  EXPECT_EQ(m_Table.DataSize(), 11);
  m_Table.ResetUse();
  EXPECT_EQ(a->nUse, 0);
}

TEST_F(LanguageSymbolTable, CountsOffsetsBeyondThirtyTwoBits) {
  const auto a = Variable("A", 0x7FFF'FFFF);
  const auto b = Variable("B", 0x7FFF'FFFF);
  a->nUse = b->nUse = 1;
  m_Table.CalcOffsets();
  // B starts right after A at 2147483647, the largest value that fits. The full size would be
  // 4294967294, so DataSize stops at INT32_MAX.
  EXPECT_EQ(b->nOffset, 0x7FFF'FFFF);
  EXPECT_EQ(m_Table.DataSize(), INT32_MAX);
}

// Two arrays that fill the 32-bit range leave the name after them at the range's top, not at a negative offset.
TEST_F(LanguageSymbolTable, AnOffsetPastThirtyTwoBitsNeverTurnsNegative) {
  const auto a = Variable("A", 0x7FFF'FFFF);
  const auto b = Variable("B", 0x7FFF'FFFF);
  const auto c = Variable("C");
  a->nUse = b->nUse = c->nUse = 1;
  m_Table.CalcOffsets();
  // The true position is 0xFFFFFFFE, which would read as -2 if cut to a signed 32-bit number.
  EXPECT_EQ(c->nOffset, INT32_MAX);
  EXPECT_EQ(m_Table.DataSize(), INT32_MAX);
}

TEST_F(LanguageSymbolTable, ListsNamesDictionaryByDictionaryInInsertionOrder) {
  // Z is declared before A so that insertion order and alphabetical order give different lists.
  // Local names come ahead of the language's words.
  const auto z = Variable("Z");
  const auto a = Variable("A");
  const auto names = m_Table.Names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], z);
  EXPECT_EQ(names[1], a);
  EXPECT_EQ(names[2], m_Table.FindName("IF"));
  // Each table has records of its own, though the language is registered once.
  TLanguageSymbolTable other;
  // Separate records mean that use marks or offsets set through one table cannot leak into
  // another.
  EXPECT_NE(other.FindName("close"), m_Table.FindName("close"));
  EXPECT_EQ(other.FindName("ATE")->pOverloadRecord->Token, TLanguageToken::tkUntil);
  EXPECT_NE(other.FindName("ATE")->pOverloadRecord, m_Table.FindName("ATE")->pOverloadRecord);
  EXPECT_EQ(other.FindName("A"), nullptr);
}

TEST_F(LanguageSymbolTable, KeepsTheProgramNamesWhenTheLanguageIsRegisteredAgain) {
  const auto x = Variable("X");
  const auto oldClose = m_Table.FindName("CLOSE");
  // Registering again builds new language records while local names stay put. A language record
  // fetched earlier is no longer the one FindName returns, so look it up again afterwards.
  m_Table.RegisterKeywords();
  EXPECT_EQ(m_Table.FindName("X"), x);
  EXPECT_NE(m_Table.FindName("CLOSE"), oldClose);
  EXPECT_EQ(m_Table.FindName("CLOSE")->nEntryPos, 0);
  // Matching the count of a fresh table shows that the second registration replaced the words
  // instead of adding to them.
  EXPECT_EQ(m_Table.DefaultSymbols().Count(), TLanguageSymbolTable().DefaultSymbols().Count());
}

}  // namespace
}  // namespace velmar
