// The broker as the first stop of every message result and of the order questions that name only a client order id,
// and its view of order consistency: how many accounts agree with the server, and since when its orders are complete.
// Connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

namespace velmar {

class TCorretora;
class TDumbarCareOrder;
class TDumbarTask;
class TRoteamentoAccount;
class TRoteamentoOrder;
struct KrovanDumbarResultRec;
struct KrovanMessageResultRec;

class TBrokerMessageResults {
 public:
  explicit TBrokerMessageResults(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerMessageResults(const TBrokerMessageResults&) = delete;
  TBrokerMessageResults& operator=(const TBrokerMessageResults&) = delete;

  // True when the account that sent the request took the result into one of its orders.
  bool NewMessageResult(const KrovanMessageResultRec& MsgResult, TRoteamentoAccount*& Account,
                        TRoteamentoOrder*& Order);
  // The account that sent the request, and the task or care order that its keeper says the result concerns.
  // Accounts have no algorithmic-order manager here, so the answer is false.
  bool NewDumbarMessageResult(const KrovanDumbarResultRec& MsgResult, TRoteamentoAccount*& Account, TDumbarTask*& Task,
                              TDumbarCareOrder*& Care);
  // Shows a simulator balance-variation or reset result once.
  bool CanShowMessageResultSimulador(const KrovanMessageResultRec& MsgResult);
  std::int64_t LastSimBalanceVariation() const { return m_nLastSimBalanceVariation; }
  std::int64_t LastSimResetAccount() const { return m_nLastSimResetAccount; }
  TRoteamentoOrder* GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID) const;
  bool IsConsistent(std::int32_t& nConsistent, std::int32_t& nCount, std::string& strAccount) const;
  void UpdateLastConsistent();
  void OrderHistoryReceived();
  // History is asked account by account here, so the broker-wide request sends nothing.
  bool RequestOrderHistory(bool a_bAllAccounts);
  // Since when the broker's orders are complete, by the server's clock; the broker file keeps it.
  TDateTime LastConsistentRequestOrder() const { return m_dtLastConsistent; }
  void SetLastConsistent(TDateTime Value) { m_dtLastConsistent = Value; }
  // The stamp stops following the server until the next history has arrived.
  void StopUpdatingLastConsistent() { m_bCanUpdateLastConsistent = false; }

 private:
  TCorretora& m_Corretora;  // the owner
  std::int64_t m_nLastSimBalanceVariation = -1;
  std::int64_t m_nLastSimResetAccount = -1;
  TDateTime m_dtLastConsistent = 0;
  bool m_bCanUpdateLastConsistent = false;
};

}  // namespace velmar
