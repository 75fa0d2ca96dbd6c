// The agent totals over the real trade series of an asset on the calculation thread: the sides of each trade, the
// averages and the gross result, continued aggressions, the rolling window and what reaches the main-side holder.
#include "indicators/flow/agent_asset_calc.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/framework/flow_result_data.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

class AgentTotals : public TTradeCalcTest {
 protected:
  // A fixed range of trades, so that no day reset takes part.
  static ParamArray Custom(ParamArray params = {}) {
    // The list is taken by value, so each test can add its own parameters and the period type is
    // appended to that copy.
    params.push_back(IntParam("AgentAssetPeriodType", 1));
    return params;
  }
  // An agent without trades yields a shared empty record, so a wrong code fails an expectation
  // instead of throwing. Otherwise the reference points into the calculator's own table and shows
  // its current state.
  static const AgentAssetRec& Agent(const TAgentAssetCalc& calc, std::int32_t nCode) {
    static const AgentAssetRec none;
    const auto it = calc.Agents().find(nCode);
    return it == calc.Agents().end() ? none : it->second;
  }
};

TEST_F(AgentTotals, AveragesAndGrossResultAtThePriceWhereTheRangeEnds) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 0, 0), 1, 100, 10, ttBuyer, 7, 8), Deal(At(0, 1, 0), 2, 103, 4, ttBuyer, 9, 7),
                Deal(At(0, 2, 0), 3, 101, 1, ttSeller, 1, 2),  // the first after the end: the reference price
                Deal(At(0, 3, 0), 4, 99, 1, ttSeller, 1, 2)});
    // The end is given by time and trade number together, and trade 2 itself still belongs to the
    // range.
    const TAgentAssetCalc& calc = Make<TAgentAssetCalc>(
        Custom({DateParam("AgentAssetEndDate", At(0, 1, 0)), IntParam("AgentAssetEndQuoteNumber", 2)}));
    // Agent 7 buys 10 at 100 in trade 1 and sells 4 at 103 in trade 2, which leaves 6 bought.
    const AgentAssetRec& a = Agent(calc, 7);
    EXPECT_EQ(a.nBuyQtd, 10);
    EXPECT_EQ(a.nSellQtd, 4);
    EXPECT_EQ(a.nSaldoQtd, 6);
    EXPECT_DOUBLE_EQ(a.curAverageDefault, 100);
    EXPECT_DOUBLE_EQ(a.curAverageVolQtd, 98);  // (1000 - 412) / 6
    // The open 6 are valued at 101, the first price after the range. At 99, the last price of the
    // series, the result would be 12 - 6 = 6.
    EXPECT_DOUBLE_EQ(a.curLPBruto, 18);        // (103 - 100) x 4 + (101 - 100) x 6
    // Here the bought and sold values are added, 1000 + 412, over all 14 traded, whereas
    // curAverageVolQtd nets them.
    EXPECT_DOUBLE_EQ(a.curAverageVWAP, 1412.0 / 14);
    EXPECT_EQ(calc.QuantidadeTotal(), 14);
    // Agent 1 appears only in trades 3 and 4, so the trade that gives the reference price adds
    // nothing to the table.
    EXPECT_EQ(calc.Agents().count(1), 0U);
    EXPECT_EQ(calc.Progress(), 100);
  });
}

TEST_F(AgentTotals, EachTradeCountsOnItsSidesAsAggressorOrPassive) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 0, 0), 1, 10.0, 5, ttBuyer, 7, 8),  // 7 aggresses, 8 is passive
                Deal(At(0, 1, 0), 2, 10.5, 3, ttBuyer, 7, 9),  // 7 again, higher: continued
                Deal(At(0, 2, 0), 3, 10.5, 2, ttBuyer, 7, 9),  // the same price: not continued
                Deal(At(0, 3, 0), 4, 10.0, 4, ttSeller, 8, 9), Deal(At(0, 4, 0), 5, 10.0, 5, ttAuction, 10, 20),
                Deal(At(0, 5, 0), 6, 10.0, 6, ttCrossTrade, 11, 11)});
    const TAgentAssetCalc& calc = Make<TAgentAssetCalc>(Custom());
    const AgentAssetRec& seven = Agent(calc, 7);
    EXPECT_EQ(seven.nAgrBuyQtd, 10);
    // Only the 3 of trade 2 count as continued: trade 1 has no earlier price to beat and trade 3
    // repeats 10.5.
    EXPECT_EQ(seven.nActBuyQtd, 3);
    EXPECT_DOUBLE_EQ(seven.curAgrBuyVol, 50 + 31.5 + 21);
    const AgentAssetRec& eight = Agent(calc, 8);
    EXPECT_EQ(eight.nPasSellQtd, 5);
    EXPECT_EQ(eight.nPasBuyQtd, 4);
    EXPECT_EQ(eight.nSaldoQtd, -1);
    // This is the balance before the agent's latest trade: -5 after trade 1, then -1 once trade 4
    // buys 4.
    EXPECT_EQ(eight.nPreviousSaldoQtd, -5);
    const AgentAssetRec& nine = Agent(calc, 9);
    EXPECT_EQ(nine.nPasSellQtd, 5);
    EXPECT_EQ(nine.nAgrSellQtd, 4);
    // Auction quantity is signed by side, plus for the buyer and minus for the seller.
    EXPECT_EQ(Agent(calc, 10).nAuctionTrades, 5);
    EXPECT_EQ(Agent(calc, 20).nAuctionTrades, -5);
    const AgentAssetRec& same = Agent(calc, 11);  // on both sides of one trade
    // The agent's quantity counts both sides, 6 + 6, while the asset's total below counts the
    // trade once: 5 + 3 + 2 + 4 + 5 + 6 = 25.
    EXPECT_EQ(same.nQtd, 12);
    EXPECT_EQ(same.nSaldoQtd, 0);
    EXPECT_EQ(calc.QuantidadeTotal(), 25);
  });
}

TEST_F(AgentTotals, TheWindowStartsAtTheWholeMinuteBeforeTheLastTrade) {
  OnCalc([&] {
    LoadTrades({Deal(At(1, 59, 999), 1, 10, 1, ttBuyer, 7, 8), Deal(At(2, 0, 0), 2, 10, 2, ttBuyer, 7, 8),
                Deal(At(7, 42, 300), 3, 10, 4, ttBuyer, 7, 8)});
    TAgentAssetCalc& calc = Make<TAgentAssetCalc>(Custom({IntParam("AgentAssetMinutesInterval", 5)}));
    // The last trade is at 7:42.300, so the window goes back five minutes from 7:00 to 2:00. Trade
    // 1 misses it by a millisecond and 2 + 4 remain. Counted from 7:42.300 itself, trade 2 would
    // drop out as well.
    EXPECT_EQ(Agent(calc, 7).nBuyQtd, 6);
    EXPECT_EQ(calc.StartQuote(), (TQuoteIdentifier{At(2, 0, 0), 0}));
  });
}

TEST_F(AgentTotals, TheTableReachesTheHolderAndAnEmptySeriesGivesAnEmptyOne) {
  auto& holder = Holder<TAgentAssetData>(IndicatorType::itAgentAsset);
  OnCalc([&] {
    LoadTrades({Deal(At(0, 0, 0), 1, 10, 5, ttBuyer, 7, 8)});
    // The calculator is made with the holder's ID, which ties its table to that holder.
    Make<TAgentAssetCalc>(Custom(), m_Holder->ID());
  });
  // The pass ran on the calculation thread, so the holder is read only after the flush.
  Flush();
  ASSERT_EQ(holder.Agents().size(), 2U);
  EXPECT_EQ(holder.Agents().at(7).nBuyQtd, 5);
  EXPECT_EQ(holder.QtdTotal(), 5);
}

TEST_F(AgentTotals, TheSelfTestApprovesAFullPassAgainstARealTimeOne) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 0, 0), 1, 10.0, 5, ttBuyer, 7, 8), Deal(At(0, 1, 0), 2, 10.5, 3, ttBuyer, 7, 9),
                Deal(At(0, 2, 0), 3, 10.0, 4, ttSeller, 8, 9)});
    TAgentAssetCalc& calc = Make<TAgentAssetCalc>(Custom());
    EXPECT_TRUE(calc.CompareCalcHistRT());
    // The comparison makes passes of its own, so this checks that the agent still holds 5 + 3
    // afterwards.
    EXPECT_EQ(Agent(calc, 7).nBuyQtd, 8);  // the live table is back
  });
  EXPECT_TRUE(m_Log.Contains("TCalcIndicatorData.CompareCalcHistRT: Test APPROVED - AgentAsset"));
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// Two million trades: a walk cut into many slices ends with the table of one pass.
TEST_F(AgentTotals, AHistoryInSlicesGivesWhatOnePassGives) {
  const std::vector<IntraSignal> trades = ManyTrades(2'000'000, At(0, 0, 0));
  OnCalc([&] {
    LoadTrades(trades);
    const TAgentAssetCalc& whole = Make<TAgentAssetCalc>(Custom());
    // The reference must have finished in one pass; if it were still pending, the comparison below
    // would prove nothing.
    ASSERT_FALSE(whole.ContinueCalc());
    SetFlowSliceBudget({.nNanos = 0, .nPages = 1, .nTrades = 1'000, .nItems = 1'000});
    TAgentAssetCalc& sliced = Make<TAgentAssetCalc>(Custom());
    // The count starts at 1 because making the calculator already ran the first slice.
    int nSlices = 1;
    for (; sliced.ContinueCalc(); ++nSlices) sliced.ContinueCreateIndicatorValues();
    // The budget is shared beyond this calculator, so it is put back before the assertions that
    // could leave the lambda early.
    SetFlowSliceBudget({});
    EXPECT_GT(nSlices, 100);
    EXPECT_EQ(sliced.QuantidadeTotal(), whole.QuantidadeTotal());
    ASSERT_EQ(sliced.Agents().size(), whole.Agents().size());
    std::int64_t nBought = 0;
    for (const auto& [nCode, agent] : whole.Agents()) {
      const AgentAssetRec& other = sliced.Agents().at(nCode);
      EXPECT_EQ(other.nBuyQtd, agent.nBuyQtd) << nCode;
      EXPECT_EQ(other.nAgrSellQtd, agent.nAgrSellQtd) << nCode;
      EXPECT_EQ(other.nActBuyQtd, agent.nActBuyQtd) << nCode;
      // Volumes are floating-point sums, so they are compared with a relative tolerance, while the
      // quantities must match exactly.
      EXPECT_NEAR(other.curVol, agent.curVol, 1e-6 * agent.curVol) << nCode;
      nBought += agent.nBuyQtd;
    }
    std::int64_t nAll = 0;
    for (const IntraSignal& trade : trades) nAll += trade.nQtd;
    // Each trade has one buyer, so the agents' purchases together must equal the quantity of all
    // trades.
    EXPECT_EQ(nBought, nAll);
    EXPECT_EQ(whole.QuantidadeTotal(), nAll);
  });
}

}  // namespace
}  // namespace velmar::test
