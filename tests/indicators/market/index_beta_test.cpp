// The pair index and the beta against a reference, over the real calculation data of the assets they read.
#include <gtest/gtest.h>

#include <cmath>

#include "indicators/market/beta_index_calc.h"
#include "indicators/market/index_pair_calc.h"
#include "indicators/market/market_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

const TAssetIdentifier c_Itub{"ITUB4", 'B'};

// Chart bars and asset bars take their dates from the same Minute and Day helpers, so index i
// means the same date on both sides. That is what lets a test leave out a bar, or end a reference
// early, and know which chart position is affected.
class IndexBeta : public TMarketTest {
 protected:
  static TDateTime Minute(std::size_t i) { return TBarCalcSerie::MinuteDate(i); }
  // A date counts whole days, so this runs on past the end of June: index 29 is June 30 and index
  // 39 is July 10.
  static TDateTime Day(std::size_t i) { return June(1) + static_cast<double>(i); }
  static QuoteRec MinuteBar(std::size_t i, double close) {
    return TSerieFixture::Bar(Minute(i), close, close, close, close);
  }
  // Daily bars of the chart with these closes.
  TBarCalcSerie& DailyChart(const std::vector<double>& closes) {
    std::vector<TTestBar> bars;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      bars.push_back(
          {.dtDate = Day(i), .dOpen = closes[i], .dHigh = closes[i], .dLow = closes[i], .dClose = closes[i]});
    }
    // The series is kept in the fixture's list, so the returned reference outlives this call and a
    // test can add bars to it later.
    return m_lstSeries.emplace_back(std::move(bars), TSerieLevel::lvDay);
  }
  void LoadDaily(const TAssetIdentifier& AssetID, const std::vector<double>& closes, std::size_t nFirstDay = 0) {
    std::vector<DailyQuoteRec> days;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      days.push_back(TSerieFixture::Day(Day(nFirstDay + i), closes[i], closes[i], closes[i], closes[i]));
    }
    LoadAsset<DailyQuoteRec>(AssetID, TSerieLevel::lvDay, days);
  }
  // Closes whose returns wobble, and closes whose returns are `times` as large.
  static std::vector<double> Index(std::size_t n) {
    std::vector<double> closes{100};
    for (std::size_t i = 1; i < n; ++i) closes.push_back(closes.back() * (1 + 0.01 * std::sin(static_cast<double>(i))));
    return closes;
  }
  // Each return is the index's return for the same step multiplied by times, which makes the beta
  // against that index exactly times. With times = 2, a step from 100 to 100.84 becomes one from
  // 50 to about 50.84; the different starting level does not matter. The factor has to stay above
  // -1 / times for every negative return, or a close would reach zero or less.
  static std::vector<double> Times(const std::vector<double>& index, double times) {
    std::vector<double> closes{50};
    for (std::size_t i = 1; i < index.size(); ++i)
      closes.push_back(closes.back() * (1 + times * (index[i] / index[i - 1] - 1)));
    return closes;
  }
};

TEST_F(IndexBeta, PairOfTwoAssetsCombinedByDate) {
  OnCalc([&] {
    // Neither asset has a bar at minute 2, while the chart below does.
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, {MinuteBar(0, 10), MinuteBar(1, 11), MinuteBar(3, 12)});
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute, {MinuteBar(0, 4), MinuteBar(1, 5), MinuteBar(3, 7)});
    TBarCalcSerie& chart = Serie({HighLow(0, 1, 1), HighLow(1, 1, 1), HighLow(2, 1, 1), HighLow(3, 1, 1)});
    // Twice the main asset less the index asset; the bar without one takes the bar before.
    TCalcIndicatorData* calc = Request(1, chart, itIndexPair,
                                       {IntParam(c_Itub.ToString(), 1), IntParam(c_Vale.ToString(), 0),
                                        IntParam("nAssetMult", 2), IntParam("itIndexingType", 0)});
    ASSERT_NE(calc, nullptr);
    auto& pair = dynamic_cast<TIndexPairCalc&>(*calc);
    EXPECT_EQ(pair.MainAsset(), c_Vale);
    EXPECT_EQ(pair.IndexAsset(), c_Itub);
    // 2 × 10 - 4 = 16, 2 × 11 - 5 = 17, the gap repeats 17, and 2 × 12 - 7 = 17.
    ExpectLines(calc->Values(), {{16, 17, 17, 17}}, "subtraction");
    EXPECT_EQ(calc->Progress(), 100);
    TCalcIndicatorData* division =
        Request(2, chart, itIndexPair,
                {IntParam(c_Vale.ToString(), 0), IntParam(c_Itub.ToString(), 3), IntParam("itIndexingType", 1)});
    ASSERT_NE(division, nullptr);
    // The order of the two assets is swapped here and the index asset carries 3 instead of 1, yet
    // the roles hold: the entry with 0 is the main asset. With no multiplier given it counts once:
    // 10 / 4, 11 / 5, then 2.2 repeated. Here the bars around the gap differ, so the repeat can
    // only come from the bar before.
    ExpectLines(division->Values(), {{2.5, 2.2, 2.2, 12.0 / 7}}, "division");
  });
}

// The chart's cursor, which the calculators over the chart share, stands where it stood after a calculation and an
// update of the pair.
TEST_F(IndexBeta, PairPutsTheChartsCursorBack) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, {MinuteBar(0, 10), MinuteBar(1, 11), MinuteBar(3, 12)});
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute, {MinuteBar(0, 4), MinuteBar(1, 5), MinuteBar(3, 7)});
    TBarCalcSerie& chart = Serie({HighLow(0, 1, 1), HighLow(1, 1, 1), HighLow(2, 1, 1), HighLow(3, 1, 1)});
    // Neither the first nor the last bar, so a calculation that left the cursor at an end of the
    // chart would show. Each later step starts from another position, so putting back an older one
    // would show too.
    chart.GoToIndex(1);
    TCalcIndicatorData* calc =
        Request(1, chart, itIndexPair, {IntParam(c_Itub.ToString(), 1), IntParam(c_Vale.ToString(), 0)});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(chart.GetActualIndex(), 1);
    chart.GoToIndex(2);
    calc->CreateIndicatorValues();
    EXPECT_EQ(chart.GetActualIndex(), 2);
    // A tick on bar 3: 12 - 7 again.
    chart.GoToIndex(1);
    calc->OnNewData(&chart, 3, TDataChangeAction::caEdited, 0);
    EXPECT_EQ(chart.GetActualIndex(), 1);
    // With neither kind nor multiplier given, the pair is a plain subtraction: 10 - 4, 11 - 5, the
    // gap's repeat, 12 - 7. The edit rewrites the last position and does not lengthen the line.
    ExpectLines(calc->Values(), {{6, 6, 6, 5}}, "subtraction");
  });
}

// Kinds 0 to 3 are known; a fifth is refused, and gives no line rather than a line of zeros.
TEST_F(IndexBeta, PairOfAnUnknownKindIsEmpty) {
  OnCalc([&] {
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, {MinuteBar(0, 10), MinuteBar(1, 11)});
    LoadAsset<QuoteRec>(c_Itub, TSerieLevel::lvMinute, {MinuteBar(0, 4), MinuteBar(1, 5)});
    TBarCalcSerie& chart = Serie({HighLow(0, 1, 1), HighLow(1, 1, 1)});
    TCalcIndicatorData* calc =
        Request(1, chart, itIndexPair,
                {IntParam(c_Itub.ToString(), 1), IntParam(c_Vale.ToString(), 0), IntParam("itIndexingType", 4)});
    ASSERT_NE(calc, nullptr);
    // Both assets are loaded and named, so only the kind can be the reason for the missing series.
    EXPECT_EQ(dynamic_cast<TIndexPairCalc&>(*calc).PairSerie(), nullptr);
    EXPECT_TRUE(calc->Values()[0].empty());
    // The update has to cope with the missing pair series as well, and must not start a line at
    // the new bar.
    chart.AddBar(HighLow(2, 1, 1));
    EXPECT_TRUE(calc->Values()[0].empty());
  });
}

TEST_F(IndexBeta, PairWithoutItsMainAssetIsEmpty) {
  OnCalc([&] {
    TBarCalcSerie& chart = Serie({HighLow(0, 1, 1), HighLow(1, 1, 1)});
    // The only asset carries 1, which makes it the index asset; no entry with 0 names a main one.
    TCalcIndicatorData* calc = Request(1, chart, itIndexPair, {IntParam(c_Itub.ToString(), 1)});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(dynamic_cast<TIndexPairCalc&>(*calc).PairSerie(), nullptr);
    EXPECT_TRUE(calc->Values()[0].empty());
    chart.AddBar(HighLow(2, 1, 1));
    EXPECT_TRUE(calc->Values()[0].empty());
  });
}

// The named reference holds even when a framework key follows it, also for a bar added later.
TEST_F(IndexBeta, ReturnsTwiceTheReferencesGiveBetaTwo) {
  OnCalc([&] {
    const std::vector<double> index = Index(40);
    // The reference's last day comes later, with the chart's.
    LoadDaily(c_Vale, {index.begin(), index.end() - 1});
    std::vector<double> closes = Times(index, 2);
    // Saved before the pop, because this close becomes the chart's bar of day 39 further down.
    const double last = closes.back();
    closes.pop_back();
    TBarCalcSerie& chart = DailyChart(closes);
    TCalcIndicatorData* calc = Request(
        1, chart, itBetaIndex, {IntParam("Period", 5), IntParam(c_Vale.ToString(), 0), IntParam("IndicatorMode", 0)});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(dynamic_cast<TBetaIndexCalc&>(*calc).ReferenceAsset(), c_Vale);
    EXPECT_TRUE(calc->DoubleValued());
    // A reference to the calculator's own line, so the checks after AddBar see it grow from 38 to
    // 39 without fetching it again.
    const std::vector<double>& line = calc->Values()[0];
    // One position fewer than the bars; five zeros of warm-up, then bar k's beta at position k - 1.
    ASSERT_EQ(line.size(), 38u);
    for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(line[p], 0) << p;
    for (std::size_t p = 5; p < line.size(); ++p) EXPECT_NEAR(line[p], 2, 1e-9) << p;
    // The reference needs its close of day 39 before the chart's bar arrives: a chart bar past the
    // reference's end gets 0, as the next test shows.
    LoadDaily(c_Vale, index);
    chart.AddBar({.dtDate = Day(39), .dOpen = last, .dHigh = last, .dLow = last, .dClose = last});
    ASSERT_EQ(line.size(), 39u);
    EXPECT_NEAR(line.back(), 2, 1e-9);
    EXPECT_EQ(calc->Progress(), 100);
  });
}

TEST_F(IndexBeta, FlatOrTooSteepOrEndedReferenceGivesZero) {
  OnCalc([&] {
    struct TCase {
      const char* name;
      TAssetIdentifier reference_id;
      std::vector<double> reference;
      std::vector<double> chart;
      // A line here has 29 positions, so 30 means that no position holds a beta.
      std::size_t nFirstNonZero;  // the positions from here on hold betas
      std::size_t nZeroFrom;      // and from here on 0 again
    };
    const std::vector<double> index = Index(30);
    std::vector<double> tiny{100};
    // Returns of at most 0.001 keep the 150-fold series within 15 percent a step; with those of
    // Index a step could fall by more than 100 percent and turn the closes negative.
    for (std::size_t i = 1; i < 30; ++i) tiny.push_back(tiny.back() * (1 + 0.001 * std::sin(static_cast<double>(i))));
    // Closes for days 0 to 19. Bar 19 sits at position 18, so betas fill positions 5 to 18 and
    // zeros follow from 19.
    const std::vector<double> ended(index.begin(), index.begin() + 20);
    const TCase cases[] = {
        {"flat index", c_Vale, std::vector<double>(30, 80), Times(index, 2), 30, 30},
        {"beta of 150", c_Itub, tiny, Times(tiny, 150), 30, 30},
        {"reference ends before the chart", {"BBAS3", 'B'}, ended, Times(index, 3), 5, 19},
    };
    std::int32_t nID = 1;
    for (const TCase& c : cases) {
      LoadDaily(c.reference_id, c.reference);
      TCalcIndicatorData* calc = Request(nID++, DailyChart(c.chart), itBetaIndex,
                                         {IntParam("Period", 5), IntParam(c.reference_id.ToString(), 0)});
      ASSERT_NE(calc, nullptr) << c.name;
      const std::vector<double>& line = calc->Values()[0];
      ASSERT_EQ(line.size(), 29u) << c.name;
      for (std::size_t p = 0; p < line.size(); ++p) {
        if (p >= c.nFirstNonZero && p < c.nZeroFrom) {
          // The 3 is fixed, so a row that expects betas has to build its chart with Times(..., 3).
          EXPECT_NEAR(line[p], 3, 1e-9) << c.name << " " << p;
        } else {
          EXPECT_EQ(line[p], 0) << c.name << " " << p;
        }
      }
      // Comes after the last read, since line refers into the calculator dropped here.
      Manager().UnrequestIndicatorDataSerie(calc);
    }
  });
}

TEST_F(IndexBeta, IntradayOrTooFewBarsGiveNothing) {
  OnCalc([&] {
    LoadDaily(c_Vale, Index(30));
    // The asset has both daily and minute bars, so missing data is not why the minute chart gets
    // no reference series.
    LoadAsset<QuoteRec>(c_Vale, TSerieLevel::lvMinute, {MinuteBar(0, 10), MinuteBar(1, 11)});
    TBarCalcSerie& minutes = Serie({HighLow(0, 1, 1), HighLow(1, 2, 2), HighLow(2, 3, 3)});
    TCalcIndicatorData* calc = Request(1, minutes, itBetaIndex, {IntParam(c_Vale.ToString(), 0)});
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(dynamic_cast<TBetaIndexCalc&>(*calc).ReferenceSerie(), nullptr);
    EXPECT_TRUE(calc->Values()[0].empty());
    // A refused chart stays at 0, whereas the daily chart with too few bars below ends at 100.
    EXPECT_EQ(calc->Progress(), 0);
    // Period 20 over 20 daily bars: too few.
    TCalcIndicatorData* few =
        Request(2, DailyChart(Times(Index(20), 2)), itBetaIndex, {IntParam(c_Vale.ToString(), 0)});
    ASSERT_NE(few, nullptr);
    // Twenty closes give only 19 returns. The reference has 30 days, so it is the chart that falls
    // short.
    EXPECT_TRUE(few->Values()[0].empty());
    EXPECT_EQ(few->Progress(), 100);
  });
}

}  // namespace
}  // namespace velmar::test
