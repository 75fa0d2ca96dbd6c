// The back office's answers about accounts that are not orders, for the routing manager that owns this concern: each
// finds its broker and account, hands the record on and tells the back-office listeners. An answer whose account is
// missing is dropped, except balances, which wait for their account. Connector thread only.
#pragma once

#include "platform/message.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingBackOffice {
 public:
  explicit TRoutingBackOffice(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingBackOffice(const TRoutingBackOffice&) = delete;
  TRoutingBackOffice& operator=(const TRoutingBackOffice&) = delete;

  // The handler of a back-office message, or null.
  using TMessageHandler = void (TRoutingBackOffice::*)(TMessage& Message);
  static TMessageHandler FindBackOfficeHandler(TMessageID id);

 private:
  void ProcessBackOfficeMsgResult(TMessage& Message);
  void ProcessBackOfficeDesc(TMessage& Message);
  void ProcessBackOfficeAccountDesc(TMessage& Message);
  void ProcessBackOfficeNotasListReturn(TMessage& Message);
  void ProcessBackOfficeNotasReturn(TMessage& Message);
  void ProcessBackOfficeExtratoCCReturn(TMessage& Message);
  void ProcessBackOfficeAccountLeverages(TMessage& Message);
  void ProcessAddPositionMode(TMessage& Message);
  void ProcessAddAccountConfig(TMessage& Message);
  void ProcessExchangeLimitReturn(TMessage& Message);
  void ProcessGetExchangeLimitReturn(TMessage& Message);
  void ProcessExchangeLimitSummary(TMessage& Message);
  void ProcessExchangeLimitTerms(TMessage& Message);
  void ProcessBackOfficeBalanceReturn(TMessage& Message);
  void ProcessBackOfficeProventosReturn(TMessage& Message);
  void ProcessBackOfficeCorretagemReturn(TMessage& Message);
  void ProcessBackOfficeBrokerInfoReturn(TMessage& Message);
  void ProcessBackOfficeAccountExposure(TMessage& Message);
  void ProcessBackOfficeTarnisExtrato(TMessage& Message);
  void ProcessBackOfficeTags(TMessage& Message);

  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
