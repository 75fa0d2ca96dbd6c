// The hub's routing client, and the way of the routing requests to it.

#include "hub/data_feed_manager.h"
#include "net/login/login_store.h"
#include "net/ping_manager.h"
#include "routing/protocol/krovan_client.h"

namespace velmar {

std::shared_ptr<TKrovanClient> TDataFeedManager::KrovanClient() const {
  const std::lock_guard lock(m_csKrovanClient);
  return m_KrovanClient;
}

std::shared_ptr<TKrovanClient> TDataFeedManager::ExchangeKrovanClient(std::shared_ptr<TKrovanClient> client) {
  const std::lock_guard lock(m_csKrovanClient);
  return std::exchange(m_KrovanClient, std::move(client));
}

void TDataFeedManager::CreateKrovanClient() {
  const TConnectionMode mode = [this] {
    const TLock lock(m_csCreateZephel);
    return m_cmPreferedMode;
  }();
  m_Krovan.Ready = false;
  ExchangeKrovanClient(std::make_shared<TKrovanClient>(GetHandle(), *m_Ping, mode));
  m_Ping->AddClient(*m_KrovanClient);
}

void TDataFeedManager::SetHasRoteamento(bool bEnable) {
  if (bEnable == HasKrovanClient()) return;
  if (bEnable) {
    CreateKrovanClient();
    m_KrovanClient->UpdateHandles();
    m_KrovanClient->Start();
    m_KrovanClient->Login(LoginStore::GetLoginRec());
  } else {
    const auto client = ExchangeKrovanClient(nullptr);
    m_Ping->RemoveClient(*client);
    client->Release();
    client->WaitFor();
  }
  ForEachClient({BrivantoServiceType::nstZephel, BrivantoServiceType::nstZephelReplay}, &TCustomClient::UpdateHandles);
}

bool TDataFeedManager::KrovanCanSendMessage() const {
  const auto client = KrovanClient();
  return client && client->CanSendMessage();
}

void TDataFeedManager::PostKrovanRequest(TMessage request) {
  if (const auto client = KrovanClient()) client->PostRequest(std::move(request));
}

}  // namespace velmar
