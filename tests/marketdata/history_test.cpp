// Histories and checksums: their queue, their answers and their time-outs.

#include "marketdata/serie_request_queue.h"
#include "model/market/page_data_serie.h"
#include "platform/files.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using enum TDataSerieDataType;
using enum TSerieLevel;

const auto c_Trades = TDataSerieIdentifier::CreateTradeSerie(PETR4);
const TDataSerieIdentifier c_Minutes{PETR4, lvMinute, 1};

// Hours count from midnight of the day of c_dtNow and may be negative: At(9) is 09:00 that day,
// At(-16) is 08:00 the day before.
TQuoteIdentifier At(int hour) { return {IncHour(DateOf(c_dtNow), hour)}; }

DataSerieRequest Request(const TDataSerieIdentifier& serie, int from, int to, std::uint32_t priority = 0) {
  return {
      .DataSerieID = serie, .qidBegin = At(from), .qidEnd = At(to), .qidOriginalEnd = At(to), .nPriority = priority};
}

// An lstBatches that is present but empty makes the request a batched one. The total is the length
// of the range in milliseconds: 10 to 14 is 4 hours, 14,400,000.
DataSerieRequest Batched(int from, int to) {
  auto request = Request(c_Trades, from, to);
  request.nBatchesTotalProgress = MilliSecondsBetween(At(from).dtDate, At(to).dtDate);
  request.lstBatches.emplace();
  return request;
}

// "9-11" for each waiting request.
std::vector<std::string> Ranges(const TSerieRequestQueue& queue) {
  std::vector<std::string> ranges;
  for (const auto& request : queue.Waiting()) {
    // The day and the item number are lost here: a null end reads as 0, and a start just past
    // 14:00 reads as 14.
    ranges.push_back(std::to_string(HourOf(request.qidBegin.dtDate)) + "-" +
                     std::to_string(HourOf(request.qidEnd.dtDate)));
  }
  return ranges;
}

TSerieRequestQueue NewQueue() { return TSerieRequestQueue({BrivantoServiceType::nstZephel, 0}); }

// With 10-14 in flight, 11-13 adds nothing, 8-12 keeps 8-10, and 12-16 keeps 14-16. 8-16 sticks
// out on both sides and is asked for whole, not split in two; 15-16 does not touch the range and
// stays as it is.
TEST(SerieRequestQueue, ANewRequestAsksOnlyForWhatTheOneInFlightLacks) {
  const std::tuple<int, int, std::vector<std::string>> cases[] = {
      {11, 13, {}}, {8, 12, {"8-10"}}, {12, 16, {"14-16"}}, {8, 16, {"8-16"}}, {15, 16, {"15-16"}}};
  for (const auto& [from, to, expected] : cases) {
    auto queue = NewQueue();
    queue.AddRequestToQueue(Request(c_Minutes, 10, 14));
    // Taking the request puts it in flight. Left waiting, it would be merged with the next one
    // instead of cutting it.
    queue.TakeNextDataSerieRequest();
    queue.AddRequestToQueue(Request(c_Minutes, from, to));
    EXPECT_EQ(Ranges(queue), expected) << from << "-" << to;
  }
}

// 10-12 and 9-11 become 9-12. The request from 11 without an end then opens that range, shown as
// 9-0, and 11-20 disappears inside it.
TEST(SerieRequestQueue, OverlappingRequestsMergeExceptForVolumeSeries) {
  auto queue = NewQueue();
  queue.AddRequestToQueue(Request(c_Minutes, 10, 12));
  queue.AddRequestToQueue(Request(c_Minutes, 9, 11));
  EXPECT_THAT(Ranges(queue), ElementsAre("9-12"));
  auto openEnded = Request(c_Minutes, 11, 0);
  openEnded.qidEnd = {};
  queue.AddRequestToQueue(openEnded);
  queue.AddRequestToQueue(Request(c_Minutes, 11, 20));
  EXPECT_THAT(Ranges(queue), ElementsAre("9-0"));

  for (int twice = 0; twice < 2; ++twice) queue.AddRequestToQueue(Request({PETR4, lvVolume, 1}, 1, 2));
  EXPECT_EQ(queue.Waiting().size(), 3U);
}

// 8-12 widens the batched 10-14 to 8-14, while 12-16 keeps only the part after 14:00 and is not
// merged in. Waiting() lists that part first, yet the batched request is taken first.
TEST(SerieRequestQueue, WhatFollowsABatchedDownloadWaitsForIt) {
  auto queue = NewQueue();
  queue.AddRequestToQueue(Batched(10, 14));
  queue.AddRequestToQueue(Request(c_Trades, 8, 12));
  queue.AddRequestToQueue(Request(c_Trades, 12, 16));
  EXPECT_THAT(Ranges(queue), ElementsAre("14-16", "8-14"));
  EXPECT_TRUE(queue.TakeNextDataSerieRequest().lstBatches);
  // The start lies just past the end of the batched download, so the item at the boundary is not
  // asked for twice.
  EXPECT_EQ(queue.TakeNextDataSerieRequest().qidBegin, At(14).Next());
}

// Only what lies past the end that the batched download was asked for is left to ask, up to the latest data.
TEST(SerieRequestQueue, AnOpenEndedRequestThatBeginsInsideABatchedDownloadAsksForWhatFollowsIt) {
  for (const bool inFlight : {false, true}) {
    auto queue = NewQueue();
    queue.AddRequestToQueue(Batched(10, 14));
    if (inFlight) queue.TakeNextDataSerieRequest();
    auto openEnded = Request(c_Trades, 12, 0);
    openEnded.qidEnd = {};
    queue.AddRequestToQueue(openEnded);
    const auto& waiting = queue.Waiting();
    ASSERT_EQ(waiting.size(), inFlight ? 1U : 2U) << inFlight;
    EXPECT_EQ(waiting.front().qidBegin, At(14).Next()) << inFlight;
    EXPECT_TRUE(waiting.front().qidEnd.IsNull()) << inFlight;
  }
}

// A request exactly like one that timed out without data is not asked again; another range of its series is, and
// takes its place.
TEST(SerieRequestQueue, ARequestLikeOneThatTimedOutIsDroppedAndAnotherRangeReplacesIt) {
  auto queue = NewQueue();
  queue.AddToTimeoutedList(Request(c_Minutes, 10, 12));
  queue.AddRequestToQueue(Request(c_Minutes, 10, 12));
  EXPECT_THAT(queue.Waiting(), IsEmpty());
  // Another series is not held back by it.
  queue.AddRequestToQueue(Request({VALE3, lvMinute, 1}, 10, 12));
  EXPECT_EQ(queue.Waiting().size(), 1U);

  queue.AddRequestToQueue(Request(c_Minutes, 10, 13));
  EXPECT_EQ(queue.Waiting().size(), 2U);
  EXPECT_FALSE(queue.ResumeTimeouted(c_Minutes));
}

// A series that is no longer wanted leaves the queue, and its back-off is forgotten with its count.
TEST(SerieRequestQueue, ARemovedSeriesLeavesTheQueueAndStartsItsTimeOutsAgain) {
  auto queue = NewQueue();
  // The first ten time-outs each put the request back and the eleventh parks it, so ten wait. They
  // are identical yet stay separate: a retry is not merged with what waits.
  for (int timeOut = 1; timeOut <= 11; ++timeOut) queue.RetryAfterTimeout(Batched(10, 14));
  EXPECT_EQ(queue.Waiting().size(), 10U);
  queue.AddRequestToQueue(Request(c_Minutes, 10, 12));
  queue.RemoveWaiting(c_Trades);
  EXPECT_THAT(Ranges(queue), ElementsAre("10-12"));

  // Parked before, it would now be ignored; its count starts again, so it is queued.
  queue.RetryAfterTimeout(Batched(10, 14));
  EXPECT_EQ(queue.Waiting().size(), 2U);
}

TEST(SerieRequestQueue, TradesGoLastAndLowerPrioritiesFirst) {
  auto queue = NewQueue();
  // The priority also serves as ticker and starting hour. Five tickers make five series, so
  // nothing is merged, and the hour shows the order: minute and day series by priority, 8 and 9,
  // then the trades, 3, 5 and 7.
  for (const auto& [level, priority] : {std::pair(lvTrade, 7), {lvMinute, 9}, {lvTrade, 3}, {lvDay, 8}, {lvTrade, 5}}) {
    queue.AddRequestToQueue(Request({{std::to_string(priority), 'B'}, level, 1}, priority, 20, priority));
  }
  EXPECT_THAT(Ranges(queue), ElementsAre("8-20", "9-20", "3-20", "5-20", "7-20"));
}

// Plays the server to a client that is already logged in. Push() hands it the packets built here,
// Sent() takes the requests it has written since the last call, and m_Recorder holds what it
// delivered. A bare Sent() clears earlier requests, so that the next call shows only what came
// after.
class ZephelHistory : public TZephelFixture {
 protected:
  ZephelHistory() { LogIn(); }

  // isLast closes one answer, not a whole download: each page of a batched history is sent as a
  // last packet. total is the number of items announced, the scale for the progress of a history
  // without batches; with four, one item is worth 25 %.
  static TBytes Packet(const TDataSerieIdentifier& serie, TDataSerieDataType kind, bool isLast, const TFields& items,
                       std::uint32_t total = 4) {
    const SerieHistoryBlock block{
        .nTotal = total,
        .Serie = {.nLevel = static_cast<std::uint8_t>(serie.Level), .nOffset = serie.Offset, .nFactor = serie.Factor},
        .nKind = static_cast<std::uint8_t>(kind),
        .nExchange = 'B',
        .strTicker = serie.AssetID.strTicker,
        .dtLastTrade = c_dtNow,
        .nLastTrade = 99,
        .Items = items};
    return CompressedReply(TReply::SerieHistory, isLast, block.Fields());
  }

  // Numbered from `first`, one second apart.
  static TFields Trades(int hour, std::uint32_t first, int count) {
    // Trades(8, 153, 51) carries the numbers 153 to 203 at 08:00:00 to 08:00:50.
    TFields items;
    for (int i = 0; i < count; ++i) {
      items.Append(PackedTrade{.dtDate = IncSecond(At(hour).dtDate, i), .nNumber = first + i}.Fields());
    }
    return items;
  }

  // 8 + 4 + 24 + 8 + 61 bytes make a bar of 105. The hour doubles as the closing price, which
  // tells the bars apart.
  static TFields Bar(int hour) { return TFields().Double(At(hour).dtDate).U32(0).Zeros(24).Double(hour).Zeros(61); }

  // Reads the end of the range out of a history request. The braces matter: they evaluate from
  // left to right, so the date is read before the number that follows it in the stream. Arguments
  // in round brackets would have no fixed order.
  static TQuoteIdentifier EndOf(const TBytes& request) {
    auto in = ReadZephelRequest(request);
    in.Skip(1).Text16();
    return {in.Skip(21).Double(), in.U32()};
  }

  static TBytes Checksums(const TDataSerieIdentifier& serie, bool isLast, std::uint32_t checksum) {
    return SerieChecksum{.bIsLast = isLast,
                         .strTicker = "PETR4",
                         .nExchange = 'B',
                         .Serie = {.nLevel = static_cast<std::uint8_t>(serie.Level), .nOffset = 1, .nFactor = 1},
                         .nLastDate = c_nNowCode,
                         .nLastNumber = 5,
                         .lstDays = {{.nDate = c_nNowCode, .nChecksum = checksum, .nSize = 450}}}
        .Bytes();
  }

  static std::vector<TMessageID> ThreadMessages() {
    std::vector<TMessageID> ids;
    PumpMessages([&](TMessage& message) { ids.push_back(message.ID()); });
    return ids;
  }
  // The series that the time-outs posted to this thread name.
  static std::vector<TDataSerieIdentifier> TimedOutSeries() {
    std::vector<TDataSerieIdentifier> series;
    // Pumping empties the queue of this thread, so a second call names only newer time-outs;
    // messages of other kinds are dropped.
    PumpMessages([&](TMessage& message) {
      if (message.ID() == WM_DATA_SERIE_CHECKSUM_TIMEOUT) series.push_back(message.Get<TDataSerieIdentifier>());
    });
    return series;
  }
};

TEST_F(ZephelHistory, ABatchedHistoryRunsBackwardsAndIsDeliveredOnceOldestFirst) {
  const auto spool = m_Folder.Path("database/temp");
  ForceDirectories(spool);
  m_Client->RequestQuoteSerie(Batched(-72, 9));
  EXPECT_EQ(EndOf(Sent().at(0)), At(9));
  // Two batches of one day, then one for each of the days before.
  for (const auto& [hour, first] : {std::pair(8, 153U), {7, 102U}, {-16, 51U}}) {
    Push({Packet(c_Trades, dstTrade, true, Trades(hour, first, 51))});
    // The next request ends one number before the first trade of the page that came: after 153 to
    // 203 it ends at 08:00:00 with number 152, so nothing is skipped or sent twice.
    EXPECT_EQ(EndOf(Sent().at(0)), (TQuoteIdentifier{At(hour).dtDate, first - 1}));
  }
  EXPECT_THAT(m_Recorder.Take<TRecordedHistory>(), IsEmpty());
  // The finished day has left the memory.
  EXPECT_EQ(ListFiles(spool).size(), 1U);

  Push({Packet(c_Trades, dstTrade, true, Trades(-40, 1, 50))});
  EXPECT_THAT(Sent(), IsEmpty());
  const auto history = m_Recorder.TakeOne<TRecordedHistory>();
  EXPECT_FALSE(history.bPartial);
  EXPECT_EQ(history.Request.nLastTrade, 99U);
  ASSERT_EQ(history.Items->Count(), 203);
  // The pages held 153-203, 102-152, 51-101 and 1-50, together 203 trades. Numbers that rise by
  // one from 1 show that the pages were put in order and none was lost or repeated.
  for (int i = 0; i < 203; ++i) ASSERT_EQ(QuoteIDAt(*history.Items, i).nQuoteNumber, i + 1U);
}

// Progress counts the time that has arrived, back from the newest item, against the 81 hours asked for. The first page
// reaches from 08:00 to the request's end at 09:00: 1 hour, 1 %. The next ones reach to the newest item, 08:00:50:
// from 07:00 1 h 50 s (still 1 %), from yesterday's 08:00 24 h 50 s (29 %), from the day before's 48 h 50 s (59 %).
// Each request that continues the download shows the figure reached again.
TEST_F(ZephelHistory, ABatchedHistoryShowsHowFarBackItHasArrived) {
  ForceDirectories(m_Folder.Path("database/temp"));
  m_Client->RequestQuoteSerie(Batched(-72, 9));
  Sent();
  for (const auto& [hour, first, count] : {std::tuple(8, 153U, 51), {7, 102U, 51}, {-16, 51U, 51}, {-40, 1U, 50}}) {
    Push({Packet(c_Trades, dstTrade, true, Trades(hour, first, count))});
  }
  std::vector<int> percents;
  for (const auto& progress : m_Recorder.Take<TDataSerieProgress>()) percents.push_back(progress.nProgress);
  // The last page gives 59 and not 100, since no trade reaches back to the start of the range.
  EXPECT_THAT(percents, ElementsAre(0, 1, 1, 1, 29, 29, 59));
  EXPECT_EQ(m_Recorder.TakeOne<TRecordedHistory>().Items->Count(), 203);
}

TEST_F(ZephelHistory, TheEleventhTimeOutParksABatchedRequestForFiveMinutes) {
  m_Client->RequestQuoteSerie(Batched(-72, 9));
  Sent();
  // The request that follows a batch is watched like the first.
  Push({Packet(c_Trades, dstTrade, true, Trades(8, 100, 51))});
  const auto continuation = Sent();
  for (int timeOut = 1; timeOut <= 10; ++timeOut) {
    // Each of the first ten time-outs sends the same request again, which goes on from the page
    // received and not from the start.
    Pass(25s);
    ASSERT_EQ(Sent(), continuation) << timeOut;
  }
  const auto clockSignal = ClockSignal(c_dtNow);
  // The eleventh time-out parks the request. A new batched request for the series is not sent
  // either, and a clock signal after 299 seconds, one short of five minutes, changes nothing.
  Pass(25s);
  m_Client->RequestQuoteSerie(Batched(1, 2));
  Pass(299s);
  Push({clockSignal});
  EXPECT_THAT(Sent(), IsEmpty());

  Pass(1s);
  Push({clockSignal});
  EXPECT_EQ(Sent(), continuation);
  // Resuming grants no new set of ten tries: the first time-out after it sends nothing.
  Pass(25s);
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(ZephelHistory, OnlyWholeItemsInRangeAndInOrderAreKept) {
  m_Client->RequestQuoteSerie(Request(c_Minutes, 2, 6));
  Sent();
  // In the first packet, bar 1 lies before the range, the second 3 is a repeat, and the 104 bytes
  // at the end are one short of a bar, so 3 and 4 stay. In the second, 2 is older than the 4
  // already held, 6 stays because the end belongs to the range, and 7 lies beyond it.
  Push({Packet(c_Minutes, dstQuote, false, Bar(1).Append(Bar(3)).Append(Bar(3)).Append(Bar(4)).Zeros(104)),
        Packet(c_Minutes, dstQuote, true, Bar(2).Append(Bar(6)).Append(Bar(7)))});
  const auto items = m_Recorder.TakeOne<TRecordedHistory>().Items;
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(items->Last<QuoteRec>()->dClose, 6);
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stDataSerieErrors), ElementsAre(testing::EndsWith("|2|0")));
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stZephelPacketError),
              ElementsAre(testing::EndsWith("|OutOfOrder|")));
  std::vector<int> percents;
  for (const auto& progress : m_Recorder.Take<TDataSerieProgress>()) percents.push_back(progress.nProgress);
  // After the 0 of the request, each bar that is kept adds a quarter, as the packets announce four
  // items.
  EXPECT_THAT(percents, ElementsAre(0, 25, 50, 75));

  // An item that is smaller than the series' own is filled up with zeros.
  const TDataSerieIdentifier weeks{PETR4, lvWeek, 1};
  m_Client->RequestQuoteSerie(Request(weeks, 2, 6));
  Sent();
  Push({Packet(weeks, dstQuote, true, Bar(3))});
  const auto week = *m_Recorder.TakeOne<TRecordedHistory>().Items->Last<DailyQuoteRec>();
  EXPECT_EQ(std::tie(week.dClose, week.dMarkPrice, week.nNegociosSellerAfter), std::tuple(3., 0., 0U));
}

// A trade outside the range still counts as received, so trades that run backwards across the range's end are
// reported; a bar outside the range is not looked at.
TEST_F(ZephelHistory, ItemsThatRunBackwardsAreReportedAndTheInOrderOnesKept) {
  struct Case {
    TDataSerieIdentifier serie;
    TDataSerieDataType kind;
    TFields items;
    int kept;
    bool scrambled;
  };
  // In the first case 5 stays and 3 is reported. In the second, 7 is passed over, so 3 counts as
  // the first bar. In the third, the trade at 7 is remembered though not kept, so the one at 3 is
  // reported although it stays.
  const Case cases[] = {
      {c_Minutes, dstQuote, Bar(5).Append(Bar(3)), 1, true},
      {c_Minutes, dstQuote, Bar(7).Append(Bar(3)), 1, false},
      {c_Trades, dstTrade, Trades(7, 10, 1).Append(Trades(3, 1, 1)), 1, true},
  };
  // The log and the statistics are not cleared between the cases, so this is a running total: 1, 1
  // and 2.
  std::size_t reported = 0;
  for (const auto& [serie, kind, items, kept, scrambled] : cases) {
    m_Client->RequestQuoteSerie(Request(serie, 2, 6));
    Sent();
    Push({Packet(serie, kind, true, items)});
    EXPECT_EQ(m_Recorder.TakeOne<TRecordedHistory>().Items->Count(), kept);
    if (scrambled) ++reported;
    EXPECT_EQ(m_Log.Count("[Error] Server DataSerie Scrambled "), static_cast<int>(reported));
    if (scrambled) {
      EXPECT_TRUE(m_Log.Contains("[Error] Server DataSerie Scrambled " + serie.ToString() + " | First: "));
    }
    const auto statistics = m_Statistics.Of(TVelmarStatisticType::stZephelPacketError);
    ASSERT_EQ(statistics.size(), reported);
    if (scrambled) {
      EXPECT_THAT(statistics.back(), testing::EndsWith("|Scrambled|"));
    }
  }
}

// The last packet of a series that nobody waits for is named in the log and changes nothing.
TEST_F(ZephelHistory, TheLastPacketOfAnotherSeriesIsDroppedAndNamed) {
  Push({Packet(c_Minutes, dstQuote, true, Bar(3))});
  EXPECT_EQ(m_Log.Count("ProcessDataSerieHistoryResult : [Error:LastRequestTimeOut]"), 1);

  m_Client->RequestQuoteSerie(Request(c_Minutes, 2, 6));
  Sent();
  // Only the packet that closes the answer writes the line checked below, so two packets give a
  // count of one.
  Push({Packet(c_Trades, dstTrade, false, Trades(3, 1, 2)), Packet(c_Trades, dstTrade, true, Trades(3, 1, 2))});
  EXPECT_EQ(m_Log.Count("[Error:LastHistoryWrong] : Exptected: " + c_Minutes.ToString() +
                        " Received: " + c_Trades.ToString()),
            1);
  EXPECT_THAT(m_Recorder.Take<TRecordedHistory>(), IsEmpty());
  EXPECT_THAT(Sent(), IsEmpty());

  // The request in flight still takes its own answer.
  Push({Packet(c_Minutes, dstQuote, true, Bar(3))});
  EXPECT_EQ(m_Recorder.TakeOne<TRecordedHistory>().Items->Count(), 1);
}

TEST_F(ZephelHistory, ASeriesThatTimesOutIsBuiltLocallyAndItsLateAnswerStillCounts) {
  const auto daily = TDataSerieIdentifier::CreateDailySerie(PETR4);
  m_Client->RequestQuoteSerie(Request(daily, 2, 6));
  m_Client->RequestQuoteSerie(Request(c_Minutes, 2, 6));
  EXPECT_EQ(Sent().size(), 1U);
  Pass(25s);
  // The two series end differently: the daily one is delivered as an empty history, the minutes as
  // a notice to build them locally.
  EXPECT_EQ(m_Recorder.TakeOne<TRecordedHistory>().Items->Count(), 0);
  EXPECT_EQ(Sent().size(), 1U);
  Pass(25s);
  EXPECT_EQ(m_Recorder.TakeOne<TBuiltLocally>().DataSerieID, c_Minutes);

  m_Client->RequestQuoteSerie(Request(c_Minutes, 2, 6));
  // The same range has timed out before, so it is not sent again; the answer that comes late is
  // still delivered.
  EXPECT_THAT(Sent(), IsEmpty());
  Push({Packet(c_Minutes, dstQuote, true, Bar(3))});
  EXPECT_EQ(m_Recorder.TakeOne<TRecordedHistory>().Items->Count(), 1);
}

TEST_F(ZephelHistory, AnOutageDeliversWhatCameAndContinuesABatchedDownload) {
  m_Client->RequestQuoteSerie(Request(c_Minutes, 2, 6));
  Sent();
  Push({Packet(c_Minutes, dstQuote, false, Bar(3))});
  DropConnection();
  const auto partial = m_Recorder.TakeOne<TRecordedHistory>();
  EXPECT_TRUE(partial.bPartial);
  EXPECT_EQ(partial.Items->Count(), 1);

  LogInAgain();
  m_Client->SubscribeDataSerie(c_Trades, TFrequencySerieUpdate::fsuRealTime);
  m_Client->RequestQuoteSerie(Batched(-72, 9));
  Sent();
  Push({Packet(c_Trades, dstTrade, true, Trades(8, 100, 51)), Packet(c_Trades, dstTrade, false, Trades(6, 1, 3))});
  const auto continuation = Sent().at(0);
  DropConnection();
  LogInAgain();
  // The page that broke off after three trades is asked for again with the same request. Unlike
  // the minutes above, a batched download delivers nothing partial.
  EXPECT_EQ(Sent().back(), continuation);
  EXPECT_THAT(m_Recorder.Take<TRecordedHistory>(), IsEmpty());
}

TEST_F(ZephelHistory, AnUnfinishedChecksumAnswerTimesOutAndLeavesNothingBehind) {
  PumpMessages();
  for (const auto& serie : {c_Trades, c_Minutes}) {
    m_Client->RequestDataSerieChecksum(serie, c_dtNow, GetCurrentThreadID(), 0);
    Settle(m_Client->ThreadID());
  }
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::SerieChecksum)));
  // The trades get a day but no end, and the packet for the minutes comes before they have been
  // asked for, so it answers nothing.
  Push({Checksums(c_Trades, false, 1), Checksums(c_Minutes, true, 2)});
  Pass(90s);
  EXPECT_THAT(TimedOutSeries(), ElementsAre(c_Trades));
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::SerieChecksum)));

  Push({Checksums(c_Minutes, false, 3), Checksums(c_Minutes, true, 4)});
  const auto result = m_Recorder.TakeOne<DataSerieChecksumAssetRec>();
  EXPECT_EQ(result.qidLastServ, (TQuoteIdentifier{c_dtNow, 5}));
  ASSERT_EQ(result.lstChecksum.size(), 2U);
  // Two days, the first with checksum 3: neither 1, from the trades, nor 2, from the early packet,
  // has found its way into the result.
  EXPECT_THAT(result.lstChecksum[0], testing::FieldsAre(c_dtNow, TQuoteIdentifier{}, 3, -1, 450, false));
}

// Checksum requests of one series are asked for once, from the earliest start; one whose start is no date is ended
// as if it had timed out, and the next one goes out.
TEST_F(ZephelHistory, ChecksumRequestsOfASeriesAreAskedForOnceAndOneWithoutADateIsRefused) {
  PumpMessages();
  const auto daily = TDataSerieIdentifier::CreateDailySerie(PETR4);
  const auto ask = [&](const TDataSerieIdentifier& serie, TDateTime start) {
    m_Client->RequestDataSerieChecksum(serie, start, GetCurrentThreadID(), 0);
    Settle(m_Client->ThreadID());
  };
  ask(c_Minutes, c_dtNow);
  ask(c_Minutes, c_dtNow + 1);
  ask(c_Trades, 200'000);
  ask(daily, c_dtNow);
  // 400 days is more than a year, so this start falls in an earlier year than the one above, and
  // the date sent shows which of the two was used.
  ask(daily, c_dtNow - 400);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::SerieChecksum)));

  Push({Checksums(c_Minutes, true, 1)});
  // The trades end without a request of their own, and the daily series goes out without waiting
  // for another answer.
  EXPECT_THAT(TimedOutSeries(), ElementsAre(c_Trades));
  const auto sent = Sent();
  ASSERT_THAT(IdsOf(sent), ElementsAre(Id(TRequest::SerieChecksum)));
  auto request = ReadZephelRequest(sent[0]);
  EXPECT_EQ(request.Skip(1).Text16(), "PETR4");
  // A daily series is checked by whole years.
  EXPECT_EQ(request.Double(), EncodeDate(2022, 1, 1));
  EXPECT_EQ(request.U8(), Ord(lvDay));

  // The later start of the series that was in flight asked for nothing more.
  Push({Checksums(daily, true, 2)});
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_THAT(TimedOutSeries(), IsEmpty());
}

// A download of trades that is no longer wanted is abandoned in flight, and the next request goes out at once.
TEST_F(ZephelHistory, ARemovedTradeSeriesLeavesTheQueueAndTheRequestInFlight) {
  m_Client->RequestQuoteSerie(Request(c_Trades, 8, 9));
  // The two ranges of trades do not touch, so one is in flight and one waits; the removal has to
  // catch both.
  m_Client->RequestQuoteSerie(Request(c_Trades, 11, 12));
  m_Client->RequestQuoteSerie(Request(c_Minutes, 8, 9));
  EXPECT_EQ(Sent().size(), 1U);
  m_Client->RemoveDataSerieRequest(c_Trades);
  Settle(m_Client->ThreadID());
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1U);
  auto request = ReadZephelRequest(sent[0]);
  request.Skip(1).Text16();
  EXPECT_EQ(request.U8(), Ord(lvMinute));
  // Nothing of the trades is left to ask for once the minutes have timed out.
  Pass(25s);
  EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(ZephelHistory, TheDaysOfAnAnswerThatAnOutageCutShortAreDropped) {
  PumpMessages();
  m_Client->RequestDataSerieChecksum(c_Trades, c_dtNow, GetCurrentThreadID(), 0);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::SerieChecksum)));
  Push({Checksums(c_Trades, false, 1)});
  DropConnection();
  LogInAgain();

  m_Client->RequestDataSerieChecksum(c_Trades, c_dtNow, GetCurrentThreadID(), 0);
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::SerieChecksum)));
  Push({Checksums(c_Trades, true, 2)});
  const auto result = m_Recorder.TakeOne<DataSerieChecksumAssetRec>();
  // The day received before the outage, with checksum 1, is not added to the new answer.
  ASSERT_EQ(result.lstChecksum.size(), 1U);
  EXPECT_EQ(result.lstChecksum[0].nChecksum, 2U);
}

TEST_F(ZephelHistory, TheServersProgressAndItsNoticeOfAChangedSeries) {
  const auto ofMinutes = [](TReply id, std::optional<std::int32_t> value = {}) {
    return SerieProgress{.nAsset = 7, .Serie = {.nLevel = Ord(lvMinute)}, .nProgress = value}.Bytes(id);
  };
  TProgressLoader loader;
  // Progress and notices name the asset by number alone, so PETR4 has to be announced first; it is
  // 7 here, and 8 belongs to no known asset.
  Announce(PETR4);
  m_Client->RequestQuoteSerie(Request(c_Minutes, 2, 6));
  Sent();
  const auto ofDays = SerieProgress{.nAsset = 7, .Serie = {.nLevel = Ord(lvDay)}, .nProgress = 500}.Bytes();
  // Only the first of the three reaches the loader, where its 1000 shows as 90. The days are not
  // the series in flight, and -1 is rejected with a line in the log.
  Push({ofMinutes(TReply::SerieProgress, 1000), ofDays, ofMinutes(TReply::SerieProgress, -1)});
  EXPECT_THAT(loader.Take(), ElementsAre(std::pair(c_Minutes, 90)));
  EXPECT_EQ(m_Log.Count("ProcessDataSerieProgress : ERROR : CheckSignalValidity"), 1);

  Push({ofMinutes(TReply::OutdatedSerie),
        SerieProgress{.nAsset = 8, .Serie = {.nLevel = Ord(lvMinute)}}.Bytes(TReply::OutdatedSerie)});
  EXPECT_EQ(m_Recorder.TakeOne<TOutdated>().DataSerieID, c_Minutes);
  EXPECT_TRUE(
      m_Log.Contains("ProcessOutdatedSerieInfo: " + c_Minutes.ToString() + " | HasDataManager=True HasAsset=True"));
  EXPECT_TRUE(m_Log.Contains("HasDataManager=True HasAsset=False"));
}

TEST_F(ZephelHistory, ARepairGoesBackToTheThreadThatAsked) {
  PumpMessages();
  m_Client->RequestDataSerieChecksum(c_Trades, 200'000, GetCurrentThreadID(), 0);
  m_Client->RequestDataSerieChecksumFix(c_Trades, At(0).dtDate, At(9).dtDate, GetCurrentThreadID());
  EXPECT_THAT(IdsOf(Sent()), ElementsAre(Id(TRequest::SerieHistory)));
  // Reading the time-out also empties the queue. The lambda below takes its message as a history
  // without looking at the kind, so nothing else may be waiting by then.
  EXPECT_THAT(TimedOutSeries(), ElementsAre(c_Trades));

  Push({Packet(c_Trades, dstTrade, true, Trades(8, 1, 3))});
  int count = 0;
  PumpMessages([&](TMessage& message) { count = message.Get<std::shared_ptr<TPageDataSerie>>()->Count(); });
  EXPECT_EQ(count, 3);
  EXPECT_THAT(m_Recorder.Take<TRecordedHistory>(), IsEmpty());
}

}  // namespace
}  // namespace velmar::test
