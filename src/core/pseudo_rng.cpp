#include "core/pseudo_rng.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nModulus = 0x7FFF'FFFF;
constexpr int c_nStirringPasses = 2;

}  // namespace

TPseudoRNG::TPseudoRNG(std::uint32_t seed) {
  std::uint64_t state = seed;
  for (std::int32_t& entry : m_arSeed) {
    state = state * 6'364'136'223'846'793'005U + 1'442'695'040'888'963'407U;
    entry = static_cast<std::int32_t>((state >> 33) % c_nModulus);
  }
  // Each pass advances once per entry, as Advance would, but with the wrap of both indices spelled out: the text
  // log seeds a generator for every line.
  const auto subtract = [this](std::size_t next, std::size_t previous) {
    const std::int32_t difference = m_arSeed[next] - m_arSeed[previous];
    m_arSeed[next] = difference < 0 ? difference + c_nModulus : difference;
  };
  for (int pass = 0; pass < c_nStirringPasses; ++pass) {
    for (std::size_t next = 1; next < c_nTableSize - c_nLag; ++next) subtract(next, next + c_nLag);
    for (std::size_t next = c_nTableSize - c_nLag; next < c_nTableSize; ++next) {
      subtract(next, next - (c_nTableSize - c_nLag));
    }
    subtract(0, c_nLag);
  }
}

std::int32_t TPseudoRNG::Advance() {
  if (++m_nNext == c_nTableSize) m_nNext = 0;
  if (++m_nPrevious == c_nTableSize) m_nPrevious = 0;
  const std::int32_t difference = m_arSeed[m_nNext] - m_arSeed[m_nPrevious];
  return m_arSeed[m_nNext] = difference < 0 ? difference + c_nModulus : difference;
}

std::uint32_t TPseudoRNG::Next(std::uint32_t min, std::uint32_t max) {
  const std::uint64_t width = max - min;
  return min + static_cast<std::uint32_t>(static_cast<std::uint64_t>(Advance()) * width / c_nModulus);
}

}  // namespace velmar
