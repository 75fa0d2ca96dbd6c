// Who listens to a quote, and how they are told.
#include "assets/asset_quote.h"
#include "assets/custom_asset.h"
#include "core/globals.h"
#include "core/log_text.h"
#include "core/subscriber_collection.h"
#include "logging/silent_error.h"
#include "model/calendar/working_days.h"
#include "model/market/exchange_manager.h"
#include "model/ports/calc_daemon.h"
#include "model/ports/data_loader.h"

namespace velmar {
namespace {

// Both limits are inclusive: a call that takes exactly the limit is logged as slow.
constexpr std::int64_t c_nSlowListener = 30 * NanosPerMilli;
// Stricter than the general limit: a quote change handled in 20 ms is logged, while a tiny book
// change of 20 ms is not.
constexpr std::int64_t c_nSlowCotationListener = 16 * NanosPerMilli;

// The default of 0 is for entries that record an event, such as a listener being added, and have
// no duration.
void LogPerformance(const std::string& text, std::int64_t nanos = 0) {
  AppendLogPerformance(text, PerformanceLogType::pltVelmar, nanos);
}

// Creates the collection on first use and otherwise returns the existing one, in which case the
// names passed are ignored. The order of the events matters: TEvent::nStatistic is an index into
// it, so reordering the list would book times under the wrong event.
template <class Listener>
TSubscriberCollection<Listener>& EnsureCollection(std::unique_ptr<TSubscriberCollection<Listener>>& collection,
                                                  std::string_view field, const TAssetIdentifier& asset,
                                                  std::initializer_list<const char*> events) {
  if (!collection) {
    collection = std::make_unique<TSubscriberCollection<Listener>>(
        fmt::format("TAssetQuote.{} [{}]", field, asset.ToString()), MainSubscriberCollectionLogger(),
        std::vector<std::string>(events.begin(), events.end()));
  }
  return *collection;
}

// Turns an error during removal into a log entry with the listener's class, so that the caller of
// a Remove method does not have to handle it.
template <class Listener, class Removal>
void GuardRemoval(std::string_view function, const Listener* listener, Removal&& removal) {
  Guarded(removal, [&](const std::string& error) {
    TExceptionObject::SilentException(
        listener, fmt::format("TAssetQuote.{} Class={} Error={}", function, GetInterfaceClassName(listener), error));
  });
}

}  // namespace

// Describes one kind of notification to NotifyAll: the name used in logs, where its times are
// booked and when it counts as slow.
struct TAssetQuote::TEvent {
  std::string_view strFunction;
  std::size_t nStatistic = 0;  // its place among the collection's events
  std::int64_t nSlowNanos = c_nSlowListener;
  // Adds the ticker state to the slow-call entry; set for state changes.
  bool bLogsState = false;
};

void TAssetQuote::AddCotationSubscriber(IAssetCotationNotifiable* a_Notifiable, const TCotationSubscription& options) {
  if (!a_Notifiable) return;
  // The three names take places 0, 1 and 2, the numbers that NotifyTinyBookChange,
  // NotifyCotationChange and NotifyTheoreticalChange pass.
  auto& listeners = EnsureCollection(m_lstCotationSubscribers, "m_lstCotationSubscribers", AssetID(),
                                     {"AssetTinyBookChange", "AssetCotationChange", "AssetTheoreticalChange"});
  // Undoes what OnLastCotationSubscriberGone may have done earlier. Without it the asset could
  // stay a candidate for unsubscription although it has a listener again.
  if (ICalcDaemon* daemon = GlobalCalcDaemon) daemon->RemoveFromUnsubscribeCandidates(AssetID());
  // Add must stay the left operand: with bLog first, a listener that wants no log would not be
  // added at all.
  if (listeners.Add(a_Notifiable, options.strName) && options.bLog) {
    LogPerformance(fmt::format("TAssetQuote.AddCotationSubscriber : {} {} Count={}", AssetID().ToString(),
                               GetInterfaceClassName(a_Notifiable), listeners.Count()));
  }
  if (options.bSkipSubscribeTinyBook || !m_Parent.ManualTinyBookSubs()) return;
  if (IDataLoader* loader = g_DataLoaderDS) loader->SubscribeTinyBook(AssetID());
}

void TAssetQuote::RemoveCotationSubscriber(const IAssetCotationNotifiable* a_Notifiable, bool bLog) {
  GuardRemoval("RemoveCotationSubscriber", a_Notifiable, [&] {
    const bool found = m_lstCotationSubscribers && m_lstCotationSubscribers->Remove(a_Notifiable);
    // Testing found first matters twice: it skips the count when the collection is null, and it
    // keeps the removal of an unknown listener from triggering the shutdown.
    if (found && m_lstCotationSubscribers->Count() == 0) OnLastCotationSubscriberGone(bLog);
    if (!bLog) return;
    // Runs after a possible reset, so the flag is false in the entry for the last listener.
    LogPerformance(fmt::format("TAssetQuote.RemoveCotationSubscriber : HaslstCotSub={} {} {}",
                               BoolToLogText(m_lstCotationSubscribers != nullptr), AssetID().ToString(),
                               GetInterfaceClassName(a_Notifiable)));
  });
}

// The calculation thread unsubscribes a candidate that stays without listeners.
void TAssetQuote::OnLastCotationSubscriberGone(bool bLog) {
  // Freed before the daemon is called, so CotationSubscriberCount already answers 0 while
  // candidates are processed.
  m_lstCotationSubscribers.reset();
  ICalcDaemon* daemon = GlobalCalcDaemon;
  if (!daemon) return;
  if (!m_bDisableUnsubscribeDaily) {
    daemon->AddToUnsubscribeCandidates(AssetID(), false);
    if (bLog) {
      AppendLogVelmar("TAssetQuote.RemoveCotationSubscriber: AddToUnsubscribeCandidates AssetID={} ListCount=0",
                      AssetID().ToString());
    }
  }
  // Also called when the flag kept this asset off the list, so candidates queued by other assets
  // are still processed.
  daemon->ProcessCalcUnsubcandidates();
}

std::int32_t TAssetQuote::CotationSubscriberCount() const {
  return m_lstCotationSubscribers ? m_lstCotationSubscribers->Count() : 0;
}

void TAssetQuote::AddStateSubscriber(IAssetStateNotifiable* a_Notifiable, std::string_view strName) {
  if (!a_Notifiable) return;
  // With a single event its place is 0, the default of TEvent::nStatistic, which is why
  // NotifyStateChange does not set it.
  auto& listeners = EnsureCollection(m_lstStateSubscribers, "m_lstStateSubscribers", AssetID(), {"AssetStateChange"});
  if (!listeners.Add(a_Notifiable, strName)) return;
  LogPerformance(
      fmt::format("TAssetQuote.AddStateSubscriber : {} {}", AssetID().ToString(), GetInterfaceClassName(a_Notifiable)));
}

void TAssetQuote::RemoveStateSubscriber(const IAssetStateNotifiable* a_Notifiable) {
  if (!m_lstStateSubscribers) return;
  GuardRemoval("RemoveStateSubscriber", a_Notifiable, [&] {
    const bool found = m_lstStateSubscribers->Remove(a_Notifiable);
    // Saved before the reset, because the log entry below is written when the collection may
    // already be gone.
    const int remaining = m_lstStateSubscribers->Count();
    if (remaining == 0) m_lstStateSubscribers.reset();
    if (!found) return;
    LogPerformance(fmt::format("TAssetQuote.RemoveStateSubscriber : {} {} Remainning={}", AssetID().ToString(),
                               GetInterfaceClassName(a_Notifiable), remaining));
  });
}

void TAssetQuote::AddIVRankSubscriber(IAssetIVRankNotifiable* a_Notifiable, TIVRankSubscribeType stType,
                                      TDateTime dtMaturity) {
  m_dctIVRankSubscribers.Add(InitIVRankKey(stType, dtMaturity), a_Notifiable);
}

void TAssetQuote::RemoveIVRankSubscriber(const IAssetIVRankNotifiable* a_Notifiable, TIVRankSubscribeType stType,
                                         TDateTime dtMaturity) {
  m_dctIVRankSubscribers.Remove(InitIVRankKey(stType, dtMaturity), a_Notifiable);
}

// The collection cannot be freed meanwhile: during a walk it still counts the listeners that are removed.
template <class Listener, class Call>
void TAssetQuote::NotifyAll(TSubscriberCollection<Listener>& listeners, const TEvent& event, Call&& call) {
  for (auto& item : listeners) {
    // A listener that throws is removed at once and gets no further calls. The item's name is
    // still read after the removal, so the collection must keep a removed item readable until the
    // walk ends.
    const auto drop = [&](const std::string& error) {
      listeners.Remove(item.m_pValue);
      TExceptionObject::SilentException(
          this,
          fmt::format("TAssetQuote.{}: Class={}\r\nAssetID={}\r\nReopenDate={}\r\nException=\"{}\"", event.strFunction,
                      item.Name(), AssetID().ToString(), DateTimeToLogStr(m_dtReinicio), error));
    };
    const TStopwatch watch;
    // A failed call is neither counted in the statistics nor reported as slow; the walk goes on
    // with the next listener.
    if (!Guarded([&] { call(*item.m_pValue); }, drop)) continue;
    const std::int64_t elapsed = watch.ElapsedNanos();
    item.AddStatistic(event.nStatistic, elapsed);
    if (elapsed < event.nSlowNanos) continue;
    const std::string state = event.bLogsState ? TickerStateToStr(m_tsTickerState) + " | " : "";
    LogPerformance(
        fmt::format("TAssetQuote.{}: {} | {}{}", event.strFunction, AssetID().ToString(), state, item.Name()), elapsed);
  }
  listeners.LogStatistics();
}

void TAssetQuote::NotifyTinyBookChange(TBookSide) {
  m_dtLastTinyUpdate = GetServerDateTime(m_Parent.Replay());
  if (!m_lstCotationSubscribers) return;
  NotifyAll(*m_lstCotationSubscribers, {"DoNotifyTinyBookChange", 0},
            [this](IAssetCotationNotifiable& listener) { listener.AssetTinyBookChange(*this); });
}

void TAssetQuote::NotifyCotationChange() {
  // Must come before the freshness check, which takes today's date from this stamp.
  m_dtLastQuoteUpdate = GetServerDateTime(m_Parent.Replay());
  if (CotationSubscriberCount() == 0 || !IsFreshEnoughToNotify()) return;
  NotifyAll(*m_lstCotationSubscribers, {"DoNotifyCotationChange", 1, c_nSlowCotationListener},
            [this](IAssetCotationNotifiable& listener) { listener.AssetCotationChange(*this); });
}

bool TAssetQuote::IsFreshEnoughToNotify() const {
  // In a replay the dates are in the past by nature, so the age test would hold back its quotes.
  if (m_Parent.Replay() || TExchangeManager::MustNotify(m_Parent.Bolsa())) return true;
  const TDateTime today = DateOf(m_dtLastQuoteUpdate);
  // Nearly every quote is of today, and needs no look at the calendar.
  if (m_Day.qidLastSession.dtDate >= today) return true;
  // With today a Monday and no holidays, the limit is Friday: a last session on Friday is
  // announced, one on Thursday is not.
  return m_Day.qidLastSession >= TQuoteIdentifier{IncWorkingDays(m_Parent.Bolsa(), -1, true, true, today), 0};
}

void TAssetQuote::NotifyTheoreticalChange() {
  if (!m_lstCotationSubscribers) return;
  NotifyAll(*m_lstCotationSubscribers, {"NotifyTheoreticalChange", 2},
            [this](IAssetCotationNotifiable& listener) { listener.AssetTheoreticalChange(*this); });
}

void TAssetQuote::NotifyStateChange(TTickerState a_tsPrevious) {
  if (!m_lstStateSubscribers) return;
  NotifyAll(*m_lstStateSubscribers, {.strFunction = "NotifyStateChange", .bLogsState = true},
            [&](IAssetStateNotifiable& listener) { listener.AssetStateChange(*this, a_tsPrevious); });
}

void TAssetQuote::NotifyIVRankChange(TIVRankSubscribeType stType, TDateTime dtMaturity) {
  const TIVRankKey key = InitIVRankKey(stType, dtMaturity);
  auto* listeners = m_dctIVRankSubscribers.GetSubscribers(key);
  if (!listeners) return;
  // The list goes with its last listener, but then the walk ends too.
  listeners->ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    // Taken before the call, since the listener may remove itself during it and would then have no
    // index to log.
    const int index = listeners->IndexOf(item.pValue);
    const auto drop = [&](const std::string& error) {
      // Goes through the dictionary, not the list, so that a list left empty disappears along with
      // its key.
      m_dctIVRankSubscribers.Remove(key, item.pValue);
      TExceptionObject::SilentException(
          this,
          fmt::format("TAssetQuote.NotifyIVRankChange : nIndex={} Class={} AssetID={} ReopenDate={} Exception=\"{}\"",
                      index, item.strName, AssetID().ToString(), DateTimeToLogStr(m_dtReinicio), error));
    };
    const TStopwatch watch;
    // This return leaves only the lambda for the current listener; the walk continues with the
    // others.
    if (!Guarded([&] { item.pValue->AssetIVRankChange(*this, stType, dtMaturity); }, drop)) return;
    if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowListener) {
      LogPerformance(fmt::format("TAssetQuote.NotifyIVRankChange: {} | {}", AssetID().ToString(), item.strName),
                     elapsed);
    }
  });
}

}  // namespace velmar
