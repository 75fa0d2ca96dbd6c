// The blocks of a message as the 64-byte-block digests read them: its whole blocks, then its rest, the bit 1, zeros
// and its length in bits in eight bytes, in one block or in two when the length no longer fits.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/bytes.h"

namespace velmar {

// `compress` takes each block's first byte in turn; the length's bytes go in `LengthOrder`.
template <std::endian LengthOrder, class Compress>
void ForEachPaddedBlock(TByteSpan bytes, Compress&& compress) {
  constexpr std::size_t c_nBlock = 64;
  constexpr std::size_t c_nLength = 8;
  const std::size_t whole = bytes.size() / c_nBlock * c_nBlock;
  for (std::size_t offset = 0; offset < whole; offset += c_nBlock) compress(bytes.data() + offset);

  std::array<std::uint8_t, 2 * c_nBlock> tail{};
  const std::size_t rest = bytes.size() - whole;
  if (rest > 0) std::memcpy(tail.data(), bytes.data() + whole, rest);
  tail[rest] = 0x80;
  const std::size_t tailSize = rest + 1 + c_nLength <= c_nBlock ? c_nBlock : 2 * c_nBlock;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (std::size_t i = 0; i < c_nLength; ++i) {
    const std::size_t at = LengthOrder == std::endian::little ? tailSize - c_nLength + i : tailSize - 1 - i;
    tail[at] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  for (std::size_t offset = 0; offset < tailSize; offset += c_nBlock) compress(tail.data() + offset);
}

}  // namespace velmar
