// The results of orders for the host: a routing text handed to its callback, and the library's own texts for an order
// that the broker refused for want of funds, as a crypto order shows them. Used on the connector thread.
#pragma once

#include <string_view>

namespace velmar {

class TRoteamentoOrder;

// Hands a routing text to the host's routing-result callback, when it registered one.
void NotifyKrovanResult(std::string_view strText);
// Gives a crypto order that the exchange refused for want of balance, margin or a writable API key the library's own
// title and text for it, and clears them for any other refusal. A nil order is left alone.
void ApplyCriptoErrorMessage(TRoteamentoOrder* Order);
// Sets the order's custom text and title when its broker text speaks of balance, margin or a read-only key, and
// clears them otherwise.
void IsInsufficientBalanceMessage(TRoteamentoOrder& Order);

}  // namespace velmar
