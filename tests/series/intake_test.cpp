// History answers and real-time items of the price series base.
#include "series_test_support.h"

namespace velmar::test {
namespace {

class TIntakeTest : public TSerieTest {
 protected:
  // Minute bars of 10 June from 10:00; the close tells a server's bar from a stored one.
  static std::vector<QuoteRec> Minutes(std::initializer_list<int> minutes, double close = 10) {
    std::vector<QuoteRec> bars;
    for (const int minute : minutes) bars.push_back(TSerieFixture::Bar(InJune(10, 10, minute), 10, 11, 9, close));
    return bars;
  }
  // `count` one-minute bars of June 10 from 10:`first`, alike in price and volume.
  static std::vector<QuoteRec> MinuteRun(int first, std::int32_t count) {
    std::vector<QuoteRec> bars;
    for (std::int32_t i = 0; i < count; ++i) {
      bars.push_back(TSerieFixture::Bar(InJune(10, 10, first) + i * OneMinute, 10, 11, 9, 20));
    }
    return bars;
  }
  static std::vector<std::string> Contents(TCustomDataSerie& serie) {
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < serie.Count(); ++i) {
      items.push_back(fmt::format("{}:{}", MinuteOf(serie.GetDate(i)), serie.GetCloseRaw(i)));
    }
    return items;
  }
  static int MinuteOf(TDateTime date) { return static_cast<int>(Round((date - InJune(10, 10)) * 24 * 60)); }

  std::unique_ptr<TProbeSerie> Stored(std::initializer_list<int> minutes) {
    auto serie = Probe(TSerieLevel::lvMinute);
    TSerieFixture::Load<QuoteRec>(*serie, Minutes(minutes));
    return serie;
  }
  // A request with a begin, so that the answer is not the whole history.
  static DataSerieRequest RangeRequest(const TCustomDataSerie& serie) {
    return {.DataSerieID = serie.DataSerieID(), .qidBegin = {InJune(10, 9), 0}, .nCandles = 10'000};
  }
};

struct THistoryCase {
  const char* strName;
  std::initializer_list<int> lstStored;
  std::initializer_list<int> lstBatch;
  bool bRange;  // false: a request of everything
  std::vector<std::string> lstExpected;
  const char* strLine;
  std::int32_t nCandles = 10'000;  // asked for
};

TEST_F(TIntakeTest, HistoryAnswersJoinWhatIsStored) {
  const THistoryCase cases[] = {
      {"fewer than asked, for everything", {0, 1, 2, 3}, {5, 6}, false, {"5:20", "6:20"}, "Replace serie"},
      {"last equals the first stored",
       {5, 6, 7},
       {2, 3, 5},
       true,
       {"2:20", "3:20", "5:20", "6:10", "7:10"},
       "AddBatch begining"},
      {"starts at the last stored", {0, 1, 2}, {2, 3}, true, {"0:10", "1:10", "2:20", "3:20"}, "AddBatch end"},
      {"overlaps the front", {3, 4, 5}, {1, 2, 4}, true, {"1:20", "2:20", "4:20", "5:10"}, "begining partial"},
      {"reaches further both ways",
       {3, 4, 5},
       {2, 3, 4, 5, 6},
       true,
       {"2:20", "3:20", "4:20", "5:20", "6:20"},
       "| History bigger"},
      // 4, 3 and 2 go before the batch is appended.
      {"starts inside", {0, 1, 2, 3, 4}, {2, 3, 5}, true, {"0:10", "1:10", "2:20", "3:20", "5:20"}, "| Delete=3 = 3"},
      {"starts at the first stored and ends inside",
       {1, 3, 5},
       {1, 2, 4},
       true,
       {"1:20", "2:20", "3:10", "4:20", "5:10"},
       "| Add new quotes | Count=3"},
      // As many as asked for and the begin lies before them: the server left out what lay between.
      {"cut at the count asked for",
       {0, 1, 2, 3},
       {5, 6},
       true,
       {"5:20", "6:20"},
       "| Replace serie | FullHistory=True",
       2},
  };
  for (const THistoryCase& c : cases) {
    auto serie = Stored(c.lstStored);
    m_Log.Take();
    DataSerieRequest request = RangeRequest(*serie);
    if (!c.bRange) request.qidBegin = {};
    request.nCandles = c.nCandles;
    serie->AddHistory(TSerieFixture::Batch<QuoteRec>(serie->DataSerieID(), Minutes(c.lstBatch, 20)), request);
    EXPECT_EQ(Contents(*serie), c.lstExpected) << c.strName;
    EXPECT_TRUE(m_Log.Contains(c.strLine)) << c.strName << "\n" << m_Log.Text();
    EXPECT_TRUE(serie->Consistent()) << c.strName;
    EXPECT_FALSE(serie->Updating()) << c.strName;
  }
}

// A batch of the largest request size that starts after the stored items may leave a gap before it, so it takes
// their place; one item fewer is joined after them.
TEST_F(TIntakeTest, ABatchOfTheLargestSizeReplacesWhatIsStored) {
  struct TCase {
    std::int32_t nBatch;
    std::int32_t nCount;
    const char* strLine;
  };
  for (const TCase& c : {TCase{100'000, 100'000, "| Replace serie | FullHistory=False"},
                         TCase{99'999, 100'001, "| AddBatch end | Start="}}) {
    auto serie = Stored({0, 1});
    m_Log.Take();
    const std::vector<QuoteRec> bars = MinuteRun(5, c.nBatch);
    DataSerieRequest request = RangeRequest(*serie);
    // More than the batch: the server did not cut it at the count asked for.
    request.nCandles = 200'000;
    serie->AddHistory(TSerieFixture::Batch<QuoteRec>(serie->DataSerieID(), bars), request);
    EXPECT_EQ(serie->Count(), c.nCount) << c.nBatch;
    EXPECT_EQ(MinuteOf(serie->GetDate(0)), c.nBatch == 100'000 ? 5 : 0) << c.nBatch;
    EXPECT_TRUE(m_Log.Contains(c.strLine)) << c.nBatch << "\n" << m_Log.Text();
  }
}

// An answer to a request of the largest size that holds fewer items marks the series as having all there is.
TEST_F(TIntakeTest, AnAnswerShortOfTheLargestRequestIsTheWholeHistory) {
  struct TCase {
    std::int32_t nCandles;
    std::int32_t nBatch;
    bool bMax;
  };
  for (const TCase& c : {TCase{100'000, 3, true}, TCase{99'999, 3, false}, TCase{100'000, 100'000, false}}) {
    auto serie = Stored({0, 1});
    m_Log.Take();
    const std::vector<QuoteRec> bars = MinuteRun(2, c.nBatch);
    DataSerieRequest request = RangeRequest(*serie);
    request.nCandles = c.nCandles;
    serie->AddHistory(TSerieFixture::Batch<QuoteRec>(serie->DataSerieID(), bars), request);
    EXPECT_EQ(serie->m_bMaxCandleRequested, c.bMax) << c.nCandles << " " << c.nBatch;
    EXPECT_EQ(m_Log.Contains("TCustomDataSerie.AddHistory: MaxCandleRequested=True nCandlesRequested=100000 "
                             "CandlesReceived=3"),
              c.bMax)
        << m_Log.Text();
  }
}

TEST_F(TIntakeTest, AnEmptyAnswerForEverythingClearsTheSeries) {
  auto serie = Stored({0, 1});
  serie->AddQuotesMainSafe("test");
  ASSERT_TRUE(serie->ClonedToMain());
  TRecordingView view;
  serie->AddSGDB(&view);
  view.Take();
  serie->AddHistory(TSerieFixture::Batch<QuoteRec>(serie->DataSerieID(), {}),
                    {.DataSerieID = serie->DataSerieID(), .nCandles = 10'000});
  EXPECT_EQ(serie->Count(), 0);
  // The connector thread gets the empty series as a new full copy.
  EXPECT_TRUE(m_Log.Contains("| AddQuoteSerieSafe2 | Length=0")) << m_Log.Text();
  EXPECT_THAT(view.Take(), ElementsAre("progress 100", "index 0 Full", "consistent true"));
}

TEST_F(TIntakeTest, AnEmptyDailyAnswerMarksAnOffering) {
  auto serie = Probe(TSerieLevel::lvDay);
  TSerieFixture::Load<DailyQuoteRec>(*serie, {});
  EXPECT_TRUE(m_Fixture.bIPO);
  EXPECT_TRUE(m_Fixture.bHistoryReceived);
  EXPECT_FALSE(serie->HasData());
  EXPECT_TRUE(m_Log.Contains("| IPO=True HasData=False")) << m_Log.Text();
}

TEST_F(TIntakeTest, RealTimeItemsAppendEditOrInsert) {
  auto serie = Stored({0, 2});
  TRecordingListener listener;
  serie->AddNotifiable(&listener);
  const auto add = [&](int minute, double close, std::uint32_t trades = 1) {
    QuoteRec bar = Minutes({minute}, close)[0];
    bar.nNegocios = trades;
    return serie->AddQuote(RecordBytes(bar), true);
  };
  EXPECT_EQ(add(2, 10), -1);
  EXPECT_EQ(add(3, 10), 2);
  EXPECT_EQ(add(1, 10), 1);
  EXPECT_EQ(add(1, 30), 1);
  EXPECT_EQ(add(3, 40, 0), 3);
  EXPECT_THAT(listener.lstCalls, ElementsAre("Added 2", "Added 1", "Edited 1", "Edited 3"));
  EXPECT_EQ(Contents(*serie), (std::vector<std::string>{"0:10", "1:30", "2:10", "3:40"}));
  // An edit that loses trades is kept, and written down.
  EXPECT_TRUE(m_Log.Contains("#Log#Calc        TCustomDataSerie.AddQuote: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("New=0 Old=1")) << m_Log.Text();
  serie->RemoveNotifiable(&listener);
}

// Before the last item, an edit that loses trades is written to the error log; an equal item changes nothing.
TEST_F(TIntakeTest, AnEarlierEditThatLosesTradesIsAnError) {
  auto serie = Stored({0, 1, 2});
  TRecordingListener listener;
  serie->AddNotifiable(&listener);
  QuoteRec bar = Minutes({1}, 20)[0];
  bar.nNegocios = 0;
  EXPECT_EQ(serie->AddQuote(RecordBytes(bar), true), 1);
  EXPECT_EQ(serie->AddQuote(RecordBytes(bar), true), -1);
  EXPECT_THAT(listener.lstCalls, ElementsAre("Edited 1"));
  EXPECT_EQ(Contents(*serie), (std::vector<std::string>{"0:10", "1:20", "2:10"}));
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TCustomDataSerie.AddQuote: [PETR4")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("New=0 Old=1")) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("#Log#Calc        TCustomDataSerie.AddQuote:")) << m_Log.Text();
  serie->RemoveNotifiable(&listener);
}

TEST_F(TIntakeTest, ABurstIsReportedOnceFromItsLowestIndex) {
  auto serie = Stored({0, 4});
  TRecordingListener listener;
  serie->AddNotifiable(&listener);
  for (const int minute : {5, 2, 6}) serie->AddQuote(RecordBytes(Minutes({minute})[0]), false);
  EXPECT_THAT(listener.lstCalls, IsEmpty());
  serie->NotifyNeedRefresh();
  serie->NotifyNeedRefresh();
  EXPECT_THAT(listener.lstCalls, ElementsAre("Added 1"));
  serie->RemoveNotifiable(&listener);
}

TEST_F(TIntakeTest, TheFirstRealTimeItemEndsTheWait) {
  auto serie = Probe(TSerieLevel::lvMinute);
  ASSERT_TRUE(serie->Updating());
  serie->AddQuote(RecordBytes(Minutes({0})[0]), true);
  EXPECT_TRUE(serie->Consistent());
  EXPECT_FALSE(serie->Updating());
  EXPECT_TRUE(m_Log.Contains("| First Quote Subscribe | Received=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TCustomDataSerie.RequestCheckSum: [PETR4")) << m_Log.Text();
  m_Clock.Advance(std::chrono::seconds(31));
  EXPECT_FALSE(serie->SubscribeTimeout());
  EXPECT_FALSE(m_Log.Contains("First Quote Subscribe Timeout"));
}

TEST_F(TIntakeTest, ASilentSubscriptionIsRenewedOnceThenAsksForHistory) {
  auto serie = Stored({0, 1});
  m_Clock.Advance(std::chrono::seconds(29));
  EXPECT_FALSE(serie->SubscribeTimeout());
  m_Clock.Advance(std::chrono::seconds(2));
  EXPECT_FALSE(serie->SubscribeTimeout());
  EXPECT_TRUE(m_Log.Contains("| Create | First Quote Subscribe Timeout")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Retry Subscribe")) << m_Log.Text();
  m_Clock.Advance(std::chrono::seconds(31));
  EXPECT_TRUE(serie->SubscribeTimeout());
  EXPECT_TRUE(m_Log.Contains("| Disconnect | First Quote Subscribe Timeout")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("| Force RequestSerieValues")) << m_Log.Text();
}

// The watched live series writes the first 100 delayed items and then every tenth. The fault that this mends: only
// the lines written were counted, so after the 101st nothing was written again.
TEST_F(TIntakeTest, DelayedItemsOfTheWatchedSeriesAreWrittenInFullThenEveryTenth) {
  auto serie = Probe(TSerieLevel::lvRenko);
  // Bars a minute apart from 9:00, all an hour old or more at noon.
  const auto at = [](int minute) { return InJune(10, 9) + minute * OneMinute; };
  TSerieFixture::Load<QuoteRec>(*serie, std::vector{TSerieFixture::Bar(at(0), 10, 11, 9, 10)});
  // 121 delayed items: the delays numbered 0 to 99, 100, 110 and 120 are written.
  for (int minute = 1; minute <= 121; ++minute) {
    serie->AddQuote(RecordBytes(TSerieFixture::Bar(at(minute), 10, 11, 9, 10)), true);
  }
  EXPECT_EQ(m_Log.Count("TCustomDataSerie.AddQuote: Delay at Serie"), 103) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("ms - Quote: " + TQuoteIdentifier{at(111), 0}.ToString())) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("ms - Quote: " + TQuoteIdentifier{at(112), 0}.ToString()));
}

TEST_F(TIntakeTest, DeletionsReportOrWait) {
  auto serie = Stored({0, 1, 2});
  TRecordingListener listener;
  serie->AddNotifiable(&listener);
  serie->DeleteQuote(TQuoteIdentifier{InJune(10, 10, 1), 0}, true);
  serie->DeleteQuote(TQuoteIdentifier{InJune(10, 10, 7), 0}, true);
  serie->DeleteQuote(1, false);
  EXPECT_THAT(listener.lstCalls, ElementsAre("Deleted 1"));
  EXPECT_EQ(Contents(*serie), std::vector<std::string>{"0:10"});
  serie->NotifyNeedRefresh();
  EXPECT_THAT(listener.lstCalls, ElementsAre("Deleted 1", "Added 0"));
  serie->RemoveNotifiable(&listener);
}

}  // namespace
}  // namespace velmar::test
