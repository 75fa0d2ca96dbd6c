/*
 * Checks the table of built-in functions that a new symbol table offers: names, ids, types,
 * parameters, categories and help pages. Most tests look a name up in the fixture's table and read
 * the description attached to the record found. Descriptions are shared between tables and carry
 * texts of the language in force when they were built, so the language test has to release them
 * before it switches. Totals and ids are pinned as numbers, so adding or moving a built-in means
 * updating them here.
 */
#include "strategy/library/language_basic_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>

#include "core/translator.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/compiler/language_texts.h"
#include "strategy/library/language_function_description.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

// The language base is constructed before m_Table and destroyed after it, so the table is built
// with the language already chosen.
class LanguageBasicLibrary : public testing::Test, private test::TEnglishLanguage {
 protected:
  // Takes names that are registered: the check records a failure but does not return, and the
  // pointer is dereferenced right after it.
  const TLanguageFunctionDescription& Description(const char* strName) {
    const auto name = m_Table.FindName(strName);
    EXPECT_NE(name, nullptr) << strName;
    return *name->FunctionDesc;
  }

  TLanguageSymbolTable m_Table;
};

TEST_F(LanguageBasicLibrary, RegistersEveryBuiltInOnce) {
  int nCount = 0;
  std::map<std::string, int> categories;
  for (const auto name : m_Table.DefaultSymbols().Records()) {
    // The default symbols also hold records that are not functions; they count neither towards the
    // total nor towards a category.
    if (name->Id_Type != IDType::Function_Type) continue;
    ++nCount;
    EXPECT_EQ(name->Token, TLanguageToken::tkIdentifier) << name->strName;
    // A null overload link means that the name stands for a single function, with no further
    // signatures chained to it.
    EXPECT_EQ(name->pOverloadRecord, nullptr) << name->strName;
    // ASSERT stops the test here because the following lines dereference the description; the size
    // checks below guard their index 0 in the same way.
    ASSERT_NE(name->FunctionDesc, nullptr) << name->strName;
    EXPECT_EQ(name->FunctionDesc->Name(), name->strName);
    ASSERT_EQ(name->FunctionDesc->Summary().size(), 1u);
    EXPECT_FALSE(name->FunctionDesc->Summary()[0].empty()) << name->strName;
    EXPECT_NE(name->FunctionDesc->Summary()[0], "DUMMY") << name->strName;
    ASSERT_EQ(name->FunctionDesc->Categories().size(), 1u);
    ++categories[name->FunctionDesc->Categories()[0]];
  }
  EXPECT_EQ(nCount, 321);
  // Each function has exactly one category, so these counts add up to the total above: 135 + 38 +
  // 44 + 67 + 8 + 16 + 6 + 4 + 1 + 1 + 1 = 321. A new built-in changes both the total and one
  // entry.
  const std::map<std::string, int> expected = {
      {"Chart", 135}, {"Back-testing", 38}, {"Math", 44}, {"Calendar", 67}, {"Candlestick", 8}, {"Market Depth", 16},
      {"Options", 6}, {"Utils", 4},         {"Alert", 1}, {"Screening", 1}, {"Deprecated", 1}};
  EXPECT_EQ(categories, expected);
}

TEST_F(LanguageBasicLibrary, NumbersThePlotsFromOneLoop) {
  struct TCase {
    const char* strName;
    std::int32_t nID;
  };
  // The ids fall into two runs. Plot2 and Plot4 fit 16 + n, giving 18 and 20; from Plot5 on it is
  // 163 + n, so Plot5 is 168, Plot50 is 213 and Plot99 is 262. PLOTN takes the next id, 263.
  for (const auto& test : {TCase{"PLOT", 0}, TCase{"Plot2", 18}, TCase{"plot4", 20}, TCase{"PLOT5", 168},
                           TCase{"Plot50", 213}, TCase{"PLOT99", 262}, TCase{"PLOTN", 263}}) {
    const auto name = m_Table.FindName(test.strName);
    ASSERT_NE(name, nullptr) << test.strName;
    EXPECT_EQ(name->nOffset, test.nID) << test.strName;
    EXPECT_EQ(name->Id_DataType, TLanguageDataType::dtVoid);
    EXPECT_EQ(name->FunctionDesc->Help(), "Plot.htm") << test.strName;
  }
  EXPECT_EQ(m_Table.FindName("Plot5")->strPrettyName, "Plot5");
  // The first plot is called PLOT without a number, and the numbered names end at 99, so both
  // neighbours of the range must be unknown.
  EXPECT_EQ(m_Table.FindName("PLOT1"), nullptr);
  EXPECT_EQ(m_Table.FindName("PLOT100"), nullptr);
  const auto& plot7 = Description("plot7");
  ASSERT_EQ(plot7.ParamCount(), 1);
  EXPECT_EQ(plot7.GetParam(0).Name, "Valor");
  EXPECT_EQ(plot7.GetParam(0).ParamType, TLanguageDataType::dtFloat);
  EXPECT_EQ(plot7.Summary()[0], Description("PLOT").Summary()[0]);
}

// An id does not identify one name: both records carry 290, while summary and category belong to
// the name. Looking a description up by id alone could not tell the two apart.
TEST_F(LanguageBasicLibrary, SharesOneIdBetweenLoteAndLoteFloat) {
  EXPECT_EQ(m_Table.FindName("LOTE")->nOffset, 290);
  EXPECT_EQ(m_Table.FindName("LOTEFLOAT")->nOffset, 290);
  EXPECT_EQ(Description("LoteFloat").Summary()[0], "Deprecated");
  EXPECT_EQ(Description("LoteFloat").Categories()[0], "Deprecated");
  EXPECT_EQ(Description("Lote").Categories()[0], "Market Depth");
}

TEST_F(LanguageBasicLibrary, FindsMixedCaseNamesInAnyCase) {
  for (const auto name : {"FirstWorkingDayOfWeek", "firstworkingdayofweek", "FIRSTWORKINGDAYOFWEEK"})
    EXPECT_EQ(m_Table.FindName(name)->nOffset, 324) << name;
  EXPECT_EQ(m_Table.FindName("IsWorkingDay")->Id_DataType, TLanguageDataType::dtBoolean);
}

// Optional parameters are counted from the end of the list: BuyStop has four parameters and three
// optional ones, so parameter 0 is required and 1 to 3 carry defaults.
TEST_F(LanguageBasicLibrary, GivesDefaultsToOptionalParameters) {
  const auto& buyStop = Description("BuyStop");
  ASSERT_EQ(buyStop.ParamCount(), 4);
  EXPECT_EQ(buyStop.OptionalParamCount(), 3);
  EXPECT_EQ(buyStop.GetParam(1).DefaultValue, -9'999'999'999'999'999);
  EXPECT_EQ(buyStop.GetParam(2).DefaultValue, -9999);
  EXPECT_EQ(buyStop.GetParam(3).DefaultValue, 0);
  const auto& compare = Description("CompareFloat");
  EXPECT_EQ(compare.OptionalParamCount(), 1);
  EXPECT_EQ(compare.GetParam(0).Name, "Value_1");
  EXPECT_EQ(compare.GetParam(1).Name, "Value_2");
  // A required parameter has c_nNoValue as its default, which keeps it distinct from a real
  // default of 0 such as BuyStop's last one.
  EXPECT_EQ(compare.GetParam(0).DefaultValue, c_nNoValue);
  const auto digits = compare.GetParam(2);
  EXPECT_EQ(digits.Name, "Precision digits");
  EXPECT_EQ(digits.DefaultValue, 9);
  // The numeric default does not fill Value, which stays at c_nNoValue, whereas the text form
  // ValueStr already starts with the default's "9".
  EXPECT_EQ(digits.Value, c_nNoValue);
  EXPECT_EQ(digits.DefaultStr, "9");
  EXPECT_EQ(digits.ValueStr, "9");
  const auto& toString = Description("FloatToString");
  EXPECT_EQ(toString.GetParam(0).Name, "Value");
  EXPECT_EQ(toString.GetParam(1).DefaultStr, "2");
  EXPECT_EQ(Description("TotalBuyQtd").OptionalParamCount(), 2);
  EXPECT_EQ(Description("TotalBuyQtd").GetParam(1).Name, "Considerated Levels");
  EXPECT_EQ(Description("SendOrder").OptionalParamCount(), 0);
  EXPECT_EQ(Description("LineSegment").OptionalParamCount(), 7);
  EXPECT_EQ(Description("LineSegment").GetParam(12).DefaultValue, 2359);
  EXPECT_EQ(Description("HorizontalLineCustom").OptionalParamCount(), 7);
  EXPECT_EQ(Description("VerticalLineCustom").OptionalParamCount(), 5);
  // Five optional parameters and a default at index 0 go together here: this call may leave out
  // even its first argument.
  EXPECT_EQ(Description("VerticalLineCustom").GetParam(0).DefaultValue, -1);
  EXPECT_EQ(Description("VerticalLineCustom").GetParam(1).DefaultValue, 1);
  EXPECT_EQ(Description("AssetHasValue").OptionalParamCount(), 0);
  EXPECT_EQ(Description("AssetHasValue").GetParam(0).DefaultValue, c_nNoValue);
  EXPECT_EQ(Description("GetAsset").OptionalParamCount(), 1);
  // These three must be given their date: nothing is optional, and the first parameter holds the
  // no-value mark instead of a default date.
  for (const auto name : {"CalcWorkingDate", "QuarterStart", "QuarterEnd"}) {
    EXPECT_EQ(Description(name).OptionalParamCount(), 0) << name;
    EXPECT_EQ(Description(name).GetParam(0).DefaultValue, c_nNoValue) << name;
    EXPECT_EQ(Description(name).GetParam(0).Name, "Date") << name;
  }
  EXPECT_EQ(Description("CalcWorkingDate").GetParam(1).Name, "Days");
}

TEST_F(LanguageBasicLibrary, MarksTheVarParameters) {
  // The first argument is passed by value; the next two are variables that the function writes its
  // bullish and bearish results to.
  const auto& engulfing = Description("C_BullEng_BearEng");
  EXPECT_FALSE(engulfing.GetParam(0).IsVarParam);
  EXPECT_TRUE(engulfing.GetParam(1).IsVarParam);
  EXPECT_TRUE(engulfing.GetParam(2).IsVarParam);
  EXPECT_TRUE(Description("Random").GetParam(0).IsVarParam);
  int nVar = 0;
  // Sums the flags over all descriptions, each true adding 1. The total catches a parameter that
  // gains or loses its flag in a function not named above; records without a description are
  // skipped.
  for (const auto name : m_Table.DefaultSymbols().Records())
    if (name->FunctionDesc)
      for (const auto& param : name->FunctionDesc->Parameters()) nVar += param.IsVarParam;
  EXPECT_EQ(nVar, 13);
}

TEST_F(LanguageBasicLibrary, TypesResultsAndParameters) {
  struct TCase {
    const char* strName;
    TLanguageDataType Result;
  };
  for (const auto& test :
       {TCase{"Round", TLanguageDataType::dtInteger}, TCase{"Ceiling", TLanguageDataType::dtInteger},
        TCase{"IntPortion", TLanguageDataType::dtFloat}, TCase{"BarDurationF", TLanguageDataType::dtFloat},
        TCase{"BarDuration", TLanguageDataType::dtInteger}, TCase{"GetAsset", TLanguageDataType::dtString},
        TCase{"PositionQty", TLanguageDataType::dtFloat}, TCase{"Position", TLanguageDataType::dtInteger}})
    EXPECT_EQ(m_Table.FindName(test.strName)->Id_DataType, test.Result) << test.strName;
  // Power and PowerF share a summary and differ here in the type of the exponent, integer against
  // float.
  EXPECT_EQ(Description("Power").GetParam(1).ParamType, TLanguageDataType::dtInteger);
  EXPECT_EQ(Description("PowerF").GetParam(1).ParamType, TLanguageDataType::dtFloat);
  // This parameter name is Portuguese although the fixture's summaries are English, as is "Valor"
  // for the plots.
  EXPECT_EQ(Description("PowerF").GetParam(1).Name, "Potência");
  EXPECT_EQ(Description("PowerF").Summary(), Description("Power").Summary());
  EXPECT_EQ(Description("PositionQty").Summary(), Description("Position").Summary());
  EXPECT_EQ(Description("Today").Summary(), Description("CurrentDate").Summary());
  EXPECT_EQ(Description("Abs").Help(), "Func_ABS.htm");
  EXPECT_EQ(Description("Max").Help(), "*.htm");
  // The page can also be asked for by id, without a symbol table. Ids 342 and 265 show both
  // outcomes, a page of its own and the general "*.htm".
  EXPECT_EQ(LibraryHelpPage(342), "AssetState.htm");
  EXPECT_EQ(LibraryHelpPage(265), "*.htm");
}

TEST_F(LanguageBasicLibrary, BreaksTheDailyResultTextWithLineFeedThenReturn) {
  // Each break is "\n\r", the reverse of the usual "\r\n", so normalising the line ends in the
  // text would fail this comparison.
  EXPECT_EQ(Description("DailyResult").Summary()[0],
            "Returns the daily PnL of closed operations in the asset's currency.\n\r\n\rOpenResult\n\r"
            "    True: Returns the closed + open PnL\n\r    False: Returns only the closed PnL");
}

TEST_F(LanguageBasicLibrary, SharesTheDescriptionsBetweenTables) {
  TLanguageSymbolTable other;
  // These compare pointers, not contents: two tables point to the same description object but own
  // separate symbol records.
  EXPECT_EQ(other.FindName("BuyAtMarket")->FunctionDesc, m_Table.FindName("BuyAtMarket")->FunctionDesc);
  EXPECT_NE(other.FindName("BuyAtMarket"), m_Table.FindName("BuyAtMarket"));
}

TEST_F(LanguageBasicLibrary, FetchesTheTextsAgainAfterTheRunEnds) {
  const auto before = m_Table.FindName("Abs")->FunctionDesc;
  // The release comes before the new table is built, as a table otherwise takes over the
  // descriptions that already exist, in their old language.
  ReleaseLanguageTables();
  UseLanguage(TVelmarLanguage::PT_BR);
  TLanguageSymbolTable portuguese;
  // The fixture's table still holds the old description, so a different pointer means that a new
  // one was built.
  EXPECT_NE(portuguese.FindName("Abs")->FunctionDesc, before);
  EXPECT_EQ(portuguese.FindName("Plot")->FunctionDesc->Categories()[0], "Gráfico");
  // The same steps lead back to English, so the shared descriptions are not left in Portuguese for
  // tests that run later in this process.
  ReleaseLanguageTables();
  UseLanguage(TVelmarLanguage::EN_US);
  TLanguageSymbolTable english;
  EXPECT_EQ(english.FindName("Plot")->FunctionDesc->Categories()[0], "Chart");
  // What a table took stays valid across the release.
  EXPECT_EQ(before->Categories()[0], "Math");
}

TEST_F(LanguageBasicLibrary, EveryRowNamesAKnownCategoryAndKey) {
  const auto texts = LanguageBasicLibraryTexts();
  for (const auto& row : BasicFunctionRows()) {
    // Rows without a description key have no text to look up, so they are left out of all three
    // checks.
    if (row.strDescriptionKey.empty()) continue;
    EXPECT_FALSE(texts->Text(row.strDescriptionKey).empty()) << row.strName;
    EXPECT_FALSE(texts->Text(row.strCategoryKey).empty()) << row.strName;
    // More optional parameters than parameters would leave no valid place for the defaults. The
    // cast keeps both sides of the comparison signed.
    EXPECT_LE(row.nOptional, static_cast<std::int32_t>(row.Params.size())) << row.strName;
  }
  // The rows do not lead to these error texts, so the keys are listed by hand.
  for (const auto key : {"InvalidPlotNError", "BuyStopError", "SellStopError", "BuyStopSideError", "SellStopSideError",
                         "VerticalLineError"})
    EXPECT_FALSE(texts->Text(key).empty()) << key;
  EXPECT_EQ(texts->Text("InvalidPlotNError"), "Invalid index for plot found. Valid indexes are from 1 up to 99");
}

}  // namespace
}  // namespace velmar
