// The account lists that the routing preferences keep beside the settings, in the registry: the desk-id and memo
// texts per account key, the recent and favourite accounts that older versions stored, and the stored account groups.
// Part of the routing preferences that own it, which give it out by AccountLists(); connector thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/list_map.h"
#include "model/routing/account_description.h"

namespace velmar {

class TRotConfigManager;

// An account group as stored: its name and the members that its entry names, each once, in stored order.
struct TStoredAccountGroup {
  std::string strGroupName;
  std::vector<TAccountDescription> Members;
};

class TRotAccountLists {
 public:
  using TTextListMap = TListMap<std::string, std::vector<std::string>>;

  explicit TRotAccountLists(TRotConfigManager& Settings) : m_Settings(Settings) {}
  TRotAccountLists(const TRotAccountLists&) = delete;
  TRotAccountLists& operator=(const TRotAccountLists&) = delete;

  void LoadDeskIDList();
  void LoadMEMOList();
  void SaveDeskIDList() const;
  void SaveMEMOList() const;
  TTextListMap& DeskIDList() { return m_lstDeskID; }
  TTextListMap& MEMOList() { return m_lstMEMO; }
  // The entries that name a known account, each taken out of the registry; none when no entry resolved.
  std::optional<std::vector<TAccountDescription>> LoadRecentAccounts();
  std::optional<std::vector<TAccountDescription>> LoadFavoriteAccounts();
  TAccountDescription ParseAccountEntry(std::string_view strText) const;
  // The stored account groups, in stored order; a damaged entry ends the list where it stands.
  std::vector<TStoredAccountGroup> LoadGroupList() const;

 private:
  void LoadTextListMap(TTextListMap& Map, std::string_view strPrefix, std::string_view strWhere);
  void SaveTextListMap(const TTextListMap& Map, std::string_view strPrefix) const;
  std::optional<std::vector<TAccountDescription>> LoadAccountEntries(std::string_view strKey,
                                                                     std::string_view strPrefix);

  TRotConfigManager& m_Settings;  // the owner
  TTextListMap m_lstDeskID;
  TTextListMap m_lstMEMO;
};

}  // namespace velmar
