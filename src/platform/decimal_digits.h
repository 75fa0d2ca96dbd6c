// Whole numbers in decimal, written from their first digit on into room that the caller has: the count of their
// digits, then for each count its own few steps. Any thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "platform/digit_pairs.h"

namespace velmar {

// The powers of ten that 64 bits hold.
inline constexpr std::array<std::uint64_t, 20> c_arDecimalPowers = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& each : powers) {
    each = power;
    power *= 10;
  }
  return powers;
}();

// How many decimal digits `value` has, 1 for 0: from its bits, put right by one comparison.
[[gnu::always_inline]] inline int DecimalDigits(std::uint64_t value) {
  const std::uint64_t odd = value | 1;  // no power of ten above 1 is odd, so that this is never one past a power
  const int guess = std::bit_width(odd) * 1'233 >> 12;
  return guess + 1 - (odd < c_arDecimalPowers[guess] ? 1 : 0);
}

// The digits of `value`, below 10^4 or 10^8, four or eight of them with leading zeros, from `out` on. One division by
// a constant, which the compiler makes a product, gives two pairs of digits.
[[gnu::always_inline]] inline void PutFourDigits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / 100;
  PutTwoDigits(out, high);
  PutTwoDigits(out + 2, value - high * 100);
}
[[gnu::always_inline]] inline void PutEightDigits(char* out, std::uint32_t value) {
  const std::uint32_t high = value / 10'000;
  PutFourDigits(out, high);
  PutFourDigits(out + 4, value - high * 10'000);
}

// The `digits` digits of `value`, 1 to 8 of them, which it has or is padded to with leading zeros, from `out` on: for
// each count its own few steps, where a loop of two digits at a time took thirteen instructions a pair.
[[gnu::always_inline]] inline void PutFewDigits(char* out, std::uint32_t value, int digits) {
  const auto digit = [](std::uint32_t one) { return static_cast<char>('0' + one); };
  switch (digits) {
    case 1: *out = digit(value); return;
    case 2: PutTwoDigits(out, value); return;
    case 3: {
      const std::uint32_t high = value / 100;
      *out = digit(high);
      PutTwoDigits(out + 1, value - high * 100);
      return;
    }
    case 4: PutFourDigits(out, value); return;
    case 5: {
      const std::uint32_t high = value / 10'000;
      *out = digit(high);
      PutFourDigits(out + 1, value - high * 10'000);
      return;
    }
    case 6: {
      const std::uint32_t high = value / 10'000;
      PutTwoDigits(out, high);
      PutFourDigits(out + 2, value - high * 10'000);
      return;
    }
    case 7: {
      const std::uint32_t high = value / 10'000, first = high / 100;
      *out = digit(first);
      PutTwoDigits(out + 1, high - first * 100);
      PutFourDigits(out + 3, value - high * 10'000);
      return;
    }
    default: PutEightDigits(out, value); return;
  }
}

// `magnitude` in decimal, of `digits` digits, from `out` on, behind a minus sign for a negative number. The last eight
// digits are split off a number that has more, in 32 bits each, once for a number of up to sixteen digits and twice
// for a longer one: as a loop, its count and the digits left were worked out again for every number.
template <class Unsigned>
[[gnu::always_inline]] inline void PutDecimal(char* out, Unsigned magnitude, bool negative, int digits) {
  if (negative) *out++ = '-';
  constexpr std::uint32_t c_nEightDigits = 100'000'000;
  if constexpr (sizeof(Unsigned) > sizeof(std::uint32_t)) {
    if (digits > 16) [[unlikely]] {
      const Unsigned high = magnitude / c_nEightDigits;
      PutEightDigits(out + digits - 8, static_cast<std::uint32_t>(magnitude - high * c_nEightDigits));
      magnitude = high;
      digits -= 8;
    }
  }
  if (digits > 8) {
    const Unsigned high = magnitude / c_nEightDigits;
    PutEightDigits(out + digits - 8, static_cast<std::uint32_t>(magnitude - high * c_nEightDigits));
    magnitude = high;
    digits -= 8;
  }
  PutFewDigits(out, static_cast<std::uint32_t>(magnitude), digits);
}

}  // namespace velmar
