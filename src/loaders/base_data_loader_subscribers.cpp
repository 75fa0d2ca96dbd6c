// The data loader's timers and listeners.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <ranges>

#include "core/guarded.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "loaders/loader_batches.h"
#include "model/routing/live_counts.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMostReleasesPerTick = 100;

// Both grow with the account book, since every notice may revalue positions and reach the host once for each.

std::uint32_t QuoteNoticeInterval() {
  const auto positions = static_cast<std::uint64_t>(g_nAccountAssetCount.load());
  // A hundred for each doubling of the position count, held between 200 and 800: no positions give
  // 200, 15 give 400, 255 or more give 800.
  const int log2 = static_cast<int>(std::bit_width(positions + 1)) - 1;
  return std::clamp(100 * log2, 200, 800);
}

// Two milliseconds for each account, up to two seconds: 50 accounts space the notices of one asset
// 100 ms apart.
std::int64_t QuoteNoticeSpacing() { return std::min<std::int64_t>(2 * g_nBrokerAccountCount, 2'000) * NanosPerMilli; }

}  // namespace

void TBaseDataLoader::AddQuoteChangeToNotify(TAssetQuote& Quote, bool bTiny) {
  if (!m_tmrOnChange.Enabled()) m_tmrOnChange.SetEnabled(true);
  // One entry for each asset, whose flags pile up until the timer takes it. It points to the quote
  // and holds no copy, so the quote must live as long as its notice waits.
  TNotifyRec& notice = m_dctQuotesToNotify[Quote.AssetID()];
  notice.Quote = &Quote;
  (bTiny ? notice.bTiny : notice.bPrice) = true;
}

void TBaseDataLoader::OnTimerNotifyQuotes() {
  m_tmrOnChange.SetEnabled(false);
  m_tmrOnChange.SetInterval(QuoteNoticeInterval());

  const std::int64_t now = GetNanoTickCount();
  const std::int64_t spacing = QuoteNoticeSpacing();
  std::vector<TAssetIdentifier> due;
  for (const auto& [AssetID, notice] : m_dctQuotesToNotify) {
    // An asset notified too recently keeps its entry for a later tick, so changes within the
    // spacing go out as one notice.
    if (now - notice.Quote->ClockLastNotify() > spacing) due.push_back(AssetID);
  }

  // The listeners may add notices and remove assets.
  for (const TAssetIdentifier& AssetID : due) {
    // Taken out before the listeners run, so a change they cause makes a new entry instead of
    // being lost with this one. An entry that is gone by now is skipped.
    const auto entry = m_dctQuotesToNotify.extract(AssetID);
    if (!entry) continue;
    const TNotifyRec& notice = entry.mapped();
    notice.Quote->SetClockLastNotify(now);
    if (notice.bPrice) notice.Quote->NotifyCotationChange();
    if (notice.bTiny) notice.Quote->NotifyTinyBookChange(TBookSide::bsBoth);
  }
  // Covers the entries that were not yet due and those added by the listeners.
  if (!m_dctQuotesToNotify.empty()) m_tmrOnChange.SetEnabled(true);
}

void TBaseDataLoader::AddReleaseSubscriber(IAssetReleasable* a_Subscriber, const TAssetIdentifier& a_AssetID) {
  if (!a_Subscriber || IsReleaseSubscriber(a_Subscriber)) return;
  // Started just for the first subscriber; OnReleaseTimer sets the timer itself at the end of its
  // walk.
  if (m_lstReleaseSubscribers.empty()) m_tmrRelease.SetEnabled(true);
  // The name is built now, so later log lines need not ask the object for it.
  m_lstReleaseSubscribers.push_back(
      {a_Subscriber, fmt::format("{} [{}]", GetInterfaceClassName(a_Subscriber), a_AssetID.ToString())});
}

void TBaseDataLoader::RemoveReleaseSubscriber(const IAssetReleasable* a_Subscriber) {
  std::erase_if(m_lstReleaseSubscribers, [&](const TReleaseSubscriber& entry) { return entry.pValue == a_Subscriber; });
  if (m_lstReleaseSubscribers.empty()) m_tmrRelease.SetEnabled(false);
}

bool TBaseDataLoader::IsReleaseSubscriber(const IAssetReleasable* a_Subscriber) const {
  return std::ranges::count(m_lstReleaseSubscribers, a_Subscriber, &TReleaseSubscriber::pValue) > 0;
}

void TBaseDataLoader::OnReleaseTimer() {
  m_tmrRelease.SetEnabled(false);
  const TStopwatch walk;
  // Newest first, at most 100 a tick: of 250 subscribers, the last 100 added are asked. They are
  // copied because being asked can change the list.
  auto newest = m_lstReleaseSubscribers | std::views::reverse | std::views::take(c_nMostReleasesPerTick);
  const std::vector<TReleaseSubscriber> visited(newest.begin(), newest.end());
  for (const TReleaseSubscriber& entry : visited) {
    // An earlier subscriber in the walk may have removed this one; its pointer is compared and not
    // followed until it is found in the list.
    if (IsReleaseSubscriber(entry.pValue)) AskToRelease(entry);
  }

  const bool more = !m_lstReleaseSubscribers.empty();
  m_tmrRelease.SetEnabled(more);
  if (const std::int64_t elapsed = walk.ElapsedNanos(); elapsed >= 500 * NanosPerMilli) {
    AppendLogPerformance(more ? fmt::format("TBaseDataLoader.OnReleaseTimer: Released {} Continuing", visited.size())
                              : fmt::format("TBaseDataLoader.OnReleaseTimer: Released All {}", visited.size()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TBaseDataLoader::AskToRelease(const TReleaseSubscriber& entry) {
  const TStopwatch watch;
  const std::string where = fmt::format("TBaseDataLoader.OnReleaseTimer: {} |", entry.strName);
  // Starts as true so that a ReleaseObjects that throws counts as done: the subscriber is removed
  // and not asked again on each tick.
  bool done = true;
  GuardedSilent(where + " ERROR=", [&] { done = entry.pValue->ReleaseObjects(); });
  if (done) RemoveReleaseSubscriber(entry.pValue);
  LogIfSlow(watch, c_nSlowItem - 1, [&]() -> const std::string& { return where; });  // 30 ms itself is slow here
}

void TBaseDataLoader::AddMarketTotalsSubscriber(std::uint8_t a_nExchange, IMarketTotalsNotifiable* a_Subscriber) {
  m_dctMarketTotalsSubscribers.Add(a_nExchange, a_Subscriber);
}

void TBaseDataLoader::RemoveMarketTotalsSubscriber(std::uint8_t a_nExchange,
                                                   const IMarketTotalsNotifiable* a_Subscriber) {
  m_dctMarketTotalsSubscribers.Remove(a_nExchange, a_Subscriber);
}

void TBaseDataLoader::UpdateMarketTotals(const TMarketTotals& a_MarketTotals) {
  SafePostMessage(Handle(), WM_MARKET_TOTALS_UPDATE, a_MarketTotals);
}

void TBaseDataLoader::ProcessMarketTotals(const TMarketTotals& a_MarketTotals) {
  // Stored before the listeners are called, so one that asks back finds the new totals.
  m_dctMarketTotals[a_MarketTotals.nExchange] = a_MarketTotals;
  if (auto* listeners = m_dctMarketTotalsSubscribers.GetSubscribers(a_MarketTotals.nExchange)) {
    listeners->ForEachSubscriber("TBaseDataLoader.NotifyMarketTotalsUpdate", TWalkOrder::Reverse,
                                 [&](auto& listener) { listener.UpdateMarketTotals(a_MarketTotals); });
  }
}

void TBaseDataLoader::AddAssetStateListSubscriber(TTickerState a_State, IAssetStateListNotifiable* a_Subscriber) {
  m_dctAssetStateListSubscribers.Add(a_State, a_Subscriber);
}

void TBaseDataLoader::RemoveAssetStateListSubscriber(TTickerState a_State,
                                                     const IAssetStateListNotifiable* a_Subscriber) {
  m_dctAssetStateListSubscribers.Remove(a_State, a_Subscriber);
}

void TBaseDataLoader::UpdateAssetStateList(TAssetStateListResponse a_Response) {
  SafePostMessage(Handle(), WM_ASSET_STATE_LIST_UPDATE, std::move(a_Response));
}

void TBaseDataLoader::ProcessUpdateAssetStateList(const TAssetStateListResponse& a_Response) {
  TAssetStateAssetIDList& inState = m_dctAssetStateList[a_Response.State];
  for (const TAssetStateAssetID& added : a_Response.lstAdded) {
    // An entry already listed is not added twice, but listeners are still told of the whole list
    // as received.
    if (!inState.Contains(added)) inState.push_back(added);
  }
  // Runs after the additions, so an entry in both lists ends up out. The notices below keep the
  // same order, and an empty list sends none.
  std::erase_if(inState, [&](const TAssetStateAssetID& entry) { return a_Response.lstRemoved.Contains(entry); });

  NotifyAssetStateListUpdate(a_Response.State, a_Response.lstAdded, /*a_bRemove=*/false);
  NotifyAssetStateListUpdate(a_Response.State, a_Response.lstRemoved, /*a_bRemove=*/true);
}

void TBaseDataLoader::NotifyAssetStateListUpdate(TTickerState a_State, const TAssetStateAssetIDList& a_List,
                                                 bool a_bRemove) {
  auto* listeners = m_dctAssetStateListSubscribers.GetSubscribers(a_State);
  if (!listeners || a_List.empty()) return;
  listeners->ForEachSubscriber("TBaseDataLoader.NotifyAssetStateListUpdate", TWalkOrder::Reverse,
                               [&](auto& listener) { listener.UpdateAssetStateList(a_State, a_List, a_bRemove); });
}

}  // namespace velmar
