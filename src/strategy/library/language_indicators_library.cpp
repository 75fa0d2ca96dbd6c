// The texts of the library's own indicators and colouring rules.
#include "strategy/library/language_indicators_library.h"

#include <algorithm>

#include "core/process_wide.h"
#include "core/translator.h"
#include "strategy/compiler/run_table.h"

namespace velmar {

namespace {

// Builds the name, display name and summary of each library indicator from two constant lists, one
// translated and one fixed. The table is made through the run table's factory, handed out as a
// shared pointer and searched by identifier with Find. Releasing it at the end of a run lets the
// texts be fetched anew.
constexpr std::string_view c_strUnit = "LanguageIndicatorsLibraryU";

struct TTranslatedEntry {
  std::string_view strId;
  // When false, the display name stays empty and no "<Id>.PrettyName" text is requested.
  bool bPrettyName;
  // This is a whole key, used as it stands: StdDevConstantPeriod reads
  // "StdDevConstPeriodSummary.Summary", with nothing appended.
  std::string_view strSummaryKey = {};  // when the summary is not under the identifier's own key
};

// Fetched under "<Id>.Name", "<Id>.PrettyName" and "<Id>.Summary".
constexpr TTranslatedEntry c_arTranslated[] = {
    {"ImplicitVolatility", true},
    {"xAverage", false},
    {"WellesSum", false},
    {"WAverage", false},
    {"UlcerIndex", false},
    {"TriAverage", false},
    {"Summation", false},
    {"StdDevs", false},
    {"StdDevConstantPeriod", false, "StdDevConstPeriodSummary.Summary"},
    {"SlowD", false},
    {"PriceOscillator", false},
    {"PaintVar", false},
    {"MidPoint", false},
    {"LowestBar", false},
    {"HighestBar", false},
    {"HarmonicMean", false},
    {"FastKCustom", false},
    {"FastWMA", false},
    {"Cum", false},
    {"ColorHMA", false},
    {"Gaps", false},
    {"IFR", false},
    {"InsideCandle", false},
};

// Their name and display name are the same literal in every language.
constexpr std::string_view c_arFixed[] = {"SampleAverage",
                                          "SampleBollinger",
                                          "SampleMACD",
                                          "SampleRSI",
                                          "SampleStochastic",
                                          "SampleVWAP",
                                          "BrivantoAutomacaoOCOeBreakEven",
                                          "Amplitude",
                                          "ModeloMatematico",
                                          "Automacaoindice1M"};

std::string Text(std::string_view strKey) { return Translate(c_strUnit, strKey); }

struct TLibraryTextsTable : TRunTable<TLanguageIndicatorsLibraryTexts> {
  TLibraryTextsTable() : TRunTable([] { return TLanguageIndicatorsLibraryTexts(); }) {}
};

}  // namespace

TLanguageIndicatorsLibraryTexts::TLanguageIndicatorsLibraryTexts() : m_strCategory(Text("Indicators")) {
  for (const TTranslatedEntry& entry : c_arTranslated) {
    // The key parts are joined with +, which needs a std::string on the left, not a string_view.
    const std::string id(entry.strId);
    m_lstEntries.push_back(
        {.strId = id,
         .strName = Text(id + ".Name"),
         .strPrettyName = entry.bPrettyName ? Text(id + ".PrettyName") : std::string(),
         .strSummary = Text(entry.strSummaryKey.empty() ? id + ".Summary" : std::string(entry.strSummaryKey))});
  }
  // These entries follow the translated ones and never reach the translator; their summary is not
  // set here.
  for (const std::string_view fixed : c_arFixed)
    m_lstEntries.push_back(
        {.strId = std::string(fixed), .strName = std::string(fixed), .strPrettyName = std::string(fixed)});
}

// The match is exact, including case, and an unknown identifier gives null. The result points into
// m_lstEntries, so the caller must hold the table's shared pointer for as long as it uses the
// entry.
const TLibraryIndicatorTexts* TLanguageIndicatorsLibraryTexts::Find(std::string_view strId) const {
  const auto found = std::ranges::find(m_lstEntries, strId, &TLibraryIndicatorTexts::strId);
  return found == m_lstEntries.end() ? nullptr : &*found;
}

std::shared_ptr<const TLanguageIndicatorsLibraryTexts> LanguageIndicatorsLibraryTexts() {
  return ProcessWide<TLibraryTextsTable>().Get();
}

// A caller still holding the shared pointer keeps its old table, and its entries, alive after this
// call.
void ReleaseLanguageIndicatorsLibraryTexts() { ProcessWide<TLibraryTextsTable>().Release(); }

}  // namespace velmar
