/*
 * Holds the slower paths of the writer: encoding texts, putting lengths before them, and finding
 * room when a field does not fit. A text is encoded first, then `Length` writes the prefix and
 * says how many units may follow, and `Bytes` copies that many. Running out of room ends in
 * `MakeRoom`, which grows an owned buffer or applies the short-write policy.
 */
#include "core/byte_writer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/encodings.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

constexpr std::size_t c_FirstCapacity = 256;
constexpr std::size_t c_MaxCapacity = PTRDIFF_MAX;

// The result views `text` or `scratch`.
TByteSpan Encode(std::string_view text, TTextEncoding encoding, std::string& scratch) {
  if (encoding != TTextEncoding::Utf16 && IsAscii(text)) return AsBytes(text);
  switch (encoding) {
    case TTextEncoding::Utf8: return AsBytes(text);
    case TTextEncoding::Latin1: scratch = Utf8ToLatin1(text); break;
    case TTextEncoding::Ansi: scratch = Utf8ToAnsi(text); break;
    case TTextEncoding::LowByte:
      // Keeps the low eight bits of each unit, so U+0416 is written as 0x16.
      ForEachUtf16Unit(text, [&](char16_t unit) { scratch += static_cast<char>(unit); });
      break;
    case TTextEncoding::Utf16:
      ForEachUtf16Unit(text, [&](char16_t unit) { scratch += AsChars(RecordBytes(unit)); });
      break;
  }
  return AsBytes(scratch);
}

std::size_t MaxLength(TLengthPrefix prefix) {
  // Each limit is a power of two less one, which lets `Length` use it as a mask.
  if (prefix == TLengthPrefix::Byte) return UINT8_MAX;
  return prefix == TLengthPrefix::Word || prefix == TLengthPrefix::WordBE ? UINT16_MAX : INT32_MAX;
}

}  // namespace

TBytes TByteWriter::Take() {
  // Copied before `Rewind`, since `Written` ends at the current position. A writer over a caller's
  // buffer keeps that buffer and can fill it again.
  TBytes written = ToBytes(Written());
  Rewind();
  if (m_bGrows) {
    m_Buffer = {};
    m_arOwned.reset();
  }
  return written;
}

void TByteWriter::VarInt(std::int64_t value) {
  std::uint8_t groups[10];
  std::size_t count = 0;
  // One group holds -64 to 63, as its bit 6 is the sign. So 100 takes two bytes, 0x64 and 0x80,
  // and -1 takes one, 0xFF. Ten groups are enough for 64 bits.
  for (; value < -0x40 || value >= 0x40; value >>= 7) groups[count++] = value & 0x7F;
  groups[count++] = 0x80 | (value & 0x7F);
  Bytes({groups, count});
}

void TByteWriter::OtherText(std::string_view text, TTextForm form) {
  // ASCII goes out as it stands in every encoding but UTF-16: most texts of a request are identifiers.
  if (form.encoding != TTextEncoding::Utf16 && IsAscii(text)) {
    Bytes(AsBytes(text).first(Length(text.size(), form.prefix)));
    return;
  }
  std::string scratch;
  const auto bytes = Encode(text, form.encoding, scratch);
  const std::size_t width = form.encoding == TTextEncoding::Utf16 ? sizeof(char16_t) : 1;
  // The prefix counts units, not bytes, and goes out first because `Length` runs before `Bytes` is
  // entered.
  Bytes(bytes.first(Length(bytes.size() / width, form.prefix) * width));
}

void TByteWriter::Chars(std::string_view text, TTextEncoding encoding) {
  std::string scratch;
  Bytes(Encode(text, encoding, scratch));
}

std::size_t TByteWriter::Length(std::size_t length, TLengthPrefix prefix) {
  if (length > MaxLength(prefix) && m_OnShort == TShortWrite::Throw) {
    throw EWriteError("Text too long for its length field");
  }
  // Without throwing, 300 behind a byte becomes 300 & 255 = 44, and the caller writes just 44
  // units.
  length &= MaxLength(prefix);
  switch (prefix) {
    case TLengthPrefix::Byte: Byte(static_cast<std::uint8_t>(length)); break;
    case TLengthPrefix::Word: Word(static_cast<std::uint16_t>(length)); break;
    case TLengthPrefix::WordBE: WordBE(static_cast<std::uint16_t>(length)); break;
    case TLengthPrefix::Int32: Int32(static_cast<std::int32_t>(length)); break;
    case TLengthPrefix::VarInt: VarInt(static_cast<std::int64_t>(length)); break;
  }
  return length;
}

void TByteWriter::Reserve(std::size_t count) {
  // The limits are compared by subtraction, so a huge `count` cannot wrap the sum.
  if (!m_bGrows || count <= m_Buffer.size() - m_nPosition || count > c_MaxCapacity - m_nPosition) return;
  Grow(m_nPosition + count);
}

void TByteWriter::Grow(std::size_t capacity) {
  auto room = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  if (m_nPosition > 0) std::memcpy(room.get(), m_Buffer.data(), m_nPosition);
  // Frees the old room, so the copy must come first; spans from `Written` and pointers from
  // `Claim` dangle afterwards.
  m_arOwned = std::move(room);
  m_Buffer = {m_arOwned.get(), capacity};
}

bool TByteWriter::MakeRoom(std::size_t count) {
  if (m_bGrows && count <= c_MaxCapacity - m_nPosition) {
    // Doubling keeps repeated small writes cheap: 10 bytes more on a full 256 give max(266, 512,
    // 256) = 512. Halving the limit first keeps the doubling from overflowing.
    Grow(std::max({m_nPosition + count, std::min(m_Buffer.size(), c_MaxCapacity / 2) * 2, c_FirstCapacity}));
    return true;
  }
  m_bOverran = true;
  if (m_OnShort == TShortWrite::Throw) throw EWriteError("Stream write error");
  // The skipped bytes now count as written, and must not carry what the buffer held before.
  std::ranges::fill(m_Buffer.subspan(m_nPosition), 0);
  // With no room left, later non-empty writes fall short too, until `Rewind`.
  m_nPosition = m_Buffer.size();
  return false;
}

}  // namespace velmar
