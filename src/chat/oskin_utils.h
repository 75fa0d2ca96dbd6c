// The display form of a chat text: the text without its markers and link syntax, with the markup spans and the links
// that a renderer draws over it. Positions count UTF-16 units of the display text from 0, both ends inclusive.
// Stateless; any thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmar {

// The marker that made a span: "*", "_", "~" and the backtick, in that order.
enum class TMarkupType : std::uint8_t { mtStar, mtUnderscore, mtTilde, mtBacktick };

struct TMarkupInfo {
  std::uint32_t nStartPosition = 0;
  std::uint32_t nEndPosition = 0;
  TMarkupType mtType = TMarkupType::mtStar;
  std::uint32_t clBgColor = 0;  // 0x00BBGGRR; the parser leaves it 0

  friend bool operator==(const TMarkupInfo&, const TMarkupInfo&) = default;
};

enum class TUrlLocation : std::uint8_t { ulNone, ulBody, ulBottomLink };

struct TMessageURL {
  std::string strTitle;
  std::string strURL;  // the address to open
  std::uint32_t nStartPosition = 0;
  std::uint32_t nEndPosition = 0;
  std::string strScheme;
  std::string strDomain;
  TUrlLocation ulLocation = TUrlLocation::ulNone;
  bool bIsHyperlink = false;  // a markdown link, whose title shows in the text
};

// Why a word was not taken for a link; the values are not consecutive.
enum class TInvalidURLReason : std::uint8_t {
  iurSchemeNotAllowed = 1,
  iurBadScheme = 2,
  iurEmpty = 4,
  iurNotURL = 8,
  iurForbidden = 32,
  iurLocalAddress = 64,
  iurValid = 128,
};

// A set over the values 0 to 135; `iurValid` never goes in.
using TInvalidURLReasons = std::bitset<136>;

// A mentioned user's id to the full name.
using TMentionDictionary = std::map<std::int64_t, std::string>;

class TOskinUtils {
 public:
  TOskinUtils() = delete;

  // The whole parse: markdown links, bare links and markers. The dictionary is accepted and not used.
  static void ParseMessageText(const std::string& text, std::vector<TMarkupInfo>& markup,
                               std::vector<TMessageURL>& urls, std::string& displayText, TInvalidURLReasons& reasons,
                               const TMentionDictionary* mentions = nullptr);
  // The same parse, keeping only the markup and the display text.
  static void ParseMarkup(const std::string& text, std::vector<TMarkupInfo>& markup, std::string& displayText);
  // The word's kind. A word that parses as a URL gives its scheme, host and itself as the address whatever the result;
  // a bare domain gives them only when valid; anything else leaves them empty.
  static TInvalidURLReason ClassifyURL(const std::string& word, std::string& scheme, std::string& domain,
                                       std::string& url);
  // Puts the dictionary's full names in the titles of mention links.
  static void AddFullNameToMention(std::string& text, const TMentionDictionary* mentions);
  // Takes mention syntax that is left out of a display text, with the spans and links over it.
  static void RemoveMentionSyntax(std::string& displayText, std::vector<TMarkupInfo>& markup,
                                  std::vector<TMessageURL>& urls);

  static bool IsTopLevelDomain(const std::string& label);
};

}  // namespace velmar
