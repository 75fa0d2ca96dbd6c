// The program's health in the desktop log and the usage statistics: free address space, processor use of the process
// and of the machine, counts of the main objects, disk time and the process's input and output, and whether some
// other desktop tools run. Some readings set or clear the system-information flags. The files thread owns it and runs
// it, and its two timers, on its own thread; any thread may read DiskUsage.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/timer.h"
#include "logging/system_info.h"
#include "platform/date_time.h"
#include "platform/resource_readings.h"

namespace velmar {

// What the monitor reads of the machine; tests pass their own.
class IResourceReadings {
 public:
  virtual ~IResourceReadings() = default;

  // Bytes of address space that the process may still map.
  virtual std::int64_t FreeVirtualMemory() = 0;
  virtual std::optional<TCpuUsages> CpuUsages() = 0;
  // Graphical objects of the process; this system has none.
  virtual std::uint32_t GdiObjects() = 0;
  virtual std::uint32_t UserObjects() = 0;
  virtual bool OpenDiskCounter() = 0;
  // Percent of disk time since the last collection; none when the query fails.
  virtual std::optional<double> CollectDiskTime() = 0;
  virtual std::optional<TProcessIoCounters> ProcessIo() = 0;
  virtual std::vector<std::string> ProcessNames() = 0;
  virtual int LogicalProcessors() = 0;
  virtual int PhysicalCores() = 0;
};

std::unique_ptr<IResourceReadings> CreateMachineReadings();

class TResourceMonitor {
 public:
  // The readings outlive the monitor. `bMonitorObjectCounts` is the files thread's flag, read on every memory tick.
  TResourceMonitor(IResourceReadings& readings, bool bDeveloper, const bool& bMonitorObjectCounts);

  // At the thread's start: the disk counter, the flags of few cores and of old Windows, the timers, and one process
  // check.
  void Start();

  // At its end: the timers stop.
  void Stop();

  void OnMemoryLogTimer();
  void OnLogProcRunningTimer();

  // The last disk-time percentage, from any thread.
  double DiskUsage() const;

  const TVelmarTimer& ProcRunningTimer() const { return m_TimerProcRunning; }

 private:
  void OpenDiskCounter();
  void SampleDisk();
  void LogObjectCounts() const;
  void UpdateFlags(std::int64_t nFreeVirtual, const std::optional<TCpuUsages>& cpu);
  void CheckLogSize();

  IResourceReadings& m_Readings;
  const bool m_bDeveloper;
  const bool& m_bWindowsObjectCountMonitorFlag;
  const std::vector<std::string> m_lstWatchedTools;  // in lower case, at most three
  mutable std::shared_mutex m_mrDiskReader;
  bool m_bPdhValid = false;
  std::optional<TProcessIoCounters> m_LastIo;
  std::int32_t m_nHighDiskUsageCount = 0;
  double m_dDiskUsage = 0;
  bool m_bGDIWarningIssued = false;
  std::array<bool, 3> m_arRunningProcStat{};
  std::int32_t m_nMemoryTimerCount = 0;
  TDateTime m_dtLogSizeLastChecked = 0;
  bool m_bLogSizeExceeded = false;
  TVelmarTimer m_TimerMemoryLog;
  TVelmarTimer m_TimerProcRunning;
};

// The routines of the files thread that find why the host last closed. This system keeps no log of the programs'
// errors, so the lookup finds nothing.
void HandleCheckCloseCrashReason();

}  // namespace velmar
