// A seeded subtractive generator: one seed always gives one sequence. Not for secrets. One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmar {

// The check values of stored logs depend on this exact sequence.
class TPseudoRNG {
 public:
  explicit TPseudoRNG(std::uint32_t seed);

  // From `min` inclusive to `max` exclusive.
  std::uint32_t Next(std::uint32_t min, std::uint32_t max);

 private:
  static constexpr std::size_t c_nTableSize = 55;
  static constexpr std::size_t c_nLag = 31;

  std::int32_t Advance();

  std::array<std::int32_t, c_nTableSize> m_arSeed;
  std::size_t m_nNext = 0;
  std::size_t m_nPrevious = c_nLag;
};

}  // namespace velmar
