/*
 * Tells registered listeners about a view's events and keeps the market session under the cursor
 * up to date. The Notifica methods share one guarded, timed walk over the priority-ordered list,
 * which drops a listener that raises and, at its end, carries out the removals scheduled
 * meanwhile. Frequency subscribers have their own list and a backward walk. The session getters
 * keep one session in displayed time and one in exchange time, and ask the global data loader for
 * another only when the cursor's date no longer fits.
 */
#include "series/custom_sgdb.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/subscriber_list.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

// The thresholds are inclusive: a new-data call of exactly 200 ms is logged, one of 199 ms is not.
constexpr std::int64_t c_nSlowNewDataNs = 200 * NanosPerMilli;
constexpr std::int64_t c_nSlowEventNs = 500 * NanosPerMilli;

}  // namespace

// The sessions can't be loaded here, because the reload needs the cursor's date and the level,
// which are pure virtual until a derived view exists. The getters load them on first use if the
// date doesn't fit.
TCustomSGDB::TCustomSGDB(TFrequencySerieUpdate)
    : m_MarketSession(TMarketSession::Create(' ')), m_ExchangeMarketSession(TMarketSession::Create(' ')) {}

TCustomSGDB::~TCustomSGDB() = default;

// Listeners.

void TCustomSGDB::AddNotifiable(ISGDBNotifiable* a_Notifiable, std::int32_t a_nPriority) {
  GuardedLog("TCustomSGDB.AddNotifiable : ERROR=", [&] {
    auto it = m_lstNotifiable.begin();
    for (; it != m_lstNotifiable.end(); ++it) {
      if (it->iNotifiable == a_Notifiable) return;
      // Stops at the first larger number, so equal priorities keep their order of registration:
      // with 1, 5, 5, 9 in the list, a new 5 goes just before the 9.
      if (it->nPriority > a_nPriority) break;
    }
    m_lstNotifiable.insert(it, {a_Notifiable, a_nPriority, GetInterfaceClassName(a_Notifiable)});
  });
}

// bUpdateRemoveList also cancels a pending scheduled removal. The fan-out passes false, since it
// has already taken that list over. A listener that isn't registered changes nothing.
void TCustomSGDB::RemoveNotifiable(const ISGDBNotifiable* a_Notifiable, bool bUpdateRemoveList) {
  GuardedLog("TCustomSGDB.RemoveNotifiable : ERROR=", [&] {
    const auto it = std::ranges::find(m_lstNotifiable, a_Notifiable, &TSGDBNotifiable::iNotifiable);
    if (it != m_lstNotifiable.end()) m_lstNotifiable.erase(it);
    if (bUpdateRemoveList) std::erase(m_lstRemoveNotifiable, a_Notifiable);
  });
}

// Only notes the pointer; the entry stays in m_lstNotifiable and can still be told until a fan-out
// finishes. If none is running, it waits for the end of the next one.
void TCustomSGDB::ScheduleNotifiableRemoval(ISGDBNotifiable* a_Notifiable) {
  m_lstRemoveNotifiable.push_back(a_Notifiable);
}

// Moves a_MorePriority directly in front of a_LessPriority and leaves the others in their relative
// order. With A, L, B, M all at one priority, L is at 1 and M at 3, and the result is A, M, L, B.
void TCustomSGDB::AssureNotifiablePriorityOrder(const ISGDBNotifiable* a_LessPriority,
                                                const ISGDBNotifiable* a_MorePriority) {
  std::ptrdiff_t nLess = -1;
  std::ptrdiff_t nMore = -1;
  for (std::size_t i = 0; i < m_lstNotifiable.size(); ++i) {
    if (m_lstNotifiable[i].iNotifiable == a_LessPriority) nLess = static_cast<std::ptrdiff_t>(i);
    if (m_lstNotifiable[i].iNotifiable == a_MorePriority) nMore = static_cast<std::ptrdiff_t>(i);
  }
  // Nothing to do if either is not registered or the order is already right.
  if (nLess < 0 || nMore < 0 || nLess > nMore) return;
  // Across different priorities a move would break the ascending order that AddNotifiable relies
  // on to find its place.
  if (m_lstNotifiable[nLess].nPriority != m_lstNotifiable[nMore].nPriority) return;
  TSGDBNotifiable entry = m_lstNotifiable[nMore];
  // The erased position lies at or behind nLess, so nLess still names the same place for the
  // insert.
  m_lstNotifiable.erase(m_lstNotifiable.begin() + nMore);
  m_lstNotifiable.insert(m_lstNotifiable.begin() + nLess, std::move(entry));
}

void TCustomSGDB::AddFrequencySubscriber(IFrequencyChangedSubscriber* a_Notifiable) {
  if (std::ranges::find(m_lstFrequencyNotifiable, a_Notifiable, &TFrequencySubscriber::Subscriber) !=
      m_lstFrequencyNotifiable.end()) {
    return;
  }
  m_lstFrequencyNotifiable.push_back({a_Notifiable, GetInterfaceClassName(a_Notifiable)});
}

void TCustomSGDB::RemoveFrequencySubscriber(const IFrequencyChangedSubscriber* a_Notifiable) {
  std::erase_if(m_lstFrequencyNotifiable,
                [&](const TFrequencySubscriber& entry) { return entry.Subscriber == a_Notifiable; });
}

// The fan-outs. The walk stays at a position whose listener left during its call, since the next one now lies there.

template <class Event>
void TCustomSGDB::ForEachSGDBNotifiable(std::string_view Name, std::int64_t nThresholdNs, Event&& event) {
  std::size_t i = 0;
  while (i < m_lstNotifiable.size()) {
    const std::size_t count = m_lstNotifiable.size();
    // A copy, because the listener may add or remove entries during its call, which would
    // invalidate a reference into the vector; the error handler needs the name and pointer
    // afterwards.
    const TSGDBNotifiable entry = m_lstNotifiable[i];
    const bool bDone = Guarded(
        [&] {
          if (!entry.iNotifiable) return;
          const std::int64_t nStart = GetNanoTickCount();
          event(*entry.iNotifiable, entry.strName, [&](std::string_view text) {
            // Each event calls this after its listener returns, so the time covers that call and
            // the building of the log text.
            const std::int64_t ns = GetNanoTickCount() - nStart;
            if (ns >= nThresholdNs) AppendLogPerformance(text, PerformanceLogType::pltVelmar, ns);
          });
        },
        [&](const std::string& error) {
          EraseFailedListener(m_lstNotifiable, i,
                              [&](const TSGDBNotifiable& each) { return each.iNotifiable == entry.iNotifiable; });
          const std::string text = fmt::format("TCustomSGDB.ForEachSGDBNotifiable: {} | [{}] | {} | ERROR={}",
                                               GetDataSerieID().ToString(), Name, entry.strName, error);
          AppendLogError(text);
          TExceptionObject::SilentException(this, text);
        });
    // After an error the index stays, as the failed entry has been taken out and its successor
    // lies there. The loop's end depends on that removal.
    if (bDone && m_lstNotifiable.size() >= count) ++i;
  }
  if (m_lstRemoveNotifiable.empty()) return;
  // The list is emptied before the work starts, so the loop runs over its own copy and a later
  // request is kept for the next fan-out.
  const std::vector<const ISGDBNotifiable*> lstRemove = std::exchange(m_lstRemoveNotifiable, {});
  Guarded(
      [&] {
        for (const ISGDBNotifiable* entry : lstRemove) RemoveNotifiable(entry, false);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, "TCustomSGDB.ForEachSGDBNotifiable: " + error);
      });
}

void TCustomSGDB::NotificaNewData(std::int32_t a_nStart, TDataChangeAction a_atType) {
  // Listeners never get a negative start: -1 reaches them as 0, while the log line shows the -1
  // that was passed in.
  const std::int32_t nStart = std::max(a_nStart, 0);
  ForEachSGDBNotifiable(
      "NotificaNewData", c_nSlowNewDataNs, [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
        listener.OnNewData(*this, nStart, a_atType);
        timed(fmt::format("TCustomSGDB.NotificaNewData: {} | {} | {}", GetDataSerieID().ToString(), a_nStart, name));
      });
}

void TCustomSGDB::NotificaDataChange(bool a_bUserChange) {
  ForEachSGDBNotifiable(
      "NotificaDataChange", c_nSlowEventNs, [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
        // Hands over the stored bounds, not MaxPrice() and MinPrice(), which give 0 for a view
        // without bounds. They are read anew for each listener, so a change made by one is seen by
        // the next.
        listener.OnDataChange(*this, m_sMaxPrice, m_sMinPrice, a_bUserChange);
        timed(fmt::format("TCustomSGDB.NotificaDataChange: {} | Max={} Min={} UserChange={} | {}",
                          GetDataSerieID().ToString(), m_sMaxPrice, m_sMinPrice, BoolToLogText(a_bUserChange), name));
      });
}

void TCustomSGDB::NotificaRange(RangeChangeType a_RangeChangeType) {
  ForEachSGDBNotifiable("NotificaRange", c_nSlowEventNs,
                        [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
                          listener.OnRangeChange(*this, GetRange(), a_RangeChangeType);
                          timed(fmt::format("TCustomSGDB.NotificaRange: {} | {} | {}", GetDataSerieID().ToString(),
                                            RangeChangeTypeToStr(a_RangeChangeType), name));
                        });
}

void TCustomSGDB::NotificaPaperBefore() {
  ForEachSGDBNotifiable(
      "NotificaPaperBefore", c_nSlowEventNs, [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
        listener.BeforePaperChange(*this);
        timed(fmt::format("TCustomSGDB.NotificaPaperBefore: {} | {}", GetDataSerieID().ToString(), name));
      });
}

void TCustomSGDB::NotificaPaperAfter() {
  ForEachSGDBNotifiable(
      "NotificaPaperAfter", c_nSlowEventNs, [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
        listener.AfterPaperChange(*this);
        timed(fmt::format("TCustomSGDB.NotificaPaperAfter: {} | {}", GetDataSerieID().ToString(), name));
      });
}

void TCustomSGDB::NotificaLoadingProgress() {
  ForEachSGDBNotifiable(
      "NotificaLoadingProgress", c_nSlowEventNs, [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
        listener.OnLoadingProgress(*this);
        timed(fmt::format("TCustomSGDB.NotificaLoadingProgress: {} | {}", GetDataSerieID().ToString(), name));
      });
}

void TCustomSGDB::NotificaDataConsistent() {
  ForEachSGDBNotifiable("NotificaDataConsistent", c_nSlowEventNs,
                        [&](ISGDBNotifiable& listener, const std::string& name, auto&& timed) {
                          listener.OnDataConsistent(*this, m_bConsistent);
                          timed(fmt::format("TCustomSGDB.NotificaDataConsistent: {} | {} | {}",
                                            GetDataSerieID().ToString(), BoolToLogText(m_bConsistent), name));
                        });
}

// Frequency.

void TCustomSGDB::SetCurrentFrequency(TFrequencySerieUpdate Value) {
  if (Value == m_fsuCurrentFrequency) return;
  AppendLogVelmar("TCustomSGDB.RefreshFrequency: {} | [Change] | OldFrequency={} NewFrequency={}",
                  GetDataSerieID().ToString(), FrequencySerieUpdateToStr(m_fsuCurrentFrequency),
                  FrequencySerieUpdateToStr(Value));
  // Whatever Value asks for, the field is set to real time. A second request for the same other
  // frequency therefore passes the check above again, and again refreshes the loader and tells the
  // subscribers.
  m_fsuCurrentFrequency = TFrequencySerieUpdate::fsuRealTime;
  if (TBaseDataLoader* loader = g_DataLoader) loader->RefreshDataSerieFrequency(GetDataSerieID());
  NotifyFrequencyChanged();
}

// Walks from the end, so a subscriber that removes itself shifts only entries the walk has already
// passed.
void TCustomSGDB::NotifyFrequencyChanged() {
  for (std::size_t i = m_lstFrequencyNotifiable.size(); i-- > 0;) {
    // A call may remove several entries: if five shrink to two during the call at index 4, indexes
    // 3 and 2 are skipped and the walk resumes at 1.
    if (i >= m_lstFrequencyNotifiable.size()) continue;
    const TFrequencySubscriber entry = m_lstFrequencyNotifiable[i];
    Guarded(
        [&] {
          const std::int64_t nStart = GetNanoTickCount();
          entry.Subscriber->OnFrequencyChanged(*this);
          const std::int64_t ns = GetNanoTickCount() - nStart;
          if (ns >= c_nSlowEventNs) {
            AppendLogPerformance(fmt::format("TCustomSGDB.NotifyFrequencyChanged: {} |", entry.strName),
                                 PerformanceLogType::pltVelmar, ns);
          }
        },
        [&](const std::string& error) {
          EraseFailedListener(m_lstFrequencyNotifiable, i,
                              [&](const TFrequencySubscriber& each) { return each.Subscriber == entry.Subscriber; });
          TExceptionObject::SilentException(
              this, fmt::format("TCustomSGDB.NotifyFrequencyChanged: {} | ERROR={}", entry.strName, error));
        });
  }
}

// Sessions.

void TCustomSGDB::ReloadSession(TMarketSession& session, TDateTime date) {
  TBaseDataLoader* loader = g_DataLoader;
  // Without a loader the session keeps its former content, and the getters return it as it is.
  if (!loader) return;
  TCustomAfterDateManager& sessions = loader->AfterManager();
  // Daily and longer views look the session up by market date, shorter ones by the cursor's
  // moment. The staleness tests in the getters make the same distinction, so the two must change
  // together.
  if (IsDailyOrLongerView()) {
    sessions.GetSessionForDateMarket(m_AssetID.nBolsa, session, m_AssetID.strTicker, date);
  } else {
    sessions.GetSession(m_AssetID.nBolsa, session, m_AssetID.strTicker, date);
  }
}

TMarketSession TCustomSGDB::GetMarketSession() {
  const TDateTime date = GetDate();
  // A daily view needs the exact market date; an intraday view keeps the session while the cursor
  // is inside it. If a reload brings no fitting session, the next call tries again.
  const bool bStale = IsDailyOrLongerView() ? date != m_MarketSession.dtMarket : !m_MarketSession.IsInSession(date);
  if (bStale) ReloadSession(m_MarketSession, date);
  return m_MarketSession;
}

TMarketSession TCustomSGDB::GetExchangeMarketSession() {
  const TDateTime date = GetExchangeDate();
  const bool bStale =
      IsDailyOrLongerView() ? date != m_ExchangeMarketSession.dtMarket : !m_ExchangeMarketSession.IsInSession(date);
  if (bStale) ReloadSession(m_ExchangeMarketSession, date);
  return m_ExchangeMarketSession;
}

// Reloads both sessions without a staleness test. The getters compare dates only, so after a
// change of asset at an unchanged date they would go on returning the former asset's session.
void TCustomSGDB::ResetMarketSession() {
  ReloadSession(m_MarketSession, GetDate());
  ReloadSession(m_ExchangeMarketSession, GetExchangeDate());
}

TDateTime TCustomSGDB::GetDateOfSession() {
  if (IsDailyOrLongerView()) return GetDate();
  const TMarketSession session = GetMarketSession();
  // An intraday bar belongs to its session's day, not to its own calendar day. Without electronic
  // hours that is the day of the opening: a session opened at 09:30 on the 12th gives the 12th at
  // midnight, as Trunc drops the time.
  return session.HasElectronicHours() ? session.dtMarket : Trunc(session.GetOpenTime());
}

// The same rule as GetDateOfSession, applied to the cursor's exchange time and the separately kept
// exchange session.
TDateTime TCustomSGDB::GetExchangeDateOfSession() {
  if (IsDailyOrLongerView()) return GetExchangeDate();
  const TMarketSession session = GetExchangeMarketSession();
  return session.HasElectronicHours() ? session.dtMarket : Trunc(session.GetOpenTime());
}

}  // namespace velmar
