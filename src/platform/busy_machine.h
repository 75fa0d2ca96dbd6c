// Whether the machine has processors to spare, as the loops that wait awake ask after a yield that took long.
#pragma once

namespace velmar {

// Whether more threads are ready to run at this moment than the machine has processors. Unknown counts as more. A
// system call and a short read: for rare moments, not for every round of a wait.
bool MoreThreadsReadyThanProcessors();

}  // namespace velmar
