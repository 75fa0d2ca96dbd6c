/*
 * Fills the indicator factory with a constructor for each type handled here. A row template wraps
 * a class in a small function that passes the factory's arguments to MakeCalculator, adding a line
 * count or priority where the class expects them. The registering functions bind types to rows by
 * theme, and one public function calls them all. Nothing is built at this point; a row only says
 * how to build.
 */
#include "indicators/market/market_calculators.h"

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/market/asset_price_overlay_calc.h"
#include "indicators/market/auto_fibo_calc_sgdb.h"
#include "indicators/market/beta_index_calc.h"
#include "indicators/market/bottom_pullback_finder_calc_sgdb.h"
#include "indicators/market/candle_code_calc_sgdb.h"
#include "indicators/market/compare_price_calc.h"
#include "indicators/market/cripto_metric_calc_sgdb.h"
#include "indicators/market/cripto_spot_calcs.h"
#include "indicators/market/darvas_box_calc.h"
#include "indicators/market/divergence_detector_calc_sgdb.h"
#include "indicators/market/dividend_yield_calc_sgdb.h"
#include "indicators/market/exchange_evolution_calc_sgdb.h"
#include "indicators/market/grafico_ajuste_calc_sgdb.h"
#include "indicators/market/implicit_volatility_calc_sgdb.h"
#include "indicators/market/index_pair_calc.h"
#include "indicators/market/linear_regression_channel_calc_sgdb.h"
#include "indicators/market/market_dominance_calc.h"
#include "indicators/market/pair_calcs.h"
#include "indicators/market/ptax_calc_sgdb.h"
#include "indicators/market/qvl_arrg_calc_sgdb.h"
#include "indicators/market/regression_calc.h"
#include "indicators/market/smc_calc_sgdb.h"
#include "indicators/market/top_bottom_detector_calc_sgdb.h"
#include "indicators/market/weis_wave_calc_sgdb.h"
#include "indicators/market/zigzag_calc_sgdb.h"

namespace velmar {
namespace {

// The factory's rows: each class with the constants that its types need.
template <class TCalc>
TCalculatorConstructor Row() {
  // The type given by the factory is dropped, so types that share a row are built by identical
  // calls; a class that must tell them apart has to learn it from its other arguments.
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    // The parameter list is taken by value and moved on, so it is not copied a second time.
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams));
  };
}

// A row for a class whose types differ in their number of lines.
template <class TCalc, std::int32_t nLines>
TCalculatorConstructor LinesRow() {
  // The line count is a template argument, so it is part of the function itself and the lambda
  // needs no capture.
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams), nLines);
  };
}

// A row for a class of several lines that listens at a priority of its own.
template <class TCalc, std::int32_t nLines, std::int32_t nPriority>
TCalculatorConstructor LinesPriorityRow() {
  // Both numbers follow the parameters in the call, lines before priority, so a class used with
  // this row needs a constructor taking them in that order.
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams), nLines, nPriority);
  };
}

// Swing points, boxes and waves.
void RegisterSwingCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itZigZag, Row<TZigZagCalcSGDB>());
  RegisterIndicatorCalculator(itTopBottomDetector, Row<TTopBottomDetectorCalcSGDB>());
  RegisterIndicatorCalculator(itDarvasBox, Row<TDarvasBoxCalc>());
  // One class serves both wave types and differs only in its number of lines, 1 here and 3 for the
  // form.
  RegisterIndicatorCalculator(itWeisWave, LinesRow<TWeisWaveCalcSGDB, 1>());
  RegisterIndicatorCalculator(itWeisWaveForm, LinesRow<TWeisWaveCalcSGDB, 3>());
}

// Candles.
void RegisterCandleCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itCandleCodeIndicator, Row<TCandleCodeCalcSGDB>());
}

// Signals combined from classic oscillators.
void RegisterOscillatorCalculators() {
  using enum IndicatorType;
  // Bottom and pullback finders are two classes from one header, each with a row of its own.
  RegisterIndicatorCalculator(itBottomFinder, Row<TBottomFinderCalcSGDB>());
  RegisterIndicatorCalculator(itPullbackFinder, Row<TPullbackFinderCalcSGDB>());
  RegisterIndicatorCalculator(itDivergenceDetector, Row<TDivergenceDetectorCalcSGDB>());
}

// Market structure.
void RegisterStructureCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itSMC, Row<TSMCCalcSGDB>());
}

// Channels and levels.
void RegisterChannelCalculators() {
  using enum IndicatorType;
  // No line count is given, as the class passes its own 4 lines to its base: three for the channel
  // and one for the coefficient.
  RegisterIndicatorCalculator(itLinearRegressionChannel, Row<TLinearRegressionChannelCalcSGDB>());
  RegisterIndicatorCalculator(itAutoFibo, Row<TAutoFiboCalcSGDB>());
  RegisterIndicatorCalculator(itRegression, Row<TRegressionCalc>());
}

// Reference prices.
void RegisterReferenceCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itGraficoAjuste, Row<TGraficoAjusteCalcSGDB>());
  // Registered for every series: whether the series belongs to an option is found out by the
  // calculator when it loads its parameters.
  RegisterIndicatorCalculator(itImplicitVolatility, Row<TImplicitVolatilityCalcSGDB>());
  // Four types share one class and one row; a further variant of this class would only need its
  // name in the list.
  for (const IndicatorType type : {itPTAX, itPTAXFuturo, itTRPTAX, itTRPTAXFuturo}) {
    RegisterIndicatorCalculator(type, Row<TPTAXCalcSGDB>());
  }
}

// Other assets drawn on the chart, pairs and their statistics.
void RegisterCrossAssetCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itAssetPriceOverlay, Row<TAssetPriceOverlayCalc>());
  // Two lines, and a listening priority of 0.
  RegisterIndicatorCalculator(itComparePrice, LinesPriorityRow<TComparePriceCalc, 2, 0>());
  RegisterIndicatorCalculator(itCorrelation, LinesPriorityRow<TCorrelationCalc, 1, 0>());
  // The count comes from the class's own constant, so a change of its lines reaches the factory
  // without an edit here.
  RegisterIndicatorCalculator(itLSPair, LinesPriorityRow<TLSPairCalc, TLSPairCalc::c_nLines, 0>());
  // Takes the plain row because its constructor fixes one line and the priority itself, unlike the
  // three rows above.
  RegisterIndicatorCalculator(itIndexPair, Row<TIndexPairCalc>());
  RegisterIndicatorCalculator(itBetaIndex, Row<TBetaIndexCalc>());
  RegisterIndicatorCalculator(itExchangeEvolution, Row<TExchangeEvolutionCalcSGDB>());
}

// Crypto futures against their coin's spot price, and the metrics of crypto assets.
void RegisterCriptoCalculators() {
  using enum IndicatorType;
  // Each coin has a spread class and a price class, so a new coin needs two rows.
  RegisterIndicatorCalculator(itBTCSpread, Row<TBTCSpreadCalc>());
  RegisterIndicatorCalculator(itBTCPrice, Row<TBTCPriceCalc>());
  RegisterIndicatorCalculator(itETHSpread, Row<TETHSpreadCalc>());
  RegisterIndicatorCalculator(itETHPrice, Row<TETHPriceCalc>());
  RegisterIndicatorCalculator(itSOLSpread, Row<TSOLSpreadCalc>());
  RegisterIndicatorCalculator(itSOLPrice, Row<TSOLPriceCalc>());
  RegisterIndicatorCalculator(itCriptoMarketDominance, Row<TMarketDominanceCalc>());
  // Every type number from 0 up to the count is tried, and the class itself says which are
  // metrics. A metric added to its test is registered without a new row, provided its number is
  // below the count.
  for (int n = 0; n < c_nIndicatorTypeCount; ++n) {
    const auto type = static_cast<IndicatorType>(n);
    if (TCriptoCalcSGDB::IsMetricType(type)) RegisterIndicatorCalculator(type, Row<TCriptoCalcSGDB>());
  }
}

// Fundamentals: corporate-event yields and the Qvl service's answers.
void RegisterFundamentalsCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itDividendYield, Row<TDividendYieldCalcSGDB>());
  // The flat and the normal type use the same class through identical rows.
  RegisterIndicatorCalculator(itQvlARRGFlat, Row<TQvlARRGCalcSGDB>());
  RegisterIndicatorCalculator(itQvlARRG, Row<TQvlARRGCalcSGDB>());
}

}  // namespace

// The registrations are plain calls, not static objects, so the types above have no constructor
// until this has run; it must come before the first of these indicators is requested. A new
// calculator needs its header and a row in one of the groups, and a new group needs a call here,
// or its types stay unknown to the factory.
void RegisterMarketCalculators() {
  RegisterSwingCalculators();
  RegisterCandleCalculators();
  RegisterOscillatorCalculators();
  RegisterStructureCalculators();
  RegisterChannelCalculators();
  RegisterReferenceCalculators();
  RegisterCrossAssetCalculators();
  RegisterCriptoCalculators();
  RegisterFundamentalsCalculators();
}

}  // namespace velmar
