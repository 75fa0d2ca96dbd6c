/*
 * Checks how the text of a refused order turns into the title and hint kept on that order. Each
 * case builds an order from a report with a refusal text and a side, leaves an older title on it,
 * calls the function under test and compares both custom texts. The first function is held to
 * literal English texts, the second to texts looked up by key, so the language is set before
 * either runs.
 */
#include "routing/accounts/order_result_texts.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/order_records.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/roteamento_order.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class OrderResultTextsTest : public testing::Test {
 protected:
  // Runs before each test body, so the language that an earlier test left behind does not decide
  // the texts.
  OrderResultTextsTest() { UseLanguage(TVelmarLanguage::EN_US); }

  TTempDataFolder m_Folder;
};

// The exchange's refusal decides the library's title and text; a refusal of another kind clears what an earlier one
// left on the order.
TEST(CriptoErrorMessageTest, TheServersRefusalChoosesTheTitleAndText) {
  UseLanguage(TVelmarLanguage::EN_US);
  const TTempDataFolder folder;
  test::TRoutingOwner owner;
  test::TOrderAccount orders(owner.Manager());
  // The side is part of a case because a missing balance reads differently for each: "Insufficient
  // funds" gives the conversion hint on a buy and the short balance text on a sell.
  struct TCase {
    const char* strText;
    TOrderSide Side;
    const char* strTitle;
    const char* strMessage;
  };
  // The wordings differ in how strictly they match: "Insufficient funds" fails with a small first
  // letter, while "BALANCE IS NOT ENOUGH" is found inside a longer text. The collateral hint
  // begins with a space, and the comparison is exact, so the space has to stay.
  const TCase cases[] = {
      {"Saldo de BTC insuficiente", TOrderSide::bosSell, "Insufficient Balance",
       "Not enough balance available to create the order."},
      {"Insufficient funds", TOrderSide::bosBuy, "Insufficient Balance",
       "You can convert your cryptocurrency balance into funds to make new purchases."},
      {"Not enough funds to complete the action.", TOrderSide::bosSell, "Insufficient Balance",
       "Not enough balance available to create the order."},
      {"Account BALANCE IS NOT ENOUGH", TOrderSide::bosSell, "Insufficient Balance",
       "Not enough balance available to create the order."},
      {"insufficient funds", TOrderSide::bosSell, "", ""},  // only the exact wording
      {"saldo de BTC insuficiente", TOrderSide::bosSell, "", ""},
      {"Margin is insufficient", TOrderSide::bosBuy, "Insufficient Collateral",
       " You can adjust your margin allocation for your futures tradings"},
      {"Leverage too high", TOrderSide::bosSell, "Insufficient Collateral",
       " You can adjust your margin allocation for your futures tradings"},
      {"Chave em modo APENAS LEITURA", TOrderSide::bosBuy, "API Key Error",
       "We found an error in the integration of the API Key, check the validity and its permissions."},
  };
  for (const TCase& entry : cases) {
    KrovanOrderRec report{.AssetID = {"BTC/USDT", '$'}, .strMessage = entry.strText, .Side = entry.Side};
    TRoteamentoOrder order(orders.Account().OrderServices(), &report);
    // Both fields start filled, so the rows without a known refusal show that the call clears them
    // and does not merely leave them alone.
    order.SetCustomErrorTitle("earlier");
    order.SetCustomTextMessage("earlier");
    ApplyCriptoErrorMessage(&order);
    EXPECT_EQ(order.CustomErrorTitle(), entry.strTitle) << entry.strText;
    EXPECT_EQ(order.CustomTextMessage(), entry.strMessage) << entry.strText;
  }
  // A null order is accepted, and the call returns without doing anything that the test could
  // notice.
  ApplyCriptoErrorMessage(nullptr);
}

TEST_F(OrderResultTextsTest, RefusedOrdersGetHintsByTheirBrokerText) {
  // Holds the keys of the expected texts, not the texts, so a reworded translation does not break
  // the cases.
  struct TCase {
    std::string strText;
    TOrderSide Side;
    std::string strCustomKey;
    std::string strTitleKey;
  };
  // The first two rows share one refusal text and one title; only the side changes the hint, from
  // the conversion text on a buy to the short one on a sell.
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
    // Must be gone after the call even for "Price out of band", which matches no known refusal.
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

}  // namespace
}  // namespace velmar
