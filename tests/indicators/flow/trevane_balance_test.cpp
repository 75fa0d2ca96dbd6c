// The order-flow alarms that evaluate on their base series, requested from the asset's manager on the calculation
// thread: the thresholds and the sign change of the aggressor balances, the running position of one agent, and the
// imbalances of the ladder of the volume at each price of the current auxiliary bar.
#include <gtest/gtest.h>

#include "indicators/flow/trevane_alarm_calc.h"
#include "indicators/flow/volume_agressor_acc_calc.h"
#include "indicators/flow/volume_agressor_calc.h"
#include "platform/bytes.h"
#include "series/trade_data_serie.h"
#include "support/flow_fixture.h"

namespace velmar::test {
namespace {

using enum TTradeType;
using enum IndicatorType;

// 10 June 2026 at 10:00, plus minutes and seconds.
TDateTime At(int minute, int second = 0) { return EncodeDateTime(2026, 6, 10, 10, minute, second, 0); }

ParamRec Int(std::string name, std::int64_t value) {
  return {.Name = std::move(name), .ParamType = TLanguageDataType::dtInteger, .Value = value};
}

// The minute bar of minute m with what aggressors bought and sold in it.
QuoteRec Balance(int minute, std::int64_t nBuy, std::int64_t nSell) {
  QuoteRec bar = TSerieFixture::Bar(At(minute), 10, 10, 10, 10);
  bar.nAgrQtdBuy = nBuy;
  bar.nAgrQtdSell = nSell;
  bar.nAgrNegBuy = nBuy != 0 ? 1 : 0;
  bar.nAgrNegSell = nSell != 0 ? 1 : 0;
  return bar;
}

IntraSignal Deal(TDateTime date, std::uint32_t number, double price, std::int64_t qtd, TTradeType type,
                 std::int32_t buyer = 1, std::int32_t seller = 2) {
  IntraSignal trade = TSerieFixture::Trade(date, number, price, qtd, type);
  trade.nBuyAgent = buyer;
  trade.nSellAgent = seller;
  return trade;
}

class TrevaneBalance : public TFlowTest {
 protected:
  ~TrevaneBalance() override {
    OnCalc([&] { m_Bars.reset(); });
  }

  // The asset's minute bars, as the calculators see them. On the calculation thread.
  TCustomCalcPriceSGDB& Bars() {
    if (!m_Bars) {
      m_Bars = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                      1, TSerieLevel::lvMinute);
    }
    return *m_Bars;
  }
  void LoadBars(const std::vector<QuoteRec>& bars) {
    TSerieFixture::Load<QuoteRec>(*Bars().DataSerie(), bars);
    Bars().RefreshData();
  }
  // A bar arrives or changes in real time. On the calculation thread.
  void AppendBar(const QuoteRec& bar) { Bars().DataSerie()->AddQuote(RecordBytes(bar), true); }

  TTrevaneAlarmCalc& Alarm(ParamArray params, TSerieLevel level = TSerieLevel::lvMinute) {
    auto* calc = dynamic_cast<TTrevaneAlarmCalc*>(Request(itTrevaneAlarm, std::move(params), level));
    EXPECT_NE(calc, nullptr);
    return *calc;
  }
  TTradeDataSerie& TradeData() { return dynamic_cast<TTradeDataSerie&>(*Trades().DataSerie()); }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Bars;
};

// The accumulated balance in alarm mode is the last bar's: 400, 1,200, 1,500, 800, 1,100 against X = 1,000.
TEST_F(TrevaneBalance, TheAccumulatedThresholdAlarmsOnceUntilTheBalanceFallsBack) {
  OnCalc([&] {
    LoadBars({Balance(0, 0, 0)});
    TTrevaneAlarmCalc& calc = Alarm({Int("satAlarmType", 3), Int("nQtdX", 1'000)});
    ASSERT_NE(calc.AcumAgress(), nullptr);
    std::vector<double> values;
    const std::int64_t arBalances[] = {400, 1'200, 1'500, 800, 1'100};
    for (int m = 1; m <= 5; ++m) {
      AppendBar(Balance(m, arBalances[m - 1], 0));
      values.push_back(calc.AlarmCount());
    }
    EXPECT_EQ(values, (std::vector<double>{0, 1, 1, 1, 2}));
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 1'100);
    EXPECT_TRUE(calc.LastAlarm()->bIsBuyAlarm);
    // A falling balance beyond the threshold is a sell alarm.
    AppendBar(Balance(6, 0, 300));
    AppendBar(Balance(7, 0, 2'000));
    ASSERT_EQ(calc.AlarmCount(), 3);
    EXPECT_FALSE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, -2'000);
  });
}

// 300 at set-up, then 0 and -50: one sell alarm whose price text is the last balance before the turn.
TEST_F(TrevaneBalance, TheTurnAlarmsWhenTheSignChangesAndAZeroKeepsTheLastSign) {
  OnCalc([&] {
    LoadBars({Balance(0, 300, 0)});
    TTrevaneAlarmCalc& calc = Alarm({Int("satAlarmType", 4)});
    AppendBar(Balance(1, 0, 0));
    EXPECT_EQ(calc.AlarmCount(), 0);
    AppendBar(Balance(2, 0, 50));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_FALSE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, -50);
    EXPECT_EQ(calc.LastAlarm()->strPrice, "300");
    AppendBar(Balance(3, 0, 20));
    EXPECT_EQ(calc.AlarmCount(), 1);
    AppendBar(Balance(4, 70, 0));
    ASSERT_EQ(calc.AlarmCount(), 2);
    EXPECT_TRUE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->strPrice, "-20");
  });
}

// The bar's balance stays above X = 1,000; a change of the same bar raises nothing, a new bar raises again.
TEST_F(TrevaneBalance, ANewBarArmsTheBarThresholdAgain) {
  OnCalc([&] {
    LoadBars({Balance(0, 0, 0)});
    TTrevaneAlarmCalc& calc = Alarm({Int("satAlarmType", 5), Int("nQtdX", 1'000)});
    ASSERT_NE(calc.VolAgress(), nullptr);
    AppendBar(Balance(1, 1'500, 0));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 1'500);
    AppendBar(Balance(1, 1'700, 0));
    EXPECT_EQ(calc.AlarmCount(), 1);
    AppendBar(Balance(2, 1'200, 0));
    ASSERT_EQ(calc.AlarmCount(), 2);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 1'200);
  });
}

// Agent 42 buys 600 and 500 (1,100), sells 200 (900) and buys 300 (1,200); X is 1,000.
TEST_F(TrevaneBalance, TheAgentsPositionAlarmsEachTimeItCrossesTheThreshold) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 1), 1, 10, 5, ttBuyer, 3, 4)});
    TTrevaneAlarmCalc& calc =
        Alarm({Int("satAlarmType", 8), Int("nPlayerID", 42), Int("nQtdX", 1'000)}, TSerieLevel::lvTrade);
    // A full reload counts the day's trades afresh, and raises nothing.
    LoadTrades({Deal(At(0, 1), 1, 10, 5'000, ttBuyer, 42, 7)});
    EXPECT_EQ(calc.SaldoPlayer(), 5'000);
    EXPECT_EQ(calc.AlarmCount(), 0);
    LoadTrades({Deal(At(0, 1), 1, 10, 5, ttBuyer, 3, 4)});
    ASSERT_EQ(calc.SaldoPlayer(), 0);
    AppendTrade(Deal(At(0, 2), 2, 10, 600, ttBuyer, 42, 7));
    AppendTrade(Deal(At(0, 3), 3, 10, 500, ttBuyer, 42, 7));
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_TRUE(calc.LastAlarm()->bIsBuyAlarm);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 1'100);
    AppendTrade(Deal(At(0, 4), 4, 10, 200, ttSeller, 7, 42));
    EXPECT_EQ(calc.SaldoPlayer(), 900);
    EXPECT_EQ(calc.AlarmCount(), 1);
    AppendTrade(Deal(At(0, 5), 5, 10, 300, ttBuyer, 42, 8));
    ASSERT_EQ(calc.AlarmCount(), 2);
    EXPECT_EQ(calc.LastAlarm()->dAlarmValue, 1'200);
    // Another agent's trade changes nothing.
    AppendTrade(Deal(At(0, 6), 6, 10, 900, ttBuyer, 9, 8));
    EXPECT_EQ(calc.SaldoPlayer(), 1'200);
  });
}

// The position takes an edited or a cancelled trade back in its earlier version, and counts the trades after an
// edit once.
TEST_F(TrevaneBalance, TheAgentsPositionTakesBackEditedAndCancelledTrades) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 1), 1, 10, 5, ttBuyer, 3, 4)});
    TTrevaneAlarmCalc& calc =
        Alarm({Int("satAlarmType", 8), Int("nPlayerID", 42), Int("nQtdX", 1'000)}, TSerieLevel::lvTrade);
    AppendTrade(Deal(At(0, 2), 2, 10, 600, ttBuyer, 42, 7));
    AppendTrade(Deal(At(0, 3), 3, 10, 300, ttBuyer, 42, 7));
    AppendTrade(Deal(At(0, 4), 4, 10, 50, ttSeller, 7, 42));
    ASSERT_EQ(calc.SaldoPlayer(), 850);
    // Trade 2 was of 60.
    TradeData().AddTrade(Deal(At(0, 2), 2, 10, 60, ttBuyer, 42, 7), true);
    EXPECT_EQ(calc.SaldoPlayer(), 310);
    // Trade 3 is cancelled.
    TradeData().DelTrade({.dtDate = At(0, 3), .nTradeNumber = 3});
    EXPECT_EQ(calc.SaldoPlayer(), 10);
    // A delivery that inserts a trade before the last tells only where its change begins.
    TradeData().AddQuote(RecordBytes(Deal(At(0, 3) + 500 * OneMillisecond, 9, 10, 1'000, ttBuyer, 42, 7)), true);
    EXPECT_EQ(calc.SaldoPlayer(), 1'010);
    EXPECT_EQ(calc.AlarmCount(), 1);
  });
}

// The ladder of the volume at price.

class TrevaneLadder : public TrevaneBalance {
 protected:
  // The alarm over the trades, laddering the current minute bar; the bar of 10:00 and its first trades, the second
  // of which sold 100 at 10.00.
  TTrevaneAlarmCalc& LadderAlarm(std::int64_t nType, std::int64_t nFactor, std::int64_t nDif, std::int64_t x = 0) {
    LoadBars({TSerieFixture::Bar(At(0), 10, 10, 10, 10)});
    LoadTrades({Deal(At(0, 0), 1'000, 10.00, 1, ttNone), Deal(At(0, 1), 1, 10.00, 100, ttSeller)});
    return Alarm({Int("satAlarmType", nType), Int("itIntervalAux", 1), Int("nFactor", nFactor), Int("nDif", nDif),
                  Int("nQtdX", x)},
                 TSerieLevel::lvTrade);
  }
  // Trades of minute 0 from second 2 on.
  void Arrive(const std::vector<std::pair<double, std::pair<std::int64_t, TTradeType>>>& trades) {
    for (const auto& [dPrice, trade] : trades) {
      ++m_nNumber;
      AppendTrade(Deal(At(0, static_cast<int>(m_nNumber)), m_nNumber, dPrice, trade.first, trade.second));
    }
  }
  static std::vector<double> Prices(const TTrevaneAlarmCalc& calc) {
    std::vector<double> prices;
    for (const auto& level : calc.Ladder()) prices.push_back(std::round(level.dPrice * 100) / 100);
    return prices;
  }

  std::uint32_t m_nNumber = 1;
};

// Tick 0.01: trades at 10.00, 10.02 and 9.99 give four levels with 10.01 empty, the first trade counted too.
TEST_F(TrevaneLadder, TheLadderHasALevelForEveryTickBetweenItsTrades) {
  OnCalc([&] {
    TTrevaneAlarmCalc& calc = LadderAlarm(6, 3, 10, 2);
    Arrive({{10.02, {20, ttBuyer}}, {9.99, {5, ttSeller}}, {10.02, {7, ttNone}}});
    ASSERT_EQ(Prices(calc), (std::vector<double>{9.99, 10.00, 10.01, 10.02}));
    EXPECT_EQ(calc.Ladder()[1].nSell, 100);
    EXPECT_EQ(calc.Ladder()[2].nSell + calc.Ladder()[2].nBuy, 0);
    EXPECT_EQ(calc.Ladder()[3].nBuy, 20);
    EXPECT_EQ(calc.Ladder()[3].nSell, 0);
    // A new bar starts a new ladder.
    AppendBar(TSerieFixture::Bar(At(1), 10, 10, 10, 10));
    AppendTrade(Deal(At(1, 5), 50, 10.05, 3, ttBuyer));
    ASSERT_EQ(Prices(calc), (std::vector<double>{10.05}));
    EXPECT_EQ(calc.Ladder()[0].nBuy, 3);
  });
}

// Factor 3, difference 10, X 2: sells of 100 and 90 at 10.00 and 10.01 against buys of 25 and 20 one level up are two
// stacked sell imbalances.
TEST_F(TrevaneLadder, TwoStackedSellImbalancesRaiseOneSellAlarm) {
  OnCalc([&] {
    TTrevaneAlarmCalc& calc = LadderAlarm(6, 3, 10, 2);
    Arrive({{10.01, {90, ttSeller}}, {10.01, {25, ttBuyer}}});
    EXPECT_EQ(calc.AlarmCount(), 0);
    Arrive({{10.02, {20, ttBuyer}}});
    ASSERT_EQ(calc.AlarmCount(), 1);
    EXPECT_FALSE(calc.LastAlarm()->bIsBuyAlarm);
    // The side that raised is not tested at the next evaluation, so a lasting imbalance raises again at the one
    // after.
    Arrive({{10.00, {1, ttNone}}});
    EXPECT_EQ(calc.AlarmCount(), 1);
    Arrive({{10.00, {1, ttNone}}});
    EXPECT_EQ(calc.AlarmCount(), 2);
    // A buy of 30 more at 10.02 ends the second imbalance: 90 against 50 × 3.
    Arrive({{10.02, {30, ttBuyer}}, {10.00, {1, ttNone}}, {10.00, {1, ttNone}}});
    EXPECT_EQ(calc.AlarmCount(), 2);
  });
}

// Three levels: sells 10, 30, 60 rising from the low, buys 60, 30, 10 rising from the high.
TEST_F(TrevaneLadder, EdgeImbalancesNeedMoreLevelsThanTheFactor) {
  for (const std::int64_t nFactor : {2, 3}) {
    SCOPED_TRACE(nFactor);
    OnCalc([&] {
      m_nNumber = 1;
      TTrevaneAlarmCalc& calc = LadderAlarm(7, nFactor, 10);
      Arrive({{10.00, {60, ttBuyer}}, {10.01, {30, ttSeller}}, {10.01, {30, ttBuyer}}, {10.02, {60, ttSeller}}});
      // The buys fall from the high: a buy alarm. The sell of 100 at 10.00 becomes 10: a sell alarm.
      EXPECT_EQ(calc.AlarmCount(), nFactor == 2 ? 1 : 0);
      TradeData().AddTrade(Deal(At(0, 1), 1, 10.00, 10, ttSeller), true);
      ASSERT_EQ(calc.Ladder().size(), 3U);
      EXPECT_EQ(calc.Ladder()[0].nSell, 10);
      EXPECT_EQ(calc.AlarmCount(), nFactor == 2 ? 2 : 0);
      Arrive({{10.02, {10, ttBuyer}}});
      EXPECT_EQ(calc.AlarmCount(), nFactor == 2 ? 2 : 0);
      Manager().UnrequestIndicatorDataSerie(&calc);
    });
  }
}

// A price far off: a full count adds no level for a price more than 100,000 ticks away; the real-time ladder grows by
// at most 1,000 levels, and the trade that it did not reach adds nothing.
TEST_F(TrevaneLadder, AFarPriceAddsNoLevelItCannotReach) {
  OnCalc([&] {
    TTrevaneAlarmCalc& calc = LadderAlarm(6, 3, 10, 2);
    LoadTrades({Deal(At(0, 2), 2, 5'000.00, 9, ttBuyer), Deal(At(0, 3), 3, 10.01, 4, ttBuyer)});
    ASSERT_EQ(Prices(calc), (std::vector<double>{10.00, 10.01}));
    m_nNumber = 3;
    Arrive({{25.00, {7, ttBuyer}}});
    ASSERT_EQ(calc.Ladder().size(), 1'002U);
    std::int64_t nBuy = 0;
    for (const auto& level : calc.Ladder()) nBuy += level.nBuy;
    EXPECT_EQ(nBuy, 4);
  });
}

}  // namespace
}  // namespace velmar::test
