#include "core/pseudo_rng.h"

#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmar {
namespace {

constexpr std::size_t c_nSize = TPseudoRNG::c_nTableSize;
constexpr std::size_t c_nLag = TPseudoRNG::c_nLag;
constexpr std::int32_t c_nModulus = 0x7FFF'FFFF;
constexpr int c_nStirringPasses = 2;
// The congruence that fills the table from the seed.
constexpr std::uint64_t c_nMultiplier = 6'364'136'223'846'793'005U;
constexpr std::uint64_t c_nIncrement = 1'442'695'040'888'963'407U;

// A table entry from the congruence's state. The state's top 31 bits are below 2^31, so that only 2^31 - 1 itself
// wraps to 0.
constexpr std::int32_t SeedEntry(std::uint64_t state) {
  const auto value = static_cast<std::int32_t>(state >> 33);
  return value == c_nModulus ? 0 : value;
}

// The stirring's steps in their order, pass by pass: each entry less its lagged partner, as Advance would take them
// from the start, with the wrap of both indices spelled out.
template <class Subtract>
constexpr void Stir(const Subtract& subtract) {
  for (int pass = 0; pass < c_nStirringPasses; ++pass) {
    for (std::size_t next = 1; next < c_nSize - c_nLag; ++next) subtract(next, next + c_nLag);
    for (std::size_t next = c_nSize - c_nLag; next < c_nSize; ++next) subtract(next, next - (c_nSize - c_nLag));
    subtract(0, c_nLag);
  }
}

std::uint32_t Scale(std::int32_t value, std::uint32_t min, std::uint32_t max) {
  const std::uint64_t width = max - min;
  // The whole range, which the text log asks for: a value below the modulus times 2^32 - 1, that is times twice the
  // modulus plus one, over the modulus is twice the value.
  if (width == UINT32_MAX) return 2 * static_cast<std::uint32_t>(value);
  return min + static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) * width / c_nModulus);
}

// Every entry lies in [0, modulus) and every step replaces one by the difference of two, modulo the modulus: each
// entry after the stirring, and each draw, is a sum of the seeded entries with whole-number weights, modulo the
// modulus. The weights follow from the steps alone, and most of them are 0.
using TWeights = std::array<std::int64_t, c_nSize>;

constexpr std::array<TWeights, 2> FirstTwoWeights() {
  std::array<TWeights, c_nSize> table{};
  for (std::size_t i = 0; i < c_nSize; ++i) table[i][i] = 1;
  const auto subtract = [&table](std::size_t next, std::size_t previous) {
    for (std::size_t i = 0; i < c_nSize; ++i) table[next][i] -= table[previous][i];
  };
  Stir(subtract);
  std::array<TWeights, 2> draws{};
  std::size_t next = 0;
  std::size_t previous = c_nLag;
  for (TWeights& draw : draws) {
    next = (next + 1) % c_nSize;
    previous = (previous + 1) % c_nSize;
    subtract(next, previous);
    draw = table[next];
  }
  return draws;
}

constexpr std::array<TWeights, 2> c_arDrawWeights = FirstTwoWeights();

constexpr std::size_t TermCount(const TWeights& weights) {
  std::size_t count = 0;
  for (const std::int64_t weight : weights) count += weight != 0 ? 1 : 0;
  return count;
}

struct TTerm {
  std::uint64_t nMultiplier;  // the congruence's state at this entry is nMultiplier * seed + nIncrement
  std::uint64_t nIncrement;
  std::int64_t nWeight;
};

template <std::size_t Draw>
constexpr auto Terms() {
  std::array<TTerm, TermCount(c_arDrawWeights[Draw])> terms{};
  std::uint64_t multiplier = 1;
  std::uint64_t increment = 0;
  std::size_t term = 0;
  for (std::size_t i = 0; i < c_nSize; ++i) {
    multiplier *= c_nMultiplier;
    increment = increment * c_nMultiplier + c_nIncrement;
    if (c_arDrawWeights[Draw][i] != 0) terms[term++] = {multiplier, increment, c_arDrawWeights[Draw][i]};
  }
  return terms;
}

constexpr auto c_arFirstTerms = Terms<0>();
constexpr auto c_arSecondTerms = Terms<1>();

// The most that the terms of one sign add to a sum, or take off it, in moduli: each entry is at most the modulus.
template <std::size_t Count>
constexpr std::int64_t WeightOfSign(const std::array<TTerm, Count>& terms, std::int64_t sign) {
  std::int64_t total = 0;
  for (const TTerm& term : terms) total += term.nWeight * sign > 0 ? term.nWeight * sign : 0;
  return total;
}

// Started at a multiple of the modulus that no negative term of the list can take a sum below, so that it stays
// positive.
template <const auto& List>
constexpr std::int64_t c_nSumStart = (WeightOfSign(List, -1) + 1) * c_nModulus;

// A sum from that start, modulo the modulus. The modulus is 2^31 - 1, so that 2^31 is 1 modulo it: the bits above the
// 31st are added to those below. The sum is below 2^40, so that this leaves at most the modulus plus 2^9, taken back
// below the modulus once.
template <const auto& List>
std::int32_t Folded(std::int64_t sum) {
  static_assert(c_nSumStart<List> + WeightOfSign(List, 1) * c_nModulus < std::int64_t{1} << 40);
  const auto positive = static_cast<std::uint64_t>(sum);
  std::uint64_t folded = (positive & c_nModulus) + (positive >> 31);
  if (folded >= c_nModulus) folded -= c_nModulus;
  return static_cast<std::int32_t>(folded);
}

// An entry's state's top 31 bits stand for the entry itself here: where they are 2^31 - 1, the entry is 0, and both
// add the same to the sum modulo the modulus.
template <const auto& List>
std::int32_t Sum(std::uint32_t seed) {
  // The factors are read as operands from memory, where as constants in the code each took a move of its own; the
  // weights, a few small numbers, stay in the code.
  const TTerm* factors = List.data();
  asm("" : "+r"(factors));
  std::int64_t sum = c_nSumStart<List>;
  // Unrolled, so that the few terms' weights are constants in the code.
#pragma GCC unroll 16
  for (std::size_t i = 0; i < List.size(); ++i) {
    sum += List[i].nWeight * static_cast<std::int64_t>((factors[i].nMultiplier * seed + factors[i].nIncrement) >> 33);
  }
  return Folded<List>(sum);
}

// Both draws at once in the four 64-bit lanes of three registers, where AVX2 has them: the twelve terms cost as many
// instructions as four, and the two folds as one. A register holds terms of the first draw in its low half and of the
// second in its high half. The congruence's state of a 32-bit seed is the factor's low half times the seed, plus its
// high half times the seed moved up 32 bits, plus the increment, modulo 2^64; its top 31 bits, times the term's weight,
// are signed products of 32 bits. The sums start as Sum's do and are folded as Folded folds them.
#if defined(__x86_64__)
#define VELMAR_PSEUDO_RNG_LANES 1

constexpr std::size_t c_nLaneGroups = 3;
static_assert(c_arFirstTerms.size() == 2 * c_nLaneGroups && c_arSecondTerms.size() == 2 * c_nLaneGroups);

struct TLaneTerms {
  alignas(32) std::array<std::uint64_t, 4 * c_nLaneGroups> arLow;
  alignas(32) std::array<std::uint64_t, 4 * c_nLaneGroups> arHigh;
  alignas(32) std::array<std::uint64_t, 4 * c_nLaneGroups> arIncrement;
  alignas(32) std::array<std::int64_t, 4 * c_nLaneGroups> arWeight;
  // Where each half's sum starts, in its first lane.
  alignas(32) std::array<std::int64_t, 4> arStart;
};

constexpr TLaneTerms c_LaneTerms = [] {
  TLaneTerms lanes{};
  for (std::size_t lane = 0; lane < 4 * c_nLaneGroups; ++lane) {
    const std::size_t group = lane / 4, inGroup = lane % 4;
    const TTerm& term = (inGroup < 2 ? c_arFirstTerms : c_arSecondTerms)[2 * group + inGroup % 2];
    lanes.arLow[lane] = term.nMultiplier & 0xFFFF'FFFFU;
    lanes.arHigh[lane] = term.nMultiplier >> 32;
    lanes.arIncrement[lane] = term.nIncrement;
    lanes.arWeight[lane] = term.nWeight;
  }
  lanes.arStart = {c_nSumStart<c_arFirstTerms>, 0, c_nSumStart<c_arSecondTerms>, 0};
  return lanes;
}();

[[gnu::target("avx2")]] std::array<std::uint32_t, 2> FirstTwoInLanes(std::uint32_t seed, std::uint32_t min,
                                                                     std::uint32_t max) {
  static_assert(c_nSumStart<c_arFirstTerms> + WeightOfSign(c_arFirstTerms, 1) * c_nModulus < std::int64_t{1} << 40);
  static_assert(c_nSumStart<c_arSecondTerms> + WeightOfSign(c_arSecondTerms, 1) * c_nModulus < std::int64_t{1} << 40);
  const auto* lows = reinterpret_cast<const __m256i*>(c_LaneTerms.arLow.data());
  const auto* highs = reinterpret_cast<const __m256i*>(c_LaneTerms.arHigh.data());
  const auto* increments = reinterpret_cast<const __m256i*>(c_LaneTerms.arIncrement.data());
  const auto* weights = reinterpret_cast<const __m256i*>(c_LaneTerms.arWeight.data());
  const __m256i seeds = _mm256_set1_epi64x(seed);
  __m256i sums = _mm256_load_si256(reinterpret_cast<const __m256i*>(c_LaneTerms.arStart.data()));
#pragma GCC unroll 3
  for (std::size_t group = 0; group < c_nLaneGroups; ++group) {
    const __m256i low = _mm256_mul_epu32(_mm256_load_si256(lows + group), seeds);
    const __m256i high = _mm256_slli_epi64(_mm256_mul_epu32(_mm256_load_si256(highs + group), seeds), 32);
    const __m256i state = _mm256_add_epi64(_mm256_add_epi64(low, high), _mm256_load_si256(increments + group));
    sums = _mm256_add_epi64(sums, _mm256_mul_epi32(_mm256_srli_epi64(state, 33), _mm256_load_si256(weights + group)));
  }
  // Each half's two lanes added: the first draw's sum in lane 0, the second's in lane 2.
  const __m256i draws = _mm256_add_epi64(sums, _mm256_shuffle_epi32(sums, 0x4E));
  const __m256i modulus = _mm256_set1_epi64x(c_nModulus);
  const __m256i halfFolded = _mm256_add_epi64(_mm256_and_si256(draws, modulus), _mm256_srli_epi64(draws, 31));
  const __m256i tooLarge = _mm256_cmpgt_epi64(halfFolded, _mm256_set1_epi64x(c_nModulus - 1));
  const __m256i folded = _mm256_sub_epi64(halfFolded, _mm256_and_si256(tooLarge, modulus));
  // The two draws side by side in the low 64 bits.
  __m128i values =
      _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(folded, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)));
  if (max - min == UINT32_MAX) {
    // Scale's whole range, twice the value, for both.
    values = _mm_add_epi32(values, values);
    std::array<std::uint32_t, 2> result;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(result.data()), values);
    return result;
  }
  return {Scale(_mm_cvtsi128_si32(values), min, max), Scale(_mm_extract_epi32(values, 1), min, max)};
}

// The terms of both draws of eight seeds, a seed in each 64-bit lane of two registers, where the one-seed way above
// holds a term in each lane: the state's two halves are then the product of the factor's low half with the seed, plus
// the increment, and the product of its high half with the seed in the lanes' high halves, which leaves the shift.
// Both draws weigh their terms alike, 1, 3, 1, -3, -4 and -1, which are added, taken off and shifted in one sum,
// where a product took two instructions a term.
static_assert(std::is_same_v<decltype(c_arFirstTerms), decltype(c_arSecondTerms)>);

struct TEightTerms {
  // Each term's factor halves and increment, in all four lanes, the high half in the lanes' high halves.
  alignas(32) std::array<std::array<std::uint64_t, 4>, 2 * 2 * c_nLaneGroups> arLow;
  alignas(32) std::array<std::array<std::uint64_t, 4>, 2 * 2 * c_nLaneGroups> arHigh;
  alignas(32) std::array<std::array<std::uint64_t, 4>, 2 * 2 * c_nLaneGroups> arIncrement;
};

constexpr TEightTerms c_EightTerms = [] {
  TEightTerms lanes{};
  for (std::size_t term = 0; term < 2 * 2 * c_nLaneGroups; ++term) {
    const TTerm& of =
        term < c_arFirstTerms.size() ? c_arFirstTerms[term] : c_arSecondTerms[term - c_arFirstTerms.size()];
    for (std::size_t lane = 0; lane < 4; ++lane) {
      lanes.arLow[term][lane] = of.nMultiplier & 0xFFFF'FFFFU;
      lanes.arHigh[term][lane] = of.nMultiplier & 0xFFFF'FFFF'0000'0000U;
      lanes.arIncrement[term][lane] = of.nIncrement;
    }
  }
  return lanes;
}();

constexpr bool HasEightWeights(const std::array<TTerm, 2 * c_nLaneGroups>& terms) {
  constexpr std::array<std::int64_t, 2 * c_nLaneGroups> c_arWeights = {1, 3, 1, -3, -4, -1};
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].nWeight != c_arWeights[i]) return false;
  }
  return true;
}
static_assert(HasEightWeights(c_arFirstTerms) && HasEightWeights(c_arSecondTerms));
static_assert(c_nSumStart<c_arFirstTerms> == c_nSumStart<c_arSecondTerms>);

// Eight seeds, the first four in one register and the last four in another, each in a lane's low half and again in
// its high half. Each step is taken for both registers at once, so that a term's factors are read once for both.
struct TEightLanes {
  __m256i First;
  __m256i Last;
};

// A term of four seeds, of factor halves `low` and `high`: the top 31 bits of its state.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i TermOfFour(__m256i seeds, __m256i low, __m256i high,
                                                                      __m256i increment) {
  const __m256i lowHalf = _mm256_add_epi64(_mm256_mul_epu32(seeds, low), increment);
  return _mm256_srli_epi64(_mm256_add_epi64(lowHalf, _mm256_mullo_epi32(seeds, high)), 33);
}

// A term of the eight seeds.
[[gnu::target("avx2"), gnu::always_inline]] inline TEightLanes TermOfEight(const TEightTerms& terms, TEightLanes seeds,
                                                                           std::size_t term) {
  const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(terms.arLow[term].data()));
  const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(terms.arHigh[term].data()));
  const __m256i increment = _mm256_load_si256(reinterpret_cast<const __m256i*>(terms.arIncrement[term].data()));
  return {TermOfFour(seeds.First, low, high, increment), TermOfFour(seeds.Last, low, high, increment)};
}

// The draw of four seeds from its terms, weighed 1, 3, 1, -3, -4 and -1, below the modulus.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i DrawOfFour(__m256i one, __m256i three, __m256i oneMore,
                                                                      __m256i minusThree, __m256i minusFour,
                                                                      __m256i minusOne) {
  const __m256i start = _mm256_set1_epi64x(c_nSumStart<c_arFirstTerms>);
  const __m256i modulus = _mm256_set1_epi64x(c_nModulus);
  const __m256i ones = _mm256_sub_epi64(_mm256_add_epi64(_mm256_add_epi64(one, oneMore), start), minusOne);
  const __m256i threes = _mm256_sub_epi64(three, minusThree);
  const __m256i sum = _mm256_add_epi64(
      ones, _mm256_sub_epi64(_mm256_add_epi64(threes, _mm256_slli_epi64(threes, 1)), _mm256_slli_epi64(minusFour, 2)));
  const __m256i halfFolded = _mm256_add_epi64(_mm256_and_si256(sum, modulus), _mm256_srli_epi64(sum, 31));
  const __m256i tooLarge = _mm256_cmpgt_epi64(halfFolded, _mm256_set1_epi64x(c_nModulus - 1));
  return _mm256_sub_epi64(halfFolded, _mm256_and_si256(tooLarge, modulus));
}

// One draw of the eight seeds, from the draw's first term on.
[[gnu::target("avx2"), gnu::always_inline]] inline TEightLanes DrawOfEight(const TEightTerms& terms, TEightLanes seeds,
                                                                           std::size_t first) {
  std::array<TEightLanes, 2 * c_nLaneGroups> term;
#pragma GCC unroll 6
  for (std::size_t i = 0; i < term.size(); ++i) term[i] = TermOfEight(terms, seeds, first + i);
  return {DrawOfFour(term[0].First, term[1].First, term[2].First, term[3].First, term[4].First, term[5].First),
          DrawOfFour(term[0].Last, term[1].Last, term[2].Last, term[3].Last, term[4].Last, term[5].Last)};
}

// Four seeds, each in a lane's low half and again in its high half.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SeedsOfFour(const std::uint32_t* four) {
  const __m256i wide = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(four)));
  return _mm256_or_si256(wide, _mm256_slli_epi64(wide, 32));
}

[[gnu::target("avx2")]] std::array<std::uint64_t, 8> FirstTwoOfEightInLanes(const std::array<std::uint32_t, 8>& seeds) {
  // Read from the table as operands from memory, which the compiler would otherwise make anew in registers, three
  // instructions each.
  const TEightTerms* terms = &c_EightTerms;
  asm("" : "+r"(terms));
  const TEightLanes lanes = {SeedsOfFour(seeds.data()), SeedsOfFour(seeds.data() + 4)};
  const TEightLanes first = DrawOfEight(*terms, lanes, 0);
  const TEightLanes second = DrawOfEight(*terms, lanes, c_arFirstTerms.size());
  // Scale's whole range takes each draw to twice its value.
  std::array<std::uint64_t, 8> words;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(words.data()),
                      _mm256_or_si256(_mm256_slli_epi64(first.First, 33), _mm256_slli_epi64(second.First, 1)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(words.data() + 4),
                      _mm256_or_si256(_mm256_slli_epi64(first.Last, 33), _mm256_slli_epi64(second.Last, 1)));
  return words;
}

// Asked once, as the library loads: a processor does not change its instructions while the library runs. A call before
// that takes the other way, which gives the same draws.
const bool g_bHasLanes = []() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

TPseudoRNG::TPseudoRNG(std::uint32_t seed) {
  std::uint64_t state = seed;
  for (std::int32_t& entry : m_arSeed) entry = SeedEntry(state = state * c_nMultiplier + c_nIncrement);
  Stir([this](std::size_t next, std::size_t previous) {
    const std::int32_t difference = m_arSeed[next] - m_arSeed[previous];
    m_arSeed[next] = difference < 0 ? difference + c_nModulus : difference;
  });
}

std::int32_t TPseudoRNG::Advance() {
  if (++m_nNext == c_nTableSize) m_nNext = 0;
  if (++m_nPrevious == c_nTableSize) m_nPrevious = 0;
  const std::int32_t difference = m_arSeed[m_nNext] - m_arSeed[m_nPrevious];
  return m_arSeed[m_nNext] = difference < 0 ? difference + c_nModulus : difference;
}

std::uint32_t TPseudoRNG::Next(std::uint32_t min, std::uint32_t max) { return Scale(Advance(), min, max); }

std::array<std::uint32_t, 2> TPseudoRNG::FirstTwo(std::uint32_t seed, std::uint32_t min, std::uint32_t max) {
#ifdef VELMAR_PSEUDO_RNG_LANES
  if (g_bHasLanes) return FirstTwoInLanes(seed, min, max);
#endif
  return FirstTwoWithoutVectors(seed, min, max);
}

std::array<std::uint64_t, 8> TPseudoRNG::FirstTwoOfEight(const std::array<std::uint32_t, 8>& seeds) {
#ifdef VELMAR_PSEUDO_RNG_LANES
  if (g_bHasLanes) return FirstTwoOfEightInLanes(seeds);
#endif
  std::array<std::uint64_t, 8> words;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const auto [high, low] = FirstTwoWithoutVectors(seeds[i], 0, UINT32_MAX);
    words[i] = std::uint64_t{high} << 32 | low;
  }
  return words;
}

std::array<std::uint32_t, 2> TPseudoRNG::FirstTwoWithoutVectors(std::uint32_t seed, std::uint32_t min,
                                                                std::uint32_t max) {
  return {Scale(Sum<c_arFirstTerms>(seed), min, max), Scale(Sum<c_arSecondTerms>(seed), min, max)};
}

}  // namespace velmar
