// Fast hashes for keys. Their values reach files and peers, so they are fixed. Digests are in crypto.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bytes.h"

namespace velmar {

// Bob Jenkins' lookup3, in its little-endian form.
std::int32_t Lookup3(TByteSpan bytes, std::uint32_t seed = 0);
// Over the text's UTF-16 bytes. Short texts such as tickers cause no allocation.
std::int32_t Lookup3Text(std::string_view text, std::uint32_t seed = 0);

// The 64-bit finaliser of MurmurHash3.
constexpr std::uint64_t Fmix64(std::uint64_t key) {
  key = (key ^ key >> 33) * 0xFF51AFD7ED558CCD;
  key = (key ^ key >> 33) * 0xC4CEB9FE1A85EC53;
  return key ^ key >> 33;
}

}  // namespace velmar
