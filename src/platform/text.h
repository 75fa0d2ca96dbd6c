// Operations on UTF-8 text. All are pure and ignore the C locale. Conversions are in encodings.h.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/encodings.h"

namespace velmar {

// Blanks and control characters go.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string_view TrimView(std::string_view text);  // A view into `text`.

// These change or ignore the case of ASCII letters only.
constexpr char UpCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char LowCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return UpCase(c) >= 'A' && UpCase(c) <= 'Z'; }
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);  // -1, 0 or 1, by the upper-case character codes.

// These know the Latin, Greek and Cyrillic letters too.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
bool AnsiSameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view text);
bool EndsText(std::string_view suffix, std::string_view text);
bool ContainsText(std::string_view text, std::string_view part);

inline bool ContainsStr(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

// The one collation, for lists that people read: punctuation, digits, then letters. Accents only break ties, and
// after them case (lower first), which `AnsiCompareText` ignores. Both give -1, 0 or 1.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);

// Orders the keys of a map without regard to ASCII case.
struct TTextLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Every occurrence, or only the first. `ReplaceText` ignores case. An empty `from` changes nothing.
std::string ReplaceStr(std::string_view text, std::string_view from, std::string_view to);
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to);
std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to);

// n separators give n + 1 parts, empty ones included; an empty text gives none.
std::vector<std::string> Split(std::string_view text, char separator);
std::vector<std::string> Split(std::string_view text, std::string_view separator);
// Lines end in CR LF, LF or CR; a break at the very end starts no further line.
std::vector<std::string> SplitLines(std::string_view text);
std::string Join(std::span<const std::string> parts, std::string_view separator);

// Positions, counts and widths are in UTF-16 units, from 0, and are clamped to the text. Half of a pair that is cut
// becomes U+FFFD.
std::string Utf16Substr(std::string_view text, std::size_t start, std::size_t count = std::string_view::npos);
std::string LeftStr(std::string_view text, std::size_t count);
std::string RightStr(std::string_view text, std::size_t count);
std::string PadLeft(std::string_view text, std::size_t width, char fill = ' ');
std::string PadRight(std::string_view text, std::size_t width, char fill = ' ');

// In `quote` marks, with those inside doubled.
std::string QuotedStr(std::string_view text, char quote = '\'');

constexpr std::string_view BoolToStr(bool value) { return value ? "True" : "False"; }

// Two upper-case digits per byte.
std::string BytesToHex(TByteSpan bytes);
// Digits of either case; anything else, or an odd count, is an EConvertError.
TBytes HexToBytes(std::string_view hex);

}  // namespace velmar
