/*
 * Writes a description of the machine to the log, one line for each figure, asking the platform
 * for each group of figures just before logging it. The whole run is timed and guarded: a slow one
 * adds a performance entry, and a failed one adds an error entry.
 */
#include "core/build_profile.h"
#include "core/guarded.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/log_lifecycle.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/process.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowDiagnosticsMs = 100;

void AppendMachineLines() {
  const TOperatingSystemInfo system = QueryOperatingSystem();
  // The bits are the pointer width of this build, 64 where a pointer takes 8 bytes.
  AppendLog("System          : {} {}, Version: {}.{} {} Bits (Build={})", system.strName, system.strDistribution,
            system.nMajor, system.nMinor, sizeof(std::uintptr_t) * 8, c_LibraryVersion.nBuild);

  const TProcessorInfo processor = QueryProcessor();
  AppendLog("CPU version     : {}", processor.strBrand);
  AppendLog("Cores           : {}, {} GHz", processor.nPhysicalCores, FormatFloat("0.00", processor.dMegahertz / 1000));
  AppendLog("Logical Cores   : {}", processor.nLogicalProcessors);

  // A thousandth of a gibibyte, so that 16 GiB read as 16000 MB.
  AppendLog("Memory          : {} MB", Round(QueryMemory().nTotalPhysical / 1'073'741.824L));
  // Divides by 2 to the 30th, so 50 GiB read as 50, unlike the memory line's scale.
  AppendLog("Free disk space : {} GB", Round(FreeDiskSpace(GetUserDirPath()) / 0x1p30L));
  AppendLog("Version arch    : 32 bits");
}

}  // namespace

// An exception skips the remaining lines and the timing, while the lines already appended stay.
void AppendLogSystemDiag() {
  Guarded(
      [] {
        const TStopwatch watch;
        AppendMachineLines();
        if (watch.ElapsedMillis() >= c_nSlowDiagnosticsMs) {
          AppendLogPerformance("AppendLogSystemDiag: ", PerformanceLogType::pltFiles, watch.ElapsedNanos());
        }
      },
      [](const std::string&) { AppendLogError("Não foi possível obter diagnóstico do sistema"); });
}

}  // namespace velmar
