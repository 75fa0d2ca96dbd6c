// The broker as the first stop of every message result and of the order questions that name only a client order id,
// and its view of order consistency: how many accounts agree with the server, and since when its orders are complete.
// Connector thread.
#include "routing/brokers/broker_message_results.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "model/routing/algo_requests.h"
#include "model/routing/order_records.h"
#include "routing/accounts/algoritmos_account_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"

namespace velmar {

bool TBrokerMessageResults::NewMessageResult(const KrovanMessageResultRec& MsgResult, TRoteamentoAccount*& Account,
                                             TRoteamentoOrder*& Order) {
  Order = nullptr;
  Account = m_Corretora.Accounts().GetAccountByMessageID(MsgResult.ResultCode, MsgResult.nMessageID);
  if (!Account) return false;
  return Account->NewMessageResult(MsgResult, Order);
}

bool TBrokerMessageResults::NewDumbarMessageResult(const KrovanDumbarResultRec& MsgResult, TRoteamentoAccount*& Account,
                                                   TDumbarTask*& Task, TDumbarCareOrder*& Care) {
  Task = nullptr;
  Care = nullptr;
  Account = m_Corretora.Accounts().GetAccountByMessageID(MsgResult.ResultCode, MsgResult.nMessageID);
  if (IAlgoritmosAccountManager* manager = Account ? Account->GetAlgoritmosAccountManager() : nullptr) {
    manager->NewMessageResult(MsgResult, Task, Care);
  }
  return false;
}

// The two simulator requests whose results the user sees: each is shown once, at its first final answer. An id of
// -1 stands for no request, so a result without a message id never matches it.
bool TBrokerMessageResults::CanShowMessageResultSimulador(const KrovanMessageResultRec& MsgResult) {
  using enum TMessageResultCode;
  if (!IsOneOf(MsgResult.ResultCode, mrcRejectedKrovan, mrcAccepted)) return false;
  for (std::int64_t* id : {&m_nLastSimBalanceVariation, &m_nLastSimResetAccount}) {
    if (*id != -1 && MsgResult.nMessageID == *id) {
      *id = -1;
      return true;
    }
  }
  return false;
}

TRoteamentoOrder* TBrokerMessageResults::GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID) const {
  for (const auto& account : m_Corretora.Accounts().AccountItems().Values()) {
    if (TRoteamentoOrder* order = account->OrderQueries().GetOrder(strClOrdID, nVelmarID, -1)) return order;
  }
  return nullptr;
}

bool TBrokerMessageResults::IsConsistent(std::int32_t& nConsistent, std::int32_t& nCount,
                                         std::string& strAccount) const {
  nCount = static_cast<std::int32_t>(m_Corretora.Accounts().AccountItems().Count());
  nConsistent = 0;
  bool bFirst = true;
  for (const auto& [id, account] : m_Corretora.Accounts().AccountItems()) {
    if (account->History().OrdersConsistent()) {
      ++nConsistent;
    } else if (bFirst) {
      strAccount = id;
      bFirst = false;
    }
  }
  return nConsistent == nCount;
}

// Called with every server clock message, so that the stamp follows the server while nothing waits.
void TBrokerMessageResults::UpdateLastConsistent() {
  if (m_Corretora.ServiceState().ConnectionState() == TBrokerConnectionState::hcsBrokerConnected &&
      m_bCanUpdateLastConsistent) {
    m_dtLastConsistent = m_Corretora.Services().ServerClock();
  }
}

void TBrokerMessageResults::OrderHistoryReceived() {
  m_bCanUpdateLastConsistent = true;
  AppendLogRoteamento("TCorretora.OrderHistoryReceived: Broker={} LastConsistent={}", m_Corretora.CorretoraID(),
                      DateTimeToLogStr(m_dtLastConsistent));
}

// Each account asks for its own history, so there is never a request for the whole broker.
bool TBrokerMessageResults::RequestOrderHistory(bool) { return false; }

}  // namespace velmar
