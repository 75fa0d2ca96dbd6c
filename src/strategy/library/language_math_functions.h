// The bodies of the built-ins that compute a number from their arguments: rounding, powers, roots, logarithms,
// trigonometry, combinatorics, a greatest common divisor, the per-call pseudo-random number, colours, the option
// greeks, float comparison and the texts of floats and booleans.
#pragma once

#include "platform/numbers.h"
#include "strategy/library/language_library_table.h"

namespace velmar {

// The power function of POWER, POWERF and the greeks: repeated squaring for an integral exponent within 32 bits,
// 2^(E log2 B) otherwise.
Extended LibPower(Extended dBase, Extended dExponent);

// A greatest common divisor of two floats by Euclid's method, 0.0 unless both are positive (or not a number) and
// finite.
double LibGreatestCommonDivisor(double a, double b);

namespace mathlib {

// These bodies are reached through their rows in c_arMathFunctions, not by name from a program.
// The signature must stay that of TLibraryFunction even where the machine or the stack goes
// unused. The cell returned does not carry its type: this one is an Int64, while Sqrt returns the
// bits of a Double.
std::int64_t Round(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t CurrentBar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Takes a Double base and an Int64 exponent; PowerF takes two Doubles.
std::int64_t Power(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t PowerF(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Sqrt(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Works on the bits of the cell, and serves two ids in the table.
std::int64_t Abs(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Neg(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Sign(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Square(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Min and Max hand back one of the two cells unchanged, so they never round.
std::int64_t Min(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Max(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Cos and Sin take radians; Cosine, Sine, Tangent and Cotangent take degrees, and ArcTangent
// returns degrees. Mixing up the similar names changes the unit without any error.
std::int64_t Cos(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Sin(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Cosine(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Sine(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Tangent(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Cotangent(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t ArcTangent(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Exp(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Log(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t LogN(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Ceiling and Floor return an Int64 and can fail on a value too large for it; FracPortion and
// IntPortion return Doubles.
std::int64_t Ceiling(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Floor(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t FracPortion(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t IntPortion(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Works on Int64 cells, and a divisor of 0 is a run-time error.
std::int64_t Mod(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Factorial(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Combination and Permutation take Int64 cells and return -1 unless the second argument lies
// between 1 and the first.
std::int64_t Combination(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Permutation(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Gcd(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Random(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Rgb(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Range and Round2Fraction depend on the machine's data series, and both have a fallback when
// there is none.
std::int64_t Range(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Round2Fraction(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// The five greeks read the same six cells in the same order, so a change to that layout must reach
// ReadGreeks and all five rows together.
std::int64_t Delta(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Gamma(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Theta(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Vega(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t Rho(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Returns the Int64 -1, 0 or 1, with 0 for values within the tolerance that the third argument
// sets.
std::int64_t CompareFloat(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
// Returns a string handle from the machine, as BoolToString does, and not a number.
std::int64_t FloatToString(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);
std::int64_t BoolToString(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop);

}  // namespace mathlib

// Each row holds an id, a body and its number of argument cells. That number must equal the n the
// body passes to LibArg: Power has 2 and reads Stack[nTop - 1] and Stack[nTop]. The order of rows
// is free, and one body may serve several ids, as Abs does for 21 and 143. An id used twice, here
// or in another group, stops the build, because the merge throws during constant evaluation. None
// of these ids lies in c_arReplaySkipped, so they all run while skipped calls are replayed.
inline constexpr TLibraryFunctionEntry c_arMathFunctions[] = {
    {1, mathlib::Round, 1},
    {2, mathlib::CurrentBar, 0},
    {3, mathlib::Power, 2},
    {281, mathlib::PowerF, 2},
    {4, mathlib::Sqrt, 1},
    {21, mathlib::Abs, 1},
    {143, mathlib::Abs, 1},
    {142, mathlib::Neg, 1},
    {94, mathlib::Sign, 1},
    {93, mathlib::Square, 1},
    {305, mathlib::Min, 2},
    {306, mathlib::Max, 2},
    {22, mathlib::Cos, 1},
    {23, mathlib::Sin, 1},
    {122, mathlib::Cosine, 1},
    {123, mathlib::Sine, 1},
    {91, mathlib::Tangent, 1},
    {115, mathlib::Cotangent, 1},
    {112, mathlib::ArcTangent, 1},
    {27, mathlib::Exp, 1},
    {134, mathlib::Exp, 1},
    {86, mathlib::Log, 1},
    {282, mathlib::LogN, 2},
    {124, mathlib::Ceiling, 1},
    {125, mathlib::Floor, 1},
    {126, mathlib::FracPortion, 1},
    {127, mathlib::IntPortion, 1},
    {113, mathlib::Mod, 2},
    {36, mathlib::Factorial, 1},
    {48, mathlib::Combination, 2},
    {50, mathlib::Permutation, 2},
    {38, mathlib::Gcd, 2},
    {24, mathlib::Random, 1},
    {26, mathlib::Rgb, 3},
    {35, mathlib::Range, 0},
    {37, mathlib::Round2Fraction, 1},
    {31, mathlib::Delta, 6},
    {32, mathlib::Gamma, 6},
    {33, mathlib::Theta, 6},
    {34, mathlib::Vega, 6},
    {164, mathlib::Rho, 6},
    {320, mathlib::CompareFloat, 3},
    {323, mathlib::FloatToString, 2},
    {311, mathlib::BoolToString, 1},
};

}  // namespace velmar
