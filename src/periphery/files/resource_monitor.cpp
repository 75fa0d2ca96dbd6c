#include "periphery/files/resource_monitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "calc/calc_asset.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "indicators/framework/calc_indicator_data.h"
#include "loaders/asset.h"
#include "loaders/asset_data.h"
#include "loaders/data_checker_daemon.h"
#include "logging/log.h"
#include "logging/system_info_flags.h"
#include "logging/usage_statistics.h"
#include "model/routing/live_counts.h"
#include "periphery/files/files_thread.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/wallet_asset_position.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_nMemoryLogInterval = 10'000;
constexpr std::uint32_t c_nProcRunningInterval = 300'000;
constexpr std::int32_t c_nTicksAMinute = 6;
constexpr std::int64_t c_nMiB = 1024 * 1024;
constexpr std::int64_t c_nLowVirtualMemory = 256 * c_nMiB;
constexpr std::int64_t c_nEnoughVirtualMemory = 512 * c_nMiB;
constexpr double c_dOthersBusy = 70;
constexpr double c_dOthersIdle = 40;
constexpr double c_dHighDiskTime = 80;
constexpr double c_dLowDiskTime = 20;
constexpr std::uint32_t c_nGDIWarning = 9000;
constexpr int c_nFewCores = 2;
constexpr std::int64_t c_nSlowProcessCheck = 100 * NanosPerMilli;
constexpr TDateTime c_dtLogSizeCheckInterval = 10.0 / MinsPerDay;
constexpr std::size_t c_nWatchedTools = 3;
// This library opens no windows of its own and runs no robots.
constexpr std::int64_t c_nOpenWindows = 0;
constexpr std::int64_t c_nRobots = 0;

std::vector<std::string> WatchedTools() {
  std::vector<std::string> tools;
  for (const std::string& name : Split(SettingText("files_thread.watched_tools"), ',')) {
    std::string tool = LowerCase(Trim(name));
    if (!tool.empty() && tools.size() < c_nWatchedTools) tools.push_back(std::move(tool));
  }
  return tools;
}

class TMachineReadings final : public IResourceReadings {
 public:
  std::int64_t FreeVirtualMemory() override { return QueryMemory().nAvailableVirtual; }
  std::optional<TCpuUsages> CpuUsages() override {
    const TCpuUsages usages = GetCpuUsages();
    if (!usages.bProcessFound) return std::nullopt;
    return usages;
  }
  std::uint32_t GdiObjects() override { return 0; }
  std::uint32_t UserObjects() override { return 0; }
  bool OpenDiskCounter() override { return m_Disk.Open(); }
  std::optional<double> CollectDiskTime() override { return m_Disk.Collect(); }
  std::optional<TProcessIoCounters> ProcessIo() override { return ReadProcessIoCounters(); }
  std::vector<std::string> ProcessNames() override { return RunningProcessNames(); }
  int LogicalProcessors() override { return GetLogicalProcessorCount(); }
  int PhysicalCores() override { return GetPhysicalCoreCount(); }

 private:
  TDiskTimeCounter m_Disk;
};

}  // namespace

std::unique_ptr<IResourceReadings> CreateMachineReadings() { return std::make_unique<TMachineReadings>(); }

TResourceMonitor::TResourceMonitor(IResourceReadings& readings, bool bDeveloper, const bool& bMonitorObjectCounts)
    : m_Readings(readings),
      m_bDeveloper(bDeveloper),
      m_bWindowsObjectCountMonitorFlag(bMonitorObjectCounts),
      m_lstWatchedTools(WatchedTools()),
      m_dtLogSizeLastChecked(GetServerDateTime()),
      m_TimerMemoryLog(TVelmarTimer::Disabled("TFilesThread.m_TimerMemoryLog", c_nMemoryLogInterval,
                                              [this] { OnMemoryLogTimer(); })),
      m_TimerProcRunning(TVelmarTimer::Disabled("TFilesThread.m_TimerProcRunning", c_nProcRunningInterval,
                                                [this] { OnLogProcRunningTimer(); })) {}

void TResourceMonitor::Start() {
  GuardedSilent("TFilesThread.Create Metrics exception:", [&] {
    OpenDiskCounter();
    if (m_Readings.PhysicalCores() <= c_nFewCores) SetSystemInfoFlag(TSystemInfoFlag::spfFewCores, true);
  });
  GuardedSilent("TFilesThread.Execute : Failed to create MemoryLogTimer Error=", [&] {
    m_TimerMemoryLog.SetEnabled(true);
    AppendLogVelmar("TFilesThread.Execute : MemoryLogTimer created");
  });
  GuardedSilent("TFilesThread.Execute : Failed to create ProcRunningTimer Error=", [&] {
    m_TimerProcRunning.SetEnabled(true);
    AppendLogVelmar("TFilesThread.Execute : ProcRunningTimer created");
  });
  m_arRunningProcStat.fill(false);
  OnLogProcRunningTimer();
}

void TResourceMonitor::Stop() {
  m_TimerMemoryLog.SetEnabled(false);
  m_TimerProcRunning.SetEnabled(false);
}

void TResourceMonitor::OpenDiskCounter() {
  if (!m_Readings.OpenDiskCounter()) {
    AppendLogError(
        "TFilesThread.Create: Could not initialize Disk Usage PDH query, PDHError=-1 SysError=The system keeps no disk "
        "statistics");
    return;
  }
  AppendLogVelmar("TFilesThread.Create: Initializing Disk Usage query counters");
  m_bPdhValid = m_Readings.CollectDiskTime().has_value();
}

double TResourceMonitor::DiskUsage() const {
  const std::shared_lock lock(m_mrDiskReader);
  return m_dDiskUsage;
}

void TResourceMonitor::OnMemoryLogTimer() {
  GuardedLog("Failed to get Memory Statistics: ", [&] {
    const std::int64_t free = m_Readings.FreeVirtualMemory();
    const std::uint32_t gdi = m_Readings.GdiObjects();
    const std::uint32_t user = m_Readings.UserObjects();
    if (m_bWindowsObjectCountMonitorFlag && m_bDeveloper && MainWindowHandle != NoWindow) {
      SafePostMessage(MainWindowHandle, WM_WINDOWS_OBJECT_COUNT_MONITOR_RESPONSE, gdi, user);
    }
    AppendLogVelmar("Virtual Memory Free={} bytes ({} MB)", free, free / c_nMiB);
    const bool bOnceAMinute = m_nMemoryTimerCount == 0;
    if (bOnceAMinute) {
      const auto cpu = m_Readings.CpuUsages();
      if (cpu) {
        AppendLogVelmar("Velmar Cpu Usage= {:.2f}%. Total Cpu Usage= {:.2f}%.", cpu->dProcess, cpu->dSystem);
      } else {
        AppendLogError("TFilesThread.OnMemoryLogTimer | ERROR - Could not get cpu usage");
      }
      LogObjectCounts();
      UpdateFlags(free, cpu);
    }
    if (!m_bGDIWarningIssued && gdi > c_nGDIWarning) {
      m_bGDIWarningIssued = true;
      AppendLogVelmar("Warning: GDI Objects over {}={} User Objects={} Janelas={}", c_nGDIWarning, gdi, user,
                      c_nOpenWindows);
      SendStatistic(TVelmarStatisticType::stGDIObjectsHigh, "GDI Objects > 9000", std::to_string(gdi),
                    std::to_string(user));
    }
    if (m_bPdhValid && (m_Readings.LogicalProcessors() > 2 || bOnceAMinute)) SampleDisk();
    m_nMemoryTimerCount = (m_nMemoryTimerCount + 1) % c_nTicksAMinute;
  });
  CheckLogSize();
}

void TResourceMonitor::UpdateFlags(std::int64_t nFreeVirtual, const std::optional<TCpuUsages>& cpu) {
  if (nFreeVirtual < c_nLowVirtualMemory) SetSystemInfoFlag(TSystemInfoFlag::spfLowVirtualMemory, true);
  if (nFreeVirtual > c_nEnoughVirtualMemory) SetSystemInfoFlag(TSystemInfoFlag::spfLowVirtualMemory, false);
  if (!cpu) return;
  const double others = cpu->dSystem - cpu->dProcess;
  if (others > c_dOthersBusy) SetSystemInfoFlag(TSystemInfoFlag::spfHighCpuByOthers, true);
  if (others < c_dOthersIdle) SetSystemInfoFlag(TSystemInfoFlag::spfHighCpuByOthers, false);
}

void TResourceMonitor::LogObjectCounts() const {
  const std::int64_t nInvalidOrders = g_nInvalidOrderCount.load();
  AppendLogVelmar(
      "VelmarObjectCount DataCount={} AssetCount={} CalcAssetCount={} CalcIndCount={} DataserieCount={} RotAccCount={} "
      "RotSubAccCount={} RotAccAssetCount={} RotWallAssetCount={} RotOrderCount={} WalletCount={} MDICount={} "
      "TBasicRobotCount={} InvalidOrderCount={} DataserieChecksumOK={} DataserieChecksumFAIL={}",
      TData::LiveCount(), TAsset::LiveCount(), TCalcAsset::LiveCount(), TCalcIndicatorData::LiveCount(),
      TCustomDataSerie::LiveCount(), TRoteamentoAccount::LiveCount(), TRoteamentoSubAccount::LiveCount(),
      TRoteamentoAccountAsset::LiveCount(), TRoteamentoWalletAsset::LiveCount(), TRoteamentoOrder::LiveCount(),
      g_nWalletCount.load(), c_nOpenWindows, c_nRobots, nInvalidOrders, g_nDataserieChecksumOK.load(),
      g_nDataserieChecksumFAIL.load());
  if (nInvalidOrders > 0) {
    SendStatistic(TVelmarStatisticType::stInvalidOrderHistory, std::to_string(nInvalidOrders));
  }
}

void TResourceMonitor::SampleDisk() {
  const auto value = m_Readings.CollectDiskTime();
  if (!value) return;
  std::string text = fmt::format("Disk Usage={:.2f}%", *value);
  {
    const std::unique_lock lock(m_mrDiskReader);
    m_dDiskUsage = *value;
  }
  if (*value > c_dHighDiskTime) {
    if (++m_nHighDiskUsageCount > 1) SetSystemInfoFlag(TSystemInfoFlag::spfHighDiskUsage, true);
  } else {
    m_nHighDiskUsageCount = 0;
    if (*value < c_dLowDiskTime) SetSystemInfoFlag(TSystemInfoFlag::spfHighDiskUsage, false);
  }
  if (const auto io = m_Readings.ProcessIo()) {
    const TProcessIoCounters last = m_LastIo.value_or(TProcessIoCounters{});
    const auto mib = [](std::uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(c_nMiB); };
    text += fmt::format(" ReadOpCount={} WriteOpCount={} ReadTransferCount={:.4f} MB WriteTransferCount={:.4f} MB",
                        io->nReadOperations - last.nReadOperations, io->nWriteOperations - last.nWriteOperations,
                        mib(io->nReadBytes - last.nReadBytes), mib(io->nWriteBytes - last.nWriteBytes));
    m_LastIo = io;
  }
  AppendLogVelmar(text);
}

void TResourceMonitor::CheckLogSize() {
  const TDateTime now = GetServerDateTime();
  if (m_bLogSizeExceeded || now - m_dtLogSizeLastChecked < c_dtLogSizeCheckInterval) return;
  m_bLogSizeExceeded = CheckSizeLog();
  m_dtLogSizeLastChecked = now;
}

void TResourceMonitor::OnLogProcRunningTimer() {
  const TStopwatch watch;
  GuardedLog("OnLogProcRunningTimer: Exception while querying processes, Error=", [&] {
    for (const std::string& name : m_Readings.ProcessNames()) {
      const std::string lower = LowerCase(name);
      const auto found = std::ranges::find(m_lstWatchedTools, lower);
      if (found == m_lstWatchedTools.end()) continue;
      AppendLogVelmar("OnLogProcRunningTimer: ProcessRunning={}", lower);
      bool& seen = m_arRunningProcStat[static_cast<std::size_t>(found - m_lstWatchedTools.begin())];
      if (seen) continue;
      seen = true;
      SendStatistic(TVelmarStatisticType::stExtRunningProcess, lower);
      // One detection is enough for the session.
      m_TimerProcRunning.SetEnabled(false);
    }
  });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowProcessCheck) {
    AppendLogPerformance("OnLogProcRunningTimer: ", PerformanceLogType::pltFiles, elapsed);
  }
}

void HandleCheckCloseCrashReason() {
  // The host's crashes are recorded in no log of this system that the library may read: the lookup ends where it
  // would when the log cannot be opened.
}

}  // namespace velmar
