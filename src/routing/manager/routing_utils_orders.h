// The results of orders for the host: a routing text handed to its callback, and the library's own texts for a
// crypto order that the exchange refused. Used on the connector thread.
#pragma once

#include <string_view>

namespace velmar {

class TRoteamentoOrder;

// Hands a routing text to the host's routing-result callback, when it registered one.
void NotifyKrovanResult(std::string_view strText);
// Gives a crypto order that the exchange refused for want of balance, margin or a writable API key the library's own
// title and text for it, and clears them for any other refusal. A nil order is left alone.
void ApplyCriptoErrorMessage(TRoteamentoOrder* Order);

}  // namespace velmar
