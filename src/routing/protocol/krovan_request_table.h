// What the Krovan client thread does with each kind of request: one fixed table from message id to handler, built at
// compile time and only read. The handler runs on the client thread, with the message that carried the request.
#pragma once

#include "platform/message.h"

namespace velmar {

class TKrovanClientProcessor;

using TRequestHandler = void (*)(TKrovanClientProcessor& processor, TMessage& request);

// Null for a message that is no routing request.
TRequestHandler FindRequestHandler(TMessageID id);

}  // namespace velmar
