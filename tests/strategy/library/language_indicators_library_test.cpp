/*
 * Checks the names and summaries of the library's indicators, found by id, and how long a fetched
 * set of texts lives. The first test reads the English entries. The second changes the language
 * and shows that the shared tables follow only after ReleaseLanguageTables, while a set already
 * held keeps its texts. Because the language and the tables are shared by the whole run, that test
 * has to put both back at its end.
 */
#include "strategy/library/language_indicators_library.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "strategy/compiler/language_texts.h"
#include "support/strix_language.h"

namespace velmar {
namespace {

class LibraryIndicatorTexts : public testing::Test, private test::TEnglishLanguage {};

TEST_F(LibraryIndicatorTexts, InEnglish) {
  const auto texts = LanguageIndicatorsLibraryTexts();
  EXPECT_EQ(texts->Category(), "Indicators");
  EXPECT_EQ(texts->Entries().size(), 23u + 10u);
  for (const TLibraryIndicatorTexts& entry : texts->Entries()) {
    // DUMMY stands for a text that was not found; an empty one is a legitimate value, as
    // xAverage's pretty name shows.
    EXPECT_NE(entry.strName, "DUMMY") << entry.strId;
    EXPECT_NE(entry.strPrettyName, "DUMMY") << entry.strId;
    EXPECT_NE(entry.strSummary, "DUMMY") << entry.strId;
  }
  const TLibraryIndicatorTexts* average = texts->Find("xAverage");
  ASSERT_NE(average, nullptr);
  EXPECT_EQ(average->strName, "xAverage");
  EXPECT_EQ(average->strPrettyName, "");
  EXPECT_EQ(average->strSummary, "Returns the exponential average for a given interval.");
  // Its summary is under a key of another name.
  const TLibraryIndicatorTexts* deviation = texts->Find("StdDevConstantPeriod");
  ASSERT_NE(deviation, nullptr);
  // The id and the name differ here, so an entry must be looked up by its id and not by the name
  // shown.
  EXPECT_EQ(deviation->strName, "StdDevConstPeriod");
  EXPECT_EQ(deviation->strSummary,
            "Calculates the standard deviation of a data series over a given constant interval.");
  EXPECT_EQ(texts->Find("ImplicitVolatility")->strPrettyName, "ImplicitVolatility");
  EXPECT_EQ(texts->Find("IFR")->strSummary,
            "The Relative Strength Index (IFR) measures the evolution of the relationship of strength between buyers "
            "and sellers over time.");
  // The samples and strategies are their own names, untranslated.
  for (const char* fixed : {"SampleAverage", "SampleVWAP", "BrivantoAutomacaoOCOeBreakEven", "Automacaoindice1M"}) {
    const TLibraryIndicatorTexts* entry = texts->Find(fixed);
    ASSERT_NE(entry, nullptr) << fixed;
    EXPECT_EQ(entry->strName, fixed);
    EXPECT_EQ(entry->strPrettyName, fixed);
    EXPECT_EQ(entry->strSummary, "");
  }
  EXPECT_EQ(texts->Find("NoSuchIndicator"), nullptr);
}

// Fetched once: a later change of language shows only after the run's tables are dropped.
TEST_F(LibraryIndicatorTexts, InTheLanguageOfTheRun) {
  const auto english = LanguageIndicatorsLibraryTexts();
  UseLanguage(TVelmarLanguage::PT_BR);
  EXPECT_EQ(LanguageIndicatorsLibraryTexts()->Category(), "Indicators");
  ReleaseLanguageTables();
  EXPECT_EQ(LanguageIndicatorsLibraryTexts()->Category(), "Indicadores");
  EXPECT_EQ(LanguageIndicatorsLibraryTexts()->Find("Cum")->strSummary,
            "Acumula o valor de uma série de dados, da primeira barra até a atual.");
  // The pointer fetched before the change still reads English: dropping the tables does not take
  // them from a holder.
  EXPECT_EQ(english->Category(), "Indicators");
  // Drops the Portuguese tables as well; otherwise later tests would still be served them after
  // the switch back to English.
  ReleaseLanguageTables();
  UseLanguage(TVelmarLanguage::EN_US);
}

}  // namespace
}  // namespace velmar
