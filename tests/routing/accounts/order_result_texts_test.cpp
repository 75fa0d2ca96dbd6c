#include "routing/accounts/order_result_texts.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/order_records.h"
#include "routing/orders/roteamento_order.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// The exchange's refusal decides the library's title and text; a refusal of another kind clears what an earlier one
// left on the order.
TEST(CriptoErrorMessageTest, TheServersRefusalChoosesTheTitleAndText) {
  UseLanguage(TVelmarLanguage::EN_US);
  const TTempDataFolder folder;
  test::TRoutingOwner owner;
  test::TOrderAccount orders(owner.Manager());
  struct TCase {
    const char* strText;
    TOrderSide Side;
    const char* strTitle;
    const char* strMessage;
  };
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
    order.SetCustomErrorTitle("earlier");
    order.SetCustomTextMessage("earlier");
    ApplyCriptoErrorMessage(&order);
    EXPECT_EQ(order.CustomErrorTitle(), entry.strTitle) << entry.strText;
    EXPECT_EQ(order.CustomTextMessage(), entry.strMessage) << entry.strText;
  }
  ApplyCriptoErrorMessage(nullptr);
}

}  // namespace
}  // namespace velmar
