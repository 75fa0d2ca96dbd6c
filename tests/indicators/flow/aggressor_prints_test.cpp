// The calculators over the large aggressor prints of an asset, with the real large-print detector requested from the
// asset's manager over its trades on the calculation thread: the average print size per bar, its marks, the ways of
// combining the sides, and the bar that a changed print updates.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/flow/average_agressor_calc.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/flow/time_agressor_calc.h"
#include "indicators/flow/trevane_alarm_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "platform/bytes.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "series/trade_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum TTradeType;
using enum IndicatorType;

// 10 June 2026 at 10:00, plus minutes and seconds.
TDateTime At(int minute, int second) { return EncodeDateTime(2026, 6, 10, 10, minute, second, 0); }

// A print of its own: each trade has another aggressor.
IntraSignal Print(int minute, int second, std::uint32_t number, std::int64_t qtd, TTradeType type, int milli = 0) {
  IntraSignal trade = TSerieFixture::Trade(At(minute, second) + milli * OneMillisecond, number, 10, qtd, type);
  trade.nBuyAgent = trade.nSellAgent = static_cast<std::int32_t>(number);
  return trade;
}

class AggressorPrints : public TEngineTest {
 protected:
  AggressorPrints() {
    AddStock(c_Petr);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      RegisterIndicatorCalculator(
          itBoletada, [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams) {
            return MakeCalculator<TBoletadaCalc>(nID, a_pdbData, std::move(lstParams));
          });
    });
    Flush();
  }
  ~AggressorPrints() override {
    OnCalc([&] {
      m_lstCalcs.clear();
      m_Bars.reset();
      m_Trades.reset();
    });
  }

  static TCalcData& DataOf() { return *Loader().GetAsset(c_Petr)->CalcData(); }

  // On the calculation thread: the trades, and nBars empty minute bars from 10:00.
  void Load(const std::vector<IntraSignal>& trades, int nBars) {
    m_Trades = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                      1, TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*m_Trades->DataSerie(), trades);
    m_Trades->RefreshData();
    std::vector<QuoteRec> bars;
    for (int m = 0; m < nBars; ++m) bars.push_back(TSerieFixture::Bar(At(m, 0), 10, 10, 10, 10));
    m_Bars = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1,
                                                    TSerieLevel::lvMinute);
    TSerieFixture::Load<QuoteRec>(*m_Bars->DataSerie(), bars);
    m_Bars->RefreshData();
  }
  TAverageAgressorCalc& Average(IndicatorType type, ParamArray params = {}) {
    params.push_back(IntParam("itType", static_cast<std::int64_t>(type)));
    auto calc = MakeCalculator<TAverageAgressorCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Bars.get(),
                                                     std::move(params), type == itAvgAgressBuySell ? 4 : 2);
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TAverageAgressorCalc&>(*m_lstCalcs.back());
  }

  TTimeAgressorCalc& Time(IndicatorType type, ParamArray params = {}) {
    params.push_back(IntParam("itType", static_cast<std::int64_t>(type)));
    const bool bTwo = IsOneOf(type, itTimeAgressBuySell, itTimeAgressSellBuy);
    auto calc = MakeCalculator<TTimeAgressorCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Bars.get(),
                                                  std::move(params), bTwo ? 4 : 2);
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TTimeAgressorCalc&>(*m_lstCalcs.back());
  }
  TTrevaneAlarmCalc& Alarm(ParamArray params) {
    auto calc =
        MakeCalculator<TTrevaneAlarmCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Bars.get(), std::move(params));
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TTrevaneAlarmCalc&>(*m_lstCalcs.back());
  }
  void Append(const IntraSignal& trade) { m_Trades->DataSerie()->AddQuote(RecordBytes(trade), true); }
  // Trades arrive one by one, a new minute bar with the first trade of its minute; after every few the live lines
  // equal those of a calculator made then.
  template <class TMake>
  void TickByTick(TMake make) {
    static constexpr TTradeType arSides[] = {ttBuyer, ttSeller, ttSeller, ttBuyer, ttNone, ttBuyer, ttSeller};
    OnCalc([&] {
      Load({Print(0, 1, 1, 100, ttBuyer)}, 1);
      TCalcIndicatorData& live = make();
      int nBars = 1;
      for (std::uint32_t n = 2; n <= 60; ++n) {
        const int nMinute = static_cast<int>(n / 8);
        IntraSignal trade =
            Print(nMinute, static_cast<int>(n % 8) * 7 + 1, n, static_cast<std::int64_t>(n % 9 + 1) * 30,
                  arSides[n % 7], static_cast<int>(n * 37 % 1000));
        // Every third trade goes on the print before it.
        if (n % 3 == 0) trade.nBuyAgent = trade.nSellAgent = static_cast<std::int32_t>(n - 1);
        m_Trades->DataSerie()->AddQuote(RecordBytes(trade), true);
        if (nMinute >= nBars) {
          m_Bars->DataSerie()->AddQuote(RecordBytes(TSerieFixture::Bar(At(nMinute, 0), 10, 10, 10, 10)), true);
          ++nBars;
        }
        if (n % 4 != 0) continue;
        const TDoubleListArray lines = live.Values();
        EXPECT_EQ(lines, make().Values()) << "trade " << n;
        m_lstCalcs.pop_back();
      }
      EXPECT_EQ(live.Values()[0].size(), 8U);
    });
  }

  TCalcDataRefusalLifted m_Lifted;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Trades;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Bars;
  std::vector<TCalcIndicatorPtr> m_lstCalcs;
};

// Buy prints of 100 and 300 and a sell print of 50 in bar 0.
const std::vector<IntraSignal> c_lstOneBar{Print(0, 1, 1, 100, ttBuyer), Print(0, 2, 2, 300, ttBuyer),
                                           Print(0, 3, 3, 50, ttSeller)};

TEST_F(AggressorPrints, EachTypeAveragesItsSideOfTheBar) {
  OnCalc([&] {
    Load(c_lstOneBar, 2);
    ASSERT_NE(Average(itAvgAgressCompra).Boletada(), nullptr);
    ASSERT_EQ(Average(itAvgAgressCompra).Boletada()->lstValues().size(), 3U);
    EXPECT_EQ(Average(itAvgAgressCompra).Values()[0], (std::vector<double>{200, 0}));
    EXPECT_EQ(Average(itAvgAgressVenda).Values()[0], (std::vector<double>{50, 0}));
    EXPECT_EQ(Average(itAvgAgressTotal).Values()[0], (std::vector<double>{150, 0}));
    const TAverageAgressorCalc& both = Average(itAvgAgressBuySell);
    EXPECT_EQ(both.Values()[0], (std::vector<double>{200, 0}));
    EXPECT_EQ(both.Values()[2], (std::vector<double>{-50, 0}));
    // The financial size is quantity times price.
    EXPECT_EQ(Average(itAvgAgressCompra, {IntParam("avtVolType", 0)}).Values()[0], (std::vector<double>{2'000, 0}));
    // A print of exactly the minimum is left out.
    EXPECT_EQ(Average(itAvgAgressCompra, {IntParam("nMinBoletada", 100)}).Values()[0], (std::vector<double>{300, 0}));
  });
}

// Both bars average 200 on the buy side; bar 0 sold 50 and bar 1 sold 250.
TEST_F(AggressorPrints, TheSidesCombineAsAsked) {
  OnCalc([&] {
    Load({Print(0, 1, 1, 100, ttBuyer), Print(0, 2, 2, 300, ttBuyer), Print(0, 3, 3, 50, ttSeller),
          Print(1, 1, 4, 100, ttBuyer), Print(1, 2, 5, 300, ttBuyer), Print(1, 3, 6, 250, ttSeller)},
         2);
    const TAverageAgressorCalc& minus = Average(itAvgAgressBuySell, {IntParam("absBuySell", 2)});
    EXPECT_EQ(minus.Values()[0], (std::vector<double>{150, 0}));
    EXPECT_EQ(minus.Values()[2], (std::vector<double>{0, -50}));
    const TAverageAgressorCalc& ratio = Average(itAvgAgressBuySell, {IntParam("absBuySell", 1)});
    EXPECT_EQ(ratio.Values()[0], (std::vector<double>{4, 0.8}));
    EXPECT_EQ(ratio.Values()[2], (std::vector<double>{0, 0}));
    EXPECT_FALSE(ratio.DoubleValued());
  });
}

// Averages 5, 4, 3, 6 with "nNumVar" 2: the third bar ends a second fall in a row.
TEST_F(AggressorPrints, TheFallMarkNeedsThatManyFallsInARow) {
  OnCalc([&] {
    Load({Print(0, 1, 1, 5, ttBuyer), Print(1, 1, 2, 4, ttBuyer), Print(2, 1, 3, 3, ttBuyer),
          Print(3, 1, 4, 6, ttBuyer)},
         4);
    const TAverageAgressorCalc& calc = Average(itAvgAgressCompra, {IntParam("nNumVar", 2)});
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{5, 4, 3, 6}));
    EXPECT_EQ(calc.Values()[1], (std::vector<double>{0, 0, 1, 0}));
  });
}

// Four prints in bar 0; a new one in bar 2 is print 4, which must update bar 2, not bar 4.
TEST_F(AggressorPrints, ANewPrintUpdatesTheBarThatHoldsIt) {
  OnCalc([&] {
    Load({Print(0, 1, 1, 10, ttBuyer), Print(0, 2, 2, 10, ttBuyer), Print(0, 3, 3, 10, ttBuyer),
          Print(0, 4, 4, 10, ttBuyer)},
         6);
    const TAverageAgressorCalc& calc = Average(itAvgAgressCompra);
    ASSERT_EQ(calc.Values()[0], (std::vector<double>{10, 0, 0, 0, 0, 0}));
    m_Trades->DataSerie()->AddQuote(RecordBytes(Print(2, 5, 5, 70, ttBuyer)), true);
    ASSERT_EQ(calc.Boletada()->lstValues().size(), 5U);
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{10, 0, 70, 0, 0, 0}));
  });
}

// Cross trades, and in bar 1 the buy print of 100, the only print, whose trade is cancelled.
TEST_F(AggressorPrints, ACancelledTradeThatTakesTheOnlyPrintEmptiesItsBar) {
  OnCalc([&] {
    Load({Print(0, 1, 1, 40, ttCrossTrade), Print(0, 2, 2, 40, ttCrossTrade), Print(1, 1, 3, 40, ttCrossTrade),
          Print(1, 2, 4, 100, ttBuyer)},
         3);
    TAverageAgressorCalc& calc = Average(itAvgAgressCompra);
    ASSERT_EQ(calc.Values()[0], (std::vector<double>{0, 100, 0}));
    ASSERT_GE(dynamic_cast<TTradeDataSerie&>(*m_Trades->DataSerie()).DelTrade({.dtDate = At(1, 2), .nTradeNumber = 4}),
              0);
    ASSERT_TRUE(calc.Boletada()->lstValues().empty());
    // The bar series tells of the trade that bar 1 lost.
    m_Bars->NotificaNewData(1, 0, TDataChangeAction::caDeleted, 0);
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{0, 0, 0}));
  });
}

// Time between prints.

TEST_F(AggressorPrints, TheTimeBetweenPrintsDropsTheirMilliseconds) {
  OnCalc([&] {
    Load({Print(0, 1, 1, 10, ttBuyer, 900), Print(0, 5, 2, 10, ttBuyer, 100), Print(0, 11, 3, 10, ttBuyer),
          Print(1, 1, 4, 10, ttBuyer)},
         2);
    // A bar with a single print has no interval.
    EXPECT_EQ(Time(itTimeAgressCompra).Values()[0], (std::vector<double>{5, 0}));
  });
}

// Prints of 200, 50 and 200 at 0, 10 and 30 s: only the interval that ends at a large print counts.
TEST_F(AggressorPrints, ASmallPrintAddsNoIntervalButMovesTheLastTime) {
  OnCalc([&] {
    Load({Print(0, 0, 1, 200, ttBuyer), Print(0, 10, 2, 50, ttBuyer), Print(0, 30, 3, 200, ttBuyer)}, 1);
    EXPECT_EQ(Time(itTimeAgressTotal, {IntParam("nMinBoletada", 100)}).Values()[0], (std::vector<double>{10}));
  });
}

// Sells every 8 s, buys every 3 s.
TEST_F(AggressorPrints, SellBuyPutsTheSellsFirstAndTheBuysNegative) {
  OnCalc([&] {
    Load({Print(0, 0, 1, 10, ttSeller), Print(0, 1, 2, 10, ttBuyer), Print(0, 4, 3, 10, ttBuyer),
          Print(0, 8, 4, 10, ttSeller), Print(0, 16, 5, 10, ttSeller)},
         1);
    const TTimeAgressorCalc& calc = Time(itTimeAgressSellBuy);
    EXPECT_EQ(calc.Values()[0][0], 8);
    EXPECT_EQ(calc.Values()[2][0], -3);
    EXPECT_TRUE(calc.DoubleValued());
  });
}

// Line 0 of 5, 5, 6 with "nNumVar" 1: an equal value resets the counter.
TEST_F(AggressorPrints, TheRiseMarkNeedsARise) {
  OnCalc([&] {
    Load({Print(0, 0, 1, 10, ttBuyer), Print(0, 5, 2, 10, ttBuyer), Print(1, 0, 3, 10, ttBuyer),
          Print(1, 5, 4, 10, ttBuyer), Print(2, 0, 5, 10, ttBuyer), Print(2, 6, 6, 10, ttBuyer)},
         3);
    const TTimeAgressorCalc& calc = Time(itTimeAgressCompra);
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{5, 5, 6}));
    EXPECT_EQ(calc.Values()[1], (std::vector<double>{0, 0, 1}));
  });
}

TEST_F(AggressorPrints, TickByTickAverageTotal) {
  TickByTick([&]() -> TCalcIndicatorData& { return Average(itAvgAgressTotal, {IntParam("nNumVar", 1)}); });
}
TEST_F(AggressorPrints, TickByTickAverageSideBySide) {
  TickByTick([&]() -> TCalcIndicatorData& { return Average(itAvgAgressBuySell); });
}
TEST_F(AggressorPrints, TickByTickTimeTotal) {
  TickByTick([&]() -> TCalcIndicatorData& { return Time(itTimeAgressTotal); });
}
TEST_F(AggressorPrints, TickByTickTimeBuySell) {
  TickByTick([&]() -> TCalcIndicatorData& { return Time(itTimeAgressBuySell, {IntParam("nNumVar", 2)}); });
}

// Alarms on large prints.

IntraSignal ByAgent(int second, int milli, std::uint32_t number, std::int64_t qtd, std::int32_t agent,
                    TTradeType type = ttBuyer, double price = 10) {
  IntraSignal trade = TSerieFixture::Trade(At(0, second) + milli * OneMillisecond, number, price, qtd, type);
  trade.nBuyAgent = trade.nSellAgent = agent;
  return trade;
}

// Agent 42's print grows from 300 to 600 and then 800 within its second; X is 500.
TEST_F(AggressorPrints, AGrowingPrintOfTheAgentAlarmsOnceWithSoundThenSilently) {
  OnCalc([&] {
    Load({ByAgent(1, 0, 1, 1'000, 1)}, 1);
    TTrevaneAlarmCalc& calc = Alarm({IntParam("satAlarmType", 0), IntParam("nPlayerID", 42), IntParam("nQtdX", 500)});
    ASSERT_NE(calc.Boletada(), nullptr);
    EXPECT_EQ(calc.Priority(), 1'000'001 - 500);
    Append(ByAgent(5, 0, 2, 300, 42));
    EXPECT_EQ(calc.AlarmCount(), 0);
    Append(ByAgent(5, 100, 3, 300, 42));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_TRUE(calc.LastAlarm()->bSound);
    EXPECT_TRUE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 600);
    Append(ByAgent(5, 200, 4, 200, 42));
    ASSERT_EQ(calc.AlarmCount(), 2);
    EXPECT_FALSE(calc.LastAlarm()->bSound);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 800);
    // Another agent's print raises nothing.
    Append(ByAgent(7, 0, 5, 900, 7, ttSeller));
    EXPECT_EQ(calc.AlarmCount(), 2);
  });
}

// A print of more than 32 bits is told whole.
TEST_F(AggressorPrints, AnyLargePrintAlarmsWithItsIndexAsTrigger) {
  OnCalc([&] {
    Load({ByAgent(1, 0, 1, 10, 1)}, 1);
    TTrevaneAlarmCalc& calc = Alarm({IntParam("satAlarmType", 1), IntParam("nQtdX", 5'000'000'000)});
    EXPECT_EQ(calc.Priority(), 1);
    Append(ByAgent(3, 0, 2, 6'000'000'000, 8, ttSeller, 12.5));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 6'000'000'000.0);
    EXPECT_EQ(calc.LastAlarm()->nTriggerId, 1);
    EXPECT_FALSE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->strPrice, "12.50");
  });
}

// An empty list at set-up: the scan starts at the first print, not before it.
TEST_F(AggressorPrints, AnEmptyListAtSetUpScansFromTheFirstPrint) {
  OnCalc([&] {
    Load({ByAgent(1, 0, 1, 10, 1, ttNone)}, 1);
    TTrevaneAlarmCalc& calc = Alarm({IntParam("satAlarmType", 0), IntParam("nPlayerID", 42), IntParam("nQtdX", 100)});
    ASSERT_TRUE(calc.Boletada()->lstValues().empty());
    Append(ByAgent(2, 0, 2, 50, 3));
    Append(ByAgent(4, 0, 3, 200, 42));
    EXPECT_EQ(calc.AlarmCount(), 1);
  });
}

// Tick 0.01 and "nFactor" 3: a print that moved two ticks spans three levels, one that moved one tick two.
TEST_F(AggressorPrints, ASweepNeedsThatManyPriceLevels) {
  OnCalc([&] {
    Load({ByAgent(1, 0, 1, 10, 1)}, 1);
    ASSERT_EQ(m_Bars->PriceIncrement(), 0.01);
    TTrevaneAlarmCalc& calc = Alarm({IntParam("satAlarmType", 9), IntParam("nFactor", 3), IntParam("nQtdX", 100)});
    Append(ByAgent(3, 0, 2, 100, 5, ttBuyer, 10.00));
    Append(ByAgent(3, 100, 3, 100, 5, ttBuyer, 10.01));
    EXPECT_EQ(calc.AlarmCount(), 0);
    Append(ByAgent(3, 200, 4, 100, 5, ttBuyer, 10.02));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_EQ(calc.LastAlarm()->strPrice, "10.02");
  });
}

// Four rising closes with X 3: a sell print of at least Z is against the run, a buy print is not.
TEST_F(AggressorPrints, AReversalPrintGoesAgainstTheRun) {
  OnCalc([&] {
    Load({ByAgent(1, 0, 1, 10, 1)}, 0);
    std::vector<QuoteRec> bars;
    for (int m = 0; m < 5; ++m) bars.push_back(TSerieFixture::Bar(At(m, 0), 10, 20, 5, 10 + m));
    TSerieFixture::Load<QuoteRec>(*m_Bars->DataSerie(), bars);
    m_Bars->RefreshData();
    TTrevaneAlarmCalc& calc = Alarm({IntParam("satAlarmType", 2), IntParam("nQtdX", 3), IntParam("nLotez", 200)});
    Append(ByAgent(3, 0, 2, 500, 5, ttBuyer));
    EXPECT_EQ(calc.AlarmCount(), 0);
    Append(ByAgent(5, 0, 3, 100, 6, ttSeller));
    EXPECT_EQ(calc.AlarmCount(), 0);
    Append(ByAgent(7, 0, 4, 300, 7, ttSeller));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_FALSE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 300);
  });
}

}  // namespace
}  // namespace velmar::test
