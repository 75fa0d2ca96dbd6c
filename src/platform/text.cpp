#include "platform/text.h"

#include <algorithm>
#include <charconv>

#include "platform/exceptions.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Every `nStep`-th code from `first` to `last` is a capital whose small letter lies `nToLower` further on. A letter
// and its counterpart take the same number of bytes, so case mapping keeps positions.
struct TCaseRange {
  char32_t first;
  char32_t last;
  int nStep;
  int nToLower;

  constexpr bool Holds(char32_t c) const { return c >= first && c <= last && (c - first) % nStep == 0; }
};

constexpr TCaseRange c_Capitals[] = {
    {U'A', U'Z', 1, 32},   {0xC0, 0xD6, 1, 32},   {0xD8, 0xDE, 1, 32},     {0x100, 0x12E, 2, 1},  {0x132, 0x136, 2, 1},
    {0x139, 0x147, 2, 1},  {0x14A, 0x176, 2, 1},  {0x178, 0x178, 1, -121}, {0x179, 0x17D, 2, 1},  {0x386, 0x386, 1, 38},
    {0x388, 0x38A, 1, 37}, {0x38C, 0x38C, 1, 64}, {0x38E, 0x38F, 1, 63},   {0x391, 0x3A1, 1, 32}, {0x3A3, 0x3AB, 1, 32},
    {0x400, 0x40F, 1, 80}, {0x410, 0x42F, 1, 32},
};

char32_t ToLower(char32_t c) {
  for (const auto& range : c_Capitals) {
    if (range.Holds(c)) return c + range.nToLower;
  }
  return c;
}

char32_t ToUpper(char32_t c) {
  for (const auto& range : c_Capitals) {
    if (range.Holds(c - range.nToLower)) return c - range.nToLower;
  }
  return c;
}

// A plain loop: keys and paths are folded on every registry read, and the range algorithm costs several times as much
// in an unoptimised build.
std::string MapBytes(std::string_view text, char (*map)(char)) {
  std::string result(text);
  for (char& c : result) c = map(c);
  return result;
}

// Malformed bytes are copied as they are.
std::string MapLetters(std::string_view text, char32_t (*map)(char32_t)) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t start = position;
    const char32_t c = NextCodePoint(text, position);
    if (c == c_ReplacementChar) {
      result += text.substr(start, position - start);
    } else {
      AppendUtf8(result, map(c));
    }
  }
  return result;
}

// A text's weights at the collation's three levels, each compared whole before the next.
struct TCollationKey {
  std::u32string letters;
  std::u32string accents;
  std::u32string capitals;
};

char32_t WithoutAccent(char32_t c) {
  if (c < 0xC0 || c > 0x17F) return c;
  std::string text;
  AppendUtf8(text, c);
  const char plain = ToAsciiText(text).front();
  return IsAsciiLetter(plain) ? static_cast<char32_t>(plain) : c;
}

char32_t LetterWeight(char32_t lower) {
  constexpr char32_t c_Digits = 0x100, c_Letters = 0x200;
  const char32_t c = WithoutAccent(lower);
  if (c >= U'0' && c <= U'9') return c_Digits + c;
  return (c >= U'a' && c <= U'z') || c >= 0xC0 ? c_Letters + c : c;
}

TCollationKey CollationKey(std::string_view text) {
  TCollationKey key;
  for (std::size_t position = 0; position < text.size();) {
    const char32_t c = NextCodePoint(text, position);
    const char32_t lower = ToLower(c);
    key.letters += LetterWeight(lower);
    key.accents += lower;
    key.capitals += static_cast<char32_t>(c != lower);
  }
  return key;
}

int CompareIgnoringCase(const TCollationKey& a, const TCollationKey& b) {
  const int order = a.letters.compare(b.letters);
  return Sign(order != 0 ? order : a.accents.compare(b.accents));
}

// `haystack` is `text` itself or a case mapping of it.
std::string ReplaceAll(std::string_view text, std::string_view haystack, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  std::size_t start = 0;
  for (std::size_t found; (found = haystack.find(from, start)) != haystack.npos; start = found + from.size()) {
    result.append(text.substr(start, found - start)).append(to);
  }
  return result.append(text.substr(start));
}

std::string Padding(std::string_view text, std::size_t width, char fill) {
  return std::string(width - std::min(width, Utf16Length(text)), fill);
}

}  // namespace

std::string_view TrimView(std::string_view text) { return WithoutTrailingBlanks(WithoutLeadingBlanks(text)); }
std::string Trim(std::string_view text) { return std::string(TrimView(text)); }
std::string TrimLeft(std::string_view text) { return std::string(WithoutLeadingBlanks(text)); }
std::string TrimRight(std::string_view text) { return std::string(WithoutTrailingBlanks(text)); }

std::string UpperCase(std::string_view text) { return MapBytes(text, UpCase); }
std::string LowerCase(std::string_view text) { return MapBytes(text, LowCase); }

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareText(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int order = CompareValue<unsigned char>(UpCase(a[i]), UpCase(b[i]));
    if (order != 0) return order;
  }
  return CompareValue(a.size(), b.size());
}

std::string AnsiUpperCase(std::string_view text) { return IsAscii(text) ? UpperCase(text) : MapLetters(text, ToUpper); }
std::string AnsiLowerCase(std::string_view text) { return IsAscii(text) ? LowerCase(text) : MapLetters(text, ToLower); }

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

bool StartsText(std::string_view prefix, std::string_view text) {
  return AnsiSameText(prefix, text.substr(0, prefix.size()));
}

bool EndsText(std::string_view suffix, std::string_view text) {
  return suffix.size() <= text.size() && AnsiSameText(suffix, text.substr(text.size() - suffix.size()));
}

bool ContainsText(std::string_view text, std::string_view part) {
  return ContainsStr(AnsiUpperCase(text), AnsiUpperCase(part));
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  const auto key_a = CollationKey(a), key_b = CollationKey(b);
  const int order = CompareIgnoringCase(key_a, key_b);
  return order != 0 ? order : Sign(key_a.capitals.compare(key_b.capitals));
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareIgnoringCase(CollationKey(a), CollationKey(b));
}

std::string ReplaceStr(std::string_view text, std::string_view from, std::string_view to) {
  return ReplaceAll(text, text, from, to);
}

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to) {
  return ReplaceAll(text, AnsiUpperCase(text), AnsiUpperCase(from), to);
}

std::string ReplaceFirst(std::string_view text, std::string_view from, std::string_view to) {
  std::string result(text);
  const auto found = text.find(from);
  if (!from.empty() && found != text.npos) result.replace(found, from.size(), to);
  return result;
}

std::vector<std::string> Split(std::string_view text, char separator) { return Split(text, {&separator, 1}); }

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  for (std::size_t found; !separator.empty() && (found = text.find(separator)) != text.npos;) {
    parts.emplace_back(text.substr(0, found));
    text.remove_prefix(found + separator.size());
  }
  parts.emplace_back(text);
  return parts;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto& line = lines.emplace_back(text.substr(0, text.find_first_of("\r\n")));
    text.remove_prefix(line.size());
    if (text.starts_with('\r')) text.remove_prefix(1);
    if (text.starts_with('\n')) text.remove_prefix(1);
  }
  return lines;
}

std::string Join(std::span<const std::string> parts, std::string_view separator) {
  std::string result;
  for (const auto& part : parts) {
    if (&part != parts.data()) result += separator;
    result += part;
  }
  return result;
}

std::string Utf16Substr(std::string_view text, std::size_t start, std::size_t count) {
  if (IsAscii(text)) return std::string(text.substr(std::min(start, text.size()), count));
  const auto units = Utf8ToUtf16(text);
  return Utf16ToUtf8(std::u16string_view(units).substr(std::min(start, units.size()), count));
}

std::string LeftStr(std::string_view text, std::size_t count) { return Utf16Substr(text, 0, count); }

std::string RightStr(std::string_view text, std::size_t count) {
  const auto length = Utf16Length(text);
  return Utf16Substr(text, length - std::min(length, count));
}

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
  return Padding(text, width, fill).append(text);
}

std::string PadRight(std::string_view text, std::size_t width, char fill) {
  return std::string(text) + Padding(text, width, fill);
}

std::string QuotedStr(std::string_view text, char quote) {
  const std::string mark(1, quote);
  return mark + ReplaceStr(text, mark, mark + mark) + mark;
}

std::string BytesToHex(TByteSpan bytes) {
  constexpr std::string_view c_Digits = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const auto byte : bytes) hex.append({c_Digits[byte >> 4], c_Digits[byte & 15]});
  return hex;
}

TBytes HexToBytes(std::string_view hex) {
  TBytes bytes(hex.size() / 2);
  bool valid = hex.size() % 2 == 0;
  for (std::size_t i = 0; valid && i < bytes.size(); ++i) {
    const char* pair = hex.data() + 2 * i;
    valid = std::from_chars(pair, pair + 2, bytes[i], 16).ptr == pair + 2;
  }
  if (!valid) throw EConvertError("Invalid hexadecimal text");
  return bytes;
}

}  // namespace velmar
