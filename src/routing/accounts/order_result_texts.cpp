/*
 * Turns the broker's message on an order into the order's custom text and title, by testing the
 * message against known phrases. Every run sets both fields or empties both, so nothing from an
 * earlier message stays on the order.
 */
#include "routing/accounts/order_result_texts.h"

#include <string>

#include "model/ports/connector_callbacks.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

bool IsBalanceText(const std::string& text) {
  // The Portuguese phrase is a pattern and the last phrase may stand anywhere in the message, but
  // the three between must equal the whole text: one extra character makes them miss.
  return RegExMatchesPattern(text, "^Saldo.* de.* insuficiente.*$") || text == "Insufficient Balance" ||
         text == "Not enough funds to complete the action." || text == "Insufficient funds" ||
         ContainsText(text, "balance is not enough");
}

}  // namespace

void NotifyKrovanResult(std::string_view strText) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(strText);
}

void ApplyCriptoErrorMessage(TRoteamentoOrder* Order) {
  if (Order) IsInsufficientBalanceMessage(*Order);
}

void IsInsufficientBalanceMessage(TRoteamentoOrder& Order) {
  const std::string text = Order.m_Details.m_strMessage;
  // Balance is tested first, so a message that matches it and also names margin gets the balance
  // text.
  if (IsBalanceText(text)) {
    Order.SetCustomTextMessage(
        RotText(Order.m_Entry.m_Side == TOrderSide::bosBuy ? "ConversorClick" : "InsufficientBalanceTextShort"));
    Order.SetCustomErrorTitle(RotText("InsufficientBalanceTitle"));
  } else if (ContainsText(text, "leverage") || ContainsText(text, "margin")) {
    Order.SetCustomTextMessage(RotText("TransferClick"));
    Order.SetCustomErrorTitle(RotText("InsufficientMarginTitle"));
  } else if (ContainsText(text, "apenas leitura")) {
    Order.SetCustomTextMessage(RotText("ApiKeyErrorText"));
    Order.SetCustomErrorTitle(RotText("ApiKeyErrorTitle"));
  } else {
    Order.SetCustomTextMessage("");
    Order.SetCustomErrorTitle("");
  }
}

}  // namespace velmar
