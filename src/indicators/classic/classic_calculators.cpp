#include "indicators/classic/classic_calculators.h"

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/break_lines_calc.h"
#include "indicators/classic/cci_calc_sgdb.h"
#include "indicators/classic/extremes_calc_sgdb.h"
#include "indicators/classic/hilo_calc_sgdb.h"
#include "indicators/classic/parabolic_sar_calc_sgdb.h"
#include "indicators/classic/rsi_calc_sgdb.h"
#include "indicators/classic/safe_zone_calc_sgdb.h"
#include "indicators/classic/volume_accumulation_calc.h"
#include "indicators/classic/williams_ravi_calc_sgdb.h"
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

}  // namespace

void RegisterClassicCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itRSI, Row<TRsiCalcSGDB>());
  RegisterIndicatorCalculator(itAverage, NewAverage);
  RegisterIndicatorCalculator(itStdDev, Row<TStdDevCalcSGDB>());
  RegisterIndicatorCalculator(itEnvelope, Row<TEnvelopeCalcSGDB>());
  // Trailing stops and channels.
  RegisterIndicatorCalculator(itHiLoActivator, Row<THiLoActivatorCalcSGDB>());
  RegisterIndicatorCalculator(itParabolic, Row<TParabolicSarCalcSGDB>());
  RegisterIndicatorCalculator(itFuraTeto, Row<TFuraTetoCalc>());
  RegisterIndicatorCalculator(itFuraChao, Row<TFuraChaoCalc>());
  RegisterIndicatorCalculator(itSafeZoneUp, Row<TSafeZoneUpCalcSGDB>());
  RegisterIndicatorCalculator(itSafeZoneDown, Row<TSafeZoneDownCalcSGDB>());
  RegisterIndicatorCalculator(itDonchian, Row<TDonchianCalcSGDB>());
  RegisterIndicatorCalculator(itLowest, Row<TLowestCalcSGDB>());
  RegisterIndicatorCalculator(itHighest, Row<THighestCalcSGDB>());
  // Oscillators.
  RegisterIndicatorCalculator(itCCI, Row<TCCICalcSGDB>());
  RegisterIndicatorCalculator(itCCIH, Row<TCCICalcSGDB>());
  RegisterIndicatorCalculator(itWilliamsR, Row<TWilliamsRCalcSGDB>());
  RegisterIndicatorCalculator(itRavi, Row<TRaviCalcSGDB>());
  // Volume accumulation.
  RegisterIndicatorCalculator(itAcDist, Row<TAcDistCalcSGDB>());
  RegisterIndicatorCalculator(itPriceVolumeTrend, Row<TPriceVolumeTrendCalc>());
  RegisterIndicatorCalculator(itVWMA, Row<TVWMACalc>());
}

}  // namespace velmar
