/*
 * Both hashes run Absorbed over the key and the bytes, then finish with more rounds and fold the
 * four words into one value. The wide one goes on from that same state for its second word. Each
 * call has a state of its own.
 */
#include "platform/sip_hash.h"

#include <bit>
#include <cstring>

namespace velmar {
namespace {

// The copy allows any alignment, and the swap gives the same value on either byte order.
std::uint64_t LittleEndianWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? word : __builtin_bswap64(word);
}

struct TSipState {
  void Round() {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  }
  void Rounds(int count) {
    for (int i = 0; i < count; ++i) Round();
  }
  std::uint64_t Value() const { return v0 ^ v1 ^ v2 ^ v3; }
  void Absorb(std::uint64_t word) {
    v3 ^= word;
    Round();
    Round();
    v0 ^= word;
  }

  std::uint64_t v0, v1, v2, v3;
};

// The state after the key and every byte; `wide` marks the 128-bit value's start.
TSipState Absorbed(const TSipHashKey& key, TByteSpan bytes, bool wide) {
  TSipState s{.v0 = key[0] ^ 0x736f6d6570736575U,
              .v1 = key[1] ^ 0x646f72616e646f6dU ^ (wide ? 0xEEU : 0U),
              .v2 = key[0] ^ 0x6c7967656e657261U,
              .v3 = key[1] ^ 0x7465646279746573U};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) s.Absorb(LittleEndianWord(bytes.data() + at));
  // The last word: the bytes left over, first one lowest, under the length's low byte.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
  // Eleven bytes: eight went in above, the other three land at shifts 0, 8 and 16, and the top
  // byte holds 11. A length divisible by eight, zero included, still absorbs this word.
  for (std::size_t at = whole; at < bytes.size(); ++at) last |= std::uint64_t{bytes[at]} << (8 * (at - whole));
  s.Absorb(last);
  return s;
}

}  // namespace

std::uint64_t SipHash24(const TSipHashKey& key, TByteSpan bytes) {
  TSipState s = Absorbed(key, bytes, false);
  s.v2 ^= 0xFF;
  s.Rounds(4);
  return s.Value();
}

std::array<std::uint64_t, 2> SipHash24Wide(const TSipHashKey& key, TByteSpan bytes) {
  TSipState s = Absorbed(key, bytes, true);
  s.v2 ^= 0xEE;
  s.Rounds(4);
  const std::uint64_t first = s.Value();
  // Taken after `first`, which this change must not touch.
  s.v1 ^= 0xDD;
  s.Rounds(4);
  return {first, s.Value()};
}

}  // namespace velmar
