// Comparisons, rounding to a step, statistics and number texts that prices and indicators share. All pure.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/bytes.h"
#include "platform/numbers.h"

namespace velmar {

// Unlike `SameValue`, these take a difference that is no number as equality, and an epsilon of 0 literally.
inline bool SameValueEps(double a, double b, double epsilon) { return !(std::fabs(a - b) > epsilon); }

// Within 10^digits, so callers pass a negative count.
inline bool SameValueDigits(int digits, double a, double b) {
  return SameValueEps(a, b, static_cast<double>(IntPower(10, digits)));
}

inline int CompareValueAbsolute(double a, double b, double epsilon) {
  if (SameValueEps(a, b, epsilon)) return 0;
  return a > b ? 1 : -1;
}

// Within the default tolerance of `SameValue`.
inline int CompareValueRelative(double a, double b) {
  if (SameValue(a, b)) return 0;
  return a > b ? 1 : -1;
}

// The quotient is taken as it comes out, with no tolerance; halves go to the even multiple.
template <std::floating_point T>
T FloorToMultiple(T value, std::type_identity_t<T> step) {
  return step * std::floor(value / step);
}

template <std::floating_point T>
T CeilToMultiple(T value, std::type_identity_t<T> step) {
  return step * std::ceil(value / step);
}

template <std::floating_point T>
T RoundToMultiple(T value, std::type_identity_t<T> step) {
  return step * std::rint(value / step);
}

// A sum of sizes that stays at the largest (or smallest) Int64 instead of wrapping past it.
inline std::int64_t SafeAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

// The size of a signed quantity; the smallest Int64, which has no positive twin, counts as the largest.
inline std::int64_t SafeAbs(std::int64_t a) {
  if (a == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
  return a < 0 ? -a : a;
}

// From a base of 0, any change is 100 % either way.
double PercentChange(double base, double value);

// Rounds; `overflow` becomes 1 (also for NaN) or -1 when the result is the largest or the smallest integer instead.
std::int64_t DoubleToInt64Saturated(int& overflow, double value);

// The standard normal distribution; the cumulative one is good to about 1e-7.
double NormalPDF(double x);
double NormalCDF(double x);

struct TMaxMinInRange {
  double dMin = 0;
  double dMax = 0;
  std::int64_t nMinIndex = 0;
  std::int64_t nMaxIndex = 0;
};

// The extremes of two double fields over records of `stride` bytes, each with the first record that holds it; none
// without records. A NaN takes the place of the extreme so far, and only a later NaN takes its place.
std::optional<TMaxMinInRange> FindMaxMinInRange(TByteSpan records, std::size_t stride, std::size_t min_offset,
                                                std::size_t max_offset);

// 1.2M, in the process settings. With no decimals the quotient is truncated.
std::string FormatAbbreviatedNumber(int digits, double value);
// Fixed and general notation with a decimal point, whatever the process settings.
std::string FloatToStrFFixed(int precision, int digits, Extended value);
std::string FloatToStrFixedFormat(Extended value);
// The characters after the decimal separator in the general text.
int CountDecimalDigits(double value);

}  // namespace velmar
