#include "loaders/data_checker_daemon.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

#include "core/safe_post.h"
#include "marketdata/serie_request_queue.h"
#include "model/market/page_data_serie.h"
#include "model/market/serie_files.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "support/idle_calc_engine.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const TDataSerieIdentifier c_Minutes{{"PETR4", 'B'}, TSerieLevel::lvMinute, 1};
const TDataSerieIdentifier c_Other{{"VALE3", 'B'}, TSerieLevel::lvMinute, 1};
const TDataSerieIdentifier c_Trades = TDataSerieIdentifier::CreateTradeSerie({"PETR4", 'B'});
const TDataSerieIdentifier c_Daily = TDataSerieIdentifier::CreateDailySerie({"PETR4", 'B'});
const TDataSerieIdentifier c_PriceAction{{"PETR4", 'B'}, TSerieLevel::lvPriceAction, 1};

// The n-th trading day of the fixtures, all in 2024 and all before today.
TDateTime Day(int n) { return EncodeDate(2024, 3, 1) + n; }

QuoteRec Bar(int day, int minute, double close) {
  QuoteRec bar;
  bar.dtDate = Day(day) + (10 * 60 + minute) / 1440.0;
  bar.dOpen = bar.dMax = bar.dMin = bar.dClose = close;
  bar.nQtd = 100;
  bar.nNegocios = 1;
  bar.sVolume = close * 100;
  return bar;
}

// Three bars a day.
std::vector<QuoteRec> Days(int count) {
  std::vector<QuoteRec> bars;
  for (int day = 0; day < count; ++day) {
    for (int minute = 0; minute < 3; ++minute) bars.push_back(Bar(day, minute, 10 + day + minute / 10.0));
  }
  return bars;
}

template <class Record>
std::vector<std::uint8_t> FileBytes(const std::vector<Record>& items) {
  std::vector<std::uint8_t> bytes(items.size() * sizeof(Record));
  if (!items.empty()) std::memcpy(bytes.data(), items.data(), bytes.size());
  return bytes;
}

void WriteLocalFile(const TDataSerieIdentifier& serie, TDateTime dtDate, TByteSpan bytes) {
  ReplaceFile(GetCheckedSerieFilePath() + GetDataSerieFileName(serie, dtDate), bytes);
}

// Trade n of a day, a minute apart from 10:00.
IntraSignal Trade(int day, int n) {
  IntraSignal trade;
  trade.dtDate = Day(day) + (10 * 60 + n) / 1440.0;
  trade.nTradeNumber = n + 1;
  trade.dPrice = 10 + day + n / 10.0;
  trade.nQtd = 100;
  trade.sVol = trade.dPrice * 100;
  return trade;
}

std::vector<IntraSignal> TradesOf(int day) { return {Trade(day, 0), Trade(day, 1), Trade(day, 2)}; }

// What the server would answer: one period per day, summed as the server sums.
template <class Record>
DataSerieChecksumAssetRec ServerChecksums(const TDataSerieIdentifier& serie, const std::vector<Record>& bars) {
  DataSerieChecksumAssetRec answer{.DataSerieID = serie, .qidLastServ = bars.back().QuoteID()};
  for (const Record& bar : bars) {
    const std::uint32_t sum = SerieItemChecksum(serie, RecordBytes(bar), false);
    if (answer.lstChecksum.empty() || DateOf(answer.lstChecksum.back().dtDate) != DateOf(bar.dtDate)) {
      answer.lstChecksum.push_back({.dtDate = DateOf(bar.dtDate), .nChecksum = sum, .nSize = 1});
    } else {
      answer.lstChecksum.back().nChecksum += sum;
      ++answer.lstChecksum.back().nSize;
    }
  }
  return answer;
}

std::shared_ptr<TPageDataSerie> ServerItems(const TDataSerieIdentifier& serie, const std::vector<QuoteRec>& bars,
                                            int day) {
  auto items = CreateHistorySerie(serie, true);
  for (const QuoteRec& bar : bars) {
    if (DateOf(bar.dtDate) == Day(day)) items->Add(bar);
  }
  return items;
}

struct TFixRequest {
  TDataSerieIdentifier DataSerieID;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
};

// Waits on what other threads record; never on time alone.
class TRecorder {
 public:
  void Note(const std::function<void()>& change) {
    {
      const std::scoped_lock lock(m_Lock);
      change();
    }
    m_Changed.notify_all();
  }
  bool WaitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::seconds(20), done);
  }
  std::mutex& Lock() { return m_Lock; }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Changed;
};

class TRecordingFeed final : public test::TIdleMarketDataFeed {
 public:
  explicit TRecordingFeed(TRecorder& recorder) : m_Recorder(recorder) {}

  void RequestDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, TThreadID, std::int32_t, TDateTime) override {
    m_Recorder.Note([&] { lstChecks.push_back(DataSerieID); });
  }
  void RequestDataSerieChecksumFix(const TDataSerieIdentifier& DataSerieID, TDateTime dtStart, TDateTime dtEnd,
                                   TThreadID) override {
    if (bFailFixRequests) {
      m_Recorder.Note([&] { ++nFailedFixes; });
      throw std::runtime_error("connection lost");
    }
    m_Recorder.Note([&] { lstFixes.push_back({DataSerieID, dtStart, dtEnd}); });
  }
  void RequestQuoteSerie(const DataSerieRequest& Request) override {
    m_Recorder.Note([&] { lstRebuilds.push_back(Request); });
  }

  std::atomic<bool> bFailFixRequests = false;
  int nFailedFixes = 0;
  std::vector<TDataSerieIdentifier> lstChecks;
  std::vector<TFixRequest> lstFixes;
  std::vector<DataSerieRequest> lstRebuilds;

 private:
  TRecorder& m_Recorder;
};

class TRecordingDataManager final : public test::TIdleDataManager {
 public:
  explicit TRecordingDataManager(TRecorder& recorder) : m_Recorder(recorder) {}
  void ChecksumDataSerieFixSafe(const TDataSerieIdentifier&, ChecksumResult CheckResult) override {
    m_Recorder.Note([&] { lstResults.push_back(std::move(CheckResult)); });
  }
  std::vector<ChecksumResult> lstResults;

 private:
  TRecorder& m_Recorder;
};

class DataCheckerDaemon : public ::testing::Test {
 protected:
  DataCheckerDaemon() { ForceDirectories(GetCheckedSerieFilePath()); }
  ~DataCheckerDaemon() override {
    m_Checker.Release();
    m_Checker.WaitFor();
  }

  void Start() { m_Checker.Start(); }
  void Check(const TDataSerieIdentifier& serie) { m_Checker.CheckDataSerie({.DataSerieID = serie}); }
  void Answer(DataSerieChecksumAssetRec answer, DataSerieChecksumReplyRec reply = {}) {
    SafePostThreadMessage(m_Checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_RESULT, reply, std::move(answer));
  }
  void AnswerFix(std::shared_ptr<TPageDataSerie> items) {
    SafePostThreadMessage(m_Checker.ThreadID(), WM_CHECK_ASSET_FIX_RESULT, std::move(items));
  }
  void TimeOut(const TDataSerieIdentifier& serie) {
    SafePostThreadMessage(m_Checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_TIMEOUT, serie);
  }
  bool WaitForChecks(std::size_t count) {
    return m_Recorder.WaitUntil([&] { return m_Feed.lstChecks.size() >= count; });
  }
  bool WaitForFixes(std::size_t count) {
    return m_Recorder.WaitUntil([&] { return m_Feed.lstFixes.size() >= count; });
  }
  bool WaitForResults(std::size_t count) {
    return m_Recorder.WaitUntil([&] { return m_Data.lstResults.size() >= count; });
  }
  // Returns once the checker has handled everything that was posted to it before.
  bool Sync(const TDataCheckerDaemon& checker) {
    bool bReached = false;
    if (!PostTask(checker.ThreadID(), [&] { m_Recorder.Note([&] { bReached = true; }); })) return false;
    return m_Recorder.WaitUntil([&] { return bReached; });
  }
  bool WaitForRebuilds(std::size_t count) {
    return m_Recorder.WaitUntil([&] { return m_Feed.lstRebuilds.size() >= count; });
  }

  // A series is checked and its server answer handed in.
  void CheckAgainst(const TDataSerieIdentifier& serie, const std::vector<QuoteRec>& server) {
    const std::size_t before = m_Feed.lstChecks.size();
    Check(serie);
    ASSERT_TRUE(WaitForChecks(before + 1));
    Answer(ServerChecksums(serie, server));
  }

  TTempDataFolder m_Folder;
  TStatisticCapture m_Statistics;
  TRecorder m_Recorder;
  TRecordingFeed m_Feed{m_Recorder};
  TRecordingDataManager m_Data{m_Recorder};
  TDataCheckerDaemon m_Checker{GetCurrentThreadID()};
};

// Each field of the table moves the sum by the byte put there, unless it is a volume of an index or a field that the
// server leaves out.
TEST(SerieItemChecksum, SumsTheServersFieldsOnly) {
  struct TCase {
    TDataSerieIdentifier Serie;
    std::size_t nOffset;
    std::uint32_t nPlain;
    std::uint32_t nIndex;
  };
  const TCase cases[] = {
      {c_Minutes, 68, 7, 7},      // qtType counts for a bar
      {c_Minutes, 48, 7, 0},      // sVolume: not for an index
      {c_Minutes, 112, 0, 0},     // sAjuste: not for an intraday bar
      {c_Minutes, 12, 0, 0},      // padding
      {c_Daily, 112, 7, 7},       // sAjuste counts for a daily bar
      {c_Daily, 68, 0, 0},        // qtType does not
      {c_Daily, 272, 7, 0},       // dVolSellerAfter
      {c_Daily, 292, 7, 7},       // nNegociosSellerAfter
      {c_Trades, 44, 7, 7},       // TradeType
      {c_Trades, 28, 7, 0},       // sVol
      {c_PriceAction, 40, 7, 7},  // nNegocios
      {c_PriceAction, 42, 0, 0},  // padding
      {c_PriceAction, 56, 7, 0},  // sAgrVolSell
  };
  for (const TCase& test : cases) {
    std::vector<std::uint8_t> item(test.Serie.GetItemSize(), 0);
    item[test.nOffset] = 7;
    EXPECT_EQ(SerieItemChecksum(test.Serie, item, false), test.nPlain) << test.Serie.ToString() << " " << test.nOffset;
    EXPECT_EQ(SerieItemChecksum(test.Serie, item, true), test.nIndex) << test.Serie.ToString() << " " << test.nOffset;
  }
}

TEST_F(DataCheckerDaemon, LocalChecksumsFollowTheFiles) {
  auto bars = Days(2);
  WriteLocalFile(c_Minutes, Day(0), FileBytes(bars));
  std::vector<DataSerieCheckDay> periods;
  ASSERT_TRUE(m_Checker.ComputeDataSerieChecksum(c_Minutes, periods, false, {}, 0));
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_EQ(periods[0].dtDate, Day(0));
  EXPECT_EQ(periods[0].nSize, 3);
  // A period is closed by the first item of the next, which its last identifier includes.
  EXPECT_EQ(periods[0].qidLastLocal, bars[3].QuoteID());
  const auto sum = [&](int from) {
    std::uint32_t total = 0;
    for (int i = from; i < from + 3; ++i) total += SerieItemChecksum(c_Minutes, RecordBytes(bars[i]), false);
    return total;
  };
  EXPECT_EQ(periods[0].nChecksum, sum(0));

  // Items out of order mark the file: its periods get checksum 1 and so are repaired.
  std::swap(bars[1], bars[2]);
  WriteLocalFile(c_Minutes, Day(0), FileBytes(bars));
  ASSERT_TRUE(m_Checker.ComputeDataSerieChecksum(c_Minutes, periods, false, {}, 0));
  EXPECT_EQ(periods[0].nChecksum, 1u);

  // All items before the start: one empty period.
  ASSERT_TRUE(m_Checker.ComputeDataSerieChecksum(c_Minutes, periods, false, {}, Day(5)));
  ASSERT_EQ(periods.size(), 1u);
  EXPECT_EQ(periods[0].nSize, 0);
  EXPECT_EQ(periods[0].nChecksum, 0u);

  // A date out of range makes the local series invalid.
  bars[4].dtDate = 200'000;
  WriteLocalFile(c_Minutes, Day(0), FileBytes(bars));
  EXPECT_FALSE(m_Checker.ComputeDataSerieChecksum(c_Minutes, periods, false, {}, 0));
}

// Day 3 of a minute series differs from the server's; the server's items of that day are asked for, compared, and
// handed to the calculation thread with the counts of the difference.
TEST_F(DataCheckerDaemon, OneAlteredDayIsRepairedWithItsCounts) {
  struct TCase {
    const char* strName;
    std::function<void(std::vector<QuoteRec>&)> Alter;
    std::int32_t nAdd, nEdit, nDel;
  };
  const TCase cases[] = {
      {"edited", [](auto& bars) { bars[10].dClose = 99; }, 0, 1, 0},
      {"extra", [](auto& bars) { bars.insert(bars.begin() + 12, Bar(3, 5, 1)); }, 0, 0, 1},
      {"missing", [](auto& bars) { bars.erase(bars.begin() + 10); }, 1, 0, 0},
  };
  Start();
  const std::vector<QuoteRec> server = Days(5);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const TCase& test = cases[n];
    SCOPED_TRACE(test.strName);
    std::vector<QuoteRec> local = server;
    test.Alter(local);
    WriteLocalFile(c_Minutes, Day(0), FileBytes(local));

    CheckAgainst(c_Minutes, server);
    ASSERT_TRUE(WaitForFixes(n + 1));
    const TFixRequest fix = m_Feed.lstFixes.back();
    EXPECT_EQ(fix.DataSerieID, c_Minutes);
    EXPECT_EQ(fix.dtStart, Day(3));
    EXPECT_EQ(fix.dtEnd, EndOfTheDay(Day(3)));

    AnswerFix(ServerItems(c_Minutes, server, 3));
    ASSERT_TRUE(WaitForResults(n + 1));
    const ChecksumResult& result = m_Data.lstResults.back();
    EXPECT_EQ(result.nAddQuote, test.nAdd);
    EXPECT_EQ(result.nEditQuote, test.nEdit);
    EXPECT_EQ(result.nDelQuote, test.nDel);
    ASSERT_TRUE(result.PageSeries);
    ASSERT_EQ(result.PageSeries->size(), 1u);
    EXPECT_EQ(result.PageSeries->front()->Count(), 3);
    // The day's last local identifier lies in day 4, so the day itself names the period.
    EXPECT_THAT(result.lstDates, ElementsAre(TQuoteIdentifier{Day(3), 0}));
    ASSERT_TRUE(Sync(m_Checker));
    EXPECT_EQ(m_Checker.PendingFixCount(), 0u);
  }
  EXPECT_TRUE(m_Feed.lstRebuilds.empty());
}

// With no period on the server nothing is asked: an empty answer stands for the server's, and every local item of the
// period is one to delete.
TEST_F(DataCheckerDaemon, AServerWithoutPeriodsIsNotAskedForItems) {
  Start();
  WriteLocalFile(c_Minutes, Day(0), FileBytes(Days(2)));
  Check(c_Minutes);
  ASSERT_TRUE(WaitForChecks(1));
  Answer({.DataSerieID = c_Minutes});
  ASSERT_TRUE(WaitForResults(1));
  const ChecksumResult& result = m_Data.lstResults.front();
  EXPECT_EQ(result.nDelQuote, 3);
  EXPECT_EQ(result.nAddQuote, 0);
  ASSERT_TRUE(result.PageSeries);
  ASSERT_EQ(result.PageSeries->size(), 1u);
  EXPECT_EQ(result.PageSeries->front()->Count(), 0);
  EXPECT_TRUE(m_Feed.lstFixes.empty());
}

TEST_F(DataCheckerDaemon, MoreThanTenDifferingDaysRebuildTheSeries) {
  Start();
  const std::vector<QuoteRec> server = Days(13);
  for (const int differing : {10, 11}) {
    SCOPED_TRACE(differing);
    const TDataSerieIdentifier& serie = differing == 10 ? c_Other : c_Minutes;
    std::vector<QuoteRec> local = server;
    // The first day is not compared: alter days 1 to `differing`.
    for (int day = 1; day <= differing; ++day) local[3 * day + 1].dClose += 1;
    WriteLocalFile(serie, Day(0), FileBytes(local));
    const std::size_t fixes = m_Feed.lstFixes.size();
    CheckAgainst(serie, server);
    if (differing == 10) {
      ASSERT_TRUE(WaitForFixes(fixes + 1));
      EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(1));
      EXPECT_TRUE(m_Feed.lstRebuilds.empty());
      // Give that repair up, so that the next check starts.
      TimeOut(serie);
      ASSERT_TRUE(Sync(m_Checker));
    } else {
      ASSERT_TRUE(WaitForRebuilds(1));
      const DataSerieRequest& rebuild = m_Feed.lstRebuilds.back();
      EXPECT_EQ(rebuild.DataSerieID, c_Minutes);
      EXPECT_TRUE(rebuild.bFromChecksum);
      EXPECT_EQ(rebuild.nCandles, 10'000);
      EXPECT_EQ(rebuild.nPriority, 10u);
      EXPECT_EQ(m_Feed.lstFixes.size(), fixes);
    }
  }
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stChecksum), ElementsAre(c_Minutes.ToString() + "|Rebuild|"));
}

// Five days of three bars, with day 3 holding the bars of the given minutes.
std::vector<QuoteRec> WithDayThree(const std::vector<int>& minutes) {
  std::vector<QuoteRec> bars = Days(5);
  std::erase_if(bars, [](const QuoteRec& bar) { return DateOf(bar.dtDate) == Day(3); });
  std::vector<QuoteRec> day;
  for (const int minute : minutes) day.push_back(Bar(3, minute, 13 + minute / 10.0));
  bars.insert(bars.begin() + 9, day.begin(), day.end());
  return bars;
}

std::vector<int> MinutesUpTo(int last) {
  std::vector<int> minutes;
  for (int minute = 0; minute <= last; ++minute) minutes.push_back(minute);
  return minutes;
}

std::string BarID(int minute) { return Bar(3, minute, 0).QuoteID().ToString(); }

// How the server's items of day 3 meet the local ones: each kind of difference is counted and named, up to 15 lines
// of a kind.
TEST_F(DataCheckerDaemon, TheComparisonOfADayNamesEachDifference) {
  struct TCase {
    const char* strName;
    std::vector<int> lstLocal;
    std::vector<int> lstServer;
    std::int32_t nAdd, nDel;
    std::string strLine;  // of the first difference
    int nLines;           // of that kind
  };
  const std::string prefix = "TDataCheckerDaemon.FixDataSerieChecksum(" + c_Minutes.ToString() + ") ";
  const TCase cases[] = {
      {"a local item between two of the server's", {0, 1, 2}, {0, 2}, 0, 1, prefix + "Extra1: " + BarID(1), 1},
      {"a local item after the server's", {0, 1, 2, 5}, {0, 1, 2}, 0, 1, prefix + "Extra2: " + BarID(5), 1},
      {"a server item between two local ones", {0, 2}, {0, 1, 2}, 1, 0, prefix + "Missing1: " + BarID(1), 1},
      // The next day's first item ends the local day.
      {"a server item after the local ones", {0, 1}, {0, 1, 2}, 1, 0, prefix + "Missing3: " + BarID(2), 1},
      {"sixteen local items after the server's", MinutesUpTo(18), {0, 1, 2}, 0, 16, prefix + "Extra2: " + BarID(3), 15},
  };
  TLogCapture log;
  Start();
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const TCase& test = cases[n];
    SCOPED_TRACE(test.strName);
    const std::vector<QuoteRec> server = WithDayThree(test.lstServer);
    WriteLocalFile(c_Minutes, Day(0), FileBytes(WithDayThree(test.lstLocal)));
    log.Take();
    CheckAgainst(c_Minutes, server);
    ASSERT_TRUE(WaitForFixes(n + 1));
    EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(3));
    AnswerFix(ServerItems(c_Minutes, server, 3));
    ASSERT_TRUE(WaitForResults(n + 1));
    const ChecksumResult& result = m_Data.lstResults.back();
    EXPECT_EQ(result.nAddQuote, test.nAdd);
    EXPECT_EQ(result.nEditQuote, 0);
    EXPECT_EQ(result.nDelQuote, test.nDel);
    ASSERT_TRUE(result.PageSeries);
    ASSERT_EQ(result.PageSeries->size(), 1u);
    EXPECT_EQ(result.PageSeries->front()->Count(), static_cast<std::int32_t>(test.lstServer.size()));

    EXPECT_TRUE(log.Contains(test.strLine)) << log.Text();
    EXPECT_EQ(log.Count(test.strLine.substr(0, test.strLine.find(':', prefix.size()) + 1)), test.nLines);
    const std::string summary = "TDataCheckerDaemon.FixDataSerieChecksum  " + c_Minutes.ToString() + " | ";
    EXPECT_EQ(log.Count(fmt::format("{}Add: {}   Edit: 0   Del: {}", summary, test.nAdd, test.nDel)), 1);
    EXPECT_EQ(log.Count(fmt::format("| Size: [Server] {} - {} [Local]", test.lstServer.size(), test.lstLocal.size())),
              1);
    ASSERT_TRUE(Sync(m_Checker));
  }
}

// On the day itself, the server's items after the last local one are new data that the real-time feed brings: they
// are not counted as missing, so the repair changes nothing.
TEST_F(DataCheckerDaemon, TodaysServerItemsAfterTheLocalOnesAreNotMissing) {
  const test::TTestClock clock(Day(3) + 14.0 / 24);
  Start();
  std::vector<QuoteRec> server = WithDayThree({0, 1, 2});
  server.resize(12);  // the days up to day 3
  std::vector<QuoteRec> local = server;
  local.pop_back();
  WriteLocalFile(c_Minutes, Day(0), FileBytes(local));
  TLogCapture log;
  CheckAgainst(c_Minutes, server);
  ASSERT_TRUE(WaitForFixes(1));
  EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(3));
  AnswerFix(ServerItems(c_Minutes, server, 3));
  ASSERT_TRUE(log.WaitFor("| Add: 0   Edit: 0   Del: 0")) << log.Text();
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_FALSE(log.Contains("Missing")) << log.Text();
  EXPECT_TRUE(m_Data.lstResults.empty());
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stChecksum), ElementsAre(c_Minutes.ToString() + "|nochange|0"));
}

TEST_F(DataCheckerDaemon, ASoundSeriesPassesAndIsCounted) {
  Start();
  const std::vector<QuoteRec> bars = Days(4);
  WriteLocalFile(c_Minutes, Day(0), FileBytes(bars));
  const std::int64_t passed = g_nDataserieChecksumOK;
  CheckAgainst(c_Minutes, bars);
  // The next check only starts once this one is decided.
  Check(c_Other);
  ASSERT_TRUE(WaitForChecks(2));
  EXPECT_EQ(g_nDataserieChecksumOK, passed + 1);
  EXPECT_TRUE(m_Feed.lstFixes.empty());
  EXPECT_TRUE(m_Feed.lstRebuilds.empty());
}

// A repair that ends without an answer gives way to the next one; a time-out that names another series takes nothing.
TEST_F(DataCheckerDaemon, TheNextRepairStartsWhenOneCannotGoOn) {
  for (const bool bRequestFails : {false, true}) {
    SCOPED_TRACE(bRequestFails ? "request fails" : "time-out");
    TDataCheckerDaemon checker(GetCurrentThreadID());
    const std::vector<QuoteRec> server = Days(5);
    std::vector<QuoteRec> local = server;
    local[7].dClose = 50;  // day 2
    WriteLocalFile(c_Minutes, Day(0), FileBytes(local));
    WriteLocalFile(c_Other, Day(0), FileBytes(local));
    m_Feed.lstChecks.clear();
    m_Feed.lstFixes.clear();
    m_Feed.nFailedFixes = 0;
    checker.Start();

    m_Feed.bFailFixRequests = bRequestFails;
    checker.CheckDataSerie({.DataSerieID = c_Minutes});
    ASSERT_TRUE(WaitForChecks(1));
    SafePostThreadMessage(checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_RESULT, DataSerieChecksumReplyRec{},
                          ServerChecksums(c_Minutes, server));
    ASSERT_TRUE(bRequestFails ? m_Recorder.WaitUntil([&] { return m_Feed.nFailedFixes == 1; }) : WaitForFixes(1));
    ASSERT_TRUE(Sync(checker));

    // A second series is checked while the first is under repair, or after it was given up.
    checker.CheckDataSerie({.DataSerieID = c_Other});
    ASSERT_TRUE(WaitForChecks(2));
    SafePostThreadMessage(checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_TIMEOUT, c_Trades);
    m_Feed.bFailFixRequests = false;
    SafePostThreadMessage(checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_RESULT, DataSerieChecksumReplyRec{},
                          ServerChecksums(c_Other, server));
    if (!bRequestFails) SafePostThreadMessage(checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_TIMEOUT, c_Minutes);
    ASSERT_TRUE(WaitForFixes(bRequestFails ? 1 : 2));
    EXPECT_EQ(m_Feed.lstFixes.back().DataSerieID, c_Other);
    EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(2));
    checker.Release();
    checker.WaitFor();
  }
}

TEST_F(DataCheckerDaemon, ASeriesIsOnceInThePipeline) {
  Check(c_Minutes);
  Check(c_Minutes);
  Check(c_Other);
  EXPECT_EQ(m_Checker.PendingChecksumCount(), 2u);
}

TEST_F(DataCheckerDaemon, ClearingEveryExchangeEmptiesTheQueues) {
  Start();
  WriteLocalFile(c_Minutes, Day(0), FileBytes(Days(1)));
  Check(c_Minutes);
  Check(c_Other);
  ASSERT_TRUE(WaitForChecks(1));
  SafePostThreadMessage(m_Checker.ThreadID(), WM_CLEAR_CHECKSUM, TServerExchangeListRec{});
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_EQ(m_Checker.PendingChecksumCount(), 0u);
  // The check in progress went too, so the checker asks again as soon as something new comes.
  Check(c_Trades);
  ASSERT_TRUE(WaitForChecks(2));
  EXPECT_THAT(m_Feed.lstChecks, ElementsAre(c_Minutes, c_Trades));
}

// An answer that names another series than the one asked, whether it waits behind it or is the late answer of a check
// that timed out, is logged and dropped: the check in hand stays until its own answer comes.
TEST_F(DataCheckerDaemon, AnAnswerForAnotherSeriesLeavesTheCheckInHand) {
  TLogCapture log;
  Start();
  const std::vector<QuoteRec> bars = Days(3);
  WriteLocalFile(c_Other, Day(0), FileBytes(bars));
  Check(c_Minutes);
  Check(c_Other);
  ASSERT_TRUE(WaitForChecks(1));
  Answer(ServerChecksums(c_Other, bars));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_EQ(m_Checker.PendingChecksumCount(), 2u);

  TimeOut(c_Minutes);
  ASSERT_TRUE(WaitForChecks(2));
  Answer(ServerChecksums(c_Minutes, bars));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_EQ(m_Checker.PendingChecksumCount(), 1u);
  EXPECT_EQ(log.Count("TDataCheckerDaemon.HandleDataSerieChecksumResult: WRONG DATASERIE"), 2) << log.Text();

  const std::int64_t passed = g_nDataserieChecksumOK;
  Answer(ServerChecksums(c_Other, bars));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_EQ(g_nDataserieChecksumOK, passed + 1);
  EXPECT_EQ(m_Checker.PendingChecksumCount(), 0u);
  EXPECT_THAT(m_Feed.lstChecks, ElementsAre(c_Minutes, c_Other));
  EXPECT_TRUE(m_Feed.lstFixes.empty());
  EXPECT_TRUE(m_Feed.lstRebuilds.empty());
}

// A check that the server never answers is dropped, counted, and the next one asked for; the series is not asked again.
TEST_F(DataCheckerDaemon, AServerTimeOutDropsTheCheck) {
  Start();
  Check(c_Minutes);
  Check(c_Other);
  ASSERT_TRUE(WaitForChecks(1));
  TimeOut(c_Minutes);
  ASSERT_TRUE(WaitForChecks(2));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_THAT(m_Feed.lstChecks, ElementsAre(c_Minutes, c_Other));
  EXPECT_EQ(m_Checker.PendingChecksumCount(), 1u);
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stChecksumTimeout), ElementsAre(c_Minutes.ToString() + "||"));
}

// What the server's list of periods decides for a minute series whose local file holds days 0 to 4, day 3 altered.
TEST_F(DataCheckerDaemon, TheServersPeriodsDecideBetweenPassRepairAndRebuild) {
  enum class TOutcome { Pass, Repair, Rebuild };
  struct TCase {
    const char* strName;
    int nServerDays;
    bool bZeroChecksumOnDayThree;
    TOutcome Outcome;
  };
  const TCase cases[] = {
      {"the altered day differs", 5, false, TOutcome::Repair},
      // The server did not sum that day: it is not repaired.
      {"the server sent checksum 0 for it", 5, true, TOutcome::Pass},
      // 55 periods against 5 is exactly 50 more; the server's days after the local ones are passed over.
      {"50 server periods more", 55, true, TOutcome::Pass},
      {"51 server periods more", 56, true, TOutcome::Rebuild},
  };
  TLogCapture log;
  Start();
  std::vector<QuoteRec> local = Days(5);
  local[10].dClose = 99;
  WriteLocalFile(c_Minutes, Day(0), FileBytes(local));
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.strName);
    const std::size_t checks = m_Feed.lstChecks.size();
    const std::size_t fixes = m_Feed.lstFixes.size();
    const std::size_t rebuilds = m_Feed.lstRebuilds.size();
    const std::int64_t passed = g_nDataserieChecksumOK;
    log.Take();
    DataSerieChecksumAssetRec answer = ServerChecksums(c_Minutes, Days(test.nServerDays));
    if (test.bZeroChecksumOnDayThree) answer.lstChecksum[3].nChecksum = 0;
    Check(c_Minutes);
    ASSERT_TRUE(WaitForChecks(checks + 1));
    Answer(std::move(answer));
    // A repair goes out from a message that the answer's handler posts to the checker itself, behind the first sync.
    ASSERT_TRUE(Sync(m_Checker));
    ASSERT_TRUE(Sync(m_Checker));
    EXPECT_EQ(m_Feed.lstFixes.size(), fixes + (test.Outcome == TOutcome::Repair ? 1 : 0));
    EXPECT_EQ(m_Feed.lstRebuilds.size(), rebuilds + (test.Outcome == TOutcome::Rebuild ? 1 : 0));
    EXPECT_EQ(g_nDataserieChecksumOK, passed + (test.Outcome == TOutcome::Pass ? 1 : 0));
    if (test.bZeroChecksumOnDayThree && test.nServerDays == 5) {
      EXPECT_TRUE(log.Contains("   Erro 3 : [Servidor não calculou checksum ou não temos itens nesse dia] : [Serv] " +
                               DateToStr(Day(3))))
          << log.Text();
    }
    if (test.Outcome == TOutcome::Rebuild) {
      EXPECT_TRUE(log.Contains("  Rebuild : " + c_Minutes.ToString() + " | [Server] 56 <> 5 [Local]")) << log.Text();
    }
    if (test.Outcome == TOutcome::Repair) {
      ASSERT_TRUE(WaitForFixes(fixes + 1));
      EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(3));
      AnswerFix(ServerItems(c_Minutes, Days(5), 3));
      ASSERT_TRUE(WaitForResults(1));
      ASSERT_TRUE(Sync(m_Checker));
    }
  }
}

// Files that lie wholly before the check's start take no part in it: the days from the start on match the server's
// item for item, so nothing is asked for, deleted or rebuilt. Minute bars keep a file a year, trades one a day.
TEST_F(DataCheckerDaemon, FilesBeforeTheStartLeaveTheComparisonAlone) {
  struct TCase {
    const char* strName;
    TDataSerieIdentifier Serie;
    TDateTime dtFirstTrade;
  };
  const TCase cases[] = {
      {"minute bars", c_Minutes, 0},
      // A local day that the server lacks and that lies before the first trade is emptied without asking.
      {"minute bars with a first trade", c_Other, Day(2)},
      {"trades", c_Trades, 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.strName);
    DataSerieChecksumAssetRec answer;
    if (test.Serie.IsTradeSerie()) {
      std::vector<IntraSignal> checked;
      for (const int day : {-2, -1, 0, 1, 2}) {
        WriteLocalFile(test.Serie, Day(day), FileBytes(TradesOf(day)));
        if (day >= 0) std::ranges::copy(TradesOf(day), std::back_inserter(checked));
      }
      answer = ServerChecksums(test.Serie, checked);
    } else {
      // Two earlier years, then days 0 to 4 of the checked one.
      for (const int day : {-500, -100}) {
        WriteLocalFile(test.Serie, Day(day), FileBytes(std::vector{Bar(day, 0, 5), Bar(day, 1, 6)}));
      }
      WriteLocalFile(test.Serie, Day(0), FileBytes(Days(5)));
      answer = ServerChecksums(test.Serie, Days(5));
    }
    // A checker of its own, so that no repair of another case stands in the way.
    TDataCheckerDaemon checker(GetCurrentThreadID());
    checker.Start();
    const std::size_t checks = m_Feed.lstChecks.size();
    const std::size_t fixes = m_Feed.lstFixes.size();
    const std::size_t results = m_Data.lstResults.size();
    const std::int64_t passed = g_nDataserieChecksumOK;
    checker.CheckDataSerie({.DataSerieID = test.Serie, .dtFirstTrade = test.dtFirstTrade});
    ASSERT_TRUE(WaitForChecks(checks + 1));
    SafePostThreadMessage(checker.ThreadID(), WM_DATA_SERIE_CHECKSUM_RESULT,
                          DataSerieChecksumReplyRec{.dtStart = Day(0)}, std::move(answer));
    // A repair goes out from a message that the answer's handler posts to the checker itself, behind the first sync.
    ASSERT_TRUE(Sync(checker));
    ASSERT_TRUE(Sync(checker));
    EXPECT_EQ(g_nDataserieChecksumOK, passed + 1);
    EXPECT_EQ(checker.PendingFixCount(), 0u);
    EXPECT_EQ(m_Feed.lstFixes.size(), fixes);
    EXPECT_EQ(m_Data.lstResults.size(), results);
    EXPECT_THAT(m_Feed.lstRebuilds, IsEmpty());
    checker.Release();
    checker.WaitFor();
  }
}

// Over 100 items changed by repairs are reported once a period answer finds no repair waiting, and the count starts
// again.
TEST_F(DataCheckerDaemon, ManyChangedItemsAreReportedWhenTheRepairsAreDone) {
  Start();
  // The first day is not compared; the second holds 101 bars that the server lacks.
  std::vector<QuoteRec> local = {Bar(0, 0, 10)};
  for (int minute = 0; minute < 101; ++minute) local.push_back(Bar(1, minute, 11));
  WriteLocalFile(c_Minutes, Day(0), FileBytes(local));
  Check(c_Minutes);
  ASSERT_TRUE(WaitForChecks(1));
  Answer({.DataSerieID = c_Minutes});
  ASSERT_TRUE(WaitForResults(1));
  EXPECT_EQ(m_Data.lstResults.front().nDelQuote, 101);
  AnswerFix(CreateHistorySerie(c_Minutes, true));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_THAT(m_Statistics.Of(TVelmarStatisticType::stChecksum), ElementsAre("0|change|101"));
  // Reported once: the count was reset.
  AnswerFix(CreateHistorySerie(c_Minutes, true));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stChecksum).size(), 1u);
}

// A day that the server lacks is asked for; dated before the series' first trade, the server has nothing for it and an
// empty answer stands in, so that every local item of the day goes.
TEST_F(DataCheckerDaemon, ADayThatTheServerLacksBeforeTheFirstTradeIsNotAskedFor) {
  Start();
  const std::vector<QuoteRec> local = Days(5);
  std::vector<QuoteRec> server = local;
  std::erase_if(server, [](const QuoteRec& bar) { return DateOf(bar.dtDate) == Day(3); });
  WriteLocalFile(c_Minutes, Day(0), FileBytes(local));

  m_Checker.CheckDataSerie({.DataSerieID = c_Minutes});
  ASSERT_TRUE(WaitForChecks(1));
  Answer(ServerChecksums(c_Minutes, server));
  ASSERT_TRUE(WaitForFixes(1));
  EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(3));
  AnswerFix(CreateHistorySerie(c_Minutes, true));
  ASSERT_TRUE(WaitForResults(1));
  EXPECT_EQ(m_Data.lstResults.back().nDelQuote, 3);

  WriteLocalFile(c_Other, Day(0), FileBytes(local));
  m_Checker.CheckDataSerie({.DataSerieID = c_Other, .dtFirstTrade = Day(4)});
  ASSERT_TRUE(WaitForChecks(2));
  Answer(ServerChecksums(c_Other, server));
  ASSERT_TRUE(WaitForResults(2));
  const ChecksumResult& result = m_Data.lstResults.back();
  EXPECT_EQ(result.nDelQuote, 3);
  EXPECT_EQ(result.nAddQuote, 0);
  ASSERT_TRUE(result.PageSeries);
  ASSERT_EQ(result.PageSeries->size(), 1u);
  EXPECT_EQ(result.PageSeries->front()->Count(), 0);
  EXPECT_EQ(m_Feed.lstFixes.size(), 1u);
}

// A daily series is compared year by year, from its first year on: two differing years are repaired a year at a time,
// three rebuild the series.
TEST_F(DataCheckerDaemon, MoreThanTwoDifferingYearsRebuildADailySeries) {
  const TDataSerieIdentifier otherDaily = TDataSerieIdentifier::CreateDailySerie({"VALE3", 'B'});
  const auto bars = [](int nAltered) {
    std::vector<DailyQuoteRec> items;
    for (int year = 2018; year <= 2023; ++year) {
      for (const int month : {1, 6}) {
        DailyQuoteRec bar;
        bar.dtDate = EncodeDate(year, month, 10);
        bar.dOpen = bar.dMax = bar.dMin = bar.dClose = year - 2000 + month;
        bar.nQtd = 100;
        // The first years are the altered ones.
        if (month == 6 && year < 2018 + nAltered) bar.dClose += 1;
        items.push_back(bar);
      }
    }
    return items;
  };
  const auto serverChecksums = [&](const TDataSerieIdentifier& serie) {
    DataSerieChecksumAssetRec answer{.DataSerieID = serie, .qidLastServ = bars(0).back().QuoteID()};
    for (const DailyQuoteRec& bar : bars(0)) {
      const std::uint32_t sum = SerieItemChecksum(serie, RecordBytes(bar), false);
      if (answer.lstChecksum.empty() || YearOf(answer.lstChecksum.back().dtDate) != YearOf(bar.dtDate)) {
        answer.lstChecksum.push_back({.dtDate = DateOf(bar.dtDate), .nChecksum = sum, .nSize = 1});
      } else {
        answer.lstChecksum.back().nChecksum += sum;
        ++answer.lstChecksum.back().nSize;
      }
    }
    return answer;
  };
  Start();
  for (const int altered : {2, 3}) {
    SCOPED_TRACE(altered);
    const TDataSerieIdentifier& serie = altered == 2 ? otherDaily : c_Daily;
    const std::vector<DailyQuoteRec> local = bars(altered);
    for (std::size_t n = 0; n < local.size(); n += 2) {
      WriteLocalFile(serie, local[n].dtDate, FileBytes(std::vector(local.begin() + n, local.begin() + n + 2)));
    }
    const std::size_t checks = m_Feed.lstChecks.size();
    Check(serie);
    ASSERT_TRUE(WaitForChecks(checks + 1));
    Answer(serverChecksums(serie));
    if (altered == 2) {
      ASSERT_TRUE(WaitForFixes(1));
      EXPECT_EQ(m_Feed.lstFixes.back().DataSerieID, otherDaily);
      EXPECT_EQ(m_Feed.lstFixes.back().dtStart, EncodeDate(2018, 1, 1));
      EXPECT_EQ(m_Feed.lstFixes.back().dtEnd, EncodeDate(2019, 1, 1));
      TimeOut(serie);
      ASSERT_TRUE(Sync(m_Checker));
      EXPECT_TRUE(m_Feed.lstRebuilds.empty());
    } else {
      ASSERT_TRUE(WaitForRebuilds(1));
      EXPECT_EQ(m_Feed.lstRebuilds.back().DataSerieID, c_Daily);
      EXPECT_EQ(m_Feed.lstFixes.size(), 1u);
    }
  }
}

// A day that the local file lacks is asked for under the server's date; every server item of it is to be added, under
// that day, since the period paired with it ends in the next day.
TEST_F(DataCheckerDaemon, ADayThatTheLocalFileLacksIsAskedForAndAdded) {
  Start();
  const std::vector<QuoteRec> server = Days(5);
  std::vector<QuoteRec> local = server;
  std::erase_if(local, [](const QuoteRec& bar) { return DateOf(bar.dtDate) == Day(3); });
  WriteLocalFile(c_Minutes, Day(0), FileBytes(local));
  TLogCapture log;
  CheckAgainst(c_Minutes, server);
  ASSERT_TRUE(WaitForFixes(1));
  EXPECT_EQ(m_Feed.lstFixes.back().dtStart, Day(3));
  EXPECT_TRUE(log.Contains("   Erro 0 : [Serv]" + DateToStr(Day(3)) + " < " + DateToStr(Day(4)) +
                           "[Local] Local file missing."))
      << log.Text();
  AnswerFix(ServerItems(c_Minutes, server, 3));
  ASSERT_TRUE(WaitForResults(1));
  const ChecksumResult& result = m_Data.lstResults.back();
  EXPECT_EQ(result.nAddQuote, 3);
  EXPECT_EQ(result.nDelQuote, 0);
  EXPECT_EQ(result.nEditQuote, 0);
  EXPECT_THAT(result.lstDates, ElementsAre(TQuoteIdentifier{Day(3), 0}));
  ASSERT_TRUE(Sync(m_Checker));
  EXPECT_EQ(m_Feed.lstFixes.size(), 1u);
}

}  // namespace
}  // namespace velmar
