/*
 * Answers for single items of the series, adjusted where needed, and merges history answers into
 * the page store. AddHistory drives the merge: it measures the batch, decides whether older
 * history can still exist, drops stored items that a partial answer replaces, and lets MergeBatch
 * choose a way by where the batch lies against the stored range. TMerge carries the batch and the
 * findings between these steps. The merge may swap the store itself for the batch, so pointers and
 * references to the old store must not outlive it. Saving and the notifications follow once the
 * merge is complete.
 */
#include "series/price_action_data_serie.h"

#include <fmt/format.h>

#include <vector>

#include "calc/calc_log.h"
#include "core/guarded.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "series/calc_adjust_asset.h"

namespace velmar {

// Older libraries named the page files of this level ".pac"; the storage writes ".prc".
void TPriceActionDataSerie::DeleteSerieFiles() {
  DeleteLocalFiles(".prc");
  DeleteLocalFiles(".pac");
}

// The item getters.

template <class Value, class Method>
Value TPriceActionDataSerie::Adjusted(const PriceActionRec* item, Value PriceActionRec::*field, Method method) const {
  // Shared by the getters that adjust. They answer 0 when there is no item, so a 0 can also mean a
  // missing one.
  if (!item) return 0;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return static_cast<Value>(item->*field);
  return (adjust->*method)(false, item->dtDate, item->*field);
}

TDateTime TPriceActionDataSerie::GetDate(std::int32_t nIndex) {
  TDateTime result = 0;
  // A failure is logged and answered with 0, the same as a missing item, so callers cannot tell
  // the two apart by the result.
  Guarded(
      [&] {
        const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
        result = item ? item->dtDate : 0;
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TPriceActionDataSerie.GetDate: Failed with Asset= {} "
                                                            "| Error={}",
                                                            ToString(), error));
        result = 0;
      });
  return result;
}

TQuoteIdentifier TPriceActionDataSerie::GetQuoteID(std::int32_t nIndex) {
  const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
  return item ? item->QuoteID() : TQuoteIdentifier{};
}

double TPriceActionDataSerie::GetClose(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::dPrice, &TCalcAdjustAsset::AjustaPreco);
}
// The stored close, whatever ShouldAdjustLocally says.
double TPriceActionDataSerie::GetCloseRaw(std::int32_t nIndex) {
  const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
  return item ? item->dPrice : 0;
}
double TPriceActionDataSerie::GetVolume(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::sVolume, &TCalcAdjustAsset::AjustaVolume);
}
double TPriceActionDataSerie::GetVolBuy(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::sAgrVolBuy, &TCalcAdjustAsset::AjustaVolume);
}
double TPriceActionDataSerie::GetVolSell(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::sAgrVolSell, &TCalcAdjustAsset::AjustaVolume);
}
std::int64_t TPriceActionDataSerie::GetQuantidade(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::nQtd, &TCalcAdjustAsset::AjustaQuantidade);
}
std::int64_t TPriceActionDataSerie::GetQtdBuy(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::nAgrQtdBuy, &TCalcAdjustAsset::AjustaQuantidade);
}
std::int64_t TPriceActionDataSerie::GetQtdSell(std::int32_t nIndex) {
  return Adjusted(ItemAt<PriceActionRec>(nIndex), &PriceActionRec::nAgrQtdSell, &TCalcAdjustAsset::AjustaQuantidade);
}

// Cannot go through Adjusted, because this adjuster method takes no leading flag. The Extended
// result can keep a fraction that the whole number of GetQuantidade cannot.
Extended TPriceActionDataSerie::GetQuantidadeExtended(std::int32_t nIndex) {
  const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
  if (!item) return 0;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return static_cast<Extended>(item->nQtd);
  return adjust->AjustaQuantidadeExtended(item->dtDate, static_cast<Extended>(item->nQtd));
}

// Numbers of trades go out as stored, here and in the next two getters; volumes and quantities are
// the ones adjusted.
std::uint32_t TPriceActionDataSerie::GetNegocios(std::int32_t nIndex) {
  const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
  return item ? item->nNegocios : 0;
}
std::int64_t TPriceActionDataSerie::GetNegBuy(std::int32_t nIndex) {
  const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
  return item ? item->nAgrNegBuy : 0;
}
std::int64_t TPriceActionDataSerie::GetNegSell(std::int32_t nIndex) {
  const PriceActionRec* item = ItemAt<PriceActionRec>(nIndex);
  return item ? item->nAgrNegSell : 0;
}

// History answers.

struct TPriceActionDataSerie::TMerge {
  // Moved away or released during the merge, so the count and both end identifiers are taken
  // beforehand and used afterwards.
  std::shared_ptr<TPageDataSerie> batch;
  const std::string prefix;
  std::int32_t nCount = 0;  // of the batch as it arrived
  TQuoteIdentifier first;
  TQuoteIdentifier last;
  // The earliest item that the merge touched. It stays invalid when nothing changed, and
  // AddHistory picks its notification by that.
  TQuoteIdentifier firstChanged = TQuoteIdentifier::Invalid();
  // Starts below 0 so that a progress of 0 percent is reported too.
  std::int32_t nReported = -1;
};

// Makes the batch, which must not be null, the store of this series. The old store is detached
// first because it can live on: MergeBatch holds it while its items are appended to the new one.
void TPriceActionDataSerie::AdoptBatch(std::shared_ptr<TPageDataSerie> batch) {
  if (m_DataSerie) m_DataSerie->SetParent(nullptr);
  m_DataSerie = std::move(batch);
  m_DataSerie->SetParent(this);
  m_DataSerie->SetPathToFiles(GetFilePath());
  ResetLastAccessedQuote();
}

// A partial answer that reaches back to the stored start replaces the series; else it replaces the stored tail.
void TPriceActionDataSerie::DiscardStoredForPartial(const TQuoteIdentifier& first) {
  // With items 10 to 50 stored, an answer that starts at 10 or earlier empties the series, while
  // one that starts at 30 only removes 30 to 50.
  if (m_DataSerie->Count() > 0 && !(GetFirstQuoteID() < first)) {
    // The emptied state is saved while the store is still held. Afterwards m_DataSerie is null,
    // and MergeBatch simply adopts the answer.
    m_DataSerie->Clear();
    m_DataSerie->SaveToFile();
    m_DataSerie->SetParent(nullptr);
    m_DataSerie.reset();
    ResetLastAccessedQuote();
    return;
  }
  while (m_DataSerie->Count() > 0 && !(GetLastQuoteID() < first)) m_DataSerie->Delete(m_DataSerie->Count() - 1);
  ResetLastAccessedQuote();
}

// Needs a batch with at least one item and its ends already in merge. Returns the name of the way
// taken, for the log.
const char* TPriceActionDataSerie::MergeBatch(TMerge& merge) {
  if (!m_DataSerie) {
    AdoptBatch(std::move(merge.batch));
    merge.firstChanged = merge.first;
    m_qidLastConsistent = TQuoteIdentifier::Invalid();
    return "Null Serie";
  }
  if (m_DataSerie->Count() == 0) {
    AdoptBatch(std::move(merge.batch));
    merge.firstChanged = merge.first;
    m_qidLastConsistent = TQuoteIdentifier::Invalid();
    return "Empty Serie";
  }
  const TQuoteIdentifier firstStored = GetFirstQuoteID();
  // The batch ends at or before the stored start. If both share that item, the batch's version
  // overwrites the stored one and leaves the batch, so it is not held twice: a batch of 1 to 10
  // before a store of 10 to 50 shrinks to 1 to 9.
  if (!(merge.last > firstStored)) {
    TPageDataSerie& batch = *merge.batch;
    if (merge.last == firstStored) {
      m_DataSerie->PutItem(0, batch.Last());
      batch.Delete(batch.Count() - 1);
    }
    merge.firstChanged = merge.first;
    // The longer side stays as the store and the shorter one is moved into it.
    if (m_DataSerie->Count() < batch.Count()) {
      std::shared_ptr<TPageDataSerie> old = m_DataSerie;
      AdoptBatch(std::move(merge.batch));
      m_DataSerie->AddBatch(std::move(*old), 0);
      return "Insert - AddBatch";
    }
    m_DataSerie->InsertBeforeFirst(std::move(batch));
    merge.batch.reset();
    ResetLastAccessedQuote();
    return "Insert - InsertBeforeFirst";
  }
  if (merge.first < firstStored) {
    // Keeps the old store alive past AdoptBatch. With a batch of 1 to 30 over a store of 10 to 50,
    // only the old items after 30 are appended. If the batch reaches past the stored end, nothing
    // is.
    std::shared_ptr<TPageDataSerie> old = m_DataSerie;
    std::int32_t pos = -1;
    old->Find(merge.last, pos);
    AdoptBatch(std::move(merge.batch));
    m_DataSerie->AddBatch(std::move(*old), pos + 1);
    merge.firstChanged = merge.first;
    return "Insert with Overlap";
  }
  return MergeInside(merge);
}

// The batch starts inside the stored series: the stored items after it are set aside and put back behind it.
const char* TPriceActionDataSerie::MergeInside(TMerge& merge) {
  TPageDataSerie& serie = *m_DataSerie;
  TStopwatch stage;
  std::int32_t pos1 = -1;
  // On a miss Find leaves the position before the gap, hence the step forward. With 10, 20, 30, 40
  // and 50 stored and a batch of 20 to 35, pos1 is 1 and pos2 becomes 3: items 40 and 50 are set
  // aside, 20 and 30 are overlap.
  if (!serie.Find(merge.first, pos1)) ++pos1;
  std::int32_t pos2 = -1;
  serie.Find(merge.last, pos2);
  ++pos2;
  LogCalcPerformance(fmt::format("{} |       Find | Pos={} Pos2={}", merge.prefix, pos1, pos2), stage.ElapsedNanos());

  stage.Restart();
  std::vector<PriceActionRec> lstLater;  // newest first
  // Goes from the end, so that a delete does not shift the items still to be visited. Each is
  // copied before it is deleted.
  for (std::int32_t i = serie.Count() - 1; i >= pos2 && i >= 0; --i) {
    lstLater.push_back(*serie.GetItem<PriceActionRec>(i));
    serie.Delete(i);
  }
  ResetLastAccessedQuote();
  LogCalcPerformance(fmt::format("{} |    StoreRT | RT={}", merge.prefix, lstLater.size()), stage.ElapsedNanos());

  stage.Restart();
  // More than a day between the last consistent quote and the batch leaves a stretch that nothing
  // confirms, so the batch replaces the store instead of joining it. With the mark on the 3rd, a
  // batch from the 5th replaces and one from the 4th merges.
  if (m_qidLastConsistent < merge.first && DaysBetween(m_qidLastConsistent.dtDate, merge.first.dtDate) > 1) {
    AdoptBatch(std::move(merge.batch));
    merge.firstChanged = merge.first;
    AppendLogCalc("{} |    Replace | LastConsistent={} StartRemote={}", merge.prefix, m_qidLastConsistent.ToString(),
                  merge.first.ToString());
  } else {
    const std::int32_t nOverlap = serie.Count() - pos1;
    while (serie.Count() > 0 && serie.Count() > pos1) serie.Delete(serie.Count() - 1);
    ResetLastAccessedQuote();
    LogCalcPerformance(fmt::format("{} | DelOverlap | Overlap={}", merge.prefix, nOverlap), stage.ElapsedNanos());
    stage.Restart();
    if (merge.firstChanged.IsInvalid() && merge.batch->Count() > 0) merge.firstChanged = merge.first;
    serie.AddBatch(std::move(*merge.batch), 0);
    merge.batch.reset();
    ResetLastAccessedQuote();
    LogCalcPerformance(
        fmt::format("TPriceActionDataSerie.AddHistory: {} |   AddBatch", m_DataSerieID.AssetID.ToString()),
        stage.ElapsedNanos());
  }

  const auto nAside = static_cast<std::int32_t>(lstLater.size());
  for (std::int32_t i = 0; i < nAside; ++i) {
    const PriceActionRec& item = lstLater[nAside - 1 - i];
    // Uses m_DataSerie and not serie, since the replacement above may have released the store that
    // serie refers to. Only items newer than the last one go back, which keeps the order and
    // avoids duplicates.
    if (m_DataSerie->Count() == 0 || item.QuoteID() > GetLastQuoteID()) m_DataSerie->Add(item);
    // The batch counts as work already done: with 90 items in it and 10 set aside, this loop
    // reports from 90 to 99, and the final 100 comes from AddHistory.
    const auto progress = static_cast<std::int32_t>(Round((i + merge.nCount) * 100.0 / (nAside + merge.nCount)));
    if (progress > merge.nReported) NotificaProgress(merge.nReported = progress);
  }
  ResetLastAccessedQuote();
  m_qidLastConsistent = TQuoteIdentifier::Invalid();
  return "2";
}

void TPriceActionDataSerie::AddHistory(std::shared_ptr<TPageDataSerie> lstQuotes, const DataSerieRequest& a_Request) {
  const DataSerieRequest request = a_Request;
  const TStopwatch total;
  TMerge merge{.batch = std::move(lstQuotes), .prefix = "TPriceActionDataSerie.AddHistory: " + ToString()};
  // A null answer is treated as an empty one.
  if (!merge.batch) merge.batch = std::make_shared<TPageDataSerie>("", m_DataSerieID, nullptr);
  merge.nCount = merge.batch->Count();
  m_bConsistent = true;
  m_bRequesting = false;
  const std::int32_t nStoredCount = m_DataSerie ? m_DataSerie->Count() : 0;
  const std::int32_t N = merge.nCount;

  const bool bEmptyAndOld = nStoredCount == 0 && !IsRequestToday(request);
  // Has to be worked out before the merge, which can change the first stored quote. An answer that
  // is empty, or repeats just the first stored item, brought nothing older.
  const bool bNoMoreHistory =
      (bEmptyAndOld || IsHistoryExpected(request)) &&
      (N == 0 || (N == 1 && merge.batch->QuoteIDOf(merge.batch->GetItem(0)) == GetFirstQuoteID()));

  if (N > 0) {
    merge.first = merge.batch->QuoteIDOf(merge.batch->GetItem(0));
    merge.last = merge.batch->QuoteIDOf(merge.batch->Last());
  }
  // Comes before MergeBatch, which then sees only the items that remain; the store may be null
  // after this.
  if (request.bPartial && N > 0 && m_DataSerie) DiscardStoredForPartial(merge.first);

  const char* way = "No History";
  if (N == 0) {
    merge.batch.reset();
    // The negated comparison also clears the mark when the request began exactly at it.
    if (!(request.qidBegin < m_qidLastConsistent)) m_qidLastConsistent = TQuoteIdentifier::Invalid();
  } else {
    AppendLogVelmar("{} |      Start | Count={} DateIni={} DateFim={} FirstTrade={}", merge.prefix, N,
                    merge.first.ToString(), merge.last.ToString(), m_qidFirstQuote.ToString());
    way = MergeBatch(merge);
  }

  // After a partial answer the series is complete only up to its last item. That quote becomes the
  // mark from which MergeInside later measures the gap.
  if (request.bPartial) {
    UpdateLastConsistent("TPriceActionDataSerie.AddHistory", GetLastQuoteID());
  } else {
    NotificaDataConsistent();
  }
  const std::int32_t nSize = m_DataSerie ? m_DataSerie->Count() : 0;
  LogCalcPerformance(fmt::format("{} |        End | Way={} Size={} Added={} New:{} | Last Consistent: {}", merge.prefix,
                                 way, nSize, nSize - nStoredCount, N, m_qidLastConsistent.ToString()),
                     std::max<std::int64_t>(total.ElapsedNanos(), 1));

  // Saves before releasing memory, so the merged items are written first. An answer that itself
  // came from a checksum asks for no further one, or the two could follow each other without end.
  if (N > 0 && m_DataSerie) {
    Save(false);
    m_DataSerie->ReleaseMemory();
    if (!request.bPartial && !request.bFromChecksum) RequestCheckSum();
  }

  NotificaProgress(100);
  if (m_DataSerie) {
    if (merge.firstChanged.IsValid()) {
      // Looked up only now, by identifier, because the merge has moved the positions.
      std::int32_t pos = -1;
      m_DataSerie->Find(merge.firstChanged, pos);
      NotificaNewData(pos, TDataChangeAction::caFull);
      NotificaDataSeries(*m_DataSerie, pos, TDataChangeAction::caFull, {}, true);
    } else {
      NotificaNewData(-2, TDataChangeAction::caFull);
    }
    m_DataSerie->ReleaseMemory();
  }
  EndUpdate();

  // Decided before the merge but told last, once the data notifications and EndUpdate are through.
  if (bNoMoreHistory) {
    if (TBaseDataLoader* main = g_DataLoader) main->NotifyNoMoreHistory(m_DataSerieID);
  }
}

}  // namespace velmar
