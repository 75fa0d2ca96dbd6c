#include "indicators/partner/partner_calculators.h"

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"
#include "indicators/partner/nerav_band_calc_sgdb.h"
#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/nerav_roc_calc_sgdb.h"
#include "indicators/partner/nerav_sar_calc_sgdb.h"
#include "indicators/partner/pvpc_calc_sgdb.h"
#include "indicators/partner/sepkin_calc.h"
#include "indicators/partner/vessak_band_calc_sgdb.h"
#include "indicators/partner/vessak_calc_sgdb.h"
#include "indicators/partner/vol_skav_index_calc.h"
#include "indicators/partner/vyk_calc.h"
#include "indicators/partner/zorvik_power_calc.h"
#include "indicators/partner/zorvik_scalp_calc.h"

namespace velmar {
namespace {

// The Nerav line and what is built on it.
void RegisterNeravCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itNerav, Row<TNeravCalcSGDB>());
  RegisterIndicatorCalculator(itNeravSerie, Row<TNeravSerieCalcSGDB>());
  RegisterIndicatorCalculator(itNeravRoc, Row<TNeravRocCalcSGDB>());
  RegisterIndicatorCalculator(itNeravRocSerie, Row<TNeravRocSerieCalcSGDB>());
  RegisterIndicatorCalculator(itRocNerav, Row<TRocNeravCalcSGDB>());
  RegisterIndicatorCalculator(itVessak, Row<TVessakCalcSGDB>());
  RegisterIndicatorCalculator(itNeravBand, Row<TNeravBandCalcSGDB>());
  RegisterIndicatorCalculator(itNeravSar, LinesRow<TNeravSarCalcSGDB, 12>());
  RegisterIndicatorCalculator(itVessakNeravSar, LinesRow<TNeravSarCalcSGDB, 13>());
  RegisterIndicatorCalculator(itNeravSuperSar, Row<TNeravSuperSarCalcSGDB>());
  RegisterIndicatorCalculator(itPVPC, LinesRow<THalvetPVPCCalcSGDB, 6>());
  RegisterIndicatorCalculator(itPVPCFull, LinesRow<THalvetPVPCCalcSGDB, 16>());
  RegisterIndicatorCalculator(itVessakBanda, LinesRow<THalvetVessakBandaCalcSGDB, 6>());
  RegisterIndicatorCalculator(itVessakDecisao, LinesRow<THalvetVessakBandaCalcSGDB, 2>());
}

// The Skav index and the Vyk family.
void RegisterSkavVykCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itVolSkavIndex, Row<TVolSkavIndexCalc>());
  RegisterIndicatorCalculator(itVykCloud, Row<TVykCloudCalcSGDB>());
  RegisterIndicatorCalculator(itVykZones, Row<TVykZonesCalcSGDB>());
  RegisterIndicatorCalculator(itMACDVyk, LinesRow<TMACDVykCalcSGDB, 2>());
  RegisterIndicatorCalculator(itMACDVykIntraday, LinesRow<TMACDVykCalcSGDB, 2>());
  RegisterIndicatorCalculator(itVykVolFrequency, Row<TVykVolFrequencyCalcSGDB>());
}

// The Zorvik family and the Sepkin signal.
void RegisterZorvikCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itZorvikPowerAvg, Row<TZorvikPowerAverageCalc>());
  RegisterIndicatorCalculator(itZorvikPower, Row<TZorvikPowerCalc>());
  RegisterIndicatorCalculator(itZorvikScalp, Row<TZorvikScalpCalc>());
  RegisterIndicatorCalculator(itSepkin, Row<TSepkinCalc>());
}

}  // namespace

// One block of rows per family of calculators. The Zorvik standard indicator and the display variants of the Nerav
// band (itZorvikStandard, itNeravBandSAR, itNeravBandSuperSAR) have no calculator: the factory gives nil for them.
void RegisterPartnerCalculators() {
  RegisterNeravCalculators();
  RegisterSkavVykCalculators();
  RegisterZorvikCalculators();
}

}  // namespace velmar
