/*
 * Turns a chat text into plain display text with spans and links positioned in it. The edited text
 * is held in UTF-16 units, which the positions count, while patterns and address tests take UTF-8.
 * ParseMessageText shrinks markdown links to their titles, then finds bare addresses, then turns
 * markers into spans; a step that shortens the text also moves the positions recorded before it.
 * ClassifyURL decides for the first two steps what is a link. AddFullNameToMention belongs before
 * a parse and RemoveMentionSyntax after one.
 */
#include "chat/oskin_utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "core/guarded.h"
#include "logging/silent_error.h"
#include "platform/encodings.h"
#include "platform/regex.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TInvalidURLReason;

// The parentheses belong to the macro, so every pattern that uses it gains a capture group. In
// AddFullNameToMention that is group 3, which makes the user id group 4.
#define VELMAR_MENTION_WORDS "(marlow|velmar|orrin|tessel|quillon|halvard|mention)"

// A marker's index here is cast to TMarkupType and also picks its slot in `open` in ParseMarkers,
// so the order has to match the enum.
constexpr std::u16string_view c_strMarkers = u"*_~`";
constexpr std::size_t c_nBacktick = 3;
// The characters stripped from the start of a word before it is classified as an address (not the backtick).
constexpr std::u16string_view c_strStripped = u"*_~()";
// The limits of the URL cracker's parts, in UTF-16 units.
constexpr std::size_t c_nMaxScheme = 32;
constexpr std::size_t c_nMaxHost = 256;
constexpr std::size_t c_nMaxPath = 2048;

// Each separator is one unit, which ScanURLs relies on when it steps over it. A tab is not one of
// them.
bool IsSeparator(char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\r' || c == u'\n'; }

std::size_t Units(std::string_view text) { return Utf8ToUtf16(text).size(); }

// The parts of a URL in the generic syntax: the scheme before the first colon, the host of the authority after "//"
// without user and port, and the rest as the path, with %XX escapes decoded.
struct TCrackedURL {
  std::string strScheme;
  std::string strHost;
  std::string strPath;
};

// An escape needs two hex digits: "%41" gives "A", while "%4g" and a final "%" stay as they are.
std::string DecodeEscapes(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint8_t code = 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, code, 16).ptr == text.data() + i + 3) {
      decoded += static_cast<char>(code);
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::optional<TCrackedURL> CrackURL(std::string_view word) {
  const std::size_t colon = word.find(':');
  if (colon == word.npos) return std::nullopt;
  TCrackedURL url{Trim(word.substr(0, colon)), {}, {}};
  std::string_view rest = word.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    if (const std::size_t at = authority.rfind('@'); at != authority.npos) authority.remove_prefix(at + 1);
    // A colon inside the brackets of an IPv6 host starts no port: "[::1]" stays whole, "[::1]:443"
    // loses ":443".
    const std::size_t bracket = authority.rfind(']');
    if (const std::size_t port = authority.rfind(':');
        port != authority.npos && (bracket == authority.npos || port > bracket)) {
      authority = authority.substr(0, port);
    }
    url.strHost = DecodeEscapes(authority);
    rest.remove_prefix(end);
  }
  url.strPath = DecodeEscapes(rest);
  if (Units(url.strScheme) > c_nMaxScheme || Units(url.strHost) > c_nMaxHost || Units(url.strPath) > c_nMaxPath) {
    return std::nullopt;
  }
  return url;
}

bool IsAllowedScheme(const std::string& scheme) {
  static const TRegEx mention("^" VELMAR_MENTION_WORDS "$");
  return scheme == "https" || scheme == "mailto" || mention.IsMatch(scheme);
}

bool IsMalformedMention(const std::string& word) {
  static const TRegEx mention(VELMAR_MENTION_WORDS ":user");
  static const TRegEx wellFormed("(?<!:)" VELMAR_MENTION_WORDS ":user\\b:\\d+");
  return mention.IsMatch(word) && !wellFormed.IsMatch(word);
}

bool IsLocalHost(const std::string& host) {
  static const TRegEx dotted(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
  return dotted.IsMatch(host) || LowerCase(host).starts_with("localhost");
}

// The known top-level domains, sorted by UTF-16 units.
const std::vector<std::u16string>& TopLevelDomains() {
  // Loaded on first use and never freed, so it outlives other statics. The order comes from the
  // resource, and the binary search depends on it. Without the resource the list is empty and no
  // bare domain becomes a link.
  static const std::vector<std::u16string>& domains = *[] {
    auto* list = new std::vector<std::u16string>;
    for (const auto& line : SplitLines(FindResource("chat/top_level_domains.txt").value_or(""))) {
      if (!line.empty()) list->push_back(Utf8ToUtf16(line));
    }
    return list;
  }();
  return domains;
}

// The lower case of the ASCII letters; other scripts' names are stored as they are written.
std::string LowerLabel(std::string_view label) { return LowerCase(label); }

std::u16string ToUnits(std::string_view text) { return Utf8ToUtf16(text); }
std::string FromUnits(std::u16string_view text) { return Utf16ToUtf8(text); }

// Both ends of a link move left, neither below 0.
void MoveLeft(TMessageURL& link, std::uint32_t by) {
  link.nStartPosition = link.nStartPosition > by ? link.nStartPosition - by : 0;
  link.nEndPosition = link.nEndPosition > by ? link.nEndPosition - by : 0;
}

// Step 1: markdown links whose target is a valid address become their titles.
void ParseMarkdownLinks(std::u16string& text, std::vector<TMessageURL>& urls) {
  static const TRegEx pattern(R"(\[([^\]]+)\]\(([^\\\)]+)(?<!\\)\))");
  const auto matches = pattern.Matches(FromUnits(text));
  // Going from the last match to the first keeps the indexes of the remaining matches right while
  // the text shrinks. Each link already recorded therefore lies to the right of this match and
  // moves by the full shift.
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    const TGroup& title = match->Groups[1];
    std::string scheme, domain, url;
    if (TOskinUtils::ClassifyURL(match->Groups[2].Value, scheme, domain, url) != iurValid) continue;
    const auto shift = static_cast<std::uint32_t>(match->Length - title.Length);
    for (auto& link : urls) MoveLeft(link, shift);
    const auto start = static_cast<std::uint32_t>(match->Index);
    urls.push_back({.strURL = url,
                    .nStartPosition = start,
                    .nEndPosition = static_cast<std::uint32_t>(start + title.Length - 1),
                    .strScheme = scheme,
                    .strDomain = domain,
                    .ulLocation = TUrlLocation::ulBody,
                    .bIsHyperlink = true});
    text.replace(match->Index, match->Length, ToUnits(title.Value));
  }
}

// Step 2: words that are addresses by themselves.
void ScanURLs(const std::u16string& text, std::vector<TMessageURL>& urls, TInvalidURLReasons& reasons) {
  reasons.reset();
  // Equals `begin` at the top of each turn; whatever is stripped or cut from a word has to be
  // added back to keep it so.
  std::size_t offset = 0;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = begin;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::u16string word = text.substr(begin, end - begin);
    begin = end + 1;
    const std::size_t stripped = std::min(word.find_first_not_of(c_strStripped), word.size());
    word.erase(0, stripped);
    offset += stripped;
    std::size_t cut = 0;
    if (!word.empty() && word.back() == u')') {
      // Balanced parentheses inside an address stay; the ones around it do not.
      const std::size_t last = word.find_last_not_of(u')');
      const std::size_t k = last == word.npos ? 0 : last + 1;
      const auto opening = static_cast<std::size_t>(std::count(word.begin(), word.begin() + k, u'('));
      if (word.size() >= k + 1 + opening) {
        cut = word.size() - (k + opening);
        word.resize(k + opening);
      }
    }
    std::string scheme, domain, url;
    const auto result = TOskinUtils::ClassifyURL(FromUnits(word), scheme, domain, url);
    if (result == iurValid) {
      urls.push_back({.strURL = url,
                      .nStartPosition = static_cast<std::uint32_t>(offset),
                      .nEndPosition = static_cast<std::uint32_t>(offset + word.size() - 1),
                      .strScheme = scheme,
                      .strDomain = domain,
                      .ulLocation = TUrlLocation::ulBody});
    } else {
      reasons.set(static_cast<std::size_t>(result));
    }
    offset += word.size() + cut + 1;
  }
}

// Titles of markdown links do not count, so markers within a title can still make spans.
bool InsideBareLink(const std::vector<TMessageURL>& urls, std::size_t position) {
  return std::ranges::any_of(urls, [&](const TMessageURL& link) {
    return !link.bIsHyperlink && link.nStartPosition <= position && position <= link.nEndPosition;
  });
}

// A position moves with the removal of the two markers of a span from s to e.
void Lower(std::uint32_t& p, std::uint32_t s, std::uint32_t e) {
  // In "a *bc* d" s is 2 and e is 3: the "d" at 7 drops to 6 for the opening marker and, still
  // beyond e, to 5 for the closing one.
  if (p > 0 && p >= s) --p;
  if (s != e && p > 0 && p > e) --p;
}

// Step 3: markers become spans and escapes lose their backslash; nothing inside a bare link is a marker.
std::u16string ParseMarkers(const std::u16string& input, std::vector<TMarkupInfo>& markup,
                            std::vector<TMessageURL>& urls) {
  std::u16string output;
  std::array<std::optional<std::uint32_t>, 4> open;
  std::uint32_t escapes = 0;
  bool escaped = false;
  for (std::size_t i = 1; i <= input.size(); ++i) {
    const char16_t c = input[i - 1];
    output.push_back(c);
    if (InsideBareLink(urls, i - 1)) continue;
    // The backslash goes whatever character follows, and that character is no marker. The flag
    // stops an escaped backslash from escaping in turn: of two backslashes and a star, one
    // backslash shows and the star is a marker.
    if (output.size() >= 2 && output[output.size() - 2] == u'\\' && !escaped) {
      output.erase(output.size() - 2, 1);
      ++escapes;
      escaped = true;
      for (auto& link : urls) {
        if (link.nStartPosition < i - escapes) continue;
        if (link.nStartPosition > 0) --link.nStartPosition;
        if (link.nEndPosition > 0) --link.nEndPosition;
      }
      continue;
    }
    escaped = false;
    const std::size_t kind = c_strMarkers.find(c);
    if (kind == c_strMarkers.npos) continue;
    // A marker right after the same marker is text. This leaves at least one unit between the ends
    // of a span, so `e` below cannot fall under `s`.
    if (output.size() >= 2 && output[output.size() - 2] == c) continue;
    // An open backtick makes the other markers text, to the end of the input if it is never
    // closed.
    if (kind != c_nBacktick && open[c_nBacktick]) continue;
    if (!open[kind]) {
      open[kind] = static_cast<std::uint32_t>(output.size() - 1);
      continue;
    }
    const std::uint32_t s = *open[kind];
    // The output still holds both markers: "a *bc*" has 6 units, so e is 3, the place of "c" once
    // the opening marker is gone.
    const auto e = static_cast<std::uint32_t>(output.size() - 3);
    const std::size_t before = markup.size();
    markup.push_back({s, e, static_cast<TMarkupType>(kind), 0});
    output.pop_back();
    output.erase(s, 1);
    open[kind].reset();
    for (auto& link : urls) {
      Lower(link.nStartPosition, s, e);
      Lower(link.nEndPosition, s, e);
    }
    // Other kinds may be open across this span; with a stale position their own close would erase
    // the wrong unit.
    for (auto& other : open) {
      if (other) Lower(*other, s, e);
    }
    for (std::size_t j = 0; j < before; ++j) {
      Lower(markup[j].nStartPosition, s, e);
      Lower(markup[j].nEndPosition, s, e);
    }
  }
  return output;
}

// Removes each match, from the last, and the spans and links that started where it stood.
template <class Range>
void RemoveRanges(std::vector<Range>& ranges, std::uint32_t q, std::uint32_t length) {
  // Backward, so that an erase does not shift the items still to be visited.
  for (auto item = ranges.size(); item-- > 0;) {
    auto& range = ranges[item];
    if (range.nStartPosition == q) {
      ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(item));
    } else if (range.nStartPosition > q && range.nStartPosition >= length) {
      range.nStartPosition -= length;
      range.nEndPosition = range.nEndPosition >= length ? range.nEndPosition - length : 0;
    }
  }
}

void RemovePass(std::u16string& text, const TRegEx& pattern, std::uint32_t offset, std::vector<TMarkupInfo>& markup,
                std::vector<TMessageURL>& urls) {
  const auto matches = pattern.Matches(FromUnits(text));
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    text.erase(match->Index, match->Length);
    const auto q = static_cast<std::uint32_t>(match->Index) + offset;
    const auto length = static_cast<std::uint32_t>(match->Length);
    RemoveRanges(markup, q, length);
    RemoveRanges(urls, q, length);
  }
}

}  // namespace

bool TOskinUtils::IsTopLevelDomain(const std::string& label) {
  const auto& domains = TopLevelDomains();
  return std::binary_search(domains.begin(), domains.end(), Utf8ToUtf16(label));
}

TInvalidURLReason TOskinUtils::ClassifyURL(const std::string& word, std::string& scheme, std::string& domain,
                                           std::string& url) {
  scheme.clear();
  domain.clear();
  url.clear();
  if (const auto cracked = CrackURL(word)) {
    scheme = cracked->strScheme;
    domain = Trim(cracked->strHost);
    url = word;
    if (scheme.empty() || IsDigit(scheme[0])) return iurBadScheme;
    if (domain.empty() && Trim(cracked->strPath).empty()) return iurEmpty;
    if (scheme == "file") return iurForbidden;
    if (!IsAllowedScheme(scheme) || IsMalformedMention(word)) return iurSchemeNotAllowed;
    return IsLocalHost(domain) ? iurLocalAddress : iurValid;
  }
  // The cracker has already handled shorter words with a colon, so this catches only "file:"
  // addresses over its limits.
  static const TRegEx fileText("^file:[^ ]+$", {.bIgnoreCase = true});
  if (fileText.IsMatch(word)) return iurForbidden;
  static const TRegEx bareDomain(R"(\b([^\/]+[^.]\.([^\/?]+))(.+)?\b)");
  static const TRegEx escapedLink(R"(\\\[[^\]]+\]\\\([^)]+\))");
  const TMatch match = bareDomain.Match(word);
  if (!match.Success || escapedLink.IsMatch(word) || !IsTopLevelDomain(LowerLabel(match.Groups[2].Value))) {
    return iurNotURL;
  }
  if (ContainsStr(match.Groups[1].Value, "@")) {
    scheme = "mailto";
    domain = match.Value;
    url = "mailto:" + match.Value;
  } else {
    scheme = "https";
    domain = match.Groups[1].Value;
    url = "https://" + match.Value;
  }
  return iurValid;
}

// `text` is converted before `displayText` is written, so the two may be the same string.
// Addresses are found before markers, so that ParseMarkers can tell an address's underscores from
// markup.
void TOskinUtils::ParseMessageText(const std::string& text, std::vector<TMarkupInfo>& markup,
                                   std::vector<TMessageURL>& urls, std::string& displayText,
                                   TInvalidURLReasons& reasons, const TMentionDictionary*) {
  markup.clear();
  urls.clear();
  std::u16string units = ToUnits(text);
  ParseMarkdownLinks(units, urls);
  ScanURLs(units, urls, reasons);
  displayText = FromUnits(ParseMarkers(units, markup, urls));
}

// Needs the links although it drops them, because they keep marker characters inside addresses out
// of the markup.
void TOskinUtils::ParseMarkup(const std::string& text, std::vector<TMarkupInfo>& markup, std::string& displayText) {
  std::vector<TMessageURL> urls;
  TInvalidURLReasons reasons;
  ParseMessageText(text, markup, urls, displayText, reasons);
}

// Works on the raw text, since a parse reduces a valid mention link to its title. If 7 maps to
// "N", "[x](marlow:user:7)" becomes "[N](marlow:user:7)"; a null dictionary or an unknown id
// changes nothing.
void TOskinUtils::AddFullNameToMention(std::string& text, const TMentionDictionary* mentions) {
  if (!mentions) return;
  Guarded(
      [&] {
        static const TRegEx pattern(R"(\[(?<!\\)([^[\]]*?)\]\(()" VELMAR_MENTION_WORDS R"(:user:(\d+))\))");
        std::u16string units = ToUnits(text);
        const auto matches = pattern.Matches(text);
        for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
          const std::string& digits = match->Groups[4].Value;
          std::int64_t id = 0;
          if (std::from_chars(digits.data(), digits.data() + digits.size(), id).ptr != digits.data() + digits.size()) {
            continue;
          }
          const auto name = mentions->find(id);
          if (name == mentions->end()) continue;
          const TGroup& title = match->Groups[1];
          units.replace(title.Index, title.Length, ToUnits(name->second));
          text = FromUnits(units);
        }
      },
      [&](const std::string& error) {
        ReportSilentError(nullptr, "TOskinUtils.AddFullNameToMention ERROR=" + error + " a_msgText=" + text);
      });
}

void TOskinUtils::RemoveMentionSyntax(std::string& displayText, std::vector<TMarkupInfo>& markup,
                                      std::vector<TMessageURL>& urls) {
  static const TRegEx linked(R"((\[(?<!\\)([^[\]]*?)\])?\()" VELMAR_MENTION_WORDS R"(:user:.*?\))");
  static const TRegEx bare(VELMAR_MENTION_WORDS ":user:[^ ]*");
  std::u16string units = ToUnits(displayText);
  // The linked form goes first, because the bare pattern runs to the next space and would take the
  // ")" but leave the "(". The 1 skips that "(": in "hi (marlow:user:5)" the match is at 3, but
  // ScanURLs recorded the link at 4.
  RemovePass(units, linked, 1, markup, urls);
  RemovePass(units, bare, 0, markup, urls);
  displayText = FromUnits(units);
}

}  // namespace velmar
