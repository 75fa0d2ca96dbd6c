/*
 * Checks the path from translation tables to displayed text: parsing the tables, looking up a key
 * in the current language, falling back to English and logging what is missing. Some tests build a
 * translator of their own from a small table, while the others use the shared one behind the free
 * functions, whose language comes from UseLanguage or the registry. That shared state lasts until
 * ReleaseTranslator, which the fixture calls after each test. The last tests cover texts completed
 * from settings, date formats and sector names.
 */
#include "core/translator.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include "core/constant_texts.h"
#include "core/service_codes.h"
#include "core/translation_tables.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TVelmarLanguage;

// The columns are English, Portuguese and Spanish. The lines cover the syntax: the first = ends
// the key, \| is a bar within a text, \n becomes a line break of two characters, and quotes keep
// the spaces at the ends. Menu.Caption has an empty Portuguese column, Lines has English alone,
// and Empty has no text at all.
constexpr TResource c_arTables[] = {{"translations/CustomAssetU.txt", R"(
# A comment
Other = Other | Outros | Otros
Other = A second line of a key is ignored
Menu.Caption = It's a=b \| c | | Menú
Lines = one\ntwo
Separator = " and "
Empty =
)"}};

class Translator : public testing::Test {
 protected:
  // Releasing here keeps one test's language out of the next. A destructor's body runs before the
  // members are destroyed, so the folder and the log capture still exist at this point.
  ~Translator() override { ReleaseTranslator(); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(Translator, ReadsTheLanguagesColumnAndFillsGapsFromEnglish) {
  const struct {
    TVelmarLanguage language;
    const char* key;
    const char* text;
  } cases[] = {{EN_US, "Other", "Other"},       {PT_BR, "OTHER", "Outros"},
               {ES_ES, "other", "Otros"},       {PT_BR, "Menu.Caption", "It's a=b | c"},
               {ES_ES, "Menu.Caption", "Menú"}, {ES_ES, "Lines", "one\r\ntwo"},
               {PT_BR, "Separator", " and "}};
  for (const auto& [language, key, text] : cases) {
    // The table is asked for in lower case and the keys in mixed case, as neither is
    // case-sensitive. Gaps filled from English, such as Lines in Spanish, leave nothing in the
    // log.
    EXPECT_EQ(TTranslator(language, c_arTables).Translate("customassetu", key), text);
  }
  EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(Translator, AMissingTextIsLogged) {
  // A key that the table lacks is logged twice in Spanish, once for the language and once as
  // failed, but in English there is just the failure. An entry with an empty text counts as
  // missing, like an unknown key.
  EXPECT_EQ(TTranslator(ES_ES, c_arTables).Translate("CustomAssetU", "Nope"), "DUMMY");
  EXPECT_EQ(TTranslator(EN_US, c_arTables).Translate("CustomAssetU", "Empty"), "DUMMY");
  EXPECT_THAT(m_Log.Lines(),
              testing::ElementsAre("#Log#Error       Translator.Translate: customassetu.nope Lang=2",
                                   "#Log#Error       Translator.Translate: FAILED customassetu.nope Lang=2",
                                   "#Log#Error       Translator.Translate: FAILED customassetu.empty Lang=1"));
}

// A thread remembers the texts that it found last: another language still gives its own text, more keys than are
// remembered still give theirs, and a key without a text is reported at every lookup.
TEST_F(Translator, RememberedTextsFollowTheLanguageAndMissingOnesAreReportedEachTime) {
  const struct {
    const char* key;
    const char* english;
    const char* portuguese;
  } cases[] = {{"Close", "Close", "Fechamento"},   {"Open", "Open", "Abertura"},
               {"Max", "High", "Máxima"},          {"Min", "Low", "Mínima"},
               {"Ajuste", "Settlement", "Ajuste"}, {"Automatic", "Automatic", "Automático"},
               {"Daily", "Daily", "Diário"},       {"Weekly", "Weekly", "Semanal"},
               {"Monthly", "Monthly", "Mensal"},   {"Yearly", "Yearly", "Anual"}};
  // A few keys, asked again in each language, are found among those remembered; all ten are more than are kept.
  for (const std::size_t count : {std::size_t{3}, std::size(cases)}) {
    for (int round = 0; round < 2; ++round) {
      // Each language comes twice in a row. The first pass after a switch meets texts remembered
      // in the other language and must not return them; the second can be answered from its own.
      for (const TVelmarLanguage language : {PT_BR, PT_BR, EN_US, EN_US}) {
        UseLanguage(language);
        for (const auto& [key, english, portuguese] : std::span(cases).first(count)) {
          EXPECT_EQ(Translate("PriorCoteCalcSGDBU", key), language == PT_BR ? portuguese : english) << key;
        }
      }
    }
  }
  UseLanguage(ES_ES);
  EXPECT_EQ(Translate("RuvUtils", "Yes"), "Sí");
  // Comparing addresses shows that Translate returns a reference to one stored string, whatever
  // the case of the names, and not a copy per call.
  EXPECT_EQ(&Translate("ruvutils", "YES"), &Translate("RuvUtils", "Yes"));
  EXPECT_EQ(m_Log.Text(), "");

  UseLanguage(EN_US);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Translate("RuvUtils", "NoSuchKey", false), "DUMMY");
  EXPECT_EQ(m_Log.Count("Translator.Translate: FAILED ruvutils.nosuchkey Lang=1"), 3);
}

TEST_F(Translator, AKeptTextFollowsTheLanguageFromItsNextUse) {
  // Created before a language is chosen, so the text has to be looked up at the first Get and not
  // here.
  TKeptText text("RuvUtils", "Yes");
  UseLanguage(EN_US);
  EXPECT_EQ(text.Get(), "Yes");
  EXPECT_EQ(text.Get(), "Yes");
  UseLanguage(ES_ES);
  EXPECT_EQ(text.Get(), "Sí");
  // Get returns the translator's own string, as the address comparison at the end shows. After a
  // release it therefore has to look the text up again instead of reusing the one it held.
  ReleaseTranslator();
  UseLanguage(EN_US);
  EXPECT_EQ(text.Get(), "Yes");
  EXPECT_EQ(&text.Get(), &Translate("RuvUtils", "Yes"));
}

TEST_F(Translator, EveryEmbeddedTableIsWellFormed) {
  // Building the translator reads all the embedded tables, and the empty log is the whole check;
  // the object itself is not used further.
  const TTranslator translator(PT_BR, ListResources("translations"));
  EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(Translator, TheRegistryChoosesTheLanguageOncePerRun) {
  // With nothing in the registry the language is Portuguese.
  EXPECT_EQ(GetLanguageFromRegistry(), PT_BR);
  const TRegIniFile registry(R"(Software\Brivanto\VelmarDLL\1.0)");
  // The low byte of 0x102 is 2, the number under which Spanish appears in the log lines, and the
  // text below comes out in Spanish.
  registry.WriteInteger("Default", "Language2", 0x102);
  ReleaseTranslator();
  EXPECT_EQ(ServerTypeToDisplayStr(BrivantoServiceType::nstZephelReplay), "Datos Replay");

  registry.WriteInteger("Preferences", "Language", 7);
  // The language in use stays Spanish although the registry has changed, until a release makes the
  // next call read it again. The value under Preferences then goes before the one under Default,
  // and since 7 is out of range the result is English, not the Portuguese of an empty registry.
  EXPECT_EQ(CurrentLanguage(), ES_ES);
  ReleaseTranslator();
  EXPECT_EQ(CurrentLanguage(), EN_US);
  EXPECT_EQ(GetLanguageFromRegistry(), EN_US);
}

using TranslatorDeathTest = Translator;

// Only the first language out of range that a process reads is logged, so this counts in a process of its own, which
// has read none before.
TEST_F(TranslatorDeathTest, ALanguageOutOfRangeIsLoggedOncePerProcess) {
  // In this style the child process starts the test program anew and runs this test up to the exit
  // check. A plain fork would inherit whatever the parent had read already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto readTwiceInFreshProcess = [&] {
    TRegIniFile(R"(Software\Brivanto\VelmarDLL\1.0)").WriteInteger("Preferences", "Language", 7);
    const bool bEnglish = GetLanguageFromRegistry() == EN_US && GetLanguageFromRegistry() == EN_US;
    // An expectation that failed in the child would not reach the parent, so the results go to
    // stderr, where EXPECT_EXIT matches them. The language is read twice and one log line is
    // expected.
    std::fprintf(stderr, "english %d, logged %d\n", bEnglish, m_Log.Count("Idioma do registro fora do range (7)"));
    // Leaves at once with code 0, without running exit handlers or destructors.
    std::_Exit(0);
  };
  EXPECT_EXIT(readTwiceInFreshProcess(), testing::ExitedWithCode(0), "english 1, logged 1\n");
}

TEST_F(Translator, SharedTextsAreCompleted) {
  // The settings are written before the first text is requested, so that the addresses are there
  // when the texts are completed.
  m_Folder.WriteConfig("settings.json", R"({"contact": {"business_email": "sales@example.com",
                                                          "support_email": "help@support.example.com",
                                                          "web_address": "https://example.com"}})");
  UseLanguage(EN_US);
  EXPECT_EQ(DataFormatText("DateTimeFormat2"), "mm/dd/yyyy hh:mm:ss.zzz");
  EXPECT_EQ(BoolToYesNo(true), "Yes");
  EXPECT_EQ(BoolToYesNo(false), "No");
  // The product's display name, the maker's name, and the halves of the addresses around the "@" of the texts.
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"NewsEmptyHtmlHead", "<html><head><title>Velmar Dll</title></head>"},
      {"RestartProduct", "Restart Velmar Dll for the change to take effect."},
      {"RestartToUpdate", "Restart Velmar Dll to finish the update."},
      {"NewsEmptyNewsBody2", "For help, write to Brivanto support at help@support.example.com."},
      {"NewsEmptyNewsBody3", "Suggestions are welcome at help@support.example.com."},
      {"NewsEmptyNewsBody4", "Visit Brivanto at <a href=\"https://example.com\">https://example.com</a>."},
      {"MainContractNotSigned", "The Velmar Dll contract has not been signed. Please write to sales@example.com."},
      {"OskinTabCopyOf", "Copy of "},
      {"Warning", "Warning"},
  };
  // The comparison is exact, so the space at the end of "Copy of " has to survive the table.
  for (const auto& [key, text] : cases) EXPECT_EQ(GeneralText(key), text) << key;
  EXPECT_EQ(m_Log.Text(), "");
}

TEST_F(Translator, DateFormatsFollowTheLanguage) {
  const struct {
    TVelmarLanguage language;
    // This pattern writes the month as MM, the other two as mm with nn for the minutes. They
    // follow different conventions and cannot be exchanged.
    const char* date;
    const char* dayMonth;
    const char* dateTime;
  } cases[] = {{EN_US, "MM/dd/yyyy", "mm/dd", "mm/dd/yyyy hh:nn"},
               {PT_BR, "dd/MM/yyyy", "dd/mm", "dd/mm/yyyy hh:nn"},
               {ES_ES, "dd/MM/yyyy", "dd/mm", "dd/mm/yyyy hh:nn"}};
  for (const auto& [language, date, dayMonth, dateTime] : cases) {
    UseLanguage(language);
    EXPECT_EQ(CurrentLanguage(), language);
    EXPECT_EQ(GetDateFormatByLanguage(), date);
    EXPECT_EQ(GetDayMonthFormatByLanguage(), dayMonth);
    EXPECT_EQ(GetDateTimeFormatByLanguage(), dateTime);
  }
}

TEST_F(Translator, SectorNamesMatchByTheLongestName) {
  const struct {
    TVelmarLanguage language;
    // Asks for Portuguese whatever the current language is. Otherwise English translates from
    // Portuguese, Portuguese translates from English, and Spanish leaves the name as it is.
    bool bToPortuguese;
    const char* text;
    const char* expected;
  } cases[] = {{EN_US, false, "Bancos", "Banks"},
               {EN_US, false, "Setor de Fundos Imobiliários", "Real Estate Funds"},
               {EN_US, false, "Exploração, Refino e Distribuição", "Exploration, Refining and Distribution"},
               {EN_US, false, "Eletrodomésticos", "Household Appliance"},
               {EN_US, false, "Telefonia Fixa", "Fixed Line Communications"},
               {EN_US, false, "Financeiro", "Financial"},
               {EN_US, false, "Financeiro e Outros", "Financial"},
               {EN_US, false, "Telefonia móvel", "Wireless Communications"},
               {EN_US, false, "Tecidos, Vestuário e Calçados", "Apparel, Fabric and Footwear"},
               {EN_US, false, "bancos", "bancos"},
               {EN_US, false, "", ""},
               {PT_BR, false, "Financial", "Financeiro"},
               {PT_BR, false, "Insurance Brokers", "Corretoras de Seguros"},
               {PT_BR, false, "Fixed Line Communications", "Fixed Line Communications"},
               {ES_ES, false, "Banks", "Banks"},
               {ES_ES, true, "Banks", "Bancos"},
               {EN_US, true, "Banks", "Bancos"}};
  for (const auto& [language, bToPortuguese, text, expected] : cases) {
    UseLanguage(language);
    // A known name inside a longer text replaces the whole text, so "Financeiro e Outros" becomes
    // "Financial" and the words around the match are lost. Case matters, as "bancos" comes back
    // unchanged. The two directions are not mirror images: "Telefonia Fixa" gives "Fixed Line
    // Communications", which has no way back.
    EXPECT_EQ(TranslateSectorName(text, bToPortuguese), expected) << text;
  }
}

}  // namespace
}  // namespace velmar
