// The factory builds each trade-flow class for its types.
#include "indicators/flow/agent_asset_calc.h"
#include "indicators/flow/agent_timeline_calc.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/flow/candle_agressor_calc.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/flow/power_meter_calc.h"
#include "indicators/flow/spread_calc_sgdb.h"
#include "indicators/flow/trade_detector_calc.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class FlowFactory : public TTradeCalcTest {};

// Asks the manager's factory for a calculator with no parameters and no base reference, then
// checks two things: that the object is a TCalc and that it reports the requested type. The cast
// also turns a null result into null, so the && stops before IndType is called on it. Either
// failure gives plain false, without saying which check failed.
template <class TCalc>
bool Builds(TCustomCalcSGDB& serie, IndicatorType type) {
  const TCalcIndicatorPtr calc = TCalcIndicatorManager::CreateIndicatorByType(
      TCalcIndicatorManager::NewIndicatorID(), &serie, type, {}, TBaseSerieReference::bsrNone);
  return dynamic_cast<const TCalc*>(calc.get()) != nullptr && calc->IndType() == type;
}

TEST_F(FlowFactory, EachTypeBuildsItsClass) {
  OnCalc([&] {
    // Registration comes before the first Builds call, because the factory is asked for these
    // classes by type alone.
    RegisterFlowCalculators();
    LoadTrades({Deal(At(0, 1, 0), 1, 10, 5, TTradeType::ttBuyer, 1, 2)});
    TCustomCalcSGDB& serie = *m_Trades;
    EXPECT_TRUE(Builds<TCandleAgressorCalc>(serie, itCandleAgressor));
    EXPECT_TRUE(Builds<TTradeDetectorCalc>(serie, itTradeDetectorPrice));
    EXPECT_TRUE(Builds<TSpreadCalcSGDB>(serie, itSpread));
    EXPECT_TRUE(Builds<TAgentAssetCalc>(serie, itAgentAsset));
    EXPECT_TRUE(Builds<TAgentAssetTimeLineCalc>(serie, itAgentAssetTimeLine));
    EXPECT_TRUE(Builds<TBoletadaCalc>(serie, itBoletada));
    EXPECT_TRUE(Builds<TPowerMeterCalc>(serie, itPowerMeter));
  });
}

}  // namespace
}  // namespace velmar::test
