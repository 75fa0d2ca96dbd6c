// The account groups, for the routing manager that owns this concern: named sets of accounts that the user trades or
// views as one, kept in the routing settings. A load rebuilds them all from the settings, so a group added without
// saving lasts until the next load. Connector thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/list_map.h"
#include "model/routing/account_description.h"
#include "routing/accounts/roteamento_group_account.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingAccountGroups {
 public:
  explicit TRoutingAccountGroups(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingAccountGroups(const TRoutingAccountGroups&) = delete;
  TRoutingAccountGroups& operator=(const TRoutingAccountGroups&) = delete;

  void LoadGroupAccounts();
  void SaveGroupAccounts();
  TRoteamentoGroupAccount* GetGroupAccountName(const std::string& strAccountName) const;
  // Always true.
  bool AddOrUpdateGroup(const std::string& strGroupName, const std::vector<TAccountDescription>& a_lstAccounts,
                        bool bSave, bool bEdit, const std::string& strOldGroupName);
  bool RenameGroupAccount(const std::string& strGroupID, const std::string& strNewName);
  const TListMap<std::string, std::unique_ptr<TRoteamentoGroupAccount>>& Groups() const { return m_dctGroups; }

 private:
  TRoteamentoManager& m_Manager;
  // In order of insertion.
  TListMap<std::string, std::unique_ptr<TRoteamentoGroupAccount>> m_dctGroups;
};

}  // namespace velmar
