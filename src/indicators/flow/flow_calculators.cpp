#include "indicators/flow/flow_calculators.h"

#include "indicators/flow/agent_asset_calc.h"
#include "indicators/flow/agent_timeline_calc.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/flow/candle_agressor_calc.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/power_meter_calc.h"
#include "indicators/flow/spread_calc_sgdb.h"
#include "indicators/flow/trade_detector_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"

namespace velmar {
namespace {

TFlowSliceBudget& Budget() {
  static TFlowSliceBudget budget;
  return budget;
}

}  // namespace

const TFlowSliceBudget& FlowSliceBudget() { return Budget(); }
void SetFlowSliceBudget(const TFlowSliceBudget& a_Budget) { Budget() = a_Budget; }

// One block of rows per family of calculators.
void RegisterFlowCalculators() {
  using enum IndicatorType;
  // Candles by price, and the large rows of each bar.
  RegisterIndicatorCalculator(itCandleAgressor, Row<TCandleAgressorCalc>());
  RegisterIndicatorCalculator(itTradeDetectorPrice, Row<TTradeDetectorCalc>());
  RegisterIndicatorCalculator(itSpread, Row<TSpreadCalcSGDB>());

  // Agents, large prints and the aggression power meter.
  RegisterIndicatorCalculator(itAgentAsset, Row<TAgentAssetCalc>());
  RegisterIndicatorCalculator(itAgentAssetTimeLine, Row<TAgentAssetTimeLineCalc>());
  RegisterIndicatorCalculator(itBoletada, Row<TBoletadaCalc>());
  RegisterIndicatorCalculator(itPowerMeter, Row<TPowerMeterCalc>());
}

}  // namespace velmar
