// Account groups: their members are loaded accounts with the holder name last seen, and they are stored by count.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/safe_post.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_group_account.h"
#include "routing/manager/routing_account_lookups.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// Hears what happens to the groups, as short texts.
class TGroupListener final : public IGroupNotifiable {
 public:
  void OnGroupCreated(TRoteamentoGroupAccount* Group) override { lstHeard.push_back("created " + Group->GroupName()); }
  void OnGroupChange(TRoteamentoGroupAccount* Group) override { lstHeard.push_back("change " + Group->GroupName()); }
  void OnGroupListChanged() override { lstHeard.emplace_back("list"); }
  void OnGroupRenamed(TRoteamentoGroupAccount* Group, const std::string& OldName) override {
    lstHeard.push_back("renamed " + OldName + " " + Group->GroupName());
  }
  std::vector<std::string> lstHeard;
};

class AccountGroupsTest : public OrderEntryFixture {
 protected:
  static std::string Stored(std::string_view name) {
    return TRegIniFile(ProgramRegistryKey()).ReadString("Roteamento", name, "(none)");
  }
  TCorretora& m_Broker = Broker(10, {"A1", "A2"});
};

TEST_F(AccountGroupsTest, OnlyLoadedAccountsJoinAndEachJoinsOnce) {
  const std::vector<TAccountDescription> members{TAccountDescription(10, "A1"), TAccountDescription(10, "A2"),
                                                 TAccountDescription(10, "GONE"), TAccountDescription(10, "A1")};
  TRoteamentoGroupAccount group(GroupMemberFinder(&*m_Manager), "Mine", members, false);
  ASSERT_EQ(group.Accounts().size(), 2U);
  EXPECT_EQ(group.Accounts()[0].strTitular, "Holder");
  EXPECT_FALSE(group.NamesDirty());
  group.SetAccountName(TAccountDescription(10, "A1"), "");
  EXPECT_FALSE(group.NamesDirty());
  group.SetAccountName(TAccountDescription(10, "A1"), "Maria");
  EXPECT_TRUE(group.NamesDirty());
  EXPECT_EQ(group.Accounts()[0].strTitular, "Maria");
}

TEST_F(AccountGroupsTest, GroupsAreSavedByCountAndARenameFollowsTheSelection) {
  for (const char* name : {"G0", "G1", "G2", "G3", "G4"}) {
    m_Manager->AccountGroups().AddOrUpdateGroup(name, {TAccountDescription(10, "A1")}, false, false, {});
  }
  m_Manager->AccountGroups().SaveGroupAccounts();
  EXPECT_EQ(TRegIniFile(ProgramRegistryKey()).ReadInteger("Roteamento", "GroupCount", -1), 5);
  EXPECT_EQ(Stored("Group_0"), "G0;" + TAccountDescription(10, "A1").ToKey() + "|Holder");

  m_Settings.OrderEntry().SetAccountDesc(TAccountDescription(-2, "G1"));
  EXPECT_TRUE(m_Manager->AccountGroups().RenameGroupAccount("G1", "Renamed"));
  EXPECT_FALSE(m_Manager->AccountGroups().RenameGroupAccount("G9", "Other"));
  EXPECT_EQ(m_Settings.OrderEntry().AccountDesc().strAccountID, "Renamed");
  EXPECT_NE(m_Manager->AccountGroups().GetGroupAccountName("Renamed"), nullptr);
  EXPECT_EQ(m_Manager->AccountGroups().GetGroupAccountName("G1"), nullptr);
  EXPECT_EQ(Stored("Group_4").substr(0, 8), "Renamed;");
}

TEST_F(AccountGroupsTest, AnEditDropsLoadedMembersThatAreNoLongerListed) {
  m_Manager->AccountGroups().AddOrUpdateGroup("G", {TAccountDescription(10, "A1"), TAccountDescription(10, "A2")},
                                              false, false, {});
  m_Manager->AccountGroups().AddOrUpdateGroup("G", {TAccountDescription(10, "A2")}, false, true, "G");
  const TRoteamentoGroupAccount* group = m_Manager->AccountGroups().GetGroupAccountName("G");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Accounts().size(), 1U);
  EXPECT_EQ(group->Accounts()[0].strAccountID, "A2");
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AddOrUpdateGroup : GroupName :G nAccounts =1 bEdit:-1"));
}

TEST_F(AccountGroupsTest, ALoadRebuildsTheStoredGroupsOfLoadedAccounts) {
  const std::string a1 = TAccountDescription(10, "A1").ToKey();
  const std::string a2 = TAccountDescription(10, "A2").ToKey();
  const TRegIniFile settings(ProgramRegistryKey());
  settings.WriteInteger("Roteamento", "GroupCount", 3);
  settings.WriteString("Roteamento", "Group_0",
                       "Desk;" + a2 + "|Ana;" + TAccountDescription(10, "GONE").ToKey() + ";" + a1 + ";" + a2);
  settings.WriteString("Roteamento", "Group_1", "");
  settings.WriteString("Roteamento", "Group_2", "Empty");
  // Beyond the count: not read.
  settings.WriteString("Roteamento", "Group_3", "Stale;" + a1);
  m_Manager->AccountGroups().AddOrUpdateGroup("Unsaved", {TAccountDescription(10, "A1")}, false, false, {});

  m_Manager->AccountGroups().LoadGroupAccounts();

  EXPECT_EQ(m_Manager->AccountGroups().Groups().Count(), 2U);
  EXPECT_EQ(m_Manager->AccountGroups().GetGroupAccountName("Unsaved"), nullptr);
  EXPECT_EQ(m_Manager->AccountGroups().GetGroupAccountName("Stale"), nullptr);
  const TRoteamentoGroupAccount* desk = m_Manager->AccountGroups().GetGroupAccountName("Desk");
  ASSERT_NE(desk, nullptr);
  ASSERT_EQ(desk->Accounts().size(), 2U);
  EXPECT_EQ(desk->Accounts()[0].strAccountID, "A2");
  EXPECT_EQ(desk->Accounts()[1].strAccountID, "A1");
  EXPECT_FALSE(desk->IsTemp());
  ASSERT_NE(m_Manager->AccountGroups().GetGroupAccountName("Empty"), nullptr);
  EXPECT_TRUE(m_Manager->AccountGroups().GetGroupAccountName("Empty")->Accounts().empty());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.LoadGroupAccounts : GroupName :Desk nQtdAccount =2"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.LoadGroupAccounts : GroupName :Empty nQtdAccount =0"));
}

TEST_F(AccountGroupsTest, LoadingTheSettingsLoadsTheStoredGroups) {
  const TRegIniFile settings(ProgramRegistryKey());
  settings.WriteInteger("Roteamento", "GroupCount", 1);
  settings.WriteString("Roteamento", "Group_0", "Desk;" + TAccountDescription(10, "A1").ToKey());
  m_Manager->AccountGroups().AddOrUpdateGroup("Unsaved", {TAccountDescription(10, "A2")}, false, false, {});
  m_Settings.LoadAllConfigs();
  EXPECT_EQ(m_Manager->AccountGroups().Groups().Count(), 1U);
  const TRoteamentoGroupAccount* desk = m_Manager->AccountGroups().GetGroupAccountName("Desk");
  ASSERT_NE(desk, nullptr);
  ASSERT_EQ(desk->Accounts().size(), 1U);
  EXPECT_EQ(desk->Accounts()[0].strAccountID, "A1");
}

// While the settings serve no manager, as while the manager is being made, a stored group loads without its members.
TEST_F(AccountGroupsTest, StoredGroupsLoadWithoutMembersWhileTheSettingsServeNoManager) {
  const TRegIniFile settings(ProgramRegistryKey());
  settings.WriteInteger("Roteamento", "GroupCount", 1);
  settings.WriteString("Roteamento", "Group_0", "Desk;" + TAccountDescription(10, "A1").ToKey());
  m_Settings.SetRoutingServices(nullptr);
  m_Manager->AccountGroups().LoadGroupAccounts();
  const TRoteamentoGroupAccount* desk = m_Manager->AccountGroups().GetGroupAccountName("Desk");
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(desk->Accounts().empty());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.LoadGroupAccounts : GroupName :Desk nQtdAccount =0"));
}

// The old recent and favourite lists give the accounts they still name, and let go of each one they gave.
TEST_F(AccountGroupsTest, OldAccountListsGiveTheAccountsTheyStillNameAndForgetThem) {
  const TRegistryKey routing(TRotConfigKeys::Current().strR);
  const TRegistryKey recent = routing.SubKey("RecentAccounts");
  recent.WriteString("RecentAccount_0", "C|A2");
  recent.WriteString("RecentAccount_1", "C|GONE");
  recent.WriteString("RecentAccount_2", "C");
  recent.WriteString("RecentAccount_3", "S|A1");  // a sub-account needs its id
  recent.WriteString("RecentAccount_4", "X|A1|Y");
  recent.WriteString("RecentAccount_99", "C|A1");
  recent.WriteString("RecentAccount_100", "C|A2");  // past the last of the 100 places: never read
  const auto recents = m_Settings.AccountLists().LoadRecentAccounts();
  ASSERT_TRUE(recents.has_value());
  ASSERT_EQ(recents->size(), 2U);
  EXPECT_EQ((*recents)[0].strAccountID, "A2");
  EXPECT_EQ((*recents)[0].nCorretoraID, 10);
  EXPECT_EQ((*recents)[1].strAccountID, "A1");
  EXPECT_EQ(recent.ValueNames(), (std::vector<std::string>{"RecentAccount_1", "RecentAccount_2", "RecentAccount_3",
                                                           "RecentAccount_4", "RecentAccount_100"}));
  EXPECT_FALSE(m_Settings.AccountLists().LoadRecentAccounts().has_value());

  routing.SubKey("FavoriteAccounts").WriteString("FavoriteAccount_0", "C|A1");
  const auto favourites = m_Settings.AccountLists().LoadFavoriteAccounts();
  ASSERT_TRUE(favourites.has_value());
  ASSERT_EQ(favourites->size(), 1U);
  EXPECT_EQ((*favourites)[0].strAccountID, "A1");
}

// A stored group follows the broker's accounts: one that a list brings joins it, one that goes leaves it.
TEST_F(AccountGroupsTest, StoredGroupsTakeInTheAccountsThatAListBringsAndLoseThoseThatGo) {
  const TRegIniFile settings(ProgramRegistryKey());
  settings.WriteInteger("Roteamento", "GroupCount", 1);
  settings.WriteString("Roteamento", "Group_0",
                       "Desk;" + TAccountDescription(10, "B1").ToKey() + ";" + TAccountDescription(10, "A1").ToKey());
  m_Manager->AccountGroups().LoadGroupAccounts();
  const auto members = [&] {
    std::vector<std::string> ids;
    if (const TRoteamentoGroupAccount* desk = m_Manager->AccountGroups().GetGroupAccountName("Desk")) {
      for (const TAccountDescription& member : desk->Accounts()) ids.push_back(member.strAccountID);
    }
    return ids;
  };
  ASSERT_EQ(members(), (std::vector<std::string>{"A1"}));

  AccountDesc b1{.strContaID = "B1", .strTitular = "Holder", .bValid = true};
  SafePost(m_Manager->GetHandle(), TMessage(WM_KROVAN_ACCOUNT_LIST, std::int32_t{10}, std::vector<AccountDesc>{b1}));
  PumpMessages();
  EXPECT_EQ(members(), (std::vector<std::string>{"B1", "A1"}));

  m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, "")->RequestState().SetIsValid(false);
  SafePost(m_Manager->GetHandle(), TMessage(WM_ROT_REMOVE_INVALID_ACCOUNTS, std::int32_t{10}));
  PumpMessages();
  EXPECT_EQ(m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, ""), nullptr);
  EXPECT_EQ(members(), (std::vector<std::string>{"B1"}));
}

TEST_F(AccountGroupsTest, SavedGroupsComeBackAtTheNextStart) {
  m_Manager->AccountGroups().AddOrUpdateGroup("G", {TAccountDescription(10, "A2"), TAccountDescription(10, "A1")}, true,
                                              false, {});
  m_Manager->AfterCreate();
  const TRoteamentoGroupAccount* group = m_Manager->AccountGroups().GetGroupAccountName("G");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Accounts().size(), 2U);
  EXPECT_EQ(group->Accounts()[0].strAccountID, "A2");
  EXPECT_EQ(group->Accounts()[1].strTitular, "Holder");
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AfterCreate LoadGroupAccounts"));
}

// A new group is not told; an edit, a rename and a load are, each once.
TEST_F(AccountGroupsTest, ListenersHearOfEditsRenamesAndLoadsButNotOfNewGroups) {
  TGroupListener listener;
  m_Manager->Subscribers().AddGroupSubscriber(&listener);
  m_Manager->AccountGroups().AddOrUpdateGroup("G", {TAccountDescription(10, "A1")}, false, false, {});
  EXPECT_TRUE(listener.lstHeard.empty());
  m_Manager->AccountGroups().AddOrUpdateGroup("H", {TAccountDescription(10, "A2")}, false, true, "G");
  m_Manager->AccountGroups().LoadGroupAccounts();
  EXPECT_EQ(listener.lstHeard, (std::vector<std::string>{"renamed G H", "change H", "list"}));
  m_Manager->Subscribers().RemoveGroupSubscriber(&listener);
}

// A rename onto the name of another group is refused, and both groups stay as they were.
TEST_F(AccountGroupsTest, ARenameOntoAnotherGroupsNameIsRefused) {
  m_Manager->AccountGroups().AddOrUpdateGroup("G1", {TAccountDescription(10, "A1")}, false, false, {});
  m_Manager->AccountGroups().AddOrUpdateGroup("G2", {TAccountDescription(10, "A2")}, false, false, {});
  m_Settings.OrderEntry().SetAccountDesc(TAccountDescription(-2, "G1"));

  EXPECT_FALSE(m_Manager->AccountGroups().RenameGroupAccount("G1", "G2"));
  ASSERT_EQ(m_Manager->AccountGroups().Groups().Count(), 2U);
  for (const auto& [name, account] : {std::pair{"G1", "A1"}, std::pair{"G2", "A2"}}) {
    const TRoteamentoGroupAccount* group = m_Manager->AccountGroups().GetGroupAccountName(name);
    ASSERT_NE(group, nullptr) << name;
    EXPECT_EQ(group->GroupName(), name);
    ASSERT_EQ(group->Accounts().size(), 1U) << name;
    EXPECT_EQ(group->Accounts()[0].strAccountID, account);
  }
  EXPECT_EQ(m_Settings.OrderEntry().AccountDesc().strAccountID, "G1");
  // The same name is no clash.
  EXPECT_TRUE(m_Manager->AccountGroups().RenameGroupAccount("G1", "G1"));
  EXPECT_NE(m_Manager->AccountGroups().GetGroupAccountName("G1"), nullptr);
}

// Three groups saved after five leave the last two values behind; a member without a holder name has no "|", and one
// without a sub-account has an empty third field.
TEST_F(AccountGroupsTest, AShorterSaveLeavesTheValuesBeyondItsCount) {
  const TRoteamentoAccount* nameless = m_Broker.Accounts().GetAccountByID("N1", TAccountLookup::alFindOrCreate, "test");
  ASSERT_NE(nameless, nullptr);
  const std::string namelessKey = nameless->GetAccountDescription().ToKey();
  EXPECT_EQ(namelessKey.substr(0, 7), "10_N1__");
  m_Manager->AccountGroups().AddOrUpdateGroup("G0", {TAccountDescription(10, "N1"), TAccountDescription(10, "A2")},
                                              false, false, {});
  for (const char* name : {"G1", "G2", "G3", "G4"}) {
    m_Manager->AccountGroups().AddOrUpdateGroup(name, {TAccountDescription(10, "A1")}, false, false, {});
  }
  m_Manager->AccountGroups().SaveGroupAccounts();
  const TRegIniFile settings(ProgramRegistryKey());
  settings.WriteInteger("Roteamento", "GroupCount", 3);
  m_Manager->AccountGroups().LoadGroupAccounts();
  ASSERT_EQ(m_Manager->AccountGroups().Groups().Count(), 3U);

  m_Manager->AccountGroups().SaveGroupAccounts();
  EXPECT_EQ(settings.ReadInteger("Roteamento", "GroupCount", -1), 3);
  EXPECT_EQ(Stored("Group_0"), "G0;" + namelessKey + ";10_A2__0_0|Holder");
  EXPECT_EQ(Stored("Group_3"), "G3;10_A1__0_0|Holder");
  EXPECT_EQ(Stored("Group_4"), "G4;10_A1__0_0|Holder");
}

}  // namespace
}  // namespace velmar::test
