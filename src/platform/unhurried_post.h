// A wake-up for a receiver that nobody waits for, such as a log writer, which need not see its work at once.
#pragma once

#include "platform/message_loop.h"

namespace velmar {

// As PostAtMessageEnd, but after the message's other wake-ups; and on a thread whose own loop waits awake for answers
// (TMessageLoop::SetAwakeForAnswers), while one is awaited, the wake-up waits on past the message's end, until that
// wait is over or the loop would sleep, and half a millisecond at most. A thread without a loop of its own, a host's
// inside an export (TMessageEndScope), hands it meanwhile to the loops that await the answer, which post it in the same
// way. A wake-up call takes the caller several microseconds, which the threads on an answer's way, and the host's call
// that sends the request, then do not spend.
void PostUnhurriedAtMessageEnd(TReceiver receiver, TMessageID id, TWakeUpPost post);

}  // namespace velmar
