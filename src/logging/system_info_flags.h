// The system-information flags: facts about the machine's state that the health and activity logs report. A
// process-wide set of 64 bits that any thread may read; each change sets or clears one bit in one atomic step, so the
// files thread and the activity logger may both change it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TSystemInfoFlag, std::uint8_t, spfHighCpuByOthers = 0, spfPowerSaving = 2, spfMsgFlood = 6,
            spfLowVirtualMemory = 7, spfOldWindows = 8, spfFewCores = 9, spfHighDiskUsage = 10);

inline constinit std::atomic<std::uint64_t> SystemInfoFlags{0};

inline void SetSystemInfoFlag(TSystemInfoFlag flag, bool value) {
  const std::uint64_t bit = std::uint64_t{1} << Ord(flag);
  if (value) {
    SystemInfoFlags.fetch_or(bit);
  } else {
    SystemInfoFlags.fetch_and(~bit);
  }
}

inline bool HasSystemInfoFlag(TSystemInfoFlag flag) { return (SystemInfoFlags.load() >> Ord(flag) & 1) != 0; }

}  // namespace velmar
