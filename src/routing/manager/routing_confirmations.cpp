// The routing server's confirmation and consent questions, which the library accepts without asking anyone, and the
// answers that go back. A question that comes before the login has completed, or while another is being answered, is
// held back and replayed one at a time.
#include "routing/manager/routing_confirmations.h"

#include "core/globals.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/routing/order_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

constexpr auto c_stRLPAccepted = TVelmarStatisticType::stRLPClick;
constexpr auto c_stAccountNotFound = TVelmarStatisticType::stRotAccountNotFound;

const std::string& ManagerText(std::string_view key) { return RotText(std::string("RoteamentoManagerU.").append(key)); }

}  // namespace

TRoutingConfirmations::TMessageHandler TRoutingConfirmations::FindConfirmationHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_ORDER_CONFIRMATION, &TRoutingConfirmations::ProcessOrderConfirmation},
      {WM_BACKOFFICE_RLP_CONFIRMATION, &TRoutingConfirmations::ProcessRLPConfirmation},
      {WM_VELMAR_LOADED_FORM, &TRoutingConfirmations::ProcessLoadedForm},
  };
  return FindHandler(c_arHandlers, id);
}

// The server's questions.

bool TRoutingConfirmations::SendOrderConfirmation(std::int32_t nCorretora, const std::string& strAccountID,
                                                  const std::string& strResultID, bool bConfirm) {
  TCorretora* broker = m_Manager.Brokers().FindBroker(nCorretora);
  std::string error;
  if (broker && broker->Confirmations().SendOrderConfirmation(strAccountID, strResultID, bConfirm, error) != -1)
    return true;
  if (!broker) error = ManagerText("ErrorSendCancel");
  AppendLogRoteamento(
      "TRoteamentoManager.SendOrderConfirmation : Corretora={} BrokerID={} Conta={} ResultID={} ERROR={}",
      broker ? broker->GetNome() : std::string(), nCorretora, strAccountID, strResultID, error);
  return false;
}

bool TRoutingConfirmations::SendRLPConfirmation(std::int32_t nCorretora, const std::string& strAccountID,
                                                const std::string& strResultID, bool bConfirm) {
  TCorretora* broker = m_Manager.Brokers().FindBroker(nCorretora);
  std::string error;
  if (broker && broker->Confirmations().SendRLPConfirmation(strAccountID, strResultID, bConfirm, error) != -1)
    return true;
  if (!broker) error = ManagerText("ErrorSendCancel");
  AppendLogRoteamento("TRoteamentoManager.SendRLPConfirmation : Corretora={} BrokerID={} Conta={} ResultID={} ERROR={}",
                      broker ? broker->GetNome() : std::string(), nCorretora, strAccountID, strResultID, error);
  return false;
}

void TRoutingConfirmations::ReleaseDelayedMessage() {
  if (!m_lstMsgFromKrovanPending) return;
  if (!m_lstMsgFromKrovanPending->empty()) {
    TMessage message = std::move(m_lstMsgFromKrovanPending->front());
    m_lstMsgFromKrovanPending->pop_front();
    SafePost(m_Manager.GetHandle(), std::move(message));
  }
  if (m_lstMsgFromKrovanPending->empty()) m_lstMsgFromKrovanPending.reset();
}

// The held messages own their questions, which go with them.
void TRoutingConfirmations::ClearDelayedMessages() { m_lstMsgFromKrovanPending.reset(); }

// The questions.

bool TRoutingConfirmations::DelayConfirmation(TMessage& Message) {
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

void TRoutingConfirmations::ProcessOrderConfirmation(TMessage& Message) {
  if (DelayConfirmation(Message)) return;
  const ConfirmationRec question = Message.Take<ConfirmationRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(question.nBrokerID);
  TRoteamentoAccount* account = broker
                                    ? broker->Accounts().GetAccountByID(question.strAccount, TAccountLookup::alFind,
                                                                        "TRoteamentoManager.ProcessOrderConfirmation")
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

void TRoutingConfirmations::ProcessRLPConfirmation(TMessage& Message) {
  if (DelayConfirmation(Message)) return;
  const ConfirmationRec question = Message.Take<ConfirmationRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(question.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->Accounts().GetAccountByID(question.strAccount, TAccountLookup::alFind,
                                                                           "TRoteamentoManager.ProcessRLPConfirmation")
                                       : nullptr;
  if (account) {
    SendRLPConfirmation(question.nBrokerID, question.strAccount, question.strResultID, true);
    AppendLogRoteamento("TRoteamentoManager.ProcessRLPConfirmation : BrokerID={} Conta={} Response=True",
                        question.nBrokerID, question.strAccount);
    SendStatistic(c_stRLPAccepted, "Aceito");
  } else {
    SendStatistic(c_stAccountNotFound, "ProcessRLPConfirmation",
                  std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                  std::to_string(m_Manager.BrokerStates().AccountListTotal()));
    AppendLogError("TRoteamentoManager.ProcessRLPConfirmation : Error : AccountNotFound BrokerID={} Conta={}",
                   question.nBrokerID, question.strAccount);
  }
  ReleaseDelayedMessage();
}

// The host's main form has loaded: the after-load step may run now, and the oldest held question goes on.
void TRoutingConfirmations::ProcessLoadedForm(TMessage&) {
  m_Manager.PositionIntake().SetProcessVelmarLoaded();
  m_Manager.PositionIntake().AfterPositionFull();
  ReleaseDelayedMessage();
}

}  // namespace velmar
