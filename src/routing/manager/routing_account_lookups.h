// The routing manager's accounts and sub-accounts, found by an account's description. Connector thread.
#pragma once

#include "model/routing/account_description.h"
#include "routing/accounts/roteamento_group_account.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRoteamentoManager;

// The account that a description names; null when its broker or its account is unknown.
TRoteamentoAccount* GetRoteamentoAccountByDesc(const TRoteamentoManager& Routing, const TAccountDescription& Desc);
// The account, or sub-account, that a description names; null when its broker is unknown.
TRoteamentoBasicAccount* GetBasicAccountByDesc(const TRoteamentoManager& Routing, const TAccountDescription& Desc);
// What finds the members of an account group among the manager's accounts, as GetRoteamentoAccountByDesc does; empty
// without a manager.
TRoteamentoGroupAccount::TAccountFinder GroupMemberFinder(const TRoteamentoManager* Routing);

}  // namespace velmar
