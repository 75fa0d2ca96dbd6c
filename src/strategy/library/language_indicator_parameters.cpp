// The indicator parameters' names and allowed values.
#include "strategy/library/language_indicator_parameters.h"

#include <algorithm>

#include "core/process_wide.h"
#include "core/translator.h"
#include "platform/number_text.h"
#include "strategy/compiler/language_texts.h"
#include "strategy/compiler/run_table.h"

namespace velmar {

namespace {

// Keeps one table of translated parameter names per run and checks constant arguments against the
// header's value sets. The names are reached through a shared pointer and dropped at the end of a
// run, while the value check reads constant sets and needs the table only in so far as its caller
// takes the parameter's name from there.
constexpr std::string_view c_strUnit = "LanguageSymbolTable";

}  // namespace

TIndicatorParameterNames::TIndicatorParameterNames() {
  // Slot i must hold the text of key i, because Name turns a key's position straight into an
  // index.
  for (std::size_t i = 0; i < c_arIndicatorParameterNameKeys.size(); ++i)
    m_arNames[i] = Translate(c_strUnit, c_arIndicatorParameterNameKeys[i], true);
}

const std::string& TIndicatorParameterNames::Name(std::string_view strKey) const {
  const auto found = std::find(c_arIndicatorParameterNameKeys.begin(), c_arIndicatorParameterNameKeys.end(), strKey);
  // A key outside the list goes to the translator on every call instead of the loaded array.
  if (found == c_arIndicatorParameterNameKeys.end()) return Translate(c_strUnit, strKey, true);
  return m_arNames[static_cast<std::size_t>(found - c_arIndicatorParameterNameKeys.begin())];
}

namespace {

struct TIndicatorParameterNamesTable : TRunTable<TIndicatorParameterNames> {
  TIndicatorParameterNamesTable() : TRunTable([] { return TIndicatorParameterNames(); }) {}
};

}  // namespace

std::shared_ptr<const TIndicatorParameterNames> IndicatorParameterNames() {
  return ProcessWide<TIndicatorParameterNamesTable>().Get();
}

void ReleaseIndicatorParameterNames() { ProcessWide<TIndicatorParameterNamesTable>().Release(); }

bool CheckParameterValue(std::int32_t nIndicatorType, std::int32_t nPosition, std::int64_t nValue,
                         const std::string& strParameterName, std::string& strMessage) {
  const TParameterValueSet* allowed = FindParameterValueSet(nIndicatorType, nPosition);
  // Type 17, position 1 allows 0 to 4, so 4 passes and 5 is refused. strMessage is written only on
  // refusal.
  if (!allowed || allowed->Contains(nValue)) return true;
  strMessage = Format(LanguageParserTexts()->InvalidParameterValue, std::to_string(nValue), strParameterName);
  return false;
}

}  // namespace velmar
