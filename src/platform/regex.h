// Perl-compatible regular expressions over UTF-8 text. A compiled one is immutable, so threads may share it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"

struct pcre2_real_code_8;

namespace velmar {

VELMAR_EXCEPTION(ERegularExpressionError, Exception);

struct TRegExOptions {
  bool bIgnoreCase = false;
  bool bMultiLine = false;   // ^ and $ match at every line.
  bool bSingleLine = false;  // A dot matches line breaks too.
  bool bNotEmpty = true;     // An empty match does not count.
};

// A stretch of the searched text. `Index` (from 0) and `Length` count UTF-16 units; `nByteOffset` indexes the string.
struct TGroup {
  bool Success = false;
  std::string Value;
  std::size_t Index = 0;
  std::size_t Length = 0;
  std::size_t nByteOffset = 0;
};

struct TMatch : TGroup {
  std::vector<TGroup> Groups;  // The whole match, then one for each group of the pattern; none without a match.
};

class TRegEx {
 public:
  // A faulty pattern throws ERegularExpressionError, and so does a search that exceeds the engine's limits.
  explicit TRegEx(std::string_view pattern, TRegExOptions options = {});

  bool IsMatch(std::string_view text) const;
  TMatch Match(std::string_view text) const;
  std::vector<TMatch> Matches(std::string_view text) const;
  // Every match. In the replacement, $1 or \1 stands for a group (0 to 9), and $$ or \\ for the mark itself.
  std::string Replace(std::string_view text, std::string_view replacement) const;

 private:
  class TSearch;

  std::shared_ptr<pcre2_real_code_8> m_Code;
  bool m_bNotEmpty;
};

// For a pattern that is used once; keep a TRegEx for one that is used often.
bool RegExIsMatch(std::string_view text, std::string_view pattern, TRegExOptions options);
bool RegExMatchesPattern(std::string_view text, std::string_view pattern);
TMatch RegExMatch(std::string_view text, std::string_view pattern);
std::vector<TMatch> RegExMatchText(std::string_view text, std::string_view pattern);
std::string RegExReplace(std::string_view text, std::string_view pattern, std::string_view replacement);

// A pattern that matches the text literally. With wildcards, "*" and "?" become groups, and "**" and "??" are literal.
std::string WildcardToRegEx(std::string_view text, bool wildcards);

}  // namespace velmar
