// How the routing manager's window reports the time that a message took. Connector thread.
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace velmar {

// Handling that took `nThreshold` or more is logged, net of the time spent inside confirmations when there was any;
// a net second or more is also counted in the usage statistics.
void ReportRoutingMessageTime(TMessageID id, std::int64_t nElapsed, std::int64_t nInsideModal, std::int64_t nThreshold);

}  // namespace velmar
