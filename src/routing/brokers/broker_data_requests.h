// What a broker asks of the routing server when its services come up and when a trading day starts: the accounts'
// data, the OCO strategies, the algorithmic-order histories and the back office. Connector thread.
#pragma once

namespace velmar {

class TCorretora;
class TRoteamentoAccount;

class TBrokerDataRequests {
 public:
  explicit TBrokerDataRequests(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerDataRequests(const TBrokerDataRequests&) = delete;
  TBrokerDataRequests& operator=(const TBrokerDataRequests&) = delete;

  void RequestData();
  // Always false.
  bool RequestAccountData(TRoteamentoAccount& Account, bool bClearReportForm, bool a_bRequestingAllAccounts);
  void RequestAccountBrenicData(TRoteamentoAccount& Account);
  void RequestAllAccountBrenicData();
  void ClearAllAccountBrenicData();
  void RequestDumbarData();
  void RequestAllAccountDumbarData();
  void RequestAccountDumbarData(TRoteamentoAccount& Account);
  void ClearAllAccountDumbarData();
  void ResetAllAccountRequests();
  void SubscribeBackOffice();
  void DateChanged();
  bool BackOfficeRequested() const { return m_bBackOfficeRequested; }
  // The back office is asked again once its service has come back.
  void SetBackOfficeRequested(bool Value) { m_bBackOfficeRequested = Value; }
  bool RequestOrders() const { return m_bRequestOrders; }
  void SetRequestOrders(bool Value) { m_bRequestOrders = Value; }

 private:
  TCorretora& m_Corretora;  // the owner
  bool m_bBackOfficeRequested = false;
  bool m_bRequestOrders = true;
};

}  // namespace velmar
