// The exports that set the host's callbacks.
#include "api/connector_callback_manager.h"
#include "api/export_support.h"

using namespace velmar;

namespace {

template <class Callback>
int32_t SetCallback(std::string_view name, std::atomic<Callback> THostCallbacks::*field, Callback callback) {
  const auto manager = GetConnectorCallback();
  if (manager) manager->Callbacks().*field = callback;
  return LogResult("ConnectorCallbackSetter." + std::string(name), manager ? BV_OK : BV_NOT_INITIALIZED);
}

}  // namespace

int32_t SetInitializedCallback(TCallback callback) {
  g_InitializedCallback = callback;
  return BV_OK;
}

int32_t SetErrorCallback(TErrorCallback callback) {
  g_ErrorCallback = callback;
  return BV_OK;
}

int32_t SetStateCallback(TStateCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_StateCallback, callback);
}

int32_t SetHealthCallback(TSystemHealthCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_HealthCallback, callback);
}

int32_t SetInitializedAfterLoginCallback(TCallback callback) {
  return SetCallback("SetInitializedAfterLogin", &THostCallbacks::m_InitializedAfterLogin, callback);
}

int32_t SetAssetListCallback(TAssetListCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_AssetListCallback, callback);
}

int32_t SetAssetListInfoCallback(TAssetListInfoCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_AssetListInfoCallback, callback);
}

int32_t SetAssetListInfoCallbackV2(TAssetListInfoCallbackV2 callback) {
  return SetCallback(__func__, &THostCallbacks::m_AssetListInfoCallbackV2, callback);
}

int32_t SetInvalidTickerCallback(TInvalidTickerCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_InvalidTickerCallback, callback);
}

int32_t SetTradeCallback(TTradeCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_TradeCallback, callback);
}

int32_t SetTradeCallbackV2(TConnectorTradeCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_TradeCallbackV2, callback);
}

int32_t SetHistoryTradeCallback(THistoryTradeCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_HistoryTradeCallback, callback);
}

int32_t SetHistoryTradeCallbackV2(TConnectorTradeCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_HistoryTradeCallbackV2, callback);
}

int32_t SetSerieProgressCallback(TProgressCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_SerieProgressCallback, callback);
}

int32_t SetDailyCallback(TDailyCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_DailyCallback, callback);
}

int32_t SetTheoreticalPriceCallback(TTheoreticalPriceCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_TheoreticalPriceCallback, callback);
}

int32_t SetTinyBookCallback(TTinyBookCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_TinyBookCallback, callback);
}

int32_t SetChangeCotationCallback(TChangeCotation callback) {
  return SetCallback(__func__, &THostCallbacks::m_ChangeCotation, callback);
}

int32_t SetChangeStateTickerCallback(TChangeStateTicker callback) {
  return SetCallback(__func__, &THostCallbacks::m_ChangeStateTicker, callback);
}

int32_t SetAdjustHistoryCallback(TAdjustHistoryCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_AdjustHistoryCallback, callback);
}

int32_t SetAdjustHistoryCallbackV2(TAdjustHistoryCallbackV2 callback) {
  return SetCallback(__func__, &THostCallbacks::m_AdjustHistoryCallbackV2, callback);
}

int32_t SetOfferBookCallback(TOfferBookCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_OfferBookCallback, callback);
}

int32_t SetOfferBookCallbackV2(TOfferBookCallbackV2 callback) {
  return SetCallback(__func__, &THostCallbacks::m_OfferBookCallbackV2, callback);
}

int32_t SetPriceBookCallback(TPriceBookCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_PriceBookCallback, callback);
}

int32_t SetPriceBookCallbackV2(TPriceBookCallbackV2 callback) {
  return SetCallback(__func__, &THostCallbacks::m_PriceBookCallbackV2, callback);
}

int32_t SetPriceDepthCallback(TConnectorPriceDepthCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_PriceDepthCallback, callback);
}

int32_t SetAccountCallback(TAccountCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_AccountCallback, callback);
}

int32_t SetBrokerAccountListChangedCallback(TConnectorBrokerAccountListCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_BrokerAccountListChangeCallback, callback);
}

int32_t SetBrokerSubAccountListChangedCallback(TConnectorBrokerSubAccountListCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_BrokerSubAccountListChangeCallback, callback);
}

int32_t SetAssetPositionListCallback(TConnectorAssetPositionListCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_AssetPositionListCallback, callback);
}

int32_t SetHistoryCallback(THistoryCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_HistoryCallback, callback);
}

int32_t SetHistoryCallbackV2(THistoryCallbackV2 callback) {
  return SetCallback(__func__, &THostCallbacks::m_HistoryCallbackV2, callback);
}

int32_t SetOrderHistoryCallback(TConnectorAccountCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_OrderHistoryCallback, callback);
}

int32_t SetOrderChangeCallback(TOrderChangeCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_OrderChangeCallback, callback);
}

int32_t SetOrderChangeCallbackV2(TOrderChangeCallbackV2 callback) {
  return SetCallback(__func__, &THostCallbacks::m_OrderChangeCallbackV2, callback);
}

int32_t SetOrderCallback(TConnectorOrderCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_OrderCallback, callback);
}

int32_t SetTradingMessageResultCallback(TConnectorTradingMessageResultCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_TradingMessageResultCallback, callback);
}

int32_t SetKrovanResultCallback(TKrovanResultCallback callback) {
  return SetCallback(__func__, &THostCallbacks::m_KrovanResultCallback, callback);
}
