// How a change travels: to the calculation views over the series, to the series built on it, and, as owned copies,
// to the connector thread. Bars close by the arrival of the next one or, on the time-based levels, by a timer.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "calc/calc_asset_quote.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "model/market/serie_item_texts.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "series/bar_building.h"
#include "series/calc_adjust_asset.h"
#include "series/custom_data_serie.h"

#include <utility>

namespace velmar {
namespace {

// Work of 500 ms or longer gets a performance line in NotificaNewData, NotificaDataSeries and
// OnNewData; handing items to the connector thread has the tighter bound of 30 ms.
constexpr std::int64_t c_nSlowReportNs = 500 * NanosPerMilli;
constexpr std::int64_t c_nSlowHandOverNs = 30 * NanosPerMilli;
// Beyond this many changed items the connector thread gets a full copy.
constexpr std::int32_t c_nMaxItemsHandedOver = 10'000;
// While a long download runs, nothing is copied until the series is this big and this old.
constexpr std::int32_t c_nLoadingItemsToHandOver = 1'001;
// Compared with a strict >, so a difference of exactly 2 seconds still counts as too young.
constexpr std::int64_t c_nLoadingSecondsToHandOver = 2;
// A derived series rebuilds whole rather than take more base items one by one.
constexpr std::int32_t c_nMaxPendingBaseItems = 20'000;
constexpr std::int64_t c_nMsPerDay = 86'400'000;
// 4,294,967,295 ms is about 49.7 days, less than a bar of eight weeks lasts, so
// UpdateCandleCloseInterval has to split such waits.
constexpr std::uint32_t c_nMaxTimerInterval = std::numeric_limits<std::uint32_t>::max();

// Index 7 of 5 items becomes 4, and a negative index becomes 0. An empty series gives 0 as well,
// which is no readable position there, so check the count before fetching an item.
std::int32_t ClampIndex(std::int32_t nIndex, std::int32_t nCount) { return std::max(std::min(nIndex, nCount - 1), 0); }

// The levels whose bars a burst of base items may rebuild whole.
bool RebuildsWholeOnBursts(TSerieLevel level) {
  // The range test leans on the declaration order of TSerieLevel: a level inserted between
  // lvAggressor and lvSecond would join the whole rebuilds without a change here.
  return level == TSerieLevel::lvTrade || level == TSerieLevel::lvBookMap ||
         (level >= TSerieLevel::lvAggressor && level <= TSerieLevel::lvSecond);
}

}  // namespace

// The series itself.

void TCustomDataSerie::NotificaNewData(std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem) {
  // The order matters. The variant of the series that is shown gets updated first, because that
  // step decides which series and which index the rest is told about. The connector thread, the
  // views and the derived series then hear of that index, not of nIndex.
  if (!m_DataSerie) return AppendLogError("TCustomDataSerie.NotificaNewData: {} | DataSerie is nil", ToString());
  const TStopwatch total;
  std::int32_t c = ClampIndex(nIndex, m_DataSerie->Count());
  TPageDataSerie* serie = m_DataSerie.get();
  const TStopwatch after;
  // Declared at method level because pOldItem is pointed at its bytes below and is still read by
  // the last call, NotificaDataSeries.
  TSerieItem oldAsShown;
  if (m_DataSerieID.IsDailyOrLonger()) {
    const std::int32_t changed = ProcessExtendedHoursDailyQuotes(c, action);
    if (m_DataSerieModifiedDaily) serie = m_DataSerieModifiedDaily.get();
    c = ClampIndex(changed, serie->Count());
    oldAsShown = OldItemAsShown(pOldItem);
    pOldItem = oldAsShown.Bytes();
  } else if (UsesModifiedSerie()) {
    // A failed rebuild must not swallow the change: the handler reports it and falls back to the
    // plain series, so the listeners are still told.
    Guarded(
        [&] {
          const std::int32_t changed = m_bIsCMEGroup ? BuildElectronicSerie(c, action) : BuildModifiedSerie(c, action);
          serie = m_DataSerieModified.get();
          c = ClampIndex(changed, serie->Count());
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(this, fmt::format("TCustomDataSerie.NotificaNewData: {} | "
                                                              "CopyQuotesToNoAfter | {} / {} | {}",
                                                              ToString(), c, ChangeActionToStr(action), error));
          serie = m_DataSerie.get();
        });
  }
  const std::int64_t nAfterNs = after.ElapsedNanos();
  // The remembered quote survives just a change behind it: with index 40 remembered, an item added
  // at 41 keeps it and one at 40 drops it. Edits, deletions, insertions and full changes may shift
  // or replace items, so they drop it regardless of position.
  if (c == 0 || m_nLastAccessedIndex >= c ||
      IsOneOf(action, TDataChangeAction::caEdited, TDataChangeAction::caDeleted, TDataChangeAction::caInserted,
              TDataChangeAction::caFull)) {
    ResetLastAccessedQuote();
  }
  const TStopwatch main;
  NotifyMain(*serie, c, action);
  const std::int64_t nMainNs = main.ElapsedNanos();
  const TStopwatch series;
  {
    // Views and their listeners may read the earlier version while they hear of the change.
    struct TOldItemScope {
      TByteSpan& Slot;
      TByteSpan Saved;
      // Restoring in the destructor also covers a view that throws, and a notification nested
      // inside another gives the outer one its old item back.
      ~TOldItemScope() { Slot = Saved; }
    } scope{m_pNotifiedOldItem, std::exchange(m_pNotifiedOldItem, pOldItem)};
    RefreshViews(c, action);
  }
  // A derived series answers in OnNewData, which ends in its own NotificaNewData, so a change
  // works its way down through series built on series.
  NotificaDataSeries(*serie, c, action, pOldItem, false);
  const std::int64_t nSeriesNs = series.ElapsedNanos();
  if (total.ElapsedNanos() >= c_nSlowReportNs) {
    LogCalcPerformance(fmt::format("TCustomDataSerie.NotificaNewData: {} | {}/{} | After={} Series={} Main={}",
                                   ToString(), c, serie->Count(), MicrosecondsToLogText(nAfterNs),
                                   MicrosecondsToLogText(nSeriesNs), MicrosecondsToLogText(nMainNs)),
                       total.ElapsedNanos());
  }
}

// A view over several assets follows the item, since its own index means something else.
void TCustomDataSerie::RefreshViews(std::int32_t c, TDataChangeAction action) {
  ForEachView([&](IPriceSerieView& view, std::size_t) {
    if (c == 0 || view.AssetID() == m_DataSerieID.AssetID) {
      view.RefreshData(false, c, action, 0);
    } else {
      view.RefreshData(false, GetQuoteID(c), action, 0);
    }
  });
}

// The connector thread.

std::shared_ptr<TPageDataSerie> TCustomDataSerie::CloneForMain(TPageDataSerie& serie) {
  std::unique_ptr<TPageDataSerie> clone;
  // A failed clone asks the daemon for a rebuild and continues with an empty series, so callers
  // get a usable object either way. The base trade series names the asset's last quote in that
  // request; other series send a default identifier.
  if (!serie.Clone("", serie.DataSerieID(), clone)) {
    TQuoteIdentifier from;
    if (const TCalcAssetQuote* quote = m_Data.ParentQuote(); quote && IsBaseTradeSerie()) from = quote->LastQuoteID();
    if (TCalcDaemon* daemon = g_CalcDaemon) daemon->SendRebuildRequest(m_DataSerieID, from);
  }
  if (!clone) clone = std::make_unique<TPageDataSerie>("", serie.DataSerieID(), nullptr);
  m_bClonedToMain = true;
  // These two markers record what the connector thread holds. NotifyMain measures its next
  // hand-over from them, so they must be set together with the copy.
  if (clone->Count() == 0) {
    m_nLastNotifiedIndex = 0;
    m_qidLastNotified = TQuoteIdentifier::Invalid();
  } else {
    m_nLastNotifiedIndex = clone->Count() - 1;
    m_qidLastNotified = clone->QuoteIDOf(clone->Last());
  }
  return clone;
}

void TCustomDataSerie::SendFullCopy(TPageDataSerie& serie, std::string_view strEmptyTag) {
  std::shared_ptr<TPageDataSerie> copy = CloneForMain(serie);
  if (copy->Count() == 0) {
    AppendLogCalc("TCustomDataSerie.NotifyMain: {} | {} | Length=0", ToString(), strEmptyTag);
  } else {
    AppendLogCalc("TCustomDataSerie.NotifyMain: {} | AddQuoteSerieSafe | Length={} Last={}", ToString(), copy->Count(),
                  m_qidLastNotified.ToString());
  }
  // The copy is moved away here, which is why its length is logged beforehand. Without a loader it
  // is dropped, although CloneForMain has already moved the markers.
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddQuoteSerieSafe(m_DataSerieID, std::move(copy));
}

void TCustomDataSerie::NotifyMain(TPageDataSerie& serie, std::int32_t nIndex, TDataChangeAction action) {
  const std::int32_t count = serie.Count();
  const bool bAlwaysLive = IsBaseTradeSerie() || m_DataSerieID.IsBookMapSerie();
  const bool bBigAndOld =
      count >= c_nLoadingItemsToHandOver && SecondsBetween(Now(), m_dtCreated) > c_nLoadingSecondsToHandOver;
  // While history loads, changes are held back unless the series is live by nature, a refresh of
  // the modified series was asked for, or it is big and old enough. For example, a minute series
  // of 500 items waits, while one of 1,001 items that is over 2 seconds old goes through.
  if (!(m_bInUseByMain && nIndex >= 0 && count > 0 &&
        (bAlwaysLive || !m_bUpdating || m_bModifiedSerieRefresh || bBigAndOld))) {
    // An empty series is announced once even when the test above holds it back; CloneForMain sets
    // m_bClonedToMain, which stops a repeat.
    if (!m_bClonedToMain && count == 0) return SendFullCopy(serie, "AddQuoteSerieSafe2");
    if ((nIndex == 0 || action == TDataChangeAction::caFull) && count > 1) {
      AppendLogError(
          "TCustomDataSerie.NotifyMain: {} | Not Notified Full | InUseByMain={} ClonedToMain={} Count={} "
          "Start={} AddedType={} Updating={}",
          ToString(), BoolToLogText(m_bInUseByMain), BoolToLogText(m_bClonedToMain), count, nIndex,
          ChangeActionToStr(action), BoolToLogText(m_bUpdating));
    }
    return;
  }
  const TStopwatch stopwatch;
  // The flag is good for one hand-over: it lets this one pass during an update and is then spent.
  m_bModifiedSerieRefresh = false;
  // Single items need a copy on the other side to apply to. With 12,000 items, a change at 2,000
  // leaves exactly 10,000 to send and still goes as items, while one at 1,999 sends a full copy. A
  // change at index 0 goes as items just for a series of at most one item, and not for a deletion.
  const bool bItems = action != TDataChangeAction::caFull && m_bClonedToMain &&
                      count - nIndex <= c_nMaxItemsHandedOver &&
                      (nIndex != 0 || (count <= 1 && action != TDataChangeAction::caDeleted));
  if (!bItems) {
    SendFullCopy(serie, "AddQuoteSerieSafe1");
    return LogCalcPerformance(
        fmt::format("TCustomDataSerie.NotifyMain: {} | Clone | LastIndex={}", ToString(), m_nLastNotifiedIndex),
        std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  }
  if (m_nLastNotifiedIndex < 0) {
    TExceptionObject::SilentException(
        this, fmt::format("TCustomDataSerie.NotificaMain: {} | Notified item before full", ToString()));
    m_nLastNotifiedIndex = 0;
  } else if (m_nLastNotifiedIndex + 1 < nIndex) {
    AppendLogCalc("TCustomDataSerie.NotifyMain: {} | Descarrilhou | Last={} at index {} Current={} at index {}",
                  ToString(), m_qidLastNotified.ToString(), m_nLastNotifiedIndex,
                  serie.QuoteIDOf(serie.GetItem(nIndex)).ToString(), nIndex);
  }
  // Only what changed travels, and what was skipped since the last hand-over.
  const std::int32_t start = std::min(m_nLastNotifiedIndex + 1, nIndex);
  // With 10 as the last index handed over, a change at 14 starts at 11 and brings the skipped
  // items along; with 20, a change at 18 starts at 18 and sends the tail again. The index must lie
  // below count, or the reserved size would wrap around when cast to unsigned.
  std::vector<TSerieItem> lstItems;
  lstItems.reserve(static_cast<std::size_t>(count - start));
  for (std::int32_t i = start; i < count; ++i) {
    const TByteSpan item = serie.GetItem(i);
    lstItems.push_back(m_DataSerieID.CloneItem(item));
    m_nLastNotifiedIndex = i;
    m_qidLastNotified = serie.QuoteIDOf(item);
  }
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddQuoteSerieItemSafe(m_DataSerieID, std::move(lstItems), false, start);
  }
  if (const std::int64_t elapsed = stopwatch.ElapsedNanos(); elapsed >= c_nSlowHandOverNs) {
    LogCalcPerformance(
        fmt::format("TCustomDataSerie.NotifyMain: {} | Items | LastIndex={}", ToString(), m_nLastNotifiedIndex),
        elapsed);
  }
}

// The series built on this one.

void TCustomDataSerie::NotificaDataSeries(TPageDataSerie& serie, std::int32_t nIndex, TDataChangeAction action,
                                          TByteSpan pOldItem, bool bBaseNotify) {
  if (!m_DataSerie) return AppendLogError("TCustomDataSerie.NotificaDataSeries: {} | DataSerie is nil", ToString());
  // An empty series tells its listeners nothing, so a series that has just been cleared stays
  // silent here until it holds items again.
  if (m_DataSerie->Count() == 0) return;
  const std::int32_t d = ClampIndex(nIndex, serie.Count());
  // Closes go out before the listeners hear of the data, so a view has been told that a bar is
  // finished by the time derived series react to the next one.
  NotifyClosedCandles();
  const auto details = [&](const IDataSerieNotifiable& listener) {
    return fmt::format("Start={} Count={} Type={} | Notified={}", d, serie.Count(), ChangeActionToStr(action),
                       listener.ToString());
  };
  // A listener may leave during its call; the one that takes its place is told next.
  for (std::size_t i = 0; i < m_lstNotifiable.size();) {
    IDataSerieNotifiable* listener = m_lstNotifiable[i];
    const TStopwatch stopwatch;
    const bool ok = Guarded(
        [&] {
          // In a base notification, a listener that is not local gets BaseSerieReceived, and just
          // while it waits for it. Local listeners take the change through OnNewData in both
          // modes.
          if (bBaseNotify && !listener->IsLocal()) {
            if (listener->WaitingBaseSerie()) listener->BaseSerieReceived();
          } else {
            listener->OnNewData(*this, d, action, pOldItem);
          }
        },
        [&](const std::string& error) {
          const std::string text = fmt::format("TCustomDataSerie.NotificaDataSeries: {} | Error={} | {}", ToString(),
                                               error, details(*listener));
          // A listener that throws is taken off the list. The call may have reordered the list
          // before failing, so the slot is checked first and the pointer is searched for
          // otherwise. The index stays put afterwards, since the next listener has moved into this
          // slot.
          if (i < m_lstNotifiable.size() && m_lstNotifiable[i] == listener) {
            m_lstNotifiable.erase(m_lstNotifiable.begin() + static_cast<std::ptrdiff_t>(i));
          } else {
            std::erase(m_lstNotifiable, listener);
          }
          AppendLogError(text);
          TExceptionObject::SilentException(this, text);
        });
    if (!ok) continue;
    if (const std::int64_t elapsed = stopwatch.ElapsedNanos(); elapsed >= c_nSlowReportNs || d == 0) {
      LogCalcPerformance(fmt::format("TCustomDataSerie.NotificaDataSeries: {} | {}", ToString(), details(*listener)),
                         std::max<std::int64_t>(elapsed, 1));
    }
    // With A, B, C in the list and B being told, A may leave: slot 1 then holds C, the comparison
    // fails, and C is told next instead of being skipped.
    if (i < m_lstNotifiable.size() && m_lstNotifiable[i] == listener) ++i;
  }
}

// The base series changed.
void TCustomDataSerie::OnNewData(TCustomDataSerie& Sender, std::int32_t nIndex, TDataChangeAction action,
                                 TByteSpan pOldItem) {
  // While this series loads its own history, changes of the base are ignored. Otherwise the base
  // change is turned into the first index that changed here, and NotificaNewData is called for
  // this series with that index.
  if (m_bUpdating) return;
  if (!m_DataSerie) return AppendLogError("TCustomDataSerie.OnNewData: {} | DataSerie is nil", ToString());
  const TStopwatch stopwatch;
  TPageDataSerie* base = Sender.GetSerie();
  const std::int32_t nBaseCount = base ? base->Count() : 0;
  const std::string prefix = "TCustomDataSerie.OnNewData: " + ToString();
  const TDataserieAdjustType type = GetAdjustFactor();
  const auto clearOwn = [&] {
    m_DataSerie->Clear();
    ResetLastAccessedQuote();
  };
  // Stays -1 when nothing is to be told from here. That includes the branches that call
  // CreateSerieValues, because the request path sends its own notifications.
  std::int32_t r = -1;
  bool bFull = false;
  // With 50,000 base items, a change at 29,000 leaves 21,000 to take in, over the limit of 20,000,
  // so the burst levels start afresh. An empty series takes this way at any level.
  if (m_bHasData && (m_DataSerie->Count() == 0 ||
                     (nBaseCount - nIndex > c_nMaxPendingBaseItems && RebuildsWholeOnBursts(m_DataSerieID.Level)))) {
    clearOwn();
    CreateSerieValues(false);
    AppendLogCalc(prefix + " | Full 1");
    bFull = true;
  } else {
    switch (action) {
      case TDataChangeAction::caAdded:
        // The loop below takes in base items ahead of their own notifications. When such a
        // notification arrives later, adding the item again would count it twice, so the bars are
        // rebuilt from it instead.
        if (HasTakenIn(nIndex)) {
          r = RebuildSerie(nIndex);
          break;
        }
        r = CreateSerieValuesAddTrade(nIndex, {}, type);
        if (!m_bIsTemporalSerie) ReportClosedUpTo(GetSize() - 2);
        // Base items that arrived meanwhile.
        for (std::int32_t i = nIndex + 1; i < nBaseCount; ++i) {
          // Keeps the lowest index touched, where a negative result means no bar changed: results
          // of -1, 7 and 6 leave r at 6, and listeners refresh from there.
          const std::int32_t changed = CreateSerieValuesAddTrade(i, {}, type);
          if (changed >= 0 && (r < 0 || changed < r)) r = changed;
        }
        break;
      case TDataChangeAction::caEdited: r = EditSerieValues(nIndex, pOldItem, type); break;
      case TDataChangeAction::caInserted: r = InsertSerieValues(nIndex, pOldItem); break;
      case TDataChangeAction::caDeleted: r = DeleteSerieValues(nIndex, pOldItem); break;
      default:
        // Actions without a case of their own, caNothing among them, arrive here too. Bars already
        // built can be kept just for caFull with an index inside the base.
        bFull = true;
        if (action == TDataChangeAction::caFull && nIndex >= 0 && nIndex < nBaseCount) {
          const TQuoteIdentifier qid = base->QuoteIDOf(base->GetItem(nIndex));
          // If this series starts before the changed base item, its earlier bars still hold and
          // the rebuild begins at that item. Otherwise nothing built so far can be relied on, and
          // the history is requested anew.
          if (m_bCreatedLocal || (m_DataSerie->Count() > 0 && qid > GetFirstQuoteID())) {
            r = RebuildSerie(nIndex);
          } else {
            clearOwn();
            CreateSerieValues(false);
          }
          AppendLogCalc(prefix + " | Full 3");
        } else {
          clearOwn();
          if (m_bCreatedLocal) {
            CreateSerieValuesLocally();
            r = 0;
          } else {
            CreateSerieValues(false);
          }
          AppendLogCalc(prefix + " | Full 2");
        }
    }
  }
  const std::int64_t elapsed = stopwatch.ElapsedNanos();
  if (elapsed >= c_nSlowReportNs ||
      IsOneOf(action, TDataChangeAction::caDeleted, TDataChangeAction::caInserted, TDataChangeAction::caFull)) {
    std::string line =
        fmt::format("{} | Full={} Type={} Base={}/{} Processed={} | Modified={}/{}", prefix, BoolToLogText(bFull),
                    ChangeActionToStr(action), nIndex, nBaseCount, nBaseCount - nIndex, r, GetSize());
    // The old item may be empty or of a smaller type, so its size is checked before its bytes are
    // read as an IntraSignal.
    if (pOldItem.size() >= sizeof(IntraSignal))
      line += " | OldQuote=" + IntraSignalToStr(ItemAs<IntraSignal>(pOldItem));
    LogCalcPerformance(line, std::max<std::int64_t>(elapsed, 1));
  }
  if (r >= 0) NotificaNewData(r, TDataChangeAction::caNothing);
}

bool TCustomDataSerie::WaitingBaseSerie() const {
  return m_bWaitForBaseSerie && m_qidLastTrade.IsValid() && !m_qidLastTrade.IsNull();
}

void TCustomDataSerie::BaseSerieReceived() {
  // The bars are rebuilt from the last trade this series knew, once the base contains it. If the
  // base does not, nothing is rebuilt, yet the wait still ends and the series is reported
  // consistent.
  if (std::int32_t index = -1; m_BaseDataSerie && m_BaseDataSerie->IndexOf(m_qidLastTrade, index)) {
    const TStopwatch stopwatch;
    const std::int32_t r = RebuildSerie(index);
    NotificaNewData(r, TDataChangeAction::caFull);
    m_qidLastTrade = TQuoteIdentifier::Invalid();
    LogCalcPerformance(fmt::format("TCustomDataSerie.BaseSerieReceived: {} | Base={} / {} Notify={} / {} | ",
                                   ToString(), index, m_BaseDataSerie->GetSize(), r, GetSize()),
                       std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  }
  m_bWaitForBaseSerie = false;
  NotificaDataConsistent();
}

// Candle closes.

void TCustomDataSerie::NotificaCandleClose(std::int32_t nIndexClosed) {
  // ReportClosedUpTo moves its marker on even when this returns early, so a view that subscribes
  // late is not told of bars that closed before.
  if (!m_lstCloseSGDB) return;
  // A view may stop wanting closes, or take another off, while it is told: the others are still told once each.
  const std::vector<IPriceSerieView*> views = *m_lstCloseSGDB;
  for (IPriceSerieView* view : views) {
    // The snapshot may hold a view that has left and been destroyed since, so the pointer is
    // compared with the live list before it is used.
    if (m_lstCloseSGDB && std::ranges::find(*m_lstCloseSGDB, view) != m_lstCloseSGDB->end()) {
      view->NotifyCandleClose(nIndexClosed);
    }
  }
}

void TCustomDataSerie::ReportClosedUpTo(std::int32_t nLast) {
  // From a marker of 4, a call with 7 reports 5, 6 and 7. If the series has shrunk and nLast is
  // lower, nothing is reported but the marker moves back, so bars that grow again are reported
  // again.
  for (std::int32_t i = m_nLastClosedIndex + 1; i <= nLast; ++i) NotificaCandleClose(i);
  m_nLastClosedIndex = nLast;
}

void TCustomDataSerie::NotifyClosedCandles() {
  if (!m_bIsTemporalSerie && GetSerie()) ReportClosedUpTo(GetSize() - 2);
}

void TCustomDataSerie::AddCandleCloseSGDB(IPriceSerieView* SGDB) {
  if (!m_lstCloseSGDB) {
    m_lstCloseSGDB.emplace();
    if (m_bIsTemporalSerie) StartCandleCloseTimer();
  }
  if (std::ranges::find(*m_lstCloseSGDB, SGDB) == m_lstCloseSGDB->end()) m_lstCloseSGDB->push_back(SGDB);
}

void TCustomDataSerie::RemoveCandleCloseSGDB(const IPriceSerieView* SGDB) {
  if (!m_lstCloseSGDB) return;
  if (const auto found = std::ranges::find(*m_lstCloseSGDB, SGDB); found != m_lstCloseSGDB->end()) {
    m_lstCloseSGDB->erase(found);
  }
  if (!m_lstCloseSGDB->empty()) return;
  // The last view to leave stops the timer and removes the list itself. AddCandleCloseSGDB takes a
  // missing list as its sign to start the timer, so an empty list left behind would keep it off.
  SetCloseTimerEnabled(false);
  m_lstCloseSGDB.reset();
  if (TCalcDaemon* daemon = g_CalcDaemon; daemon && IsReplay()) daemon->RemoveReplaySyncNotifiable(this);
}

// An enabled timer follows the asset's trading state, which moves the close of a session.
void TCustomDataSerie::SetCloseTimerEnabled(bool bEnabled) {
  m_tmrClose.SetEnabled(bEnabled);
  TCalcAssetQuote* quote = m_Data.ParentQuote();
  if (!quote) return;
  if (bEnabled) {
    quote->AddStateSubscriber(this);
  } else {
    quote->RemoveStateSubscriber(this);
  }
}

void TCustomDataSerie::StartCandleCloseTimer() {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (IsReplay()) {
    if (daemon) daemon->AddReplaySyncNotifiable(this);
    UpdateCandleCloseInterval(true);
    SetCloseTimerEnabled(daemon && daemon->ReplayClock().bRunning);
  } else {
    UpdateCandleCloseInterval(true);
    // A level without a time unit yields an interval of 0, and the timer then stays off. In a
    // replay it runs just while the replay clock does; OnReplaySync switches it on later.
    SetCloseTimerEnabled(m_tmrClose.Interval() != 0);
  }
  // The last bar is still open. With 10 bars the marker is 8, and the first tick raises it to 9
  // and reports that bar.
  m_nLastClosedIndex = GetSize() - 2;
}

// A timer that was cut to the longest interval only runs on to the real close.
void TCustomDataSerie::OnCandleCloseTimer() {
  // Read before the update below overwrites it. A capped wait has not reached the close, so the
  // rest is computed and nothing is reported. In a replay an uncapped tick takes the full period
  // next, while live ticks measure again from the clock.
  const bool bCapped = m_bCloseIntervalCapped;
  UpdateCandleCloseInterval(!IsReplay() || bCapped);
  if (bCapped) return;
  NotificaCandleClose(++m_nLastClosedIndex);
}

void TCustomDataSerie::UpdateCandleCloseInterval(bool bRecompute) {
  const TDateTime clock = ServerClock();
  const TMarketSession session = m_Asset.GetMarketSession(clock, false);
  // A minute or second bar ends on the grid that the bars step on, from the whole hour of the open.
  TDateTime anchor = TimeBarsAnchor(session);
  const auto [year, month, day] = DecodeDate(clock);
  (void)day;
  std::int64_t unit = 0;
  switch (m_DataSerieID.Level) {
    case TSerieLevel::lvSecond: unit = 1'000; break;
    case TSerieLevel::lvMinute: unit = 60'000; break;
    case TSerieLevel::lvDay: unit = c_nMsPerDay; break;
    case TSerieLevel::lvWeek: unit = 7 * c_nMsPerDay; break;
    case TSerieLevel::lvMonth: unit = DaysInAMonth(year, month) * c_nMsPerDay; break;
    case TSerieLevel::lvYear: unit = (IsLeapYear(year) ? 366 : 365) * c_nMsPerDay; break;
    default: break;
  }
  // Days and weeks count from the Monday of the week; months and years from their first day.
  if (m_DataSerieID.Level == TSerieLevel::lvMonth) {
    anchor = EncodeDate(year, month, 1);
  } else if (m_DataSerieID.Level == TSerieLevel::lvYear) {
    anchor = EncodeDate(year, 1, 1);
  } else if (m_DataSerieID.IsDailyOrLonger()) {
    anchor = StartOfTheWeek(anchor);
  }
  const std::int64_t period = unit * m_DataSerieID.Offset;
  std::int64_t interval = period;
  if (bRecompute && period > 0) {
    // A 5-minute bar has a period of 300,000 ms. With the anchor at 09:00 and the clock at
    // 09:12:30, 750,000 ms have passed, the remainder is 150,000, and the timer fires at 09:15.
    // The test for a positive period also keeps a level without a unit from dividing by zero.
    const std::int64_t m = MilliSecondsBetween(anchor, clock) % period;
    interval = period - m;
    // A day closes with its session.
    if (m_DataSerieID.Level == TSerieLevel::lvDay) {
      // The interval so far runs to midnight. For one-day bars closing at 18:00, 15:00 gives 9
      // hours less 6, so 3. At 20:00 it gives 4 less 6; the negative result gains a day and
      // becomes 22 hours, the next close.
      interval -= c_nMsPerDay - MilliSecondOfTheDay(session.GetCloseTime());
      if (interval < 0) interval += m_DataSerieID.Offset * c_nMsPerDay;
    }
  }
  if (const TCalcDaemon* daemon = g_CalcDaemon; daemon && IsReplay() && daemon->ReplayClock().dSpeed > 0) {
    // At four times the speed, 300,000 ms of market time pass in 75,000 ms on the timer.
    interval = Round(static_cast<double>(interval) / daemon->ReplayClock().dSpeed);
  }
  // Recorded before the clamp hides it: eight weeks are 4,838,400,000 ms, more than the timer can
  // hold, and OnCandleCloseTimer must know that its tick is not the close.
  m_bCloseIntervalCapped = interval > std::int64_t{c_nMaxTimerInterval};
  const auto milliseconds = static_cast<std::uint32_t>(std::clamp<std::int64_t>(interval, 0, c_nMaxTimerInterval));
  if (m_tmrClose.Interval() != milliseconds) m_tmrClose.SetInterval(milliseconds);
}

void TCustomDataSerie::ResetCandleCloseTimerInterval() {
  // A stopped timer needs nothing, because the interval is computed again before it is switched
  // on.
  if (m_tmrClose.Enabled()) UpdateCandleCloseInterval(true);
}

void TCustomDataSerie::OnReplaySync(TDateTime, bool bPlaying, double) {
  // The timer stops first, since a jump or a pause makes its remaining wait meaningless. When play
  // resumes, bars passed in the meantime are reported before the new wait is computed and started.
  SetCloseTimerEnabled(false);
  if (!bPlaying) return;
  ReportClosedUpTo(GetSize() - 2);
  UpdateCandleCloseInterval(true);
  SetCloseTimerEnabled(true);
}

void TCustomDataSerie::AssetStateChange(TCustomAssetQuote&, TTickerState a_tsPrevious) {
  const TCalcAssetQuote* quote = m_Data.ParentQuote();
  if (!quote || !m_tmrClose.Enabled() || m_tmrClose.Interval() == 0) return;
  const TTickerState state = quote->TickerState();
  // The states are compared by ordinal, so reordering TTickerState would change which of them move
  // the close.
  if (state == a_tsPrevious || !IsOneOf(Ord(state), 0, 4, 14)) return;
  AppendLogCalc("TCustomDataSerie.AssetStateChange: {}", ToString());
  UpdateCandleCloseInterval(true);
}

// Progress and consistency.

void TCustomDataSerie::NotificaProgress(std::int32_t nProgress) {
  if (nProgress == 100) m_nDownloadProgress = 100;
  // Download counts for 80 percent and processing for 20: a download at 50 with nProgress at 30
  // gives 46. At nProgress 100 the download is set to 100 first, so the sum reaches exactly 100.
  const auto p = static_cast<std::int32_t>(Round(m_nDownloadProgress * 0.8 + nProgress * 0.2));
  if (m_bInUseByMain) {
    if (TBaseDataLoader* loader = g_DataLoader) loader->AddQuoteSerieProgressSafe(m_DataSerieID, p);
    if (m_bFirstNotifyProgress || p >= 100) {
      LogCalcPerformance(fmt::format("TCustomDataSerie.NotificaProgress: {} | Progress={}", ToString(), p));
      m_bFirstNotifyProgress = false;
    }
  }
  ForEachView([&](IPriceSerieView& view, std::size_t) { view.OnNewProgress(p); });
  m_nLoadingProgress = nProgress;
  // Bars that came with the history are marked as closed without being reported one by one.
  if (nProgress >= 100) m_nLastClosedIndex = GetSize() - 2;
}

void TCustomDataSerie::NotificaDataConsistent() {
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddQuoteSerieConsistentSafe(m_DataSerieID, true);
  ForEachView([&](IPriceSerieView& view, std::size_t i) {
    // Each view is guarded by itself, so one that throws does not keep the others from learning of
    // the consistency.
    Guarded([&] { view.RefreshConsistency(true); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(
                  this, fmt::format("TCustomDataSerie.NotificaDataConsistent: {} | {} Error={}", ToString(), i, error));
            });
  });
}

void TCustomDataSerie::NotifyNeedRefresh() {
  // -1 means no refresh is pending. The index is cleared after the notification, so it stays
  // pending if that throws.
  if (m_nNeedRefresh == -1) return;
  NotificaNewData(m_nNeedRefresh, TDataChangeAction::caAdded);
  m_nNeedRefresh = -1;
}

void TCustomDataSerie::RefreshData() {
  ForEachView([](IPriceSerieView& view, std::size_t) { view.RefreshData(); });
}

// Lists.

void TCustomDataSerie::AddNotifiable(IDataSerieNotifiable* a_Notifiable) {
  if (a_Notifiable && std::ranges::find(m_lstNotifiable, a_Notifiable) == m_lstNotifiable.end()) {
    m_lstNotifiable.push_back(a_Notifiable);
  }
  m_dtRelease = 0;
}

void TCustomDataSerie::RemoveNotifiable(const IDataSerieNotifiable* a_Notifiable) {
  if (const auto found = std::ranges::find(m_lstNotifiable, a_Notifiable); found != m_lstNotifiable.end()) {
    m_lstNotifiable.erase(found);
  }
}

void TCustomDataSerie::AddSGDB(IPriceSerieView* SGDB) {
  // No duplicate check is made, and RemoveSGDB erases one entry, so additions and removals must be
  // paired.
  m_lstSGDB.insert(m_lstSGDB.begin(), SGDB);
  SGDB->RefreshConsistency(m_bConsistent);
  m_dtRelease = 0;
  RefreshFrequency();
}

void TCustomDataSerie::RemoveSGDB(const IPriceSerieView* SGDB) {
  if (const auto found = std::ranges::find(m_lstSGDB, SGDB); found != m_lstSGDB.end()) m_lstSGDB.erase(found);
  RefreshFrequency();
}

std::int32_t TCustomDataSerie::GetSGDBSubscriberCount() const {
  // The connector thread counts as one subscriber: two views plus the connector give 3.
  return static_cast<std::int32_t>(m_lstSGDB.size()) + (m_bInUseByMain ? 1 : 0);
}

void TCustomDataSerie::SetInUseByMain(bool a_bValue) {
  if (a_bValue == m_bInUseByMain) return;
  AppendLogCalc("TCustomDataSerie.SetInUseByMain: {} | InUseByMain={}", ToString(), BoolToLogText(a_bValue));
  m_bInUseByMain = a_bValue;
}

void TCustomDataSerie::AddQuotesMainSafe(std::string_view a_strSource) {
  // Rebuilds the shown variant from index 0, picked as in NotificaNewData, and sends it directly,
  // past the tests in NotifyMain. Marking the series as in use afterwards lets later changes
  // follow through NotifyMain.
  TPageDataSerie* serie = m_DataSerie.get();
  if (m_DataSerieID.IsDailyOrLonger()) {
    ProcessExtendedHoursDailyQuotes(0, TDataChangeAction::caFull);
    if (m_DataSerieModifiedDaily) serie = m_DataSerieModifiedDaily.get();
  } else if (UsesModifiedSerie()) {
    if (m_bIsCMEGroup) {
      BuildElectronicSerie(0, TDataChangeAction::caFull);
    } else {
      BuildModifiedSerie(0, TDataChangeAction::caFull);
    }
    if (m_DataSerieModified) serie = m_DataSerieModified.get();
  }
  if (!serie) return;
  std::shared_ptr<TPageDataSerie> copy = CloneForMain(*serie);
  AppendLogCalc("TCustomDataSerie.AddQuotesMainSafe: {} | From={}{}", ToString(), a_strSource, FirstLastQuoteText());
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddQuoteSerieSafe(m_DataSerieID, std::move(copy));
  SetInUseByMain(true);
}

void TCustomDataSerie::EndUpdate() {
  m_bUpdating = false;
  if (!IsBaseDailySerie()) return;
  if (TCalcAdjustAsset* adjust = m_Data.AdjustAsset()) adjust->SendAdjusts(true);
  if (TCalcAssetQuote* quote = m_Data.ParentQuote()) quote->UpdateHistory();
}

}  // namespace velmar
