// Facts about this process and its machine, and call stacks. Any thread. What cannot be learned is empty or 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar {

std::uint32_t CurrentProcessId();
std::vector<std::uint32_t> RunningProcessIds();  // ascending

// The host's arguments, without the program's name.
std::vector<std::string> CommandLineArguments();
// Stands in for the host's arguments until called with nullopt.
void OverrideCommandLineForTests(std::optional<std::vector<std::string>> arguments);

std::optional<std::string> EnvironmentVariable(const std::string& name);

std::string ExecutablePath();
// The file that holds this code: the shared library, or the program that it was linked into.
std::string LibraryPath();
std::uintptr_t LibraryLoadAddress();

// The user this process runs as, its effective one: whose files it counts as its own, and whose home it looks up.
std::uint32_t ProcessUserId();
// Has the process taken for another user until called with nullopt, so that a test run by anyone sees what the
// library does beside another user's files, or for a user that the password database does not know.
void OverrideProcessUserForTests(std::optional<std::uint32_t> user);

std::string HostName();
// The host's name in its NetBIOS form: without the domain, in upper case, and at most 15 characters long.
std::string ComputerName();
std::string UserName();
// Of the first adapter that has one, a running adapter before others, as "0A-1B-2C-3D-4E-5F".
std::string MacAddress();

struct TOperatingSystemInfo {
  std::string strName;          // "Linux"
  std::string strDistribution;  // "Debian GNU/Linux 12 (bookworm)"
  std::string strRelease;       // the kernel's: "6.1.0-18-amd64"
  int nMajor = 0;
  int nMinor = 0;
};
TOperatingSystemInfo QueryOperatingSystem();

// All in bytes.
struct TMemoryInfo {
  std::int64_t nTotalPhysical = 0;
  std::int64_t nAvailablePhysical = 0;
  std::int64_t nAvailableVirtual = 0;  // address space that this process may still map
  std::int64_t nProcessResident = 0;
  std::int64_t nProcessPeakResident = 0;
  std::int64_t nProcessVirtual = 0;
  std::int64_t nTotalSwap = 0;
  std::int64_t nAvailableSwap = 0;
};
TMemoryInfo QueryMemory();

struct TProcessorInfo {
  std::string strBrand;
  double dMegahertz = 0;
  int nPhysicalCores = 0;
  int nLogicalProcessors = 0;
};
TProcessorInfo QueryProcessor();

// Nanoseconds, summed over all processors.
struct TCpuTimes {
  std::int64_t nUser = 0;
  std::int64_t nKernel = 0;
  std::int64_t nIdle = 0;  // of the system only
};
TCpuTimes SystemCpuTimes();
std::optional<TCpuTimes> ProcessCpuTimes(std::uint32_t processId);

// Return addresses of the calling thread, innermost first, beginning with the caller unless `skip` drops frames.
std::vector<std::uintptr_t> CaptureStack(std::size_t maxFrames = 64, int skip = 0);

struct TModuleInfo {
  std::string strPath;
  std::uintptr_t nBase = 0;
  std::size_t nSize = 0;
};
std::vector<TModuleInfo> LoadedModules();

struct TCodeLocation {
  std::string strModule;       // path of the executable or library
  std::uintptr_t nOffset = 0;  // from that module's load address
  std::string strFunction;     // needs a symbol table
  std::string strFile;         // these two need debug information
  int nLine = 0;
};
// Of an address from CaptureStack; nullopt outside every module. The first call reads the symbols and is slow.
std::optional<TCodeLocation> LocateAddress(std::uintptr_t address);
// As much as is known of "libVelmarDLL.so+0x1A2B velmar::Function() (file.cpp:12)".
std::string DescribeAddress(std::uintptr_t address);

}  // namespace velmar
