// What the host hears of the routing side: routing authentication, the accounts of the brokers and changes of their
// account and sub-account lists.
#include "api/connector_callback_manager.h"
#include "api/routing_globals.h"
#include "platform/encodings.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {

void TConnectorCallbackManager::AddRoutingSubscribers() {
  TRoteamentoManager* routing = g_Roteamento;
  if (m_bListensToRouting || !routing) return;
  TRoutingSubscribers& subscribers = routing->Subscribers();
  subscribers.BackOffice().AddBackOfficeSubscriber(this);
  subscribers.AddRoteamentoSubscriber(this);
  subscribers.AddSubAccountSubscriber(this);
  subscribers.AddAuthSubscriber(this);
  m_bListensToRouting = true;
}

void TConnectorCallbackManager::RemoveRoutingSubscribers() {
  TRoteamentoManager* routing = g_Roteamento;
  if (routing) {
    TRoutingSubscribers& subscribers = routing->Subscribers();
    subscribers.BackOffice().RemoveBackOfficeSubscriber(this);
    subscribers.RemoveRoteamentoSubscriber(this);
    subscribers.RemoveSubAccountSubscriber(this);
    subscribers.RemoveAuthSubscriber(this);
  }
  m_bListensToRouting = false;
}

void TConnectorCallbackManager::AuthResult(std::uint8_t Result, const std::string& /*Password*/) {
  InvokeStateCallback(TConnectorStateType::cstLogin, Result);
}

void TConnectorCallbackManager::SubAccountList(TCorretora* Corretora, TRoteamentoAccount* Account) {
  if (!Account) return;
  InvokeBrokerSubAccountListCallback(Corretora ? Corretora->CorretoraID() : Account->GetCorretoraID(), *Account);
}

void TConnectorCallbackManager::OnBrokerAccountListChanged(TCorretora* Corretora, bool bChanged) {
  if (Corretora) InvokeBrokerAccountListChangeCallback(Corretora->CorretoraID(), bChanged);
}

// One account when one is named; else every account of the broker named; else every account of every broker.
void TConnectorCallbackManager::OnAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  if (!m_Callbacks.m_AccountCallback.load()) return;
  const auto allOf = [this](const TCorretora& broker) {
    for (const auto& account : broker.Accounts().AccountItems().Values()) InvokeAccountCallback(broker, *account);
  };
  if (Account) {
    InvokeAccountCallback(Corretora ? *Corretora : Account->Corretora(), *Account);
  } else if (Corretora) {
    allOf(*Corretora);
  } else if (const TRoteamentoManager* routing = g_Roteamento) {
    for (const auto& broker : routing->Brokers().CorretoraItems().Values()) allOf(*broker);
  }
}

// The host that follows positions asset by asset hears of the asset; another hears of the account.
void TConnectorCallbackManager::PositionChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                                               const TAssetIdentifier* Asset) {
  if (!Account) return;
  if (m_Callbacks.m_AssetPositionListCallback.load()) {
    TRoteamentoAccountPosition* position = Account->Position();
    const TRoteamentoAccountAsset* asset = Asset && position ? position->GetAsset(*Asset, 0, false) : nullptr;
    return InvokeAssetPositionListCallback(Corretora, *Account, asset);
  }
  InvokeAccountCallback(Corretora ? *Corretora : Account->Corretora(), *Account);
}

void TConnectorCallbackManager::InvokeAssetPositionListCallback(const TCorretora* a_Corretora,
                                                                const TRoteamentoBasicAccount& a_Account,
                                                                const TRoteamentoAccountAsset* a_Asset) {
  const auto callback = m_Callbacks.m_AssetPositionListCallback.load();
  if (!callback) return;
  const auto accountID = Utf8ToUtf16(a_Account.AccountID());
  const auto subAccountID = Utf8ToUtf16(a_Account.GetSubAccountID());
  const TConnectorAccountIdentifier account{
      .Version = 0,
      .BrokerID = a_Corretora ? a_Corretora->CorretoraID() : a_Account.GetCorretoraID(),
      .AccountID = accountID.c_str(),
      .SubAccountID = subAccountID.c_str(),
      .Reserved = 0};
  const auto ticker = Utf8ToUtf16(a_Asset ? a_Asset->AssetID().strTicker : std::string());
  const auto exchange = Utf8ToUtf16(a_Asset ? BolsaToStr(a_Asset->AssetID().nBolsa) : std::string());
  const TConnectorAssetIdentifier asset{
      .Version = 0,
      .Ticker = ticker.c_str(),
      .Exchange = exchange.c_str(),
      .FeedType = a_Asset ? static_cast<std::uint8_t>(a_Asset->AssetID().ftFeed) : std::uint8_t{0}};
  const std::int64_t eventID = a_Asset ? a_Asset->ServerPosition().GetLastEventID() : -1;
  CallHost("TConnectorCallbackManager.InvokeAssetPositionListCallback", [&] { callback(&account, &asset, eventID); });
}

void TConnectorCallbackManager::InvokeAccountCallback(const TCorretora& a_Corretora,
                                                      const TRoteamentoBasicAccount& a_Account) {
  const auto callback = m_Callbacks.m_AccountCallback.load();
  if (!callback) return;
  const auto brokerName = Utf8ToUtf16(a_Corretora.NomeCompleto());
  const auto accountID = Utf8ToUtf16(a_Account.AccountID());
  const auto holder = Utf8ToUtf16(a_Account.NomeTitular());
  CallHost("TConnectorCallbackManager.InvokeAccountCallback",
           [&] { callback(a_Corretora.CorretoraID(), brokerName.c_str(), accountID.c_str(), holder.c_str()); });
}

void TConnectorCallbackManager::InvokeBrokerAccountListChangeCallback(std::int32_t a_nBrokerID, bool a_bChanged) {
  CallHostIfSet("TConnectorCallbackManager.InvokeBrokerAccountListChangeCallback",
                m_Callbacks.m_BrokerAccountListChangeCallback.load(), a_nBrokerID, a_bChanged ? -1 : 0);
}

// The account says which broker it belongs to.
void TConnectorCallbackManager::InvokeBrokerSubAccountListCallback(std::int32_t /*a_nBrokerID*/,
                                                                   const TRoteamentoBasicAccount& a_Account) {
  const auto callback = m_Callbacks.m_BrokerSubAccountListChangeCallback.load();
  if (!callback) return;
  const auto accountID = Utf8ToUtf16(a_Account.AccountID());
  const auto subAccountID = Utf8ToUtf16(a_Account.GetSubAccountID());
  const TConnectorAccountIdentifier identifier{.Version = 0,
                                               .BrokerID = a_Account.GetCorretoraID(),
                                               .AccountID = accountID.c_str(),
                                               .SubAccountID = subAccountID.c_str(),
                                               .Reserved = 0};
  CallHost("TConnectorCallbackManager.InvokeBrokerSubAccountListCallback", [&] { callback(&identifier); });
}

}  // namespace velmar
