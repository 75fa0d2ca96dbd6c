#include "sandbox/wire.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <charconv>

namespace velmar::sandbox {

std::string ToHex(TByteSpan bytes) { return fmt::format("{:02X}", fmt::join(bytes, " ")); }

TBytes FromHex(std::string_view text) {
  std::string digits(text);
  std::erase(digits, ' ');
  if (digits.size() % 2 != 0) throw EWireError("Odd number of hex digits: " + digits);
  TBytes bytes(digits.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* pair = &digits[2 * i];
    if (std::from_chars(pair, pair + 2, bytes[i], 16).ptr != pair + 2) throw EWireError("Not hex: " + digits);
  }
  return bytes;
}

TFields& TFields::Integer(std::uint64_t value, int width) {
  std::array<std::uint8_t, 8> bytes{};
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.begin() + width);
  return *this;
}

TFields& TFields::Double(double value) { return I64(std::bit_cast<std::int64_t>(value)); }

TFields& TFields::VarInt(std::int64_t value) {
  for (; value < -64 || value > 63; value >>= 7) U8(value & 0x7F);
  return U8(value | 0x80);
}

TFields& TFields::Raw(std::string_view text) {
  m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
  return *this;
}

TFields& TFields::Raw(TByteSpan bytes) {
  m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

TFields& TFields::Zeros(std::size_t count) {
  m_Bytes.resize(m_Bytes.size() + count);
  return *this;
}

// Each frame is made in one allocation, with the body copied once.
TBytes Frame(std::uint8_t id, const TFields& body) {
  const std::size_t size = body.Size() + 5;
  TBytes frame;
  frame.reserve(size);
  frame.insert(frame.end(), {kStx, id, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)});
  frame.insert(frame.end(), body.Bytes().begin(), body.Bytes().end());
  frame.push_back(kEtx);
  return frame;
}

TBytes BareFrame(std::uint8_t id, const TFields& body) {
  TBytes frame;
  frame.reserve(body.Size() + 3);
  frame.insert(frame.end(), {kStx, id});
  frame.insert(frame.end(), body.Bytes().begin(), body.Bytes().end());
  frame.push_back(kEtx);
  return frame;
}

TByteSpan TFieldReader::Take(std::size_t count) {
  if (count > Remaining()) {
    throw EWireError(fmt::format("No field of {} bytes at offset {} of {}", count, m_nPosition, ToHex(m_Bytes)));
  }
  const TByteSpan field = TByteSpan(m_Bytes).subspan(m_nPosition, count);
  m_nPosition += count;
  return field;
}

std::uint64_t TFieldReader::Integer(int width) {
  const TByteSpan field = Take(width);
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint64_t{field[i]} << (8 * i);
  return value;
}

std::uint16_t TFieldReader::U16BigEndian() {
  const TByteSpan field = Take(2);
  return field[0] << 8 | field[1];
}

double TFieldReader::Double() { return std::bit_cast<double>(I64()); }

std::int64_t TFieldReader::VarInt() {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const std::uint64_t group = U8();
    value |= (group & 0x7F) << shift;
    if (!(group & 0x80)) continue;
    if (group & 0x40) value |= ~std::uint64_t{0x7F} << shift;
    return static_cast<std::int64_t>(value);
  }
  throw EWireError("An integer has no last group in " + ToHex(m_Bytes));
}

std::string TFieldReader::Text(std::size_t count) {
  const TByteSpan field = Take(count);
  return {field.begin(), field.end()};
}

TBytes TFieldReader::Raw(std::size_t count) {
  const TByteSpan field = Take(count);
  return {field.begin(), field.end()};
}

TFieldReader& TFieldReader::Skip(std::size_t count) {
  Take(count);
  return *this;
}

TFieldReader ReadBody(TByteSpan frame, std::size_t headerSize) {
  if (frame.size() <= headerSize) throw EWireError("No body in " + ToHex(frame));
  return TFieldReader(frame.subspan(headerSize, frame.size() - headerSize - 1));
}

std::optional<std::size_t> LengthPrefixed(TByteSpan bytes) {
  if (bytes.size() < 4) return std::nullopt;
  return bytes[2] | bytes[3] << 8;
}

}  // namespace velmar::sandbox
