// The bodies of the oscillator built-ins computed from the bars of the main series at the bar being evaluated: the
// stochastic %K and its three-bar average, the percent range, the ratio of extreme prices, the ultimate oscillator,
// the volume oscillator, the volume rate of change and the annualised volatility. Nothing is kept between calls.
#pragma once

#include "strategy/library/language_library_table.h"

namespace velmar {

namespace oscillatorlib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(FastK);
VELMAR_LIB_BODY(FastD);
VELMAR_LIB_BODY(PercentR);
VELMAR_LIB_BODY(ExtremePriceRatio);
VELMAR_LIB_BODY(UltimateOscillator);
VELMAR_LIB_BODY(VolumeOsc);
VELMAR_LIB_BODY(VolumeRoc);
VELMAR_LIB_BODY(Volatility);
#undef VELMAR_LIB_BODY

}  // namespace oscillatorlib

// SLOWK has the body and result of FASTD.
inline constexpr TLibraryFunctionEntry c_arOscillatorFunctions[] = {
    {75, oscillatorlib::FastK, 1},
    {102, oscillatorlib::FastD, 1},
    {128, oscillatorlib::FastD, 1},
    {82, oscillatorlib::PercentR, 1},
    {83, oscillatorlib::ExtremePriceRatio, 2},
    {111, oscillatorlib::UltimateOscillator, 3},
    {131, oscillatorlib::VolumeOsc, 2},
    {80, oscillatorlib::VolumeRoc, 1},
    {165, oscillatorlib::Volatility, 1},
};

}  // namespace velmar
