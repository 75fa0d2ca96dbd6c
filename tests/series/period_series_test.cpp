// The day, week, month and year bars built from the plain daily series, and the conversion of their old files.
#include "bar_series_support.h"
#include "model/market/serie_files.h"
#include "platform/files.h"
#include "series/period_data_serie.h"

namespace velmar::test {
namespace {

class TPeriodSerieTest : public TBarSerieTest {
 protected:
  TPeriodSerieTest() { Start({}); }

  ~TPeriodSerieTest() override { m_lstDaily.clear(); }

  // A plain daily series holding the days, and a builder over it. The daily series last as long as the test.
  template <class TSerie>
  std::unique_ptr<TOpen<TSerie>> Over(const std::vector<DailyQuoteRec>& days, std::int32_t offset = 1) {
    m_Daily =
        m_lstDaily.emplace_back(m_Fixture->Create<TDailyDataSerie>(TFrequencySerieUpdate::fsuRealTime, 1, 1, nullptr))
            .get();
    TSerieFixture::Load<DailyQuoteRec>(*m_Daily, days);
    auto serie = m_Fixture->Create<TOpen<TSerie>>(TFrequencySerieUpdate::fsuRealTime, 1, offset, m_Daily);
    serie->CreateSerieValuesLocally();
    return serie;
  }
  static DailyQuoteRec Day(TDateTime date, double volume = 1000) {
    DailyQuoteRec day = TSerieFixture::Day(date, 10, 12, 9, 11, volume);
    day.nQtd = 100;
    return day;
  }
  static std::vector<TDateTime> Starts(const std::vector<DailyQuoteRec>& bars) {
    std::vector<TDateTime> starts;
    for (const DailyQuoteRec& bar : bars) starts.push_back(bar.dtDate);
    return starts;
  }

  std::vector<std::unique_ptr<TDailyDataSerie>> m_lstDaily;
  TDailyDataSerie* m_Daily = nullptr;
};

TEST_F(TPeriodSerieTest, BarsBeginWhereTheirPeriodDoes) {
  std::vector<DailyQuoteRec> days;
  for (int i = 0; i < 12; ++i) days.push_back(Day(EncodeDate(2026, 6, 1) + i));
  auto fives = Over<TDailyDataSerie>(days, 5);
  EXPECT_THAT(Starts(fives->Bars<DailyQuoteRec>()),
              ElementsAre(EncodeDate(2026, 6, 1), EncodeDate(2026, 6, 6), EncodeDate(2026, 6, 11)));
  EXPECT_EQ(fives->Bars<DailyQuoteRec>()[2].nNegocios, 2u);

  // Thursday, Friday, Monday: the Monday's weekday comes before the Friday's.
  const TDateTime thursday = EncodeDate(2026, 6, 11);
  auto weeks = Over<TWeeklyDataSerie>({Day(thursday), Day(thursday + 1), Day(thursday + 4)});
  EXPECT_THAT(Starts(weeks->Bars<DailyQuoteRec>()), ElementsAre(thursday, thursday + 4));
  weeks = Over<TWeeklyDataSerie>({Day(thursday + 1), Day(thursday + 8)});
  EXPECT_EQ(weeks->Count(), 2);
}

// Weekday numbers run from Sunday 1 to Saturday 7: a week ends when the number falls or stays, or when a week or more
// of market days lies between the day and the bar's first day. Built whole and fed day by day alike.
TEST_F(TPeriodSerieTest, AWeekEndsOnAWeekdayThatDoesNotRiseOrEightDaysOn) {
  struct TCase {
    const char* strName;
    TDateTime dtFirst, dtSecond;
    std::int32_t nBars;
  };
  const TCase cases[] = {
      {"Monday, Friday", EncodeDate(2026, 6, 8), EncodeDate(2026, 6, 12), 1},
      {"Sunday, Saturday", EncodeDate(2026, 6, 7), EncodeDate(2026, 6, 13), 1},
      {"Friday, Sunday", EncodeDate(2026, 6, 12), EncodeDate(2026, 6, 14), 2},
      {"Tuesday, Wednesday of the next week", EncodeDate(2026, 6, 9), EncodeDate(2026, 6, 17), 2},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Over<TWeeklyDataSerie>({Day(c.dtFirst), Day(c.dtSecond)})->Count(), c.nBars) << c.strName;
    auto fed = Over<TWeeklyDataSerie>({Day(c.dtFirst)});
    m_Daily->AddQuote(RecordBytes(Day(c.dtSecond)), true);
    EXPECT_EQ(fed->Count(), c.nBars) << c.strName << ", fed";
  }
}

// A year spans every part of the session, so its bar carries no quote type; shorter bars take their first day's.
TEST_F(TPeriodSerieTest, AYearlyBarCarriesNoQuoteType) {
  g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
  DailyQuoteRec first = Day(EncodeDate(2026, 6, 1));
  first.qtType = TQuoteType::qtRegular;
  const std::vector<DailyQuoteRec> days{first, Day(EncodeDate(2026, 6, 2))};
  EXPECT_EQ(Over<TMonthlyDataSerie>(days)->Bars<DailyQuoteRec>()[0].qtType, TQuoteType::qtRegular);
  EXPECT_EQ(Over<TYearlyDataSerie>(days)->Bars<DailyQuoteRec>()[0].qtType, TQuoteType::qtLegacy);
}

// January of one year and January of the next are two months, however the bars are built.
TEST_F(TPeriodSerieTest, TheSameMonthOfAnotherYearIsAnotherBar) {
  const std::vector<DailyQuoteRec> days{Day(EncodeDate(2025, 1, 10)), Day(EncodeDate(2026, 1, 12))};
  auto months = Over<TMonthlyDataSerie>(days);
  EXPECT_THAT(Starts(months->Bars<DailyQuoteRec>()), ElementsAre(EncodeDate(2025, 1, 10), EncodeDate(2026, 1, 12)));
  auto fed = Over<TMonthlyDataSerie>({days[0]});
  m_Daily->AddQuote(RecordBytes(days[1]), true);
  EXPECT_EQ(fed->Count(), 2);
}

// An edit of the last day takes the old day's sums out, the pre-market's and after-market's too.
TEST_F(TPeriodSerieTest, AnEditOfTheLastDayReplacesItsSums) {
  // Days as they stand, so that the bars add the very items whose old copies an edit hands on.
  g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
  DailyQuoteRec first = Day(EncodeDate(2026, 6, 1), 1000);
  DailyQuoteRec last = Day(EncodeDate(2026, 6, 2), 800);
  for (DailyQuoteRec* day : {&first, &last}) {
    day->dVolPre = 50;
    day->nNegociosPre = 2;
    day->nQtdAfter = 7;
  }
  auto months = Over<TMonthlyDataSerie>({first, last});
  DailyQuoteRec edited = last;
  edited.sVolume = 500;
  edited.nNegocios = 3;
  m_Daily->AddQuote(RecordBytes(edited), true);
  ASSERT_EQ(months->Count(), 1);
  const DailyQuoteRec bar = months->Bars<DailyQuoteRec>()[0];
  EXPECT_EQ(bar.sVolume, 1500);
  EXPECT_EQ(bar.nNegocios, 4u);
  EXPECT_EQ(bar.nQtd, 200);
  EXPECT_EQ(bar.dVolPre, 100);
  EXPECT_EQ(bar.nNegociosPre, 4u);
  EXPECT_EQ(bar.nQtdAfter, 14u);

  // An old day larger than the bar leaves 0, and the edited day is added to that.
  DailyQuoteRec huge = last;
  huge.sVolume = 1e6;
  huge.dVolPre = 1e6;
  EXPECT_EQ(months->EditSerieValues(1, RecordBytes(huge), TDataserieAdjustType::datNone), 0);
  EXPECT_EQ(months->Bars<DailyQuoteRec>()[0].sVolume, 500);
  EXPECT_EQ(months->Bars<DailyQuoteRec>()[0].dVolPre, 50);
}

// Shown combined, a day was taken into the bar with its pre-market and after-market: an edit takes it out so.
TEST_F(TPeriodSerieTest, AnEditOfACombinedDayTakesTheCombinedDayOut) {
  g_ExtendedDailyHours = TExtendedDailyHoursType::edShow;
  DailyQuoteRec first = Day(EncodeDate(2026, 6, 1), 1000);
  DailyQuoteRec last = Day(EncodeDate(2026, 6, 2), 800);
  for (DailyQuoteRec* day : {&first, &last}) {
    day->qtType = TQuoteType::qtAfterMarket;
    day->dVolPre = 50;
    day->dVolAfter = 20;
    day->nQtdPre = 5;
  }
  auto months = Over<TMonthlyDataSerie>({first, last});
  ASSERT_EQ(months->Count(), 1);
  EXPECT_EQ(months->Bars<DailyQuoteRec>()[0].sVolume, 1'070 + 870);
  DailyQuoteRec edited = last;
  edited.sVolume = 500;
  m_Daily->AddQuote(RecordBytes(edited), true);
  const DailyQuoteRec bar = months->Bars<DailyQuoteRec>()[0];
  EXPECT_EQ(bar.sVolume, 1'070 + 570);
  EXPECT_EQ(bar.nQtd, 210);
  g_ExtendedDailyHours = TExtendedDailyHoursType::edNotShow;
}

// Mon 8, Tue 9 and Thu 11 June 2026 of 1000 each make one bar, with two days of the next period after them or none.
// A late Wednesday is told as added at its place, and a burst that edits Thursday to 1500 as added at Thursday's: each
// day still counts once.
class TDaysToldAsAddedTest : public TPeriodSerieTest {
 protected:
  template <class TSerie>
  void Check(const char* name, const std::vector<DailyQuoteRec>& nextPeriod) {
    const TDateTime monday = EncodeDate(2026, 6, 8);
    struct TCase {
      const char* strName;
      std::vector<DailyQuoteRec> lstTold;   // each told as it comes
      std::vector<DailyQuoteRec> lstBurst;  // then told in one burst
      double dFirstBar;
      std::int64_t nFirstBarQtd;
    };
    const TCase cases[] = {
        {"a late Wednesday", {Day(monday + 2)}, {}, 4000, 400},
        {"a burst that edits Thursday", {}, {Day(monday + 3, 1500)}, 3500, 300},
        {"a burst that edits Thursday and brings Friday", {}, {Day(monday + 3, 1500), Day(monday + 4)}, 4500, 400},
        {"Friday, then a burst that edits it", {Day(monday + 4)}, {Day(monday + 4, 1500)}, 4500, 400},
    };
    for (const bool bLater : {false, true}) {
      for (const TCase& c : cases) {
        std::vector<DailyQuoteRec> days{Day(monday), Day(monday + 1), Day(monday + 3)};
        if (bLater) days.insert(days.end(), nextPeriod.begin(), nextPeriod.end());
        auto bars = Over<TSerie>(days);
        ASSERT_EQ(bars->Count(), bLater ? 2 : 1) << name;
        ASSERT_EQ(bars->template Bars<DailyQuoteRec>()[0].sVolume, 3000) << name;
        for (const DailyQuoteRec& day : c.lstTold) m_Daily->AddQuote(RecordBytes(day), true);
        for (const DailyQuoteRec& day : c.lstBurst) m_Daily->AddQuote(RecordBytes(day), false);
        m_Daily->NotifyNeedRefresh();
        const std::vector<DailyQuoteRec> after = bars->template Bars<DailyQuoteRec>();
        const std::string label = fmt::format("{}, {}{}", name, c.strName, bLater ? ", next period held" : "");
        if (after.size() != (bLater ? 2u : 1u)) {
          ADD_FAILURE() << label << ": " << after.size() << " bars";
          continue;
        }
        EXPECT_EQ(after[0].dtDate, monday) << label;
        EXPECT_EQ(after[0].sVolume, c.dFirstBar) << label;
        EXPECT_EQ(after[0].nQtd, c.nFirstBarQtd) << label;
        if (bLater) {
          EXPECT_EQ(after[1].dtDate, nextPeriod[0].dtDate) << label;
          EXPECT_EQ(after[1].sVolume, 2000) << label;
        }
      }
    }
  }
};

TEST_F(TDaysToldAsAddedTest, ADayToldAsAddedAmongTheDaysTakenInCountsOnce) {
  const auto two = [](TDateTime first) { return std::vector{Day(first), Day(first + 1)}; };
  Check<TWeeklyDataSerie>("weekly", two(EncodeDate(2026, 6, 15)));
  Check<TMonthlyDataSerie>("monthly", two(EncodeDate(2026, 7, 1)));
  Check<TYearlyDataSerie>("yearly", two(EncodeDate(2027, 1, 4)));
}

// A day after those the bars hold joins the last bar where it stands: the views hear of a change from that bar on.
TEST_F(TPeriodSerieTest, ADayAfterTheDaysTakenInJoinsTheLastBar) {
  const TDateTime monday = EncodeDate(2026, 6, 8);
  auto weeks = Over<TWeeklyDataSerie>({Day(monday - 7), Day(monday), Day(monday + 1)});
  ASSERT_EQ(weeks->Count(), 2);
  TRecordingView view;
  weeks->AddSGDB(&view);
  view.Take();
  m_Daily->AddQuote(RecordBytes(Day(monday + 2)), true);
  EXPECT_THAT(view.Take(), ElementsAre("index 1 Nothing"));
  EXPECT_EQ(weeks->Bars<DailyQuoteRec>()[1].sVolume, 3000);
  weeks->RemoveSGDB(&view);
}

// Old page files are converted when recent and no current file exists, and go in every case.
TEST_F(TPeriodSerieTest, OldFilesAreConvertedOnceOrDropped) {
  const TDataSerieIdentifier id{m_Fixture->AssetID(), TSerieLevel::lvDay, 1, 1};
  const std::string folder = TCustomDataSerie::GetFilePath();
  ForceDirectories(folder);
  TBytes old(300 * 136, 0);
  for (std::size_t i = 0; i < 300; ++i) {
    const QuoteRec bar = TSerieFixture::Bar(EncodeDate(2026, 1, 2) + static_cast<double>(i), 10, 12, 9, 11);
    std::memcpy(old.data() + i * 136, &bar, sizeof bar);
  }
  ReplaceFile(folder + id.ToKeyText() + "_2026.day", old);
  auto daily = m_Fixture->Create<TDailyDataSerie>(TFrequencySerieUpdate::fsuRealTime, 1, 1, nullptr);
  const std::string converted = folder + GetDataSerieFileName(id, EncodeDate(2026, 1, 1));
  ASSERT_TRUE(FileExists(converted));
  const TBytes items = ReadFileBytes(converted);
  EXPECT_EQ(items.size(), 88'800u);
  const DailyQuoteRec item = ItemAs<DailyQuoteRec>(TByteSpan(items).subspan(296));
  EXPECT_EQ(item.dtDate, EncodeDate(2026, 1, 3));
  EXPECT_EQ(item.dClose, 11);
  EXPECT_EQ(item.dLowPre, NegInfinity);
  EXPECT_EQ(item.dVolAfter, 0);
  EXPECT_FALSE(FileExists(folder + id.ToKeyText() + "_2026.day"));
  EXPECT_TRUE(m_Log.Contains("TDailyDataSerie.ConvertSerieV0: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Starting conversion of 300 trades | HasNewFiles=False DownloadNew=False"))
      << m_Log.Text();
  daily.reset();

  // Only files older than twenty years: the series is downloaded again.
  ReplaceFile(folder + id.ToKeyText() + "_1990.day", TBytes(136, 0));
  daily = m_Fixture->Create<TDailyDataSerie>(TFrequencySerieUpdate::fsuRealTime, 1, 1, nullptr);
  EXPECT_FALSE(FileExists(folder + id.ToKeyText() + "_1990.day"));
  EXPECT_FALSE(FileExists(folder + GetDataSerieFileName(id, EncodeDate(1990, 1, 1))));
  EXPECT_TRUE(m_Log.Contains("| Starting conversion of 1 trades | HasNewFiles=True DownloadNew=True")) << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test
