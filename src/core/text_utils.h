// Tokens, list texts, byte runs, validators and maskers. The functions are pure; characters are UTF-16 units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace velmar {

// Hands out the parts of a trimmed text one by one. A delimiter at the very end starts no further token.
class TTokenizer {
 public:
  TTokenizer(std::string_view text, std::string_view delimiter) { Reload(text, delimiter); }

  void Reload(std::string_view text, std::string_view delimiter);
  bool HasElement() const { return m_next < m_lstString.size(); }
  // Empty when none is left.
  std::string GetNextElement() { return HasElement() ? m_lstString[m_next++] : std::string(); }
  int GetItemCount() const { return static_cast<int>(m_lstString.size()); }

 private:
  std::vector<std::string> m_lstString;
  std::size_t m_next = 0;
};

// [a, b] or ["a", "b"].
std::string StringArrayToStr(std::span<const std::string> items, bool quoted);
// Each value followed by the separator, less the very last character.
std::string IntArrayToStr(std::span<const std::int32_t> values, std::string_view separator);

// Each byte becomes the character of that code.
std::string BytesToAnsiStr(TByteSpan bytes);
// The same for the bytes `first` to `last`, trimmed. This and the next throw EReadError for a range past the end.
std::string AnsiBytesToStr(TByteSpan buffer, std::ptrdiff_t first, std::ptrdiff_t last);
std::string UTF8BufferToStr(TByteSpan buffer, std::size_t start, std::size_t count);
// Copies the whole characters that fit from `index` on and returns the number of bytes.
std::size_t StrToUTF8Buffer(std::string_view text, std::span<std::uint8_t> buffer, std::size_t index);
// Where a UTF-8 text may be cut: the bytes of its longest start that holds whole characters only and is at most
// `max_bytes` long, or at most `max_units` UTF-16 units long (a character beyond the basic plane counts two, so a
// surrogate pair is never split). A character that does not fit is left out whole.
std::size_t Utf8FitBytes(std::string_view text, std::size_t max_bytes);
std::size_t Utf8FitUnits(std::string_view text, std::size_t max_units);

// An optional minus and digits without a leading zero, with at most one point between them.
bool IsNumberText(std::string_view text);
bool IsValidEmail(std::string_view text);
// Only ASCII letters, digits and the marks that tickers use.
bool AllCharsInSet(std::string_view text);
bool IsValidAssetID(std::string_view ticker, char16_t exchange);
// Brazilian taxpayer numbers of people and of companies, with or without their punctuation.
bool IsValidCPF(std::string_view text);
bool IsValidCNPJ(std::string_view text);

// Keeps one to three characters at each end, for logins and identifiers in logs.
std::string MaskText(std::string_view text);
// Only those of Portuguese.
std::string RemoveAccents(std::string_view text);
// The file name without its folder, cut before its extension to fit. Without a positive limit the path is returned as
// it is; a character that no path may hold is an EArgumentException.
std::string ShortenFileName(std::string_view path, int max_length);
// Trimmed ASCII, ready to stand between the quotes of a JSON text.
std::string JsonEscapeText(std::string_view text);

}  // namespace velmar
