/*
 * Keeps two lists of listeners for a series, calculations ordered by priority and listeners for
 * closed bars, and carries each change to them one listener at a time. New data, progress and
 * consistency go through one shared walk, which drops a listener whose call fails and ends by
 * carrying out scheduled removals. Empty data and bar closes have loops of their own, with the
 * same handling of failures. Progress and consistency are stored in the object before the walk
 * starts, so a listener that asks the series back sees the new state. The market session is cached
 * in the object and looked up again only when the cursor's date no longer fits it.
 */
#include "series/custom_calc_sgdb.h"

#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/subscriber_list.h"
#include "loaders/calc_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowNewDataNs = 100 * NanosPerMilli;

std::string NameOf(const ICalcSGDBNotifiable* a_Notifiable) {
  // This text stays as the name when the class lookup fails, so a listener is still registered,
  // only with a less useful name in the log. The name is taken once at registration, and later log
  // lines need not call the listener for it.
  std::string name = "[Error] NotObject";
  Guarded([&] { name = GetInterfaceClassName(a_Notifiable); }, [](const std::string&) {});
  return name;
}

}  // namespace

TCustomCalcSGDB::TCustomCalcSGDB() { m_MarketSession.nBolsa = ' '; }

TCustomCalcSGDB::~TCustomCalcSGDB() = default;

// Built afresh on each call from the virtual level, offset and factor, which are pure in this
// class. It therefore needs a fully constructed derived object and must not be reached from this
// class's constructor or destructor.
TDataSerieIdentifier TCustomCalcSGDB::GetDataSerieID() {
  return TDataSerieIdentifier(m_AssetID, GetLevel(), GetOffset(), GetFactor());
}

// Listeners.

void TCustomCalcSGDB::AddNotifiable(ICalcSGDBNotifiable* a_Notifiable, std::int32_t a_nPriority) {
  Guarded(
      [&] {
        TSGDBNotifiable record{a_Notifiable, a_nPriority, NameOf(a_Notifiable)};
        // One pass both finds the insertion point and clears null entries on the way. Null entries
        // behind that point stay until a later pass, which is why the walks test for null as well.
        std::size_t i = 0;
        while (i < m_lstNotifiable.size()) {
          if (!m_lstNotifiable[i].Notifiable) {
            m_lstNotifiable.erase(m_lstNotifiable.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
          }
          // Stopping only at a strictly greater number puts a newcomer behind its equals, so
          // listeners of one priority are told in the order they registered. With priorities 1, 3,
          // 3, 5, a new 3 passes indexes 0 to 2, stops at the 5 and is inserted at index 3.
          if (m_lstNotifiable[i].nPriority > a_nPriority) break;
          ++i;
        }
        m_lstNotifiable.insert(m_lstNotifiable.begin() + static_cast<std::ptrdiff_t>(i), std::move(record));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomCalcSGDB.AddNotifiable: {} | ERROR={}", GetDataSerieID().ToString(), error));
      });
}

void TCustomCalcSGDB::RemoveNotifiable(const ICalcSGDBNotifiable* a_Notifiable, bool a_bUpdateRemoveList) {
  Guarded(
      [&] {
        // Removes each entry of this listener, so one that was added twice is gone after a single
        // call. Null entries go too.
        std::erase_if(m_lstNotifiable, [&](const TSGDBNotifiable& entry) {
          return !entry.Notifiable || entry.Notifiable == a_Notifiable;
        });
        if (a_bUpdateRemoveList) {
          std::erase_if(m_lstRemoveNotifiable,
                        [&](const ICalcSGDBNotifiable* entry) { return !entry || entry == a_Notifiable; });
        }
        // Runs after the erase, so the frequency is worked out from the listeners that remain. It
        // also runs when nothing matched.
        RefreshFrequency();
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomCalcSGDB.RemoveNotifiable: {} | ERROR={}", GetDataSerieID().ToString(), error));
      });
}

void TCustomCalcSGDB::ScheduleNotifiableRemoval(ICalcSGDBNotifiable* a_Notifiable) {
  // Kept free of duplicates, so asking twice leaves one pending removal. The listener stays in the
  // main list until the removal is carried out and can still be called until then, so it must stay
  // alive.
  if (std::ranges::find(m_lstRemoveNotifiable, a_Notifiable) == m_lstRemoveNotifiable.end()) {
    m_lstRemoveNotifiable.push_back(a_Notifiable);
  }
}

void TCustomCalcSGDB::RemoveScheduled(std::string_view strName) {
  if (m_lstRemoveNotifiable.empty()) return;
  // A listener may schedule another removal while it is removed; those wait for the next walk.
  std::vector<ICalcSGDBNotifiable*> lstRemove = std::exchange(m_lstRemoveNotifiable, {});
  for (const ICalcSGDBNotifiable* entry : lstRemove) {
    // The false leaves the pending list alone: this batch has already been taken out of it, and
    // what it holds now was scheduled during this loop.
    const bool bRemoved = Guarded([&] { RemoveNotifiable(entry, false); },
                                  [&](const std::string& error) {
                                    TExceptionObject::SilentException(
                                        this, fmt::format("{}: {} | {}", strName, GetDataSerieID().ToString(), error));
                                  });
    if (!bRemoved) break;
  }
}

// The walk stays at a position whose listener left during its call, since the next one now lies there.
template <class Call, class Failed>
void TCustomCalcSGDB::ForEachNotifiable(std::string_view strName, Call&& call, Failed&& failed) {
  // The call returns true to move on and false to look at the same index again. The size is read
  // anew on each pass, because a call may add or remove listeners.
  std::size_t i = 0;
  while (i < m_lstNotifiable.size()) {
    const std::size_t count = m_lstNotifiable.size();
    // A copy, not a reference: the call may insert into or erase from the vector, which would
    // leave a reference dangling, and the entry is still needed afterwards for the log text and
    // for the match by pointer.
    const TSGDBNotifiable entry = m_lstNotifiable[i];
    bool bAdvance = true;
    Guarded([&] { bAdvance = call(entry, i, count); },
            [&](const std::string& error) {
              // Reported before the erase. The index then stays put, so that the listener that
              // moves into the freed place is not skipped.
              failed(entry, error);
              bAdvance = false;
              EraseFailedListener(m_lstNotifiable, i,
                                  [&](const TSGDBNotifiable& each) { return each.Notifiable == entry.Notifiable; });
            });
    if (bAdvance) ++i;
  }
  // Done only after the loop, so that scheduled removals do not shift the positions the loop is
  // counting through.
  RemoveScheduled(strName);
}

// A calculator that waits for data hears only of a change from the start or of a complete one. On trades of an
// offset of 0 or less the others hear of every change but one from the start.
bool TCustomCalcSGDB::HearsNewData(const ICalcSGDBNotifiable& a_Notifiable, std::int32_t a_nStart,
                                   TDataChangeAction a_atType) {
  // A listener that is not an indicator result gets each change, whatever its start or kind.
  if (!a_Notifiable.IsIndicatorResult()) return true;
  if (a_Notifiable.WaitingForNewData()) return a_nStart == 0 || a_atType == TDataChangeAction::caFull;
  // On the trade level with offset 0, a change from index 0 is held back while one from index 7
  // passes. With offset 5, or on another level, both pass.
  return a_nStart != 0 || GetLevel() != TSerieLevel::lvTrade || GetOffset() > 0;
}

void TCustomCalcSGDB::NotificaNewData(std::int32_t a_nStart, std::int32_t, TDataChangeAction a_atType,
                                      std::int32_t a_nExtra) {
  // A negative start counts as the beginning. This must come before the filter, which compares
  // with exactly 0: a start of -1 reaches a waiting listener as 0 instead of being filtered out.
  a_nStart = std::max(a_nStart, 0);
  ForEachNotifiable(
      "TCustomCalcSGDB.NotificaNewData",
      [&](const TSGDBNotifiable& entry, std::size_t i, std::size_t count) {
        if (!entry.Notifiable || !HearsNewData(*entry.Notifiable, a_nStart, a_atType)) return true;
        // Read before the new data is delivered, because the listener may leave during that call
        // and must not be touched afterwards without the check below.
        const bool bIndicator = entry.Notifiable->IsIndicatorResult();
        const TStopwatch stopwatch;
        entry.Notifiable->OnNewData(*this, a_nStart, a_atType, a_nExtra);
        // The listener is used again only if it still stands at its position. The order of the
        // tests matters: the bounds check guards the index, and the pointer comparison guards the
        // call on the listener. Indicator results must also agree to full progress; the others get
        // it without being asked.
        if (i < m_lstNotifiable.size() && m_lstNotifiable[i].Notifiable == entry.Notifiable &&
            (!bIndicator || entry.Notifiable->CanNotifyFullProgress())) {
          entry.Notifiable->FullProgress();
        }
        // The time covers both the data call and the full progress call, including whatever work
        // the listener does inside them. From 100 ms on, the listener is named in the performance
        // log.
        if (const std::int64_t ns = stopwatch.ElapsedNanos(); ns >= c_nSlowNewDataNs) {
          LogCalcPerformance(fmt::format("TCustomCalcSGDB.NotificaNewData: {} | Notifiable={} Start={}",
                                         GetDataSerieID().ToString(), entry.strName, a_nStart),
                             ns);
        }
        // A shorter list means that a listener left during the call. With three listeners and the
        // one at index 1 leaving, the size falls from 3 to 2 and the index stays 1, where the
        // former third now lies.
        return m_lstNotifiable.size() >= count;
      },
      [&](const TSGDBNotifiable& entry, const std::string& error) {
        const std::string text = fmt::format("TCustomCalcSGDB.NotificaNewData: {} | OBJECT={} ERROR={}",
                                             GetDataSerieID().ToString(), entry.strName, error);
        AppendLogError(text);
        TExceptionObject::SilentException(this, text);
      });
}

// The listeners that wait for data get a complete change from the start, and wait no more; so does a CSV export
// when the request was for history.
void TCustomCalcSGDB::NotifyEmptyData(bool bNotifyCSV) {
  std::size_t i = 0;
  while (i < m_lstNotifiable.size()) {
    const TSGDBNotifiable entry = m_lstNotifiable[i];
    const bool bDone = Guarded(
        [&] {
          // A null entry counts as done, so the loop steps over it.
          if (!entry.Notifiable) return;
          if (entry.Notifiable->IsIndicatorResult() && entry.Notifiable->WaitingForNewData()) {
            // The data comes first and the waiting ends after it. If the data call fails, the
            // waiting flag is not cleared and the listener is dropped from the list.
            entry.Notifiable->OnNewData(*this, 0, TDataChangeAction::caFull, 0);
            entry.Notifiable->StopWaitingForNewData();
          } else if (bNotifyCSV && entry.Notifiable->IsCSVExport()) {
            entry.Notifiable->OnNewData(*this, 0, TDataChangeAction::caFull, 0);
          }
        },
        [&](const std::string& error) {
          const std::string strClass = entry.Notifiable ? " Class=" + entry.strName : std::string(" Class=NIL");
          TExceptionObject::SilentException(
              this, fmt::format("TCustomCalcSGDB.NotifyEmptyData: nIndex={}{} Exception=\"{}\"", i, strClass, error));
        });
    if (bDone) {
      ++i;
    } else {
      EraseFailedListener(m_lstNotifiable, i,
                          [&](const TSGDBNotifiable& each) { return each.Notifiable == entry.Notifiable; });
    }
  }
}

void TCustomCalcSGDB::NotificaNewProgress() {
  ForEachNotifiable(
      "TCustomCalcSGDB.NotificaNewProgress",
      [&](const TSGDBNotifiable& entry, std::size_t, std::size_t) {
        // The member is read at each call, so if a listener changes the progress during the walk,
        // those after it get the newer value.
        if (entry.Notifiable) entry.Notifiable->OnNewProgress(m_nLoadingProgress);
        return true;
      },
      [&](const TSGDBNotifiable&, const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TCustomCalcSGDB.NotificaNewProgress: {} | ERROR={}",
                                                            GetDataSerieID().ToString(), error));
      });
}

void TCustomCalcSGDB::NotificaDataConsistent() {
  ForEachNotifiable(
      "TCustomCalcSGDB.NotificaDataConsistent",
      [&](const TSGDBNotifiable& entry, std::size_t, std::size_t) {
        if (entry.Notifiable) entry.Notifiable->OnDataConsistent(*this, m_bConsistent);
        return true;
      },
      [&](const TSGDBNotifiable&, const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TCustomCalcSGDB.NotificaDataConsistent: {} | ERROR={}",
                                                            GetDataSerieID().ToString(), error));
      });
}

void TCustomCalcSGDB::OnNewProgress(std::int32_t nProgress) {
  m_nLoadingProgress = nProgress;
  NotificaNewProgress();
}

void TCustomCalcSGDB::FullProgress() {
  // Makes repeated calls cheap: new data asks for full progress again and again, but only the
  // first call below 100 walks the listeners.
  if (m_nLoadingProgress >= 100) return;
  m_nLoadingProgress = 100;
  NotificaNewProgress();
}

void TCustomCalcSGDB::RefreshConsistency(bool bConsistent) {
  // Only a real change is logged and passed on, so listeners may take each call as a switch of
  // state.
  if (bConsistent == m_bConsistent) return;
  m_bConsistent = bConsistent;
  AppendLogVelmar("TCustomCalcSGDB.RefreshConsistency: Consistent={} AssetID={} Level={} Offset={} Factor={}",
                  BoolToLogText(bConsistent), m_AssetID.ToString(), LevelToDisplayStr(GetLevel()), GetOffset(),
                  GetFactor());
  NotificaDataConsistent();
}

// Bar closes.

void TCustomCalcSGDB::AddCandleCloseNotifiable(ICandleCloseNotifiable* a_Notifiable) {
  // The list exists only while somebody listens, since its presence is what tells callers whether
  // bar closes are of interest. It is created here on the first registration and dropped again
  // when the last listener is removed.
  if (!m_lstCandleCloseNotifiable) m_lstCandleCloseNotifiable.emplace();
  if (std::ranges::find(*m_lstCandleCloseNotifiable, a_Notifiable) == m_lstCandleCloseNotifiable->end()) {
    m_lstCandleCloseNotifiable->push_back(a_Notifiable);
  }
}

void TCustomCalcSGDB::RemoveCandleCloseNotifiable(const ICandleCloseNotifiable* a_Notifiable) {
  if (!m_lstCandleCloseNotifiable) return;
  auto& list = *m_lstCandleCloseNotifiable;
  if (const auto it = std::ranges::find(list, a_Notifiable); it != list.end()) list.erase(it);
  if (list.empty()) m_lstCandleCloseNotifiable.reset();
}

void TCustomCalcSGDB::NotifyCandleClose(std::int32_t nClosedIndex) {
  std::size_t i = 0;
  // The presence is tested on each pass because a listener may remove itself during its call, and
  // when it was the last one the whole list is gone.
  while (m_lstCandleCloseNotifiable && i < m_lstCandleCloseNotifiable->size()) {
    auto& list = *m_lstCandleCloseNotifiable;
    ICandleCloseNotifiable* listener = list[i];
    const bool bDone = Guarded([&] { listener->OnCandleClose(*this, nClosedIndex); },
                               [&](const std::string& error) {
                                 TExceptionObject::SilentException(
                                     this, fmt::format("TCustomCalcSGDB.NotificaCandleClose : ERROR={}", error));
                               });
    if (bDone) {
      // After a failure the list may no longer exist either, hence the second test before erasing
      // from it.
      ++i;
    } else if (m_lstCandleCloseNotifiable) {
      EraseFailedListener(*m_lstCandleCloseNotifiable, i,
                          [&](const ICandleCloseNotifiable* each) { return each == listener; });
    }
  }
}

// Sessions and frequency.

TMarketSession TCustomCalcSGDB::GetMarketSession() {
  TCalcDaemon* daemon = g_CalcDaemon;
  // Without the calculation daemon there is no session source, so the last known session is
  // returned unchanged.
  if (!daemon) return m_MarketSession;
  const TDateTime date = GetDate();
  TCustomAfterDateManager& sessions = daemon->AssetManager().AfterManager();
  if (IsDailyOrLongerLevel(GetLevel())) {
    // Daily and longer bars are matched by the session's market date, while shorter levels ask
    // whether the moment lies inside the session. In both cases the cached session is reused while
    // it fits, which spares a lookup on each cursor step.
    if (date != m_MarketSession.dtMarket) {
      sessions.GetSessionForDateMarket(m_AssetID.nBolsa, m_MarketSession, m_AssetID.strTicker, date);
    }
  } else if (!m_MarketSession.IsInSession(date)) {
    sessions.GetSession(m_AssetID.nBolsa, m_MarketSession, m_AssetID.strTicker, date);
  }
  return m_MarketSession;
}

void TCustomCalcSGDB::SetCurrentFrequency(TFrequencySerieUpdate Value) {
  if (Value == m_fsuCurrentFrequency) return;
  AppendLogVelmar("TCustomCalcSGDB.RefreshFrequency: {} | [Change] | OldFrequency={} NewFrequency={}",
                  GetDataSerieID().ToString(), FrequencySerieUpdateToStr(m_fsuCurrentFrequency),
                  FrequencySerieUpdateToStr(Value));
  m_fsuCurrentFrequency = TFrequencySerieUpdate::fsuRealTime;
  RefreshFrequency();
}

}  // namespace velmar
