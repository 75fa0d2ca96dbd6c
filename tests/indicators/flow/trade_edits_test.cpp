// Corrected and cancelled trades reach every calculator that counts single trades: each takes the trade back in its
// earlier version, so that after a correction and a cancellation it holds what a calculation made afterwards gives.
#include <gtest/gtest.h>

#include "indicators/flow/agent_asset_calc.h"
#include "indicators/flow/agent_timeline_calc.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/flow/candle_agressor_calc.h"
#include "indicators/flow/power_meter_calc.h"
#include "indicators/flow/trade_detector_calc.h"
#include "series/trade_data_serie.h"
#include "trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

// Six trades of agents 7 and 8 against others in minute 0, a second apart.
const std::vector<IntraSignal> c_lstTrades{
    Deal(At(0, 1, 0), 1, 10.00, 30, ttBuyer, 7, 2), Deal(At(0, 2, 0), 2, 10.01, 20, ttSeller, 3, 8),
    Deal(At(0, 3, 0), 3, 10.02, 40, ttBuyer, 7, 4), Deal(At(0, 4, 0), 4, 10.01, 10, ttSeller, 5, 7),
    Deal(At(0, 5, 0), 5, 10.03, 60, ttBuyer, 8, 2), Deal(At(0, 6, 0), 6, 10.02, 15, ttBuyer, 7, 3)};
// Trade 3 becomes a sale of 5 at 10.01 by agent 8; trade 5 is cancelled.
const IntraSignal c_Corrected = Deal(At(0, 3, 0), 3, 10.01, 5, ttSeller, 4, 8);
// The cancellation carries only the date and number of trade 5, so the price, quantity and agents
// to take back must come from the trade already held.
const TradeCancel c_Cancel{.dtDate = At(0, 5, 0), .nTradeNumber = 5};

using TSummary = std::vector<double>;

// Volumes taken back and added again differ from a fresh sum in their last bits.
double Cents(double dValue) { return std::round(dValue * 100) / 100; }

// Holds calculators over the trades and over minute bars side by side, and runs the same two edits
// against whichever one a test names.
class TradeEdits : public TTradeCalcTest {
 protected:
  // Bar calculators go before the series they were made over, and both before the base class
  // releases the trades.
  ~TradeEdits() override {
    OnCalc([&] {
      m_lstBarCalcs.clear();
      m_Minutes.reset();
    });
  }

  // Valid only after LoadTrades, which creates m_Trades. The cast to a reference throws if the
  // series is of another type.
  TTradeDataSerie& TradeData() { return dynamic_cast<TTradeDataSerie&>(*m_Trades->DataSerie()); }

  // The live calculator sees the correction and the cancellation; a fresh one is made after them.
  template <class TCalc, class TMake, class TSummarize>
  void Check(TMake make, TSummarize summarize) {
    // Everything runs in one step on the calculation thread. A failed ASSERT leaves only this
    // lambda.
    OnCalc([&] {
      LoadTrades(c_lstTrades);
      // The calculator is made over the six original trades and stays in the fixture's list, so
      // the reference holds when make runs again below.
      TCalc& live = make();
      const TSummary before = summarize(live);
      ASSERT_GE(TradeData().AddTrade(c_Corrected, true), 0);
      ASSERT_GE(TradeData().DelTrade(c_Cancel), 0);
      const TSummary after = summarize(live);
      // Without this, a summary that is empty or blind to both edits would pass the comparison
      // that follows.
      EXPECT_NE(after, before);
      // The second calculator first sees the trades after both edits, so it has nothing to take
      // back and serves as the reference.
      EXPECT_EQ(after, summarize(make()));
    });
  }

  // A calculator over the minute bars of the trades. On the calculation thread.
  template <class TCalc>
  TCalc& OverBars(ParamArray params) {
    // Check calls make twice, and the second call must reuse the bars: a new series would destroy
    // the one the live calculator still works over. The single bar spans 10.00 to 10.03, which
    // covers every price in these tests.
    if (!m_Minutes) {
      m_Minutes = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr,
                                                         1, 1, TSerieLevel::lvMinute);
      TSerieFixture::Load<QuoteRec>(*m_Minutes->DataSerie(),
                                    std::vector{TSerieFixture::Bar(At(0, 0, 0), 10, 10.03, 10, 10.02, 1'000)});
      m_Minutes->RefreshData();
    }
    auto calc = MakeCalculator<TCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Minutes.get(), std::move(params));
    calc->Initialize();
    // These calculators have a list of their own so that the destructor can release them before
    // m_Minutes.
    m_lstBarCalcs.push_back(std::move(calc));
    return dynamic_cast<TCalc&>(*m_lstBarCalcs.back());
  }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Minutes;
  std::vector<TCalcIndicatorPtr> m_lstBarCalcs;
};

TEST_F(TradeEdits, AgentTotals) {
  Check<TAgentAssetCalc>(
      [&]() -> TAgentAssetCalc& { return Make<TAgentAssetCalc>({IntParam("AgentAssetPeriodType", 1)}); },
      [](const TAgentAssetCalc& calc) {
        // The total goes from 175 to 80: trade 3 drops from 40 to 5 and the 60 of trade 5
        // disappear.
        TSummary summary{static_cast<double>(calc.QuantidadeTotal())};
        // The code is part of the summary and each agent adds six numbers, so an agent left over
        // with zeros would also make the vectors differ.
        for (const auto& [nCode, agent] : calc.Agents()) {
          summary.insert(summary.end(), {static_cast<double>(nCode), static_cast<double>(agent.nBuyQtd),
                                         static_cast<double>(agent.nSellQtd), static_cast<double>(agent.nAgrBuyQtd),
                                         static_cast<double>(agent.nAgrSellQtd), Cents(agent.curVol)});
        }
        return summary;
      });
}

TEST_F(TradeEdits, AgentTimeline) {
  Check<TAgentAssetTimeLineCalc>(
      [&]() -> TAgentAssetTimeLineCalc& {
        return Make<TAgentAssetTimeLineCalc>({IntParam("AgentTimelinePeriodType", 1)});
      },
      [](const TAgentAssetTimeLineCalc& calc) {
        TSummary summary;
        for (const auto& [nCode, agent] : calc.Agents()) {
          summary.insert(summary.end(), {static_cast<double>(nCode), static_cast<double>(agent.nNetQtd)});
          // Every bucket adds three numbers, so the number of buckets is compared along with the
          // accumulated values.
          for (const TAgentTimeLineRec& bucket : agent.lstTimeLine) {
            summary.insert(summary.end(), {static_cast<double>(bucket.nQtdAcum),
                                           static_cast<double>(bucket.nNetAgressionAcum), Cents(bucket.curBuyVolAcum)});
          }
        }
        return summary;
      });
}

TEST_F(TradeEdits, LargePrints) {
  Check<TBoletadaCalc>([&]() -> TBoletadaCalc& { return Make<TBoletadaCalc>({}); },
                       [](const TBoletadaCalc& calc) {
                         TSummary summary;
                         // Runs are compared in list order, so the same runs in another order
                         // would fail.
                         for (const BoletadaRec& run : calc.lstValues()) {
                           summary.insert(summary.end(),
                                          {static_cast<double>(run.nQtd), static_cast<double>(run.nAgent),
                                           static_cast<double>(run.Trade), run.dPrice});
                         }
                         return summary;
                       });
}

TEST_F(TradeEdits, PowerMeter) {
  Check<TPowerMeterCalc>(
      [&]() -> TPowerMeterCalc& {
        // The start lies half a second before the first trade, so all six trades fall after it.
        return Make<TPowerMeterCalc>({IntParam("PowerMeterType", 1), DateParam("PowerMeterStartDate", At(0, 0, 500))});
      },
      [](const TPowerMeterCalc& calc) {
        // Bought by aggressors goes from 145 in four trades to 45 in two, and sold from 30 in two
        // to 35 in three, because trade 3 changes sides.
        return TSummary{static_cast<double>(calc.AgressorBuyQtd()),
                        static_cast<double>(calc.AgressorSellQtd()),
                        static_cast<double>(calc.AgressorBuyNeg()),
                        static_cast<double>(calc.AgressorSellNeg()),
                        Cents(calc.AgressorBuyVol()),
                        Cents(calc.AgressorSellVol())};
      });
}

TEST_F(TradeEdits, CandleAggressor) {
  Check<TCandleAgressorCalc>(
      [&]() -> TCandleAgressorCalc& { return OverBars<TCandleAgressorCalc>({}); },
      [](const TCandleAgressorCalc& calc) {
        TSummary summary;
        for (const CandleAgressorRec& candle : calc.Candles()) {
          // The balance is bought less sold: 145 - 30 = 115 before the edits, 45 - 35 = 10 after
          // them.
          summary.push_back(static_cast<double>(candle.nSaldoQtd));
          // Trade 5 was the only one at 10.03, so its cancellation empties that row. The live
          // calculator must then show the row just as a fresh one does, present or absent.
          for (const CandlePriceRec& row : candle.lstPrices) {
            summary.insert(summary.end(), {row.dPrice, static_cast<double>(row.nQtdBuy),
                                           static_cast<double>(row.nQtdSell), static_cast<double>(row.nTrades)});
          }
        }
        return summary;
      });
}

TEST_F(TradeEdits, TradeDetector) {
  Check<TTradeDetectorCalc>([&]() -> TTradeDetectorCalc& { return OverBars<TTradeDetectorCalc>({}); },
                            [](const TTradeDetectorCalc& calc) {
                              TSummary summary;
                              for (const CandleDetectorRec& candle : calc.Candles()) {
                                // All rows are taken, large or not and traded or not, since the
                                // quantities must agree below the minimum too.
                                for (const PriceDetectorRec& row : candle.lstPrices) {
                                  summary.insert(summary.end(), {row.dPrice, static_cast<double>(row.nQtdBuy),
                                                                 static_cast<double>(row.nQtdSell)});
                                }
                              }
                              return summary;
                            });
}

// The feed's corrections arrive as one delivery of trades that the series already holds: trade 3 becomes a sale of 5
// at 10.01 by agent 8 and trade 6 a purchase of 25. Each calculator counts every corrected trade once, in its new
// version alone.
TEST_F(TradeEdits, CorrectionsFromTheFeedCountOnce) {
  OnCalc([&] {
    LoadTrades(c_lstTrades);
    // The calculators are made before the delivery, so each has already counted trades 3 and 6 in
    // their old versions.
    TAgentAssetCalc& agents = Make<TAgentAssetCalc>({IntParam("AgentAssetPeriodType", 1)});
    TPowerMeterCalc& power =
        Make<TPowerMeterCalc>({IntParam("PowerMeterType", 1), DateParam("PowerMeterStartDate", At(0, 0, 500))});
    TCandleAgressorCalc& candles = OverBars<TCandleAgressorCalc>({});
    const std::vector<QuoteAssetSignal> delivery{
        {.QuoteType = TQuoteSignalKind::qskTrade, .Signal = c_Corrected},
        {.QuoteType = TQuoteSignalKind::qskTrade, .Signal = Deal(At(0, 6, 0), 6, 10.02, 25, ttBuyer, 7, 3)}};
    // The result counts both corrected trades, although neither adds a new one to the series.
    EXPECT_EQ(TradeData().AddQuotes(delivery, true), 2);

    // 30 + 20 + 5 + 10 + 60 + 25 traded; agent 7 bought 30 and 25 and sold 10, agent 8 bought 60 and sold 20 and 5,
    // agent 4 bought 5.
    EXPECT_EQ(agents.QuantidadeTotal(), 150);
    const auto agent = [&](std::int32_t nCode) {
      // A missing agent makes at() throw, so it cannot pass as one with zeros.
      const AgentAssetRec& rec = agents.Agents().at(nCode);
      return std::vector<std::int64_t>{rec.nBuyQtd, rec.nSellQtd};
    };
    // Agent 7 had bought 85; the 40 of trade 3 go away entirely and the 15 of trade 6 become 25.
    EXPECT_EQ(agent(7), (std::vector<std::int64_t>{55, 10}));
    EXPECT_EQ(agent(8), (std::vector<std::int64_t>{60, 25}));
    // Agent 4 was the seller of 40 in the old trade 3, so the sold side has to return to 0.
    EXPECT_EQ(agent(4), (std::vector<std::int64_t>{5, 0}));

    // Bought by aggressors 30, 60 and 25; sold 20, 5 and 10.
    EXPECT_EQ(power.AgressorBuyQtd(), 115);
    EXPECT_EQ(power.AgressorSellQtd(), 35);
    // Counts move from four and two to three and three: trade 3 changes sides, while trade 6 is
    // replaced and still counts once.
    EXPECT_EQ(power.AgressorBuyNeg(), 3);
    EXPECT_EQ(power.AgressorSellNeg(), 3);

    ASSERT_EQ(candles.Candles().size(), 1U);
    const CandleAgressorRec& candle = candles.Candles()[0];
    EXPECT_EQ(candle.nSaldoQtd, 115 - 35);
    std::vector<std::vector<double>> rows;
    for (const CandlePriceRec& row : candle.lstPrices) {
      rows.push_back({row.dPrice, static_cast<double>(row.nQtdBuy), static_cast<double>(row.nQtdSell)});
    }
    // Sorting puts the rows in order of price, so the check does not depend on how the candle
    // orders them.
    std::ranges::sort(rows);
    // The 35 at 10.01 are 20 + 5 + 10. At 10.02 only the new 25 remain, as the old 40 and 15 are
    // both gone.
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{10.00, 30, 0}, {10.01, 0, 35}, {10.02, 25, 0}, {10.03, 60, 0}}));
  });
}

}  // namespace
}  // namespace velmar::test
