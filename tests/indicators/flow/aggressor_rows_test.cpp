// The factory builds each aggressor, alarm and thermometer type of the asset's manager from its own class, with the
// lines that its type needs.
#include "indicators/flow/average_agressor_calc.h"
#include "indicators/flow/market_thermometer_calc.h"
#include "indicators/flow/time_agressor_calc.h"
#include "indicators/flow/trevane_alarm_calc.h"
#include "indicators/flow/volume_agressor_acc_calc.h"
#include "indicators/flow/volume_agressor_calc.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class AggressorRows : public TFlowTest {};

// Each instantiation is a plain function with the signature of the table's pointer, so a row can
// name its class as data. The cast gives null for a calculator of another class, but a class
// derived from TCalc would pass too.
template <class TCalc>
bool Is(const TCalcIndicatorData* calc) {
  return dynamic_cast<const TCalc*>(calc) != nullptr;
}

TEST_F(AggressorRows, EveryTypeBuildsItsClassWithItsLines) {
  struct TCase {
    IndicatorType type;
    bool (*is)(const TCalcIndicatorData*);
    std::size_t nLines;
  };
  // Several types share one class, so the class check alone can't tell them apart. The line count
  // adds to it: TVolumeAgressorCalc must give 1 line for itVolAgressCompra but 3 for
  // itVolAgressSaldo.
  const std::vector<TCase> cases{
      {itVolAgressCompra, Is<TVolumeAgressorCalc>, 1},      {itVolAgressVenda, Is<TVolumeAgressorCalc>, 1},
      {itVolAgressSaldo, Is<TVolumeAgressorCalc>, 3},       {itVolAccAgressSaldo, Is<TVolumeAgressorAccCalc>, 1},
      {itAvgAgressCompra, Is<TAverageAgressorCalc>, 2},     {itAvgAgressVenda, Is<TAverageAgressorCalc>, 2},
      {itAvgAgressTotal, Is<TAverageAgressorCalc>, 2},      {itAvgAgressBuySell, Is<TAverageAgressorCalc>, 4},
      {itTimeAgressCompra, Is<TTimeAgressorCalc>, 2},       {itTimeAgressVenda, Is<TTimeAgressorCalc>, 2},
      {itTimeAgressTotal, Is<TTimeAgressorCalc>, 2},        {itTimeAgressBuySell, Is<TTimeAgressorCalc>, 4},
      {itTimeAgressSellBuy, Is<TTimeAgressorCalc>, 4},      {itTrevaneAlarm, Is<TTrevaneAlarmCalc>, 0},
      {itMarketThermometer, Is<TMarketThermometerCalc>, 1},
  };
  OnCalc([&] {
    LoadTrades(TradeSeries(50, EncodeDateTime(2026, 6, 10, 10, 0, 0, 0)));
    for (const TCase& c : cases) {
      // The cases share the same expectations, so a failure needs the type's number to show which
      // row it came from.
      SCOPED_TRACE(static_cast<int>(c.type));
      const TCalcIndicatorData* calc = Request(c.type, {});
      // Stops the lambda, and with it the remaining cases, before a null pointer is dereferenced
      // below.
      ASSERT_NE(calc, nullptr);
      EXPECT_TRUE(c.is(calc));
      EXPECT_EQ(calc->Values().size(), c.nLines);
    }
  });
}

}  // namespace
}  // namespace velmar::test
