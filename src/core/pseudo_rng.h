// A seeded subtractive generator: one seed always gives one sequence. Not for secrets. One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmar {

// The check values of stored logs depend on this exact sequence.
class TPseudoRNG {
 public:
  static constexpr std::size_t c_nTableSize = 55;
  static constexpr std::size_t c_nLag = 31;

  explicit TPseudoRNG(std::uint32_t seed);

  // From `min` inclusive to `max` exclusive.
  std::uint32_t Next(std::uint32_t min, std::uint32_t max);

  // What the first two calls of Next(min, max) on a new generator of this seed return, worked out from the few
  // entries of its table that they depend on rather than by filling and stirring all of it: the text log draws two
  // for every line.
  static std::array<std::uint32_t, 2> FirstTwo(std::uint32_t seed, std::uint32_t min, std::uint32_t max);
  // The first two draws of the whole range, FirstTwo(seed, 0, UINT32_MAX), of eight seeds at once, each pair as one
  // word with the first draw in its high half: the text log makes the check values of eight lines together.
  static std::array<std::uint64_t, 8> FirstTwoOfEight(const std::array<std::uint32_t, 8>& seeds);
  // The same, always the way of machines without the vector instructions that FirstTwo uses where it can; for tests,
  // which check both.
  static std::array<std::uint32_t, 2> FirstTwoWithoutVectors(std::uint32_t seed, std::uint32_t min, std::uint32_t max);

 private:
  std::int32_t Advance();

  std::array<std::int32_t, c_nTableSize> m_arSeed;
  std::size_t m_nNext = 0;
  std::size_t m_nPrevious = c_nLag;
};

}  // namespace velmar
