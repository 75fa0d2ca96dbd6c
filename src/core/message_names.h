// The names of the library's messages without a text made for them: for a line that a message's handling writes on
// the way of an order. From any thread.
#pragma once

#include <string_view>

#include "platform/message.h"

namespace velmar {

// The message's name, kept for the life of the process, or empty when the message has none.
std::string_view WindowMessageName(TMessageID id);

}  // namespace velmar
