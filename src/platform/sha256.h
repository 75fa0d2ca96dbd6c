// SHA-256 of a short piece of data in one call, without a library context: for callers that digest many small
// records, such as the text log's check value of each line, where starting and ending a context of the general
// digests (platform/crypto.h) cost more than the digest itself. Any thread; no state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace velmar {

using TSha256Digest = std::array<std::uint8_t, 32>;

// Through the processor's SHA-256 instructions where it has them.
TSha256Digest Sha256(TByteSpan bytes);
// Always the portable way, which machines without those instructions take (and so does a run under valgrind, which
// hides them); for tests, which check both.
TSha256Digest Sha256WithoutShaInstructions(TByteSpan bytes);

// The first four bytes, read little-endian, of the digests of eight messages of eight bytes each, the little-endian
// bytes of each word: for callers with many such messages, as the text log's check values are. Without the
// processor's SHA-256 instructions the eight go side by side, which costs about as much as two one at a time; with
// them, interleaved, in about half the time of that.
std::array<std::uint32_t, 8> Sha256HeadsOfWords(const std::array<std::uint64_t, 8>& words);
// The same, always the portable way; for tests, which check both.
std::array<std::uint32_t, 8> Sha256HeadsOfWordsWithoutShaInstructions(const std::array<std::uint64_t, 8>& words);
// The heads of the first `count` words, at most eight, the lanes after them of no use: each digest alone where that
// costs less than the eight together, as it does for one or two with the processor's SHA-256 instructions and for one
// without them.
std::array<std::uint32_t, 8> Sha256HeadsOfFirstWords(const std::array<std::uint64_t, 8>& words, std::size_t count);

}  // namespace velmar
