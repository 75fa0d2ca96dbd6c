// Indicator values, progress, thermometer readings and settlement prices on their way from the calculation thread:
// each producer, followed by its handler.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>

#include "assets/adjustment_data.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/indicator_catalogue.h"
#include "loaders/base_data_loader.h"
#include "loaders/loader_batches.h"
#include "logging/log.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// Keeps four pending lists between producers and handlers, and merges results while they wait. An
// Add method first looks for an entry with the same key and updates it in place, so a handler that
// falls behind finds the latest state and not one entry per call. The Process methods take entries
// off in bounded batches, look up the asset and pass the data to its indicator manager. Values
// wait in one of two shapes, a whole result or a run of rows starting at some bar, and the sign of
// nValueIndex decides which merge and delivery rules apply.
constexpr std::size_t c_nMostIndicatorGroups = 100;
constexpr TBatchLimits c_ProgressBatch{.nItems = 100, .nNanos = 100 * NanosPerMilli};
constexpr TBatchLimits c_ThermometerBatch{.nItems = 20};
constexpr TBatchLimits c_AdjustmentBatch{.nItems = 20};

// What a row holds for a line that has no value at that bar.
const double c_dMissingValue = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});

// Row entries carry the index of their first bar here and whole results carry -1, so a bar index
// given to the row path must not be negative.
bool IsWhole(const IndicatorResultRec& entry) { return entry.nValueIndex < 0; }

// A template because value, progress and thermometer records all share the pair nID and AssetID as
// their key.
template <class Entry>
bool SameIndicator(const Entry& entry, const TAssetIdentifier& AssetID, std::int32_t nID) {
  return entry.nID == nID && entry.AssetID == AssetID;
}

// Signed on purpose: PositionInLine subtracts counts, and its result has to be able to go below
// zero.
std::int64_t Count(const std::vector<double>& line) { return std::ssize(line); }

// Where the bar nItemIndex of line 0 lies in line i: the lines are aligned at their ends.
std::int64_t PositionInLine(const TDoubleListArray& Serie, std::size_t i, std::int32_t nItemIndex) {
  return std::int64_t{nItemIndex} + Count(Serie[i]) - Count(Serie[0]);
}

// Yields one value per line, so the row is as wide as Serie and stays empty when Serie has no
// lines.
std::vector<double> RowOf(const TDoubleListArray& Serie, std::int32_t nItemIndex) {
  std::vector<double> row;
  row.reserve(Serie.size());
  for (std::size_t i = 0; i < Serie.size(); ++i) {
    const std::int64_t position = PositionInLine(Serie, i, nItemIndex);
    // Both ends are tested because a shorter line gives negative positions for early bars. The
    // filler is a NaN, which never equals anything, so == cannot detect it.
    row.push_back(position >= 0 && position < Count(Serie[i]) ? Serie[i][static_cast<std::size_t>(position)]
                                                              : c_dMissingValue);
  }
  return row;
}

// What merging the values of one bar found, for the log lines that follow the lock.
struct TItemMerge {
  // Stays false when no waiting entry could take the bar; the caller then queues a new entry.
  bool bMerged = false;
  std::optional<std::size_t> nMismatchLines;  // the lines of the waiting whole result, when it had too few
};

// Tells the caller's walk how to go on: rmEnded stops it at once, rmMerged notes success and
// continues to older entries, rmGap leaves the entry untouched because bars are missing in
// between.
enum class TRowMerge { rmEnded, rmMerged, rmGap };

// A waiting whole result takes the bar's values line by line. A bar before the start of a line has no place in it.
void MergeIntoWhole(IndicatorResultRec& whole, const TDoubleListArray& Serie, bool bLastOnly, std::int32_t nItemIndex,
                    TItemMerge& merge) {
  for (std::size_t i = 0; i < Serie.size(); ++i) {
    const std::vector<double>& input = Serie[i];
    // An empty input line leaves the waiting line as it is.
    if (input.empty()) continue;
    if (i >= whole.Serie.size()) {
      // Recorded once, before the first resize, since later passes would see the size already
      // grown. With 1 waiting line and 3 incoming ones, the log reports 1 and not 2.
      if (!merge.nMismatchLines) merge.nMismatchLines = whole.Serie.size();
      whole.Serie.resize(i + 1);
      whole.Serie[i] = input;
      continue;
    }
    std::vector<double>& line = whole.Serie[i];
    const std::int64_t position = PositionInLine(Serie, i, nItemIndex);
    if (bLastOnly) {
      // The value is read from the full input line at the bar's position, but is stored in slot 0,
      // because a last-only result holds a single value per line.
      const double value = CheckedAt(input, position);
      if (line.empty()) {
        line.push_back(value);
      } else {
        line[0] = value;
      }
    } else if (position >= 0) {
      const double value = CheckedAt(input, position);
      // An existing bar is overwritten and the next one appended: with 50 values waiting, position
      // 49 replaces the last and position 50 extends the line.
      if (position < Count(line)) {
        line[static_cast<std::size_t>(position)] = value;
      } else {
        line.push_back(value);
      }
    }
  }
  merge.bMerged = true;
}

// Rows from nValueIndex on take the bar v: a repeated first bar replaces them all (unless the indicator is a robot's,
// which keeps its history of that bar), the next bar is appended, and an earlier bar cuts the rows after it.
TRowMerge MergeIntoRows(IndicatorResultRec& items, std::vector<double> row, std::int32_t v, bool bRobotIndicator) {
  const std::int64_t first = items.nValueIndex;
  // One past the last bar held: nValueIndex 10 with 3 rows covers bars 10 to 12, so end is 13. Bar
  // 13 is appended and bar 14 is a gap.
  const std::int64_t end = first + std::ssize(items.arCotacao);
  if (first == v && !bRobotIndicator) {
    items.arCotacao.clear();
    items.arCotacao.push_back(std::move(row));
    return TRowMerge::rmEnded;
  }
  if (end == v) {
    items.arCotacao.push_back(std::move(row));
    return TRowMerge::rmMerged;
  }
  if (v > end) return TRowMerge::rmGap;
  // For rows from bar 10 to 12, bar 11 gives k = 1: row 0 stays, row 1 is replaced and bar 12 is
  // dropped. Bar 8 lies before the start, so k is clamped to 0, one row remains and nValueIndex
  // moves down to 8.
  const auto k = static_cast<std::size_t>(std::max<std::int64_t>(v - first, 0));
  items.arCotacao.resize(k + 1);
  items.arCotacao[k] = std::move(row);
  items.nValueIndex = std::min(items.nValueIndex, v);
  return TRowMerge::rmMerged;
}

std::string IndicatorTypeName(IndicatorType type) {
  // Falls back to the type's own text when the catalogue has no row for it.
  const TIndicatorCatalogueRow* row = FindIndicator(type);
  return row ? row->strName : IndicatorTypeToStr(type);
}

}  // namespace

// Values.

void TBaseDataLoader::AddIndicatorSerieSafe(const TDataSerieIdentifier& DataSerieID, std::int32_t nMainID,
                                            std::int32_t nSGDBSize, bool bLastOnly, IndicatorType itIndType,
                                            const TDoubleListArray& Serie) {
  const TStopwatch watch;
  // Built before Edit is called, so the lines are copied without holding up other users of the
  // list.
  IndicatorResultRec whole{.AssetID = DataSerieID.AssetID, .nID = nMainID, .nValueIndex = -1};
  whole.Serie.reserve(Serie.size());
  whole.lstValidOffset.reserve(Serie.size());
  for (const std::vector<double>& line : Serie) {
    if (!bLastOnly) {
      whole.Serie.push_back(line);
    } else {
      whole.Serie.push_back(line.empty() ? std::vector<double>{} : std::vector<double>{line.back()});
    }
    // How far the line falls short of nSGDBSize: for 100, a line of 80 values gives 20, a
    // last-only value gives 99 and an empty line gives 100.
    whole.lstValidOffset.push_back(nSGDBSize - static_cast<std::int32_t>(whole.Serie.back().size()));
  }

  // A whole result supersedes everything that waits for its indicator, and takes the place of the first of it.
  m_lstPendingIndicatorSeries.Edit([&](auto& entries) {
    std::optional<std::size_t> place;
    // Walking from the back keeps indices valid, because the entry erased always lies behind i.
    // With matches at 1, 4 and 6, finding 4 erases 6, finding 1 erases 4, and the new result goes
    // into slot 1.
    for (std::size_t i = entries.size(); i-- > 0;) {
      if (!SameIndicator(entries[i], whole.AssetID, nMainID)) continue;
      if (place) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*place));
      place = i;
    }
    if (place) {
      entries[*place] = std::move(whole);
    } else {
      entries.push_back(std::move(whole));
    }
  });
  LogIfSlow(watch, c_nSlowItem - 1, [&] {
    return fmt::format("TBaseDataLoader.AddIndicatorSerieSafe: {} | [Full] | Indicator=\"{}\" MainID={}",
                       DataSerieID.ToString(), IndicatorTypeName(itIndType), nMainID);
  });
}

void TBaseDataLoader::AddIndicatorSerieItemSafe(const TAssetIdentifier& AssetID, std::int32_t nID, bool bRobotIndicator,
                                                bool bLastOnly, std::int32_t nItemIndex,
                                                const TDoubleListArray& Serie) {
  const TStopwatch watch;
  // Last-only entries use index 0 for whatever bar they hold, while the values themselves are
  // still read at nItemIndex.
  const std::int32_t v = bLastOnly ? 0 : nItemIndex;
  TItemMerge merge;
  const auto logMismatch = [&] {
    if (!merge.nMismatchLines) return;
    AppendLogError(
        "TBaseDataLoader.AddIndicatorSerieItemSafe: {} MainID={} | Serie Size Mismatch | Expected={} Actual={}",
        AssetID.ToString(), nID, Serie.size(), *merge.nMismatchLines);
  };
  try {
    m_lstPendingIndicatorSeries.Edit([&](auto& entries) {
      // Newest entry first. The walk does not stop at rmMerged, so one bar can update several row
      // entries of the same indicator.
      for (std::size_t i = entries.size(); i-- > 0;) {
        IndicatorResultRec& entry = entries[i];
        if (!SameIndicator(entry, AssetID, nID)) continue;
        if (IsWhole(entry)) {
          MergeIntoWhole(entry, Serie, bLastOnly, nItemIndex, merge);
          // A whole result absorbs the bar, so no separate entry is queued.
          return;
        }
        const TRowMerge rows = MergeIntoRows(entry, RowOf(Serie, nItemIndex), v, bRobotIndicator);
        if (rows == TRowMerge::rmEnded) return;
        merge.bMerged |= rows == TRowMerge::rmMerged;
      }
      if (merge.bMerged) return;
      // Reached when nothing waits for this indicator or when the entries found left a gap: with
      // bars 10 to 12 waiting, bar 15 starts an entry of its own.
      entries.push_back({.AssetID = AssetID, .nID = nID, .arCotacao = {RowOf(Serie, nItemIndex)}, .nValueIndex = v});
    });
  } catch (...) {
    // A merge that throws may already have found a mismatch, so it is logged before the exception
    // goes on to the caller.
    logMismatch();
    throw;
  }
  logMismatch();
  LogIfSlow(watch, c_nSlowItem, [&] {
    return fmt::format("TBaseDataLoader.AddIndicatorSerieItemSafe ({}) : ", TickerAndExchange(AssetID));
  });
}

void TBaseDataLoader::ProcessIndicatorSerie() {
  ++m_nProcessedSignal;
  const TResendOnExit resend(m_lstPendingIndicatorSeries);
  // Fixed once on entry, so results that arrive during the run cannot prolong it.
  const std::size_t limit = BatchSizeFor(m_lstPendingIndicatorSeries.Count(), c_nMostIndicatorGroups);
  for (std::size_t handled = 0; handled < limit; ++handled) {
    const TStopwatch pending;
    bool bCleared = false;
    auto group = m_lstPendingIndicatorSeries.Take([&](auto& entries) {
      // A whole result at the front is delivered alone, without collecting later entries for the
      // same indicator.
      if (!entries.empty() && IsWhole(entries.front())) {
        std::vector<IndicatorResultRec> alone;
        alone.push_back(std::move(entries.front()));
        entries.erase(entries.begin());
        return alone;
      }
      auto taken =
          TakeKeyGroup(entries, [](const auto& a, const auto& b) { return SameIndicator(b, a.AssetID, a.nID); });
      // A whole result that came later makes the items before it worthless.
      const auto latestWhole = std::ranges::find_if(taken.rbegin(), taken.rend(), IsWhole);
      if (latestWhole != taken.rend()) {
        // base() points one past the element found, so std::prev gives the whole result itself,
        // which is kept. From row, row, whole, row the first two go and whole, row remain.
        taken.erase(taken.begin(), std::prev(latestWhole.base()));
        bCleared = true;
      }
      return taken;
    });
    if (group.empty()) return;
    if (bCleared)
      AppendLogError("TBaseDataLoader.ProcessIndicatorSerie Clear List: {}", group.front().AssetID.ToString());
    DeliverIndicatorGroup(std::move(group), pending.ElapsedNanos());
  }
}

void TBaseDataLoader::DeliverIndicatorGroup(std::vector<IndicatorResultRec> group, std::int64_t nPendingNs) {
  const TStopwatch delivery;
  // Key, count and kind are copied out first, because the group is moved away before the log text
  // needs them.
  const TAssetIdentifier AssetID = group.front().AssetID;
  const std::int32_t nID = group.front().nID;
  const std::size_t nCount = group.size();
  const bool bWhole = std::ranges::any_of(group, IsWhole);
  TAsset* asset = GetAsset(AssetID);
  // The group has already left the pending list, so without an asset its values are dropped.
  if (!asset) return;
  asset->IndicatorManager().AddIndicatorSerie(std::move(group));
  const std::int64_t nDeliveryNs = delivery.ElapsedNanos();
  // Taking and delivering are judged together, so two moderate delays can add up to a logged one.
  // The indicator is looked up only past this point, purely for its name.
  if (nPendingNs + nDeliveryNs <= c_nSlowItem) return;
  const TIndicatorData* indicator = asset->IndicatorManager().FindIndicator(nID);
  if (!indicator) return;
  const std::string name = IndicatorTypeName(indicator->GetIndicatorType());
  const std::string text =
      bWhole ? fmt::format(
                   "TBaseDataLoader.ProcessIndicatorSerie ({}) Full: {} + | lstPending: {} | QuotesCount: {} | "
                   "lstQuotes: {}",
                   TickerAndExchange(AssetID), name, nPendingNs / NanosPerMicro, nCount, nDeliveryNs / NanosPerMicro)
             : fmt::format(
                   "TBaseDataLoader.ProcessIndicatorSerie ({}) {} | lstPending: {} | QuotesCount: {} | lstQuotes: {}",
                   TickerAndExchange(AssetID), name, nPendingNs / NanosPerMicro, nCount, nDeliveryNs / NanosPerMicro);
  AppendLogPerformance(text, PerformanceLogType::pltVelmar, nPendingNs + nDeliveryNs);
}

// Progress.

void TBaseDataLoader::AddIndicatorProgressSafe(const TAssetIdentifier& AssetID, std::int32_t nID,
                                               std::int32_t nProgress) {
  const TStopwatch watch;
  m_lstPendingIndicatorProgress.Edit([&](auto& entries) {
    bool bFound = false;
    for (IndicatorProgressRec& entry : entries) {
      if (!SameIndicator(entry, AssetID, nID)) continue;
      // Only the newest progress counts. The entry keeps its place in the queue, so frequent
      // updates do not push it back.
      entry.nProgress = nProgress;
      bFound = true;
    }
    if (!bFound) entries.push_back({.AssetID = AssetID, .nID = nID, .nProgress = nProgress});
  });
  LogIfSlow(watch, c_nSlowItem, [&] {
    return fmt::format("TBaseDataLoader.AddIndicatorProgressSafe ({}) : ", TickerAndExchange(AssetID));
  });
}

void TBaseDataLoader::ProcessIndicatorProgress() {
  const TResendOnExit resend(m_lstPendingIndicatorProgress);
  const TStopwatch run;
  // Stops at the item count or the time limit, whichever comes first. Time is checked between
  // items, so one slow item can still overrun it.
  for (std::size_t handled = 0; handled < c_ProgressBatch.nItems && run.ElapsedNanos() < c_ProgressBatch.nNanos;
       ++handled) {
    const std::optional<IndicatorProgressRec> progress = m_lstPendingIndicatorProgress.TakeFirst();
    if (!progress) return;
    const TStopwatch item;
    if (TAsset* asset = GetAsset(progress->AssetID)) {
      asset->IndicatorManager().AddIndicatorProgress(progress->nID, progress->nProgress);
    }
    LogIfSlow(item, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessIndicatorProgress ({}) : ", TickerAndExchange(progress->AssetID));
    });
  }
}

// Thermometer.

void TBaseDataLoader::AddMarketThermometer(const TAssetIdentifier& AssetID, std::int32_t nID, std::int32_t nMin,
                                           std::int32_t nMax, std::int32_t nLast) {
  const TStopwatch watch;
  m_lstPendingMarketThermometer.Edit([&](auto& entries) {
    bool bFound = false;
    for (IndicatorMarketThermometerRec& entry : entries) {
      if (!SameIndicator(entry, AssetID, nID)) continue;
      entry.nActual = nLast;
      // Compared by magnitude, so -8 replaces a waiting -5. Widening to 64 bits comes first
      // because the absolute value of the smallest 32-bit integer does not fit in 32 bits.
      if (std::abs(std::int64_t{nMax}) > std::abs(std::int64_t{entry.nMax})) entry.nMax = nMax;
      if (std::abs(std::int64_t{nMin}) < std::abs(std::int64_t{entry.nMin})) entry.nMin = nMin;
      bFound = true;
    }
    if (!bFound) entries.push_back({.AssetID = AssetID, .nID = nID, .nMax = nLast, .nMin = nLast, .nActual = nLast});
  });
  LogIfSlow(watch, c_nSlowItem, [&] {
    return fmt::format("TBaseDataLoader.AddMarketThermometer ({}) : Full : ", TickerAndExchange(AssetID));
  });
}

void TBaseDataLoader::ProcessIndicatorMktThermometer() {
  const TResendOnExit resend(m_lstPendingMarketThermometer);
  for (std::size_t handled = 0; handled < c_ThermometerBatch.nItems; ++handled) {
    const auto reading = m_lstPendingMarketThermometer.TakeFirst();
    if (!reading) return;
    const TStopwatch item;
    if (TAsset* asset = GetAsset(reading->AssetID)) {
      std::vector<IndicatorResultRec> alone;
      // The reading is dressed as a whole result, hence the -1, so that it can go through
      // AddIndicatorSerie like other values. The order actual, maximum, minimum is positional and
      // must match what the receiver reads.
      alone.push_back({.AssetID = reading->AssetID,
                       .nID = reading->nID,
                       .Serie = {{static_cast<double>(reading->nActual), static_cast<double>(reading->nMax),
                                  static_cast<double>(reading->nMin)}},
                       .nValueIndex = -1,
                       .lstValidOffset = {0, 1, 2}});
      asset->IndicatorManager().AddIndicatorSerie(std::move(alone));
    }
    LogIfSlow(item, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessIndicatorMktThermometer ({}) : ", TickerAndExchange(reading->AssetID));
    });
  }
}

// Settlement prices.

void TBaseDataLoader::AddAdjustmentDataSafe(const TAssetIdentifier& AssetID, bool bPreview, double dPrice) {
  const TStopwatch watch;
  m_lstPendingAdjustmentData.Edit([&](auto& entries) {
    // The key is the asset alone, so at most one price waits per asset.
    const auto waiting = std::ranges::find(entries, AssetID, &AdjustmentDataResultRec::AssetID);
    if (waiting == entries.end())
      return entries.push_back({.AssetID = AssetID, .dAdjust = dPrice, .bPreview = bPreview});
    // Price and preview flag are replaced together, so a waiting price never carries the flag of
    // an earlier one.
    waiting->dAdjust = dPrice;
    waiting->bPreview = bPreview;
  });
  LogIfSlow(watch, c_nSlowItem,
            [&] { return fmt::format("TBaseDataLoader.AddAdjustmentDataSafe ({}) : ", TickerAndExchange(AssetID)); });
}

void TBaseDataLoader::ProcessAdjustmentData() {
  ++m_nProcessedSignal;
  const TResendOnExit resend(m_lstPendingAdjustmentData);
  for (std::size_t handled = 0; handled < c_AdjustmentBatch.nItems; ++handled) {
    const auto adjustment = m_lstPendingAdjustmentData.TakeFirst();
    if (!adjustment) return;
    const TStopwatch item;
    if (TAsset* asset = GetAsset(adjustment->AssetID)) {
      // The manager may have no adjustment data, in which case the price taken off the list is
      // dropped.
      if (TAdjustmentData* data = asset->IndicatorManager().AdjustmentData()) {
        data->NewAdjustmentData(adjustment->dAdjust, adjustment->bPreview);
      }
    }
    LogIfSlow(item, c_nSlowItem, [&] {
      return fmt::format("TBaseDataLoader.ProcessAdjustmentData ({}) : ", TickerAndExchange(adjustment->AssetID));
    });
  }
}

}  // namespace velmar
