// What a test says of the wait for an answer in place of the half millisecond that the loops give it.
#pragma once

#include <cstdint>

namespace velmar {

// For tests: how often the loops that await answers have begun to wait on awake after an answer, as their rule let
// them: only while the host's requests have followed their answers within that wait, and within its budget.
std::uint64_t WaitsAfterAnswersBegun();

// For tests, which cannot have the machine give a thread its processor in time: while it lasts, an answer that is
// expected is awaited until it arrives, however long the test takes to get there, and the wake-ups that wait for it
// are held as long; the loops that await answers wait for it awake all that time. As it starts and again as it ends,
// it ends any wait for an answer under way, as a lapse of that wait would, and counts no answer as late, so that
// nothing spills from one test into the next. One at a time.
// For tests: when the loop that carries answers back last read the machine, as it waited for one, for the exports
// that then decide whether to wake the loops that carry requests out at once (GetNanoTickCount); 0 when it has not
// since a test last said what the machine is (TMachineSaidToBe).
std::int64_t MachineReadForAnswersAt();

class TAnswersAwaitedUntilTheyArrive {
 public:
  TAnswersAwaitedUntilTheyArrive();
  ~TAnswersAwaitedUntilTheyArrive();
  TAnswersAwaitedUntilTheyArrive(const TAnswersAwaitedUntilTheyArrive&) = delete;
  TAnswersAwaitedUntilTheyArrive& operator=(const TAnswersAwaitedUntilTheyArrive&) = delete;
};

}  // namespace velmar
