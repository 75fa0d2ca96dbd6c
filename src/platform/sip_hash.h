// SipHash-2-4: a keyed hash of a short piece of data, for recognising a text again without keeping it, where the key
// is random and never leaves the process. Any thread; no state.
#pragma once

#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace velmar {

// The key's two words, as the algorithm reads its 16 bytes (little-endian).
using TSipHashKey = std::array<std::uint64_t, 2>;

// The 64-bit value.
std::uint64_t SipHash24(const TSipHashKey& key, TByteSpan bytes);
// The 128-bit value, its first eight bytes in the first word.
std::array<std::uint64_t, 2> SipHash24Wide(const TSipHashKey& key, TByteSpan bytes);

}  // namespace velmar
