// The candle aggressor over the real minute bars and trades of an asset on the calculation thread: rows by price and
// side, the bar's balance and top price levels, the chosen agent, bursts, and a long pass cut into steps.
#include "indicators/flow/candle_agressor_calc.h"
#include "indicators/flow/flow_slices.h"
#include "platform/bytes.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;
using TTop = TCandleAgressorCalc::TTopPrice;

class CandleAggressor : public TTradeCalcTest {
 protected:
  ~CandleAggressor() override {
    OnCalc([&] {
      m_lstCalcs.clear();
      m_Minutes.reset();
    });
  }
  void LoadMinutes(const std::vector<QuoteRec>& bars, TSerieLevel level = TSerieLevel::lvMinute) {
    m_Minutes = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                       1, level);
    TSerieFixture::Load<QuoteRec>(*m_Minutes->DataSerie(), bars);
    m_Minutes->RefreshData();
  }
  TCandleAgressorCalc& Calc(ParamArray params) {
    auto calc = MakeCalculator<TCandleAgressorCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Minutes.get(),
                                                    std::move(params));
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TCandleAgressorCalc&>(*m_lstCalcs.back());
  }
  static QuoteRec Bar(int minute, double low, double high) {
    QuoteRec bar = TSerieFixture::Bar(At(minute, 0, 0), low, high, low, high, 1000);
    bar.nNegocios = 5;
    return bar;
  }
  static const CandlePriceRec& Row(const CandleAgressorRec& candle, double dPrice) {
    static const CandlePriceRec none;
    for (const CandlePriceRec& row : candle.lstPrices) {
      if (std::abs(row.dPrice - dPrice) < 1e-9) return row;
    }
    return none;
  }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Minutes;
};

TEST_F(CandleAggressor, RowsSidesBalanceAndTopPrices) {
  OnCalc([&] {
    LoadMinutes({Bar(0, 10.00, 10.03), Bar(1, 10.00, 10.01)});
    LoadTrades({Deal(At(0, 10, 0), 1, 10.01, 60, ttBuyer, 7, 2), Deal(At(0, 11, 0), 2, 10.01, 40, ttSeller, 3, 7),
                Deal(At(0, 12, 0), 3, 10.03, 70, ttBuyer, 4, 2), Deal(At(0, 13, 0), 4, 10.02, 30, ttCrossTrade, 7, 2),
                Deal(At(0, 14, 0), 5, 10.00, 500, ttOffExchange, 7, 2),  // never counted
                Deal(At(1, 5, 0), 6, 10.00, 5, ttSeller, 1, 2)});
    const TCandleAgressorCalc& calc = Calc({IntParam("AgentID", 7), IntParam("ReturnType", 0)});
    ASSERT_EQ(calc.Candles().size(), 2U);
    const CandleAgressorRec& first = calc.Candles()[0];
    EXPECT_EQ(first.lstPrices.size(), 4U);
    EXPECT_EQ(Row(first, 10.01).nQtdBuy, 60);
    EXPECT_EQ(Row(first, 10.01).nQtdSell, 40);
    EXPECT_EQ(Row(first, 10.01).nTrades, 2U);
    EXPECT_EQ(Row(first, 10.02).nQtd, 30);  // a cross trade: on neither side
    EXPECT_EQ(Row(first, 10.02).nQtdBuy + Row(first, 10.02).nQtdSell, 0);
    EXPECT_EQ(Row(first, 10.00).nQtd, 0);
    EXPECT_EQ(first.nSaldoQtd, 90);
    EXPECT_EQ(first.nMaxBuy, 70);
    EXPECT_EQ(first.nMaxSell, 40);
    EXPECT_EQ(TCandleAgressorCalc::TopPrices(first), (std::array<TTop, 3>{TTop{10.01, 100}, TTop{10.03, 70}, TTop{}}));
    // Agent 7 bought 60 and sold 40 at 10.01, and bought 30 across.
    EXPECT_EQ(first.nAgentBuyQtd, 90);
    EXPECT_EQ(first.nAgentSellQtd, 40);
    EXPECT_DOUBLE_EQ(first.dAgentVolume, 60 * 10.01 + 40 * 10.01 + 30 * 10.02);
    EXPECT_DOUBLE_EQ(first.dAgentBalance, 60 * 10.01 + 30 * 10.02 - 40 * 10.01);
    EXPECT_EQ(calc.Candles()[1].nSaldoQtd, -5);
    double dValue = -1;
    EXPECT_TRUE(const_cast<TCandleAgressorCalc&>(calc).GetBasicItem(0, dValue, 0));
    EXPECT_DOUBLE_EQ(dValue, first.dAgentVolume);
    EXPECT_EQ(calc.Progress(), 100);
  });
}

// Range bars share their moments: a trade at the next bar's very moment stays in the bar unless its price lies past
// the bar's close at its high or at its low; one past the close ends the bar.
TEST_F(CandleAggressor, RangeBarsTakeATradeAtTheNextBarsMomentByItsPrice) {
  for (const TSerieLevel level : {TSerieLevel::lvRange, TSerieLevel::lvRenko}) {
    SCOPED_TRACE(LevelToStr(level));
    OnCalc([&] {
      std::vector<QuoteRec> bars{TSerieFixture::Bar(At(0, 0, 0), 10.00, 10.03, 10.00, 10.03, 1000),   // closes high
                                 TSerieFixture::Bar(At(0, 30, 0), 10.06, 10.06, 10.03, 10.03, 1000),  // closes low
                                 TSerieFixture::Bar(At(0, 50, 0), 10.00, 10.03, 10.00, 10.00, 1000)};
      for (QuoteRec& bar : bars) bar.nNegocios = 5;
      LoadMinutes(bars, level);
      LoadTrades({Deal(At(0, 10, 0), 1, 10.01, 5, ttBuyer, 1, 2), Deal(At(0, 30, 0), 2, 10.02, 7, ttSeller, 1, 2),
                  Deal(At(0, 30, 0), 3, 10.04, 9, ttBuyer, 1, 2), Deal(At(0, 40, 0), 4, 10.05, 3, ttBuyer, 1, 2),
                  Deal(At(0, 50, 0), 5, 10.03, 4, ttSeller, 1, 2), Deal(At(0, 50, 0), 6, 10.02, 6, ttSeller, 1, 2)});
      const TCandleAgressorCalc& calc = Calc({});
      ASSERT_EQ(calc.Candles().size(), 3U);
      const CandleAgressorRec& first = calc.Candles()[0];
      const CandleAgressorRec& second = calc.Candles()[1];
      EXPECT_EQ(Row(first, 10.01).nQtdBuy, 5);
      EXPECT_EQ(Row(first, 10.02).nQtdSell, 7);  // at the next bar's moment, below a close at the high: stays
      EXPECT_EQ(first.nSaldoQtd, -2);
      EXPECT_EQ(Row(second, 10.04).nQtdBuy, 9);  // above a close at the high: the next bar's
      EXPECT_EQ(Row(second, 10.05).nQtdBuy, 3);
      EXPECT_EQ(Row(second, 10.03).nQtdSell, 4);  // at a close at the low: stays
      EXPECT_EQ(second.nSaldoQtd, 8);
      EXPECT_EQ(calc.Candles()[2].nSaldoQtd, -6);  // below a close at the low: the next bar's
      m_lstCalcs.clear();
    });
  }
}

TEST_F(CandleAggressor, ABurstThatReachesTheAlertIsCountedAtItsLastPrice) {
  OnCalc([&] {
    LoadMinutes({Bar(0, 10.00, 10.05)});
    LoadTrades({Deal(At(0, 10, 100), 1, 10.01, 60, ttBuyer, 7, 2), Deal(At(0, 10, 500), 2, 10.02, 50, ttBuyer, 7, 3),
                Deal(At(0, 11, 0), 3, 10.03, 1, ttBuyer, 7, 3)});
    const TCandleAgressorCalc& calc = Calc({IntParam("BoletadaAlert", 1), IntParam("BoletadaQtd", 100)});
    ASSERT_EQ(calc.Candles().size(), 1U);
    EXPECT_EQ(Row(calc.Candles()[0], 10.02).nBolBuy, 1);
    EXPECT_EQ(Row(calc.Candles()[0], 10.01).nBolBuy, 0);
    EXPECT_EQ(calc.Candles()[0].PBoletada.nQtd, 1);
  });
}

// A wild bar gets no rows instead of a ladder without bound.
TEST_F(CandleAggressor, ABarWiderThanTheLadderLimitHasNoRows) {
  OnCalc([&] {
    LoadMinutes({Bar(0, 10.00, 5'000.00)});
    LoadTrades({Deal(At(0, 10, 0), 1, 10.01, 60, ttBuyer, 7, 2)});
    const TCandleAgressorCalc& calc = Calc({});
    ASSERT_EQ(calc.Candles().size(), 1U);
    EXPECT_TRUE(calc.Candles()[0].lstPrices.empty());
  });
}

// More than one step's trades: the pass goes on through its continuations and every trade lands in its bar.
TEST_F(CandleAggressor, ALongPassInStepsCountsEveryTrade) {
  constexpr int c_nBars = 30;
  constexpr int c_nPerBar = 3'000;
  std::vector<QuoteRec> bars;
  std::vector<IntraSignal> trades;
  std::vector<std::int64_t> expected(c_nBars, 0);
  std::uint32_t number = 0;
  for (int b = 0; b < c_nBars; ++b) {
    bars.push_back(Bar(b, 10.00, 10.04));
    for (int k = 0; k < c_nPerBar; ++k) {
      const std::int64_t q = 1 + (k * 7 + b) % 13;
      const TTradeType type = k % 3 == 0 ? ttSeller : ttBuyer;
      trades.push_back(Deal(At(b, k / 60, (k % 60) * 16), ++number, 10.00 + 0.01 * (k % 5), q, type, 1 + k % 4, 2));
      expected[static_cast<std::size_t>(b)] += type == ttBuyer ? q : -q;
    }
  }
  OnCalc([&] {
    LoadMinutes(bars);
    LoadTrades(trades);
    TCandleAgressorCalc& calc = Calc({});
    int nSteps = 1;
    while (calc.ContinueCalc()) {
      calc.ContinueCreateIndicatorValues();
      ++nSteps;
    }
    EXPECT_GE(nSteps, 3);
    ASSERT_EQ(calc.Candles().size(), static_cast<std::size_t>(c_nBars));
    std::vector<std::int64_t> balances;
    for (const CandleAgressorRec& candle : calc.Candles()) balances.push_back(candle.nSaldoQtd);
    EXPECT_EQ(balances, expected);
    EXPECT_EQ(calc.Progress(), 100);
  });
}

// New trades go to the last candle, or open the candle of a new bar when it exists; a late one joins its own candle.
TEST_F(CandleAggressor, NewAndLateTradesReachTheirCandles) {
  OnCalc([&] {
    LoadMinutes({Bar(0, 10.00, 10.03), Bar(1, 10.00, 10.03)});
    LoadTrades({Deal(At(0, 10, 0), 1, 10.01, 60, ttBuyer, 7, 2), Deal(At(1, 10, 0), 3, 10.02, 5, ttSeller, 1, 2)});
    const TCandleAgressorCalc& calc = Calc({});
    m_Trades->DataSerie()->AddQuote(RecordBytes(Deal(At(1, 20, 0), 4, 10.03, 8, ttBuyer, 1, 2)), true);
    m_Trades->DataSerie()->AddQuote(RecordBytes(Deal(At(0, 30, 0), 2, 10.01, 4, ttSeller, 1, 2)), true);
    ASSERT_EQ(calc.Candles().size(), 2U);
    EXPECT_EQ(calc.Candles()[0].nSaldoQtd, 56);
    EXPECT_EQ(Row(calc.Candles()[0], 10.01).nQtdSell, 4);
    EXPECT_EQ(calc.Candles()[1].nSaldoQtd, 3);
    EXPECT_EQ(Row(calc.Candles()[1], 10.03).nQtdBuy, 8);
  });
}

// Two million trades: a pass in steps ends with the candles of one pass, and the rows hold every aggressor's trade.
TEST_F(CandleAggressor, AHistoryInStepsGivesWhatOnePassGives) {
  const std::vector<IntraSignal> trades = ManyTrades(2'000'000, At(0, 0, 0) + 1e-6);
  std::int64_t nExpected = 0;
  for (const IntraSignal& trade : trades) {
    if (trade.TradeType == ttBuyer || trade.TradeType == ttSeller) nExpected += trade.nQtd;
  }
  std::vector<QuoteRec> bars;
  for (int m = 0; m <= 334; ++m) {
    QuoteRec bar = Bar(0, 99.70, 100.30);
    bar.dtDate = At(0, 0, 0) + m / 1440.0;
    bars.push_back(bar);
  }
  OnCalc([&] {
    LoadMinutes(bars);
    LoadTrades(trades);
    SetFlowSliceBudget({.nItems = 4'000'000});
    const TCandleAgressorCalc& one = Calc({});
    ASSERT_FALSE(one.ContinueCalc());
    const std::vector<CandleAgressorRec> whole = one.Candles();  // later history requests touch the first one too
    SetFlowSliceBudget({});
    TCandleAgressorCalc& stepped = Calc({});
    int nSteps = 1;
    for (; stepped.ContinueCalc(); ++nSteps) stepped.ContinueCreateIndicatorValues();
    EXPECT_GT(nSteps, 40);
    ASSERT_EQ(stepped.Candles().size(), whole.size());
    std::int64_t nAggressors = 0;
    for (std::size_t c = 0; c < whole.size(); ++c) {
      const CandleAgressorRec& a = whole[c];
      const CandleAgressorRec& b = stepped.Candles()[c];
      EXPECT_EQ(b.nSaldoQtd, a.nSaldoQtd) << c;
      ASSERT_EQ(b.lstPrices.size(), a.lstPrices.size()) << c;
      for (std::size_t r = 0; r < a.lstPrices.size(); ++r) {
        EXPECT_EQ(b.lstPrices[r].nQtd, a.lstPrices[r].nQtd) << c << " " << r;
        nAggressors += a.lstPrices[r].nQtdBuy + a.lstPrices[r].nQtdSell;
      }
    }
    EXPECT_EQ(nAggressors, nExpected);
  });
}

}  // namespace
}  // namespace velmar::test
