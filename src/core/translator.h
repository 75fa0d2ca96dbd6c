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

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TVelmarLanguage, std::uint8_t, PT_BR, EN_US, ES_ES);

// The text stays valid for the life of the process. A key that no table has gives "DUMMY" and an error line, and with
// `bErrorWindow` a usage statistic too.
const std::string& Translate(std::string_view identification, std::string_view key, bool bErrorWindow = true);

class TTranslator;

namespace translator_detail {

// The translator in use and its language, one of each language for the life of the process.
struct TInUse {
  TVelmarLanguage Language;
  const TTranslator* pTranslator;
};
// None before the first use, and after ReleaseTranslator. The language is read from it in line, as every date asks.
inline constinit std::atomic<const TInUse*> g_InUse = nullptr;

// The language of the translator chosen from the registry, where none is in use yet.
TVelmarLanguage ChosenLanguage();

}  // namespace translator_detail

// The language of Translate: read from the registry at first use, and fixed until ReleaseTranslator.
inline TVelmarLanguage CurrentLanguage() {
  const translator_detail::TInUse* inUse = translator_detail::g_InUse;
  return inUse ? inUse->Language : translator_detail::ChosenLanguage();
}
// Fixes the language without asking the registry.
void UseLanguage(TVelmarLanguage language);
// Ends a run: the next use reads the registry again.
void ReleaseTranslator();

// A text that its caller keeps: looked up at its first use, and again only once the language in use has changed, which
// one atomic load tells. Only for keys that the tables have, since a missing key is reported at its first lookup
// alone. Not to be shared between threads: keep one a thread, e.g. `thread_local constinit`.
class TKeptText {
 public:
  constexpr TKeptText(std::string_view identification, std::string_view key)
      : m_Identification(identification), m_Key(key) {}

  const std::string& Get() {
    // Read before the lookup, so that a change of language during it is seen at the next use.
    const translator_detail::TInUse* inUse = translator_detail::g_InUse.load(std::memory_order_acquire);
    if (inUse == nullptr || inUse != m_pInUse) {
      m_pText = &Translate(m_Identification, m_Key);
      m_pInUse = inUse;
    }
    return *m_pText;
  }

 private:
  std::string_view m_Identification;
  std::string_view m_Key;
  const translator_detail::TInUse* m_pInUse = nullptr;
  const std::string* m_pText = nullptr;
};

TVelmarLanguage GetLanguageFromRegistry();
// "pt-BR", "en-US", "es-ES" or "UNKNOWN".
std::string LanguageToLocaleStr(TVelmarLanguage language);
std::string LanguageToDisplayStr(TVelmarLanguage language);

}  // namespace velmar
