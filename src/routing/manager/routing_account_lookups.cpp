/*
 * Resolves an account description in two steps, first to its broker and then to an account among
 * that broker's own. The same lookup is also wrapped as a callable, through which account groups
 * find their members.
 */
#include "routing/manager/routing_account_lookups.h"

#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"

namespace velmar {

// Within the broker only strAccountID is passed on; GetBasicAccountByDesc passes strSubAccountID
// as well.
TRoteamentoAccount* GetRoteamentoAccountByDesc(const TRoteamentoManager& Routing, const TAccountDescription& Desc) {
  TCorretora* broker = GetCorretoraOfAccount(Routing, Desc);
  return broker ? broker->Accounts().GetAccountByID(Desc.strAccountID, TAccountLookup::alFind,
                                                    "GetRoteamentoAccountByDesc")
                : nullptr;
}

TRoteamentoBasicAccount* GetBasicAccountByDesc(const TRoteamentoManager& Routing, const TAccountDescription& Desc) {
  TCorretora* broker = GetCorretoraOfAccount(Routing, Desc);
  return broker ? broker->Accounts().GetBasicAccountByID(Desc.strAccountID, Desc.strSubAccountID) : nullptr;
}

TRoteamentoGroupAccount::TAccountFinder GroupMemberFinder(const TRoteamentoManager* Routing) {
  if (!Routing) return {};
  // The callable holds the manager's pointer, so the manager must outlive each group that keeps
  // it.
  return [Routing](const TAccountDescription& Desc) -> const TRoteamentoBasicAccount* {
    return GetRoteamentoAccountByDesc(*Routing, Desc);
  };
}

}  // namespace velmar
