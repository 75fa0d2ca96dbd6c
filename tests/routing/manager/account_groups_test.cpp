// Account groups: their members are loaded accounts with the holder name last seen, and they are stored by count.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "routing/accounts/roteamento_group_account.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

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
  TRoteamentoGroupAccount group("Mine", members, false);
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
    m_Manager->AddOrUpdateGroup(name, {TAccountDescription(10, "A1")}, false, false, {});
  }
  m_Manager->SaveGroupAccounts();
  EXPECT_EQ(TRegIniFile(ProgramRegistryKey()).ReadInteger("Roteamento", "GroupCount", -1), 5);
  EXPECT_EQ(Stored("Group_0"), "G0;" + TAccountDescription(10, "A1").ToKey() + "|Holder");

  m_Settings.SetAccountDesc(TAccountDescription(-2, "G1"));
  EXPECT_TRUE(m_Manager->RenameGroupAccount("G1", "Renamed"));
  EXPECT_FALSE(m_Manager->RenameGroupAccount("G9", "Other"));
  EXPECT_EQ(m_Settings.AccountDesc().strAccountID, "Renamed");
  EXPECT_NE(m_Manager->GetGroupAccountName("Renamed"), nullptr);
  EXPECT_EQ(m_Manager->GetGroupAccountName("G1"), nullptr);
  EXPECT_EQ(Stored("Group_4").substr(0, 8), "Renamed;");
}

TEST_F(AccountGroupsTest, AnEditDropsLoadedMembersThatAreNoLongerListed) {
  m_Manager->AddOrUpdateGroup("G", {TAccountDescription(10, "A1"), TAccountDescription(10, "A2")}, false, false, {});
  m_Manager->AddOrUpdateGroup("G", {TAccountDescription(10, "A2")}, false, true, "G");
  const TRoteamentoGroupAccount* group = m_Manager->GetGroupAccountName("G");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Accounts().size(), 1U);
  EXPECT_EQ(group->Accounts()[0].strAccountID, "A2");
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AddOrUpdateGroup : GroupName :G nAccounts =1 bEdit:-1"));
}

}  // namespace
}  // namespace velmar::test
