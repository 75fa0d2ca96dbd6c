// Rounding, comparison within a tolerance, and the currency type. All pure.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace velmar {

using Extended = long double;

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double Infinity = std::numeric_limits<double>::infinity();
inline constexpr double NegInfinity = -Infinity;
inline constexpr double MaxDouble = std::numeric_limits<double>::max();
inline constexpr std::int32_t MaxInt = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void ThrowInvalidOp();

// Towards zero. This and the three below throw EInvalidOp for NaN and for what 64 bits cannot hold.
template <std::floating_point T>
std::int64_t Trunc(T value) {
  if (!(value >= T(-0x1p63) && value < T(0x1p63))) ThrowInvalidOp();
  return static_cast<std::int64_t>(value);
}

// Half to even.
template <std::floating_point T>
std::int64_t Round(T value) {
  return Trunc(std::rint(value));
}

template <std::floating_point T>
std::int64_t Floor(T value) {
  return Trunc(std::floor(value));
}

template <std::floating_point T>
std::int64_t Ceil(T value) {
  return Trunc(std::ceil(value));
}

// The fraction, with the value's sign.
template <std::floating_point T>
T Frac(T value) {
  return value - std::trunc(value);
}

template <class T>
constexpr int Sign(T value) {
  return (value > T{}) - (value < T{});
}

// By repeated squaring; a negative exponent gives the reciprocal.
constexpr Extended IntPower(Extended base, int exponent) {
  Extended result = 1;
  for (auto rest = exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent); rest;) {
    if (rest & 1) result *= base;
    rest >>= 1;
    if (rest) base *= base;
  }
  return exponent < 0 ? 1 / result : result;
}

// To a multiple of 10^digit (-2 keeps two decimals), half to even. NaN and infinities pass through. A digit outside
// -20 to 20 is an EArgumentException.
double RoundTo(Extended value, int digit);
// The same with halves going away from zero.
double SimpleRoundTo(Extended value, int digit = -2);

// An epsilon of 0 asks for the default: 1e-12, scaled by the smaller magnitude when that is above 1.
inline constexpr double c_DoubleResolution = 1e-12;

inline bool IsZero(double value, double epsilon = 0) {
  return std::fabs(value) <= (epsilon == 0 ? c_DoubleResolution : epsilon);
}

inline bool SameValue(double a, double b, double epsilon = 0) {
  if (epsilon == 0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)), 1.0) * c_DoubleResolution;
  return a == b || (std::fabs(a - b) <= epsilon && std::isfinite(epsilon));
}

// -1, 0 or 1.
inline int CompareValue(double a, double b, double epsilon = 0) {
  if (SameValue(a, b, epsilon)) return 0;
  return a < b ? -1 : 1;
}

template <std::integral T>
constexpr int CompareValue(T a, T b) {
  return (a > b) - (a < b);
}

// Unlike std::clamp, these accept bounds in the wrong order.
template <class T>
constexpr T EnsureRange(T value, std::type_identity_t<T> low, std::type_identity_t<T> high) {
  if (value < low) value = low;
  return value > high ? high : value;
}

template <class T>
constexpr bool InRange(T value, std::type_identity_t<T> low, std::type_identity_t<T> high) {
  return value >= low && value <= high;
}

// An exact amount in ten-thousandths, stored as in files and frames. Sums wrap.
struct Currency {
  static constexpr std::int64_t c_Scale = 10'000;

  std::int64_t nUnits = 0;

  static Currency FromFloat(Extended value) { return {Round(value * c_Scale)}; }
  constexpr double ToDouble() const { return static_cast<double>(ToExtended()); }
  constexpr Extended ToExtended() const { return static_cast<Extended>(nUnits) / c_Scale; }

  constexpr Currency operator+(Currency other) const {
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(nUnits) + static_cast<std::uint64_t>(other.nUnits))};
  }
  constexpr Currency operator-() const { return {static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(nUnits))}; }
  constexpr Currency operator-(Currency other) const { return *this + -other; }
  constexpr Currency& operator+=(Currency other) { return *this = *this + other; }
  constexpr Currency& operator-=(Currency other) { return *this = *this - other; }
  constexpr auto operator<=>(const Currency&) const = default;
};
static_assert(sizeof(Currency) == 8);

}  // namespace velmar
