/*
 * Owns the hidden window's lifetime, looks up the series that the host has active, and passes
 * login and Krovan results on to the host's callbacks. Both kinds of Krovan result end in
 * DeliverKrovanResult.
 */
#include "api/base_callback_manager.h"

#include "model/routing/order_records.h"
#include "platform/encodings.h"

namespace velmar {

void TBaseCallbackManager::ExecuteCreate() {
  // The window's handler holds this object's address, so the window must not outlive it.
  m_Window.emplace([this](TMessage& message) { ProcessMessage(message); });
}

void TBaseCallbackManager::ExecuteDestroy() { m_Window.reset(); }

std::shared_ptr<TDLLSerieRegister> TBaseCallbackManager::FindActiveSerie(
    const TDataSerieIdentifier& a_DataSerieID) const {
  const auto* asset = m_dctAssets.Find(a_DataSerieID.AssetID);
  return asset ? FindActiveSerie(**asset, a_DataSerieID) : nullptr;
}

std::shared_ptr<TDLLSerieRegister> TBaseCallbackManager::FindActiveSerie(const TDLLAssetRegister& asset,
                                                                         const TDataSerieIdentifier& a_DataSerieID) {
  const auto* serie = asset.m_DataSeries.Find(a_DataSerieID);
  // A serie that is registered but no longer active counts as not found.
  return serie && IsSubscriptionActive((*serie)->m_State) ? *serie : nullptr;
}

void TBaseCallbackManager::InvokeInitializedAfterLogin() {
  CallHostIfSet("TBaseCallbackManager.InvokeInitializedAfterLogin", m_Callbacks.m_InitializedAfterLogin.load());
}

void TBaseCallbackManager::InvokeKrovanResultCallback(const KrovanTextMessageRec& a_KrovanTextMessage) {
  const auto& [broker, type, severity, text] = a_KrovanTextMessage;
  DeliverKrovanResult({.BrokerID = broker, .MessageType = type, .Severity = severity}, text);
}

void TBaseCallbackManager::InvokeKrovanResultCallback(std::string_view a_strErrorMessage) {
  // There is no broker to name here, so the id is -1.
  DeliverKrovanResult({.BrokerID = -1}, a_strErrorMessage);
}

void TBaseCallbackManager::DeliverKrovanResult(TKrovanResult result, std::string_view message) {
  // Loaded once, so that the pointer tested is the pointer called even if another thread replaces
  // it meanwhile.
  const auto callback = m_Callbacks.m_KrovanResultCallback.load();
  if (!callback) return;
  const std::u16string text = Utf8ToUtf16(message);
  // Points into the local text, so the host must copy what it wants to keep.
  result.Message = text.c_str();
  CallHost("TBaseCallbackManager.InvokeKrovanResultCallback", [&] { callback(&result); });
}

}  // namespace velmar
