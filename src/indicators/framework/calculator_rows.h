// The forms of the factory's rows that the folders of calculators share: each gives the constructor of one class with
// the constants that its types need. Used once, at start-up, before the calculation thread runs.
#pragma once

#include <cstdint>
#include <utility>

#include "indicators/framework/calc_indicator_manager.h"

namespace velmar {

// A class built from the ID, the series and the parameters alone.
template <class TCalc>
TCalculatorConstructor Row() {
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams));
  };
}

// A class that serves several types and is told which.
template <class TCalc>
TCalculatorConstructor TypedRow() {
  return [](std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_itType, a_pdbData, std::move(lstParams));
  };
}

// A class whose types differ in their number of lines.
template <class TCalc, std::int32_t nLines>
TCalculatorConstructor LinesRow() {
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams), nLines);
  };
}

}  // namespace velmar
