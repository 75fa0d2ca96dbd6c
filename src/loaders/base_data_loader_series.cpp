// Price series, their progress and their flags on the way from the calculation thread.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "core/guarded.h"
#include "loaders/asset_data.h"
#include "loaders/base_data_loader.h"
#include "loaders/loader_batches.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMostSeries = 200;
constexpr std::size_t c_nMostProgress = 100;
constexpr TBatchLimits c_FlagBatch{.nItems = 20};

// What folding items into a waiting series has to say once the store's lock is released.
struct TFoldOutcome {
  int nDeleted = 0;
  std::string strRefusal;
};

// Cuts the waiting series back to nStartQuote and appends the new items there. With 10 quotes held
// and 3 items for index 8, indexes 9 and 8 are deleted and the series ends with 11.
TFoldOutcome FoldIntoSerie(TPageDataSerie& serie, const SerieResultRec& items) {
  TFoldOutcome outcome;
  // Runs from the end so that no deletion shifts an index still to come. A negative start is
  // raised to 0 here and empties the series.
  for (int index = serie.Count() - 1; index >= std::max(items.nStartQuote, 0); --index) {
    serie.Delete(index);
    ++outcome.nDeleted;
  }
  // An empty list is a plain cut. Items that would leave a gap, such as index 12 on a series of
  // 10, are not added, and neither are items with a negative start.
  if (items.nStartQuote != serie.Count() || items.lstQuotes.empty()) return outcome;

  if (serie.Count() > 0) {
    const TQuoteIdentifier first = serie.QuoteIDOf(items.lstQuotes.front().Bytes());
    // New items must be strictly later than the last one kept; an equal ID is refused too. Quotes
    // deleted above stay deleted.
    if (const TQuoteIdentifier last = serie.QuoteIDOf(serie.Last()); first <= last) {
      outcome.strRefusal = fmt::format("Adicionando item menor no final {} NewItem={} LastItem={}",
                                       items.DataSerieID.ToString(), first.ToString(), last.ToString());
      return outcome;
    }
  }
  for (const TSerieItem& item : items.lstQuotes) serie.Add(item.Bytes());
  return outcome;
}

// Keeps the waiting items that lie before the newer start and puts the newer ones after them.
// Waiting 5 items from 100 and newer 2 from 103 keep 100 to 102 and end as 5 items; a newer start
// of 98 keeps none and moves the start to 98.
void FoldIntoItems(SerieResultRec& waiting, SerieResultRec& newer) {
  const auto before = static_cast<std::size_t>(std::max(newer.nStartQuote - waiting.nStartQuote, 0));
  // Limited by the present size, since resize would otherwise pad the list with empty items.
  waiting.lstQuotes.resize(std::min(before, waiting.lstQuotes.size()));
  waiting.nStartQuote = std::min(waiting.nStartQuote, newer.nStartQuote);
  std::ranges::move(newer.lstQuotes, std::back_inserter(waiting.lstQuotes));
}

template <class Store, class Value>
void SendLatest(Store& store, std::string_view producer, const TDataSerieIdentifier& id, Value value) {
  const TStopwatch watch;
  store.Send(id, {id, value});
  LogIfSlow(watch, c_nSlowItem, [&] { return fmt::format("TBaseDataLoader.{} {} : ", producer, id.ToString()); });
}

}  // namespace

void TBaseDataLoader::AddQuoteSerieSafe(const TDataSerieIdentifier& a_DataSerieID,
                                        std::shared_ptr<TPageDataSerie> a_Serie) {
  const TStopwatch watch;
  // The series must not be null. Its parent link is cut before the series is put up for the other
  // thread.
  a_Serie->SetParent(nullptr);
  // A whole series supersedes whatever waits for it, so earlier items are taken out first and not
  // folded in. Items that come while it waits are folded into it by AddQuoteSerieItemSafe.
  m_lstPendingQuoteSeries.Extract(a_DataSerieID);
  m_lstPendingQuoteSeries.Send(
      a_DataSerieID, {.DataSerieID = a_DataSerieID, .Serie = std::move(a_Serie), .dtDelay = GetNanoTickCount()});
  LogIfSlow(
      watch, c_nSlowItem, [&] { return "TBaseDataLoader.AddQuoteSerieSafe: " + a_DataSerieID.ToString(); },
      PerformanceLogType::pltCalc);
}

void TBaseDataLoader::AddQuoteSerieItemSafe(const TDataSerieIdentifier& a_DataSerieID,
                                            std::vector<TSerieItem> a_lstQuotes, bool a_bDuringChecksum,
                                            std::int32_t a_nItemIndex) {
  const TStopwatch watch;
  // A lone empty item only cuts short what waits.
  if (a_lstQuotes.size() == 1 && !a_lstQuotes.front()) {
    // With nothing waiting there is nothing to cut. Otherwise the cleared list goes on with its
    // index, and the fold deletes from there without adding.
    if (!m_lstPendingQuoteSeries.Contains(a_DataSerieID)) return;
    a_lstQuotes.clear();
  }

  constexpr std::string_view where = "TBaseDataLoader.AddQuoteSerieItemSafe : ";
  SerieResultRec items{.DataSerieID = a_DataSerieID,
                       .lstQuotes = std::move(a_lstQuotes),
                       .nStartQuote = a_nItemIndex,
                       .DuringChecksum = a_bDuringChecksum,
                       .dtDelay = GetNanoTickCount()};
  TFoldOutcome outcome;
  GuardedSilent(where, [&] {
    m_lstPendingQuoteSeries.Send(a_DataSerieID, std::move(items), [&](SerieResultRec& waiting, SerieResultRec& newer) {
      // A waiting record holds either a whole series or loose items, and the presence of Serie
      // decides which way to fold.
      if (!waiting.Serie) return FoldIntoItems(waiting, newer);
      outcome = FoldIntoSerie(*waiting.Serie, newer);
    });
  });

  if (!outcome.strRefusal.empty()) TExceptionObject::SilentException(this, std::string(where) + outcome.strRefusal);
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowItem || outcome.nDeleted > 100) {
    AppendLogPerformance(
        fmt::format("TBaseDataLoader.AddQuoteSerieItemSafe {} Del:{}", a_DataSerieID.ToString(), outcome.nDeleted),
        PerformanceLogType::pltVelmar, elapsed);
  }
}

void TBaseDataLoader::UnloadSerieQuotes(const TDataSerieIdentifier& a_DataSerieID) {
  const TStopwatch watch;
  // What is taken out here is destroyed when the function ends, after the log line, so the logged
  // time does not include freeing it.
  const auto dropped = m_lstPendingQuoteSeries.Extract(a_DataSerieID);
  AppendLogPerformance(fmt::format("TBaseDataLoader.UnloadSerieQuotes: {} | Found={} Full={}", a_DataSerieID.ToString(),
                                   BoolToLogText(dropped.has_value()), BoolToLogText(dropped && dropped->Serie)),
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void TBaseDataLoader::ProcessQuoteSerie() {
  ++m_nProcessedSignal;
  const TStopwatch run;
  const std::size_t pending = m_lstPendingQuoteSeries.Count();
  const TBatchLimits limits{std::min(pending, c_nMostSeries), NanosPerSecond};

  TDataSerieIdentifier last;
  // Times two things in turn: getting a record out of the store, then delivering it. Each restart
  // marks the change.
  TStopwatch step;
  bool bFirst = true;
  const std::size_t handled = DrainBatch(m_lstPendingQuoteSeries, limits, [&](SerieResultRec& result) {
    // Copied, as kind is read below, because the result is moved into DeliverSerieResult before
    // the last log lines need them.
    last = result.DataSerieID;
    LogIfSlow(step, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessQuoteSerie Aquire Item{} Aquire Time= {}segs Pending List= {}",
                         last.ToString(), FloatToStr(static_cast<double>(step.ElapsedNanos()) / NanosPerSecond),
                         pending);
    });

    step.Restart();
    const char* kind = result.Serie ? "Full" : "Item";
    // The log flag is true for the first record of a run and false for the rest.
    const bool bLog = bFirst;
    bFirst = false;
    GuardedSilent("TBaseDataLoader.ProcessQuoteSerie : ", [&] { DeliverSerieResult(std::move(result), bLog); });
    LogIfSlow(step, 200 * NanosPerMilli, [&] {
      return fmt::format("TBaseDataLoader.ProcessQuoteSerie : AddQuoteSerie : {} : {}", last.ToString(), kind);
    });
    step.Restart();
  });

  // A run is logged when it took over half a second or reached the ceiling of 200, at which point
  // more may be waiting.
  if (const std::int64_t elapsed = run.ElapsedNanos(); elapsed > 500 * NanosPerMilli || handled == c_nMostSeries) {
    AppendLogPerformance(fmt::format("TBaseDataLoader.ProcessQuoteSerie : AddQuoteSerie {} Loop: {} Pending List= {}",
                                     last.ToString(), handled, pending),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TBaseDataLoader::DeliverSerieResult(SerieResultRec result, bool bLog) {
  // The move happens on the path that returns, so the error line below still finds the ID intact.
  if (TData* data = DataOfSerie(result.DataSerieID)) return data->AddQuoteSerie(std::move(result), bLog);
  AppendLogError("TBaseDataLoader.ProcessQuoteSerie: [NotFound] | Data=nil {}", result.DataSerieID.ToString());
}

// Null when the asset is not held and also when it has no data. DeliverSerieResult logs that as an
// error; the progress and flag handlers skip the record silently.
TData* TBaseDataLoader::DataOfSerie(const TDataSerieIdentifier& a_DataSerieID) const {
  const TAsset* asset = FindHeldAsset(a_DataSerieID.AssetID);
  return asset ? asset->Data() : nullptr;
}

void TBaseDataLoader::AddQuoteSerieProgressSafe(const TDataSerieIdentifier& a_DataSerieID, std::int32_t nProgress) {
  SendLatest(m_lstPendingQuoteSerieProgress, "AddQuoteSerieProgressSafe", a_DataSerieID, nProgress);
}

void TBaseDataLoader::ProcessQuoteSerieProgress() {
  const TBatchLimits limits{BatchSizeFor(m_lstPendingQuoteSerieProgress.Count(), c_nMostProgress)};
  DrainBatch(m_lstPendingQuoteSerieProgress, limits, [&](const QuoteSerieProgressRec& record) {
    const TStopwatch watch;
    if (TData* data = DataOfSerie(record.DataSerieID))
      data->AddQuoteSerieProgress(record.DataSerieID, record.nProgress);
    LogIfSlow(watch, c_nSlowItem,
              [&] { return "TBaseDataLoader.ProcessQuoteSerieProgress " + record.DataSerieID.ToString(); });
  });
}

void TBaseDataLoader::AddQuoteSerieConsistentSafe(const TDataSerieIdentifier& a_DataSerieID, bool bConsistent) {
  SendLatest(m_lstPendingSerieConsistent, "AddQuoteSerieConsistentSafe", a_DataSerieID, bConsistent);
}

void TBaseDataLoader::ProcessSerieConsistent() {
  DrainBatch(m_lstPendingSerieConsistent, c_FlagBatch, [&](const TDataSerieRefreshConsistent& record) {
    const TStopwatch watch;
    if (TData* data = DataOfSerie(record.DataSerieID)) data->AddSerieConsistent(record.DataSerieID, record.Consistent);
    LogIfSlow(watch, c_nSlowItem,
              [&] { return "TBaseDataLoader.ProcessSerieConsistent " + record.DataSerieID.ToString(); });
  });
}

void TBaseDataLoader::AddQuoteSerieMaxCandleSafe(const TDataSerieIdentifier& a_DataSerieID, bool bMaxCandle) {
  SendLatest(m_lstPendingSerieMaxCandle, "AddQuoteSerieMaxCandleSafe", a_DataSerieID, bMaxCandle);
}

void TBaseDataLoader::ProcessSerieMaxCandle() {
  DrainBatch(m_lstPendingSerieMaxCandle, c_FlagBatch, [&](const TDataSerieRefreshMaxCandle& record) {
    const TStopwatch watch;
    if (TData* data = DataOfSerie(record.DataSerieID)) data->AddSerieMaxCandle(record.DataSerieID, record.MaxCandle);
    LogIfSlow(watch, c_nSlowItem,
              [&] { return "TBaseDataLoader.ProcessSerieMaxCandle " + record.DataSerieID.ToString(); });
  });
}

void TBaseDataLoader::NotifyNoMoreHistory(const TDataSerieIdentifier& a_DataSerieID) {
  m_mhNoMoreHistory.Send(a_DataSerieID);
}

void TBaseDataLoader::ProcessRecvdHistory(TMessage& Message) {
  const auto [AssetID, bIsIPO] = Message.Take<TAssetIdentifier, bool>();
  const TAsset* asset = FindHeldAsset(AssetID);
  if (!asset || !asset->Data()) return;
  // Set before the history is marked as received, so code that sees that mark finds the IPO flag
  // already in place.
  asset->Data()->SetIsIPO(bIsIPO);
  asset->Data()->SetRecvdHistory(true);
}

// Nothing on this side waits for the end of a history.
void TBaseDataLoader::ProcessNoMoreHistory() { m_mhNoMoreHistory.Clear(); }

}  // namespace velmar
