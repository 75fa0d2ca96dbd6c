// Results that need little more than reaching their broker or account, for the routing manager that owns this
// concern: trade and event history, result codes that are only released, risk limits, the treasury-bond service, the
// challenge state of an account and the reset of a simulator account. Connector thread only.
#pragma once

#include "platform/message.h"
#include "routing/manager/backoffice/tesouro_manager.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingHistoryResults {
 public:
  explicit TRoutingHistoryResults(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingHistoryResults(const TRoutingHistoryResults&) = delete;
  TRoutingHistoryResults& operator=(const TRoutingHistoryResults&) = delete;

  // The handler of a history, treasury, challenge or simulator-reset result, or null.
  using TMessageHandler = void (TRoutingHistoryResults::*)(TMessage& Message);
  static TMessageHandler FindHistoryResultHandler(TMessageID id);
  // Also what a lost connection says of the broker's treasury service.
  void ProcessTesouroState(TMessage& Message);

  // The treasury listeners, which hear of the user's titles and treasury orders. The list lives as long as the
  // manager.
  void AddTesouroSubscriber(IOrderTesouroNotifiable* a_Notifiable) { m_lstTesouroSubscribers.Add(a_Notifiable); }
  void RemoveTesouroSubscriber(const IOrderTesouroNotifiable* a_Notifiable) {
    m_lstTesouroSubscribers.Remove(a_Notifiable);
  }
  TOrderTesouroSubscribers& TesouroSubscribers() { return m_lstTesouroSubscribers; }

 private:
  void ProcessTradeHistory(TMessage& Message);
  void ProcessTradeChecksum(TMessage& Message);
  void ProcessEventHistoryReturn(TMessage& Message);
  void ProcessSubAccountResult(TMessage& Message);
  void ProcessReleasedResult(TMessage& Message);
  void ProcessRiskLimitsResult(TMessage& Message);
  void ProcessTesouroLoginReturn(TMessage& Message);
  void ProcessTesouroResultReturn(TMessage& Message);
  void ProcessTesouroUserTitles(TMessage& Message);
  void ProcessTesouroInfo(TMessage& Message);
  void ProcessTesouroUserOrder(TMessage& Message);
  void ProcessTesouroUserOrderList(TMessage& Message);
  void ProcessAccountChallengeResult(TMessage& Message);
  void ProcessAccountChallengeInfoResult(TMessage& Message);
  void ProcessSimResetAccountResult(TMessage& Message);

  TRoteamentoManager& m_Manager;
  TOrderTesouroSubscribers m_lstTesouroSubscribers;
};

}  // namespace velmar
