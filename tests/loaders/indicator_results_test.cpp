// Indicator results on their way from the calculation thread to the holders of the main side: what waits is merged,
// and each indicator's results arrive as one group.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "assets/adjustment_data.h"
#include "core/guarded.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/flow_result_data.h"
#include "indicators/framework/profile_data.h"
#include "indicators/framework/smc_data.h"
#include "loaders/indicator_result_store.h"
#include "main_loader_fixture.h"
#include "support/bar_calc_serie.h"
#include "support/idle_calc_engine.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Stands in for a chart that shows an indicator. Each OnNewData adds one entry, so the length of
// lstStarts tells how many groups arrived and its values tell from which bar each one began.
class TDataCounter final : public IIndicatorDataNotifiable {
 public:
  std::vector<std::int32_t> lstStarts;
  std::vector<std::int32_t> lstProgress;

  void OnNewData(TIndicatorData&, std::int32_t nIndex) override { lstStarts.push_back(nIndex); }
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  // Progress does not come as an argument, so it is read from the sender during the call; a later
  // change would otherwise hide the value that this notification announced.
  void OnLoadingProgress(TIndicatorData& Sender) override { lstProgress.push_back(Sender.LoadingProgress()); }
};

// Calls on `market` play the calculation thread and PumpMessages plays the main side. Whatever is
// sent between two pumps waits together, and that is how the tests decide what gets merged.
class IndicatorResults : public TMainLoaderTest {
 protected:
  // The messages that adding the asset may cause are worked off here, so a test that checks
  // PendingCount sees only its own.
  IndicatorResults() : asset(market.AddStock("PETR4")) { PumpMessages(); }
  // The body runs before the members are destroyed, so `counter` is still alive when the manager
  // is told to let go of it. Every holder must have been requested from `asset`; holders of other
  // assets cannot be released here.
  ~IndicatorResults() override {
    for (TIndicatorData* holder : holders) asset.IndicatorManager().ReleaseIndicatorDataSerie(holder, &counter, true);
  }

  // Requests an average whose nDays is one more than the number of holders so far: 1 for the
  // first, 150 for the 150th. The differing parameter keeps the requests from being equal, so each
  // call stands for an indicator of its own.
  TIndicatorData& Holder() {
    TIndicatorDataRequest request{.Level = TSerieLevel::lvMinute,
                                  .nOffset = 1,
                                  .nFactor = 1,
                                  .itpIndicator = IndicatorType::itAverage,
                                  .lstParam = {IntParam("nDays", static_cast<std::int64_t>(holders.size() + 1))}};
    return *holders.emplace_back(asset.IndicatorManager().GetIndicatorDataSerie(std::move(request), &counter));
  }
  // Level, offset and factor must agree with the request in Holder(), since a whole result names
  // its series by them.
  TDataSerieIdentifier Serie() const { return {asset.AssetID(), TSerieLevel::lvMinute, 1, 1}; }
  void Whole(const TIndicatorData& holder, const TDoubleListArray& lines, bool bLastOnly = false) {
    market->AddIndicatorSerieSafe(Serie(), holder.ID(), static_cast<std::int32_t>(lines.at(0).size()), bLastOnly,
                                  IndicatorType::itAverage, lines);
  }
  // Takes the complete lines as they stand after the change, with the index of the one bar that
  // changed. As lines are aligned at their ends, bar 3 of {1, 2, 3, 4} and {20, 30, 40} is
  // position 3 in the first and 3 - (4 - 3) = 2 in the second.
  void Item(const TIndicatorData& holder, std::int32_t nItemIndex, const TDoubleListArray& lines,
            bool bLastOnly = false, bool bRobot = false) {
    market->AddIndicatorSerieItemSafe(asset.AssetID(), holder.ID(), bRobot, bLastOnly, nItemIndex, lines);
  }
  // The lines as they would be with bar n set to `value`, the lines counted from their ends.
  static TDoubleListArray Bar(std::vector<double> line, std::size_t n, double value) {
    // `line` is a copy, so the caller's vector keeps its old values for the next bar. An index
    // past its end throws instead of lengthening it.
    line.at(n) = value;
    return {line};
  }

  TAsset& asset;
  TDataCounter counter;
  // Filled by Holder() and by Attach, emptied by nobody: the destructor releases each entry once.
  std::vector<TIndicatorData*> holders;
};

TEST_F(IndicatorResults, AWholeResultAndItsLaterBarsArriveAsOneGroup) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2, 3}, {20, 30}});
  Item(holder, 3, {{1, 2, 3, 4}, {20, 30, 40}});
  // Bar 3 comes a second time before delivery, so 5 and 50 take the place of 4 and 40 and no fifth
  // value appears.
  Item(holder, 3, {{1, 2, 3, 5}, {20, 30, 50}});
  // Three calls lead to one message, because only the call that finds the store empty posts one.
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 1U);
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(1, 2, 3, 5));
  EXPECT_THAT(holder.Data()[1], ElementsAre(20, 30, 50));
  // The second line had two values against three when the whole result came, so it starts at 3 - 2
  // = 1. Appending bar 3 to both lines leaves that difference as it is.
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(0, 1));
  // A single entry of 0 shows that the whole result and its bars were announced together; separate
  // deliveries would have added a start at 3.
  EXPECT_THAT(counter.lstStarts, ElementsAre(0));

  // Bars alone leave the start of each line as the whole result said.
  Item(holder, 4, {{1, 2, 3, 5, 6}, {20, 30, 50, 60}});
  PumpMessages();
  EXPECT_THAT(holder.Data()[1], ElementsAre(20, 30, 50, 60));
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(0, 1));
}

TEST_F(IndicatorResults, ALaterWholeResultSupersedesWhatWaits) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2}});
  Item(holder, 2, {{1, 2, 3}});
  // Replaces both the first whole result and the bar 2 that was merged into it. Had the bar
  // outlived its result, the line would end with a third value, 3.
  Whole(holder, {{7, 8}});
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(7, 8));
  EXPECT_THAT(counter.lstStarts, ElementsAre(0));
}

// The fault that this mends: a bar at position 0 of a line was dropped when merged into a waiting whole result.
TEST_F(IndicatorResults, ABarAtTheStartOfALineReachesAWaitingWholeResult) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2, 3}, {20, 30}});
  Item(holder, 0, {{9, 2, 3}, {20, 30}});  // line 1 has no bar 0
  Item(holder, 1, {{9, 8, 3}, {70, 30}});  // bar 1 is at position 0 of line 1
  PumpMessages();
  // Bar 0 brings the 9 and bar 1 the 8, while bar 2 keeps the 3 of the whole result.
  EXPECT_THAT(holder.Data()[0], ElementsAre(9, 8, 3));
  EXPECT_THAT(holder.Data()[1], ElementsAre(70, 30));
}

TEST_F(IndicatorResults, ALineThatTheWaitingResultLacksIsAddedAndReported) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2}});
  Item(holder, 1, {{1, 3}, {4, 5}});
  PumpMessages();
  EXPECT_THAT(holder.Data(), ElementsAre(ElementsAre(1, 3), ElementsAre(4, 5)));
  // Expected counts the lines that the bar brought, 2, and Actual those of the result that waited,
  // 1. The mismatch is logged, not thrown, and the data still arrives.
  EXPECT_TRUE(log.Contains("TBaseDataLoader.AddIndicatorSerieItemSafe: " + asset.AssetID().ToString() +
                           " MainID=" + std::to_string(holder.ID()) + " | Serie Size Mismatch | Expected=2 Actual=1"));
}

TEST_F(IndicatorResults, ABarThatALineLacksIsRefusedToTheProducer) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2}}, true);
  // Bar 5 does not exist in a line of two values. The exception reaches the caller of the add at
  // once, and not the main side at delivery.
  EXPECT_THROW(Item(holder, 5, {{1, 2}}, true), EArgumentOutOfRangeException);
  // The store is still usable.
  Item(holder, 1, {{1, 4}}, true);
  PumpMessages();
  // In the last-value mode the holder gets the 4 alone, without the 1 before it.
  EXPECT_THAT(holder.Data()[0], ElementsAre(4));
}

TEST_F(IndicatorResults, InTheLastValueModesOnlyTheLatestValueTravels) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2, 3}, {}}, true);
  // Each repetition replaces the one that waits, so of 4, 5 and 6 only the last reaches the
  // holder. The second line stays empty throughout, which must not count as a bar that the line
  // lacks.
  for (const double value : {4.0, 5.0, 6.0}) Item(holder, 3, {{1, 2, 3, value}, {}}, true);
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(6));
  // The offsets are those of the whole result of three bars: its one travelling value sat at 3 - 1
  // = 2, and the empty line starts behind the last bar, at 3. The bars that were merged in do not
  // move them.
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(2, 3));
  Item(holder, 4, {{1, 2, 3, 6, 7}}, true);
  PumpMessages();
  // A bar without a waiting whole result also replaces the single value held, and does not append
  // to it.
  EXPECT_THAT(holder.Data()[0], ElementsAre(7));
}

// Rows waiting from bar 10, two of them, and then one more bar.
struct TRowCase {
  std::string name;
  // The third bar sent. It carries its own index as its value, so each delivered number tells
  // which call it came from.
  std::int32_t nBar;
  bool bRobot;
  std::vector<double> expected;  // bars 9 to 13 of line 0 once delivered; 0 for an old value
};

// With no whole result waiting, bars gather in rows of neighbouring indices. Bars 10 and 11 form
// one row, and the index of the third bar decides whether it extends that row, shortens it or
// opens another.
TEST_F(IndicatorResults, BarsWaitingInRowsAreFoldedByIndex) {
  const std::vector<TRowCase> cases{
      {"the next bar is appended", 12, false, {0, 10, 11, 12, 0}},
      {"an earlier bar cuts the rows after it", 11, false, {0, 10, 11, 0, 0}},
      {"the first bar again stands alone", 10, false, {0, 10, 0, 0, 0}},
      {"a robot's first bar again stands alone too", 10, true, {0, 10, 0, 0, 0}},
      {"a bar after a gap waits apart", 20, false, {0, 10, 11, 0, 0}},
  };
  for (const TRowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TIndicatorData& holder = Holder();
    // Bars 0 to 20, so that 20, the bar after the gap, is the last one the line has.
    const std::vector<double> old(21, 0.0);
    Whole(holder, {old});
    // The whole result has to be gone before the bars are sent; otherwise they would be merged
    // into it and no rows would form.
    PumpMessages();
    Item(holder, 10, Bar(old, 10, 10));
    // The line sent here still has 0 at bar 10, yet 10 is what arrives there: each call
    // contributes only the value at its own index.
    Item(holder, 11, Bar(old, 11, 11));
    // What waits for bar 11 changes too, so that a cut shows: the new row holds the bar's new value.
    Item(holder, c.nBar, Bar(old, c.nBar, c.nBar == 11 ? 11 : c.nBar), false, c.bRobot);
    // Drops the start at 0 that the whole result reported, leaving only what the rows cause.
    counter.lstStarts.clear();
    PumpMessages();
    EXPECT_THAT(std::vector(holder.Data()[0].begin() + 9, holder.Data()[0].begin() + 14), ElementsAreArray(c.expected));
    // Bar 20 lies outside the slice checked above, so the row after the gap needs a look of its
    // own.
    EXPECT_EQ(holder.Data()[0][20], c.nBar == 20 ? 20 : 0);
    // Even two rows, from 10 and from 20, are announced once, with the lowest bar that changed.
    EXPECT_THAT(counter.lstStarts, ElementsAre(10));
  }
}

// The limit of a batch counts indicators, not calls. The 300 calls below make 150 groups and
// arrive as 100 and 50; counted by calls, a batch would hold only 50 indicators.
TEST_F(IndicatorResults, EachIndicatorIsOneGroupAndAHundredGroupsMakeABatch) {
  std::vector<TIndicatorData*> many;
  for (int i = 0; i < 150; ++i) many.push_back(&Holder());
  for (TIndicatorData* holder : many) {
    Whole(*holder, {{1}});
    Item(*holder, 1, {{1, 2}});
  }
  const auto delivered = [&] {
    // Two values mean that the whole result and its bar are both there; a holder that had got the
    // whole result alone would have one and not be counted.
    return static_cast<int>(std::ranges::count_if(many, [](TIndicatorData* h) { return h->Count() == 2; }));
  };
  EXPECT_EQ(Batches(delivered), (std::vector{100, 50}));
  EXPECT_EQ(counter.lstStarts.size(), 150U);
}

TEST_F(IndicatorResults, ResultsOfAnAssetThatIsNotHeldAreDropped) {
  TIndicatorData& holder = Holder();
  // The holder's own ID is used on purpose: only the asset is unknown, so a delivery that went by
  // the ID alone would reach this holder and show in the checks.
  market->AddIndicatorSerieSafe({{"NOPE3", 'B'}, TSerieLevel::lvMinute, 1, 1}, holder.ID(), 1, false,
                                IndicatorType::itAverage, {{1}});
  market->AddIndicatorProgressSafe({"NOPE3", 'B'}, holder.ID(), 50);
  PumpMessages();
  EXPECT_EQ(holder.Count(), 0);
  EXPECT_TRUE(counter.lstProgress.empty());
}

TEST_F(IndicatorResults, OnlyTheLatestProgressOfAnIndicatorArrives) {
  TIndicatorData& holder = Holder();
  for (const int progress : {20, 40, 60}) market->AddIndicatorProgressSafe(asset.AssetID(), holder.ID(), progress);
  PumpMessages();
  // 60 % of the span of 90 on top of 10 gives 10 + 54 = 64. The earlier 20 and 40 would have shown
  // as 28 and 46.
  EXPECT_THAT(counter.lstProgress, ElementsAre(64));  // the holder shows 60 % between 10 and 100
}

// Readings are folded until the main side takes them: the extremes by their size, the actual value as it came.
TEST_F(IndicatorResults, AThermometerKeepsItsLargestReadingsAndItsLatest) {
  TIndicatorData& holder = Holder();
  // The zeros do not stand as extremes: the next reading is measured against this call's actual
  // value, -5. Were 0 kept as the smallest, the -2 could not replace it.
  market->AddMarketThermometer(asset.AssetID(), holder.ID(), 0, 0, -5);
  market->AddMarketThermometer(asset.AssetID(), holder.ID(), -2, 8, 3);   // |8| > |-5|; |-2| < |-5|
  market->AddMarketThermometer(asset.AssetID(), holder.ID(), -9, -7, 4);  // |-7| < |8|; |-9| > |-2|
  PumpMessages();
  // The lines are in another order than the arguments: first the actual value, the third argument
  // of the last call, then the extreme of largest size, 8, and then that of smallest size, -2.
  EXPECT_THAT(holder.Data(), ElementsAre(ElementsAre(4, 8, -2)));
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(0, 1, 2));
}

TEST_F(IndicatorResults, TheLatestSettlementPriceOfAnAssetArrives) {
  TAsset& future = market.AddFuture("WINFUT");
  TAdjustmentData* data = future.IndicatorManager().AdjustmentData();
  // Stops the test here if the future has no settlement data, as the checks below go through the
  // pointer.
  ASSERT_NE(data, nullptr);
  market->AddAdjustmentDataSafe(future.AssetID(), true, 120'000);
  // Price and preview flag travel as a pair: the later call replaces both, so the holder must not
  // show 121,000 still marked as a preview.
  market->AddAdjustmentDataSafe(future.AssetID(), false, 121'000);
  PumpMessages();
  EXPECT_EQ(data->Adjustment(), 121'000);
  EXPECT_FALSE(data->IsPreview());
}

// Alarms go 20 a message to the manager, which hands each to a holder that shows alarms: a holder of values is left
// as it was, and an alarm of an indicator that nobody holds changes nothing.
TEST_F(IndicatorResults, AlarmsAreHandedOverTwentyAMessage) {
  TIndicatorData& holder = Holder();
  for (int trigger = 0; trigger < 25; ++trigger) {
    // Each alarm has its own trigger, so none replaces another and 25 wait. The 20 for the held
    // indicator fill the first message; the five with an ID that nobody holds are left for the
    // second.
    market->AddNewAlarm({.AssetID = asset.AssetID(),
                         .nIndicatorID = trigger < 20 ? holder.ID() : holder.ID() + 1000,
                         .dPrice = 10,
                         .nTriggerId = trigger});
  }
  ASSERT_TRUE(RunOneMessage());
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 1U) << "five wait for the next message";
  ASSERT_TRUE(RunOneMessage());
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 0U);
  EXPECT_EQ(holder.Count(), 0);
  EXPECT_TRUE(counter.lstStarts.empty());
}

// An alarm of the same indicator, trigger and asset takes the place of the one that waits; others wait beside it.
TEST_F(IndicatorResults, AnAlarmThatWaitsTakesTheNewerOneOfItsTrigger) {
  TIndicatorData& holder = Holder();
  for (int repeat = 0; repeat < 25; ++repeat) {
    // The trigger keeps its default and only the price changes, from 10 to 34, so all 25 share one
    // key and a single alarm is left waiting.
    market->AddNewAlarm({.AssetID = asset.AssetID(), .nIndicatorID = holder.ID(), .dPrice = 10.0 + repeat});
  }
  ASSERT_TRUE(RunOneMessage());
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 0U) << "one alarm waited";

  for (int trigger = 0; trigger < 25; ++trigger) {
    const TAssetIdentifier other{trigger % 2 ? "VALE3" : "PETR4", 'B'};
    // Neighbouring passes share a trigger but not an asset: 0 and 1 both give trigger 0, and 24
    // gives trigger 12 alone. Without the asset in the key only 13 alarms would wait, and one
    // message of 20 would take them all.
    market->AddNewAlarm({.AssetID = other, .nIndicatorID = holder.ID(), .dPrice = 10, .nTriggerId = trigger / 2});
  }
  ASSERT_TRUE(RunOneMessage());
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 1U) << "13 triggers, told apart by their asset: 25 alarms waited";
  ASSERT_TRUE(RunOneMessage());
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 0U);
}

// Trade-flow results.

class FlowResults : public IndicatorResults {
 protected:
  // The holder is noted before the cast, so the fixture releases it even when the manager made
  // another type and the cast throws std::bad_cast. The request has no parameters, so a second
  // call for the same type asks for the same indicator.
  template <class Holder>
  Holder& Attach(IndicatorType type) {
    TIndicatorData* holder = asset.IndicatorManager().GetIndicatorDataSerie(
        {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = type}, &counter);
    holders.push_back(holder);
    return dynamic_cast<Holder&>(*holder);
  }
  // Each holder is kept with its asset, because the fixture's destructor releases through `asset`
  // only and these may belong to another.
  std::vector<std::pair<TAsset*, TIndicatorData*>> attached;  // released by the test that attached them

  // Reduces the price rows to pairs, which the matchers can compare directly, and leaves the other
  // fields of a row out of the check.
  static std::vector<std::pair<double, std::int64_t>> Rows(const CandleAgressorRec& candle) {
    std::vector<std::pair<double, std::int64_t>> rows;
    for (const CandlePriceRec& row : candle.lstPrices) rows.emplace_back(row.dPrice, row.nQtd);
    return rows;
  }
};

TEST_F(FlowResults, CandleChangesFoldIntoOneEntryPerCandleAfterTheWholeResult) {
  auto& holder = Attach<TCandleAgressorData>(IndicatorType::itCandleAgressor);
  const auto partial = [&](std::int32_t k, std::int64_t saldo, CandlePriceRecArray prices) {
    market->AddCandleAgressorPartialSafe(asset.AssetID(), holder.ID(), k, prices,
                                         CandleAgressorRec{.nSaldoQtd = saldo});
  };
  market->AddCandleAgressorFullSafe(asset.AssetID(), holder.ID(), std::vector<CandleAgressorRec>(8));
  partial(7, 1, {{.dPrice = 10.00, .nQtd = 1}, {.dPrice = 10.01, .nQtd = 1}});
  // Rows are merged by price while the candle's totals are replaced: 10.01 goes from 1 to 5, 10.00
  // stays from the first change, and the balance becomes 2.
  partial(7, 2, {{.dPrice = 10.01, .nQtd = 5}});
  // The whole result has candles 0 to 7, so index 8 is one past its end and appends a ninth.
  partial(8, 3, {{.dPrice = 10.00, .nQtd = 4}});
  PumpMessages();
  ASSERT_EQ(holder.Candles().size(), 9U);
  EXPECT_EQ(holder.Candles()[7].nSaldoQtd, 2);
  EXPECT_THAT(Rows(holder.Candles()[7]), ElementsAre(std::pair(10.00, 1), std::pair(10.01, 5)));
  EXPECT_EQ(holder.Candles()[8].nSaldoQtd, 3);
  EXPECT_THAT(counter.lstStarts, ElementsAre(0));

  // A second whole result before the main thread runs drops the first one and every change.
  market->AddCandleAgressorFullSafe(asset.AssetID(), holder.ID(), std::vector<CandleAgressorRec>(3));
  partial(1, 9, {});
  market->AddCandleAgressorFullSafe(asset.AssetID(), holder.ID(), std::vector<CandleAgressorRec>(2));
  PumpMessages();
  ASSERT_EQ(holder.Candles().size(), 2U);
  // Candle 1 exists in both whole results, so the 9 would show here if the change had survived the
  // second one.
  EXPECT_EQ(holder.Candles()[1].nSaldoQtd, 0);
}

TEST_F(FlowResults, ATimelineUpdateSupersedesTheUpdatesFromItsIndexOn) {
  auto& holder = Attach<TAgentAssetTimelineData>(IndicatorType::itAgentAssetTimeLine);
  const auto rows = [](double price) { return std::vector{TimeRec{.dPrice = price}}; };
  market->AddAgentAssetTimelineFullSafe(asset.AssetID(), holder.ID(), std::vector<TimeRec>(10), {});
  PumpMessages();
  // The price of each row is its index, which tells afterwards whose row survived.
  for (const int index : {3, 5, 9})
    market->AddAgentAssetTimelinePartialSafe(asset.AssetID(), holder.ID(), index, rows(index), {});
  // Index 5 comes again and removes the waiting updates at 5 and 9, while the one at 3 stays
  // because it lies before.
  market->AddAgentAssetTimelinePartialSafe(asset.AssetID(), holder.ID(), 5, rows(55), {});
  PumpMessages();
  std::vector<double> prices;
  for (const TimeRec& row : holder.TimeRows()) prices.push_back(row.dPrice);
  // The update at 3 leaves rows 0 to 2 plus its own, and the one at 5 then follows at position 4.
  // A surviving update at 9 would have added a sixth row.
  EXPECT_THAT(prices, ElementsAre(0, 0, 0, 3, 55));
}

TEST_F(FlowResults, AWaitingPriceTakesTheNewerRowAndOnlyTheLatestPowerMeterArrives) {
  auto& profile = Attach<TVolumeProfileData>(IndicatorType::itVolumeProfile);
  VolumeProfileRec day;
  day.lstPrices = {{.curPrice = 10.00}, {.curPrice = 10.01}};
  market->AddVolumeProfileFullSafe(asset.AssetID(), profile.ID(), {day});
  PumpMessages();
  market->AddVolumeProfilePartialSafe(asset.AssetID(), profile.ID(), 0, 0, 0, 10.00, 5, 0,
                                      {{.curPrice = 10.00, .nQtd = 5}, {.curPrice = 10.01, .nQtd = 1}});
  // Brings no row for 10.00, so that price keeps the 5 from the call before, while 10.01 goes from
  // 1 to 9 and the maximum moves with it.
  market->AddVolumeProfilePartialSafe(asset.AssetID(), profile.ID(), 0, 0, 0, 10.01, 9, 0,
                                      {{.curPrice = 10.01, .nQtd = 9}});
  counter.lstStarts.clear();
  PumpMessages();
  const VolumeProfileRec& held = profile.Profiles().back();
  EXPECT_EQ(held.lstPrices[0].nQtd, 5);
  EXPECT_EQ(held.lstPrices[1].nQtd, 9);
  EXPECT_EQ(held.nQtdMax, 9);
  EXPECT_EQ(held.nQtdMaxPrice, 10.01);

  auto& meter = Attach<TPowerMeterData>(IndicatorType::itPowerMeter);
  market->AddPowerMeterFullSafe(asset.AssetID(), meter.ID(), 1, 2, 3, 4, 5, 6);
  market->AddPowerMeterFullSafe(asset.AssetID(), meter.ID(), 10, 20, 30, 40, 50, 60);
  counter.lstStarts.clear();
  PumpMessages();
  EXPECT_EQ(meter.AgressorSellNeg(), 40);
  // Two readings were sent and one start is reported: the second replaced the first as a whole,
  // with no merging of single fields.
  EXPECT_THAT(counter.lstStarts, ElementsAre(0));
}

// Two partial results wait: the first with rows at both prices, the second, newer, with a row at 10.00 alone or at
// both. The holder ends with the second's statistics however the rows fall. The fault that this mends: the volume
// profile gave them only to the entry whose price matched, which the other entry then overrode; the market profile
// gave them to no entry at all when every price matched.
TEST_F(FlowResults, ANewerPartialProfileReplacesTheStatisticsThatWait) {
  for (const bool bBothPrices : {false, true}) {
    SCOPED_TRACE(bBothPrices ? "every price waits" : "one price waits");
    auto& volume = Attach<TVolumeProfileData>(IndicatorType::itVolumeProfile);
    VolumeProfileRec day;
    day.lstPrices = {{.curPrice = 10.00}, {.curPrice = 10.01}};
    market->AddVolumeProfileFullSafe(asset.AssetID(), volume.ID(), {day});
    // Delivered first, so that the two partial results below wait on their own and are not merged
    // into a waiting whole one. It also resets the profile for the second pass.
    PumpMessages();
    market->AddVolumeProfilePartialSafe(asset.AssetID(), volume.ID(), 1, 1, 1, 10.00, 5, Day(17, 10),
                                        {{.curPrice = 10.00, .nQtd = 5}, {.curPrice = 10.01, .nQtd = 1}});
    std::vector<VolumePriceRec> newer{{.curPrice = 10.00, .nQtd = 7}};
    if (bBothPrices) newer.push_back({.curPrice = 10.01, .nQtd = 3});
    market->AddVolumeProfilePartialSafe(asset.AssetID(), volume.ID(), 2, 3, 4, 10.01, 9, Day(17, 11), newer);
    PumpMessages();
    const VolumeProfileRec& held = volume.Profiles().back();
    EXPECT_EQ(held.lstPrices[0].nQtd, 7);
    // Without a newer row at 10.01 the quantity of the older partial result remains, though every
    // statistic checked below already comes from the newer one.
    EXPECT_EQ(held.lstPrices[1].nQtd, bBothPrices ? 3 : 1);
    EXPECT_EQ(held.nQtdMax, 9);
    EXPECT_EQ(held.nQtdMaxPrice, 10.01);
    EXPECT_EQ(held.dAgentAvgPrice, 2);
    EXPECT_EQ(held.dAgentBalance, 3);
    EXPECT_EQ(held.dAgentVolume, 4);
    EXPECT_EQ(held.dtLastTrade, Day(17, 11));

    auto& tpo = Attach<TTPOProfileData>(IndicatorType::itTPOProfile);
    MarketProfileRec session{.lstPrices = {{.curPrice = 10.00}, {.curPrice = 10.01}}};
    market->AddMarketProfileFullSafe(asset.AssetID(), tpo.ID(), {session});
    PumpMessages();
    market->AddMarketProfilePartialSafe(asset.AssetID(), tpo.ID(), 1, 1, 1, 1, 1, 10.00, 10.00, 3,
                                        {{.curPrice = 10.00, .nTPO = 1}, {.curPrice = 10.01, .nTPO = 1}});
    std::vector<MarketPriceRec> rows{{.curPrice = 10.00, .nTPO = 2}};
    if (bBothPrices) rows.push_back({.curPrice = 10.01, .nTPO = 3});
    // The first five arguments end up as the IB upper, IB lower, VAH, POC and VAL indices,
    // followed by the close; the number before the rows is the maximum value.
    market->AddMarketProfilePartialSafe(asset.AssetID(), tpo.ID(), 5, 4, 3, 2, 1, 10.01, 10.00, 4, rows);
    PumpMessages();
    const MarketProfileRec& shown = tpo.Profiles().back();
    EXPECT_EQ(shown.lstPrices[0].nTPO, 2);
    EXPECT_EQ(shown.lstPrices[1].nTPO, bBothPrices ? 3 : 1);
    EXPECT_EQ(shown.nIBUpperIndex, 5);
    EXPECT_EQ(shown.nIBLowerIndex, 4);
    EXPECT_EQ(shown.nVAHIndex, 3);
    EXPECT_EQ(shown.nPOCIndex, 2);
    EXPECT_EQ(shown.nVALIndex, 1);
    EXPECT_EQ(shown.curClose, 10.01);
    EXPECT_EQ(shown.curMaxValue, 4);
  }
}

TEST_F(FlowResults, ALargeOrderJoinsAWaitingWholeList) {
  auto& holder = Attach<TBoletadaData>(IndicatorType::itBoletada);
  market->AddBoletadaFullSafe(asset.AssetID(), holder.ID(), std::vector<BoletadaRec>(2));
  market->AddBoletadaPartialSafe(asset.AssetID(), holder.ID(), 1, {.nQtd = 10});
  // Index 2 equals the length of the waiting list and is appended; index 1 above overwrites an
  // entry. An index beyond the end would leave a gap.
  market->AddBoletadaPartialSafe(asset.AssetID(), holder.ID(), 2, {.nQtd = 20});
  PumpMessages();
  ASSERT_EQ(holder.Boletadas().size(), 3U);
  EXPECT_EQ(holder.Boletadas()[1].nQtd, 10);
  EXPECT_EQ(holder.Boletadas()[2].nQtd, 20);
  EXPECT_THAT(counter.lstStarts, ElementsAre(0));
}

// Runs a test's own code inside each delivery, which allows the clock to move in the middle of a
// message. OnData must be set before anything is delivered, as calling an empty std::function
// throws.
class TClockListener final : public IIndicatorDataNotifiable {
 public:
  std::function<void()> OnData;
  void OnNewData(TIndicatorData&, std::int32_t) override { OnData(); }
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  void OnLoadingProgress(TIndicatorData&) override {}
};

TEST_F(FlowResults, StructureResultsArriveAHundredOrThreeHundredMillisecondsAMessage) {
  auto& holder = Attach<TSMCData>(IndicatorType::itSMC);
  int nDelivered = 0;
  TClockListener slow;
  slow.OnData = [&] { ++nDelivered; };
  holder.AddSubscriber(&slow);
  const auto send = [&](int count) {
    for (int i = 0; i < count; ++i) {
      // The i-th result has i + 1 swings, so the number held at the end tells which came last. All
      // 250 belong to one indicator and each is delivered: here a newer result does not replace
      // the one that waits.
      market->AddSMCFullSafe(
          {.AssetID = asset.AssetID(), .nID = holder.ID(), .arSwings = std::vector<TSMCSwingPoint>(i + 1)});
    }
  };
  send(250);
  // A result for an asset that is not held reaches no listener and so leaves the batch sizes below
  // unchanged.
  market->AddSMCFullSafe({.AssetID = {"NOPE3", 'B'}, .nID = holder.ID()});
  EXPECT_EQ(Batches([&] { return nDelivered; }), (std::vector{100, 100, 50}));
  EXPECT_EQ(holder.Swings().size(), 250U);

  // A run that has used 300 ms takes no further result.
  slow.OnData = [&] {
    ++nDelivered;
    // Each delivery seems to take 150 ms. After two the run has used 300, so the third result is
    // left for the next message and the batches are 2 and 1.
    clock_control::Advance(std::chrono::milliseconds(150));
  };
  nDelivered = 0;
  send(3);
  EXPECT_EQ(Batches([&] { return nDelivered; }), (std::vector{2, 1}));
  // `slow` is a local, while the holder is released only by the fixture's destructor; without this
  // the holder would keep a pointer to a listener that is gone.
  holder.RemoveSubscriber(&slow);
}

// A data manager that refuses what a delivery may ask of it on its way: a recalculation, the end of a subscription.
class TRefusingDataManager final : public TIdleDataManager {
 public:
  void RefreshIndicator(const TAssetIdentifier&, std::int32_t) override { throw Exception("refused"); }
  void UnrequestAdjustmentData(const TAssetIdentifier&) override { throw Exception("refused"); }
};

// Producers wake a handler only for a store that was empty, so a handler whose delivery ends in an exception must
// wake itself again for what still waits. In each case the delivery for the first asset throws, and a result for the
// second waits behind it.
struct TThrowCase {
  const char* strName;
  // Sends both and gives what tells that the second one arrived.
  std::function<std::function<bool()>(TAsset& first, TAsset& second)> send;
};

TEST_F(FlowResults, EachHandlerWakesAgainAfterADeliveryThatThrows) {
  // It is not handed to anything here, so it takes effect by existing and has to outlive every
  // delivery in the loop below.
  const TRefusingDataManager refusing;
  // Equal to nothing, not even itself, so a row with this price cannot be matched to one that is
  // held.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // The holder type appears only in the return type and cannot be deduced, which is why the cases
  // below spell out operator().
  const auto attach = [&]<class Holder>(TAsset& on, IndicatorType type) -> Holder& {
    TIndicatorData* holder = on.IndicatorManager().GetIndicatorDataSerie(
        {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = type}, &counter);
    attached.emplace_back(&on, holder);
    return dynamic_cast<Holder&>(*holder);
  };
  const std::vector<TThrowCase> cases{
      {"candles by aggressor: a row without a price",
       [&](TAsset& first, TAsset& second) -> std::function<bool()> {
         auto& failing = attach.operator()<TCandleAgressorData>(first, IndicatorType::itCandleAgressor);
         auto& next = attach.operator()<TCandleAgressorData>(second, IndicatorType::itCandleAgressor);
         // The failing result must be sent before the good one: if the second asset were delivered
         // first, its arrival would not show that the handler woke again.
         market->AddCandleAgressorPartialSafe(first.AssetID(), failing.ID(), 0, {{.dPrice = nan}}, {});
         market->AddCandleAgressorFullSafe(second.AssetID(), next.ID(), std::vector<CandleAgressorRec>(3));
         return [&next] { return next.Candles().size() == 3; };
       }},
      {"trade detector: a row without a price",
       [&](TAsset& first, TAsset& second) -> std::function<bool()> {
         auto& failing = attach.operator()<TTradeDetectorData>(first, IndicatorType::itTradeDetectorPrice);
         auto& next = attach.operator()<TTradeDetectorData>(second, IndicatorType::itTradeDetectorPrice);
         market->AddTradeDetectorPartialSafe(first.AssetID(), failing.ID(), 0, {{.dPrice = nan}}, {});
         market->AddTradeDetectorFullSafe(second.AssetID(), next.ID(), std::vector<CandleDetectorRec>(3));
         return [&next] { return next.Candles().size() == 3; };
       }},
      {"volume profile: a row without a price",
       [&](TAsset& first, TAsset& second) -> std::function<bool()> {
         auto& failing = attach.operator()<TVolumeProfileData>(first, IndicatorType::itVolumeProfile);
         auto& next = attach.operator()<TVolumeProfileData>(second, IndicatorType::itVolumeProfile);
         VolumeProfileRec day;
         day.lstPrices = {{.curPrice = 10.00}};
         market->AddVolumeProfileFullSafe(first.AssetID(), failing.ID(), {day});
         market->AddVolumeProfilePartialSafe(first.AssetID(), failing.ID(), 0, 0, 0, 0, 0, 0, {{.curPrice = nan}});
         market->AddVolumeProfileFullSafe(second.AssetID(), next.ID(), {day, day});
         return [&next] { return next.Profiles().size() == 2; };
       }},
      {"market profile: a row without a price",
       [&](TAsset& first, TAsset& second) -> std::function<bool()> {
         auto& failing = attach.operator()<TTPOProfileData>(first, IndicatorType::itTPOProfile);
         auto& next = attach.operator()<TTPOProfileData>(second, IndicatorType::itTPOProfile);
         const MarketProfileRec session{.lstPrices = {{.curPrice = 10.00}}};
         market->AddMarketProfileFullSafe(first.AssetID(), failing.ID(), {session});
         market->AddMarketProfilePartialSafe(first.AssetID(), failing.ID(), 0, 0, 0, 0, 0, 0, 0, 0,
                                             {{.curPrice = nan}});
         market->AddMarketProfileFullSafe(second.AssetID(), next.ID(), {session, session});
         return [&next] { return next.Profiles().size() == 2; };
       }},
      {"agent timeline: an agent twice",
       [&](TAsset& first, TAsset& second) -> std::function<bool()> {
         auto& failing = attach.operator()<TAgentAssetTimelineData>(first, IndicatorType::itAgentAssetTimeLine);
         auto& next = attach.operator()<TAgentAssetTimelineData>(second, IndicatorType::itAgentAssetTimeLine);
         // Both entries carry the ID 7, and a list with an agent twice makes the delivery throw.
         market->AddAgentAssetTimelineFullSafe(first.AssetID(), failing.ID(), {}, {{.nAgentID = 7}, {.nAgentID = 7}});
         market->AddAgentAssetTimelineFullSafe(second.AssetID(), next.ID(), std::vector<TimeRec>(4), {});
         return [&next] { return next.TimeRows().size() == 4; };
       }},
      {"large orders: a gap whose recalculation is refused",
       [&](TAsset& first, TAsset& second) -> std::function<bool()> {
         auto& failing = attach.operator()<TBoletadaData>(first, IndicatorType::itBoletada);
         auto& next = attach.operator()<TBoletadaData>(second, IndicatorType::itBoletada);
         // The holder has no orders yet, so index 5 leaves 0 to 4 missing. That gap makes it ask
         // for a recalculation, which TRefusingDataManager answers with an exception.
         market->AddBoletadaPartialSafe(first.AssetID(), failing.ID(), 5, {.nQtd = 1});
         market->AddBoletadaFullSafe(second.AssetID(), next.ID(), std::vector<BoletadaRec>(3));
         return [&next] { return next.Boletadas().size() == 3; };
       }},
      {"settlement prices: the end of a subscription is refused",
       [&](TAsset&, TAsset&) -> std::function<bool()> {
         TAsset& future = market.AddFuture("WINFUT");
         TAsset& dollar = market.AddFuture("WDOFUT");
         PumpMessages();
         // The price is not a preview, and with a final price the subscription is no longer
         // needed; ending it is what gets refused.
         market->AddAdjustmentDataSafe(future.AssetID(), false, 120'000);
         market->AddAdjustmentDataSafe(dollar.AssetID(), false, 5'000);
         TAdjustmentData* data = dollar.IndicatorManager().AdjustmentData();
         // The second price is final as well, so its delivery may meet the same refusal. The check
         // therefore also relies on the price being stored before the subscription is ended.
         return [data] { return data && data->Adjustment() == 5'000; };
       }},
  };
  TAsset& other = market.AddStock("VALE3");
  PumpMessages();
  for (const TThrowCase& c : cases) {
    SCOPED_TRACE(c.strName);
    // Clears what earlier cases logged, so the entry looked for below can only come from this one.
    log.Take();
    // The sending itself must not throw, as nothing here catches it; the exception belongs to the
    // delivery, inside PumpMessages.
    const std::function<bool()> delivered = c.send(asset, other);
    PumpMessages();
    EXPECT_TRUE(delivered());
    // Without this check a case whose first delivery went through would pass and say nothing about
    // waking again.
    EXPECT_TRUE(log.Contains("TBaseDataLoader.ProcessMessage (")) << "the first delivery threw: " << log.Text();
  }
  // Comes after the loop because the returned functions refer to these holders, and before the
  // test ends because `attached` is not covered by the destructor.
  for (auto [on, holder] : attached) on->IndicatorManager().ReleaseIndicatorDataSerie(holder, &counter, true);
}

}  // namespace
}  // namespace velmar::test
