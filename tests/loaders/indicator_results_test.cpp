// Indicator results on their way from the calculation thread to the holders of the main side: what waits is merged,
// and each indicator's results arrive as one group.
#include <gmock/gmock.h>

#include <cmath>

#include "assets/adjustment_data.h"
#include "core/guarded.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "loaders/indicator_result_store.h"
#include "main_loader_fixture.h"
#include "support/bar_calc_serie.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class TDataCounter final : public IIndicatorDataNotifiable {
 public:
  std::vector<std::int32_t> lstStarts;
  std::vector<std::int32_t> lstProgress;

  void OnNewData(TIndicatorData&, std::int32_t nIndex) override { lstStarts.push_back(nIndex); }
  void OnNewColor(TIndicatorData&, std::int32_t) override {}
  void OnNewWidth(TIndicatorData&, std::int32_t) override {}
  void OnLoadingProgress(TIndicatorData& Sender) override { lstProgress.push_back(Sender.LoadingProgress()); }
};

class IndicatorResults : public TMainLoaderTest {
 protected:
  IndicatorResults() : asset(market.AddStock("PETR4")) { PumpMessages(); }
  ~IndicatorResults() override {
    for (TIndicatorData* holder : holders) asset.IndicatorManager().ReleaseIndicatorDataSerie(holder, &counter, true);
  }

  TIndicatorData& Holder() {
    TIndicatorDataRequest request{.Level = TSerieLevel::lvMinute,
                                  .nOffset = 1,
                                  .nFactor = 1,
                                  .itpIndicator = IndicatorType::itAverage,
                                  .lstParam = {IntParam("nDays", static_cast<std::int64_t>(holders.size() + 1))}};
    return *holders.emplace_back(asset.IndicatorManager().GetIndicatorDataSerie(std::move(request), &counter));
  }
  TDataSerieIdentifier Serie() const { return {asset.AssetID(), TSerieLevel::lvMinute, 1, 1}; }
  void Whole(const TIndicatorData& holder, const TDoubleListArray& lines, bool bLastOnly = false) {
    market->AddIndicatorSerieSafe(Serie(), holder.ID(), static_cast<std::int32_t>(lines.at(0).size()), bLastOnly,
                                  IndicatorType::itAverage, lines);
  }
  void Item(const TIndicatorData& holder, std::int32_t nItemIndex, const TDoubleListArray& lines,
            bool bLastOnly = false, bool bRobot = false) {
    market->AddIndicatorSerieItemSafe(asset.AssetID(), holder.ID(), bRobot, bLastOnly, nItemIndex, lines);
  }
  // The lines as they would be with bar n set to `value`, the lines counted from their ends.
  static TDoubleListArray Bar(std::vector<double> line, std::size_t n, double value) {
    line.at(n) = value;
    return {line};
  }

  TAsset& asset;
  TDataCounter counter;
  std::vector<TIndicatorData*> holders;
};

TEST_F(IndicatorResults, AWholeResultAndItsLaterBarsArriveAsOneGroup) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2, 3}, {20, 30}});
  Item(holder, 3, {{1, 2, 3, 4}, {20, 30, 40}});
  Item(holder, 3, {{1, 2, 3, 5}, {20, 30, 50}});
  EXPECT_EQ(TMessageLoop::Current().PendingCount(), 1U);
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(1, 2, 3, 5));
  EXPECT_THAT(holder.Data()[1], ElementsAre(20, 30, 50));
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(0, 1));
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
  EXPECT_THAT(holder.Data()[0], ElementsAre(9, 8, 3));
  EXPECT_THAT(holder.Data()[1], ElementsAre(70, 30));
}

TEST_F(IndicatorResults, ALineThatTheWaitingResultLacksIsAddedAndReported) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2}});
  Item(holder, 1, {{1, 3}, {4, 5}});
  PumpMessages();
  EXPECT_THAT(holder.Data(), ElementsAre(ElementsAre(1, 3), ElementsAre(4, 5)));
  EXPECT_TRUE(log.Contains("TBaseDataLoader.AddIndicatorSerieItemSafe: " + asset.AssetID().ToString() +
                           " MainID=" + std::to_string(holder.ID()) + " | Serie Size Mismatch | Expected=2 Actual=1"));
}

TEST_F(IndicatorResults, ABarThatALineLacksIsRefusedToTheProducer) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2}}, true);
  EXPECT_THROW(Item(holder, 5, {{1, 2}}, true), EArgumentOutOfRangeException);
  // The store is still usable.
  Item(holder, 1, {{1, 4}}, true);
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(4));
}

TEST_F(IndicatorResults, InTheLastValueModesOnlyTheLatestValueTravels) {
  TIndicatorData& holder = Holder();
  Whole(holder, {{1, 2, 3}, {}}, true);
  for (const double value : {4.0, 5.0, 6.0}) Item(holder, 3, {{1, 2, 3, value}, {}}, true);
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(6));
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(2, 3));
  Item(holder, 4, {{1, 2, 3, 6, 7}}, true);
  PumpMessages();
  EXPECT_THAT(holder.Data()[0], ElementsAre(7));
}

// Rows waiting from bar 10, two of them, and then one more bar.
struct TRowCase {
  std::string name;
  std::int32_t nBar;
  bool bRobot;
  std::vector<double> expected;  // bars 9 to 13 of line 0 once delivered; 0 for an old value
};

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
    const std::vector<double> old(21, 0.0);
    Whole(holder, {old});
    PumpMessages();
    Item(holder, 10, Bar(old, 10, 10));
    Item(holder, 11, Bar(old, 11, 11));
    // What waits for bar 11 changes too, so that a cut shows: the new row holds the bar's new value.
    Item(holder, c.nBar, Bar(old, c.nBar, c.nBar == 11 ? 11 : c.nBar), false, c.bRobot);
    counter.lstStarts.clear();
    PumpMessages();
    EXPECT_THAT(std::vector(holder.Data()[0].begin() + 9, holder.Data()[0].begin() + 14), ElementsAreArray(c.expected));
    EXPECT_EQ(holder.Data()[0][20], c.nBar == 20 ? 20 : 0);
    EXPECT_THAT(counter.lstStarts, ElementsAre(10));
  }
}

TEST_F(IndicatorResults, EachIndicatorIsOneGroupAndAHundredGroupsMakeABatch) {
  std::vector<TIndicatorData*> many;
  for (int i = 0; i < 150; ++i) many.push_back(&Holder());
  for (TIndicatorData* holder : many) {
    Whole(*holder, {{1}});
    Item(*holder, 1, {{1, 2}});
  }
  const auto delivered = [&] {
    return static_cast<int>(std::ranges::count_if(many, [](TIndicatorData* h) { return h->Count() == 2; }));
  };
  EXPECT_EQ(Batches(delivered), (std::vector{100, 50}));
  EXPECT_EQ(counter.lstStarts.size(), 150U);
}

TEST_F(IndicatorResults, ResultsOfAnAssetThatIsNotHeldAreDropped) {
  TIndicatorData& holder = Holder();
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
  EXPECT_THAT(counter.lstProgress, ElementsAre(64));  // the holder shows 60 % between 10 and 100
}

// Readings are folded until the main side takes them: the extremes by their size, the actual value as it came.
TEST_F(IndicatorResults, AThermometerKeepsItsLargestReadingsAndItsLatest) {
  TIndicatorData& holder = Holder();
  market->AddMarketThermometer(asset.AssetID(), holder.ID(), 0, 0, -5);
  market->AddMarketThermometer(asset.AssetID(), holder.ID(), -2, 8, 3);   // |8| > |-5|; |-2| < |-5|
  market->AddMarketThermometer(asset.AssetID(), holder.ID(), -9, -7, 4);  // |-7| < |8|; |-9| > |-2|
  PumpMessages();
  EXPECT_THAT(holder.Data(), ElementsAre(ElementsAre(4, 8, -2)));
  EXPECT_THAT(holder.IndicatorOffsets(), ElementsAre(0, 1, 2));
}

TEST_F(IndicatorResults, TheLatestSettlementPriceOfAnAssetArrives) {
  TAsset& future = market.AddFuture("WINFUT");
  TAdjustmentData* data = future.IndicatorManager().AdjustmentData();
  ASSERT_NE(data, nullptr);
  market->AddAdjustmentDataSafe(future.AssetID(), true, 120'000);
  market->AddAdjustmentDataSafe(future.AssetID(), false, 121'000);
  PumpMessages();
  EXPECT_EQ(data->Adjustment(), 121'000);
  EXPECT_FALSE(data->IsPreview());
}

// Producers wake the handler only for an empty store, so a handler that ends in an exception still wakes for the rest.
TEST_F(IndicatorResults, AStoreWakesItsHandlerAgainAfterAThrow) {
  std::vector<int> handled;
  std::function<void()> drain;
  const TMessageWindow window([&](TMessage&) { Guarded(drain, [](const std::string&) {}); });
  TIndicatorResultStore<int> store(window.Handle(), WM_INDICATOR_SERIE);
  drain = [&] {
    const TResendOnExit resend(store);
    while (auto item = store.TakeFirst()) {
      if (*item == 1) throw Exception("refused");
      handled.push_back(*item);
    }
  };
  for (int item = 1; item <= 3; ++item) store.Edit([&](auto& entries) { entries.push_back(item); });
  PumpMessages();
  EXPECT_THAT(handled, ElementsAre(2, 3));
}

}  // namespace
}  // namespace velmar::test
