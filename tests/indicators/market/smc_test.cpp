// The smart-money-concepts indicator over hand-built bars: its swings, breaks of structure and changes of character,
// order blocks, fair-value gaps and premium/discount zone, an update from inside the bars seen, what goes to the
// holder of the main side, and what it gives back when it goes.
#include <gmock/gmock.h>

#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/smc_data.h"
#include "indicators/market/market_fixture.h"
#include "indicators/market/smc_calc_sgdb.h"
#include "indicators/market/smc_fair_value_gap.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "support/loops.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

class TQuietListener final : public IIndicatorDataNotifiable {
  void OnNewData(TIndicatorData&, std::int32_t) override {}
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  void OnLoadingProgress(TIndicatorData&) override {}
};

class SMC : public TMarketTest {
 public:
  static TTestBar Bar(std::size_t i, double dHigh, double dLow, double dClose) {
    return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = dClose, .dHigh = dHigh, .dLow = dLow, .dClose = dClose};
  }
  static TQuoteIdentifier At(std::size_t i) { return {TBarCalcSerie::MinuteDate(i), 0}; }

 protected:
  // A swing low of 8 at bar 0, a high of 12 at bar 2, a higher low of 9 at bar 4 and a higher high of 13 at bar 5
  // (swing length 2). Bar 5 closes above 12 (a break of structure up), bar 8 below 9 (a change of character down).
  static std::vector<TTestBar> Structure() {
    return {Bar(0, 10, 8, 9),     Bar(1, 11, 9, 10),    Bar(2, 12, 10, 11), Bar(3, 11, 9.5, 10),
            Bar(4, 10.5, 9, 9.5), Bar(5, 13, 11, 12.5), Bar(6, 12, 10, 11), Bar(7, 11, 8.5, 9),
            Bar(8, 10, 7, 7.5),   Bar(9, 9, 7.5, 8),    Bar(10, 9.5, 8, 9)};
  }
  // The tag, in a key that changes nothing, keeps the manager from sharing one calculator between series.
  static ParamArray Params(std::int64_t nSwingLength, std::int64_t nTag = 1) {
    return {IntParam("SwingLength", nSwingLength), IntParam("OBFilter", 1), IntParam("FVGAutoThreshold", 0),
            IntParam("FVGExtend", nTag)};
  }
  TSMCCalcSGDB& Smc(TBarCalcSerie& serie, const ParamArray& params, std::int32_t nMainID = 1) {
    auto* smc = dynamic_cast<TSMCCalcSGDB*>(Request(nMainID, serie, itSMC, params));
    EXPECT_NE(smc, nullptr);
    return *smc;
  }
  static void Drop(std::int32_t nMainID) { Manager().UnrequestIndicatorDataSerie(nMainID); }
  // The record that a calculation from scratch over a copy of the bars gives, on the other asset.
  static TSMCResult FullResult(const TBarCalcSerie& serie, const ParamArray& params) {
    TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvMinute);
    copy.SetAssetID(c_Vale);
    auto* full = dynamic_cast<TSMCCalcSGDB*>(Other().RequestIndicatorDataSerie(99, copy, itSMC, params, nullptr));
    TSMCResult result = full ? full->AssembleResult() : TSMCResult{};
    Other().UnrequestIndicatorDataSerie(99);
    return result;
  }
};

std::vector<std::string> Describe(const std::vector<TSMCSwingPoint>& swings) {
  std::vector<std::string> out;
  for (const TSMCSwingPoint& p : swings) {
    out.push_back(fmt::format("{} {} {} {} {}", p.SwingType == TSMCSwingType::stSwingHigh ? "high" : "low",
                              EnumName(p.SwingLabel), p.dPrice, p.QuoteID.dtDate, p.nDetectedIndex));
  }
  return out;
}
std::vector<std::string> Describe(const std::vector<TSMCStructureBreak>& breaks) {
  std::vector<std::string> out;
  for (const TSMCStructureBreak& b : breaks) {
    out.push_back(fmt::format("{} {} {} {} {} {}", EnumName(b.StructType),
                              b.Trend == TSMCTrend::trBullish ? "up" : "down", EnumName(b.Level), b.dLevel,
                              b.QuoteIDStart.dtDate, b.QuoteIDBreak.dtDate));
  }
  return out;
}
std::string Swing(const char* kind, const char* label, double price, std::size_t bar, int detected) {
  return fmt::format("{} {} {} {} {}", kind, label, price, TBarCalcSerie::MinuteDate(bar), detected);
}
std::string Break(const char* type, const char* trend, const char* level, double price, std::size_t start,
                  std::size_t at) {
  return fmt::format("{} {} {} {} {} {}", type, trend, level, price, TBarCalcSerie::MinuteDate(start),
                     TBarCalcSerie::MinuteDate(at));
}

TEST_F(SMC, FindsTheSwingsAndBreaksWorkedOutByHand) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Structure());
    TSMCCalcSGDB& smc = Smc(serie, Params(2));
    const TSMCResult r = smc.AssembleResult();
    // Bar 8's low of 7 is no swing: the state is still high and bar 8's high stands above the two after it.
    EXPECT_THAT(Describe(r.arSwings),
                testing::ElementsAre(Swing("low", "slNone", 8, 0, 2), Swing("high", "slNone", 12, 2, 4),
                                     Swing("low", "slHL", 9, 4, 6), Swing("high", "slHH", 13, 5, 7)));
    // The internal level (length 5) has its low of 8 at bar 0, broken at bar 8 where the swing level's low is 9.
    EXPECT_THAT(Describe(r.arStructure), testing::ElementsAre(Break("stBOS", "up", "slSwing", 12, 2, 5),
                                                              Break("stCHoCH", "down", "slSwing", 9, 4, 8),
                                                              Break("stBOS", "down", "slInternal", 8, 0, 8)));
    ASSERT_EQ(r.arStrongWeakHL.size(), 1U);
    const TSMCStrongWeakLevel& level = r.arStrongWeakHL[0];
    EXPECT_EQ(level.dHigh, 13);
    EXPECT_EQ(level.QuoteIDHigh, At(5));
    EXPECT_TRUE(level.bStrongHigh);  // the trend is down
    EXPECT_EQ(level.dLow, 9);
    EXPECT_FALSE(level.bStrongLow);
    ASSERT_TRUE(r.bHasPremDisc);
    const TSMCPremiumDiscountZone& z = r.PremiumDiscount;
    EXPECT_EQ(z.QuoteIDStart, At(5));
    EXPECT_DOUBLE_EQ(z.dPremiumTop, 13);
    EXPECT_DOUBLE_EQ(z.dPremiumBottom, 12.8);
    EXPECT_DOUBLE_EQ(z.dEquilibriumTop, 11.1);
    EXPECT_DOUBLE_EQ(z.dEquilibriumBot, 10.9);
    EXPECT_DOUBLE_EQ(z.dDiscountTop, 9.2);
    EXPECT_DOUBLE_EQ(z.dDiscountBottom, 9);
    // Blocks: bar 4's low before the break up (mitigated by bar 7's 8.5), bar 5's high before both breaks down.
    const auto& swingBlocks = smc.SwingOBDetector()->Blocks();
    ASSERT_EQ(swingBlocks.size(), 2U);
    EXPECT_EQ(swingBlocks[0].QuoteID, At(4));
    EXPECT_EQ(swingBlocks[0].dLow, 9);
    EXPECT_EQ(swingBlocks[0].QuoteIDMitigated, At(7));
    EXPECT_EQ(swingBlocks[1].QuoteID, At(5));
    EXPECT_EQ(swingBlocks[1].Trend, TSMCTrend::trBearish);
    ASSERT_EQ(r.arOrderBlocks.size(), 2U);  // the open swing block, then the internal one
    EXPECT_EQ(r.arOrderBlocks[0].Level, TSMCStructureLevel::slSwing);
    EXPECT_EQ(r.arOrderBlocks[1].Level, TSMCStructureLevel::slInternal);
    EXPECT_EQ(r.arOrderBlocks[1].QuoteIDCreated, At(8));
    // Gaps need a first and third bar apart: bar 5's low only equals bar 3's high.
    EXPECT_TRUE(r.arFairValueGaps.empty());
    // No average true range over 200 bars: pivots but no pairs; no daily bars: no previous levels.
    EXPECT_TRUE(r.arEqualHL.empty());
    EXPECT_TRUE(r.arPreviousHL.empty());
  });
}

TEST_F(SMC, TheHolderOfTheMainSideGetsTheRecord) {
  TQuietListener listener;
  velmar::TAsset* asset = m_Main->GetAsset(c_Petr);
  ASSERT_NE(asset, nullptr);
  auto* holder = dynamic_cast<TSMCData*>(asset->IndicatorManager().GetIndicatorDataSerie(
      {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = itSMC, .lstParam = Params(2)},
      &listener));
  ASSERT_NE(holder, nullptr);
  Flush();
  // The calculator that the holder's request made, over the asset's minute bars, hears the whole history at once.
  OnCalc([&] {
    auto* smc = dynamic_cast<TSMCCalcSGDB*>(Manager().FindIndicator(holder->ID()));
    ASSERT_NE(smc, nullptr);
    std::vector<QuoteRec> bars;
    for (const TTestBar& bar : Structure())
      bars.push_back(TSerieFixture::Bar(bar.dtDate, bar.dOpen, bar.dHigh, bar.dLow, bar.dClose));
    auto& prices = dynamic_cast<TCustomCalcPriceSGDB&>(*smc->DataSource());
    TSerieFixture::Load<QuoteRec>(*prices.DataSerie(), bars);
    prices.RefreshData();
  });
  PumpMessages();
  EXPECT_THAT(Describe(holder->Swings()),
              testing::ElementsAre(Swing("low", "slNone", 8, 0, 2), Swing("high", "slNone", 12, 2, 4),
                                   Swing("low", "slHL", 9, 4, 6), Swing("high", "slHH", 13, 5, 7)));
  EXPECT_THAT(Describe(holder->Structure()), testing::ElementsAre(Break("stBOS", "up", "slSwing", 12, 2, 5),
                                                                  Break("stCHoCH", "down", "slSwing", 9, 4, 8),
                                                                  Break("stBOS", "down", "slInternal", 8, 0, 8)));
  EXPECT_EQ(holder->OrderBlocks().size(), 2U);
  asset->IndicatorManager().ReleaseIndicatorDataSerie(holder, &listener, true);
  Flush();
  OnCalc([] { EXPECT_EQ(Manager().IndicatorCount(), 0); });
}

TEST_F(SMC, WithSwingLengthBarsPlusOneOnlyTheFirstBarIsASwing) {
  OnCalc([&] {
    // Bar 0's low stands below the three after it; bar 1's high above the two after it is found while the state
    // is still high and is never recorded.
    TBarCalcSerie& serie = Serie({Bar(0, 10, 8, 9), Bar(1, 12, 9, 10), Bar(2, 11, 9, 10), Bar(3, 11, 9, 10)});
    TSMCCalcSGDB& smc = Smc(serie, Params(3));
    EXPECT_THAT(Describe(smc.SwingDetector()->Swings()), testing::ElementsAre(Swing("low", "slNone", 8, 0, 3)));
    // A high equal to one of the next bars' is no swing high.
    TBarCalcSerie& equal = Serie({Bar(0, 10, 8, 9), Bar(1, 12, 9, 10), Bar(2, 11, 9, 10), Bar(3, 12, 9, 10),
                                  Bar(4, 11, 9, 10), Bar(5, 11, 9, 10)});
    Drop(1);
    TSMCCalcSGDB& second = Smc(equal, Params(3, 2), 2);
    EXPECT_EQ(second.SwingDetector()->Swings().size(), 1U);
    Drop(2);
    TBarCalcSerie& shorter = Serie({Bar(0, 10, 8, 9), Bar(1, 12, 9, 10), Bar(2, 11, 9, 10)});
    EXPECT_TRUE(Smc(shorter, Params(3, 3), 3).SwingDetector()->Swings().empty());
  });
}

// A gap of 9 to 9.5 left by bar 1, a break up at bar 5 whose block is bar 4 (low 9), a last bar whose low is 9.
std::vector<TTestBar> GapAndBlock(double dLow4, double dLow6) {
  return {SMC::Bar(0, 9, 8, 8.5),      SMC::Bar(1, 11, 9.2, 10.8),    SMC::Bar(2, 12, 9.5, 11),
          SMC::Bar(3, 11, 9.6, 10),    SMC::Bar(4, 10.5, dLow4, 9.5), SMC::Bar(5, 12.5, 10, 12.3),
          SMC::Bar(6, 12.8, dLow6, 10)};
}

TEST_F(SMC, ALowAtTheEdgeFillsAGapButLeavesABlockOpen) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(GapAndBlock(9, 9));
    TSMCCalcSGDB& smc = Smc(serie, Params(2));
    const auto& gaps = smc.FVGDetector()->Gaps();
    ASSERT_EQ(gaps.size(), 1U);
    EXPECT_EQ(gaps[0].QuoteID, At(1));
    EXPECT_EQ(gaps[0].QuoteIDCreated, At(2));
    EXPECT_EQ(gaps[0].dLow, 9);
    EXPECT_EQ(gaps[0].dHigh, 9.5);
    EXPECT_EQ(gaps[0].QuoteIDMitigated, At(4));  // bar 4's low of 9 reaches it
    const auto& blocks = smc.SwingOBDetector()->Blocks();
    ASSERT_EQ(blocks.size(), 1U);
    EXPECT_EQ(blocks[0].QuoteID, At(4));
    EXPECT_EQ(blocks[0].QuoteIDCreated, At(5));
    EXPECT_EQ(blocks[0].dLow, 9);
    EXPECT_EQ(blocks[0].dHigh, 10.5);
    EXPECT_FALSE(blocks[0].bMitigated);  // bar 6's low of 9 only touches it
    const TSMCResult r = smc.AssembleResult();
    EXPECT_TRUE(r.arFairValueGaps.empty());
    ASSERT_EQ(r.arOrderBlocks.size(), 1U);
    Drop(1);
    // Under the close rule a low of 8.9 does not mitigate it: bar 6 would have to close below 9.
    TBarCalcSerie& closing = Serie(GapAndBlock(9, 8.9));
    ParamArray params = Params(2, 2);
    params.push_back(IntParam("OBMitigation", 1));
    const auto& blocks2 = Smc(closing, params, 2).SwingOBDetector()->Blocks();
    ASSERT_EQ(blocks2.size(), 1U);
    EXPECT_FALSE(blocks2[0].bMitigated);
  });
}

TEST_F(SMC, AnUpdateFromInsideReopensGapsAndBlocksAsAFullCalculationWould) {
  OnCalc([&] {
    // Bar 4's low of 9.05 leaves the gap open; bar 6's low of 8.9 fills it and mitigates the block.
    TBarCalcSerie& serie = Serie(GapAndBlock(9.05, 8.9));
    TSMCCalcSGDB& smc = Smc(serie, Params(2));
    EXPECT_EQ(smc.FVGDetector()->Gaps()[0].QuoteIDMitigated, At(6));
    EXPECT_EQ(smc.SwingOBDetector()->Blocks()[0].QuoteIDMitigated, At(6));
    // A cancelled trade takes bar 6's low back to 9.2: the update runs from bar 4 and reopens both.
    serie.ChangeBar(6, Bar(6, 12.8, 9.2, 10), TDataChangeAction::caDeleted);
    EXPECT_FALSE(smc.FVGDetector()->Gaps()[0].bMitigated);
    EXPECT_FALSE(smc.SwingOBDetector()->Blocks()[0].bMitigated);
    const TSMCResult full = FullResult(serie, Params(2));
    const TSMCResult r = smc.AssembleResult();
    EXPECT_EQ(r.arFairValueGaps.size(), full.arFairValueGaps.size());
    EXPECT_EQ(r.arOrderBlocks.size(), full.arOrderBlocks.size());
    EXPECT_EQ(Describe(r.arSwings), Describe(full.arSwings));
    EXPECT_EQ(Describe(r.arStructure), Describe(full.arStructure));
  });
}

// Bar 3 rises 10 % from bar 2's high of 10 to bar 4's low of 10.5; bar 2 falls by dFall2 %.
std::vector<TTestBar> ThresholdGap(double dFall2) {
  const double close2 = 10 - dFall2 / 10;
  return {{TBarCalcSerie::MinuteDate(0), 10, 10, 10, 10},
          {TBarCalcSerie::MinuteDate(1), 10, 10, 10, 10},
          {TBarCalcSerie::MinuteDate(2), 10, 10, close2, close2},
          {TBarCalcSerie::MinuteDate(3), 10, 11, 10, 11},
          {TBarCalcSerie::MinuteDate(4), 11, 11.5, 10.5, 11}};
}

TEST(SMCFairValueGaps, AnEditedMiddleBarTakesOutOfTheThresholdTheMoveItAdded) {
  // The moves of bars 1 to 3 sum to 0 + 2 + 10 by bar 4, whose threshold is 12 / 4 * 2 = 6: bar 3's 10 leaves a gap.
  TBarCalcSerie serie(ThresholdGap(2), TSerieLevel::lvMinute);
  TSMCFairValueGapDetector detector(true, serie);
  detector.Detect(0);
  ASSERT_EQ(detector.Gaps().size(), 1U);
  EXPECT_EQ(detector.Gaps()[0].dLow, 10);
  EXPECT_EQ(detector.Gaps()[0].dHigh, 10.5);
  // Bar 2 now falls 12 %: the sum is 22, the threshold 11, and bar 3's move is no longer large enough.
  serie.ChangeBar(2, ThresholdGap(12)[2]);
  detector.Detect(2);
  EXPECT_TRUE(detector.Gaps().empty());
  // A tick on the last bar goes on from the corrected sum.
  serie.ChangeBar(4, ThresholdGap(12)[4]);
  detector.Detect(4);
  EXPECT_TRUE(detector.Gaps().empty());
  // And back to 2 %: the gap is found again.
  serie.ChangeBar(2, ThresholdGap(2)[2]);
  detector.Detect(2);
  EXPECT_EQ(detector.Gaps().size(), 1U);
}

TEST_F(SMC, BarsThatComeOneByOneEndWhereTheWholeHistoryDoes) {
  OnCalc([&] {
    TBarCalcSerie& live = Serie({Structure()[0]});
    TSMCCalcSGDB& grown = Smc(live, Params(2, 2), 2);
    for (std::size_t i = 1; i < Structure().size(); ++i) {
      live.AddBar(Structure()[i]);
      const TSMCResult whole = FullResult(live, Params(2, 2));
      const TSMCResult step = grown.AssembleResult();
      EXPECT_EQ(Describe(step.arSwings), Describe(whole.arSwings)) << i;
      EXPECT_EQ(Describe(step.arStructure), Describe(whole.arStructure)) << i;
      EXPECT_EQ(step.arOrderBlocks.size(), whole.arOrderBlocks.size()) << i;
      EXPECT_EQ(step.arFairValueGaps.size(), whole.arFairValueGaps.size()) << i;
    }
    EXPECT_EQ(grown.InternalStructure()->Breaks().size(), 1U);
  });
}

TEST_F(SMC, GivesBackWhatItTookAndSendsNoSwingBlockWithAMaximumOfZero) {
  OnCalc([&] {
    TBarCalcSerie& serie = Serie(Structure());
    ParamArray params = Params(2);
    params.push_back(IntParam("MaxSwingOB", 0));
    params[3].Value = 7;  // FVGExtend
    TSMCCalcSGDB& smc = Smc(serie, params);
    // Highest and lowest for both swing lengths, the range filter, the average true range of equal highs and lows.
    EXPECT_GT(Manager().IndicatorCount(), 1);
    EXPECT_EQ(smc.FVGExtend(), 7);
    const TSMCResult r = smc.AssembleResult();
    ASSERT_EQ(r.arOrderBlocks.size(), 1U);
    EXPECT_EQ(r.arOrderBlocks[0].Level, TSMCStructureLevel::slInternal);
    EXPECT_EQ(smc.SwingOBDetector()->Blocks().size(), 2U);  // still found
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(SMC, TheWickFilterAndTheSwingLevelKeepInternalBreaksApart) {
  OnCalc([&] {
    // Bar 8 closes below the internal low of 8 with wicks of 2.5 above and below: with the filter neither
    // direction may break.
    ParamArray params = Params(2);
    params.push_back(IntParam("ConfluenceFilter", 1));
    std::vector<TTestBar> bars = Structure();
    bars[8].dOpen = bars[8].dClose = 7.5;
    bars[8].dLow = 5;
    bars[8].dHigh = 10;
    TBarCalcSerie& serie = Serie(bars);
    TSMCCalcSGDB& smc = Smc(serie, params);
    EXPECT_TRUE(smc.InternalStructure()->Breaks().empty());
    EXPECT_EQ(smc.SwingStructure()->Breaks().size(), 2U);  // the swing level has no filter
    // A lower wick of 3 against 2.5 lets it through.
    bars[8].dLow = 4.5;
    TBarCalcSerie& longer = Serie(bars);
    Drop(1);
    EXPECT_EQ(Smc(longer, params, 2).InternalStructure()->Breaks().size(), 1U);
  });
}

}  // namespace
}  // namespace velmar::test
