// The one numbering of window and thread messages. The WM_ constants are listed in core/message_table.inc.
#pragma once

#include <string>

#include "platform/message.h"

namespace velmar {

#define VELMAR_MESSAGE(name, number) inline constexpr TMessageID name = number;
#define VELMAR_MESSAGE_AS(name, number, text) VELMAR_MESSAGE(name, number)
#include "core/message_table.inc"
#undef VELMAR_MESSAGE_AS
#undef VELMAR_MESSAGE

// The message's name for a log line, or its number when it has none. From any thread.
std::string GetWindowMessageName(TMessageID id);

}  // namespace velmar
