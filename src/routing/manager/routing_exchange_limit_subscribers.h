// The listeners of the exchange limits and the notifications that walk them. The routing manager's listener lists
// own one; everything here runs on the connector thread. A listener is asked at each walk whether it offers the
// exchange-limit interface, and is passed over when it does not.
#pragma once

#include <vector>

#include "routing/common/routing_listeners.h"

namespace velmar {

class TRoutingExchangeLimitSubscribers {
 public:
  // Adding a listener twice leaves one entry; removing an absent one changes nothing.
  void AddExchangeLimitSubscriber(IRoutingListener* a_Notifiable);
  void RemoveExchangeLimitSubscriber(IRoutingListener* a_Notifiable);

  void NotifyLimitExchange(TCorretora* Corretora, const KrovanAccountExchangeLimitResultRec& Result,
                           TRoteamentoAccount* Account);
  void NotifyGetLimitExchange(TCorretora* Corretora, const TKrovanAccountExchangeLimitValueResult& Result,
                              TRoteamentoAccount* Account);
  void NotifyExchangeLimitSummary(TCorretora* Corretora, const TKrovanAccountExchangeLimitSummary& Summary);
  void NotifyExchangeLimitTerms(TCorretora* Corretora, const TKrovanAccountExchangeLimitTermsResultRec& Terms);

 private:
  std::vector<IRoutingListener*> m_lstExchangeLimitSubscribers;  // in order of registration, not owned
};

}  // namespace velmar
