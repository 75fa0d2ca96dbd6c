/*
 * Links indicator types of the order-flow family to the code that builds their calculators, and
 * holds the slice budget shared by the whole program. RegisterFlowCalculators hands the indicator
 * registry one constructor per type; no calculator is built here, since a constructor runs when it
 * is called with an id, a data base and parameters. A type is registered once in this code, so the
 * order of the rows and of the helper calls carries no meaning. The budget is separate from that
 * table: one object, read and replaced through the two functions near the end.
 */
#include "indicators/flow/flow_calculators.h"

#include "indicators/flow/agent_asset_calc.h"
#include "indicators/flow/agent_timeline_calc.h"
#include "indicators/flow/average_agressor_calc.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/flow/candle_agressor_calc.h"
#include "indicators/flow/flow_histogram_calc_sgdb.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/market_thermometer_calc.h"
#include "indicators/flow/power_meter_calc.h"
#include "indicators/flow/spread_calc_sgdb.h"
#include "indicators/flow/time_agressor_calc.h"
#include "indicators/flow/tpo_profile_calc.h"
#include "indicators/flow/tr_decision_points_calc_sgdb.h"
#include "indicators/flow/trade_detector_calc.h"
#include "indicators/flow/trevane_alarm_calc.h"
#include "indicators/flow/volume_agressor_acc_calc.h"
#include "indicators/flow/volume_agressor_calc.h"
#include "indicators/flow/volume_profile_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"

namespace velmar {
namespace {

// The budget is built on the first call, so code that runs during static initialization can
// already use it. Both public functions go through here and therefore see the same object.
TFlowSliceBudget& Budget() {
  static TFlowSliceBudget budget;
  return budget;
}

// The aggressor volume is told its type and its number of lines.
template <std::int32_t nLines>
TCalculatorConstructor AggressorVolumeRow() {
  // The lambda needs no capture because nLines is a template argument, fixed when the row is
  // instantiated. The type has to be passed on at call time: the buy and sell rows both use
  // AggressorVolumeRow<1>, so a_itType is what differs between them.
  return [](std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
    return MakeCalculator<TVolumeAgressorCalc>(nID, a_itType, a_pdbData, std::move(lstParams), nLines);
  };
}

void RegisterAggressorCalculators() {
  using enum IndicatorType;
  RegisterIndicatorCalculator(itVolAgressCompra, AggressorVolumeRow<1>());
  RegisterIndicatorCalculator(itVolAgressVenda, AggressorVolumeRow<1>());
  // The balance passes 3 as the last constructor argument, where the two one-sided types above
  // pass 1.
  RegisterIndicatorCalculator(itVolAgressSaldo, AggressorVolumeRow<3>());
  RegisterIndicatorCalculator(itVolAccAgressSaldo, Row<TVolumeAgressorAccCalc>());
  RegisterIndicatorCalculator(itAvgAgressCompra, LinesRow<TAverageAgressorCalc, 2>());
  RegisterIndicatorCalculator(itAvgAgressVenda, LinesRow<TAverageAgressorCalc, 2>());
  RegisterIndicatorCalculator(itAvgAgressTotal, LinesRow<TAverageAgressorCalc, 2>());
  RegisterIndicatorCalculator(itAvgAgressBuySell, LinesRow<TAverageAgressorCalc, 4>());
  RegisterIndicatorCalculator(itTimeAgressCompra, LinesRow<TTimeAgressorCalc, 2>());
  RegisterIndicatorCalculator(itTimeAgressVenda, LinesRow<TTimeAgressorCalc, 2>());
  RegisterIndicatorCalculator(itTimeAgressTotal, LinesRow<TTimeAgressorCalc, 2>());
  RegisterIndicatorCalculator(itTimeAgressBuySell, LinesRow<TTimeAgressorCalc, 4>());
  RegisterIndicatorCalculator(itTimeAgressSellBuy, LinesRow<TTimeAgressorCalc, 4>());
  RegisterIndicatorCalculator(itTrevaneAlarm, Row<TTrevaneAlarmCalc>());
  RegisterIndicatorCalculator(itMarketThermometer, Row<TMarketThermometerCalc>());
}

// Candles by price, the large rows of each bar, agents, large prints and the aggression power meter.
void RegisterCandleAndAgentCalculators() {
  using enum IndicatorType;
  // Row fits here because this calculator's constructor takes an id, the data base and the
  // parameters, with no type or line count.
  RegisterIndicatorCalculator(itCandleAgressor, Row<TCandleAgressorCalc>());
  RegisterIndicatorCalculator(itTradeDetectorPrice, Row<TTradeDetectorCalc>());
  RegisterIndicatorCalculator(itSpread, Row<TSpreadCalcSGDB>());
  RegisterIndicatorCalculator(itAgentAsset, Row<TAgentAssetCalc>());
  RegisterIndicatorCalculator(itAgentAssetTimeLine, Row<TAgentAssetTimeLineCalc>());
  RegisterIndicatorCalculator(itBoletada, Row<TBoletadaCalc>());
  RegisterIndicatorCalculator(itPowerMeter, Row<TPowerMeterCalc>());
}

}  // namespace

// Returns a reference to the shared object, not a copy: a caller that keeps it sees later changes,
// so copy it where the values must stay fixed.
const TFlowSliceBudget& FlowSliceBudget() { return Budget(); }
// Replaces every field at once. To change one field, copy the current budget, edit the copy and
// pass it back.
void SetFlowSliceBudget(const TFlowSliceBudget& a_Budget) { Budget() = a_Budget; }

// One block of rows per family of calculators.
void RegisterFlowCalculators() {
  using enum IndicatorType;
  RegisterAggressorCalculators();
  RegisterCandleAndAgentCalculators();

  // Profiles of the trades by price.
  RegisterIndicatorCalculator(itVolumeProfile, Row<TVolumeProfileCalc>());
  RegisterIndicatorCalculator(itTRDecisionPoints, LinesRow<TTRDecisionPointsCalcSGDBU, 4>());
  RegisterIndicatorCalculator(itTPOProfile, Row<TTPOProfileCalc>());

  // Bar by bar over the aggressor figures of the chart.
  RegisterIndicatorCalculator(itFlowHistogram, Row<TFlowHistogramCalcSGDB>());
  RegisterIndicatorCalculator(itCumulativeDelta, Row<TCumulativeDeltaCalc>());
  RegisterIndicatorCalculator(itMarketWatchColorRule, Row<TMarketWatchColorRuleCalcSGDB>());
}

}  // namespace velmar
