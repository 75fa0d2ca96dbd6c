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
  if (CompareDateTimeMS(A.dtDate, B.dtDate) != 0 || A.nTradeNumber != B.nTradeNumber) {
    LogChecksum(fmt::format("    dtDate      : [{}] {:>18}.{:>3} <> {:<18}.{:>3} [{}]", a, DateTimeToLogStr(A.dtDate),
                            MilliSecondOf(A.dtDate), DateTimeToLogStr(B.dtDate), MilliSecondOf(B.dtDate), b));
    LogChecksum(fmt::format("    nTradeNumber: [{}] {:>22} <> {:<22} [{}]", a, A.nTradeNumber, B.nTradeNumber, b));
  } else {
    LogChecksum("  Trade: " + A.QuoteID().ToString());
  }
  const double dPriceA = A.dPrice, dPriceB = B.dPrice, sVolA = A.sVol, sVolB = B.sVol;
  const std::int64_t nQtdA = A.nQtd, nQtdB = B.nQtd;
  const std::int32_t nBuyA = A.nBuyAgent, nBuyB = B.nBuyAgent, nSellA = A.nSellAgent, nSellB = B.nSellAgent;
  if (dPriceA != dPriceB) {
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
  while (nLow < nHigh) {
    const std::int64_t nMiddle = nLow + (nHigh - nLow) / 2;
    ++nReads;
    if (CompareDateTimeMS(ItemDate(stream, nMiddle, nItemSize), dtFix) < 0) {
      nLow = nMiddle + 1;
    } else {
      nHigh = nMiddle;
    }
  }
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

  void Involve(const TQuoteIdentifier& id) {
    if (From.IsInvalid()) From = id;
    To = id;
  }
};

}  // namespace

void TDataCheckerDaemon::PostNextAfterFix() const {
  bool bEmpty = false;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    bEmpty = m_lstPendingFix.empty();
  }
  Post(bEmpty ? WM_CHECK_ASSET_CHECKSUM : WM_CHECK_ASSET_FIX);
}

ChecksumResult& TDataCheckerDaemon::ResultFor(const TDataSerieIdentifier& DataSerieID) {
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
  TakeResult(DataSerieID);
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    if (!m_lstPendingFix.empty() && m_lstPendingFix.front().DataSerieID == DataSerieID) m_lstPendingFix.pop_front();
  }
  LogChecksum(fmt::format("TDataCheckerDaemon.AbandonFix: {} | {}", DataSerieID.ToString(), strReason));
  PostNextAfterFix();
}

void TDataCheckerDaemon::HandleDataSerieFix() {
  std::optional<AssetCheckResult> entry;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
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
    SafePostThreadMessage(ThreadID(), WM_CHECK_ASSET_FIX_RESULT, CreateHistorySerie(serie, true));
  } else {
    if (serie.IsDailyOrLonger()) {
      const int nYear = YearOf(F.dtDate);
      dtStart = EncodeDate(nYear, 1, 1);
      dtEnd = EncodeDate(nYear + 1, 1, 1);
    }
    bFailed = !Guarded(
        [&] {
          IMarketDataFeed* feed = g_MarketDataFeed;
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
    if (m_QuotesChanged > c_nReportedChanges) {
      SendStatistic(TVelmarStatisticType::stChecksum, "0", "change", std::to_string(m_QuotesChanged.exchange(0)));
    }
    return;
  }
  if (!Serie || !(Serie->DataSerieID() == *serie)) {
    LogChecksum(fmt::format("TDataCheckerDaemon.HandleDataSerieFixResult: Expected={} Received={}", serie->ToString(),
                            Serie ? Serie->DataSerieID().ToString() : std::string()));
    return;
  }

  const TDateTime dtFix = DateOf(F.dtDate);
  const bool bCompared = Guarded(
      [&] {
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
    if (!m_lstPendingFix.empty() && m_lstPendingFix.front().DataSerieID == DataSerieID) m_lstPendingFix.pop_front();
  }
  PostNextAfterFix();
}

void TDataCheckerDaemon::CleanServerItems(TPageDataSerie& Serie, TDateTime dtFix) const {
  const TDataSerieIdentifier& serie = Serie.DataSerieID();
  const bool bYearly = UsesYearlyFiles(serie);
  const auto belongs = [&](TDateTime dtDate) {
    return bYearly ? YearOf(dtDate) == YearOf(dtFix) : CompareDateTimeMS(DateOf(dtDate), dtFix) == 0;
  };
  while (Serie.Count() > 0 && !belongs(Serie.QuoteIDOf(Serie.Last()).dtDate)) Serie.Delete(Serie.Count() - 1);

  const std::string prefix = "TDataCheckerDaemon.HandleDataSerieFixResult(";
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
      Serie.Delete(nIndex - 1);
      continue;
    }
    ++nIndex;
  }
}

void TDataCheckerDaemon::FixDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, const TQuoteIdentifier& Ref,
                                              std::shared_ptr<TPageDataSerie> Serie, TDateTime dtFix) {
  if (m_Thread.Terminated()) return;
  const TStopwatch watch;
  ChecksumResult& result = ResultFor(DataSerieID);
  const TDateTime dtToday = Today();
  const bool bDaily = UsesDailyChecksum(DataSerieID);
  const bool bYearlyFile = UsesYearlyFiles(DataSerieID);
  const bool bTrade = DataSerieID.IsTradeSerie();
  const bool bPriceAction = DataSerieID.Level == TSerieLevel::lvPriceAction;
  const std::size_t nItemSize = DataSerieID.GetItemSize();
  const std::size_t nBlockItems = DataSerieID.IsDailyOrLonger() ? 512 : 4096;
  const std::string series = DataSerieID.ToString();
  const std::string prefix = "TDataCheckerDaemon.FixDataSerieChecksum(" + series + ")";
  const bool bRefEmpty = Ref.dtDate == 0;

  TFixCounts counts;
  int nExtraLines = 0;
  int nMissingLines = 0;
  int nEditSets = 0;
  int i = 0;
  int nLocalCount = 0;
  const auto missing = [&](const TQuoteIdentifier& H, std::string_view kind) {
    ++counts.nAdd;
    counts.Involve(H);
    if (nMissingLines++ < c_nMaxLinesPerKind) LogChecksum(fmt::format("{} {} {}", prefix, kind, H.ToString()));
  };
  const auto extra = [&](const TQuoteIdentifier& Q, std::string_view kind) {
    ++counts.nDel;
    counts.Involve(Q);
    if (nExtraLines++ < c_nMaxLinesPerKind) LogChecksum(fmt::format("{} {} {}", prefix, kind, Q.ToString()));
  };

  const std::string path = m_strBaseDir + GetDataSerieFileName(DataSerieID, dtFix);
  if (FileExists(path)) {
    TFile stream(path, TFileMode::fmOpenRead, TFileShare::fsShared);
    const std::int64_t nFileItems = stream.Size() / static_cast<std::int64_t>(nItemSize);
    if (bYearlyFile && bDaily) GoToDay(stream, nFileItems, nItemSize, dtFix);
    std::vector<std::uint8_t> block(nBlockItems * nItemSize);
    bool bEnd = false;
    while (!bEnd) {
      const std::size_t nRead = stream.Read(block) / nItemSize;
      if (nRead == 0) break;
      for (std::size_t n = 0; n < nRead && !bEnd; ++n) {
        const TByteSpan w(block.data() + n * nItemSize, nItemSize);
        const TQuoteIdentifier Q = StoredQuoteID(w);
        if (bDaily && Q.dtDate != 0 && DateOf(Q.dtDate) != dtFix) {
          bEnd = true;
          break;
        }
        ++nLocalCount;
        bool bNextLocal = false;
        while (!bNextLocal) {
          if (i >= Serie->Count()) {
            extra(Q, "Extra2:");
            break;
          }
          const TByteSpan H = Serie->GetItem(i);
          const TQuoteIdentifier qidH = Serie->QuoteIDOf(H);
          const int c = CompareQuoteID(Q, qidH);
          if (c < 0) {
            extra(Q, "Extra1:");
            bNextLocal = true;
          } else if (c > 0) {
            const bool bCounted = qidH.dtDate < dtToday || qidH <= Ref || bRefEmpty;
            missing(qidH, bCounted ? "Missing1:" : "Missing2:");
            ++i;
          } else {
            if ((Q <= Ref || Q.dtDate < dtToday || bRefEmpty) && !ItemsEqual(w, H, bPriceAction, bTrade)) {
              ++counts.nEdit;
              counts.Involve(qidH);
              if (nEditSets++ < c_nMaxDifferenceSets) WriteDifference(DataSerieID, H, w);
            }
            ++i;
            bNextLocal = true;
          }
        }
      }
    }
  }
  for (; i < Serie->Count(); ++i) {
    const TQuoteIdentifier qidH = Serie->QuoteIDOf(Serie->GetItem(i));
    if (qidH.dtDate < dtToday || qidH <= Ref || bRefEmpty) missing(qidH, "Missing3:");
  }

  const int nServerCount = Serie->Count();
  if (counts.nDel != 0 || counts.nAdd != 0 || counts.nEdit != 0) {
    const bool bSame = bDaily ? DateOf(Ref.dtDate) == dtFix : YearOf(Ref.dtDate) == YearOf(dtFix);
    if (!result.PageSeries) result.PageSeries.emplace();
    result.PageSeries->push_back(std::move(Serie));
    result.lstDates.push_back(bSame ? Ref : TQuoteIdentifier{dtFix, 0});
  }
  const std::string start = "TDataCheckerDaemon.FixDataSerieChecksum  " + series;
  LogChecksum(
      fmt::format("{} | {} | Size: [Server] {} - {} [Local]", start, DateToStr(dtFix), nServerCount, nLocalCount));
  LogChecksum(fmt::format("{} | Add: {}   Edit: {}   Del: {}", start, counts.nAdd, counts.nEdit, counts.nDel));
  LogChecksum(fmt::format("{} | From: {}   To: {}   Ref: {}", start, counts.From.ToString(), counts.To.ToString(),
                          Ref.ToString()),
              watch.ElapsedNanos());
  result.nDelQuote += counts.nDel;
  result.nAddQuote += counts.nAdd;
  result.nEditQuote += counts.nEdit;
}

}  // namespace velmar
