/*
 * Converts UTF-8 to and from UTF-16, Windows-1252 and Latin-1, and reduces it to plain ASCII.
 * NextCodePoint reads one code point and AppendUtf8 writes one; both turn what is malformed or not
 * encodable into c_ReplacementChar instead of failing. Narrow and Widen carry the one-byte
 * encodings, each given a function that maps a single unit or byte. Characters that a one-byte
 * target lacks become '?'. The functions share constant tables only.
 */
#include "platform/encodings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace velmar {
namespace {

// Windows-1252 differs from Latin-1 only in the bytes 0x80 to 0x9F.
constexpr char32_t c_FirstSpecialByte = 0x80;
// A character's place here is its byte minus 0x80: '™' stands at 25 and so is byte 0x99. The five
// bytes without a character hold their own number, which keeps the places right and lets them
// survive a round trip.
constexpr std::u16string_view c_AnsiSpecials = u"€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8DŽ\x8F\x90‘’“”•–—˜™š›œ\x9DžŸ";
static_assert(c_AnsiSpecials.size() == 32);

// The nearest ASCII character for U+00A0 to U+017F.
constexpr char32_t c_FirstFitted = 0xA0;
constexpr std::string_view c_LatinBestFit =
    " !c$?Y|??Ca<?-R???23???.,1o>????"
    "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY??"
    "aaaaaaaceeeeiiii?nooooo?ouuuuy?y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIiIi??JjKk?LlLlLl?"
    "?LlNnNnNn???OoOoOoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz?";
static_assert(c_LatinBestFit.size() == 0x180 - c_FirstFitted);

// Paired by place with the string below, one byte for each character, so '…' becomes a single '.'.
constexpr std::u16string_view c_Typographic = u"‐‑–—‘’‚“”„•…‹›ˆ˜™ƒ";
constexpr std::string_view c_TypographicBestFit = "----'',\"\"\"..<>^~Tf";
static_assert(c_Typographic.size() == c_TypographicBestFit.size());

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

char AnsiByte(char16_t unit) {
  if (unit < c_FirstSpecialByte || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  const auto index = c_AnsiSpecials.find(unit);
  return index == c_AnsiSpecials.npos ? '?' : static_cast<char>(c_FirstSpecialByte + index);
}

char AsciiByte(char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  // Units 0x80 to 0x9F wrap round to huge numbers in this unsigned subtraction and so fail the
  // test. 'é', 0xE9, gives place 73, an 'e'.
  if (unit - c_FirstFitted < c_LatinBestFit.size()) return c_LatinBestFit[unit - c_FirstFitted];
  const auto index = c_Typographic.find(unit);
  return index == c_Typographic.npos ? '?' : c_TypographicBestFit[index];
}

// `to_byte` sees single UTF-16 units, so a character that arrives as a surrogate pair becomes two
// '?'.
template <class ToByte>
std::string Narrow(std::string_view text, ToByte to_byte) {
  if (IsAscii(text)) return std::string(text);
  std::string bytes;
  bytes.reserve(text.size());
  ForEachUtf16Unit(text, [&](char16_t unit) { bytes += to_byte(unit); });
  return bytes;
}

template <class ToCodePoint>
std::string Widen(std::string_view bytes, ToCodePoint to_code_point) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string text;
  // An estimate only: '€' is one byte in Windows-1252 but three in UTF-8, so the string may still
  // grow.
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) AppendUtf8(text, to_code_point(byte));
  return text;
}

}  // namespace

// `position` must be below the text's size. It moves on by at least one byte even for malformed
// input, so loops over a text end.
char32_t NextCodePoint(std::string_view text, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position++]);
  if (lead < 0x80) return lead;
  // Refuses stray trailing bytes, 0xC0 and 0xC1, which could only begin overlong forms, and leads
  // whose code points would lie above 0x10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return c_ReplacementChar;

  const int trailing = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  // Keeps the lead's payload bits. For E2 82 AC, `trailing` is 2 and the mask 0x0F: 2, then 0x82,
  // then 0x20AC, '€'.
  char32_t c = lead & (0x3F >> trailing);
  for (int i = 0; i < trailing; ++i) {
    // The byte that breaks the sequence is not consumed, as it may begin the next character: C3 41
    // gives a replacement, then 'A'.
    if (position == text.size() || (text[position] & 0xC0) != 0x80) return c_ReplacementChar;
    c = c << 6 | (text[position++] & 0x3F);
  }
  // The least value that needs each count of trailing bytes; E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong.
  constexpr char32_t c_Smallest[] = {0, 0x80, 0x800, 0x10000};
  return c < c_Smallest[trailing] || c > 0x10FFFF || IsSurrogate(c) ? c_ReplacementChar : c;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  if (code_point < 0x80) return text.push_back(static_cast<char>(code_point));
  if (code_point > 0x10FFFF || IsSurrogate(code_point)) code_point = c_ReplacementChar;

  constexpr unsigned char c_LeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
  const int trailing = code_point < 0x800 ? 1 : code_point < 0x10000 ? 2 : 3;
  text += static_cast<char>(c_LeadMarks[trailing] | code_point >> (6 * trailing));
  for (int i = trailing - 1; i >= 0; --i) text += static_cast<char>(0x80 | (code_point >> (6 * i) & 0x3F));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  // Most texts are ASCII, whose bytes are their units.
  if (IsAscii(text)) return {text.begin(), text.end()};
  std::u16string units;
  units.reserve(text.size());
  ForEachUtf16Unit(text, [&](char16_t unit) { units += unit; });
  return units;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Most texts are ASCII, whose units are their bytes.
  if (std::ranges::all_of(text, [](char16_t unit) { return unit < 0x80; })) {
    std::string ascii(text.size(), '\0');
    std::ranges::transform(text, ascii.begin(), [](char16_t unit) { return static_cast<char>(unit); });
    return ascii;
  }
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner skips
      // this and is replaced in AppendUtf8.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(result, c);
  }
  return result;
}

// A host's texts come this way, mostly short and ASCII: those are measured, checked and narrowed in one pass onto the
// stack. Any other, and a long one, goes the general way.
std::string Utf16ToUtf8(const char16_t* text) {
  if (!text) return {};
  constexpr std::size_t c_nRoom = 64;
  std::array<char, c_nRoom> room;
  std::size_t length = 0;
  for (; length < c_nRoom && text[length] != 0 && text[length] < 0x80; ++length) {
    room[length] = static_cast<char>(text[length]);
  }
  // Reached with the terminator found only for up to 63 ASCII units; otherwise the text is read
  // again from its start.
  if (length < c_nRoom && text[length] == 0) return std::string(room.data(), length);
  return Utf16ToUtf8(std::u16string_view(text));
}

std::string Utf8ToAnsi(std::string_view text) { return Narrow(text, AnsiByte); }

std::string AnsiToUtf8(std::string_view bytes) {
  return Widen(bytes, [](char32_t byte) -> char32_t {
    // Bytes below 0x80 wrap round in the subtraction, fail the test and stay as they are.
    return byte - c_FirstSpecialByte < c_AnsiSpecials.size() ? c_AnsiSpecials[byte - c_FirstSpecialByte] : byte;
  });
}

std::string Utf8ToLatin1(std::string_view text) {
  // Unlike Utf8ToAnsi, this keeps U+0080 to U+009F as bytes and turns '€' into '?'.
  return Narrow(text, [](char16_t unit) { return unit <= 0xFF ? static_cast<char>(unit) : '?'; });
}

std::string Latin1ToUtf8(std::string_view bytes) {
  return Widen(bytes, [](char32_t byte) { return byte; });
}

std::string ToAsciiText(std::string_view text) { return Narrow(text, AsciiByte); }

bool encodings_detail::IsAsciiLong(std::string_view text) {
  // Eight bytes at a time: most long texts asked about are log lines and callbacks' texts.
  constexpr std::uint64_t c_nHighBits = 0x8080'8080'8080'8080U;
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + sizeof bits <= text.size(); i += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    bits |= word;
  }
  // The last bytes, up to seven, go into the lowest byte of `bits`, whose high bit the mask also
  // tests.
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & c_nHighBits) == 0;
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t position = 0; position < bytes.size();) {
    const auto rest = bytes.substr(position);
    // A replacement character properly encoded in the input is valid, so the bytes themselves must
    // tell it from an error. `rest` is taken before the call because NextCodePoint moves
    // `position`.
    if (NextCodePoint(bytes, position) == c_ReplacementChar && !rest.starts_with("\uFFFD")) return false;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t position = 0; position < bytes.size();) AppendUtf8(text, NextCodePoint(bytes, position));
  return text;
}

// The size that Utf8ToUtf16 would give, counted without building the string.
std::size_t Utf16Length(std::string_view text) {
  if (IsAscii(text)) return text.size();
  std::size_t length = 0;
  ForEachUtf16Unit(text, [&](char16_t) { ++length; });
  return length;
}

}  // namespace velmar
