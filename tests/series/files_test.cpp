// The series folder, checksum repairs, reloads, local builds from the base series and replay actions.
#include "series_test_support.h"

#include "platform/files.h"
#include "series/volume_profile_data_serie.h"

namespace velmar::test {
namespace {

// Checks the operations that replace or rebuild what a series holds: deleting its files, checksum
// repairs, reloads, builds from a base series, replay steps back and volume profile answers. The
// tests load bars, empty the recording view or the log, run one operation, then check the contents
// left and what was reported. The probe series notes in lstBuiltFrom the base index at which each
// local build starts, so a build is judged by where it begins. A base series is passed as a raw
// pointer and is declared before the series built on it, so it outlives that series.
class TFilesTest : public TSerieTest {
 protected:
  // The close is a marker: 10 for a stored bar, 20 or 30 for a later one. It may lie above the
  // high of 11.
  static QuoteRec Minute(TDateTime date, double close = 10) { return TSerieFixture::Bar(date, 10, 11, 9, close); }
  static std::shared_ptr<TPageDataSerie> Day(const TCustomDataSerie& serie, std::vector<QuoteRec> bars) {
    return TSerieFixture::Batch<QuoteRec>(serie.DataSerieID(), bars);
  }
};

// A ticker may hold a character that a file mask takes for a wildcard.
TEST_F(TFilesTest, DeletesTheSeriesOwnFilesOnly) {
  TSerieFixture win({"WIN*", 'F'});
  TSerieFixture winz({"WINZ25", 'F'});
  auto serie = win.Create<TProbeSerie>(nullptr, TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  auto other = winz.Create<TProbeSerie>(nullptr, TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  const std::string folder = TCustomDataSerie::GetFilePath();
  ForceDirectories(folder);
  const std::string own = serie->DataSerieID().ToKeyText();
  // The second file differs from the first in its extension, the third in its ticker. Taken as a
  // mask, WIN* would match WINZ25 as well and delete the third file.
  const std::vector<std::string> names{own + "_2026.min", own + "_2026.sec",
                                       other->DataSerieID().ToKeyText() + "_2026.min"};
  for (const std::string& name : names) ReplaceFile(folder + name, std::string_view("1"));
  serie->DeleteLocalFiles(".min");
  EXPECT_FALSE(FileExists(folder + names[0]));
  EXPECT_TRUE(FileExists(folder + names[1]));
  EXPECT_TRUE(FileExists(folder + names[2]));
}

TEST_F(TFilesTest, ARepairReplacesEachDayAndReportsFromTheEarliest) {
  auto serie = Probe(TSerieLevel::lvMinute);
  std::vector<QuoteRec> stored;
  for (const int day : {8, 9, 10}) {
    for (const int minute : {0, 1}) stored.push_back(Minute(InJune(day, 10, minute)));
  }
  TSerieFixture::Load<QuoteRec>(*serie, stored);
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  // The count is static and may already hold repairs of other series, so the test compares it with
  // its value before. One call counts once, however many days it repairs.
  const std::int64_t repairs = TCustomDataSerie::ChecksumRepairCount();
  // The days come out of order, and the second list names them in the order of the batches. Each
  // day's two bars give way to a single one at 10:05, so six bars become three.
  serie->AddSerieChecksum({Day(*serie, {Minute(InJune(10, 10, 5), 20)}), Day(*serie, {Minute(InJune(8, 10, 5), 20)}),
                           Day(*serie, {Minute(InJune(9, 10, 5), 20)})},
                          {{InJune(10, 10), 0}, {InJune(8, 10), 0}, {InJune(9, 10), 0}});
  ASSERT_EQ(serie->Count(), 3);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(serie->GetCloseRaw(i), 20);
  EXPECT_THAT(view.Take(), ElementsAre("index 1 Full"));
  EXPECT_TRUE(serie->Consistent());
  EXPECT_EQ(TCustomDataSerie::ChecksumRepairCount(), repairs + 1);
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.AddSerieChecksum: [PETR4")) << m_Log.Text();
  serie->RemoveSGDB(&view);
}

// A repair of today's day puts the latest real-time item back, as the first item of a new wait that asks for no
// further repair.
TEST_F(TFilesTest, ARepairOfTodayPutsTheLatestRealTimeItemBack) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{Minute(InJune(10, 10)), Minute(InJune(10, 10, 1))});
  serie->AddQuote(RecordBytes(Minute(InJune(10, 10, 2), 30)), true);
  ASSERT_EQ(m_Log.Count("| First Quote Subscribe | Received="), 1);
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  m_Log.Take();
  // The answer ends at 10:01, so the bar of 10:02 would be lost with the rest of the day. It comes
  // back with its close of 30, which makes three bars.
  serie->AddSerieChecksum({Day(*serie, {Minute(InJune(10, 10), 20), Minute(InJune(10, 10, 1), 20)})},
                          {{InJune(10, 10), 0}});
  ASSERT_EQ(serie->Count(), 3);
  EXPECT_EQ(serie->GetCloseRaw(0), 20);
  EXPECT_EQ(serie->GetCloseRaw(2), 30);
  EXPECT_TRUE(m_Log.Contains("| First Quote Subscribe | Received=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("FromChecksum=True")) << m_Log.Text();
  // An ordinary first item asks for a checksum; if this one did, a repair could lead to another
  // repair.
  EXPECT_FALSE(m_Log.Contains("TCustomDataSerie.RequestCheckSum:")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Notify=0/3")) << m_Log.Text();
  serie->RemoveSGDB(&view);
}

// A repair that leaves nothing, from an empty answer, reports from the start and sends the connector thread a new
// full copy.
TEST_F(TFilesTest, ARepairThatLeavesNothingReportsFromTheStart) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{Minute(InJune(9, 10)), Minute(InJune(9, 10, 1))});
  // Hands over a full copy before the repair; the log is emptied afterwards, so the line with
  // Length=0 belongs to the copy sent after it.
  serie->AddQuotesMainSafe("test");
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  m_Log.Take();
  serie->AddSerieChecksum({Day(*serie, {})}, {{InJune(9, 10), 0}});
  EXPECT_EQ(serie->Count(), 0);
  EXPECT_THAT(view.Take(), ElementsAre("index 0 Full"));
  EXPECT_TRUE(m_Log.Contains("| AddQuoteSerieSafe2 | Length=0")) << m_Log.Text();
  serie->RemoveSGDB(&view);
}

TEST_F(TFilesTest, RecomputingReportsFromAFixedIndexOrFromTheStart) {
  auto serie = Probe(TSerieLevel::lvMinute);
  std::vector<QuoteRec> bars;
  for (int minute = 0; minute < 10; ++minute) bars.push_back(Minute(InJune(10, 10, minute)));
  TSerieFixture::Load<QuoteRec>(*serie, bars);
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  serie->RecomputeIndicators(false);
  serie->RecomputeIndicators(true);
  // With ten bars, index 9 is the last one: false reports from there, true from the start.
  EXPECT_THAT(view.Take(), ElementsAre("index 9 Full", "index 0 Full"));
  serie->RemoveSGDB(&view);
}

// A number of base items and the base index where the build must start. A build takes at most the
// latest 100,000 items: 250,000 - 100,000 = 150,000, while 100,000 items fit whole and start at 0.
struct TLocalBuildCase {
  std::int32_t nBaseItems;
  std::int32_t nBuiltFrom;
};

TEST_F(TFilesTest, ALocalBuildTakesTheLatestBaseItems) {
  for (const TLocalBuildCase& c : {TLocalBuildCase{250'000, 150'000}, TLocalBuildCase{100'000, 0}}) {
    auto trades = Probe(TSerieLevel::lvTrade);
    std::vector<IntraSignal> items;
    for (std::int32_t i = 0; i < c.nBaseItems; ++i) {
      // The trades share one time, so the number, counted from 1, is what tells them apart.
      items.push_back(TSerieFixture::Trade(InJune(10, 10), static_cast<std::uint32_t>(i + 1), 10));
    }
    TSerieFixture::Load<IntraSignal>(*trades, items);
    auto bars =
        m_Fixture.Create<TProbeSerie>(trades.get(), TSerieLevel::lvRenko, 2, 1, TFrequencySerieUpdate::fsuRealTime);
    // Cleared so that a build made while the series was created does not count.
    bars->lstBuiltFrom.clear();
    bars->CreateSerieValuesLocally();
    EXPECT_THAT(bars->lstBuiltFrom, ElementsAre(c.nBuiltFrom));
    EXPECT_TRUE(bars->IsLocal());
    // A local build is finished, with progress 100 and no update pending, yet it does not count as
    // consistent.
    EXPECT_FALSE(bars->Consistent());
    EXPECT_FALSE(bars->Updating());
    EXPECT_EQ(bars->DownloadProgress(), 100);
  }
}

TEST_F(TFilesTest, AWeekRebuildsOnlyItsLastTwoBars) {
  auto days = Probe(TSerieLevel::lvDay);
  std::vector<DailyQuoteRec> daily;
  for (const int day : {1, 2, 3, 4, 5, 8, 9, 10}) daily.push_back(TSerieFixture::Day(InJune(day), 10, 11, 9, 10));
  TSerieFixture::Load<DailyQuoteRec>(*days, daily);
  auto weeks = m_Fixture.Create<TProbeSerie>(days.get(), TSerieLevel::lvWeek, 1, 2, TFrequencySerieUpdate::fsuRealTime);
  for (const int day : {25, 1, 8}) {
    // 25 stands for 25 May; the other two are days of June. The three dates are Mondays, so each
    // bar is a week of its own.
    weeks->m_DataSerie->Add(TSerieFixture::Day(day == 25 ? EncodeDate(2026, 5, 25) : InJune(day), 10, 11, 9, 10));
  }
  weeks->lstBuiltFrom.clear();
  weeks->RecreateSerie(false);
  // The weeks of 1 and 8 June go and that of 25 May stays. The first day to build from is then 1
  // June, at index 0 of the base.
  EXPECT_EQ(weeks->m_DataSerie->Count(), 1);
  EXPECT_THAT(weeks->lstBuiltFrom, ElementsAre(0));
  EXPECT_TRUE(weeks->IsLocal());

  auto minutes =
      m_Fixture.Create<TProbeSerie>(days.get(), TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  minutes->m_DataSerie->Add(Minute(InJune(10, 10)));
  minutes->lstBuiltFrom.clear();
  minutes->RecreateSerie(false);
  // A minute series keeps none of its bars and is built from the start.
  EXPECT_EQ(minutes->m_DataSerie->Count(), 0);
  EXPECT_THAT(minutes->lstBuiltFrom, ElementsAre(0));
}

TEST_F(TFilesTest, TheTradeSeriesIsNeverChecked) {
  auto trades = Probe(TSerieLevel::lvTrade);
  // The series is also empty, so IsValidSerie=False in the log line is what shows that its level
  // is refused.
  trades->RequestCheckSum();
  EXPECT_TRUE(
      m_Log.Contains("| Not Requested | HasItems=False IsReplay=False IsValidAsset=True IsValidExchange=True "
                     "IsValidSerie=False"))
      << m_Log.Text();
}

TEST_F(TFilesTest, AReplayGoesBackOnlyWhenItMay) {
  auto serie = Probe(TSerieLevel::lvMinute);
  std::vector<QuoteRec> bars;
  for (int minute = 0; minute < 5; ++minute) bars.push_back(Minute(InJune(10, 10, minute)));
  TSerieFixture::Load<QuoteRec>(*serie, bars);
  const ReplayActionRec back{.repAction = static_cast<TReplayAction>(9), .dtDate = InJune(10, 10, 2)};
  serie->PrepareReplayAction(back);
  EXPECT_EQ(serie->Count(), 5);
  ReplayActionRec allowed = back;
  allowed.bCanGoBack = true;
  serie->PrepareReplayAction(allowed);
  // Going back to 10:02 removes that bar too and leaves 10:00 and 10:01. Without bCanGoBack the
  // five bars stayed.
  EXPECT_EQ(serie->Count(), 2);
}

// An unreadable item has the series read again from its folder, which holds nothing between runs.
TEST_F(TFilesTest, AReloadReadsTheFolderAgainAndReportsEverything) {
  auto serie = Probe(TSerieLevel::lvMinute);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{Minute(InJune(10, 10)), Minute(InJune(10, 10, 1))});
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  serie->ReloadSerie();
  EXPECT_EQ(serie->Count(), 0);
  EXPECT_THAT(view.Take(), ElementsAre("index 0 Full"));
  serie->RemoveSGDB(&view);
}

// The volume profile.

TEST_F(TFilesTest, AProfileAsksFromItsPeriodAndTakesEachAnswerWhole) {
  auto profile = m_Fixture.Create<TVolumeProfileDataSerie>(nullptr, 1, 2, TFrequencySerieUpdate::fsuRealTime);
  EXPECT_EQ(profile->GetSerieRequestBeginDate(), TQuoteIdentifier{});
  profile->SetStartDate(45'000);
  EXPECT_EQ(profile->GetSerieRequestBeginDate(), (TQuoteIdentifier{45'000, 0}));
  // As day counts, 45,000 falls in 2023 and 200,000 in 2447; a start that far ahead gives the same
  // empty begin as no start.
  profile->SetStartDate(200'000);
  EXPECT_EQ(profile->GetSerieRequestBeginDate(), TQuoteIdentifier{});

  const auto answer = [&](std::initializer_list<double> prices) {
    std::vector<VolumeQuoteRec> items;
    for (const double price : prices) items.push_back({.dtDate = InJune(10), .dPrice = price});
    return TSerieFixture::Batch<VolumeQuoteRec>(profile->DataSerieID(), items);
  };
  DataSerieRequest request{
      .DataSerieID = profile->DataSerieID(), .qidBegin = {InJune(1), 0}, .dtLastTrade = InJune(10, 12)};
  profile->AddHistory(answer({10, 11}), request);
  profile->AddHistory(answer({12}), request);
  // The second answer takes the place of the first, so one item is left and not three. The last
  // trade comes from the request's dtLastTrade, not from the items' date.
  EXPECT_EQ(profile->Count(), 1);
  EXPECT_EQ(profile->LastTrade(), (TQuoteIdentifier{InJune(10, 12), 0}));
  // An answer to a request without a begin is not this profile's.
  m_Log.Take();
  // Taking this answer would give two items and a last trade at 13:00; the profile keeps its one
  // item and 12:00, and writes no log line.
  profile->AddHistory(answer({13, 14}), {.DataSerieID = profile->DataSerieID(), .dtLastTrade = InJune(10, 13)});
  EXPECT_EQ(profile->Count(), 1);
  EXPECT_EQ(profile->LastTrade(), (TQuoteIdentifier{InJune(10, 12), 0}));
  EXPECT_FALSE(m_Log.Contains("TVolumeProfileDataSerie.AddHistory"));
}

}  // namespace
}  // namespace velmar::test
