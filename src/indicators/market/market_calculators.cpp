#include "indicators/market/market_calculators.h"

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/market/auto_fibo_calc_sgdb.h"
#include "indicators/market/darvas_box_calc.h"
#include "indicators/market/linear_regression_channel_calc_sgdb.h"
#include "indicators/market/smc_calc_sgdb.h"
#include "indicators/market/top_bottom_detector_calc_sgdb.h"
#include "indicators/market/zigzag_calc_sgdb.h"

namespace velmar {
namespace {

// The factory's rows: each class with the constants that its types need.
template <class TCalc>
TCalculatorConstructor Row() {
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams));
  };
}

// A row for a class whose types differ in their number of lines.
template <class TCalc, std::int32_t nLines>
TCalculatorConstructor LinesRow() {
  return [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TCalc>(nID, a_pdbData, std::move(lstParams), nLines);
  };
}

// A row for a class of several lines that listens at a priority of its own.
template <class TCalc, std::int32_t nLines, std::int32_t nPriority>
TCalculatorConstructor LinesPriorityRow() {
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
}

// Market structure.
void RegisterStructureCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itSMC, Row<TSMCCalcSGDB>());
}

// Channels and levels.
void RegisterChannelCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itLinearRegressionChannel, Row<TLinearRegressionChannelCalcSGDB>());
  RegisterIndicatorCalculator(itAutoFibo, Row<TAutoFiboCalcSGDB>());
}

}  // namespace

void RegisterMarketCalculators() {
  RegisterSwingCalculators();
  RegisterStructureCalculators();
  RegisterChannelCalculators();
}

}  // namespace velmar
