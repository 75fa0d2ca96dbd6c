// The calculation side's clocks, its book subscriptions, and the release of assets that nobody watches.
#include <fmt/format.h>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "calc/strategy_hooks.h"
#include "core/guarded.h"
#include "loaders/base_data_loader.h"
#include "loaders/calc_data_loader.h"
#include "loaders/published_assets.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/ports/market_data_feed.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowReplaySync = 500 * NanosPerMilli;
constexpr std::int64_t c_nSlowSweep = 10 * NanosPerMilli;
// This is in milliseconds, as MilliSecondsBetween returns them, so a candidate has to wait two
// full minutes before a sweep may release it.
constexpr std::int64_t c_nIdleMillis = 120'000;
constexpr int c_nSweepsPerStatistic = 6;

std::string ReplaySerieText(const TDataSerieIdentifier& id) {
  return fmt::format("[{}][{}, {} {}]", id.AssetID.ToString(), id.Offset, id.Factor, LevelToStr(id.Level));
}

// A batch with one update that holds the whole book.
template <class Signal, class Book>
std::vector<Signal> FullBookOf(const TAssetIdentifier& AssetID, const Book& book) {
  std::vector<Signal> batch(1, Signal{.AssetID = AssetID, .Action = TActionType::atFullBook});
  // A null entry list still gives the signal a side that is present but empty, so the receiver
  // gets both sides of the book even when one of them holds nothing.
  const auto copy = [](auto& side, const auto* entries) { entries ? side.emplace(*entries) : side.emplace(); };
  copy(batch.front().lstBuy, book.GetBuyEntries());
  copy(batch.front().lstSell, book.GetSellEntries());
  return batch;
}

}  // namespace

void TCalcDaemon::HandleClock(const TServerTimeMarker& Marker) {
  // The marker is stored before the hook runs, so a hook that asks ServerClock in turn already
  // sees the new time.
  m_stmLastServerTime = Marker;
  if (IStrategyMessageHook* hook = g_StrategyMessageHook) hook->OnClock(Marker.ReportedServerTime().ToDateTime());
}

// Live time is the last server marker projected to the current tick count. A paused replay stands
// still at dtReplay. A running one adds the local time since dtLocalReference, scaled by the
// speed: 30 local seconds at dSpeed 2 move it 60 seconds on. A change of speed therefore needs
// both reference fields renewed, or the time already passed would be scaled anew.
TDateTime TCalcDaemon::ServerClock(bool bReplay) const {
  if (!bReplay) return m_stmLastServerTime.ProjectToTick(GetTickCount64()).ToDateTime();
  if (!m_ReplayClock.bRunning) return m_ReplayClock.dtReplay;
  return m_ReplayClock.dtReplay + (Now() - m_ReplayClock.dtLocalReference) * m_ReplayClock.dSpeed;
}

void TCalcDaemon::NotifyReplaySync() {
  m_lstReplaySync.ForEachItem(TWalkOrder::Forward, [this](const auto& item) {
    const TDataSerieIdentifier serie = item.pValue->DataSerieID();  // the call may destroy the series
    const TStopwatch call;
    // A series whose handler throws is logged and taken off the list, so it is not told again at
    // the next sync.
    const bool done =
        Guarded([&] { item.pValue->OnReplaySync(ServerClock(true), m_ReplayClock.bRunning, m_ReplayClock.dSpeed); },
                [&](const std::string& error) {
                  const auto text =
                      fmt::format("TCalcDaemon.NotifyReplaySync : OBJECT={} ERROR={}", ReplaySerieText(serie), error);
                  AppendLogError(text);
                  TExceptionObject::SilentException(this, text);
                  m_lstReplaySync.Remove(item);
                });
    // Only calls that finished are timed. The text is built from the saved id, because the series
    // itself may be gone by now.
    if (const std::int64_t took = call.ElapsedNanos(); done && took >= c_nSlowReplaySync) {
      LogCalcPerformance(fmt::format("TCalcDaemon.NotifyReplaySync: {}] -> ", ReplaySerieText(serie)), took);
    }
  });
}

void TCalcDaemon::HandleSubscribeBook(TBookRegister& Books, const TAssetIdentifier& AssetID) {
  AppendLogCalc("TCalcDaemon.{} :{}", Books.bOfferBook ? "HandleSubscribeOfferBook" : "HandleSubscribePriceBook",
                AssetID.ToString());
  // A new asset starts at zero, so the first subscriber brings the count to 1 and goes on to the
  // feed. The second makes it 2 and gets its book from the copy held on the calculation side.
  if (++Books.dicSubscribers[AssetID] > 1) return CloneBookToMain(AssetID, Books.bOfferBook);
  if (IMarketDataFeed* feed = g_MarketDataFeed) {
    Books.bOfferBook ? feed->SubscribeOfferBook(AssetID) : feed->SubscribePriceBook(AssetID);
  }
}

void TCalcDaemon::HandleUnSubscribeBook(TBookRegister& Books, const TAssetIdentifier& AssetID) {
  AppendLogCalc("TCalcDaemon.{}{}", Books.bOfferBook ? "HandleUnSubscribeOfferBook :" : "HandleUnSubscribePriceBook : ",
                AssetID.ToString());
  const auto found = Books.dicSubscribers.find(AssetID);
  // An asset without an entry is ignored. With two subscribers the count falls to 1 and the feed
  // subscription stays; the last one brings it to 0, and only then is the entry erased and the
  // feed told.
  if (found == Books.dicSubscribers.end() || --found->second > 0) return;
  Books.dicSubscribers.erase(found);
  if (IMarketDataFeed* feed = g_MarketDataFeed) {
    Books.bOfferBook ? feed->UnsubscribeOfferBook(AssetID) : feed->UnsubscribePriceBook(AssetID);
  }
}

// The server sends a full book only to the first subscriber.
void TCalcDaemon::CloneBookToMain(const TAssetIdentifier& AssetID, bool bOfferBook) {
  const TCalcAsset* asset = m_AssetManager->GetAsset(AssetID);
  if (TBaseDataLoader* main = g_DataLoader; main && asset) {
    bOfferBook ? main->AddBookMessage(FullBookOf<BookOfferUpdateSignal>(AssetID, asset->OfferBook()))
               : main->AddPriceBookMessage(FullBookOf<BookPriceDepthUpdateSignal>(AssetID, asset->PriceBook()));
  }
  const char* kind = bOfferBook ? "OfferBook" : "PriceBook";
  AppendLogVelmar("TCalcDaemon.CloneBookToMain :{} - {}", asset ? kind : "", AssetID.ToString());
}

// The set holds the assets whose book may not be unsubscribed, so an asset that was never entered
// counts as allowed, and allowing it twice changes nothing.
void TCalcDaemon::TBookRegister::SetAllowed(const TAssetIdentifier& AssetID, bool bAllowed) {
  const std::lock_guard lock(csUnsubscribe);
  if (bAllowed) {
    setClaimed.erase(AssetID);
  } else {
    setClaimed.insert(AssetID);
  }
}

bool TCalcDaemon::TBookRegister::IsAllowed(const TAssetIdentifier& AssetID) {
  const std::lock_guard lock(csUnsubscribe);
  return !setClaimed.contains(AssetID);
}

void TCalcDaemon::UpdateOfferBookDeletion(const TAssetIdentifier& AssetID, bool bAllowed) {
  m_OfferBooks.SetAllowed(AssetID, bAllowed);
}

bool TCalcDaemon::IsOfferBookAllowedToUnsubscribe(const TAssetIdentifier& AssetID) {
  return m_OfferBooks.IsAllowed(AssetID);
}

void TCalcDaemon::RemoveFromOfferBookDeletionList(const TAssetIdentifier& AssetID) {
  m_OfferBooks.SetAllowed(AssetID, true);
}

void TCalcDaemon::UpdatePriceBookDeletion(const TAssetIdentifier& AssetID, bool bAllowed) {
  m_PriceBooks.SetAllowed(AssetID, bAllowed);
}

bool TCalcDaemon::IsPriceBookAllowedToUnsubscribe(const TAssetIdentifier& AssetID) {
  return m_PriceBooks.IsAllowed(AssetID);
}

void TCalcDaemon::RemoveFromPriceBookDeletionList(const TAssetIdentifier& AssetID) {
  m_PriceBooks.SetAllowed(AssetID, true);
}

// The first time noted is kept: an asset reported at 10:00 and again at 10:01 is still due from
// 10:02. With bCalc it goes to a waiting list, which ProcessCalcUnsubcandidates must pass on
// before a sweep can see it.
void TCalcDaemon::AddToUnsubscribeCandidates(const TAssetIdentifier& AssetID, bool bCalc) {
  const std::lock_guard lock(m_csClearSubCandidates);
  (bCalc ? m_dicCalcClearSubCandidates : m_dicClearSubCandidates).try_emplace(AssetID, Now());
}

void TCalcDaemon::RemoveFromUnsubscribeCandidates(const TAssetIdentifier& AssetID) {
  {
    // The lock ends with this block, so subscribing again does not run under it. Both maps are
    // cleared because the asset may still be on the waiting list.
    const std::lock_guard lock(m_csClearSubCandidates);
    m_dicClearSubCandidates.erase(AssetID);
    m_dicCalcClearSubCandidates.erase(AssetID);
  }
  // The assets are the thread's alone. A sweep that is releasing this one right now ends before the task runs.
  if (m_Thread.IsCurrent()) return SubscribeAgainIfReleased(AssetID);
  PostTask(ThreadID(), [this, AssetID] { SubscribeAgainIfReleased(AssetID); });
}

void TCalcDaemon::SubscribeAgainIfReleased(const TAssetIdentifier& AssetID) {
  // An asset unknown to the manager, or one whose daily series is still subscribed, is left as it
  // is, so a needless call makes no second subscription.
  TCalcAsset* asset = m_AssetManager->GetAsset(AssetID);
  if (asset && asset->UnsubscribedFromDaily()) asset->SubscribeDailySerie();
}

void TCalcDaemon::ProcessCalcUnsubcandidates() {
  GuardedSilent("TCalcDaemon.ProcessCalcUnsubcandidates: Error=", [this] {
    const std::lock_guard lock(m_csClearSubCandidates);
    // The waiting list is emptied in one go. A candidate that has quote subscribers again is
    // dropped, and the others keep their original time, so the wait they have already served still
    // counts.
    for (const auto& [id, since] : std::exchange(m_dicCalcClearSubCandidates, {})) {
      const TAsset* asset = FindAsset(id);
      if (asset && asset->Quote().CotationSubscriberCount() == 0) m_dicClearSubCandidates[id] = since;
    }
  });
}

void TCalcDaemon::OnCleanupSubscribersProc() {
  const TStopwatch watch;
  // A sweep that throws switches its own timer off, so that the same error does not come back with
  // each tick.
  if (!GuardedSilent("TCalcDaemon.OnCleanupSubscribersProc: ", [this] { ReleaseIdleAssets(); })) {
    m_tmCleanupSubscribes.SetEnabled(false);
  }
  if (const std::int64_t took = watch.ElapsedNanos(); took > c_nSlowSweep) {
    LogCalcPerformance("TCalcDaemon.OnCleanupSubscribersProc : ", took);
  }
}

void TCalcDaemon::ReleaseIdleAssets() {
  const TDateTime now = Now();
  // Idle assets are gathered under the lock and unsubscribed after it is freed, so other threads
  // can add or remove candidates while UnsubscribeDailySerie runs.
  std::vector<TCalcAsset*> idle;
  std::unique_lock lock(m_csClearSubCandidates);
  const std::size_t candidates = m_dicClearSubCandidates.size();
  std::erase_if(m_dicClearSubCandidates, [&](const auto& candidate) {
    TCalcAsset* asset = m_AssetManager->GetAsset(candidate.first);
    // Returning false keeps the candidate for a later sweep, both when it is too young and when
    // the manager has no asset for it.
    if (!asset || MilliSecondsBetween(now, candidate.second) < c_nIdleMillis) return false;
    // A candidate that is due leaves the list either way; if it has subscribers again, it is
    // simply not released.
    if (asset->Quote().SubscriberCount() == 0) idle.push_back(asset);
    return true;
  });
  lock.unlock();
  if (candidates > 0) AppendLogCalc("TCalcDaemon.OnCleanupSubscribersProc : List for clearing size={}", candidates);

  std::string released;
  for (TCalcAsset* asset : idle) {
    asset->UnsubscribeDailySerie();
    released += asset->AssetID().ToString() + " ";
  }

  m_nCountUnsubscribes += idle.size();
  m_nCountUnsubCandidates += candidates;
  // The totals run over six sweeps, then go out as one statistic and start again from zero.
  if (++m_nUnsubTimerCallCount == c_nSweepsPerStatistic) {
    SendStatistic(TVelmarStatisticType::stUnsubscribedDailyTimer, std::to_string(m_nCountUnsubCandidates),
                  std::to_string(m_nCountUnsubscribes));
    m_nCountUnsubscribes = m_nCountUnsubCandidates = m_nUnsubTimerCallCount = 0;
  }
  if (!idle.empty()) {
    AppendLogCalc("TCalcDaemon.OnCleanupSubscribersProc : Unsubscribed {} assets: {}", idle.size(), released);
  }
}

}  // namespace velmar
