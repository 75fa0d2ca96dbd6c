/*
 * Cuts, checks, masks and escapes text, and moves it in and out of byte buffers. Only the
 * tokenizer keeps state: Reload splits the text once and the parts are then handed out by index.
 * AnsiBytesToStr and UTF8BufferToStr read through CharsAt, while StrToUTF8Buffer relies on
 * Utf8FitBytes so that it never writes part of a character. The two taxpayer checks share one
 * routine and differ in the shapes and the highest weight that they pass.
 */
#include "core/text_utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/byte_reader.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and would count as
// control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < ' '; }
bool IsOneOf(char c, std::string_view set) { return set.find(c) != set.npos; }
bool IsDigitRun(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsDigit); }

// In a shape, '#' stands for any digit.
bool HasShape(std::string_view text, std::string_view shape) {
  // Ranges of different lengths are never equal, so a shape also fixes the length of the text.
  return std::ranges::equal(text, shape, [](char c, char wanted) { return wanted == '#' ? IsDigit(c) : c == wanted; });
}

// Modulo 11, with weights that rise from 2 at the right and start again after `max_weight`.
char CheckDigit(std::string_view digits, int max_weight) {
  // For "12" the sum is 2*2 + 1*3 = 7, which gives the digit 11 - 7 = 4.
  int sum = 0;
  int weight = 2;
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    sum += (*digit - '0') * weight;
    weight = weight == max_weight ? 2 : weight + 1;
  }
  // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
  return static_cast<char>('0' + (sum % 11 < 2 ? 0 : 11 - sum % 11));
}

bool IsValidTaxpayerNumber(std::string_view text, std::initializer_list<std::string_view> shapes, int max_weight) {
  if (std::ranges::none_of(shapes, [&](std::string_view shape) { return HasShape(text, shape); })) return false;
  std::string digits(text);
  std::erase_if(digits, [](char c) { return !IsDigit(c); });

  // The check digits are worked out again from the rest and compared. They are added one at a time
  // because the second also covers the first. Cutting two off cannot underflow, since each
  // accepted shape holds at least 11 digits.
  std::string expected = digits.substr(0, digits.size() - 2);
  while (expected.size() < digits.size()) expected += CheckDigit(expected, max_weight);
  return digits == expected;
}

std::string CharsAt(TByteSpan buffer, std::size_t start, std::size_t count, TTextEncoding encoding) {
  TByteReader in(buffer);
  in.Seek(start);
  return in.Chars(count, encoding);
}

}  // namespace

void TTokenizer::Reload(std::string_view text, std::string_view delimiter) {
  m_next = 0;
  m_lstString = Split(TrimView(text), delimiter);
  // Drops one empty part at most, so "a;;" split at ";" still ends with an empty token.
  if (!m_lstString.empty() && m_lstString.back().empty()) m_lstString.pop_back();
}

std::string StringArrayToStr(std::span<const std::string> items, bool quoted) {
  // An empty list gives [] in both modes; the quoted form below would turn it into [""].
  if (!quoted || items.empty()) return '[' + Join(items, ", ") + ']';
  return "[\"" + Join(items, "\", \"") + "\"]";
}

std::string IntArrayToStr(std::span<const std::int32_t> values, std::string_view separator) {
  std::string text;
  for (const auto value : values) text.append(std::to_string(value)).append(separator);
  // One character goes, not one separator: 1 and 2 with ", " give "1, 2,".
  return text.empty() ? text : LeftStr(text, Utf16Length(text) - 1);
}

std::string BytesToAnsiStr(TByteSpan bytes) { return Latin1ToUtf8(AsChars(bytes)); }

std::string AnsiBytesToStr(TByteSpan buffer, std::ptrdiff_t first, std::ptrdiff_t last) {
  // `last` is included, so 2 to 4 reads three bytes. A `last` before `first` gives an empty text
  // without touching the buffer.
  return last < first ? std::string() : Trim(CharsAt(buffer, first, last - first + 1, TTextEncoding::Latin1));
}

std::string UTF8BufferToStr(TByteSpan buffer, std::size_t start, std::size_t count) {
  return CharsAt(buffer, start, count, TTextEncoding::Utf8);
}

std::size_t StrToUTF8Buffer(std::string_view text, std::span<std::uint8_t> buffer, std::size_t index) {
  // Also keeps the subtraction below from wrapping around when `index` is past the end.
  if (index >= buffer.size()) return 0;
  const auto fitting = AsBytes(text.substr(0, Utf8FitBytes(text, buffer.size() - index)));
  std::ranges::copy(fitting, buffer.subspan(index).begin());
  return fitting.size();
}

std::size_t Utf8FitBytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // The text is longer than the limit here, so text[end] exists. "aé" is 61 C3 A9: with a limit of
  // 2, A9 is a continuation byte, the loop steps back to C3, and 1 is returned.
  std::size_t end = max_bytes;
  // Back over the continuation bytes of the character that the limit cuts.
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

std::size_t Utf8FitUnits(std::string_view text, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[end]);
    std::size_t next = end + 1;
    while (next < text.size() && (static_cast<std::uint8_t>(text[next]) & 0xC0) == 0x80) ++next;
    // A lead byte from F0 up starts a four-byte character, which takes a surrogate pair in UTF-16.
    // After one ASCII letter such a character would make 3 units, so a limit of 2 stops before it.
    const std::size_t width = lead >= 0xF0 ? 2 : 1;
    if (units + width > max_units) break;
    units += width;
    end = next;
  }
  return end;
}

bool IsNumberText(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const auto point = text.find('.');
  const auto whole = text.substr(0, point);
  // "0" and "-0.5" pass; "007" and ".5" do not. A second point fails below, because it is no digit
  // in the part after the first.
  if (!IsDigitRun(whole) || (whole.size() > 1 && whole.front() == '0')) return false;
  return point == text.npos || IsDigitRun(text.substr(point + 1));
}

bool IsValidEmail(std::string_view text) { return RegExMatchesPattern(text, R"(^.+@.+\..+$)"); }

namespace {

// The characters of a ticker, one flag a byte: every asset look-up asks this of its ticker.
constexpr std::array<bool, 256> c_arTickerChars = [] {
  std::array<bool, 256> chars{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<char>(code);
    chars[code] = IsAsciiLetter(c) || IsDigit(c) || std::string_view("!#$&*+-./:@").find(c) != std::string_view::npos;
  }
  return chars;
}();

}  // namespace

bool AllCharsInSet(std::string_view text) {
  // The cast keeps the index within 0 to 255. An empty text passes, which is why IsValidAssetID
  // tests for that itself.
  return std::ranges::all_of(text, [](char c) { return c_arTickerChars[static_cast<unsigned char>(c)]; });
}

bool IsValidAssetID(std::string_view ticker, char16_t exchange) {
  return !ticker.empty() && exchange != u'\0' && exchange != u' ' && exchange != u'0' && AllCharsInSet(ticker);
}

bool IsValidCPF(std::string_view text) {
  // Nine and then ten digits are weighed, so the weights run from 2 up to 11 without starting
  // again.
  return IsValidTaxpayerNumber(text, {"###.###.###-##", "#########-##", "###########"}, 11);
}

bool IsValidCNPJ(std::string_view text) {
  // Twelve and then thirteen digits are weighed, so from the ninth digit on the right the weights
  // start again at 2.
  return IsValidTaxpayerNumber(text, {"##.###.###/####-##", "########/####-##", "##############"}, 9);
}

std::string MaskText(std::string_view text) {
  const auto length = Utf16Length(text);
  if (length <= 1) return std::string(text);
  // "trader01" has 8 units and becomes "tr***01". The stars are three however much they replace.
  const std::size_t kept = length <= 4 ? 1 : length <= 8 ? 2 : 3;
  return LeftStr(text, kept) + "***" + RightStr(text, kept);
}

std::string RemoveAccents(std::string_view text) {
  // The two tables go together by position, so a letter added to one needs its partner at the same
  // place in the other. Each entry is a single UTF-16 unit; an accent stored as a separate
  // combining mark is left alone.
  constexpr std::u16string_view c_Accented = u"àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ";
  constexpr std::u16string_view c_Plain = u"aaeouaoaeioucuAAEOUAOAEIOUCU";
  auto units = Utf8ToUtf16(text);
  for (auto& unit : units) {
    if (const auto index = c_Accented.find(unit); index != c_Accented.npos) unit = c_Plain[index];
  }
  return Utf16ToUtf8(units);
}

std::string ShortenFileName(std::string_view path, int max_length) {
  if (max_length <= 0) return std::string(path);
  if (std::ranges::any_of(path, [](char c) { return IsControl(c) || IsOneOf(c, "\"<>|"); })) {
    throw EArgumentException("Invalid characters in file name");
  }
  const auto extension = ExtractFileExt(path);
  // The minimum keeps the unsigned subtraction from wrapping when the extension is longer than the
  // limit; the room is then 0. With a limit of 8, "report.txt" has room for 4 and becomes
  // "repo.txt".
  const std::size_t room = max_length - std::min<std::size_t>(max_length, Utf16Length(extension));
  return LeftStr(ChangeFileExt(ExtractFileName(path), ""), room) + extension;
}

std::string JsonEscapeText(std::string_view text) {
  constexpr std::pair<std::string_view, std::string_view> c_Escapes[] = {
      {"\\", R"(\\)"}, {"\r\n", R"(\n)"}, {"\r", R"(\n)"}, {"\n", R"(\n)"},
      {"\t", R"(\t)"}, {"\f", R"(\f)"},   {"\"", R"(\")"},
  };
  // Made ASCII first, since that turns typographic quotes into plain ones, which need their escape too.
  std::string escaped = ToAsciiText(text);
  // The order matters: backslashes go first, or those added by later escapes would be doubled, and
  // "\r\n" goes before its single characters, or one line break would become two.
  for (const auto& [from, to] : c_Escapes) escaped = ReplaceStr(escaped, from, to);

  std::string result;
  for (const char c : TrimView(escaped)) result += IsControl(c) ? fmt::format("\\u{:04X}", +c) : std::string(1, c);
  return result;
}

}  // namespace velmar
