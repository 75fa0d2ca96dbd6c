// Conversions between the library's UTF-8 texts and the encodings at its edges. All pure, for any thread. None fails:
// a malformed sequence becomes U+FFFD, and a character that the target lacks becomes one '?' per UTF-16 unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmar {

inline constexpr char32_t c_ReplacementChar = U'\uFFFD';

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::string Utf16ToUtf8(const char16_t* text);  // NUL-terminated; null gives the empty text.

// "ANSI" is Windows-1252. Its five unassigned bytes stand for the control characters of the same code.
std::string Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view bytes);

std::string Utf8ToLatin1(std::string_view text);
std::string Latin1ToUtf8(std::string_view bytes);

// The nearest US-ASCII character for each one: accents are dropped and typographic marks made plain.
std::string ToAsciiText(std::string_view text);

namespace encodings_detail {
bool IsAsciiLong(std::string_view text);
}  // namespace encodings_detail

// In line for the short texts that most callers ask about (fields of a message, tickers, ids): up to 16 bytes are
// read as a first and a last word that may overlap, so no byte outside the text is read; longer texts go out of line.
inline bool IsAscii(std::string_view text) {
  constexpr std::uint32_t c_nHigh32 = 0x8080'8080U;
  constexpr std::uint64_t c_nHigh64 = 0x8080'8080'8080'8080U;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  if (size > 16) return encodings_detail::IsAsciiLong(text);
  if (size >= 8) {
    std::uint64_t first = 0, last = 0;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + size - sizeof last, sizeof last);
    return ((first | last) & c_nHigh64) == 0;
  }
  if (size >= 4) {
    std::uint32_t first = 0, last = 0;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + size - sizeof last, sizeof last);
    return ((first | last) & c_nHigh32) == 0;
  }
  // 0 to 3 bytes: the first, the middle and the last.
  if (size == 0) return true;
  return ((static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[size / 2]) |
           static_cast<unsigned char>(bytes[size - 1])) &
          0x80U) == 0;
}
bool IsValidUtf8(std::string_view bytes);
// For bytes from outside that claim to be UTF-8.
std::string SanitizeUtf8(std::string_view bytes);

// Decodes the character at `position`, which must lie inside the text, and moves past it.
char32_t NextCodePoint(std::string_view text, std::size_t& position);
void AppendUtf8(std::string& text, char32_t code_point);

// Calls `visit(char16_t)` for each UTF-16 unit of the text, without allocating. A character of two bytes, as the
// accented letters of the library's own texts are, is decoded in line: whole, it is always a character of its own.
template <class Visit>
void ForEachUtf16Unit(std::string_view text, Visit&& visit) {
  for (std::size_t position = 0; position < text.size();) {
    const auto lead = static_cast<unsigned char>(text[position]);
    char32_t c = lead;
    if (lead < 0x80) {
      ++position;
    } else if (const auto next = position + 1 < text.size() ? static_cast<unsigned char>(text[position + 1]) : 0U;
               lead - 0xC2U <= 0xDFU - 0xC2U && (next & 0xC0U) == 0x80U) {
      c = (lead & 0x1FU) << 6 | (next & 0x3FU);
      position += 2;
    } else {
      c = NextCodePoint(text, position);
    }
    if (c < 0x10000) {
      visit(static_cast<char16_t>(c));
    } else {
      visit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      visit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
}

// The text's length wherever characters are counted.
std::size_t Utf16Length(std::string_view text);

}  // namespace velmar
