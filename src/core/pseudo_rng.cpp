#include "core/pseudo_rng.h"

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

// An entry's state's top 31 bits stand for the entry itself here: where they are 2^31 - 1, the entry is 0, and both
// add the same to the sum modulo the modulus.
template <const auto& List>
std::int32_t Sum(std::uint32_t seed) {
  // The factors are read as operands from memory, where as constants in the code each took a move of its own; the
  // weights, a few small numbers, stay in the code.
  const TTerm* factors = List.data();
  asm("" : "+r"(factors));
  // Started at a multiple of the modulus that no negative term can take it below, so that the sum stays positive.
  constexpr std::int64_t c_nStart = (WeightOfSign(List, -1) + 1) * c_nModulus;
  std::int64_t sum = c_nStart;
  // Unrolled, so that the few terms' weights are constants in the code.
#pragma GCC unroll 16
  for (std::size_t i = 0; i < List.size(); ++i) {
    sum += List[i].nWeight * static_cast<std::int64_t>((factors[i].nMultiplier * seed + factors[i].nIncrement) >> 33);
  }
  // The modulus is 2^31 - 1, so that 2^31 is 1 modulo it: the bits above the 31st are added to those below. The sum
  // is below 2^40, so that this leaves at most the modulus plus 2^9, taken back below the modulus once.
  static_assert(c_nStart + WeightOfSign(List, 1) * c_nModulus < std::int64_t{1} << 40);
  const auto positive = static_cast<std::uint64_t>(sum);
  std::uint64_t folded = (positive & c_nModulus) + (positive >> 31);
  if (folded >= c_nModulus) folded -= c_nModulus;
  return static_cast<std::int32_t>(folded);
}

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
  return {Scale(Sum<c_arFirstTerms>(seed), min, max), Scale(Sum<c_arSecondTerms>(seed), min, max)};
}

}  // namespace velmar
