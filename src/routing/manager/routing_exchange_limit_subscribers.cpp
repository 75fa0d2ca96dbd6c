/*
 * Keeps a list of exchange-limit listeners and passes four kinds of limit news to them: a change
 * result, a queried value, a summary and the terms. Each notification walks the same list from its
 * end and makes one call on each listener that offers IExchangeLimitNotifiable. Nothing is stored
 * or checked on the way, so the broker and account pointers reach the listener just as the caller
 * gave them.
 */
#include "routing/manager/routing_exchange_limit_subscribers.h"

#include "routing/manager/routing_subscriber_walk.h"

namespace velmar {
namespace {

using namespace subscriber_walk;

}  // namespace

void TRoutingExchangeLimitSubscribers::AddExchangeLimitSubscriber(IRoutingListener* a_Notifiable) {
  AddOnce(m_lstExchangeLimitSubscribers, a_Notifiable);
}

void TRoutingExchangeLimitSubscribers::RemoveExchangeLimitSubscriber(IRoutingListener* a_Notifiable) {
  RemoveOnce(m_lstExchangeLimitSubscribers, a_Notifiable);
}

// Walking backward means that an entry erased during its own call does not shift the ones still to
// be visited. The listener receives the account before the result, the reverse of the order here.
void TRoutingExchangeLimitSubscribers::NotifyLimitExchange(TCorretora* Corretora,
                                                           const KrovanAccountExchangeLimitResultRec& Result,
                                                           TRoteamentoAccount* Account) {
  WalkOffered<IExchangeLimitNotifiable>(
      m_lstExchangeLimitSubscribers, c_bBackward, "TRoteamentoManager.NotifyLimitExchange  : nIndex=", Untimed(),
      [&](IExchangeLimitNotifiable& l) { l.AccountExchangeLimit(Corretora, Account, Result); });
}

void TRoutingExchangeLimitSubscribers::NotifyGetLimitExchange(TCorretora* Corretora,
                                                              const TKrovanAccountExchangeLimitValueResult& Result,
                                                              TRoteamentoAccount* Account) {
  WalkOffered<IExchangeLimitNotifiable>(
      m_lstExchangeLimitSubscribers, c_bBackward, "TRoteamentoManager.NotifyGetLimitExchange  : nIndex=", Untimed(),
      [&](IExchangeLimitNotifiable& l) { l.AccountExchangeLimitValue(Corretora, Account, Result); });
}

// No account is passed, only the broker and its summary. The log label names
// NotifyGetLimitExchange, as it does for the terms below.
void TRoutingExchangeLimitSubscribers::NotifyExchangeLimitSummary(TCorretora* Corretora,
                                                                  const TKrovanAccountExchangeLimitSummary& Summary) {
  WalkOffered<IExchangeLimitNotifiable>(
      m_lstExchangeLimitSubscribers, c_bBackward, "TRoteamentoManager.NotifyGetLimitExchange:  nIndex=", Untimed(),
      [&](IExchangeLimitNotifiable& l) { l.ExchangeLimitSummary(Corretora, Summary); });
}

void TRoutingExchangeLimitSubscribers::NotifyExchangeLimitTerms(
    TCorretora* Corretora, const TKrovanAccountExchangeLimitTermsResultRec& Terms) {
  WalkOffered<IExchangeLimitNotifiable>(m_lstExchangeLimitSubscribers, c_bBackward,
                                        "TRoteamentoManager.NotifyGetLimitExchange:  nIndex=", Untimed(),
                                        [&](IExchangeLimitNotifiable& l) { l.ExchangeLimitTerms(Corretora, Terms); });
}

}  // namespace velmar
