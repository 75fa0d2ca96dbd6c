/*
 * Fetches the compiler's messages through Translate and hands them out as shared read-only tables.
 * LanguageLexerTexts and LanguageParserTexts each ask a process-wide table whose fetch function is
 * bound in its constructor, and ReleaseLanguageTables drops those tables along with other shared
 * tables of the language.
 */
#include "strategy/compiler/language_texts.h"

#include "core/process_wide.h"
#include "core/translator.h"
#include "strategy/compiler/language_keywords.h"
#include "strategy/compiler/run_table.h"
#include "strategy/library/language_basic_library.h"
#include "strategy/library/language_function_description_texts.h"
#include "strategy/library/language_indicator_parameters.h"
#include "strategy/library/language_indicators_library.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {
namespace {

TLanguageLexerTexts FetchLexerTexts() {
  return {.IllegalChar = Translate("LanguageLexerU", "IllegalChar"),
          .WarningEndStreamWithinComment = Translate("LanguageLexerU", "WarningEndStreamWithinComment")};
}

TLanguageParserTexts FetchParserTexts() {
  TLanguageParserTexts texts;
// The key serves both as the field name and, made a string, as the translator key, so renaming one
// in the list also changes the text looked up.
#define VELMAR_PARSER_TEXT_FETCH(key) texts.key = Translate("LanguageParserU", #key);
  VELMAR_PARSER_TEXT_KEYS(VELMAR_PARSER_TEXT_FETCH)
#undef VELMAR_PARSER_TEXT_FETCH
  return texts;
}

// A type of its own with a default constructor, so that ProcessWide can be asked for the table by
// type alone.
struct TLexerTexts : TRunTable<TLanguageLexerTexts> {
  TLexerTexts() : TRunTable(FetchLexerTexts) {}
};

struct TParserTexts : TRunTable<TLanguageParserTexts> {
  TParserTexts() : TRunTable(FetchParserTexts) {}
};

}  // namespace

std::shared_ptr<const TLanguageLexerTexts> LanguageLexerTexts() { return ProcessWide<TLexerTexts>().Get(); }

std::shared_ptr<const TLanguageParserTexts> LanguageParserTexts() { return ProcessWide<TParserTexts>().Get(); }

void ReleaseLanguageTables() {
  // The registered language holds the built-in descriptions, which hold the library's texts.
  ReleaseRegisteredLanguage();
  ReleaseBasicLibrary();
  ReleaseIndicatorParameterNames();
  ReleaseLanguageIndicatorsLibraryTexts();
  ReleaseFunctionDescriptionTexts();
  ReleaseLanguageVMTexts();
  ProcessWide<TParserTexts>().Release();
  ProcessWide<TLexerTexts>().Release();
}

}  // namespace velmar
