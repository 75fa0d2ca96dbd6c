// The callback manager's market-data queues: filled by the clients' threads, drained on the connector thread.
#include "api/connector_callback_manager.h"
#include "api/watchdogs.h"
#include "core/timed_message.h"
#include "platform/message_loop.h"

namespace velmar {
namespace {

// Between two batches of trades, the thread serves order results, books and timers.
constexpr std::size_t c_nQuotesPerWakeUp = 200;
// In a flood, a batch gives way to what waits for the thread (an order's result above all) after a run of this many
// trades, so that it waits behind no more trades than that, none of them taken after it came.
constexpr std::size_t c_nQuotesBeforeGivingWay = 16;

// A queue that holds items is woken by nothing but Resend, so that is called however the drain ends. The items are
// taken in runs of at most `run`, each under one lock; after each run, a drain of a loop that is given ends when other
// messages wait in it, and its Resend puts the queue's wake-up behind them. What a failure leaves of a run goes back
// to the front of the queue.
template <class T, class Handle>
void Drain(TMessageQueueHandler<T>& queue, std::size_t limit, Handle handle, std::size_t run = SIZE_MAX,
           const TMessageLoop* giveWayTo = nullptr) {
  std::vector<T> batch;
  batch.reserve(std::min({limit, run, c_nQuotesPerWakeUp}));
  std::size_t handled = 0;
  try {
    while (limit > 0 && queue.TakeBatch(batch, std::min(limit, run)) > 0) {
      limit -= batch.size();
      for (handled = 0; handled < batch.size(); ++handled) handle(batch[handled]);
      batch.clear();
      if (giveWayTo && giveWayTo->PendingCount() > 0) break;
    }
  } catch (...) {
    queue.Restore(std::span(batch).subspan(std::min(handled + 1, batch.size())));
    queue.Resend(0);
    throw;
  }
  queue.Resend(0);
}

// What arrives meanwhile waits for the next wake-up.
template <class T, class Handle>
void DrainPresent(TMessageQueueHandler<T>& queue, Handle handle) {
  Drain(queue, queue.Count(), handle);
}

}  // namespace

// The item is moved or copied once, into its queue.
template <class Queue, class Item>
void TConnectorCallbackManager::Enqueue(Queue TQueues::*queue, Item&& item, TFeedKind kind) {
  const TGateEntry entry(m_gQueues);
  if (!entry) return;
  (*m_Queues.*queue).Send(std::forward<Item>(item));
  if (kind == TFeedKind::Live) m_FeedWatchdog->NotifyProducerActivity();
}

void TConnectorCallbackManager::AddQuoteRTSafe(TDataSerieQuote a_dsQuote) {
  Enqueue(&TQueues::m_mhQuoteSignal, std::move(a_dsQuote), TFeedKind::Live);
}

void TConnectorCallbackManager::AddQuotesRTSafe(std::span<TDataSerieQuote> a_lstQuotes) {
  if (a_lstQuotes.empty()) return;
  const TGateEntry entry(m_gQueues);
  if (!entry) return;
  m_Queues->m_mhQuoteSignal.SendAll(a_lstQuotes);
  m_FeedWatchdog->NotifyProducerActivity();
}

// As Send does, but the receiver is woken once, as if the items came one after the other.
void TConnectorCallbackManager::TQuoteQueue::SendAll(std::span<TDataSerieQuote> quotes) {
  auto lock = Lock();
  bool wasEmpty = false;
  for (TDataSerieQuote& quote : quotes) wasEmpty = Append(std::move(quote)) || wasEmpty;
  FinishSend(lock, wasEmpty, "AddMessageToQueue Failed : ", m_qPendingJobs.size());
}

void TConnectorCallbackManager::AddQuoteHistorySafe(TDataSerieQuote a_dsQuote) {
  Enqueue(&TQueues::m_mhQuoteHistory, std::move(a_dsQuote));
}

void TConnectorCallbackManager::AddProgressSafe(const TDataSerieProgress& a_dpProgress) {
  Enqueue(&TQueues::m_mhSerieProgress, a_dpProgress);
}

void TConnectorCallbackManager::AddOfferBookSafe(BookOfferUpdateSignal a_OfferBook) {
  Enqueue(&TQueues::m_mhOfferBook, std::move(a_OfferBook), TFeedKind::Live);
}

void TConnectorCallbackManager::AddAdjustment(const TAdjustmentRec& a_arAdjust) {
  Enqueue(&TQueues::m_mhAdjustHistory, a_arAdjust);
}

void TConnectorCallbackManager::AddInvalidTicker(const TAssetIdentifier& a_AssetID) {
  Enqueue(&TQueues::m_mhInvalidTicker, a_AssetID);
}

void TConnectorCallbackManager::ProcessMessage(TMessage& message) {
  HandleTimedMessage("TConnectorCallbackManager", "Message=", message.ID(), [&] { Dispatch(message.ID()); });
  m_FeedWatchdog->NotifyDispatchActivity();
}

void TConnectorCallbackManager::Dispatch(TMessageID id) {
  switch (id) {
    case WM_CONNECTOR_QUOTE: return ProcessQuoteQueue();
    case WM_CONNECTOR_QUOTE_HISTORY: return ProcessQuoteHistoryQueue();
    case WM_CONNECTOR_PROGRESS: return ProcessProgressQueue();
    case WM_CONNECTOR_OFFER_BOOK: return ProcessOfferBookQueue();
    case WM_CONNECTOR_ADJUST_HIST: return ProcessAdjustQueue();
    case WM_CONNECTOR_INVALID_TICKER: return ProcessInvalidTickerQueue();
    default: return;
  }
}

// A live item reaches the host while its series is subscribed, and is then what the next one is compared with.
void TConnectorCallbackManager::ProcessQuoteQueue() {
  const auto handle = [this](TDataSerieQuote& quote) {
    const TLiveTarget* target = FindLiveTarget(quote.DataSerieID);
    if (!target) return;
    // The host's calls below do not run this loop, so the target's registers stay held until the item is done.
    const TDLLAssetRegister& asset = *target->Asset;
    TDLLSerieRegister& serie = *target->Serie;
    // Each callback is loaded once for the item, and one that is not set is passed by.
    const auto& callbacks = m_Callbacks;
    if (quote.DataSerieID.IsTradeSerie()) {
      if (const auto callback = callbacks.m_TradeCallback.load()) InvokeTradeCallback(callback, quote, asset, serie);
      if (const auto callback = callbacks.m_TradeCallbackV2.load()) {
        InvokeTradeCallbackV2(callback, quote, asset, serie);
      }
      if (const auto callback = callbacks.m_ChangeCotation.load()) InvokeChangeCotation(callback, quote, asset, serie);
    }
    if (const auto callback = callbacks.m_QuoteCallback.load()) InvokeQuoteCallback(callback, quote, asset, serie);
    // A callback may have ended the subscription, which forgets the last item.
    if (IsSubscriptionActive(serie.m_State)) serie.SetLastQuote(std::move(quote.pQuote));
  };
  Drain(m_Queues->m_mhQuoteSignal, c_nQuotesPerWakeUp, handle, c_nQuotesBeforeGivingWay, &TMessageLoop::Current());
}

const TConnectorCallbackManager::TLiveTarget* TConnectorCallbackManager::FindLiveTarget(
    const TDataSerieIdentifier& a_DataSerieID) {
  const TLiveTarget& last = m_LastLive;
  const bool current = last.Asset && last.nAssetChanges == m_dctAssets.Changes() &&
                       last.nSerieChanges == last.Asset->m_DataSeries.Changes() && last.SerieID == a_DataSerieID;
  if (!current && !FindLiveTargetAnew(a_DataSerieID)) return nullptr;
  return IsSubscriptionActive(last.Serie->m_State) ? &last : nullptr;
}

// Out of line, so that an item of the series found last saves no registers for the look-ups.
[[gnu::noinline]] bool TConnectorCallbackManager::FindLiveTargetAnew(const TDataSerieIdentifier& a_DataSerieID) {
  // The asset is looked up once, and its series in it.
  auto asset = FindAsset(a_DataSerieID.AssetID);
  if (!asset) return false;
  const auto* serie = asset->m_DataSeries.Find(a_DataSerieID);
  if (!serie) return false;
  TLiveTarget& last = m_LastLive;
  last.SerieID = a_DataSerieID;
  last.Serie = *serie;
  last.nAssetChanges = m_dctAssets.Changes();
  last.nSerieChanges = asset->m_DataSeries.Changes();
  last.Asset = std::move(asset);
  return true;
}

// History goes to the host whatever it has subscribed: it asked for it.
void TConnectorCallbackManager::ProcessQuoteHistoryQueue() {
  // A history is of one asset, whose texts are made once.
  std::unique_ptr<THostAsset> texts;
  TAssetIdentifier textsOf;
  DrainPresent(m_Queues->m_mhQuoteHistory, [&](const TDataSerieQuote& quote) {
    if (!texts || textsOf != quote.DataSerieID.AssetID) {
      textsOf = quote.DataSerieID.AssetID;
      texts = std::make_unique<THostAsset>(textsOf);
    }
    const THostAsset& asset = *texts;
    if (quote.DataSerieID.IsTradeSerie()) {
      InvokeHistoryTradeCallback(quote, asset);
      InvokeHistoryTradeCallbackV2(quote, asset);
    }
    InvokeQuoteHistoryCallback(quote, asset);
    if (quote.bIsLast) DeliverProgress({quote.DataSerieID, 100});
  });
}

void TConnectorCallbackManager::ProcessProgressQueue() {
  DrainPresent(m_Queues->m_mhSerieProgress, [this](const TDataSerieProgress& progress) { DeliverProgress(progress); });
}

void TConnectorCallbackManager::ProcessOfferBookQueue() {
  DrainPresent(m_Queues->m_mhOfferBook, [this](BookOfferUpdateSignal& signal) {
    const auto asset = FindAsset(signal.AssetID);
    if (asset && IsSubscriptionActive(asset->m_ssOfferBook)) DeliverOfferBook(signal, asset->m_HostAsset);
  });
}

void TConnectorCallbackManager::ProcessAdjustQueue() {
  DrainPresent(m_Queues->m_mhAdjustHistory, [this](const TAdjustmentRec& adjust) {
    const auto asset = FindAsset(adjust.AssetID);
    if (!asset || !IsSubscriptionActive(asset->m_ssAdjust)) return;
    InvokeAdjustHistoryCallback(adjust, asset->m_HostAsset);
    InvokeAdjustHistoryCallbackV2(adjust, asset->m_HostAsset);
  });
}

void TConnectorCallbackManager::ProcessInvalidTickerQueue() {
  DrainPresent(m_Queues->m_mhInvalidTicker,
               [this](const TAssetIdentifier& asset) { InvokeInvalidTickerCallback(asset); });
}

}  // namespace velmar
