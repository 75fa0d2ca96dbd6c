// Posting with a bounded retry, and the daily file that records lost posts. That file does not go through the log
// writers, which depend on posting themselves. Usable from any thread.
#pragma once

#include <string>

#include "core/time_markers.h"
#include "platform/message_loop.h"

namespace velmar {

// Sleeps 1, 2, 3... ms between attempts. When the last one is refused the message is recorded as lost and destroyed.
bool BrivantoPostMessage(TWindowHandle window, TMessage message, int nRetries);
bool BrivantoPostThreadMessage(TThreadID thread, TMessage message, int nRetries);

// Writes one line to "PostMessageError_<date>.log". File errors are ignored.
void LogLostPost(TReceiver receiver, TMessageID id, TPostResult error);

// The file's folder; while it is empty, "Logs" in the user data folder.
void SetLogFolder(std::string folder);
// The server's clock, which dates the lines; until then the machine's does.
void SetLogConfig(const TServerTimeMarker& marker);

using TMessageNameCallback = std::string (*)(TMessageID id);
void SetMessageNameCallback(TMessageNameCallback callback);
// The number, unless a callback is set.
std::string MessageIdToName(TMessageID id);

}  // namespace velmar
