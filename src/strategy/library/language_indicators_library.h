// The user texts of the indicators and colouring rules that come with the language as programs: for each its name, a
// display name for some, and a one-line summary, in the translator's language, and the name of their category. Built
// on first use and read-only afterwards; any thread may read them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmar {

struct TLibraryIndicatorTexts {
  std::string strId;
  std::string strName;
  std::string strPrettyName;  // empty for an entry without a display name
  std::string strSummary;     // empty for the samples and strategies that are not translated
};

class TLanguageIndicatorsLibraryTexts {
 public:
  TLanguageIndicatorsLibraryTexts();

  const std::string& Category() const { return m_strCategory; }
  // The translated entries first, then the fixed ones, each in its order.
  const std::vector<TLibraryIndicatorTexts>& Entries() const { return m_lstEntries; }
  // Null for an identifier that the library does not carry.
  const TLibraryIndicatorTexts* Find(std::string_view strId) const;

 private:
  std::string m_strCategory;
  std::vector<TLibraryIndicatorTexts> m_lstEntries;
};

std::shared_ptr<const TLanguageIndicatorsLibraryTexts> LanguageIndicatorsLibraryTexts();
// The end of a run: the texts are fetched again, in the language of the next run.
void ReleaseLanguageIndicatorsLibraryTexts();

}  // namespace velmar
