// Figures about the machine and the process, for diagnostics and statistics. Any thread. What cannot be learned is 0.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

// Percentages of all processors together, since the previous question about the same process. The first answer is the
// process's share of all the time since the machine started.
double ProcessCpuUsageOf(std::uint32_t processId);
double GetProcessCpuUsage();
// The sum over all processes, and at least 1.
double GetSystemCpuUsage();

struct TCpuUsages {
  double dProcess = 0;
  double dSystem = 0;
  bool bProcessFound = false;
};
// Both in one pass.
TCpuUsages GetCpuUsages();

// In bytes.
std::int64_t GetAvailableVirtualMemory();
std::int64_t GetTotalPhysicalMemory();

int GetLogicalProcessorCount();
int GetPhysicalCoreCount();

std::string EffectivePowerModeToStr(std::uint32_t mode);

// The caller's return addresses in hexadecimal, one to a line, less the `skip` innermost.
std::string CaptureStackText(int skip);

// One performance sample; the doubles are percentages. The desktop program's memory, the counts of graphical objects
// and the adapter's type cannot be learned on this system, and stay 0 and empty.
struct TPerfData {
  double dMemoryTotal = 0;
  double dMemoryVelmar = 0;
  double dCPUTotal = 0;
  double dCPUVelmar = 0;
  std::uint32_t nGDIVelmar = 0;
  std::uint32_t nObjVelmar = 0;
  std::string strAdapterType;
};
TPerfData CollectPerfData();

}  // namespace velmar
