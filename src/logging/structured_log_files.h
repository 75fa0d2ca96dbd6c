// One day's three files of the structured log, open for appending (see docs/logs.md). The structured-log writer owns
// them and uses them on its own thread only.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/byte_writer.h"
#include "logging/log_sink.h"
#include "logging/stored_format.h"
#include "platform/files.h"
#include "platform/short_copy.h"

namespace velmar {

// An append-only file behind a buffer.
class TEnhancedBinaryWriter {
 public:
  // A torn last record of `recordSize` bytes, as a crash leaves it, is cut off.
  explicit TEnhancedBinaryWriter(std::string path, std::int64_t recordSize = 1);

  // Where the next byte will lie in the file.
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(m_nFileSize + m_Buffer.Position()); }
  std::size_t Buffered() const { return m_Buffer.Position(); }

  void Write(TByteSpan bytes) { m_Buffer.Bytes(bytes); }
  // In line, as one is written for each argument of each entry.
  void Write7BitEncodedInt(std::uint32_t value) {
    for (; value >= 0x80; value >>= 7) m_Buffer.Byte(static_cast<std::uint8_t>(value | 0x80));
    m_Buffer.Byte(static_cast<std::uint8_t>(value));
  }
  // A text of fewer than 128 bytes, as most are, is written with its length of one byte in one field. In line, as it
  // is written for each argument of each entry: the call took as much as the text's copy.
  [[gnu::always_inline]] void WriteString(std::string_view text) {
    constexpr std::size_t c_nOneByteLengths = 0x80;
    if (text.size() < c_nOneByteLengths) {
      if (std::uint8_t* field = m_Buffer.Claim(1 + text.size())) {
        field[0] = static_cast<std::uint8_t>(text.size());
        CopyShort(reinterpret_cast<char*>(field + 1), text.data(), text.size());
      }
      return;
    }
    Write7BitEncodedInt(static_cast<std::uint32_t>(text.size()));
    Write(AsBytes(text));
  }

  // A whole number's text, after its sign where it is negative, behind its length of one byte: the same as
  // WriteString of that text, with the digits made where they go. In line, as most arguments are such numbers.
  [[gnu::always_inline]] void WriteNumber(bool negative, std::uint64_t magnitude) {
    constexpr std::size_t c_nLongest = 1 + std::numeric_limits<std::uint64_t>::digits10 + 1;  // a sign and 20 digits
    std::uint8_t* const field = m_Buffer.Claim(1 + c_nLongest);
    if (!field) return;
    char* const start = reinterpret_cast<char*>(field + 1);
    char* digits = start;
    if (negative) *digits++ = '-';
    const auto length = static_cast<std::size_t>(std::to_chars(digits, start + c_nLongest, magnitude).ptr - start);
    field[0] = static_cast<std::uint8_t>(length);
    m_Buffer.Rewind(m_Buffer.Position() - (c_nLongest - length));  // the room that the digits did not take
  }

  // Throws on failure, and then the file is as it was before.
  void Flush();
  void Discard() { m_Buffer.Rewind(); }

 private:
  TFile m_File;
  std::int64_t m_nFileSize;
  TByteWriter m_Buffer;
};

class TStructuredLogFiles {
 public:
  // Throws when one of them cannot be opened, or is held by another writer.
  TStructuredLogFiles(const std::string& folder, const std::string& dateText);

  void Append(TFmtBlockView block, const TBaseLogEntry& entry, TDateTime serverTime);
  // When the disk refuses them, the buffered entries are dropped.
  void Flush();

 private:
  struct TStoredFormat {
    std::uint32_t nOffset;
    TFormat Format;
  };

  // A format's whole text, with where it is stored.
  using TKnownFormat = std::pair<const std::string, TStoredFormat>;

  // The entry's format, joined where it comes in two parts.
  const TKnownFormat& FormatOf(const TFmtBlockView& block);
  const TKnownFormat& WriteFormatString(std::string_view text);

  TEnhancedBinaryWriter m_bwEntries;
  TEnhancedBinaryWriter m_bwFmtText;
  TEnhancedBinaryWriter m_bwBlob;
  // Formats are told apart by their length and three words of their text, which costs the same whatever their length;
  // those that share them are compared whole. The standard hash reads every byte of a text.
  struct TFormatTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept;
  };

  std::unordered_map<std::string, TStoredFormat, TFormatTextHash, std::equal_to<>> m_dictFmtTextOffsets;
  // A literal format is known by where its parts lie, with no look at its text, nor a join of its parts: most
  // entries' formats are literals, the longest of them made of a heading and a record's format. The places are kept in
  // a table of open slots, looked through from the one that they choose to the first that is empty; once half of them
  // are taken, further literal formats are looked up by their text.
  struct TLiteralFormat {
    const char* pHeading = nullptr;
    std::size_t nHeadingSize = 0;
    const char* pText = nullptr;
    std::size_t nTextSize = 0;
    friend bool operator==(const TLiteralFormat&, const TLiteralFormat&) = default;
  };
  struct TLiteralSlot {
    TLiteralFormat Literal;
    const TKnownFormat* pFormat = nullptr;  // in the map above, where it stays until the map is cleared
  };
  static constexpr std::size_t c_nLiteralSlots = 1'024;
  std::array<TLiteralSlot, c_nLiteralSlots> m_arLiteralFormats{};
  std::size_t m_nLiteralFormats = 0;
  std::string m_strJoinedFormat;  // of a format that came in two parts, to be looked up by its text
  TFormat::TTextRoom m_ArgumentTexts;
};

}  // namespace velmar
