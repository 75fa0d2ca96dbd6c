// A wake-up for a receiver that may be waiting awake for what it is told to look at, as a loop that awaits an answer
// is (TMessageLoop::SetAwakeForAnswers).
#pragma once

#include "platform/message_loop.h"

namespace velmar {

// As PostAtMessageEnd, but while the receiver's loop is not asleep, and no wake-up but unhurried ones waits for the
// message's end, the post is made at once: it costs no wake-up call then, and the receiver takes its items on while
// this thread goes on with its message. None that the message asked for before it is overtaken. A sleeping receiver
// is woken at the end, once, as by PostAtMessageEnd.
void PostAtMessageEndUnlessAwake(TReceiver receiver, TMessageID id, TWakeUpPost post);

}  // namespace velmar
