/*
 * Computes the MD5 digest of a span of bytes in one call. The padded input arrives block by block,
 * and each block is folded into a state of four words, which is finally written out as 16 bytes. A
 * block's result depends on the state left by those before it, so the order of the blocks matters.
 * No state outlives the call.
 */
#include "platform/md5.h"

#include <bit>
#include <cstring>

#include "platform/digest_blocks.h"

namespace velmar {
namespace {

constexpr std::array<std::uint32_t, 4> c_arInitialState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The left rotation of each round, by group of sixteen steps and step within the group's four.
constexpr std::array<std::array<int, 4>, 4> c_arRotations = {
    {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}}};

// The integer part of |sin(i + 1)| times 2^32.
constexpr std::array<std::uint32_t, 64> c_arStepConstants = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Copies the bytes because the block need not be aligned for a word. Bytes 01 02 03 04 give
// 0x04030201 on either byte order.
std::uint32_t LittleEndianWord(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? word : __builtin_bswap32(word);
}

// Sixteen steps of one group: `mix` is the group's function of b, c and d, `wordOf` the message word of step i.
template <std::size_t Group, class Mix, class WordOf>
[[gnu::always_inline]] inline void Steps(std::array<std::uint32_t, 4>& working,
                                         const std::array<std::uint32_t, 16>& words, const Mix& mix,
                                         const WordOf& wordOf) {
  // These names refer to the array's own entries, so the next group carries on from where this one
  // stops.
  auto& [a, b, c, d] = working;
#pragma GCC unroll 16
  // The index counts through all 64 steps, as the constants need: group 2 runs from 32 to 47.
  for (std::size_t i = Group * 16; i < Group * 16 + 16; ++i) {
    // Must be computed before the words move along, since it uses the old a. The sums wrap at
    // 2^32, as the algorithm requires.
    const std::uint32_t mixed = mix(b, c, d) + a + c_arStepConstants[i] + words[wordOf(i)];
    a = d;
    d = c;
    c = b;
    b += std::rotl(mixed, c_arRotations[Group][i % 4]);
  }
}

// Reads exactly 64 bytes from block.
void CompressBlock(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 16> words;
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = LittleEndianWord(block + 4 * i);
  std::array<std::uint32_t, 4> working = state;
  using TWord = std::uint32_t;
  Steps<0>(
      working, words, [](TWord b, TWord c, TWord d) { return (b & c) | (~b & d); }, [](std::size_t i) { return i; });
  // The message words are taken in another order in each group: steps 16 to 19 here use words 1,
  // 6, 11 and 0.
  Steps<1>(
      working, words, [](TWord b, TWord c, TWord d) { return (d & b) | (~d & c); },
      [](std::size_t i) { return (5 * i + 1) % 16; });
  Steps<2>(
      working, words, [](TWord b, TWord c, TWord d) { return b ^ c ^ d; },
      [](std::size_t i) { return (3 * i + 5) % 16; });
  Steps<3>(
      working, words, [](TWord b, TWord c, TWord d) { return c ^ (b | ~d); }, [](std::size_t i) { return 7 * i % 16; });
  // The state from before the block is added back in, which is why the steps work on a copy.
  for (std::size_t i = 0; i < state.size(); ++i) state[i] += working[i];
}

}  // namespace

TMd5Digest Md5(TByteSpan bytes) {
  std::array<std::uint32_t, 4> state = c_arInitialState;
  ForEachPaddedBlock<std::endian::little>(bytes, [&](const std::uint8_t* block) { CompressBlock(state, block); });

  TMd5Digest digest;
  for (std::size_t i = 0; i < state.size(); ++i) {
    // Low byte first, by shifts, so the machine's byte order has no effect: digest[6] holds bits
    // 16 to 23 of state[1].
    for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (8 * j));
  }
  return digest;
}

}  // namespace velmar
