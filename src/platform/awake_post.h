// A wake-up for a receiver that may be waiting awake for what it is told to look at, as a loop that awaits an answer
// is (TMessageLoop::SetAwakeForAnswers).
#pragma once

#include <span>

#include "platform/message_loop.h"

namespace velmar {

// Posts the wake-up at once when the receiver's loop is awake, where the post costs no wake-up call, so that the
// receiver takes its items on while this thread goes on with its message; unless a wake-up that the message asked
// for before waits for its end, which it would overtake. Unhurried ones do not hold it back, nor those of the same
// receiver whose numbers are among `sameItems`, which have it take the same items in their order: these are posted
// now in this one, and not again. Returns whether it posted; a sleeping receiver is left to the wake-ups that wait for
// the message's end.
bool PostIfAwake(TReceiver receiver, TMessageID id, TWakeUpPost post, std::span<const TMessageID> sameItems = {});

// The same for the wake-up of `receiver` among `sameItems` that the message asked for before and that waits for its
// end: posted now in place of then. Returns whether it was; false when none waits.
bool BringForwardIfAwake(TReceiver receiver, std::span<const TMessageID> sameItems);

}  // namespace velmar
