// The callback manager's market-data queues: filled by the clients' threads, drained on the connector thread.
#include "api/connector_callback_manager.h"
#include "api/watchdogs.h"
#include "core/timed_message.h"

namespace velmar {
namespace {

// Between two batches of trades, the thread serves order results, books and timers.
constexpr std::size_t c_nQuotesPerWakeUp = 200;

// A queue that holds items is woken by nothing but Resend, so that is called however the drain ends.
template <class T, class Handle>
void Drain(TMessageQueueHandler<T>& queue, std::size_t limit, Handle handle) {
  try {
    for (; limit > 0; --limit) {
      auto item = queue.Get();
      if (!item) break;
      handle(*item);
    }
  } catch (...) {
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

template <class T>
void TConnectorCallbackManager::Enqueue(TMessageQueueHandler<T> TQueues::*queue, T item, TFeedKind kind) {
  const std::shared_lock lock(m_csRunning);
  if (!m_Queues) return;
  (*m_Queues.*queue).Send(std::move(item));
  if (kind == TFeedKind::Live) m_FeedWatchdog->NotifyProducerActivity();
}

void TConnectorCallbackManager::AddQuoteRTSafe(TDataSerieQuote a_dsQuote) {
  Enqueue(&TQueues::m_mhQuoteSignal, std::move(a_dsQuote), TFeedKind::Live);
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

void TConnectorCallbackManager::ProcessQuoteQueue() {
  Drain(m_Queues->m_mhQuoteSignal, c_nQuotesPerWakeUp, [this](TDataSerieQuote& quote) {
    const auto serie = FindActiveSerie(quote.DataSerieID);
    if (!serie) return;
    serie->SetLastQuote(std::move(quote.pQuote));
  });
}

void TConnectorCallbackManager::ProcessQuoteHistoryQueue() {
  DrainPresent(m_Queues->m_mhQuoteHistory, [](const TDataSerieQuote&) {});
}

void TConnectorCallbackManager::ProcessProgressQueue() {
  DrainPresent(m_Queues->m_mhSerieProgress, [](const TDataSerieProgress&) {});
}

void TConnectorCallbackManager::ProcessOfferBookQueue() {
  DrainPresent(m_Queues->m_mhOfferBook, [](const BookOfferUpdateSignal&) {});
}

void TConnectorCallbackManager::ProcessAdjustQueue() {
  DrainPresent(m_Queues->m_mhAdjustHistory, [](const TAdjustmentRec&) {});
}

void TConnectorCallbackManager::ProcessInvalidTickerQueue() {
  DrainPresent(m_Queues->m_mhInvalidTicker, [](const TAssetIdentifier&) {});
}

}  // namespace velmar
