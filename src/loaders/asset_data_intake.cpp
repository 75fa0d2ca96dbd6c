// What the hub hands an asset's data: whole series, real-time items, progress and flags from the calculation thread.
#include <fmt/format.h>

#include <cmath>

#include "core/guarded.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset_data.h"
#include "loaders/serie_result.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "model/ports/data_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

// Brings a held series and the views on it up to date with what arrives for one series id.
// AddQuoteSerie finds the composite record and either swaps in a whole series or merges a batch of
// items. A batch goes through StoreItems, which picks a case by the start index and describes the
// outcome in a TTakeIn; TakeItems then cuts the tail and tells the views where the change begins.
// The data is changed before the views are called, and in both take-in paths a failing view is
// logged through a guard.
constexpr std::int64_t c_nSlowTakeIn = 200 * NanosPerMilli;

}  // namespace

// What a take-in of real-time items did, for the views and the log.
struct TData::TTakeIn {
  // Handed to the views as the index from which they must refresh.
  std::int32_t nFirstChanged = 0;
  TDataChangeAction atKind = TDataChangeAction::caFull;
  std::string strCase;
  // False means that no item was stored, so TakeItems neither trims the series nor calls a view.
  bool bTaken = true;
  std::int32_t nLastAppended = -1;  // where the series now ends; -1 when nothing was stored

  // Add answers with the index of the stored item, or with a negative number when it stored none.
  // Such an item is passed over and nLastAppended keeps its earlier value.
  void Append(TPageDataSerie& serie, const std::vector<TSerieItem>& items, std::size_t nFrom) {
    for (std::size_t index = nFrom; index < items.size(); ++index) {
      if (const int added = serie.Add(items[index].Bytes()); added >= 0) nLastAppended = added;
    }
  }
  // The first item takes the place of the held one at nIndex, and the others follow it.
  void ReplaceThenAppend(TPageDataSerie& serie, const std::vector<TSerieItem>& items, std::int32_t nIndex) {
    serie.PutItem(nIndex, items.front().Bytes());
    // Set before the rest is added, so that a batch of one item still has an end: replacing index
    // 9 with a single item leaves 9 here.
    nLastAppended = nIndex;
    Append(serie, items, 1);
  }
};

// The result comes by value because its series is moved into the composite. When it carries both a
// series and items, the series wins and the items are ignored.
void TData::AddQuoteSerie(SerieResultRec pResult, bool bLog) {
  const TStopwatch watch;
  CompositeSerieRec* composite = FindComposite(pResult.DataSerieID);
  if (!composite) {
    AppendLogVelmar("TData.AddQuoteSerie: {} | Serie not found", pResult.DataSerieID.ToString());
    return;
  }
  // dtDelay must be a reading of the same nanosecond tick counter, or the difference means
  // nothing. bLog silences only this report, not the one about a slow take-in.
  const std::int64_t nBetweenThreads = GetNanoTickCount() - pResult.dtDelay;
  if (bLog && nBetweenThreads > NanosPerSecond) {
    AppendLogPerformance("DelayBetweenThreads: Main Quote " + pResult.DataSerieID.ToString(),
                         PerformanceLogType::pltVelmar, nBetweenThreads);
  }

  if (pResult.Serie) {
    TakeWholeSerie(*composite, pResult);
  } else if (!pResult.lstQuotes.empty()) {
    TakeItems(*composite, pResult);
  } else {
    TExceptionObject::SilentException(
        this, "TData.AddQuoteSerie: " + pResult.DataSerieID.ToString() + " | No item and serie");
  }
  // The time covers the views' refreshes too, as they run inside the take-in.
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowTakeIn) {
    AppendLogPerformance("TData.AddQuoteSerie: " + pResult.DataSerieID.ToString() +
                             (pResult.Serie ? std::string(" (Full)") : " (RT) | " + m_strLastTakeIn),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TData::TakeWholeSerie(CompositeSerieRec& composite, SerieResultRec& result) {
  TPageDataSerie* old = composite.Serie.get();
  // Read before the move, after which old serves only as an address to compare with, never to read
  // through.
  const bool bOldWasShort = old->Count() <= 1;
  bool bProgressChanged = composite.nProgress < 100;
  composite.Serie = std::move(result.Serie);
  composite.nProgress = 100;
  for (ListMGR& entry : m_lstCompositeLists) {
    // Only registrations that read the replaced series are repointed. One that reads another
    // series, or has none yet, is left alone.
    if (!entry.bInUse || entry.PriceSerie != old) continue;
    entry.PriceSerie = composite.Serie.get();
    if (entry.nProgress < 100) entry.nProgress = 100, bProgressChanged = true;
  }
  const TDataSerieIdentifier id = composite.DataSerieID;
  ForEachViewOn(id, [&](ListMGR& entry) {
    TCustomPriceSGDB* view = entry.PriceSGDB;  // a view that registers meanwhile moves the entry
    Guarded(
        [&] {
          // A new series shares no index with the old one, so the views refresh in full from 0.
          view->RefreshData(false, 0, TDataChangeAction::caFull);
          if (bProgressChanged || bOldWasShort) view->RefreshProgress();
        },
        [&](const std::string& error) {
          AppendLogError("TData.AddQuoteSerie : RefreshData : {} Error={}", m_AssetID.ToString(), error);
        });
  });
}

void TData::TakeItems(CompositeSerieRec& composite, SerieResultRec& result) {
  TPageDataSerie& serie = *composite.Serie;
  const TTakeIn takeIn = StoreItems(composite, result);
  m_strLastTakeIn = takeIn.strCase;
  if (!takeIn.bTaken) return;

  // Nothing stays behind the last item taken in.
  if (const std::int32_t nBefore = serie.Count(); takeIn.nLastAppended >= 0 && nBefore > takeIn.nLastAppended + 1) {
    // Deletes from the back, so that the remaining indexes don't shift. With 12 items and the last
    // one stored at 9, indexes 11 and 10 go and 10 items remain.
    for (std::int32_t index = nBefore - 1; index > takeIn.nLastAppended; --index) serie.Delete(index);
    AppendLogVelmar("TData.AddQuoteSerie: {} | Trimmed serie | Before: {} After: {}", composite.DataSerieID.ToString(),
                    nBefore, serie.Count());
  }

  const TDataSerieIdentifier id = composite.DataSerieID;
  ForEachViewOn(id, [&](ListMGR& entry) {
    Guarded([&] { entry.PriceSGDB->RefreshData(false, takeIn.nFirstChanged, takeIn.atKind); },
            [&](const std::string& error) {
              AppendLogError("TData.AddQuoteSerie : RefreshData : {} Error={}", m_AssetID.ToString(), error);
            });
  });
}

// The items replace everything that the series holds from the start index on, by where that index lies.
TData::TTakeIn TData::StoreItems(CompositeSerieRec& composite, const SerieResultRec& result) {
  TPageDataSerie& serie = *composite.Serie;
  const std::int32_t nCount = serie.Count();
  const std::int32_t nStart = result.nStartQuote;
  const auto& items = result.lstQuotes;
  // Needs at least one item, which AddQuoteSerie has checked before it comes here.
  const TQuoteIdentifier first = serie.QuoteIDOf(items.front().Bytes());

  TTakeIn takeIn{.nFirstChanged = nStart};
  // The batch starts at the last held item and has its identifier, so that item is updated in
  // place. With another identifier, the next case deletes the item and appends the batch instead.
  if (nCount == nStart + 1 && first == serie.QuoteIDOf(serie.GetItem(nStart))) {
    takeIn.ReplaceThenAppend(serie, items, nStart);
    takeIn.atKind = TDataChangeAction::caEdited;
    takeIn.strCase = "nCoteIndex = Serie.Count - 1";
  } else if (nStart < nCount && nStart >= 0) {
    // With 10 items and a start of 7, indexes 9, 8 and 7 are deleted and the batch is added from
    // there; the views refresh from 7.
    for (std::int32_t index = nCount - 1; index >= nStart; --index) serie.Delete(index);
    takeIn.Append(serie, items, 0);
    takeIn.atKind = TDataChangeAction::caInserted;
    takeIn.strCase = "nCoteIndex < Serie.Count";
  } else if (nStart == nCount) {
    takeIn.Append(serie, items, 0);
    takeIn.atKind = TDataChangeAction::caAdded;
    // Here the start is negative or past the end. The series must hold an item, because the repair
    // compares the batch with the last one.
    takeIn.strCase = "nCoteIndex = Serie.Count";
  } else if (result.DuringChecksum && nCount > 0) {
    StoreRepairedItems(serie, items, takeIn);
  } else {
    ReportLostTrack(composite, nStart, first);
    takeIn.bTaken = false;
    takeIn.strCase = "Descarrilhou";
  }
  return takeIn;
}

// A checksum repair sends items past the end of the series: they join it by the first item against the last held.
void TData::StoreRepairedItems(TPageDataSerie& serie, const std::vector<TSerieItem>& items, TTakeIn& takeIn) {
  const std::int32_t nCount = serie.Count();
  const TQuoteIdentifier first = serie.QuoteIDOf(items.front().Bytes());
  const TQuoteIdentifier last = serie.QuoteIDOf(serie.Last());
  // Fits the replacement of the last item; the appending case moves it one further. The batch's
  // own start index plays no part: with 10 held items the views refresh from 9 or from 10.
  takeIn.nFirstChanged = nCount - 1;
  if (first > last) {
    takeIn.Append(serie, items, 0);
    takeIn.nFirstChanged = nCount;
    takeIn.atKind = TDataChangeAction::caAdded;
    takeIn.strCase = fmt::format("Checksum | Quote [{}] Greater Than Last [{}]", first.ToString(), last.ToString());
  } else if (first == last) {
    takeIn.ReplaceThenAppend(serie, items, nCount - 1);
    takeIn.atKind = TDataChangeAction::caEdited;
    takeIn.strCase = fmt::format("Checksum | Quote [{}] Equal to Last", first.ToString());
  } else {
    // An older batch is dropped without asking for the series again, unlike a lost track.
    takeIn.bTaken = false;
    takeIn.strCase = fmt::format("Checksum | Quote [{}] Less Than Last [{}]", first.ToString(), last.ToString());
  }
}

// The calculation side went on from a bar that this side never had: ask for the whole series again.
void TData::ReportLostTrack(CompositeSerieRec& composite, std::int32_t nStart, const TQuoteIdentifier& first) {
  TPageDataSerie& serie = *composite.Serie;
  const std::int32_t nCount = serie.Count();
  // Progress works as a latch: dropping it to 0 keeps further stray batches from repeating the
  // request until the progress is back at 100.
  if (composite.nProgress == 100) {
    composite.nProgress = 0;
    if (IDataManager* data = g_DataManager) data->RefreshDataSerie(composite.DataSerieID);
  }
  // An empty series has no last item to name, so it gets its own text.
  const std::string mainCount = nCount == 0 ? std::string("Empty Serie")
                                            : fmt::format("{} ({})", nCount, serie.QuoteIDOf(serie.Last()).ToString());
  const std::string text = fmt::format("TData.AddQuoteSerie: Descarrilhou {} CalcIndex: {} ({}) MainCount: {}",
                                       composite.DataSerieID.ToString(), nStart, first.ToString(), mainCount);
  AppendLogError(text);
  if (!composite.DataSerieID.IsBookMapSerie()) TExceptionObject::SilentException(this, text);
}

void TData::AddQuoteSerieProgress(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress) {
  CompositeSerieRec* composite = FindComposite(DataSerieID);
  if (!composite) {
    AppendLogVelmar("TData.AddQuoteSerieProgress: Not Found: {} prognew={} Count List={}", DataSerieID.ToString(),
                    nProgress, m_lstCompositeBasicLists.size());
    return;
  }
  if (nProgress < 0 || nProgress > 100) {
    AppendLogVelmar("TData.AddQuoteSerieProgress: Progreso invalido: {} prognew={} progatual={}",
                    DataSerieID.ToString(), nProgress, composite->nProgress);
    return;
  }
  composite->nProgress = nProgress;
  // The composite keeps the raw progress, while registrations show it squeezed into 20 to 100: 0
  // gives 20, 50 gives 60 and 100 stays 100.
  const auto nShown = static_cast<std::int32_t>(20 + std::nearbyint(0.8 * nProgress));
  ForEachViewOn(DataSerieID, [&](ListMGR& entry) {
    entry.nProgress = nShown;
    entry.PriceSGDB->RefreshProgress();
  });
}

// Passed straight on to the views; the flag is not stored here.
void TData::AddSerieConsistent(const TDataSerieIdentifier& DataSerieID, bool bConsistent) {
  ForEachViewOn(DataSerieID, [&](ListMGR& entry) { entry.PriceSGDB->RefreshConsistency(bConsistent); });
}

// The reverse of the consistency flag: stored in the composite without telling a view. An unknown
// id is ignored.
void TData::AddSerieMaxCandle(const TDataSerieIdentifier& DataSerieID, bool bMaxCandle) {
  if (CompositeSerieRec* composite = FindComposite(DataSerieID)) composite->bMaxCandle = bMaxCandle;
}

}  // namespace velmar
