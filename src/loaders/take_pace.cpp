#include "loaders/take_pace.h"

#include <thread>

namespace velmar {

// Lets any thread that waits for the processor have it every few microseconds, as the message loop's spin does.
void TMergingTakePace::AwaitTake(std::size_t waiting) {
  auto now = TClock::now();
  const auto due = DueAt(now, waiting);
  for (unsigned round = 1; now < due; ++round) {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
    if (round % 64 != 0) continue;
    std::this_thread::yield();
    now = TClock::now();
  }
  Taken(now);
}

}  // namespace velmar
