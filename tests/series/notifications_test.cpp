// Change reports to views, listeners and the connector thread, progress, and candle closes.
#include "series_test_support.h"

namespace velmar::test {
namespace {

class TNotificationsTest : public TSerieTest {
 protected:
  static std::vector<QuoteRec> Minutes(int count) {
    std::vector<QuoteRec> bars;
    for (int i = 0; i < count; ++i) bars.push_back(TSerieFixture::Bar(InJune(10, 10, i), 10, 11, 9, 10));
    return bars;
  }
  std::unique_ptr<TProbeSerie> Loaded(int count, TSerieLevel level = TSerieLevel::lvMinute, std::int32_t offset = 1) {
    auto serie = Probe(level, offset);
    TSerieFixture::Load<QuoteRec>(*serie, Minutes(count));
    return serie;
  }
};

TEST_F(TNotificationsTest, ViewsOfOtherAssetsFollowTheItem) {
  auto serie = Loaded(10);
  TRecordingView own;
  TRecordingView other({"VALE3", 'B'});
  serie->AddSGDB(&own);
  serie->AddSGDB(&other);
  EXPECT_THAT(own.Take(), ElementsAre("consistent true"));
  other.Take();
  serie->NotificaNewData(4, TDataChangeAction::caEdited);
  EXPECT_THAT(own.Take(), ElementsAre("index 4 Edited"));
  EXPECT_THAT(other.Take(),
              ElementsAre(fmt::format("quote {} Edited", TQuoteIdentifier{InJune(10, 10, 4), 0}.ToString())));
  serie->NotificaNewData(0, TDataChangeAction::caFull);
  EXPECT_THAT(other.Take(), ElementsAre("index 0 Full"));
  // A change past the end is reported at the last item.
  serie->NotificaNewData(18, TDataChangeAction::caFull);
  EXPECT_THAT(own.Take(), ElementsAre("index 0 Full", "index 9 Full"));
  serie->RemoveSGDB(&own);
  serie->RemoveSGDB(&other);
}

TEST_F(TNotificationsTest, AListenerThatThrowsIsDroppedAndTheNextStillHears) {
  auto serie = Loaded(3);
  TRecordingListener failing;
  TRecordingListener leaving;
  TRecordingListener last;
  failing.bThrow = true;
  leaving.OnCall = [&] { serie->RemoveNotifiable(&leaving); };
  serie->AddNotifiable(&failing);
  serie->AddNotifiable(&leaving);
  serie->AddNotifiable(&last);
  serie->NotificaNewData(1, TDataChangeAction::caAdded);
  serie->NotificaNewData(2, TDataChangeAction::caAdded);
  EXPECT_THAT(failing.lstCalls, ElementsAre("Added 1"));
  EXPECT_THAT(leaving.lstCalls, ElementsAre("Added 1"));
  EXPECT_THAT(last.lstCalls, ElementsAre("Added 1", "Added 2"));
  EXPECT_EQ(serie->SerieSubscriberCount(), 1);
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.NotificaDataSeries: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Error=listener failed | Start=1 Count=3 Type=Added | Notified=TRecordingListener"))
      << m_Log.Text();
  serie->RemoveNotifiable(&last);
}

TEST_F(TNotificationsTest, ProgressWeighsTheDownload) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  serie->NotificaProgress(50);
  serie->NotificaProgress(100);
  serie->NotificaProgress(50);
  EXPECT_THAT(view.Take(), ElementsAre("progress 10", "progress 100", "progress 90"));
  serie->RemoveSGDB(&view);
}

// While the connector thread reads the series, its first progress and every completion are written down.
TEST_F(TNotificationsTest, ProgressForTheConnectorThreadIsWrittenFirstAndAtTheEnd) {
  auto serie = Probe(TSerieLevel::lvMinute);
  serie->SetInUseByMain(true);
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.SetInUseByMain: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| InUseByMain=True")) << m_Log.Text();
  m_Log.Take();
  for (const std::int32_t progress : {50, 60, 100}) serie->NotificaProgress(progress);
  EXPECT_EQ(m_Log.Count("TCustomDataSerie.NotificaProgress: [PETR4"), 2) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Progress=10")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Progress=100")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("| Progress=12")) << m_Log.Text();
}

// A view that raises while told of the consistency is reported and kept; the next view is still told.
class TFailingConsistencyView : public TRecordingView {
 public:
  bool bThrow = false;

 private:
  void RefreshConsistency(bool) override {
    if (bThrow) throw Exception("view failed");
  }
};

TEST_F(TNotificationsTest, AViewThatRaisesOnConsistencyIsReportedAndKept) {
  auto serie = Loaded(2);
  TRecordingView last;
  TFailingConsistencyView failing;
  serie->AddSGDB(&last);
  serie->AddSGDB(&failing);
  failing.bThrow = true;
  last.Take();
  m_Log.Take();
  serie->NotificaDataConsistent();
  EXPECT_THAT(last.Take(), ElementsAre("consistent true"));
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.NotificaDataConsistent: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| 0 Error=view failed")) << m_Log.Text();
  EXPECT_EQ(serie->SGDBSubscriberCount(), 2);
  serie->RemoveSGDB(&failing);
  serie->RemoveSGDB(&last);
}

// Each walk over the views, with one view that leaves while it is told (an export that ends) and one that takes
// another view off the series: every view still subscribed is told once, and the view taken off is not told.
TEST_F(TNotificationsTest, AViewThatLeavesDuringAWalkCostsNoOtherViewItsReport) {
  struct TWalk {
    const char* strName;
    std::function<void(TProbeSerie&)> Run;
    std::string strCall;
  };
  const std::vector<TWalk> walks = {
      {"RefreshViews", [](TProbeSerie& serie) { serie.NotificaNewData(1, TDataChangeAction::caAdded); },
       "index 1 Added"},
      {"NotificaProgress", [](TProbeSerie& serie) { serie.NotificaProgress(100); }, "progress 100"},
      {"NotificaDataConsistent", [](TProbeSerie& serie) { serie.NotificaDataConsistent(); }, "consistent true"},
      {"RefreshData", [](TProbeSerie& serie) { serie.RefreshData(); }, "refresh"},
  };
  for (const TWalk& walk : walks) {
    SCOPED_TRACE(walk.strName);
    auto serie = Loaded(3);
    // Newest first: remover, removed, leaving, last.
    TRecordingView last;
    TRecordingView leaving;
    TRecordingView removed;
    TRecordingView remover;
    for (TRecordingView* view : {&last, &leaving, &removed, &remover}) serie->AddSGDB(view);
    for (TRecordingView* view : {&last, &leaving, &removed, &remover}) view->Take();
    leaving.OnCall = [&] { serie->RemoveSGDB(&leaving); };
    remover.OnCall = [&] { serie->RemoveSGDB(&removed); };
    walk.Run(*serie);
    EXPECT_THAT(remover.Take(), ElementsAre(walk.strCall));
    EXPECT_THAT(removed.Take(), IsEmpty());
    EXPECT_THAT(leaving.Take(), ElementsAre(walk.strCall));
    EXPECT_THAT(last.Take(), ElementsAre(walk.strCall));
    EXPECT_EQ(serie->SGDBSubscriberCount(), 2);
    serie->RemoveSGDB(&remover);
    serie->RemoveSGDB(&last);
  }
}

// After the first full copy, the connector thread gets only what changed.
TEST_F(TNotificationsTest, TheConnectorThreadGetsItemsAfterOneFullCopy) {
  auto serie = Loaded(10);
  serie->AddQuotesMainSafe("test");
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.AddQuotesMainSafe: [PETR4")) << m_Log.Text();
  EXPECT_EQ(serie->m_nLastNotifiedIndex, 9);
  EXPECT_TRUE(serie->InUseByMain());
  m_Log.Take();
  serie->AddQuote(RecordBytes(TSerieFixture::Bar(InJune(10, 10, 10), 1, 1, 1, 1)), true);
  EXPECT_EQ(serie->m_nLastNotifiedIndex, 10);
  EXPECT_FALSE(m_Log.Contains("AddQuoteSerieSafe")) << m_Log.Text();
  // Items were held back: everything from the last one sent goes, and the gap is written down.
  serie->m_nLastNotifiedIndex = 5;
  serie->NotificaNewData(9, TDataChangeAction::caEdited);
  EXPECT_TRUE(m_Log.Contains("| Descarrilhou | Last=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("at index 5 Current=")) << m_Log.Text();
  EXPECT_EQ(serie->m_nLastNotifiedIndex, 10);
  EXPECT_FALSE(m_Log.Contains("AddQuoteSerieSafe")) << m_Log.Text();
  // A full change goes as a full copy.
  serie->NotificaNewData(3, TDataChangeAction::caFull);
  EXPECT_TRUE(m_Log.Contains("| AddQuoteSerieSafe | Length=11 Last=")) << m_Log.Text();
}

TEST_F(TNotificationsTest, ALoadingSeriesIsNotCopiedYet) {
  auto serie = Loaded(3);
  serie->SetInUseByMain(true);
  serie->RequestSerieValues({}, {}, 0);
  ASSERT_TRUE(serie->Updating());
  m_Log.Take();
  serie->NotificaNewData(0, TDataChangeAction::caFull);
  EXPECT_TRUE(m_Log.Contains("| Not Notified Full | InUseByMain=True ClonedToMain=False Count=3 Start=0"))
      << m_Log.Text();
}

TEST_F(TNotificationsTest, BarsCloseWhenTheNextArrives) {
  auto serie = Loaded(3, TSerieLevel::lvRenko, 2);
  TRecordingView view;
  serie->AddSGDB(&view);
  serie->AddCandleCloseSGDB(&view);
  serie->NotificaProgress(100);
  view.Take();
  serie->AddQuote(RecordBytes(TSerieFixture::Bar(InJune(10, 10, 3), 1, 1, 1, 1)), true);
  serie->AddQuote(RecordBytes(TSerieFixture::Bar(InJune(10, 10, 4), 1, 1, 1, 1)), true);
  // The first real-time item also ends the wait for the subscription.
  EXPECT_THAT(view.Take(),
              ElementsAre("progress 100", "consistent true", "index 3 Added", "closed 2", "index 4 Added", "closed 3"));
  serie->RemoveCandleCloseSGDB(&view);
  serie->RemoveSGDB(&view);
}

// A view that stops wanting closes while it hears of one costs the next view nothing; one taken off is not told.
TEST_F(TNotificationsTest, AViewThatLeavesTheClosesCostsNoOtherViewItsClose) {
  auto serie = Loaded(3);
  TRecordingView leaving;
  TRecordingView removed;
  TRecordingView last;
  TRecordingView remover;
  for (TRecordingView* view : {&leaving, &last, &remover, &removed}) serie->AddCandleCloseSGDB(view);
  leaving.OnCall = [&] { serie->RemoveCandleCloseSGDB(&leaving); };
  remover.OnCall = [&] { serie->RemoveCandleCloseSGDB(&removed); };
  serie->NotificaCandleClose(1);
  EXPECT_THAT(leaving.Take(), ElementsAre("closed 1"));
  EXPECT_THAT(last.Take(), ElementsAre("closed 1"));
  EXPECT_THAT(remover.Take(), ElementsAre("closed 1"));
  EXPECT_THAT(removed.Take(), IsEmpty());
  serie->NotificaCandleClose(2);
  EXPECT_THAT(leaving.Take(), IsEmpty());
  EXPECT_THAT(last.Take(), ElementsAre("closed 2"));
  serie->RemoveCandleCloseSGDB(&last);
  serie->RemoveCandleCloseSGDB(&remover);
}

// Candle-close timers.

struct TIntervalCase {
  TSerieLevel level;
  std::int32_t offset;
  TDateTime dtClock;
  std::uint32_t nInterval;
};

TEST_F(TNotificationsTest, TheCloseTimerAimsAtTheEndOfTheBar) {
  m_Fixture.SessionOf = [](TDateTime date) {
    TMarketSession session = TMarketSession::Create('B');
    session.dtStartRegular = Trunc(date) + 9.0 / 24;
    session.dtEndRegular = Trunc(date) + 18.0 / 24;
    session.dtMarket = Trunc(date);
    return session;
  };
  const TIntervalCase cases[] = {
      // 7 min 30 s into a five-minute bar of a session opened at 09:00.
      {TSerieLevel::lvMinute, 5, InJune(10, 10, 7, 30), 150'000},
      {TSerieLevel::lvSecond, 10, InJune(10, 10, 7, 33), 7'000},
      // A day closes with its session, at 18:00.
      {TSerieLevel::lvDay, 1, InJune(10, 12), 6 * 3'600'000},
      // From Wednesday noon to the end of the week.
      {TSerieLevel::lvWeek, 1, InJune(10, 12), static_cast<std::uint32_t>(4.5 * 86'400'000)},
      // June has 30 days and counts from its first: 9.5 days have gone.
      {TSerieLevel::lvMonth, 1, InJune(10, 12), static_cast<std::uint32_t>(20.5 * 86'400'000)},
      // 2026 counts from 1 January: 353.5 of its 365 days have gone on 20 December at noon.
      {TSerieLevel::lvYear, 1, EncodeDate(2026, 12, 20) + 0.5, static_cast<std::uint32_t>(11.5 * 86'400'000)},
  };
  for (const TIntervalCase& c : cases) {
    m_Clock.SetLocal(c.dtClock);
    auto serie = Loaded(2, c.level, c.offset);
    TRecordingView view;
    serie->AddCandleCloseSGDB(&view);
    EXPECT_TRUE(serie->m_tmrClose.Enabled()) << LevelToStr(c.level);
    EXPECT_EQ(serie->m_tmrClose.Interval(), c.nInterval) << LevelToStr(c.level);
    serie->RemoveCandleCloseSGDB(&view);
    EXPECT_FALSE(serie->m_tmrClose.Enabled());
  }
}

// Bars step from the whole hour of the open, and the timer aims at the end of the bar that they step to.
TEST_F(TNotificationsTest, TheCloseTimerCountsFromTheHourOfTheOpen) {
  struct TCase {
    int nOpenHour, nOpenMinute;
    TSerieLevel level;
    std::int32_t offset;
    TDateTime dtClock;
    std::uint32_t nInterval;
  };
  const TCase cases[] = {
      // The 10:00 bar of an hour runs to 11:00, though the session opened at 09:30.
      {9, 30, TSerieLevel::lvMinute, 60, InJune(10, 10, 5), 55 * 60'000},
      // Twenty-minute bars from 09:00: the 10:00 bar ends at 10:20.
      {9, 45, TSerieLevel::lvMinute, 20, InJune(10, 10, 5), 15 * 60'000},
      // Seven-minute bars from 09:00: 65 minutes on, the 10:03 bar ends at 10:10.
      {9, 30, TSerieLevel::lvMinute, 7, InJune(10, 10, 5), 5 * 60'000},
      // Seven-second bars from 09:00: 3,900 s on, the bar of 10:04:59 (557 bars on) ends at 10:05:06.
      {9, 30, TSerieLevel::lvSecond, 7, InJune(10, 10, 5), 6'000},
      // An open on the hour counts as it did.
      {9, 0, TSerieLevel::lvMinute, 5, InJune(10, 10, 7, 30), 150'000},
  };
  for (const TCase& c : cases) {
    m_Fixture.SessionOf = [&](TDateTime date) {
      TMarketSession session = TMarketSession::Create('B');
      session.dtStartRegular = Trunc(date) + EncodeTime(c.nOpenHour, c.nOpenMinute, 0, 0);
      session.dtEndRegular = Trunc(date) + EncodeTime(18, 0, 0, 0);
      session.dtMarket = Trunc(date);
      return session;
    };
    m_Clock.SetLocal(c.dtClock);
    auto serie = Loaded(2, c.level, c.offset);
    TRecordingView view;
    serie->AddCandleCloseSGDB(&view);
    const std::string label =
        fmt::format("open {}:{:02} {} {}", c.nOpenHour, c.nOpenMinute, LevelToStr(c.level), c.offset);
    EXPECT_TRUE(serie->m_tmrClose.Enabled()) << label;
    EXPECT_EQ(serie->m_tmrClose.Interval(), c.nInterval) << label;
    serie->RemoveCandleCloseSGDB(&view);
  }
}

// The year's bar ends further away than a timer waits; the timer runs again instead of closing the bar early.
TEST_F(TNotificationsTest, ACappedTimerRunsOnWithoutClosing) {
  auto serie = Loaded(2, TSerieLevel::lvYear);
  TRecordingView view;
  serie->AddCandleCloseSGDB(&view);
  EXPECT_EQ(serie->m_tmrClose.Interval(), 4'294'967'295u);
  m_Clock.RunFor(std::chrono::milliseconds(4'294'967'295LL), std::chrono::hours(24 * 10));
  EXPECT_THAT(view.Take(), IsEmpty());
  EXPECT_TRUE(serie->m_tmrClose.Enabled());
  serie->RemoveCandleCloseSGDB(&view);
}

TEST_F(TNotificationsTest, TheTimerReportsTheNextBarClosed) {
  m_Clock.SetLocal(InJune(10, 10, 2, 30));
  auto serie = Loaded(3);
  TRecordingView view;
  serie->AddCandleCloseSGDB(&view);
  ASSERT_EQ(serie->m_tmrClose.Interval(), 30'000u);
  m_Clock.RunFor(std::chrono::seconds(30), std::chrono::milliseconds(500));
  EXPECT_THAT(view.Take(), ElementsAre("closed 2"));
  EXPECT_EQ(serie->m_tmrClose.Interval(), 60'000u);
  serie->RemoveCandleCloseSGDB(&view);
}

// The replay clock stops the timer; when the replay plays, the bars that closed meanwhile are reported and the timer
// aims at the end of the open bar.
TEST_F(TNotificationsTest, TheReplayClockReportsTheBarsThatClosedMeanwhile) {
  m_Clock.SetLocal(InJune(10, 10, 4, 20));
  auto serie = Loaded(3);
  TRecordingView view;
  serie->AddCandleCloseSGDB(&view);
  ASSERT_EQ(serie->m_nLastClosedIndex, 1);
  // Two more bars, not yet reported.
  for (const int minute : {3, 4}) serie->m_DataSerie->Add(TSerieFixture::Bar(InJune(10, 10, minute), 10, 11, 9, 10));
  serie->OnReplaySync(InJune(10, 10, 4, 20), false, 1);
  EXPECT_FALSE(serie->m_tmrClose.Enabled());
  EXPECT_THAT(view.Take(), IsEmpty());
  serie->OnReplaySync(InJune(10, 10, 4, 20), true, 1);
  EXPECT_THAT(view.Take(), ElementsAre("closed 2", "closed 3"));
  EXPECT_EQ(serie->m_nLastClosedIndex, 3);
  EXPECT_TRUE(serie->m_tmrClose.Enabled());
  EXPECT_EQ(serie->m_tmrClose.Interval(), 40'000u);
  serie->RemoveCandleCloseSGDB(&view);
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// A bar series of one bar per base trade, which writes down which of its building steps ran.
class TStepProbe : public TProbeSerie {
 public:
  using TProbeSerie::TProbeSerie;

  std::vector<std::string> lstSteps;

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override {
    lstSteps.push_back(fmt::format("from {}", nStart));
    for (std::int32_t i = std::max(nStart, 0); i < GetBaseSerie()->Count(); ++i) Append(i);
    return nStart;
  }
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) override {
    lstSteps.push_back(fmt::format("add {}", nIndex));
    return Append(nIndex);
  }
  std::int32_t EditSerieValues(std::int32_t nIndex, TByteSpan pOldItem, TDataserieAdjustType) override {
    lstSteps.push_back(fmt::format("edit {} was {}", nIndex, ItemAs<IntraSignal>(pOldItem).dPrice));
    return nIndex;
  }
  std::int32_t DeleteSerieValues(std::int32_t nIndex, TByteSpan) override {
    lstSteps.push_back(fmt::format("delete {}", nIndex));
    return nIndex;
  }
  std::int32_t RebuildSerie(std::int32_t nIndex) override {
    lstSteps.push_back(fmt::format("rebuild {}", nIndex));
    return nIndex;
  }

 private:
  std::int32_t Append(std::int32_t nBaseIndex) {
    const IntraSignal trade = ItemAs<IntraSignal>(GetBaseSerie()->GetItem(nBaseIndex));
    return m_DataSerie->Add(TSerieFixture::Bar(trade.dtDate, trade.dPrice, trade.dPrice, trade.dPrice, trade.dPrice));
  }
};

using TBaseChangesTest = TSerieTest;

TEST_F(TBaseChangesTest, EachChangeOfTheBaseRunsItsBuildingStep) {
  auto trades = Probe(TSerieLevel::lvTrade);
  const auto trade = [](int second, double price) { return TSerieFixture::Trade(InJune(10, 10, 0, second), 1, price); };
  TSerieFixture::Load<IntraSignal>(*trades, std::vector{trade(0, 10), trade(1, 11), trade(2, 12)});
  auto bars =
      m_Fixture.Create<TStepProbe>(trades.get(), TSerieLevel::lvAggressor, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  bars->CreateSerieValuesLocally();
  ASSERT_EQ(bars->Count(), 3);
  trades->AddQuote(RecordBytes(trade(3, 13)), true);
  trades->AddQuote(RecordBytes(trade(1, 11.5)), true);
  trades->DeleteQuote(0, true);
  trades->NotificaNewData(1, TDataChangeAction::caFull);
  EXPECT_THAT(bars->lstSteps, ElementsAre("from 0", "add 3", "edit 1 was 11", "delete 0", "rebuild 1"));
  EXPECT_EQ(trades->SerieSubscriberCount(), 1);
  bars.reset();
  EXPECT_EQ(trades->SerieSubscriberCount(), 0);
}

// A re-creation builds the bars again from every base trade in order, or from the start at once, and ends the loading
// state with a report that asks for nothing.
TEST_F(TBaseChangesTest, ARecreationBuildsEveryBarAgain) {
  auto trades = Probe(TSerieLevel::lvTrade);
  const auto trade = [](int second, double price) { return TSerieFixture::Trade(InJune(10, 10, 0, second), 1, price); };
  TSerieFixture::Load<IntraSignal>(*trades, std::vector{trade(0, 10), trade(1, 11), trade(2, 12)});
  auto bars =
      m_Fixture.Create<TStepProbe>(trades.get(), TSerieLevel::lvAggressor, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  bars->CreateSerieValuesLocally();
  TRecordingView view;
  bars->AddSGDB(&view);
  for (const bool bUseRT : {true, false}) {
    bars->lstSteps.clear();
    view.Take();
    bars->RecreateSerie(bUseRT);
    const std::vector<std::string> expected =
        bUseRT ? std::vector<std::string>{"add 0", "add 1", "add 2"} : std::vector<std::string>{"from 0"};
    EXPECT_EQ(bars->lstSteps, expected) << bUseRT;
    EXPECT_EQ(bars->Count(), 3) << bUseRT;
    EXPECT_THAT(view.Take(), ElementsAre("index 0 Nothing")) << bUseRT;
    EXPECT_FALSE(bars->Updating());
    EXPECT_TRUE(bars->IsLocal());
    EXPECT_EQ(bars->m_nLastClosedIndex, 1);
  }
  bars->RemoveSGDB(&view);
}

// A history answer of a series built on trades takes the base trades after the last one that the answer covers.
struct TCatchUpCase {
  const char* strName;
  TQuoteIdentifier qidLastTrade;
  std::vector<std::string> lstSteps;
  const char* strLine;
  bool bFollowed;  // the series follows the trade from there (not found in the base)
};

TEST_F(TBaseChangesTest, AHistoryAnswerTakesTheBaseTradesAfterItsLast) {
  const auto at = [](int second) { return InJune(10, 10, 0, second); };
  const TCatchUpCase cases[] = {
      {"in the base", {at(1), 2}, {"add 2"}, "| Rebuild from from Trade | Index=2/3", false},
      {"between two base trades", {at(0), 5}, {"add 1", "add 2"}, "| Rebuild from from Trade | Index=1/3", true},
      {"before every base trade",
       {InJune(10, 9), 1},
       {"add 0", "add 1", "add 2"},
       "| Rebuild from from Trade | Index=0/3",
       true},
      {"none", {}, {}, "| Rebuild config only", false},
  };
  for (const TCatchUpCase& c : cases) {
    auto trades = Probe(TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*trades,
                                     std::vector{TSerieFixture::Trade(at(0), 1, 10), TSerieFixture::Trade(at(1), 2, 11),
                                                 TSerieFixture::Trade(at(2), 3, 12)});
    // Time-based, so that an older bar of the same session is joined in front rather than taken for the whole.
    auto bars =
        m_Fixture.Create<TStepProbe>(trades.get(), TSerieLevel::lvSecond, 1, 1, TFrequencySerieUpdate::fsuRealTime);
    bars->CreateSerieValuesLocally();
    bars->lstSteps.clear();
    m_Log.Take();
    // An older bar, joined in front: the last stored bar is not the batch's.
    const DataSerieRequest request{.DataSerieID = bars->DataSerieID(),
                                   .qidBegin = {InJune(10, 8), 0},
                                   .dtLastTrade = c.qidLastTrade.dtDate,
                                   .nLastTrade = c.qidLastTrade.nQuoteNumber};
    bars->AddHistory(
        TSerieFixture::Batch<QuoteRec>(bars->DataSerieID(), std::vector{TSerieFixture::Bar(InJune(10, 9), 1, 1, 1, 1)}),
        request);
    EXPECT_EQ(bars->lstSteps, c.lstSteps) << c.strName;
    EXPECT_TRUE(m_Log.Contains(c.strLine)) << c.strName << "\n" << m_Log.Text();
    // Not found in the base, the last trade is kept as the point to follow from.
    EXPECT_EQ(bars->LastTrade() == c.qidLastTrade, c.bFollowed) << c.strName;
  }
}

// A series that follows a trade the base did not hold rebuilds from it once the base has it, and is then consistent.
TEST_F(TBaseChangesTest, TheBaseSeriesReceivedRebuildsFromTheTradeFollowed) {
  const auto at = [](int second) { return InJune(10, 10, 0, second); };
  auto trades = Probe(TSerieLevel::lvTrade);
  TSerieFixture::Load<IntraSignal>(*trades,
                                   std::vector{TSerieFixture::Trade(at(0), 1, 10), TSerieFixture::Trade(at(2), 3, 12)});
  auto bars =
      m_Fixture.Create<TStepProbe>(trades.get(), TSerieLevel::lvSecond, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  bars->CreateSerieValuesLocally();
  const TQuoteIdentifier followed{at(1), 2};
  bars->AddHistory(
      TSerieFixture::Batch<QuoteRec>(bars->DataSerieID(), std::vector{TSerieFixture::Bar(InJune(10, 9), 1, 1, 1, 1)}),
      {.DataSerieID = bars->DataSerieID(),
       .qidBegin = {InJune(10, 8), 0},
       .dtLastTrade = followed.dtDate,
       .nLastTrade = followed.nQuoteNumber});
  ASSERT_EQ(bars->LastTrade(), followed);
  TRecordingView view;
  bars->AddSGDB(&view);
  // Not in the base yet: only the consistency is told.
  bars->BaseSerieReceived();
  EXPECT_EQ(bars->LastTrade(), followed);
  trades->AddQuote(RecordBytes(TSerieFixture::Trade(at(1), 2, 11)), true);
  bars->lstSteps.clear();
  view.Take();
  m_Log.Take();
  bars->BaseSerieReceived();
  EXPECT_THAT(bars->lstSteps, ElementsAre("rebuild 1"));
  EXPECT_FALSE(bars->LastTrade().IsValid());
  EXPECT_THAT(view.Take(), ElementsAre("index 1 Full", "consistent true"));
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.BaseSerieReceived: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Base=1 / 3 Notify=1 / ")) << m_Log.Text();
  bars->RemoveSGDB(&view);
}

// A base change that says nothing of where rebuilds a series made here from the base, whole.
TEST_F(TBaseChangesTest, AnUnplacedChangeOfTheBaseBuildsALocalSeriesAgain) {
  auto trades = Probe(TSerieLevel::lvTrade);
  const auto trade = [](int second, double price) { return TSerieFixture::Trade(InJune(10, 10, 0, second), 1, price); };
  TSerieFixture::Load<IntraSignal>(*trades, std::vector{trade(0, 10), trade(1, 11)});
  auto bars =
      m_Fixture.Create<TStepProbe>(trades.get(), TSerieLevel::lvAggressor, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  bars->CreateSerieValuesLocally();
  bars->lstSteps.clear();
  m_Log.Take();
  trades->NotificaNewData(1, TDataChangeAction::caNothing);
  EXPECT_THAT(bars->lstSteps, ElementsAre("from 0"));
  EXPECT_EQ(bars->Count(), 2);
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.OnNewData: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Full 2")) << m_Log.Text();
}

// A weekly answer rebuilds its last bar from the days, which may have moved on while it was on the way.
TEST_F(TBaseChangesTest, AWeeklyHistoryAnswerRebuildsItsLastBarFromTheDays) {
  struct TCase {
    int nLastWeek;  // day of June of the last weekly bar
    std::vector<std::int32_t> lstBuiltFrom;
    std::int32_t nCount;
    const char* strLine;
  };
  const TCase cases[] = {
      {8, {5}, 2, "| Rebuild from from Daily | Quote="},
      // A Sunday, which the days do not hold: the bar before it is found instead.
      {7, {}, 3, "| Rebuild from from Daily | Could not find LastDailyQuote nIndexUpdate= 4 Count=3"},
  };
  for (const TCase& c : cases) {
    auto days = Probe(TSerieLevel::lvDay);
    std::vector<DailyQuoteRec> daily;
    for (const int day : {1, 2, 3, 4, 5, 8, 9, 10}) daily.push_back(TSerieFixture::Day(InJune(day), 10, 11, 9, 10));
    TSerieFixture::Load<DailyQuoteRec>(*days, daily);
    auto weeks =
        m_Fixture.Create<TProbeSerie>(days.get(), TSerieLevel::lvWeek, 1, 1, TFrequencySerieUpdate::fsuRealTime);
    for (const int day : {1, c.nLastWeek}) weeks->m_DataSerie->Add(TSerieFixture::Day(InJune(day), 10, 11, 9, 10));
    weeks->lstBuiltFrom.clear();
    m_Log.Take();
    weeks->AddHistory(TSerieFixture::Batch<DailyQuoteRec>(
                          weeks->DataSerieID(), std::vector{TSerieFixture::Day(EncodeDate(2026, 5, 25), 1, 1, 1, 1)}),
                      {.DataSerieID = weeks->DataSerieID(), .qidBegin = {EncodeDate(2026, 5, 1), 0}});
    EXPECT_EQ(weeks->lstBuiltFrom, c.lstBuiltFrom) << c.nLastWeek;
    EXPECT_EQ(weeks->Count(), c.nCount) << c.nLastWeek;
    EXPECT_TRUE(m_Log.Contains(c.strLine)) << c.nLastWeek << "\n" << m_Log.Text();
  }
}

}  // namespace
}  // namespace velmar::test
