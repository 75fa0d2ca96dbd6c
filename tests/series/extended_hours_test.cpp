// The extended-hours copies: what the user's choice of pre-market, after-market and electronic hours shows.
#include "series_test_support.h"

namespace velmar::test {
namespace {

// Checks what a series shows under the settings for extended, electronic and daily hours. The
// tests set a global mode, create a probe series, feed it bars in a batch or one by one, and
// compare what its getters show with what is expected. Hiding, grouping and combining work on a
// copy that the getters read in place of the series' own bars, so the bars in m_DataSerie stay as
// they came. Where a setting changes later, a recording view tells a redraw from index 0 from a
// mere progress report. The mode is set before the series is created.
class TExtendedHoursTest : public TSerieTest {
 protected:
  // The open lies 0.1 above the low and the close 0.1 below the high, so a mixed-up field shows:
  // high 11 and low 10 give open 10.1 and close 10.9.
  static QuoteRec Minute(int hour, int minute, TQuoteType type, double high, double low, double volume) {
    return TSerieFixture::Bar(InJune(10, hour, minute), low + 0.1, high, low, high - 0.1, volume, type);
  }
  // Reads through the getters and not from m_DataSerie, so the text holds the copy's bars whenever
  // a copy is in use.
  static std::vector<std::string> Shown(TCustomDataSerie& serie) {
    std::vector<std::string> bars;
    for (std::int32_t i = 0; i < serie.Count(); ++i) {
      bars.push_back(fmt::format("{} {} {} {} {} {}", FormatDateTime("hh:nn", serie.GetDate(i)), serie.GetOpen(i),
                                 serie.GetMax(i), serie.GetMin(i), serie.GetClose(i), serie.GetVolume(i)));
    }
    return bars;
  }
  std::unique_ptr<TProbeSerie> Minutes(TExtendedHoursType mode) {
    g_ExtendedHours = mode;
    return Probe(TSerieLevel::lvMinute);
  }

  // The highest high, 13, is in the second after-market bar and the lowest low, 9.5, in the third,
  // so a fold that kept the values of its first or last bar alone would not give m_strGroup.
  const QuoteRec m_Regular = Minute(17, 59, TQuoteType::qtRegular, 10, 9, 100);
  const QuoteRec m_After1 = Minute(18, 1, TQuoteType::qtAfterMarket, 11, 10, 10);
  const QuoteRec m_After2 = Minute(18, 2, TQuoteType::qtAfterMarket, 13, 10.5, 20);
  const QuoteRec m_After3 = Minute(18, 3, TQuoteType::qtAfterMarket, 12, 9.5, 30);
  // The three after-market bars as one: the first bar's time and open, the highest high, the lowest low, the last
  // close and the summed volumes.
  const std::string m_strGroup = "18:01 10.1 13 9.5 11.9 60";
};

TEST_F(TExtendedHoursTest, GroupedModeFoldsAnAfterMarketRunIntoOneBar) {
  auto serie = Minutes(TExtendedHoursType::ehGrouped);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{m_Regular, m_After1, m_After2, m_After3});
  EXPECT_THAT(Shown(*serie), ElementsAre("17:59 9.1 10 9 9.9 100", m_strGroup));
  // The fold is made in the copy; the series itself still holds its four bars.
  EXPECT_EQ(serie->m_DataSerie->Count(), 4);
}

// Each new bar empties the copy of its open group; the whole copy is then built again, not from the new bar alone.
TEST_F(TExtendedHoursTest, GroupedModeFoldsBarsThatArriveOneByOneAsTheOnlyBars) {
  auto serie = Minutes(TExtendedHoursType::ehGrouped);
  // With no regular bar before it, the open group is the whole copy, so emptying the group leaves
  // a copy without items. After the third bar the volume must be 60 and not that bar's own 30.
  for (const QuoteRec& bar : {m_After1, m_After2, m_After3}) serie->AddQuote(RecordBytes(bar), true);
  EXPECT_THAT(Shown(*serie), ElementsAre(m_strGroup));
}

TEST_F(TExtendedHoursTest, GroupedModeRebuildsTheOpenGroupWhenItsLastBarChanges) {
  auto serie = Minutes(TExtendedHoursType::ehGrouped);
  TRecordingView view;
  serie->AddSGDB(&view);
  for (const QuoteRec& bar : {m_Regular, m_After1, m_After2, m_After3}) serie->AddQuote(RecordBytes(bar), true);
  QuoteRec longer = m_After3;
  // The time stays 18:03, so the item edits the last bar instead of adding one. The group's low
  // falls from 9.5 to 8 and its volume becomes 10 + 20 + 35 = 65; adding the new volume to the old
  // sum would give 95.
  longer.dMin = 8;
  longer.sVolume = 35;
  view.Take();
  serie->AddQuote(RecordBytes(longer), true);
  EXPECT_THAT(Shown(*serie), ElementsAre("17:59 9.1 10 9 9.9 100", "18:01 10.1 13 8 11.9 65"));
  // The edited bar is at index 3 of the stored bars, but the view is told index 1, the place of
  // its group in the copy.
  EXPECT_THAT(view.Take(), ElementsAre("index 1 Edited"));
  // The view is declared after the series and so is destroyed first; it has to be taken off the
  // series while both still exist.
  serie->RemoveSGDB(&view);
}

TEST_F(TExtendedHoursTest, GroupsOnlyNeighboursOfOneKind) {
  auto serie = Minutes(TExtendedHoursType::ehGrouped);
  const QuoteRec pre1 = Minute(9, 1, TQuoteType::qtPreMarket, 10, 9, 1);
  const QuoteRec regular = Minute(10, 0, TQuoteType::qtRegular, 10, 9, 2);
  const QuoteRec pre2 = Minute(10, 1, TQuoteType::qtPreMarket, 10, 9, 3);
  // The regular bar parts the two pre-market bars, and pre2 and m_After1 are neighbours of
  // different kinds, so nothing folds. Joining by kind alone, or joining any two extended bars
  // side by side, would give 3.
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{pre1, regular, pre2, m_After1});
  EXPECT_EQ(serie->Count(), 4);
}

TEST_F(TExtendedHoursTest, HiddenModeShowsTheRegularSessionOnly) {
  auto serie = Minutes(TExtendedHoursType::ehNotShow);
  for (const QuoteRec& bar : {m_Regular, m_After1, m_After2}) serie->AddQuote(RecordBytes(bar), true);
  EXPECT_THAT(Shown(*serie), ElementsAre("17:59 9.1 10 9 9.9 100"));
  // Shown again, the copy goes and the series' own bars are read.
  serie->RefreshExtendedHours(TExtendedHoursType::ehShow);
  // The count of 3 shows that the hidden bars were stored and merely left out of the copy.
  EXPECT_EQ(serie->Count(), 3);
  EXPECT_EQ(serie->m_DataSerieModified, nullptr);
}

// A new setting that changes the series' mode is shown from the start; one that changes nothing only reports the
// progress.
TEST_F(TExtendedHoursTest, ANewSettingIsShownFromTheStartWhenItChangesTheMode) {
  auto serie = Minutes(TExtendedHoursType::ehShow);
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{m_Regular, m_After1});
  TRecordingView view;
  serie->AddSGDB(&view);
  // Take also empties the record, so the next one holds the calls of the refresh alone.
  view.Take();
  serie->RefreshExtendedHours(TExtendedHoursType::ehNotShow);
  EXPECT_THAT(view.Take(), ElementsAre("index 0 Nothing", "progress 100"));
  EXPECT_EQ(serie->Count(), 1);
  serie->RefreshExtendedHours(TExtendedHoursType::ehNotShow);
  EXPECT_THAT(view.Take(), ElementsAre("progress 100"));
  serie->RemoveSGDB(&view);

  // The trade series keeps showing everything, so its mode does not change.
  auto trades = Probe(TSerieLevel::lvTrade);
  trades->AddSGDB(&view);
  view.Take();
  trades->RefreshExtendedHours(TExtendedHoursType::ehNotShow);
  trades->RefreshElectronicHours(TElectronicHoursType::ehElectronicNotShow);
  EXPECT_THAT(view.Take(), ElementsAre("progress 100", "progress 100"));
  trades->RemoveSGDB(&view);
}

// On the CME group, hiding the electronic session is a change of mode; elsewhere it changes nothing.
TEST_F(TExtendedHoursTest, HidingTheElectronicSessionChangesOnlyACmeGroupSeries) {
  const QuoteRec electronic = Minute(20, 0, TQuoteType::qtElectronic, 10, 9, 5);
  // The exchange decides whether electronic hours can be hidden, so this series needs a fixture
  // with its own asset. It is declared before the series made from it and so outlives it.
  TSerieFixture cme({"ES", 'M'});
  auto cmeSerie = cme.Create<TProbeSerie>(nullptr, TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  TSerieFixture::Load<QuoteRec>(*cmeSerie, std::vector{m_Regular, electronic});
  TRecordingView view;
  cmeSerie->AddSGDB(&view);
  view.Take();
  cmeSerie->RefreshElectronicHours(TElectronicHoursType::ehElectronicNotShow);
  EXPECT_THAT(view.Take(), ElementsAre("index 0 Nothing", "progress 100"));
  EXPECT_EQ(cmeSerie->Count(), 1);
  // Going back to showing the session is a change of mode too: it is redrawn from index 0, and the
  // copy is dropped because there is nothing left to hide.
  cmeSerie->RefreshElectronicHours(TElectronicHoursType::ehElectronicShow);
  EXPECT_THAT(view.Take(), ElementsAre("index 0 Nothing", "progress 100"));
  EXPECT_EQ(cmeSerie->Count(), 2);
  EXPECT_EQ(cmeSerie->m_DataSerieModified, nullptr);
  cmeSerie->RemoveSGDB(&view);

  auto other = Probe(TSerieLevel::lvMinute);
  other->AddSGDB(&view);
  view.Take();
  other->RefreshElectronicHours(TElectronicHoursType::ehElectronicNotShow);
  EXPECT_THAT(view.Take(), ElementsAre("progress 100"));
  // The series reports the mode in force, not the one asked for.
  EXPECT_EQ(other->ElectronicHours(), TElectronicHoursType::ehElectronicShow);
  other->RemoveSGDB(&view);
}

TEST_F(TExtendedHoursTest, TheTradeSeriesShowsEverythingWhateverTheSetting) {
  g_ExtendedHours = TExtendedHoursType::ehNotShow;
  g_ElectronicHours = TElectronicHoursType::ehElectronicNotShow;
  auto trades = Probe(TSerieLevel::lvTrade);
  EXPECT_EQ(trades->ExtendedHours(), TExtendedHoursType::ehShow);
  EXPECT_EQ(trades->ElectronicHours(), TElectronicHoursType::ehElectronicShow);
  EXPECT_FALSE(trades->UsesModifiedSerie());
}

TEST_F(TExtendedHoursTest, ElectronicHoursAreHiddenOnTheCmeGroupOnly) {
  g_ElectronicHours = TElectronicHoursType::ehElectronicNotShow;
  const QuoteRec electronic = Minute(20, 0, TQuoteType::qtElectronic, 10, 9, 5);
  const QuoteRec legacy = Minute(10, 0, TQuoteType::qtLegacy, 10, 9, 6);
  TSerieFixture cme({"ES", 'M'});
  auto cmeSerie = cme.Create<TProbeSerie>(nullptr, TSerieLevel::lvMinute, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  TSerieFixture::Load<QuoteRec>(*cmeSerie, std::vector{legacy, m_Regular, electronic});
  // The legacy bar stays beside the regular one; the electronic bar alone is hidden, which gives 2
  // here and 3 for the other series below.
  EXPECT_EQ(cmeSerie->Count(), 2);

  auto other = Probe(TSerieLevel::lvMinute);
  EXPECT_EQ(other->ElectronicHours(), TElectronicHoursType::ehElectronicShow);
  TSerieFixture::Load<QuoteRec>(*other, std::vector{legacy, m_Regular, electronic});
  EXPECT_EQ(other->Count(), 3);
}

// Daily bars.

class TDailyHoursTest : public TSerieTest {
 protected:
  // A day in three parts: the pre-market, the regular session and the after-market.
  static DailyQuoteRec ThreeParts(TDateTime date, TQuoteType type) {
    DailyQuoteRec day = TSerieFixture::Day(date, 10, 11, 9, 10.5, 1000);
    day.qtType = type;
    day.dOpenPre = 9;
    day.dHighPre = 10.5;
    day.dLowPre = 8.5;
    day.dClosePre = 9.5;
    day.dVolPre = 100;
    day.nQtdPre = 10;
    day.dOpenAfter = 10.6;
    day.dHighAfter = 12;
    day.dLowAfter = 10.2;
    day.dCloseAfter = 11.5;
    day.dVolAfter = 50;
    day.nQtdAfter = 5;
    day.nQtd = 100;
    return day;
  }
  std::unique_ptr<TProbeSerie> Days(TExtendedDailyHoursType mode, TSerieLevel level = TSerieLevel::lvDay) {
    g_ExtendedDailyHours = mode;
    return Probe(level, 1, level == TSerieLevel::lvDay ? 1 : 2);
  }
};

TEST_F(TDailyHoursTest, ShownModeCombinesTheThreePartsOfADay) {
  auto serie = Days(TExtendedDailyHoursType::edShow);
  TSerieFixture::Load<DailyQuoteRec>(*serie, std::vector{ThreeParts(InJune(9), TQuoteType::qtAfterMarket)});
  // Open 9 and low 8.5 come from the pre-market, high 12 and close 11.5 from the after-market. The
  // sums are 1000 + 100 + 50 = 1150 and 100 + 10 + 5 = 115.
  EXPECT_EQ(serie->GetOpen(0), 9);
  EXPECT_EQ(serie->GetMax(0), 12);
  EXPECT_EQ(serie->GetMin(0), 8.5);
  EXPECT_EQ(serie->GetClose(0), 11.5);
  EXPECT_EQ(serie->GetVolume(0), 1150);
  EXPECT_EQ(serie->GetQuantidade(0), 115);
  // The series keeps the day as it came.
  EXPECT_EQ(ItemAs<DailyQuoteRec>(serie->m_DataSerie->GetItem(0)).dOpen, 10);
}

TEST(TDailyHoursParts, PricesAndSumsFollowTheBarsType) {
  DailyQuoteRec day = TSerieFixture::Day(InJune(9), 10, 11, 9, 10.5, 1000);
  day.dOpenAfter = 10.6;
  // NegInfinity stands for a missing price: without a regular open, the day opens at the
  // after-market's 10.6.
  day.dOpen = NegInfinity;
  day.qtType = TQuoteType::qtAfterMarket;
  EXPECT_EQ(TCustomDataSerie::GetPreAfterOpen(day), 10.6);
  // A type without a rule gives no price, although the day has a regular high of 11, and a sum of
  // 0.
  day.qtType = static_cast<TQuoteType>(7);
  EXPECT_EQ(TCustomDataSerie::GetPreAfterHigh(day), NegInfinity);
  EXPECT_EQ(TCustomDataSerie::AccumulatePreAfterValues(day.qtType, 1.0, 2.0, 3.0), 0);
  // A regular day adds the pre-market but not the after-market: 1 + 2 = 3. An after-market day
  // adds the three parts: 1 + 2 + 3 = 6.
  EXPECT_EQ(TCustomDataSerie::AccumulatePreAfterValues(TQuoteType::qtRegular, std::uint32_t{1}, 2, 3), 3u);
  EXPECT_EQ(TCustomDataSerie::AccumulatePreAfterValues(TQuoteType::qtAfterMarket, std::int64_t{1}, 2, 3), 6);
  TLogCapture log;
  // An overflowing sum gives 0 and a log line. Plain 32-bit arithmetic would also wrap to 0 here,
  // so the log line is what proves the check.
  EXPECT_EQ(TCustomDataSerie::AccumulatePreAfterValues(TQuoteType::qtAfterMarket, 0xFFFFFFFFu, 1, 0), 0u);
  EXPECT_TRUE(log.Contains("Exception AccumulatePreAfterValues Cardinal: nRegularValue=4294967295")) << log.Text();
  EXPECT_EQ(TCustomDataSerie::AccumulatePreAfterValues(TQuoteType::qtRegular, std::int64_t{0x7FFFFFFFFFFFFFFF}, 1, 0),
            0);
  EXPECT_TRUE(
      log.Contains("Exception AccumulatePreAfterValues Int64: nRegularValue=9223372036854775807 nPreValue=1 "
                   "nAfterValue=0 qtQuoteType="))
      << log.Text();
}

TEST_F(TDailyHoursTest, HiddenModeDropsTodaysPreMarketAlone) {
  DailyQuoteRec today = ThreeParts(InJune(10), TQuoteType::qtPreMarket);
  const std::vector yesterday{ThreeParts(InJune(9), TQuoteType::qtRegular)};
  auto daily = Days(TExtendedDailyHoursType::edNotShow);
  TSerieFixture::Load<DailyQuoteRec>(*daily, std::vector{yesterday[0], today});
  EXPECT_EQ(daily->Count(), 1);
  // A longer bar keeps it while it holds a regular close.
  auto weekly = Days(TExtendedDailyHoursType::edNotShow, TSerieLevel::lvWeek);
  // The same record that the daily series drops for its pre-market type is kept here, since its
  // regular close is 10.5.
  TSerieFixture::Load<DailyQuoteRec>(*weekly, std::vector{yesterday[0], today});
  EXPECT_EQ(weekly->Count(), 2);
}

TEST_F(TDailyHoursTest, LastModeCombinesOnlyTheLatestDay) {
  auto serie = Days(TExtendedDailyHoursType::edLast);
  TSerieFixture::Load<DailyQuoteRec>(*serie, std::vector{ThreeParts(InJune(9), TQuoteType::qtAfterMarket),
                                                         ThreeParts(InJune(10), TQuoteType::qtPreMarket)});
  // Index 0 shows its regular open, 10, although its type would allow the after-market; index 1 is
  // the latest day and opens with the pre-market's 9.
  EXPECT_EQ(serie->GetOpen(0), 10);
  EXPECT_EQ(serie->GetOpen(1), 9);
  // A new day rebuilds the copy, and the day before shows its regular values.
  serie->AddQuote(RecordBytes(ThreeParts(InJune(11), TQuoteType::qtRegular)), true);
  EXPECT_EQ(serie->GetOpen(1), 10);
  // The new day's regular type still brings in its pre-market, so it opens at 9.
  EXPECT_EQ(serie->GetOpen(2), 9);
  EXPECT_TRUE(m_Log.Contains("ProcessExtendedHoursDailyQuotes Full=False")) << m_Log.Text();
}

TEST_F(TDailyHoursTest, TheSameSettingOnlyDropsTheCopy) {
  auto serie = Days(TExtendedDailyHoursType::edShow);
  TSerieFixture::Load<DailyQuoteRec>(*serie, std::vector{ThreeParts(InJune(9), TQuoteType::qtAfterMarket)});
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  serie->RefreshExtendedDailyHours(TExtendedDailyHoursType::edShow);
  EXPECT_THAT(view.Take(), ElementsAre("progress 100"));
  EXPECT_EQ(serie->m_DataSerieModifiedDaily, nullptr);
  serie->RefreshExtendedDailyHours(TExtendedDailyHoursType::edNotShow);
  EXPECT_THAT(view.Take(), ElementsAre("index 0 Nothing", "progress 100"));
  // The log writes the modes as numbers: 2 for edShow, 0 for edNotShow.
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.RefreshExtendedDailyHours Old=2 New=0: DataSerieID=")) << m_Log.Text();
  EXPECT_EQ(serie->GetOpen(0), 10);
  serie->RemoveSGDB(&view);
}

}  // namespace
}  // namespace velmar::test
