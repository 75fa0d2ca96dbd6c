// The account groups are kept in the routing settings under "Roteamento\" as "GroupCount" and one "Group_" value
// each.
#include "routing/manager/routing_account_groups.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "logging/log.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_group_account.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_account_lookups.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

constexpr std::string_view c_strGroupSection = "Roteamento";
// The broker id of a description that names a group.
constexpr std::int32_t c_nGroupBrokerID = -2;

// The group's name, then per member ";" and its key, with "|" and the holder name when there is one.
std::string GroupText(const TRoteamentoGroupAccount& Group) {
  std::string text = Group.GroupName();
  for (const TAccountDescription& member : Group.Accounts()) {
    text += ';' + member.ToKey();
    if (!member.strTitular.empty()) text += '|' + member.strTitular;
  }
  return text;
}

}  // namespace

void TRoutingAccountGroups::LoadGroupAccounts() {
  m_dctGroups.Clear();
  if (const TRotConfigManager* settings = m_Manager.Settings()) {
    // The stored members are looked up among the accounts only once the settings serve a manager: while the manager
    // is being made, the stored groups load without members.
    const TRoteamentoGroupAccount::TAccountFinder finder =
        settings->RoutingServices() ? GroupMemberFinder(&m_Manager) : TRoteamentoGroupAccount::TAccountFinder();
    for (const TStoredAccountGroup& stored : settings->AccountLists().LoadGroupList()) {
      const TRoteamentoGroupAccount loaded(finder, stored.strGroupName, stored.Members, true);
      AddOrUpdateGroup(loaded.GroupName(), loaded.Accounts(), false, false, {});
      AppendLogRoteamento("TRoteamentoManager.LoadGroupAccounts : GroupName :{} nQtdAccount ={}", loaded.GroupName(),
                          loaded.Accounts().size());
    }
  }
  m_Manager.Subscribers().NotifyGroupListChanged();
  if (std::ranges::any_of(m_dctGroups.Values(), [](const auto& group) { return group->NamesDirty(); })) {
    SaveGroupAccounts();
  }
}

void TRoutingAccountGroups::SaveGroupAccounts() {
  const TRegIniFile settings(ProgramRegistryKey());
  settings.WriteInteger(c_strGroupSection, "GroupCount", static_cast<std::int32_t>(m_dctGroups.Count()));
  // Values of an earlier, larger count stay: readers go by the count.
  std::size_t index = 0;
  for (const auto& group : m_dctGroups.Values()) {
    settings.WriteString(c_strGroupSection, fmt::format("Group_{}", index++), GroupText(*group));
    group->ClearNamesDirty();
    AppendLogRoteamento("TRoteamentoManager.SaveGroupAccounts : GroupName :{} nQtdAccount ={}", group->GroupName(),
                        group->Accounts().size());
  }
}

TRoteamentoGroupAccount* TRoutingAccountGroups::GetGroupAccountName(const std::string& strAccountName) const {
  const auto* group = m_dctGroups.Find(strAccountName);
  return group ? group->get() : nullptr;
}

bool TRoutingAccountGroups::AddOrUpdateGroup(const std::string& strGroupName,
                                             const std::vector<TAccountDescription>& a_lstAccounts, bool bSave,
                                             bool bEdit, const std::string& strOldGroupName) {
  std::vector<TAccountDescription> set;
  for (const TAccountDescription& desc : a_lstAccounts) {
    if (std::ranges::none_of(set, [&](const TAccountDescription& each) { return SameAccount(each, desc); })) {
      set.push_back(desc);
    }
  }
  if (m_dctGroups.ContainsKey(strGroupName) || bEdit) {
    if (strOldGroupName != strGroupName) RenameGroupAccount(strOldGroupName, strGroupName);
  }
  // An edit of a group that does not exist makes a new one.
  if (TRoteamentoGroupAccount* group = GetGroupAccountName(strGroupName)) {
    std::vector<TAccountDescription> leaving;
    for (const TAccountDescription& member : group->Accounts()) {
      const bool kept = std::ranges::any_of(set, [&](const TAccountDescription& d) { return SameAccount(d, member); });
      if (!kept && GetRoteamentoAccountByDesc(m_Manager, member)) leaving.push_back(member);
    }
    for (const TAccountDescription& member : leaving)
      group->RemoveAccount(GetRoteamentoAccountByDesc(m_Manager, member));
    for (const TAccountDescription& desc : set) {
      if (group->HasAccount(desc)) continue;
      if (const TRoteamentoAccount* account = GetRoteamentoAccountByDesc(m_Manager, desc)) group->AddAccount(account);
    }
    if (group->NamesDirty() && !bSave) SaveGroupAccounts();
    m_Manager.Subscribers().NotifyGroupChange(group);
  } else {
    m_dctGroups.Add(strGroupName,
                    std::make_unique<TRoteamentoGroupAccount>(GroupMemberFinder(&m_Manager), strGroupName, set, false));
  }
  AppendLogRoteamento("TRoteamentoManager.AddOrUpdateGroup : GroupName :{} nAccounts ={} bEdit:{}", strGroupName,
                      set.size(), bEdit ? "-1" : "0");
  if (bSave) SaveGroupAccounts();
  return true;
}

// A name that another group holds is refused: taking it would drop one of the two groups.
bool TRoutingAccountGroups::RenameGroupAccount(const std::string& strGroupID, const std::string& strNewName) {
  if (strNewName != strGroupID && m_dctGroups.ContainsKey(strNewName)) return false;
  std::optional<std::unique_ptr<TRoteamentoGroupAccount>> taken = m_dctGroups.RemoveStable(strGroupID);
  if (!taken) return false;
  TRoteamentoGroupAccount* group = taken->get();
  group->SetGroupName(strNewName);
  m_dctGroups.Add(strNewName, std::move(*taken));
  if (TRotConfigManager* settings = m_Manager.Settings();
      settings && settings->OrderEntry().AccountDesc().strAccountID == strGroupID) {
    settings->OrderEntry().SetAccountDesc(TAccountDescription(c_nGroupBrokerID, strNewName));
  }
  m_Manager.Subscribers().NotifyGroupRenamed(group, strGroupID);
  SaveGroupAccounts();
  return true;
}

}  // namespace velmar
