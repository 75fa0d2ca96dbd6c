// A wake-up for a receiver that nobody waits for, such as a log writer, which need not see its work at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message_loop.h"

namespace velmar {

// As PostAtMessageEnd, but after the message's other wake-ups; and on a thread whose own loop waits awake for answers
// (TMessageLoop::SetAwakeForAnswers), while one is awaited, the wake-up waits on past the message's end, until that
// wait is over or the loop would sleep, and half a millisecond at most. A thread without a loop of its own, a host's
// inside an export (TMessageEndScope), hands it meanwhile to the loops that await the answer, which post it in the same
// way. A wake-up call takes the caller several microseconds, which the threads on an answer's way, and the host's call
// that sends the request, then do not spend.
void PostUnhurriedAtMessageEnd(TReceiver receiver, TMessageID id, TWakeUpPost post);

// A wake-up without a payload, posted out of line, so that a caller that posts it in line keeps its own frame small.
[[gnu::noinline]] void PostWakeUp(TReceiver receiver, TMessageID id);

// While an answer that a host waits for is on its way, from ExpectAnswer until AnswerArrived, the first-entry wake-ups
// of the threads that take what waits in a queue, the log writers, wait for it (WakeQueueTaker): nothing waits for
// what those threads write, and the threads on the answer's way then neither make those wake-up calls nor share the
// processors with the takers until the answer has reached the host. AnswerArrived posts what waited, at the end of
// the message under way. The wait lasts a second at most, for an answer that never comes: what waited then goes with
// the next first-entry wake-up, at the taker's own tick (QueueTakerWakeUpsHeld) or when the next wait opens; a later
// order's wait does not lengthen one under way. Unlike the loops' wait for an answer it does not depend on how late
// answers come, for it costs no processor time, only the entries' later turn.
// Real time, in nanoseconds of the steady clock, which tests pass in.
void HoldQueueTakerWakeUps(std::int64_t now);
void ReleaseQueueTakerWakeUps();
bool QueueTakerWakeUpsHeld();
bool QueueTakerWakeUpsHeld(std::int64_t now);
// Keeps the wake-up for ReleaseQueueTakerWakeUps and gives true while they wait; false where the caller is to post it
// itself, after those that waited past the wait's end, which are then posted.
bool HoldQueueTakerWakeUp(TReceiver receiver, TMessageID id);
bool HoldQueueTakerWakeUp(TReceiver receiver, TMessageID id, std::int64_t now);

// The wake-up of a thread that takes what waits in a queue, such as a log writer's (`taker`, whose ThreadID() it
// wakes), by the sender of an entry that made the queue `waiting` long: the first entry's is unhurried, or waits for
// an answer on its way (HoldQueueTakerWakeUps), and the one that fills a batch is posted at once. None is needed
// while the thread takes entries, since it looks again until it finds the queue empty; nor is the thread's id read
// then.
template <class Taker>
[[gnu::always_inline]] inline void WakeQueueTaker(const Taker& taker, TMessageID id, bool bTaking, std::size_t waiting,
                                                  std::size_t batch) {
  if (bTaking) return;
  if (waiting == 1) {
    if (HoldQueueTakerWakeUp(taker.ThreadID(), id)) return;
    PostUnhurriedAtMessageEnd(taker.ThreadID(), id, PostWakeUp);
  } else if (waiting == batch) {
    PostWakeUp(taker.ThreadID(), id);
  }
}

}  // namespace velmar
