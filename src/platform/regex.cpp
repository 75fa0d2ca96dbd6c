#include "platform/regex.h"

#include <fmt/format.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <new>

#include "platform/text.h"

namespace velmar {
namespace {

// Older PCRE2 releases refuse a null pointer even for an empty text.
PCRE2_SPTR Units(std::string_view text) { return AsBytes(text.empty() ? "" : text).data(); }

std::string ErrorText(int code) {
  PCRE2_UCHAR text[256] = {};
  pcre2_get_error_message(code, text, sizeof text);
  return reinterpret_cast<const char*>(text);
}

std::string Expand(std::string_view replacement, const TMatch& match) {
  std::string text;
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    const char next = (c == '$' || c == '\\') && i + 1 < replacement.size() ? replacement[i + 1] : '\0';
    if (IsDigit(next) && static_cast<std::size_t>(next - '0') < match.Groups.size()) {
      text += match.Groups[next - '0'].Value;
      ++i;
    } else {
      text += c;
      if (next != '\0' && next == c) ++i;
    }
  }
  return text;
}

}  // namespace

// Walks the matches in one text.
class TRegEx::TSearch {
 public:
  TSearch(const TRegEx& regex, std::string_view text)
      : m_RegEx(regex),
        m_strText(text),
        m_Data(pcre2_match_data_create_from_pattern(regex.m_Code.get(), nullptr), &pcre2_match_data_free) {
    if (!m_Data) throw std::bad_alloc();
  }

  bool Next() {
    const std::uint32_t options = m_RegEx.m_bNotEmpty ? PCRE2_NOTEMPTY : m_bLastWasEmpty ? PCRE2_NOTEMPTY_ATSTART : 0;
    const int status =
        pcre2_match(m_RegEx.m_Code.get(), Units(m_strText), m_strText.size(), m_nStart, options, m_Data.get(), nullptr);
    if (status == PCRE2_ERROR_NOMATCH) return false;
    if (status < 0) throw ERegularExpressionError("Error executing regular expression: " + ErrorText(status));
    m_bLastWasEmpty = Offsets()[0] == Offsets()[1];
    m_nStart = Offsets()[1];
    return true;
  }

  TMatch Current() const {
    TMatch match{Group(0)};
    for (std::uint32_t i = 0; i < pcre2_get_ovector_count(m_Data.get()); ++i) match.Groups.push_back(Group(i));
    return match;
  }

 private:
  const PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(m_Data.get()); }

  TGroup Group(std::size_t index) const {
    const auto start = Offsets()[2 * index];
    if (start == PCRE2_UNSET) return {};
    const auto value = m_strText.substr(start, Offsets()[2 * index + 1] - start);
    return {true, std::string(value), Utf16Length(m_strText.substr(0, start)), Utf16Length(value), start};
  }

  const TRegEx& m_RegEx;
  std::string_view m_strText;
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> m_Data;
  std::size_t m_nStart = 0;
  bool m_bLastWasEmpty = false;
};

TRegEx::TRegEx(std::string_view pattern, TRegExOptions options) : m_bNotEmpty(options.bNotEmpty) {
  const std::uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (options.bIgnoreCase ? PCRE2_CASELESS : 0) |
                              (options.bMultiLine ? PCRE2_MULTILINE : 0) | (options.bSingleLine ? PCRE2_DOTALL : 0);
  // Texts from servers and users end their lines in CR LF as often as in LF.
  const std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  if (!context) throw std::bad_alloc();
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);

  int error = 0;
  PCRE2_SIZE offset = 0;
  m_Code.reset(pcre2_compile(Units(pattern), pattern.size(), flags, &error, &offset, context.get()), &pcre2_code_free);
  if (!m_Code) {
    throw ERegularExpressionError(
        fmt::format("Error in regular expression at offset {}: {}", offset, ErrorText(error)));
  }
}

bool TRegEx::IsMatch(std::string_view text) const { return TSearch(*this, text).Next(); }

TMatch TRegEx::Match(std::string_view text) const {
  TSearch search(*this, text);
  return search.Next() ? search.Current() : TMatch{};
}

std::vector<TMatch> TRegEx::Matches(std::string_view text) const {
  std::vector<TMatch> matches;
  for (TSearch search(*this, text); search.Next();) matches.push_back(search.Current());
  return matches;
}

std::string TRegEx::Replace(std::string_view text, std::string_view replacement) const {
  std::string result;
  std::size_t copied = 0;
  for (const auto& match : Matches(text)) {
    result.append(text.substr(copied, match.nByteOffset - copied)).append(Expand(replacement, match));
    copied = match.nByteOffset + match.Value.size();
  }
  return result.append(text.substr(copied));
}

bool RegExIsMatch(std::string_view text, std::string_view pattern, TRegExOptions options) {
  return TRegEx(pattern, options).IsMatch(text);
}

bool RegExMatchesPattern(std::string_view text, std::string_view pattern) { return RegExIsMatch(text, pattern, {}); }
TMatch RegExMatch(std::string_view text, std::string_view pattern) { return TRegEx(pattern).Match(text); }

std::vector<TMatch> RegExMatchText(std::string_view text, std::string_view pattern) {
  return TRegEx(pattern).Matches(text);
}

std::string RegExReplace(std::string_view text, std::string_view pattern, std::string_view replacement) {
  return TRegEx(pattern).Replace(text, replacement);
}

std::string WildcardToRegEx(std::string_view text, bool wildcards) {
  constexpr std::string_view c_Special = R"(\[]^$.|?*+(){})";
  std::string pattern;
  for (const char c : text) {
    if (c_Special.find(c) != c_Special.npos) pattern += '\\';
    pattern += c;
  }
  pattern = ReplaceStr(pattern, "\r\n", R"(\r\n)");
  if (!wildcards) return pattern;

  pattern = ReplaceStr(ReplaceStr(pattern, R"(\*)", "(.*)"), R"(\?)", "(.)");
  return ReplaceStr(ReplaceStr(pattern, "(.*)(.*)", R"(\*)"), "(.)(.)", R"(\?)");
}

}  // namespace velmar
