// The health log of the files thread over readings that the test gives: the flags that its readings set and clear,
// the disk samples, the object-count warning and the watch for other tools.
#include <gtest/gtest.h>

#include <deque>

#include "logging/system_info_flags.h"
#include "model/routing/live_counts.h"
#include "periphery/files/resource_monitor.h"
#include "support/log_capture.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

constexpr std::int64_t c_nMiB = 1024 * 1024;

class TFakeReadings final : public IResourceReadings {
 public:
  std::int64_t FreeVirtualMemory() override { return nFree; }
  std::optional<TCpuUsages> CpuUsages() override { return Cpu; }
  std::uint32_t GdiObjects() override { return nGdi; }
  std::uint32_t UserObjects() override { return 5; }
  bool OpenDiskCounter() override { return true; }
  std::optional<double> CollectDiskTime() override {
    if (lstDisk.empty()) return 0.0;
    const double value = lstDisk.front();
    lstDisk.pop_front();
    return value;
  }
  std::optional<TProcessIoCounters> ProcessIo() override {
    Io.nReadOperations += 3;
    Io.nWriteBytes += c_nMiB / 2;
    return Io;
  }
  std::vector<std::string> ProcessNames() override { return lstProcesses; }
  int LogicalProcessors() override { return nLogical; }
  int PhysicalCores() override { return nPhysical; }

  std::int64_t nFree = 4096 * c_nMiB;
  std::optional<TCpuUsages> Cpu = TCpuUsages{.dProcess = 1, .dSystem = 2, .bProcessFound = true};
  std::uint32_t nGdi = 0;
  std::deque<double> lstDisk;
  TProcessIoCounters Io;
  std::vector<std::string> lstProcesses;
  int nLogical = 8;
  int nPhysical = 4;
};

class ResourceMonitor : public testing::Test {
 protected:
  ResourceMonitor() { SystemInfoFlags = 0; }
  ~ResourceMonitor() override { SystemInfoFlags = 0; }

  // The six ticks of one minute, the first of which reads the minute's figures.
  void RunMinute(TResourceMonitor& monitor) {
    for (int i = 0; i < 6; ++i) monitor.OnMemoryLogTimer();
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestClock m_Clock{45'300.5};
  TStatisticCapture m_Statistics;
  TFakeReadings m_Readings;
  bool m_bMonitorCounts = false;
};

TEST_F(ResourceMonitor, LittleFreeAddressSpaceSetsItsFlagUntilThereIsPlentyAgain) {
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  const struct {
    std::int64_t nFreeMiB;
    bool bFlag;
  } steps[] = {{600, false}, {200, true}, {300, true}, {511, true}, {600, false}, {300, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.nFreeMiB);
    m_Readings.nFree = step.nFreeMiB * c_nMiB;
    RunMinute(monitor);
    EXPECT_EQ(HasSystemInfoFlag(TSystemInfoFlag::spfLowVirtualMemory), step.bFlag);
  }
  EXPECT_TRUE(m_Log.Contains("#Log#Velmar      Virtual Memory Free=314572800 bytes (300 MB)"));
  // The memory is read on every tick, the rest once a minute.
  EXPECT_EQ(m_Log.Count("Virtual Memory Free="), 36);
  EXPECT_EQ(m_Log.Count("VelmarObjectCount DataCount="), 6);
}

TEST_F(ResourceMonitor, OthersBusyWithTheProcessorsSetTheirFlag) {
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  const struct {
    double dProcess, dSystem;
    bool bFlag;
  } steps[] = {{10, 75, false}, {10, 90, true}, {10, 55, true}, {10, 45, false}};
  for (const auto& step : steps) {
    m_Readings.Cpu = TCpuUsages{.dProcess = step.dProcess, .dSystem = step.dSystem, .bProcessFound = true};
    RunMinute(monitor);
    EXPECT_EQ(HasSystemInfoFlag(TSystemInfoFlag::spfHighCpuByOthers), step.bFlag) << step.dSystem;
  }
  EXPECT_TRUE(m_Log.Contains("Velmar Cpu Usage= 10.00%. Total Cpu Usage= 90.00%."));
  m_Readings.Cpu.reset();
  RunMinute(monitor);
  EXPECT_TRUE(m_Log.Contains("#Log#Error       TFilesThread.OnMemoryLogTimer | ERROR - Could not get cpu usage"));
}

TEST_F(ResourceMonitor, TwoSamplesOfBusyDisksInARowSetTheFlagAndOnlyAnIdleOneClearsIt) {
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  monitor.Start();  // its first collection is the starting point
  const struct {
    double dDisk;
    bool bFlag;
  } steps[] = {{85, false}, {50, false}, {85, false}, {85, true}, {50, true}, {85, true}, {15, false}};
  for (const auto& step : steps) m_Readings.lstDisk.push_back(step.dDisk);
  for (const auto& step : steps) {
    monitor.OnMemoryLogTimer();
    EXPECT_EQ(HasSystemInfoFlag(TSystemInfoFlag::spfHighDiskUsage), step.bFlag) << step.dDisk;
  }
  EXPECT_EQ(monitor.DiskUsage(), 15);
  EXPECT_TRUE(m_Log.Contains(
      "Disk Usage=85.00% ReadOpCount=3 WriteOpCount=0 ReadTransferCount=0.0000 MB WriteTransferCount=0.5000 MB"));
}

TEST_F(ResourceMonitor, WithFewProcessorsTheDiskIsSampledOnceAMinute) {
  m_Readings.nLogical = 2;
  m_Readings.nPhysical = 2;
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  monitor.Start();
  EXPECT_TRUE(HasSystemInfoFlag(TSystemInfoFlag::spfFewCores));
  RunMinute(monitor);
  RunMinute(monitor);
  EXPECT_EQ(m_Log.Count("Disk Usage="), 2);
}

TEST_F(ResourceMonitor, TheMinutesCountsNameTheHistoryOrdersOutsideTheirPeriodAndReportThemWhenThereAreAny) {
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  const std::int64_t nBefore = g_nInvalidOrderCount.exchange(0);
  RunMinute(monitor);
  EXPECT_TRUE(m_Log.Contains(" TBasicRobotCount=0 InvalidOrderCount=0 DataserieChecksumOK="));
  EXPECT_TRUE(m_Statistics.Of(TVelmarStatisticType::stInvalidOrderHistory).empty());
  g_nInvalidOrderCount = 3;
  RunMinute(monitor);
  g_nInvalidOrderCount = nBefore;
  EXPECT_TRUE(m_Log.Contains(" TBasicRobotCount=0 InvalidOrderCount=3 DataserieChecksumOK="));
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stInvalidOrderHistory), std::vector<std::string>{"3||"});
}

TEST_F(ResourceMonitor, TheGraphicalObjectWarningIsGivenOnce) {
  m_Readings.nGdi = 9001;
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  RunMinute(monitor);
  EXPECT_EQ(m_Log.Count("Warning: GDI Objects over 9000=9001 User Objects=5 Janelas=0"), 1);
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stGDIObjectsHigh),
            std::vector<std::string>{"GDI Objects > 9000|9001|5"});
}

TEST_F(ResourceMonitor, AWatchedToolIsReportedOnceAndTheWatchThenStops) {
  m_Folder.WriteConfig("settings.json", R"({"files_thread": {"watched_tools": "alpha.exe, Beta.exe,gamma"}})");
  m_Readings.lstProcesses = {"bash", "beta.exe", "Beta.exe"};
  TResourceMonitor monitor(m_Readings, false, m_bMonitorCounts);
  monitor.Start();
  EXPECT_EQ(m_Log.Count("OnLogProcRunningTimer: ProcessRunning=beta.exe"), 2);
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stExtRunningProcess), std::vector<std::string>{"beta.exe||"});
  EXPECT_FALSE(monitor.ProcRunningTimer().Enabled());

  m_Readings.lstProcesses = {"zsh"};
  TResourceMonitor idle(m_Readings, false, m_bMonitorCounts);
  idle.Start();
  EXPECT_TRUE(idle.ProcRunningTimer().Enabled());
}

}  // namespace
}  // namespace velmar::test
