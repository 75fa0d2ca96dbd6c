// The calculated-series base: the order of its calculations, how a fan-out survives listeners that leave or raise,
// and its progress, consistency, bar-close and frequency rules.
#include "series_test_support.h"

#include "series/custom_calc_sgdb.h"

namespace velmar::test {
namespace {

// The navigation of a series is its derived class's; these tests need none of it.
class TProbeCalcSGDB final : public TCustomCalcSGDB {
 public:
  // Counts how often the base asks for the frequency to be worked out again; the tests read it to
  // see which operations cause that.
  std::int32_t nFrequencyRefreshes = 0;
  // Level and offset together decide whether a calculator hears of a change from the start: on
  // lvTrade with an offset of 0 or less it does not. These defaults stay clear of that case, so
  // tests that keep them see the other rules alone.
  TSerieLevel Level = TSerieLevel::lvMinute;
  std::int32_t nOffset = 5;

  TDateTime GetDate() override { return 0; }
  TQuoteIdentifier GetQuoteID() override { return {}; }
  std::int32_t GetSize() override { return 0; }
  std::int32_t GetValidSize() override { return 0; }
  void SetRange(std::int32_t) override {}
  std::int32_t GetRange() override { return 0; }
  void SetFirstIndex(std::int32_t) override {}
  std::int32_t GetFirstIndex() override { return 0; }
  std::int32_t GetActualIndex() override { return 0; }
  TSerieLevel GetLevel() override { return Level; }
  std::int32_t GetOffset() override { return nOffset; }
  std::int32_t GetFactor() override { return 1; }
  bool GetValue(const TCustomCalcSGDB*, double&) override { return false; }
  bool GetDoubleValue(const TCustomCalcSGDB*, double&, double&) override { return false; }
  bool GetIndicatorValues(const TCustomCalcSGDB*, std::vector<double>&) override { return false; }
  bool GetAvgIndicatorValues(const TCustomCalcSGDB*, double&) override { return false; }
  // Only counts. Nothing picks a new frequency here, so CurrentFrequency still answers real time
  // after SetCurrentFrequency was given another one.
  void RefreshFrequency() override { ++nFrequencyRefreshes; }
  void NextAll() override {}
  void PriorAll() override {}
  void First() override {}
  bool HasNext() override { return false; }
  bool Next() override { return false; }
  bool Prior() override { return false; }
  std::int32_t PriorN(std::int32_t) override { return 0; }
  std::int32_t NextN(std::int32_t) override { return 0; }
  bool GoToIndex(std::int32_t) override { return false; }
  bool GoToQuoteID(const TQuoteIdentifier&) override { return false; }
  bool DeltaBetweenFirstData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  using TCustomCalcSGDB::DeltaBetweenActualData;
  bool DeltaBetweenActualData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  bool GetBasicDate(std::int32_t, TDateTime&, bool, bool) override { return false; }
  bool GetBasicQuoteID(std::int32_t, TQuoteIdentifier&) override { return false; }
  TCustomAsset* GetAsset() override { return nullptr; }
  double GetValueByType(TSerieValueType) override { return 0; }
};

// Turns each call into a journal line that starts with the listener's name, so one ordered list
// shows who was told what. A test makes a listener act in the middle of a walk through OnCall and
// makes it raise through bThrow; its line is in the journal even when it raises.
class TCalcListener final : public TJournaledListener, public ICalcSGDBNotifiable, public ICandleCloseNotifiable {
 public:
  using TJournaledListener::TJournaledListener;

  void OnNewData(TCustomCalcSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t a_nExtra) override {
    Note(fmt::format("data {} {} {}", a_nStart, ChangeActionToStr(a_atType), a_nExtra));
  }
  void OnNewProgress(std::int32_t nProgress) override { Note(fmt::format("progress {}", nProgress)); }
  void OnDataConsistent(TCustomCalcSGDB&, bool bConsistent) override {
    Note(fmt::format("consistent {}", bConsistent));
  }
  // Follows a data call that went through. The series' own FullProgress arrives as "progress 100"
  // instead, so the two can be told apart.
  void FullProgress() override { Write("full"); }
  // An indicator calculator; one that waits for data asked for more history.
  bool bIndicator = false;
  // One flag answers two questions: a waiting calculator is kept from partial data, and from the
  // full progress after the data it does get.
  bool bWaiting = false;
  bool IsIndicatorResult() const override { return bIndicator; }
  bool WaitingForNewData() const override { return bWaiting; }
  bool CanNotifyFullProgress() const override { return !bWaiting; }
  // Clearing the flag here lets a test see that the series itself ended the wait.
  void StopWaitingForNewData() override { bWaiting = false; }
  bool bCSVExport = false;
  bool IsCSVExport() const override { return bCSVExport; }
  void OnCandleClose(TCustomCalcSGDB&, std::int32_t nClosedIndex) override {
    Note(fmt::format("closed {}", nClosedIndex));
  }
};

class TCustomCalcSGDBTest : public TJournalTest<TCalcListener> {
 protected:
  TProbeCalcSGDB m_Serie;
};

TEST_F(TCustomCalcSGDBTest, ListenersAreToldByPriorityAndTheSameOneMayComeTwice) {
  TCalcListener& first = Listener("a");
  TCalcListener& second = Listener("b");
  m_Serie.AddNotifiable(&first, 10);
  // The lower number goes first: b with 0 is told before a with 10, although it was added later.
  m_Serie.AddNotifiable(&second, 0);
  m_Serie.AddNotifiable(&first, 10);
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 3);
  // The negative start reaches the listeners as 0; the last argument, 7, arrives unchanged.
  m_Serie.NotificaNewData(-3, 0, TDataChangeAction::caAdded, 7);
  EXPECT_THAT(Take(),
              ElementsAre("b data 0 Added 7", "b full", "a data 0 Added 7", "a full", "a data 0 Added 7", "a full"));
  // One removal takes out both entries of the listener, so the count goes from 3 to 1.
  m_Serie.RemoveNotifiable(&first, false);
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 1);
  // Three additions and one removal give a single refresh: it belongs to the removal, as a new
  // listener causes none.
  EXPECT_EQ(m_Serie.nFrequencyRefreshes, 1);
}

TEST_F(TCustomCalcSGDBTest, AnEmptyEntryIsDroppedByTheNextChangeOfTheList) {
  TCalcListener& listener = Listener("a");
  m_Serie.AddNotifiable(nullptr, 1);
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 1);
  m_Serie.AddNotifiable(&listener, 2);
  // Still 1: the addition put the listener in and took the null entry out.
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 1);
  m_Serie.AddNotifiable(nullptr, 0);
  // Clears two entries at once: the listener and the null one added just before with priority 0.
  m_Serie.RemoveNotifiable(&listener, false);
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 0);
}

TEST_F(TCustomCalcSGDBTest, AFanOutReachesEveryoneWhenListenersLeaveOrRaise) {
  TCalcListener& leaving = Listener("a");
  TCalcListener& raising = Listener("b");
  TCalcListener& last = Listener("c");
  // Equal priorities keep the order of addition, so the journal runs a, b, c.
  for (TCalcListener* listener : {&leaving, &raising, &last}) m_Serie.AddNotifiable(listener, 1);
  // Changes the list while the series is walking it. The walk must not skip the listener that
  // moves up into the free place.
  leaving.OnCall = [&] { m_Serie.RemoveNotifiable(&leaving, false); };
  raising.bThrow = true;
  m_Serie.NotificaNewData(4, 0, TDataChangeAction::caEdited, 0);
  // The one that left gets no progress call; the one that raised gets none either.
  EXPECT_THAT(Take(), ElementsAre("a data 4 Edited 0", "b data 4 Edited 0", "c data 4 Edited 0", "c full"));
  // Only c stays: a removed itself and b was dropped for raising.
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 1);
  EXPECT_TRUE(m_Log.Contains("TCustomCalcSGDB.NotificaNewData: ")) << testing::PrintToString(m_Log.Lines());
  EXPECT_TRUE(m_Log.Contains("| OBJECT=")) << testing::PrintToString(m_Log.Lines());
}

TEST_F(TCustomCalcSGDBTest, ACalculationIsLoggedAsSlowFrom100Milliseconds) {
  TTestClock clock;
  TCalcListener& slow = Listener("a");
  m_Serie.AddNotifiable(&slow, 1);
  // Captured by reference below, so each pass of the loop sets how far the listener moves the
  // clock during its call.
  std::chrono::milliseconds spent{0};
  slow.OnCall = [&] { clock.Advance(spent); };
  for (const auto ms : {99, 100}) {
    spent = std::chrono::milliseconds(ms);
    // The start index equals the time spent, so a log line with Start=100 shows which of the two
    // calls was the slow one.
    m_Serie.NotificaNewData(ms, 0, TDataChangeAction::caAdded, 0);
  }
  // 99 ms leaves no line and 100 ms leaves one: the limit itself counts as slow.
  EXPECT_EQ(m_Log.Count("TCustomCalcSGDB.NotificaNewData: "), 1) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCustomCalcSGDB.NotificaNewData: " + m_Serie.GetDataSerieID().ToString() +
                             " | Notifiable=TCalcListener Start=100"))
      << m_Log.Text();
}

TEST_F(TCustomCalcSGDBTest, AListenerThatLeavesAndThenRaisesTakesNoOtherWithIt) {
  TCalcListener& first = Listener("a");
  TCalcListener& leaving = Listener("b");
  TCalcListener& last = Listener("c");
  for (TCalcListener* listener : {&first, &leaving, &last}) {
    m_Serie.AddNotifiable(listener, 1);
    // Bar closes have a list of their own. Leaving it keeps the listener on the data list, which
    // the second half of this test relies on.
    m_Serie.AddCandleCloseNotifiable(listener);
  }
  // A listener that raises is dropped, but this one is already gone by then. Dropping whatever
  // stands at its old position would take c instead.
  leaving.bThrow = true;
  leaving.OnCall = [&] { m_Serie.RemoveCandleCloseNotifiable(&leaving); };
  m_Serie.NotifyCandleClose(3);
  EXPECT_THAT(Take(), ElementsAre("a closed 3", "b closed 3", "c closed 3"));

  leaving.OnCall = [&] { m_Serie.RemoveNotifiable(&leaving, false); };
  m_Serie.NotificaNewData(4, 0, TDataChangeAction::caEdited, 0);
  EXPECT_THAT(Take(), ElementsAre("a data 4 Edited 0", "a full", "b data 4 Edited 0", "c data 4 Edited 0", "c full"));
  // Being heard in this walk would not prove that c stays for the next one; the count does.
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 2);
}

TEST_F(TCustomCalcSGDBTest, AScheduledRemovalIsQueuedOnceAndRunsAfterTheWalk) {
  TCalcListener& first = Listener("a");
  TCalcListener& second = Listener("b");
  m_Serie.AddNotifiable(&first, 1);
  m_Serie.AddNotifiable(&second, 2);
  // Asks twice for the same removal in the middle of a walk; b must still be told before the list
  // changes.
  first.OnCall = [&] {
    m_Serie.ScheduleNotifiableRemoval(&first);
    m_Serie.ScheduleNotifiableRemoval(&first);
  };
  m_Serie.OnNewProgress(40);
  EXPECT_THAT(Take(), ElementsAre("a progress 40", "b progress 40"));
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 1);
  // Two requests, one refresh.
  EXPECT_EQ(m_Serie.nFrequencyRefreshes, 1);

  // Removing it again with the removal list cancels a removal scheduled before.
  first.OnCall = [] {};
  m_Serie.AddNotifiable(&first, 1);
  m_Serie.ScheduleNotifiableRemoval(&first);
  m_Serie.RemoveNotifiable(&first, true);
  m_Serie.AddNotifiable(&first, 1);
  // Queued removals run after a walk such as this one. A leftover request would take out the
  // listener just added again and leave 1 instead of 2.
  m_Serie.NotificaDataConsistent();
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 2);
}

TEST_F(TCustomCalcSGDBTest, ProgressAndConsistencyAreToldOnlyWhenTheyChange) {
  TCalcListener& listener = Listener("a");
  m_Serie.AddNotifiable(&listener, 1);
  m_Serie.OnNewProgress(40);
  EXPECT_TRUE(m_Serie.Loading());
  m_Serie.FullProgress();
  m_Serie.FullProgress();
  EXPECT_FALSE(m_Serie.Loading());
  m_Serie.RefreshConsistency(true);
  m_Serie.RefreshConsistency(true);
  // Five calls give three lines: the second FullProgress finds the progress at 100 already, and
  // the second RefreshConsistency finds the state already true.
  EXPECT_THAT(Take(), ElementsAre("a progress 40", "a progress 100", "a consistent true"));
  EXPECT_TRUE(m_Serie.ConsistentData());
  EXPECT_EQ(m_Log.Count("TCustomCalcSGDB.RefreshConsistency: Consistent=True AssetID="), 1);
}

TEST_F(TCustomCalcSGDBTest, AListenerThatRaisesOnProgressOrConsistencyIsDroppedAndTheNextStillTold) {
  struct TCase {
    std::function<void(TProbeCalcSGDB&)> Event;
    // Start of the expected log line; the check adds the series' id and the error text.
    std::string strLine;
    std::string strTold;
  };
  const std::vector<TCase> cases{
      {[](TProbeCalcSGDB& serie) { serie.OnNewProgress(30); }, "TCustomCalcSGDB.NotificaNewProgress: ", "progress 30"},
      {[](TProbeCalcSGDB& serie) { serie.RefreshConsistency(true); },
       "TCustomCalcSGDB.NotificaDataConsistent: ", "consistent true"},
  };
  for (const TCase& c : cases) {
    // A new series for each case, because the raising listener is dropped from the one it was on.
    TProbeCalcSGDB serie;
    TCalcListener& raising = Listener("a");
    TCalcListener& next = Listener("b");
    serie.AddNotifiable(&raising, 1);
    serie.AddNotifiable(&next, 1);
    raising.bThrow = true;
    c.Event(serie);
    EXPECT_THAT(Take(), ElementsAre("a " + c.strTold, "b " + c.strTold));
    EXPECT_EQ(serie.GetNotifiableCount(), 1);
    EXPECT_TRUE(m_Log.Contains(c.strLine + serie.GetDataSerieID().ToString() + " | ERROR=listener failed"))
        << m_Log.Text();
  }
}

TEST_F(TCustomCalcSGDBTest, BarClosesGoToEachListenerOnceUntilTheLastLeaves) {
  TCalcListener& first = Listener("a");
  TCalcListener& raising = Listener("b");
  m_Serie.AddCandleCloseNotifiable(&first);
  // Unlike AddNotifiable, this list keeps a listener once, so bar 3 is told to a one time.
  m_Serie.AddCandleCloseNotifiable(&first);
  m_Serie.AddCandleCloseNotifiable(&raising);
  raising.bThrow = true;
  m_Serie.NotifyCandleClose(3);
  // b raised at bar 3 and was dropped, so bar 4 reaches a alone.
  m_Serie.NotifyCandleClose(4);
  EXPECT_THAT(Take(), ElementsAre("a closed 3", "b closed 3", "a closed 4"));
  EXPECT_TRUE(m_Log.Contains("TCustomCalcSGDB.NotificaCandleClose : ERROR=listener failed"));
  m_Serie.RemoveCandleCloseNotifiable(&first);
  m_Serie.NotifyCandleClose(5);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(TCustomCalcSGDBTest, OnlyAFrequencyOtherThanRealTimeIsLoggedAndRefreshedEachTime) {
  m_Serie.SetCurrentFrequency(TFrequencySerieUpdate::fsuRealTime);
  EXPECT_EQ(m_Serie.nFrequencyRefreshes, 0);
  m_Serie.SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay100);
  // Repeating the same frequency is not filtered out: it refreshes and logs again.
  m_Serie.SetCurrentFrequency(TFrequencySerieUpdate::fsuDelay100);
  EXPECT_EQ(m_Serie.nFrequencyRefreshes, 2);
  EXPECT_EQ(m_Log.Count("TCustomCalcSGDB.RefreshFrequency: "), 2);
  EXPECT_EQ(m_Serie.CurrentFrequency(), TFrequencySerieUpdate::fsuRealTime);
}

TEST_F(TCustomCalcSGDBTest, AListenerThatWaitsHearsOnlyOfChangesFromTheStartOrComplete) {
  TCalcListener& waiting = Listener("w");
  waiting.bIndicator = true;
  waiting.bWaiting = true;
  m_Serie.AddNotifiable(&waiting, 1);
  // Held back, being neither complete nor from the start. The next two pass: one is caFull, the
  // other starts at 0.
  m_Serie.NotificaNewData(7, 0, TDataChangeAction::caAdded, 0);
  m_Serie.NotificaNewData(7, 0, TDataChangeAction::caFull, 0);
  m_Serie.NotificaNewData(0, 0, TDataChangeAction::caEdited, 0);
  // It takes no full progress while it waits.
  EXPECT_THAT(Take(), ElementsAre("w data 7 Full 0", "w data 0 Edited 0"));
}

TEST_F(TCustomCalcSGDBTest, AnEmptyAnswerEndsTheWaitOfThoseThatWait) {
  TCalcListener& waiting = Listener("w");
  TCalcListener& other = Listener("o");
  TCalcListener& raising = Listener("r");
  TCalcListener& plain = Listener("p");
  waiting.bIndicator = raising.bIndicator = true;
  waiting.bWaiting = true;
  raising.bWaiting = true;
  // Only a calculator waits: a plain listener that says it does hears nothing.
  plain.bWaiting = true;
  m_Serie.AddNotifiable(&plain, 2);
  raising.bThrow = true;
  // Priority 1 puts these three ahead of the plain listener's 2, with r in the first place; that
  // is the nIndex=0 in the log line.
  for (TCalcListener* listener : {&raising, &waiting, &other}) m_Serie.AddNotifiable(listener, 1);
  m_Serie.NotifyEmptyData(false);
  EXPECT_THAT(Take(), ElementsAre("r data 0 Full 0", "w data 0 Full 0"));
  EXPECT_FALSE(waiting.bWaiting);
  // Four were added and r was dropped for raising.
  EXPECT_EQ(m_Serie.GetNotifiableCount(), 3);
  EXPECT_TRUE(m_Log.Contains("TCustomCalcSGDB.NotifyEmptyData: nIndex=0 Class=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Exception=\"listener failed\""));
  // Nobody is left to tell: the wait of w has ended and r is gone.
  m_Serie.NotifyEmptyData(false);
  EXPECT_THAT(Take(), IsEmpty());
}

// Which listeners hear of a change, by the series' level and offset and the change's start and action.
TEST_F(TCustomCalcSGDBTest, CalculatorsOnTradesOfNoOffsetHearOfNoChangeFromTheStart) {
  enum TKind { kPlain, kIndicator, kWaiting };
  struct TCase {
    TSerieLevel Level;
    std::int32_t nOffset;
    TKind Kind;
    std::int32_t nStart;
    TDataChangeAction Action;
    bool bHeard;
  };
  using enum TSerieLevel;
  using enum TDataChangeAction;
  // The level and offset rule holds back starts of 0 or less, so start 5 passes at offset 0. A
  // waiting calculator is exempt from it, but at index 7 it hears caFull and not caAdded.
  const TCase cases[] = {
      {lvTrade, 0, kIndicator, 5, caAdded, true},    {lvTrade, 0, kIndicator, 0, caAdded, false},
      {lvTrade, 0, kIndicator, -3, caEdited, false}, {lvTrade, -1, kIndicator, 0, caFull, false},
      {lvTrade, 1, kIndicator, 0, caAdded, true},    {lvMinute, 0, kIndicator, 0, caAdded, true},
      {lvTrade, 0, kPlain, 0, caAdded, true},        {lvTrade, 0, kWaiting, 0, caAdded, true},
      {lvMinute, 5, kWaiting, 7, caAdded, false},    {lvMinute, 5, kWaiting, 7, caFull, true},
      {lvMinute, 5, kPlain, 7, caAdded, true},
  };
  for (const TCase& test : cases) {
    TProbeCalcSGDB serie;
    serie.Level = test.Level;
    serie.nOffset = test.nOffset;
    TCalcListener& listener = Listener("x");
    listener.bIndicator = test.Kind != kPlain;
    listener.bWaiting = test.Kind != kIndicator;  // a plain listener that says it waits is not held back
    serie.AddNotifiable(&listener, 1);
    serie.NotificaNewData(test.nStart, 0, test.Action, 0);
    const std::string heard = fmt::format("x data {} {} 0", std::max(test.nStart, 0), ChangeActionToStr(test.Action));
    const std::vector<std::string> journal = Take();
    SCOPED_TRACE(fmt::format("level {} offset {} kind {} start {}", LevelToStr(test.Level), test.nOffset,
                             static_cast<int>(test.Kind), test.nStart));
    if (!test.bHeard) {
      EXPECT_THAT(journal, IsEmpty());
    } else if (test.Kind == kWaiting) {
      EXPECT_THAT(journal, ElementsAre(heard));  // no full progress while it waits
    } else {
      // The plain listener answers false to CanNotifyFullProgress and still gets this call, so
      // that answer counts for calculators only.
      EXPECT_THAT(journal, ElementsAre(heard, "x full"));
    }
  }
}

// A CSV export hears of an empty answer only when it was for history, and keeps hearing of it.
TEST_F(TCustomCalcSGDBTest, AnEmptyHistoryAnswerReachesACsvExport) {
  TCalcListener& csv = Listener("c");
  TCalcListener& other = Listener("o");
  csv.bCSVExport = true;
  m_Serie.AddNotifiable(&other, 1);
  m_Serie.AddNotifiable(&csv, 2);
  m_Serie.NotifyEmptyData(false);
  EXPECT_THAT(Take(), IsEmpty());
  m_Serie.NotifyEmptyData(true);
  // The export has no wait that the first answer could end, so the same answer is sent to it
  // again.
  m_Serie.NotifyEmptyData(true);
  EXPECT_THAT(Take(), ElementsAre("c data 0 Full 0", "c data 0 Full 0"));
}

}  // namespace
}  // namespace velmar::test
