// The calculators that read more than their chart: the directional indicator with its shared true range, and the
// pivot points over a series of the longer period, on the real calculation data of an asset.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/breadth_calc_sgdb.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/classic/daily_projections_calc_sgdb.h"
#include "indicators/classic/directional_calc_sgdb.h"
#include "indicators/classic/pivot_calc_sgdb.h"
#include "indicators/classic/prior_levels_calc_sgdb.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

// Runs calculators that read a second series beside their chart, and compares their lines with
// values worked out by hand. The fixture gives one asset real calculation data; a test typically
// fills its series through Load, takes a calculator from the asset's manager, checks Values() and
// hands the calculator back. Work on the data goes through OnCalc. The views kept in m_lstViews
// hold the loaded items for as long as a calculator may read them. The last two tests need no
// asset and run on a plain bar series instead.
class OwnSeries : public TEngineTest {
 protected:
  // The stock is added first, because the block below looks it up and dereferences it. CreateData
  // has to come before any Load, since DataOf() dereferences CalcData() without a check.
  OwnSeries() {
    AddStock(c_Petr);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      RegisterClassicCalculators();
    });
    Flush();
  }
  // The indicators go before the views, since they read the series that those views hold. A failed
  // ASSERT leaves the lambda before its Unrequest call, so this is also where a calculator left
  // over from a failed test is destroyed.
  ~OwnSeries() override {
    OnCalc([&] {
      Loader().GetAsset(c_Petr)->DestroyIndicators();
      m_lstViews.clear();
    });
  }

  static TCalcData& DataOf() { return *Loader().GetAsset(c_Petr)->CalcData(); }
  static TCalcIndicatorManager& Manager() { return *Loader().GetAsset(c_Petr)->IndicatorManager(); }
  // The asset's series of that level holds these items.
  template <class T>
  void Load(TSerieLevel level, const std::vector<T>& items) {
    // The view is made to reach the asset's series of this level; the items go into that series,
    // not into the view. It has no indexer and an offset of 1.
    auto view = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                       1, level);
    TSerieFixture::Load<T>(*view->DataSerie(), items);
    // The view was built before the items were loaded, so it has to be refreshed to take them in.
    view->RefreshData();
    // Keeping the view keeps the items loaded after Load returns. A second Load of the same level
    // adds another view and leaves the first one alive.
    m_lstViews.push_back(std::move(view));
  }
  // The chart is always the one-minute series, so tests of other levels call the manager
  // themselves. Each successful request is paired with an UnrequestIndicatorDataSerie in the test.
  static TCalcIndicatorData* Request(IndicatorType type, ParamArray params) {
    return Manager().RequestIndicatorDataSerie(-1, TSerieLevel::lvMinute, 1, 1, type, std::move(params), nullptr);
  }

  // As a member it is in place before the constructor's body calls CreateData, and it stays until
  // the destructor's body has finished.
  TCalcDataRefusalLifted m_Lifted;
  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstViews;
};

// Five minute bars give lines of only three values, because the two bars of 8 June have no day
// before them. The levels come from the daily bar of the 8th: P = (12 + 8 + 10) / 3 = 10, R1 = 2 ×
// 10 - 8 = 12, S1 = 2 × 10 - 12 = 8, and R2 and S2 lie the range of 4 away from P, at 14 and 6.
TEST_F(OwnSeries, PivotsOfTheDayBefore) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {TSerieFixture::Day(June(8), 9, 12, 8, 10, 1000),
                                             TSerieFixture::Day(June(9), 10, 13, 9, 12, 1000)});
    Load<QuoteRec>(
        TSerieLevel::lvMinute,
        {TSerieFixture::Bar(June(8, 10, 0), 9, 10, 8, 9), TSerieFixture::Bar(June(8, 10, 1), 9, 12, 9, 10),
         TSerieFixture::Bar(June(9, 10, 0), 10, 11, 9, 11), TSerieFixture::Bar(June(9, 10, 1), 11, 13, 10, 12),
         TSerieFixture::Bar(June(9, 10, 2), 12, 12, 11, 12)});
    TCalcIndicatorData* pivot = Request(itPivot, {});
    ASSERT_NE(pivot, nullptr);
    ASSERT_NE(dynamic_cast<TPivotCalcSGDB&>(*pivot).GreaterSerie(), nullptr);
    // The first day has none; every bar of the next shows P, R2, S2, R1, S1 of high 12, low 8, close 10.
    ExpectLines(pivot->Values(), {{10, 10, 10}, {14, 14, 14}, {6, 6, 6}, {12, 12, 12}, {8, 8, 8}}, "classic");
    // An update of the day's bars goes on from the stored levels and finds nothing to change.
    const TDoubleListArray before = pivot->Values();
    // Bar 3 is the second bar of 9 June. A negative answer means that no value changed, and the
    // comparison with the copy taken before confirms it.
    EXPECT_LT(pivot->CreateIndicatorValuesRT(3), 0);
    EXPECT_EQ(pivot->Values(), before);
    std::vector<double> levels;
    // The levels are read at the position of the source, so it is moved to its last bar first.
    // They come in the order of the lines.
    pivot->DataSource()->NextAll();
    ASSERT_TRUE(dynamic_cast<TPivotCalcSGDB&>(*pivot).GetPivotDoubleValue(nullptr, levels));
    EXPECT_EQ(levels, (std::vector<double>{10, 14, 6, 12, 8}));
    Manager().UnrequestIndicatorDataSerie(pivot);
  });
}

// The levels of high 12, low 8, close 10 and open 9, with the next day opening at 11, by every method.
TEST_F(OwnSeries, PivotMethods) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {TSerieFixture::Day(June(8), 9, 12, 8, 10, 1000),
                                             TSerieFixture::Day(June(9), 11, 13, 10, 12, 1000)});
    Load<QuoteRec>(TSerieLevel::lvMinute, {TSerieFixture::Bar(June(8, 10, 0), 9, 10, 8, 9),
                                           TSerieFixture::Bar(June(9, 10, 0), 11, 12, 10, 11)});
    // The range 12 - 8 widened by 1.1, the distance that the Camarilla levels divide by 12, 6, 4
    // and 2 and lay around the close of 10.
    const double T = 1.1 * 4;
    struct TCase {
      const char* name;
      ParamArray params;
      std::vector<double> levels;
    };
    // Levels are listed as the pivot, then the pairs from the outermost to the innermost, upper
    // before lower. Both flags work by their zero: PivotbThreeLines 0 adds the third pair, and
    // PivotbNormal 0 counts the open, (9 + 12 + 8 + 10) / 4 = 9.75. Woodie takes the new day's
    // open twice, (12 + 8 + 2 × 11) / 4 = 10.5. DeMark reaches the same 10.5 from the old day,
    // which closed above its open: (2 × 12 + 8 + 10) / 4. Tavrin's pairs stand around the new open
    // of 11, not around the pivot.
    const TCase cases[] = {
        {"three pairs", {IntParam("PivotbThreeLines", 0)}, {10, 18, 2, 14, 6, 12, 8}},
        {"with the open", {IntParam("PivotbNormal", 0)}, {9.75, 13.75, 5.75, 11.5, 7.5}},
        {"traditional", {IntParam("PivotMethod", 1), IntParam("PivotLines", 1)}, {10, 16, 4, 14, 6, 12, 8}},
        {"Woodie", {IntParam("PivotMethod", 2)}, {10.5, 21, 1, 17, 5, 14.5, 6.5, 13, 9}},
        {"Camarilla", {IntParam("PivotMethod", 3)}, {10, 10 + T / 6, 10 - T / 6, 10 + T / 12, 10 - T / 12}},
        {"Camarilla of five",
         {IntParam("PivotMethod", 3), IntParam("PivotLines", 4)},
         {10, 15, 5, 10 + T / 2, 10 - T / 2, 10 + T / 4, 10 - T / 4, 10 + T / 6, 10 - T / 6, 10 + T / 12, 10 - T / 12}},
        {"DeMark", {IntParam("PivotMethod", 4)}, {10.5, 13, 9}},
        {"Fibonacci of five",
         {IntParam("PivotMethod", 5), IntParam("PivotLines", 4)},
         {10, 10 + 1.618 * 4, 10 - 1.618 * 4, 14, 6, 10 + 0.618 * 4, 10 - 0.618 * 4, 12, 8, 10 + 0.381 * 4,
          10 - 0.381 * 4}},
        {"Tavrin", {IntParam("PivotMethod", 6)}, {10, 13, 9, 11 + 2 * 0.618, 11 - 2 * 0.618}},
        {"Tavrin of three ratios",
         {IntParam("PivotMethod", 6), IntParam("PivotRatios", 3), FloatParam("RatioItem0", 0.5),
          FloatParam("RatioItem1", 1), FloatParam("RatioItem2", 2)},
         {10, 15, 7, 13, 9, 12, 10}},
        {"two lines of pairs outside the four", {IntParam("PivotLines", 2)}, {10, 14, 6, 12, 8}},
    };
    // Only one minute bar falls on 9 June, so each line holds a single value and the flat list of
    // levels becomes one line per level.
    for (const TCase& c : cases) {
      TCalcIndicatorData* pivot = Request(itPivot, c.params);
      ASSERT_NE(pivot, nullptr) << c.name;
      TDoubleListArray expected;
      for (const double level : c.levels) expected.push_back({level});
      ExpectLines(pivot->Values(), expected, c.name);
      Manager().UnrequestIndicatorDataSerie(pivot);
    }
  });
}

// No bars are loaded here: the longer series is chosen from the level and offset of the chart
// alone. The offset matters as well as the level, as one-day bars take weeks while seven-day bars
// take months.
TEST_F(OwnSeries, ALongerPeriodForEachChart) {
  OnCalc([&] {
    struct TCase {
      TSerieLevel level;
      std::int32_t nOffset;
      TSerieLevel expected;
    };
    using enum TSerieLevel;
    for (const TCase& c : {TCase{lvMinute, 5, lvDay}, TCase{lvDay, 1, lvWeek}, TCase{lvDay, 7, lvMonth},
                           TCase{lvWeek, 1, lvMonth}, TCase{lvMonth, 1, lvYear}}) {
      TCalcIndicatorData* pivot = Manager().RequestIndicatorDataSerie(-1, c.level, c.nOffset, 1, itPivot, {}, nullptr);
      ASSERT_NE(pivot, nullptr);
      EXPECT_EQ(dynamic_cast<TPivotCalcSGDB&>(*pivot).GreaterSerie()->GetLevel(), c.expected)
          << EnumName(c.level) << " " << c.nOffset;
      Manager().UnrequestIndicatorDataSerie(pivot);
    }
    // The prior-period levels, automatic (1) or chosen.
    struct TPriorCase {
      TSerieLevel level;
      std::int32_t nOffset;
      std::int64_t nInterval;
      TSerieLevel expected;
    };
    // A chosen interval holds only while it suits the chart. Interval 3 gives weeks to a chart of
    // four days, but months to a weekly chart, whose bars are already a week long. Likewise
    // interval 2 on five-day bars ends in months. A yearly chart has nothing longer here and stays
    // with years.
    for (const TPriorCase& c :
         {TPriorCase{lvMinute, 1, 1, lvDay}, TPriorCase{lvDay, 1, 1, lvWeek}, TPriorCase{lvDay, 10, 1, lvMonth},
          TPriorCase{lvWeek, 1, 1, lvMonth}, TPriorCase{lvYear, 1, 1, lvYear}, TPriorCase{lvDay, 1, 5, lvYear},
          TPriorCase{lvDay, 5, 2, lvMonth}, TPriorCase{lvDay, 4, 3, lvWeek}, TPriorCase{lvWeek, 1, 3, lvMonth},
          TPriorCase{lvMinute, 1, 4, lvMonth}}) {
      TCalcIndicatorData* prior = Manager().RequestIndicatorDataSerie(
          -1, c.level, c.nOffset, 1, itPriorCote, {IntParam("PriorCotePriorInterval", c.nInterval)}, nullptr);
      ASSERT_NE(prior, nullptr);
      EXPECT_EQ(dynamic_cast<TPriorCoteCalcSGDB&>(*prior).GreaterSerie()->GetLevel(), c.expected)
          << EnumName(c.level) << " " << c.nOffset << " " << c.nInterval;
      Manager().UnrequestIndicatorDataSerie(prior);
    }
  });
}

// The day that the chart's bars reached before the daily series did takes its levels once the daily bar arrives.
TEST_F(OwnSeries, PivotsFollowALateDay) {
  OnCalc([&] {
    // The day before is the preceding bar of the daily series, not the preceding calendar date: 8
    // June takes its levels from 5 June, (12 + 8 + 10) / 3 = 10.
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {TSerieFixture::Day(June(5), 9, 12, 8, 10, 1000),
                                             TSerieFixture::Day(June(8), 10, 16, 10, 13, 1000)});
    Load<QuoteRec>(TSerieLevel::lvMinute,
                   {TSerieFixture::Bar(June(5, 10, 0), 9, 10, 8, 9), TSerieFixture::Bar(June(8, 10, 0), 9, 12, 9, 10),
                    TSerieFixture::Bar(June(9, 10, 0), 10, 11, 9, 11)});
    TCalcIndicatorData* pivot = Request(itPivot, {});
    ASSERT_NE(pivot, nullptr);
    // Without its daily bar, the 9th counts in the period of the 8th.
    EXPECT_EQ(pivot->Values()[0], (std::vector<double>{10, 10}));
    // The same calculator is kept and not requested again, so the change in its values has to come
    // from the reload of the daily series.
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {TSerieFixture::Day(June(5), 9, 12, 8, 10, 1000),
                                             TSerieFixture::Day(June(8), 10, 16, 10, 13, 1000),
                                             TSerieFixture::Day(June(9), 10, 11, 9, 11, 1000)});
    // The 9th is now a period of its own and takes the pivot of the 8th, (16 + 10 + 13) / 3 = 13.
    // The bar of the 8th keeps its 10.
    EXPECT_EQ(pivot->Values()[0], (std::vector<double>{10, 13}));
    Manager().UnrequestIndicatorDataSerie(pivot);
  });
}

TEST_F(OwnSeries, TheCloseOfTheDayBefore) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay, {TSerieFixture::Day(June(8), 9, 12, 8, 10, 1000),
                                             TSerieFixture::Day(June(9), 10, 13, 9, 12, 1000)});
    Load<QuoteRec>(
        TSerieLevel::lvMinute,
        {TSerieFixture::Bar(June(8, 10, 0), 9, 10, 8, 9), TSerieFixture::Bar(June(8, 10, 1), 9, 12, 9, 10),
         TSerieFixture::Bar(June(9, 10, 0), 10, 11, 9, 11), TSerieFixture::Bar(June(9, 10, 1), 11, 13, 10, 12)});
    TCalcIndicatorData* close = Request(itPriorCote, {});
    ASSERT_NE(close, nullptr);
    ASSERT_NE(dynamic_cast<TPriorCoteCalcSGDB&>(*close).GreaterSerie(), nullptr);
    // Two values for four bars: the bars of 8 June have no earlier day and get no entry, so the
    // line starts with the first bar of 9 June.
    ExpectLines(close->Values(), {{10, 10}}, "the close of 8 June");
    EXPECT_LT(close->CreateIndicatorValuesRT(3), 0);
    ExpectLines(close->Values(), {{10, 10}}, "after an update");
    TCalcIndicatorData* high = Request(itPriorCote, {IntParam("PriorCoteType", 2)});
    ExpectLines(high->Values(), {{12, 12}}, "the high");
    // An unknown type still gives a line of the usual length, filled with zeros rather than left
    // empty.
    TCalcIndicatorData* none = Request(itPriorCote, {IntParam("PriorCoteType", 7)});
    ExpectLines(none->Values(), {{0, 0}}, "no such value");
    // From 9 June on, the close of the day before it.
    TCalcIndicatorData* dated = Request(itPriorCote, {IntParam("UseCustomDate", 1), FloatParam("CustomDate", June(9))});
    ExpectLines(dated->Values(), {{10, 10}}, "custom date");
    // The four requests differ in their parameters, and each is released once.
    for (TCalcIndicatorData* calculator : {close, high, none, dated}) Manager().UnrequestIndicatorDataSerie(calculator);
  });
}

TEST_F(OwnSeries, ProjectionsStandOnTheLastBarOfTheirDay) {
  OnCalc([&] {
    Load<DailyQuoteRec>(TSerieLevel::lvDay,
                        {TSerieFixture::Day(June(8), 10, 13, 8, 12), TSerieFixture::Day(June(9), 10, 11, 8, 9)});
    Load<QuoteRec>(
        TSerieLevel::lvMinute,
        {TSerieFixture::Bar(June(8, 10, 0), 10, 11, 8, 11), TSerieFixture::Bar(June(8, 10, 1), 11, 13, 10, 12),
         TSerieFixture::Bar(June(9, 10, 0), 10, 11, 9, 10), TSerieFixture::Bar(June(9, 10, 1), 10, 10, 8, 9)});
    // Unlike the pivots, these lines have an entry for every bar of the chart. A projection stands
    // only on the last bar of its day, index 1 for the 8th and index 3 for the 9th, and NoValue
    // fills the other places.
    TCalcIndicatorData* projections = Request(itPNB, {});
    ASSERT_NE(projections, nullptr);
    ASSERT_NE(dynamic_cast<TPNBCalcSGDB&>(*projections).DailySerie(), nullptr);
    const std::vector<double> none(4, NoValue);
    // The open 10 lies between the low 8 and the close 12 on the 8th (2 × 10 - 8), between the close 9 and the high
    // 11 on the 9th (2 × 10 - 11). The close before the 9th, 12, lies outside its range.
    ExpectLines(projections->Values(),
                {{NoValue, 12, NoValue, NoValue}, {NoValue, NoValue, NoValue, 9}, none, none, none, none, none, none},
                "two days");
    const TDoubleListArray before = projections->Values();
    // A start at the last bar must leave the NoValue entries before it alone too, so the whole set
    // of lines is compared.
    EXPECT_LT(projections->CreateIndicatorValuesRT(3), 0);
    EXPECT_EQ(projections->Values(), before);
    Manager().UnrequestIndicatorDataSerie(projections);
  });
}

TEST_F(OwnSeries, DirectionalMovementOverTheAverageTrueRange) {
  OnCalc([&] {
    // The fourth bar opens a gap: its range is 13 - 10 = 3, but measured from the previous close
    // of 8 the true range is 5. Five bars give four movements, and an average of 2 first exists at
    // the second of them, hence three values in each line.
    Load<QuoteRec>(TSerieLevel::lvMinute,
                   {TSerieFixture::Bar(June(9, 10, 0), 9, 10, 8, 9), TSerieFixture::Bar(June(9, 10, 1), 9, 12, 9, 11),
                    TSerieFixture::Bar(June(9, 10, 2), 11, 11, 7, 8), TSerieFixture::Bar(June(9, 10, 3), 8, 13, 10, 12),
                    TSerieFixture::Bar(June(9, 10, 4), 12, 14, 11, 13)});
    TCalcIndicatorData* di = Request(itDI, {IntParam("nPeriod", 2)});
    ASSERT_NE(di, nullptr);
    ASSERT_NE(dynamic_cast<TDICalcSGDB&>(*di).TrueRange(), nullptr);
    // +DM 2, 0, 2, 1 and -DM 0, 2, 0, 0 smoothed by Wilder's average of 2: 1, 1.5, 1.25 and 1, 0.5, 0.25. True
    // ranges 3, 4, 5, 3: 3.5, 4.25, 3.625.
    ExpectLines(di->Values(), {{100 / 3.5, 150 / 4.25, 125 / 3.625}, {100 / 3.5, 50 / 4.25, 25 / 3.625}, {}},
                "period 2");
    // An update from the last bar goes on from what is stored, and finds nothing to change.
    EXPECT_LT(di->CreateIndicatorValuesRT(4), 0);
    di->DataSource()->NextAll();
    std::vector<double> values;
    // The third line is empty in this setup and adds nothing, so the reading at the last bar has
    // two values.
    ASSERT_TRUE(di->GetIndicatorValues(nullptr, values));
    EXPECT_EQ(values.size(), 2u);
    double mean = 0;
    // The mean of the two readings at the last bar: (125 + 25) / 2 / 3.625.
    ASSERT_TRUE(di->GetAvgIndicatorValues(nullptr, mean));
    EXPECT_NEAR(mean, 75 / 3.625, 1e-9);
    Manager().UnrequestIndicatorDataSerie(di);
  });
}

TEST_F(OwnSeries, AdvancesLessDeclinesOfTheListedAssets) {
  // The constructor prepares only the first asset, so the second is added here and gets its
  // calculation data in the block below, before a view is built on it.
  AddStock(c_Vale);
  OnCalc([&] {
    Loader().CreateData(*Loader().GetAsset(c_Vale));
    Load<QuoteRec>(
        TSerieLevel::lvMinute,
        {TSerieFixture::Bar(June(9, 10, 0), 9, 10, 8, 9), TSerieFixture::Bar(June(9, 10, 1), 9, 12, 9, 10),
         TSerieFixture::Bar(June(9, 10, 2), 10, 11, 9, 10), TSerieFixture::Bar(June(9, 10, 3), 10, 13, 9, 9)});
    // VALE3 has no bar at 10:01, rises into 10:02 and falls into 10:03.
    auto vale = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Vale)->CalcData(), false,
                                                       TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1,
                                                       TSerieLevel::lvMinute);
    // Load writes to the first asset's series only, so this view is built and filled by hand. It
    // joins m_lstViews to live until the indicators are gone.
    TSerieFixture::Load<QuoteRec>(*vale->DataSerie(), std::vector{TSerieFixture::Bar(June(9, 10, 0), 5, 5, 5, 5),
                                                                  TSerieFixture::Bar(June(9, 10, 2), 6, 6, 6, 6),
                                                                  TSerieFixture::Bar(June(9, 10, 3), 4, 4, 4, 4)});
    vale->RefreshData();
    m_lstViews.push_back(std::move(vale));
    TCalcIndicatorData* alone = Request(itLineAdvDec, {});
    // Closes 9, 10, 10, 9 count as +1, 0 and -1, and the line carries the running sum: 0, 1, 1, 0.
    ExpectLines(alone->Values(), {{0, 1, 1, 0}}, "the chart alone");
    // Each asset is named by a parameter's name. The second name matches no asset of the test and
    // is left out of the count.
    TCalcIndicatorData* listed = Request(itLineAdvDec, {IntParam(c_Vale.ToString(), 0), IntParam("ZZZZ9_B_0", 0)});
    EXPECT_EQ(dynamic_cast<TLineAdvDecCalc&>(*listed).ComponentCount(), 1u);
    // With a list given, the chart lends only its bars: its own rise at 10:01 is not counted. A
    // minute in which the listed asset has no bar carries the sum on unchanged.
    ExpectLines(listed->Values(), {{0, 0, 1, 0}}, "VALE3");
    EXPECT_LT(listed->CreateIndicatorValuesRT(2), 0);
    ExpectLines(listed->Values(), {{0, 0, 1, 0}}, "VALE3 after an update");
    Manager().UnrequestIndicatorDataSerie(alone);
    Manager().UnrequestIndicatorDataSerie(listed);
  });
}

// The test sessions open at 10:00: blocks of 7 minutes start at 10:00 and 10:07, not at 10:02 as from midnight.
TEST_F(OwnSeries, VwapBlocksCountFromTheSessionsOpening) {
  OnCalc([&] {
    std::vector<QuoteRec> bars;
    // Flat bars of equal volume make the weighted price a plain mean of the prices, which is what
    // the expected values rely on.
    for (int i = 0; i < 12; ++i)
      bars.push_back(TSerieFixture::Bar(June(9, 10, i), 10 + i, 10 + i, 10 + i, 10 + i, 100));
    Load<QuoteRec>(TSerieLevel::lvMinute, bars);
    TCalcIndicatorData* vwap =
        Request(itVWAP, {IntParam("IntervalType", 1), IntParam("IntradayPeriod", 7), IntParam("TypeValue", 3)});
    ASSERT_NE(vwap, nullptr);
    std::vector<double> expected;
    // Within a block the mean of prices rising by 1 grows by a half per bar. Bar 6 ends the first
    // block at 13, and bar 7 starts again at its own price, 17.
    for (int i = 0; i < 12; ++i) expected.push_back(i < 7 ? 10 + i / 2.0 : 17 + (i - 7) / 2.0);
    ExpectLines(vwap->Values(), {expected}, "blocks of 7 minutes");
    Manager().UnrequestIndicatorDataSerie(vwap);
  });
}

// This calculator draws nothing, so its values are read from the bars on demand, either by index
// or at the position of the source.
TEST(Breadth, OpenInterestHasNoLineAndAnswersPerBar) {
  std::vector<TTestBar> bars{TBarCalcSerie::BarAt(0, 10), TBarCalcSerie::BarAt(1, 11)};
  bars[0].dOpenInterest = 500;
  bars[1].dOpenInterest = 700;
  TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
  auto contracts = Calculator(itContratosAbertos, serie, {});
  EXPECT_TRUE(contracts->Values().empty());
  // The start value of 1 shows that the call writes its result, also on failure: index 2 lies past
  // the two bars, so it answers false and sets 0.
  double value = 1;
  ASSERT_TRUE(contracts->GetBasicItem(1, value, 0));
  EXPECT_EQ(value, 700);
  serie.PriorAll();
  ASSERT_TRUE(contracts->GetValue(nullptr, value));
  EXPECT_EQ(value, 500);
  EXPECT_FALSE(contracts->GetBasicItem(2, value, 0));
  EXPECT_EQ(value, 0);
  TBarCalcSerie empty;
  double none = 1;
  EXPECT_FALSE(Calculator(itContratosAbertos, empty, {})->GetValue(nullptr, none));
}

// A plain bar series has no asset data to take a longer period from. The seven lines, the pivot
// and three pairs, still exist but stay empty.
TEST(Pivot, WithoutCalculationDataItHasNoLines) {
  TBarCalcSerie serie({10, 11, 12});
  auto pivot = Calculator(itPivot, serie, {IntParam("PivotbThreeLines", 0)});
  EXPECT_EQ(pivot->Values().size(), 7u);
  for (const auto& line : pivot->Values()) EXPECT_TRUE(line.empty());
  // The calculator counts as finished and does not wait for the longer series.
  EXPECT_EQ(pivot->Progress(), 100);
}

}  // namespace
}  // namespace velmar::test
