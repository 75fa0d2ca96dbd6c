/*
 * Checks the account texts shown to the user, first with the settings that hide holders and
 * numbers, then with a routing manager that does not know the account's broker, where each
 * function has to fall back.
 */
#include "routing/manager/account_display_texts.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "routing/manager/routing_utils_accounts.h"
#include "routing/settings/rot_config_manager.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class AccountDisplayTextsTest : public testing::Test {
 protected:
  AccountDisplayTextsTest() { UseLanguage(TVelmarLanguage::EN_US); }

  TTempDataFolder m_Folder;
  // Declared after the folder, so it is built while the folder exists and destroyed before it.
  TRotConfigManager m_Settings;
};

TEST_F(AccountDisplayTextsTest, HoldersAndNumbersMayBeHidden) {
  TAccountDescription description(5, "123456", "77");
  description.strTitular = "Ana";
  description.strSubTitular = "Bia";
  std::string text;
  GetAccountHolderText(&m_Settings, description, text);
  EXPECT_EQ(text, "Ana | Bia");
  GetAccountNumberText(&m_Settings, description, text);
  EXPECT_EQ(text, "123456 | 77");

  m_Settings.Results().SetHideAccountTitular(true);
  m_Settings.Results().SetHideAccountNumber(true);
  GetAccountHolderText(&m_Settings, description, text);
  // The mask covers the separator too: "Ana | Bia" has nine characters and gives nine stars.
  EXPECT_EQ(text, "*********");
  description.strSubTitular.clear();
  GetAccountNumberText(&m_Settings, description, text);
  // The last four digits stay readable, so 123456 becomes two stars and 3456.
  EXPECT_EQ(text, "**3456");
  description.strTitular = "José";  // one character, two bytes
  GetAccountHolderText(&m_Settings, description, text);
  EXPECT_EQ(text, "****");
}

TEST_F(AccountDisplayTextsTest, WithoutABrokerOnlyTheAllAccountsEntriesHaveAText) {
  test::TRoutingOwner owner;
  const TRoteamentoManager& routing = owner.Manager();
  // The old text must be cleared for an ordinary account, not left standing.
  std::string text = "stale";
  GetAccountDescriptionText(routing, TAccountDescription(5, "123456"), false, text);
  EXPECT_EQ(text, "");
  GetAccountDescriptionText(routing, TAccountDescription(5, "All Accounts"), false, text);
  EXPECT_EQ(text, "All Accounts");
  GetAccountDescriptionText(routing, TAccountDescription(5, "All Accounts (Consolidated)"), false, text);
  EXPECT_EQ(text, "All Accounts (Consolidated)");

  std::string name;
  // Unlike the description, the display name falls back to the account ID.
  GetAccountDisplayName(routing, TAccountDescription(5, "123456"), name);
  EXPECT_EQ(name, "Account ID: 123456");
}

TEST(RoutingAccountUtilsTest, WithoutTheBrokerNothingResolves) {
  TTempDataFolder folder;
  test::TRoutingOwner owner;
  const TRoteamentoManager& routing = owner.Manager();
  // Starts as another account, so the check shows that a failed lookup overwrites the target with
  // the empty one.
  TAccountDescription target(1, "X");
  ResolveAccountDescription(routing, TAccountDescription(5, "123"), target);
  EXPECT_TRUE(target == TAccountDescription::Empty());
  EXPECT_FALSE(IsSimulatorBroker(routing, 5));
  // Without the broker, validity 200 falls back to 0, while 3 passes through unchanged.
  EXPECT_EQ(GetSupportedValidity(routing, 'B', 5, 200), 0);
  EXPECT_EQ(GetSupportedValidity(routing, 'B', 5, 3), 3);
}

}  // namespace
}  // namespace velmar
