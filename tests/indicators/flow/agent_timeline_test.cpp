// The agent timeline over the real trade series of an asset on the calculation thread: one bucket per minute with
// cumulative and minute fields, late agents aligned with the asset's line, and a trade that arrives late in an older
// minute carried into every later bucket.
#include "indicators/flow/agent_timeline_calc.h"
#include "platform/bytes.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

class AgentTimeline : public TTradeCalcTest {
 protected:
  // Period type 1 is passed for the timeline just as the agent totals do with their own parameter.
  static ParamArray Custom() { return {IntParam("AgentTimelinePeriodType", 1)}; }
  // A code that is not in the table gives an empty record with no buckets, so NetAcum and Minute
  // return empty lists for it.
  static const AgentAssetTimelineRec& Agent(const TAgentAssetTimeLineCalc& calc, std::int32_t nCode) {
    static const AgentAssetTimelineRec none;
    const auto it = calc.Agents().find(nCode);
    return it == calc.Agents().end() ? none : it->second;
  }
  // The running balance at the end of each bucket, buys less sells.
  static std::vector<std::int64_t> NetAcum(const AgentAssetTimelineRec& agent) {
    std::vector<std::int64_t> values;
    for (const TAgentTimeLineRec& b : agent.lstTimeLine) values.push_back(b.nQtdAcum);
    return values;
  }
  // The balance of each minute alone, which is zero where the agent did not trade.
  static std::vector<std::int64_t> Minute(const AgentAssetTimelineRec& agent) {
    std::vector<std::int64_t> values;
    for (const TAgentTimeLineRec& b : agent.lstTimeLine) values.push_back(b.nQtd);
    return values;
  }
};

TEST_F(AgentTimeline, EveryMinuteOfTheSessionHasItsBucket) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 10, 0), 1, 10, 5, ttBuyer, 7, 8), Deal(At(3, 5, 0), 2, 12, 2, ttSeller, 9, 7)});
    const TAgentAssetTimeLineCalc& calc = Make<TAgentAssetTimeLineCalc>(Custom());
    // The trades fall in minutes 0 and 3 only; minutes 1 and 2 get rows too, so that a bucket's
    // index is its minute.
    ASSERT_EQ(calc.TimeRows().size(), 4U);
    for (int m = 0; m < 4; ++m) {
      EXPECT_EQ(CompareDateTimeMS(calc.TimeRows()[static_cast<std::size_t>(m)].dtDate, At(m, 0, 0)), 0) << m;
    }
    EXPECT_EQ(NetAcum(Agent(calc, 7)), (std::vector<std::int64_t>{5, 5, 5, 3}));
    EXPECT_EQ(Minute(Agent(calc, 7)), (std::vector<std::int64_t>{5, 0, 0, -2}));
    const TAgentTimeLineRec& buy = Agent(calc, 7).lstTimeLine[0];
    EXPECT_EQ(buy.nNetAgressionAcum, 5);
    EXPECT_EQ(Agent(calc, 8).lstTimeLine[0].nNetPassiveAcum, -5);
    // Agent 7 is the aggressor both times, first buying 5 and then selling 2, so its aggression
    // nets to 3. Agent 9 took the passive side of the second trade.
    EXPECT_EQ(Agent(calc, 7).lstTimeLine[3].nNetAgressionAcum, 3);
    EXPECT_EQ(Agent(calc, 9).lstTimeLine[3].nNetPassiveAcum, 2);
    EXPECT_EQ(Agent(calc, 7).nNetQtd, 3);
    // The average adds both sides, 5 x 10 and 2 x 12 over 7 traded, and does not net the sale.
    EXPECT_DOUBLE_EQ(Agent(calc, 7).lstTimeLine[3].sAvgPrice, (50.0 + 24) / 7);
    // Agent 9 first traded at 10:03 and got the earlier minutes empty.
    EXPECT_EQ(NetAcum(Agent(calc, 9)), (std::vector<std::int64_t>{0, 0, 0, 2}));
    // No trade fell in this minute; the row carries the running quantity of the asset.
    EXPECT_EQ(calc.TimeRows()[2].nQtd, 5);
    EXPECT_DOUBLE_EQ(calc.TimeRows()[3].sVWAP, 74.0 / 7);
    EXPECT_DOUBLE_EQ(calc.TimeRows()[3].dPrice, 12);
  });
}

TEST_F(AgentTimeline, ALateTradeInAnOlderMinuteGoesOnIntoTheLaterBuckets) {
  OnCalc([&] {
    LoadTrades({Deal(At(0, 10, 0), 1, 10, 5, ttBuyer, 7, 8), Deal(At(3, 5, 0), 3, 12, 2, ttSeller, 9, 7)});
    const TAgentAssetTimeLineCalc& calc = Make<TAgentAssetTimeLineCalc>(Custom());
    // The trade is added after the calculator was made, and its minute lies before the last
    // bucket, so buckets that are already filled must change.
    m_Trades->DataSerie()->AddQuote(RecordBytes(Deal(At(1, 30, 0), 2, 11, 4, ttBuyer, 7, 8)), true);
    // The 4 bought in minute 1 raise that bucket and the ones after it: 5 + 4 = 9, and 9 - 2 = 7
    // at the end. Minute 0 stays as it was.
    EXPECT_EQ(NetAcum(Agent(calc, 7)), (std::vector<std::int64_t>{5, 9, 9, 7}));
    // The minute fields change in the trade's own bucket only.
    EXPECT_EQ(Minute(Agent(calc, 7)), (std::vector<std::int64_t>{5, 4, 0, -2}));
    EXPECT_EQ(NetAcum(Agent(calc, 8)), (std::vector<std::int64_t>{-5, -9, -9, -9}));
    // The asset's rows are carried forward as well: 5 + 4 + 2 = 11, with the value of the late
    // trade, 4 x 11 = 44, in the average below.
    EXPECT_EQ(calc.TimeRows()[3].nQtd, 11);
    EXPECT_DOUBLE_EQ(calc.TimeRows()[3].sVWAP, (50.0 + 44 + 24) / 11);
  });
}

}  // namespace
}  // namespace velmar::test
