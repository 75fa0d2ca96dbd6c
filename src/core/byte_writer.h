// The one bounded writer of frames and files; one thread uses it. It fills the caller's buffer without allocating, or
// grows one of its own. Numbers are little-endian unless their name ends in BE.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/text_form.h"
#include "platform/bytes.h"
#include "platform/date_time.h"
#include "platform/encodings.h"

namespace velmar {

// What a write does when its field does not fit the caller's buffer. No part of that field is written.
enum class TShortWrite : std::uint8_t {
  Throw,      // EWriteError; also for a text too long for its length field.
  SkipToEnd,  // The rest is zeroed and the position goes to the end. A length keeps its low bits, and cuts the text.
};

class TByteWriter {
 public:
  TByteWriter() : m_bGrows(true) {}
  explicit TByteWriter(std::span<std::uint8_t> buffer, TShortWrite on_short = TShortWrite::Throw)
      : m_Buffer(buffer), m_OnShort(on_short) {}
  TByteWriter(const TByteWriter&) = delete;
  TByteWriter& operator=(const TByteWriter&) = delete;

  std::size_t Position() const { return m_nPosition; }
  // Whether any write so far did not fit.
  bool Overran() const { return m_bOverran; }
  // Valid until the next write.
  TByteSpan Written() const { return m_Buffer.first(m_nPosition); }
  // Hands over a copy of what was written and starts again.
  TBytes Take();
  // Room for `count` more bytes in a writer that grows, made at once, so that a long series of writes whose size the
  // caller can foresee neither copies what was written nor fills fresh room twice; a writer over a caller's buffer
  // ignores it. What is written is the same either way.
  void Reserve(std::size_t count);

  // Drops what was written from `position` on.
  void Rewind(std::size_t position = 0) {
    if (position < m_nPosition) m_nPosition = position;
    m_bOverran = false;
  }

  // A number, an enumeration or a pointer-free record, as it lies in memory.
  template <class T>
  requires std::is_trivially_copyable_v<T> &&(!std::is_pointer_v<T>)void Write(const T& value) {
    if (auto* field = Claim(sizeof value)) std::memcpy(field, &value, sizeof value);
  }

  void Byte(std::uint8_t value) { Write(value); }
  void Boolean(bool value) { Byte(value ? 1 : 0); }
  void Int16(std::int16_t value) { Write(value); }
  void Word(std::uint16_t value) { Write(value); }
  void Int32(std::int32_t value) { Write(value); }
  void UInt32(std::uint32_t value) { Write(value); }
  void Int64(std::int64_t value) { Write(value); }
  void UInt64(std::uint64_t value) { Write(value); }
  void Single(float value) { Write(value); }
  void Double(double value) { Write(value); }
  void DateTime(TDateTime value) { Write(value); }
  void WordBE(std::uint16_t value) { Word(__builtin_bswap16(value)); }
  void Int32BE(std::int32_t value) { UInt32(__builtin_bswap32(static_cast<std::uint32_t>(value))); }
  void Int64BE(std::int64_t value) { UInt64(__builtin_bswap64(static_cast<std::uint64_t>(value))); }
  // Signed, in as few groups of 7 bits as hold it, from the least significant; the last byte has its top bit set.
  void VarInt(std::int64_t value);

  void Bytes(TByteSpan bytes) {
    if (bytes.empty()) return;
    if (auto* field = Claim(bytes.size())) std::memcpy(field, bytes.data(), bytes.size());
  }

  void Zeros(std::size_t count) {
    if (count == 0) return;
    if (auto* field = Claim(count)) std::memset(field, 0, count);
  }

  // A text behind its length, and one without. Only UTF-16 and texts beyond ASCII need a temporary copy.
  void Text(std::string_view text, TTextForm form) {
    // Most texts of a request or a stored record are short identifiers behind a byte or a word of length, which every
    // encoding but UTF-16 writes as they stand: such a text, where it fits, takes one step. Any other goes the long
    // way, which writes the same.
    if (form.encoding != TTextEncoding::Utf16 &&
        (form.prefix == TLengthPrefix::Byte || form.prefix == TLengthPrefix::Word)) {
      const std::size_t width = form.prefix == TLengthPrefix::Byte ? 1 : 2;
      if (text.size() <= (width == 1 ? UINT8_MAX : UINT16_MAX) &&
          width + text.size() <= m_Buffer.size() - m_nPosition && IsAscii(text)) {
        std::uint8_t* field = m_Buffer.data() + m_nPosition;
        field[0] = static_cast<std::uint8_t>(text.size());
        if (width == 2) field[1] = static_cast<std::uint8_t>(text.size() >> 8);
        if (!text.empty()) std::memcpy(field + width, text.data(), text.size());
        m_nPosition += width + text.size();
        return;
      }
    }
    OtherText(text, form);
  }
  void Chars(std::string_view text, TTextEncoding encoding = TTextEncoding::Latin1);

  // The next `count` bytes, for a field whose parts the caller writes itself, all of them; null, with the short write's
  // effect, when the field does not fit.
  std::uint8_t* Claim(std::size_t count) {
    if (count > m_Buffer.size() - m_nPosition && !MakeRoom(count)) [[unlikely]] {
      return nullptr;
    }
    auto* field = m_Buffer.data() + m_nPosition;
    m_nPosition += count;
    return field;
  }

  // A writer over bytes already written, to fill in a length or count: `out.At(2).Word(out.Position())`.
  TByteWriter At(std::size_t position) {
    return TByteWriter(m_Buffer.first(m_nPosition).last(position < m_nPosition ? m_nPosition - position : 0),
                       m_OnShort);
  }

 private:
  [[gnu::cold]] bool MakeRoom(std::size_t count);
  // Moves what was written into fresh room of `capacity` bytes.
  void Grow(std::size_t capacity);
  void OtherText(std::string_view text, TTextForm form);
  // Returns the length as written.
  std::size_t Length(std::size_t length, TLengthPrefix prefix);

  // The room of a writer that grows. Left unfilled: every byte up to the position is written before it is read, and a
  // file of tens of megabytes was filled with zeros, then with its bytes, the zeros long gone from the caches.
  std::unique_ptr<std::uint8_t[]> m_arOwned;
  std::span<std::uint8_t> m_Buffer;
  std::size_t m_nPosition = 0;
  TShortWrite m_OnShort = TShortWrite::Throw;
  bool m_bGrows = false;
  bool m_bOverran = false;
};

}  // namespace velmar
