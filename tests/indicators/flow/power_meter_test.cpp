// The aggression power meter over the real trade series of an asset on the calculation thread: the totals of each
// side, saturation, the strategy language's items and the rolling window.
#include <limits>

#include "indicators/flow/power_meter_calc.h"
#include "indicators/framework/flow_result_data.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

class PowerMeter : public TTradeCalcTest {
 protected:
  // A range that starts inside a minute, so that it reads single trades.
  static ParamArray Range(ParamArray params = {}) {
    params.push_back(IntParam("PowerMeterType", 1));
    params.push_back(DateParam("PowerMeterStartDate", At(0, 0, 500)));
    return params;
  }
};

TEST_F(PowerMeter, EachSideCountsItsAggressions) {
  auto& holder = Holder<TPowerMeterData>(IndicatorType::itPowerMeter);
  OnCalc([&] {
    LoadTrades({Deal(At(0, 0, 0), 1, 9, 1000, ttBuyer, 1, 2),  // before the start
                Deal(At(0, 1, 0), 2, 10, 100, ttBuyer, 1, 2), Deal(At(0, 2, 0), 3, 10, 70, ttCrossTrade, 3, 3),
                Deal(At(0, 3, 0), 4, 11, 200, ttBuyer, 1, 2), Deal(At(0, 4, 0), 5, 12, 50, ttSeller, 1, 2)});
    const TPowerMeterCalc& calc = Make<TPowerMeterCalc>(Range(), m_Holder->ID());
    EXPECT_EQ(calc.AgressorBuyQtd(), 300);
    EXPECT_EQ(calc.AgressorBuyNeg(), 2);
    EXPECT_DOUBLE_EQ(calc.AgressorBuyVol(), 3200);
    EXPECT_EQ(calc.AgressorSellQtd(), 50);
    EXPECT_EQ(calc.AgressorSellNeg(), 1);
    EXPECT_DOUBLE_EQ(calc.AgressorSellVol(), 600);
    EXPECT_EQ(calc.Progress(), 100);
  });
  Flush();
  EXPECT_EQ(holder.AgressorBuyQtd(), 300);
  EXPECT_EQ(holder.AgressorSellNeg(), 1);
}

TEST_F(PowerMeter, AQuantityStaysAtTheLargestInt64) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 1, 0), 1, 1, std::numeric_limits<std::int64_t>::max() - 10, ttSeller, 1, 2),
                Deal(At(0, 2, 0), 2, 1, 100, ttSeller, 1, 2)});
    EXPECT_EQ(Make<TPowerMeterCalc>(Range()).AgressorSellQtd(), std::numeric_limits<std::int64_t>::max());
  });
}

TEST_F(PowerMeter, TheStrategyLanguageReadsOneSide) {
  struct TCase {
    bool bSide;
    std::int64_t nItem;
    double dValue;
  };
  const std::vector<TCase> cases{{false, 0, 50}, {false, 1, 2}, {false, 2, 550}, {true, 0, 100}, {true, 1, 1}};
  OnCalc([&] {
    LoadTrades({Deal(At(0, 1, 0), 1, 10, 100, ttBuyer, 1, 2), Deal(At(0, 2, 0), 2, 11, 20, ttSeller, 1, 2),
                Deal(At(0, 3, 0), 3, 11, 30, ttSeller, 1, 2)});
    for (const TCase& c : cases) {
      TPowerMeterCalc& calc =
          Make<TPowerMeterCalc>(Range({IntParam("PowerMeterLangStrategy", 1), IntParam("PowerMeterSide", c.bSide)}));
      double dValue = -1;
      EXPECT_TRUE(calc.GetBasicItem(0, dValue, c.nItem));
      EXPECT_DOUBLE_EQ(dValue, c.dValue) << c.bSide << " " << c.nItem;
    }
    double dValue = -1;
    EXPECT_FALSE(Make<TPowerMeterCalc>(Range()).GetBasicItem(0, dValue, 0));
  });
}

// The window's trim takes away what the walk added, quantity and volume of the trade itself. The server clock stands
// at the test clock's 11:00, so the window starts at 10:55.
TEST_F(PowerMeter, TheWindowDropsTradesAsTheClockMoves) {
  const auto at = [](int hour, int minute, int second, int milli) {
    return EncodeDateTime(2026, 6, 10, hour, minute, second, milli);
  };
  OnCalc([&] {
    LoadTrades({Deal(at(10, 55, 42, 100), 1, 10.01, 7, ttBuyer, 1, 2),
                Deal(at(10, 55, 44, 0), 2, 10.03, 3, ttSeller, 1, 2),
                Deal(at(11, 0, 42, 300), 3, 10.07, 5, ttBuyer, 1, 2)});
    TPowerMeterCalc& calc =
        Make<TPowerMeterCalc>({IntParam("PowerMeterType", 0), IntParam("PowerMeterMinutesInterval", 5)});
    EXPECT_EQ(calc.AgressorBuyQtd(), 12);  // trimmed at the last trade, 11:00:42.300: nothing is older than 10:55:42
    EXPECT_EQ(calc.AgressorSellQtd(), 3);
    calc.OnIntervalChange(at(11, 0, 43, 0));  // 10:55:43: the first buy goes
    EXPECT_EQ(calc.AgressorBuyQtd(), 5);
    EXPECT_EQ(calc.AgressorBuyNeg(), 1);
    EXPECT_DOUBLE_EQ(calc.AgressorBuyVol(), 50.35);
    EXPECT_EQ(calc.StartQuote(), (TQuoteIdentifier{at(10, 55, 44, 0), 2}));
    calc.OnIntervalChange(at(11, 0, 45, 0));  // 10:55:45: the sell goes
    EXPECT_EQ(calc.AgressorSellQtd(), 0);
    EXPECT_EQ(calc.AgressorSellNeg(), 0);
    EXPECT_EQ(calc.AgressorSellVol(), 0);
  });
}

}  // namespace
}  // namespace velmar::test
