// The desk-id and memo lists, the recent and favourite accounts and the account groups, as the registry keeps them.
#include "routing/settings/rot_account_lists.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "logging/silent_error.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "routing/common/routing_texts.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Stands in the registry for the key that GetDeskIDMEMOKey returns, so stored lists do not depend
// on that key's text.
constexpr std::string_view c_strAllAccountsItem = "all";
// Bounds the search for numbered entries, which have no stored count: indexes 0 to 99 are tried.
constexpr int c_nMaxAccountEntries = 100;

std::string RoutingKey() { return TRotConfigKeys::Current().strR; }

}  // namespace

// Desk-id and memo lists.

void TRotAccountLists::LoadDeskIDList() { LoadTextListMap(m_lstDeskID, "DeskID", "LoadDeskIDList"); }
void TRotAccountLists::LoadMEMOList() { LoadTextListMap(m_lstMEMO, "MEMO", "LoadMEMOList"); }
// Saving must use the same prefix as loading, since the value names are built from it: "DeskID"
// gives DeskIDCount and DeskIDItem_0.
void TRotAccountLists::SaveDeskIDList() const { SaveTextListMap(m_lstDeskID, "DeskID"); }
void TRotAccountLists::SaveMEMOList() const { SaveTextListMap(m_lstMEMO, "MEMO"); }

void TRotAccountLists::LoadTextListMap(TTextListMap& Map, std::string_view strPrefix, std::string_view strWhere) {
  // Cleared outside the guarded part, so a load that fails leaves no entries from before.
  Map.Clear();
  GuardedSilent(this, fmt::format("TRotConfigManager.{} : Exception= ", strWhere), [&] {
    const TRegConfigSaver saver(RoutingKey());
    const std::string allAccounts = GetDeskIDMEMOKey();
    const std::int32_t count = saver.LoadConfig(fmt::format("{}Count", strPrefix), std::int32_t{0});
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string item = saver.LoadConfig(fmt::format("{}Item_{}", strPrefix, i), std::string_view());
      // An empty or missing item is passed over and does not end the loop; the stored count does.
      if (item.empty()) continue;
      std::vector<std::string> parts = Split(item, ';');
      // An item without ";" has no key and its text joins the list for all accounts: "x" adds x
      // there, while "k;x;y" gives key k the texts x and y.
      if (parts.size() == 1) {
        std::vector<std::string>* texts = Map.Find(allAccounts);
        if (!texts) texts = &Map.Add(allAccounts, {});
        texts->push_back(parts.front());
        continue;
      }
      const std::string key = parts.front() == c_strAllAccountsItem ? allAccounts : parts.front();
      // A second list under a key already read is a fault of the stored data.
      Map.Add(key, std::vector<std::string>(parts.begin() + 1, parts.end()));
    }
  });
}

void TRotAccountLists::SaveTextListMap(const TTextListMap& Map, std::string_view strPrefix) const {
  const std::string key = RoutingKey();
  const std::string allAccounts = GetDeskIDMEMOKey();
  // Counts the items written, not the lists visited, so the indexes have no gaps: of three lists
  // with the second empty, Item_0 and Item_1 are written and the count is 2. Items left from a
  // longer save lie beyond the count and are not loaded.
  std::int32_t written = 0;
  for (const auto& [name, texts] : Map) {
    if (texts.empty()) continue;
    std::string text = texts.front();
    for (std::size_t i = 1; i < texts.size() && !text.empty(); ++i) text += ";" + texts[i];
    const std::string prefix = name == allAccounts ? std::string(c_strAllAccountsItem) : name;
    WriteRegString(key, fmt::format("{}Item_{}", strPrefix, written++), prefix + ";" + text);
  }
  WriteRegInteger(key, fmt::format("{}Count", strPrefix), written);
}

// Recent and favourite accounts.

// Account groups, as the routing manager saves them: "GroupCount", then per group "Group_" + i holding the name and,
// after each ";", a member's key with "|" and its holder name when there is one.

std::vector<TStoredAccountGroup> TRotAccountLists::LoadGroupList() const {
  std::vector<TStoredAccountGroup> groups;
  GuardedSilent(this, "TRotConfigManager.LoadGroupList : Exception= ", [&] {
    const TRegIniFile settings(ProgramRegistryKey());
    const std::int32_t count = settings.ReadInteger("Roteamento", "GroupCount", 0);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string text = settings.ReadString("Roteamento", fmt::format("Group_{}", i), "");
      if (text.empty()) continue;
      const std::vector<std::string> parts = Split(text, ';');
      std::vector<TAccountDescription> members;
      for (std::size_t n = 1; n < parts.size(); ++n) {
        const std::string_view part = parts[n];
        const std::size_t bar = part.find('|');
        // Without a "|", `bar` is npos and substr takes the whole part. "G;k1|h;k2" thus gives
        // group G with member k1, whose holder is h, and member k2.
        TAccountDescription member = TAccountDescription::FromString2(part.substr(0, bar));
        if (bar != std::string_view::npos) member.strTitular = std::string(part.substr(bar + 1));
        // An account listed twice in a group is kept once, with the holder name of its first
        // mention.
        if (std::ranges::none_of(members, [&](const TAccountDescription& each) { return SameAccount(each, member); })) {
          members.push_back(std::move(member));
        }
      }
      // A group that has a name but no members is kept.
      groups.push_back({parts.front(), std::move(members)});
    }
  });
  return groups;
}

std::optional<std::vector<TAccountDescription>> TRotAccountLists::LoadRecentAccounts() {
  return LoadAccountEntries("RecentAccounts", "RecentAccount_");
}

std::optional<std::vector<TAccountDescription>> TRotAccountLists::LoadFavoriteAccounts() {
  return LoadAccountEntries("FavoriteAccounts", "FavoriteAccount_");
}

std::optional<std::vector<TAccountDescription>> TRotAccountLists::LoadAccountEntries(std::string_view strKey,
                                                                                     std::string_view strPrefix) {
  const TRegistryKey key = TRegistryKey(RoutingKey()).SubKey(strKey);
  // Stays without a value when no entry could be resolved, so callers can tell that from a list.
  std::optional<std::vector<TAccountDescription>> result;
  for (int i = 0; i < c_nMaxAccountEntries; ++i) {
    const std::string name = fmt::format("{}{}", strPrefix, i);
    std::string text;
    Guarded("TRotConfigManager.LoadAccountEntries", [&] { text = key.ReadString(name).value_or(""); });
    const TAccountDescription description = ParseAccountEntry(text);
    // An entry that does not resolve stays in the registry. Without routing services this holds
    // for each of them, so a later call can still pick them up.
    if (description == TAccountDescription::Empty()) continue;
    // Entries are handed over once: a resolved one is deleted here, and a later call no longer
    // finds it. The delete has its own guard, apart from the one around the read.
    Guarded("TRotConfigManager.LoadAccountEntries", [&] { key.DeleteValue(name); });
    if (!result) result.emplace();
    result->push_back(description);
  }
  return result;
}

// "C|account", "S|account|sub-account" or "W|wallet|...".
TAccountDescription TRotAccountLists::ParseAccountEntry(std::string_view strText) const {
  const std::vector<std::string> parts = Split(strText, '|');
  const IRotSettingsServices* routing = m_Settings.RoutingServices();
  // The kind and one id are the least an entry needs, and resolving the id takes the routing
  // services.
  if (parts.size() < 2 || !routing) return TAccountDescription::Empty();
  if (parts[0] == "C") return routing->AccDescByAccountID(parts[1]);
  // Placed after "C", which needs only two parts. A wallet entry needs a third part too, though
  // only its second is used: "W|12" gives the empty description.
  if (parts.size() < 3) return TAccountDescription::Empty();
  if (parts[0] == "S") return routing->AccDescBySubAccountID(parts[1], parts[2]);
  if (parts[0] == "W") {
    // The id was written with the user's digit grouping.
    std::string strWalletID = parts[1];
    // With "." as the separator, "1.234" becomes 1234. A separator of '\0' means there is none to
    // remove.
    if (const char separator = FormatSettings().ThousandSeparator; separator != '\0')
      std::erase(strWalletID, separator);
    // Text that is still not a number is looked up as wallet 0.
    return routing->AccDescByWalletID(TryStrToInt64(strWalletID).value_or(0));
  }
  return TAccountDescription::Empty();
}

}  // namespace velmar
