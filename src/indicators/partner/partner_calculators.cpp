#include "indicators/partner/partner_calculators.h"

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"
#include "indicators/partner/nerav_band_calc_sgdb.h"
#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/nerav_roc_calc_sgdb.h"
#include "indicators/partner/vessak_calc_sgdb.h"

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
}

}  // namespace

// One block of rows per family of calculators. The Zorvik standard indicator and the display variants of the Nerav
// band (itZorvikStandard, itNeravBandSAR, itNeravBandSuperSAR) have no calculator: the factory gives nil for them.
void RegisterPartnerCalculators() { RegisterNeravCalculators(); }

}  // namespace velmar
