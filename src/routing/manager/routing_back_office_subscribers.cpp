/*
 * Keeps two separate lists of listeners and passes back-office events to them. One list holds
 * IBackOfficeNotifiable objects and serves the account, note, balance and result events; the other
 * holds general routing listeners and serves broker information alone. The notify methods differ
 * only in the listener method they call and in the text that names them in the log, while the walk
 * helpers do the looping. The lambdas capture their arguments by reference, so they are valid only
 * while the walk is running.
 */
#include "routing/manager/routing_back_office_subscribers.h"

#include "routing/manager/routing_subscriber_walk.h"

namespace velmar {
namespace {

using namespace subscriber_walk;

}  // namespace

// AddOnce and RemoveOnce work on the pointer itself. The list does not own the listener, so it has
// to be removed before it is destroyed.
void TRoutingBackOfficeSubscribers::AddBackOfficeSubscriber(IBackOfficeNotifiable* a_Notifiable) {
  AddOnce(m_lstBackOfficeSubscribers, a_Notifiable);
}

void TRoutingBackOfficeSubscribers::RemoveBackOfficeSubscriber(IBackOfficeNotifiable* a_Notifiable) {
  RemoveOnce(m_lstBackOfficeSubscribers, a_Notifiable);
}

// Takes the general listener type, so registering here is possible for objects that do not handle
// broker information; NotifyBrokerInfo sorts that out.
void TRoutingBackOfficeSubscribers::AddBackOfficeBrokerInfoSubscriber(IRoutingListener* a_Notifiable) {
  AddOnce(m_lstBackOfficeBrokerInfoSubscribers, a_Notifiable);
}

void TRoutingBackOfficeSubscribers::RemoveBackOfficeBrokerInfoSubscriber(IRoutingListener* a_Notifiable) {
  RemoveOnce(m_lstBackOfficeBrokerInfoSubscribers, a_Notifiable);
}

// Broker and account may be null when a result could not be matched to a broker; they are passed
// on as they are.
void TRoutingBackOfficeSubscribers::NotifyBackOfficeMsgResult(TCorretora* Corretora,
                                                              const KrovanBackOfficeMsgResultRec& Result,
                                                              TRoteamentoAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(
      m_lstBackOfficeSubscribers, c_bBackward, "TRoteamentoManager.NotifyBackOfficeMsgResult : nIndex=", Untimed(),
      [&](IBackOfficeNotifiable& l) { l.BackOfficeMsgResult(Corretora, Account, Result); });
}

// Used for descriptions, outside statements and tags alike, so the listener learns which account
// changed but not what changed in it.
void TRoutingBackOfficeSubscribers::NotifyAccountInfoChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyAccountInfoChange : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.AccountInfoChange(Corretora, Account); });
}

// The asset stands before the account here but after it in PositionChange. A null asset means that
// no single asset is named.
void TRoutingBackOfficeSubscribers::NotifyPositionChange(TCorretora* Corretora, const TAssetIdentifier* Asset,
                                                         TRoteamentoBasicAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyPositionChange : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.PositionChange(Corretora, Account, Asset); });
}

// Can run twice for one answer, once per exchange, with the same record object whose nBolsa and
// date have been rewritten in between. A listener that keeps the note must copy it.
void TRoutingBackOfficeSubscribers::NotifyNotaCorretagem(TCorretora* Corretora, const KrovanNotasReturnRec& Note,
                                                         TRoteamentoAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyNotaCorretagem : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.NotaCorretagem(Corretora, Account, Note); });
}

void TRoutingBackOfficeSubscribers::NotifyNotasList(TCorretora* Corretora, const KrovanNotasListReturnRec& List,
                                                    TRoteamentoAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyNotasList : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.NotasList(Corretora, Account, List); });
}

void TRoutingBackOfficeSubscribers::NotifyExtratoCC(TCorretora* Corretora, const TKrovanExtratoCCReturnRec& Statement,
                                                    TRoteamentoAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyExtratoCC : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.ExtratoCC(Corretora, Account, Statement); });
}

// Called once per balance, so in a burst it can run hundreds of times in a row, and slow listeners
// hold up the batch.
void TRoutingBackOfficeSubscribers::NotifyFinancialBalance(TCorretora* Corretora, const KrovanBalanceReturnRec& Balance,
                                                           TRoteamentoAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyFinancialBalance : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.FinancialBalance(Corretora, Account, Balance); });
}

void TRoutingBackOfficeSubscribers::NotifyProventos(TCorretora* Corretora, const KrovanProventosReturnRec& Earnings,
                                                    TRoteamentoAccount* Account) {
  WalkStrict<IBackOfficeNotifiable>(
      m_lstBackOfficeSubscribers, c_bBackward, "TRoteamentoManager.NotifyProventos : nIndex=", Untimed(),
      [&](IBackOfficeNotifiable& l) { l.PrevisaoProventos(Corretora, Account, Earnings); });
}

// Has no account argument, because the report covers the broker as a whole.
void TRoutingBackOfficeSubscribers::NotifyRelCorretagem(TCorretora* Corretora,
                                                        const KrovanCorretagemReturnRec& Report) {
  WalkStrict<IBackOfficeNotifiable>(m_lstBackOfficeSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyRelCorretagem : nIndex=", Untimed(),
                                    [&](IBackOfficeNotifiable& l) { l.RelatorioCorretagem(Corretora, Report); });
}

// The list holds IRoutingListener pointers while the call needs IBackOfficeBrokerInfoNotifiable,
// hence WalkOffered in place of the WalkStrict used for the other list.
void TRoutingBackOfficeSubscribers::NotifyBrokerInfo(TCorretora* Corretora, const TKrovanBrokerInfoReturnRec& Info) {
  WalkOffered<IBackOfficeBrokerInfoNotifiable>(
      m_lstBackOfficeBrokerInfoSubscribers, c_bBackward, "TRoteamentoManager.NotifyBrokerInfo : nIndex=", Untimed(),
      [&](IBackOfficeBrokerInfoNotifiable& l) { l.BrokerInfo(Corretora, Info); });
}

}  // namespace velmar
