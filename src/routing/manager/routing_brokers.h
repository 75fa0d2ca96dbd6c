// The user's brokers, for the routing manager that owns this concern: the registry in order of registration, the
// account counts of broker groups, and "Brokers.dat", which brings the registered brokers back at the next start
// before the routing server reports them. A broker lives from its registration until the manager goes or the
// server's list drops it. Connector thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/list_map.h"
#include "routing/manager/routing_broker_services.h"

namespace velmar {

struct TAccountDescription;
class TCorretora;
struct TApiAcountInfo;
class TRoteamentoManager;

class TRoutingBrokers {
 public:
  explicit TRoutingBrokers(TRoteamentoManager& Manager);
  ~TRoutingBrokers();
  TRoutingBrokers(const TRoutingBrokers&) = delete;
  TRoutingBrokers& operator=(const TRoutingBrokers&) = delete;

  // The registered broker, or null.
  TCorretora* FindBroker(std::int32_t nCorretoraID) const;
  // The registered broker, registered now when it was missing; null when registration refused it.
  TCorretora* FindOrCreateBroker(std::int32_t nCorretoraID);
  bool TryGetBrokerByID(std::int32_t a_BrokerID, TCorretora*& a_Result) const;
  const TListMap<std::int32_t, std::unique_ptr<TCorretora>>& CorretoraItems() const { return m_dctCorretora; }
  bool SingleBroker() const;
  bool SingleAccount() const;
  // What each broker asks of the manager, handed to the brokers made here; it outlives them.
  IBrokerServices& Services() { return m_Services; }
  const IBrokerServices& Services() const { return m_Services; }

  void AddBroker(std::int32_t nCorretoraID, std::unique_ptr<TCorretora> Corretora);
  void RemoveBroker(std::int32_t nCorretoraID);
  // The accounts that the account-linking service knows, null for none: those being approved are added as pending,
  // and pending ones that it no longer lists, or lists as cancelled or rejected, go.
  void AddRemovePendingAccount(const std::vector<TApiAcountInfo>* a_lstAccountInfo);
  // An account's order books by broker group; brokers without a group count nothing.
  void UpdateAccountCountByBrokerID(const TCorretora& Corretora, std::int32_t nAddOrRemoveBroker);

  // The brokers file: loaded once after creation, with the clean-up of stale files of the routing folder.
  void LoadCorretorasFromFile();
  // At the manager's end, before its wallets are freed: no account of any broker tells them of its orders any more.
  void DetachWallets();
  // At the manager's end: the file and each broker's own file are written, then the brokers go.
  void SaveAndReleaseBrokers();

 private:
  void SaveCorretorasToFile() const;
  void ProcessInvalidBrokersFiles();
  bool IsUnknownBrokerID(std::int32_t id) const;

  TRoteamentoManager& m_Manager;
  TRoutingBrokerServices m_Services{m_Manager};                        // before the brokers, which ask it until they go
  TListMap<std::int32_t, std::unique_ptr<TCorretora>> m_dctCorretora;  // in order of registration
  std::unordered_map<std::int32_t, std::int32_t> m_dctAccountCountByBrokerID;
  bool m_bSavedBrokers = false;
};

// The broker of a description's broker id in that routing manager, or null.
TCorretora* GetCorretoraOfAccount(const TRoteamentoManager& Routing, const TAccountDescription& Description);

}  // namespace velmar
