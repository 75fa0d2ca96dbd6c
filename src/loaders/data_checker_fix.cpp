// The repairs: one period per round trip, the server's items compared with the local file, and the differences gathered
// for the calculation thread, which alone writes the files.
#include <fmt/format.h>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/safe_post.h"
#include "loaders/data_checker_daemon.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "marketdata/serie_request_queue.h"
#include "model/market/page_data_serie.h"
#include "model/market/quote_identifier.h"
#include "model/market/serie_files.h"
#include "model/market/serie_item_texts.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "series/serie_rules.h"

namespace velmar {
namespace {

// Repairs one series at a time, period by period: the server is asked for the items of the first
// faulty period, its answer is cleaned and merged against the local file, and the differences are
// added to the result of that series. The period then leaves the list and the next is asked for;
// after the last one the result goes to the data manager and the queue moves on. The series under
// repair stays at the front of the fix list throughout, and the handlers read that front anew,
// since a clear or time-out may remove it between two messages.
constexpr int c_nMaxLinesPerKind = 15;
constexpr int c_nMaxDifferenceSets = 10;
constexpr std::int64_t c_nSlowSearchNs = 1'000'000;
constexpr std::int64_t c_nReportedChanges = 100;

void LogChecksum(std::string_view text, std::int64_t ns = 0) {
  AppendLogPerformance(text, PerformanceLogType::pltChecksum, ns);
}

std::string ItemText(const TDataSerieIdentifier& DataSerieID, TByteSpan item) {
  if (DataSerieID.IsTradeSerie()) return TradeRecToStr(ItemAs<IntraSignal>(item));
  if (DataSerieID.Level == TSerieLevel::lvPriceAction) return PriceActionToStr(ItemAs<PriceActionRec>(item));
  return QuoteRecToStr(ItemAs<QuoteRec>(item));
}

// The daily and longer bars are compared by their first 128 bytes, the part that they share with the other bars.
bool ItemsEqual(TByteSpan local, TByteSpan server, bool bPriceAction, bool bTrade) {
  if (bTrade) return SameItem(ItemAs<IntraSignal>(local), ItemAs<IntraSignal>(server));
  if (bPriceAction) return SameItem(ItemAs<PriceActionRec>(local), ItemAs<PriceActionRec>(server));
  return SameItem(ItemAs<QuoteRec>(local), ItemAs<QuoteRec>(server));
}

void WriteDifferenceBetweenTrades(const IntraSignal& A, const IntraSignal& B, std::string_view a, std::string_view b) {
  // Two trades count as the same one when the time to the millisecond and the trade number agree;
  // the identifier is then logged once, otherwise both sides are shown.
  if (CompareDateTimeMS(A.dtDate, B.dtDate) != 0 || A.nTradeNumber != B.nTradeNumber) {
    LogChecksum(fmt::format("    dtDate      : [{}] {:>18}.{:>3} <> {:<18}.{:>3} [{}]", a, DateTimeToLogStr(A.dtDate),
                            MilliSecondOf(A.dtDate), DateTimeToLogStr(B.dtDate), MilliSecondOf(B.dtDate), b));
    LogChecksum(fmt::format("    nTradeNumber: [{}] {:>22} <> {:<22} [{}]", a, +A.nTradeNumber, +B.nTradeNumber, b));
  } else {
    LogChecksum("  Trade: " + A.QuoteID().ToString());
  }
  const double dPriceA = A.dPrice, dPriceB = B.dPrice, sVolA = A.sVol, sVolB = B.sVol;
  const std::int64_t nQtdA = A.nQtd, nQtdB = B.nQtd;
  const std::int32_t nBuyA = A.nBuyAgent, nBuyB = B.nBuyAgent, nSellA = A.nSellAgent, nSellB = B.nSellAgent;
  if (dPriceA != dPriceB) {
    // With the server passed as A, a positive Diff means that the server's value is higher: 10.50
    // against 10.25 logs 0.25.
    LogChecksum(fmt::format("    dPrice     : [{}] {:>22.8f} <> {:<22.8f} [{}] | Diff {:.8f}", a, dPriceA, dPriceB, b,
                            dPriceA - dPriceB));
  }
  if (nQtdA != nQtdB) {
    LogChecksum(
        fmt::format("    nQtd       : [{}] {:>22} <> {:<22} [{}] | Diff {}", a, nQtdA, nQtdB, b, nQtdA - nQtdB));
  }
  if (sVolA != sVolB) {
    LogChecksum(fmt::format("    sVol       : [{}] {:>22.8f} <> {:<22.8f} [{}] | Diff {:.8f}", a, sVolA, sVolB, b,
                            sVolA - sVolB));
  }
  if (nBuyA != nBuyB) LogChecksum(fmt::format("    nBuyAgent  : [{}] {:>22} <> {:<22} [{}]", a, nBuyA, nBuyB, b));
  if (nSellA != nSellB) LogChecksum(fmt::format("    nSellAgent : [{}] {:>22} <> {:<22} [{}]", a, nSellA, nSellB, b));
  if (A.TradeType != B.TradeType) {
    LogChecksum(fmt::format("    TradeType  : [{}] {:>22} <> {:<22} [{}]", a, Ord(A.TradeType), Ord(B.TradeType), b));
  }
}

void WriteDifference(const TDataSerieIdentifier& DataSerieID, TByteSpan server, TByteSpan local) {
  if (DataSerieID.IsTradeSerie()) {
    return WriteDifferenceBetweenTrades(ItemAs<IntraSignal>(server), ItemAs<IntraSignal>(local), "server", "local");
  }
  if (DataSerieID.Level == TSerieLevel::lvPriceAction) {
    return WriteDifferenceBetweenPriceActions(ItemAs<PriceActionRec>(server), ItemAs<PriceActionRec>(local), "server",
                                              "local");
  }
  WriteDifferenceBetweenQuotes(ItemAs<QuoteRec>(server), ItemAs<QuoteRec>(local), "server", "local");
}

// Relies on each record starting with its date. The stream is left just behind that date, so a
// caller that wants to read whole items must seek again.
TDateTime ItemDate(TFile& stream, std::int64_t nIndex, std::size_t nItemSize) {
  TDateTime dtDate = 0;
  stream.Seek(nIndex * static_cast<std::int64_t>(nItemSize));
  stream.Read({reinterpret_cast<std::uint8_t*>(&dtDate), sizeof dtDate});
  return dtDate;
}

// Places the stream on the first item of the day; when the day has none, on an item of another day, which ends the
// reading at once.
void GoToDay(TFile& stream, std::int64_t nCount, std::size_t nItemSize, TDateTime dtFix) {
  const TStopwatch watch;
  std::int64_t nLow = 0;
  std::int64_t nHigh = nCount;
  int nReads = 0;
  // Binary search for the first item not earlier than midnight of dtFix; the file must be sorted
  // by date. For items of days 1, 1, 2, 2, 2, 3, 3, 4 and a search for day 3 the middles are 4, 6
  // and 5, and it ends at index 5 after three reads.
  while (nLow < nHigh) {
    const std::int64_t nMiddle = nLow + (nHigh - nLow) / 2;
    ++nReads;
    if (CompareDateTimeMS(ItemDate(stream, nMiddle, nItemSize), dtFix) < 0) {
      nLow = nMiddle + 1;
    } else {
      nHigh = nMiddle;
    }
  }
  // The probes moved the stream, hence this last seek. If all items are earlier, nLow equals
  // nCount and the reading starts at the end of the file, where it finds nothing.
  stream.Seek(nLow * static_cast<std::int64_t>(nItemSize));
  if (const std::int64_t took = watch.ElapsedNanos(); took > c_nSlowSearchNs) {
    LogChecksum(fmt::format("TDataCheckerDaemon.GoToDay: {} Steps | {} Items", nReads, nCount), took);
  }
}

struct TFixCounts {
  int nDel = 0;
  int nAdd = 0;
  int nEdit = 0;
  TQuoteIdentifier From = TQuoteIdentifier::Invalid();
  TQuoteIdentifier To = TQuoteIdentifier::Invalid();

  // The merge meets the items in ascending order, so the first one involved and the last one bound
  // the range of changes.
  void Involve(const TQuoteIdentifier& id) {
    if (From.IsInvalid()) From = id;
    To = id;
  }
  bool Any() const { return nDel != 0 || nAdd != 0 || nEdit != 0; }
};

// One period of a series: the local file's items walked alongside the server's, what differs counted and, up to a
// bound per kind, logged.
class TPeriodComparison {
 public:
  TPeriodComparison(const TDataSerieIdentifier& DataSerieID, const TQuoteIdentifier& Ref, TPageDataSerie& Serie,
                    TDateTime dtFix)
      : m_DataSerieID(DataSerieID),
        m_Ref(Ref),
        m_Serie(Serie),
        m_dtFix(dtFix),
        m_dtToday(Today()),
        m_bDaily(UsesDailyChecksum(DataSerieID)),
        m_bTrade(DataSerieID.IsTradeSerie()),
        m_bPriceAction(DataSerieID.Level == TSerieLevel::lvPriceAction),
        m_bRefEmpty(Ref.dtDate == 0),
        m_nItemSize(DataSerieID.GetItemSize()),
        m_strPrefix("TDataCheckerDaemon.FixDataSerieChecksum(" + DataSerieID.ToString() + ")") {}

  void CompareFile(const std::string& strPath);
  // The server items left after the local file are missing locally.
  void CountServerItemsLeft();

  const TFixCounts& Counts() const { return m_Counts; }
  int LocalCount() const { return m_nLocalCount; }

 private:
  void CompareLocalItem(TByteSpan local, const TQuoteIdentifier& Q);
  // What the local file should hold already: an item of an earlier day, one not later than the reference, or any
  // without a reference. A later item of today is new data that the real-time feed brings.
  bool IsSettled(const TQuoteIdentifier& id) const { return id.dtDate < m_dtToday || id <= m_Ref || m_bRefEmpty; }
  void Missing(const TQuoteIdentifier& H, std::string_view kind);
  void Extra(const TQuoteIdentifier& Q, std::string_view kind);
  void Edited(const TQuoteIdentifier& H, TByteSpan server, TByteSpan local);

  const TDataSerieIdentifier& m_DataSerieID;
  const TQuoteIdentifier& m_Ref;
  TPageDataSerie& m_Serie;
  const TDateTime m_dtFix;
  // Taken once, so that a run across midnight judges all items by the same day.
  const TDateTime m_dtToday;
  const bool m_bDaily;
  const bool m_bTrade;
  const bool m_bPriceAction;
  const bool m_bRefEmpty;
  const std::size_t m_nItemSize;
  const std::string m_strPrefix;

  TFixCounts m_Counts;
  int m_nExtraLines = 0;
  int m_nMissingLines = 0;
  int m_nEditSets = 0;
  int m_nServer = 0;  // the server item that the next local one meets
  int m_nLocalCount = 0;
};

void TPeriodComparison::CompareFile(const std::string& strPath) {
  TFile stream(strPath, TFileMode::fmOpenRead, TFileShare::fsShared);
  // The division drops an incomplete record at the end: 1,000 bytes with items of 128 count as 7
  // items.
  const std::int64_t nFileItems = stream.Size() / static_cast<std::int64_t>(m_nItemSize);
  // A yearly file holds many days, so a daily check first has to find its own. Otherwise the file
  // is read from the start, because all of it belongs to the period.
  if (UsesYearlyFiles(m_DataSerieID) && m_bDaily) GoToDay(stream, nFileItems, m_nItemSize, m_dtFix);
  const std::size_t nBlockItems = m_DataSerieID.IsDailyOrLonger() ? 512 : 4096;
  std::vector<std::uint8_t> block(nBlockItems * m_nItemSize);
  while (true) {
    const std::size_t nRead = stream.Read(block) / m_nItemSize;
    if (nRead == 0) return;
    for (std::size_t n = 0; n < nRead; ++n) {
      const TByteSpan w(block.data() + n * m_nItemSize, m_nItemSize);
      const TQuoteIdentifier Q = StoredQuoteID(w);
      // With daily checksums an item of another day ends the period.
      if (m_bDaily && Q.dtDate != 0 && DateOf(Q.dtDate) != m_dtFix) return;
      CompareLocalItem(w, Q);
    }
  }
}

// The server items that sort before the local one are missing locally; the next either matches it, and the two are
// compared, or sorts after it, and the local item is one the server lacks.
void TPeriodComparison::CompareLocalItem(TByteSpan local, const TQuoteIdentifier& Q) {
  ++m_nLocalCount;
  // m_nServer keeps its place between calls, so both sides are walked once. With server items 1,
  // 2, 4 and local items 2, 3, 4, the local 2 passes 1 as missing and matches 2, the 3 stops
  // before 4 as extra, and the 4 matches: one addition and one deletion.
  while (m_nServer < m_Serie.Count()) {
    const TByteSpan H = m_Serie.GetItem(m_nServer);
    const TQuoteIdentifier qidH = m_Serie.QuoteIDOf(H);
    const int c = CompareQuoteID(Q, qidH);
    // The server item is not passed: it sorts later and may match a following local item.
    if (c < 0) return Extra(Q, "Extra1:");
    if (c > 0) {
      Missing(qidH, IsSettled(qidH) ? "Missing1:" : "Missing2:");
      ++m_nServer;
      continue;
    }
    // A matching pair of today that lies after the reference is stepped over without comparing its
    // contents, and counts as no change.
    if (IsSettled(Q) && !ItemsEqual(local, H, m_bPriceAction, m_bTrade)) Edited(qidH, H, local);
    ++m_nServer;
    return;
  }
  Extra(Q, "Extra2:");
}

void TPeriodComparison::CountServerItemsLeft() {
  // Unlike the merge, which counts a server item that sorts before a local one in any case, this
  // leaves out items that are not settled. With the reference at today's trade 500, trades 501 to
  // 510 behind the end of the file are not missing.
  for (; m_nServer < m_Serie.Count(); ++m_nServer) {
    const TQuoteIdentifier qidH = m_Serie.QuoteIDOf(m_Serie.GetItem(m_nServer));
    if (IsSettled(qidH)) Missing(qidH, "Missing3:");
  }
}

void TPeriodComparison::Missing(const TQuoteIdentifier& H, std::string_view kind) {
  // Each difference is counted, while the log stops after c_nMaxLinesPerKind lines, so the totals
  // stay exact for a file with thousands of differences. The three labels for missing items share
  // one bound.
  ++m_Counts.nAdd;
  m_Counts.Involve(H);
  if (m_nMissingLines++ < c_nMaxLinesPerKind) LogChecksum(fmt::format("{} {} {}", m_strPrefix, kind, H.ToString()));
}

void TPeriodComparison::Extra(const TQuoteIdentifier& Q, std::string_view kind) {
  ++m_Counts.nDel;
  m_Counts.Involve(Q);
  if (m_nExtraLines++ < c_nMaxLinesPerKind) LogChecksum(fmt::format("{} {} {}", m_strPrefix, kind, Q.ToString()));
}

void TPeriodComparison::Edited(const TQuoteIdentifier& H, TByteSpan server, TByteSpan local) {
  ++m_Counts.nEdit;
  m_Counts.Involve(H);
  if (m_nEditSets++ < c_nMaxDifferenceSets) WriteDifference(m_DataSerieID, server, local);
}

// The server's items of a period that needs a change go to the result, with a date inside the period: the reference
// when it lies in it.
void KeepForRepair(ChecksumResult& result, std::shared_ptr<TPageDataSerie> Serie, const TQuoteIdentifier& Ref,
                   TDateTime dtFix, bool bDaily) {
  // A reference of 15 March 10:30 serves a repair of 15 March as it is. ComparePeriods gives a
  // missing period the reference of a later one, which falls outside, so a repair of 14 March is
  // dated {14 March, 0}.
  const bool bSame = bDaily ? DateOf(Ref.dtDate) == dtFix : YearOf(Ref.dtDate) == YearOf(dtFix);
  if (!result.PageSeries) result.PageSeries.emplace();
  result.PageSeries->push_back(std::move(Serie));
  result.lstDates.push_back(bSame ? Ref : TQuoteIdentifier{dtFix, 0});
}

void LogPeriodComparison(const std::string& series, TDateTime dtFix, int nServerCount, int nLocalCount,
                         const TFixCounts& counts, const TQuoteIdentifier& Ref, const TStopwatch& watch) {
  const std::string start = "TDataCheckerDaemon.FixDataSerieChecksum  " + series;
  LogChecksum(
      fmt::format("{} | {} | Size: [Server] {} - {} [Local]", start, DateToStr(dtFix), nServerCount, nLocalCount));
  LogChecksum(fmt::format("{} | Add: {}   Edit: {}   Del: {}", start, counts.nAdd, counts.nEdit, counts.nDel));
  LogChecksum(fmt::format("{} | From: {}   To: {}   Ref: {}", start, counts.From.ToString(), counts.To.ToString(),
                          Ref.ToString()),
              watch.ElapsedNanos());
}

}  // namespace

void TDataCheckerDaemon::PostNextAfterFix() const {
  bool bEmpty = false;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // Waiting repairs go before waiting checks. Callers must not hold the lock, as the mutex is
    // not recursive.
    bEmpty = m_lstPendingFix.empty();
  }
  Post(bEmpty ? WM_CHECK_ASSET_CHECKSUM : WM_CHECK_ASSET_FIX);
}

ChecksumResult& TDataCheckerDaemon::ResultFor(const TDataSerieIdentifier& DataSerieID) {
  // The reference returned outlives the lock. It stays valid while no result is added or erased,
  // which holds for FixDataSerieChecksum, because results are added and removed on the checker's
  // own thread.
  const std::scoped_lock lock(m_csPendingCheckAssets);
  const auto found =
      std::ranges::find_if(m_lstChecksumResult, [&](const auto& result) { return result.DataSerieID == DataSerieID; });
  if (found != m_lstChecksumResult.end()) return *found;
  return m_lstChecksumResult.emplace_back(ChecksumResult{.DataSerieID = DataSerieID, .PageSeries = {{}}});
}

std::optional<ChecksumResult> TDataCheckerDaemon::TakeResult(const TDataSerieIdentifier& DataSerieID) {
  const std::scoped_lock lock(m_csPendingCheckAssets);
  const auto found =
      std::ranges::find_if(m_lstChecksumResult, [&](const auto& result) { return result.DataSerieID == DataSerieID; });
  if (found == m_lstChecksumResult.end()) return std::nullopt;
  ChecksumResult result = std::move(*found);
  m_lstChecksumResult.erase(found);
  return result;
}

// A repair that cannot go on gives up its series alone, so that the queue behind it moves.
void TDataCheckerDaemon::AbandonFix(const TDataSerieIdentifier& DataSerieID, std::string_view strReason) {
  // The result is thrown away: differences gathered from earlier periods of this series are not
  // handed to the data manager. The call locks for itself and so stays outside the block below.
  TakeResult(DataSerieID);
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // The front is compared with the series because a clear may already have removed the entry,
    // and popping blindly would drop a repair that has not begun.
    if (!m_lstPendingFix.empty() && m_lstPendingFix.front().DataSerieID == DataSerieID) m_lstPendingFix.pop_front();
  }
  LogChecksum(fmt::format("TDataCheckerDaemon.AbandonFix: {} | {}", DataSerieID.ToString(), strReason));
  PostNextAfterFix();
}

void TDataCheckerDaemon::HandleDataSerieFix() {
  std::optional<AssetCheckResult> entry;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // Copied, not moved: the entry must stay in the list, where CheckDataSerie looks for series
    // under repair and where the answer is matched.
    if (!m_lstPendingFix.empty()) entry = m_lstPendingFix.front();
  }
  if (!entry) return LogChecksum("TDataCheckerDaemon.HandleDataSerieFix: Empty");
  if (entry->lstFix.empty()) {
    {
      const std::scoped_lock lock(m_csPendingCheckAssets);
      if (!m_lstPendingFix.empty()) m_lstPendingFix.pop_front();
    }
    return PostNextAfterFix();
  }

  const DataSerieCheckDay& F = entry->lstFix.front();
  const TDataSerieIdentifier& serie = entry->DataSerieID;
  TDateTime dtStart = F.dtDate;
  TDateTime dtEnd = EndOfTheDay(F.dtDate);
  bool bFailed = false;
  if (entry->bServerEmpty || F.bPriorToFirstTrade) {
    // With nothing to fetch, a newly created series takes the place of the server's answer, and
    // the period runs through the same result handler as the others.
    SafePostThreadMessage(ThreadID(), WM_CHECK_ASSET_FIX_RESULT, CreateHistorySerie(serie, true));
  } else {
    if (serie.IsDailyOrLonger()) {
      // A period of these series is a year, asked for from 1 January to the next 1 January: any
      // date in 2023 gives 1 January 2023 to 1 January 2024.
      const int nYear = YearOf(F.dtDate);
      dtStart = EncodeDate(nYear, 1, 1);
      dtEnd = EncodeDate(nYear + 1, 1, 1);
    }
    bFailed = !Guarded(
        [&] {
          IMarketDataFeed* feed = g_MarketDataFeed;
          // Thrown so that a missing feed takes the same way out as a failed request and ends in
          // AbandonFix.
          if (!feed) throw std::runtime_error("no market-data feed");
          feed->RequestDataSerieChecksumFix(serie, dtStart, dtEnd, ThreadID());
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(
              this, fmt::format("TDataCheckerDaemon.HandleDataSerieFix Error={} Date:{}", error, DateToStr(F.dtDate)));
          dtStart = dtEnd = 0;
        });
  }
  LogChecksum(fmt::format("TDataCheckerDaemon.HandleDataSerieFix: {} Size={} dtStart={} dtEnd={} bServerEmpty={}",
                          serie.ToString(), entry->lstFix.size(), DateTimeToLogStr(dtStart), DateTimeToLogStr(dtEnd),
                          BoolToLogText(entry->bServerEmpty)));
  // No answer would ever come for a request that was not made.
  if (bFailed) AbandonFix(serie, "Request failed");
}

void TDataCheckerDaemon::HandleDataSerieFixResult(std::shared_ptr<TPageDataSerie> Serie) {
  std::optional<TDataSerieIdentifier> serie;
  DataSerieCheckDay F;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    if (!m_lstPendingFix.empty() && !m_lstPendingFix.front().lstFix.empty()) {
      serie = m_lstPendingFix.front().DataSerieID;
      F = m_lstPendingFix.front().lstFix.front();
    }
  }
  if (!serie) {
    LogChecksum("TDataCheckerDaemon.HandleDataSerieFixResult: Empty");
    // The total must exceed the bound: 100 changes are held back, 101 are sent. exchange(0) reads
    // the total and clears it in one step.
    if (m_QuotesChanged > c_nReportedChanges) {
      SendStatistic(TVelmarStatisticType::stChecksum, "0", "change", std::to_string(m_QuotesChanged.exchange(0)));
    }
    return;
  }
  // An answer for another series changes nothing and posts nothing; the repair goes on waiting for
  // its own answer or its time-out.
  if (!Serie || !(Serie->DataSerieID() == *serie)) {
    LogChecksum(fmt::format("TDataCheckerDaemon.HandleDataSerieFixResult: Expected={} Received={}", serie->ToString(),
                            Serie ? Serie->DataSerieID().ToString() : std::string()));
    return;
  }

  const TDateTime dtFix = DateOf(F.dtDate);
  const bool bCompared = Guarded(
      [&] {
        // Goes first: the merge takes the server items in order and would count one of another
        // period as missing.
        CleanServerItems(*Serie, dtFix);
        FixDataSerieChecksum(*serie, F.qidLastLocal, std::move(Serie), dtFix);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, "TDataCheckerDaemon.HandleDataSerieFixResult Error=" + error);
      });
  if (!bCompared) return AbandonFix(*serie, "Comparison failed");

  bool bMore = false;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // The lock was released during the comparison, so the front is looked at again before its
    // first period is removed.
    if (m_lstPendingFix.empty() || !(m_lstPendingFix.front().DataSerieID == *serie)) return;
    AssetCheckResult& entry = m_lstPendingFix.front();
    entry.lstFix.erase(entry.lstFix.begin());
    bMore = !entry.lstFix.empty();
  }
  if (bMore) return Post(WM_CHECK_ASSET_FIX);
  FinishFix(*serie);
}

void TDataCheckerDaemon::FinishFix(const TDataSerieIdentifier& DataSerieID) {
  if (std::optional<ChecksumResult> result = TakeResult(DataSerieID)) {
    const std::int64_t nChanges = std::int64_t{result->nDelQuote} + result->nAddQuote + result->nEditQuote;
    if (nChanges == 0) {
      SendStatistic(TVelmarStatisticType::stChecksum, DataSerieID.ToString(), "nochange", "0");
    } else {
      m_QuotesChanged += nChanges;
    }
    IDataManager* data = g_DataManager;
    if (result->PageSeries && !result->PageSeries->empty() && data) {
      data->ChecksumDataSerieFixSafe(DataSerieID, std::move(*result));
    }
  }
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // Removed after the handover, so that until now CheckDataSerie has refused a new check of this
    // series.
    if (!m_lstPendingFix.empty() && m_lstPendingFix.front().DataSerieID == DataSerieID) m_lstPendingFix.pop_front();
  }
  PostNextAfterFix();
}

void TDataCheckerDaemon::CleanServerItems(TPageDataSerie& Serie, TDateTime dtFix) const {
  const TDataSerieIdentifier& serie = Serie.DataSerieID();
  const bool bYearly = UsesYearlyFiles(serie);
  // dtFix is a whole day without a time, so an item's date is cut to the day before the two are
  // compared; with yearly files the year alone decides.
  const auto belongs = [&](TDateTime dtDate) {
    return bYearly ? YearOf(dtDate) == YearOf(dtFix) : CompareDateTimeMS(DateOf(dtDate), dtFix) == 0;
  };
  while (Serie.Count() > 0 && !belongs(Serie.QuoteIDOf(Serie.Last()).dtDate)) Serie.Delete(Serie.Count() - 1);

  const std::string prefix = "TDataCheckerDaemon.HandleDataSerieFixResult(";
  // nIndex moves on when an item is kept; after a deletion the next item has slid into its place.
  int nIndex = 0;
  while (nIndex < Serie.Count()) {
    const TQuoteIdentifier id = Serie.QuoteIDOf(Serie.GetItem(nIndex));
    if (!belongs(id.dtDate)) {
      LogChecksum(fmt::format("{}{}) Data Diferente: Ref:{} Invalida: {}.{}", prefix, serie.ToString(),
                              DateToStr(dtFix), DateTimeToLogStr(id.dtDate), MilliSecondOf(id.dtDate)));
      Serie.Delete(nIndex);
      continue;
    }
    if (nIndex > 0 && id <= Serie.QuoteIDOf(Serie.GetItem(nIndex - 1))) {
      LogChecksum(
          fmt::format("{}{}) Trade invalido servidor: {}", prefix, serie.ToString(), DateTimeMsToLogStr(id.dtDate)));
      LogChecksum("TDataCheckerDaemon.HandleDataSerieFixResult(Data1:" + ItemText(serie, Serie.GetItem(nIndex)));
      LogChecksum("TDataCheckerDaemon.HandleDataSerieFixResult(Data2:" + ItemText(serie, Serie.GetItem(nIndex - 1)));
      // Of two items with the same identifier the later one is kept: the deletion takes the
      // earlier, and nIndex then already points to the item after the pair.
      Serie.Delete(nIndex - 1);
      continue;
    }
    ++nIndex;
  }
}

void TDataCheckerDaemon::FixDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, const TQuoteIdentifier& Ref,
                                              std::shared_ptr<TPageDataSerie> Serie, TDateTime dtFix) {
  // Comparing may mean reading a whole file, so a thread that is told to end does not begin it.
  if (m_Thread.Terminated()) return;
  const TStopwatch watch;
  // Made even if the period turns out equal, so that FinishFix finds a result and can report a
  // series without changes.
  ChecksumResult& result = ResultFor(DataSerieID);
  TPeriodComparison comparison(DataSerieID, Ref, *Serie, dtFix);
  const std::string path = m_strBaseDir + GetDataSerieFileName(DataSerieID, dtFix);
  // A local file that does not exist is an empty period.
  if (FileExists(path)) comparison.CompareFile(path);
  // Has to follow CompareFile, which leaves m_nServer behind the last server item that it passed.
  // Without a local file the index is still 0, and all server items are looked at.
  comparison.CountServerItemsLeft();

  const TFixCounts& counts = comparison.Counts();
  // Read before KeepForRepair takes over the pointer, after which Serie can no longer be used
  // here.
  const int nServerCount = Serie->Count();
  if (counts.Any()) KeepForRepair(result, std::move(Serie), Ref, dtFix, UsesDailyChecksum(DataSerieID));
  LogPeriodComparison(DataSerieID.ToString(), dtFix, nServerCount, comparison.LocalCount(), counts, Ref, watch);
  result.nDelQuote += counts.nDel;
  result.nAddQuote += counts.nAdd;
  result.nEditQuote += counts.nEdit;
}

}  // namespace velmar
