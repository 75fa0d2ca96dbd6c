// What the routing server says of the sub-accounts of an account and of its risk control, for the routing manager
// that owns this concern: each result reaches its broker and account, which answer whether it changed anything, and
// the listeners hear of the changes. Margin and zeroing states wait here for their account's risk definition.
// Connector thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/routing/risk_records.h"
#include "platform/message.h"
#include "routing/manager/routing_pending_risk.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoManager;

class TRoutingSubAccounts {
 public:
  explicit TRoutingSubAccounts(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingSubAccounts(const TRoutingSubAccounts&) = delete;
  TRoutingSubAccounts& operator=(const TRoutingSubAccounts&) = delete;

  // The handler of a sub-account, risk or challenge message, or null.
  using TMessageHandler = void (TRoutingSubAccounts::*)(TMessage& Message);
  static TMessageHandler FindSubAccountHandler(TMessageID id);

  // Margin and zeroing states of the server's risk control parked until their account has its risk definition; the
  // parked states of an account are applied in arrival order and told once. Clearing broker -1 clears all.
  void AddPendingRiskMargem(KrovanRiskMargemRec Record);
  void ProcessPendingRiskMargem(TCorretora* Corretora, TRoteamentoAccount* Account);
  void ClearPendingRiskMargemByBroker(std::int32_t nBrokerID);
  void AddPendingRiskZeroing(KrovanRiskZeroingMonitorRec Record);
  void ProcessPendingRiskZeroing(TCorretora* Corretora, TRoteamentoAccount* Account);
  void ClearPendingRiskZeroingByBroker(std::int32_t nBrokerID);
  std::size_t PendingRiskMargemCount(std::int32_t nBrokerID, const std::string& strAccountID) const {
    return m_PendingRiskMargem.Count(nBrokerID, strAccountID);
  }
  std::size_t PendingRiskZeroingCount(std::int32_t nBrokerID, const std::string& strAccountID) const {
    return m_PendingRiskZeroing.Count(nBrokerID, strAccountID);
  }
  // Requests for an account of a known broker; false for an unknown one. An empty account id asks for all accounts.
  bool RequestRiskAllocation(std::int32_t a_nCorretoraID, const std::string& a_strAccountID, bool a_bSendHistory);
  bool RequestAccountChallenge(std::int32_t a_nCorretoraID, const std::string& a_strAccountID, bool a_bSubscribe);

 private:
  template <class Update, class Notify>
  void ApplySubAccountResult(std::int32_t nBrokerID, const std::string& strAccountID, std::string_view strHandler,
                             const std::string& strDetail, Update&& update, Notify&& notify);
  template <class Record, class List, class Update, class Notify>
  void ApplySubAccountList(TMessage& Message, std::string_view strHandler, List Record::*Field, Update update,
                           Notify notify);
  template <class Item, class Update, class Notify>
  void ApplySubAccountItems(TMessage& Message, std::string_view strHandler, Update update, Notify notify);
  void ProcessSubAccountList(TMessage& Message);
  void ProcessSubAccountPlanList(TMessage& Message);
  void ProcessSubAccountGroupList(TMessage& Message);
  void ProcessSubAccountBrokerage(TMessage& Message);
  void ProcessSubAccountPropInfoReturn(TMessage& Message);
  void ProcessSubAccountLosses(TMessage& Message);
  void ProcessSubAccountAssetClass(TMessage& Message);
  void ProcessSubAccountPnlBlock(TMessage& Message);
  void ProcessSubAccountAssetRisk(TMessage& Message);
  void ProcessSubAccountAssetList(TMessage& Message);
  void ProcessSubAccountPlanPrefix(TMessage& Message);
  void ProcessRiskAccountList(TMessage& Message);
  void ProcessRiskGroupList(TMessage& Message);
  void ProcessRiskInfoMargem(TMessage& Message);
  void ProcessRiskZeroingMonitor(TMessage& Message);
  void ProcessChallengeRankingUpdate(TMessage& Message);
  void ProcessChampionshipOwnedAccountsUpdate(TMessage& Message);

  TRoteamentoManager& m_Manager;
  // Risk states waiting for their account's risk definition.
  TPendingRiskStates<KrovanRiskMargemRec> m_PendingRiskMargem{"RiskMargem"};
  TPendingRiskStates<KrovanRiskZeroingMonitorRec> m_PendingRiskZeroing{"RiskZeroing"};
};

}  // namespace velmar
