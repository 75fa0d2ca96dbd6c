/*
 * Passes routing texts to the host and refused crypto orders to the text check, and does nothing
 * when the callback or the order is null.
 */
#include "routing/manager/routing_utils_orders.h"

#include "model/ports/connector_callbacks.h"
#include "platform/text.h"
#include "routing/manager/account_display_texts.h"

namespace velmar {

void NotifyKrovanResult(std::string_view strText) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(strText);
}

void ApplyCriptoErrorMessage(TRoteamentoOrder* Order) {
  if (Order) IsInsufficientBalanceMessage(*Order);
}

}  // namespace velmar
