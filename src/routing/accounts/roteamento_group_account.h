// A named group of accounts of one or several brokers, each member kept with its holder's name as last seen. Lives
// on the connector thread; the routing manager owns its groups, and the routing preferences build temporary ones.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/routing/account_description.h"

namespace velmar {

class TRoteamentoBasicAccount;

class TRoteamentoGroupAccount {
 public:
  // The loaded account that a description names; null when there is none.
  using TAccountFinder = std::function<const TRoteamentoBasicAccount*(const TAccountDescription&)>;

  // Only the descriptions of accounts that FindAccount finds become members; the group keeps no finder. FindAccount is
  // empty for the temporary groups that the settings read before there is a manager, which then start without
  // members.
  TRoteamentoGroupAccount(const TAccountFinder& FindAccount, std::string strGroupName,
                          const std::vector<TAccountDescription>& a_Accounts, bool a_bIsTemp);

  // The member takes the account's holder name; an account that is a member already only refreshes it.
  void AddAccount(const TRoteamentoBasicAccount* Account);
  void RemoveAccount(const TRoteamentoBasicAccount* Account);
  bool HasAccount(const TAccountDescription& AccDesc) const;
  // An empty name changes nothing.
  void SetAccountName(const TAccountDescription& a_AccDesc, const std::string& a_strName);
  void ClearNamesDirty() { m_bNamesDirty = false; }

  // The members, in the order in which they joined.
  const std::vector<TAccountDescription>& Accounts() const { return m_dctAccounts; }
  const std::string& GroupName() const { return m_strGroupName; }
  void SetGroupName(const std::string& Value) { m_strGroupName = Value; }
  bool HasAccWDayTrade() const { return m_bHasAccWDayTrade; }
  void SetHasAccWDayTrade(bool Value) { m_bHasAccWDayTrade = Value; }
  bool NamesDirty() const { return m_bNamesDirty; }
  bool IsTemp() const { return m_bIsTemp; }

 private:
  TAccountDescription* Find(const TAccountDescription& AccDesc);

  std::vector<TAccountDescription> m_dctAccounts;  // told apart by SameAccount
  std::string m_strGroupName;
  bool m_bHasAccWDayTrade = false;
  bool m_bNamesDirty = false;  // a member's holder name changed since the last save
  bool m_bIsTemp = false;
};

}  // namespace velmar
