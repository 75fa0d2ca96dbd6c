#include "platform/sha256.h"

#include <bit>
#include <cstring>

#include "platform/digest_blocks.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace velmar {
namespace {

constexpr std::array<std::uint32_t, 64> c_arRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> c_arInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

std::uint32_t BigEndianWord(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? __builtin_bswap32(word) : word;
}

[[gnu::always_inline]] inline TSha256Digest DigestOf(const std::array<std::uint32_t, 8>& state) {
  TSha256Digest digest;
  for (std::size_t i = 0; i < state.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
  }
  return digest;
}

// A round that leaves the state where it was, but for `d` and `h`: the caller turns the names instead, so that no
// word moves. Choice and majority take the shorter of their equal forms.
[[gnu::always_inline]] inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                                         std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                                         std::uint32_t constantAndWord) {
  const std::uint32_t t1 =
      h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + (g ^ (e & (f ^ g))) + constantAndWord;
  const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) | (c & (a | b)));
  d += t1;
  h = t1 + t2;
}

// One block into the state, whose first 16 words of schedule `w` holds. The schedule is unrolled, so that the words
// known to be zero, as in the padding of a short message, drop out of it.
[[gnu::always_inline]] inline void Compress(std::array<std::uint32_t, 8>& state, std::array<std::uint32_t, 64>& w) {
#pragma GCC unroll 48
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  auto [a, b, c, d, e, f, g, h] = state;
  for (std::size_t i = 0; i < 64; i += 8) {
    const auto k = [&](std::size_t j) { return c_arRoundConstants[i + j] + w[i + j]; };
    Round(a, b, c, d, e, f, g, h, k(0));
    Round(h, a, b, c, d, e, f, g, k(1));
    Round(g, h, a, b, c, d, e, f, k(2));
    Round(f, g, h, a, b, c, d, e, k(3));
    Round(e, f, g, h, a, b, c, d, k(4));
    Round(d, e, f, g, h, a, b, c, k(5));
    Round(c, d, e, f, g, h, a, b, k(6));
    Round(b, c, d, e, f, g, h, a, k(7));
  }
  const std::array<std::uint32_t, 8> added = {a, b, c, d, e, f, g, h};
  for (std::size_t i = 0; i < state.size(); ++i) state[i] += added[i];
}

[[gnu::always_inline]] inline void CompressBlock(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (std::size_t i = 0; i < 16; ++i) w[i] = BigEndianWord(block + 4 * i);
  Compress(state, w);
}

// The first 16 words of the schedule of a message of eight bytes, as the text log's check values are: its one block,
// padding known.
[[gnu::always_inline]] inline std::array<std::uint32_t, 64> ScheduleOfEight(const std::uint8_t* bytes) {
  std::array<std::uint32_t, 64> w{};
  w[0] = BigEndianWord(bytes);
  w[1] = BigEndianWord(bytes + 4);
  w[2] = 0x8000'0000;
  w[15] = 64;
  return w;
}

[[gnu::always_inline]] inline TSha256Digest DigestOfEight(const std::uint8_t* bytes) {
  std::array<std::uint32_t, 64> w = ScheduleOfEight(bytes);
  std::array<std::uint32_t, 8> state = c_arInitialState;
  Compress(state, w);
  return DigestOf(state);
}

// The same through the processor's SHA-256 instructions, where it has them: a block in about a tenth of the
// instructions. Each takes two rounds on the state held as ABEF and CDGH, and two more build the schedule four words
// at a time. Lanes move by blends and shuffles alone, whose forms build in every preset.
#if defined(__x86_64__)
#define VELMAR_SHA256_INSTRUCTIONS 1

[[gnu::target("sha,sse4.1")]] void CompressWithInstructions(std::array<std::uint32_t, 8>& state,
                                                            const std::uint32_t* schedule) {
  const auto* words = reinterpret_cast<const __m128i*>(schedule);
  const auto* constants = reinterpret_cast<const __m128i*>(c_arRoundConstants.data());
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_shuffle_epi32(_mm_blend_epi16(efgh, cdab, 0x0F), 0x4E);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  const __m128i startAbef = abef;
  const __m128i startCdgh = cdgh;

  __m128i message[4] = {_mm_loadu_si128(words), _mm_loadu_si128(words + 1), _mm_loadu_si128(words + 2),
                        _mm_loadu_si128(words + 3)};
  for (int group = 0; group < 16; ++group) {
    __m128i& current = message[group % 4];
    if (group >= 4) {
      // Words 4g to 4g+3 from those 16, 15, 7 and 2 before them.
      const __m128i& older = message[(group + 1) % 4];
      const __m128i& recent = message[(group + 3) % 4];
      const __m128i& middle = message[(group + 2) % 4];
      const __m128i sevenBefore = _mm_shuffle_epi32(_mm_blend_epi16(middle, recent, 0x03), 0x39);
      const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(current, older), sevenBefore);
      current = _mm_sha256msg2_epu32(partial, recent);
    }
    const __m128i roundInput = _mm_add_epi32(current, _mm_loadu_si128(constants + group));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, roundInput);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(roundInput, 0x0E));
  }
  abef = _mm_add_epi32(abef, startAbef);
  cdgh = _mm_add_epi32(cdgh, startCdgh);

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4),
                   _mm_shuffle_epi32(_mm_blend_epi16(feba, dchg, 0x0F), 0x4E));
}

// The heads of the digests of eight messages of eight bytes each, the little-endian bytes of each word, as
// CompressWithInstructions makes them, all eight together: the rounds of one digest wait on each other, and those of
// the others fill the wait (about twice as fast as the eight lanes of the portable way, where one at a time is
// slower than those).
[[gnu::target("sha,sse4.1")]] std::array<std::uint32_t, 8> HeadsWithInstructions(
    const std::array<std::uint64_t, 8>& words) {
  constexpr std::size_t c_nTogether = 8;
  const auto* constants = reinterpret_cast<const __m128i*>(c_arRoundConstants.data());
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c_arInitialState.data()));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c_arInitialState.data() + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  const __m128i startAbef = _mm_shuffle_epi32(_mm_blend_epi16(efgh, cdab, 0x0F), 0x4E);
  const __m128i startCdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  std::array<std::uint32_t, 8> heads;
  for (std::size_t first = 0; first < words.size(); first += c_nTogether) {
    __m128i abef[c_nTogether], cdgh[c_nTogether], message[c_nTogether][4];
    for (std::size_t k = 0; k < c_nTogether; ++k) {
      const std::uint64_t word = words[first + k];
      abef[k] = startAbef;
      cdgh[k] = startCdgh;
      message[k][0] = _mm_setr_epi32(static_cast<int>(__builtin_bswap32(static_cast<std::uint32_t>(word))),
                                     static_cast<int>(__builtin_bswap32(static_cast<std::uint32_t>(word >> 32))),
                                     static_cast<int>(0x8000'0000U), 0);
      message[k][1] = _mm_setzero_si128();
      message[k][2] = _mm_setzero_si128();
      message[k][3] = _mm_setr_epi32(0, 0, 0, 64);
    }
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      const __m128i constant = _mm_loadu_si128(constants + group);
      for (std::size_t k = 0; k < c_nTogether; ++k) {
        __m128i& current = message[k][group % 4];
        if (group >= 4) {
          const __m128i& older = message[k][(group + 1) % 4];
          const __m128i& recent = message[k][(group + 3) % 4];
          const __m128i& middle = message[k][(group + 2) % 4];
          const __m128i sevenBefore = _mm_shuffle_epi32(_mm_blend_epi16(middle, recent, 0x03), 0x39);
          const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(current, older), sevenBefore);
          current = _mm_sha256msg2_epu32(partial, recent);
        }
        const __m128i roundInput = _mm_add_epi32(current, constant);
        cdgh[k] = _mm_sha256rnds2_epu32(cdgh[k], abef[k], roundInput);
        abef[k] = _mm_sha256rnds2_epu32(abef[k], cdgh[k], _mm_shuffle_epi32(roundInput, 0x0E));
      }
    }
    for (std::size_t k = 0; k < c_nTogether; ++k) {
      // The state's first word, which lies in the top lane of ABEF.
      const __m128i sum = _mm_add_epi32(abef[k], startAbef);
      heads[first + k] = __builtin_bswap32(static_cast<std::uint32_t>(_mm_extract_epi32(sum, 3)));
    }
  }
  return heads;
}

// Asked once: a processor does not change its instructions while the library runs. From the processor itself, as
// the compilers' own test of features does not know these in every compiler the library builds with.
bool HasShaInstructions() {
  static const bool s_bHas = [] {
    constexpr unsigned c_nSse41Bit = 1U << 19;  // leaf 1, ecx
    constexpr unsigned c_nShaBit = 1U << 29;    // leaf 7, sub-leaf 0, ebx
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & c_nSse41Bit)) return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & c_nShaBit) != 0;
  }();
  return s_bHas;
}

TSha256Digest DigestWithInstructions(TByteSpan bytes) {
  std::array<std::uint32_t, 8> state = c_arInitialState;
  std::array<std::uint32_t, 16> schedule;
  const auto compress = [&](const std::uint8_t* block) {
    for (std::size_t i = 0; i < schedule.size(); ++i) schedule[i] = BigEndianWord(block + 4 * i);
    CompressWithInstructions(state, schedule.data());
  };
  if (bytes.size() == 8) {
    const std::array<std::uint32_t, 64> w = ScheduleOfEight(bytes.data());
    CompressWithInstructions(state, w.data());
    return DigestOf(state);
  }
  ForEachPaddedBlock<std::endian::big>(bytes, compress);
  return DigestOf(state);
}
#endif

}  // namespace

// Made twice, and the loader picks: with the rotations of three operands a round moves no word, where the others
// copy one for each of their six rotations. The loader's choice runs before the thread sanitizer's runtime is up, and
// its instrumented chooser would crash the program at load, so that build keeps the one form.
#if defined(__SANITIZE_THREAD__)
#define VELMAR_SHA256_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMAR_SHA256_CLONES
#endif
#endif
#ifndef VELMAR_SHA256_CLONES
#define VELMAR_SHA256_CLONES [[gnu::target_clones("bmi2", "default")]]
#define VELMAR_SHA256_LANE_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define VELMAR_SHA256_LANE_CLONES
#endif
VELMAR_SHA256_CLONES TSha256Digest Sha256WithoutShaInstructions(TByteSpan bytes) {
  if (bytes.size() == 8) return DigestOfEight(bytes.data());
  std::array<std::uint32_t, 8> state = c_arInitialState;
  ForEachPaddedBlock<std::endian::big>(bytes, [&](const std::uint8_t* block) { CompressBlock(state, block); });

  return DigestOf(state);
}

namespace {

// Eight digests side by side, one in each lane: every operation of a round serves all eight. Its values are passed
// to no function, whose way of taking them would differ between the clones.
using TLanes = std::uint32_t __attribute__((vector_size(32)));
using TLaneBytes = std::uint8_t __attribute__((vector_size(32)));

// The round constants, each in all eight lanes, so that a round adds its own from memory at once.
constexpr auto c_arLaneConstants = [] {
  std::array<TLanes, 64> lanes{};
  for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i] = TLanes{} + c_arRoundConstants[i];
  return lanes;
}();

// The bytes of each lane in the other order.
#define VELMAR_LANES_SWAP_BYTES(x)                                                                                   \
  reinterpret_cast<TLanes>(__builtin_shufflevector(reinterpret_cast<TLaneBytes>(x), reinterpret_cast<TLaneBytes>(x), \
                                                   3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 19, 18, 17, \
                                                   16, 23, 22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28))

}  // namespace

#define VELMAR_LANES_ROTR(x, count) (((x) >> (count)) | ((x) << (32 - (count))))

// With AVX2 the eight lanes are one register, which the rotations by shifts need two of without. Only the first word
// of each state is worked out after the last round, the only one whose head is asked for. The majority is taken as
// `b ^ ((a ^ b) & (b ^ c))`, where `b ^ c` is the `a ^ b` of the round before.
VELMAR_SHA256_LANE_CLONES std::array<std::uint32_t, 8> Sha256HeadsOfWordsWithoutShaInstructions(
    const std::array<std::uint64_t, 8>& words) {
  // The words' low and high halves, as the first two big-endian words of each message: its bytes, lowest first.
  static_assert(std::endian::native == std::endian::little, "a word's low half must come first");
  TLanes firstFour, lastFour;
  static_assert(sizeof firstFour + sizeof lastFour == sizeof words);
  std::memcpy(&firstFour, words.data(), sizeof firstFour);
  std::memcpy(&lastFour, words.data() + 4, sizeof lastFour);
  std::array<TLanes, 64> w;
  w[0] = VELMAR_LANES_SWAP_BYTES(__builtin_shufflevector(firstFour, lastFour, 0, 2, 4, 6, 8, 10, 12, 14));
  w[1] = VELMAR_LANES_SWAP_BYTES(__builtin_shufflevector(firstFour, lastFour, 1, 3, 5, 7, 9, 11, 13, 15));
  for (std::size_t i = 2; i < 16; ++i) w[i] = TLanes{};
  w[2] = TLanes{} + 0x8000'0000U;
  w[15] = TLanes{} + 64U;
#pragma GCC unroll 48
  for (std::size_t i = 16; i < 64; ++i) {
    const TLanes s0 = VELMAR_LANES_ROTR(w[i - 15], 7) ^ VELMAR_LANES_ROTR(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const TLanes s1 = VELMAR_LANES_ROTR(w[i - 2], 17) ^ VELMAR_LANES_ROTR(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  TLanes a = TLanes{} + c_arInitialState[0], b = TLanes{} + c_arInitialState[1], c = TLanes{} + c_arInitialState[2],
         d = TLanes{} + c_arInitialState[3], e = TLanes{} + c_arInitialState[4], f = TLanes{} + c_arInitialState[5],
         g = TLanes{} + c_arInitialState[6], h = TLanes{} + c_arInitialState[7];
  TLanes bc = b ^ c;
  // Read from the table, which the compiler would otherwise make anew in each round, from an immediate by way of a
  // general register, in three instructions where an operand from memory takes none.
  const TLanes* constants = c_arLaneConstants.data();
  asm("" : "+r"(constants));
#pragma GCC unroll 64
  for (std::size_t i = 0; i < 64; ++i) {
    const TLanes t1 = h + (VELMAR_LANES_ROTR(e, 6) ^ VELMAR_LANES_ROTR(e, 11) ^ VELMAR_LANES_ROTR(e, 25)) +
                      (g ^ (e & (f ^ g))) + constants[i] + w[i];
    const TLanes ab = a ^ b;
    const TLanes t2 = (VELMAR_LANES_ROTR(a, 2) ^ VELMAR_LANES_ROTR(a, 13) ^ VELMAR_LANES_ROTR(a, 22)) + (b ^ (ab & bc));
    bc = ab;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const TLanes heads = VELMAR_LANES_SWAP_BYTES(a + c_arInitialState[0]);
  std::array<std::uint32_t, 8> result;
  std::memcpy(result.data(), &heads, sizeof heads);
  return result;
}

#undef VELMAR_LANES_SWAP_BYTES
#undef VELMAR_LANES_ROTR

TSha256Digest Sha256(TByteSpan bytes) {
#ifdef VELMAR_SHA256_INSTRUCTIONS
  if (HasShaInstructions()) return DigestWithInstructions(bytes);
#endif
  return Sha256WithoutShaInstructions(bytes);
}

std::array<std::uint32_t, 8> Sha256HeadsOfWords(const std::array<std::uint64_t, 8>& words) {
#ifdef VELMAR_SHA256_INSTRUCTIONS
  if (HasShaInstructions()) return HeadsWithInstructions(words);
#endif
  return Sha256HeadsOfWordsWithoutShaInstructions(words);
}

std::array<std::uint32_t, 8> Sha256HeadsOfFirstWords(const std::array<std::uint64_t, 8>& words, std::size_t count) {
  std::size_t mostAlone = 1;
#ifdef VELMAR_SHA256_INSTRUCTIONS
  if (HasShaInstructions()) mostAlone = 2;
#endif
  if (count > mostAlone) return Sha256HeadsOfWords(words);
  static_assert(std::endian::native == std::endian::little, "a message is its word's bytes, lowest first");
  std::array<std::uint32_t, 8> heads{};
  for (std::size_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, sizeof(std::uint64_t)> message;
    std::memcpy(message.data(), &words[i], message.size());
    const TSha256Digest digest = Sha256(message);
    std::memcpy(&heads[i], digest.data(), sizeof heads[i]);
  }
  return heads;
}

}  // namespace velmar
