/*
 * Fills the indicator factory with the partners' calculators: each row ties one indicator type to
 * a callable that builds the class for it, and no calculator is built while the rows are entered.
 * RegisterPartnerCalculators runs the family blocks one after the other. Row serves constructors
 * that take the id, the series and the parameters; LinesRow adds a number fixed in the row, and
 * PriorityRow a fixed priority. Where one class serves two types, the rows may differ in that
 * number alone. Type and class are paired by hand, so a row that names the wrong class still
 * compiles if its constructor fits.
 */
#include "indicators/partner/partner_calculators.h"

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"
#include "indicators/partner/drusk_calc_sgdb.h"
#include "indicators/partner/ecocardiograma_calc_sgdb.h"
#include "indicators/partner/ecocardiograma_frequencies_calc.h"
#include "indicators/partner/jvx_calc_sgdb.h"
#include "indicators/partner/kesh_implicit_volatility_calc_sgbd.h"
#include "indicators/partner/kolda_indicator_calc_sgdb.h"
#include "indicators/partner/mirto_calc.h"
#include "indicators/partner/nerav_band_calc_sgdb.h"
#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/nerav_roc_calc_sgdb.h"
#include "indicators/partner/nerav_sar_calc_sgdb.h"
#include "indicators/partner/ostrel_calc_sgdb.h"
#include "indicators/partner/pvpc_calc_sgdb.h"
#include "indicators/partner/quenrid_calc_sgdb.h"
#include "indicators/partner/qzv_calc.h"
#include "indicators/partner/robot_signal_calc.h"
#include "indicators/partner/sepkin_calc.h"
#include "indicators/partner/vessak_band_calc_sgdb.h"
#include "indicators/partner/vessak_calc_sgdb.h"
#include "indicators/partner/vol_skav_index_calc.h"
#include "indicators/partner/vyk_calc.h"
#include "indicators/partner/wendro_calc_sgdb.h"
#include "indicators/partner/yarvo_sossegado_calc_sgdb.h"
#include "indicators/partner/zorvik_calc_sgdb.h"
#include "indicators/partner/zorvik_force_calc.h"
#include "indicators/partner/zorvik_power_calc.h"
#include "indicators/partner/zorvik_scalp_calc.h"

namespace velmar {
namespace {

// The Nerav line and what is built on it.
void RegisterNeravCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itNerav, Row<TNeravCalcSGDB>());
  RegisterIndicatorCalculator(itNeravSerie, Row<TNeravSerieCalcSGDB>());
  // The names of this row and of itRocNerav differ in word order only, yet they lead to two
  // separate classes, TNeravRocCalcSGDB and TRocNeravCalcSGDB. Exchanging them would compile.
  RegisterIndicatorCalculator(itNeravRoc, Row<TNeravRocCalcSGDB>());
  RegisterIndicatorCalculator(itNeravRocSerie, Row<TNeravRocSerieCalcSGDB>());
  RegisterIndicatorCalculator(itRocNerav, Row<TRocNeravCalcSGDB>());
  RegisterIndicatorCalculator(itVessak, Row<TVessakCalcSGDB>());
  RegisterIndicatorCalculator(itNeravBand, Row<TNeravBandCalcSGDB>());
  // One class for two types, told apart in these rows by 12 and 13; a change to the class reaches
  // both types.
  RegisterIndicatorCalculator(itNeravSar, LinesRow<TNeravSarCalcSGDB, 12>());
  RegisterIndicatorCalculator(itVessakNeravSar, LinesRow<TNeravSarCalcSGDB, 13>());
  RegisterIndicatorCalculator(itNeravSuperSar, Row<TNeravSuperSarCalcSGDB>());
  // The number must be twice the count of look-back windows that the class picks for the type, an
  // upper and a lower line for each: 3 windows need 6 lines, 8 windows need 16. With fewer lines
  // the calculator's Ready() stays false and its lines stay empty.
  RegisterIndicatorCalculator(itPVPC, LinesRow<THalvetPVPCCalcSGDB, 6>());
  RegisterIndicatorCalculator(itPVPCFull, LinesRow<THalvetPVPCCalcSGDB, 16>());
  // The same class gives six lines for the band and two for the decision type.
  RegisterIndicatorCalculator(itVessakBanda, LinesRow<THalvetVessakBandaCalcSGDB, 6>());
  RegisterIndicatorCalculator(itVessakDecisao, LinesRow<THalvetVessakBandaCalcSGDB, 2>());
}

// The Skav index and the Vyk family.
void RegisterSkavVykCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itVolSkavIndex, Row<TVolSkavIndexCalc>());
  RegisterIndicatorCalculator(itVykCloud, Row<TVykCloudCalcSGDB>());
  RegisterIndicatorCalculator(itVykZones, Row<TVykZonesCalcSGDB>());
  // This row and the next are alike in class and number, so the rows themselves make no difference
  // between the two types.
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
  RegisterIndicatorCalculator(itZorvikForce, Row<TZorvikForceCalc>());
  RegisterIndicatorCalculator(itZorvik, Row<TZorvikCalcSGDB>());
  RegisterIndicatorCalculator(itSepkin, Row<TSepkinCalc>());
}

// A class whose constructor takes a subscriber priority it does not use.
template <class TCalc, std::int32_t nPriority>
TCalculatorConstructor PriorityRow() {
  // The priority is a template argument, so the lambda captures nothing. The indicator type is
  // dropped here: a class entered through this row for two types could not tell from its arguments
  // which one was asked for.
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams), nPriority);
  };
}

// The Qzv setups and the robots that read their own or other calculators.
void RegisterRobotCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itQzv0800, Row<TQzv0800Calc>());
  RegisterIndicatorCalculator(itQzv1200, Row<TQzv1200Calc>());
  RegisterIndicatorCalculator(itQzv1800, Row<TQzv1800Calc>());
  RegisterIndicatorCalculator(itQzvAlaskaSquare, Row<TQzvAlaskaSquareCalc>());
  RegisterIndicatorCalculator(itQzvRobot, Row<TQzvRobotCalc>());
  RegisterIndicatorCalculator(itUlvaneRobot, Row<TUlvaneRobotCalc>());
  RegisterIndicatorCalculator(itMorvaneRobot, Row<TMorvaneRobotCalc>());
}

// Levels from the range of the last bars, from averages and from the directional index.
void RegisterRangeCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itQuenridATR, Row<TQuenridATRCalcSGDB>());
  RegisterIndicatorCalculator(itQuenridVH, Row<TQuenridVHCalcSGDB>());
  RegisterIndicatorCalculator(itDrusk, Row<TDruskCalcSGDB>());
  RegisterIndicatorCalculator(itMirto, Row<TMirtoCalc>());
  RegisterIndicatorCalculator(itWendroSerie, Row<TWendroSerieCalcSGDB>());
  RegisterIndicatorCalculator(itWendro, LinesRow<TWendroCalcSGDB, 1>());
  // The PVPC calculators request this type once per window and read two values per bar from it. If
  // a request gives null, they leave their lines empty, so this row is needed for them too.
  RegisterIndicatorCalculator(itWendroDouble, LinesRow<TWendroCalcSGDB, 2>());
}

// Candle colours, volatility figures, the levels of the day and the panels that read other series.
void RegisterPanelCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itYarvoSossegado, Row<TYarvoSossegadoCalcSGDB>());
  // Six lines per bar, but the constructor takes no line count, hence Row and not LinesRow.
  RegisterIndicatorCalculator(itOstrelNCNV, Row<TOstrelNCNVCalcSGDB>());
  RegisterIndicatorCalculator(itOstrelColorRule, Row<TOstrelColorRuleCalcSGDB>());
  RegisterIndicatorCalculator(itEcocardiograma, Row<TEcocardiogramaCalcSGDB>());
  RegisterIndicatorCalculator(itEcocardiogramaFreq, Row<TEcocardiogramaFrequenciesCalc>());
  // The class name ends in SGBD, unlike the SGDB of its neighbours; the header's name is spelt the
  // same way.
  RegisterIndicatorCalculator(itKeshImplicitVolatility, Row<TKeshImplicitVolatilityCalcSGBD>());
  RegisterIndicatorCalculator(itJvxOscilador, PriorityRow<TJvxOsciladorCalcSGDB, 1>());
  RegisterIndicatorCalculator(itJvxRastreador, PriorityRow<TJvxRastreadorCalcSGDB, 1>());
  RegisterIndicatorCalculator(itKoldaIndicator, Row<TKoldaIndicatorCalcSGDB>());
}

}  // namespace

// One block of rows per family of calculators. The Zorvik standard indicator and the display variants of the Nerav
// band (itZorvikStandard, itNeravBandSAR, itNeravBandSuperSAR) have no calculator: the factory gives nil for them.
void RegisterPartnerCalculators() {
  // No type occurs in more than one block, so no row here competes with another and the blocks do
  // not depend on their order.
  RegisterNeravCalculators();
  RegisterSkavVykCalculators();
  RegisterZorvikCalculators();
  RegisterRobotCalculators();
  RegisterRangeCalculators();
  RegisterPanelCalculators();
}

}  // namespace velmar
