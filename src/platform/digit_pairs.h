// The two digits of each number below 100, one after the other: numbers written two digits at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace velmar {

inline constexpr std::array<char, 200> c_arDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int value = 0; value < 100; ++value) {
    pairs[2 * value] = static_cast<char>('0' + value / 10);
    pairs[2 * value + 1] = static_cast<char>('0' + value % 10);
  }
  return pairs;
}();

// Writes the two digits of `value`, below 100, at `out`. The pair's place is worked out in 64 bits, which the load's
// address then scales, where twice the value in 32 bits took two instructions of its own.
[[gnu::always_inline]] inline void PutTwoDigits(char* out, unsigned value) {
  std::memcpy(out, c_arDigitPairs.data() + 2 * std::size_t{value}, 2);
}

}  // namespace velmar
