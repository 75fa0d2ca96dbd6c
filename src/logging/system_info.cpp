/*
 * Works out processor shares from the growth of running totals between two questions, and passes
 * on other figures from the platform layer. One process-wide table keeps the last totals of each
 * process, so callers share their intervals: a question from one of them restarts the interval for
 * the next, whoever asks. GetCpuUsages also prunes the table to the processes that still run.
 */
#include "logging/system_info.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <utility>

#include "core/process_wide.h"
#include "platform/number_text.h"
#include "platform/process.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMaxStackFrames = 64;

// Idle time counts too, so the system's total is all the time there was, not just the busy part.
std::int64_t TotalOf(const TCpuTimes& times) { return times.nUser + times.nKernel + times.nIdle; }

// What each process had used, and how much time there had been, when it was last asked about.
class TCpuUsageTable {
 public:
  double UsageOf(std::uint32_t processId, std::int64_t systemTime) {
    const auto times = ProcessCpuTimes(processId);
    if (!times) return 0;
    const TProcessCpuUsage now{systemTime, TotalOf(*times)};
    const std::scoped_lock lock(m_Lock);
    // A process not seen before starts from zeros. If the totals go from 1000 and 50 to 3000 and
    // 150, 100 of 2000 were used, which gives 5 percent.
    const TProcessCpuUsage last = std::exchange(m_dctProcesses[processId], now);
    const std::int64_t available = now.LastSystemTimes - last.LastSystemTimes;
    // Negative when the id has passed to a new process.
    const std::int64_t used = now.LastProcessTimes - last.LastProcessTimes;
    return available > 0 && used > 0 ? 100.0 * static_cast<double>(used) / static_cast<double>(available) : 0;
  }

  // The ids must be in ascending order, or the binary search may miss a running process and drop
  // its totals.
  void KeepOnly(const std::vector<std::uint32_t>& sortedIds) {
    const std::scoped_lock lock(m_Lock);
    std::erase_if(m_dctProcesses,
                  [&](const auto& entry) { return !std::ranges::binary_search(sortedIds, entry.first); });
  }

 private:
  struct TProcessCpuUsage {
    std::int64_t LastSystemTimes = 0;
    std::int64_t LastProcessTimes = 0;
  };

  std::mutex m_Lock;
  std::map<std::uint32_t, TProcessCpuUsage> m_dctProcesses;
};

}  // namespace

double ProcessCpuUsageOf(std::uint32_t processId) {
  return ProcessWide<TCpuUsageTable>().UsageOf(processId, TotalOf(SystemCpuTimes()));
}

double GetProcessCpuUsage() { return ProcessCpuUsageOf(CurrentProcessId()); }

// Asks about every running process, so it also restarts the interval that GetProcessCpuUsage
// measures.
double GetSystemCpuUsage() { return GetCpuUsages().dSystem; }

TCpuUsages GetCpuUsages() {
  const std::vector<std::uint32_t> ids = RunningProcessIds();
  ProcessWide<TCpuUsageTable>().KeepOnly(ids);
  // Read once, so that all the shares in this pass are measured against the same system total.
  const std::int64_t systemTime = TotalOf(SystemCpuTimes());
  TCpuUsages usages;
  for (const std::uint32_t id : ids) {
    const double usage = ProcessWide<TCpuUsageTable>().UsageOf(id, systemTime);
    usages.dSystem += usage;
    if (id != CurrentProcessId()) continue;
    usages.dProcess = usage;
    usages.bProcessFound = true;
  }
  usages.dSystem = std::max(usages.dSystem, 1.0);
  return usages;
}

std::int64_t GetAvailableVirtualMemory() { return QueryMemory().nAvailableVirtual; }

std::int64_t GetTotalPhysicalMemory() { return QueryMemory().nTotalPhysical; }

int GetLogicalProcessorCount() { return QueryProcessor().nLogicalProcessors; }

int GetPhysicalCoreCount() { return QueryProcessor().nPhysicalCores; }

std::string EffectivePowerModeToStr(std::uint32_t mode) {
  static constexpr std::array names = {"EffectivePowerModeBatterySaver",   "EffectivePowerModeBetterBattery",
                                       "EffectivePowerModeBalanced",       "EffectivePowerModeHighPerformance",
                                       "EffectivePowerModeMaxPerformance", "EffectivePowerModeGameMode",
                                       "EffectivePowerModeMixedReality"};
  // Only the low seven bits choose the name: 0x82 gives 2, which is EffectivePowerModeBalanced.
  // From 7 on the mode is unknown.
  const std::size_t code = mode & 0x7F;
  return code < names.size() ? names[code] : "UnknownPowerMode";
}

// The one added to `skip` stands for this function's own frame. It must not be inlined, or a frame
// of the caller's would be dropped instead.
[[gnu::noinline]] std::string CaptureStackText(int skip) {
  std::string text;
  for (const std::uintptr_t address : CaptureStack(c_nMaxStackFrames, skip + 1)) text += IntToHex(address, 8) + "\r\n";
  return text;
}

TPerfData CollectPerfData() {
  const TCpuUsages cpu = GetCpuUsages();
  const TMemoryInfo memory = QueryMemory();
  const auto total = static_cast<double>(memory.nTotalPhysical);
  // With 16 GiB in all and 4 available, 75 percent is in use. A total of 0 gives 0 rather than a
  // division by zero.
  return {.dMemoryTotal = total > 0 ? 100 - static_cast<double>(memory.nAvailablePhysical) / total * 100 : 0,
          .dCPUTotal = cpu.dSystem,
          .dCPUVelmar = cpu.dProcess};
}

}  // namespace velmar
