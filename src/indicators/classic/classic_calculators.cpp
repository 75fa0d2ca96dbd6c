#include "indicators/classic/classic_calculators.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/classic/smooth_calc_indicator.h"
#include "indicators/framework/calc_indicator_manager.h"

namespace velmar {
namespace {

// The factory's rows: each class with the constants that its types need.
template <class TCalc>
TCalculatorConstructor Row() {
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams));
  };
}

TCalcIndicatorPtr NewAverage(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                             ParamArray lstParams) {
  return MakeCalculator<TAverageCalcSGDB>(nID, a_itType, a_pdbData, std::move(lstParams), 1, 0);
}

TCalcIndicatorPtr NewTrix(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
  return MakeCalculator<TTRIXCalcSGDB>(nID, a_itType, a_pdbData, std::move(lstParams), 1);
}

}  // namespace

void RegisterClassicCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itRSI, Row<TRsiCalcSGDB>());
  RegisterIndicatorCalculator(itAverage, NewAverage);
  RegisterIndicatorCalculator(itStdDev, Row<TStdDevCalcSGDB>());
  RegisterIndicatorCalculator(itEnvelope, Row<TEnvelopeCalcSGDB>());
  // The smoothed family.
  RegisterIndicatorCalculator(itArmsEase, Row<TArmsEaseCalcSGDB>());
  RegisterIndicatorCalculator(itTR, Row<TTRCalcSGDB>());
  RegisterIndicatorCalculator(itTRIX, NewTrix);
  RegisterIndicatorCalculator(itTrixM, Row<TTRIXMCalcSGDB>());
}

}  // namespace velmar
