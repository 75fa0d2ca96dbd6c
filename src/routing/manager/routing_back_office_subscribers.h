// The listeners of the back office and the notifications that walk them: account and position data, brokerage notes,
// statements, balances, earnings, brokerage reports and the brokers' information. The routing manager's listener
// lists own one; everything here runs on the connector thread.
#pragma once

#include <vector>

#include "routing/common/routing_listeners.h"
#include "routing/manager/backoffice/back_office_listeners.h"

namespace velmar {

class TRoutingBackOfficeSubscribers final : public IBackOfficeListeners {
 public:
  // Adding a listener twice leaves one entry; removing an absent one changes nothing. The brokers' information goes
  // to a list of its own, whose listeners are asked at each walk whether they offer its interface.
  void AddBackOfficeSubscriber(IBackOfficeNotifiable* a_Notifiable) override;
  void RemoveBackOfficeSubscriber(IBackOfficeNotifiable* a_Notifiable) override;
  void AddBackOfficeBrokerInfoSubscriber(IRoutingListener* a_Notifiable) override;
  void RemoveBackOfficeBrokerInfoSubscriber(IRoutingListener* a_Notifiable) override;

  void NotifyBackOfficeMsgResult(TCorretora* Corretora, const KrovanBackOfficeMsgResultRec& Result,
                                 TRoteamentoAccount* Account);
  void NotifyAccountInfoChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account);
  void NotifyPositionChange(TCorretora* Corretora, const TAssetIdentifier* Asset, TRoteamentoBasicAccount* Account);
  void NotifyNotaCorretagem(TCorretora* Corretora, const KrovanNotasReturnRec& Note, TRoteamentoAccount* Account);
  void NotifyNotasList(TCorretora* Corretora, const KrovanNotasListReturnRec& List, TRoteamentoAccount* Account);
  void NotifyExtratoCC(TCorretora* Corretora, const TKrovanExtratoCCReturnRec& Statement, TRoteamentoAccount* Account);
  void NotifyFinancialBalance(TCorretora* Corretora, const KrovanBalanceReturnRec& Balance,
                              TRoteamentoAccount* Account);
  void NotifyProventos(TCorretora* Corretora, const KrovanProventosReturnRec& Earnings, TRoteamentoAccount* Account);
  void NotifyRelCorretagem(TCorretora* Corretora, const KrovanCorretagemReturnRec& Report);
  void NotifyBrokerInfo(TCorretora* Corretora, const TKrovanBrokerInfoReturnRec& Info);

 private:
  // In order of registration, not owned.
  std::vector<IBackOfficeNotifiable*> m_lstBackOfficeSubscribers;
  std::vector<IRoutingListener*> m_lstBackOfficeBrokerInfoSubscribers;
};

}  // namespace velmar
