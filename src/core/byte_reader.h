// The one bounded cursor over outside bytes. It only views them, so they must outlive it; one thread uses it.
// Numbers are little-endian unless their name ends in BE. Only the text reads allocate.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/text_form.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

static_assert(std::endian::native == std::endian::little, "Fields are copied as they lie in memory");

// What a read does when its field is not all there. Unless it throws, it yields 0 or an empty text.
enum class TShortRead : std::uint8_t {
  Throw,         // EReadError, with the position kept.
  SkipToEnd,     // The position goes to the end, so every later read is short too.
  Stay,          // The position is kept, and `Seek` and `Skip` may take it past the end.
  ThrowPastEnd,  // As Throw, in the words of the sectioned files.
};

class TByteReader {
 public:
  TByteReader() = default;
  explicit TByteReader(TByteSpan bytes, TShortRead on_short = TShortRead::Throw)
      : m_Bytes(bytes), m_OnShort(on_short) {}
  explicit TByteReader(TBytes&&, TShortRead = {}) = delete;

  std::size_t Size() const { return m_Bytes.size(); }
  std::size_t Position() const { return m_nPosition; }
  std::size_t Remaining() const { return AtEnd() ? 0 : Size() - m_nPosition; }
  bool AtEnd() const { return m_nPosition >= Size(); }
  bool Has(std::size_t count) const { return count <= Remaining(); }
  // Whether any read so far was short.
  bool Overran() const { return m_bOverran; }
  // The unread bytes; the position stays.
  TByteSpan Rest() const { return m_Bytes.last(Remaining()); }

  void Seek(std::size_t position) {
    if (position <= Size() || m_OnShort == TShortRead::Stay) {
      m_nPosition = position;
    } else {
      FallShort();
    }
  }

  void Skip(std::size_t count) { Seek(count > SIZE_MAX - m_nPosition ? SIZE_MAX : m_nPosition + count); }

  // A number, an enumeration or a pointer-free record, as it lies in memory.
  template <class T>
  requires std::is_trivially_copyable_v<T> &&(!std::is_same_v<T, bool>)T Read() {
    T value{};
    if (const auto* field = Take(sizeof value)) std::memcpy(&value, field, sizeof value);
    return value;
  }

  // For a trailing field that older peers leave out: its absence is no short read.
  template <class T>
  T ReadOr(T fallback) {
    if (!Has(sizeof(T))) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
      return Boolean();
    } else {
      return Read<T>();
    }
  }

  std::uint8_t Byte() { return Read<std::uint8_t>(); }
  bool Boolean() { return Byte() != 0; }
  std::int16_t Int16() { return Read<std::int16_t>(); }
  std::uint16_t Word() { return Read<std::uint16_t>(); }
  std::int32_t Int32() { return Read<std::int32_t>(); }
  std::uint32_t UInt32() { return Read<std::uint32_t>(); }
  std::int64_t Int64() { return Read<std::int64_t>(); }
  std::uint64_t UInt64() { return Read<std::uint64_t>(); }
  float Single() { return Read<float>(); }
  double Double() { return Read<double>(); }
  TDateTime DateTime() { return Read<TDateTime>(); }
  std::uint16_t WordBE() { return __builtin_bswap16(Word()); }
  std::int32_t Int32BE() { return static_cast<std::int32_t>(__builtin_bswap32(UInt32())); }
  std::int64_t Int64BE() { return static_cast<std::int64_t>(__builtin_bswap64(UInt64())); }

  // Signed, in groups of 7 bits from the least significant; the last byte has its top bit set.
  std::int32_t VarInt32() { return static_cast<std::int32_t>(VarInt(5)); }
  std::int64_t VarInt64() { return VarInt(10); }

  // A view into the bytes being read; empty after a short read.
  TByteSpan Bytes(std::size_t count) {
    const auto* field = Take(count);
    return field ? TByteSpan(field, count) : TByteSpan();
  }

  // Returns a count that was read from the data if that many items of at least `item_size` bytes can still follow.
  // Otherwise, or when it is negative, this is a short read. Pass every count through here before sizing by it.
  std::size_t CheckedCount(std::int64_t count, std::size_t item_size = 1) {
    if (count >= 0 && static_cast<std::uint64_t>(count) <= Remaining() / (item_size ? item_size : 1)) return count;
    FallShort();
    return 0;
  }

  // A text behind its length. A length that is itself cut off counts as 0.
  std::string Text(TTextForm form) { return Chars(Length(form.prefix), form.encoding); }
  // A text of a known length.
  std::string Chars(std::size_t count, TTextEncoding encoding = TTextEncoding::Latin1);

  // The same, but when characters are missing `text` keeps its value and the result is false.
  bool TextInto(std::string& text, TTextForm form) { return CharsInto(text, Length(form.prefix), form.encoding); }
  bool CharsInto(std::string& text, std::size_t count, TTextEncoding encoding = TTextEncoding::Latin1);

 private:
  // Null after a short read.
  const std::uint8_t* Take(std::size_t count) {
    if (!Has(count)) [[unlikely]] {
      FallShort();
      return nullptr;
    }
    const auto* field = Rest().data();
    m_nPosition += count;
    return field;
  }

  // A negative length comes out too large for any buffer.
  std::size_t Length(TLengthPrefix prefix) {
    switch (prefix) {
      case TLengthPrefix::Byte: return Byte();
      case TLengthPrefix::Word: return Word();
      case TLengthPrefix::WordBE: return WordBE();
      case TLengthPrefix::Int32: return static_cast<std::size_t>(Int32());
      case TLengthPrefix::VarInt: break;
    }
    return static_cast<std::size_t>(VarInt32());
  }

  std::int64_t VarInt(std::size_t max_groups) {
    const auto rest = Rest();
    // Most differences fit in one group: its stop bit set, and the six bits below the sign bit.
    if (!rest.empty() && rest[0] & 0x80) {
      ++m_nPosition;
      return static_cast<std::int64_t>(static_cast<std::uint64_t>(rest[0]) << 57) >> 57;
    }
    const std::size_t limit = rest.size() < max_groups ? rest.size() : max_groups;
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < limit; ++i) {
      bits |= std::uint64_t{rest[i] & 0x7FU} << (7 * i);
      if (!(rest[i] & 0x80)) continue;
      m_nPosition += i + 1;
      const int unused = i < 9 ? 64 - 7 * static_cast<int>(i + 1) : 0;
      return static_cast<std::int64_t>(bits << unused) >> unused;
    }
    FallShort();
    // The stop byte that never came counts as read.
    if (m_OnShort == TShortRead::Stay) Skip(limit + 1);
    return 0;
  }

  [[gnu::cold]] void FallShort();

  TByteSpan m_Bytes;
  std::size_t m_nPosition = 0;
  TShortRead m_OnShort = TShortRead::Throw;
  bool m_bOverran = false;
};

// A reader that never throws, for decoders that read on and test the position at the end.
inline TByteReader BufReaderSet(TByteSpan bytes, std::size_t position) {
  TByteReader reader(bytes, TShortRead::SkipToEnd);
  reader.Seek(position);
  return reader;
}

// The same, placed after the one-byte message id at `start`.
inline TByteReader BufReaderInit(TByteSpan bytes, std::size_t start) { return BufReaderSet(bytes, start + 1); }

}  // namespace velmar
