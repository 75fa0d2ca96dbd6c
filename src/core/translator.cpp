/*
 * Finds texts by module and key in the language in use. The language comes from the registry at
 * the first request, or from UseLanguage, and g_InUse points to it together with its translator,
 * which is built on first use and then kept. A lookup asks the thread's list of recent texts
 * first, then the dictionary, where module and key are joined in lower case. The dictionaries do
 * not change after construction and g_InUse is atomic, so these lookups take no lock. Code that
 * changes g_InUse also updates the hook that gives the components their texts.
 */
#include "core/translator.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "core/component_support.h"
#include "core/guarded.h"
#include "core/translation_tables.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TVelmarLanguage;

constexpr std::string_view c_strLanguageKey = R"(Software\Brivanto\VelmarDLL\1.0\)";
constexpr std::string_view c_strFirstSyncValue = "FirstSyncLanguage";

using translator_detail::g_InUse;
using translator_detail::TInUse;

constinit std::atomic<bool> g_bLanguageProblemLogged = false;

std::string DictionaryKey(std::string_view module, std::string_view key) {
  return AnsiLowerCase(module) + '.' + AnsiLowerCase(key);
}

// The texts of one line, in the order English, Portuguese, Spanish.
std::vector<std::string> SplitColumns(std::string_view line) {
  // Starts with one column, so even an empty line has a front() for TextOf. The line a\|b|c gives
  // the texts a|b and c; a backslash before anything else stays for Unescape.
  std::vector<std::string> columns(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.substr(i, 2) == "\\|") {
      columns.back() += line[++i];
    } else if (line[i] == '|') {
      columns.emplace_back();
    } else {
      columns.back() += line[i];
    }
  }
  return columns;
}

std::string Unescape(std::string_view text) {
  // The quotes let a text keep blanks at its ends, which the trimming before this would cut off.
  // The size test keeps a lone quote from counting as both.
  if (text.size() >= 2 && text.starts_with('"') && text.ends_with('"')) text = text.substr(1, text.size() - 2);
  return ReplaceStr(text, "\\n", "\r\n");
}

std::string TextOf(std::string_view line, TVelmarLanguage language) {
  const std::vector<std::string> columns = SplitColumns(line);
  const std::size_t column = language == PT_BR ? 1 : language == ES_ES ? 2 : 0;
  const std::string_view own = column < columns.size() ? TrimView(columns[column]) : "";
  // A column that is absent or blank falls back to English: Buy|Comprar read for Spanish gives
  // Buy.
  return Unescape(own.empty() ? TrimView(columns.front()) : own);
}

// Never destroyed, because callers keep the texts.
template <TVelmarLanguage Language>
const TInUse& Embedded() {
  static const TInUse inUse{Language, new TTranslator(Language, ListResources("translations"))};
  return inUse;
}

const TInUse& InUseOf(TVelmarLanguage language) {
  switch (language) {
    case PT_BR: return Embedded<PT_BR>();
    case ES_ES: return Embedded<ES_ES>();
    default: return Embedded<EN_US>();
  }
}

// The components get their texts from the translator in use.
void InstallComponentsTranslateHook(const TTranslator& translator) {
  SetComponentsTranslateEvent(
      translator.Language(), &translator,
      [](const TTranslator* owner, std::string_view identification, std::string_view key, std::string& text,
         bool bErrorWindow) { text = owner->Translate(identification, key, bErrorWindow); });
}

// No lock is held here: a registry failure is reported with a date, whose format is itself a translated text.
const TInUse& CurrentInUse() {
  if (!g_InUse) {
    const TInUse* none = nullptr;
    const TInUse& chosen = InUseOf(GetLanguageFromRegistry());
    // Threads may choose at the same time, or UseLanguage may get in between. Only the thread that
    // replaces null installs the hook here; the others take what is there.
    if (g_InUse.compare_exchange_strong(none, &chosen)) InstallComponentsTranslateHook(*chosen.pTranslator);
  }
  const TInUse* inUse = g_InUse;
  // Null again means that ReleaseTranslator ran since the exchange, so the choice starts over.
  return inUse ? *inUse : CurrentInUse();
}

const TTranslator& CurrentTranslator() { return *CurrentInUse().pTranslator; }

// Has a guard of its own so that a failed read gives English, where the caller's default is
// Portuguese.
TVelmarLanguage ReadPreferredLanguage(const TRegIniFile& registry, int fallback) {
  TVelmarLanguage language = EN_US;
  Guarded(
      [&] {
        const int value = registry.ReadInteger("Preferences", "Language", fallback);
        // The range test relies on PT_BR being the lowest and ES_ES the highest value, with no
        // gaps between.
        if (value >= Ord(PT_BR) && value <= Ord(ES_ES)) {
          language = static_cast<TVelmarLanguage>(value);
        } else if (!g_bLanguageProblemLogged.exchange(true)) {
          AppendLogError("TTranslator.GetLanguageFromRegistry: Idioma do registro fora do range ({})", value);
        }
      },
      [](const std::string& error) {
        if (!g_bLanguageProblemLogged.exchange(true)) {
          TExceptionObject::SilentException(nullptr,
                                            "TTranslator.GetLanguageFromRegistry: Exception lendo registro: " + error);
        }
      });
  return language;
}

// The texts that a thread found last, by their module and key as asked: a lookup builds the dictionary's key in lower
// case and searches for it, and the lines of every order ask for the same few texts. Only for the library's own
// translators, which live as long as the process, and only texts that were found, so that a missing key is reported
// at every lookup. Of a trivial type, so that it is there to the thread's very end.
class TRecentTexts {
 public:
  const std::string* Find(const TTranslator& translator, std::string_view identification, std::string_view key) const {
    for (const TEntry& entry : m_arEntries) {
      // The translator is part of the match, so after a change of language the old entries simply
      // stop fitting. Names are compared by exact case: a key asked for as Title and as TITLE
      // takes two entries.
      if (entry.pTranslator == &translator && entry.Identification() == identification && entry.Key() == key)
        return entry.pText;
    }
    return nullptr;
  }

  // The name is copied, because the caller's views may not last; of the text just the address is
  // kept. Entries are reused in turn, so the ninth text overwrites the first. Call it only after
  // Find has failed, or a text takes up two entries.
  void Keep(const TTranslator& translator, std::string_view identification, std::string_view key,
            const std::string& text) {
    if (identification.size() + key.size() > c_nLongestName) return;
    TEntry& entry = m_arEntries[m_nNext];
    m_nNext = (m_nNext + 1) % m_arEntries.size();
    entry.pTranslator = &translator;
    entry.pText = &text;
    entry.nIdentification = static_cast<std::uint8_t>(identification.size());
    entry.nKey = static_cast<std::uint8_t>(key.size());
    std::ranges::copy(key, std::ranges::copy(identification, entry.arName.begin()).out);
  }

 private:
  // Must stay within 255, because the two lengths are stored in single bytes.
  static constexpr std::size_t c_nLongestName = 96;

  struct TEntry {
    std::string_view Identification() const { return {arName.data(), nIdentification}; }
    std::string_view Key() const { return {arName.data() + nIdentification, nKey}; }

    const TTranslator* pTranslator = nullptr;  // none: the entry is free
    const std::string* pText = nullptr;
    std::uint8_t nIdentification = 0;
    std::uint8_t nKey = 0;
    std::array<char, c_nLongestName> arName{};
  };

  std::array<TEntry, 8> m_arEntries{};
  std::size_t m_nNext = 0;
};
thread_local constinit TRecentTexts t_RecentTexts;

}  // namespace

TTranslator::TTranslator(TVelmarLanguage language, std::span<const TResource> tables) : m_Language(language) {
  for (const TResource& table : tables) PopulateDictionary(table);
}

void TTranslator::PopulateDictionary(const TResource& table) {
  // A table named orders.txt with the line Title = Buy|Comprar yields the key orders.title.
  const std::string module = ChangeFileExt(ExtractFileName(table.strName), "");
  for (const std::string& line : SplitLines(table.strContent)) {
    const std::string_view entry = TrimView(line);
    if (entry.empty() || entry.starts_with('#')) continue;
    const std::size_t equals = entry.find('=');
    if (equals == entry.npos) {
      AppendLogError("TTranslator.PopulateDictionary : {}", table.strName);
      continue;
    }
    // The first entry for a key wins over later ones, even across tables that share a module name.
    m_dctTexts.try_emplace(DictionaryKey(module, TrimView(entry.substr(0, equals))),
                           TextOf(entry.substr(equals + 1), m_Language));
  }
}

const std::string& TTranslator::Translate(std::string_view identification, std::string_view key,
                                          bool bErrorWindow) const {
  const std::string name = DictionaryKey(identification, key);
  const auto item = m_dctTexts.find(name);
  // An entry with an empty text fails like an absent key, but only an absent key outside English
  // logs the extra line below.
  if (item != m_dctTexts.end() && !item->second.empty()) return item->second;

  if (item == m_dctTexts.end() && m_Language != EN_US) {
    AppendLogError("Translator.Translate: {} Lang={}", name, Ord(m_Language));
  }
  AppendLogError("Translator.Translate: FAILED {} Lang={}", name, Ord(m_Language));
  if (bErrorWindow) SendStatistic(TVelmarStatisticType::stTranslationFail, fmt::format("{}.{}", identification, key));
  // Has to be the member itself and not a copy, since IsMissing compares addresses; a real text
  // that reads the same is not mistaken for it.
  return m_strMissing;
}

bool TTranslator::GetFirstSync() { return TRegIniFile(c_strLanguageKey).ReadBool("", c_strFirstSyncValue, true); }

void TTranslator::SetFirstSync(bool value) { TRegIniFile(c_strLanguageKey).WriteBool("", c_strFirstSyncValue, value); }

const std::string& Translate(std::string_view identification, std::string_view key, bool bErrorWindow) {
  const TTranslator& translator = CurrentTranslator();
  if (const std::string* text = t_RecentTexts.Find(translator, identification, key)) return *text;
  const std::string& text = translator.Translate(identification, key, bErrorWindow);
  if (!translator.IsMissing(text)) t_RecentTexts.Keep(translator, identification, key, text);
  return text;
}

TVelmarLanguage translator_detail::ChosenLanguage() { return CurrentInUse().Language; }

// The translator is complete before g_InUse points to it. Nothing is written to the registry, so
// the choice lasts no longer than the process.
void UseLanguage(TVelmarLanguage language) {
  const TInUse& chosen = InUseOf(language);
  g_InUse = &chosen;
  InstallComponentsTranslateHook(*chosen.pTranslator);
}

// Only the choice is dropped: texts already handed out stay valid, and the next lookup picks a
// language from the registry again.
void ReleaseTranslator() {
  g_InUse = nullptr;
  SetComponentsTranslateEvent(TVelmarLanguage::PT_BR, nullptr, {});
}

TVelmarLanguage GetLanguageFromRegistry() {
  bool bOpened = false;
  // Stays the answer when the key does not exist or cannot be opened. Otherwise the value Language
  // decides, and without it the low byte of Language2: 0x0102 gives 2.
  TVelmarLanguage language = PT_BR;
  Guarded(
      [&] {
        // Opening the key would create it, and asking for a text should write nothing.
        if (!TRegistryKey(c_strLanguageKey).Exists()) return;
        const TRegIniFile registry(c_strLanguageKey);
        bOpened = true;
        language = ReadPreferredLanguage(registry, registry.ReadInteger("Default", "Language2", 0) & 0xFF);
      },
      [&](const std::string& error) {
        AppendLogError("TTranslator Initialization error Path={} RegObjectNil={} Error={}", c_strLanguageKey,
                       BoolToLogText(!bOpened), error);
      });
  return language;
}

std::string LanguageToLocaleStr(TVelmarLanguage language) {
  switch (language) {
    case PT_BR: return "pt-BR";
    case EN_US: return "en-US";
    case ES_ES: return "es-ES";
  }
  return "UNKNOWN";
}

std::string LanguageToDisplayStr(TVelmarLanguage language) {
  switch (language) {
    case PT_BR: return "Português (Brasil)";
    case EN_US: return "English (United States)";
    case ES_ES: return "Español (España)";
  }
  return "UNKNOWN";
}

}  // namespace velmar
