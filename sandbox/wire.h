// Building and reading frames field by field. Numbers are little-endian unless the name says otherwise.
//
//   const TBytes state = Frame(17, TFields().U8(7).U8(5));  // 02 11 07 00 07 05 03
//   TFieldReader in = ReadBody(state);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::sandbox {

using TBytes = std::vector<std::uint8_t>;
using TByteSpan = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::size_t kMaxFrameSize = 8192;
// Most frames that the servers build are no longer than this.
inline constexpr std::size_t kUsualFieldsSize = 256;

// Bytes that are not what the protocol or the script says. The message shows them.
class EWireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "02 11 07 00".
std::string ToHex(TByteSpan bytes);
// The reverse; blanks are optional.
TBytes FromHex(std::string_view text);

// A run of fields. Texts are taken as the bytes that they hold.
class TFields {
 public:
  // Room for a usual frame's fields at once, so that a frame grows without a reallocation at each field.
  TFields() { m_Bytes.reserve(kUsualFieldsSize); }

  TFields& U8(std::uint8_t value) { return Integer(value, 1); }
  TFields& U16(std::uint16_t value) { return Integer(value, 2); }
  TFields& U32(std::uint32_t value) { return Integer(value, 4); }
  TFields& I32(std::int32_t value) { return Integer(value, 4); }
  TFields& I64(std::int64_t value) { return Integer(value, 8); }
  TFields& U16BigEndian(std::uint16_t value) { return U8(value >> 8).U8(value & 0xFF); }
  TFields& Double(double value);
  // Signed, in groups of seven bits, lowest first; bit 7 marks the last.
  TFields& VarInt(std::int64_t value);

  // Texts after a count of one byte, two bytes, four bytes or variable length.
  TFields& Text8(std::string_view text) { return U8(text.size()).Raw(text); }
  TFields& Text16(std::string_view text) { return U16(text.size()).Raw(text); }
  TFields& Text32(std::string_view text) { return U32(text.size()).Raw(text); }
  TFields& VarText(std::string_view text) { return VarInt(std::ssize(text)).Raw(text); }

  TFields& Raw(std::string_view text);
  TFields& Raw(TByteSpan bytes);
  TFields& Append(const TFields& fields) { return Raw(fields.Bytes()); }
  TFields& Zeros(std::size_t count);

  const TBytes& Bytes() const { return m_Bytes; }
  std::size_t Size() const { return m_Bytes.size(); }

 private:
  TFields& Integer(std::uint64_t value, int width);

  TBytes m_Bytes;
};

// STX, id, the length of the whole frame in two bytes, body, ETX.
TBytes Frame(std::uint8_t id, const TFields& body = {});
// STX, id, body, ETX: for messages whose length is fixed or has a form of its own.
TBytes BareFrame(std::uint8_t id, const TFields& body = {});

// A cursor over its own copy of some bytes. Reading past the end throws EWireError.
class TFieldReader {
 public:
  explicit TFieldReader(TByteSpan bytes) : m_Bytes(bytes.begin(), bytes.end()) {}

  std::uint8_t U8() { return Integer(1); }
  std::uint16_t U16() { return Integer(2); }
  std::uint32_t U32() { return Integer(4); }
  std::int32_t I32() { return static_cast<std::int32_t>(Integer(4)); }
  std::int64_t I64() { return static_cast<std::int64_t>(Integer(8)); }
  std::uint16_t U16BigEndian();
  double Double();
  std::int64_t VarInt();

  std::string Text8() { return Text(U8()); }
  std::string Text16() { return Text(U16()); }
  std::string Text32() { return Text(U32()); }
  std::string VarText() { return Text(VarInt()); }

  std::string Text(std::size_t count);
  TBytes Raw(std::size_t count);
  TFieldReader& Skip(std::size_t count);

  std::size_t Remaining() const { return m_Bytes.size() - m_nPosition; }
  bool AtEnd() const { return Remaining() == 0; }

 private:
  TByteSpan Take(std::size_t count);
  std::uint64_t Integer(int width);

  TBytes m_Bytes;
  std::size_t m_nPosition = 0;
};

// What lies between a frame's header and its ETX.
TFieldReader ReadBody(TByteSpan frame, std::size_t headerSize = 4);

// The length of the frame at the start of `bytes` (STX and id at least), or nothing while more bytes are needed to
// tell. Throws EWireError for an id that the protocol lacks.
using TFrameRule = std::optional<std::size_t> (*)(TByteSpan bytes);

// The rule of Info and Krovan, and of everything that Frame() builds.
std::optional<std::size_t> LengthPrefixed(TByteSpan bytes);

}  // namespace velmar::sandbox
