// The series views of the connector thread: the order of their listeners, how a fan-out survives listeners that
// leave or raise, their frequency and price bounds, and the indicator view that follows its base view.
#include "series_test_support.h"

#include "series/indicator_sgdb.h"
#include "support/asset_data_fixture.h"

namespace velmar::test {
namespace {

// A view whose navigation does nothing; the tests set what it answers.
class TProbeView final : public TCustomSGDB {
 public:
  // GetSize answers 7 while GetValidSize answers 2, so the indicator test can tell which of the
  // two a following view reads.
  std::int32_t nDigits = 2;
  std::int32_t nSize = 7;
  std::int32_t nRange = 3;

  using TCustomSGDB::m_bConsistent;
  TDateTime GetDate() override { return 0; }
  TQuoteIdentifier GetQuoteID() override { return {}; }
  std::int32_t GetQuoteNumber() override { return 0; }
  std::int32_t GetSize() override { return nSize; }
  std::int32_t GetValidSize() override { return 2; }
  std::int32_t GetActualIndex() override { return 0; }
  std::int32_t GetMaxPriceIndex() override { return 0; }
  std::int32_t GetMinPriceIndex() override { return 0; }
  TDateTime GetExchangeDate() override { return 0; }
  TQuoteIdentifier GetExchangeQuoteID() override { return {}; }
  void SetRange(std::int32_t Value) override { nRange = Value; }
  std::int32_t GetRange() override { return nRange; }
  void SetFirstIndex(std::int32_t) override {}
  std::int32_t GetFirstIndex() override { return 0; }
  std::int32_t GetFloatDigits() override { return nDigits; }
  TSerieLevel GetLevel() override { return TSerieLevel::lvMinute; }
  std::int32_t GetOffset() override { return 5; }
  std::int32_t GetFactor() override { return 1; }
  // Tests build the expected log texts from this identifier, and the loader test registers a serie
  // with the same level, offset and factor. Change them together.
  TDataSerieIdentifier GetDataSerieID() override {
    return TDataSerieIdentifier({"PETR4", 'B'}, TSerieLevel::lvMinute, 5, 1);
  }
  bool GetValue(const TCustomSGDB*, double&) override { return false; }
  bool NextAll() override { return false; }
  bool PriorAll() override { return false; }
  void First() override {}
  void Last() override {}
  // The one step that succeeds; the other moves answer false or do nothing.
  bool Next() override { return true; }
  bool Prior() override { return false; }
  bool HasNext() override { return false; }
  bool HasPrior() override { return false; }
  bool FirstBefore() override { return false; }
  std::int32_t PriorN(std::int32_t) override { return 0; }
  // Answers one less than it was asked, so a forwarded call shows in the result: NextN(4) gives 3.
  std::int32_t NextN(std::int32_t offset) override { return offset - 1; }
  bool GoToIndex(std::int32_t) override { return false; }
  void MoveBy(std::int32_t) override {}
  bool GoToQuoteID(const TQuoteIdentifier&) override { return false; }
  bool GoToExchangeQuoteID(const TQuoteIdentifier&) override { return false; }
  bool DeltaBetweenFirstData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  bool DeltaBetweenFirstDataE(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  using TCustomSGDB::DeltaBetweenActualData;
  bool DeltaBetweenActualData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  bool DeltaBetweenActualDataE(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  void SaveStudies() override {}
  std::int32_t AddStudy(TByteSpan) override { return 0; }
  void RemoveStudy(std::int32_t, bool) override {}
  void ModifiedStudy(std::int32_t, TByteSpan, bool) override {}
  void EndOfModification(std::int32_t) override {}
  const RecStudy* GetStudy(std::int32_t) override { return nullptr; }
  std::int32_t GetStudyCount() override { return 0; }
  bool HasStudy(std::int32_t) override { return false; }
  bool GetBasicDate(std::int32_t, TDateTime&, bool, bool) override { return false; }
  bool GetBasicQuoteID(std::int32_t, TQuoteIdentifier&) override { return false; }
};

// Implements both notification interfaces, so one object can be added as a notifiable and as a
// frequency subscriber. Each call goes to the journal as the listener's name and a short text,
// such as "b data 0 Added", and the tests compare order and arguments in one list.
class TViewListener final : public TJournaledListener, public ISGDBNotifiable, public IFrequencyChangedSubscriber {
 public:
  using TJournaledListener::TJournaledListener;

  // The maximum comes before the minimum, as in "bounds 12.5 10 true".
  void OnDataChange(TCustomSGDB&, double a_curMax, double a_curMin, bool a_bUserChange) override {
    Note(fmt::format("bounds {} {} {}", a_curMax, a_curMin, a_bUserChange));
  }
  void OnRangeChange(TCustomSGDB&, std::int32_t a_nRange, RangeChangeType type) override {
    Note(fmt::format("range {} {}", a_nRange, RangeChangeTypeToStr(type)));
  }
  // Notes the index as the listener receives it, which can differ from the one given to the view.
  void OnNewData(TCustomSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType) override {
    Note(fmt::format("data {} {}", a_nStart, ChangeActionToStr(a_atType)));
  }
  void BeforePaperChange(TCustomSGDB&) override { Note("before"); }
  void AfterPaperChange(TCustomSGDB&) override { Note("after"); }
  void OnLoadingProgress(TCustomSGDB&) override { Note("loading"); }
  void OnDataConsistent(TCustomSGDB&, bool bConsistent) override { Note(fmt::format("consistent {}", bConsistent)); }
  void OnFrequencyChanged(TCustomSGDB&) override { Note("frequency"); }
};

class TSGDBViewTest : public TJournalTest<TViewListener> {
 protected:
  TProbeView m_View;
};

TEST_F(TSGDBViewTest, ListenersAreToldByPriorityAndAreNotAddedTwiceBeforeTheirPlace) {
  TViewListener& a = Listener("a");
  TViewListener& b = Listener("b");
  TViewListener& c = Listener("c");
  TViewListener& d = Listener("d");
  // The list is kept by ascending priority, and equal priorities stay in the order they were
  // added: b at 1, d at 3, then a and c at 5.
  m_View.AddNotifiable(&a, 5);
  m_View.AddNotifiable(&b, 1);
  m_View.AddNotifiable(&c, 5);
  m_View.AddNotifiable(&d, 3);
  // Both repeated calls are ignored, because the walk to the new place passes the listener's own
  // entry first: c at 5 among its equals, d at 3 on the way to 9.
  m_View.AddNotifiable(&c, 5);
  m_View.AddNotifiable(&d, 9);
  // A negative start reaches the listeners as 0, hence "data 0" below.
  m_View.NotificaNewData(-5, TDataChangeAction::caAdded);
  EXPECT_THAT(Take(), ElementsAre("b data 0 Added", "d data 0 Added", "a data 0 Added", "c data 0 Added"));
  // A lower priority than its own entry stops the walk before that entry is met.
  m_View.AddNotifiable(&c, 2);
  // The walk passes b at 1 and stops at d at 3, so c's entry at 5 is not seen and c is listed
  // twice: 4 + 1 = 5.
  EXPECT_EQ(m_View.NotifiableCount(), 5);
}

TEST_F(TSGDBViewTest, AFanOutReachesEveryoneWhenListenersLeaveOrRaise) {
  TViewListener& leaving = Listener("a");
  TViewListener& raising = Listener("b");
  TViewListener& scheduling = Listener("c");
  TViewListener& last = Listener("d");
  for (TViewListener* listener : {&leaving, &raising, &scheduling, &last}) m_View.AddNotifiable(listener, 1);
  // Removes the listener from the list that is being walked, during its own call; b, next in line,
  // must still be told.
  leaving.OnCall = [&] { m_View.RemoveNotifiable(&leaving, false); };
  raising.bThrow = true;
  // Scheduling leaves the entry to be taken out later, but no later than the end of this fan-out,
  // as the count below shows.
  scheduling.OnCall = [&] { m_View.ScheduleNotifiableRemoval(&scheduling); };
  m_View.NotificaPaperBefore();
  EXPECT_THAT(Take(), ElementsAre("a before", "b before", "c before", "d before"));
  // Only d is left: a removed itself, b was dropped because it raised, and c's scheduled removal
  // was carried out.
  EXPECT_EQ(m_View.NotifiableCount(), 1);
  EXPECT_TRUE(m_Log.Contains("| [NotificaPaperBefore] | TViewListener | ERROR=listener failed"))
      << testing::PrintToString(m_Log.Lines());

  // Removing with the removal list cancels a removal scheduled before.
  scheduling.OnCall = [] {};
  m_View.AddNotifiable(&scheduling, 1);
  m_View.ScheduleNotifiableRemoval(&scheduling);
  m_View.RemoveNotifiable(&scheduling, true);
  m_View.AddNotifiable(&scheduling, 1);
  // A fan-out carries out pending removals. Had the one scheduled above survived, c would be gone
  // after this call and the count would be 1 instead of 2.
  m_View.NotificaPaperAfter();
  EXPECT_EQ(m_View.NotifiableCount(), 2);
}

TEST_F(TSGDBViewTest, OfTwoEqualListenersTheMorePriorityOneMovesAhead) {
  TViewListener& a = Listener("a");
  TViewListener& b = Listener("b");
  TViewListener& c = Listener("c");
  m_View.AddNotifiable(&a, 1);
  m_View.AddNotifiable(&c, 1);
  m_View.AddNotifiable(&b, 1);
  // The second argument is the one that goes ahead. From a, c, b the list becomes b, a, c: b is
  // put directly before a and c keeps its place behind a, whereas a swap would give b, c, a.
  m_View.AssureNotifiablePriorityOrder(&a, &b);
  m_View.AssureNotifiablePriorityOrder(&a, &b);  // b is already ahead: nothing moves
  m_View.NotificaLoadingProgress();
  EXPECT_THAT(Take(), ElementsAre("b loading", "a loading", "c loading"));

  TProbeView other;
  other.AddNotifiable(&a, 1);
  other.AddNotifiable(&b, 2);
  // With different priorities the call changes nothing: a at 1 stays ahead of b at 2.
  other.AssureNotifiablePriorityOrder(&a, &b);
  other.NotificaLoadingProgress();
  EXPECT_THAT(Take(), ElementsAre("a loading", "b loading"));
}

TEST_F(TSGDBViewTest, TheBoundsReadZeroWithoutMaxMinButListenersGetThoseStored) {
  TViewListener& a = Listener("a");
  m_View.AddNotifiable(&a, 1);
  m_View.SetMaxPrice(12.5);
  m_View.SetMinPrice(10);
  // Without a maximum and minimum the getters read 0, and the request to calculate them, made
  // below, does not take hold. The stored 12.5 and 10 are kept.
  m_View.SetHasMaxMin(false);
  EXPECT_EQ(m_View.MaxPrice(), 0);
  EXPECT_EQ(m_View.MinPrice(), 0);
  m_View.SetCalcMaxMin(true);
  EXPECT_FALSE(m_View.CalcMaxMin());
  // Passes on the stored bounds and not what MaxPrice and MinPrice answer, so the listener gets
  // 12.5 and 10 where the getters gave 0.
  m_View.NotificaDataChange(true);
  m_View.NotificaRange(RangeChangeType::rcIntervalChange);
  // Set directly, since the notification takes no argument and reports the view's own flag.
  m_View.m_bConsistent = true;
  m_View.NotificaDataConsistent();
  EXPECT_THAT(Take(), ElementsAre("a bounds 12.5 10 true", "a range 3 rcIntervalChange", "a consistent true"));
}

// New data, the most frequent event, is slow from 200 ms, every other one from 500 ms.
TEST_F(TSGDBViewTest, AListenerIsLoggedAsSlowFromItsEventsThreshold) {
  TTestClock clock;
  TViewListener& a = Listener("a");
  m_View.AddNotifiable(&a, 1);
  std::chrono::milliseconds spent{0};
  // The time passes inside the listener's call, which is the span being measured, and no real
  // waiting is needed. The capture is by reference, so each loop pass sets a new duration.
  a.OnCall = [&] { clock.Advance(spent); };
  for (const auto ms : {199, 200}) {
    spent = std::chrono::milliseconds(ms);
    m_View.NotificaNewData(-3, TDataChangeAction::caAdded);
  }
  // Added only now, as the second loop is the one that changes the frequency. The same listener
  // then answers all three events of a pass.
  m_View.AddFrequencySubscriber(&a);
  for (const auto ms : {499, 500}) {
    spent = std::chrono::milliseconds(ms);
    m_View.NotificaPaperBefore();
    m_View.NotificaDataConsistent();
    m_View.SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay100);
  }
  const std::string serie = m_View.GetDataSerieID().ToString();
  // The log keeps the start as it was given, -3, although listeners receive 0 for a negative one.
  // One entry means that 199 ms was not logged and 200 ms was.
  EXPECT_EQ(m_Log.Count("TCustomSGDB.NotificaNewData: " + serie + " | -3 | TViewListener"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TCustomSGDB.NotificaPaperBefore: " + serie + " | TViewListener"), 1);
  EXPECT_EQ(m_Log.Count("TCustomSGDB.NotificaDataConsistent: " + serie + " | False | TViewListener"), 1);
  EXPECT_EQ(m_Log.Count("TCustomSGDB.NotifyFrequencyChanged: TViewListener |"), 1);
  // The prefix covers both the Notifica and the Notify names. One entry for new data and three for
  // the other events make 4, so neither 199 ms nor 499 ms left one.
  EXPECT_EQ(m_Log.Count("TCustomSGDB.Notif"), 4);
}

TEST_F(TSGDBViewTest, OnlyAFrequencyOtherThanRealTimeIsLoggedAndToldEachTime) {
  TViewListener& a = Listener("a");
  TViewListener& b = Listener("b");
  m_View.AddFrequencySubscriber(&a);
  m_View.AddFrequencySubscriber(&b);
  // Subscribers are told from the last added to the first, so b raises before a is reached, and a
  // must still be told.
  b.bThrow = true;
  m_View.SetCurrentFrequency(TFrequencySerieUpdate::fsuRealTime);
  EXPECT_THAT(Take(), IsEmpty());
  m_View.SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay100);
  // The same value again is not filtered out: it is logged and told a second time.
  m_View.SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay100);
  // The last subscriber is told first; the one that raised is told no more.
  EXPECT_THAT(Take(), ElementsAre("b frequency", "a frequency", "a frequency"));
  EXPECT_EQ(m_Log.Count("TCustomSGDB.RefreshFrequency: "), 2);
  // After two calls with fsuDelay100 the view still reports fsuRealTime, so the value passed in
  // must not be read as the one CurrentFrequency returns.
  EXPECT_EQ(m_View.CurrentFrequency(), TFrequencySerieUpdate::fsuRealTime);
}

// The loader recomputes what the view's series needs: here a series that no view shows, which needs none.
class TSGDBViewOverDataTest : public TAssetDataTest {};

TEST_F(TSGDBViewOverDataTest, AFrequencyChangeHasTheLoaderRefreshTheViewsSerie) {
  TProbeView view;
  // Minute, 5 and 1 match the probe view's identifier; the refresh is logged under that serie.
  data.Registrate(TSerieLevel::lvMinute, 5, 1, nullptr, 0);
  const std::string refreshed = "TData.RefreshDataSerieFrequency: " + view.GetDataSerieID().ToString() + " | [Change]";
  view.SetCurrentFrequency(TFrequencySerieUpdate::fsuRealTime);
  EXPECT_FALSE(log.Contains(refreshed));
  view.SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay100);
  EXPECT_EQ(log.Count(refreshed), 1) << log.Text();
}

TEST(TIndicatorSGDBTest, WithoutABaseViewItAnswersOnlyWhatNeedsNone) {
  TIndicatorSGDB indicator(nullptr);
  EXPECT_TRUE(indicator.IsIndicator());
  // These are fallback values: the level reads lvDay here, while the identifier below carries
  // lvNone and an empty asset.
  EXPECT_EQ(indicator.GetLevel(), TSerieLevel::lvDay);
  EXPECT_EQ(indicator.GetOffset(), 0);
  EXPECT_EQ(indicator.GetFactor(), 0);
  EXPECT_EQ(indicator.GetFloatDigits(), 2);
  EXPECT_EQ(indicator.GetDataSerieID(), TDataSerieIdentifier(TAssetIdentifier{}, TSerieLevel::lvNone, 0, 0));
  // Starts at 5 so that the write shows: GetBasicItem answers false and still sets the value to 0.
  double value = 5;
  EXPECT_FALSE(indicator.GetBasicItem(3, value, 0));
  EXPECT_EQ(value, 0);
  // Moving has no fallback and raises when there is no base view.
  EXPECT_THROW(indicator.Next(), Exception);
}

TEST(TIndicatorSGDBTest, ItFollowsItsBaseViewAndLeavesItWhenFreed) {
  std::vector<std::string> journal;
  // Declared before the views, so it outlives both of them.
  TViewListener listener("x", journal);
  TProbeView base;
  base.nDigits = 1;
  {
    TIndicatorSGDB indicator(&base);
    // The listener is added to the indicator and not to the base, so whatever reaches the journal
    // has passed through the indicator. The base's one notifiable is the indicator itself, added
    // when it was built.
    indicator.AddNotifiable(&listener, 1);
    EXPECT_EQ(base.NotifiableCount(), 1);
    // The base's digits count only from 2 upwards: 1 reads as 2, and 4 reads as 4.
    EXPECT_EQ(indicator.GetFloatDigits(), 2);
    base.nDigits = 4;
    EXPECT_EQ(indicator.GetFloatDigits(), 4);
    // Takes the base's GetSize, 7, and not its GetValidSize, 2.
    EXPECT_EQ(indicator.GetValidSize(), 7);
    EXPECT_EQ(indicator.Count(), 7);
    EXPECT_EQ(indicator.NextN(4), 3);
    EXPECT_EQ(indicator.GetDataSerieID(), base.GetDataSerieID());
    // The index is passed on as it is, but the action arrives as Nothing instead of Added.
    base.NotificaNewData(4, TDataChangeAction::caAdded);
    base.NotificaRange(RangeChangeType::rcUserChange);
    base.NotificaPaperBefore();
    base.NotificaPaperAfter();
    // Loading progress and consistency stop at the indicator: the journal ends with "x after".
    base.NotificaLoadingProgress();
    base.NotificaDataConsistent();
    EXPECT_THAT(journal, ElementsAre("x data 4 Nothing", "x range 3 rcUserChange", "x before", "x after"));
  }
  // The indicator takes itself off the base when it is destroyed; otherwise the base, which lives
  // on, would keep a pointer to a dead object.
  EXPECT_EQ(base.NotifiableCount(), 0);
}

}  // namespace
}  // namespace velmar::test
