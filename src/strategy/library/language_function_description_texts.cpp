/*
 * Provides the translated texts for program descriptions as one shared, read-only set. A request
 * goes to a process-wide run table, which gets its content from FetchTexts, and the caller
 * receives shared ownership.
 */
#include "strategy/library/language_function_description_texts.h"

#include "core/process_wide.h"
#include "core/translator.h"
#include "strategy/compiler/run_table.h"

namespace velmar {
namespace {

TLanguageFunctionDescriptionTexts FetchTexts() {
  // The keys must match the translation entries letter for letter.
  const auto text = [](std::string_view key) { return Translate("LanguageFunctionDescriptionU", key); };
  return {.Yes = text("Yes"),
          .No = text("No"),
          .File = text("File"),
          .User = text("User"),
          .Math = text("Math"),
          .Examples = text("Examples"),
          .ErrorNotExist = text("ErrorNotExist"),
          .ErrorEmpty = text("ErrorEmpty"),
          .ErrorCompiledVersion = text("ErrorCompiledVersion"),
          .ErrorFileVersion = text("ErrorFileVersion"),
          .ErrorDefault = text("ErrorDefault"),
          .EmptySaveBlocked = text("EmptySaveBlocked"),
          .AtualizeParaAVersaoB = text("AtualizeParaAVersaoB")};
}

struct TDescriptionTexts : TRunTable<TLanguageFunctionDescriptionTexts> {
  TDescriptionTexts() : TRunTable(FetchTexts) {}
};

}  // namespace

std::shared_ptr<const TLanguageFunctionDescriptionTexts> LanguageFunctionDescriptionTexts() {
  return ProcessWide<TDescriptionTexts>().Get();
}

// A caller that still holds the pointer from LanguageFunctionDescriptionTexts keeps its set alive
// beyond this call.
void ReleaseFunctionDescriptionTexts() { ProcessWide<TDescriptionTexts>().Release(); }

}  // namespace velmar
