// The main side's result holders and their manager: merging results, listeners, progress, the library interface, and
// holders that wait to be freed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "assets/custom_asset.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/exchange_manager.h"
#include "model/session/result_codes.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// Writes each call down as text, in order, so a test can compare kind, index and sequence in one
// assertion. OnData and bThrow let a test make the listener slow or failing.
class TRecordingHolderListener final : public IIndicatorDataNotifiable {
 public:
  std::vector<std::string> lstCalls;
  bool bThrow = false;
  // Starts as an empty lambda rather than an empty std::function, which would throw
  // std::bad_function_call when OnNewData calls it.
  std::function<void()> OnData = [] {};

  void OnNewData(TIndicatorData&, std::int32_t nIndex) override {
    // The entry is made before OnData runs and before the throw, so a failing call is recorded
    // too.
    lstCalls.push_back("data " + std::to_string(nIndex));
    OnData();
    if (bThrow) throw Exception("listener failed");
  }
  void OnNewColor(TIndicatorData&, std::int32_t nIndex) override {
    lstCalls.push_back("color " + std::to_string(nIndex));
  }
  void OnNewWidth(TIndicatorData&, std::int32_t nIndex) override {
    lstCalls.push_back("width " + std::to_string(nIndex));
  }
  void OnLoadingProgress(TIndicatorData& Sender) override {
    // The progress is read from the sender during the call, so the text also shows that the holder
    // stored the new value before it notified.
    lstCalls.push_back("progress " + std::to_string(Sender.LoadingProgress()));
  }
};

class TRecordingLibraryListener final : public ILibraryIndicatorNotifiable {
 public:
  std::vector<std::string> lstCalls;
  void OnNewData(ILibraryIndicatorData&, std::int32_t nIndex) override {
    lstCalls.push_back("data " + std::to_string(nIndex));
  }
  void OnLoadingProgress(ILibraryIndicatorData&) override { lstCalls.push_back("progress"); }
};

// Members are built in the order of their declaration: the exchanges and holidays come before the
// sessions that are constructed with them, and the asset comes last because it needs the exchanges
// and the sessions. Destruction runs the other way, so the log capture outlives them all.
class IndicatorHolders : public testing::Test {
 protected:
  // Every request carries the ID -1, so tests that deliver through a manager take the ID from the
  // holder they got back. Two calls with equal arguments give equal requests, which the tests of
  // shared and returning holders rely on.
  TIndicatorDataRequest Request(TSerieLevel level = TSerieLevel::lvMinute, std::int32_t offset = 1,
                                IndicatorType type = IndicatorType::itAverage) {
    return {.nID = -1, .Level = level, .nOffset = offset, .nFactor = 1, .itpIndicator = type};
  }
  // The braced return builds the holder directly in the caller's variable, with no copy or move of
  // it.
  TIndicatorData Holder(TSerieLevel level = TSerieLevel::lvMinute) { return {m_Asset, nullptr, Request(level)}; }
  // Serie is ordered by line, then item: {{1, 2}, {10, 20}} is two lines of two items.
  static IndicatorResultRec Whole(TDoubleListArray lines) { return {.nID = 1, .Serie = std::move(lines)}; }
  static IndicatorResultRec Items(std::int32_t nIndex, std::vector<std::vector<double>> rows) {
    return {.nID = 1, .arCotacao = std::move(rows), .nValueIndex = nIndex};
  }

  // An asset of the main side, without a quote.
  class TTestAsset final : public TCustomAsset {
   public:
    using TCustomAsset::TCustomAsset;
    TCustomAssetQuote* GetAssetQuote() const override { return nullptr; }
  };

  TLogCapture m_Log;
  TExchangeManager m_Exchanges;
  THolidayManager m_Holidays;
  class TSessions final : public TCustomAfterDateManager {
   public:
    using TCustomAfterDateManager::TCustomAfterDateManager;
    TDateTime GetStartDateForTrades(const TAssetIdentifier&, TDateTime a_dtDate, double) override { return a_dtDate; }
  };

  TSessions m_Sessions{m_Exchanges, m_Holidays};
  TTestAsset m_Asset{TAssetIdentifier{"PETR4", 'B'}, m_Exchanges, m_Sessions, TAssetThread::Main};
};

TEST_F(IndicatorHolders, AWholeResultReplacesTheLinesAndItemsUpdateThem) {
  TIndicatorData holder = Holder();
  TRecordingHolderListener listener;
  holder.AddSubscriber(&listener);
  std::vector<IndicatorResultRec> records;
  // Three lines of two items each, so Data() has size 3 while Count() is 2. The progress becomes
  // 100 without a progress call, as the listener's list at the end shows.
  records.push_back(Whole({{1, 2}, {10, 20}, {100, 200}}));
  holder.AddSerie(std::move(records));
  EXPECT_EQ(holder.Data().size(), 3u);
  EXPECT_EQ(holder.Count(), 2);
  EXPECT_EQ(holder.LoadingProgress(), 100);

  // At the end of line 0 an item is appended to every line; NaN leaves its line's item as it was.
  records.clear();
  records.push_back(Items(2, {{3, 30, 300}}));
  records.push_back(Items(1, {{2.5, std::nan(""), 250}}));
  holder.AddSerie(std::move(records));
  EXPECT_THAT(holder.Data()[0], ElementsAre(1, 2.5, 3));
  EXPECT_THAT(holder.Data()[1], ElementsAre(10, 20, 30));
  EXPECT_THAT(holder.Data()[2], ElementsAre(100, 250, 300));
  // One batch gives one call, with the lowest index it touched: the items 2 and 1 are announced
  // together as "data 1". A listener has to refresh from that index to the end, not just the one
  // item.
  EXPECT_THAT(listener.lstCalls, ElementsAre("data 0", "data 1"));
}

TEST_F(IndicatorHolders, ColoursWidthsTypesAndStyles) {
  TIndicatorData holder = Holder();
  TRecordingHolderListener listener;
  holder.AddSubscriber(&listener);
  std::vector<IndicatorColorResultRec> colours;
  colours.push_back({.nID = 1, .Serie = {{1, 2}, {3, 4}}});
  // Index 2 is one past the two colours of the whole result, so this record appends. The batch is
  // still announced as "color 0", since the whole result before it changed everything from the
  // start.
  colours.push_back({.nID = 1, .arCotacao = {{5, 6}}, .nValueIndex = 2});
  holder.AddColor(std::move(colours));
  EXPECT_THAT(holder.Colors()[0], ElementsAre(1, 2, 5));
  EXPECT_THAT(holder.Colors()[1], ElementsAre(3, 4, 6));
  std::vector<IndicatorWidthResultRec> widths;
  // The holder has no widths yet; an item at index 0 is enough to create the line.
  widths.push_back({.nID = 1, .arCotacao = {{7}}, .nValueIndex = 0});
  holder.AddWidth(std::move(widths));
  EXPECT_THAT(holder.Width()[0], ElementsAre(7));
  std::vector<IndicatorTypeResultRec> types;
  types.push_back({.nID = 1, .Serie = {2, 3}});
  // A record with an empty Serie leaves the types of the record before it in place. Types are not
  // announced at all: the listener's list holds just the colour and width calls.
  types.push_back({.nID = 1});
  holder.AddType(std::move(types));
  EXPECT_THAT(holder.Types(), ElementsAre(2, 3));
  EXPECT_THAT(listener.lstCalls, ElementsAre("color 0", "width 0"));
}

TEST_F(IndicatorHolders, ProgressShowsBetweenTenAndAHundred) {
  TIndicatorData holder = Holder();
  TRecordingHolderListener listener;
  TRecordingLibraryListener reader;
  holder.AddSubscriber(&listener);
  ASSERT_EQ(holder.LibraryAddNotifiable(&reader), BV_OK);
  // The incoming percentage is squeezed into 10 to 100, as 10 + 0.9 * p: 0 gives 10, 50 gives 55
  // and 100 stays 100. Listeners read the squeezed value, and the library's reader is told of each
  // step as well.
  holder.AddProgress(0);
  EXPECT_EQ(holder.LoadingProgress(), 10);
  holder.AddProgress(50);
  EXPECT_EQ(holder.LoadingProgress(), 55);
  holder.AddProgress(100);
  EXPECT_EQ(holder.LoadingProgress(), 100);
  EXPECT_THAT(listener.lstCalls, ElementsAre("progress 10", "progress 55", "progress 100"));
  EXPECT_EQ(reader.lstCalls.size(), 3u);
}

TEST_F(IndicatorHolders, AFailingListenerIsDroppedAndASlowOneLogged) {
  TTestClock clock;
  TIndicatorData holder = Holder();
  TRecordingHolderListener failing;
  failing.bThrow = true;
  TRecordingHolderListener slow;
  // The delay comes from moving the test clock, so the listener counts as slow without any real
  // waiting.
  slow.OnData = [&] { clock.Advance(std::chrono::milliseconds(40)); };
  holder.AddSubscriber(&failing);
  holder.AddSubscriber(&slow);
  std::vector<IndicatorResultRec> records;
  records.push_back(Whole({{1}}));
  // The exception must not leave AddSerie. It ends up in the log, its listener loses its
  // subscription, and the slow one keeps its own.
  holder.AddSerie(std::move(records));
  EXPECT_EQ(holder.SubscriberCount(), 1);
  EXPECT_TRUE(m_Log.Contains("TIndicatorData.NotifyNewData: Class=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Exception=\"listener failed\""));
  EXPECT_EQ(m_Log.Count("| 0/1"), 1);
}

TEST_F(IndicatorHolders, TheLibraryInterface) {
  TIndicatorData holder = Holder(TSerieLevel::lvWeek);
  std::vector<IndicatorResultRec> records;
  records.push_back(Whole({{1, 2, 3}, {4, 5, 6}}));
  holder.AddSerie(std::move(records));
  std::int32_t nLines = 0;
  std::int32_t nItems = 0;
  ASSERT_EQ(holder.LibraryGetIndicatorSize(nLines, nItems), BV_OK);
  EXPECT_EQ(nLines, 2);
  EXPECT_EQ(nItems, 3);
  double value = 0;
  ASSERT_EQ(holder.LibraryGetIndicatorValue(1, 2, value), BV_OK);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(holder.LibraryGetIndicatorValue(2, 0, value), BV_OUT_OF_RANGE);
  EXPECT_EQ(holder.LibraryGetIndicatorValue(0, 3, value), BV_OUT_OF_RANGE);
  EXPECT_EQ(holder.LibraryGetIndicatorValue(-1, 0, value), BV_OUT_OF_RANGE);
  std::uint16_t nType = 0;
  ASSERT_EQ(holder.LibraryGetIndicatorType(nType), BV_OK);
  EXPECT_EQ(nType, 3);
  TDataSerieIdentifierInRec id;
  ASSERT_EQ(holder.LibraryGetDataSerieID(id), BV_OK);
  EXPECT_EQ(id.AssetID.Ticker, u"PETR4");
  EXPECT_EQ(id.AssetID.nTickerLength, 5);
  EXPECT_EQ(id.AssetID.nBolsa, 'B');
  EXPECT_EQ(id.IntervalID.IntervalType, 3);
  EXPECT_EQ(id.IntervalID.Factor, 1);
  EXPECT_EQ(id.AdjustType, 1);
}

// The adjustment code travels for every series but those of two days or more, weeks, months and years; the factor
// only for point and figure.
TEST_F(IndicatorHolders, TheLibrarysSeriesIdentifier) {
  using enum TSerieLevel;
  struct TCase {
    TSerieLevel level;
    std::int32_t offset;
    std::int32_t factor;
    std::int32_t nFactorOut;
    std::uint8_t nAdjustOut;
  };
  // The adjustment code is the low byte of the factor: 0x0103 gives 3 and 0x0107 gives 7. Where it
  // does not travel, 1 is sent instead, as for the two-day series whose factor 4 is dropped. Point
  // and figure sends the whole 0x0107 as its factor and 7 as the adjustment.
  const TCase cases[] = {
      {lvMinute, 5, 0x0103, 1, 3}, {lvTrade, 0, 2, 1, 2}, {lvDay, 1, 4, 1, 4},
      {lvDay, 2, 4, 1, 1},         {lvWeek, 1, 5, 1, 1},  {lvPointFigure, 1, 0x0107, 0x0107, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(LevelToStr(c.level) + " " + std::to_string(c.offset));
    TIndicatorDataRequest request = Request(c.level, c.offset);
    request.nFactor = c.factor;
    TIndicatorData holder(m_Asset, nullptr, std::move(request));
    TDataSerieIdentifierInRec id;
    ASSERT_EQ(holder.LibraryGetDataSerieID(id), BV_OK);
    EXPECT_EQ(id.IntervalID.IntervalType, static_cast<std::uint8_t>(c.level));
    EXPECT_EQ(id.IntervalID.Offset, c.offset);
    EXPECT_EQ(id.IntervalID.Factor, c.nFactorOut);
    EXPECT_EQ(id.AdjustType, c.nAdjustOut);
  }
}

TEST_F(IndicatorHolders, ExtremesBelongToStrategyLanguageIndicators) {
  TIndicatorData program(m_Asset, nullptr, Request(TSerieLevel::lvMinute, 1, IndicatorType::itLanguageIndicator));
  std::vector<IndicatorResultRec> records;
  // The extremes are taken across the lines at one item, not along a line. Item 0 has 1, 3 and 2,
  // so its maximum is 3 and its minimum 1. Item 1 has 5, NoValue and 4; the missing value is
  // skipped, leaving 5 and 4.
  records.push_back(Whole({{1, 5}, {3, NoValue}, {2, 4}}));
  program.AddSerie(std::move(records));
  EXPECT_EQ(program.DataMax(0), 3);
  EXPECT_EQ(program.DataMin(0), 1);
  EXPECT_EQ(program.DataMax(1), 5);
  EXPECT_EQ(program.DataMin(1), 4);
  TIndicatorData average = Holder();
  records.push_back(Whole({{1, 5}}));
  average.AddSerie(std::move(records));
  // For an indicator of another type the answer is 0, although the item itself holds 5.
  EXPECT_EQ(average.DataMax(1), 0);
}

// The manager.

TEST_F(IndicatorHolders, FindsActiveHoldersFirstThenPendingOnes) {
  TAssetIndicatorManager manager(m_Asset);
  TRecordingHolderListener listener;
  TIndicatorData* first = manager.GetIndicatorDataSerie(Request(), &listener);
  // An equal request gets the existing holder, so callers share one object and must not assume
  // that it is theirs alone.
  TIndicatorData* shared = manager.GetIndicatorDataSerie(Request(), &listener);
  EXPECT_EQ(first, shared);
  TIndicatorData* daily = manager.GetIndicatorDataSerie(Request(TSerieLevel::lvDay), &listener);
  EXPECT_NE(first, daily);
  EXPECT_EQ(manager.IndicatorCount(), 2);
  // With false as the last argument the holder moves to the pending ones once its last listener
  // has gone. It is still alive there, which is why daily->ID() may be read below.
  EXPECT_TRUE(manager.ReleaseIndicatorDataSerie(daily, &listener, false));
  EXPECT_EQ(manager.IndicatorCount(), 1);
  EXPECT_EQ(manager.PendingCount(), 1);
  EXPECT_EQ(manager.FindIndicator(daily->ID()), daily);
  EXPECT_TRUE(manager.HasIndicator(IndicatorType::itAverage));
  EXPECT_FALSE(manager.HasIndicator(IndicatorType::itRSI));

  // A request that the waiting holder serves brings it back.
  EXPECT_EQ(manager.GetIndicatorDataSerie(Request(TSerieLevel::lvDay), &listener), daily);
  EXPECT_EQ(manager.PendingCount(), 0);
}

TEST_F(IndicatorHolders, APendingHolderGoesThirtySecondsAfterItsRelease) {
  TTestClock clock(EncodeDateTime(2026, 6, 10, 11, 0, 0, 0));
  TAssetIndicatorManager manager(m_Asset);
  // True means that nothing is left waiting, which also holds when nothing ever was.
  EXPECT_TRUE(manager.ReleaseObjects());  // nothing waits
  TRecordingHolderListener listener;
  TIndicatorData* holder = manager.GetIndicatorDataSerie(Request(), &listener);
  const std::int32_t nID = holder->ID();
  ASSERT_TRUE(manager.ReleaseIndicatorDataSerie(holder, &listener, false));

  // Results still reach it meanwhile.
  std::vector<IndicatorResultRec> records;
  records.push_back({.nID = nID, .Serie = {{7}}});
  manager.AddIndicatorSerie(std::move(records));
  EXPECT_THAT(manager.FindIndicator(nID)->Data()[0], ElementsAre(7));

  clock.Advance(std::chrono::milliseconds(29'900));
  // The limit is inclusive: at 29,900 ms the holder stays, and 100 ms later, at exactly 30,000, it
  // is freed.
  EXPECT_FALSE(manager.ReleaseObjects());
  EXPECT_NE(manager.FindIndicator(nID), nullptr);
  clock.Advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(manager.ReleaseObjects());
  EXPECT_EQ(manager.FindIndicator(nID), nullptr);
  EXPECT_EQ(manager.PendingCount(), 0);
}

TEST_F(IndicatorHolders, AHolderReleasedAtOnceGoesAtOnce) {
  TAssetIndicatorManager manager(m_Asset);
  TRecordingHolderListener first;
  TRecordingHolderListener second;
  TIndicatorData* holder = manager.GetIndicatorDataSerie(Request(), &first);
  // The second listener joins by ID, without repeating the request.
  manager.GetIndicatorDataSerie(holder->ID(), &second);
  EXPECT_FALSE(manager.ReleaseIndicatorDataSerie(holder, &first, true));  // another still listens
  // The last listener's release with true skips the pending stage and frees the holder, so the
  // pointer is dead from here on; the checks below ask the manager for counts alone.
  EXPECT_TRUE(manager.ReleaseIndicatorDataSerie(holder, &second, true));
  EXPECT_EQ(manager.IndicatorCount(), 0);
  EXPECT_EQ(manager.PendingCount(), 0);
}

// One row of the extended-hours test; bReset tells whether ResetIndicatorsProgress(true) should
// put the holder back to 0.
struct TResetCase {
  TSerieLevel level;
  std::int32_t offset;
  IndicatorType type;
  bool bReset;
};

TEST_F(IndicatorHolders, AnExtendedHoursChangeResetsTheIntradayHolders) {
  using enum TSerieLevel;
  // For trades the offset decides: series of 5 trades reset, those of a single trade do not. Days,
  // Renko, price action and seconds keep their progress.
  const TResetCase cases[] = {
      {lvMinute, 1, IndicatorType::itAverage, true},
      {lvAggressor, 1, IndicatorType::itAverage, true},
      {lvVarInv, 1, IndicatorType::itAverage, true},
      {lvTrade, 5, IndicatorType::itAverage, true},
      {lvTrade, 1, IndicatorType::itAverage, false},
      {lvDay, 1, IndicatorType::itAverage, false},
      {lvRenko, 1, IndicatorType::itAverage, false},
      {lvDay, 1, IndicatorType::itVolumeProfile, false},  // not on a CME Group exchange
      {lvLot, 1, IndicatorType::itAverage, true},
      {lvTick, 1, IndicatorType::itAverage, true},
      {lvInversion, 1, IndicatorType::itAverage, true},
      {lvQtd, 1, IndicatorType::itAverage, true},
      {lvPriceAction, 1, IndicatorType::itAverage, false},
      {lvSecond, 1, IndicatorType::itAverage, false},
  };
  TAssetIndicatorManager manager(m_Asset);
  TRecordingHolderListener listener;
  for (const TResetCase& c : cases) {
    TIndicatorData* holder = manager.GetIndicatorDataSerie(Request(c.level, c.offset, c.type), &listener);
    // Set to 100 first, as otherwise a holder that was reset could not be told from one that had
    // never loaded.
    holder->SetLoadingProgress(100);
    manager.ResetIndicatorsProgress(true);
    EXPECT_EQ(holder->LoadingProgress(), c.bReset ? 0 : 100) << LevelToStr(c.level) << " " << c.offset;
    // With false the level does not matter: every active holder goes back to 0, including those
    // the call above left alone.
    manager.ResetIndicatorsProgress(false);
    EXPECT_EQ(holder->LoadingProgress(), 0);
  }
}

TEST_F(IndicatorHolders, OnACMEGroupExchangeTheProfilesOfEveryLevelReset) {
  // Declared before the manager that is built on it, so it is destroyed after it.
  TTestAsset future{TAssetIdentifier{"ESM26", 'l'}, m_Exchanges, m_Sessions, TAssetThread::Main};
  TAssetIndicatorManager manager(future);
  TRecordingHolderListener listener;
  using enum IndicatorType;
  TIndicatorData* volume = manager.GetIndicatorDataSerie(Request(TSerieLevel::lvDay, 1, itVolumeProfile), &listener);
  // By its level alone this holder would keep its progress, since single trades do not reset
  // elsewhere; here its profile type decides. The daily average, which is no profile, stays at
  // 100.
  TIndicatorData* tpo = manager.GetIndicatorDataSerie(Request(TSerieLevel::lvTrade, 1, itTPOProfile), &listener);
  TIndicatorData* average = manager.GetIndicatorDataSerie(Request(TSerieLevel::lvDay, 1, itAverage), &listener);
  TIndicatorData* waiting = manager.GetIndicatorDataSerie(Request(TSerieLevel::lvMinute, 1, itAverage), &listener);
  for (TIndicatorData* holder : {volume, tpo, average, waiting}) holder->SetLoadingProgress(100);
  // A minute average would be reset if it were active, so its 100 at the end is due to its being
  // pending.
  ASSERT_TRUE(manager.ReleaseIndicatorDataSerie(waiting, &listener, false));
  manager.ResetIndicatorsProgress(true);
  EXPECT_EQ(volume->LoadingProgress(), 0);
  EXPECT_EQ(tpo->LoadingProgress(), 0);
  EXPECT_EQ(average->LoadingProgress(), 100);
  manager.ResetIndicatorsProgress(false);
  EXPECT_EQ(average->LoadingProgress(), 0);
  EXPECT_EQ(waiting->LoadingProgress(), 100);  // a pending holder is left alone
  manager.ReleasePending();
}

TEST_F(IndicatorHolders, ADeliveryOfHalfASecondOrMoreIsReported) {
  TTestClock clock(EncodeDateTime(2026, 6, 10, 11, 0, 0, 0));
  TAssetIndicatorManager manager(m_Asset);
  TRecordingHolderListener listener;
  TIndicatorData* holder = manager.GetIndicatorDataSerie(Request(), &listener);
  const std::string line = "TAssetIndicatorManager.AddIndicatorSerie: " + holder->DataSerieID().ToString() + " | ";
  const auto deliver = [&](std::chrono::nanoseconds taken) {
    // The clock moves inside the listener's call, so the delivery seems to take exactly the time
    // asked for. The duration is captured by value because the lambda outlives this call of
    // deliver.
    listener.OnData = [&clock, taken] { clock.Advance(taken); };
    std::vector<IndicatorResultRec> records;
    records.push_back({.nID = holder->ID(), .Serie = {{1}}});
    records.push_back({.nID = holder->ID(), .arCotacao = {{2}}, .nValueIndex = 1});
    manager.AddIndicatorSerie(std::move(records));
  };
  // One nanosecond below the limit, so no report. This also shows that the two records cause one
  // listener call: two calls would add up to 999,999,998 ns and be reported.
  deliver(std::chrono::nanoseconds(499'999'999));
  EXPECT_FALSE(m_Log.Contains(line));
  deliver(std::chrono::milliseconds(500));
  EXPECT_EQ(m_Log.Count(line), 1);
  EXPECT_TRUE(m_Log.Contains(" : 2"));

  const std::string study = "TAssetIndicatorManager.AddIndicadorStudyLines: " + holder->DataSerieID().ToString();
  std::vector<IndicatorResultRec> lines;
  lines.push_back({.nID = holder->ID(), .Serie = {{1}}});
  // OnData still advances the clock by 500 ms, so no report here also means that study lines are
  // not announced through OnNewData.
  manager.AddIndicadorStudyLines(std::move(lines));
  EXPECT_FALSE(m_Log.Contains(study));  // quick
  listener.OnData = [] {};
}

TEST_F(IndicatorHolders, DeliveriesReachActiveAndReturningHolders) {
  TAssetIndicatorManager manager(m_Asset);
  TRecordingHolderListener listener;
  TIndicatorData* holder = manager.GetIndicatorDataSerie(Request(), &listener);
  EXPECT_TRUE(manager.HasIndicator(IndicatorType::itAverage));  // active, nothing pending

  // Only a whole result says where the lines start.
  std::vector<IndicatorResultRec> records;
  records.push_back({.nID = holder->ID(), .Serie = {{1, 2}}, .nValueIndex = -1, .lstValidOffset = {4}});
  manager.AddIndicatorSerie(std::move(records));
  records.clear();
  // This item overwrites index 0, turning {1, 2} into {3, 2}, but its offset 9 is ignored and the
  // 4 of the whole result stays.
  records.push_back({.nID = holder->ID(), .arCotacao = {{3}}, .nValueIndex = 0, .lstValidOffset = {9}});
  manager.AddIndicatorSerie(std::move(records));
  EXPECT_THAT(holder->IndicatorOffsets(), ElementsAre(4));
  EXPECT_THAT(holder->Data()[0], ElementsAre(3, 2));

  std::vector<IndicatorResultRec> lines;
  lines.push_back({.nID = holder->ID(), .Serie = {{5, 6}}});
  // Study lines go to a list of their own, so they do not replace the lines of the result.
  manager.AddIndicadorStudyLines(std::move(lines));
  ASSERT_EQ(holder->StudyLines().size(), 1U);
  EXPECT_THAT(holder->StudyLines()[0], ElementsAre(5, 6));

  // A holder that comes back from the pending ones hears its listener's results again.
  ASSERT_TRUE(manager.ReleaseIndicatorDataSerie(holder, &listener, false));
  ASSERT_EQ(manager.GetIndicatorDataSerie(Request(), &listener), holder);
  // The earlier deliveries are still in the list; without this the check below could not show that
  // the returned holder notifies again.
  listener.lstCalls.clear();
  records.clear();
  records.push_back({.nID = holder->ID(), .arCotacao = {{7}}, .nValueIndex = 1});
  manager.AddIndicatorSerie(std::move(records));
  EXPECT_THAT(listener.lstCalls, ElementsAre("data 1"));

  // Releasing the pending ones frees them all at once.
  ASSERT_TRUE(manager.ReleaseIndicatorDataSerie(holder, &listener, false));
  EXPECT_EQ(manager.PendingCount(), 1);
  // Frees the pending holders without the thirty-second wait, so pointers to them, such as holder
  // here, must not be used afterwards.
  manager.ReleasePending();
  EXPECT_EQ(manager.PendingCount(), 0);
  EXPECT_FALSE(manager.HasIndicator(IndicatorType::itAverage));
  EXPECT_TRUE(manager.ReleaseObjects());
}

TEST_F(IndicatorHolders, ResultsForAnUnknownIndicatorAreDropped) {
  TAssetIndicatorManager manager(m_Asset);
  std::vector<IndicatorColorResultRec> colours;
  colours.push_back({.nID = 99, .Serie = {{1}}});
  manager.AddIndicatorColor(std::move(colours));
  manager.AddIndicatorProgress(99, 50);
  // An empty batch has no record to take an ID from and must pass without effect. None of these
  // three calls may create a holder for what it was given.
  manager.AddIndicatorSerie({});
  EXPECT_EQ(manager.IndicatorCount(), 0);
}

}  // namespace
}  // namespace velmar::test
