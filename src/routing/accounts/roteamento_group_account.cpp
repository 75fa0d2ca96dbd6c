/*
 * Keeps the member descriptions of an account group and their holder names. The constructor and
 * AddAccount share one path: the description joins if SameAccount finds no match, then
 * SetAccountName refreshes the name. That method raises the dirty flag only when a stored name
 * really changes.
 */
#include "routing/accounts/roteamento_group_account.h"

#include <algorithm>

#include "routing/accounts/roteamento_basic_account.h"

namespace velmar {

TRoteamentoGroupAccount::TRoteamentoGroupAccount(const TAccountFinder& FindAccount, std::string strGroupName,
                                                 const std::vector<TAccountDescription>& a_Accounts, bool a_bIsTemp)
    : m_strGroupName(std::move(strGroupName)), m_bIsTemp(a_bIsTemp) {
  // Calling an empty std::function would throw.
  if (!FindAccount) return;
  for (const TAccountDescription& desc : a_Accounts) AddAccount(FindAccount(desc));
}

TAccountDescription* TRoteamentoGroupAccount::Find(const TAccountDescription& AccDesc) {
  const auto found = std::ranges::find_if(
      m_dctAccounts, [&](const TAccountDescription& member) { return SameAccount(member, AccDesc); });
  // The pointer leads into the vector, so it holds only until a member is added or removed.
  return found == m_dctAccounts.end() ? nullptr : &*found;
}

void TRoteamentoGroupAccount::AddAccount(const TRoteamentoBasicAccount* Account) {
  if (!Account) return;
  const TAccountDescription& desc = Account->GetAccountDescription();
  if (!Find(desc)) m_dctAccounts.push_back(desc);
  // Runs for old and new members alike. A new member whose description already carries this name
  // leaves the flag as it was.
  SetAccountName(desc, Account->NomeTitular());
}

void TRoteamentoGroupAccount::RemoveAccount(const TRoteamentoBasicAccount* Account) {
  if (!Account) return;
  const TAccountDescription& desc = Account->GetAccountDescription();
  std::erase_if(m_dctAccounts, [&](const TAccountDescription& member) { return SameAccount(member, desc); });
}

bool TRoteamentoGroupAccount::HasAccount(const TAccountDescription& AccDesc) const {
  return std::ranges::any_of(m_dctAccounts,
                             [&](const TAccountDescription& member) { return SameAccount(member, AccDesc); });
}

void TRoteamentoGroupAccount::SetAccountName(const TAccountDescription& a_AccDesc, const std::string& a_strName) {
  if (a_strName.empty()) return;
  TAccountDescription* member = Find(a_AccDesc);
  if (!member || member->strTitular == a_strName) return;
  member->strTitular = a_strName;
  m_bNamesDirty = true;
}

}  // namespace velmar
