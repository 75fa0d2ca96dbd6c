// The Heikin-Ashi candles, worked out by hand, and the price view through which other calculators read them, over the
// real calculation data of an asset.
#include <gtest/gtest.h>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/heikin_ashi_calc_sgdb.h"
#include "indicators/classic/keltner_atr_calc_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;
using enum RuvAverageType;

TTestBar Bar(std::size_t i, double open, double high, double low, double close) {
  return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = open, .dHigh = high, .dLow = low, .dClose = close};
}

ParamArray Period(std::int64_t n, RuvAverageType kind = kaArithmetic) {
  return {IntParam("nPeriod", n), IntParam("kaType", static_cast<std::int64_t>(kind))};
}

// (open, high, low, close) 10, 14, 8, 12, then 20 throughout: the candles (open, close, high, low) 11, 11, 14, 8 and
// 11, 20, 20, 11. A bar whose high lies below the open (and low above it) takes the open.
TEST(HeikinAshi, CandlesOfTwoBars) {
  TBarCalcSerie serie({Bar(0, 10, 14, 8, 12), Bar(1, 20, 20, 20, 20)}, TSerieLevel::lvMinute);
  for (const ParamArray& params : {ParamArray{}, Period(1), Period(0), Period(-4)}) {
    auto candles = Calculator(itHeikinAshi, serie, params);
    ExpectLines(candles->Values(), {{11, 11}, {11, 20}, {14, 20}, {8, 11}}, "unsmoothed");
    EXPECT_EQ(candles->IndType(), itPrice);
    EXPECT_EQ(candles->GetValidSize(), 2);
  }
  TBarCalcSerie below({Bar(0, 10, 14, 8, 12), Bar(1, 9, 10, 9, 9.5), Bar(2, 12, 13, 12, 12)}, TSerieLevel::lvMinute);
  // Candle 1 opens at 11 above the high 10 and closes at 9.375; candle 2 opens at (11 + 9.375) / 2 below the low 12.
  auto candles = Calculator(itHeikinAshi, below, {});
  ExpectLines(candles->Values(), {{11, 11, 10.1875}, {11, 9.375, 12.25}, {14, 11, 13}, {8, 9, 10.1875}}, "outside");
}

TEST(HeikinAshi, SmoothedCandlesBelongToTheLastBarOfTheirWindow) {
  TBarCalcSerie serie({Bar(0, 10, 14, 8, 12), Bar(1, 20, 20, 20, 20), Bar(2, 20, 20, 20, 20)}, TSerieLevel::lvMinute);
  // The third candle: open (11 + 20) / 2, close 20, high 20, low 15.5.
  auto three = Calculator(itHeikinAshi, serie, Period(3));
  ExpectLines(three->Values(),
              {{(11 + 11 + 15.5) / 3}, {(11 + 20 + 20) / 3.0}, {(14 + 20 + 20) / 3.0}, {(8 + 11 + 15.5) / 3}},
              "one candle");
  EXPECT_EQ(three->GetValidSize(), 1);
  auto two = Calculator(itHeikinAshi, serie, Period(2));
  ExpectLines(two->Values(), {{11, 13.25}, {15.5, 20}, {17, 20}, {9.5, 13.25}}, "two candles");
  auto four = Calculator(itHeikinAshi, serie, Period(4));
  ExpectLines(four->Values(), {{}, {}, {}, {}}, "fewer bars than the period");
  EXPECT_EQ(four->GetValidSize(), 0);
  auto& calc = dynamic_cast<THeikinAshiCalcSGDB&>(*four);
  double open = -1, close = -1, high = -1, low = -1;
  EXPECT_FALSE(calc.GetValues(open, close, high, low));
  EXPECT_EQ(open, -1);
  EXPECT_EQ(calc.Close(), 0);
}

TEST(HeikinAshi, TheCandleUnderTheCursor) {
  TBarCalcSerie serie({Bar(0, 10, 14, 8, 12), Bar(1, 20, 20, 20, 20), Bar(2, 20, 20, 20, 20)}, TSerieLevel::lvMinute);
  auto candles = Calculator(itHeikinAshi, serie, Period(2));
  auto& calc = dynamic_cast<THeikinAshiCalcSGDB&>(*candles);
  serie.GoToIndex(0);  // before the first candle
  double open = -1, close = -1, high = -1, low = -1;
  EXPECT_FALSE(calc.GetValues(open, close, high, low));
  serie.GoToIndex(1);
  EXPECT_EQ(calc.Open(), 11);
  EXPECT_EQ(calc.Max(), 17);
  serie.GoToIndex(2);
  ASSERT_TRUE(calc.GetValues(open, close, high, low));
  EXPECT_EQ(std::vector<double>({open, close, high, low}), std::vector<double>({13.25, 20, 20, 13.25}));
}

// A tick that leaves the candles as they were tells nobody.
TEST(HeikinAshi, AnUnchangedCandleIsNotTold) {
  TBarCalcSerie serie({Bar(0, 10, 14, 8, 12), Bar(1, 20, 20, 20, 20)}, TSerieLevel::lvMinute);
  auto candles = Calculator(itHeikinAshi, serie, Period(1));
  EXPECT_EQ(candles->CreateIndicatorValuesRT(1), -1);
  serie.ChangeBar(1, Bar(1, 20, 21, 20, 20));
  ExpectLines(candles->Values(), {{11, 11}, {11, 20.25}, {14, 21}, {8, 11}}, "a new high");
}

// The candles as the bars of another calculator, on the calculation thread.
class HeikinAshiView : public TEngineTest {
 protected:
  HeikinAshiView() {
    AddStock(c_Petr);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      RegisterClassicCalculators();
      TCustomCalcPriceSGDB* prices = Manager().RequestPriceSGDB(TSerieLevel::lvMinute, 1, 1, nullptr, false);
      TSerieFixture::Load<QuoteRec>(*prices->DataSerie(),
                                    std::vector{TSerieFixture::Bar(June(10, 10, 0), 10, 14, 8, 12),
                                                TSerieFixture::Bar(June(10, 10, 1), 20, 20, 20, 20)});
      prices->RefreshData();
    });
    Flush();
  }
  ~HeikinAshiView() override {
    OnCalc([] {
      Manager().UnrequestPriceSGDB(Manager().RequestPriceSGDB(TSerieLevel::lvMinute, 1, 1, nullptr, false));
      Loader().GetAsset(c_Petr)->DestroyIndicators();
    });
  }

  static TCalcIndicatorManager& Manager() { return *Loader().GetAsset(c_Petr)->IndicatorManager(); }
  static TCalcIndicatorData* Request(IndicatorType type, ParamArray params) {
    return Manager().RequestIndicatorDataSerie(-1, TSerieLevel::lvMinute, 1, 1, type, std::move(params), nullptr);
  }
  static ParamArray OverCandles(const TCalcIndicatorData& candles, std::int64_t vType) {
    return {IntParam("BaseIndicatorID", candles.ID()), IntParam("nDays", 1), IntParam("vType", vType)};
  }

  TCalcDataRefusalLifted m_Lifted;
};

TEST_F(HeikinAshiView, AnAverageOverTheCandlesReadsThemAndTheViewGoesWithItsLastSubscriber) {
  OnCalc([] {
    TCalcIndicatorData* candles = Request(itHeikinAshi, {});
    ASSERT_NE(candles, nullptr);
    TCalcIndicatorData* closes = Request(itAverage, OverCandles(*candles, 0));
    ASSERT_NE(closes, nullptr);
    EXPECT_THAT(closes->Values()[0], ElementsAre(11, 20));
    auto* view = dynamic_cast<TCustomCalcHeikinAshiSGDB*>(closes->DataSource());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pdbData(), candles);
    view->GoToIndex(0);
    EXPECT_EQ(std::vector<double>({view->Open(), view->Close(), view->Max(), view->Min()}),
              std::vector<double>({11, 11, 14, 8}));
    EXPECT_EQ(view->Volume(), 0);  // the asset's own
    EXPECT_EQ(candles->GetNotifiableCount(), 1);

    // A calculator over the view itself shares it, and no calculator over the asset's own bars.
    TCalcIndicatorData* opens = Manager().RequestIndicatorDataSerie(
        -1, *view, itAverage, {IntParam("nDays", 1), IntParam("vType", 1)}, nullptr);
    ASSERT_NE(opens, nullptr);
    EXPECT_THAT(opens->Values()[0], ElementsAre(11, 11));
    TCalcIndicatorData* plain = Request(itAverage, {IntParam("nDays", 1), IntParam("vType", 1)});
    EXPECT_NE(plain, opens);
    EXPECT_THAT(plain->Values()[0], ElementsAre(10, 20));
    Manager().UnrequestIndicatorDataSerie(plain);

    // A calculator over the candles takes its own sub-calculators over the view too.
    ParamArray keltner{IntParam("BaseIndicatorID", candles->ID()), IntParam("nDays", 1)};
    auto* channel = dynamic_cast<TKeltnerCalcSGDB*>(Request(itKeltner, std::move(keltner)));
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->TrueRange(), nullptr);
    EXPECT_TRUE(dynamic_cast<TCustomCalcHeikinAshiSGDB*>(channel->TrueRange()->DataSource()));
    // (high, low) 14, 8 then 20, 11 from the close 11: the candles' true range of bar 1 is 9.
    EXPECT_THAT(channel->Values()[1], ElementsAre(9, 9));
    Manager().UnrequestIndicatorDataSerie(channel);

    const std::int32_t nCount = Manager().IndicatorCount();
    Manager().UnrequestIndicatorDataSerie(closes);
    EXPECT_EQ(candles->GetNotifiableCount(), 1);  // the view stays for its other subscriber
    EXPECT_EQ(Manager().IndicatorCount(), nCount - 1);
    Manager().UnrequestIndicatorDataSerie(opens);
    EXPECT_EQ(candles->GetNotifiableCount(), 0);  // gone, and the candles given back
    EXPECT_EQ(Manager().IndicatorCount(), nCount - 2);
    Manager().UnrequestIndicatorDataSerie(candles);
    EXPECT_EQ(Manager().IndicatorCount(), nCount - 3);
  });
}

}  // namespace
}  // namespace velmar::test
