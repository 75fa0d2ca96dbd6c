// The routing server's confirmation and consent questions, which the library accepts without asking anyone, and the
// answers that go back. A question that comes before the login has completed, or while another is being answered, is
// held back and replayed one at a time.
#include "core/globals.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/routing/order_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"

namespace velmar {
namespace {

constexpr auto c_stRLPAccepted = TVelmarStatisticType::stRLPClick;
constexpr auto c_stAccountNotFound = TVelmarStatisticType::stRotAccountNotFound;

const std::string& ManagerText(std::string_view key) { return RotText(std::string("RoteamentoManagerU.").append(key)); }

}  // namespace

// The server's questions.

bool TRoteamentoManager::SendOrderConfirmation(std::int32_t nCorretora, const std::string& strAccountID,
                                               const std::string& strResultID, bool bConfirm) {
  TCorretora* broker = m_Brokers.FindBroker(nCorretora);
  std::string error;
  if (broker && broker->Confirmations().SendOrderConfirmation(strAccountID, strResultID, bConfirm, error) != -1)
    return true;
  if (!broker) error = ManagerText("ErrorSendCancel");
  AppendLogRoteamento(
      "TRoteamentoManager.SendOrderConfirmation : Corretora={} BrokerID={} Conta={} ResultID={} ERROR={}",
      broker ? broker->GetNome() : std::string(), nCorretora, strAccountID, strResultID, error);
  return false;
}

bool TRoteamentoManager::SendRLPConfirmation(std::int32_t nCorretora, const std::string& strAccountID,
                                             const std::string& strResultID, bool bConfirm) {
  TCorretora* broker = m_Brokers.FindBroker(nCorretora);
  std::string error;
  if (broker && broker->Confirmations().SendRLPConfirmation(strAccountID, strResultID, bConfirm, error) != -1)
    return true;
  if (!broker) error = ManagerText("ErrorSendCancel");
  AppendLogRoteamento("TRoteamentoManager.SendRLPConfirmation : Corretora={} BrokerID={} Conta={} ResultID={} ERROR={}",
                      broker ? broker->GetNome() : std::string(), nCorretora, strAccountID, strResultID, error);
  return false;
}

void TRoteamentoManager::ReleaseDelayedMessage() {
  if (!m_lstMsgFromKrovanPending) return;
  if (!m_lstMsgFromKrovanPending->empty()) {
    TMessage message = std::move(m_lstMsgFromKrovanPending->front());
    m_lstMsgFromKrovanPending->pop_front();
    SafePost(GetHandle(), std::move(message));
  }
  if (m_lstMsgFromKrovanPending->empty()) m_lstMsgFromKrovanPending.reset();
}

// The held messages own their questions, which go with them.
void TRoteamentoManager::ClearDelayedMessages() { m_lstMsgFromKrovanPending.reset(); }

// The questions.

bool TRoteamentoManager::DelayConfirmation(TMessage& Message) {
  if (g_bStartupComplete && !m_bOnShowMsgBox) return false;
  if (Message.ID() == WM_KROVAN_ORDER_CONFIRMATION) {
    if (const ConfirmationRec* question = Message.Find<ConfirmationRec>()) {
      AppendLogRoteamento("TRoteamentoManager.ProcessOrderConfirmation : DELAYED : BrokerID={} Conta={} ClOrdID={}",
                          question->nBrokerID, question->strAccount, question->strResultID);
    }
  }
  if (!m_lstMsgFromKrovanPending) m_lstMsgFromKrovanPending = std::make_unique<std::deque<TMessage>>();
  m_lstMsgFromKrovanPending->push_back(std::move(Message));
  return true;
}

void TRoteamentoManager::ProcessOrderConfirmation(TMessage& Message) {
  if (DelayConfirmation(Message)) return;
  const ConfirmationRec question = Message.Take<ConfirmationRec>();
  TCorretora* broker = m_Brokers.FindBroker(question.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->Accounts().GetAccountByID(
                                             question.strAccount, false, "TRoteamentoManager.ProcessOrderConfirmation")
                                       : nullptr;
  m_bOnShowMsgBox = true;
  if (account) {
    SendOrderConfirmation(question.nBrokerID, question.strAccount, question.strResultID, true);
    AppendLogRoteamento("TRoteamentoManager.ProcessOrderConfirmation : BrokerID={} Conta={} ClOrdID={} Response=True",
                        question.nBrokerID, question.strAccount, question.strResultID);
  } else {
    AppendLogRoteamento("TRoteamentoManager.ProcessOrderConfirmation : NOT FOUND : BrokerID={} Conta={} ClOrdID={}",
                        question.nBrokerID, question.strAccount, question.strResultID);
  }
  m_bOnShowMsgBox = false;
  ReleaseDelayedMessage();
}

void TRoteamentoManager::ProcessRLPConfirmation(TMessage& Message) {
  if (DelayConfirmation(Message)) return;
  const ConfirmationRec question = Message.Take<ConfirmationRec>();
  TCorretora* broker = m_Brokers.FindBroker(question.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->Accounts().GetAccountByID(question.strAccount, false,
                                                                           "TRoteamentoManager.ProcessRLPConfirmation")
                                       : nullptr;
  if (account) {
    SendRLPConfirmation(question.nBrokerID, question.strAccount, question.strResultID, true);
    AppendLogRoteamento("TRoteamentoManager.ProcessRLPConfirmation : BrokerID={} Conta={} Response=True",
                        question.nBrokerID, question.strAccount);
    SendStatistic(c_stRLPAccepted, "Aceito");
  } else {
    SendStatistic(c_stAccountNotFound, "ProcessRLPConfirmation", std::to_string(m_BrokerStates.AccountListProcessed()),
                  std::to_string(m_BrokerStates.AccountListTotal()));
    AppendLogError("TRoteamentoManager.ProcessRLPConfirmation : Error : AccountNotFound BrokerID={} Conta={}",
                   question.nBrokerID, question.strAccount);
  }
  ReleaseDelayedMessage();
}

// The host's main form has loaded: the after-load step may run now, and the oldest held question goes on.
void TRoteamentoManager::ProcessLoadedForm(TMessage&) {
  m_PositionIntake.SetProcessVelmarLoaded();
  m_PositionIntake.AfterPositionFull();
  ReleaseDelayedMessage();
}

// A password reset needs nothing more here.
void TRoteamentoManager::ProcessResetPasswordResult(TMessage& Message) {
  const KrovanMessageResultRec released = Message.Take<KrovanMessageResultRec>();
}

}  // namespace velmar
