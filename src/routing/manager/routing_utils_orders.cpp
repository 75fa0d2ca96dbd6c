#include <regex>

#include "model/ports/connector_callbacks.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/routing_texts.h"
#include "routing/manager/routing_utils.h"

namespace velmar {

void NotifyKrovanResult(std::string_view strText) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(strText);
}

void ApplyCriptoErrorMessage(TRoteamentoOrder* Order) {
  if (!Order) return;
  // The exchanges' own wordings of a missing balance, in Portuguese and English.
  static const std::regex c_reSaldo("^Saldo.* de.* insuficiente.*$");
  const std::string& text = Order->Message();
  const bool noBalance = std::regex_match(text, c_reSaldo) || text == "Insufficient Balance" ||
                         text == "Not enough funds to complete the action." || text == "Insufficient funds" ||
                         ContainsText(text, "balance is not enough");
  if (noBalance) {
    Order->SetCustomErrorTitle(RotText("InsufficientBalanceTitle"));
    Order->SetCustomTextMessage(
        RotText(Order->Side() == TOrderSide::bosBuy ? "ConversorClick" : "InsufficientBalanceTextShort"));
  } else if (ContainsText(text, "leverage") || ContainsText(text, "margin")) {
    Order->SetCustomErrorTitle(RotText("InsufficientMarginTitle"));
    Order->SetCustomTextMessage(RotText("TransferClick"));
  } else if (ContainsText(text, "apenas leitura")) {
    Order->SetCustomErrorTitle(RotText("ApiKeyErrorTitle"));
    Order->SetCustomTextMessage(RotText("ApiKeyErrorText"));
  } else {
    Order->SetCustomErrorTitle({});
    Order->SetCustomTextMessage({});
  }
}

}  // namespace velmar
