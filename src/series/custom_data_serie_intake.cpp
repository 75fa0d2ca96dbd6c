// History answers and real-time items: how a batch joins what the series stores, and how one item is appended,
// replaces another or is inserted.
#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// Brings items into a series by two ways: whole batches through AddHistory and single items
// through AddQuote. A batch first sets the request flags, then either replaces the storage or is
// merged with it, after which a series with a base catches up from that base and EndHistory
// announces the result. A single item is appended, inserted or put over the stored one by
// StoreQuote, and AddQuote then notifies or just lowers m_nNeedRefresh, the first index still to
// be reported, where -1 means none. The ways meet in MergeBatch, which sends a batch lying among
// the stored items through AddQuote. All of it relies on the storage being ordered by quote
// identifier without duplicates.
constexpr std::int32_t c_nMaxOverlapDeletions = 1'000'000;
constexpr std::int64_t c_nDelayToLogMs = 1'000;
// Tested before the counter is raised: counts 0 to 99 are each written, then only those divisible
// by 10, such as 100, 110 and 120.
constexpr std::int32_t c_nDelayLinesInFull = 100;

// The series must not be empty, as the index would then be -1; callers check the count or know
// from an earlier step that items are stored.
void DeleteLast(TPageDataSerie& serie) { serie.Delete(serie.Count() - 1); }

}  // namespace

void TCustomDataSerie::AddHistory(std::shared_ptr<TPageDataSerie> lstList, const DataSerieRequest& a_Request) {
  const std::int32_t nBatchCount = lstList ? lstList->Count() : 0;
  LogCalcPerformance(fmt::format("TCustomDataSerie.AddHistory: {} | {} | NewCount={} | Start ", ToString(),
                                 m_DataSerie ? FirstLastQuoteText() : std::string(), nBatchCount));
  if (!m_DataSerie) return AppendLogError("TCustomDataSerie.AddHistory: {} | DataSerie is nil", ToString());
  // A null answer is handled as a batch with no items, in line with the count of 0 taken above.
  if (!lstList) lstList = std::make_shared<TPageDataSerie>("", m_DataSerieID, nullptr);
  ResetLastAccessedQuote();
  ClearLastConsistent("TCustomDataSerie.AddHistory");
  // Moves only forward, so an answer for an older range does not pull the date back.
  m_dtLastUpdateDate = std::max(m_dtLastUpdateDate, a_Request.qidEnd);
  const std::int32_t nCountBefore = m_DataSerie->Count();
  // An empty answer confirms what is stored only if it did not come from a local build: 500 stored
  // server items stay consistent, 500 locally built ones do not.
  m_bConsistent = nBatchCount > 0 || (nCountBefore > 0 && !m_bCreatedLocal);
  m_bUpdating = m_bRequesting = false;
  // Asking for the largest count and getting fewer is taken to mean that the server has no more
  // items, and the loader is told so for this series.
  m_bMaxCandleRequested = a_Request.nCandles == GetMaxSerieRequestCount() && nBatchCount < a_Request.nCandles;
  if (m_bMaxCandleRequested) {
    if (TBaseDataLoader* main = g_DataLoader) main->AddQuoteSerieMaxCandleSafe(m_DataSerieID, true);
    LogCalcPerformance(
        fmt::format("TCustomDataSerie.AddHistory: MaxCandleRequested=True nCandlesRequested={} "
                    "CandlesReceived={}",
                    a_Request.nCandles, nBatchCount));
  }
  // Nothing stored and nothing received counts as a local series, so items built later from the
  // base are not taken as consistent when another empty answer comes.
  if (nCountBefore == 0 && nBatchCount == 0) m_bCreatedLocal = true;
  // Full means a request open at both ends, with a count that the batch does not exceed: 300 items
  // for a count of 1,000 are the full history. A count of -1 never qualifies.
  const bool bFullHistory = a_Request.qidBegin.IsNull() && a_Request.qidEnd.IsNull() && a_Request.nCandles != -1 &&
                            a_Request.nCandles >= nBatchCount;
  if (nBatchCount == 0) {
    AddEmptyHistory(a_Request, bFullHistory);
  } else {
    AddNonEmptyHistory(lstList, a_Request, bFullHistory, nCountBefore);
  }
  EndHistory(a_Request);
}

void TCustomDataSerie::AddEmptyHistory(const DataSerieRequest& a_Request, bool bFullHistory) {
  const bool bDailyOrLonger = m_DataSerieID.IsDailyOrLonger();
  if (bFullHistory) {
    // The server has nothing for the series.
    m_DataSerie->Clear();
    ResetLastAccessedQuote();
    m_bClonedToMain = false;
  } else if (m_BaseDataSerie && bDailyOrLonger) {
    std::int32_t pos = 0;
    if (m_DataSerie->Count() > 0) {
      // The last bar's position in the base is looked up before the bar is deleted; afterwards
      // GetLastQuoteID would name the bar before it. The bar is then built again from there, since
      // the base may hold further items for it.
      if (TPageDataSerie* base = GetBaseSerie()) base->Find(GetLastQuoteID(), pos);
      DeleteLast(*m_DataSerie);
      ResetLastAccessedQuote();
      // Find can leave -1 when the base has nothing that early, and the rebuild then starts at its
      // first item.
      pos = std::max(pos, 0);
    }
    m_nNeedRefresh = pos;
    m_nNeedRefresh = CreateSerieValuesFrom(pos);
  }
  NotificaProgress(100);
  if (bFullHistory) {
    NotificaNewData(0, TDataChangeAction::caFull);
  } else if (bDailyOrLonger && m_nNeedRefresh != -1) {
    NotificaNewData(m_nNeedRefresh, TDataChangeAction::caFull);
    m_nNeedRefresh = -1;
  }
  const bool bSaved = Save(false);
  AppendLogCalc("TCustomDataSerie.AddHistory: {} | Size={} Added=0{} Save={} Partial={} FromChecksum={}", ToString(),
                Count(), FirstLastQuoteText(), BoolToLogText(bSaved), BoolToLogText(a_Request.bPartial),
                BoolToLogText(a_Request.bFromChecksum));
}

// The batch becomes the series' own storage.
void TCustomDataSerie::AdoptStorage(std::shared_ptr<TPageDataSerie> lstList) {
  // The old storage may live on, as MergeBatch keeps it to move its items over, so it must stop
  // pointing at this series before the batch takes its place.
  if (m_DataSerie) m_DataSerie->SetParent(nullptr);
  m_DataSerie = std::move(lstList);
  m_DataSerie->SetParent(this);
  m_DataSerie->SetPathToFiles(GetFilePath());
  ResetLastAccessedQuote();
}

bool TCustomDataSerie::AddNonEmptyHistory(std::shared_ptr<TPageDataSerie>& lstList, const DataSerieRequest& a_Request,
                                          bool bFullHistory, std::int32_t nCountBefore) {
  const TStopwatch stopwatch;
  TPageDataSerie& batch = *lstList;
  const std::int32_t nBatchCount = batch.Count();
  // Both identifiers are copied now, because the joining steps move the list away or drain it,
  // while the catch-up and the notification still need them.
  const TQuoteIdentifier batchFirst = batch.QuoteIDOf(batch.GetItem(0));
  const TQuoteIdentifier batchLast = batch.QuoteIDOf(batch.Last());
  const TQuoteIdentifier lastTrade{a_Request.dtLastTrade, a_Request.nLastTrade};
  const std::string prefix = "TCustomDataSerie.AddHistory: " + ToString();

  const bool bFull = bFullHistory || IsCutAtRequestedCount(a_Request, nBatchCount, batchFirst);
  // Comes before the choice below because it can empty the storage, which by itself makes the
  // batch replace it.
  if (m_DataSerie->Count() > 0 && !bFull) DropStoredOverlap(batchFirst, batchLast, nCountBefore, prefix);
  const bool bReplace = BatchReplacesStorage(bFull, nBatchCount, batchFirst);
  if (bReplace) {
    ReplaceStorage(lstList, bFull, prefix);
  } else {
    MergeBatch(lstList, batchFirst, batchLast, prefix);
  }

  // An error while catching up is reported on its own, so the batch already stored is still
  // notified and saved.
  Guarded([&] { CatchUpWithBase(a_Request, batchLast); },
          [&](const std::string&) {
            TExceptionObject::SilentException(
                this, fmt::format("TCustomDataSerie.AddHistory {} Count={}", ToString(), m_DataSerie->Count()));
          });

  m_nNeedRefresh = -1;
  std::int32_t nNotify = -1;
  // Looked up only after joining and catching up, since both can shift positions. Dependents then
  // read again from the first item of the batch.
  m_DataSerie->Find(batchFirst, nNotify);
  NotificaProgress(100);
  NotificaNewData(nNotify, TDataChangeAction::caFull);
  const bool bSaved = Save(false);
  LogCalcPerformance(
      fmt::format("TCustomDataSerie.AddHistory: {} | SizeBefore={} SizeAfter={} Notify={} LastTrade={}{} Save={} "
                  "Partial={} FromChecksum={} FullServer={}",
                  ToString(), nCountBefore, Count(), nNotify, lastTrade.ToString(), FirstLastQuoteText(),
                  BoolToLogText(bSaved), BoolToLogText(a_Request.bPartial), BoolToLogText(a_Request.bFromChecksum),
                  BoolToLogText(bReplace)),
      std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  // Replaced storage, partial answers and answers that themselves came from a checksum ask for
  // none, which also keeps one checksum from leading to the next.
  if (bSaved && !bReplace && !a_Request.bPartial && !a_Request.bFromChecksum) RequestCheckSum();
  m_bCreatedLocal = false;
  return bReplace;
}

// The server cut the answer at the count asked for, so older stored items cannot be joined to it.
bool TCustomDataSerie::IsCutAtRequestedCount(const DataSerieRequest& a_Request, std::int32_t nBatchCount,
                                             const TQuoteIdentifier& qidBatchFirst) const {
  // Say the request begins at day 1 for 500 items and 500 arrive, starting at day 10. Storage from
  // day 5 on may then miss items before day 10, so the batch counts as full and replaces it.
  // Storage that starts at day 12 gives false, because the batch can go in front of it.
  return !a_Request.qidBegin.IsNull() && nBatchCount >= a_Request.nCandles && a_Request.qidBegin < qidBatchFirst &&
         !(GetFirstQuoteID() > qidBatchFirst);
}

// A batch that reaches back as far as the storage drops it when it also reaches as far ahead; one that starts later
// takes the place of the stored items from its first one on.
void TCustomDataSerie::DropStoredOverlap(const TQuoteIdentifier& qidBatchFirst, const TQuoteIdentifier& qidBatchLast,
                                         std::int32_t nCountBefore, const std::string& strPrefix) {
  const TQuoteIdentifier firstStored = GetFirstQuoteID();
  const TQuoteIdentifier lastStored = GetLastQuoteID();
  if (!(qidBatchFirst > firstStored)) {
    const bool bSameSession = m_Data.GetMarketSession(qidBatchLast.dtDate).GetOpenTime() ==
                              m_Data.GetMarketSession(lastStored.dtDate).GetOpenTime();
    // Within one session, a series without a candle level goes by the quote number: a batch ending
    // at number 900 reaches as far as a stored last item with number 900, even if its time is
    // slightly earlier.
    if (!(qidBatchLast < lastStored) ||
        (bSameSession && qidBatchLast.nQuoteNumber >= lastStored.nQuoteNumber && !m_DataSerieID.HasCandleLevel())) {
      m_DataSerie->Clear();
      ResetLastAccessedQuote();
      LogCalcPerformance(strPrefix + " | History bigger");
    }
    // The batch ends before the storage does, so the stored items stay and MergeBatch joins the
    // two.
    return;
  }
  std::int32_t nDeleted = 0;
  // Deletes from the end, which leaves the earlier positions as they are. With 1 to 10 stored and
  // a batch of 8 to 12, the items 10, 9 and 8 go and 1 to 7 remain. Stored items later than the
  // batch's last go as well.
  while (m_DataSerie->Count() > 0 && !(GetLastQuoteID() < qidBatchFirst) && nDeleted < c_nMaxOverlapDeletions) {
    DeleteLast(*m_DataSerie);
    ++nDeleted;
  }
  ResetLastAccessedQuote();
  if (nDeleted == c_nMaxOverlapDeletions) {
    TExceptionObject::SilentException(this, fmt::format("TCustomDataSerie.AddHistory: while delete loop | "
                                                        "Count={} {}",
                                                        m_DataSerie->Count(), ToString()));
  }
  LogCalcPerformance(fmt::format("{} | Clear overlap until {} | Delete={} = {}", strPrefix, qidBatchFirst.ToString(),
                                 nCountBefore - m_DataSerie->Count(), nDeleted));
}

bool TCustomDataSerie::BatchReplacesStorage(bool bFull, std::int32_t nBatchCount,
                                            const TQuoteIdentifier& qidBatchFirst) const {
  // The storage may have been empty from the start or just cleared by DropStoredOverlap.
  if (bFull || m_DataSerie->Count() == 0) return true;
  // A batch of the largest size may leave a gap before it.
  return nBatchCount >= GetMaxSerieRequestCount() && m_DataSerieID.Level != TSerieLevel::lvPriceAction &&
         qidBatchFirst > GetLastQuoteID();
}

void TCustomDataSerie::ReplaceStorage(std::shared_ptr<TPageDataSerie>& lstList, bool bFull,
                                      const std::string& strPrefix) {
  if (m_DataSerie->Count() > 0) {
    // Saved empty, so that its page files are emptied too.
    m_DataSerie->Clear();
    m_DataSerie->SaveToFile();
  }
  // The list is empty for the caller from here on; only the identifiers copied earlier may still
  // be used.
  AdoptStorage(std::move(lstList));
  LogCalcPerformance(fmt::format("{} | Replace serie | FullHistory={}", strPrefix, BoolToLogText(bFull)));
}

// The batch goes in front of the stored items, partly over them, after them or, item by item, among them.
void TCustomDataSerie::MergeBatch(std::shared_ptr<TPageDataSerie>& lstList, const TQuoteIdentifier& qidBatchFirst,
                                  const TQuoteIdentifier& qidBatchLast, const std::string& strPrefix) {
  TPageDataSerie& batch = *lstList;
  const std::int32_t nBatchCount = batch.Count();
  const TQuoteIdentifier firstStored = GetFirstQuoteID();
  const TQuoteIdentifier lastStored = GetLastQuoteID();
  if (!(qidBatchLast > firstStored)) {
    // This second reference keeps the old items alive while AdoptStorage puts the batch in their
    // place.
    std::shared_ptr<TPageDataSerie> old = m_DataSerie;
    AdoptStorage(std::move(lstList));
    // When the batch ends on the first stored item, the 1 leaves out the stored copy: a batch of 2
    // to 5 before stored 5 to 9 continues with 6.
    m_DataSerie->AddBatch(std::move(*old), qidBatchLast == firstStored ? 1 : 0);
    LogCalcPerformance(strPrefix + " | AddBatch begining");
  } else if (qidBatchFirst < firstStored) {
    std::shared_ptr<TPageDataSerie> old = m_DataSerie;
    std::int32_t pos = -1;
    // Find gives the index of the item, or of the one before its place if it is not stored. With 5
    // to 9 stored and a batch of 2 to 6, pos is 1 and the old items follow from index 2, which is
    // 7.
    old->Find(qidBatchLast, pos);
    AdoptStorage(std::move(lstList));
    m_DataSerie->AddBatch(std::move(*old), pos + 1);
    LogCalcPerformance(fmt::format("{} | AddBatch begining partial | Start={} End={}", strPrefix,
                                   qidBatchFirst.ToString(), qidBatchLast.ToString()));
  } else if (!(qidBatchFirst < lastStored)) {
    // The batch brings its own item for this identifier, so the stored one goes first; otherwise
    // it would stand there twice.
    if (qidBatchFirst == lastStored) DeleteLast(*m_DataSerie);
    // Added up before the batch is moved from; the log line shows it beside the real count so that
    // the two can be compared.
    const std::int32_t nExpected = m_DataSerie->Count() + nBatchCount;
    m_DataSerie->AddBatch(std::move(batch), 0);
    ResetLastAccessedQuote();
    LogCalcPerformance(fmt::format("{} | AddBatch end | Start={} End={} Count={}={}", strPrefix,
                                   qidBatchFirst.ToString(), qidBatchLast.ToString(), m_DataSerie->Count(), nExpected));
  } else {
    std::int32_t nReported = -1;
    for (std::int32_t i = 0; i < nBatchCount; ++i) {
      // Reached, for example, with 5 to 9 stored and a batch of 5 to 7. Nothing is notified per
      // item, because AddNonEmptyHistory sends one notification for the whole batch and clears
      // m_nNeedRefresh.
      AddQuote(batch.GetItem(i), false);
      const auto progress = static_cast<std::int32_t>(Round(100.0 * (i + 1) / nBatchCount));
      // Reports a percentage only when it rises, so 1,000 items give at most 101 reports, from 0
      // to 100.
      if (progress > nReported) NotificaProgress(nReported = progress);
    }
    LogCalcPerformance(fmt::format("{} | Add new quotes | Count={}", strPrefix, nBatchCount));
  }
}

// A series built on a base takes the base's items that arrived while its history was on the way.
void TCustomDataSerie::CatchUpWithBase(const DataSerieRequest& a_Request, const TQuoteIdentifier& qidBatchLast) {
  const TQuoteIdentifier lastTrade{a_Request.dtLastTrade, a_Request.nLastTrade};
  const bool bHasLastTrade = !(a_Request.dtLastTrade <= 0);
  const std::string prefix = "TCustomDataSerie.AddHistory: " + ToString();
  TPageDataSerie* base = GetBaseSerie();
  // Applies when the storage does not end where the batch ends; the base items after the last
  // trade named in the request are then added one by one.
  if (m_BaseDataSerie && base && base->Count() > 0 && bHasLastTrade && qidBatchLast != GetLastQuoteID()) {
    const TStopwatch stopwatch;
    std::int32_t pos = -1;
    if (!base->Find(lastTrade, pos)) m_qidLastTrade = lastTrade;
    // Starts after the last trade: found at 120 it begins at 121. If Find leaves -1, the whole
    // base is run through.
    const std::int32_t start = pos + 1;
    for (std::int32_t i = start; i < base->Count(); ++i) CreateSerieValuesAddTrade(i, {}, GetAdjustFactor());
    return LogCalcPerformance(fmt::format("{} | Rebuild from from Trade | Index={}/{}", prefix, start, base->Count()),
                              std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  }
  if (m_BaseDataSerie && base && m_DataSerie->Count() > 0 && m_DataSerieID.IsDailyOrLonger()) {
    const TStopwatch stopwatch;
    const TQuoteIdentifier lastOwn = GetLastQuoteID();
    std::int32_t pos = -1;
    // The last bar is deleted only once its place in the base is known; otherwise it would be lost
    // with no position to build it again from.
    if (base->Find(lastOwn, pos)) {
      DeleteLast(*m_DataSerie);
      ResetLastAccessedQuote();
      CreateSerieValuesFrom(std::max(pos, 0));
    } else {
      AppendLogError("{} | Rebuild from from Daily | Could not find LastDailyQuote nIndexUpdate= {} Count={}", prefix,
                     pos, m_DataSerie->Count());
    }
    return LogCalcPerformance(fmt::format("{} | Rebuild from from Daily | Quote={}", prefix, lastOwn.ToString()),
                              std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  }
  if (bHasLastTrade) m_qidLastTrade = lastTrade;
  LogCalcPerformance(prefix + " | Rebuild config only");
}

void TCustomDataSerie::EndHistory(const DataSerieRequest& a_Request) {
  // A partial answer only moves the last consistent item; the announcement that the data is
  // consistent waits for an answer that is not partial.
  if (a_Request.bPartial) {
    UpdateLastConsistent("TCustomDataSerie.AddHistory", GetLastQuoteID());
  } else {
    NotificaDataConsistent();
  }
  // A daily series still empty after an answer means the asset has no history. This is recorded
  // and posted to the loader's window, so that whoever waits for the history is not left waiting.
  if (m_DataSerie->Count() == 0 && m_DataSerieID.Level == TSerieLevel::lvDay) {
    if (m_DataSerieID.AssetID.nBolsa == 'B') m_Data.SetIsIPO(true);
    m_Data.SetHistoryReceived();
    m_bHasData = false;
    AppendLogCalc("TCustomDataSerie.AddHistory: {} | IPO={} HasData=False", ToString(),
                  BoolToLogText(m_Data.GetIsIPO()));
    if (const TBaseDataLoader* main = g_DataLoader) {
      SafePostMessage(main->Handle(), WM_NOTIFY_RECVD_HISTORY, m_DataSerieID.AssetID, m_Data.GetIsIPO());
    }
  }
  EndUpdate();
}

// What storing one real-time item did: where, how, and the item that it replaced.
struct TCustomDataSerie::TStoredQuote {
  std::int32_t nIndex = -1;
  TDataChangeAction Action = TDataChangeAction::caNothing;
  TSerieItem OldItem;
};

std::int32_t TCustomDataSerie::AddQuote(TByteSpan a_pQuote, bool a_bNotify) {
  if (!m_DataSerie) {
    AppendLogError("TCustomDataSerie.AddQuote: {} | DataSerie is nil", ToString());
    return -1;
  }
  const TQuoteIdentifier qid = m_DataSerie->QuoteIDOf(a_pQuote);
  m_bHasData = true;
  // Runs before the item is stored, and only for a series without a base. The flag it sets keeps
  // it from running again until AddSerieChecksum clears it.
  if (!m_bFirstQuoteReceived && !m_BaseDataSerie) EndSubscribeWait(a_pQuote, qid);
  // Keeps the newest item by identifier, for AddSerieChecksum to add again after a repair. An
  // equal identifier replaces the kept copy, a late item does not.
  if (!m_pLastServerQuote || !(qid < m_DataSerie->QuoteIDOf(m_pLastServerQuote.Bytes()))) {
    m_pLastServerQuote = m_DataSerieID.CloneItem(a_pQuote);
  }

  const TStoredQuote stored = StoreQuote(a_pQuote, qid);
  const std::int32_t r = stored.nIndex;
  // An unchanged item comes back as -1 and causes neither a notification nor a refresh.
  if (r >= 0 && a_bNotify) {
    NotificaNewData(r, stored.Action, stored.OldItem.Bytes());
  } else if (r >= 0 && (m_nNeedRefresh == -1 || m_nNeedRefresh > r)) {
    // Keeps the lowest index waiting to be reported: with 40 waiting, 25 takes its place and 60
    // does not.
    m_nNeedRefresh = r;
  }
  return r;
}

// The first item after subscribing makes the series complete; the history comes through the requests of the
// calculation data and of the views, not from here.
void TCustomDataSerie::EndSubscribeWait(TByteSpan a_pQuote, const TQuoteIdentifier& qid) {
  // A zero m_dtSubscribe means no wait is being timed, and the log then gets 0 instead of the
  // whole tick count.
  const std::int64_t elapsed = m_dtSubscribe != 0 ? GetNanoTickCount() - m_dtSubscribe : 0;
  m_dtSubscribe = 0;
  if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AssetManager().RemoveSubscribeTimeoutNotifiable(this);
  m_bFirstQuoteReceived = true;
  m_qidFirstQuote = TQuoteIdentifier::Invalid();
  AppendLogDownload(fmt::format("TCustomDataSerie.AddQuote: {} | First Quote Subscribe | Received={} Close={} "
                                "FromChecksum={}",
                                ToString(), qid.ToString(), FloatToStr(m_DataSerieID.GetItemClose(a_pQuote)),
                                BoolToLogText(m_bDoingChecksum)),
                    elapsed);
  m_bUpdating = false;
  NotificaProgress(100);
  m_bConsistent = true;
  NotificaDataConsistent();
  if (!m_bDoingChecksum) RequestCheckSum();
}

// Appends an item later than the last, puts an earlier one in its place, or replaces the stored item of its
// identifier when the two differ.
TCustomDataSerie::TStoredQuote TCustomDataSerie::StoreQuote(TByteSpan a_pQuote, const TQuoteIdentifier& qid) {
  TPageDataSerie& serie = *m_DataSerie;
  if (serie.Count() == 0) return {serie.Add(a_pQuote), TDataChangeAction::caAdded};
  const TQuoteIdentifier last = serie.QuoteIDOf(serie.Last());
  if (qid > last) {
    LogQuoteDelay(qid);
    return {serie.Add(a_pQuote), TDataChangeAction::caAdded};
  }
  // Neither later nor earlier means the same identifier as the last item. Lost trades go to the
  // ordinary log here, but to the error log for an earlier item.
  if (!(qid < last)) return ReplaceQuote(serie.Count() - 1, a_pQuote, qid, AppendLogCalc);
  std::int32_t p = -1;
  if (serie.Find(qid, p)) return ReplaceQuote(p, a_pQuote, qid, AppendLogError);
  // After a failed Find, p is the item before the gap: with 10, 20 and 30 stored, 25 leaves p at 1
  // and goes in at index 2, which keeps the order.
  serie.Insert(p + 1, a_pQuote);
  return {p + 1, TDataChangeAction::caAdded};
}

// The delay of one watched live series, written now and then.
void TCustomDataSerie::LogQuoteDelay(const TQuoteIdentifier& qid) {
  if (IsReplay() || m_DataSerieID.Level != TSerieLevel::lvRenko || m_DataSerieID.AssetID.strTicker != "PETR4") return;
  const std::int64_t delay = MilliSecondsBetween(qid.dtDate, GetServerDateTime());
  if (delay <= c_nDelayToLogMs) return;
  // Every delayed item counts, written or not, so that the lines thin out instead of stopping.
  if (m_nQuoteDelayCnt < c_nDelayLinesInFull || m_nQuoteDelayCnt % 10 == 0) {
    AppendLogError("TCustomDataSerie.AddQuote: Delay at Serie {} of {}ms - Quote: {}", ToString(),
                   Format("%.0n", static_cast<double>(delay)), qid.ToString());
  }
  ++m_nQuoteDelayCnt;
}

// An edit that loses trades is suspicious, but the server's item still wins; an equal item changes nothing.
TCustomDataSerie::TStoredQuote TCustomDataSerie::ReplaceQuote(std::int32_t nIndex, TByteSpan a_pQuote,
                                                              const TQuoteIdentifier& qid,
                                                              const TLogCategory& lossLog) {
  TPageDataSerie& serie = *m_DataSerie;
  const TByteSpan stored = serie.GetItem(nIndex);
  // The empty result carries index -1, so AddQuote treats an identical item as no change.
  if (m_DataSerieID.SameItem(stored, a_pQuote)) return {};
  const std::int64_t newCount = m_DataSerieID.GetItemTradeCount(a_pQuote);
  const std::int64_t oldCount = m_DataSerieID.GetItemTradeCount(stored);
  if (newCount < oldCount) {
    lossLog("TCustomDataSerie.AddQuote: {} | Quote={} New={} Old={}", ToString(), qid.ToString(), newCount, oldCount);
  }
  // The old item is cloned before PutItem, because stored only points at bytes that PutItem may
  // overwrite.
  TStoredQuote replaced{nIndex, TDataChangeAction::caEdited, m_DataSerieID.CloneItem(stored)};
  serie.PutItem(nIndex, a_pQuote);
  return replaced;
}

void TCustomDataSerie::DeleteQuote(const TQuoteIdentifier& qidQuoteID, bool bAtualiza) {
  if (!m_DataSerie) {
    return AppendLogError("TCustomDataSerie.DeleteQuote: {} | DataSerie is nil | Quote={}", ToString(),
                          qidQuoteID.ToString());
  }
  // An identifier that is not stored is passed over without a log line or a notification.
  if (std::int32_t nIndex = -1; m_DataSerie->Find(qidQuoteID, nIndex)) DeleteQuote(nIndex, bAtualiza);
}

void TCustomDataSerie::DeleteQuote(std::int32_t nIndex, bool bAtualiza) {
  if (!m_DataSerie) {
    return AppendLogError("TCustomDataSerie.DeleteQuote: {} | DataSerie is nil | Index={}", ToString(), nIndex);
  }
  // Reads the item before it is deleted, so nIndex must be a valid position when this is called.
  AppendLogCalc("TCustomDataSerie.DeleteQuote: {} | {}", ToString(),
                m_DataSerie->QuoteIDOf(m_DataSerie->GetItem(nIndex)).ToString());
  m_DataSerie->Delete(nIndex);
  ResetLastAccessedQuote();
  if (bAtualiza) return NotificaNewData(nIndex, TDataChangeAction::caDeleted);
  // Without a notification, the deletion is noted the same way as in AddQuote, by lowering the
  // index still to be reported.
  if (nIndex >= 0 && (m_nNeedRefresh == -1 || m_nNeedRefresh > nIndex)) m_nNeedRefresh = nIndex;
}

}  // namespace velmar
