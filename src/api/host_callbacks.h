// The host's callbacks of one run. The callback manager owns them; any thread may set one while another calls it.
#pragma once

#include <atomic>
#include <string_view>

#include "core/engine_lock.h"
#include "velmar/velmar.h"

namespace velmar {

// Null while the host has set none. Read a field once per call, and call what was read.
struct THostCallbacks {
  std::atomic<TStateCallback> m_StateCallback;
  std::atomic<TSystemHealthCallback> m_HealthCallback;
  std::atomic<TCallback> m_InitializedAfterLogin;

  std::atomic<TAssetListCallback> m_AssetListCallback;
  std::atomic<TAssetListInfoCallback> m_AssetListInfoCallback;
  std::atomic<TAssetListInfoCallbackV2> m_AssetListInfoCallbackV2;
  std::atomic<TInvalidTickerCallback> m_InvalidTickerCallback;
  std::atomic<TTradeCallback> m_TradeCallback;
  std::atomic<TConnectorTradeCallback> m_TradeCallbackV2;
  std::atomic<THistoryTradeCallback> m_HistoryTradeCallback;
  std::atomic<TConnectorTradeCallback> m_HistoryTradeCallbackV2;
  std::atomic<TProgressCallback> m_SerieProgressCallback;
  std::atomic<TDailyCallback> m_DailyCallback;
  std::atomic<TTheoreticalPriceCallback> m_TheoreticalPriceCallback;
  std::atomic<TTinyBookCallback> m_TinyBookCallback;
  std::atomic<TChangeCotation> m_ChangeCotation;
  std::atomic<TChangeStateTicker> m_ChangeStateTicker;
  std::atomic<TAdjustHistoryCallback> m_AdjustHistoryCallback;
  std::atomic<TAdjustHistoryCallbackV2> m_AdjustHistoryCallbackV2;
  std::atomic<TConnectorQuoteCallback> m_QuoteCallback;
  std::atomic<TConnectorQuoteCallback> m_QuoteHistoryCallback;
  std::atomic<TConnectorSerieProgressCallback> m_QuoteHistoryProgressCallback;

  std::atomic<TOfferBookCallback> m_OfferBookCallback;
  std::atomic<TOfferBookCallbackV2> m_OfferBookCallbackV2;
  std::atomic<TPriceBookCallback> m_PriceBookCallback;
  std::atomic<TPriceBookCallbackV2> m_PriceBookCallbackV2;
  std::atomic<TConnectorPriceDepthCallback> m_PriceDepthCallback;

  std::atomic<TAccountCallback> m_AccountCallback;
  std::atomic<TConnectorBrokerAccountListCallback> m_BrokerAccountListChangeCallback;
  std::atomic<TConnectorBrokerSubAccountListCallback> m_BrokerSubAccountListChangeCallback;
  std::atomic<TConnectorAssetPositionListCallback> m_AssetPositionListCallback;
  std::atomic<THistoryCallback> m_HistoryCallback;
  std::atomic<THistoryCallbackV2> m_HistoryCallbackV2;
  std::atomic<TConnectorAccountCallback> m_OrderHistoryCallback;
  std::atomic<TOrderChangeCallback> m_OrderChangeCallback;
  std::atomic<TOrderChangeCallbackV2> m_OrderChangeCallbackV2;
  std::atomic<TConnectorOrderCallback> m_OrderCallback;
  std::atomic<TConnectorTradingMessageResultCallback> m_TradingMessageResultCallback;
  std::atomic<TKrovanResultCallback> m_KrovanResultCallback;
};

// Calls `callback` through CallHost, unless it is null. For arguments that cost nothing to build.
template <class... Params, class... Args>
void CallHostIfSet(std::string_view where, void (*callback)(Params...), Args... args) {
  if (callback) CallHost(where, [&] { callback(args...); });
}

}  // namespace velmar
