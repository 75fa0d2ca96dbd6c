#include "routing/manager/account_display_texts.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/order_records.h"
#include "model/routing/wallet_enums.h"
#include "routing/accounts/order_result_texts.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class AccountDisplayTextsTest : public testing::Test {
 protected:
  AccountDisplayTextsTest() { UseLanguage(TVelmarLanguage::EN_US); }

  TTempDataFolder m_Folder;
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
  EXPECT_EQ(text, "*********");
  description.strSubTitular.clear();
  GetAccountNumberText(&m_Settings, description, text);
  EXPECT_EQ(text, "**3456");
  description.strTitular = "José";  // one character, two bytes
  GetAccountHolderText(&m_Settings, description, text);
  EXPECT_EQ(text, "****");
}

TEST_F(AccountDisplayTextsTest, WithoutABrokerOnlyTheAllAccountsEntriesHaveAText) {
  test::TRoutingOwner owner;
  const TRoteamentoManager& routing = owner.Manager();
  std::string text = "stale";
  GetAccountDescriptionText(routing, TAccountDescription(5, "123456"), false, text);
  EXPECT_EQ(text, "");
  GetAccountDescriptionText(routing, TAccountDescription(5, "All Accounts"), false, text);
  EXPECT_EQ(text, "All Accounts");
  GetAccountDescriptionText(routing, TAccountDescription(5, "All Accounts (Consolidated)"), false, text);
  EXPECT_EQ(text, "All Accounts (Consolidated)");

  std::string name;
  GetAccountDisplayName(routing, TAccountDescription(5, "123456"), name);
  EXPECT_EQ(name, "Account ID: 123456");
}

TEST_F(AccountDisplayTextsTest, RefusedOrdersGetHintsByTheirBrokerText) {
  struct TCase {
    std::string strText;
    TOrderSide Side;
    std::string strCustomKey;
    std::string strTitleKey;
  };
  const TCase cases[] = {
      {"Saldo em conta de garantia insuficiente", TOrderSide::bosBuy, "ConversorClick", "InsufficientBalanceTitle"},
      {"Saldo em conta de garantia insuficiente", TOrderSide::bosSell, "InsufficientBalanceTextShort",
       "InsufficientBalanceTitle"},
      {"Insufficient funds", TOrderSide::bosSell, "InsufficientBalanceTextShort", "InsufficientBalanceTitle"},
      // Balance comes before margin.
      {"Your BALANCE IS NOT ENOUGH for this margin", TOrderSide::bosSell, "InsufficientBalanceTextShort",
       "InsufficientBalanceTitle"},
      {"Not enough Margin", TOrderSide::bosBuy, "TransferClick", "InsufficientMarginTitle"},
      {"Chave de API apenas LEITURA", TOrderSide::bosBuy, "ApiKeyErrorText", "ApiKeyErrorTitle"},
      {"Price out of band", TOrderSide::bosBuy, "", ""},
  };
  test::TRoutingOwner owner;
  test::TOrderAccount orders(owner.Manager());
  for (const TCase& entry : cases) {
    KrovanOrderRec report;
    report.strMessage = entry.strText;
    report.Side = entry.Side;
    TRoteamentoOrder order(orders.Account().OrderServices(), &report);
    order.SetCustomErrorTitle("stale");
    IsInsufficientBalanceMessage(order);
    EXPECT_EQ(order.CustomTextMessage(), entry.strCustomKey.empty() ? "" : RotText(entry.strCustomKey))
        << entry.strText;
    EXPECT_EQ(order.CustomErrorTitle(), entry.strTitleKey.empty() ? "" : RotText(entry.strTitleKey)) << entry.strText;
    // A later report of the same refusal is judged by the server's text again, not by the hint set now.
    IsInsufficientBalanceMessage(order);
    EXPECT_EQ(order.CustomTextMessage(), entry.strCustomKey.empty() ? "" : RotText(entry.strCustomKey))
        << "again: " << entry.strText;
  }
}

TEST(RoutingAccountUtilsTest, WithoutTheBrokerNothingResolves) {
  TTempDataFolder folder;
  test::TRoutingOwner owner;
  const TRoteamentoManager& routing = owner.Manager();
  TAccountDescription target(1, "X");
  ResolveAccountDescription(routing, TAccountDescription(5, "123"), target);
  EXPECT_TRUE(target == TAccountDescription::Empty());
  EXPECT_FALSE(IsSimulatorBroker(routing, 5));
  EXPECT_EQ(GetSupportedValidity(routing, 'B', 5, 200), 0);
  EXPECT_EQ(GetSupportedValidity(routing, 'B', 5, 3), 3);
}

TEST(RoutingAccountUtilsTest, WalletGroupKeys) {
  const TAccountDescription description(12, "ACC");
  EXPECT_EQ(GetWalletGroupKey(description, 9), GetWalletGroupKey(description, 10));
  EXPECT_EQ(GetWalletGroupKey(description, 10), "12_ACC_" + ToString(TWalletType::wtFollowerMAM));
}

}  // namespace
}  // namespace velmar
