// The client thread's side of the requests: it takes each from its hand-over and gives it to the processor.

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/log_text.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/trevane_export.h"
#include "marketdata/zephel_client.h"
#include "model/market/exchange_manager.h"
#include "model/market/replay_records.h"

namespace velmar {
namespace {

using TProcessor = TZephelClientRTProcessor;

// ProcessMessage drops any id that falls outside this range before a dispatcher or the base class
// sees it, so a new client message has to get an id between these two bounds.
constexpr TMessageID c_nFirstClientMessage = 1124;
constexpr TMessageID c_nLastClientMessage = 2274;
// Kept in nanoseconds because it is compared with ElapsedNanos; a message that takes exactly 30 ms
// is not yet reported as slow.
constexpr std::int64_t c_nSlowMessageTime = 30 * NanosPerMilli;

// A burst of requests goes out in batches, so that the thread keeps reading its socket.
constexpr std::size_t c_nBatchSize = 30;
constexpr std::uint32_t c_nBatchPause = 100;  // milliseconds
// For queues whose next batch should be asked for without the 100 ms wait.
constexpr std::uint32_t c_nNoPause = 0;

// Handles at most `limit` entries, and says whether more wait. Those get another wake-up, also after an exception.
bool Drain(auto& handler, std::size_t limit, std::uint32_t pause, auto handle) {
  try {
    // The limit counts handled entries. With a limit of 30 and 45 entries waiting, one pass
    // handles 30 and the next one 15, where the empty result of Get ends the loop early.
    for (; limit > 0; --limit) {
      auto entry = handler.Get();
      if (!entry) break;
      // The entry is passed as a modifiable lvalue that belongs to this loop, so a callback may
      // move its contents on to the processor.
      handle(*entry);
    }
  } catch (...) {
    // The entry that failed has already been taken out and is not put back; this wake-up is for
    // the ones behind it. The exception then goes on to the Guarded call in ProcessMessage.
    handler.Resend(pause);
    throw;
  }
  // The same call arranges the next wake-up and gives the answer, so it has to run even when a
  // caller ignores the result.
  return handler.Resend(pause);
}

// The requests whose whole payload is an asset.
struct TAssetRequest {
  TMessageID nMessage;
  std::string_view strOperation;
  // Called on the processor through std::invoke, so each handler in the table must take the asset
  // as its single argument.
  void (TProcessor::*Handle)(const TAssetIdentifier&);
  // Goes between the asset and the status text, which LogRequest joins without a separator.
  std::string_view strLogSuffix = "";
};

// DispatchAssetRequest searches this table by id and takes the first match, so an id may appear
// once only. A row is all a further request of this kind needs, provided that its sender posts
// exactly one TAssetIdentifier and DispatchBatch has no case for the same id.
constexpr TAssetRequest c_AssetRequests[] = {
    {WM_UNSUBSCRIBE_MINI_BOOK, "HandleUnSubscribePriceBook", &TProcessor::UnsubscribePriceBook},
    {WM_REFRESH_MINI_BOOK, "HandleRefreshSubscribePriceBook", &TProcessor::RefreshSubscribePriceBook},
    {WM_UNSUBSCRIBE_BOOK, "HandleUnSubscribeOfferBook", &TProcessor::UnsubscribeOfferBook},
    {WM_REFRESH_BOOK, "HandleRefreshSubscribeOfferBook", &TProcessor::RefreshSubscribeOfferBook},
    {WM_UNSUBSCRIBE_ALL_DATASERIE, "HandleUnSubscribeAllDataSeries", &TProcessor::UnSubscribeAllDataSeries},
    {WM_UNSUBSCRIBE_TINY_BOOK, "HandleUnsubscribeTinyBook", &TProcessor::UnSubscribeTinyBook},
    {WM_UNSUBSCRIBE_IVRANK, "HandleUnsubscribeAllIVRanks", &TProcessor::UnsubscribeAllIVRanks},
    {WM_UNSUBSCRIBE_TUNNEL, "HandleUnsubscribeTunnel", &TProcessor::UnSubscribeTunnel},
    {WM_SUBSCRIBE_ICEBERG_INFO, "HandleSubscribeIceberg", &TProcessor::SubscribeIcebergInfo, " "},
    {WM_UNSUBSCRIBE_ICEBERG_INFO, "HandleUnsubscribeIceberg", &TProcessor::UnSubscribeIcebergInfo, " "},
};

}  // namespace

// Offers the message to three dispatchers in turn, and to the base class if none claims it. An
// exception from any of them is reported together with the message's name, and the time is checked
// afterwards.
void TZephelClient::ProcessMessage(TMessage& message) {
  const auto id = message.ID();
  if (!InRange(id, c_nFirstClientMessage, c_nLastClientMessage)) return;
  const TStopwatch watch;
  Guarded(
      [&] {
        // Each dispatcher returns true once it has claimed the id, and the && chain then skips the
        // rest. DispatchBatch gets only the id, because its messages are mere wake-ups and their
        // data waits in the hand-overs; the other two read the payload from the message itself.
        if (!DispatchBatch(id) && !DispatchAssetRequest(message) && !DispatchRequest(message)) {
          TCustomClient::ProcessMessage(message);
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TZephelClient.ProcessMessage : {} {}", GetWindowMessageName(id), error));
      });
  // The stopwatch starts before the dispatch, so the time covers a whole batch and not a single
  // request: 30 entries of 2 ms each take 60 ms and are logged.
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    m_Log.Performance(fmt::format("TZephelClient.ProcessMessage({}): ", GetWindowMessageName(id)), elapsed);
  }
}

// The request and the status text are joined directly, so a caller that wants a gap between them
// ends its text with a space.
void TZephelClient::LogRequest(std::string_view operation, std::string_view request) const {
  m_Log("TZephelClient.{}: {}{}", operation, request, GetStatusText());
}

// Nothing is timed here, hence the elapsed value of 0; the line is written for its count.
void TZephelClient::LogLeftover(std::string_view operation, std::size_t count) const {
  m_Log.Performance(fmt::format("TZephelClient.{} Count={}", operation, count), 0);
}

// `describe` gives an entry's text for the log.
void TZephelClient::DrainPaced(auto& handler, std::string_view operation, auto describe, auto handle) {
  // The text is made before the entry is handled, because a handler may move the entry away, as
  // the checksum request does. It also means that a request which then throws has already left its
  // line in the log. std::invoke lets `describe` be a free function, a lambda or a member function
  // such as TAssetIdentifier::ToString.
  const bool hasMore = Drain(handler, c_nBatchSize, c_nBatchPause, [&](auto& entry) {
    LogRequest(operation, std::invoke(describe, entry));
    handle(entry);
  });
  // Read after the batch, so it shows what is still waiting and leaves out the entries just
  // handled.
  if (hasMore) LogLeftover(operation, handler.Count());
}

// Handles the ids that only say a hand-over has entries. Each case empties its own queue up to a
// limit, and the result is true for a known id even if that queue turns out to be empty.
bool TZephelClient::DispatchBatch(TMessageID id) {
  auto& processor = RealTimeProcessor();
  switch (id) {
    case WM_SUBSCRIBE_DATASERIE: HandleSubscribeDataSerie(); break;
    case WM_UNSUBSCRIBE_DATASERIE: HandleUnSubscribeDataSerie(); break;
    case WM_SUBSCRIBE_TINY_BOOK: HandleSubscribeTinyBook(); break;
    case WM_REQUEST_NEW_INFO_TICKER: HandleRequestNewInfoTicker(); break;
    case WM_REQUEST_ADJUSTS_TICKER: HandleAdjustHistory(); break;
    case WM_DATA_SERIE_REMOVE_REQUEST: HandleRemoveDataSerieRequest(); break;
    case WM_REQUEST_HISTORY_IVRANK: HandleRequestHistoryIVRank(); break;
    case WM_SUBSCRIBE_ASSET_STATE_LIST: HandleRequestAssetStateListSubscription(); break;
    case WM_SUBSCRIBE_TREVANE_RANKING: HandleSubscribeTrevaneRanking(); break;
    case WM_ASSET_MOMENT_PRICE: {
      // Uses Drain directly, so single price requests are not logged; a line appears only when
      // some are left over.
      const bool hasMore = Drain(m_mhRequestAssetMomentPrice, c_nBatchSize, c_nBatchPause, [&](const auto& request) {
        processor.RequestAssetMomentPrice(request.strTicker, request.nBolsa, request.dtDate);
      });
      if (hasMore) LogLeftover("HandleRequestAssetMomentPrice", m_mhRequestAssetMomentPrice.Count());
      break;
    }
    case WM_DATA_SERIE_REQUEST:
      // Still stops after 30 entries, so other messages get their turn, but asks for the next
      // batch without a pause. Each request is moved on to the processor and not used here again.
      Drain(m_mhDataSerieRequest, c_nBatchSize, c_nNoPause,
            [&](auto& request) { processor.RequestDataSerie(std::move(request)); });
      break;
    case WM_DATA_SERIE_CHECKSUM:
      // Moving the request is possible because DrainPaced has already made its log text.
      DrainPaced(m_mhRequestDataserieChecksum, "HandleDataSerieChecksumRequest", DataSerieChecksumRequestToStr,
                 [&](auto& request) { processor.DataSerieChecksumRequest(std::move(request)); });
      break;
    case WM_SUBSCRIBE_MINI_BOOK:
      DrainPaced(m_mhSubscribePriceBook, "HandleSubscribePriceBook", &TAssetIdentifier::ToString,
                 [&](const auto& asset) { processor.SubscribePriceBook(asset, false); });
      break;
    case WM_SUBSCRIBE_BOOK:
      DrainPaced(m_mhSubscribeOfferBook, "HandleSubscribeOfferBook", &TAssetIdentifier::ToString,
                 [&](const auto& asset) { processor.SubscribeOfferBook(asset, false); });
      break;
    case WM_SUBSCRIBE_IVRANK:
      DrainPaced(m_mhSubscribeIVRank, "HandleSubscribeIVRank", IVRankRequestToStr,
                 [&](const auto& request) { processor.SubscribeIVRank(request); });
      break;
    case WM_SUBSCRIBE_TUNNEL:
      DrainPaced(
          m_mhSubscribeTunnel, "HandleSubscribeTunnel", [](const auto& asset) { return asset.ToString() + " "; },
          [&](const auto& asset) { processor.SubscribeTunnel(asset); });
      break;
    // An id without a case is no error here: ProcessMessage goes on to the asset table and then to
    // DispatchRequest.
    default: return false;
  }
  return true;
}

// These are paced by the processor's throttles, so everything that is waiting goes to it at once.
void TZephelClient::HandleSubscribeDataSerie() {
  auto& handler = m_mhSubscribeDataSerie;
  // Count is read once, before the first entry is taken. If 200 are waiting, the limit is 200, and
  // entries that callers add meanwhile are left to the next wake-up, so a steady stream of
  // requests can't hold the loop.
  const bool hasMore = Drain(handler, handler.Count(), c_nNoPause, [this](const auto& entry) {
    RealTimeProcessor().SubscribeDataSerie(entry.first, entry.second);
  });
  if (hasMore) m_Log("TZephelClient.HandleSubscribeDataSerie Count={}", handler.Count());
}

void TZephelClient::HandleSubscribeTinyBook() {
  constexpr std::string_view operation = "HandleSubscribeTinyBook";
  // The limit is again the count at the start, so this pass ends even while callers keep adding
  // assets.
  const bool hasMore = Drain(m_mhSubscribeTinyBook, m_mhSubscribeTinyBook.Count(), c_nNoPause, [&](const auto& asset) {
    LogRequest(operation, asset.ToString());
    RealTimeProcessor().SubscribeTinyBook(asset);
  });
  if (hasMore) LogLeftover(operation, m_mhSubscribeTinyBook.Count());
}

void TZephelClient::HandleRequestNewInfoTicker() {
  // SIZE_MAX sets no practical limit: the loop runs until Get finds nothing, and also takes assets
  // that arrive while it is running.
  Drain(m_mhInfoTicker, SIZE_MAX, c_nNoPause, [this](const auto& asset) {
    // The count is read when this asset has already been taken, so it tells how many are still
    // behind it.
    LogRequest("HandleRequestNewInfoTicker",
               fmt::format("AssetID={} Count={}", asset.ToString(), m_mhInfoTicker.Count()));
    RealTimeProcessor().RequestNewInfoTickerDynamic(asset);
  });
}

void TZephelClient::HandleUnSubscribeDataSerie() {
  // Single series are not logged; one line with the remaining count is written if the batch of 30
  // was not enough.
  const bool hasMore = Drain(m_mhUnsubscribeDataSerie, c_nBatchSize, c_nBatchPause,
                             [this](const auto& serie) { RealTimeProcessor().UnSubscribeDataSerie(serie); });
  if (hasMore) LogRequest("HandleUnSubscribeDataSerie", fmt::format("Count={}", m_mhUnsubscribeDataSerie.Count()));
}

void TZephelClient::HandleRemoveDataSerieRequest() {
  // Works in batches of 30 with no pause between them, as the series requests do, so that removals
  // are not held back longer than the requests they concern.
  Drain(m_mhRequestRemoveDataserie, c_nBatchSize, c_nNoPause, [this](const auto& serie) {
    LogRequest("HandleRemoveDataSerieRequest", serie.ToString());
    RealTimeProcessor().RemoveRequestsFromQueue(serie);
  });
}

void TZephelClient::HandleAdjustHistory() {
  // Adds the reload flag and the date to the asset, as two requests for one asset may differ in
  // these alone.
  const auto describe = [](const AdjustMessageRequest& request) {
    return fmt::format("AssetID={} bReload={} Data={}", request.AssetID.ToString(), BoolToStr(request.bReload),
                       DateTimeToLogStr(request.dtRequest));
  };
  DrainPaced(m_mhRequestAdjustTicker, "HandleAdjustHistory", describe,
             [this](const auto& request) { RealTimeProcessor().RequestAdjusts(request); });
}

void TZephelClient::HandleRequestHistoryIVRank() {
  // Drain is used in place of DrainPaced, so the log gets the leftover count and no line per
  // request.
  const bool hasMore = Drain(m_mhRequestHistoryIVRank, c_nBatchSize, c_nBatchPause,
                             [this](const auto& request) { RealTimeProcessor().RequestHistoryIVRank(request); });
  if (hasMore) LogLeftover("HandleRequestHistoryIVRank", m_mhRequestHistoryIVRank.Count());
}

// The whole ranking travels as the cleared identifier, and only the assets count towards a batch.
void TZephelClient::HandleSubscribeTrevaneRanking() {
  constexpr std::string_view operation = "HandleSubscribeTrevaneRanking";
  auto& processor = RealTimeProcessor();
  try {
    // Written out because Drain would count every entry. Here a full-ranking entry uses `continue`
    // and leaves the counter alone: one such entry and 30 assets make 31 entries handled in a
    // single pass.
    for (std::size_t assets = 0; assets < c_nBatchSize;) {
      auto entry = m_mhSubscribeTrevaneRanking.Get();
      if (!entry) break;
      // This is the value that SubscribeTrevaneRanking() without an argument sends. It has to be
      // tested first, or the cleared identifier would go to the processor as if it were an asset.
      if (*entry == TAssetIdentifier::Clear()) {
        m_Log("TZephelClient.{}: Full{}", operation, GetStatusText());
        processor.SubscribeTrevaneRanking();
        continue;
      }
      LogRequest(operation, entry->ToString());
      processor.SubscribeTrevaneRanking(*entry);
      ++assets;
    }
  } catch (...) {
    // Same promise as in Drain: after a failure the entries still waiting get their wake-up before
    // the exception goes on.
    m_mhSubscribeTrevaneRanking.Resend(c_nBatchPause);
    throw;
  }
  if (m_mhSubscribeTrevaneRanking.Resend(c_nBatchPause)) LogLeftover(operation, m_mhSubscribeTrevaneRanking.Count());
}

void TZephelClient::HandleRequestAssetStateListSubscription() {
  constexpr std::string_view operation = "HandleRequestAssetStateListSubscription";
  const bool hasMore = Drain(m_mhRequestAssetStateSubscribe, c_nBatchSize, c_nBatchPause, [&](const auto& request) {
    m_Log("TZephelClient.{}:{}{}", operation, request.ToString(), GetStatusText());
    RealTimeProcessor().RequestAssetStateListSubscription(request);
  });
  if (hasMore) LogLeftover(operation, m_mhRequestAssetStateSubscribe.Count());
}

// Looks the id up in c_AssetRequests and calls the matching handler; false leaves the message to
// DispatchRequest.
bool TZephelClient::DispatchAssetRequest(TMessage& message) {
  const auto request = std::ranges::find(c_AssetRequests, message.ID(), &TAssetRequest::nMessage);
  if (request == std::end(c_AssetRequests)) return false;
  // Read only after the id has been found, since the table is what says that the payload is an
  // asset.
  const auto& asset = message.Get<TAssetIdentifier>();
  LogRequest(request->strOperation, asset.ToString().append(request->strLogSuffix));
  std::invoke(request->Handle, RealTimeProcessor(), asset);
  return true;
}

// Handles the messages that carry their own data. The types given to Get must repeat those the
// sender posted, in the same order: SubscribePlayer posts a uint8_t, an int32_t and two TDateTime
// values, and its case asks for just these.
bool TZephelClient::DispatchRequest(TMessage& message) {
  using std::int32_t, std::uint8_t;
  auto& processor = RealTimeProcessor();
  switch (message.ID()) {
    case WM_START_DATA_REQUEST: processor.StartDataRequest(); break;
    case WM_CLEAR_EXCHANGE_MANAGER: HandleClearExchangeManager(message.Get<uint8_t>()); break;
    case WM_BOVESPA_MARKETSESSION_CHANGE: processor.BovespaMarketSessionChange(message.Get<TMarketSession>()); break;
    case WM_REQUEST_TICKER_LIST: processor.RequestTickerList(message.Get<TReqTickerMsgRec>()); break;
    case WM_REQUEST_SECURITY_LIST: processor.RequestSecurityList(message.Get<SecurityList>()); break;
    case WM_REQUEST_INDEX_LIST: processor.RequestIndexList(); break;
    case WM_REQUEST_INDEX_COMPOSITION: processor.RequestIndexComposition(message.Get<std::string>()); break;
    case WM_UNSUBSCRIBE_AGENT_SUMMARY: processor.UnsubscribeAgentSummary(message.Get<uint8_t>()); break;
    case WM_SUBSCRIBE_AGENT_SUMMARY:
      // std::apply spreads the posted values over the handler's parameters, with the processor
      // bound in front as the object. The order of posting is therefore the order of the
      // arguments.
      std::apply(std::bind_front(&TProcessor::SubscribeAgentSummary, &processor),
                 message.Get<uint8_t, TDateTime, TDateTime>());
      break;
    case WM_SUBSCRIBE_PLAYER:
      std::apply(std::bind_front(&TProcessor::SubscribePlayer, &processor),
                 message.Get<uint8_t, int32_t, TDateTime, TDateTime>());
      break;
    case WM_UNSUBSCRIBE_PLAYER:
      std::apply(std::bind_front(&TProcessor::UnsubscribePlayer, &processor), message.Get<uint8_t, int32_t>());
      break;
    case WM_UNSUBSCRIBE_ALL:
      m_Log("TZephelClient.HandleUnsubscribeAll:{}", GetStatusText());
      processor.UnsubscribeAll();
      break;
    case WM_SUBSCRIBE_MARKET_TOTALS:
      LogRequest("HandleSubscribeMarketTotals", "");
      processor.SubscribeMarketTotals(message.Get<uint8_t>());
      break;
    case WM_UNSUBSCRIBE_MARKET_TOTALS:
      LogRequest("HandleUnsubscribeMarketTotals", "");
      processor.UnsubscribeMarketTotals(message.Get<uint8_t>());
      break;
    case WM_REPLAY_AVAILABLE: processor.DaysRequest(message.Get<DaysRequestRec>()); break;
    case WM_REQUEST_ASSET_TRANKING_LIST: processor.RequestAssetRankingList(message.Get<uint8_t>(), false); break;
    case WM_SUBSCRIBE_RANKING:
      std::apply(std::bind_front(&TProcessor::SubscribeAssetRanking, &processor), message.Get<std::string, uint8_t>());
      break;
    case WM_UNSUBSCRIBE_RANKING:
      std::apply(std::bind_front(&TProcessor::UnsubscribeAssetRanking, &processor),
                 message.Get<std::string, uint8_t>());
      break;
    case WM_UNSUBSCRIBE_TREVANE_RANKING:
      // Both forms of UnsubscribeTrevaneRanking post this id. Find gives null when no asset was
      // sent, and that means the whole ranking.
      if (const auto* asset = message.Find<TAssetIdentifier>()) {
        processor.UnsubscribeTrevaneRanking(*asset);
      } else {
        processor.UnsubscribeTrevaneRanking();
      }
      break;
    case WM_REQUEST_RANKING_EXCHANGE_TYPES: processor.RequestExchangeRankingList(); break;
    case WM_SUBSCRIBE_EXCHANGE_RANKING:
      std::apply(std::bind_front(&TProcessor::SubsUnsSubscribeExchangeRanking, &processor),
                 message.Get<std::uint16_t, bool>());
      break;
    case WM_TREVANEEXPORT_RECONFIG:
      // Without an exporter the new configuration is dropped, yet the message counts as handled
      // and does not reach the base class.
      if (auto* exporter = processor.TrevaneExport()) {
        const auto& [lines, exchange] = message.Get<std::vector<std::string>, uint8_t>();
        exporter->RefreshConfig(lines, exchange);
      }
      break;
    // An id in the client range that nobody has claimed goes to TCustomClient::ProcessMessage.
    default: return false;
  }
  return true;
}

void TZephelClient::HandleClearExchangeManager(std::uint8_t nExchange) {
  auto& exchanges = Processor().ExchangeManager();
  // Exchange 0 stands for all of them: 0 clears the whole manager, while 5 removes exchange 5
  // alone.
  nExchange == 0 ? exchanges.Clear() : exchanges.Remove(nExchange);
}

}  // namespace velmar
