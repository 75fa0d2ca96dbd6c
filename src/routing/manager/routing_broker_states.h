// The routing manager's handlers of what the routing server says of its brokers: the state of each broker's
// services, routing logins, broker descriptions, and the account lists, which it takes in batches of about 100 ms and
// whose progress it keeps. Connector thread only; the routing manager owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/globals.h"
#include "core/list_map.h"
#include "model/routing/account_enums.h"
#include "model/routing/account_records.h"
#include "platform/message.h"

namespace velmar {

class TCorretora;
class TRoteamentoManager;
class TStopwatch;
struct TAccountDescSignal;

class TRoutingBrokerStates {
 public:
  explicit TRoutingBrokerStates(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingBrokerStates(const TRoutingBrokerStates&) = delete;
  TRoutingBrokerStates& operator=(const TRoutingBrokerStates&) = delete;

  // The handler of a message that this serves; null for any other.
  using TMessageHandler = void (TRoutingBrokerStates::*)(TMessage& Message);
  static TMessageHandler FindBrokerStateHandler(TMessageID id);

  void ProcessAccountDescription(TAccountDescSignal&& Signal);
  // The states of a broker's other services; a lost connection runs them too, as if the server had said so.
  void ProcessBrokerAlgoState(TMessage& Message);
  void ProcessBrokerStrategyState(TMessage& Message);
  void ProcessBrokerCopyState(TMessage& Message);
  void ProcessBrokerSarvellState(TMessage& Message);
  void ProcessBrokerWalletState(TMessage& Message);
  void UpdateShowBackoffice();
  bool ShowBackoffice() const { return m_bShowBackoffice; }
  // Developers see both whatever their accounts allow.
  bool HasFutures() const { return m_bHasFutures || IsDeveloperMode(); }
  bool HasOptions() const { return m_bHasOptions || IsDeveloperMode(); }
  // A long account list is being taken in.
  bool HeavyLoading() const { return m_bHeavyLoading; }
  // The account definitions listed by the server, and those taken so far, while lists are being taken in.
  std::int64_t AccountListTotal() const { return m_nAccountListTotal; }
  std::int64_t AccountListProcessed() const { return m_nAccountListProcessed; }

 private:
  // Handlers of broker states, broker descriptions and account lists.
  void ProcessBrokerState(TMessage& Message);
  void ProcessBrokerDescription(TMessage& Message);
  void ProcessAuthResult(TMessage& Message);
  void AuthLogin(TCorretora& Corretora, std::uint8_t LoginResult);
  void ProcessAccountList(TMessage& Message);
  void ProcessAccounts(TMessage& Message);
  void RemoveInvalidAccounts(TMessage& Message);
  void ProcessBrokerBackofficeState(TMessage& Message);
  void ProcessBrokerScreenerState(TMessage& Message);

  // How a handler records one service's state on the broker, and reads it back.
  struct TBrokerStateChange {
    TBrokerConnectionService Service;
    std::function<bool(TCorretora&)> Record;  // true when the state or the protocol version changed
    std::function<TBrokerConnectionState(const TCorretora&)> Current;
  };
  TCorretora* BrokerOfState(std::int32_t nBrokerID, TBrokerConnectionState State);
  bool ApplyBrokerState(TCorretora* Corretora, std::string_view strText, TBrokerConnectionState State,
                        const TBrokerStateChange& change);
  // One batch of the first waiting list, and whether it ends that broker's lists.
  std::vector<AccountDesc> TakeAccountBatch(std::int32_t& nBrokerID, bool& bLastBatch);
  void NoteMarketsOfAccounts(const TCorretora& Corretora, const std::vector<AccountDesc>& batch);
  std::size_t RemoveAccountsOf(TCorretora& Corretora, bool bMarkValid);
  void FinishAccountList(TCorretora* Corretora, bool bChanged, const TStopwatch& watch);
  void AdaptAccountBatch(std::int64_t nElapsedNs);

  TRoteamentoManager& m_Manager;
  TListMap<std::int32_t, std::vector<AccountDesc>> m_dctAccountHistory;  // definitions not yet taken, by broker

  // Account-list progress.
  std::int64_t m_nAccountListTotal = 0;
  std::int64_t m_nAccountListProcessed = 0;
  bool m_bShowAccountsProgress = false;
  bool m_bHeavyLoading = false;
  double m_dProcessAccMultiplier = 1.0;
  double m_dAccumulatedError = 0;
  bool m_bHasFutures = false;
  bool m_bHasOptions = false;
  bool m_bShowBackoffice = false;
};

}  // namespace velmar
