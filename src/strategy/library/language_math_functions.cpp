// The math built-ins.
#include "strategy/library/language_math_functions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/number_utils.h"
#include "platform/exceptions.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Computes numbers, colours and short texts from cells on the machine's value stack, without
// changing the stack. A body decodes its arguments with the LibArg helpers, works in Int64, double
// or Extended, and packs one result cell. Few bodies use the machine itself: for the bar position,
// the data series, the random state or to store a string. Bad input ends either in a fixed value
// such as -1 or 0, or in a thrown run-time error, as each body decides. The greeks share
// ReadGreeks, whose d1 and d2 count only after Alive or CallValid has passed.
constexpr Extended c_Pi = 3.1415926535897932385L;
constexpr Extended c_DegreesToRadians = c_Pi / 180;

// Trading days in a year, the greeks' unit of time.
constexpr double c_dTradingDays = 252;

// Reads Stack[nTop], so it suits only bodies with exactly one argument cell; with more it would
// return the last argument.
double Arg1(const std::int64_t* Stack, std::int32_t nTop) { return LibArgFloat(Stack, nTop, 1, 1); }

// The option kinds of the greeks, by the low byte of PutCall.
enum class TOptionKind : std::uint8_t { okOther, okPut, okCall };

// The first six members follow the argument order of the built-ins; d1 and d2 are derived from
// them.
struct TGreekInputs {
  double T, K, S, r, sigma;
  TOptionKind Kind;
  double d1, d2;
};

// Argument 1 is an Int64 count of days, arguments 2 to 5 are Doubles and argument 6 is the kind.
// With 252 days, K = S = 100, r = 0 and sigma = 0.2, T is 1, d1 is 0.02 / 0.2 = 0.1 and d2 is
// -0.1.
TGreekInputs ReadGreeks(const std::int64_t* Stack, std::int32_t nTop) {
  TGreekInputs in{};
  in.T = static_cast<double>(LibArg(Stack, nTop, 6, 1)) / c_dTradingDays;
  in.K = LibArgFloat(Stack, nTop, 6, 2);
  in.S = LibArgFloat(Stack, nTop, 6, 3);
  in.r = LibArgFloat(Stack, nTop, 6, 4);
  in.sigma = LibArgFloat(Stack, nTop, 6, 5);
  const auto kind = static_cast<std::uint8_t>(LibArg(Stack, nTop, 6, 6) & 0xFF);
  in.Kind = kind == 3 ? TOptionKind::okCall : kind == 2 ? TOptionKind::okPut : TOptionKind::okOther;
  // Nothing is checked before these divisions: a T, sigma or K of 0 leaves an infinity or NaN in
  // d1 and d2 instead of throwing, so the bodies must test the inputs before they use either.
  const double rootT = std::sqrt(in.T);
  const double variance = static_cast<double>(LibPower(in.sigma, 2));
  in.d1 = (std::log(in.S / in.K) + in.T * (variance / 2 + in.r)) / (in.sigma * rootT);
  in.d2 = in.d1 - in.sigma * rootT;
  return in;
}

// T > 0 is passed by a T that is not a number.
bool Alive(const TGreekInputs& in) { return !(in.T <= 0); }
// Adds the other two divisors in d1, sigma and K, to the test on T. The call branches use it; the
// put branches, Gamma and Vega test Alive alone.
bool CallValid(const TGreekInputs& in) { return Alive(in) && in.sigma != 0 && in.K != 0; }

// COMBINATION and PERMUTATION choose 1 to n of n.
bool ValidChoice(std::int64_t n, std::int64_t k) { return n > 0 && k > 0 && k <= n; }

}  // namespace

// An exponent of 0 gives 1 for every base, and 9 to the power 0.5 goes through the logarithm to
// about 3. A negative base with a fractional exponent gives NaN, as its logarithm does.
Extended LibPower(Extended dBase, Extended dExponent) {
  // The range test must come before the cast to int, which is undefined for larger values. A NaN
  // or infinite exponent fails it too and goes on to the logarithm.
  if (std::fabs(dExponent) <= 2147483647.0L && std::trunc(dExponent) == dExponent) {
    const auto n = static_cast<int>(dExponent);
    if (n == 0) return 1;
    return IntPower(dBase, n);
  }
  // Keeps log2(0), minus infinity, out of the product below.
  if (dBase == 0) return 0;
  return std::exp2(dExponent * std::log2(dBase));
}

// For 12 and 18 the remainder is 6, the pair becomes (12, 6), and the next remainder of 0 returns
// 6.
double LibGreatestCommonDivisor(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return 0.0;
  if (!(a > 0 && b > 0)) return 0.0;
  // Euclid by subtraction, with each run of equal subtractions taken at once as a remainder.
  for (;;) {
    // Takes values that agree to 15 decimals as equal, since binary fractions rarely divide
    // evenly. For 0.3 and 0.1 fmod leaves about 0.09999999999999998, not 0; this test then ends
    // with 0.1 instead of walking down into rounding noise.
    if (RoundTo(static_cast<Extended>(a) - b, -15) == 0) return a;
    const double smaller = std::min(a, b);
    const double larger = std::max(a, b);
    const double rest = std::fmod(larger, smaller);
    // Subtracting the smaller down to it leaves the pair (smaller, smaller), which ends the walk.
    if (rest == 0) return smaller;
    // The remainder is below the smaller value, so the pair shrinks on every pass.
    a = smaller;
    b = rest;
  }
}

namespace mathlib {

// The qualified name is needed: a plain Round here would find this body itself. The result is an
// Int64 cell, not the bits of a Double.
std::int64_t Round(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return velmar::Round(Arg1(Stack, nTop));
}

std::int64_t CurrentBar(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return VM.CurrentPos();
}

// The exponent cell is an Int64 and must be converted by value; PowerF reads its exponent as the
// bits of a Double. Swapping the two readings would give nonsense.
std::int64_t Power(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double exponent = static_cast<double>(LibArg(Stack, nTop, 2, 2));
  return LibFloat(static_cast<double>(LibPower(LibArgFloat(Stack, nTop, 2, 1), exponent)));
}

std::int64_t PowerF(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(LibPower(LibArgFloat(Stack, nTop, 2, 1), LibArgFloat(Stack, nTop, 2, 2))));
}

std::int64_t Sqrt(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(std::sqrt(Arg1(Stack, nTop)));
}

// Clears the sign bit of the cell without decoding it, so -2.5 becomes 2.5 and -0.0 becomes 0.0.
std::int64_t Abs(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibArg(Stack, nTop, 1, 1) & std::numeric_limits<std::int64_t>::max();
}

std::int64_t Neg(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double x = Arg1(Stack, nTop);
  return LibFloat(x > 0 || std::isnan(x) ? -x : x);
}

// The result is a Double cell; NaN counts as positive and both zeros give 0.0.
std::int64_t Sign(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double x = Arg1(Stack, nTop);
  if (x > 0 || std::isnan(x)) return LibFloat(1.0);
  return LibFloat(x == 0 ? 0.0 : -1.0);
}

std::int64_t Square(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double x = Arg1(Stack, nTop);
  return LibFloat(x * x);
}

// Returns the chosen cell bit for bit. A tie keeps the first argument, and a NaN on either side
// picks the second: (NaN, 5) gives 5, (5, NaN) gives NaN.
std::int64_t Min(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double a = LibArgFloat(Stack, nTop, 2, 1);
  const double b = LibArgFloat(Stack, nTop, 2, 2);
  return a > b || std::isunordered(a, b) ? LibArg(Stack, nTop, 2, 2) : LibArg(Stack, nTop, 2, 1);
}

// A comparison with NaN is false, so here too an unordered pair yields the second argument without
// a separate test.
std::int64_t Max(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double a = LibArgFloat(Stack, nTop, 2, 1);
  const double b = LibArgFloat(Stack, nTop, 2, 2);
  return a >= b ? LibArg(Stack, nTop, 2, 1) : LibArg(Stack, nTop, 2, 2);
}

// Takes radians and works in Extended, rounding to double once at the end.
std::int64_t Cos(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::cos(static_cast<Extended>(Arg1(Stack, nTop)))));
}

std::int64_t Sin(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::sin(static_cast<Extended>(Arg1(Stack, nTop)))));
}

std::int64_t Cosine(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::cos(Arg1(Stack, nTop) * c_DegreesToRadians)));
}

std::int64_t Sine(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::sin(Arg1(Stack, nTop) * c_DegreesToRadians)));
}

// At 90 degrees the result is huge but finite, because c_Pi only approximates pi.
std::int64_t Tangent(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::tan(Arg1(Stack, nTop) * c_DegreesToRadians)));
}

// The tangent of 0 is 0, so an argument of 0 gives an infinity and no run-time error.
std::int64_t Cotangent(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(1 / std::tan(Arg1(Stack, nTop) * c_DegreesToRadians)));
}

// Returns degrees between -90 and 90; an argument of 1 gives 45.
std::int64_t ArcTangent(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::atan(static_cast<Extended>(Arg1(Stack, nTop))) * 180 / c_Pi));
}

std::int64_t Exp(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(static_cast<double>(std::exp(static_cast<Extended>(Arg1(Stack, nTop)))));
}

// Zero and negative numbers give -1.0; a NaN is let through and stays NaN.
std::int64_t Log(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double x = Arg1(Stack, nTop);
  if (x > 0 || std::isnan(x)) return LibFloat(static_cast<double>(std::log(static_cast<Extended>(x))));
  return LibFloat(-1.0);
}

// The base comes first: (2, 8) gives 3. A base of 1 is refused because its logarithm, the divisor,
// is 0.
std::int64_t LogN(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double base = LibArgFloat(Stack, nTop, 2, 1);
  const double number = LibArgFloat(Stack, nTop, 2, 2);
  // The negated comparisons let NaN through, so it comes out as NaN and not as -1.0. A number of 0
  // passes too and gives an infinity.
  if (!(base <= 0) && base != 1 && !(number < 0))
    return LibFloat(
        static_cast<double>(std::log(static_cast<Extended>(number)) / std::log(static_cast<Extended>(base))));
  return LibFloat(-1.0);
}

// NaN and what 64 bits cannot hold are the run-time error.
std::int64_t Ceiling(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return Ceil(Arg1(Stack, nTop));
}

std::int64_t Floor(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return velmar::Floor(Arg1(Stack, nTop));
}

std::int64_t FracPortion(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(Frac(Arg1(Stack, nTop)));
}

// Cuts toward zero and stays a Double: -2.7 gives -2.0, where Floor gives the Int64 -3.
std::int64_t IntPortion(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(std::trunc(Arg1(Stack, nTop)));
}

std::int64_t Mod(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t num = LibArg(Stack, nTop, 2, 1);
  const std::int64_t divisor = LibArg(Stack, nTop, 2, 2);
  if (divisor == 0) ThrowDivByZero();
  // The remainder by -1 is 0 for every number, but computing it for the lowest Int64 overflows,
  // which is undefined in C++.
  if (divisor == -1) return 0;
  // The sign follows the dividend: -7 and 3 give -1.
  return num % divisor;
}

// In doubles, up to infinity; a NaN argument is the run-time error.
std::int64_t Factorial(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double x = Arg1(Stack, nTop);
  if (x < 0) return LibFloat(-1.0);
  // Without this a NaN would skip the loop, since k > 1 is false for it, and come out as 1.
  if (std::isnan(x)) ThrowInvalidOp();
  double result = 1;
  // The fraction is dropped first, so 4.7 gives 4 * 3 * 2 = 24, and 0 gives 1. Stopping at
  // infinity bounds the loop: 171 factorial already passes the range of a double.
  for (double k = std::trunc(x); k > 1 && !std::isinf(result); --k) result *= k;
  return LibFloat(result);
}

std::int64_t Combination(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t n = LibArg(Stack, nTop, 2, 1);
  const std::int64_t k = LibArg(Stack, nTop, 2, 2);
  if (!ValidChoice(n, k)) return -1;
  // The loops count with the low 32 bits of the number chosen.
  const auto count = static_cast<std::int32_t>(k);
  // The product n * (n - 1) * ... has as many factors as are chosen: for 5 and 2 it is 20, divided
  // by 2 * 1 to give 10.
  Extended numerator = 1;
  for (std::int32_t i = 0; i < count && !std::isinf(numerator); ++i) numerator *= static_cast<Extended>(n - i);
  // An infinite numerator makes a quotient that no integer holds.
  if (std::isinf(numerator)) return velmar::Round(numerator);
  // Each factor here is matched by one at least as large in the numerator, so a finite numerator
  // keeps this finite as well.
  Extended denominator = 1;
  for (std::int32_t i = count; i >= 1 && !std::isinf(denominator); --i) denominator *= i;
  if (!(denominator > 0)) return -1;
  return velmar::Round(numerator / denominator);
}

// -1 when the product passes 64 bits.
std::int64_t Permutation(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t n = LibArg(Stack, nTop, 2, 1);
  const std::int64_t k = LibArg(Stack, nTop, 2, 2);
  if (!ValidChoice(n, k)) return -1;
  // Multiplies from n down to n - k + 1 in exact integers: 5 and 2 give 5 * 4 = 20.
  std::int64_t result = 1;
  // Every factor is at least 2 but the last, so an overflow ends a long loop within 63 steps.
  for (std::int64_t factor = n; factor > n - k; --factor)
    if (__builtin_mul_overflow(result, factor, &result)) return -1;
  return result;
}

std::int64_t Gcd(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return LibFloat(LibGreatestCommonDivisor(LibArgFloat(Stack, nTop, 2, 1), LibArgFloat(Stack, nTop, 2, 2)));
}

// Derives the number from the machine's state. A state of 100 is cubed to 1000000, leaves 21995
// modulo 27943, and gives 5 for an argument of 10.
std::int64_t Random(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t s = VM.RandomState();
  // Unsigned products wrap where signed ones would be undefined; a negative state also takes the
  // cube branch. For states from 0 up, both limits keep the product below 2^63.
  const auto u = static_cast<std::uint64_t>(s);
  std::int64_t v = s;
  if (s < 2097151)
    v = static_cast<std::int64_t>(u * u * u);
  else if (s < 3037000499)
    v = static_cast<std::int64_t>(u * u);
  const std::int64_t r = v % 27943;
  const auto n = static_cast<std::int32_t>(LibArg(Stack, nTop, 1, 1));
  // Guards the remainder below against a divisor of 0; only the low 32 bits of the argument count.
  if (n == 0) return 0;
  return r % n;
}

// The first argument lands in the lowest byte: (255, 128, 0) gives 255 + 128 * 256 = 33023. Each
// argument is cut to its low byte, so 256 counts as 0.
std::int64_t Rgb(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  return (LibArg(Stack, nTop, 3, 1) & 0xFF) | ((LibArg(Stack, nTop, 3, 2) & 0xFF) << 8) |
         ((LibArg(Stack, nTop, 3, 3) & 0xFF) << 16);
}

// Item 4 minus item 5 of the current bar, or -1.0 without a series or when either read fails.
std::int64_t Range(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  double high = 0;
  double low = 0;
  if (!serie || !serie->GetBasicItem(VM.CurrentPos(), high, 4) || !serie->GetBasicItem(VM.CurrentPos(), low, 5))
    return LibFloat(-1.0);
  return LibFloat(high - low);
}

std::int64_t Round2Fraction(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const double x = Arg1(Stack, nTop);
  ILanguageDataSerie* serie = VM.DataSerie();
  const double step = serie ? serie->GetPriceIncrement() : 0;
  // Without a series or a price step the value passes unchanged, which also avoids dividing by 0.
  // With a step of 0.05, 10.07 is 201.4 steps, rounds to 201 and gives 10.05.
  if (step == 0) return LibFloat(x);
  return LibFloat(static_cast<double>(velmar::Round(x / step)) * step);
}

std::int64_t Delta(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const TGreekInputs in = ReadGreeks(Stack, nTop);
  switch (in.Kind) {
    case TOptionKind::okCall:
      if (CallValid(in)) return LibFloat(NormalCDF(in.d1));
      // With T used up the call's delta is a step: 1 when S is above K, otherwise 0, equality
      // included.
      return LibFloat(in.S <= in.K ? 0.0 : 1.0);
    case TOptionKind::okPut:
      // Equals NormalCDF(d1) - 1: a d1 of 0.1 gives about -0.46, against 0.54 for the call.
      if (Alive(in)) return LibFloat(-NormalCDF(-in.d1));
      return LibFloat(in.K > in.S ? -1.0 : 0.0);
    case TOptionKind::okOther: break;
  }
  return LibFloat(0.0);
}

// Ignores the kind, since calls and puts have the same gamma.
std::int64_t Gamma(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const TGreekInputs in = ReadGreeks(Stack, nTop);
  if (!Alive(in)) return LibFloat(0.0);
  return LibFloat(NormalPDF(in.d1) / (std::sqrt(in.T) * in.S * in.sigma));
}

std::int64_t Theta(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const TGreekInputs in = ReadGreeks(Stack, nTop);
  // Both terms are computed before the checks; for a T of 0 or less they may be infinite or NaN,
  // and are then dropped.
  const double decay = -in.sigma * in.S * NormalPDF(in.d1) / (2 * std::sqrt(in.T));
  const double discount = in.K * in.r * std::exp(-in.r * in.T);
  switch (in.Kind) {
    case TOptionKind::okCall:
      // The formula gives a yearly rate; the division turns it into the change per trading day.
      if (CallValid(in)) return LibFloat((decay - discount * NormalCDF(in.d2)) / c_dTradingDays);
      break;
    case TOptionKind::okPut:
      if (Alive(in)) return LibFloat((decay + discount * NormalCDF(-in.d2)) / c_dTradingDays);
      break;
    case TOptionKind::okOther: break;
  }
  return LibFloat(0.0);
}

std::int64_t Vega(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const TGreekInputs in = ReadGreeks(Stack, nTop);
  if (!Alive(in)) return LibFloat(0.0);
  // Divided by 100 to give the change for a move of 0.01 in sigma, for calls and puts alike.
  return LibFloat(in.S * std::sqrt(in.T) * NormalPDF(in.d1) / 100);
}

std::int64_t Rho(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const TGreekInputs in = ReadGreeks(Stack, nTop);
  // The results below are divided by 100, so they stand for a move of 0.01 in r.
  const double discounted = in.K * in.T * std::exp(-in.r * in.T);
  switch (in.Kind) {
    case TOptionKind::okCall:
      if (CallValid(in)) return LibFloat(discounted * NormalCDF(in.d2) / 100);
      break;
    case TOptionKind::okPut:
      if (Alive(in)) return LibFloat(-discounted * NormalCDF(-in.d2) / 100);
      break;
    case TOptionKind::okOther: break;
  }
  return LibFloat(0.0);
}

std::int64_t CompareFloat(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double a = LibArgFloat(Stack, nTop, 3, 1);
  const double b = LibArgFloat(Stack, nTop, 3, 2);
  // Cut to 32 bits, then widened again, so that negating the lowest 32-bit value cannot overflow.
  const std::int64_t digits = static_cast<std::int32_t>(LibArg(Stack, nTop, 3, 3));
  // Digits of 2 and -2 both mean a tolerance of 0.01: 1.234 and 1.239 compare equal, 1.25 and 1.23
  // give 1.
  const double epsilon = static_cast<double>(LibPower(10, static_cast<Extended>(-(digits < 0 ? -digits : digits))));
  if (std::fabs(a - b) <= epsilon) return 0;
  return a > b ? 1 : -1;
}

// Grouped, with Digits decimals, in the host's separators; a trailing decimal separator and leading zeros before
// another digit go.
std::int64_t FloatToString(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const TFormatSettings& settings = FormatSettings();
  const auto digits = std::clamp<std::int64_t>(LibArg(Stack, nTop, 2, 2), 0, 18);
  std::string text =
      FloatToStrF(LibArgFloat(Stack, nTop, 2, 1), TFloatFormat::ffNumber, 18, static_cast<int>(digits), settings);
  if (!text.empty() && text.back() == settings.DecimalSeparator) text.pop_back();
  // The size test keeps a lone 0 and the second condition keeps the zero of 0.5. With a comma for
  // thousands, 0,012 loses its zero, the comma and the next zero, leaving 12.
  while (text.size() >= 2 && ((settings.ThousandSeparator != '\0' && text[0] == settings.ThousandSeparator) ||
                              (text[0] == '0' && text[1] != settings.DecimalSeparator)))
    text.erase(0, 1);
  return VM.AddVarString(text);
}

std::int64_t BoolToString(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  // The whole cell is compared with the constant as well, so that value reads as True even if its
  // low byte is 0.
  const std::int64_t cell = LibArg(Stack, nTop, 1, 1);
  return VM.AddVarString(cell == c_nDefaultOrderQuantity || (cell & 0xFF) != 0 ? "True" : "False");
}

}  // namespace mathlib

}  // namespace velmar
