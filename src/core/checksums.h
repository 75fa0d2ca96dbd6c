// Additive checksums, compared with servers' figures and kept in stored records. Sums wrap. Any thread.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velmar {

class TFile;

// The plain sum of the bytes below 16,384 of them, and the sum of `CheckSumStream` from there on.
std::uint32_t CheckSumBuffer(TByteSpan bytes);

// Not the plain sum: in whole 64-byte blocks, byte 7 of every 16 counts twice and byte 9 not at all. Stored and remote
// checksums were made that way. A file is read from its position to its end.
std::uint32_t CheckSumStream(TByteSpan bytes);
std::uint32_t CheckSumStream(TFile& file);
std::uint32_t CheckSumFile(const std::string& path);

// The sum of the UTF-16 units.
std::uint32_t CheckSumText(std::string_view text);

// The sum of the eight bytes of a word: the bytes added in pairs into four 16-bit lanes, then the lanes added into the
// top one by a multiplication. No lane can carry into the next.
constexpr std::uint32_t SumOfBytes(std::uint64_t word) {
  constexpr std::uint64_t c_nEvenBytes = 0x00FF'00FF'00FF'00FFU;
  constexpr std::uint64_t c_nEveryLane = 0x0001'0001'0001'0001U;
  const std::uint64_t pairs = (word & c_nEvenBytes) + (word >> 8 & c_nEvenBytes);
  return static_cast<std::uint32_t>(pairs * c_nEveryLane >> 48);
}

// The sum of the eight bytes of a double or a 64-bit integer, or of two 32-bit values.
template <class T>
requires std::is_arithmetic_v<T> &&(sizeof(T) == 8) std::uint32_t CheckSumBytes(T value) {
  return SumOfBytes(std::bit_cast<std::uint64_t>(value));
}

inline std::uint32_t CheckSumBytes(std::uint32_t a, std::uint32_t b) {
  return CheckSumBytes(std::uint64_t{a} << 32 | b);
}

inline std::uint32_t CheckSumOfValues(std::uint32_t a, std::uint32_t b) { return CheckSumBytes(a, b); }

}  // namespace velmar
