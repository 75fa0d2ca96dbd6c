// The texts of one language, with English behind them. Read-only once built, so any thread may use it; code that only
// wants a text calls Translate (core/translator.h), which builds one per language on first use and keeps it for the
// life of the process.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/translator.h"
#include "platform/resources.h"

namespace velmar {

class TTranslator {
 public:
  // Each table is one module, named by its file.
  TTranslator(TVelmarLanguage language, std::span<const TResource> tables);

  // The text lives as long as the translator.
  const std::string& Translate(std::string_view identification, std::string_view key, bool bErrorWindow = true) const;
  // Whether Translate gave the text that stands for a key without one.
  bool IsMissing(const std::string& text) const { return &text == &m_strMissing; }

  TVelmarLanguage Language() const { return m_Language; }
  std::string ToString() const { return LanguageToLocaleStr(m_Language); }

  static bool GetFirstSync();
  static void SetFirstSync(bool value);

 private:
  void PopulateDictionary(const TResource& table);

  TVelmarLanguage m_Language;
  std::unordered_map<std::string, std::string> m_dctTexts;
  const std::string m_strMissing = "DUMMY";
};

}  // namespace velmar
