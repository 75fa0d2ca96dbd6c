// User texts by module and key, in the language that the registry names. Usable from any thread.
//
// A module's texts are in resources/translations/<Module>.txt, one key to a line:
//
//   # A comment
//   Other = Other | Outros | Otros
//   Expired = %d days ago\nSee the help | Há %d dias\nVeja a ajuda
//   Separator = " and "
//
// The order is English, Portuguese, Spanish, and a text that is left out is the English one. \n is a line break and
// \| a bar; double quotes around a text keep its outer blanks. Modules and keys match without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TVelmarLanguage, std::uint8_t, PT_BR, EN_US, ES_ES);

// The text stays valid for the life of the process. A key that no table has gives "DUMMY" and an error line, and with
// `bErrorWindow` a usage statistic too.
const std::string& Translate(std::string_view identification, std::string_view key, bool bErrorWindow = true);

// The language of Translate: read from the registry at first use, and fixed until ReleaseTranslator.
TVelmarLanguage CurrentLanguage();
// Fixes the language without asking the registry.
void UseLanguage(TVelmarLanguage language);
// Ends a run: the next use reads the registry again.
void ReleaseTranslator();

TVelmarLanguage GetLanguageFromRegistry();
// "pt-BR", "en-US", "es-ES" or "UNKNOWN".
std::string LanguageToLocaleStr(TVelmarLanguage language);
std::string LanguageToDisplayStr(TVelmarLanguage language);

}  // namespace velmar
