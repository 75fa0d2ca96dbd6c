// The worked examples of the bar series built over the trade series.
#include "bar_series_support.h"
#include "series/activity_data_serie.h"
#include "series/kagi_data_serie.h"
#include "series/minute_data_serie.h"
#include "series/renko_data_serie.h"
#include "series/variation_data_serie.h"

#include <cmath>
#include <limits>

namespace velmar::test {
namespace {

using TBarsTest = TBarSerieTest;

struct TOhlc {
  double dOpen, dMax, dMin, dClose;
  bool operator==(const TOhlc&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TOhlc& bar) {
  return out << bar.dOpen << "/" << bar.dMax << "/" << bar.dMin << "/" << bar.dClose;
}

std::vector<TOhlc> Ohlc(const std::vector<QuoteRec>& bars) {
  std::vector<TOhlc> result;
  for (const QuoteRec& bar : bars) result.push_back({bar.dOpen, bar.dMax, bar.dMin, bar.dClose});
  return result;
}

// Renko and range.

const TSerieAssetInfo c_HalfTick{.nDigits = 2, .dPriceBookInc = 0.5};

TEST_F(TBarsTest, RenkoAdvancesByOneStepAndTurnsOnTwo) {
  // Tick 0.5 and Offset 3: R = 1.0; the first trade 10.2 anchors at 10 with the band [9, 11].
  Start(Prices({10.2, 11.0, 11.1, 9.4, 8.9}), c_HalfTick);
  auto renko = Build<TRenkoDataSerie>(3);
  EXPECT_THAT(Ohlc(renko->Bars()), ElementsAre(TOhlc{10, 11, 10, 11}, TOhlc{10, 11.1, 9, 9}, TOhlc{9, 9, 8.9, 8.9}));
  EXPECT_EQ(renko->m_Config.sLastCandlePrice, 9);
  EXPECT_EQ(renko->m_Config.sMinCandlePrice, 8);
  EXPECT_EQ(renko->m_Config.sMaxCandlePrice, 11);
  // The first brick of a reset state is 1; the next ones count on.
  EXPECT_EQ(renko->Bars()[0].nQuoteNumber, 1u);
  EXPECT_EQ(renko->Bars()[2].nQuoteNumber, 3u);
}

TEST_F(TBarsTest, ARenkoJumpClosesABrickPerStepInOneTrade) {
  Start(Prices({10.2, 11.0, 11.1}), c_HalfTick);
  auto renko = Build<TRenkoDataSerie>(3);
  ASSERT_EQ(renko->Count(), 2);
  Feed(TSerieFixture::Trade(InJune(10, 10, 1), 9, 15.1));
  // The open brick at 11 closes at 12, then bricks 12-13, 13-14 and 14-15, and the brick at 15 takes the trade.
  EXPECT_THAT(Ohlc(renko->Bars()),
              ElementsAre(TOhlc{10, 11, 10, 11}, TOhlc{11, 12, 11, 12}, TOhlc{12, 13, 12, 13}, TOhlc{13, 14, 13, 14},
                          TOhlc{14, 15, 14, 15}, TOhlc{15, 15.1, 15, 15.1}));
  EXPECT_EQ(renko->Bars()[1].nNegocios, 1u);
  EXPECT_EQ(renko->Bars()[5].nNegocios, 1u);
  EXPECT_EQ(renko->Bars()[5].dtDate, InJune(10, 10, 1));
}

// An edit inside the series rebuilds from the brick that held the trade, to the bricks of a full build.
TEST_F(TBarsTest, ARenkoRebuildFromAnEditedTradeMatchesAFullBuild) {
  Start(Prices({10.2, 11.0, 11.1, 11.6, 12.1, 12.6, 13.2, 12.4, 11.8, 10.9, 11.3}), c_HalfTick);
  auto renko = Build<TRenkoDataSerie>(3);
  Feed(TSerieFixture::Trade(InJune(10, 10, 0, 8), 9, 11.2));
  EXPECT_EQ(renko->Bars(), Build<TRenkoDataSerie>(3)->Bars());
  EXPECT_TRUE(m_Log.Contains("TRenkoDataSerie.RebuildSerie: Success | Notify=")) << m_Log.Text();
}

// A range bar rebuilt from its stored bars takes up its band from the last one.
TEST_F(TBarsTest, ARangeRebuildFromAnEditedTradeMatchesAFullBuild) {
  Start(Prices({10, 10.6, 9.7, 11.1, 11.8, 12.4, 11.3, 10.6, 10.9, 12.2}), c_HalfTick);
  auto range = Build<TRangeDataSerie>(3);
  ASSERT_GE(range->Count(), 4);
  Feed(TSerieFixture::Trade(InJune(10, 10, 0, 6), 7, 11.9));
  EXPECT_EQ(range->Bars(), Build<TRangeDataSerie>(3)->Bars());
  EXPECT_TRUE(m_Log.Contains("TRenkoDataSerie.RebuildSerie: Success | Notify=")) << m_Log.Text();
}

// Bricks count within their session: the first brick of a later session is 0, whether built whole or fed.
TEST_F(TBarsTest, ANewSessionNumbersItsBricksFromZero) {
  const std::vector<IntraSignal> trades{
      TSerieFixture::Trade(InJune(10, 10), 1, 10.2), TSerieFixture::Trade(InJune(10, 10, 0, 1), 2, 11.1),
      TSerieFixture::Trade(InJune(11, 10), 3, 12.1), TSerieFixture::Trade(InJune(11, 10, 0, 1), 4, 13.2)};
  const auto numbers = [](const std::vector<QuoteRec>& bars) {
    std::vector<std::uint32_t> result;
    for (const QuoteRec& bar : bars) result.push_back(bar.nQuoteNumber);
    return result;
  };
  Start(trades, c_HalfTick);
  const std::vector<QuoteRec> built = Build<TRenkoDataSerie>(3)->Bars();
  EXPECT_THAT(numbers(built), ElementsAre(1u, 2u, 0u, 1u));
  EXPECT_EQ(built[2].dtDate, InJune(11, 10));
  Start({trades[0]}, c_HalfTick);
  auto fed = Build<TRenkoDataSerie>(3);
  for (std::size_t i = 1; i < trades.size(); ++i) Feed(trades[i]);
  EXPECT_THAT(numbers(fed->Bars()), ElementsAre(1u, 2u, 0u, 1u));
}

// A jump of more than 5000 / Offset empty bricks (and more than 200) stops the run and leaves the series
// inconsistent; an index draws every brick. R = 1 from the band [9, 11] up to 1800.
TEST_F(TBarsTest, AFarJumpStopsTheBrickRunUnlessTheAssetIsAnIndex) {
  const std::vector<IntraSignal> trades = Prices({10.2, 1800});
  {
    SCOPED_TRACE("built whole");
    Start(trades, c_HalfTick);
    auto renko = Build<TRenkoDataSerie>(3);
    // Built again on a consistent series, which the local build leaves inconsistent in any case.
    renko->m_bConsistent = true;
    renko->CreateSerieValuesFrom(0);
    // 1667 bricks close at 11 to 1677; the band is then anchored at the trade, whose brick opens at 1800.
    ASSERT_EQ(renko->Count(), 1668);
    EXPECT_EQ(renko->Bars()[1666].dClose, 1677);
    EXPECT_EQ(Ohlc(renko->Bars()).back(), (TOhlc{1800, 1800, 1800, 1800}));
    EXPECT_EQ(renko->m_Config.sLastCandlePrice, 1800);
    EXPECT_FALSE(renko->Consistent());
    EXPECT_TRUE(m_Log.Contains("TRenkoDataSerie.CreateSerieValuesFrom  [PETR4")) << m_Log.Text();
    EXPECT_TRUE(m_Log.Contains(" EmptyCount:1667 > 1666Price:1800")) << m_Log.Text();
  }
  {
    SCOPED_TRACE("fed");
    Start({trades[0]}, c_HalfTick);
    auto renko = Build<TRenkoDataSerie>(3);
    renko->m_bConsistent = true;
    Feed(trades[1]);
    // The first new brick carries the trade's time; the 1667th empty one after it ends the run, and takes the trade.
    ASSERT_EQ(renko->Count(), 1669);
    EXPECT_EQ(Ohlc(renko->Bars()).back(), (TOhlc{1678, 1800, 1678, 1800}));
    EXPECT_FALSE(renko->Consistent());
    EXPECT_TRUE(m_Log.Contains("TRenkoDataSerie.CreateSerieValuesAddTrade:  [PETR4")) << m_Log.Text();
    EXPECT_TRUE(m_Log.Contains(
        " EmptyCount:1667 > 1666 LastPrice:10.2 LastDate:10/06/2026 10:00:00.000(1) nStart:1 Count:1669 Mult:1"))
        << m_Log.Text();
  }
  {
    SCOPED_TRACE("an index");
    Start(trades, c_HalfTick);
    m_Fixture->bIsIndex = true;
    auto renko = Build<TRenkoDataSerie>(3);
    renko->m_bConsistent = true;
    renko->CreateSerieValuesFrom(0);
    // Bricks close at 11 to 1799, and 1800 lies in the band of the brick that opens at 1799.
    ASSERT_EQ(renko->Count(), 1790);
    EXPECT_EQ(renko->Bars()[1788].dClose, 1799);
    EXPECT_EQ(Ohlc(renko->Bars()).back(), (TOhlc{1799, 1800, 1799, 1800}));
    EXPECT_TRUE(renko->Consistent());
  }
}

TEST_F(TBarsTest, ANegativeTradeIndexBuildsNoBrick) {
  Start(Prices({10.2}), c_HalfTick);
  auto renko = Build<TRenkoDataSerie>(3);
  EXPECT_EQ(renko->CreateSerieValuesAddTrade(-1, {}, TDataserieAdjustType::datNone), -1);
  EXPECT_EQ(renko->Count(), 1);
  EXPECT_TRUE(m_Log.Contains("#Silent#TRenkoDataSerie.CreateSerieValuesAddTrade -1")) << m_Log.Text();
}

TEST_F(TBarsTest, ARangeBarSpansAtMostOneStep) {
  // Tick 0.5 and Offset 3: R = 1.
  Start(Prices({10, 10.6, 9.7, 11.1}), c_HalfTick);
  auto range = Build<TRangeDataSerie>(3);
  EXPECT_THAT(Ohlc(range->Bars()), ElementsAre(TOhlc{10, 10.7, 9.7, 10.7}, TOhlc{10.7, 11.1, 10.7, 11.1}));
  EXPECT_EQ(range->m_Config.sMaxCandlePrice, 11.7);
  EXPECT_EQ(range->m_Config.sMinCandlePrice, 10.1);
}

// Kagi and point and figure.

const TSerieAssetInfo c_WholeTick{.nDigits = 0, .dPriceBookInc = 1};

TEST_F(TBarsTest, AKagiLineExtendsAndThenReverses) {
  Start(Prices({102, 106, 101}), c_WholeTick);
  auto kagi = Build<TKagiChartDataSerie>(5);
  // The first line runs from its low 100 to its high 106; the falling line starts at 106 and takes 101.
  EXPECT_THAT(Ohlc(kagi->Bars()), ElementsAre(TOhlc{100, 106, 100, 106}, TOhlc{106, 106, 101, 101}));
  EXPECT_EQ(kagi->m_Config.itLastInv, TInversionType::itDown);
  EXPECT_EQ(kagi->Bars()[1].nNegocios, 1u);
}

TEST_F(TBarsTest, PointAndFigureReversesAt105) {
  Start(Prices({101, 105, 101, 111, 105}), c_WholeTick);
  auto pnf = Build<TPointFigureDataSerie>(2, 3);
  // The X column rose box by box to 112; the O column starts a box below, at 110, and reaches down to 104.
  EXPECT_THAT(Ohlc(pnf->Bars()), ElementsAre(TOhlc{101, 112, 100, 111}, TOhlc{105, 110, 104, 105}));
  EXPECT_EQ(pnf->m_Config.sLastCandlePrice, 110);
  EXPECT_EQ(pnf->m_Config.sMinCandlePrice, 104);
  EXPECT_EQ(pnf->m_Config.sMaxCandlePrice, 110);
  EXPECT_EQ(pnf->m_Config.itLastInv, TInversionType::itDown);
  EXPECT_EQ(pnf->Bars()[0].nNegocios, 4u);
  EXPECT_EQ(pnf->Bars()[0].sVolume, (101 + 105 + 101 + 111) * 100.0);
}

// A price that is not a number or is infinite builds nothing, built in full or fed trade by trade. The fault that
// this mends: a point-and-figure threshold, a renko band and a kagi reversal chased such a price forever.
class TNotFinitePricesTest : public TBarSerieTest {
 protected:
  template <class TSerie>
  void ExpectIgnored(const std::vector<IntraSignal>& all, std::int32_t offset, std::int32_t factor,
                     const TSerieAssetInfo& info) {
    std::vector<IntraSignal> finite;
    std::ranges::copy_if(all, std::back_inserter(finite), [](const IntraSignal& t) { return std::isfinite(t.dPrice); });
    Start(finite, info);
    const std::vector<TOhlc> expected = Ohlc(Build<TSerie>(offset, factor)->Bars());
    ASSERT_FALSE(expected.empty());

    Start(all, info);
    EXPECT_EQ(Ohlc(Build<TSerie>(offset, factor)->Bars()), expected) << "built in full";

    Start({all.front()}, info);
    auto fed = Build<TSerie>(offset, factor);
    for (std::size_t i = 1; i < all.size(); ++i) Feed(all[i]);
    EXPECT_EQ(Ohlc(fed->Bars()), expected) << "fed";
  }
};

TEST_F(TNotFinitePricesTest, BuildNothing) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  {
    SCOPED_TRACE("point and figure");
    ExpectIgnored<TPointFigureDataSerie>(Prices({101, inf, 105, nan, 101, -inf, 111, 105}), 2, 3, c_WholeTick);
  }
  {
    SCOPED_TRACE("renko");
    ExpectIgnored<TRenkoDataSerie>(Prices({10.2, nan, 11.0, inf, 11.1, -inf, 9.4, 8.9}), 3, 1, c_HalfTick);
  }
  {
    SCOPED_TRACE("kagi");
    ExpectIgnored<TKagiChartDataSerie>(Prices({102, inf, 106, nan, -inf, 101}), 5, 1, c_WholeTick);
  }
}

// Boxes are counted by division: a far price costs no more than a near one.
TEST_F(TBarsTest, PointAndFigureCrossesFarPricesInOneStep) {
  Start(Prices({101, 1e12, 5}), c_WholeTick);
  auto pnf = Build<TPointFigureDataSerie>(2, 3);
  // The X column rises to the first box at or above 10^12; the O column starts a box below it, at 10^12 - 2, and
  // falls to the first box at or below 5, which is 4 (10^12 - 6 less whole boxes of 2).
  EXPECT_THAT(Ohlc(pnf->Bars()), ElementsAre(TOhlc{101, 1e12, 100, 1e12}, TOhlc{5, 1e12 - 2, 4, 5}));
  EXPECT_EQ(pnf->m_Config.sMinCandlePrice, 4);
  EXPECT_EQ(pnf->m_Config.sMaxCandlePrice, 10);
}

// A kagi line of no reversal would reverse on its own trade forever: nothing is built.
TEST_F(TBarsTest, AKagiLineOfNoReversalBuildsNothing) {
  Start(Prices({102, 106, 101}), c_WholeTick);
  EXPECT_EQ(Build<TKagiChartDataSerie>(0)->Count(), 0);
}

// Variation and inversion.

TEST_F(TBarsTest, VariationBarsCloseOffsetTicksFromTheirAnchor) {
  struct TCase {
    std::vector<IntraSignal> trades;
    std::vector<TOhlc> bars;
  };
  const TCase cases[] = {
      {Prices({100, 102, 104, 105}), {{100, 105, 100, 105}, {105, 105, 105, 105}}},
      // A jump closes one bar at 105; the next one opens there and takes the trade.
      {Prices({100, 112}), {{100, 105, 100, 105}, {105, 112, 105, 112}}},
  };
  for (const TCase& c : cases) {
    Start(c.trades, c_WholeTick);
    EXPECT_THAT(Ohlc(Build<TVariationDataSerie>(5)->Bars()), testing::ElementsAreArray(c.bars));
  }
}

TEST_F(TBarsTest, VariationInversionBarsCloseOnlyAgainstTheAggressor) {
  const auto closes = [&](TTradeType type) {
    std::vector<IntraSignal> trades = Prices({100});
    trades.push_back(TSerieFixture::Trade(InJune(10, 10, 0, 5), 2, 106, 100, type));
    Start(trades, c_WholeTick);
    return Build<TVariationInversionDataSerie>(5)->Count() == 2;
  };
  EXPECT_TRUE(closes(TTradeType::ttSeller));
  EXPECT_FALSE(closes(TTradeType::ttBuyer));
}

TEST_F(TBarsTest, InversionBarsAlternate) {
  Start(Prices({100, 101, 102, 103, 104, 106, 103, 102}), c_WholeTick);
  auto inversion = Build<TInversionDataSerie>(3);
  // The first bar closes on a move of three ticks; the rising bar after it on a turn of three from 106.
  EXPECT_THAT(Ohlc(inversion->Bars()),
              ElementsAre(TOhlc{100, 103, 100, 103}, TOhlc{104, 106, 103, 103}, TOhlc{102, 102, 102, 102}));
  EXPECT_EQ(inversion->m_Config.itLastInv, TInversionType::itDown);
}

TEST_F(TBarsTest, AnInversionRebuildKeepsTheExtremeOfTheMove) {
  Start(Prices({100, 101, 102, 103, 104, 106}), c_WholeTick);
  auto inversion = Build<TInversionDataSerie>(3);
  ASSERT_EQ(inversion->Count(), 2);
  // The open bar closes at its high, 106, two ticks over its low: it reads as a falling bar with a reversal of two.
  inversion->RebuildConfig();
  EXPECT_EQ(inversion->m_Config.itLastInv, TInversionType::itDown);
  EXPECT_EQ(inversion->m_Config.nInvCount, 2);
  EXPECT_EQ(inversion->m_Config.sMinCandlePrice, 104);
  // Measured from that low, a trade at 105 reverses by one tick only, so the bar stays open.
  Feed(TSerieFixture::Trade(InJune(10, 10, 1), 9, 105));
  EXPECT_EQ(inversion->Count(), 2);
  EXPECT_EQ(inversion->m_Config.nInvCount, 1);
}

// The after-market opens a variation bar of its own, where a move of Offset ticks closes nothing; a new session
// closes the open bar and anchors its first bar at its first trade. Built whole and fed alike.
TEST_F(TBarsTest, VariationBarsBreakAtTheAfterMarketAndAtANewSession) {
  const std::vector<IntraSignal> trades{
      TSerieFixture::Trade(InJune(10, 10), 1, 100),    TSerieFixture::Trade(InJune(10, 10, 0, 1), 2, 102),
      TSerieFixture::Trade(InJune(10, 18, 5), 3, 101), TSerieFixture::Trade(InJune(10, 18, 6), 4, 110),
      TSerieFixture::Trade(InJune(11, 10), 5, 120),    TSerieFixture::Trade(InJune(11, 10, 0, 1), 6, 123)};
  const auto check = [&](const std::vector<QuoteRec>& bars) {
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].dtDate, InJune(10, 10));
    EXPECT_EQ(bars[1].dtDate, InJune(10, 18, 5));
    EXPECT_EQ(bars[1].nQuoteNumber, 3u);
    EXPECT_EQ(bars[1].nNegocios, 2u);
    EXPECT_EQ(bars[1].dMax, 110);
    EXPECT_EQ(bars[2].dtDate, InJune(11, 10));
    EXPECT_EQ(Ohlc(bars)[2], (TOhlc{120, 123, 120, 123}));
  };
  Start(trades, c_WholeTick);
  {
    SCOPED_TRACE("built whole");
    check(Build<TVariationDataSerie>(5)->Bars());
  }
  Start({trades[0]}, c_WholeTick);
  auto fed = Build<TVariationDataSerie>(5);
  for (std::size_t i = 1; i < trades.size(); ++i) Feed(trades[i]);
  SCOPED_TRACE("fed");
  check(fed->Bars());
}

// An after-market trade goes into an inversion bar of its own and counts no reversal; a new session clears the
// direction, so that its first bar closes on a move of Offset ticks from its first price, either way.
TEST_F(TBarsTest, ANewSessionClearsTheInversionDirection) {
  const std::vector<IntraSignal> trades{
      TSerieFixture::Trade(InJune(10, 10), 1, 100),        TSerieFixture::Trade(InJune(10, 10, 0, 1), 2, 101),
      TSerieFixture::Trade(InJune(10, 10, 0, 2), 3, 102),  TSerieFixture::Trade(InJune(10, 10, 0, 3), 4, 103),
      TSerieFixture::Trade(InJune(10, 10, 0, 4), 5, 104),  TSerieFixture::Trade(InJune(10, 18, 5), 6, 90),
      TSerieFixture::Trade(InJune(10, 18, 6), 7, 120),     TSerieFixture::Trade(InJune(11, 10), 8, 110),
      TSerieFixture::Trade(InJune(11, 10, 0, 1), 9, 111),  TSerieFixture::Trade(InJune(11, 10, 0, 2), 10, 112),
      TSerieFixture::Trade(InJune(11, 10, 0, 3), 11, 109), TSerieFixture::Trade(InJune(11, 10, 0, 4), 12, 107),
      TSerieFixture::Trade(InJune(11, 10, 0, 5), 13, 108)};
  // Had the rising bar of the day before carried on, the new day's bar would be a falling one that 107 extends.
  const std::vector<TOhlc> expected{
      {100, 103, 100, 103}, {104, 104, 104, 104}, {90, 120, 90, 120}, {110, 112, 107, 107}, {108, 108, 108, 108}};
  Start(trades, c_WholeTick);
  {
    auto built = Build<TInversionDataSerie>(3);
    EXPECT_THAT(Ohlc(built->Bars()), testing::ElementsAreArray(expected)) << "built whole";
    EXPECT_EQ(built->m_Config.itLastInv, TInversionType::itDown);
  }
  Start({trades[0]}, c_WholeTick);
  auto fed = Build<TInversionDataSerie>(3);
  for (std::size_t i = 1; i < trades.size(); ++i) Feed(trades[i]);
  EXPECT_THAT(Ohlc(fed->Bars()), testing::ElementsAreArray(expected)) << "fed";
  EXPECT_EQ(fed->m_Config.itLastInv, TInversionType::itDown);
}

// Activity bars.

std::vector<IntraSignal> Quantities(std::initializer_list<std::pair<std::int64_t, TTradeType>> trades) {
  std::vector<IntraSignal> result;
  std::uint32_t number = 0;
  for (const auto& [quantity, type] : trades) {
    result.push_back(TSerieFixture::Trade(InJune(10, 10, 0, static_cast<int>(number)), number + 1, 10, quantity, type));
    ++number;
  }
  return result;
}

std::vector<std::int64_t> QuantitiesOf(const std::vector<QuoteRec>& bars) {
  std::vector<std::int64_t> result;
  for (const QuoteRec& bar : bars) result.push_back(bar.nQtd);
  return result;
}

TEST_F(TBarsTest, ActivityBarsCloseOnTheTradeThatReachesTheirMeasure) {
  constexpr TTradeType none = TTradeType::ttNone;
  Start(Quantities({{60, none}, {30, none}, {20, none}, {50, none}}));
  EXPECT_THAT(QuantitiesOf(Build<TQtdDataSerie>(100)->Bars()), ElementsAre(110, 50));
  EXPECT_THAT(QuantitiesOf(Build<TTradeQuoteDataSerie>(3)->Bars()), ElementsAre(110, 50));

  // Each 150 is one lot; 99 is none.
  Start(Quantities({{150, none}, {150, none}, {99, none}}), {.nLote = 100});
  {
    auto lots = Build<TLoteDataSerie>(2);
    EXPECT_THAT(QuantitiesOf(lots->Bars()), ElementsAre(300, 99));
    EXPECT_EQ(lots->m_Config.nLoteCount, 0);
  }

  constexpr TTradeType buy = TTradeType::ttBuyer;
  constexpr TTradeType sell = TTradeType::ttSeller;
  Start(Quantities({{300, sell}, {700, buy}, {100, sell}, {300, buy}, {10, buy}}));
  EXPECT_THAT(QuantitiesOf(Build<TAgressorDataSerie>(500)->Bars()), ElementsAre(1400, 10));
}

TEST_F(TBarsTest, TheAfterMarketCollectsIntoABarOfItsOwn) {
  std::vector<IntraSignal> trades = Quantities({{60, TTradeType::ttNone}});
  trades.push_back(TSerieFixture::Trade(InJune(10, 18, 1), 2, 10, 500));
  trades.push_back(TSerieFixture::Trade(InJune(10, 18, 2), 3, 10, 500));
  Start(trades);
  EXPECT_THAT(QuantitiesOf(Build<TQtdDataSerie>(100)->Bars()), ElementsAre(60, 1000));
}

// Minute bars.

TEST_F(TBarsTest, MinuteBarsAlignToTheOpenHour) {
  struct TCase {
    std::int32_t offset;
    std::vector<TDateTime> trades;
    std::vector<TDateTime> bars;
  };
  const auto at = [](int hour, int minute, int second = 0, int ms = 0) {
    return EncodeDateTime(2026, 6, 10, hour, minute, second, ms);
  };
  const TCase cases[] = {
      {15, {at(9, 0), at(9, 14, 59, 999), at(9, 15)}, {at(9, 0), at(9, 15)}},
      // A length that does not divide the hour steps from 09:00 too: 09:00, 09:11.
      {11, {at(9, 10), at(9, 12)}, {at(9, 0), at(9, 11)}},
      // After the 17:55 close the trade joins the last regular bar; the after-market is one bar to 18:30.
      {5, {at(17, 50), at(17, 57), at(18, 5), at(18, 29)}, {at(17, 50), at(18, 0)}},
  };
  for (const TCase& c : cases) {
    std::vector<IntraSignal> trades;
    for (const TDateTime date : c.trades) trades.push_back(TSerieFixture::Trade(date, 1, 10));
    Start(trades);
    std::vector<TDateTime> starts;
    for (const QuoteRec& bar : Build<TMinuteDataSerie>(c.offset)->Bars()) starts.push_back(bar.dtDate);
    EXPECT_THAT(starts, testing::ElementsAreArray(c.bars)) << c.offset;
  }
}

TEST_F(TBarsTest, AnOpenAtHalfPastStillAlignsOnTheWholeHour) {
  Start({TSerieFixture::Trade(InJune(10, 9, 31), 1, 10), TSerieFixture::Trade(InJune(10, 9, 46), 2, 10)});
  m_Fixture->SessionOf = [](TDateTime date) {
    TMarketSession session = SessionWithAfterMarket(date);
    session.dtStartRegular = DateOf(date) + EncodeTime(9, 30, 0, 0);
    return session;
  };
  auto minutes = Build<TMinuteDataSerie>(15);
  ASSERT_EQ(minutes->Count(), 2);
  EXPECT_EQ(minutes->Bars()[0].dtDate, InJune(10, 9, 30));
  EXPECT_EQ(minutes->Bars()[1].dtDate, InJune(10, 9, 45));
}

// The rebuilt bar holds the trades of its base; a bar left without trades goes.
TEST_F(TBarsTest, EditingOrCancellingABaseTradeCorrectsItsMinuteBar) {
  Start({TSerieFixture::Trade(InJune(10, 10, 0, 10), 1, 10), TSerieFixture::Trade(InJune(10, 10, 0, 20), 2, 12),
         TSerieFixture::Trade(InJune(10, 10, 1, 10), 3, 11), TSerieFixture::Trade(InJune(10, 10, 2, 10), 4, 13)});
  auto minutes = Build<TMinuteDataSerie>(1);
  ASSERT_EQ(minutes->Count(), 3);
  Feed(TSerieFixture::Trade(InJune(10, 10, 0, 20), 2, 9));
  EXPECT_EQ(minutes->Bars()[0].dMax, 10);
  EXPECT_EQ(minutes->Bars()[0].dMin, 9);
  EXPECT_EQ(minutes->Bars()[0].dClose, 9);

  m_Trades->DelTrade({.dtDate = InJune(10, 10, 0, 10), .nTradeNumber = 1});
  EXPECT_THAT(Ohlc(minutes->Bars()), ElementsAre(TOhlc{9, 9, 9, 9}, TOhlc{11, 11, 11, 11}, TOhlc{13, 13, 13, 13}));
  EXPECT_EQ(minutes->Bars()[0].nNegocios, 1u);
  // Cancelling the only trade of the 10:01 bar takes the bar away, not the bar after it.
  m_Trades->DelTrade({.dtDate = InJune(10, 10, 1, 10), .nTradeNumber = 3});
  ASSERT_EQ(minutes->Count(), 2);
  EXPECT_EQ(minutes->Bars()[0].dtDate, InJune(10, 10, 0));
  EXPECT_EQ(minutes->Bars()[1].dtDate, InJune(10, 10, 2));
  EXPECT_EQ(minutes->Bars()[1].dClose, 13);
}

// Trades after the 17:55 close join the last regular bar, and so they do when that bar is built again: an edit of its
// 17:51 trade keeps them, and so does the cancel of that trade. The after-market's bar is left as it is; without an
// after-market every later trade of the day joins the last bar.
TEST_F(TBarsTest, ARebuiltLastBarKeepsTheTradesAfterTheClose) {
  struct TCase {
    const char* strName;
    bool bAfterMarket;
    std::vector<TOhlc> lstEdited, lstCancelled;
    std::vector<std::uint32_t> lstEditedTrades, lstCancelledTrades;
  };
  const TCase cases[] = {
      {"after-market from 18:00",
       true,
       {{10.5, 11, 10.5, 11}, {12, 12, 12, 12}},
       {{11, 11, 11, 11}, {12, 12, 12, 12}},
       {2, 1},
       {1, 1}},
      {"no after-market", false, {{10.5, 12, 10.5, 12}}, {{11, 12, 11, 12}}, {3}, {2}},
  };
  const auto trades = [](const std::vector<QuoteRec>& bars) {
    std::vector<std::uint32_t> counts;
    for (const QuoteRec& bar : bars) counts.push_back(bar.nNegocios);
    return counts;
  };
  for (const TCase& c : cases) {
    Start({TSerieFixture::Trade(InJune(10, 17, 51), 1, 10), TSerieFixture::Trade(InJune(10, 17, 57), 2, 11),
           TSerieFixture::Trade(InJune(10, 18, 5), 3, 12)});
    if (!c.bAfterMarket) {
      m_Fixture->SessionOf = [](TDateTime date) {
        TMarketSession session = SessionWithAfterMarket(date);
        session.dtStartAfter = session.dtEndAfter = 0;
        return session;
      };
    }
    auto minutes = Build<TMinuteDataSerie>(5);
    ASSERT_EQ(minutes->Bars()[0].dtDate, InJune(10, 17, 50)) << c.strName;
    ASSERT_EQ(minutes->Bars()[0].nNegocios, c.bAfterMarket ? 2u : 3u) << c.strName;
    Feed(TSerieFixture::Trade(InJune(10, 17, 51), 1, 10.5));
    EXPECT_THAT(Ohlc(minutes->Bars()), testing::ElementsAreArray(c.lstEdited)) << c.strName;
    EXPECT_THAT(trades(minutes->Bars()), testing::ElementsAreArray(c.lstEditedTrades)) << c.strName;
    EXPECT_EQ(minutes->Bars()[0].sVolume, c.bAfterMarket ? 2'150 : 3'350) << c.strName;
    m_Trades->DelTrade({.dtDate = InJune(10, 17, 51), .nTradeNumber = 1});
    ASSERT_FALSE(minutes->Bars().empty()) << c.strName;
    EXPECT_EQ(minutes->Bars()[0].dtDate, InJune(10, 17, 50)) << c.strName;
    EXPECT_THAT(Ohlc(minutes->Bars()), testing::ElementsAreArray(c.lstCancelled)) << c.strName;
    EXPECT_THAT(trades(minutes->Bars()), testing::ElementsAreArray(c.lstCancelledTrades)) << c.strName;
    minutes.reset();
  }
}

// One delivery with trades out of order in two bars reaches the bars as one insertion; both bars change.
TEST_F(TBarsTest, OutOfOrderTradesOfOneDeliveryCorrectEveryBarTheyFallIn) {
  Start({TSerieFixture::Trade(InJune(10, 10, 0, 10), 1, 10), TSerieFixture::Trade(InJune(10, 10, 1, 10), 2, 11),
         TSerieFixture::Trade(InJune(10, 10, 2, 10), 3, 12)});
  auto minutes = Build<TMinuteDataSerie>(1);
  const std::vector<QuoteAssetSignal> delivery{
      {.QuoteType = TQuoteSignalKind::qskTrade, .Signal = TSerieFixture::Trade(InJune(10, 10, 0, 20), 4, 9)},
      {.QuoteType = TQuoteSignalKind::qskTrade, .Signal = TSerieFixture::Trade(InJune(10, 10, 1, 20), 5, 14)}};
  m_Trades->AddQuotes(delivery, true);
  EXPECT_THAT(Ohlc(minutes->Bars()), ElementsAre(TOhlc{10, 10, 9, 9}, TOhlc{11, 14, 11, 14}, TOhlc{12, 12, 12, 12}));
}

// A session without an after-market leaves the next bar where the stepping put it, not at date 0.
TEST_F(TBarsTest, TheBarAfterTheCloseEndsWhereItsStepEndsWithoutAnAfterMarket) {
  Start(Prices({10}));
  m_Fixture->SessionOf = [](TDateTime date) {
    TMarketSession session = SessionWithAfterMarket(date);
    session.dtStartAfter = session.dtEndAfter = 0;
    return session;
  };
  auto minutes = Build<TMinuteDataSerie>(5);
  TDateTime next = 0;
  bool afterClose = false;
  EXPECT_EQ(minutes->GetCandleStart(next, afterClose, InJune(10, 17, 57), 0), InJune(10, 17, 50));
  EXPECT_TRUE(afterClose);
  EXPECT_EQ(next, InJune(10, 18, 0));
}

// Second bars begin at the trade 5000 bars of time before the clock, or earlier to hold the last 100,000 trades.
TEST_F(TBarsTest, SecondBarsStartAtTheEarlierOfTheirTimeAndTheirTradeCount) {
  // 150,000 trades a tenth of a second apart from 09:00: the last at 13:09:59.900.
  std::vector<IntraSignal> trades;
  for (std::uint32_t i = 0; i < 150'000; ++i) {
    trades.push_back(TSerieFixture::Trade(IncMilliSecond(InJune(10, 9), std::int64_t{i} * 100), i + 1, 10));
  }
  Start(trades);
  struct TCase {
    TDateTime dtClock;
    TDateTime dtFirstBar;
    std::uint32_t nFirstBarTrades;
  };
  const TCase cases[] = {
      // Ten minutes after the last trade, 5000 s back is 11:56:39.900; the last 100,000 trades begin at trade
      // 50,000, 10:23:20.000, earlier.
      {IncMilliSecond(InJune(10, 13, 19, 59), 900), InJune(10, 10, 23, 20), 10},
      // 5000 s before 10:56:40.050 lies inside the second of 09:33:20, before trade 50,000.
      {IncMilliSecond(InJune(10, 10, 56, 40), 50), InJune(10, 9, 33, 20), 0},
  };
  for (const TCase& c : cases) {
    m_Clock.SetLocal(c.dtClock);
    // Rebuilt whole: a local build takes the last 100,000 trades whatever the clock.
    auto seconds = Build<TSecondDataSerie>(1);
    seconds->RecreateSerie(false);
    const std::vector<QuoteRec> bars = seconds->Bars();
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front().dtDate, c.dtFirstBar) << DateTimeToStr(c.dtClock);
    if (c.nFirstBarTrades != 0) {
      EXPECT_EQ(bars.front().nNegocios, c.nFirstBarTrades);
    }
    EXPECT_EQ(bars.back().dtDate, InJune(10, 13, 9, 59));
  }
}

// Bars of a later day lie after a trade of today: the trade is refused and the bars stay.
TEST_F(TBarsTest, ATradeThatBelongsBeforeTheLastBarIsRefused) {
  Start({TSerieFixture::Trade(InJune(10, 10), 1, 10), TSerieFixture::Trade(InJune(11, 10), 2, 11)});
  auto minutes = Build<TMinuteDataSerie>(1);
  ASSERT_EQ(minutes->Count(), 2);
  m_Log.Take();
  EXPECT_EQ(minutes->CreateSerieValuesAddTrade(0, {}, TDataserieAdjustType::datNone), 1);
  EXPECT_THAT(Ohlc(minutes->Bars()), ElementsAre(TOhlc{10, 10, 10, 10}, TOhlc{11, 11, 11, 11}));
  EXPECT_EQ(minutes->Bars()[1].nNegocios, 1u);
  EXPECT_TRUE(m_Log.Contains("TMinuteDataSerie.CreateSerieValuesAddTrade : Trade:")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" dtNew:")) << m_Log.Text();
}

TEST_F(TBarsTest, RebuiltBarsOpenAtTheStoredPriceAndAppendedOnesRounded) {
  Start({TSerieFixture::Trade(InJune(10, 10, 0, 10), 1, 10.004), TSerieFixture::Trade(InJune(10, 10, 0, 20), 2, 10.1)});
  auto minutes = Build<TMinuteDataSerie>(1);
  EXPECT_EQ(minutes->Bars()[0].dOpen, 10.0);
  m_Trades->AddTrade(TSerieFixture::Trade(InJune(10, 10, 0, 20), 2, 10.2), true);
  EXPECT_EQ(minutes->Bars()[0].dOpen, 10.004);
  EXPECT_EQ(minutes->Bars()[0].dClose, 10.2);
}

}  // namespace
}  // namespace velmar::test
