// The treasury-bond (Tesouro) service: its listeners, the notifications of a user's titles and orders, and the
// manager that holds the service's market and title lists and hears its state. The manager is one per process,
// created after login and used on the connector thread.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/subscriber_list.h"
#include "model/routing/account_enums.h"
#include "model/routing/treasury_records.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;

class IOrderTesouroNotifiable {
 public:
  virtual void UserTitlesChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void UserOrdersChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;

 protected:
  virtual ~IOrderTesouroNotifiable() = default;
};

// The market and title updates are never sent by this library; only the state reaches listeners.
class IMarketTesouroNotifiable {
 public:
  virtual void TesouroStateChange(TBrokerConnectionState State) = 0;

 protected:
  virtual ~IMarketTesouroNotifiable() = default;
};

using TOrderTesouroSubscribers = TListSubscriber<IOrderTesouroNotifiable>;

// A listener that throws is removed and reported for `sender`; the others are still called.
void NotifyUserTitlesChange(const void* sender, TOrderTesouroSubscribers& subscribers, TCorretora* Corretora,
                            TRoteamentoAccount* Account);
void NotifyTesouroUserOrdersChange(const void* sender, TOrderTesouroSubscribers& subscribers, TCorretora* Corretora,
                                   TRoteamentoAccount* Account);

class TTesouroManager {
 public:
  TTesouroManager() = default;
  TTesouroManager(const TTesouroManager&) = delete;
  TTesouroManager& operator=(const TTesouroManager&) = delete;

  const std::vector<TesouroMarketRec>& TesouroMarkets() const { return m_lstTesouroMarkets; }
  const std::vector<TesouroTitleRec>& TesouroAvaiableTitles() const { return m_lstTesouroAvaiableTitles; }

  void AddSubscriber(IMarketTesouroNotifiable* Subscriber) { m_lstSubscribers.Add(Subscriber); }
  void RemoveSubscriber(const IMarketTesouroNotifiable* Subscriber) { m_lstSubscribers.Remove(Subscriber); }

  // The broker is not passed on.
  void UpdateTesouroState(const TCorretora* Corretora, TBrokerConnectionState State);

 private:
  std::vector<TesouroMarketRec> m_lstTesouroMarkets;
  std::vector<TesouroTitleRec> m_lstTesouroAvaiableTitles;
  TListSubscriber<IMarketTesouroNotifiable> m_lstSubscribers;
};

// The manager of the process, or null.
extern TTesouroManager* g_TesouroManager;
void CreateTesouroManager();
void DestroyTesouroManager();

}  // namespace velmar
